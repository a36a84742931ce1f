#pragma once
// A picture file read into a tiled image (32-pixel tiles, as a layer holds
// them): the decoders that make their rows in order hand them over a band of
// one tile row at a time, and each band's tiles of one colour turn uniform at
// once, so a large flat picture never costs its full size. A picture the
// decoder can only make whole (a PSD built from its layers, an interlaced
// PNG, a JPEG to be turned, the rarer BMP forms) moves into the tiles a band at a time and gives each
// band's rows back as it goes; the tiles are the same either way.
#include <cstdint>
#include <memory>
#include <string>

#include "core/block_image.h"
#include "core/chunk_head.h"
#include "io/picture_read.h"

namespace pg {

// The picture of a file by its extension, as loadImageFile reads it (the same
// codes and notes), in tiles.
[[nodiscard]] std::unique_ptr<CBlockVMTC> loadImageTiles(const std::string& path, int32_t& dpi, FileResult& code,
                                                         SPictureRead& read);
// A plane moved into tiles a band at a time, its rows given back as they go
// (the plane is empty afterwards); none without the memory.
[[nodiscard]] std::unique_ptr<CBlockVMTC> tilesFromPlane(TMTC& plane);

// Bands taken into a tiled image, each band's tiles of one colour made
// uniform at once (a tile cut by the image's edge too). The reader of a
// recorded picture uses it as the decoders do.
class CTileBands final : public IPictureBands {
 public:
  [[nodiscard]] bool start(int32_t width, int32_t height) override;
  [[nodiscard]] bool take(const TMTC& band, int32_t y, int32_t count) override;
  // The image, once started; null before.
  std::unique_ptr<CBlockVMTC> image;
};

}  // namespace pg
