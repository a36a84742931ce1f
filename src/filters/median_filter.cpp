#include "filters/median_filter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filters/band_runner.h"
#include "filters/kernel_context.h"
#include "filters/record_bytes.h"

namespace pg {

namespace {

void medianFields(CByteCursor& c, SFltMedian& r) { c.field(r.radius).field(r.protect).zeros(kMedianRecordSize - 2); }

}  // namespace

bool readMedianRecord(const void* param, int32_t size, SFltMedian& out) {
  return readFilterRecord(param, size, kMedianRecordSize, out, medianFields);
}

void writeMedianRecord(const SFltMedian& rec, uint8_t out[kMedianRecordSize]) {
  // The span is the record's own size: the fields always fit.
  (void)writeRecord(out, kMedianRecordSize, rec, medianFields);
}

uint32_t medianSelectLiteral(const uint32_t* counts, uint32_t target) {
  uint64_t low = 0, high = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    low += counts[i];
    high += counts[255 - i];
    if (low >= target) return i;
    if (high >= target) return 255 - i;
  }
  return 0;
}

namespace {

// A histogram of 256 counters in 16 bins of 16. The bin of the last answer
// is kept as the start of the next search, with the count of the values in
// the bins before it: neighbouring windows have nearby medians, so the bin
// moves a step or two (each step sums a bin's 16 counters in vector lanes),
// and the answer within the bin is read from its counters without a branch.
// A value in or out costs one counter and a comparison.
struct SHistogram {
  uint32_t fine[256] = {};
  uint32_t bin = 0;
  uint32_t below = 0;

  void add(uint32_t v) {
    ++fine[v];
    below += (v >> 4) < bin ? 1u : 0u;
  }
  // A value in or out during a window's step, the change of `below` kept in
  // the caller's register (the bin does not move within a step).
  void stepIn(uint32_t v, int32_t& belowChange) {
    ++fine[v];
    belowChange += (v >> 4) < bin ? 1 : 0;
  }
  void stepOut(uint32_t v, int32_t& belowChange) {
    --fine[v];
    belowChange -= (v >> 4) < bin ? 1 : 0;
  }
  uint32_t binCount(uint32_t b) const {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 16; ++i) sum += fine[(b << 4) + i];
    return sum;
  }
  // The k-th smallest value (1 <= k <= the number counted): the first value
  // at which the count up to it reaches k.
  uint32_t kth(uint32_t k) {
    while (bin > 0 && below >= k) below -= binCount(--bin);
    for (uint32_t count = 0; bin < 15 && below + (count = binCount(bin)) < k; ++bin) below += count;
    const uint32_t* f = fine + (bin << 4);
    const uint32_t need = k - below;
    uint32_t sum = 0, step = 0;
    for (int i = 0; i < 16; ++i) {
      sum += f[i];
      step += sum < need ? 1u : 0u;
    }
    return (bin << 4) + step;
  }
  // medianSelectLiteral's answer for the target ceil(total / 2) of `total`
  // values counted: the low walk reaches it at the target-th smallest value
  // L (step L), the high walk at the target-th largest H (step 255 - H),
  // which is the (total - target + 1)-th smallest: L itself for an odd
  // total, the next one for an even total. The earlier step wins, the low
  // side on a tie.
  uint32_t selectHalf(uint32_t total) {
    const uint32_t t = (total + 1) / 2;
    if (t == 0) return 0;
    const uint32_t low = kth(t);
    const uint32_t high = (total & 1) != 0 ? low : kth(t + 1);
    return low <= 255 - high ? low : high;
  }
};

// The four histograms of a window: the colour ones count only the n pixels
// with alpha, the alpha one all N pixels of the window.
struct SMedianWindow {
  SHistogram b, g, r, a;
  uint32_t n = 0;
  uint32_t all = 0;

  void add(uint32_t p) {
    a.add(p >> 24);
    ++all;
    if ((p >> 24) == 0) return;
    b.add(p & 0xFFu);
    g.add((p >> 8) & 0xFFu);
    r.add((p >> 16) & 0xFFu);
    ++n;
  }
  // One step to the right: for each of the count rows, the pixel at column
  // out leaves the window and the one at column in enters it. A pair that
  // is the same pixel value changes nothing, and neither does an equal
  // alpha (that of an opaque layer: its one counter would otherwise be a
  // chain of increments and decrements, each waiting for the last).
  void step(const uint32_t* const* rows, int32_t count, int32_t out, int32_t in) {
    int32_t db = 0, dg = 0, dr = 0, da = 0, dn = 0;
    for (int32_t j = 0; j < count; ++j) {
      const uint32_t po = rows[j][out], pi = rows[j][in];
      if (po == pi) continue;
      const uint32_t ao = po >> 24, ai = pi >> 24;
      if (ao != ai) {
        a.stepOut(ao, da);
        a.stepIn(ai, da);
      }
      if (ao != 0) {
        b.stepOut(po & 0xFFu, db);
        g.stepOut((po >> 8) & 0xFFu, dg);
        r.stepOut((po >> 16) & 0xFFu, dr);
        --dn;
      }
      if (ai != 0) {
        b.stepIn(pi & 0xFFu, db);
        g.stepIn((pi >> 8) & 0xFFu, dg);
        r.stepIn((pi >> 16) & 0xFFu, dr);
        ++dn;
      }
    }
    b.below += static_cast<uint32_t>(db);
    g.below += static_cast<uint32_t>(dg);
    r.below += static_cast<uint32_t>(dr);
    a.below += static_cast<uint32_t>(da);
    n += static_cast<uint32_t>(dn);
  }
  // Colours at ceil(n / 2) (0 without any coloured pixel); alpha at
  // floor(N / 2) + 1, which for the odd N of a square window is ceil(N / 2)
  // as well.
  uint32_t result() {
    return b.selectHalf(n) | (g.selectHalf(n) << 8) | (r.selectHalf(n) << 16) | (a.selectHalf(all) << 24);
  }
};

// The unfiltered layer with its edge pixels repeated outward.
struct SClampedSource {
  const TMTC& plane;
  int32_t w, h;
  uint32_t at(int32_t x, int32_t y) const {
    return plane.getPixel(x < 0 ? 0 : (x >= w ? w - 1 : x), y < 0 ? 0 : (y >= h ? h - 1 : y));
  }
};

struct SMedianSetup {
  int32_t r = 0;
  uint32_t alphaTarget = 0;
  bool keep = false;
};

bool setup(const SFlt4Context& ctx, const SFltMedian& rec, SMedianSetup& s) {
  if (!isValidContext(&ctx)) return false;
  s.r = std::min<int32_t>(rec.radius, kMedianMaxRadius);
  const uint32_t side = static_cast<uint32_t>(2 * s.r + 1);
  s.alphaTarget = side * side / 2 + 1;
  s.keep = rec.protect != 0 || ctx.protectAlpha != 0;
  return true;
}

// Writes a row of results (results[i] for x = region.Left + i).
[[nodiscard]] bool writeRow(const SFlt4Context& ctx, int32_t y, const std::vector<uint32_t>& results, bool keep) {
  const TRect row{ctx.region.Left, y, ctx.region.Right, y + 1};
  return forEachSelectedPixel(ctx, row, [&](int32_t x, int32_t, uint32_t* p, uint32_t w) {
    writeWeighted(p, results[static_cast<size_t>(x - ctx.region.Left)], w, keep);
  });
}

}  // namespace

bool medianFilterSliding(const SFlt4Context& ctx, const SFltMedian& rec) {
  SMedianSetup s;
  if (!setup(ctx, rec, s)) return false;
  const SClampedSource src{*ctx.workImage, ctx.image->width(), ctx.image->height()};
  const int32_t r = s.r;
  // Each row on its own, so that rows run on every core: the window at the
  // row's first pixel, then one column swapped in the histograms per step.
  // A window's medians depend on its pixels alone, not on the walk that
  // built it, so the bytes are those of any other order.
  const TMTC& work = *ctx.workImage;
  const int32_t w = src.w, h = src.h;
  const int32_t side = 2 * r + 1;
  const auto row = [&](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int) {
    // The window's rows, the edge rows repeated.
    const uint32_t* rows[2 * kMedianMaxRadius + 1];
    for (int32_t j = 0; j < side; ++j) rows[j] = work.pixelAt(0, std::clamp(y - r + j, 0, h - 1));
    SMedianWindow win;
    for (int32_t j = 0; j < side; ++j)
      for (int32_t i = -r; i <= r; ++i) win.add(rows[j][std::clamp(left + i, 0, w - 1)]);
    for (int32_t step = 0; step < n; ++step) {
      const int32_t x = left + step;
      if (step > 0) win.step(rows, side, std::clamp(x - 1 - r, 0, w - 1), std::clamp(x + r, 0, w - 1));
      colours[step] = win.result();
      has[step] = 1;
    }
  };
  return filterRowsWeighted(ctx, ctx.region, s.keep, row);
}

namespace {

#if defined(__SSE2__)
// Sixteen 16-bit counters in two registers of eight.
struct V16 {
  __m128i lo, hi;
};
inline V16 v16Load(const uint16_t* p) {
  return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8))};
}
inline void v16Store(uint16_t* p, V16 v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v.lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), v.hi);
}
inline V16 v16Add(V16 v, const uint8_t* in) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  return {_mm_add_epi16(v.lo, _mm_unpacklo_epi8(b, zero)), _mm_add_epi16(v.hi, _mm_unpackhi_epi8(b, zero))};
}
inline V16 v16Sub(V16 v, const uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
  return {_mm_sub_epi16(v.lo, _mm_unpacklo_epi8(b, zero)), _mm_sub_epi16(v.hi, _mm_unpackhi_epi8(b, zero))};
}
// Of sixteen running sums, how many are below k (they only grow, so those
// lead). Compared unsigned (each sum is below 2^16: a window of 201 x 201 at
// most) by moving both sides to signed.
inline uint32_t v16Below(V16 v, uint32_t k) {
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i kv = _mm_set1_epi16(static_cast<int16_t>(std::min<uint32_t>(k, 0xFFFFu) ^ 0x8000u));
  const __m128i lt = _mm_packs_epi16(_mm_cmplt_epi16(_mm_xor_si128(v.lo, bias), kv),
                                     _mm_cmplt_epi16(_mm_xor_si128(v.hi, bias), kv));
  return static_cast<uint32_t>(__builtin_ctz(~static_cast<uint32_t>(_mm_movemask_epi8(lt))));
}
// Sixteen counters of one value, and how many lanes of v are below those of
// k, both held as 0x8000 more than the count (so that a signed comparison
// orders counts up to 2^16).
inline V16 v16Splat(uint32_t k) {
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(k));
  return {v, v};
}
inline uint32_t v16CountLess(V16 v, V16 k) {
  const __m128i lt = _mm_packs_epi16(_mm_cmplt_epi16(v.lo, k.lo), _mm_cmplt_epi16(v.hi, k.hi));
  return static_cast<uint32_t>(std::popcount(static_cast<uint32_t>(_mm_movemask_epi8(lt))));
}
inline V16 v16Pick(bool first, V16 a, V16 b) {
  const __m128i m = _mm_set1_epi32(first ? -1 : 0);
  return {_mm_or_si128(_mm_and_si128(m, a.lo), _mm_andnot_si128(m, b.lo)),
          _mm_or_si128(_mm_and_si128(m, a.hi), _mm_andnot_si128(m, b.hi))};
}
#else
struct V16 {
  uint16_t v[16];
};
inline V16 v16Load(const uint16_t* p) {
  V16 r;
  std::memcpy(r.v, p, sizeof r.v);
  return r;
}
inline void v16Store(uint16_t* p, V16 v) { std::memcpy(p, v.v, sizeof v.v); }
inline V16 v16Add(V16 v, const uint8_t* in) {
  for (int i = 0; i < 16; ++i) v.v[i] = static_cast<uint16_t>(v.v[i] + in[i]);
  return v;
}
inline V16 v16Sub(V16 v, const uint8_t* out) {
  for (int i = 0; i < 16; ++i) v.v[i] = static_cast<uint16_t>(v.v[i] - out[i]);
  return v;
}
inline uint32_t v16Below(V16 v, uint32_t k) {
  uint32_t n = 0;
  while (n < 16 && v.v[n] < k) ++n;
  return n;
}
inline V16 v16Splat(uint32_t k) {
  V16 r;
  for (int i = 0; i < 16; ++i) r.v[i] = static_cast<uint16_t>(k);
  return r;
}
inline uint32_t v16CountLess(V16 v, V16 k) {
  uint32_t n = 0;
  for (int i = 0; i < 16; ++i) n += static_cast<int16_t>(v.v[i]) < static_cast<int16_t>(k.v[i]) ? 1u : 0u;
  return n;
}
inline V16 v16Pick(bool first, V16 a, V16 b) { return first ? a : b; }
#endif

#include "filters/median_columns.inc"

// Sixteen bytes: four pixels a vector.
typedef uint8_t VU __attribute__((vector_size(16)));
typedef int8_t VI __attribute__((vector_size(16)));
// a + b a lane, at most 255.
inline VU rankAddSat(VU a, VU b) {
#if defined(__SSE2__)
  return std::bit_cast<VU>(_mm_adds_epu8(std::bit_cast<__m128i>(a), std::bit_cast<__m128i>(b)));
#else
  const VU s = a + b;
  return s | std::bit_cast<VU>(s < a);
#endif
}

#include "filters/median_ranks.inc"

}  // namespace

namespace {
int gColumnsLevel = 2;
}  // namespace

int medianVectorLevel() { return gColumnsLevel; }

int setMedianVectorLevel(int level) {
  const int old = gColumnsLevel;
  gColumnsLevel = level;
  return old;
}

bool medianFilterColumns(const SFlt4Context& ctx, const SFltMedian& rec) {
  SMedianSetup s;
  if (!setup(ctx, rec, s)) return false;
  bool done = false;
  if (gColumnsLevel >= 2 && medianColumnsAvx512(ctx, s.r, s.keep, done)) return done;
  if (gColumnsLevel >= 1 && medianColumnsAvx2(ctx, s.r, s.keep, done)) return done;
  return columnsFilter(ctx, s.r, s.keep);
}

bool medianFilterRanks(const SFlt4Context& ctx, const SFltMedian& rec) {
  SMedianSetup s;
  if (!setup(ctx, rec, s)) return false;
  if (s.r > kMedianRanksMost) return medianFilterColumns(ctx, rec);
  bool done = false;
  if (gColumnsLevel >= 1 && medianRanksAvx2(ctx, s.r, s.keep, done)) return done;
  return ranksFilter(ctx, s.r, s.keep);
}

bool medianFilter(const SFlt4Context& ctx, const SFltMedian& rec) {
  const int32_t r = std::min<int32_t>(rec.radius, kMedianMaxRadius);
  if (r >= 1 && r <= kMedianNetworkMost) return medianFilterNetwork(ctx, rec);
  return r <= kMedianRanksTo ? medianFilterRanks(ctx, rec) : medianFilterColumns(ctx, rec);
}

bool medianFilterReference(const SFlt4Context& ctx, const SFltMedian& rec) {
  SMedianSetup s;
  if (!setup(ctx, rec, s)) return false;
  const SClampedSource src{*ctx.workImage, ctx.image->width(), ctx.image->height()};
  std::vector<uint32_t> results;
  try {
    results.resize(static_cast<size_t>(ctx.region.Right - ctx.region.Left));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = ctx.region.Top; y < ctx.region.Bottom; ++y) {
    for (int32_t x = ctx.region.Left; x < ctx.region.Right; ++x) {
      uint32_t hb[256] = {}, hg[256] = {}, hr[256] = {}, ha[256] = {}, n = 0;
      for (int32_t j = -s.r; j <= s.r; ++j)
        for (int32_t i = -s.r; i <= s.r; ++i) {
          const uint32_t p = src.at(x + i, y + j);
          ++ha[p >> 24];
          if ((p >> 24) == 0) continue;
          ++hb[p & 0xFFu];
          ++hg[(p >> 8) & 0xFFu];
          ++hr[(p >> 16) & 0xFFu];
          ++n;
        }
      const uint32_t t = (n + 1) / 2;
      results[static_cast<size_t>(x - ctx.region.Left)] =
          medianSelectLiteral(hb, t) | (medianSelectLiteral(hg, t) << 8) | (medianSelectLiteral(hr, t) << 16) |
          (medianSelectLiteral(ha, s.alphaTarget) << 24);
    }
    if (!writeRow(ctx, y, results, s.keep)) return false;
  }
  return true;
}

bool medianKernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  return recordKernel<SFltMedian, readMedianRecord, medianFilter>(ctx, param, size);
}

}  // namespace pg
