/*
 * Gives callers one function for a tile's span sums, chosen by the widest instructions available.
 * The plain version adds one pixel at a time and is the reference. The SSE2 version reads each
 * 16-column half of the tile row by row through the shared column loop, then masks each span's
 * four-pixel steps. tileSpanSums tries AVX2 first, then SSE2, then the plain version, so a caller
 * fetches the pointer once and calls it for each stretch of rows.
 */
#include "document/thumbnail_sums.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pg {

namespace {

constexpr int32_t kTileEdge = 32;

}  // namespace

void plainSumTileSpans(const uint32_t* tile, int32_t y0, int32_t y1, const STileSpan* spans, size_t count,
                       int32_t* sums) {
  for (size_t i = 0; i < count; ++i) {
    int32_t s[4] = {};
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = spans[i].x0; x < spans[i].x1; ++x) {
        const uint32_t p = tile[y * kTileEdge + x];
        // Byte c of the pixel is channel c, with B in the low byte, so s holds B, G, R, A in the
        // order the sums are written.
        for (int c = 0; c < 4; ++c) s[c] += int32_t((p >> (8 * c)) & 0xFF);
      }
    for (int c = 0; c < 4; ++c) sums[4 * i + size_t(c)] = s[c];
  }
}

#if defined(__SSE2__)

namespace {

struct SSse2Lanes {
  using Vec = __m128i;
  static constexpr int32_t kPixels = 4;
  static Vec zero() { return _mm_setzero_si128(); }
  static Vec load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Vec add32(Vec a, Vec b) { return _mm_add_epi32(a, b); }
  static Vec add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
  static Vec high8(Vec v) { return _mm_srli_epi16(v, 8); }
  static Vec takeOut(Vec all, Vec ga) { return _mm_sub_epi32(all, _mm_slli_epi32(ga, 8)); }
};

#include "document/thumbnail_column_sums.h"

// Each half of the tile (16 columns, four steps of four pixels) is added
// row by row (thumbnail_column_sums.h), as thumbnail_sums_avx2.cpp adds a
// whole row.
void sumTileSpansSse2(const uint32_t* tile, int32_t y0, int32_t y1, const STileSpan* spans, size_t count,
                      int32_t* sums) {
  constexpr int32_t kHalf = 16;
  // The sums start at zero because each half adds onto them at the end: a span that crosses column
  // 16 gets one share from each half.
  for (size_t i = 0; i < 4 * count; ++i) sums[i] = 0;
  const __m128i firstOfPair = _mm_set1_epi32(1), secondOfPair = _mm_set1_epi32(0x10000);
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  for (int32_t half = 0; half < kTileEdge; half += kHalf) {
    bool used = false;
    // A half that no span touches is skipped, so its rows are never read; with every span inside
    // columns 0 .. 15, only the first half is added.
    for (size_t i = 0; i < count && !used; ++i) used = spans[i].x0 < half + kHalf && spans[i].x1 > half;
    if (!used) continue;
    __m128i columns[8];
    addColumnRows<SSse2Lanes>(tile + half, y0, y1, columns);
    const __m128i* br = columns;
    const __m128i* ga = columns + 4;
    for (size_t i = 0; i < count; ++i) {
      // The span is clipped to this half. Span 10 .. 20 gives 10 .. 16 for half 0 and 16 .. 20 for
      // half 16; a span outside the half clips to x0 >= x1 and is skipped.
      const int32_t x0 = spans[i].x0 > half ? spans[i].x0 : half;
      const int32_t x1 = spans[i].x1 < half + kHalf ? spans[i].x1 : half + kHalf;
      if (x0 >= x1) continue;
      // from is x0 - 1 so that the signed greater-than compare keeps x >= x0, and to > x keeps x <
      // x1.
      const __m128i from = _mm_set1_epi32(x0 - 1), to = _mm_set1_epi32(x1);
      __m128i sumBR = _mm_setzero_si128(), sumGA = sumBR;
      // k runs over the four-pixel steps that hold the clipped span. With half 0 and span 10 ..
      // 16, k goes from 10 >> 2 = 2 to 15 >> 2 = 3.
      for (int32_t k = (x0 - half) >> 2; k <= (x1 - 1 - half) >> 2; ++k) {
        const __m128i x = _mm_add_epi32(lane, _mm_set1_epi32(half + 4 * k));
        const __m128i in = _mm_and_si128(_mm_cmpgt_epi32(x, from), _mm_cmpgt_epi32(to, x));
        // At most four steps of at most 32 x 255 = 8,160 per column add to 32,640, which fits the
        // signed 16-bit lanes that the multiply-add below reads.
        sumBR = _mm_add_epi16(sumBR, _mm_and_si128(br[k], in));
        sumGA = _mm_add_epi16(sumGA, _mm_and_si128(ga[k], in));
      }
      // Multiplying by 1 keeps the low 16-bit half of each 32-bit lane (B, or G) and drops the
      // high half; multiplying by 0x10000 keeps the high half (R, or A).
      const __m128i b = _mm_madd_epi16(sumBR, firstOfPair), r = _mm_madd_epi16(sumBR, secondOfPair);
      const __m128i g = _mm_madd_epi16(sumGA, firstOfPair), a = _mm_madd_epi16(sumGA, secondOfPair);
      // Four lanes of each channel into one lane each: B, G, R, A.
      const __m128i bg = _mm_add_epi32(_mm_unpacklo_epi32(b, g), _mm_unpackhi_epi32(b, g));
      const __m128i ra = _mm_add_epi32(_mm_unpacklo_epi32(r, a), _mm_unpackhi_epi32(r, a));
      // The 32-bit unpacks pair lanes 0 with 2 and 1 with 3, and the 64-bit unpacks then line up
      // B, G, R, A, so total holds each channel summed over all four lanes.
      const __m128i total = _mm_add_epi32(_mm_unpacklo_epi64(bg, ra), _mm_unpackhi_epi64(bg, ra));
      __m128i* out = reinterpret_cast<__m128i*>(sums + 4 * i);
      _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), total));
    }
  }
}

}  // namespace

TileSpanSums sse2TileSpanSums() { return &sumTileSpansSse2; }

#else  // no SSE2 on this target: the plain sums serve

TileSpanSums sse2TileSpanSums() { return nullptr; }

#endif

TileSpanSums tileSpanSums() {
  // The AVX2 version is offered only when the row kernels are at that level; SSE2 is offered
  // wherever it was compiled in.
  if (const TileSpanSums avx2 = avx2TileSpanSums()) return avx2;
  if (const TileSpanSums sse2 = sse2TileSpanSums()) return sse2;
  return &plainSumTileSpans;
}

}  // namespace pg
