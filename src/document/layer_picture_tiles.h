#pragma once
// CLayerPictureTiles: the picture of a document whose only layer is the
// picture (TPaper::pictureInLayer) where some of that layer's tiles are not
// opaque: a tile table of the layer's size that a reader of tiles reads as
// it reads an opaque layer, needing neither a composite nor a copy.
//
// The layer is the picture while its pixels are opaque but for uniform
// tiles wholly see-through (a whole check finds it so, and the composition
// of each change checks the tiles it changed). Between the two, whatever
// writes asks for a tile's memory first (and asking for a pixel's address
// commits a see-through tile even to read it); the layer's image notes
// those tiles (CBlockImage::noteWrites) from the check on. The table then
// holds, tile by tile:
//   - a uniform opaque tile as it is; a uniform see-through one as the
//     paper's pixel; any other uniform tile composed over the paper;
//   - a committed tile as the layer's own block, borrowed (never written,
//     never freed here), unless it was marked: then the layer's block where
//     its pixels are opaque, the paper where they are all see-through, and
//     otherwise the tile composed over the paper, exactly as a whole
//     composition composes it, in a block of the table's own.
// An image that notes nothing (put in the layer's place since the check)
// has every committed tile looked at so. Made for one read
// (CPictureReader) and let go after it: it lives no longer than the call
// that reads it, so a tile the layer frees later is never read through it.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/paper_compose.h"

namespace pg {

class CBlockVMTC;
class CLayerData;

class CLayerPictureTiles {
 public:
  // Whether the layer read as the picture needs this table: a tile of it
  // is uniform and not opaque, or may hold pixels the check did not see (a
  // marked tile, or an image that notes nothing).
  [[nodiscard]] static bool needed(const CBlockVMTC& layer);
  // The table for layer composed as s says (over the paper, standard
  // mode); null without the memory for it.
  [[nodiscard]] static std::unique_ptr<CLayerPictureTiles> make(const CLayerData& layer, const SComposeSettings& s);
  ~CLayerPictureTiles();
  CLayerPictureTiles(const CLayerPictureTiles&) = delete;
  CLayerPictureTiles& operator=(const CLayerPictureTiles&) = delete;

  const CBlockVMTC& tiles() const { return *tiles_; }

 private:
  explicit CLayerPictureTiles(std::unique_ptr<CBlockVMTC> tiles);
  std::unique_ptr<CBlockVMTC> tiles_;
  std::vector<int32_t> own_;  // the tiles whose blocks the table committed itself
};

}  // namespace pg
