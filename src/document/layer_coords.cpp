// Moving points and rectangles between the document and a layer's image.
#include "document/layer_coords.h"

#include <algorithm>
#include <climits>

#include "document/layer_data.h"
#include "document/paper_parts.h"

namespace pg {

// Any index paperLayer does not resolve gives -1, so the result also works as a check that the
// stroke layer exists.
int32_t CLayerCoords::strokeLayerBlendMode(int32_t strokeLayerIndex) const {
  const CLayerData* layer = paperLayer(doc_, strokeLayerIndex);
  return layer != nullptr ? layer->blendMode : -1;
}

bool CLayerCoords::layerOffset(int32_t index, TPoint& offset) const {
  const CLayerData* layer = paperLayer(doc_, index);
  if (layer == nullptr) return false;
  offset = {layer->offsetX, layer->offsetY};
  return true;
}

bool CLayerCoords::layerToPaperPoint(int32_t index, TPoint& point) const {
  const CLayerData* layer = paperLayer(doc_, index);
  if (layer == nullptr) return false;
  // Widened to 64 bits before subtracting, so an offset near the int32 limits saturates instead of
  // wrapping; with offset (10, 5), layer point (13, 9) becomes document point (3, 4).
  point.X = static_cast<int32_t>(std::clamp<int64_t>(int64_t{point.X} - layer->offsetX, INT32_MIN, INT32_MAX));
  point.Y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{point.Y} - layer->offsetY, INT32_MIN, INT32_MAX));
  return true;
}

bool CLayerCoords::paperToLayerRect(int32_t layerIndex, TRect& rect) const {
  const CLayerData* layer = paperLayer(doc_, layerIndex);
  if (layer == nullptr) return false;
  // The inverse of layerToPaperPoint: every edge moves by the offset and the size is kept, so
  // document rect (0, 0, 4, 4) with offset (10, 5) becomes (10, 5, 14, 9).
  rect = TRect{rect.Left + layer->offsetX, rect.Top + layer->offsetY, rect.Right + layer->offsetX,
               rect.Bottom + layer->offsetY};
  return true;
}

bool CLayerCoords::paperToLayerPointF(int32_t layerIndex, float& x, float& y) const {
  const CLayerData* layer = paperLayer(doc_, layerIndex);
  if (layer == nullptr) return false;
  // The float form, for sub-pixel positions; the offset is added as in paperToLayerRect.
  x += static_cast<float>(layer->offsetX);
  y += static_cast<float>(layer->offsetY);
  return true;
}

}  // namespace pg
