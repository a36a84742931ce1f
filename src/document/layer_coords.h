#pragma once
// Between document and layer coordinates: a layer's image lies at its offset
// on the document, so a point or rectangle moves by that offset on the way
// in and back on the way out. A light object made where it is used:
// CLayerCoords(doc).layerOffset(index, offset).
#include <cstdint>

#include "core/rect.h"

namespace pg {

class TPaper;

class CLayerCoords {
 public:
  explicit CLayerCoords(const TPaper& doc) : doc_(doc) {}

  // The blend mode of the layer a stroke paints on; -1 for no such layer.
  int32_t strokeLayerBlendMode(int32_t strokeLayerIndex) const;
  [[nodiscard]] bool layerOffset(int32_t index, TPoint& offset) const;
  // Layer image point to document point (minus the layer's offset).
  [[nodiscard]] bool layerToPaperPoint(int32_t index, TPoint& point) const;
  // Document to layer pixel coordinates (plus the layer's offset).
  [[nodiscard]] bool paperToLayerRect(int32_t layerIndex, TRect& rect) const;
  [[nodiscard]] bool paperToLayerPointF(int32_t layerIndex, float& x, float& y) const;

 private:
  const TPaper& doc_;
};

}  // namespace pg
