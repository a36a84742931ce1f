// The comparator networks' steps (filters/median_network.h) built for AVX2
// and for AVX-512, used where the processor has them: a step's 64 bytes in
// two registers or one. Everything built for them lives below the target
// switches.
#include "filters/median_network.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace pg {
namespace {

#pragma GCC push_options
#pragma GCC target("avx2")
// Each 64-byte slot is handled as two 32-byte registers; with 64-byte slots this is 2.
constexpr int kParts = static_cast<int>(kNetSlotBytes / 32);
void stepsAvx2(const SNetStep* step, const SNetStep* end, uint8_t* slots) {
  for (; step != end; ++step) {
    const auto* a = reinterpret_cast<const __m256i*>(slots + kNetSlotBytes * step->a);
    const auto* b = reinterpret_cast<const __m256i*>(slots + kNetSlotBytes * step->b);
    // All loads of a step finish before any store, because low or high may name the same slot as a
    // or b, and an early store would overwrite values still to be read.
    __m256i l[kParts], h[kParts];
    for (int i = 0; i < kParts; ++i) {
      // Aligned loads are used because the slots lie on 64-byte boundaries.
      const __m256i x = _mm256_load_si256(a + i), y = _mm256_load_si256(b + i);
      l[i] = _mm256_min_epu8(x, y);
      h[i] = _mm256_max_epu8(x, y);
    }
    auto* low = reinterpret_cast<__m256i*>(slots + kNetSlotBytes * step->low);
    auto* high = reinterpret_cast<__m256i*>(slots + kNetSlotBytes * step->high);
    // Each slot is stored in the same 32-byte pieces the steps load it in.
    for (int i = 0; i < kParts; ++i) {
      _mm256_store_si256(low + i, l[i]);
      _mm256_store_si256(high + i, h[i]);
    }
  }
}
// The source is area pixels at any pixel offset, so the loads are unaligned. The stores go to
// slots, which are aligned.
void gatherAvx2(uint8_t* to, const uint8_t* from, int32_t count, size_t stride) {
  for (int32_t i = 0; i < count; ++i, to += kNetSlotBytes, from += stride)
    for (int j = 0; j < kParts; ++j)
      _mm256_store_si256(reinterpret_cast<__m256i*>(to) + j,
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from) + j));
}
// Copies slot which[i] to slot i. Both sides are slots, so both loads and stores are aligned.
void pickAvx2(uint8_t* to, const uint8_t* from, const uint16_t* which, int32_t count) {
  for (int32_t i = 0; i < count; ++i, to += kNetSlotBytes)
    for (int j = 0; j < kParts; ++j)
      _mm256_store_si256(reinterpret_cast<__m256i*>(to) + j,
                         _mm256_load_si256(reinterpret_cast<const __m256i*>(from + kNetSlotBytes * which[i]) + j));
}
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")
// With 64-byte slots this is 1: one register holds a whole slot.
constexpr int kWide = static_cast<int>(kNetSlotBytes / 64);
void stepsAvx512(const SNetStep* step, const SNetStep* end, uint8_t* slots) {
  for (; step != end; ++step) {
    const uint8_t* a = slots + kNetSlotBytes * step->a;
    const uint8_t* b = slots + kNetSlotBytes * step->b;
    __m512i l[kWide], h[kWide];
    for (int i = 0; i < kWide; ++i) {
      const __m512i x = _mm512_load_si512(a + 64 * i), y = _mm512_load_si512(b + 64 * i);
      // The byte-wise unsigned min and max need AVX-512 BW; AVX-512 F alone does not have them.
      l[i] = _mm512_min_epu8(x, y);
      h[i] = _mm512_max_epu8(x, y);
    }
    uint8_t* low = slots + kNetSlotBytes * step->low;
    uint8_t* high = slots + kNetSlotBytes * step->high;
    for (int i = 0; i < kWide; ++i) {
      _mm512_store_si512(low + 64 * i, l[i]);
      _mm512_store_si512(high + 64 * i, h[i]);
    }
  }
}
void gatherAvx512(uint8_t* to, const uint8_t* from, int32_t count, size_t stride) {
  for (int32_t i = 0; i < count; ++i, to += kNetSlotBytes, from += stride)
    for (int j = 0; j < kWide; ++j) _mm512_store_si512(to + 64 * j, _mm512_loadu_si512(from + 64 * j));
}
void pickAvx512(uint8_t* to, const uint8_t* from, const uint16_t* which, int32_t count) {
  for (int32_t i = 0; i < count; ++i, to += kNetSlotBytes)
    for (int j = 0; j < kWide; ++j)
      _mm512_store_si512(to + 64 * j, _mm512_load_si512(from + kNetSlotBytes * which[i] + 64 * j));
}
#pragma GCC pop_options

}  // namespace

bool medianNetworkRunAvx2(SNetworkRun& out) {
  // The run-time test is needed because this code is built for AVX2 even when the rest of the
  // program is not.
  if (!__builtin_cpu_supports("avx2")) return false;
  out = {&stepsAvx2, &gatherAvx2, &pickAvx2};
  return true;
}

bool medianNetworkRunAvx512(SNetworkRun& out) {
  // Both feature flags must be present, since the steps use BW byte instructions on F registers.
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw")) return false;
  out = {&stepsAvx512, &gatherAvx512, &pickAvx512};
  return true;
}

}  // namespace pg

#else

namespace pg {
// On other compilers or processors neither form is built, so callers fall back to the portable
// run.
bool medianNetworkRunAvx2(SNetworkRun&) { return false; }
bool medianNetworkRunAvx512(SNetworkRun&) { return false; }
}  // namespace pg

#endif
