// The document's strokes through the pen-method engine (mode 2): the engine
// interpolates the points and renders the dabs into the flow image; the
// document records, repaints and, at the end, takes the undo record and
// merges the flow image, as for its own walkers.
#include <memory>

#include "brush/pen_render.h"
#include "brush/plot_callbacks.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_settings.h"
#include "core/blend_modes.h"
#include "core/block_image.h"
#include "document/flow_image.h"
#include "document/gradient_in_use.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/paper_stroke_util.h"
#include "document/stroke_modes.h"

namespace pg {

using namespace stroke_detail;

namespace {

// The document as the pen engine sees it.
class CPaperPenDocument final : public IPenDocument {
 public:
  explicit CPaperPenDocument(TPaper& doc) : doc_(doc) {}
  int32_t currentLayerIndex() const override { return doc_.currentLayerIndex(); }
  int32_t layerCount() const override { return doc_.layerCount(); }
  TPoint layerOffset(int32_t index) const override {
    const CLayerData* layer = doc_.layers() ? doc_.layers()->getLayer(index) : nullptr;
    return layer != nullptr ? TPoint{layer->offsetX, layer->offsetY} : TPoint{0, 0};
  }
  // Layers keep their pixels in tiles, not in a plane: the blur reads the
  // flow plane, which holds the layer as it was where no dab fell yet.
  const TMTC* layerImage(int32_t) const override { return nullptr; }
  bool isReplaying() const override { return doc_.isReplaying(); }
  uint32_t replayVersion() const override { return doc_.eventStreamVersion(); }
  CPenShapeObj* activePenShape() const override { return CStrokeModes(doc_).replayPenShape(); }

 private:
  TPaper& doc_;
};

CLayerData* engineLayer(TPaper& doc, const TStroke& stroke) {
  CLayerData* layer = doc.layers() ? doc.layers()->getLayer(stroke.layerIndex) : nullptr;
  return layer != nullptr && layer->image ? layer : nullptr;
}

}  // namespace

bool CStrokeModes::createPenEngine(TStroke& stroke, CPenRender& renderer) {
  if (doc_.strokeState_.engineLevel() >= 2 && doc_.penEngine_) return true;
  doc_.penDocument_ = std::make_shared<CPaperPenDocument>(doc_);
  doc_.penEngine_ = std::make_shared<CStrokeMngr>(&stroke, &renderer);
  doc_.penRender_ = &renderer;
  doc_.penStroke_ = &stroke;
  doc_.strokeState_.setEngineLevel(2);
  return true;
}

void CStrokeModes::freePenEngine() {
  doc_.penEngine_.reset();
  doc_.penDocument_.reset();
  doc_.penRender_ = nullptr;
  doc_.penStroke_ = nullptr;
  doc_.strokeState_.setEngineLevel(1);
  if (doc_.strokeState_.engineMode() > 1) doc_.setStrokeProc(TStrokeSink::DabTable);
}

bool TPaper::beginEngineStroke(TFlowImage& flow, TStroke& stroke, bool record, float x, float y, float pressure) {
  CLayerData* layer = engineLayer(*this, stroke);
  strokeState_.setRefusedForMemory(false);
  if (layer == nullptr || !penEngine_) return false;
  // A flow that cannot hold the layer (memory) would paint over stale pixels.
  loadFlowForStroke(*this, flow, stroke.layerIndex);
  if (!flow.holds(stroke.layerIndex)) return refuseStrokeShortOfMemory();
  // The engine paints with the renderer in use now: the replay's while a
  // recording replays, else the one the tool window feeds.
  if (CPenRender* render = CStrokeModes(*this).currentPenRender()) penEngine_->setPenRender(render);
  const SSize size{layer->imageWidth(), layer->imageHeight()};
  // The call-backs are chosen before the first dab, so that it too keeps to
  // the selection and the layer's protected alpha.
  updatePlotCallbacks(plotState(), stroke, this);
  // The eraser paints the layer's neutral colour: it is the layer's now, not
  // whatever the stroke settings kept from an earlier stroke (a replay's
  // settings never painted one).
  stroke.layerNeutral = layerBlendNeutral(layer->blendMode);
  CTileMarks& marks = strokeState_.paintedTiles();
  layMarks(marks, *layer);
  watchStrokeMarks(flow, marks, *layer, stroke.WIDTH, x, y);
  const SPenTarget target{&flow.layerPixels(size), &flow.layerCoverage(size), TPoint{0, 0}, &plotState().plotter,
                          &marks};
  penEngine_->beginStroke(stroke.layerIndex, target, penDocument_.get(), &stroke);
  if (!penEngine_->firstPoint(SStrokePoint{x, y, pressure})) return false;
  CGradientInUse(*this).takeGradientFor(stroke);
  if (record && !recordBegin(events(), x, y, pressure)) return refuseStrokeShortOfMemory();
  strokeState_.open();
  return true;
}

bool TPaper::continueEngineStroke(TFlowImage& flow, TStroke& stroke, bool record, bool paintWindow, float x, float y,
                                  float pressure) {
  CLayerData* layer = engineLayer(*this, stroke);
  if (!strokeState_.isOpen() || strokeState_.isCut() || layer == nullptr || !penEngine_) return false;
  // A point is painted only once the recording holds it.
  if (record && !recordPoint(events(), x, y, pressure)) return cutUnrecordedStroke();
  strokeState_.addPoint();
  // A point the engine refuses (not finite) adds no segment: drawing now
  // would only walk the last one again.
  if (!penEngine_->addPoint(SStrokePoint{x, y, pressure})) return true;
  const SSize size{layer->imageWidth(), layer->imageHeight()};
  if (!strokeState_.paintedTiles().valid()) flow.ensureAll();  // as walkSegment
  penEngine_->setTarget(
      SPenTarget{&flow.layerPixels(size), &flow.layerCoverage(size), TPoint{0, 0}, &plotState().plotter,
                 &strokeState_.paintedTiles()},
      penDocument_.get());
  penEngine_->setStroke(&stroke);
  penEngine_->drawSegment();
  const SRectXYWH docRect = penEngine_->getStrokeRect();
  const SRectXYWH r = layerRectOf(docRect, *layer);
  const CPenRender* render = CStrokeModes(*this).currentPenRender();
  if (r.Width > 0 && render != nullptr && render->usesWorkPlane())
    coverageToColorPainted(plotState().plotter, flow, *layer, strokeState_.paintedTiles(), r, stroke.color,
                           stroke.getOpacity255(), stroke.useGradation ? gradient() : nullptr);
  const SRectXYWH shown = clipShifted(docRect, 0, 0, width_, height_);
  if (paintWindow && ownerWindow() != nullptr && shown.Width > 0) ownerWindow()->repaintDocRect(xywhToRect(shown));
  return true;
}

bool TPaper::endEngineStroke(TFlowImage& flow, TStroke& stroke, bool record, SRectXYWH& strokeRect, bool) {
  strokeRect = SRectXYWH{0, 0, 0, 0};
  CLayerData* layer = engineLayer(*this, stroke);
  if (!strokeState_.isOpen() || layer == nullptr || !penEngine_) {
    strokeState_.close();
    return false;
  }
  strokeRect = penEngine_->getDirtyRect();
  const SRectXYWH r = layerRectOf(strokeRect, *layer);
  CTileMarks& marks = strokeState_.paintedTiles();
  // The engine clears its own work plane, over the same pieces.
  forEachPaintedPiece(marks, *layer, r, [&](const SRectXYWH& piece) {
    const TRect work = xywhToRect(piece);
    penEngine_->clearWork(&work, false);
  });
  const bool merged = finishMarkedStroke(*this, flow, stroke.layerIndex, *layer, marks, r, record, nullptr);
  penEngine_->endStroke();
  strokeState_.paintedTiles().setWatch(nullptr);
  strokeState_.close();
  if (merged) {
    // A dab may reach past the merged rectangle (a turned or stretched nib):
    // what it left there in the flow image never reaches the layer, and the
    // next operation on the flow image must find the layer's pixels. Inside
    // the merged rectangle the flow image already is the layer.
    const SDirtyBox p = penEngine_->paintedWhole();
    const SRectXYWH painted = layerRectOf(SRectXYWH{p.left, p.top, p.right - p.left, p.bottom - p.top}, *layer);
    if (painted.Width > 0 && painted.Height > 0)
      reloadBeyondMerged(flow, *layer->image, xywhToRect(painted), r.Width > 0 ? xywhToRect(r) : TRect{});
  }
  return settleStrokeEnd(*this, *layer, stroke.layerIndex, merged, strokeRect, r);
}

}  // namespace pg
