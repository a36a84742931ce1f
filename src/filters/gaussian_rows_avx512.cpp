// The Gaussian run built for AVX-512 (sixteen pixels a step), used where the
// processor has AVX-512 F and BW: the AVX2 run's arithmetic (see
// gaussian_rows_avx2.cpp) on registers twice as wide, with mask registers
// for the corrections. The text is built twice (gaussian_rows_avx512.inc),
// the second time for processors that also have the VNNI multiply-add; each
// build lives below its target switch in a namespace of its own.
#include <cstdint>
#include <cstring>

#include "filters/gaussian_rows.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// The compiler's own AVX-512 intrinsics start from an undefined register,
// which it then reports as (maybe) uninitialised once they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

namespace pg {

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")
namespace avx512run {
namespace {
#include "filters/gaussian_rows_avx512.inc"
}  // namespace
}  // namespace avx512run
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vnni")
namespace vnnirun {
namespace {
#define PG_GAUSS_VNNI
#include "filters/gaussian_rows_avx512.inc"
#undef PG_GAUSS_VNNI
}  // namespace
}  // namespace vnnirun
#pragma GCC pop_options

namespace {

[[nodiscard]] bool hasAvx512() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"); }

}  // namespace

bool gaussianRunAvx512(const SGaussTap* taps, int32_t singles, int32_t tapCount, uint32_t count, int32_t n,
                       uint32_t* out, uint8_t* has, const uint8_t* opaque, bool vnni, int32_t& done) {
  if (!hasAvx512()) return false;
  for (int32_t k = singles; k < tapCount; ++k)
    if (taps[k].t > 0x7FFF) return false;
  done = vnni && __builtin_cpu_supports("avx512vnni")
             ? vnnirun::runAvx512(taps, singles, tapCount, count, n, out, has, opaque)
             : avx512run::runAvx512(taps, singles, tapCount, count, n, out, has, opaque);
  return true;
}

bool gaussQuotientsAvx512(const uint32_t* n, const uint32_t* d, uint32_t* q, int32_t count) {
  if (!hasAvx512()) return false;
  avx512run::quotientsAvx512(n, d, q, count);
  return true;
}

bool gaussOpaqueBitsAvx512(const uint32_t* row, int32_t n, uint64_t* bits) {
  if (!hasAvx512()) return false;
  avx512run::opaqueBitsAvx512(row, n, bits);
  return true;
}

}  // namespace pg

#else

namespace pg {
bool gaussianRunAvx512(const SGaussTap*, int32_t, int32_t, uint32_t, int32_t, uint32_t*, uint8_t*, const uint8_t*,
                       bool, int32_t&) {
  return false;
}
bool gaussQuotientsAvx512(const uint32_t*, const uint32_t*, uint32_t*, int32_t) { return false; }
bool gaussOpaqueBitsAvx512(const uint32_t*, int32_t, uint64_t*) { return false; }
}  // namespace pg

#endif
