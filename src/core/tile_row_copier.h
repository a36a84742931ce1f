#pragma once
// CTileRowCopier: a tiled image's rows copied out in order (top-down, 4 bytes
// a pixel, as CBlockVMTC::copyRowBytes gives them) a row of tiles at a time.
// The rows of one row of tiles are put together in a band first, each tile
// read whole and in order, and the band then copied on: copying a pixel row
// at a time instead reads a line or two of every tile of the row at each
// step, a cache miss each, and took a photo's 48 MB longer than its decode.
#include <cstdint>
#include <vector>

#include "core/block_image.h"

namespace pg {

class CTileRowCopier {
 public:
  // The image outlives the copier and is not written while it copies.
  explicit CTileRowCopier(const CBlockVMTC& image) : image_(image) {}

  // Bytes at .. at + count - 1 of the rows laid one after another, as
  // CBlockVMTC::copyRowBytes (which it falls back on without the band's
  // memory); the range lies inside the image's rows.
  void copyRowBytes(uint64_t at, uint32_t count, uint8_t* into);

 private:
  // The rows of tile row `tileRow` into band_; false without the memory.
  [[nodiscard]] bool loadBand(int32_t tileRow);

  const CBlockVMTC& image_;
  std::vector<uint32_t> band_;
  int32_t bandRow_ = -1;
};

}  // namespace pg
