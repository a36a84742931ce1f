#pragma once
// CTileMarks: which tiles of an image something touched, so that the work
// that follows (a merge, an undo copy, a clear) goes over those tiles alone
// and not over the whole rectangle around them. A long thin line across a
// large image touches a few tiles of each tile row, while its rectangle
// holds nearly all of them.
//
// One byte a tile, and for each tile row the span of columns marked in it:
// forgetting the marks and walking them cost what was marked, never the
// image. The marks may be wider than what was touched (a box around each
// dab), never narrower: a tile left unmarked is one nothing wrote.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/rect.h"

namespace pg {

// Told of every box of tiles before it is marked, and of every box a painter
// is about to read beyond what it marks: the owner of what the marks stand
// for makes those tiles ready before anything writes or reads them.
class ITileMarkWatch {
 public:
  virtual ~ITileMarkWatch() = default;
  // Tiles c0..c1 x r0..r1 (inside the grid) are about to be marked.
  virtual void tilesMarked(int32_t shift, int32_t c0, int32_t r0, int32_t c1, int32_t r1) = 0;
  // Tiles c0..c1 x r0..r1 (inside the grid) are about to be read, not written.
  virtual void tilesRead(int32_t shift, int32_t c0, int32_t r0, int32_t c1, int32_t r1) = 0;
};

class CTileMarks {
 public:
  // Forgets every mark and lays the grid over an image of size pixels in
  // square tiles of 1 << shift pixels. An empty size, a shift outside 0..15
  // or a grid that cannot be had leaves an unusable grid (valid() false):
  // its owner then treats every tile as touched.
  void reset(SSize size, int32_t shift);
  // The grid is laid (reset succeeded).
  bool valid() const { return columns_ > 0; }
  SSize imageSize() const { return size_; }
  int32_t tileShift() const { return shift_; }
  // Nothing marked since the last reset.
  bool empty() const { return rowLo_ > rowHi_; }

  // Marks every tile that the pixel box [x0, x1) x [y0, y1) meets, clipped
  // to the image. Any values are taken: the box is clipped in 64 bits.
  void markBox(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  void markRect(const TRect& r) { markBox(r.Left, r.Top, r.Right, r.Bottom); }
  // Tells the watch of the tiles the pixel box (clipped to the image) meets,
  // which a painter reads without writing them (a blur's window around its
  // dab); marks nothing.
  void readRect(const TRect& r);
  // Marks the tiles of every pixel within reach of (cx, cy): the box
  // floor(c - reach) .. ceil(c + reach) on both axes. A position or reach
  // that is not a number, or a reach below 0, marks the whole image.
  void markAround(float cx, float cy, float reach);

  // The watch told of every mark from now on (nullptr: none); kept over
  // resets.
  void setWatch(ITileMarkWatch* watch) { watch_ = watch; }
  ITileMarkWatch* watch() const { return watch_; }

  // Takes the marks off every tile that lies wholly inside r (its part
  // inside the image, for tiles cut by the image's edge).
  void unmarkWithin(const SRectXYWH& r);

  // Calls f(SRectXYWH run) for each run of consecutive marked tiles of a
  // tile row (in pixels, clipped to the image and to within), rows top to
  // bottom, runs left to right.
  template <class F>
  void forEachRun(const SRectXYWH& within, F&& f) const;
  // The runs of forEachRun, in order.
  [[nodiscard]] std::vector<SRectXYWH> runs(const SRectXYWH& within) const;

 private:
  // The tiles (c0, r0, c1, r1) the pixel box meets, clipped to the image;
  // false when it meets none (or the grid is not valid).
  bool tilesOf(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t (&tiles)[4]) const;
  void markTiles(int32_t c0, int32_t r0, int32_t c1, int32_t r1);
  void markAll();

  SSize size_{};
  int32_t shift_ = 0;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  std::vector<uint8_t> marks_;   // columns_ x rows_, 1 where marked
  std::vector<int32_t> spanLo_;  // per row: first marked column (columns_ when none)
  std::vector<int32_t> spanHi_;  // per row: last marked column (-1 when none)
  int32_t rowLo_ = 0;            // marked rows lie in rowLo_ .. rowHi_ (empty when lo > hi)
  int32_t rowHi_ = -1;
  ITileMarkWatch* watch_ = nullptr;
};

template <class F>
void CTileMarks::forEachRun(const SRectXYWH& within, F&& f) const {
  SRectXYWH w = within;
  if (empty() || !clipXYWHToSize(w, size_)) return;
  const int32_t edge = 1 << shift_;
  const int32_t right = w.X + w.Width, bottom = w.Y + w.Height;
  const int32_t r0 = std::max(rowLo_, w.Y >> shift_), r1 = std::min(rowHi_, (bottom - 1) >> shift_);
  const int32_t cw0 = w.X >> shift_, cw1 = (right - 1) >> shift_;
  for (int32_t r = r0; r <= r1; ++r) {
    const int32_t lo = std::max(spanLo_[static_cast<size_t>(r)], cw0);
    const int32_t hi = std::min(spanHi_[static_cast<size_t>(r)], cw1);
    const uint8_t* row = marks_.data() + static_cast<size_t>(r) * static_cast<size_t>(columns_);
    const int32_t top = std::max(r * edge, w.Y), low = std::min((r + 1) * edge, bottom);
    for (int32_t c = lo; c <= hi;) {
      if (row[c] == 0) {
        ++c;
        continue;
      }
      int32_t e = c + 1;
      while (e <= hi && row[e] != 0) ++e;
      const int32_t left = std::max(c * edge, w.X), end = std::min(e * edge, right);
      f(SRectXYWH{left, top, end - left, low - top});
      c = e;
    }
  }
}

}  // namespace pg
