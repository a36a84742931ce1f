// Region operations of CBlockVMTC that move pixels without a blend mode:
// copies to and from planes and between tiled images, fills, XOR and masked
// bit sets, the transforms through planes of a band of rows, quarter turns and the
// scaled copies.
//
// Every operation is a tile walker with a per-piece routine. Writing pieces
// commit their destination tile when needed; a tile that cannot be committed
// stops the operation, which answers False (see CBlockImage::commitFailed).
// A whole uniform destination tile that would be set to one value only
// changes its colour.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/blend_arith.h"
#include "core/blend_modes.h"
#include "core/block_image.h"
#include "core/tile_row_bytes.h"
#include "core/block_pixels.h"
#include "core/block_stretch.h"
#include "core/plane_ops.h"
#include "core/ring_buffers.h"
#include "core/stop_check.h"

namespace pg {

namespace {

// The rows of a piece of a committed tile of a 32-bit image.
inline SRows32 pieceRows(const CBlockVMTC& img, const STileRec& t, const SRectXYWH& piece) {
  return tileRows32(img.tileMemory(t), piece.X & 31, piece.Y & 31);
}
inline SConstRows32 constRows(SRows32 r) { return {r.p, r.step}; }

}  // namespace

// ---- copies to and from planes ---------------------------------------------------

bool CBlockVMTC::copyToPlane(TMTC& plane, int32_t x, int32_t y, bool skipTransparent, uint32_t opacity) {
  return copyToPlaneRect(plane, TPoint{x, y}, skipTransparent, opacity, SRectXYWH{0, 0, width_, height_});
}

bool CBlockVMTC::copyToPlaneRect(TMTC& plane, TPoint point, bool skipTransparent, uint32_t opacity,
                                 SRectXYWH rect) {
  if (!isPlaneReady(&plane)) return false;
  opacity &= 0xFFu;
  return forEachTileToPlane(plane.size(), point, rect, [&](STileRec& t, const SRectXYWH& piece, TPoint at) {
    if (opacity == 0) return true;
    const SRows32 d = planeRows32(plane, at.X, at.Y);
    if (t.committed()) {
      const SConstRows32 s = constRows(pieceRows(*this, t, piece));
      if (opacity == 255)
        copyRows32(d, s, piece.Width, piece.Height);
      else
        rowsApply(d, s, piece.Width, piece.Height, [opacity](uint32_t* p, uint32_t c) { lerpPixelRgb(p, c, opacity); });
      return true;
    }
    const uint32_t c = t.uniform;
    if (skipTransparent && (c >> 24) == 0) return true;
    // A lower opacity mixes the colour bytes as for a committed tile.
    if (opacity == 255)
      fillRows32(d, piece.Width, piece.Height, c);
    else
      constApply(d, piece.Width, piece.Height, [c, opacity](uint32_t* p) { lerpPixelRgb(p, c, opacity); });
    return true;
  });
}

void CBlockVMTC::copyRowBytes(uint64_t at, uint32_t count, uint8_t* into) const {
  constexpr uint32_t kTileRowBytes = 4 * kEdge;
  uint32_t flat[kEdge];  // a uniform tile's row, for pieces that start inside a pixel
  (void)walkTileRowBytes(width_, kEdge, at, count, [&](int32_t y, int32_t column, uint32_t inTile, uint32_t n) {
    const STileRec& t = *tileAtIndex(column, y >> kShift);
    if (t.committed()) {
      std::memcpy(into, tileMemory(t) + (y & (kEdge - 1)) * kTileRowBytes + inTile, n);
    } else {
      std::fill_n(flat, kEdge, t.uniform);
      std::memcpy(into, reinterpret_cast<const uint8_t*>(flat) + inTile, n);
    }
    into += n;
    return true;  // every piece is copied: the walk runs to its end
  });
}

bool CBlockVMTC::copyFromPlane(const TMTC& plane, int32_t x, int32_t y, uint32_t opacity) {
  return copyFromPlaneRect(plane, TPoint{x, y}, opacity, SRectXYWH{0, 0, plane.Width, plane.Height});
}

bool CBlockVMTC::copyFromPlaneRect(const TMTC& plane, TPoint point, uint32_t opacity, SRectXYWH rect) {
  if (!isPlaneReady(&plane)) return false;
  opacity &= 0xFFu;
  // Every tile is committed before the first pixel moves, so that running out
  // of memory leaves the image as it was. A whole tile copied over needs no
  // colour first (edge tiles do: their bytes past the image are compared
  // when the tile is compacted, and saved).
  if (!forEachTileFromPlane(plane.size(), point, rect, [&](STileRec& t, const SRectXYWH& piece, TPoint) {
        const bool overwritten = opacity == 255 && piece.Width == kEdge && piece.Height == kEdge;
        return overwritten ? commitTileForOverwrite(t) : commitTile(t);
      }))
    return false;
  return forEachTileFromPlane(plane.size(), point, rect, [&](STileRec& t, const SRectXYWH& piece, TPoint at) {
    const SRows32 d = pieceRows(*this, t, piece);
    const SConstRows32 s = constRows(planeRows32(plane, at.X, at.Y));
    if (opacity == 255)
      copyRows32(d, s, piece.Width, piece.Height);
    else if (opacity != 0)
      rowsApply(d, s, piece.Width, piece.Height, [opacity](uint32_t* p, uint32_t c) { lerpPixelRgb(p, c, opacity); });
    return true;
  });
}

// ---- copies between tiled images ------------------------------------------------

bool CBlockVMTC::assignFrom(const CBlockVMTC& src) {
  return assignRect(src, TPoint{0, 0}, SRectXYWH{0, 0, src.width(), src.height()});
}

namespace {
// The one colour of every pixel in a rectangle (inside the image) of uniform
// tiles; false when a tile of it holds pixels or the tiles differ.
[[nodiscard]] bool uniformColour(const CBlockVMTC& img, SRectXYWH r, uint32_t& colour) {
  const int32_t s = img.tileShift();
  bool first = true;
  for (int32_t row = r.Y >> s; row <= (r.Y + r.Height - 1) >> s; ++row)
    for (int32_t col = r.X >> s; col <= (r.X + r.Width - 1) >> s; ++col) {
      const STileRec* t = img.tileAtIndex(col, row);
      if (t == nullptr || t->committed() || (!first && t->uniform != colour)) return false;
      colour = t->uniform;
      first = false;
    }
  return !first;
}
}  // namespace

bool CBlockVMTC::assignRect(const CBlockVMTC& src, TPoint point, SRectXYWH rect) {
  if (!isValid() || !src.isValid() || !clipCopyRect(size(), src.size(), point, rect)) return false;
  const int32_t dx = rect.X - point.X, dy = rect.Y - point.Y;  // src = dst + (dx, dy)
  // One part of a destination tile from one source tile.
  const auto copyPart = [&](STileRec& t, const STileRec& st, const SRectXYWH& part, TPoint at) {
    if (!st.committed()) {
      const uint32_t c = st.uniform;
      if (!t.committed() && isWholeTile(part)) {
        t.uniform = c;
        return true;
      }
      if (!commitTile(t)) return false;
      fillRows32(pieceRows(*this, t, part), part.Width, part.Height, c);
      return true;
    }
    const SConstRows32 s = constRows(tileRows32(src.tileMemory(st), at.X & 31, at.Y & 31));
    if (!commitTile(t)) return false;
    copyRows32(pieceRows(*this, t, part), s, part.Width, part.Height);
    return true;
  };
  const SRectXYWH target{point.X, point.Y, rect.Width, rect.Height};
  if (((dx | dy) & 31) == 0) {
    // On the tile grid every destination piece comes from one source tile,
    // read straight from its row of the table: no second walk to cut it.
    const int32_t srcColumns = src.columns();
    return forEachTileRect(target, [&](STileRec& dt, const SRectXYWH& piece) {
      const TPoint at{piece.X + dx, piece.Y + dy};
      const STileRec& st = src.tileRef((at.Y >> 5) * srcColumns + (at.X >> 5));
      // As below: a uniform source tile over the whole tile, or over a tile
      // of its colour already, leaves the destination uniform.
      if (!dt.committed() && !st.committed() && (isWholeTile(piece) || dt.uniform == st.uniform)) {
        dt.uniform = st.uniform;
        return true;
      }
      return copyPart(dt, st, piece, at);
    });
  }
  // A rectangle of src of one colour throughout (a blank layer) is known
  // once, not asked again for every tile it lands on.
  uint32_t flatColour = 0;
  const bool flat = uniformColour(src, rect, flatColour);
  return forEachTileRect(target, [&](STileRec& dt, const SRectXYWH& piece) {
    const SRectXYWH from{piece.X + dx, piece.Y + dy, piece.Width, piece.Height};
    // A tile that stays of one colour (its piece all of uniform tiles of src
    // in that colour, over the whole tile or over a tile of that colour
    // already) takes it without memory: a copy moved off the tile grid would
    // otherwise commit every tile a flat layer's pieces land in.
    uint32_t colour = flatColour;
    if (!dt.committed() && (flat || uniformColour(src, from, colour)) && (isWholeTile(piece) || dt.uniform == colour)) {
      dt.uniform = colour;
      return true;
    }
    return forEachTileBlock(src, TPoint{piece.X, piece.Y}, from, copyPart);
  });
}

// ---- fills ------------------------------------------------------------------------

bool CBlockVMTC::xorRect(SRectXYWH rect, uint32_t v) {
  return forEachTileRect(rect, [&](STileRec& t, const SRectXYWH& piece) {
    if (!t.committed() && isWholeTile(piece)) {
      t.uniform ^= v;
      return true;
    }
    if (!commitTile(t)) return false;
    constApply(pieceRows(*this, t, piece), piece.Width, piece.Height, [v](uint32_t* p) { *p ^= v; });
    return true;
  });
}

bool CBlockVMTC::xorAll(uint32_t v) { return xorRect(SRectXYWH{0, 0, width_, height_}, v); }

bool CBlockVMTC::fillMaskedRect(SRectXYWH rect, uint32_t mask, uint32_t v) {
  const uint32_t bits = v & mask;
  return forEachTileRect(rect, [&](STileRec& t, const SRectXYWH& piece) {
    if (!t.committed() && isWholeTile(piece)) {
      t.uniform = (t.uniform & ~mask) | bits;
      return true;
    }
    if (!commitTile(t)) return false;
    constApply(pieceRows(*this, t, piece), piece.Width, piece.Height,
               [mask, bits](uint32_t* p) { *p = (*p & ~mask) | bits; });
    return true;
  });
}

bool CBlockVMTC::fillRGBAll(uint32_t colour) { return fillRGBRect(SRectXYWH{0, 0, width_, height_}, colour); }

bool CBlockVMTC::fillRGBRect(SRectXYWH rect, uint32_t colour) { return fillMaskedRect(rect, 0x00FFFFFFu, colour); }

bool CBlockVMTC::fillAlphaAll(uint32_t a) { return fillAlphaRect(SRectXYWH{0, 0, width_, height_}, a); }

bool CBlockVMTC::fillAlphaRect(SRectXYWH rect, uint32_t a) { return fillMaskedRect(rect, 0xFF000000u, a << 24); }

bool CBlockVMTC::fillModeNeutralAll(uint32_t mode) {
  return fillModeNeutralRect(SRectXYWH{0, 0, width_, height_}, mode);
}

bool CBlockVMTC::fillModeNeutralRect(SRectXYWH rect, uint32_t mode) {
  if (layerBlendInfo(mode) == nullptr) return false;
  return fillMaskedRect(rect, 0x00FFFFFFu, layerBlendNeutral(mode));
}

void CBlockVMTC::fill(uint32_t colour) {
  for (STileRec& t : tiles_) {
    if (t.committed())
      fillTileMemory(tileMemory(t), colour);
    else
      t.uniform = colour;
  }
}

// ---- transforms ---------------------------------------------------------------------

namespace {

// Which way a rectangle of a plane is turned over.
enum class Turn { MirrorH, FlipV, Rotate180 };

// Rows of the rectangle turned at a time.
constexpr int32_t kTurnBandRows = 64;

// Turns one band of rows of a plane within itself: mirrored, flipped or both.
void turnBand(TMTC& band, int32_t rows, Turn turn) {
  const SRectXYWH all{0, 0, band.Width, rows};
  if (turn == Turn::MirrorH)
    pg::mirrorRectH(band, all);
  else if (turn == Turn::FlipV)
    pg::flipRectV(band, all);
  else
    pg::rotateRect180(band, all);
}

// The rectangle is turned a band of rows at a time, through two planes of
// that band's size (never one of the rectangle's or the image's): a mirror
// turns each band where it is; a flip or a half turn turns a band from the
// top and the band as high from the bottom and lets them trade places,
// until they meet in the middle, which is turned where it is. Every tile is
// committed first, so that running short of memory leaves the image as it
// was; writing into committed tiles then needs none.
bool turnRect(CBlockVMTC& img, SRectXYWH rect, Turn turn) {
  if (!img.isValid() || !img.clipXYWH(rect)) return false;
  const int32_t bandRows = std::min(kTurnBandRows, rect.Height);
  TMTC upper, lower;
  if (!upper.Resize(rect.Width, bandRows) || !lower.Resize(rect.Width, bandRows)) return false;
  if (!img.commitRect(rect)) {
    img.compact();
    return false;
  }
  const auto load = [&](TMTC& band, int32_t top, int32_t rows) {
    return img.copyToPlaneRect(band, TPoint{0, 0}, false, 255, SRectXYWH{rect.X, rect.Y + top, rect.Width, rows});
  };
  const auto store = [&](const TMTC& band, int32_t top, int32_t rows) {
    return img.copyFromPlaneRect(band, TPoint{rect.X, rect.Y + top}, 255, SRectXYWH{0, 0, rect.Width, rows});
  };
  bool ok = true;
  if (turn == Turn::MirrorH) {
    for (int32_t top = 0; ok && top < rect.Height; top += bandRows) {
      const int32_t rows = std::min(bandRows, rect.Height - top);
      ok = load(upper, top, rows);
      turnBand(upper, rows, turn);
      ok = ok && store(upper, top, rows);
    }
  } else {
    // Rows [top, top + rows) and [bottom - rows, bottom) trade places.
    for (int32_t top = 0, bottom = rect.Height; ok && top < bottom;) {
      const int32_t middle = bottom - top;
      if (middle <= bandRows) {
        ok = load(upper, top, middle);
        turnBand(upper, middle, turn);
        ok = ok && store(upper, top, middle);
        break;
      }
      const int32_t rows = std::min(bandRows, middle / 2);
      ok = load(upper, top, rows) && load(lower, bottom - rows, rows);
      turnBand(upper, rows, turn);
      turnBand(lower, rows, turn);
      ok = ok && store(upper, bottom - rows, rows) && store(lower, top, rows);
      top += rows;
      bottom -= rows;
    }
  }
  img.compact();
  return ok;
}

}  // namespace

bool CBlockVMTC::mirrorRectH(SRectXYWH rect) { return turnRect(*this, rect, Turn::MirrorH); }
bool CBlockVMTC::flipRectV(SRectXYWH rect) { return turnRect(*this, rect, Turn::FlipV); }
bool CBlockVMTC::rotateRect180(SRectXYWH rect) { return turnRect(*this, rect, Turn::Rotate180); }

bool CBlockVMTC::rotateToPlane(TMTC& plane, bool clockwise) {
  if (!isValid() || !isPlaneReady(&plane)) return false;
  // The turned image is height x width; the plane takes what fits of it.
  const int32_t w = std::min(plane.Width, height_), h = std::min(plane.Height, width_);
  for (int32_t Y = 0; Y < h; ++Y) {
    uint32_t* row = plane.pixelAt(0, Y);
    for (int32_t X = 0; X < w; ++X)
      row[X] = clockwise ? getPixelClamped(Y, height_ - 1 - X) : getPixelClamped(width_ - 1 - Y, X);
  }
  return true;
}

namespace {

// The question whether to stop, asked every kStopAskRowSpan rows of a
// destination whose pieces come a row of tiles at a time, left to right.
class CRowSpanQuestions {
 public:
  CRowSpanQuestions(const SRectXYWH& area, bool* stopped) : left_(area.X), askedAt_(area.Y), stopped_(stopped) {}
  // True when the piece opens a new span of rows and a stop was asked.
  bool stopBefore(const SRectXYWH& piece) {
    if (stopped_ == nullptr || piece.X != left_ || piece.Y - askedAt_ < kStopAskRowSpan) return false;
    askedAt_ = piece.Y;
    *stopped_ = stopAsked();
    return *stopped_;
  }

 private:
  int32_t left_, askedAt_;
  bool* stopped_;
};

// n pixels of row y from column x on (inside the image), read tile by tile.
void readRowPixels(const CBlockVMTC& img, int32_t x, int32_t y, int32_t n, uint32_t* out) {
  while (n > 0) {
    const STileRec* t = img.tileAt(x, y);
    const int32_t k = std::min(n, CBlockVMTC::kEdge - (x & 31));
    if (const uint32_t* p = img.tilePixels(*t)) {
      std::memcpy(out, p + ((y & 31) << 5) + (x & 31), size_t(k) * sizeof(uint32_t));
    } else {
      std::fill_n(out, k, t->uniform);
    }
    out += k;
    x += k;
    n -= k;
  }
}

}  // namespace

bool CBlockVMTC::reflectToBlock(CBlockVMTC& dst, const SReflection& how, bool* stopped) const {
  if (stopped != nullptr) *stopped = false;
  if (!isValid() || !dst.isValid() || &dst == this || dst.size() != size()) return false;
  const SRectXYWH area{0, 0, width_, height_};
  const auto sourceOf = [&](const SRectXYWH& piece) {
    return SRectXYWH{how.mirror ? width_ - piece.X - piece.Width : piece.X,
                     how.flip ? height_ - piece.Y - piece.Height : piece.Y, piece.Width, piece.Height};
  };
  CRowSpanQuestions questions(area, stopped);
  uint32_t row[kEdge];
  return dst.forEachTileRect(area, [&](STileRec& t, const SRectXYWH& piece) {
    if (questions.stopBefore(piece)) return false;
    const SRectXYWH from = sourceOf(piece);
    // A tile reflected from uniform tiles of one colour takes it without
    // memory: the image's untouched tiles stay free in the copy.
    uint32_t colour = 0;
    if (dst.isWholeTile(piece) && uniformColour(*this, from, colour)) {
      (void)dst.decommitTile(t);  // freeing cannot fail
      t.uniform = colour ^ how.xorValue;
      return true;
    }
    if (!dst.commitTile(t)) return false;
    for (int32_t y = 0; y < piece.Height; ++y) {
      readRowPixels(*this, from.X, how.flip ? from.Y + piece.Height - 1 - y : from.Y + y, piece.Width, row);
      uint32_t* d = dst.tilePixels(t) + ((piece.Y + y) & 31) * kEdge + (piece.X & 31);
      for (int32_t x = 0; x < piece.Width; ++x) d[x] = row[how.mirror ? piece.Width - 1 - x : x] ^ how.xorValue;
    }
    return true;
  });
}

bool CBlockVMTC::rotateToBlock(CBlockVMTC& dst, TPoint point, bool clockwise, bool* stopped) {
  if (stopped != nullptr) *stopped = false;
  if (!isValid() || !dst.isValid() || &dst == this) return false;
  // Destination pixels point + (X, Y) for X < height, Y < width, clipped to
  // dst on every side in both directions.
  SRectXYWH area{point.X, point.Y, height_, width_};
  if (!dst.clipXYWH(area)) return false;
  // The source rectangle a piece of the destination is turned from.
  const auto sourceOf = [&](const SRectXYWH& piece) {
    const int32_t x0 = piece.X - point.X, y0 = piece.Y - point.Y;
    return clockwise ? SRectXYWH{y0, height_ - x0 - piece.Width, piece.Height, piece.Width}
                     : SRectXYWH{width_ - y0 - piece.Height, x0, piece.Height, piece.Width};
  };
  // A whole destination tile turned from uniform tiles of one colour takes
  // that colour without memory; every other piece is committed first, so
  // that running out of memory leaves the destination as it was.
  if (!dst.forEachTileRect(area, [&](STileRec& t, const SRectXYWH& piece) {
        uint32_t colour = 0;
        return (dst.isWholeTile(piece) && uniformColour(*this, sourceOf(piece), colour)) || dst.commitTile(t);
      }))
    return false;
  CRowSpanQuestions questions(area, stopped);
  return dst.forEachTileRect(area, [&](STileRec& t, const SRectXYWH& piece) {
    if (questions.stopBefore(piece)) return false;
    uint32_t colour = 0;
    if (dst.isWholeTile(piece) && uniformColour(*this, sourceOf(piece), colour)) {
      (void)dst.decommitTile(t);  // freeing cannot fail
      t.uniform = colour;
      return true;
    }
    for (int32_t y = piece.Y; y < piece.Y + piece.Height; ++y) {
      const int32_t Y = y - point.Y;
      uint32_t* p = dst.pixelPtr(piece.X, y);
      if (p == nullptr) return false;
      for (int32_t x = piece.X; x < piece.X + piece.Width; ++x, ++p) {
        const int32_t X = x - point.X;
        *p = clockwise ? getPixel(Y, height_ - 1 - X) : getPixel(width_ - 1 - Y, X);
      }
    }
    return true;
  });
}

// ---- scaled copies -------------------------------------------------------------------

namespace {
// Samples outside the source take the nearest edge pixel; each byte is averaged.
uint32_t meanOfSixteen(const CBlockVMTC& src, const int32_t* xs, const int32_t* ys) {
  uint32_t sum[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const uint32_t p = src.getPixelClamped(xs[j], ys[i]);
      for (int b = 0; b < 4; ++b) sum[b] += (p >> (8 * b)) & 0xFFu;
    }
  return (sum[0] / 16) | (sum[1] / 16) << 8 | (sum[2] / 16) << 16 | (sum[3] / 16) << 24;
}
}  // namespace

bool CBlockVMTC::stretchFrom(const CBlockVMTC& src, bool* stopped) {
  return stretchBySixteenSamples(
      *this, src, [&src](const int32_t* xs, const int32_t* ys) { return meanOfSixteen(src, xs, ys); }, stopped);
}

bool stretchIntoExtent(CBlockVMTC& dst, const CBlockVMTC& src, SSize extent, bool* stopped) {
  if (extent.W <= 0 || extent.H <= 0) return false;
  return stretchBySixteenSamples(
      dst, src, [&src](const int32_t* xs, const int32_t* ys) { return meanOfSixteen(src, xs, ys); }, stopped, extent);
}

bool stretchFromReference(CBlockVMTC& dst, const CBlockVMTC& src) {
  return stretchBySixteenSamplesReference(
      dst, src, [&src](const int32_t* xs, const int32_t* ys) { return meanOfSixteen(src, xs, ys); });
}

bool CBlockVMTC::stretchToPlane(TMTC& plane, SRectXYWH dstRect, int32_t srcW, int32_t srcH) {
  if (!isValid() || !isPlaneReady(&plane) || dstRect.Width <= 0 || dstRect.Height <= 0 || srcW <= 0 || srcH <= 0)
    return false;
  const int64_t rx = (int64_t{srcW} << 10) / dstRect.Width, ry = (int64_t{srcH} << 10) / dstRect.Height;
  const int32_t bw = srcW / dstRect.Width + 1, bh = srcH / dstRect.Height + 1;
  const uint32_t n = static_cast<uint32_t>(bw) * static_cast<uint32_t>(bh);
  SRectXYWH r = dstRect;
  if (!plane.clipRectWH(r)) return false;
  for (int32_t y = r.Y; y < r.Y + r.Height; ++y) {
    const int32_t sy0 = static_cast<int32_t>((y * ry) >> 10);
    uint32_t* row = plane.pixelAt(0, y);
    for (int32_t x = r.X; x < r.X + r.Width; ++x) {
      const int32_t sx0 = static_cast<int32_t>((x * rx) >> 10);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int32_t i = 0; i < bh; ++i)
        for (int32_t j = 0; j < bw; ++j) {
          const uint32_t p = getPixelClamped(sx0 + j, sy0 + i);
          for (int b = 0; b < 4; ++b) sum[b] += (p >> (8 * b)) & 0xFFu;
        }
      uint32_t v = 0;
      for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(sum[b] / n) << (8 * b);
      row[x] = v;
    }
  }
  return true;
}

}  // namespace pg

// ---- alpha channel and byte grids ----------------------------------------------------

namespace pg {

bool CBlockVMTC::alphaToGrid(SByteGrid& grid, SRectXYWH rect) const {
  if (!isValid() || !clipXYWH(rect)) return false;
  if (!byteGridSetSize(grid, rect.Width, rect.Height)) return false;
  for (int32_t y = 0; y < rect.Height; ++y) {
    uint8_t* row = byteGridRow(grid, 0, y);
    for (int32_t x = 0; x < rect.Width; ++x) row[x] = static_cast<uint8_t>(getPixel(rect.X + x, rect.Y + y) >> 24);
  }
  return true;
}

bool CBlockVMTC::alphaFromGrid(const SByteGrid& grid, TPoint point) {
  if (!byteGridAllocated(grid)) return false;
  if (!commitRect(SRectXYWH{point.X, point.Y, grid.W, grid.H})) {
    compact();
    return false;
  }
  const bool ok = forEachTileRect(SRectXYWH{point.X, point.Y, grid.W, grid.H}, [&](STileRec& t, const SRectXYWH& piece) {
    if (!commitTile(t)) return false;
    SRows32 d = tileRows32(tileMemory(t), piece.X & 31, piece.Y & 31);
    for (int32_t y = 0; y < piece.Height; ++y, d.p += d.step) {
      const uint8_t* g = byteGridRow(grid, piece.X - point.X, piece.Y - point.Y + y);
      for (int32_t x = 0; x < piece.Width; ++x) d.p[x] = (d.p[x] & 0x00FFFFFFu) | (uint32_t{g[x]} << 24);
    }
    return true;
  });
  compact();
  return ok;
}

bool CBlockVMTC::swapAlphaWithGrid(SByteGrid& grid) {
  if (!isValid() || !byteGridAllocated(grid) || grid.W != width_ || grid.H != height_) return false;
  if (!commitRect(SRectXYWH{0, 0, width_, height_})) {
    compact();
    return false;
  }
  const bool ok = forEachTileRect(SRectXYWH{0, 0, width_, height_}, [&](STileRec& t, const SRectXYWH& piece) {
    if (!commitTile(t)) return false;
    SRows32 d = tileRows32(tileMemory(t), piece.X & 31, piece.Y & 31);
    for (int32_t y = 0; y < piece.Height; ++y, d.p += d.step) {
      uint8_t* g = byteGridRow(grid, piece.X, piece.Y + y);
      for (int32_t x = 0; x < piece.Width; ++x) {
        const uint8_t a = static_cast<uint8_t>(d.p[x] >> 24);
        d.p[x] = (d.p[x] & 0x00FFFFFFu) | (uint32_t{g[x]} << 24);
        g[x] = a;
      }
    }
    return true;
  });
  compact();
  return ok;
}

}  // namespace pg
