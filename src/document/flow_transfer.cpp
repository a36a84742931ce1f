// Pixels between a document's layers and the planes painting works on.
#include "document/flow_transfer.h"

#include <algorithm>

#include "core/block_image.h"
#include "core/plane_copy_plan.h"
#include "core/plane_ops.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper_parts.h"

namespace pg {

bool CFlowTransfer::mergeFlowImage(int32_t layerIndex, const TMTC& plane, uint32_t opacity, const SRectXYWH& rect,
                            TPoint point) {
  // The copy runs only when the index names a layer with an image and the plane is ready; opacity
  // above 255 is passed as 255, and the answer is the copy's own.
  CLayerData* layer = paperLayer(doc_, layerIndex);
  return layer != nullptr && layer->hasImage() && isPlaneReady(&plane) &&
         layer->image->copyFromPlaneRect(plane, point, std::min(opacity, 255u), rect);
}

bool CFlowTransfer::mergeFlowLayerRect(int32_t layerIndex, const TMTC& plane, uint32_t opacity, int32_t x, int32_t y) {
  // The rectangle is the whole plane from its origin; (x, y) is where its top-left pixel lands in
  // the layer.
  return mergeFlowImage(layerIndex, plane, opacity, SRectXYWH{0, 0, plane.Width, plane.Height}, TPoint{x, y});
}

bool CFlowTransfer::loadLayerRect(TMTC& plane, int32_t layerIndex, bool skipTransparent, uint32_t opacity,
                           const SRectXYWH& rect, TPoint point) {
  CLayerData* layer = paperLayer(doc_, layerIndex);
  return layer != nullptr && layer->hasImage() && isPlaneReady(&plane) &&
         layer->image->copyToPlaneRect(plane, point, skipTransparent, std::min(opacity, 255u), rect);
}

bool CFlowTransfer::loadLayerAt(TMTC& plane, int32_t layerIndex, bool skipTransparent, uint32_t opacity, int32_t x,
                         int32_t y) {
  const CLayerData* layer = paperLayer(doc_, layerIndex);
  if (layer == nullptr) return false;
  // The whole layer image goes into the plane with its top-left at (x, y); loadLayerRect looks the
  // layer up again and also checks that it has an image.
  return loadLayerRect(plane, layerIndex, skipTransparent, opacity,
                       SRectXYWH{0, 0, layer->imageWidth(), layer->imageHeight()}, TPoint{x, y});
}

namespace {

void clearCoverageRect(TFlowImage& flow, const TRect& r) {
  TRect c = r;
  // c is clipped to the coverage plane first; when the clip answers false nothing is filled.
  if (flow.coverage.IsAllocated() && flow.coverage.clipRect(c)) fillRectBytes(flow.coverage, rectToXYWH(c), 0);
}

}  // namespace

CLayerData* CFlowTransfer::flowRectLayer(TFlowImage& flow, int32_t layerIndex, TRect& rect) {
  CLayerData* layer = paperLayer(doc_, layerIndex);
  // rect is clipped in place to the pixel plane, so every caller goes on with the clipped
  // rectangle.
  if (layer == nullptr || !layer->hasImage() || !flow.pixels.IsAllocated() || !flow.pixels.clipRect(rect)) return nullptr;
  return layer;
}

bool CFlowTransfer::syncFlowRect(TFlowImage& flow, int32_t layerIndex, bool commit, const TRect& rect) {
  TRect r = rect;
  CLayerData* layer = flowRectLayer(flow, layerIndex, r);
  if (layer == nullptr) return false;
  bool ok = true;
  if (commit) {
    // Tiles a stroke left unloaded are copied from the loaded layer first; otherwise the commit
    // would write their stale contents into the layer.
    flow.ensureLoaded(r);
    ok = layer->image->copyFromPlaneRect(flow.pixels, TPoint{r.Left, r.Top}, 255, rectToXYWH(r));
    layer->image->compact();
  } else {
    flow.reloadRect(*layer->image, r);
    // After the read-back the planes hold the layer again, so the flow is marked usable.
    flow.valid = true;
  }
  // The coverage is cleared on both paths, even when the commit's copy failed.
  clearCoverageRect(flow, r);
  return ok;
}

bool CFlowTransfer::planFlowRect(TFlowImage& flow, int32_t layerIndex, const TRect& rect, CPlaneCopyPlan& plan) {
  TRect r = rect;
  CLayerData* layer = flowRectLayer(flow, layerIndex, r);
  if (layer != nullptr) flow.ensureLoaded(r);
  // With no layer or nothing left after clipping there is nothing to plan, and the answer is true;
  // otherwise the plan is prepared against pixels whose tiles are already loaded.
  return layer == nullptr || plan.prepare(*layer->image, flow.pixels, TPoint{r.Left, r.Top}, rectToXYWH(r));
}

bool CFlowTransfer::syncPlannedFlowRect(TFlowImage& flow, int32_t layerIndex, const TRect& rect,
                                        CPlaneCopyPlan& plan) {
  TRect r = rect;
  CLayerData* layer = flowRectLayer(flow, layerIndex, r);
  if (layer == nullptr) return false;
  flow.ensureLoaded(r);
  // The pixels are written through the plan prepared by planFlowRect; r here only drives loading
  // and the coverage clear, and compact runs even when the write fails.
  const bool ok = plan.write(flow.pixels);
  layer->image->compact();
  clearCoverageRect(flow, r);
  return ok;
}

bool CFlowTransfer::resetFlowImage(TFlowImage& flow, int32_t layerIndex, bool commit) {
  CLayerData* layer = paperLayer(doc_, layerIndex);
  if (layer == nullptr || !layer->hasImage() || !flow.pixels.IsAllocated()) return false;
  // Read back: the tiles come from the layer when asked, the coverage cleared.
  if (!commit) return flow.loadLayerByTile(layerIndex, *layer->image, layer->id);
  // Every pixel is read: its tile must be as a whole load left it.
  flow.ensureAll();
  // Every tile is loaded now, so the whole plane from (0, 0) is written into the layer.
  const bool ok = layer->image->copyFromPlaneRect(flow.pixels, TPoint{0, 0}, 255,
                                                  SRectXYWH{0, 0, flow.pixels.Width, flow.pixels.Height});
  if (flow.coverage.IsAllocated()) flow.clearCoverage();
  return ok;
}

}  // namespace pg
