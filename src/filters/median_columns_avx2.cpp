// The median's column counts built for AVX2, used where the processor has
// it: a bin's sixteen 16-bit window counters fill one register, so a column
// in and one out, or the comparison of the running sums with k, take one
// instruction each instead of two halves. Everything built for AVX2 lives
// below the target switch in an unnamed namespace.
#include "filters/median_filter.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "filters/band_runner.h"
#include "filters/kernel_context.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace pg {
namespace {

inline void addColumn16(uint16_t* f, const uint8_t* in, const uint8_t* out) {
  __m256i v = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(f)),
                               _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))));
  if (out != nullptr)
    v = _mm256_sub_epi16(v, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out))));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(f), v);
}

// Compared unsigned (each sum is below 2^16) by moving both sides to
// signed; two mask bits a lane, the lanes below k leading.
inline uint32_t sumsBelow(const uint16_t* c, uint32_t k) {
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
  const __m256i kv = _mm256_set1_epi16(static_cast<int16_t>(std::min<uint32_t>(k, 0xFFFFu) ^ 0x8000u));
  const __m256i sums = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c)), bias);
  const uint32_t below = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(kv, sums)));
  return static_cast<uint32_t>(__builtin_ctzll(~static_cast<uint64_t>(below))) / 2;
}

#include "filters/median_columns.inc"

}  // namespace

bool medianColumnsAvx2(const SFlt4Context& ctx, int32_t r, bool keep, bool& done) {
  if (!__builtin_cpu_supports("avx2")) return false;
  done = columnsFilter(ctx, r, keep);
  return true;
}

}  // namespace pg

#pragma GCC pop_options

#else

namespace pg {
bool medianColumnsAvx2(const SFlt4Context&, int32_t, bool, bool&) { return false; }
}  // namespace pg

#endif
