#pragma once
// The picture of a PSD file saved without its merged picture, made from its
// layers: 8-bit RGB layers with Normal blending, combined bottom to top with
// their opacity and transparency; hidden layers are left out. Files of
// other modes, depths or blend modes are not combined (code 12, the caller
// names the reason).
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
