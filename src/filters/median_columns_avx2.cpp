// The median's column counts built for AVX2, used where the processor has
// it: a bin's sixteen 16-bit window counters fill one register, so a column
// in and one out, or the comparison of the running sums with k, take one
// instruction each instead of two halves. Everything built for AVX2 lives
// below the target switch in an unnamed namespace.
#include "filters/median_filter.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "filters/band_runner.h"
#include "filters/kernel_context.h"

// The byte vectors of the ranks are passed between functions of this file
// alone, all built for AVX2.
#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC push_options
#pragma GCC target("avx2")

namespace pg {
namespace {

// Sixteen 16-bit counters in one register.
struct V16 {
  __m256i v;
};
inline V16 v16Load(const uint16_t* p) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))}; }
inline void v16Store(uint16_t* p, V16 v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v.v); }
inline V16 v16Add(V16 v, const uint8_t* in) {
  return {_mm256_add_epi16(v.v, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))))};
}
inline V16 v16Sub(V16 v, const uint8_t* out) {
  return {_mm256_sub_epi16(v.v, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out))))};
}
// Compared unsigned (each sum is below 2^16) by moving both sides to
// signed; two mask bits a lane, the lanes below k leading.
inline uint32_t v16Below(V16 v, uint32_t k) {
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
  const __m256i kv = _mm256_set1_epi16(static_cast<int16_t>(std::min<uint32_t>(k, 0xFFFFu) ^ 0x8000u));
  const uint32_t below =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(kv, _mm256_xor_si256(v.v, bias))));
  return static_cast<uint32_t>(__builtin_ctzll(~static_cast<uint64_t>(below))) / 2;
}
inline V16 v16Splat(uint32_t k) { return {_mm256_set1_epi16(static_cast<int16_t>(k))}; }
// Two mask bits a lane.
inline uint32_t v16CountLess(V16 v, V16 k) {
  return static_cast<uint32_t>(std::popcount(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(k.v, v.v))))) / 2;
}
inline V16 v16Pick(bool first, V16 a, V16 b) {
  return {_mm256_blendv_epi8(b.v, a.v, _mm256_set1_epi32(first ? -1 : 0))};
}

#include "filters/median_columns.inc"

// Thirty-two bytes: eight pixels a vector.
typedef uint8_t VU __attribute__((vector_size(32)));
typedef int8_t VI __attribute__((vector_size(32)));
inline VU rankAddSat(VU a, VU b) {
  return std::bit_cast<VU>(_mm256_adds_epu8(std::bit_cast<__m256i>(a), std::bit_cast<__m256i>(b)));
}

#include "filters/median_ranks.inc"

}  // namespace

bool medianColumnsAvx2(const SFlt4Context& ctx, int32_t r, bool keep, bool& done) {
  if (!__builtin_cpu_supports("avx2")) return false;
  done = columnsFilter(ctx, r, keep);
  return true;
}

bool medianRanksAvx2(const SFlt4Context& ctx, int32_t r, bool keep, bool& done) {
  if (!__builtin_cpu_supports("avx2")) return false;
  done = ranksFilter(ctx, r, keep);
  return true;
}

}  // namespace pg

#pragma GCC pop_options

#else

namespace pg {
bool medianColumnsAvx2(const SFlt4Context&, int32_t, bool, bool&) { return false; }
bool medianRanksAvx2(const SFlt4Context&, int32_t, bool, bool&) { return false; }
}  // namespace pg

#endif
