#pragma once
// The picture of a PSD file saved without its merged picture, made from its
// RGB layers of 8 or 16 bits a channel (16 rounded to 8), combined bottom to
// top with their opacity, transparency and user masks and in the layer mode
// that blends as their blend key does (Normal for a key without one); a
// clipped layer blends into the layer it is clipped to, within that layer's
// alpha. Hidden layers are left out. Files of other modes or depths, and
// layers stored compressed other than raw or PackBits, are not combined
// (code 12, the caller names the reason).
#include <cstddef>
#include <cstdint>

#include "core/chunk_head.h"
#include "core/planes.h"

namespace pg {

// section: the layer and mask information (after its length). The picture
// is width x height, already checked against the limit.
[[nodiscard]] FileResult compositePsdLayers(const uint8_t* section, size_t size, uint32_t width, uint32_t height,
                                            uint32_t depth, uint32_t mode, TMTC& out);

}  // namespace pg
