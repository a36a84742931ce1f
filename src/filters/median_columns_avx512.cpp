// The median's column counts built for AVX-512 (F, BW, VL), used where the
// processor has it: the AVX2 form's, except that the walk along a row of a
// block counted one colour channel at a time keeps its window's counts up to
// each value of two bins in one register (channelRowPaired in
// median_channel_passes.inc). Everything
// built for AVX-512 lives below the target switch in an unnamed namespace.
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

#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")

namespace pg {
namespace {

#define PG_MEDIAN_PAIRED_BINS 1
#include "filters/median_v16_avx2.inc"
#include "filters/median_columns.inc"

}  // namespace

bool medianColumnsAvx512(const SFlt4Context& ctx, int32_t r, bool keep, bool& done) {
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
      !__builtin_cpu_supports("avx512vl"))
    return false;
  done = columnsFilter(ctx, r, keep);
  return true;
}

}  // namespace pg

#pragma GCC pop_options

#else

namespace pg {
bool medianColumnsAvx512(const SFlt4Context&, int32_t, bool, bool&) { return false; }
}  // namespace pg

#endif
