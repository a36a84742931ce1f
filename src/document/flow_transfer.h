#pragma once
// CFlowTransfer: pixels between a document's layers and the planes painting
// works on (the window's flow image, a decoded picture, a filter's result).
// A light object made where it is used, on the document; it reads and
// writes the layers through the document's layer list.
#include <cstdint>

#include "core/planes.h"
#include "core/rect.h"

namespace pg {

class CLayerData;
class CPlaneCopyPlan;
class TFlowImage;
class TPaper;

class CFlowTransfer {
 public:
  explicit CFlowTransfer(TPaper& doc) : doc_(doc) {}

  // rect of the plane into the layer at point (layer coordinates), at the
  // opacity (above 255: 255). False without such a layer or plane.
  [[nodiscard]] bool mergeFlowImage(int32_t layerIndex, const TMTC& plane, uint32_t opacity, const SRectXYWH& rect,
                                    TPoint point);
  // The whole plane into the layer at (x, y).
  [[nodiscard]] bool mergeFlowLayerRect(int32_t layerIndex, const TMTC& plane, uint32_t opacity, int32_t x, int32_t y);
  // rect of the layer into the plane at point; skipTransparent leaves the
  // plane where the layer is clear.
  [[nodiscard]] bool loadLayerRect(TMTC& plane, int32_t layerIndex, bool skipTransparent, uint32_t opacity,
                                   const SRectXYWH& rect, TPoint point);
  // The whole layer into the plane at (x, y).
  [[nodiscard]] bool loadLayerAt(TMTC& plane, int32_t layerIndex, bool skipTransparent, uint32_t opacity, int32_t x,
                                 int32_t y);
  // A rectangle of the flow (layer coordinates) and the layer made equal:
  // commit writes the flow into the layer, else the layer is read back into
  // the flow; the flow's coverage there is cleared.
  [[nodiscard]] bool syncFlowRect(TFlowImage& flow, int32_t layerIndex, bool commit, const TRect& rect);
  // Writing a finished flow's rectangle into the layer in two steps, for a
  // rectangle far larger than what changes in tile memory: the first
  // commits only the tiles the write needs (see CPlaneCopyPlan), False (the
  // layer as it was) when memory is short; the second is syncFlowRect's
  // commit through that plan, the flow unchanged in between.
  [[nodiscard]] bool planFlowRect(TFlowImage& flow, int32_t layerIndex, const TRect& rect, CPlaneCopyPlan& plan);
  [[nodiscard]] bool syncPlannedFlowRect(TFlowImage& flow, int32_t layerIndex, const TRect& rect,
                                         CPlaneCopyPlan& plan);
  // syncFlowRect over the whole flow. Reading back notes the layer the flow
  // now holds, its tiles copied as strokes or whole loads ask for them
  // (TFlowImage::loadLayerByTile): after a filter or a fill over the largest
  // layer, no whole copy that no one may read.
  [[nodiscard]] bool resetFlowImage(TFlowImage& flow, int32_t layerIndex, bool commit);

 private:
  // The layer with an image, rect clipped to the flow; nullptr when either is missing.
  CLayerData* flowRectLayer(TFlowImage& flow, int32_t layerIndex, TRect& rect);

  TPaper& doc_;
};

}  // namespace pg
