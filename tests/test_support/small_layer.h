#pragma once
// A layer whose image is smaller than the picture and lies inside it, as a
// file may bring one: a white image of the size given at the point given.
#include <cstdint>
#include <memory>

#include "core/block_image.h"
#include "document/layer_data.h"

namespace pg::testing {

inline void giveLayerASmallImage(CLayerData& layer, int32_t width, int32_t height, int32_t x, int32_t y) {
  auto image = std::make_unique<CBlockVMTC>(width, height);
  image->fill(0xFFFFFFFFu);
  layer.image = std::move(image);
  layer.offsetX = -x;
  layer.offsetY = -y;
}

}  // namespace pg::testing
