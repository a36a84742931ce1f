/*
 * Finds the committed tiles in a rectangle whose pixels are all equal and turns them back into
 * uniform tiles. A parallel pass over tile rows only reads and marks candidates in a flat byte
 * grid. A serial pass then stores each candidate's colour and decommits its block.
 */
#include "filters/tile_stretches.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/parallel.h"

namespace pg {

int32_t compactTilesOver(CBlockVMTC& image, const TRect& area) {
  TRect r = area;
  if (!image.clipRect(r)) return 0;
  const int32_t shift = image.tileShift();
  // These are the tile columns and rows touched, right and bottom exclusive. With a shift of 5,
  // Left 40 and Right 100 give columns 1..3.
  const int32_t c0 = r.Left >> shift, c1 = ((r.Right - 1) >> shift) + 1;
  const int32_t r0 = r.Top >> shift, r1 = ((r.Bottom - 1) >> shift) + 1;
  const size_t columns = static_cast<size_t>(c1 - c0);
  std::vector<uint8_t> flat;
  try {
    flat.assign(columns * static_cast<size_t>(r1 - r0), 0);
  } catch (const std::bad_alloc&) {
    return 0;  // the tiles stay committed: only memory is lost, never a pixel
  }
  // Only reading here: the tiles' memory stays where it is while every core looks.
  const bool looked = parallelFor(r1 - r0, [&](int64_t i, int) {
    const int32_t row = r0 + static_cast<int32_t>(i);
    for (int32_t c = c0; c < c1; ++c) {
      const STileRec* t = image.tileAtIndex(c, row);
      const uint32_t* p = t != nullptr ? image.tilePixels(*t) : nullptr;
      if (p != nullptr && tileWordsEqual(p)) flat[static_cast<size_t>(i) * columns + static_cast<size_t>(c - c0)] = 1;
    }
  });
  if (!looked) return 0;
  int32_t n = 0;
  for (int32_t row = r0; row < r1; ++row)
    for (int32_t c = c0; c < c1; ++c) {
      if (flat[static_cast<size_t>(row - r0) * columns + static_cast<size_t>(c - c0)] == 0) continue;
      STileRec* t = image.tileAtIndex(c, row, false);
      const uint32_t* p = t != nullptr ? image.tilePixels(*t) : nullptr;
      if (p == nullptr) continue;
      // The uniform colour is set before the block is freed, so every pixel of the tile still
      // reads the same value.
      t->uniform = p[0];
      (void)image.decommitTile(*t);  // freeing cannot fail
      ++n;
    }
  return n;
}

}  // namespace pg
