#pragma once
// The channel sums of a rectangle of one 32 x 32 tile of four-byte pixels
// for a layer thumbnail's box, eight pixels a step, for processors with AVX2.
#include <cstdint>

namespace pg {

// Adds the B, G, R and A sums of columns x0 .. x1 - 1 and rows y0 .. y1 - 1
// of the tile (0 <= x0 < x1 <= 32, 0 <= y0 < y1 <= 32) to sums[0..3].
// Answers false, adding nothing, when the row kernels are not at the AVX2
// level: the caller sums them itself. The sums are the same either way.
[[nodiscard]] bool avx2AddTileRect(const uint32_t* tile, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                                   int64_t* sums);

}  // namespace pg
