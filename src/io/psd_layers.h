#pragma once
// The picture of a PSD file saved without its merged picture, made from its
// RGB layers of 8 or 16 bits a channel: layers of pixels, solid colour fills,
// groups (isolated, or passing through with their opacity and masks),
// clipping groups, every blend key, opacity and fill opacity, user and
// vector masks as stored (density and feather included), hidden layers and
// groups left out. What cannot be drawn as the file describes it (gradient
// and pattern fills and shapes whose rendering the writer did not store,
// adjustment layers, Dissolve, blend-if ranges, layer effects) is named in
// the read's warning, never dropped in silence.
//
// The picture is made a row at a time into the read's bands (or the
// plane): memory follows a row of each open group level and the layers'
// own streams, and the work the layers' extents ask for must be backed by
// the section's bytes before any row is made.
#include <cstddef>
#include <cstdint>

#include "core/chunk_head.h"
#include "core/planes.h"
#include "io/picture_read.h"

namespace pg {

// section: the layer and mask information (after its length). The picture
// is width x height, already checked against the limit.
[[nodiscard]] FileResult compositePsdLayers(const uint8_t* section, size_t size, uint32_t width, uint32_t height,
                                            uint32_t depth, uint32_t mode, TMTC& out, SPictureRead* read);

// The picture of a whole PSD file made from its layers even where it holds
// a merged picture (for comparing the two).
[[nodiscard]] FileResult decodePsdFromLayers(const uint8_t* data, size_t size, TMTC& out, SPictureRead* read);

}  // namespace pg
