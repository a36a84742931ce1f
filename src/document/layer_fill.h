#pragma once
// CLayerFill: operations that change the pixels of one layer as a whole or
// within a shape: clear, fills with a colour or the gradient, alpha fill and
// inversion, alpha from a mask, the figures (rectangle, ellipse, polygon),
// erasing and cutting the selection and a new layer from the selection. A
// light object made on the document where it is used:
// CLayerFill(doc).clearLayer(...). Points are document coordinates; figures
// paint with the stroke's colour and settings. `undo` takes the pixel
// snapshot, `record` writes the event.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/rect.h"

namespace pg {

class CDibCore;
class CFillMngr;
class CLayerData;
class IDocEventRecorder;
class TFlowImage;
class TPaper;
class TStroke;

class CLayerFill {
 public:
  explicit CLayerFill(TPaper& doc) : doc_(doc) {}

  [[nodiscard]] bool clearLayer(TFlowImage& flow, int32_t index, bool record);
  [[nodiscard]] bool fillLayerAlpha(TFlowImage& flow, int32_t index, int32_t alpha, bool record);
  [[nodiscard]] bool invertLayerAlpha(TFlowImage& flow, int32_t index, bool record);
  [[nodiscard]] bool layerAlphaFromMask(TFlowImage& flow, int32_t index, int32_t maskIndex, bool record);
  [[nodiscard]] bool layerFigureRect(TFlowImage& flow, int32_t index, TPointF p1, TPointF p2, TStroke& stroke,
                                     bool undo, bool record);
  [[nodiscard]] bool layerFigureEllipse(TFlowImage& flow, int32_t index, TPointF p1, TPointF p2, double angle,
                                        TStroke& stroke, bool record);
  [[nodiscard]] bool layerFigurePolygon(TFlowImage& flow, int32_t index, int32_t count, const TPointF* points,
                                        TStroke& stroke, bool record);
  [[nodiscard]] bool fillLayerColor(TFlowImage& flow, int32_t index, uint32_t colour, TStroke& stroke, bool undo,
                                    bool record);
  [[nodiscard]] bool fillLayerGradient(TFlowImage& flow, int32_t index, TPointF p1, TPointF p2, bool pointsOnly,
                                       TStroke& stroke, bool record);
  // Older-format replay: fills the whole layer with the colour, alpha 255;
  // in the standard mode with the tool stroke's keep-alpha switch on, only
  // the RGB changes. No event and no undo record: the replay snapshots first.
  [[nodiscard]] bool fillLayerOpaque(TFlowImage& flow, int32_t index, uint32_t colour, bool toolKeepsAlpha);
  // Erases the selected area: a fill with the colour through the selection,
  // then each selected pixel's alpha a becomes a x (255 - selection) / 255
  // (layer_erase_selection.cpp). Recorded as one layer edit.
  bool canDeleteSelection() const;
  [[nodiscard]] bool deleteSelection(TFlowImage& flow, int32_t index, uint32_t colour, TStroke& stroke, bool undo,
                                     bool record);
  // Removes the selected part's alpha (the selection must be enabled).
  [[nodiscard]] bool cutSelection(TFlowImage& flow, int32_t index, bool record, int32_t maskIndex);
  bool canLayerFromSelection() const;
  // A copy of the layer holding only the selected part goes above it; unless
  // keep, the part leaves the source (mode 0 or 1, as the cut).
  [[nodiscard]] bool newLayerFromSelection(TFlowImage& flow, int32_t index, int32_t mode, bool keep,
                                           int32_t maskIndex, bool record);

 private:
  [[nodiscard]] bool alphaEdit(TFlowImage& flow, int32_t index, int kind, uint8_t subcode, uint16_t argument,
                               bool record, const std::function<bool(CLayerData&)>& change);
  using SFigureBuilder = std::function<bool(std::unique_ptr<CFillMngr>&, std::function<int32_t(CDibCore&)>&)>;
  [[nodiscard]] bool layerFigure(TFlowImage& flow, int32_t index, bool undo, const SFigureBuilder& build,
                                 const std::function<bool(IDocEventRecorder&)>& write, bool record);
  [[nodiscard]] bool paintRectFigure(TFlowImage& flow, int32_t index, TPointF p1, TPointF p2, TStroke& stroke,
                                     bool undo, bool record, const std::function<bool(IDocEventRecorder&)>& write);

  TPaper& doc_;
};

}  // namespace pg
