// Operations that change the pixels of one layer as a whole or within a
// shape: clear, fills with a colour or the gradient, alpha fill and
// inversion, alpha from a mask, the figures (rectangle, ellipse, polygon),
// cutting the selection and a new layer from the selection.
#include "document/layer_fill.h"

#include <algorithm>
#include <cmath>

#include "brush/plot_callbacks.h"
#include "brush/shape_fillers.h"
#include "brush/stroke_settings.h"
#include "core/blend_arith.h"
#include "core/block_image.h"
#include "core/plane_copy_plan.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/flow_transfer.h"
#include "document/gradient_in_use.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_edit.h"
#include "document/paper_ops.h"
#include "document/tool_window_link.h"
#include "document/undo_apply.h"

namespace pg {

namespace {

enum : uint8_t { kLayerClear = 2, kLayerCut = 9, kLayerAlphaFill = 24, kLayerAlphaInvert = 25 };
enum : uint8_t { kEditColor = 0, kEditRect = 1, kEditGradient = 2, kEditEllipse = 6 };
enum : uint8_t { kMaskNewLayer = 11, kMaskAlphaToLayer = 21, kMaskNewLayerEx = 24 };

uint16_t u16(int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); }

// The part of the layer image the mask covers (or all of it).
TRect maskedRect(const CLayerData& layer, const CMaskData& mask, bool wholeLayer) {
  TRect r{0, 0, layer.imageWidth(), layer.imageHeight()};
  if (wholeLayer) return r;
  TRect b{};
  if (!mask.getBounds(b)) return TRect{};
  TRect m{b.Left + layer.offsetX, b.Top + layer.offsetY, b.Right + layer.offsetX, b.Bottom + layer.offsetY};
  return intersectRect(r, m) ? r : TRect{};
}

// Over the part of the layer the mask covers (the rest of the layer as
// well for keep): a := the new alpha for the mask value m. Its tiles are
// committed first: false (the layer as it was) when memory is short.
template <class F>
[[nodiscard]] bool mapAlphaByMask(CLayerData& layer, const CMaskData& mask, bool wholeLayer, F f) {
  CBlockVMTC& img = *layer.image;
  const TRect r = maskedRect(layer, mask, wholeLayer);
  if (r.Right <= r.Left || r.Bottom <= r.Top) return true;
  if (!img.commitRect(rectToXYWH(r))) return false;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    for (int32_t x = r.Left; x < r.Right; ++x) {
      const int32_t v = mask.valueAtPaper(x - layer.offsetX, y - layer.offsetY);
      const uint32_t m = v < 0 ? 0 : static_cast<uint32_t>(v);
      const uint32_t p = img.getPixel(x, y);
      const uint32_t a = f(pixelAlpha(p), m);
      if (a != pixelAlpha(p)) (void)img.setPixel(x, y, (p & 0x00FFFFFFu) | (a << 24));  // committed above
    }
  }
  img.compact();
  return true;
}

// The selected part's alpha removed: m = 255 clears, m = 0 keeps; mode 0
// takes the selection as coverage of what is left, mode 1 scales.
[[nodiscard]] bool clearSelectedAlpha(CLayerData& layer, const CMaskData& mask, int32_t mode) {
  if (!layer.image || !mask.hasImage() || (mode != 0 && mode != 1)) return true;
  return mapAlphaByMask(layer, mask, false, [mode](uint32_t a, uint32_t m) -> uint32_t {
    if (m >= 255) return 0;
    if (m == 0) return a;
    if (mode == 1) return (255 - m) * a / 255;
    if (a == 255) return 255 - m;
    return (255 - m) * a * 255 / (65025 - m * a);
  });
}

// Alpha kept only where selected: a := a x m / 255, 0 outside the mask.
[[nodiscard]] bool keepSelectedAlpha(CLayerData& layer, const CMaskData& mask) {
  if (!layer.image) return true;
  if (!mask.hasImage()) return layer.image->fillAlphaAll(0);  // uniform: takes no memory
  return mapAlphaByMask(layer, mask, true, [](uint32_t a, uint32_t m) { return productAt(a, m); });
}

}  // namespace

// ---- whole-layer pixel operations --------------------------------------------------

bool CLayerFill::clearLayer(TFlowImage& flow, int32_t index, bool record) {
  CDocEdit edit(doc_, record);
  CLayerData* layer = doc_.getLayer(index);
  if (!edit.gate(layer != nullptr && layer->image)) return false;
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(
            r, [&](IDocEventRecorder& e) { return e.recordLayerCommand(index, u16(index), kLayerClear); });
      }))
    return false;
  edit.undoBefore([&](TPaper& d) { return d.storeUndo(index, kUndoClear); });
  // Filling a whole layer with one value makes every tile uniform: no tile
  // memory is taken, so neither fill can fail.
  (void)layer->image->fillModeNeutralAll(layer->blendMode);
  (void)layer->image->fillAlphaAll(doc_.isStandardMode() ? 0 : 255);
  layer->image->compact();
  edit.changed();
  doc_.markModified(true);
  (void)CFlowTransfer(doc_).resetFlowImage(flow, index, false);  // a flow that fails stays invalid and reloads
  CDocCompose(doc_).redraw(true);
  layer->fillThumbnail(doc_.isStandardMode());
  return true;
}

bool CLayerFill::alphaEdit(TFlowImage& flow, int32_t index, int kind, uint8_t subcode, uint16_t argument, bool record,
                           const std::function<bool(CLayerData&)>& change) {
  CDocEdit edit(doc_, record);
  CLayerData* layer = doc_.getLayer(index);
  if (!edit.gate(layer != nullptr && layer->image)) return false;
  // The edit works on the layer's tiles alone: a flow image is only kept
  // following the layer, never made for it.
  doc_.refreshFlowImage(flow, index, false);
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          return subcode == kMaskAlphaToLayer ? e.recordMaskCommand(index, argument, subcode)
                                              : e.recordLayerCommand(index, argument, subcode);
        });
      }))
    return false;
  edit.undoBefore([&](TPaper& d) { return d.storeLayerUndo(*layer, kind); });
  layer->image->clearCommitFailed();
  if (!change(*layer) || layer->image->commitFailed()) {
    doc_.showOutOfMemoryMessage();
    return false;
  }
  edit.changed();
  doc_.markModified(true);
  doc_.refreshFlowImage(flow, index, true);
  doc_.repaintLayer(index);
  return true;
}

bool CLayerFill::fillLayerAlpha(TFlowImage& flow, int32_t index, int32_t alpha, bool record) {
  if (alpha < 0 || alpha > 255) return false;
  return alphaEdit(flow, index, kUndoAlphaReplaced, kLayerAlphaFill, u16(alpha), record, [&](CLayerData& l) {
    return l.image->fillAlphaAll(static_cast<uint32_t>(alpha));
  });
}

bool CLayerFill::invertLayerAlpha(TFlowImage& flow, int32_t index, bool record) {
  return alphaEdit(flow, index, kUndoInvertAlpha, kLayerAlphaInvert, 0, record,
                   [](CLayerData& l) { return l.image->xorAll(0xFF000000u); });
}

bool CLayerFill::layerAlphaFromMask(TFlowImage& flow, int32_t index, int32_t maskIndex, bool record) {
  maskIndex = doc_.maskIndexOr(maskIndex);
  const CMaskData* mask = doc_.masks() ? doc_.masks()->getMask(maskIndex) : nullptr;
  if (mask == nullptr) return false;
  return alphaEdit(flow, index, kUndoAlphaReplaced, kMaskAlphaToLayer, u16(maskIndex), record,
                   [&](CLayerData& l) { return mask->writeToLayerAlpha(l); });
}

bool CLayerFill::cutSelection(TFlowImage& flow, int32_t index, bool record, int32_t maskIndex) {
  maskIndex = doc_.maskIndexOr(maskIndex);
  const CMaskData* mask = doc_.masks() ? doc_.masks()->getMask(maskIndex) : nullptr;
  if (!CMaskData::hasImage(mask) || !doc_.selectionEnabled()) return false;
  CWaitCursor wait(doc_.ownerWindow());
  const bool ok = alphaEdit(flow, index, kUndoAlphaReplaced, kLayerCut, u16(maskIndex), record, [&](CLayerData& l) {
    return clearSelectedAlpha(l, *mask, 0);
  });
  if (ok) (void)CLayerOps(doc_).setCurrentLayer(&flow, index);  // a valid index: this only selects it
  return ok;
}

bool CLayerFill::canLayerFromSelection() const {
  const CLayerData* layer = doc_.currentLayer();
  return doc_.ownerWindow() != nullptr && doc_.canEdit(EditGateFlags{}) && doc_.selectionEnabled() &&
         layer != nullptr && layer->visible && doc_.hasSelection();
}

bool CLayerFill::newLayerFromSelection(TFlowImage& flow, int32_t index, int32_t mode, bool keep, int32_t maskIndex,
                                       bool record) {
  CDocEdit edit(doc_, record);
  maskIndex = doc_.maskIndexOr(maskIndex);
  CLayerData* layer = doc_.getLayer(index);
  const CMaskData* mask = doc_.masks() ? doc_.masks()->getMask(maskIndex) : nullptr;
  if (!edit.gate(layer != nullptr && layer->image && layer->visible && CMaskData::hasImage(mask) &&
                 doc_.selectionEnabled() && doc_.layers()->canAddLayer() && (mode == 0 || mode == 1)))
    return false;
  CWaitCursor wait(doc_.ownerWindow());
  // The source's alpha before the change is what the undo gives back.
  std::unique_ptr<CUndoData> rec =
      makeAlphaRecord(*layer, SRectXYWH{0, 0, layer->imageWidth(), layer->imageHeight()}, kUndoLayerFromSelection);
  auto made = std::make_unique<CLayerData>(index + 1, layer->hasOwnUndo());
  // The source's tiles under the selection are had before anything is
  // recorded, so that clearing them after the event cannot run short.
  if (!rec || !made->createImageLike(*layer) || !made->assignFrom(*layer) || !keepSelectedAlpha(*made, *mask) ||
      (!keep && !layer->image->commitRect(rectToXYWH(maskedRect(*layer, *mask, false))))) {
    doc_.showOutOfMemoryMessage();
    return false;
  }
  made->image->compact();
  (void)made->fitThumbnail(doc_.layers()->thumbEdge());  // a thumbnail that fails stays stale
  (void)made->updateThumbnail();  // as above
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          return mode == 0 && !keep ? e.recordMaskCommand(index, u16(maskIndex), kMaskNewLayer)
                                    : e.recordMaskCommandEx(index, u16(maskIndex), kMaskNewLayerEx,
                                                            {.value = static_cast<uint32_t>(mode),
                                                             .option = keep ? 1u : 0u});
        });
      }))
    return false;
  if (!keep) (void)clearSelectedAlpha(*layer, *mask, mode);  // its tiles were committed above
  const int64_t madeId = made->id;
  const int32_t at = doc_.layers()->insertExisting(index + 1, std::move(made));
  if (at < 0) return false;
  // A layer of its own, named as every new layer is, not after its source.
  (void)doc_.layers()->setDefaultName(at, 1);  // the index was just inserted
  edit.changed();
  rec->hasPixels = true;
  rec->layerId = layer->id;
  rec->objectId = madeId;
  rec->value1 = at;
  edit.undoAfter(rec);
  doc_.markModified(true);
  (void)CLayerOps(doc_).setCurrentLayer(&flow, at);  // a valid index: this only selects it
  doc_.repaintLayer(at);
  doc_.services().toolWindowLink().refreshLayerList();
  return true;
}

// ---- figures ------------------------------------------------------------------------------

bool CLayerFill::layerFigure(TFlowImage& flow, int32_t index, bool undo, const SFigureBuilder& build,
                             const std::function<bool(IDocEventRecorder&)>& write, bool record) {
  CDocEdit edit(doc_, record);
  CLayerData* layer = doc_.getLayer(index);
  if (!edit.gate(layer != nullptr && layer->image)) return false;
  // The fillers clip to the current layer.
  doc_.layers()->setCurrent(index);
  // The layer comes into the flow a band of rows at a time, asking between
  // bands: a whole copy of the largest layer takes more than a second. A
  // stop there leaves the flow holding the layer by tile.
  if (!flow.loadWholeStoppable(index, *layer->image, layer->id)) return false;
  std::unique_ptr<CFillMngr> filler;
  std::function<int32_t(CDibCore&)> fillInto;
  TRect shape{};
  if (!build(filler, fillInto) || !filler || !fillInto || !filler->getBounds(shape)) return false;
  TRect r = shape;
  if (!layer->image->clipRect(r)) return false;
  // The filler reads this document's gradient, tones and selection.
  CGradientInUse(doc_).takeGradientFor(filler->stroke());
  filler->preparePlot();
  // The figure is painted into the flow before anything is recorded: only
  // the tiles it leaves of more than one colour are committed then, and
  // short of memory, or when a stop is asked between its rows (a fill over
  // the largest layer runs long), the flow is read back and the layer
  // stays as it was.
  filler->setStoppable(true);
  const bool filled = fillInto(flow.pixels) > 0;
  CFlowTransfer transfer(doc_);
  CPlaneCopyPlan plan;
  const auto giveUp = [&] {
    plan.cancel();
    (void)transfer.syncFlowRect(flow, index, false, r);  // reading back cannot fail on a layer we hold
  };
  if (filler->stopped()) {
    giveUp();
    return false;
  }
  if (!transfer.planFlowRect(flow, index, r, plan)) {
    giveUp();
    doc_.showOutOfMemoryMessage();
    return false;
  }
  if (!edit.event([&](IDocRecorder& rec) { return writeDocEvent(rec, write); })) {
    giveUp();
    return false;
  }
  if (undo && record) {
    edit.undoBefore([&](TPaper& d) { return d.storeLayerRectUndo(*layer, rectToXYWH(r), kUndoPixels); });
  } else if (undo && doc_.undoAvailable()) {
    // Nothing is recorded here: a snapshot that cannot be kept only leaves the fill without undo.
    (void)doc_.storeLayerRectUndo(*layer, rectToXYWH(r), kUndoPixels);
  }
  (void)transfer.syncPlannedFlowRect(flow, index, r, plan);  // its tiles were committed by the plan
  edit.changed();
  doc_.markModified(true);
  doc_.repaintRect(index, TRect{r.Left - layer->offsetX, r.Top - layer->offsetY, r.Right - layer->offsetX,
                                r.Bottom - layer->offsetY});
  doc_.services().toolWindowLink().refreshMaskList();
  return filled;
}

bool CLayerFill::layerFigureRect(TFlowImage& flow, int32_t index, TPointF p1, TPointF p2, TStroke& stroke, bool undo,
                                 bool record) {
  return paintRectFigure(flow, index, p1, p2, stroke, undo, record, [&](IDocEventRecorder& e) {
    return e.recordLayerEdit(index, 0, kEditRect, &p1, &p2);
  });
}

bool CLayerFill::paintRectFigure(TFlowImage& flow, int32_t index, TPointF p1, TPointF p2, TStroke& stroke, bool undo,
                                 bool record, const std::function<bool(IDocEventRecorder&)>& write) {
  const CLayerData* layer = doc_.getLayer(index);
  if (layer == nullptr) return false;
  const TPointF o{static_cast<float>(layer->offsetX), static_cast<float>(layer->offsetY)};
  return layerFigure(
      flow, index, undo,
      [&](std::unique_ptr<CFillMngr>& f, std::function<int32_t(CDibCore&)>& fillInto) {
        f = std::make_unique<CFillMngr>(&doc_, stroke);
        CFillMngr* box = f.get();
        fillInto = [box](CDibCore& t) { return box->fillBox(t); };
        return f->setRect(TPointF{p1.X + o.X, p1.Y + o.Y}, TPointF{p2.X + o.X, p2.Y + o.Y});
      },
      write, record);
}

bool CLayerFill::layerFigureEllipse(TFlowImage& flow, int32_t index, TPointF p1, TPointF p2, double angle,
                                    TStroke& stroke, bool record) {
  const CLayerData* layer = doc_.getLayer(index);
  if (layer == nullptr || !std::isfinite(angle)) return false;
  const TPointF o{static_cast<float>(layer->offsetX), static_cast<float>(layer->offsetY)};
  return layerFigure(
      flow, index, record,
      [&](std::unique_ptr<CFillMngr>& f, std::function<int32_t(CDibCore&)>& fillInto) {
        auto e = std::make_unique<CEllipseFiller>(&doc_, angle, stroke);
        const bool ok = e->setEllipse(TPointF{p1.X + o.X, p1.Y + o.Y}, TPointF{p2.X + o.X, p2.Y + o.Y});
        CEllipseFiller* shape = e.get();
        fillInto = [shape](CDibCore& t) { return shape->fill(t); };
        f = std::move(e);
        return ok;
      },
      [&](IDocEventRecorder& e) { return e.recordLayerEdit(index, 0, kEditEllipse, &p1, &p2); }, record);
}

bool CLayerFill::layerFigurePolygon(TFlowImage& flow, int32_t index, int32_t count, const TPointF* points,
                                    TStroke& stroke, bool record) {
  const CLayerData* layer = doc_.getLayer(index);
  if (layer == nullptr || points == nullptr || count < 3 || count > kMaxFigurePoints) return false;
  const std::vector<TPointF> moved = pointsOnLayerImage(*layer, points, count);
  return layerFigure(
      flow, index, record,
      [&](std::unique_ptr<CFillMngr>& f, std::function<int32_t(CDibCore&)>& fillInto) {
        auto p = std::make_unique<CPolygonFiller>(&doc_, stroke);
        const bool ok = p->setPolygon(moved.data(), count);
        CPolygonFiller* shape = p.get();
        fillInto = [shape](CDibCore& t) { return shape->fill(t); };
        f = std::move(p);
        return ok;
      },
      [&](IDocEventRecorder& e) { return e.recordPolygonFill(index, points, count); }, record);
}

bool CLayerFill::fillLayerColor(TFlowImage& flow, int32_t index, uint32_t colour, TStroke& stroke, bool undo,
                                bool record) {
  const CLayerData* layer = doc_.getLayer(index);
  if (layer == nullptr) return false;
  CWaitCursor wait(doc_.ownerWindow());
  const uint32_t kept = stroke.color;
  stroke.color = colour;
  const TPointF p1{static_cast<float>(-layer->offsetX), static_cast<float>(-layer->offsetY)};
  const TPointF p2{static_cast<float>(layer->imageWidth() - layer->offsetX),
                   static_cast<float>(layer->imageHeight() - layer->offsetY)};
  const bool ok = paintRectFigure(flow, index, p1, p2, stroke, undo, record, [&](IDocEventRecorder& e) {
    return e.recordLayerEdit(index, colour, kEditColor, nullptr, nullptr);
  });
  stroke.color = kept;
  return ok;
}

bool CLayerFill::fillLayerGradient(TFlowImage& flow, int32_t index, TPointF p1, TPointF p2, bool pointsOnly,
                                   TStroke& stroke, bool record) {
  doc_.docGradient().setPointsF(p1, p2);
  if (pointsOnly) return true;
  const CLayerData* layer = doc_.getLayer(index);
  if (layer == nullptr) return false;
  const uint8_t kept = stroke.useGradation;
  stroke.useGradation = 1;
  const TPointF a{static_cast<float>(-layer->offsetX), static_cast<float>(-layer->offsetY)};
  const TPointF b{static_cast<float>(layer->imageWidth() - layer->offsetX),
                  static_cast<float>(layer->imageHeight() - layer->offsetY)};
  const bool ok = paintRectFigure(flow, index, a, b, stroke, record, record, [&](IDocEventRecorder& e) {
    return e.recordLayerEdit(index, 0, kEditGradient, &p1, &p2);
  });
  stroke.useGradation = kept;
  return ok;
}

bool CLayerFill::fillLayerOpaque(TFlowImage& flow, int32_t index, uint32_t colour, bool toolKeepsAlpha) {
  CLayerData* layer = doc_.isValidLayer(index) ? doc_.getLayer(index) : nullptr;
  if (layer == nullptr || !layer->image) return false;
  // The flow image follows the layer by tile, before the fill and after it:
  // a whole load of the largest layer costs more than a second, for pixels
  // the next use reads from the layer anyway.
  doc_.refreshFlowImageByTile(flow, index);
  layer->image->clearCommitFailed();
  const uint32_t rgb = colour & 0x00FFFFFFu;
  const bool filled = doc_.isStandardMode() && toolKeepsAlpha ? layer->image->fillRGBAll(rgb)
                                                              : (layer->image->fill(rgb | 0xFF000000u), true);
  if (!filled || layer->image->commitFailed()) {
    doc_.showOutOfMemoryMessage();
    return false;
  }
  doc_.markModified(true);
  doc_.refreshFlowImageByTile(flow, index);
  doc_.repaintLayer(index);
  return true;
}

}  // namespace pg
