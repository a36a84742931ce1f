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

#include "filters/median_v16_avx2.inc"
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
