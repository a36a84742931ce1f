// The convolution runs built for AVX2 and for AVX-512, each used where the
// processor has it: the same lane text as the portable form, with the
// channel lanes (two pixels to an AVX2 register, four to an AVX-512 one)
// widened and narrowed by the instructions made for it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "filters/conv_rows.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>

#pragma GCC diagnostic ignored "-Wpsabi"
// The compiler's own AVX-512 intrinsics start from an undefined register,
// which it then reports as (maybe) uninitialised once they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace pg {

#pragma GCC push_options
#pragma GCC target("avx2")

namespace avx2lanes {
namespace {

#define PG_CHANNEL_BYTES 32
// Two packs, signed 32 to 16 bits and then 16 to unsigned 8 (so that every
// lane saturates to 0 .. 255 on the way), give the pixels in the
// order 0 2 4 6 1 3 5 7: one permute of 32-bit pixels puts them in place.
#define PG_CHANNEL_HOOKS                                                                                  \
  inline __attribute__((always_inline)) IC widenPixels(const uint32_t* p) {                               \
    return (IC)_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));                \
  }                                                                                                       \
  inline __attribute__((always_inline)) void narrowBlock(const IC* s, uint32_t* out) {                    \
    const __m256i words01 = _mm256_packs_epi32((__m256i)s[0], (__m256i)s[1]);                            \
    const __m256i words23 = _mm256_packs_epi32((__m256i)s[2], (__m256i)s[3]);                            \
    const __m256i bytes = _mm256_packus_epi16(words01, words23);                                          \
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);                                     \
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(bytes, order));      \
  }
#include "filters/conv_rows_lanes.inc"
#undef PG_CHANNEL_HOOKS
#undef PG_CHANNEL_BYTES

}  // namespace
}  // namespace avx2lanes

int32_t weightedRunAvx2(const SConvWeighted& c, const uint32_t* centre, int32_t n, uint32_t* out) {
  if (!__builtin_cpu_supports("avx2") || !weightedFitsLanes(c)) return 0;
  return avx2lanes::weightedLanes(c, centre, n, out);
}

int32_t plainRunAvx2(const SConvPlain& c, const uint32_t* centre, int32_t n, uint32_t* out) {
  if (!__builtin_cpu_supports("avx2") || !plainFitsLanes(c)) return 0;
  return avx2lanes::plainLanes(c, centre, n, out);
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")

namespace avx512lanes {
namespace {

#define PG_CHANNEL_BYTES 64
#define PG_CHANNEL_SUMS
#define PG_CHANNEL_ALIKE
// The sums go through 16-bit lanes: the bytes of eight pixels widened to
// words, two taps' words interleaved and multiplied and added by their
// weights in one step. The interleave leaves pixels 0 2 4 6 in the first
// register and 1 3 5 7 in the second; the signed pack of the two puts them
// back in order, and the words are clamped and narrowed to bytes.
#define PG_CHANNEL_HOOKS                                                                                  \
  inline __attribute__((always_inline)) __m512i tapWords(const uint32_t* p) {                             \
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));                 \
  }                                                                                                       \
  inline __attribute__((always_inline)) void channelSums(const std::vector<SConvTap>& taps,               \
                                                         const uint32_t* centre, IC* sums) {              \
    __m512i even = _mm512_setzero_si512(), odd = even;                                                    \
    size_t k = 0;                                                                                         \
    for (; k + 1 < taps.size(); k += 2) {                                                                 \
      const __m512i s0 = tapWords(centre + taps[k].offset), s1 = tapWords(centre + taps[k + 1].offset);   \
      const __m512i w = _mm512_set1_epi32(int32_t(uint16_t(taps[k].w) | (uint32_t(taps[k + 1].w) << 16))); \
      even = _mm512_add_epi32(even, _mm512_madd_epi16(_mm512_unpacklo_epi16(s0, s1), w));                \
      odd = _mm512_add_epi32(odd, _mm512_madd_epi16(_mm512_unpackhi_epi16(s0, s1), w));                   \
    }                                                                                                     \
    if (k < taps.size()) {                                                                                \
      const __m512i s0 = tapWords(centre + taps[k].offset), zero = _mm512_setzero_si512();                \
      const __m512i w = _mm512_set1_epi32(int32_t(uint16_t(taps[k].w)));                                  \
      even = _mm512_add_epi32(even, _mm512_madd_epi16(_mm512_unpacklo_epi16(s0, zero), w));               \
      odd = _mm512_add_epi32(odd, _mm512_madd_epi16(_mm512_unpackhi_epi16(s0, zero), w));                 \
    }                                                                                                     \
    sums[0] = (IC)even;                                                                                   \
    sums[1] = (IC)odd;                                                                                    \
  }                                                                                                       \
  inline __attribute__((always_inline)) bool alikeBlock(const std::vector<SConvTap>& taps,                \
                                                        const uint32_t* centre) {                         \
    const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));                                       \
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre + taps[0].offset));  \
    __m256i differ = _mm256_setzero_si256();                                                              \
    for (size_t k = 1; k < taps.size(); ++k) /* differ | (p ^ first) */                                   \
      differ = _mm256_ternarylogic_epi32(                                                                 \
          differ, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre + taps[k].offset)), first, 0xF6); \
    return _mm256_test_epi32_mask(differ, alpha) == 0 && _mm256_test_epi32_mask(first, alpha) == 0xFF;    \
  }                                                                                                       \
  inline __attribute__((always_inline)) void narrowBlock(const IC* s, uint32_t* out) {                    \
    const __m512i words = _mm512_max_epi16(_mm512_packs_epi32((__m512i)s[0], (__m512i)s[1]),             \
                                           _mm512_setzero_si512());                                       \
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtusepi16_epi8(words));                  \
  }
#include "filters/conv_rows_lanes.inc"
#undef PG_CHANNEL_ALIKE
#undef PG_CHANNEL_SUMS
#undef PG_CHANNEL_HOOKS
#undef PG_CHANNEL_BYTES

// Sixteen pixels a step. The taps of one weight are added first, in 16-bit
// lanes (at most 255 * kWordTaps each), so that every distinct weight costs
// one multiplication. A grid whose sums all fit 16-bit lanes finishes there:
// the quotient by a constant divisor is one multiply-high and a shift (see
// wordQuotientOf). Other grids take each pair of weights through one
// multiply-add into 32-bit lanes and the quotients of the eight-pixel form.
// The bytes of a register are widened by unpacking each 128-bit lane with
// zeros, which the packs at the end undo, so no pixel is ever moved across.
constexpr size_t kWordTaps = 32;
constexpr int32_t kWordSumLimit = 32767;
// The offset is added to the 16-bit lanes with saturation, after the
// quotients of 32-bit lanes were packed into them with saturation: a
// quotient beyond 16 bits stays beyond 0 .. 255 on its own side with any
// offset below kWordSumLimit - 255 in size. Larger offsets go to the
// eight-pixel form.
constexpr int32_t kWordOffsetLimit = kWordSumLimit - 255;

struct SWordGrid {
  ptrdiff_t offsets[kWordTaps];  // grouped by weight
  size_t groupEnd[kWordTaps];    // where each group's offsets end
  int16_t weight[kWordTaps];     // each group's weight
  size_t groups = 0;
  bool words = false;   // every sum fits 16-bit lanes
  bool negative = false;  // a weight below 0: sums of either sign
  // The 16-bit quotient: |q| = (|n| * magic) >> (16 + shift), or |n| >> shift where magic is 0.
  uint16_t magic = 0;
  int32_t shift = 0;
  bool divisorBelow0 = false;
  bool quick = false;  // the 32-bit lanes' quotient: see quickChannelSums
  int32_t divisor = 1;
  int32_t offset = 0;
  ptrdiff_t ahead = 0;  // from a block, the pixels fetched ahead (0: none)
  __mmask32 keep = ~__mmask32{0};  // the 16-bit lanes written (0 for a dropped alpha)
};

// The multiply-high divisor of d for every n in 0 .. limit (limit below
// 2^15): with k = 16 + shift and magic = ceil(2^k / d) = (2^k + e) / d,
// n * magic / 2^k = n / d + n * e / (d * 2^k), and the fraction of n / d
// is at most (d - 1) / d, so the floors agree wherever n * e < 2^k. A
// power of two is a shift alone, a divisor beyond the limit a quotient of 0.
[[nodiscard]] bool wordQuotientOf(int64_t d, int64_t limit, SWordGrid& g) {
  g.magic = 0;
  if (d > limit) {
    g.shift = 16;
    return true;
  }
  if ((d & (d - 1)) == 0) {
    g.shift = __builtin_ctzll(static_cast<unsigned long long>(d));
    return true;
  }
  for (int32_t shift = 0; shift < 16; ++shift) {
    const int64_t twoK = int64_t{1} << (16 + shift);
    const int64_t magic = (twoK + d - 1) / d;
    if (magic > 65535) break;
    if (limit * (magic * d - twoK) < twoK) {
      g.magic = static_cast<uint16_t>(magic);
      g.shift = shift;
      return true;
    }
  }
  return false;
}

// The source rows are read once each as the rows below come up: the row
// kRowsAhead below the lowest tap is fetched a block at a time (no fault on
// a prefetch past the plane).
constexpr ptrdiff_t kRowsAhead = 3;

// The grid grouped by weight; false where the sixteen-pixel form does not take it.
[[nodiscard]] bool wordGridOf(const std::vector<SConvTap>& taps, int64_t divisor, int32_t offset, bool dropAlpha,
                              ptrdiff_t rowStep, SWordGrid& g) {
  if (taps.empty() || taps.size() > kWordTaps || divisor == 0 || offset < -kWordOffsetLimit ||
      offset > kWordOffsetLimit)
    return false;
  g.groups = 0;
  size_t filled = 0;
  ptrdiff_t lowest = taps[0].offset;
  for (const SConvTap& t : taps) lowest = std::max(lowest, t.offset);
  g.ahead = rowStep > 0 ? lowest + kRowsAhead * rowStep : 0;
  for (size_t k = 0; k < taps.size(); ++k) {
    bool seen = false;  // the group was made by an earlier tap
    for (size_t j = 0; j < k; ++j) seen = seen || taps[j].w == taps[k].w;
    if (seen) continue;
    for (size_t j = k; j < taps.size(); ++j)
      if (taps[j].w == taps[k].w) g.offsets[filled++] = taps[j].offset;
    g.weight[g.groups] = static_cast<int16_t>(taps[k].w);
    g.groupEnd[g.groups++] = filled;
    g.negative = g.negative || taps[k].w < 0;
  }
  const int64_t limit = weightSizes(taps) * 255;
  g.divisor = static_cast<int32_t>(divisor);
  g.offset = offset;
  g.quick = quickChannelSums(taps);
  g.divisorBelow0 = divisor < 0;
  g.words = limit <= kWordSumLimit && wordQuotientOf(divisor < 0 ? -divisor : divisor, limit, g);
  g.keep = dropAlpha ? __mmask32{0x77777777u} : ~__mmask32{0};
  return true;
}

inline __attribute__((always_inline)) __m512i loadBlock(const uint32_t* p) {
  return _mm512_loadu_si512(reinterpret_cast<const void*>(p));
}

// The sums of group k of the sixteen pixels from centre: the low and high
// halves of every 128-bit lane widened to words.
inline __attribute__((always_inline)) void groupSums(const SWordGrid& g, size_t k, const uint32_t* centre,
                                                     __m512i& lo, __m512i& hi) {
  const __m512i zero = _mm512_setzero_si512();
  size_t t = k == 0 ? 0 : g.groupEnd[k - 1];
  const __m512i first = loadBlock(centre + g.offsets[t]);
  lo = _mm512_unpacklo_epi8(first, zero);
  hi = _mm512_unpackhi_epi8(first, zero);
  for (++t; t < g.groupEnd[k]; ++t) {
    const __m512i p = loadBlock(centre + g.offsets[t]);
    lo = _mm512_add_epi16(lo, _mm512_unpacklo_epi8(p, zero));
    hi = _mm512_add_epi16(hi, _mm512_unpackhi_epi8(p, zero));
  }
}

// A sum of 16-bit lanes, clamped quotient plus offset, into words ready to pack.
template <bool kSigned>
inline __attribute__((always_inline)) __m512i wordFinish(const SWordGrid& g, __m512i n, __m128i shift,
                                                         __m512i magic, __m512i offset) {
  const __m512i size = kSigned ? _mm512_abs_epi16(n) : n;
  __m512i q = g.magic != 0 ? _mm512_mulhi_epu16(size, magic) : size;
  q = _mm512_srl_epi16(q, shift);
  if (kSigned || g.divisorBelow0) {
    __mmask32 below = kSigned ? _mm512_movepi16_mask(n) : 0;
    if (g.divisorBelow0) below = ~below;
    q = _mm512_mask_sub_epi16(q, below, _mm512_setzero_si512(), q);
  }
  return _mm512_maskz_adds_epi16(g.keep, q, offset);
}

template <bool kSigned>
inline __attribute__((always_inline)) void wordBlock(const SWordGrid& g, __m128i shift, __m512i magic,
                                                     __m512i offset, const uint32_t* centre, uint32_t* out) {
  __m512i lo = _mm512_setzero_si512(), hi = lo;
  for (size_t k = 0; k < g.groups; ++k) {
    __m512i slo, shi;
    groupSums(g, k, centre, slo, shi);
    if (g.weight[k] == 1) {
      lo = _mm512_add_epi16(lo, slo);
      hi = _mm512_add_epi16(hi, shi);
    } else {
      const __m512i w = _mm512_set1_epi16(g.weight[k]);
      lo = _mm512_add_epi16(lo, _mm512_mullo_epi16(slo, w));
      hi = _mm512_add_epi16(hi, _mm512_mullo_epi16(shi, w));
    }
  }
  const __m512i bytes = _mm512_packus_epi16(wordFinish<kSigned>(g, lo, shift, magic, offset),
                                            wordFinish<kSigned>(g, hi, shift, magic, offset));
  _mm512_storeu_si512(reinterpret_cast<void*>(out), bytes);
}

// The quotients of the 32-bit lanes of a sum.
template <bool kQuick>
inline __attribute__((always_inline)) __m512i pairQuotient(__m512i n, const SChannelDivisor& d) {
  return (__m512i)(kQuick ? __builtin_convertvector(__builtin_convertvector((IC)n, FC) * d.quick, IC)
                          : laneQuotient((IC)n, d.exact));
}

template <bool kQuick>
inline __attribute__((always_inline)) void pairBlock(const SWordGrid& g, const SChannelDivisor& divisor,
                                                     __m512i offset, const uint32_t* centre, uint32_t* out) {
  // s0 .. s3: the low and high words of the low and high halves (named,
  // not an array, which the compiler would keep in memory).
  __m512i s0 = _mm512_setzero_si512(), s1 = s0, s2 = s0, s3 = s0;
  for (size_t k = 0; k < g.groups; k += 2) {
    __m512i alo, ahi, blo = _mm512_setzero_si512(), bhi = blo;
    groupSums(g, k, centre, alo, ahi);
    uint32_t pair = uint16_t(g.weight[k]);
    if (k + 1 < g.groups) {
      groupSums(g, k + 1, centre, blo, bhi);
      pair |= uint32_t(uint16_t(g.weight[k + 1])) << 16;
    }
    const __m512i w = _mm512_set1_epi32(int32_t(pair));
    s0 = _mm512_add_epi32(s0, _mm512_madd_epi16(_mm512_unpacklo_epi16(alo, blo), w));
    s1 = _mm512_add_epi32(s1, _mm512_madd_epi16(_mm512_unpackhi_epi16(alo, blo), w));
    s2 = _mm512_add_epi32(s2, _mm512_madd_epi16(_mm512_unpacklo_epi16(ahi, bhi), w));
    s3 = _mm512_add_epi32(s3, _mm512_madd_epi16(_mm512_unpackhi_epi16(ahi, bhi), w));
  }
  const __m512i lo = _mm512_maskz_adds_epi16(
      g.keep, _mm512_packs_epi32(pairQuotient<kQuick>(s0, divisor), pairQuotient<kQuick>(s1, divisor)), offset);
  const __m512i hi = _mm512_maskz_adds_epi16(
      g.keep, _mm512_packs_epi32(pairQuotient<kQuick>(s2, divisor), pairQuotient<kQuick>(s3, divisor)), offset);
  _mm512_storeu_si512(reinterpret_cast<void*>(out), _mm512_packus_epi16(lo, hi));
}

// Blocks [0, a multiple of 16) of the run through block(centre, out) where
// take(centre) allows, else through the eight-pixel form other(centre, out).
template <class Take, class Other>
int32_t wordRun(const SWordGrid& g, const uint32_t* centre, int32_t n, uint32_t* out, Take&& take, Other&& other) {
  int32_t i = 0;
  const auto blocks = [&](auto&& block) {
    for (; i + 16 <= n; i += 16) {
      if (g.ahead != 0) __builtin_prefetch(centre + i + g.ahead);
      if (take(centre + i))
        block(centre + i, out + i);
      else
        other(centre + i, out + i);
    }
  };
  const __m512i offset = _mm512_set1_epi16(int16_t(g.offset));
  if (g.words) {
    const __m128i shift = _mm_cvtsi32_si128(g.shift);
    const __m512i magic = _mm512_set1_epi16(int16_t(g.magic));
    if (g.negative)
      blocks([&](const uint32_t* c, uint32_t* o) { wordBlock<true>(g, shift, magic, offset, c, o); });
    else
      blocks([&](const uint32_t* c, uint32_t* o) { wordBlock<false>(g, shift, magic, offset, c, o); });
  } else {
    const SChannelDivisor divisor = channelDivisor(g.divisor);
    if (g.quick)
      blocks([&](const uint32_t* c, uint32_t* o) { pairBlock<true>(g, divisor, offset, c, o); });
    else
      blocks([&](const uint32_t* c, uint32_t* o) { pairBlock<false>(g, divisor, offset, c, o); });
  }
  return i;
}

// Whether the sixteen pixels from centre have one alpha above 0 in every tap.
inline __attribute__((always_inline)) bool alikeSixteen(const SWordGrid& g, size_t taps, const uint32_t* centre) {
  const __m512i alpha = _mm512_set1_epi32(int32_t(0xFF000000u));
  const __m512i first = loadBlock(centre + g.offsets[0]);
  __m512i differ = _mm512_setzero_si512();
  for (size_t k = 1; k < taps; ++k) differ = _mm512_ternarylogic_epi32(differ, loadBlock(centre + g.offsets[k]), first, 0xF6);
  return _mm512_test_epi32_mask(differ, alpha) == 0 && _mm512_test_epi32_mask(first, alpha) == 0xFFFF;
}

}  // namespace
}  // namespace avx512lanes

namespace {
bool hasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

// Whether every weight fits the signed 16-bit lanes of the multiply-add.
bool wordWeights(const std::vector<SConvTap>& taps) {
  for (const SConvTap& t : taps)
    if (t.w < -32768 || t.w > 32767) return false;
  return true;
}
}  // namespace

// Sixteen pixels whose taps share one alpha above 0 go through the grouped
// form (their weighted sums are that alpha times the plain ones, the alpha
// lanes come out as the alpha itself); the others, and the last pixels,
// through the eight-pixel form.
int32_t weightedRunAvx512(const SConvWeighted& c, const uint32_t* centre, int32_t n, uint32_t* out) {
  using namespace avx512lanes;
  if (!hasAvx512() || !weightedFitsLanes(c) || !wordWeights(c.taps)) return 0;
  int32_t i = 0;
  SWordGrid g;
  if (wordGridOf(c.taps, c.weightSum, c.offset, false, c.rowStep, g))
    i = wordRun(
        g, centre, n, out, [&](const uint32_t* p) { return alikeSixteen(g, c.taps.size(), p); },
        [&](const uint32_t* p, uint32_t* o) { (void)weightedLanes(c, p, 16, o); });
  return i + weightedLanes(c, centre + i, n - i, out + i);
}

int32_t plainRunAvx512(const SConvPlain& c, const uint32_t* centre, int32_t n, uint32_t* out) {
  using namespace avx512lanes;
  if (!hasAvx512() || !plainFitsLanes(c) || !wordWeights(c.taps)) return 0;
  int32_t i = 0;
  SWordGrid g;
  if (wordGridOf(c.taps, c.divisor, c.offset, true, c.rowStep, g))
    i = wordRun(
        g, centre, n, out, [](const uint32_t*) { return true; }, [](const uint32_t*, uint32_t*) {});
  return i + plainLanes(c, centre + i, n - i, out + i);
}

#pragma GCC pop_options

}  // namespace pg

#else

namespace pg {
int32_t weightedRunAvx2(const SConvWeighted&, const uint32_t*, int32_t, uint32_t*) { return 0; }
int32_t plainRunAvx2(const SConvPlain&, const uint32_t*, int32_t, uint32_t*) { return 0; }
int32_t weightedRunAvx512(const SConvWeighted&, const uint32_t*, int32_t, uint32_t*) { return 0; }
int32_t plainRunAvx512(const SConvPlain&, const uint32_t*, int32_t, uint32_t*) { return 0; }
}  // namespace pg

#endif
