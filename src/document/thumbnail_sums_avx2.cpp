// A tile rectangle's channel sums in 16-bit lanes, eight pixels a step: each
// step adds two values of at most 255 to every lane, and a tile's row holds
// at most four steps, so the lanes of a whole tile (32 rows) stay below
// 65,536 and are emptied into the sums once. Integer sums: the same as one
// pixel at a time.
//
// Everything compiled for AVX2 lives below the target switch and in an
// unnamed namespace, so no shared inline function is ever built for AVX2.
#include "document/thumbnail_sums_avx2.h"

#include "core/blend_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else  // no AVX2 on this target: the caller sums every rectangle
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace pg {
namespace {

constexpr int32_t kTileEdge = 32;

void addTileRectAvx2(const uint32_t* tile, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int64_t* sums) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i wide = zero;                  // B, G, R, A of pixel pairs, eight pixels a step
  __m128i narrow = _mm_setzero_si128();  // a step of four pixels at a row's end
  const int32_t steps8 = (x1 - x0) / 8;
  const bool four = (x1 - x0) % 8 >= 4;
  const int32_t tail = x0 + steps8 * 8 + (four ? 4 : 0);
  int64_t b = 0, g = 0, r = 0, a = 0;
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* row = tile + y * kTileEdge;
    for (int32_t k = 0; k < steps8; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x0 + k * 8));
      wide = _mm256_add_epi16(wide, _mm256_add_epi16(_mm256_unpacklo_epi8(v, zero), _mm256_unpackhi_epi8(v, zero)));
    }
    if (four) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x0 + steps8 * 8));
      const __m128i z = _mm_setzero_si128();
      narrow = _mm_add_epi16(narrow, _mm_add_epi16(_mm_unpacklo_epi8(v, z), _mm_unpackhi_epi8(v, z)));
    }
    for (int32_t x = tail; x < x1; ++x) {
      const uint32_t p = row[x];
      b += p & 0xFF;
      g += (p >> 8) & 0xFF;
      r += (p >> 16) & 0xFF;
      a += p >> 24;
    }
  }
  alignas(32) uint16_t w[16];
  alignas(16) uint16_t n[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(w), wide);
  _mm_store_si128(reinterpret_cast<__m128i*>(n), narrow);
  for (int i = 0; i < 16; i += 4) {
    b += w[i];
    g += w[i + 1];
    r += w[i + 2];
    a += w[i + 3];
  }
  for (int i = 0; i < 8; i += 4) {
    b += n[i];
    g += n[i + 1];
    r += n[i + 2];
    a += n[i + 3];
  }
  sums[0] += b;
  sums[1] += g;
  sums[2] += r;
  sums[3] += a;
}

}  // namespace

bool avx2AddTileRect(const uint32_t* tile, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int64_t* sums) {
  if (!rowKernelsUseAvx2()) return false;
  addTileRectAvx2(tile, x0, x1, y0, y1, sums);
  return true;
}

}  // namespace pg

#if defined(__clang__)
#pragma clang attribute pop
#else  // no AVX2 on this target: the caller sums every rectangle
#pragma GCC pop_options
#endif

#else  // no AVX2 on this target: the caller sums every rectangle

namespace pg {

bool avx2AddTileRect(const uint32_t*, int32_t, int32_t, int32_t, int32_t, int64_t*) { return false; }

}  // namespace pg

#endif
