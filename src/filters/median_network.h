#pragma once
// The median of a small square window by comparator networks, many output
// values in the byte lanes of one vector (medianFilterNetwork). A network is
// a list of steps over numbered slots of bytes: each step takes two slots
// and writes their lane-wise minimum to one slot and maximum to another, so
// that every vector level runs the same list (a step whose minimum or
// maximum nothing reads writes it to a slot kept for that, never read).
//
// Two networks serve a radius r (k = 2r + 1):
// - the row network sorts the k values of a row segment (the k neighbours
//   in a row, one byte lane per output value) into ascending order;
// - the tile network takes the sorted segments of tileRows + 2r rows and
//   gives the medians of the tileRows outputs below one another. The tile's
//   windows share most of their rows: the shared rows are merged once, and
//   of their merged values only those that can still be some window's
//   median are kept; the tile then splits in two halves, each merging the
//   rows its windows add and keeping what can still be its median, down to
//   single windows. Every merge is an odd-even merge, and every step whose
//   results no median needs is left out.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pg {

struct SNetStep {
  uint16_t a, b;       // the slots read
  uint16_t low, high;  // the slots written: min(a, b), max(a, b)
};

struct SMedianNetwork {
  int32_t r = 0, k = 0;
  int32_t tileRows = 0;
  // The row network: slots 0 .. k - 1 hold the segment's values on entry;
  // the sorted values end in rowOut[0 .. k - 1] (ascending).
  std::vector<SNetStep> rowSteps;
  std::vector<uint16_t> rowOut;
  int32_t rowSlots = 0;
  // The tile network: slots 0 .. (tileRows + 2r) k - 1 hold the sorted
  // segments of the tile's rows on entry, row by row (the top window's first
  // row first), and are only read; tileOut[y] holds output row y's medians
  // at the end.
  std::vector<SNetStep> tileSteps;
  std::vector<uint16_t> tileOut;
  int32_t tileSlots = 0;
};

// The tile height the networks of radius r use: the one with the fewest
// steps per output row (a taller tile shares more, but merges more rows at
// its top).
[[nodiscard]] int32_t medianNetworkTileRows(int32_t r);
// Builds both networks of radius r (1 .. kMedianNetworkMost); false without
// memory.
[[nodiscard]] bool buildMedianNetwork(int32_t r, SMedianNetwork& out);

// The bytes of a slot: sixteen pixels. Slots of 128 or 256 bytes (more
// independent work a step) measured slower, their slots past the
// first-level cache: 1.8 and 7.0 ns a step against 1.1 (AVX-512, radius 3
// to 5).
inline constexpr size_t kNetSlotBytes = 64;
// What runs the networks at a vector level. Every level gives the same
// bytes. Slots are kNetSlotBytes each, on 64-byte boundaries; a value is
// moved into and out of them in the registers the steps read and write it
// with (a step that read a slot written in other pieces waited for them).
struct SNetworkRun {
  // The steps step .. end - 1, in order.
  void (*steps)(const SNetStep* step, const SNetStep* end, uint8_t* slots);
  // Slot i of to (count of them, in order) from the bytes at from + i * stride.
  void (*gather)(uint8_t* to, const uint8_t* from, int32_t count, size_t stride);
  // Slot i of to (count of them) from slot which[i] of from.
  void (*pick)(uint8_t* to, const uint8_t* from, const uint16_t* which, int32_t count);
};
[[nodiscard]] SNetworkRun medianNetworkRunPortable();
// The AVX2 and AVX-512 (BW) forms: false where the processor or the
// compiler lacks them.
[[nodiscard]] bool medianNetworkRunAvx2(SNetworkRun& out);
[[nodiscard]] bool medianNetworkRunAvx512(SNetworkRun& out);

}  // namespace pg
