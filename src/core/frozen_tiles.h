#pragma once
// CFrozenTiles: a tiled image's pixels as they were at one moment, sharing
// the image's memory until the image writes it. Made for a picture recorded
// whole (an opened file's first layer): the recording keeps the picture's
// bytes for as long as the document lives, and a copy would double what a
// large picture costs.
//
// Freezing moves the chunks that hold the image's tiles into a file in
// memory of its own (CTilePool::shareChunkWithFile): the tiles keep their
// addresses and go on being read and written as before, and a tile's page
// is copied by the system at its first write, so the file keeps what the
// image held. Readers of the frozen image read the file; tiles that were
// uniform keep their colour in the frozen tile table. Nothing of the
// image's writers changes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/block_image.h"

namespace pg {

class CFrozenTiles {
 public:
  // The image's pixels as they are now; null when the memory file or the
  // mappings cannot be had (the caller copies instead) or the image is not
  // valid.
  [[nodiscard]] static std::shared_ptr<const CFrozenTiles> freeze(const CBlockVMTC& image);
  ~CFrozenTiles();
  CFrozenTiles(const CFrozenTiles&) = delete;
  CFrozenTiles& operator=(const CFrozenTiles&) = delete;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // As CBlockVMTC::copyRowBytes: bytes at .. at + count - 1 of the rows laid
  // one after another, top-down, 4 bytes a pixel. False when the file could
  // not be read (into is then undefined).
  [[nodiscard]] bool copyRowBytes(uint64_t at, uint32_t count, uint8_t* into) const;
  // Bytes at .. at + count - 1 come from uniform tiles of one colour alone:
  // pattern then holds their first four bytes (the colour turned by at % 4).
  [[nodiscard]] bool repeats(uint64_t at, uint32_t count, uint8_t (&pattern)[4]) const;
  // The bytes the memory file holds (the committed tiles at freezing, whole
  // chunks of them), shared with the image until it writes them.
  uint64_t fileBytes() const;

 private:
  CFrozenTiles() = default;
  // The tile row's committed tiles read into band_.
  [[nodiscard]] bool loadBand(int32_t tileRow) const;

  int fd_ = -1;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t columns_ = 0;
  std::vector<STileRec> tiles_;
  // Per pool chunk: its offset in the file, -1 for a chunk of no tile here.
  std::vector<int64_t> chunkOffset_;
  // One tile row read from the file at a time: readers go through the rows
  // in order.
  mutable std::mutex bandLock_;
  mutable std::vector<uint8_t> band_;
  mutable int32_t bandRow_ = -1;
};

}  // namespace pg
