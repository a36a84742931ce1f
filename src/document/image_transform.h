#pragma once
// The transforms of layers and of the whole image: mirror, flip, invert and
// half turn in place, quarter and free turns, scaling, canvas size, crop and
// image size, each recorded and kept for undo through the document's edit
// protocol (CDocEdit). The whole-image operations build the new layer list
// beside the old one, which the undo keeps. A light object made where it is
// used on the document it changes: CImageTransform(doc).rotateImage90(flow,
// true, true).
#include <cstdint>
#include <functional>
#include <memory>

#include "core/rect.h"
#include "core/transform_codes.h"

namespace pg {

class CDocEdit;
class CLayerData;
class CLayerMngr;
class CMaskData;
class CMaskMngr;
class IDocEventRecorder;
class TFlowImage;
class TPaper;

class CImageTransform {
 public:
  explicit CImageTransform(TPaper& doc) : doc_(doc) {}

  // In-place commands by transform code (core/transform_codes.h): mirror,
  // flip, invert colours, half turn on one layer; the ...All codes the same
  // on every (or every visible) layer. beforeSwap, when given, runs once the
  // layer's new image is built and just before it takes the old one's
  // place: a caller keeping its own undo stores it there, so that a stop
  // while the image is built leaves no undo step behind.
  [[nodiscard]] bool layerCommand(TFlowImage& flow, int32_t index, bool record, int code,
                                  const std::function<void()>& beforeSwap = nullptr);
  [[nodiscard]] bool mirrorLayer(TFlowImage& flow, int32_t index, bool record) { return layerCommand(flow, index, record, kTransformMirror); }
  [[nodiscard]] bool flipLayer(TFlowImage& flow, int32_t index, bool record) { return layerCommand(flow, index, record, kTransformFlip); }
  [[nodiscard]] bool invertLayer(TFlowImage& flow, int32_t index, bool record) { return layerCommand(flow, index, record, kTransformInvert); }
  [[nodiscard]] bool halfTurnLayer(TFlowImage& flow, int32_t index, bool record) { return layerCommand(flow, index, record, kTransformRotate180); }
  // The command inside the selection's bounds, merged back through the
  // mask (the alpha too with blendAlpha); without an enabled selection the
  // whole layer.
  [[nodiscard]] bool layerFilterCommand(TFlowImage& flow, int32_t index, bool record, bool blendAlpha, int code,
                          int32_t maskIndex);
  [[nodiscard]] bool transformVisibleInPlace(TFlowImage& flow, int code, bool record);
  [[nodiscard]] bool transformAllInPlace(TFlowImage& flow, int code, bool record);
  // A quarter turn of one layer about the document's centre.
  [[nodiscard]] bool rotateLayer90(TFlowImage& flow, int32_t index, bool record, bool clockwise);
  // A turn of one layer by an angle in degrees about the document's centre
  // (bilinear); the new image covers the turned layer and the document.
  [[nodiscard]] bool rotateLayer(TFlowImage& flow, int32_t index, bool record, float degrees);
  // One layer's image resampled to w x h (1 .. 20,000), its offset scaled.
  [[nodiscard]] bool scaleLayer(TFlowImage& flow, int32_t index, bool record, int32_t w, int32_t h);
  // A quarter turn of the whole image: every layer, and the document's
  // width and height exchanged.
  [[nodiscard]] bool rotateImage90(TFlowImage& flow, bool clockwise, bool record);
  // The whole-image operations: the new layer list is built beside the old
  // one, which the undo keeps. Sizes are 1 .. 10,000; anchors 0..8 (a
  // 3 x 3 grid counted down each column); methods 1 (box) and 2.
  [[nodiscard]] bool resizeCanvas(TFlowImage& flow, int32_t w, int32_t h, int32_t anchor, bool record);
  [[nodiscard]] bool cropToRect(TFlowImage& flow, const TRect& rect, bool record);
  [[nodiscard]] bool scaleImage(TFlowImage& flow, int32_t w, int32_t h, int32_t method, bool record);
  // The layers rescaled to a new canvas as scaleImage does; the masks keep
  // their size and place.
  [[nodiscard]] bool zoomLayers(TFlowImage& flow, int32_t w, int32_t h, int32_t method, bool record);
  // Builds every turned layer, then (when beforeChange agrees) puts them in
  // place and exchanges the document's width and height. The undo of a
  // quarter turn of the image turns it back through this too. Given
  // stopped, the building asks whether to stop between spans of rows; a
  // yes leaves the document as it was and sets *stopped.
  [[nodiscard]] bool turnImage90(bool clockwise, const std::function<bool()>& beforeChange, bool* stopped = nullptr);

 private:
  [[nodiscard]] bool transformLayersInPlace(TFlowImage& flow, int code, bool visibleOnly, bool record);
  [[nodiscard]] std::unique_ptr<CLayerData> turnedLayer(const CLayerData& layer, bool clockwise, SSize docSize,
                                                        bool* stopped = nullptr) const;
  [[nodiscard]] std::unique_ptr<CMaskData> turnedMask(const CMaskData& mask, bool clockwise, SSize docSize) const;
  // The new layer list made layer by layer beside the old one; null when
  // memory ran short or (given stopped) a stop was asked between layers.
  [[nodiscard]] std::unique_ptr<CLayerMngr> buildLayerList(
      SSize docSize, const std::function<std::unique_ptr<CLayerData>(const CLayerData&)>& make,
      bool* stopped = nullptr) const;
  [[nodiscard]] bool replaceLayerList(CDocEdit& edit, int kind, std::unique_ptr<CLayerMngr> list,
                        std::unique_ptr<CMaskMngr> maskList, TPoint maskShift);
  [[nodiscard]] bool reframeInPlace(CDocEdit& edit, SSize newSize,
                      const std::function<std::unique_ptr<CLayerData>(const CLayerData&)>& make, TPoint maskShift);
  [[nodiscard]] bool rescaleImage(SSize newSize, int32_t method, bool withMasks, bool record);
  [[nodiscard]] bool reframeCanvas(SSize newSize, TPoint shift, int kind, const std::function<bool(IDocEventRecorder&)>& write,
                     bool record);

  TPaper& doc_;
};

}  // namespace pg
