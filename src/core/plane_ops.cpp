/*
 * Pixel-plane operations on 32-bit planes (TMTC), byte channels (TChannel) and planes of any depth
 * (CDibCore): copies, fills, bit and blend operations, flips, lines and frames, checker
 * backgrounds and passes over mask channels. Most public functions clip the rectangle against the
 * plane (clipRectWH, clipRect or clipCopyRect) and answer false when the plane holds no pixels or
 * nothing overlaps, then run a row loop. The NoClip forms and forEachPixel skip that and need a
 * rectangle already inside the plane. The mask passes have a plain form and a paced form that asks
 * a CStopPacer before rows and answers false when stopped, the plane left part-way through; both
 * run the same templates.
 */
#include "core/plane_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/blend_rows.h"
#include "core/colour.h"
#include "core/stop_pacer.h"

namespace pg {

namespace {

inline size_t widthOf(const SRectXYWH& r) { return static_cast<size_t>(r.Width); }

}  // namespace

// ------------------------------------------------------ clipping and copies

bool copyPlane(const CDibCore& src, CDibCore& dst, int32_t x, int32_t y) {
  return copyPlaneRect(src, dst, {x, y}, {0, 0, src.Width, src.Height});
}

bool copyPlaneRect(const CDibCore& src, CDibCore& dst, TPoint point, SRectXYWH rect) {
  if (!src.IsAllocated() || !dst.IsAllocated()) return false;
  const int32_t bpp = dst.BytesPerPixel();
  if (src.BytesPerPixel() != bpp) return false;
  // clipCopyRect trims rect and point together so that rect lies in src and its landing place in
  // dst; false means nothing overlaps.
  if (!clipCopyRect(dst.size(), src.size(), point, rect)) return false;
  const size_t bytes = widthOf(rect) * static_cast<size_t>(bpp);
  for (int32_t y = 0; y < rect.Height; ++y)
    std::memmove(dst.PixelAddress(point.X, point.Y + y), src.PixelAddress(rect.X, rect.Y + y), bytes);
  return true;
}

bool copyPlane32(TMTC& dst, const TMTC& src, int32_t x, int32_t y) {
  return copyPlaneRect32(dst, src, {x, y}, {0, 0, src.Width, src.Height});
}

bool copyPlaneRect32(TMTC& dst, const TMTC& src, TPoint point, SRectXYWH rect) {
  if (!src.IsAllocated() || !dst.IsAllocated()) return false;
  if (!clipCopyRect(dst.size(), src.size(), point, rect)) return false;
  copyRect32NoClip(dst, src, point, rect);
  return true;
}

void copyRect32NoClip(TMTC& dst, const TMTC& src, TPoint point, const SRectXYWH& rect) {
  const size_t bytes = widthOf(rect) * 4;
  for (int32_t y = 0; y < rect.Height; ++y)
    std::memmove(dst.pixelAt(point.X, point.Y + y), src.pixelAt(rect.X, rect.Y + y), bytes);
}

// Clips against dst alone: src must hold row y and the clipped columns.
void copyRowSamePlace32(TMTC& dst, const TMTC& src, int32_t y, int32_t left, int32_t right) {
  if (!dst.IsAllocated() || y < 0 || y >= dst.Height) return;
  left = std::max(left, 0);
  right = std::min(right, dst.Width);
  if (left >= right) return;
  std::memcpy(dst.pixelAt(left, y), src.pixelAt(left, y), static_cast<size_t>(right - left) * 4);
}

bool copyFromBitmap(TMTC& dst, const SBitmap32View& bitmap, TPoint point, SRectXYWH rect) {
  if (bitmap.Bits == nullptr || !dst.IsAllocated()) return false;
  if (!clipCopyRect(dst.size(), {bitmap.Width, bitmap.Height}, point, rect)) return false;
  const size_t bytes = widthOf(rect) * 4;
  for (int32_t y = 0; y < rect.Height; ++y) {
    // Rows lie Stride bytes apart; the offset is figured in int64 so that a large row index times
    // Stride does not overflow.
    const uint8_t* line = bitmap.Bits + static_cast<int64_t>(rect.Y + y) * bitmap.Stride + int64_t{4} * rect.X;
    std::memmove(dst.pixelAt(point.X, point.Y + y), line, bytes);
  }
  return true;
}

bool copyFromChannel(TMTC& dst, const TChannel& src, TPoint point, SRectXYWH rect) {
  if (!src.IsAllocated() || !dst.IsAllocated()) return false;
  if (!clipCopyRect(dst.size(), src.size(), point, rect)) return false;
  for (int32_t y = 0; y < rect.Height; ++y) {
    const uint8_t* s = src.pixelAt(rect.X, rect.Y + y);
    uint32_t* d = dst.pixelAt(point.X, point.Y + y);
    // A zero byte gives a fully transparent 0; any other byte is repeated into the three low bytes
    // with alpha 255, so 0x80 gives 0xFF808080.
    for (int32_t x = 0; x < rect.Width; ++x) d[x] = s[x] == 0 ? 0u : (0xFF000000u | (s[x] * 0x010101u));
  }
  return true;
}

// ---------------------------------------------------- fills and bit operations

void fill(TChannel& plane, uint8_t v) {
  // One memset over all ByteSize bytes of the channel.
  if (plane.IsAllocated()) std::memset(plane.Bits, v, static_cast<size_t>(plane.ByteSize()));
}

bool fillRectBytes(CDibCore& plane, SRectXYWH rect, uint8_t v) {
  if (!plane.IsAllocated() || !plane.clipRectWH(rect)) return false;
  const size_t bytes = widthOf(rect) * static_cast<size_t>(plane.BytesPerPixel());
  for (int32_t y = 0; y < rect.Height; ++y) std::memset(plane.PixelAddress(rect.X, rect.Y + y), v, bytes);
  return true;
}

bool fillRectBytesXY(CDibCore& plane, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t v) {
  return fillRectBytes(plane, {x, y, w, h}, v);
}

void fill(TMTC& plane, uint32_t v) {
  if (!plane.IsAllocated()) return;
  fillRectNoClip(plane, {0, 0, plane.Width, plane.Height}, v);
}

void fillPixels(TMTC& plane, uint32_t v) { fill(plane, v); }

void fillColor(TMTC& plane, uint32_t colour) { fill(plane, colorToPixel(colour)); }

bool fillRect(TMTC& plane, SRectXYWH rect, uint32_t v) {
  if (!plane.IsAllocated() || !plane.clipRectWH(rect)) return false;
  fillRectNoClip(plane, rect, v);
  return true;
}

bool fillRectXY(TMTC& plane, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t v) {
  return fillRect(plane, {x, y, w, h}, v);
}

// No clip or allocation check: rect must lie inside the plane.
void fillRectNoClip(TMTC& plane, const SRectXYWH& rect, uint32_t v) {
  for (int32_t y = 0; y < rect.Height; ++y) {
    uint32_t* d = plane.pixelAt(rect.X, rect.Y + y);
    std::fill(d, d + rect.Width, v);
  }
}

namespace {

// Clips, then f(pixel) on every pixel of the rect.
template <class F>
bool eachPixel(TMTC& plane, SRectXYWH rect, F&& f) {
  if (!plane.IsAllocated() || !plane.clipRectWH(rect)) return false;
  for (int32_t y = 0; y < rect.Height; ++y) {
    uint32_t* d = plane.pixelAt(rect.X, rect.Y + y);
    for (int32_t x = 0; x < rect.Width; ++x) d[x] = f(d[x]);
  }
  return true;
}

SRectXYWH wholeRect(const CDibCore& plane) { return {0, 0, plane.Width, plane.Height}; }

}  // namespace

bool setBitsRect(TMTC& plane, SRectXYWH rect, uint32_t mask, uint32_t value) {
  // Bits of value outside mask are dropped. Example: mask 0xFF000000 and value 0x80123456 set the
  // alpha byte to 0x80 and keep each pixel's low three bytes.
  const uint32_t set = value & mask;
  return eachPixel(plane, rect, [=](uint32_t p) { return set | (p & ~mask); });
}

bool setAlphaRect(TMTC& plane, SRectXYWH rect, uint8_t a) {
  return setBitsRect(plane, rect, 0xFF000000u, static_cast<uint32_t>(a) << 24);
}

void setAlpha(TMTC& plane, uint8_t a) { setAlphaRect(plane, wholeRect(plane), a); }

bool orRect(TMTC& plane, SRectXYWH rect, uint32_t v) {
  return eachPixel(plane, rect, [=](uint32_t p) { return p | v; });
}

void orAll(TMTC& plane, uint32_t v) { orRect(plane, wholeRect(plane), v); }

bool xorRect(TMTC& plane, SRectXYWH rect, uint32_t v) {
  return eachPixel(plane, rect, [=](uint32_t p) { return p ^ v; });
}

bool xorRect(TChannel& plane, SRectXYWH rect, uint8_t v) {
  if (!plane.IsAllocated() || !plane.clipRectWH(rect)) return false;
  for (int32_t y = 0; y < rect.Height; ++y) {
    uint8_t* d = plane.pixelAt(rect.X, rect.Y + y);
    for (int32_t x = 0; x < rect.Width; ++x) d[x] = static_cast<uint8_t>(d[x] ^ v);
  }
  return true;
}

bool blendRect(TMTC& plane, SRectXYWH rect, uint32_t colour, uint32_t alpha) {
  return applyRect(plane, rect, colour, &lerpPixelRgb, alpha);
}

bool blendRectXY(TMTC& plane, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, uint32_t alpha) {
  return blendRect(plane, {x, y, w, h}, colour, alpha);
}

void forEachPixel(TMTC& plane, const SRectXYWH& rect, uint32_t value, PixelOp32 op, uint32_t param) {
  // No clip or allocation check, as with fillRectNoClip; the row kernels for op are looked up once
  // per call, then runFill does each row.
  if (rect.Width <= 0 || rect.Height <= 0) return;
  const SRowKernels k = rowKernels(op);
  for (int32_t y = 0; y < rect.Height; ++y) runFill(k, plane.pixelAt(rect.X, rect.Y + y), value, widthOf(rect), param);
}

bool applyRect(TMTC& plane, SRectXYWH rect, uint32_t value, PixelOp32 op, uint32_t param) {
  if (!plane.IsAllocated() || !plane.clipRectWH(rect)) return false;
  forEachPixel(plane, rect, value, op, param);
  return true;
}

bool mapRect(CDibCore& plane, SRectXYWH rect, uint8_t value, ByteOp op) {
  // Only planes of one byte per pixel; op gets each byte's address and the value.
  if (plane.BytesPerPixel() != 1 || !plane.IsAllocated() || !plane.clipRectWH(rect)) return false;
  for (int32_t y = 0; y < rect.Height; ++y) {
    uint8_t* d = plane.PixelAddress(rect.X, rect.Y + y);
    for (int32_t x = 0; x < rect.Width; ++x) op(d + x, value);
  }
  return true;
}

bool mapPlaneRect(TChannel& dst, const TChannel& src, TPoint point, ByteOp op, SRectXYWH rect) {
  if (!src.IsAllocated() || !dst.IsAllocated()) return false;
  if (!clipCopyRect(dst.size(), src.size(), point, rect)) return false;
  for (int32_t y = 0; y < rect.Height; ++y) {
    uint8_t* d = dst.pixelAt(point.X, point.Y + y);
    const uint8_t* s = src.pixelAt(rect.X, rect.Y + y);
    // op updates each dst byte from the src byte at the same place in the rectangle.
    for (int32_t x = 0; x < rect.Width; ++x) op(d + x, s[x]);
  }
  return true;
}

// --------------------------------------------------------------------- flips

bool flipRectV(TMTC& plane, SRectXYWH rect) {
  if (!plane.IsAllocated() || !plane.clipRectWH(rect)) return false;
  // The spare row is had before any row moves, so when it cannot be allocated the answer is false
  // and the plane is unchanged.
  std::vector<uint32_t> tmp;
  try {
    tmp.resize(widthOf(rect));
  } catch (...) {
    return false;
  }
  const size_t bytes = widthOf(rect) * 4;
  // Height 5 swaps rows 0 and 4, then 1 and 3; the middle row 2 stays.
  for (int32_t i = 0; i < rect.Height / 2; ++i) {
    uint32_t* a = plane.pixelAt(rect.X, rect.Y + i);
    uint32_t* b = plane.pixelAt(rect.X, rect.Y + rect.Height - 1 - i);
    std::memcpy(tmp.data(), a, bytes);
    std::memcpy(a, b, bytes);
    std::memcpy(b, tmp.data(), bytes);
  }
  return true;
}

void flipVertical(TMTC& plane) { flipRectV(plane, wholeRect(plane)); }

bool mirrorRectH(TMTC& plane, SRectXYWH rect) {
  if (!plane.IsAllocated() || !plane.clipRectWH(rect)) return false;
  for (int32_t y = 0; y < rect.Height; ++y) {
    uint32_t* d = plane.pixelAt(rect.X, rect.Y + y);
    std::reverse(d, d + rect.Width);
  }
  return true;
}

bool rotateRect180(TMTC& plane, SRectXYWH rect) {
  if (!plane.IsAllocated() || !plane.clipRectWH(rect)) return false;
  const int32_t w = rect.Width, h = rect.Height;
  for (int32_t y = 0; y < h / 2; ++y) {
    uint32_t* a = plane.pixelAt(rect.X, rect.Y + y);
    uint32_t* b = plane.pixelAt(rect.X, rect.Y + h - 1 - y);
    // Pixel x of row y changes places with pixel w - 1 - x of the mirrored row, turning each pair
    // of rows at once; an odd height leaves the middle row, reversed in place below.
    for (int32_t x = 0; x < w; ++x) std::swap(a[x], b[w - 1 - x]);
  }
  if (h % 2 != 0) {
    uint32_t* m = plane.pixelAt(rect.X, rect.Y + h / 2);
    std::reverse(m, m + w);
  }
  return true;
}

// ------------------------------------------------ lines, frames, checkers

void drawLine(TMTC& plane, int32_t x0, int32_t y0, int32_t a0, int32_t x1, int32_t y1, int32_t a1, uint32_t colour,
              PixelOp32 op) {
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0, da = int64_t{a1} - a0;
  // n is the longer of the two spans, so the loop plots n + 1 points, one per step along the
  // longer axis. Example: (0, 0) to (3, 1) gives n = 3 and y = i / 3 truncated: (0,0) (1,0) (2,0)
  // (3,1).
  const int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  const auto plot = [&](int64_t x, int64_t y, int64_t a) {
    // Points off the plane are skipped one by one, so a line may start or end outside it.
    if (x < 0 || y < 0 || x >= plane.Width || y >= plane.Height) return;
    op(plane.pixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y)), colour, static_cast<uint32_t>(a));
  };
  if (!plane.IsAllocated()) return;
  if (n == 0) {
    plot(x0, y0, a0);
    return;
  }
  // Alpha is stepped like the coordinates, from a0 at the first point to a1 at the last.
  for (int64_t i = 0; i <= n; ++i) plot(x0 + dx * i / n, y0 + dy * i / n, a0 + da * i / n);
}

void drawFrame(TMTC& plane, const SRectXYWH& r, uint32_t light, uint32_t dark, uint32_t alpha, PixelOp32 op) {
  // A zero or negative size draws nothing; one pixel wide or high is a single line in light.
  if (r.Width < 1 || r.Height < 1) return;
  const int32_t a = static_cast<int32_t>(alpha);
  const int32_t x = r.X, y = r.Y, w = r.Width, h = r.Height;
  if (w == 1) {
    drawLine(plane, x, y, a, x, y + h - 1, a, light, op);
  } else if (h == 1) {
    drawLine(plane, x, y, a, x + w - 1, y, a, light, op);
  } else {
    // Each side stops one pixel short of the next, so every border pixel is drawn exactly once and
    // a blending op never doubles a corner: top-left and the top go light, top-right and the right
    // dark, bottom-right and the bottom dark, bottom-left and the left light. For 3 x 2 the sides
    // draw 2, 1, 2 and 1 pixels, the six border pixels.
    drawLine(plane, x, y, a, x + w - 2, y, a, light, op);                  // top
    drawLine(plane, x + w - 1, y, a, x + w - 1, y + h - 2, a, dark, op);   // right
    drawLine(plane, x + w - 1, y + h - 1, a, x + 1, y + h - 1, a, dark, op);  // bottom
    drawLine(plane, x, y + h - 1, a, x, y + 1, a, light, op);              // left
  }
}

void frameRectBlend(TMTC& plane, const SRectXYWH& rect, uint32_t colour, uint32_t alpha) {
  drawFrame(plane, rect, colour, colour, alpha, &lerpPixelRgb);
}

void frame3DBlend(TMTC& plane, const SRectXYWH& rect, uint32_t light, uint32_t dark, uint32_t alpha) {
  drawFrame(plane, rect, light, dark, alpha, &lerpPixelRgb);
}

void frameAll(TMTC& plane, uint32_t light, uint32_t dark, uint32_t alpha) {
  drawFrame(plane, wholeRect(plane), light, dark, alpha, &lerpPixelRgb);
}

bool fillChecker(TMTC& plane, SRectXYWH rect, SSize cellSize, uint32_t oddColour, uint32_t evenColour) {
  if (cellSize.W < 1 || cellSize.H < 1) return false;
  if (!plane.IsAllocated() || !plane.clipRectWH(rect)) return false;
  const int64_t right = int64_t{rect.X} + rect.Width, bottom = int64_t{rect.Y} + rect.Height;
  for (int64_t r = 0, y = rect.Y; y < bottom; ++r, y += cellSize.H) {
    for (int64_t c = 0, x = rect.X; x < right; ++c, x += cellSize.W) {
      const SRectXYWH cell{static_cast<int32_t>(x), static_cast<int32_t>(y),
                           static_cast<int32_t>(std::min<int64_t>(cellSize.W, right - x)),
                           static_cast<int32_t>(std::min<int64_t>(cellSize.H, bottom - y))};
      // Cells count from the rect's top-left, the last column and row of cells cut to the rect; (c
      // + r) odd takes oddColour, so the top-left cell is evenColour. Positions are int64 so that
      // x += W cannot overflow.
      fillRectNoClip(plane, cell, ((c + r) & 1) != 0 ? oddColour : evenColour);
    }
  }
  return true;
}

namespace {

// The background colour moved toward the pixel's colour by the pixel's alpha.
inline uint32_t flattenOnto(uint32_t background, uint32_t pixel) {
  uint32_t v = background;
  lerpPixelRgb(&v, pixel, pixelAlpha(pixel));
  return v;
}

}  // namespace

bool compositeOnChecker(TMTC& plane, TRect rect, TPoint origin, SSize cellSize, uint32_t oddColour,
                        uint32_t evenColour) {
  if (cellSize.W < 1 || cellSize.H < 1) return false;
  if (!plane.IsAllocated() || !plane.clipRect(rect)) return false;
  for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
    uint32_t* d = plane.pixelAt(0, y);
    // The checker is aligned to origin, not to rect: with origin.Y = 2 and H = 8, rows 10 to 17
    // form cell row 1.
    const int64_t r = (int64_t{y} - origin.Y) / cellSize.H;
    for (int32_t x = rect.Left; x < rect.Right; ++x) {
      // Opaque pixels already hide the background and are left as they are.
      if (pixelAlpha(d[x]) == 255) continue;
      const int64_t c = (int64_t{x} - origin.X) / cellSize.W;
      d[x] = flattenOnto(((c + r) & 1) != 0 ? oddColour : evenColour, d[x]);
    }
  }
  return true;
}

// As compositeOnChecker, with one background colour under every pixel.
bool compositeOnColor(TMTC& plane, TRect rect, uint32_t colour) {
  if (!plane.IsAllocated() || !plane.clipRect(rect)) return false;
  for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
    uint32_t* d = plane.pixelAt(0, y);
    for (int32_t x = rect.Left; x < rect.Right; ++x)
      if (pixelAlpha(d[x]) != 255) d[x] = flattenOnto(colour, d[x]);
  }
  return true;
}

// ------------------------------------------------------------ mask helpers

namespace {

// The passes below over a whole plane, with stop() asked before each row
// but the first (true ends the pass there, the plane part-way through).
template <class Stop>
bool boundsOfNonZeroWith(const TChannel& plane, TRect& r, bool& stopped, Stop stop) {
  stopped = false;
  if (!plane.IsAllocated()) return false;
  // left starts past the last column and right, top and bottom at -1, so the first row holding a
  // nonzero byte sets all four.
  int32_t left = plane.Width, right = -1, top = -1, bottom = -1;
  for (int32_t y = 0; y < plane.Height; ++y) {
    if (y != 0 && stop()) {
      stopped = true;
      return false;
    }
    const uint8_t* row = plane.pixelAt(0, y);
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < plane.Width; ++x)
      if (row[x] != 0) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    left = std::min(left, first);
    right = std::max(right, last);
    if (top < 0) top = y;
    bottom = y;
  }
  if (top < 0) return false;
  // r is end-exclusive: nonzero bytes at (2, 3) and (5, 4) alone give {2, 3, 6, 5}. On false (no
  // pixels, no nonzero byte, or a stop) r is left unchanged.
  r = {left, top, right + 1, bottom + 1};
  return true;
}

template <class Stop>
bool setNonZeroWith(TChannel& plane, uint8_t v, Stop stop) {
  // A plane without pixels is nothing to do, not a stop, so it answers true.
  if (!plane.IsAllocated()) return true;
  for (int32_t y = 0; y < plane.Height; ++y) {
    if (y != 0 && stop()) return false;
    uint8_t* p = plane.pixelAt(0, y);
    for (int32_t x = 0; x < plane.Width; ++x)
      if (p[x] != 0) p[x] = v;
  }
  return true;
}

// A stop that never fires, so that the unpaced forms run the paced templates.
constexpr auto kNeverStop = [] { return false; };

}  // namespace

bool boundsOfNonZero(const TChannel& plane, TRect& r) {
  bool stopped = false;
  return boundsOfNonZeroWith(plane, r, stopped, kNeverStop);
}

// stopped tells a stop apart from a plane with no nonzero byte, both of which answer false.
bool boundsOfNonZeroPaced(const TChannel& plane, TRect& r, CStopPacer& pacer, bool& stopped) {
  return boundsOfNonZeroWith(plane, r, stopped, [&] { return pacer.due(); });
}

void setNonZero(TChannel& plane, uint8_t v) {
  if (!plane.IsAllocated()) return;
  uint8_t* p = plane.Bits;
  // One run over all ByteSize bytes, while the paced form walks each row up to Width.
  const int64_t n = plane.ByteSize();
  for (int64_t i = 0; i < n; ++i)
    if (p[i] != 0) p[i] = v;
}

bool setNonZeroPaced(TChannel& plane, uint8_t v, CStopPacer& pacer) {
  return setNonZeroWith(plane, v, [&] { return pacer.due(); });
}

namespace {

template <class Stop>
bool traceEdgesWith(TChannel& plane, TRect rect, EdgeOp op, void* context, Stop stop) {
  // No pixels, or nothing left after clipping, counts as done: true.
  if (!plane.IsAllocated() || !plane.clipRect(rect)) return true;
  const int32_t w = plane.Width, h = plane.Height;
  for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
    if (y != rect.Top && stop()) return false;
    uint8_t* row = plane.pixelAt(0, y);
    const uint8_t* above = y > 0 ? plane.pixelAt(0, y - 1) : nullptr;
    const uint8_t* below = y + 1 < h ? plane.pixelAt(0, y + 1) : nullptr;
    for (int32_t x = rect.Left; x < rect.Right; ++x) {
      if (row[x] == 0) continue;
      // An edge pixel lies on the plane's border or has a zero 4-neighbour. The border tests come
      // first so that, by short-circuit, row[x - 1], row[x + 1], above and below are read only
      // when they exist; above is null only when y is 0.
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || row[x - 1] == 0 || row[x + 1] == 0 ||
                        above[x] == 0 || below[x] == 0;
      op(row + x, edge, context);
    }
  }
  return true;
}

}  // namespace

void traceEdges(TChannel& plane, TRect rect, EdgeOp op, void* context) {
  (void)traceEdgesWith(plane, rect, op, context, kNeverStop);
}

bool traceEdgesPaced(TChannel& plane, TRect rect, EdgeOp op, void* context, CStopPacer& pacer) {
  return traceEdgesWith(plane, rect, op, context, [&] { return pacer.due(); });
}

namespace {

// Walks a line of n bytes (stride apart) in runs of `inside` bytes (as the
// predicate says) and calls mark(byte) for the first byte of each outside run
// that follows an inside run and for the last byte of each outside run that
// is followed by an inside run. The calls are made after the whole line has
// been classified, so marks never change the runs.
template <class Inside, class Mark>
void markRunEnds(uint8_t* p, int32_t n, int64_t stride, std::vector<uint8_t>& cls, Inside inside, Mark mark) {
  // Every byte is classified into cls before any mark, so a mark that makes a byte count as inside
  // does not change this line's runs.
  for (int32_t i = 0; i < n; ++i) cls[static_cast<size_t>(i)] = inside(p[i * stride]) ? 1 : 0;
  for (int32_t i = 0; i < n; ++i) {
    if (cls[static_cast<size_t>(i)] != 0) continue;
    if (i > 0 && cls[static_cast<size_t>(i - 1)] != 0) mark(p[i * stride]);          // first byte after an inside run
    // A single outside byte between two inside runs is marked twice. Example: inside, outside,
    // outside, inside marks each middle byte once; inside, outside, inside marks the middle byte
    // twice, which raiseEdgeBand's + 42 turns into + 84.
    if (i + 1 < n && cls[static_cast<size_t>(i + 1)] != 0) mark(p[i * stride]);      // last byte before one
  }
}

// Row pass, then column pass, of markRunEnds over the whole plane: the
// plain form, one column at a time.
template <class Inside, class Mark>
void markRowsThenColumnsPlain(TChannel& plane, Inside inside, Mark mark) {
  const int32_t w = plane.Width, h = plane.Height;
  // One buffer serves both passes, so it has room for the longer of a row and a column.
  std::vector<uint8_t> cls(static_cast<size_t>(std::max(w, h)));
  for (int32_t y = 0; y < h; ++y) markRunEnds(plane.pixelAt(0, y), w, 1, cls, inside, mark);
  const int64_t step = plane.RowStep();
  // The column pass sees the row pass's marks: with markOutline's nonzero outline, bytes marked
  // there count as inside here.
  for (int32_t x = 0; x < w; ++x) markRunEnds(plane.pixelAt(x, 0), h, step, cls, inside, mark);
}

// The same marks with the column pass walked row by row: a column's walk
// over a tall plane touches a new cache line at every byte, which on the
// largest plane costs seconds. A byte's column neighbours are judged as the
// row pass left them, so the row below is classified before the row above
// it is marked, and a byte between two inside runs is marked twice, as the
// column walk marks it.
// stop() is asked before each row of either pass but the first (true ends
// the marks there).
template <class Inside, class Mark, class Stop>
bool markRowsThenColumns(TChannel& plane, Inside inside, Mark mark, Stop stop) {
  const int32_t w = plane.Width, h = plane.Height;
  std::vector<uint8_t> cls(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    if (y != 0 && stop()) return false;
    markRunEnds(plane.pixelAt(0, y), w, 1, cls, inside, mark);
  }
  // above starts all zero, since row 0 has no row above it.
  std::vector<uint8_t> above(static_cast<size_t>(w), 0), here(static_cast<size_t>(w)), below(static_cast<size_t>(w));
  const auto classify = [&](std::vector<uint8_t>& c, int32_t y) {
    const uint8_t* row = plane.pixelAt(0, y);
    for (int32_t x = 0; x < w; ++x) c[static_cast<size_t>(x)] = inside(row[x]) ? 1 : 0;
  };
  if (h > 0) classify(here, 0);
  for (int32_t y = 0; y < h; ++y) {
    if (stop()) return false;
    const bool hasBelow = y + 1 < h;
    // Marks change only the current row, so each saved class was taken before its row was marked
    // in this pass: above, here and below hold the rows as the row pass left them, as the column
    // walk's cls would.
    if (hasBelow) classify(below, y + 1);
    uint8_t* row = plane.pixelAt(0, y);
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(x);
      if (here[i] != 0) continue;
      if (above[i] != 0) mark(row[x]);
      if (hasBelow && below[i] != 0) mark(row[x]);
    }
    above.swap(here);
    // The three rows move down by one; the old above becomes the buffer filled next for below.
    here.swap(below);
  }
  return true;
}

template <bool Plain, class Stop>
bool markOutlineWith(TChannel& plane, uint8_t fillValue, uint8_t outline, Stop stop) {
  if (!plane.IsAllocated()) return true;
  // Every nonzero byte becomes fillValue first; the marks then set the zero bytes bordering those
  // runs, along rows and columns, to outline.
  if (!setNonZeroWith(plane, fillValue, stop)) return false;
  const auto inside = [](uint8_t v) { return v != 0; };
  const auto mark = [=](uint8_t& v) { v = outline; };
  if constexpr (Plain) {
    markRowsThenColumnsPlain(plane, inside, mark);
    return true;
  } else {
    // stop is asked once more between the two steps.
    return stop() ? false : markRowsThenColumns(plane, inside, mark, stop);
  }
}

template <bool Plain, class Stop>
bool raiseEdgeBandWith(TChannel& plane, uint8_t fillValue, Stop stop) {
  if (!plane.IsAllocated()) return true;
  const auto inside = [=](uint8_t v) { return v == fillValue; };
  // Outside bytes next to runs of fillValue are raised by 42, capped at 255.
  const auto mark = [](uint8_t& v) { v = static_cast<uint8_t>(std::min(255, v + 42)); };
  if constexpr (Plain) {
    markRowsThenColumnsPlain(plane, inside, mark);
    return true;
  } else {
    return markRowsThenColumns(plane, inside, mark, stop);
  }
}

}  // namespace

void markOutline(TChannel& plane, uint8_t fillValue, uint8_t outline) {
  (void)markOutlineWith<false>(plane, fillValue, outline, kNeverStop);
}
void markOutlinePlain(TChannel& plane, uint8_t fillValue, uint8_t outline) {
  (void)markOutlineWith<true>(plane, fillValue, outline, kNeverStop);
}
bool markOutlinePaced(TChannel& plane, uint8_t fillValue, uint8_t outline, CStopPacer& pacer) {
  return markOutlineWith<false>(plane, fillValue, outline, [&] { return pacer.due(); });
}

void raiseEdgeBand(TChannel& plane, uint8_t fillValue) { (void)raiseEdgeBandWith<false>(plane, fillValue, kNeverStop); }
bool raiseEdgeBandPaced(TChannel& plane, uint8_t fillValue, CStopPacer& pacer) {
  return raiseEdgeBandWith<false>(plane, fillValue, [&] { return pacer.due(); });
}

// Example on a one-row plane 0 0 5 0 0 with fillValue 200: markOutline makes it 0 42 200 42 0, the
// single-row column pass marks nothing, and raiseEdgeBand raises both 42s beside the 200 to 84,
// giving 0 84 200 84 0.
void markEdgeBand(TChannel& plane, uint8_t fillValue) {
  markOutline(plane, fillValue, 42);
  raiseEdgeBand(plane, fillValue);
}
void markEdgeBandPlain(TChannel& plane, uint8_t fillValue) {
  // The same two steps with the plain passes, which walk columns one at a time and cannot stop.
  markOutlinePlain(plane, fillValue, 42);
  (void)raiseEdgeBandWith<true>(plane, fillValue, kNeverStop);
}

}  // namespace pg
