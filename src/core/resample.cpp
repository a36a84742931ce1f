#include "core/resample.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/block_image.h"
#include "core/det_math.h"
#include "core/fixed_point.h"
#include "core/parallel.h"
#include "core/plane_ops.h"
#include "core/tile_sample_addresses.h"

namespace pg {

namespace {

// floor(a / b) and ceil(a / b) for b > 0.
inline int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// The indices i in [0, n) for which 0 <= a + i*d < limit, as [lo, hi); the
// set is contiguous because the position moves in one direction.
void insideSpan(int64_t a, int64_t d, int64_t limit, int64_t n, int64_t& lo, int64_t& hi) {
  if (d == 0) {
    lo = 0;
    hi = (a >= 0 && a < limit) ? n : 0;
    return;
  }
  if (d > 0) {
    lo = ceilDiv(-a, d);
    hi = floorDiv(limit - 1 - a, d) + 1;
  } else {
    lo = ceilDiv(a - limit + 1, -d);
    hi = floorDiv(a, -d) + 1;
  }
  lo = std::clamp<int64_t>(lo, 0, n);
  hi = std::clamp<int64_t>(hi, lo, n);
}

// Exact floor(x / n) for x < 2^32 by one multiplication (n >= 2).
struct SDivider {
  explicit SDivider(uint64_t n) : n_(n), m_(n >= 2 ? UINT64_MAX / n + 1 : 0) {}
  uint64_t divide(uint64_t x) const {
    if (n_ < 2) return x;
    return uint64_t((static_cast<unsigned __int128>(m_) * x) >> 64);
  }

 private:
  uint64_t n_;
  uint64_t m_;
};

// Sums of the four bytes of a run of pixels, one 64-bit counter a byte.
struct SByteSums {
  uint64_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
  void add(uint32_t p, uint64_t times = 1) {
    b0 += (p & 0xFFu) * times;
    b1 += ((p >> 8) & 0xFFu) * times;
    b2 += ((p >> 16) & 0xFFu) * times;
    b3 += (p >> 24) * times;
  }
  void add(const SByteSums& o, uint64_t times) {
    b0 += o.b0 * times;
    b1 += o.b1 * times;
    b2 += o.b2 * times;
    b3 += o.b3 * times;
  }
};

// One row of the stretch: nearest samples of the source row starting at s.
// Answers how many destination pixels were written.
int32_t stretchRowRef(uint32_t* d, const uint32_t* s, int64_t srcWidth16, int64_t stepX, int32_t dstWidth) {
  int64_t sx = 0;
  int32_t done = 0;
  while (sx < srcWidth16 && done < dstWidth) {
    d[done++] = s[sx >> 16];
    sx += stepX;
  }
  return done;
}

}  // namespace

// ---- 4 x 4 supersampled reduction ---------------------------------------

bool reference::downsample4x4(const TMTC& src, TMTC& dst) {
  if (!hasPixels(src) || !hasPixels(dst)) return false;
  const int64_t stepX = (int64_t(src.Width) << 10) / dst.Width;
  const int64_t stepY = (int64_t(src.Height) << 10) / dst.Height;
  const int64_t subX = stepX / 4, subY = stepY / 4;
  for (int32_t y = 0; y < dst.Height; ++y) {
    for (int32_t x = 0; x < dst.Width; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
          const int64_t sx = (x * stepX + j * subX) >> 10;
          const int64_t sy = (y * stepY + i * subY) >> 10;
          const uint32_t p = src.getPixelClamped(int32_t(std::min<int64_t>(sx, src.Width - 1)),
                                                 int32_t(std::min<int64_t>(sy, src.Height - 1)));
          for (int k = 0; k < 4; ++k) sum[k] += (p >> (8 * k)) & 0xFFu;
        }
      }
      uint32_t out = 0;
      for (int k = 0; k < 4; ++k) out |= (sum[k] >> 4) << (8 * k);
      *dst.pixelAt(x, y) = out;
    }
  }
  return true;
}

namespace {

// The fast reduction over any source whose rows rowAt(y) answers (srcW
// pixels each); false when the column table cannot be had.
template <class RowAt>
bool downsample4x4Rows(int32_t srcW, int32_t srcH, const RowAt& rowAt, TMTC& dst) {
  const int64_t stepX = (int64_t(srcW) << 10) / dst.Width;
  const int64_t stepY = (int64_t(srcH) << 10) / dst.Height;
  const int64_t subX = stepX / 4, subY = stepY / 4;
  std::vector<int32_t> cols;
  try {
    cols.resize(size_t(dst.Width) * 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t x = 0; x < dst.Width; ++x) {
    for (int j = 0; j < 4; ++j) {
      cols[size_t(x) * 4 + j] = int32_t(std::min<int64_t>((x * stepX + j * subX) >> 10, srcW - 1));
    }
  }
  for (int32_t y = 0; y < dst.Height; ++y) {
    const uint32_t* rows[4];
    for (int i = 0; i < 4; ++i) {
      rows[i] = rowAt(i, int32_t(std::min<int64_t>((y * stepY + i * subY) >> 10, srcH - 1)));
    }
    uint32_t* d = dst.pixelAt(0, y);
    const int32_t* c = cols.data();
    for (int32_t x = 0; x < dst.Width; ++x, c += 4) {
      // Two bytes per 32-bit lane pair: 16 samples of 255 stay below 2^12.
      uint32_t lo = 0, hi = 0;
      for (int i = 0; i < 4; ++i) {
        const uint32_t* r = rows[i];
        for (int j = 0; j < 4; ++j) {
          const uint32_t p = r[c[j]];
          lo += p & 0x00FF00FFu;
          hi += (p >> 8) & 0x00FF00FFu;
        }
      }
      d[x] = ((lo >> 4) & 0x00FF00FFu) | (((hi >> 4) & 0x00FF00FFu) << 8);
    }
  }
  return true;
}

}  // namespace

bool downsample4x4(const TMTC& src, TMTC& dst) {
  if (!hasPixels(src) || !hasPixels(dst)) return false;
  const auto rowAt = [&src](int, int32_t y) -> const uint32_t* { return src.pixelAt(0, y); };
  return downsample4x4Rows(src.Width, src.Height, rowAt, dst) || reference::downsample4x4(src, dst);
}

bool downsample4x4(const CBlockVMTC& src, TMTC& dst) {
  if (!src.isValid() || src.width() <= 0 || src.height() <= 0 || !hasPixels(dst)) return false;
  // Each of the four sample rows of a target row is read out of the tiles
  // into a row of its own, kept while the next target row samples it again.
  std::vector<uint32_t> rows;
  try {
    rows.resize(size_t(src.width()) * 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  int32_t held[4] = {-1, -1, -1, -1};
  const uint32_t rowBytes = 4 * uint32_t(src.width());
  const auto rowAt = [&](int i, int32_t y) -> const uint32_t* {
    uint32_t* row = rows.data() + size_t(i) * size_t(src.width());
    if (held[i] != y) {
      src.copyRowBytes(uint64_t(y) * rowBytes, rowBytes, reinterpret_cast<uint8_t*>(row));
      held[i] = y;
    }
    return row;
  };
  return downsample4x4Rows(src.width(), src.height(), rowAt, dst);
}

// ---- box reduction of a rectangle -----------------------------------------

namespace {

// The clipped destination rectangle of a box reduction, the 10-bit source
// steps of a destination pixel, and the box of (kx + 1) x (ky + 1) source
// pixels each one averages.
struct SBoxReduction {
  SRectXYWH r;
  int64_t stepX = 0, stepY = 0;
  int64_t kx = 0, ky = 0;
  uint64_t n = 1;

  // False when either plane holds no pixels or the rectangle misses dst.
  bool init(const TMTC& src, const TMTC& dst, SRectXYWH rect) {
    if (!hasPixels(src) || !hasPixels(dst)) return false;
    r = rect;
    if (!clipXYWHToSize(r, dst.size())) return false;
    stepX = (int64_t(src.Width) << 10) / dst.Width;
    stepY = (int64_t(src.Height) << 10) / dst.Height;
    kx = src.Width / dst.Width;
    ky = src.Height / dst.Height;
    n = uint64_t(kx + 1) * uint64_t(ky + 1);
    return true;
  }
};

}  // namespace

bool reference::downsampleRect4x4(const TMTC& src, TMTC& dst, int32_t x, int32_t y, int32_t w, int32_t h) {
  SBoxReduction box;
  if (!box.init(src, dst, SRectXYWH{x, y, w, h})) return false;
  const auto [r, stepX, stepY, kx, ky, n] = box;
  for (int32_t py = r.Y; py < r.Y + r.Height; ++py) {
    for (int32_t px = r.X; px < r.X + r.Width; ++px) {
      const int64_t bx = (stepX * px) >> 10, by = (stepY * py) >> 10;
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int64_t i = 0; i <= ky; ++i) {
        for (int64_t j = 0; j <= kx; ++j) {
          const uint32_t p = src.getPixelClamped(int32_t(std::min<int64_t>(bx + j, src.Width)),
                                                 int32_t(std::min<int64_t>(by + i, src.Height)));
          for (int k = 0; k < 4; ++k) sum[k] += (p >> (8 * k)) & 0xFFu;
        }
      }
      uint32_t out = 0;
      for (int k = 0; k < 4; ++k) out |= uint32_t(sum[k] / n) << (8 * k);
      *dst.pixelAt(px, py) = out;
    }
  }
  return true;
}

bool downsampleRect4x4(const TMTC& src, TMTC& dst, int32_t x, int32_t y, int32_t w, int32_t h) {
  SBoxReduction box;
  if (!box.init(src, dst, SRectXYWH{x, y, w, h})) return false;
  const auto [r, stepX, stepY, kx, ky, n] = box;
  // Sums stay below 255 * n; below 2^32 the division is a multiplication.
  const bool fastDivide = n < (uint64_t(1) << 24);
  const SDivider divider(n);
  // The count is captured by value: a lambda may not name a structured binding
  // in every compiler this builds with.
  auto divide = [&, count = n](uint64_t v) { return fastDivide ? divider.divide(v) : v / count; };

  const int64_t lastCol = src.Width - 1, lastRow = src.Height - 1;
  for (int32_t py = r.Y; py < r.Y + r.Height; ++py) {
    const int64_t by = (stepY * py) >> 10;
    // Rows past the bottom repeat the last row: their sum is counted again.
    const int64_t rowEnd = std::min(by + ky, lastRow);
    const uint64_t lastRowRepeats = uint64_t(by + ky - rowEnd);
    uint32_t* d = dst.pixelAt(0, py);
    for (int32_t px = r.X; px < r.X + r.Width; ++px) {
      const int64_t bx = (stepX * px) >> 10;
      const int64_t colEnd = std::min(bx + kx, lastCol);
      const uint64_t lastColRepeats = uint64_t(bx + kx - colEnd);
      SByteSums total;
      for (int64_t sy = by; sy <= rowEnd; ++sy) {
        const uint32_t* s = src.pixelAt(0, int32_t(sy));
        SByteSums row;
        for (int64_t sx = bx; sx <= colEnd; ++sx) row.add(s[sx]);
        if (lastColRepeats) row.add(s[colEnd], lastColRepeats);
        total.add(row, sy == rowEnd ? 1 + lastRowRepeats : 1);
      }
      d[px] = uint32_t(divide(total.b0)) | (uint32_t(divide(total.b1)) << 8) |
              (uint32_t(divide(total.b2)) << 16) | (uint32_t(divide(total.b3)) << 24);
    }
  }
  return true;
}

// ---- nearest-sample stretch ------------------------------------------------

namespace {

// The destination rows below the `rows` the source filled repeat the last of
// them.
void repeatLastRow(TMTC& dst, SRectXYWH dstRect, int32_t rows) {
  const uint32_t* last = dst.pixelAt(dstRect.X, dstRect.Y + rows - 1);
  for (int32_t r = rows; r < dstRect.Height; ++r) {
    std::memcpy(dst.pixelAt(dstRect.X, dstRect.Y + r), last, size_t(dstRect.Width) * 4);
  }
}

}  // namespace

bool reference::stretchCopyRect(TMTC& dst, const TMTC& src, SRectXYWH dstRect, SRectXYWH srcRect) {
  if (!hasPixels(src) || !hasPixels(dst)) return false;
  if (!clipXYWHToSize(srcRect, src.size()) || !clipXYWHToSize(dstRect, dst.size())) return false;
  const int64_t stepX = fixDiv(srcRect.Width, dstRect.Width);
  const int64_t stepY = fixDiv(srcRect.Height, dstRect.Height);
  const int64_t srcWidth16 = int64_t(srcRect.Width) << 16;
  const int64_t syEnd = int64_t(srcRect.Y + srcRect.Height) << 16;
  int64_t sy = int64_t(srcRect.Y) << 16;
  int32_t rows = 0;
  while (sy < syEnd && rows < dstRect.Height) {
    stretchRowRef(dst.pixelAt(dstRect.X, dstRect.Y + rows), src.pixelAt(srcRect.X, int32_t(sy >> 16)), srcWidth16,
                  stepX, dstRect.Width);
    sy += stepY;
    ++rows;
  }
  repeatLastRow(dst, dstRect, rows);
  return true;
}

bool stretchCopyRect(TMTC& dst, const TMTC& src, SRectXYWH dstRect, SRectXYWH srcRect) {
  if (!hasPixels(src) || !hasPixels(dst)) return false;
  if (!clipXYWHToSize(srcRect, src.size()) || !clipXYWHToSize(dstRect, dst.size())) return false;
  const int64_t stepX = fixDiv(srcRect.Width, dstRect.Width);
  const int64_t stepY = fixDiv(srcRect.Height, dstRect.Height);

  // The source column of every destination pixel, worked out once.
  std::vector<int32_t> cols;
  try {
    cols.reserve(size_t(dstRect.Width));
  } catch (const std::bad_alloc&) {
    return reference::stretchCopyRect(dst, src, dstRect, srcRect);
  }
  const int64_t srcWidth16 = int64_t(srcRect.Width) << 16;
  for (int64_t sx = 0; sx < srcWidth16 && int32_t(cols.size()) < dstRect.Width; sx += stepX) {
    cols.push_back(int32_t(sx >> 16));
  }
  const int32_t* col = cols.data();
  const size_t count = cols.size();

  const int64_t syEnd = int64_t(srcRect.Y + srcRect.Height) << 16;
  int64_t sy = int64_t(srcRect.Y) << 16;
  int32_t rows = 0;
  int64_t prevRow = -1;
  while (sy < syEnd && rows < dstRect.Height) {
    uint32_t* d = dst.pixelAt(dstRect.X, dstRect.Y + rows);
    const int64_t srcRow = sy >> 16;
    if (srcRow == prevRow) {
      // Enlarging: the same source row again gives the row just written.
      std::memcpy(d, dst.pixelAt(dstRect.X, dstRect.Y + rows - 1), count * 4);
    } else {
      const uint32_t* s = src.pixelAt(srcRect.X, int32_t(srcRow));
      for (size_t i = 0; i < count; ++i) d[i] = s[col[i]];
      prevRow = srcRow;
    }
    sy += stepY;
    ++rows;
  }
  repeatLastRow(dst, dstRect, rows);
  return true;
}

// ---- rotation with scaling -------------------------------------------------

namespace {

// The geometry shared by both forms: the clipped rectangle, the per-pixel
// 16.16 steps and each row's starting source position.
struct SRotateSetup {
  TRect rect;
  int64_t stepX = 0;  // source x change per destination pixel
  int64_t stepY = 0;  // source y change per destination pixel
  double c = 0, s = 0;
  int32_t hx = 0, hy = 0;
  TPoint centre;

  bool init(const TMTC& dst, TPoint ctr, float scale, float angle, TRect dstRect) {
    rect = dstRect;
    if (!dst.IsAllocated() || !dst.clipRect(rect)) return false;
    hx = dst.Width / 2;
    hy = dst.Height / 2;
    const float cf = dmath::cos(angle) * scale;
    const float sf = dmath::sin(angle) * scale;
    c = cf;
    s = sf;
    stepX = floatToFix(cf);
    stepY = floatToFix(sf);
    centre = ctr;
    return true;
  }
  // Source position of the row's first pixel, 16.16 (saturating, so that no
  // scale or angle can overflow the conversion).
  void rowStart(int32_t y, int64_t& sx, int64_t& sy) const {
    const double dx = double(rect.Left) - hx, dy = double(y) - hy;
    sx = roundToInt32((c * dx - s * dy + centre.X + 0.5) * 65536.0);
    sy = roundToInt32((s * dx + c * dy + centre.Y + 0.5) * 65536.0);
  }
};

}  // namespace

bool reference::rotateScaleInto(const TMTC& src, TMTC& dst, TPoint centre, float scale, float angle, TRect dstRect) {
  SRotateSetup g;
  if (!g.init(dst, centre, scale, angle, dstRect)) return false;
  // Positions are kept in 64 bits, so a far-away position stays outside
  // instead of wrapping back in.
  const int64_t w16 = hasPixels(src) ? int64_t(src.Width) << 16 : 0;
  const int64_t h16 = hasPixels(src) ? int64_t(src.Height) << 16 : 0;
  for (int32_t y = g.rect.Top; y < g.rect.Bottom; ++y) {
    int64_t sx, sy;
    g.rowStart(y, sx, sy);
    uint32_t* d = dst.pixelAt(0, y);
    for (int32_t x = g.rect.Left; x < g.rect.Right; ++x) {
      if (sx >= 0 && sx < w16 && sy >= 0 && sy < h16) {
        d[x] = src.getPixel(int32_t(sx >> 16), int32_t(sy >> 16));
      } else {
        d[x] = kRotateBackground;
      }
      sx += g.stepX;
      sy += g.stepY;
    }
  }
  return true;
}

namespace {

// The rotation over any source that answers the address of a sample inside
// it (sampleAt(x16, y16), 16.16 positions): a plane's rows or a tiled
// image's tiles give the same pixels.
template <class SampleAt>
bool rotateScaleWith(const SampleAt& sampleAt, bool srcReady, int64_t w16, int64_t h16, TMTC& dst, TPoint centre,
                     float scale, float angle, TRect dstRect, TMTC* mirror) {
  SRotateSetup g;
  if (!g.init(dst, centre, scale, angle, dstRect)) return false;
  if (!srcReady) w16 = h16 = 0;
  const int64_t n = int64_t(g.rect.Right) - g.rect.Left;
  const auto row = [&](int32_t y) {
    int64_t sx, sy;
    g.rowStart(y, sx, sy);
    uint32_t* d = dst.pixelAt(g.rect.Left, y);
    // The pixels whose source lies inside form one run: background before it,
    // samples without tests inside it, background after it.
    int64_t lo = 0, hi = 0;
    if (srcReady) {
      int64_t loX, hiX, loY, hiY;
      insideSpan(sx, g.stepX, w16, n, loX, hiX);
      insideSpan(sy, g.stepY, h16, n, loY, hiY);
      lo = std::max(loX, loY);
      hi = std::max(lo, std::min(hiX, hiY));
    }
    std::fill(d, d + lo, kRotateBackground);
    sx += lo * g.stepX;
    sy += lo * g.stepY;
    // A turned row reads a new source row at almost every sample, in no
    // order the processor foresees, so it waits on memory unless it asks
    // ahead: the run's first kPrefetchAhead samples are asked for together
    // before it starts, then each step asks for the sample kPrefetchAhead
    // further on (only while it still lies inside the run).
    constexpr int64_t kPrefetchAhead = 256;
    const int64_t prefetchEnd = std::max(lo, hi - kPrefetchAhead);
    int64_t px = sx, py = sy;
    for (int64_t k = lo; k < std::min(hi, lo + kPrefetchAhead); ++k) {
      __builtin_prefetch(sampleAt(px, py));
      px += g.stepX;
      py += g.stepY;
    }
    int64_t i = lo;
    for (; i < prefetchEnd; ++i) {
      __builtin_prefetch(sampleAt(px, py));
      d[i] = *sampleAt(sx, sy);
      sx += g.stepX;
      sy += g.stepY;
      px += g.stepX;
      py += g.stepY;
    }
    for (; i < hi; ++i) {
      d[i] = *sampleAt(sx, sy);
      sx += g.stepX;
      sy += g.stepY;
    }
    std::fill(d + hi, d + n, kRotateBackground);
    if (mirror != nullptr) copyRowSamePlace32(*mirror, dst, y, g.rect.Left, g.rect.Right);
  };
  // Rows are independent: bands of them go to the cores (the same pixels at
  // any number of threads).
  return parallelRows(g.rect.Top, g.rect.Bottom, n, row);
}

// The rotation of a tiled image, walked in blocks of the target: a strip of
// kStripRows rows at a time, kBlockColumns columns of each of its rows in
// turn. A long turned row reaches a new tile every few samples and comes
// back to those tiles only with the next row, after hundreds of other
// tiles' pages and lines; a block's samples lie in a few neighbouring tiles,
// read together. The addresses of a block's samples are found once, all
// together (addressesOf(x16, y16, stepX, stepY, count, out): the run of
// count samples from that position on, in whole steps) and asked for; the
// block before it is read next, and its own pixels after that, when they
// have come. Every sample is at the position the row's walk
// reaches (its start plus whole steps), so the pixels are rotateScaleWith's.
template <class AddressesOf>
bool rotateScaleInBlocks(const AddressesOf& addressesOf, int64_t w16, int64_t h16, TMTC& dst, TPoint centre,
                         float scale, float angle, TRect dstRect, TMTC* mirror) {
  constexpr int32_t kStripRows = 8, kBlockColumns = 64;
  SRotateSetup g;
  if (!g.init(dst, centre, scale, angle, dstRect)) return false;
  const int64_t n = int64_t(g.rect.Right) - g.rect.Left;
  const int32_t strips = int32_t((int64_t(g.rect.Bottom) - g.rect.Top + kStripRows - 1) / kStripRows);
  const auto strip = [&](int32_t s) {
    const int32_t top = g.rect.Top + s * kStripRows, rows = std::min(kStripRows, g.rect.Bottom - top);
    // Each row's start and its run of samples inside the source, as the
    // row's walk has them; the background is written around the runs first.
    int64_t sx[kStripRows], sy[kStripRows], lo[kStripRows], hi[kStripRows];
    int64_t first = n, last = 0;
    for (int32_t r = 0; r < rows; ++r) {
      g.rowStart(top + r, sx[r], sy[r]);
      int64_t loX, hiX, loY, hiY;
      insideSpan(sx[r], g.stepX, w16, n, loX, hiX);
      insideSpan(sy[r], g.stepY, h16, n, loY, hiY);
      lo[r] = std::max(loX, loY);
      hi[r] = std::max(lo[r], std::min(hiX, hiY));
      uint32_t* d = dst.pixelAt(g.rect.Left, top + r);
      std::fill(d, d + lo[r], kRotateBackground);
      std::fill(d + hi[r], d + n, kRotateBackground);
      if (lo[r] < hi[r]) {
        first = std::min(first, lo[r]);
        last = std::max(last, hi[r]);
      }
    }
    // The addresses of two blocks' samples: the one being read and the next.
    const uint32_t* addresses[2][kStripRows][kBlockColumns];
    const auto ask = [&](int64_t block, int half) {
      const int64_t blockEnd = std::min(last, block + kBlockColumns);
      for (int32_t r = 0; r < rows; ++r) {
        const int64_t from = std::max(block, lo[r]), to = std::min(blockEnd, hi[r]);
        if (from >= to) continue;
        const uint32_t** a = addresses[half][r] + (from - block);
        addressesOf(sx[r] + from * g.stepX, sy[r] + from * g.stepY, g.stepX, g.stepY, to - from, a);
        for (int64_t k = 0; k < to - from; ++k) __builtin_prefetch(a[k]);
      }
    };
    int half = 0;
    if (first < last) ask(first, half);
    for (int64_t block = first; block < last; block += kBlockColumns, half ^= 1) {
      const int64_t blockEnd = std::min(last, block + kBlockColumns);
      if (blockEnd < last) ask(blockEnd, half ^ 1);
      for (int32_t r = 0; r < rows; ++r) {
        const int64_t from = std::max(block, lo[r]), to = std::min(blockEnd, hi[r]);
        uint32_t* d = dst.pixelAt(g.rect.Left, top + r);
        const uint32_t* const* a = addresses[half][r];
        for (int64_t i = from; i < to; ++i) d[i] = *a[i - block];
      }
    }
    if (mirror != nullptr)
      for (int32_t r = 0; r < rows; ++r) copyRowSamePlace32(*mirror, dst, top + r, g.rect.Left, g.rect.Right);
  };
  return parallelRows(0, strips, n * kStripRows, strip);
}

}  // namespace

bool rotateScaleInto(const TMTC& src, TMTC& dst, TPoint centre, float scale, float angle, TRect dstRect,
                     TMTC* mirror) {
  const bool srcReady = hasPixels(src);
  const auto sampleAt = [&src](int64_t x16, int64_t y16) {
    return reinterpret_cast<const uint32_t*>(src.Bits + src.RowOffsets[y16 >> 16]) + (x16 >> 16);
  };
  return rotateScaleWith(sampleAt, srcReady, int64_t(src.Width) << 16, int64_t(src.Height) << 16, dst, centre, scale,
                         angle, dstRect, mirror);
}

namespace {

// An upright view (no turn) of a tiled image: every target row reads one
// source row, at the same columns as every other row. The rows that read
// one row of tiles are made together, a tile at a time: each tile's page is
// reached once for all of them instead of once a row, and the next tile's
// lines are asked for while this one's are read. The pixels are those of
// the sample-by-sample walk. False (nothing written) without the memory for
// the column tables.
bool uprightFromTiles(const CBlockVMTC& src, TMTC& dst, const SRotateSetup& g, TMTC* mirror) {
  constexpr int32_t kShift = CBlockVMTC::kShift, kMask = CBlockVMTC::kEdge - 1;
  const int64_t n = int64_t(g.rect.Right) - g.rect.Left;
  const int64_t w16 = int64_t(src.width()) << 16, h16 = int64_t(src.height()) << 16;
  int64_t sx0, sy0;
  g.rowStart(g.rect.Top, sx0, sy0);
  int64_t lo, hi;
  insideSpan(sx0, g.stepX, w16, n, lo, hi);
  struct SRun {
    int32_t column, begin, end;  // a tile column and the target columns reading it
  };
  std::vector<uint8_t> inTile;
  std::vector<SRun> runs;
  struct SBand {
    int32_t top, bottom;  // target rows reading one row of tiles (or none)
  };
  std::vector<SBand> bands;
  try {
    inTile.resize(size_t(std::max<int64_t>(hi, 0)));
    for (int64_t i = lo; i < hi; ++i) {
      const auto x = int32_t((sx0 + i * g.stepX) >> 16);
      inTile[size_t(i)] = uint8_t(x & kMask);
      if (runs.empty() || runs.back().column != (x >> kShift))
        runs.push_back({x >> kShift, int32_t(i), int32_t(i + 1)});
      else
        runs.back().end = int32_t(i + 1);
    }
    int64_t lastTileRow = INT64_MIN;
    for (int32_t y = g.rect.Top; y < g.rect.Bottom; ++y) {
      int64_t sx, sy;
      g.rowStart(y, sx, sy);
      const int64_t tileRow = sy >= 0 && sy < h16 ? (sy >> 16) >> kShift : -1;
      if (bands.empty() || tileRow != lastTileRow || tileRow < 0)
        bands.push_back({y, y + 1});
      else
        bands.back().bottom = y + 1;
      lastTileRow = tileRow;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const STileRec* tiles = &src.tileRef(0);
  const int32_t columns = src.columns();
  const CTilePool& pool = tilePool();
  const auto band = [&](int32_t b) {
    const SBand& rows = bands[size_t(b)];
    // Each row's source row inside the tile row (a band is as high as a
    // tile row magnified).
    std::vector<int32_t> inRow(size_t(rows.bottom - rows.top));
    int64_t tileRow = -1;
    for (int32_t y = rows.top; y < rows.bottom; ++y) {
      int64_t sx, sy;
      g.rowStart(y, sx, sy);
      uint32_t* d = dst.pixelAt(g.rect.Left, y);
      if (sy < 0 || sy >= h16 || lo >= hi) {
        std::fill(d, d + n, kRotateBackground);
        continue;
      }
      tileRow = (sy >> 16) >> kShift;
      inRow[y - rows.top] = int32_t((sy >> 16) & kMask);
      std::fill(d, d + lo, kRotateBackground);
      std::fill(d + hi, d + n, kRotateBackground);
    }
    if (tileRow >= 0) {
      const STileRec* rec = tiles + tileRow * columns;
      const int32_t count = rows.bottom - rows.top;
      const auto lines = [&](size_t r) -> const uint32_t* {
        return rec[runs[r].column].block != 0
                   ? reinterpret_cast<const uint32_t*>(pool.address(rec[runs[r].column].block))
                   : nullptr;
      };
      // Reaching a tile's page is what a read from small pages waits on
      // most: the lines of the tile kAhead runs on are asked for first, so
      // that several tiles' pages are being reached at once.
      constexpr size_t kAhead = 8;
      const auto ask = [&](size_t r) {
        if (r >= runs.size()) return;
        if (const uint32_t* t = lines(r)) {
          // A run reads one tile row's first and last samples' lines, and
          // any between (a tile row is two lines).
          const int32_t first = inTile[size_t(runs[r].begin)], last = inTile[size_t(runs[r].end - 1)];
          for (int32_t k = 0; k < count; ++k) {
            const uint32_t* row = t + (inRow[size_t(k)] << kShift);
            __builtin_prefetch(row + first);
            __builtin_prefetch(row + last);
          }
        }
      };
      for (size_t r = 0; r < kAhead; ++r) ask(r);
      for (size_t r = 0; r < runs.size(); ++r) {
        const uint32_t* tile = lines(r);
        ask(r + kAhead);
        const SRun& run = runs[r];
        for (int32_t k = 0; k < count; ++k) {
          uint32_t* d = dst.pixelAt(g.rect.Left, rows.top + k);
          if (tile == nullptr) {
            std::fill(d + run.begin, d + run.end, rec[run.column].uniform);
            continue;
          }
          const uint32_t* line = tile + (inRow[size_t(k)] << kShift);
          for (int32_t i = run.begin; i < run.end; ++i) d[i] = line[inTile[size_t(i)]];
        }
      }
    }
    if (mirror != nullptr)
      for (int32_t y = rows.top; y < rows.bottom; ++y) copyRowSamePlace32(*mirror, dst, y, g.rect.Left, g.rect.Right);
  };
  const int64_t perBand = n * std::max<int64_t>(1, (int64_t(g.rect.Bottom) - g.rect.Top) / int64_t(bands.size()));
  return parallelRows(0, int32_t(bands.size()), perBand, band);
}

}  // namespace

bool rotateScaleInto(const CBlockVMTC& src, TMTC& dst, TPoint centre, float scale, float angle, TRect dstRect,
                     TMTC* mirror) {
  const bool srcReady = src.isValid() && src.width() > 0 && src.height() > 0;
  if (srcReady) {
    SRotateSetup g;
    if (!g.init(dst, centre, scale, angle, dstRect)) return false;
    if (g.s == 0.0 && g.stepY == 0 && uprightFromTiles(src, dst, g, mirror)) return true;
  }
  const STileRec* tiles = srcReady ? &src.tileRef(0) : nullptr;
  const int32_t columns = src.columns();
  const CTilePool& pool = tilePool();
  // Each tile's pixels by one look-up a sample: the address of its block,
  // or of a block of its colour for a uniform tile (while the picture has
  // few colours of uniform tiles; otherwise the records are read a sample
  // at a time below).
  constexpr size_t kMaxUniformColours = 16;
  std::vector<const uint32_t*> lines;
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> flats;
  if (srcReady) {
    try {
      lines.resize(size_t(src.tileCount()));
      for (size_t i = 0; i < lines.size(); ++i) {
        const STileRec& t = tiles[i];
        if (t.block != 0) {
          lines[i] = reinterpret_cast<const uint32_t*>(pool.address(t.block));
          continue;
        }
        auto flat = std::find_if(flats.begin(), flats.end(), [&](const auto& f) { return f.first == t.uniform; });
        if (flat == flats.end()) {
          if (flats.size() == kMaxUniformColours) {
            lines.clear();
            break;
          }
          flats.emplace_back(t.uniform, std::vector<uint32_t>(size_t(CBlockVMTC::kEdge) * CBlockVMTC::kEdge, t.uniform));
          flat = flats.end() - 1;
        }
        lines[i] = flat->second.data();
      }
    } catch (const std::bad_alloc&) {
      lines.clear();
    }
  }
  if (!lines.empty()) {
    const STileAddressTable table{lines.data(), columns};
    const auto addressesOf = [&table](int64_t x16, int64_t y16, int64_t stepX, int64_t stepY, int64_t count,
                                      const uint32_t** out) {
      tileSampleAddresses(table, x16, y16, stepX, stepY, count, out);
    };
    return rotateScaleInBlocks(addressesOf, int64_t(src.width()) << 16, int64_t(src.height()) << 16, dst, centre,
                               scale, angle, dstRect, mirror);
  }
  // A committed tile's pixel, or the uniform tile's colour as its record holds it.
  const auto sampleAt = [tiles, columns, &pool](int64_t x16, int64_t y16) {
    const auto x = int32_t(x16 >> 16), y = int32_t(y16 >> 16);
    const STileRec& t = tiles[(y >> CBlockVMTC::kShift) * columns + (x >> CBlockVMTC::kShift)];
    if (t.block == 0) return &t.uniform;
    return reinterpret_cast<const uint32_t*>(pool.address(t.block)) +
           (((y & (CBlockVMTC::kEdge - 1)) << CBlockVMTC::kShift) | (x & (CBlockVMTC::kEdge - 1)));
  };
  const auto addressesOf = [&sampleAt](int64_t x16, int64_t y16, int64_t stepX, int64_t stepY, int64_t count,
                                       const uint32_t** out) {
    for (int64_t k = 0; k < count; ++k, x16 += stepX, y16 += stepY) out[k] = sampleAt(x16, y16);
  };
  // An image without pixels gives the background everywhere.
  const int64_t w16 = srcReady ? int64_t(src.width()) << 16 : 0, h16 = srcReady ? int64_t(src.height()) << 16 : 0;
  return rotateScaleInBlocks(addressesOf, w16, h16, dst, centre, scale, angle, dstRect, mirror);
}

bool wholeStepSampling(const TMTC& dst, TPoint centre, float scale, float angle, TRect dstRect,
                       SWholeStepSampling& out) {
  SRotateSetup g;
  if (!g.init(dst, centre, scale, angle, dstRect) || g.s != 0.0 || g.stepY != 0 || !(g.c >= 2.0) || g.c > 32767.0 ||
      g.c != std::floor(g.c))
    return false;
  const auto k = static_cast<int64_t>(g.c);
  if (g.stepX != (k << 16)) return false;
  // A row starts at source column k dx + centre.X (dx = rect.Left - hx),
  // row k dy + centre.Y, as 16.16 positions half a pixel in: exact while
  // they fit 32 bits, and a position that saturates there no longer lies on
  // the grid.
  const auto fits = [](int64_t at) {
    const int64_t fixed = at * 65536 + 32768;
    return fixed >= INT32_MIN && fixed <= INT32_MAX;
  };
  const int64_t x = k * (int64_t{g.rect.Left} - g.hx) + centre.X;
  const int64_t yTop = k * (int64_t{g.rect.Top} - g.hy) + centre.Y;
  const int64_t yBottom = k * (int64_t{g.rect.Bottom} - 1 - g.hy) + centre.Y;
  if (!fits(x) || !fits(yTop) || !fits(yBottom)) return false;
  out.k = static_cast<int32_t>(k);
  out.phase = TPoint{static_cast<int32_t>(centre.X - floorDiv(centre.X, k) * k),
                     static_cast<int32_t>(centre.Y - floorDiv(centre.Y, k) * k)};
  out.centre = TPoint{static_cast<int32_t>(floorDiv(centre.X, k)), static_cast<int32_t>(floorDiv(centre.Y, k))};
  return true;
}

bool rotateScaleAll(const TMTC& src, TMTC& dst, TPoint centre, float scale, float angle, TMTC* mirror) {
  return rotateScaleInto(src, dst, centre, scale, angle, rectFromSize(dst.size()), mirror);
}

}  // namespace pg
