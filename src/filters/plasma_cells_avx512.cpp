// The midpoint generator's cells of two pixels, sixteen cells a block, for
// AVX-512 (F, BW, VL) where the processor has it. A lane is a cell: the
// generator's state at each lane's cell is the state at the block's start
// moved on by the draws of the cells before it, so every lane draws what the
// walk one cell at a time would. Within a step the cells of a row read only
// points that no cell of the step writes (the square step writes the upper
// row's odd columns and the middle row's even ones and reads the others), so
// a block reads all it needs before it writes, and writes only its own
// points (byte-masked stores: the columns in between, which other threads'
// rows may read, are not written at all). The rows that the neighbouring
// rows of cells write in the same step (the square step's row above and row
// below) are read through byte masks too, only at the points read.
#include "filters/plasma_cells_avx512.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>

#include <array>

#include "core/random.h"

#pragma GCC diagnostic ignored "-Wpsabi"
// The compiler's own AVX-512 intrinsics start from an undefined register,
// which it then reports as (maybe) uninitialised once they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")

namespace pg {
namespace {

// k steps of the generator from any state s: mul * s + add.
struct SJump {
  uint32_t mul = 1, add = 0;
};
constexpr SJump jumpOf(uint32_t k) {
  uint32_t zero = 0, one = 1;
  for (uint32_t i = 0; i < k; ++i) {
    zero = lcgNext(zero);
    one = lcgNext(one);
  }
  return {one - zero, zero};
}

// D draws a cell: lane k starts D k steps on; draw j of a cell is j + 1
// steps from its start; the next block starts 16 D steps on.
template <int D>
struct SBlockJumps {
  alignas(64) uint32_t laneMul[16];
  alignas(64) uint32_t laneAdd[16];
  SJump draw[D];
  SJump block;
};
template <int D>
constexpr SBlockJumps<D> blockJumps() {
  SBlockJumps<D> t{};
  for (uint32_t k = 0; k < 16; ++k) {
    const SJump j = jumpOf(D * k);
    t.laneMul[k] = j.mul;
    t.laneAdd[k] = j.add;
  }
  for (uint32_t j = 0; j < D; ++j) t.draw[j] = jumpOf(j + 1);
  t.block = jumpOf(16 * D);
  return t;
}

inline __m512i step(__m512i s, const SJump& j) {
  return _mm512_add_epi32(_mm512_mullo_epi32(s, _mm512_set1_epi32(static_cast<int32_t>(j.mul))),
                          _mm512_set1_epi32(static_cast<int32_t>(j.add)));
}

// lo + mulHigh32(span, s) in every lane.
inline __m512i drawOf(__m512i s, __m512i lo, __m512i span) {
  const __m512i even = _mm512_mul_epu32(s, span);
  const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(s, 32), span);
  return _mm512_add_epi32(_mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(even, 32), odd), lo);
}

// Lane k: row[pos + 2k] | row[pos + 2k + 1] << 8.
inline __m512i pairsAt(const uint8_t* row, int32_t pos) {
  return _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + pos)));
}
// The same with only the odd (kOdd) or the even bytes read, the others
// taken as 0: rows that another thread's cells write at the other bytes
// during the same step.
constexpr __mmask32 kOdd = 0xAAAAAAAAu, kEven = 0x55555555u;
inline __m512i pairsAt(const uint8_t* row, int32_t pos, __mmask32 only) {
  return _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi8(only, row + pos));
}
inline __m512i low(__m512i w) { return _mm512_and_si512(w, _mm512_set1_epi32(255)); }
inline __m512i high(__m512i w) { return _mm512_srli_epi32(w, 8); }

// The displaced value of four neighbours: the draw plus their rounded mean,
// clamped to a byte (the draws are small enough that no lane overflows).
inline __m512i displaced(__m512i draw, __m512i a, __m512i b, __m512i c, __m512i d) {
  const __m512i sum = _mm512_add_epi32(_mm512_add_epi32(a, b), _mm512_add_epi32(c, d));
  const __m512i v = _mm512_add_epi32(draw, _mm512_srli_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(2)), 2));
  return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(255));
}

// Bytes of v (0 .. 255 a lane) into row[pos + 2k + 1] (odd) or row[pos + 2k] (even).
inline void storeOdd(uint8_t* row, int32_t pos, __m512i v) {
  _mm256_mask_storeu_epi8(row + pos, 0xAAAAAAAAu, _mm512_cvtepi32_epi16(_mm512_slli_epi32(v, 8)));
}
inline void storeEven(uint8_t* row, int32_t pos, __m512i v) {
  _mm256_mask_storeu_epi8(row + pos, 0x55555555u, _mm512_cvtepi32_epi16(v));
}

template <bool Square, int N>
int32_t cellBlocks(const SPlasmaCellRows& r, int32_t x, int32_t blocks, uint32_t& state, uint32_t lo, uint32_t span) {
  constexpr int D = Square ? 2 * N : N;
  static constexpr SBlockJumps<D> kJumps = blockJumps<D>();
  const __m512i los = _mm512_set1_epi32(static_cast<int32_t>(lo));
  const __m512i spans = _mm512_set1_epi32(static_cast<int32_t>(span));
  __m512i s = _mm512_add_epi32(
      _mm512_mullo_epi32(_mm512_load_si512(kJumps.laneMul), _mm512_set1_epi32(static_cast<int32_t>(state))),
      _mm512_load_si512(kJumps.laneAdd));
  for (int32_t b = 0; b < blocks; ++b, x += 32) {
    __m512i draws[D];
    for (int j = 0; j < D; ++j) draws[j] = drawOf(step(s, kJumps.draw[j]), los, spans);
    s = step(s, kJumps.block);
    for (int i = 0; i < N; ++i) {
      const __m512i upper = pairsAt(r.upper[i], x), upperNext = pairsAt(r.upper[i], x + 2);
      if constexpr (Square) {
        const __m512i middle = pairsAt(r.middle[i], x);
        const __m512i top =
            displaced(draws[i], low(upper), low(upperNext), high(pairsAt(r.above[i], x, kOdd)), high(middle));
        const __m512i left = displaced(draws[N + i], low(upper), low(pairsAt(r.lower[i], x, kEven)),
                                       high(pairsAt(r.middle[i], x - 2)), high(middle));
        storeOdd(r.upper[i], x, top);
        storeEven(r.middle[i], x, left);
      } else {
        const __m512i lower = pairsAt(r.lower[i], x), lowerNext = pairsAt(r.lower[i], x + 2);
        storeOdd(r.middle[i], x, displaced(draws[i], low(upper), low(lower), low(upperNext), low(lowerNext)));
      }
    }
  }
  state = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(s)));
  return blocks * 16;
}

}  // namespace

int32_t plasmaCellsStep2Avx512(bool square, int planes, const SPlasmaCellRows& rows, int32_t x, int32_t cells,
                               uint32_t& state, uint32_t lo, uint32_t span) {
  if (cells < 16 || (planes != 1 && planes != 3) || !__builtin_cpu_supports("avx512f") ||
      !__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("avx512vl"))
    return 0;
  const int32_t blocks = cells / 16;
  if (square)
    return planes == 1 ? cellBlocks<true, 1>(rows, x, blocks, state, lo, span)
                       : cellBlocks<true, 3>(rows, x, blocks, state, lo, span);
  return planes == 1 ? cellBlocks<false, 1>(rows, x, blocks, state, lo, span)
                     : cellBlocks<false, 3>(rows, x, blocks, state, lo, span);
}

}  // namespace pg

#pragma GCC pop_options

#else

namespace pg {
int32_t plasmaCellsStep2Avx512(bool, int, const SPlasmaCellRows&, int32_t, int32_t, uint32_t&, uint32_t, uint32_t) {
  return 0;
}
}  // namespace pg

#endif
