// A tile's span sums a whole row (four steps of eight pixels) at a time, in
// three operations a step (thumbnail_column_sums.h). A span's columns are
// then picked by masking whole steps' lanes (no scalar tail for spans that
// begin or end inside a step) and added in 16-bit lanes (at most 4 x 32 x
// 255, below 32,768), and a signed multiply-add by 1 and 0 widens each
// channel to 32 bits. Integer sums: the same as one pixel at a time.
//
// Everything compiled for AVX2 lives below the target switch and in an
// unnamed namespace, so no shared inline function is ever built for AVX2.
#include "core/blend_rows.h"
#include "document/thumbnail_sums.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else  // GCC
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace pg {
namespace {

constexpr int32_t kTileEdge = 32;

struct SAvx2Lanes {
  using Vec = __m256i;
  static constexpr int32_t kPixels = 8;
  static Vec zero() { return _mm256_setzero_si256(); }
  static Vec load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static Vec add32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
  static Vec add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
  static Vec high8(Vec v) { return _mm256_srli_epi16(v, 8); }
  static Vec takeOut(Vec all, Vec ga) { return _mm256_sub_epi32(all, _mm256_slli_epi32(ga, 8)); }
};

#include "document/thumbnail_column_sums.h"

void sumTileSpansAvx2(const uint32_t* tile, int32_t y0, int32_t y1, const STileSpan* spans, size_t count,
                      int32_t* sums) {
  __m256i columns[8];
  addColumnRows<SAvx2Lanes>(tile, y0, y1, columns);
  const __m256i* br = columns;
  const __m256i* ga = columns + 4;
  const __m256i firstOfPair = _mm256_set1_epi32(1), secondOfPair = _mm256_set1_epi32(0x10000);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (size_t i = 0; i < count; ++i) {
    const int32_t x0 = spans[i].x0, x1 = spans[i].x1;
    const __m256i from = _mm256_set1_epi32(x0 - 1), to = _mm256_set1_epi32(x1);
    __m256i sumBR = _mm256_setzero_si256(), sumGA = sumBR;
    for (int32_t k = x0 >> 3; k <= (x1 - 1) >> 3; ++k) {
      __m256i stepBR = br[k], stepGA = ga[k];
      if (8 * k < x0 || 8 * k + 8 > x1) {  // the span ends inside this step
        const __m256i x = _mm256_add_epi32(lane, _mm256_set1_epi32(8 * k));
        const __m256i in = _mm256_and_si256(_mm256_cmpgt_epi32(x, from), _mm256_cmpgt_epi32(to, x));
        stepBR = _mm256_and_si256(stepBR, in);
        stepGA = _mm256_and_si256(stepGA, in);
      }
      sumBR = _mm256_add_epi16(sumBR, stepBR);
      sumGA = _mm256_add_epi16(sumGA, stepGA);
    }
    const __m256i b = _mm256_madd_epi16(sumBR, firstOfPair), r = _mm256_madd_epi16(sumBR, secondOfPair);
    const __m256i g = _mm256_madd_epi16(sumGA, firstOfPair), a = _mm256_madd_epi16(sumGA, secondOfPair);
    // Eight lanes of each channel into one lane each: B, G, R, A.
    const __m256i quarters = _mm256_hadd_epi32(_mm256_hadd_epi32(b, g), _mm256_hadd_epi32(r, a));
    const __m128i total = _mm_add_epi32(_mm256_castsi256_si128(quarters), _mm256_extracti128_si256(quarters, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * i), total);
  }
}

}  // namespace
}  // namespace pg

#if defined(__clang__)
#pragma clang attribute pop
#else  // GCC
#pragma GCC pop_options
#endif

namespace pg {

TileSpanSums avx2TileSpanSums() { return rowKernelsUseAvx2() ? &sumTileSpansAvx2 : nullptr; }

}  // namespace pg

#else  // no AVX2 on this target: the other versions serve

namespace pg {

TileSpanSums avx2TileSpanSums() { return nullptr; }

}  // namespace pg

#endif
