// The run's mix a group of pixels at a time. Each lane does what the
// one-pixel mix does, in its order:
//   c = floor(opacity * alpha / 255); nothing when c is 0
//   k = c / 255, keep = 1 - k
//   a = a * keep + k; each colour s = s * keep + k * (byte / 255)
//   drift = 0 when c is 255, else drift * keep + 127 / 255
// Lanes whose coverage is 0 keep their sums (by a select, so the drift too).
// The rounding likewise: a = nearest(sa * 255); off = (drift - (a < 255 ?
// 127 / 255 : 0)) / 255; each colour nearest((s - off) * (65025 / a)).
// nearest() is lround's: the truncation (by a conversion to 32-bit integers
// after a clamp to -1 .. 256, which no rounding to 0 .. 255 tells apart), one
// more away from zero when the exact remainder is half or more, then the
// clamp to 0 .. 255.
//
// Everything compiled for AVX2 lives below the target switch and in an
// unnamed namespace, so no shared inline function is ever built for AVX2.
#include "document/layer_run_rows.h"

#include <array>

#include "core/blend_arith.h"
#include "core/blend_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace pg {
namespace {

// v / 255.0 for every byte v, the very quotients the one-pixel mix takes.
constexpr std::array<double, 256> kByteQuotients = [] {
  std::array<double, 256> q{};
  for (int v = 0; v < 256; ++v) q[static_cast<size_t>(v)] = v / 255.0;
  return q;
}();

// Two pixels a step; the coverages and the table's quotients are picked a
// pixel at a time (SSE2 has no gather), the sums in double lanes.
size_t mixRowSse2(const SRunRowSums& sums, size_t x, const uint32_t* src, size_t n, uint32_t opacity) {
  const double* q = kByteQuotients.data();
  const __m128d one = _mm_set1_pd(1.0), drift = _mm_set1_pd(kRunMixDrift);
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const uint32_t p0 = src[i], p1 = src[i + 1];
    const uint32_t c0 = mulDiv255(opacity, p0 >> 24), c1 = mulDiv255(opacity, p1 >> 24);
    if ((c0 | c1) == 0) continue;
    const __m128d none = _mm_castsi128_pd(_mm_set_epi64x(c1 == 0 ? -1 : 0, c0 == 0 ? -1 : 0));
    const __m128d full = _mm_castsi128_pd(_mm_set_epi64x(c1 == 255 ? -1 : 0, c0 == 255 ? -1 : 0));
    const __m128d k = _mm_set_pd(q[c1], q[c0]);
    const __m128d keep = _mm_sub_pd(one, k);
    const size_t at = x + i;
    const auto mix = [&](double* s, __m128d add) {
      const __m128d old = _mm_loadu_pd(s + at);
      const __m128d mixed = _mm_add_pd(_mm_mul_pd(old, keep), add);
      _mm_storeu_pd(s + at, _mm_or_pd(_mm_and_pd(none, old), _mm_andnot_pd(none, mixed)));
    };
    mix(sums.a, k);
    mix(sums.b, _mm_mul_pd(k, _mm_set_pd(q[pixelByte(p1, 0)], q[pixelByte(p0, 0)])));
    mix(sums.g, _mm_mul_pd(k, _mm_set_pd(q[pixelByte(p1, 1)], q[pixelByte(p0, 1)])));
    mix(sums.r, _mm_mul_pd(k, _mm_set_pd(q[pixelByte(p1, 2)], q[pixelByte(p0, 2)])));
    const __m128d oldDrift = _mm_loadu_pd(sums.drift + at);
    const __m128d mixed = _mm_andnot_pd(full, _mm_add_pd(_mm_mul_pd(oldDrift, keep), drift));
    _mm_storeu_pd(sums.drift + at, _mm_or_pd(_mm_and_pd(none, oldDrift), _mm_andnot_pd(none, mixed)));
  }
  return i;
}

// The nearest integer, 0 .. 255, of each lane.
__m128d nearestSse2(__m128d v) {
  v = _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-1.0)), _mm_set1_pd(256.0));
  const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v)), rest = _mm_sub_pd(v, t);
  const __m128d up = _mm_and_pd(_mm_cmpge_pd(rest, _mm_set1_pd(0.5)), _mm_set1_pd(1.0));
  const __m128d down = _mm_and_pd(_mm_cmple_pd(rest, _mm_set1_pd(-0.5)), _mm_set1_pd(1.0));
  return _mm_min_pd(_mm_max_pd(_mm_sub_pd(_mm_add_pd(t, up), down), _mm_setzero_pd()), _mm_set1_pd(255.0));
}

size_t roundRowSse2(const SRunRowSums& sums, uint32_t* out, size_t n) {
  const __m128d drift = _mm_set1_pd(kRunMixDrift), full = _mm_set1_pd(255.0), square = _mm_set1_pd(255.0 * 255.0);
  const __m128i white = _mm_set1_epi32(0x00FFFFFF);
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d a = nearestSse2(_mm_mul_pd(_mm_loadu_pd(sums.a + i), full));
    const __m128d shown = _mm_and_pd(_mm_cmplt_pd(a, full), drift);
    const __m128d off = _mm_div_pd(_mm_sub_pd(_mm_loadu_pd(sums.drift + i), shown), full);
    const __m128d scale = _mm_div_pd(square, a);  // infinite where a is 0: replaced below
    const auto channel = [&](const double* s, int shift) {
      const __m128d v = nearestSse2(_mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(s + i), off), scale));
      return _mm_sll_epi32(_mm_cvttpd_epi32(v), _mm_cvtsi32_si128(shift));
    };
    const __m128i alpha = _mm_cvttpd_epi32(a);
    const __m128i pixel = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(alpha, 24), channel(sums.r, 16)),
                                       _mm_or_si128(channel(sums.g, 8), channel(sums.b, 0)));
    const __m128i none = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                     _mm_or_si128(_mm_and_si128(none, white), _mm_andnot_si128(none, pixel)));
  }
  return i;
}

}  // namespace
}  // namespace pg

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else  // GCC
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace pg {
namespace {

// Four pixels a step: the coverages in 32-bit lanes, the quotients gathered
// from the table, the sums in double lanes.
size_t mixRowAvx2(const SRunRowSums& sums, size_t x, const uint32_t* src, size_t n, uint32_t opacity) {
  const double* q = kByteQuotients.data();
  const __m256d one = _mm256_set1_pd(1.0), drift = _mm256_set1_pd(kRunMixDrift);
  const __m128i op = _mm_set1_epi32(static_cast<int>(opacity)), byte = _mm_set1_epi32(0xFF);
  const __m128i div255 = _mm_set1_epi32(32897), zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
  const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // Gathers with every lane taken and a source of their own (the plain form
  // leaves its source undefined, which some compilers warn of).
  const __m256d noSource = _mm256_setzero_pd(), every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const auto gather = [&](__m128i at) { return _mm256_mask_i32gather_pd(noSource, q, at, every, 8); };
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_testz_si128(p, alphas)) continue;  // every alpha 0: no coverage
    // floor(opacity * alpha / 255) as div255 takes it: the product times
    // 32897, shifted by 23 (below 2^32 for bytes).
    const __m128i c = _mm_srli_epi32(_mm_mullo_epi32(_mm_mullo_epi32(op, _mm_srli_epi32(p, 24)), div255), 23);
    const __m128i none32 = _mm_cmpeq_epi32(c, zero);
    if (_mm_movemask_epi8(none32) == 0xFFFF) continue;
    const __m256d none = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(none32));
    const __m256d isFull = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpeq_epi32(c, full)));
    const __m256d k = gather(c);
    const __m256d keep = _mm256_sub_pd(one, k);
    const size_t at = x + i;
    const auto mix = [&](double* s, __m256d add) {
      const __m256d old = _mm256_loadu_pd(s + at);
      _mm256_storeu_pd(s + at, _mm256_blendv_pd(_mm256_add_pd(_mm256_mul_pd(old, keep), add), old, none));
    };
    const auto quotients = [&](int shift) {
      return gather(_mm_and_si128(_mm_srli_epi32(p, shift), byte));
    };
    mix(sums.a, k);
    mix(sums.b, _mm256_mul_pd(k, quotients(0)));
    mix(sums.g, _mm256_mul_pd(k, quotients(8)));
    mix(sums.r, _mm256_mul_pd(k, quotients(16)));
    const __m256d oldDrift = _mm256_loadu_pd(sums.drift + at);
    const __m256d mixed = _mm256_andnot_pd(isFull, _mm256_add_pd(_mm256_mul_pd(oldDrift, keep), drift));
    _mm256_storeu_pd(sums.drift + at, _mm256_blendv_pd(mixed, oldDrift, none));
  }
  return i;
}

__m256d nearestAvx2(__m256d v) {
  v = _mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-1.0)), _mm256_set1_pd(256.0));
  const __m256d t = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(v)), rest = _mm256_sub_pd(v, t);
  const __m256d up = _mm256_and_pd(_mm256_cmp_pd(rest, _mm256_set1_pd(0.5), _CMP_GE_OQ), _mm256_set1_pd(1.0));
  const __m256d down = _mm256_and_pd(_mm256_cmp_pd(rest, _mm256_set1_pd(-0.5), _CMP_LE_OQ), _mm256_set1_pd(1.0));
  return _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(_mm256_add_pd(t, up), down), _mm256_setzero_pd()),
                       _mm256_set1_pd(255.0));
}

size_t roundRowAvx2(const SRunRowSums& sums, uint32_t* out, size_t n) {
  const __m256d drift = _mm256_set1_pd(kRunMixDrift), full = _mm256_set1_pd(255.0);
  const __m256d square = _mm256_set1_pd(255.0 * 255.0);
  const __m128i white = _mm_set1_epi32(0x00FFFFFF);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d a = nearestAvx2(_mm256_mul_pd(_mm256_loadu_pd(sums.a + i), full));
    const __m256d shown = _mm256_and_pd(_mm256_cmp_pd(a, full, _CMP_LT_OQ), drift);
    const __m256d off = _mm256_div_pd(_mm256_sub_pd(_mm256_loadu_pd(sums.drift + i), shown), full);
    const __m256d scale = _mm256_div_pd(square, a);  // infinite where a is 0: replaced below
    const auto channel = [&](const double* s, int shift) {
      const __m256d v = nearestAvx2(_mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(s + i), off), scale));
      return _mm_sll_epi32(_mm256_cvttpd_epi32(v), _mm_cvtsi32_si128(shift));
    };
    const __m128i alpha = _mm256_cvttpd_epi32(a);
    const __m128i pixel = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(alpha, 24), channel(sums.r, 16)),
                                       _mm_or_si128(channel(sums.g, 8), channel(sums.b, 0)));
    const __m128i none = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_blendv_epi8(pixel, white, none));
  }
  return i;
}

}  // namespace
}  // namespace pg

#if defined(__clang__)
#pragma clang attribute pop
#else  // GCC
#pragma GCC pop_options
#endif

namespace pg {

SRunRowKernels sse2RunRowKernels() { return {&mixRowSse2, &roundRowSse2}; }
SRunRowKernels avx2RunRowKernels() {
  if (!rowKernelsUseAvx2()) return {};
  return {&mixRowAvx2, &roundRowAvx2};
}

}  // namespace pg

#else  // neither SSE2 nor AVX2 on this target: one pixel at a time

namespace pg {

SRunRowKernels sse2RunRowKernels() { return {}; }
SRunRowKernels avx2RunRowKernels() { return {}; }

}  // namespace pg

#endif

namespace pg {

SRunRowKernels runRowKernels() {
  const SRunRowKernels wide = avx2RunRowKernels();
  return wide.mix != nullptr ? wide : sse2RunRowKernels();
}

const char* runRowKernelsName() {
  if (avx2RunRowKernels().mix != nullptr) return "AVX2, 4 double lanes";
  if (sse2RunRowKernels().mix != nullptr) return "SSE2, 2 double lanes";
  return "one pixel at a time";
}

}  // namespace pg
