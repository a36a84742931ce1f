#pragma once
// The midpoint generator's last pass (cells of two pixels), sixteen cells at
// once with AVX-512 where the processor has it. That pass holds three
// quarters of every pass's cells, and its scalar walk spent most of its time
// on the byte lookups and clamps of one point at a time.
#include <cstdint>

namespace pg {

// The rows one row of cells of step 2 reads and writes in each of `planes`
// planes (1 or 3): above (y - 1), upper (y), middle (y + 1), lower (y + 2).
struct SPlasmaCellRows {
  const uint8_t* above[3];
  uint8_t* upper[3];
  uint8_t* middle[3];
  const uint8_t* lower[3];
};

// Cells of step 2 from column x (even) on, in blocks of sixteen, at most
// `cells` of them: the diamond step (each cell's centre, planes in order)
// or the square step (each cell's top midpoint in every plane, then its left
// one), the draws lo + mulHigh32(span, state) taken in the order of the walk
// one cell at a time, state left after the last cell done. The caller
// ensures that every block reads within its rows: columns x - 2 up to
// 32 past each block's first column (a block ends 34 columns on). Returns the
// cells done (a multiple of 16; 0 where the processor or the build lacks
// AVX-512).
[[nodiscard]] int32_t plasmaCellsStep2Avx512(bool square, int planes, const SPlasmaCellRows& rows, int32_t x,
                                             int32_t cells, uint32_t& state, uint32_t lo, uint32_t span);

}  // namespace pg
