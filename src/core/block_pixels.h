#pragma once
// Row loops shared by the region operations of tiled images. A piece of a
// tile or a plane is addressed as its first pixel and the distance between
// its rows in elements (32 or 64 inside a tile; a plane's RowStep, negative
// for bottom-up planes). The loops take the per-pixel work as a functor so
// that the compiler inlines the blend operator into the loop.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/planes.h"
#include "core/stop_check.h"

namespace pg {

// Rows of a 32-bit piece.
struct SRows32 {
  uint32_t* p;
  ptrdiff_t step;
};
struct SConstRows32 {
  const uint32_t* p;
  ptrdiff_t step;
};
// Rows of an 8-bit piece.
struct SRows8 {
  uint8_t* p;
  ptrdiff_t step;
};

inline SRows32 tileRows32(uint8_t* tile, int32_t lx, int32_t ly) {
  return {reinterpret_cast<uint32_t*>(tile) + (static_cast<ptrdiff_t>(ly) << 5) + lx, 32};
}
inline SRows32 planeRows32(const TMTC& plane, int32_t x, int32_t y) {
  return {plane.pixelAt(x, y), plane.RowStep()};
}
inline SRows8 tileRows8(uint8_t* tile, int32_t lx, int32_t ly) {
  return {tile + (static_cast<ptrdiff_t>(ly) << 6) + lx, 64};
}
inline SRows8 planeRows8(const TChannel& plane, int32_t x, int32_t y) {
  return {plane.pixelAt(x, y), plane.RowStep()};
}

// op(dst pixel address, src pixel) over w x h; 32-bit or 8-bit pieces.
template <class DstRows, class SrcRows, class Op>
inline void rowsApply(DstRows d, SrcRows s, int32_t w, int32_t h, Op&& op) {
  for (int32_t y = 0; y < h; ++y, d.p += d.step, s.p += s.step)
    for (int32_t x = 0; x < w; ++x) op(d.p + x, s.p[x]);
}

// op(dst pixel address) over w x h; 32-bit or 8-bit pieces.
template <class DstRows, class Op>
inline void constApply(DstRows d, int32_t w, int32_t h, Op&& op) {
  for (int32_t y = 0; y < h; ++y, d.p += d.step)
    for (int32_t x = 0; x < w; ++x) op(d.p + x);
}

// Every pixel of a 32-bit piece := v.
inline void fillRows32(SRows32 d, int32_t w, int32_t h, uint32_t v) {
  constApply(d, w, h, [v](uint32_t* p) { *p = v; });
}

// Copies a 32-bit piece row by row.
inline void copyRows32(SRows32 d, SConstRows32 s, int32_t w, int32_t h) {
  rowsApply(d, s, w, h, [](uint32_t* p, uint32_t v) { *p = v; });
}

// dst := src resampled to dst's size, each pixel the mean of a 4 x 4 grid of
// samples at quarter steps, positions in 10-bit fixed point (in 64 bits: a
// source up to the plane limit wide would overflow 32 bits once shifted).
// mean(xs, ys) answers the pixel from the grid's four columns and four rows.
// Every tile of dst ends committed, then dst is compacted; False when memory
// ran out. Image is a tiled image (CBlockVMTC or CBlockVCH). Given stopped,
// it asks whether to stop between spans of rows; a yes leaves dst partly
// written and not compacted, sets *stopped and answers False.
//
// The plain form, pixel by pixel: the reference the tests hold
// stretchBySixteenSamples to.
template <class Image, class Mean>
[[nodiscard]] bool stretchBySixteenSamplesReference(Image& dst, const Image& src, Mean&& mean) {
  if (!dst.isValid() || !src.isValid() || &src == &dst) return false;
  const int32_t width = dst.width(), height = dst.height();
  const int64_t rx = (int64_t{src.width()} << 10) / width, ry = (int64_t{src.height()} << 10) / height;
  const int64_t qx = (int64_t{src.width()} << 10) / 4 / width, qy = (int64_t{src.height()} << 10) / 4 / height;
  if (!dst.commitRect(SRectXYWH{0, 0, width, height})) {
    dst.compact();
    return false;
  }
  bool ok = true;
  for (int32_t y = 0; y < height && ok; ++y) {
    int32_t ys[4];
    for (int64_t i = 0; i < 4; ++i) ys[i] = static_cast<int32_t>((i * qy + ry * y) >> 10);
    for (int32_t x = 0; x < width; ++x) {
      int32_t xs[4];
      for (int64_t j = 0; j < 4; ++j) xs[j] = static_cast<int32_t>((j * qx + rx * x) >> 10);
      if (!dst.setPixel(x, y, mean(xs, ys))) {
        ok = false;
        break;
      }
    }
  }
  dst.compact();
  return ok;
}

// The same pixels and tiles as the reference, over the extent (from the top
// left) of dst that the picture is scaled into (the whole of dst when
// empty); dst's pixels beyond it stay as they were. Three things make it
// cheap where the picture is flat: the sample positions are worked out once
// a column and once a row; a tile of dst whose samples all fall on uniform
// tiles of src of one colour takes that colour without memory (the mean of
// sixteen equal samples is that sample), so a blank 10,000 x 10,000 layer
// scales without committing 400 MB; and each row of tiles is compacted as
// soon as it is written, so the committed tiles a flat painted row leaves
// never add up.
template <class Image, class Mean>
[[nodiscard]] bool stretchBySixteenSamples(Image& dst, const Image& src, Mean&& mean, bool* stopped = nullptr,
                                           SSize extent = SSize{0, 0}) {
  if (!dst.isValid() || !src.isValid() || &src == &dst) return false;
  if (extent.W <= 0 || extent.H <= 0) extent = dst.size();
  if (extent.W > dst.width() || extent.H > dst.height()) return false;
  const int32_t width = extent.W, height = extent.H;
  const int64_t rx = (int64_t{src.width()} << 10) / width, ry = (int64_t{src.height()} << 10) / height;
  const int64_t qx = (int64_t{src.width()} << 10) / 4 / width, qy = (int64_t{src.height()} << 10) / 4 / height;
  const auto stopHere = [stopped] {
    if (stopped == nullptr || !stopAsked()) return false;
    *stopped = true;
    return true;
  };
  // The four sample columns of every column of dst, the four sample rows of
  // every row; ascending, and inside src (the last sample of the last
  // column falls short of src's width by a quarter of a step).
  std::vector<int32_t> xs, ys;
  const int32_t edge = dst.tileEdge(), shift = dst.tileShift();
  const int32_t columns = (width + edge - 1) >> shift, rows = (height + edge - 1) >> shift;
  std::vector<uint8_t> flat;  // per tile of the extent: takes a uniform colour
  try {
    xs.resize(size_t(width) * 4);
    ys.resize(size_t(height) * 4);
    flat.assign(size_t(columns) * size_t(rows), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t x = 0; x < width; ++x)
    for (int64_t j = 0; j < 4; ++j) xs[size_t(x) * 4 + size_t(j)] = static_cast<int32_t>((j * qx + rx * x) >> 10);
  for (int32_t y = 0; y < height; ++y)
    for (int64_t i = 0; i < 4; ++i) ys[size_t(y) * 4 + size_t(i)] = static_cast<int32_t>((i * qy + ry * y) >> 10);
  const bool bytes = dst.bytesPerPixel() == 1;
  const auto uniformOf = [bytes](const STileRec& t) { return bytes ? t.uniform & 0xFFu : t.uniform; };
  // The colour every sample of the tile of dst at (column, row) reads, when
  // they all fall on uniform tiles of src of one colour.
  const auto flatColour = [&](int32_t column, int32_t row, uint32_t& colour) {
    const int32_t x0 = column << shift, x1 = std::min(width, x0 + edge);
    const int32_t y0 = row << shift, y1 = std::min(height, y0 + edge);
    const int32_t sx0 = xs[size_t(x0) * 4], sx1 = xs[size_t(x1 - 1) * 4 + 3];
    const int32_t sy0 = ys[size_t(y0) * 4], sy1 = ys[size_t(y1 - 1) * 4 + 3];
    if (sx0 < 0 || sy0 < 0 || sx1 >= src.width() || sy1 >= src.height()) return false;
    const int32_t ss = src.tileShift();
    bool first = true;
    for (int32_t r = sy0 >> ss; r <= sy1 >> ss; ++r)
      for (int32_t c = sx0 >> ss; c <= sx1 >> ss; ++c) {
        const STileRec* t = src.tileAtIndex(c, r);
        if (t == nullptr || t->committed() || (!first && uniformOf(*t) != colour)) return false;
        colour = uniformOf(*t);
        first = false;
      }
    return !first;
  };
  // Every tile that is not flat is committed before any pixel is written,
  // so that running short of memory leaves dst as it was once compacted; a
  // span of rows at a time (committing the largest image takes half a
  // second), asking between. A flat tile wholly inside the extent is made
  // uniform in that colour once the writing begins; one at the extent's
  // edge keeps its pixels beyond it, so it is flat only while uniform in
  // that colour already.
  const int32_t rowsPerSpan = std::max<int32_t>(1, int32_t(kStopAskRowSpan) >> shift);
  for (int32_t row = 0; row < rows; ++row) {
    if (row != 0 && row % rowsPerSpan == 0 && stopHere()) return false;
    for (int32_t column = 0; column < columns; ++column) {
      STileRec& t = dst.tileRef(row * dst.columns() + column);
      const bool whole = std::min(width, (column + 1) << shift) - (column << shift) == edge &&
                         std::min(height, (row + 1) << shift) - (row << shift) == edge;
      uint32_t colour = 0;
      if (flatColour(column, row, colour) && (whole || (!t.committed() && uniformOf(t) == colour))) {
        flat[size_t(row) * size_t(columns) + size_t(column)] = 1;
      } else if (!dst.commitTile(t)) {
        dst.compact();
        return false;
      }
    }
  }
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t column = 0; column < columns; ++column) {
      uint32_t colour = 0;
      STileRec& t = dst.tileRef(row * dst.columns() + column);
      if (flat[size_t(row) * size_t(columns) + size_t(column)] == 0 || !flatColour(column, row, colour)) continue;
      (void)dst.decommitTile(t);  // freeing cannot fail
      t.uniform = colour;
    }
    const int32_t y0 = row << shift, y1 = std::min(height, y0 + edge);
    for (int32_t y = y0; y < y1; ++y) {
      // Sixteen samples a pixel: a quarter of the span of the one-sample loops.
      if (y != 0 && y % (kStopAskRowSpan / 4) == 0 && stopHere()) return false;
      const int32_t* sampleRows = &ys[size_t(y) * 4];
      for (int32_t column = 0; column < columns; ++column) {
        if (flat[size_t(row) * size_t(columns) + size_t(column)] != 0) continue;
        const int32_t x0 = column << shift, x1 = std::min(width, x0 + edge);
        auto* p = dst.pixelPtr(x0, y);  // committed above
        if (p == nullptr) return false;
        for (int32_t x = x0; x < x1; ++x) p[x - x0] = mean(&xs[size_t(x) * 4], sampleRows);
      }
    }
    (void)dst.compactTileRows(row, 1);  // the count of tiles made uniform
  }
  return true;
}

}  // namespace pg
