#pragma once
// The channel sums of parts of one 32 x 32 tile of four-byte pixels, as a
// layer thumbnail's boxes take them (CThumbnailBoxSums): one stretch of the
// tile's rows at a time, split into stretches of its columns. The rows are
// added first, per column and channel, and the columns' totals then split
// into the stretches, so a tile that two or three boxes share is read once
// per stretch of rows, not once per box. Integer sums: every version gives
// the sums of adding one pixel at a time.
#include <cstddef>
#include <cstdint>

namespace pg {

// Columns x0 .. x1 - 1 of a tile (0 <= x0 < x1 <= 32). No initialisers: the
// caller fills a stack array of them for every tile.
struct STileSpan {
  int32_t x0, x1;
};

// Writes the B, G, R and A sums of rows y0 .. y1 - 1 (0 <= y0 < y1 <= 32) of
// the tile in each of the count spans' columns to sums[4 i .. 4 i + 3] (at
// most 32 x 32 x 255 each: an int32_t holds them).
using TileSpanSums = void (*)(const uint32_t* tile, int32_t y0, int32_t y1, const STileSpan* spans, size_t count,
                              int32_t* sums);

// The plain reference, a pixel at a time.
void plainSumTileSpans(const uint32_t* tile, int32_t y0, int32_t y1, const STileSpan* spans, size_t count,
                       int32_t* sums);
// The version with SSE2, 16 columns at a time; nullptr where SSE2 is not
// compiled in.
[[nodiscard]] TileSpanSums sse2TileSpanSums();
// The version with AVX2, a whole row at a time; nullptr unless the row
// kernels are at the AVX2 level now (rowKernelsUseAvx2).
[[nodiscard]] TileSpanSums avx2TileSpanSums();
// The widest of the above the row kernels' level allows now.
[[nodiscard]] TileSpanSums tileSpanSums();

}  // namespace pg
