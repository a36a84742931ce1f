// The picture of a layer that is not opaque everywhere, tile by tile.
#include "document/layer_picture_tiles.h"

#include <new>

#include "core/block_image.h"
#include "document/layer_data.h"

namespace pg {

namespace {

// The AND and the OR of the alphas of a committed tile's pixels inside the
// image (the rest of its block is never shown).
void alphaRange(const CBlockVMTC& image, const STileRec& t, uint32_t& all, uint32_t& any) {
  const uint32_t* p = image.tilePixels(t);
  const int32_t w = image.clippedWidth(t), h = image.clippedHeight(t);
  uint32_t a = 0xFFFFFFFFu, o = 0;
  for (int32_t y = 0; y < h; ++y, p += CBlockVMTC::kEdge)
    for (int32_t x = 0; x < w; ++x) {
      a &= p[x];
      o |= p[x];
    }
  all = a >> 24;
  any = o >> 24;
}

}  // namespace

bool CLayerPictureTiles::needed(const CBlockVMTC& layer) {
  if (!layer.notingWrites()) {
    for (int32_t i = 0; i < layer.tileCount(); ++i) {
      const STileRec& t = layer.tileRef(i);
      if (t.committed() || (t.uniform >> 24) != 0xFFu) return true;
    }
    return false;
  }
  if (layer.anyWriteMarked()) return true;
  for (int32_t i = 0; i < layer.tileCount(); ++i) {
    const STileRec& t = layer.tileRef(i);
    if (!t.committed() && (t.uniform >> 24) != 0xFFu) return true;
  }
  return false;
}

std::unique_ptr<CLayerPictureTiles> CLayerPictureTiles::make(const CLayerData& layer, const SComposeSettings& s) {
  if (!layer.hasImage() || !layer.image->isValid()) return nullptr;
  const CBlockVMTC& image = *layer.image;
  std::unique_ptr<CLayerPictureTiles> made;
  try {
    auto tiles = std::make_unique<CBlockVMTC>(image.width(), image.height());
    if (!tiles->isValid() || tiles->tileCount() != image.tileCount()) return nullptr;
    made.reset(new CLayerPictureTiles(std::move(tiles)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  CBlockVMTC& table = *made->tiles_;
  const uint32_t paper = composeBackground(s);
  const bool noting = image.notingWrites();
  // A uniform tile partly see-through composes to one pixel: the last
  // such colour and what it gave.
  TMTC one;
  uint32_t lastUniform = 0, lastComposed = 0;
  bool composedOne = false;
  for (int32_t i = 0; i < image.tileCount(); ++i) {
    const STileRec& from = image.tileRef(i);
    STileRec& to = table.tileRef(i);
    const SRectXYWH piece{image.tileX(from), image.tileY(from), image.clippedWidth(from), image.clippedHeight(from)};
    if (!from.committed()) {
      const uint32_t alpha = from.uniform >> 24;
      if (alpha == 0xFFu) {
        to.uniform = from.uniform;
      } else if (alpha == 0) {
        to.uniform = paper;  // a wholly see-through pixel leaves the paper as it is
      } else {
        if (!composedOne || lastUniform != from.uniform) {
          if (!one.IsAllocated() && !one.Resize(1, 1)) return nullptr;
          if (!composeLonePieceInto(one, TPoint{0, 0}, layer, s, SRectXYWH{piece.X, piece.Y, 1, 1})) return nullptr;
          lastUniform = from.uniform;
          lastComposed = one.getPixel(0, 0);
          composedOne = true;
        }
        to.uniform = lastComposed;
      }
      continue;
    }
    uint32_t all = 0xFFu, any = 0xFFu;
    if (!noting || image.writeMarked(i)) alphaRange(image, from, all, any);
    if (all == 0xFFu) {
      to.block = from.block;  // borrowed: opaque, the picture as it is
      to.uniform = from.uniform;
    } else if (any == 0) {
      to.uniform = paper;
    } else {
      // Partly see-through: composed as a whole composition composes it.
      to.uniform = paper;
      try {
        made->own_.push_back(i);
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
      if (!table.commitTile(to)) {
        made->own_.pop_back();
        return nullptr;
      }
      TVMTC view = table.view(to);
      if (!composeLonePieceInto(view, TPoint{0, 0}, layer, s, piece)) return nullptr;
    }
  }
  return made;
}

CLayerPictureTiles::CLayerPictureTiles(std::unique_ptr<CBlockVMTC> tiles) : tiles_(std::move(tiles)) {}

CLayerPictureTiles::~CLayerPictureTiles() {
  // The table frees the blocks it committed; the others are the layer's,
  // let go before the image frees what it holds.
  for (const int32_t i : own_) (void)tiles_->decommitTile(tiles_->tileRef(i));  // freeing cannot fail
  for (int32_t i = 0; i < tiles_->tileCount(); ++i) tiles_->tileRef(i).block = 0;
}

}  // namespace pg
