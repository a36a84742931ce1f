#pragma once
// The document the colour-range benchmarks select over: a new square
// document whose one layer holds opaque colour noise around mid grey (each
// channel from 0x40 to 0xBF), the same for the same side.
#include <cstdint>

#include "core/block_image.h"
#include "document/doc_setup.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"

namespace pg::bench {

[[nodiscard]] inline bool newColourNoiseDocument(TPaper& doc, TFlowImage& flow, int32_t side) {
  TMTC noise;
  if (!CDocSetup(doc).newDocument("x", &flow, false, false, 72, side, side) || !noise.Resize(side, side))
    return false;
  uint32_t random = 777;
  for (int32_t y = 0; y < side; ++y) {
    uint32_t* row = noise.pixelAt(0, y);
    for (int32_t px = 0; px < side; ++px) {
      random = random * 1664525u + 1013904223u;
      row[px] = 0xFF000000u | (((random >> 8) & 0x7F7F7Fu) + 0x404040u);
    }
  }
  return doc.getLayer(0)->image->copyFromPlane(noise, 0, 0, 255);
}

}  // namespace pg::bench
