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
        for (int c = 0; c < 4; ++c) s[c] += int32_t((p >> (8 * c)) & 0xFF);
      }
    for (int c = 0; c < 4; ++c) sums[4 * i + size_t(c)] = s[c];
  }
}

#if defined(__SSE2__)

namespace {

// Rows y0 .. y1 - 1 of 16 columns from half into the column sums:
// columns[0 .. 3] the whole pixels of each step (32-bit lanes that wrap),
// columns[4 .. 7] their G and A. Not inlined: in a function of its own the
// compiler keeps the eight sums in registers without copying each to another
// every row.
[[gnu::noinline]] void addHalfRows(const uint32_t* half, int32_t y0, int32_t y1, __m128i* columns) {
  __m128i all0 = _mm_setzero_si128(), all1 = all0, all2 = all0, all3 = all0;
  __m128i ga0 = all0, ga1 = all0, ga2 = all0, ga3 = all0;
  for (int32_t y = y0; y < y1; ++y) {
    const __m128i* row = reinterpret_cast<const __m128i*>(half + y * kTileEdge);
    __m128i v0 = _mm_loadu_si128(row), v1 = _mm_loadu_si128(row + 1);
    __m128i v2 = _mm_loadu_si128(row + 2), v3 = _mm_loadu_si128(row + 3);
#if defined(__GNUC__)
    // Each step loaded once: GCC would otherwise load it again into the
    // 32-bit add, and two loads a step, not the adding, set the pace.
    asm("" : "+x"(v0), "+x"(v1), "+x"(v2), "+x"(v3));
#endif
    all0 = _mm_add_epi32(all0, v0);
    ga0 = _mm_add_epi16(ga0, _mm_srli_epi16(v0, 8));
    all1 = _mm_add_epi32(all1, v1);
    ga1 = _mm_add_epi16(ga1, _mm_srli_epi16(v1, 8));
    all2 = _mm_add_epi32(all2, v2);
    ga2 = _mm_add_epi16(ga2, _mm_srli_epi16(v2, 8));
    all3 = _mm_add_epi32(all3, v3);
    ga3 = _mm_add_epi16(ga3, _mm_srli_epi16(v3, 8));
  }
  const __m128i sums[8] = {all0, all1, all2, all3, ga0, ga1, ga2, ga3};
  for (int k = 0; k < 8; ++k) columns[k] = sums[k];
}

// Each half of the tile (16 columns, four steps of four pixels) is added
// row by row, as thumbnail_sums_avx2.cpp adds a whole row: G and A in 16-bit
// lanes, and the whole pixels in 32-bit lanes that may wrap, from which B and
// R come out exactly once G and A are taken away.
void sumTileSpansSse2(const uint32_t* tile, int32_t y0, int32_t y1, const STileSpan* spans, size_t count,
                      int32_t* sums) {
  constexpr int32_t kHalf = 16;
  for (size_t i = 0; i < 4 * count; ++i) sums[i] = 0;
  const __m128i firstOfPair = _mm_set1_epi32(1), secondOfPair = _mm_set1_epi32(0x10000);
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  for (int32_t half = 0; half < kTileEdge; half += kHalf) {
    bool used = false;
    for (size_t i = 0; i < count && !used; ++i) used = spans[i].x0 < half + kHalf && spans[i].x1 > half;
    if (!used) continue;
    __m128i columns[8];
    addHalfRows(tile + half, y0, y1, columns);
    const __m128i* ga = columns + 4;
    const __m128i br[4] = {_mm_sub_epi32(columns[0], _mm_slli_epi32(ga[0], 8)),
                           _mm_sub_epi32(columns[1], _mm_slli_epi32(ga[1], 8)),
                           _mm_sub_epi32(columns[2], _mm_slli_epi32(ga[2], 8)),
                           _mm_sub_epi32(columns[3], _mm_slli_epi32(ga[3], 8))};
    for (size_t i = 0; i < count; ++i) {
      const int32_t x0 = spans[i].x0 > half ? spans[i].x0 : half;
      const int32_t x1 = spans[i].x1 < half + kHalf ? spans[i].x1 : half + kHalf;
      if (x0 >= x1) continue;
      const __m128i from = _mm_set1_epi32(x0 - 1), to = _mm_set1_epi32(x1);
      __m128i sumBR = _mm_setzero_si128(), sumGA = sumBR;
      for (int32_t k = (x0 - half) >> 2; k <= (x1 - 1 - half) >> 2; ++k) {
        const __m128i x = _mm_add_epi32(lane, _mm_set1_epi32(half + 4 * k));
        const __m128i in = _mm_and_si128(_mm_cmpgt_epi32(x, from), _mm_cmpgt_epi32(to, x));
        sumBR = _mm_add_epi16(sumBR, _mm_and_si128(br[k], in));
        sumGA = _mm_add_epi16(sumGA, _mm_and_si128(ga[k], in));
      }
      const __m128i b = _mm_madd_epi16(sumBR, firstOfPair), r = _mm_madd_epi16(sumBR, secondOfPair);
      const __m128i g = _mm_madd_epi16(sumGA, firstOfPair), a = _mm_madd_epi16(sumGA, secondOfPair);
      // Four lanes of each channel into one lane each: B, G, R, A.
      const __m128i bg = _mm_add_epi32(_mm_unpacklo_epi32(b, g), _mm_unpackhi_epi32(b, g));
      const __m128i ra = _mm_add_epi32(_mm_unpacklo_epi32(r, a), _mm_unpackhi_epi32(r, a));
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
  if (const TileSpanSums avx2 = avx2TileSpanSums()) return avx2;
  if (const TileSpanSums sse2 = sse2TileSpanSums()) return sse2;
  return &plainSumTileSpans;
}

}  // namespace pg
