// Region operations of CBlockVCH, the 8-bit tiled channel of masks and the
// selection: copies to and from channels, combination through 8-bit
// operations, fills, one-pixel dilation and erosion, masks made from the
// luminance or alpha of a layer, and the scaled copies.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/blend_arith.h"
#include "core/block_image.h"
#include "core/block_pixels.h"
#include "core/block_stretch.h"
#include "core/colour.h"

namespace pg {

namespace {

inline SRows8 pieceRows8(const CBlockVCH& ch, const STileRec& t, const SRectXYWH& piece) {
  return tileRows8(ch.tileMemory(t), piece.X & 63, piece.Y & 63);
}

// Writes w bytes of v into each of h rows, advancing by the row step, so a piece narrower than its
// tile leaves the rest of each tile row unchanged.
inline void fillRows8(SRows8 d, int32_t w, int32_t h, uint8_t v) {
  for (int32_t y = 0; y < h; ++y, d.p += d.step) std::memset(d.p, v, static_cast<size_t>(w));
}

// Copies w bytes per row for h rows, with each side advancing by its own step, so a tile and a
// plane with different strides can be paired.
inline void copyRows8(SRows8 d, SRows8 s, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y, d.p += d.step, s.p += s.step) std::memcpy(d.p, s.p, static_cast<size_t>(w));
}

}  // namespace

// ---- copies ---------------------------------------------------------------------

bool CBlockVCH::copyFromChannel(const TChannel& channel, TPoint point, SRectXYWH rect) {
  // A tile not yet committed holds only its uniform value and has no rows, so each visited tile is
  // committed before the plane's rows are copied into it; a failed commit makes the callback
  // return false.
  if (!isPlaneReady(&channel)) return false;
  return forEachTileFromPlane(channel.size(), point, rect, [&](STileRec& t, const SRectXYWH& piece, TPoint at) {
    if (!commitTile(t)) return false;
    copyRows8(pieceRows8(*this, t, piece), planeRows8(channel, at.X, at.Y), piece.Width, piece.Height);
    return true;
  });
}

bool CBlockVCH::copyToChannel(TChannel& channel, int32_t x, int32_t y, bool skipZero) {
  // Passes the whole channel from its origin, so only the plane's own clipping limits the copy.
  return copyToChannelRect(channel, TPoint{x, y}, skipZero, SRectXYWH{0, 0, width_, height_});
}

bool CBlockVCH::copyToChannelRect(TChannel& channel, TPoint point, bool skipZero, SRectXYWH rect) {
  if (!isPlaneReady(&channel)) return false;
  return forEachTileToPlane(channel.size(), point, rect, [&](STileRec& t, const SRectXYWH& piece, TPoint at) {
    const SRows8 d = planeRows8(channel, at.X, at.Y);
    // A committed tile gives up its rows. An uncommitted one is written as its uniform value,
    // except that with skipZero a zero tile leaves the plane's pixels there as they were.
    if (t.committed()) {
      copyRows8(d, pieceRows8(*this, t, piece), piece.Width, piece.Height);
    } else {
      const uint8_t v = static_cast<uint8_t>(t.uniform);
      if (!(skipZero && v == 0)) fillRows8(d, piece.Width, piece.Height, v);
    }
    return true;
  });
}

// ---- combination ------------------------------------------------------------------

bool CBlockVCH::combine(const CBlockVCH& src, TPoint point, ByteOp op, SRectXYWH rect) {
  // A null operation is refused before any tile is visited.
  if (op == nullptr) return false;
  return forEachTileBlock(src, point, rect, [&](STileRec& dt, const STileRec& st, const SRectXYWH& piece, TPoint at) {
    // Source tile is uniform: its single value v stands for every pixel of the piece.
    if (!st.committed()) {
      const uint32_t v = st.uniform & 0xFFu;
      // When the destination tile is uniform too and the piece covers it whole, the op runs once
      // on the uniform byte and nothing is committed. For example, a full 64 x 64 piece costs one
      // op call instead of 4096.
      if (!dt.committed() && isWholeTile(piece)) {  // R2
        uint8_t b = static_cast<uint8_t>(dt.uniform);
        op(&b, v);
        dt.uniform = b;
        return true;
      }
      // A partial piece, or a committed destination, needs real memory; the op is then applied
      // with the constant v to each pixel of the piece.
      if (!commitTile(dt)) return false;  // R3
      constApply(pieceRows8(*this, dt, piece), piece.Width, piece.Height, [op, v](uint8_t* p) { op(p, v); });
      return true;
    }
    // Committed source: its rows start at the piece's offset within the source tile, which can
    // differ from the destination offset when point shifts the source.
    const SRows8 s = tileRows8(src.tileMemory(st), at.X & 63, at.Y & 63);  // R4
    if (!commitTile(dt)) return false;
    rowsApply(pieceRows8(*this, dt, piece), s, piece.Width, piece.Height, [op](uint8_t* p, uint8_t b) { op(p, b); });
    return true;
  });
}

bool CBlockVCH::combineCopy(const CBlockVCH& src, TPoint point, SRectXYWH rect) {
  // Combination with byteSet as the operation, so the tile shortcuts in combine also apply to
  // copying.
  return combine(src, point, byteSet, rect);
}

bool CBlockVCH::assignFrom(const CBlockVCH& src) {
  // Covers the source's full size from the origin; any clipping to this channel is left to
  // combine.
  return combineCopy(src, TPoint{0, 0}, SRectXYWH{0, 0, src.width(), src.height()});
}

// ---- fills --------------------------------------------------------------------------

bool CBlockVCH::fillRect(SRectXYWH rect, uint8_t v) {
  return forEachTileRect(rect, [&](STileRec& t, const SRectXYWH& piece) {
    // A whole, still uniform tile just takes v as its new uniform value and stays uncommitted.
    if (!t.committed() && isWholeTile(piece)) {
      t.uniform = v;
      return true;
    }
    if (!commitTile(t)) return false;
    fillRows8(pieceRows8(*this, t, piece), piece.Width, piece.Height, v);
    return true;
  });
}

bool CBlockVCH::xorRect(SRectXYWH rect, uint8_t v) {
  return forEachTileRect(rect, [&](STileRec& t, const SRectXYWH& piece) {
    if (!t.committed() && isWholeTile(piece)) {
      // The mask keeps the uniform value within one byte after the XOR.
      t.uniform = (t.uniform ^ v) & 0xFFu;
      return true;
    }
    if (!commitTile(t)) return false;
    constApply(pieceRows8(*this, t, piece), piece.Width, piece.Height, [v](uint8_t* p) { *p ^= v; });
    return true;
  });
}

bool CBlockVCH::xorAll(uint8_t v) { return xorRect(SRectXYWH{0, 0, width_, height_}, v); }

bool CBlockVCH::fillOutside(const TRect& rect, uint8_t v) {
  if (!isValid()) return false;
  bool any = false;
  bool ok = true;
  // Each band is one fillRect call. The left and right bands span the full height, so the corners
  // already filled by the top and bottom bands are filled again with the same v.
  auto band = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
    if (!ok) return;
    any = true;
    // Bands are inside the image on their long side; the short side is
    // clipped by fillRect (a rectangle reaching past the image is allowed).
    SRectXYWH r{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(std::min<int64_t>(w, width_)),
                static_cast<int32_t>(std::min<int64_t>(h, height_))};
    // Only a fillRect failure that commitFailed confirms marks the call as failed; other false
    // results from fillRect are ignored.
    if (!fillRect(r, v) && commitFailed()) ok = false;
  };
  // Example: a 100 x 100 channel with rect edges 10, 10, 90, 90 gives bands (0,0,100,10),
  // (0,90,100,10), (0,0,10,100) and (90,0,10,100). A rect covering the whole channel gives no
  // band, so the call returns false.
  if (rect.Top > 0) band(0, 0, width_, rect.Top);
  if (rect.Bottom < height_) band(0, rect.Bottom, width_, int64_t{height_} - rect.Bottom);
  if (rect.Left > 0) band(0, 0, rect.Left, height_);
  if (rect.Right < width_) band(rect.Right, 0, int64_t{width_} - rect.Right, height_);
  return any && ok;
}

bool CBlockVCH::fillOutsideXYWH(const SRectXYWH& rect, uint8_t v) {
  // The right and bottom edges are summed in 64 bits and capped at INT32_MAX, so a very wide or
  // tall rectangle does not wrap around to a negative edge.
  const TRect r{rect.X, rect.Y, static_cast<int32_t>(std::min<int64_t>(int64_t{rect.X} + rect.Width, INT32_MAX)),
                static_cast<int32_t>(std::min<int64_t>(int64_t{rect.Y} + rect.Height, INT32_MAX))};
  return fillOutside(r, v);
}

// ---- dilation and erosion ------------------------------------------------------------

namespace {

// One-pixel 3 x 3 maximum (dilate) or minimum (erode) of src over rect of dst
// (rect already clipped to dst). Three row buffers hold the horizontal
// extreme of rows y - 1, y and y + 1; reads are clamped (edges repeat).
template <bool Max>
bool morph3x3(CBlockVCH& dst, const CBlockVCH& src, const TRect& rect) {
  const int32_t w = rect.Right - rect.Left;
  std::vector<uint8_t> buf;
  try {
    // An allocation failure returns false before dst is touched.
    buf.resize(static_cast<size_t>(w) * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The whole rectangle is committed first, so the writes below can go through pixelPtr.
  if (!dst.commitRect(SRectXYWH{rect.Left, rect.Top, w, rect.Bottom - rect.Top})) return false;
  uint8_t* rows[3] = {buf.data(), buf.data() + w, buf.data() + 2 * w};
  auto pick = [](uint8_t a, uint8_t b) { return Max ? (a > b ? a : b) : (a < b ? a : b); };
  auto fillRow = [&](uint8_t* out, int32_t y) {
    for (int32_t i = 0; i < w; ++i) {
      const int32_t x = rect.Left + i;
      // Horizontal extreme of x - 1, x and x + 1; the clamped reads repeat the edge pixel past
      // either side of src.
      out[i] = pick(pick(src.getPixelClamped(x - 1, y), src.getPixelClamped(x, y)), src.getPixelClamped(x + 1, y));
    }
  };
  // The three buffers start with rows Top - 1, Top and Top + 1; the row above Top is still read
  // (clamped) for the first output row.
  fillRow(rows[0], rect.Top - 1);
  fillRow(rows[1], rect.Top);
  fillRow(rows[2], rect.Top + 1);
  for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
    // After the first row the buffers rotate and the oldest is refilled with row y + 1, so each
    // source row is scanned horizontally only once.
    if (y > rect.Top) {
      uint8_t* old = rows[0];
      rows[0] = rows[1];
      rows[1] = rows[2];
      rows[2] = old;
      fillRow(rows[2], y + 1);
    }
    for (int32_t i = 0; i < w; ++i) {
      uint8_t* p = dst.pixelPtr(rect.Left + i, y);
      // A missing pixel stops the pass with false, leaving the rows already written in place.
      if (p == nullptr) return false;
      *p = pick(pick(rows[0][i], rows[1][i]), rows[2][i]);
    }
  }
  return true;
}

}  // namespace

bool CBlockVCH::dilateRect(const CBlockVCH& src, const TRect& rect) {
  TRect r = rect;
  // Refused if either channel is invalid, if src is this channel (no in-place pass), or if the
  // rectangle clips to nothing.
  if (!isValid() || !src.isValid() || &src == this || !clipRect(r)) return false;
  return morph3x3<true>(*this, src, r);
}

bool CBlockVCH::dilateFrom(const CBlockVCH& src) {
  TRect r{};
  // The pass covers only the area of src's tiles; if src reports no bounds, nothing is done.
  if (!src.getTileBounds(r)) return false;
  return dilateRect(src, r);
}

bool CBlockVCH::dilateFromGrown(const CBlockVCH& src) {
  TRect r{};
  if (!src.getTileBounds(r)) return false;
  // Growing the bounds by one pixel lets the dilated edge spread one pixel past src's tiles.
  inflateRect(r, 1);
  return dilateRect(src, r);
}

bool CBlockVCH::erodeFrom(const CBlockVCH& src) {
  TRect r{};
  // Erosion uses the bounds without growth, clipped to this channel, with the same refusals as
  // dilateRect.
  if (!isValid() || !src.isValid() || &src == this || !src.getTileBounds(r) || !clipRect(r)) return false;
  return morph3x3<false>(*this, src, r);
}

// ---- masks from a layer -------------------------------------------------------------------

namespace {

// value := f(src pixel) over the common rectangle; every tile of this channel
// there ends committed. The source is only read.
template <class F>
bool mapFromLayer(CBlockVCH& dst, const CBlockVMTC& src, F f) {
  if (!src.isValid()) return false;
  // Both channels are covered from the origin to the smaller width and height; pixels of this
  // channel outside that area keep their values.
  const SRectXYWH r{0, 0, std::min(dst.width(), src.width()), std::min(dst.height(), src.height())};
  if (!dst.commitRect(r)) return false;
  return dst.forEachTileRect(r, [&](STileRec& t, const SRectXYWH& piece) {
    if (!dst.commitTile(t)) return false;
    SRows8 d = tileRows8(dst.tileMemory(t), piece.X & 63, piece.Y & 63);
    for (int32_t y = 0; y < piece.Height; ++y, d.p += d.step)
      for (int32_t x = 0; x < piece.Width; ++x) d.p[x] = f(src.getPixel(piece.X + x, piece.Y + y));
    return true;
  });
}

}  // namespace

bool CBlockVCH::fromLuminance(const CBlockVMTC& src, bool invert) {
  return mapFromLayer(*this, src, [invert](uint32_t p) {
    // The grey level, inverted when requested, is combined through productAt with the pixel's top
    // byte (alpha).
    uint32_t g = pixelGrey(p);
    if (invert) g = 255 - g;
    return static_cast<uint8_t>(productAt(g, p >> 24));
  });
}

bool CBlockVCH::fromAlpha(const CBlockVMTC& src) {
  // The mask takes the top byte of each layer pixel.
  return mapFromLayer(*this, src, [](uint32_t p) { return static_cast<uint8_t>(p >> 24); });
}

// ---- scaled copies --------------------------------------------------------------------------

namespace {

// The sum of the mask's pixels in the box [x0, x0 + w) x [y0, y0 + h) that
// lie inside it, a tile at a time: a uniform tile adds its value once for
// every pixel of it the box covers, so a large mask of few committed tiles
// costs the tiles the box touches rather than its pixels.
uint64_t boxSum(const CBlockVCH& img, int64_t x0, int64_t y0, int32_t w, int32_t h) {
  // The box is clipped to the mask; an empty intersection sums to 0.
  const int64_t xa = std::max<int64_t>(x0, 0), xb = std::min<int64_t>(x0 + w, img.width());
  const int64_t ya = std::max<int64_t>(y0, 0), yb = std::min<int64_t>(y0 + h, img.height());
  if (xa >= xb || ya >= yb) return 0;
  const int32_t shift = img.tileShift(), mask = img.tileMask();
  uint64_t sum = 0;
  // Tile rows come from the shift. With shift 6, ya = 60 and yb = 70 visit tile rows 0 and 1,
  // covering pixel rows 60-63 and 64-69.
  for (int64_t ty = ya >> shift; ty <= (yb - 1) >> shift; ++ty) {
    const int64_t py0 = std::max(ya, ty << shift), py1 = std::min(yb, (ty + 1) << shift);
    for (int64_t tx = xa >> shift; tx <= (xb - 1) >> shift; ++tx) {
      const int64_t px0 = std::max(xa, tx << shift), px1 = std::min(xb, (tx + 1) << shift);
      const STileRec* t = img.tileAtIndex(int32_t(tx), int32_t(ty));
      // A missing tile adds nothing.
      if (t == nullptr) continue;
      if (!t->committed()) {
        // Uniform tile: its value times the area the box covers there, read without touching
        // memory.
        sum += uint64_t(static_cast<uint8_t>(t->uniform)) * uint64_t(px1 - px0) * uint64_t(py1 - py0);
        continue;
      }
      const uint8_t* mem = img.tileMemory(*t);
      for (int64_t y = py0; y < py1; ++y) {
        // Tile memory is laid out row by row with a stride of one tile width, so the row offset is
        // the in-tile y shifted by the tile shift.
        const uint8_t* row = mem + ((y & mask) << shift);
        for (int64_t x = px0; x < px1; ++x) sum += row[x & mask];
      }
    }
  }
  return sum;
}

}  // namespace

bool CBlockVCH::stretchToChannel(TMTC& plane, SRectXYWH dstRect, SRectXYWH srcRect) {
  if (!isValid() || !isPlaneReady(&plane) || dstRect.Width <= 0 || dstRect.Height <= 0 || srcRect.Width <= 0 ||
      srcRect.Height <= 0)
    return false;
  // Source-per-destination ratios in 10-bit fixed point. With source width 300 and destination
  // width 100, rx = 3072, so x = 5 maps to 15 + srcRect.X.
  const int64_t rx = (int64_t{srcRect.Width} << 10) / dstRect.Width;
  const int64_t ry = (int64_t{srcRect.Height} << 10) / dstRect.Height;
  // The box is the whole ratio plus one: 300 / 100 + 1 gives bw = 4. n is the full box area, so
  // box pixels outside the mask count as 0 in the mean.
  const int32_t bw = srcRect.Width / dstRect.Width + 1, bh = srcRect.Height / dstRect.Height + 1;
  const uint64_t n = static_cast<uint64_t>(bw) * static_cast<uint64_t>(bh);
  SRectXYWH r = dstRect;
  // Writes are limited to the part of dstRect inside the plane; a rectangle wholly outside returns
  // false.
  if (!plane.clipRectWH(r)) return false;
  for (int32_t y = r.Y; y < r.Y + r.Height; ++y) {
    const int64_t sy0 = ((y * ry) >> 10) + srcRect.Y;
    // The row pointer starts at column 0 and is indexed by the absolute x.
    uint32_t* row = plane.pixelAt(0, y);
    for (int32_t x = r.X; x < r.X + r.Width; ++x) {
      const int64_t sx0 = ((x * rx) >> 10) + srcRect.X;
      // The mean is copied into the three low bytes and the top byte stays 0; a mean of 0x40 gives
      // 0x404040.
      row[x] = static_cast<uint32_t>(boxSum(*this, sx0, sy0, bw, bh) / n) * 0x010101u;
    }
  }
  return true;
}

namespace {
// Samples outside the source count as 0.
uint8_t meanOfSixteen(const CBlockVCH& src, const int32_t* xs, const int32_t* ys) {
  // Sixteen samples of at most 255 sum to at most 4080, so 32 bits are ample; the mean rounds
  // down.
  uint32_t sum = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) sum += src.getPixelOr0(xs[j], ys[i]);
  return static_cast<uint8_t>(sum / 16);
}
}  // namespace

bool CBlockVCH::stretchFrom(const CBlockVCH& src, bool* stopped) {
  // The sample grid comes from stretchBySixteenSamples; this channel only averages the 4 x 4
  // samples, and stopped is passed through unchanged.
  return stretchBySixteenSamples(
      *this, src, [&src](const int32_t* xs, const int32_t* ys) { return meanOfSixteen(src, xs, ys); }, stopped);
}

bool stretchFromReference(CBlockVCH& dst, const CBlockVCH& src) {
  // Uses the same sixteen-sample mean as stretchFrom, through the reference stretch routine and
  // without a stop flag.
  return stretchBySixteenSamplesReference(
      dst, src, [&src](const int32_t* xs, const int32_t* ys) { return meanOfSixteen(src, xs, ys); });
}

}  // namespace pg
