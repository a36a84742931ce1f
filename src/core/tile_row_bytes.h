#pragma once
// The bytes of a 32-bit tiled image's rows laid one after another (top-down,
// 4 bytes a pixel), as a plane of its size would hold them, walked a tile's
// part of a row at a time: what copies a picture's rows out of its tiles
// (CBlockVMTC::copyRowBytes, CFrozenTiles) walks.
#include <algorithm>
#include <cstdint>

namespace pg {

// Calls piece(y, column, inTile, n) for bytes at .. at + count - 1 of an
// image `width` pixels wide with tiles `edge` pixels wide: n bytes of row y
// from byte inTile of tile column `column`'s part of the row, in order. A
// piece answering false ends the walk, which then answers false.
template <class F>
[[nodiscard]] bool walkTileRowBytes(int32_t width, int32_t edge, uint64_t at, uint32_t count, F&& piece) {
  const uint32_t tileRowBytes = 4 * uint32_t(edge);
  const uint64_t rowBytes = 4 * uint64_t(width);
  while (count > 0) {
    const auto y = static_cast<int32_t>(at / rowBytes);
    const auto inRow = static_cast<uint32_t>(at % rowBytes);
    const auto column = static_cast<int32_t>(inRow / tileRowBytes);
    const uint32_t inTile = inRow % tileRowBytes;
    // The tile's part of the row: cut at the image's right edge.
    const auto tileBytes = static_cast<uint32_t>(std::min<uint64_t>(tileRowBytes, rowBytes - uint64_t(column) * tileRowBytes));
    const uint32_t n = std::min(count, tileBytes - inTile);
    if (!piece(y, column, inTile, n)) return false;
    at += n;
    count -= n;
  }
  return true;
}

}  // namespace pg
