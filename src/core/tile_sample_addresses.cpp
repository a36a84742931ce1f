#include "core/tile_sample_addresses.h"

#include <atomic>
#include <climits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PG_TILE_ADDRESS_LANES 1
#else
#define PG_TILE_ADDRESS_LANES 0
#endif

namespace pg {

namespace {

constexpr int32_t kShift = 5, kMask = (1 << kShift) - 1;

std::atomic<bool> gLanes{true};

inline const uint32_t* sampleAddress(const STileAddressTable& t, int64_t x16, int64_t y16) {
  const int64_t x = x16 >> 16, y = y16 >> 16;
  return t.tiles[(y >> kShift) * t.columns + (x >> kShift)] + (((y & kMask) << kShift) | (x & kMask));
}

#if PG_TILE_ADDRESS_LANES
// Eight samples a step: their positions in unsigned 32-bit lanes (exact
// while every position of the run lies in [0, 2^32), which the caller has
// checked), the tiles' addresses gathered from the table, the place in the
// tile added.
// Answers how many samples it did (a multiple of eight; the rest is left).
__attribute__((target("avx2"))) int64_t addressesAvx2(const STileAddressTable& t, int64_t x, int64_t y,
                                                      int64_t stepX, int64_t stepY, int64_t count,
                                                      const uint32_t** out) {
  const int64_t whole = count & ~int64_t{7};
  // The lanes add modulo 2^32: the true positions, all below 2^32, are what
  // they hold.
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(uint64_t(x)))),
                                _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(uint32_t(uint64_t(stepX))))));
  __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(uint64_t(y)))),
                                _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(uint32_t(uint64_t(stepY))))));
  const __m256i eightX = _mm256_set1_epi32(int32_t(uint32_t(uint64_t(stepX) * 8u)));
  const __m256i eightY = _mm256_set1_epi32(int32_t(uint32_t(uint64_t(stepY) * 8u)));
  const __m256i columns = _mm256_set1_epi32(t.columns), mask = _mm256_set1_epi32(kMask);
  const auto* table = reinterpret_cast<const long long*>(t.tiles);
  for (int64_t k = 0; k < whole; k += 8) {
    const __m256i px = _mm256_srli_epi32(vx, 16), py = _mm256_srli_epi32(vy, 16);
    const __m256i tile = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(py, kShift), columns),
                                          _mm256_srli_epi32(px, kShift));
    // The byte offset of the pixel in its tile.
    const __m256i at = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(py, mask), kShift + 2),
                                       _mm256_slli_epi32(_mm256_and_si256(px, mask), 2));
    const __m256i lo = _mm256_add_epi64(_mm256_i32gather_epi64(table, _mm256_castsi256_si128(tile), 8),
                                        _mm256_cvtepu32_epi64(_mm256_castsi256_si128(at)));
    const __m256i hi = _mm256_add_epi64(_mm256_i32gather_epi64(table, _mm256_extracti128_si256(tile, 1), 8),
                                        _mm256_cvtepu32_epi64(_mm256_extracti128_si256(at, 1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), lo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 4), hi);
    vx = _mm256_add_epi32(vx, eightX);
    vy = _mm256_add_epi32(vy, eightY);
  }
  return whole;
}

bool lanesOffered() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

// Both ends of the run inside [0, 2^32) in x and in y: the run moves in one
// direction, so every position between them is too.
bool runFitsLanes(int64_t x, int64_t y, int64_t stepX, int64_t stepY, int64_t count) {
  // The last position in 128 bits: a far step times a long run cannot wrap.
  const auto fits = [](__int128 v) { return v >= 0 && v <= __int128{UINT32_MAX}; };
  return fits(x) && fits(y) && fits(__int128{x} + __int128{stepX} * (count - 1)) &&
         fits(__int128{y} + __int128{stepY} * (count - 1));
}

}  // namespace

void reference::tileSampleAddresses(const STileAddressTable& table, int64_t x, int64_t y, int64_t stepX,
                                    int64_t stepY, int64_t count, const uint32_t** out) {
  for (int64_t k = 0; k < count; ++k) {
    out[k] = sampleAddress(table, x, y);
    x += stepX;
    y += stepY;
  }
}

void tileSampleAddresses(const STileAddressTable& table, int64_t x, int64_t y, int64_t stepX, int64_t stepY,
                         int64_t count, const uint32_t** out) {
  if (count <= 0) return;
  int64_t done = 0;
#if PG_TILE_ADDRESS_LANES
  if (count >= 8 && gLanes.load(std::memory_order_relaxed) && lanesOffered() &&
      runFitsLanes(x, y, stepX, stepY, count))
    done = addressesAvx2(table, x, y, stepX, stepY, count, out);
#endif
  reference::tileSampleAddresses(table, x + done * stepX, y + done * stepY, stepX, stepY, count - done, out + done);
}

bool setTileSampleLanes(bool use) { return gLanes.exchange(use); }

}  // namespace pg
