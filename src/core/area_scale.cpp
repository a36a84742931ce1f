/*
 * Averages a source rectangle into a destination rectangle so that each destination pixel is the
 * exact integer mean of the source area it covers. execute stores the rectangles, setup clips them
 * and derives the 16.16 steps, and resampleAll walks the destination. The base walk calls
 * resampleClipped per pixel through the virtual steps. Each format subclass instead runs
 * SScaleFast::run, which precomputes the column spans once and falls back to the base walk when
 * that memory cannot be had. Both paths share the same store functions, so they write the same
 * bytes. The fitting routines clear a background before scaling, and drawScaledPreview sends each
 * rotated footprint through resampleClipped.
 */
#include "core/area_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/det_math.h"
#include "core/fixed_point.h"

namespace pg {

namespace {

// 0.01 (pixel value x pixel area) in units of 2^-32.
constexpr uint64_t kStoreBias = 42949673;

// Round to nearest (ties to even), saturated far outside any plane.
int64_t roundSat(double v) {
  // Clamping to plus or minus 1e15 keeps the conversion to int64_t in range for huge or infinite
  // values; NaN gives 0.
  constexpr double kLimit = 1e15;
  if (std::isnan(v)) return 0;
  return int64_t(std::nearbyint(std::clamp(v, -kLimit, kLimit)));
}

// A null plane or one without pixels gives an empty size, so that side of the scaler clips to
// nothing.
SSize sizeIfReady(const CDibCore* p) { return p && hasPixels(*p) ? p->size() : SSize{}; }

// One axis of a footprint cut at whole-pixel lines: the pixels first..last,
// the 16.16 weights of the two end pixels (the footprint's length when it
// lies inside one pixel) and the footprint's length.
struct SAxisSpan {
  int64_t First = 0;
  // Last below First makes a default span iterate no pixels; Length is in 16.16 units, and 0 marks
  // the span empty.
  int64_t Last = -1;
  uint32_t WFirst = 0;
  uint32_t WLast = 0;
  uint64_t Length = 0;

  bool empty() const { return Length == 0; }
  // When First equals Last, WFirst is returned, and it already holds the whole footprint length;
  // pixels strictly inside take full weight.
  uint32_t weight(int64_t i) const {
    return i == First ? WFirst : (i == Last ? WLast : kScaleWeightOne);
  }
};

// [lo, hi) clipped to [0, limit); empty when nothing is left.
SAxisSpan splitAxis(int64_t lo, int64_t hi, int64_t limit) {
  SAxisSpan s;
  lo = std::max<int64_t>(lo, 0);
  hi = std::min(hi, limit);
  if (lo >= hi) return s;
  s.First = lo >> 16;
  s.Last = (hi - 1) >> 16;
  s.Length = uint64_t(hi - lo);
  if (s.First == s.Last) {
    s.WFirst = s.WLast = uint32_t(hi - lo);
  } else {
    s.WFirst = uint32_t(((s.First + 1) << 16) - lo);
    s.WLast = uint32_t(hi - (s.Last << 16));
  }
  return s;
}

inline double toDouble(uint64_t v) { return double(v); }
// The high and low halves are converted separately and joined; rounding is allowed, because
// SSmallDivider corrects the estimate afterwards.
inline double toDouble(UInt128 v) {
  const uint64_t hi = uint64_t(v >> 64), lo = uint64_t(v);
  return hi ? std::ldexp(double(hi), 64) + double(lo) : double(lo);
}

// floor(n / d), at most cap, for d > 0: a floating estimate corrected exactly
// by one step, so that no integer division is needed per pixel. U is wide
// enough for cap * d.
template <class U>
struct SSmallDivider {
  SSmallDivider() = default;
  explicit SSmallDivider(U d) { reset(d); }
  void reset(U d) {
    D = d;
    Inv = 1.0 / toDouble(d);
  }
  // Any n at or above cap * D returns cap at once, which is how the stores clamp to 255 or 65536
  // without a float. Otherwise the float quotient is moved by at most one toward the exact one.
  // Example: D 3 and n 9 with an estimate of 2 gives p 6, then p + D = 9 <= n, so q becomes 3.
  uint64_t divide(U n, uint64_t cap) const {
    if (n >= U(cap) * D) return cap;
    uint64_t q = uint64_t(toDouble(n) * Inv);
    if (q > cap) q = cap;
    const U p = U(q) * D;
    if (p > n) {
      --q;
    } else if (p + D <= n) {
      ++q;
    }
    return q;
  }
  U D = 0;
  double Inv = 0;
};

// Footprint sums in 64 bits, used whenever the footprint's area is below
// 2^54 units: then every sum stays below 255 * 2^54 < 2^62.
struct SScaleSum64 {
  // Every footprint sum is at most 255 times the footprint's area, because each byte is multiplied
  // by its column and row weights. An area below 2^54 therefore keeps each entry below 2^62.
  uint64_t V[4] = {0, 0, 0, 0};
};
constexpr UInt128 kSmallTotal = UInt128(1) << 54;

template <class Sum>
inline void addRowSum(Sum& total, const SScaleRowSum& row, uint32_t weight, int channels) {
  using U = std::remove_cvref_t<decltype(total.V[0])>;
  // The cast makes the multiplication happen in the sum's own width, 64 or 128 bits, rather than
  // in the row's.
  for (int k = 0; k < channels; ++k) total.V[k] += U(row.V[k]) * weight;
}

// The stores of the formats, shared by the virtual steps and the fast loops.
// 32-bit: each byte (0.01 + sum) / total, the 0.01 kept below one total.
template <class Sum, class U>
inline void store32(uint8_t* dst, const Sum& sum, const SSmallDivider<U>& div) {
  // For a tiny area D the bias is D - 1. An exact average of 100 (sum 100 * D) plus D - 1 still
  // divides to 100, so the bias can round up a remainder but never add a whole step.
  const U bias = std::min<U>(kStoreBias, div.D - 1);
  for (int k = 0; k < 4; ++k) dst[k] = uint8_t(div.divide(sum.V[k] + bias, 255));
}
template <class Sum, class U>
inline uint8_t average8(const Sum& sum, const SSmallDivider<U>& div) {
  return uint8_t(div.divide(sum.V[0], 255));
}
template <class Sum, class U>
inline void store8(uint8_t* dst, const Sum& sum, const SSmallDivider<U>& div) {
  *dst = average8(sum, div);
}
template <class Sum, class U>
inline void storeGrey32(uint8_t* dst, const Sum& sum, const SSmallDivider<U>& div) {
  const uint8_t g = average8(sum, div);
  dst[0] = dst[1] = dst[2] = g;
  dst[3] = 255;
}
// A 16.16 fraction of 255: sum * 65536 / (total * 255), at most 65536.
template <class Sum, class U>
inline void storeFix(uint8_t* dst, const Sum& sum, const SSmallDivider<U>& div) {
  // The divisor is total * 255, so a byte average of 255 (sum 255 * D) gives 65536, and 128 gives
  // 128 * 65536 / 255 = 32896, truncated.
  const SSmallDivider<UInt128> fix(UInt128(div.D) * 255);
  const uint32_t v = uint32_t(fix.divide(UInt128(sum.V[0]) << 16, 65536));
  std::memcpy(dst, &v, sizeof v);
}

// The formats for the inlined loop: sum() stores an average; one() stores a
// footprint that lies inside one source pixel, whose average is that pixel
// exactly (the 0.01 stays below one total), without dividing.
struct SPut32 {
  template <class Sum, class U>
  static void sum(uint8_t* d, const Sum& s, const SSmallDivider<U>& div) { store32(d, s, div); }
  // Copying equals the stored average: the sum is byte * D, and the bias stays below D.
  static void one(uint8_t* d, const uint8_t* p) { std::memcpy(d, p, 4); }
};
struct SPut8 {
  template <class Sum, class U>
  static void sum(uint8_t* d, const Sum& s, const SSmallDivider<U>& div) { store8(d, s, div); }
  static void one(uint8_t* d, const uint8_t* p) { *d = *p; }
};
struct SPutGrey {
  template <class Sum, class U>
  static void sum(uint8_t* d, const Sum& s, const SSmallDivider<U>& div) { storeGrey32(d, s, div); }
  static void one(uint8_t* d, const uint8_t* p) {
    d[0] = d[1] = d[2] = *p;
    d[3] = 255;
  }
};
struct SPutFix {
  template <class Sum, class U>
  static void sum(uint8_t* d, const Sum& s, const SSmallDivider<U>& div) { storeFix(d, s, div); }
  static void one(uint8_t* d, const uint8_t* p) {
    // This is the same truncated byte * 65536 / 255 that storeFix gives for a sum of byte * D.
    const uint32_t v = uint32_t(*p) * 65536u / 255u;
    std::memcpy(d, &v, sizeof v);
  }
};

}  // namespace

// ---- the virtual steps ------------------------------------------------------

void CScaleImage::accumulate(SScaleRowSum& acc, const uint8_t* pixel) const {
  // The shift by 16 equals multiplying by kScaleWeightOne, the weight of a whole pixel.
  for (int k = 0; k < 4; ++k) acc.V[k] += uint64_t(pixel[k]) << 16;
}

void CScaleImage::accumulateWeighted(SScaleRowSum& acc, const uint8_t* pixel, uint32_t weight) const {
  for (int k = 0; k < 4; ++k) acc.V[k] += uint64_t(pixel[k]) * weight;
}

void CScaleImage::store(uint8_t* dst, const SScaleSum& sum, UInt128 totalWeight) const {
  // The virtual path builds a new divider for every pixel; only the inlined loop caches one.
  store32(dst, sum, SSmallDivider<UInt128>(totalWeight));
}

void CScaleImage8::accumulate(SScaleRowSum& acc, const uint8_t* pixel) const { acc.V[0] += uint64_t(*pixel) << 16; }

void CScaleImage8::accumulateWeighted(SScaleRowSum& acc, const uint8_t* pixel, uint32_t weight) const {
  acc.V[0] += uint64_t(*pixel) * weight;
}

void CScaleImage8::store(uint8_t* dst, const SScaleSum& sum, UInt128 totalWeight) const {
  store8(dst, sum, SSmallDivider<UInt128>(totalWeight));
}

// ---- geometry and the literal loop ----------------------------------------

bool CScaleImage::setup() {
  // Example: 300 source columns into 100 destination columns give StepX 3 << 16, so each
  // destination pixel covers three source pixels.
  if (!clipXYWHToSize(SrcRect, SrcSize) || !clipXYWHToSize(DstRect, DstSize)) return false;
  StepX = fixDiv(SrcRect.Width, DstRect.Width);
  StepY = fixDiv(SrcRect.Height, DstRect.Height);
  return true;
}

bool CScaleImage::execute(const SRectXYWH& srcRect, const SRectXYWH& dstRect) {
  SrcRect = srcRect;
  DstRect = dstRect;
  if (!setup()) return false;
  resampleAll();
  return true;
}

bool CScaleImage::resampleClipped(uint8_t* dst, const SFixBox& footprint) const {
  // Limits are the source size in 16.16, so a footprint hanging over an edge is cut to the covered
  // part.
  const SAxisSpan sx = splitAxis(footprint.Left, footprint.Right, int64_t(SrcSize.W) << 16);
  const SAxisSpan sy = splitAxis(footprint.Top, footprint.Bottom, int64_t(SrcSize.H) << 16);
  if (sx.empty() || sy.empty()) return false;
  SScaleSum total;
  for (int64_t py = sy.First; py <= sy.Last; ++py) {
    SScaleRowSum row;
    for (int64_t px = sx.First; px <= sx.Last; ++px) {
      const uint8_t* p = srcPixel(int32_t(px), int32_t(py));
      const uint32_t w = sx.weight(px);
      // A whole-weight pixel takes the shift form; this is the same value as weighting it by
      // 65536.
      if (w == kScaleWeightOne) {
        accumulate(row, p);
      } else {
        accumulateWeighted(row, p, w);
      }
    }
    addRowSum(total, row, sy.weight(py), 4);
  }
  // The divisor is the clipped area, not the full footprint. A footprint half outside the source
  // therefore averages only the pixels it covers, instead of being darkened toward zero.
  store(dst, total, UInt128(sx.Length) * sy.Length);
  return true;
}

void CScaleImage::resampleRect(uint8_t* dst, const SFixBox& footprint) const { resampleClipped(dst, footprint); }

void CScaleImage::resampleAll() { resampleAllGeneric(); }

void CScaleImage::resampleAllGeneric() { resampleRows(0, DstRect.Height); }

void CScaleImage::resampleRows(int32_t first, int32_t end) {
  // Each footprint start is origin + index * step, so position errors never build up across a row
  // or column.
  const int64_t originX = int64_t(SrcRect.X) << 16, originY = int64_t(SrcRect.Y) << 16;
  // The requested rows are cut to 0 .. DstRect.Height, so callers may pass spans that run past
  // either end.
  for (int32_t j = std::max(first, 0); j < std::min(end, DstRect.Height); ++j) {
    const int64_t y0 = originY + int64_t(j) * StepY;
    for (int32_t i = 0; i < DstRect.Width; ++i) {
      const int64_t x0 = originX + int64_t(i) * StepX;
      resampleClipped(dstPixel(DstRect.X + i, DstRect.Y + j), {x0, y0, x0 + StepX, y0 + StepY});
    }
  }
}

// ---- the inlined loop of the formats of this file -----------------------

namespace {

struct SScaleFast {
  // Bpp: bytes per source pixel (4 or 1). srcRow(y) answers the address of
  // pixel 0 of source row y, dstAt(x, y) the destination pixel, Put is one of
  // the formats above. The column spans are worked out once per call.
  // Answers False when the memory for them could not be had.
  template <int Bpp, class Put, class SrcRow, class DstAt>
  static bool run(const CScaleImage& s, SrcRow srcRow, DstAt dstAt) {
    const int64_t limitX = int64_t(s.SrcSize.W) << 16, limitY = int64_t(s.SrcSize.H) << 16;
    const int64_t originX = int64_t(s.SrcRect.X) << 16, originY = int64_t(s.SrcRect.Y) << 16;
    std::vector<SAxisSpan> cols;
    // Without this vector the caller falls back to resampleAllGeneric, which needs no extra
    // memory.
    try {
      cols.resize(size_t(s.DstRect.Width));
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (int32_t i = 0; i < s.DstRect.Width; ++i) {
      const int64_t x0 = originX + int64_t(i) * s.StepX;
      cols[size_t(i)] = splitAxis(x0, x0 + s.StepX, limitX);
    }
    // Most footprints share one area: its reciprocal is kept.
    SSmallDivider<uint64_t> small;
    for (int32_t j = 0; j < s.DstRect.Height; ++j) {
      const int64_t y0 = originY + int64_t(j) * s.StepY;
      const SAxisSpan sy = splitAxis(y0, y0 + s.StepY, limitY);
      if (sy.empty()) continue;
      for (int32_t i = 0; i < s.DstRect.Width; ++i) {
        const SAxisSpan& sx = cols[size_t(i)];
        if (sx.empty()) continue;
        uint8_t* d = dstAt(s.DstRect.X + i, s.DstRect.Y + j);
        // A footprint inside one source pixel is copied through Put::one, with no sums or
        // division.
        if (sx.First == sx.Last && sy.First == sy.Last) {
          Put::one(d, srcRow(sy.First) + sx.First * Bpp);
          continue;
        }
        const UInt128 total = UInt128(sx.Length) * sy.Length;
        // Large areas need 128-bit sums and a fresh divider, because 64-bit sums could overflow
        // (see SScaleSum64).
        if (total < kSmallTotal) {
          if (uint64_t(total) != small.D) small.reset(uint64_t(total));
          Put::sum(d, footprint<Bpp, SScaleSum64>(srcRow, sx, sy), small);
        } else {
          Put::sum(d, footprint<Bpp, SScaleSum>(srcRow, sx, sy), SSmallDivider<UInt128>(total));
        }
      }
    }
    return true;
  }

  template <int Bpp, class Sum, class SrcRow>
  static Sum footprint(SrcRow& srcRow, const SAxisSpan& sx, const SAxisSpan& sy) {
    Sum total;
    for (int64_t py = sy.First; py <= sy.Last; ++py) {
      SScaleRowSum row;
      addSpan<Bpp>(row, srcRow(py), sx);
      addRowSum(total, row, sy.weight(py), Bpp);
    }
    return total;
  }

  template <int Bpp>
  static void addSpan(SScaleRowSum& row, const uint8_t* line, const SAxisSpan& sx) {
    // The first pixel takes WFirst; a single-pixel span ends there, because WFirst is then the
    // whole length. Otherwise the whole pixels between the ends are added, and then the last pixel
    // at WLast.
    const uint8_t* p = line + sx.First * Bpp;
    addWeighted<Bpp>(row, p, sx.WFirst);
    if (sx.First == sx.Last) return;
    const uint8_t* end = line + sx.Last * Bpp;
    addWhole<Bpp>(row, p + Bpp, end);
    addWeighted<Bpp>(row, end, sx.WLast);
  }

  // Whole pixels from p up to end, weight one each.
  template <int Bpp>
  static void addWhole(SScaleRowSum& row, const uint8_t* p, const uint8_t* end) {
    if constexpr (Bpp == 4) {
      // Two bytes to a 32-bit word (bytes 0 and 2, bytes 1 and 3): 256 pixels
      // of 255 still fit a 16-bit lane, so the lanes are emptied every 256.
      while (p < end) {
        // Each chunk is at most 256 pixels: 256 * 255 = 65280 still fits a 16-bit lane, and the
        // lanes are flushed after each chunk.
        const uint8_t* stop = end - p > 256 * 4 ? p + 256 * 4 : end;
        uint32_t even = 0, odd = 0;
        for (; p < stop; p += 4) {
          uint32_t v;
          std::memcpy(&v, p, 4);
          // The masks leave two bytes per word in separate 16-bit lanes, so four channels are
          // summed with two additions.
          even += v & 0x00FF00FFu;
          odd += (v >> 8) & 0x00FF00FFu;
        }
        // The low lanes go to entries 0 and 1 and the high lanes to entries 2 and 3. Each is
        // shifted by 16 as weight one.
        row.V[0] += uint64_t(even & 0xFFFFu) << 16;
        row.V[1] += uint64_t(odd & 0xFFFFu) << 16;
        row.V[2] += uint64_t(even >> 16) << 16;
        row.V[3] += uint64_t(odd >> 16) << 16;
      }
    } else {
      // A 64-bit sum of bytes cannot overflow for any plane width.
      uint64_t run = 0;
      for (; p < end; ++p) run += *p;
      row.V[0] += run << 16;
    }
  }

  template <int Bpp>
  static void addWeighted(SScaleRowSum& row, const uint8_t* p, uint32_t w) {
    for (int k = 0; k < Bpp; ++k) row.V[k] += uint64_t(p[k]) * w;
  }
};

}  // namespace

// ---- the formats -------------------------------------------------------------

CScaleImageTMTC::CScaleImageTMTC(const TMTC& src, TMTC* dst) : src_(src), dst_(dst) {
  // A null destination gives an empty DstSize, so setup fails and execute writes nothing.
  SrcSize = sizeIfReady(&src);
  DstSize = sizeIfReady(dst);
}
const uint8_t* CScaleImageTMTC::srcPixel(int32_t x, int32_t y) const { return src_.PixelAddress(x, y); }
uint8_t* CScaleImageTMTC::dstPixel(int32_t x, int32_t y) const { return dst_->PixelAddress(x, y); }
void CScaleImageTMTC::resampleAll() {
  const TMTC& src = src_;
  TMTC& dst = *dst_;
  const bool done = SScaleFast::run<4, SPut32>(
      *this, [&src](int64_t y) { return src.rowAddress(int32_t(y)); },
      [&dst](int32_t x, int32_t y) { return reinterpret_cast<uint8_t*>(dst.pixelAt(x, y)); });
  // This runs only when the column spans could not be allocated; it writes the same bytes.
  if (!done) resampleAllGeneric();
}

CScaleImageCH::CScaleImageCH(const TChannel& src, TChannel* dst) : src_(src), dst_(dst) {
  SrcSize = sizeIfReady(&src);
  DstSize = sizeIfReady(dst);
}
const uint8_t* CScaleImageCH::srcPixel(int32_t x, int32_t y) const { return src_.pixelAt(x, y); }
uint8_t* CScaleImageCH::dstPixel(int32_t x, int32_t y) const { return dst_->pixelAt(x, y); }
void CScaleImageCH::resampleAll() {
  const TChannel& src = src_;
  TChannel& dst = *dst_;
  const bool done = SScaleFast::run<1, SPut8>(
      *this, [&src](int64_t y) { return src.rowAddress(int32_t(y)); },
      [&dst](int32_t x, int32_t y) { return dst.pixelAt(x, y); });
  if (!done) resampleAllGeneric();
}

CScaleImageCH2TMTC::CScaleImageCH2TMTC(const TChannel& src, TMTC* dst) : src_(src), dst_(dst) {
  SrcSize = sizeIfReady(&src);
  DstSize = sizeIfReady(dst);
}
void CScaleImageCH2TMTC::store(uint8_t* dst, const SScaleSum& sum, UInt128 totalWeight) const {
  storeGrey32(dst, sum, SSmallDivider<UInt128>(totalWeight));
}
const uint8_t* CScaleImageCH2TMTC::srcPixel(int32_t x, int32_t y) const { return src_.pixelAt(x, y); }
uint8_t* CScaleImageCH2TMTC::dstPixel(int32_t x, int32_t y) const { return dst_->PixelAddress(x, y); }
void CScaleImageCH2TMTC::resampleAll() {
  const TChannel& src = src_;
  TMTC& dst = *dst_;
  const bool done = SScaleFast::run<1, SPutGrey>(
      *this, [&src](int64_t y) { return src.rowAddress(int32_t(y)); },
      [&dst](int32_t x, int32_t y) { return reinterpret_cast<uint8_t*>(dst.pixelAt(x, y)); });
  if (!done) resampleAllGeneric();
}

CScaleImageCH_fixp::CScaleImageCH_fixp(const TChannel& src, uint32_t* dst, SSize dstSize) : src_(src), dst_(dst) {
  SrcSize = sizeIfReady(&src);
  // A null array gives an empty size, and negative dimensions count as 0.
  DstSize = dst ? SSize{std::max(dstSize.W, 0), std::max(dstSize.H, 0)} : SSize{};
}
void CScaleImageCH_fixp::store(uint8_t* dst, const SScaleSum& sum, UInt128 totalWeight) const {
  storeFix(dst, sum, SSmallDivider<UInt128>(totalWeight));
}
const uint8_t* CScaleImageCH_fixp::srcPixel(int32_t x, int32_t y) const { return src_.pixelAt(x, y); }
uint8_t* CScaleImageCH_fixp::dstPixel(int32_t x, int32_t y) const {
  // The pixel lies at y * width + x in 32-bit values, returned as bytes for the 4-byte memcpy in
  // the store.
  return reinterpret_cast<uint8_t*>(dst_ + (int64_t(y) * DstSize.W + x));
}
void CScaleImageCH_fixp::resampleAll() {
  const TChannel& src = src_;
  const bool done = SScaleFast::run<1, SPutFix>(
      *this, [&src](int64_t y) { return src.rowAddress(int32_t(y)); },
      [this](int32_t x, int32_t y) { return dstPixel(x, y); });
  if (!done) resampleAllGeneric();
}

CScaleImageBYTE::CScaleImageBYTE(const uint8_t* src, SSize srcSize, uint8_t* dst, SSize dstSize)
    : src_(src), dst_(dst) {
  // Negative sizes become 0, and a null pointer gives an empty size for that side.
  SrcSize = src ? SSize{std::max(srcSize.W, 0), std::max(srcSize.H, 0)} : SSize{};
  DstSize = dst ? SSize{std::max(dstSize.W, 0), std::max(dstSize.H, 0)} : SSize{};
}
const uint8_t* CScaleImageBYTE::srcPixel(int32_t x, int32_t y) const { return src_ + (int64_t(y) * SrcSize.W + x); }
uint8_t* CScaleImageBYTE::dstPixel(int32_t x, int32_t y) const { return dst_ + (int64_t(y) * DstSize.W + x); }
void CScaleImageBYTE::resampleAll() {
  // Source rows are addressed directly at src_ + y * width, matching srcPixel.
  const bool done = SScaleFast::run<1, SPut8>(
      *this, [this](int64_t y) { return src_ + y * SrcSize.W; },
      [this](int32_t x, int32_t y) { return dstPixel(x, y); });
  if (!done) resampleAllGeneric();
}

// ---- fitting routines -------------------------------------------------------

namespace {

void fillPlane(TMTC& p, uint32_t value) {
  // Each row is filled from its own pixelAt(0, y), so no layout between rows is assumed.
  for (int32_t y = 0; y < p.Height; ++y) std::fill_n(p.pixelAt(0, y), p.Width, value);
}

SRectXYWH fitRect(SSize box, SSize size, bool keepAspect) {
  SRectXYWH r{0, 0, box.W, box.H};
  // Without keepAspect the picture is stretched over the whole box.
  if (keepAspect) fitAspectNoEnlarge(r, box, size);
  return r;
}

}  // namespace

bool scaleToFitTMTC(TMTC& dst, const TMTC& src, bool keepAspect, uint32_t background) {
  // The check comes before filling, so an empty plane is left untouched.
  if (!hasPixels(dst) || !hasPixels(src)) return false;
  fillPlane(dst, background);
  CScaleImageTMTC scaler(src, &dst);
  return scaler.execute({0, 0, src.Width, src.Height}, fitRect(dst.size(), src.size(), keepAspect));
}

bool scaleToFitTTC(TMTC& dst, const TChannel& src, bool keepAspect, uint32_t background) {
  if (!hasPixels(dst) || !hasPixels(src)) return false;
  fillPlane(dst, background);
  CScaleImageCH2TMTC scaler(src, &dst);
  return scaler.execute({0, 0, src.Width, src.Height}, fitRect(dst.size(), src.size(), keepAspect));
}

std::unique_ptr<TMTC> makeScaledCopy(SSize box, const TMTC& src, bool atOrigin, uint32_t background, bool enlarge) {
  if (!hasPixels(src) || box.W <= 0 || box.H <= 0) return nullptr;
  SRectXYWH r;
  if (enlarge) {
    fitAspect(r, box, src.size());
  } else {
    fitAspectNoEnlarge(r, box, src.size());
  }
  SSize planeSize = box;
  // With atOrigin the plane shrinks to the fitted size and the picture starts at its corner.
  if (atOrigin) {
    planeSize = {r.Width, r.Height};
    r.X = r.Y = 0;
  }
  std::unique_ptr<TMTC> plane;
  try {
    plane = std::make_unique<TMTC>(planeSize);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // A plane that came out without pixels also gives null.
  if (!hasPixels(*plane)) return nullptr;
  fillPlane(*plane, background);
  CScaleImageTMTC scaler(src, plane.get());
  // False only when nothing was drawn: the plane then keeps its background.
  (void)scaler.execute({0, 0, src.Width, src.Height}, r);
  return plane;
}

void drawScaledPreview(const uint8_t* src, SSize srcSize, uint8_t* dst, SSize dstSize, TRect dstRect, float angle,
                       float scaleX, float scaleY, TPointF srcCentre, uint8_t fill) {
  if (dst == nullptr || dstSize.W <= 0 || dstSize.H <= 0) return;
  // An empty clipped rectangle draws nothing.
  if (!clipRectToSize(dstRect, dstSize)) return;
  auto at = [&](int32_t x, int32_t y) { return dst + (int64_t(y) * dstSize.W + x); };
  // A zero scale would divide by zero below, and non-finite inputs cannot map to pixels. In those
  // cases the whole rectangle gets the fill.
  const bool drawable = std::isfinite(scaleX) && std::isfinite(scaleY) && scaleX != 0.0f && scaleY != 0.0f &&
                        std::isfinite(angle) && std::isfinite(srcCentre.X) && std::isfinite(srcCentre.Y);
  if (!drawable) {
    for (int32_t y = dstRect.Top; y < dstRect.Bottom; ++y)
      for (int32_t x = dstRect.Left; x < dstRect.Right; ++x) *at(x, y) = fill;
    return;
  }
  const CScaleImageBYTE scaler(src, srcSize, dst, dstSize);
  const int64_t cosA = floatToFix(dmath::cos(angle)), sinA = floatToFix(dmath::sin(angle));
  // Half of the destination size in 16.16. Example: a width of 100 gives 50 << 16. Offsets are
  // taken from the centre of the whole plane, not of dstRect.
  const int64_t halfW = int64_t(dstSize.W) << 15, halfH = int64_t(dstSize.H) << 15;
  const double centreX = double(srcCentre.X) * 65536.0, centreY = double(srcCentre.Y) * 65536.0;
  // Half the footprint: 1/scale pixels wide, at least one 16.16 step.
  const int64_t hw = std::max<int64_t>(roundSat(32768.0 / std::fabs(double(scaleX))), 1);
  const int64_t hh = std::max<int64_t>(roundSat(32768.0 / std::fabs(double(scaleY))), 1);
  for (int32_t y = dstRect.Top; y < dstRect.Bottom; ++y) {
    // The pixel centre, y + 0.5, minus half the height, as a 16.16 offset.
    const int64_t dy = (int64_t(y) << 16) + 32768 - halfH;
    for (int32_t x = dstRect.Left; x < dstRect.Right; ++x) {
      const int64_t dx = (int64_t(x) << 16) + 32768 - halfW;
      // The rotation by angle; each product is shifted back to 16.16 on its own.
      const int64_t rx = ((dx * cosA) >> 16) - ((dy * sinA) >> 16);
      const int64_t ry = ((dx * sinA) >> 16) + ((dy * cosA) >> 16);
      // Undoing the scale and adding the source centre, both in 16.16, then rounding to nearest
      // with saturation.
      const int64_t sx = roundSat(double(rx) / scaleX + centreX);
      const int64_t sy = roundSat(double(ry) / scaleY + centreY);
      uint8_t* d = at(x, y);
      // Footprints wholly outside the source write nothing in resampleClipped, so they take the
      // fill here.
      if (!scaler.resampleClipped(d, {sx - hw, sy - hh, sx + hw, sy + hh})) *d = fill;
    }
  }
}

}  // namespace pg
