// The picture of a layer with see-through uniform tiles over the paper.
#include "document/layer_picture_tiles.h"

#include <new>

#include "core/block_image.h"

namespace pg {

bool CLayerPictureTiles::needed(const CBlockVMTC& layer) {
  for (int32_t i = 0; i < layer.tileCount(); ++i) {
    const STileRec& t = layer.tileRef(i);
    if (!t.committed() && (t.uniform >> 24) == 0) return true;
  }
  return false;
}

std::unique_ptr<CLayerPictureTiles> CLayerPictureTiles::make(const CBlockVMTC& layer, uint32_t paper) {
  if (!layer.isValid()) return nullptr;
  std::unique_ptr<CBlockVMTC> tiles;
  try {
    tiles = std::make_unique<CBlockVMTC>(layer.width(), layer.height());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!tiles->isValid() || tiles->tileCount() != layer.tileCount()) return nullptr;
  for (int32_t i = 0; i < layer.tileCount(); ++i) {
    const STileRec& from = layer.tileRef(i);
    STileRec& to = tiles->tileRef(i);
    to.block = from.block;
    to.uniform = !from.committed() && (from.uniform >> 24) == 0 ? paper : from.uniform;
  }
  return std::unique_ptr<CLayerPictureTiles>(new CLayerPictureTiles(std::move(tiles)));
}

CLayerPictureTiles::CLayerPictureTiles(std::unique_ptr<CBlockVMTC> tiles) : tiles_(std::move(tiles)) {}

CLayerPictureTiles::~CLayerPictureTiles() {
  // The blocks are the layer's: the table lets them go before the image
  // frees what it holds.
  for (int32_t i = 0; i < tiles_->tileCount(); ++i) tiles_->tileRef(i).block = 0;
}

}  // namespace pg
