#pragma once
// The addresses of a run of nearest samples in a tiled image of 32 x 32
// tiles whose pixels are reached through one table: the address of each
// tile's pixels (rows of 32, row after row), tile rows of `columns` tiles one
// after another. A turned view asks for a run's addresses together, many
// lanes at a time, and reads the pixels later, once they have been asked for.
#include <cstdint>

namespace pg {

struct STileAddressTable {
  const uint32_t* const* tiles = nullptr;
  int32_t columns = 0;
};

// out[k] is the address of the pixel under the 16.16 position
// (x + k stepX, y + k stepY), for 0 <= k < count. Every one of those
// positions lies inside the image; no check is made.
void tileSampleAddresses(const STileAddressTable& table, int64_t x, int64_t y, int64_t stepX, int64_t stepY,
                         int64_t count, const uint32_t** out);

namespace reference {
// One sample at a time, with 64-bit positions: what the lanes must give.
void tileSampleAddresses(const STileAddressTable& table, int64_t x, int64_t y, int64_t stepX, int64_t stepY,
                         int64_t count, const uint32_t** out);
}  // namespace reference

// Tests: false keeps the lanes out (the one-sample form does everything);
// answers the setting before.
bool setTileSampleLanes(bool use);

}  // namespace pg
