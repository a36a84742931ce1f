#pragma once
// The median filter ("明るさの中間値"): each selected pixel becomes the
// per-channel median of the square window of radius r around it, read from
// the unfiltered layer with the edge pixels repeated beyond the layer. The
// colour medians count only pixels whose alpha is not 0; the alpha median
// counts every pixel of the window.
#include <array>
#include <cstdint>

#include "filters/kernel_context.h"

namespace pg {

// Record, 8 bytes: u8 radius (1..100), u8 protect (the layer's protect-alpha
// flag when the record was made), six zero bytes.
struct SFltMedian {
  uint8_t radius = 8;
  uint8_t protect = 0;
};
inline constexpr int32_t kMedianRecordSize = 8;
// The largest radius the kernel takes (the dialog's); a recorded radius
// beyond it is clamped, so that the work per pixel stays bounded.
inline constexpr int32_t kMedianMaxRadius = 100;
[[nodiscard]] bool readMedianRecord(const void* param, int32_t size, SFltMedian& out);
void writeMedianRecord(const SFltMedian& rec, uint8_t out[kMedianRecordSize]);

// The value a histogram of 256 counters gives for a target count: walking
// i = 0 .. 255, a low sum adds count[i] and a high sum count[255 - i]; the
// first i at which the low sum reaches the target answers i, else the first
// at which the high sum reaches it answers 255 - i (the low side is tested
// first). 0 when neither reaches it. The literal walk:
uint32_t medianSelectLiteral(const uint32_t* counts, uint32_t target);

// BGRA8: the median by medianFilterNetwork up to radius kMedianNetworkMost
// (the rows of a pass whose windows hold a transparent pixel by
// medianFilterRanks), by medianFilterColumns beyond it. Colour only when
// the record or the layer protects alpha.
[[nodiscard]] bool medianFilter(const SFlt4Context& ctx, const SFltMedian& rec);
// On a noisy opaque 1920 x 1080 area (BM_MedianMethod) the ranks took
// 34 ms at radius 5 against the columns' 37, and 39 ms at radius 6 against
// 34 (two threads; one thread under callgrind: 511M instructions against
// 632M at radius 5, 634M against 626M at radius 6); the columns' work
// hardly grows past that, the ranks' with the window's area.
inline constexpr int32_t kMedianRanksTo = 5;
// The largest radius the ranks take (their byte counts hold windows up to
// radius 10); medianFilterRanks hands a larger one to medianFilterColumns.
inline constexpr int32_t kMedianRanksMost = 6;
// The radii up to which medianFilter takes medianFilterNetwork: on the
// noisy opaque 1920 x 1080 area (BM_MedianMethod, one core of the Xeon, two
// runs at load 5-9) the networks
// took 17.6-18.2 / 25.1-26.2 / 36.3-38.7 / 41.7-42.2 / 55.5-56.5 ms at
// radius 1 .. 5 against the ranks' 21.9-22.4 / 27.5-30.4 / 49.1-57.8 /
// 47.5-48.9 / 62.3-64.2 ms, and at radius 6 95-99 ms against the ranks'
// 76-91 and the columns' 43-68: the networks' steps grow with the window's
// area times its width.
inline constexpr int32_t kMedianNetworkMost = 5;
// Where every pixel a pass's windows read has alpha (so that each channel's
// median is the middle one of the window's values), comparator networks
// over sixteen output pixels a vector (filters/median_network.h): each row
// segment of the window's width sorted once, and the sorted segments of a
// tile of rows merged with the work the tile's windows share done once.
// A pass whose windows hold a transparent pixel goes to medianFilterRanks,
// a radius past kMedianNetworkMost to medianFilterColumns.
[[nodiscard]] bool medianFilterNetwork(const SFlt4Context& ctx, const SFltMedian& rec);
// Each window's middle values found bit by bit, many output pixels in the
// lanes of one vector: the top four bits from counts per column under
// fifteen bounds, the low four from four passes over the window's pixels,
// each a comparison with a bound a lane. The passes grow with the window's
// area, so up to radius kMedianRanksMost; a larger one goes to
// medianFilterColumns.
[[nodiscard]] bool medianFilterRanks(const SFlt4Context& ctx, const SFltMedian& rec);
// Each row's window slides one column at a time over its 2r + 1 rows (a
// step costs two pixels of each row).
[[nodiscard]] bool medianFilterSliding(const SFlt4Context& ctx, const SFltMedian& rec);
// Counts per column, carried from row to row down blocks of rows (a step
// down costs two pixels a column), and the window's counts summed from its
// columns: 16 bin counters per step, the 256 counters only for the bins the
// medians fall in (two bins a colour channel kept current at every step).
// Where a block's pixels share one alpha above 0 (an opaque layer), one
// colour channel at a time, so that its column counts stay in the
// first-level cache (with AVX-512 a step there moves only the window's
// counts up to each of 32 values about the last median, its bin sums
// counted afresh only when the median leaves them). The work per pixel
// hardly grows with the radius.
[[nodiscard]] bool medianFilterColumns(const SFlt4Context& ctx, const SFltMedian& rec);
// The same, each window counted afresh and selected by the literal walk.
[[nodiscard]] bool medianFilterReference(const SFlt4Context& ctx, const SFltMedian& rec);
// The vector level of the column counts and the ranks: 0 the portable form
// (SSE2 where the build has it), 1 AVX2 where the processor has it, 2 (the
// start value) the column counts for AVX-512 where the processor has it,
// else as 1 (the ranks take AVX2 at 2 as well).
// Returns the previous level. Every level gives the same bytes.
// The networks take the portable form at 0, AVX2 at 1 and AVX-512 (BW) at 2,
// each where the processor has it.
int setMedianVectorLevel(int level);
// The level set last.
[[nodiscard]] int medianVectorLevel();
// The AVX2 form of the column counts at radius r: false (nothing done) where
// the processor or the compiler lacks AVX2, else done holds the answer.
[[nodiscard]] bool medianColumnsAvx2(const SFlt4Context& ctx, int32_t r, bool keep, bool& done);
// The AVX-512 form of the column counts, in the same way.
[[nodiscard]] bool medianColumnsAvx512(const SFlt4Context& ctx, int32_t r, bool keep, bool& done);
// The AVX2 form of medianFilterRanks at radius r (up to kMedianRanksMost),
// in the same way.
[[nodiscard]] bool medianRanksAvx2(const SFlt4Context& ctx, int32_t r, bool keep, bool& done);
[[nodiscard]] bool medianKernel(const SFlt4Context* ctx, const void* param, int32_t size);

}  // namespace pg
