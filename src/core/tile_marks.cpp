/*
 * Keeps a grid of tile marks. reset lays the grid or clears it. The mark calls turn pixel boxes
 * into tile boxes through tilesOf, then set bytes through markTiles; unmarkWithin and forEachRun
 * clear or walk those bytes. Each row's span and the rowLo_..rowHi_ range bound every clear and
 * walk, so every byte set to 1 must lie inside them. The watch hears of each box before it is
 * marked or read.
 */
#include "core/tile_marks.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace pg {

void CTileMarks::reset(SSize size, int32_t shift) {
  // With the same size and shift the buffers already fit, so only the bytes marked since the last
  // reset are zeroed, and the cost follows what was marked, not the image.
  const bool sameGrid = valid() && size == size_ && shift == shift_;
  if (sameGrid) {
    // Only the rows marked since the last reset hold marks.
    for (int32_t r = rowLo_; r <= rowHi_; ++r) {
      const auto at = static_cast<size_t>(r);
      const int32_t lo = spanLo_[at], hi = spanHi_[at];
      // Rows inside rowLo_..rowHi_ can still be unmarked, with lo > hi; they are skipped.
      if (lo <= hi) std::memset(marks_.data() + at * static_cast<size_t>(columns_) + static_cast<size_t>(lo), 0, static_cast<size_t>(hi - lo + 1));
      spanLo_[at] = columns_;
      spanHi_[at] = -1;
    }
    rowLo_ = 0;
    rowHi_ = -1;
    return;
  }
  // Everything is dropped first, so any early return below leaves valid() false.
  size_ = {};
  shift_ = 0;
  columns_ = rows_ = 0;
  rowLo_ = 0;
  rowHi_ = -1;
  marks_.clear();
  spanLo_.clear();
  spanHi_.clear();
  if (size.W <= 0 || size.H <= 0 || shift < 0 || shift > 15) return;
  const int64_t edge = int64_t{1} << shift;
  // Rounded up: width 100 with shift 5 (edge 32) gives (100 + 31) >> 5 = 4 columns, the last of
  // them 4 pixels wide.
  const int64_t columns = (int64_t{size.W} + edge - 1) >> shift, rows = (int64_t{size.H} + edge - 1) >> shift;
  // Tile edges in pixels must stay within int32.
  if (columns * edge > std::numeric_limits<int32_t>::max() || rows * edge > std::numeric_limits<int32_t>::max()) return;
  try {
    marks_.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), uint8_t{0});
    // Spans start empty (lo = columns, hi = -1), so the first min and max in markTiles take the
    // marked columns as they are.
    spanLo_.assign(static_cast<size_t>(rows), static_cast<int32_t>(columns));
    spanHi_.assign(static_cast<size_t>(rows), -1);
  } catch (const std::bad_alloc&) {
    // A partly made grid is dropped whole, so the grid stays invalid.
    marks_.clear();
    spanLo_.clear();
    spanHi_.clear();
    return;
  }
  size_ = size;
  shift_ = shift;
  columns_ = static_cast<int32_t>(columns);
  rows_ = static_cast<int32_t>(rows);
}

// The box must already lie inside the grid (from tilesOf or markAll); nothing here clips it.
void CTileMarks::markTiles(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
  if (watch_ != nullptr) watch_->tilesMarked(shift_, c0, r0, c1, r1);
  for (int32_t r = r0; r <= r1; ++r) {
    const auto at = static_cast<size_t>(r);
    std::memset(marks_.data() + at * static_cast<size_t>(columns_) + static_cast<size_t>(c0), 1, static_cast<size_t>(c1 - c0 + 1));
    spanLo_[at] = std::min(spanLo_[at], c0);
    spanHi_[at] = std::max(spanHi_[at], c1);
  }
  // The first box sets the row range outright; min against the empty 0..-1 would keep rowLo_ at 0.
  if (empty()) {
    rowLo_ = r0;
    rowHi_ = r1;
  } else {
    rowLo_ = std::min(rowLo_, r0);
    rowHi_ = std::max(rowHi_, r1);
  }
}

void CTileMarks::markAll() {
  if (valid()) markTiles(0, 0, columns_ - 1, rows_ - 1);
}

bool CTileMarks::tilesOf(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t (&tiles)[4]) const {
  if (!valid()) return false;
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, size_.W);
  y1 = std::min<int64_t>(y1, size_.H);
  // The box is half-open, hence x1 - 1 below. A box that is empty or outside the image marks
  // nothing.
  if (x0 >= x1 || y0 >= y1) return false;
  tiles[0] = static_cast<int32_t>(x0 >> shift_);
  tiles[1] = static_cast<int32_t>(y0 >> shift_);
  // For example, x0 = 10 and x1 = 70 with shift 5 give columns 0 .. 69 >> 5 = 2.
  tiles[2] = static_cast<int32_t>((x1 - 1) >> shift_);
  tiles[3] = static_cast<int32_t>((y1 - 1) >> shift_);
  return true;
}

void CTileMarks::markBox(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  int32_t t[4];
  if (tilesOf(x0, y0, x1, y1, t)) markTiles(t[0], t[1], t[2], t[3]);
}

void CTileMarks::readRect(const TRect& r) {
  int32_t t[4];
  if (watch_ != nullptr && tilesOf(r.Left, r.Top, r.Right, r.Bottom, t))
    watch_->tilesRead(shift_, t[0], t[1], t[2], t[3]);
}

void CTileMarks::markAround(float cx, float cy, float reach) {
  // Taken to double so that c ± reach is not rounded in float before floor and ceil.
  const double x = cx, y = cy, d = reach;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(d) || d < 0.0) {
    markAll();
    return;
  }
  // Beyond +-2^40 a box can only be clipped away or cover the image: the
  // limits keep the conversions defined.
  static constexpr double kFar = 1099511627776.0;
  const auto at = [](double v) { return static_cast<int64_t>(std::clamp(v, -kFar, kFar)); };
  // The + 1 keeps the ceiling pixel inside the half-open box: cx = 10.5 with reach 2 gives x from
  // 8 to ceil(12.5) + 1 = 14, which is pixels 8..13.
  markBox(at(std::floor(x - d)), at(std::floor(y - d)), at(std::ceil(x + d)) + 1, at(std::ceil(y + d)) + 1);
}

void CTileMarks::unmarkWithin(const SRectXYWH& r) {
  SRectXYWH w = r;
  if (empty() || !clipXYWHToSize(w, size_)) return;
  const int64_t edge = int64_t{1} << shift_;
  // The first and last tile wholly inside, on each axis: a tile cut by the
  // image's edge is whole once the rectangle reaches that edge.
  const auto firstWhole = [&](int32_t from) { return static_cast<int32_t>((from + edge - 1) >> shift_); };
  // With edge 32 and width 100, a rectangle ending at 100 gives (131 >> 5) - 1 = 3, so the cut
  // tile counts. One ending at 96 gives (96 >> 5) - 1 = 2. firstWhole(33) is 2, because tile 1 is
  // only partly covered.
  const auto lastWhole = [&](int32_t to, int32_t extent) {
    return static_cast<int32_t>(to == extent ? ((to + edge - 1) >> shift_) - 1 : (to >> shift_) - 1);
  };
  const int32_t c0 = firstWhole(w.X), c1 = lastWhole(w.X + w.Width, size_.W);
  // Rows outside rowLo_..rowHi_ hold no marks, so they bound the loop too.
  const int32_t r0 = std::max(firstWhole(w.Y), rowLo_), r1 = std::min(lastWhole(w.Y + w.Height, size_.H), rowHi_);
  if (c0 > c1) return;
  for (int32_t row = r0; row <= r1; ++row) {
    const auto at = static_cast<size_t>(row);
    int32_t& lo = spanLo_[at];
    int32_t& hi = spanHi_[at];
    // Only the part of the row's span inside the rectangle needs zeroing.
    const int32_t a = std::max(lo, c0), b = std::min(hi, c1);
    if (a > b) continue;
    uint8_t* marks = marks_.data() + at * static_cast<size_t>(columns_);
    std::memset(marks + a, 0, static_cast<size_t>(b - a + 1));
    while (lo <= hi && marks[lo] == 0) ++lo;
    while (hi >= lo && marks[hi] == 0) --hi;
    // An emptied row gets the empty span form (columns_, -1) that reset and markTiles expect.
    if (lo > hi) {
      lo = columns_;
      hi = -1;
    }
  }
  while (rowLo_ <= rowHi_ && spanLo_[static_cast<size_t>(rowLo_)] > spanHi_[static_cast<size_t>(rowLo_)]) ++rowLo_;
  while (rowHi_ >= rowLo_ && spanLo_[static_cast<size_t>(rowHi_)] > spanHi_[static_cast<size_t>(rowHi_)]) --rowHi_;
  // An empty range goes back to 0..-1, the form markTiles' first-box case checks through empty().
  if (rowLo_ > rowHi_) {
    rowLo_ = 0;
    rowHi_ = -1;
  }
}

std::vector<SRectXYWH> CTileMarks::runs(const SRectXYWH& within) const {
  std::vector<SRectXYWH> out;
  // Gathers the runs forEachRun visits, in the order it visits them.
  forEachRun(within, [&out](const SRectXYWH& run) { out.push_back(run); });
  return out;
}

}  // namespace pg
