#pragma once
// CLayerPictureTiles: the picture of a document whose only layer is the
// picture (TPaper::pictureInLayer) where some of that layer's tiles are
// uniform and wholly see-through: those show the paper, every other pixel
// of the layer is opaque and shows as it is. A tile table of the layer's
// size whose committed tiles are the layer's own blocks, borrowed (never
// written, never freed here), and whose see-through uniform tiles hold the
// paper's pixel instead: a reader of tiles reads it as it reads an opaque
// layer, and the picture needs neither a composite nor a copy. Made for
// one read (CPictureReader) and let go after it: it lives no longer than
// the call that reads it, so a tile the layer frees later is never read
// through it.
#include <cstdint>
#include <memory>

namespace pg {

class CBlockVMTC;

class CLayerPictureTiles {
 public:
  // Whether any uniform tile of layer is wholly see-through (alpha 0), so
  // that the layer read as the picture needs this table.
  [[nodiscard]] static bool needed(const CBlockVMTC& layer);
  // The table for layer over a paper whose composed pixel is paper (alpha
  // 255); null without the memory for it.
  [[nodiscard]] static std::unique_ptr<CLayerPictureTiles> make(const CBlockVMTC& layer, uint32_t paper);
  ~CLayerPictureTiles();
  CLayerPictureTiles(const CLayerPictureTiles&) = delete;
  CLayerPictureTiles& operator=(const CLayerPictureTiles&) = delete;

  const CBlockVMTC& tiles() const { return *tiles_; }

 private:
  explicit CLayerPictureTiles(std::unique_ptr<CBlockVMTC> tiles);
  std::unique_ptr<CBlockVMTC> tiles_;
};

}  // namespace pg
