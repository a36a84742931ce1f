#include "core/tile_sample_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pg {
namespace {

// A table of tiles, each its own 32 x 32 block of one buffer (the pixels
// are never read: only their addresses are compared).
struct FakeTiles {
  std::vector<uint32_t> pixels;
  std::vector<const uint32_t*> table;
  int32_t columns;

  FakeTiles(int32_t width, int32_t height) : columns((width + 31) / 32) {
    const int32_t tiles = columns * ((height + 31) / 32), blocks = std::min(tiles, 1021);
    pixels.resize(size_t(blocks) * 1024);
    // Tiles in an order other than the grid's, so that a wrong index gives
    // a wrong address (a wide image's tiles share a few blocks).
    for (int32_t i = 0; i < tiles; ++i) table.push_back(pixels.data() + size_t((int64_t{i} * 7) % blocks) * 1024);
  }
};

// Runs of every length around the lanes' width, in every direction, from
// the image's first pixel and to its last, at fine and coarse steps: the
// lanes give each sample's address as the one-sample walk does. A run
// whose positions pass 2^32 (an image 70,000 wide, bigger than a layer
// may be) is walked one sample at a time and still gives them.
TEST(TileSampleAddresses, TheLanesGiveTheOneSampleWalksAddresses) {
  struct Case {
    int32_t width, height;
    int64_t x, y, stepX, stepY, count;
  };
  constexpr int64_t kOne = 65536;
  const Case cases[] = {
      {700, 530, 5 * kOne + 123, 7 * kOne, 3 * kOne / 2, kOne / 3, 64},  // right and a little down
      {700, 530, 650 * kOne, 10 * kOne + 99, -170000, 98304, 64},        // left and down
      {700, 530, 12 * kOne, 500 * kOne, 113512, -65536, 63},             // up, a count not a multiple of 8
      {700, 530, 0, 0, 3 * kOne, 2 * kOne, 9},                           // from the first pixel
      {700, 530, 699 * kOne + 65535, 529 * kOne + 65535, -kOne, -kOne, 8},  // from the last pixel
      {700, 530, 300 * kOne, 3 * kOne, 0, 5 * kOne, 100},                // straight down, a tile each sample
      {700, 530, 33 * kOne, 300 * kOne, 5000, 0, 17},                     // fine steps within a tile
      {700, 530, 100 * kOne, 100 * kOne, kOne, kOne, 7},                  // fewer than the lanes
      {700, 530, 100 * kOne, 100 * kOne, kOne, kOne, 1},
      {70000, 32, 65500 * kOne, 5 * kOne, 3 * kOne, 0, 64},             // past 2^32 at its end
      {70000, 32, 69990 * kOne, 31 * kOne, -8 * kOne, -kOne / 4, 64},   // starting past it
  };
  for (const Case& c : cases) {
    FakeTiles tiles(c.width, c.height);
    const STileAddressTable table{tiles.table.data(), tiles.columns};
    std::vector<const uint32_t*> fast(size_t(c.count)), plain(size_t(c.count));
    tileSampleAddresses(table, c.x, c.y, c.stepX, c.stepY, c.count, fast.data());
    reference::tileSampleAddresses(table, c.x, c.y, c.stepX, c.stepY, c.count, plain.data());
    for (int64_t k = 0; k < c.count; ++k)
      ASSERT_EQ(fast[size_t(k)], plain[size_t(k)]) << "run from " << c.x << ", " << c.y << " sample " << k;
  }
}

}  // namespace
}  // namespace pg
