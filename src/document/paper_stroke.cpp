// The document's freehand strokes: begin, points and end into the flow
// image through the dab-table walker (brush/dab_walker.h) or the
// older-format walker. Each stroke takes one undo record of the tiles it
// touched, taken from the layer's tiles (which still hold the state before
// the stroke) just before the flow image is merged back into them. Every
// dab marks the tiles within its reach (CStrokeState::paintedTiles), so that
// the work of a stroke's points and end follows the pixels it can touch and
// not its rectangle, which for a long thin line holds nearly every tile.
#include "document/paper_stroke.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <vector>

#include "brush/dab_blur.h"
#include "brush/dab_plane.h"
#include "brush/dab_walker.h"
#include "brush/plot_callbacks.h"
#include "brush/plot_merge.h"
#include "brush/plot_state.h"
#include "brush/segment_walker.h"
#include "brush/stroke_settings.h"
#include "core/blend_modes.h"
#include "core/block_image.h"
#include "core/det_math.h"
#include "core/stop_check.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/flow_transfer.h"
#include "document/gradient_in_use.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/paper_edit.h"
#include "document/paper_stroke_util.h"
#include "document/undo_kinds.h"

namespace pg {

using namespace stroke_detail;

namespace {

// Sets the working channel to 0 over a rectangle (clipped to it).
void clearCoverageRect(TChannel& coverage, const SRectXYWH& r) {
  const int32_t x0 = std::max(r.X, 0), x1 = std::min(r.X + r.Width, coverage.Width);
  const int32_t y0 = std::max(r.Y, 0), y1 = std::min(r.Y + r.Height, coverage.Height);
  if (coverage.Bits == nullptr || x1 <= x0) return;
  for (int32_t y = y0; y < y1; ++y) std::fill_n(coverage.pixelAt(x0, y), x1 - x0, uint8_t{0});
}

// The older-format walker: stored points 2 to 1 through the stroke's own
// segment walker, in layer coordinates.
void olderFormatSegment(TPaper& doc, TFlowImage& flow, TStroke& s, const CLayerData& target, CTileMarks& marks) {
  s.updateDirty();
  SStrokePoint a = s.getPoint(1), b = s.getPoint(2);
  for (SStrokePoint* p : {&a, &b}) {
    p->x += static_cast<float>(target.offsetX);
    p->y += static_cast<float>(target.offsetY);
    if (s.GAMMA != 0.0f) p->pressure = std::clamp(dmath::pow(p->pressure, s.GAMMA), 0.0f, 1.0f);
  }
  SSegmentLayer layer;
  layer.blendMode = target.blendMode;
  layer.image = target.image.get();
  const CStrokeState& state = doc.strokeState();
  const int64_t work = state.walkWorkPerQuestion() > 0 ? state.walkWorkPerQuestion() : kSegmentWorkPerQuestion;
  drawSegment(s, flow.coverage, flow.pixels, b, a, layer, &marks, state.walkStop(), work);
}

// One segment of the installed walker onto the flow image.
void walkSegment(TPaper& doc, TFlowImage& flow, TStroke& stroke, const CLayerData& layer) {
  CTileMarks& marks = doc.strokeState().paintedTiles();
  // Marks that cannot be laid load nothing: the dabs then find every tile loaded.
  if (!marks.valid()) flow.ensureAll();
  if (doc.strokeSink() == TStrokeSink::Segment) {
    olderFormatSegment(doc, flow, stroke, layer, marks);
    return;
  }
  const SSize size{layer.imageWidth(), layer.imageHeight()};
  SDabSurface surface{flow.layerPixels(size),
                      flow.layerCoverage(size),
                      doc.plotState(),
                      layer.image.get(),
                      layerBlendNeutral(layer.blendMode),
                      TPoint{layer.offsetX, layer.offsetY},
                      doc.strokeState().stepAxis(),
                      &marks};
  walkDabSegment(stroke, surface);
  doc.strokeState().setStepAxis(surface.stepAxis);
}

}  // namespace

namespace stroke_detail {

namespace {

// The stroke's event, committed first, so that a stroke that cannot be
// stored takes it back. The room for the end was made as its points came,
// so only a recording that dropped the stroke (it stopped, or lost the open
// event) answers false: the stroke is then not merged, for the layer must
// stay what the recording replays to.
bool commitStrokeEvent(CDocEdit& edit) {
  (void)edit.gate(true);  // a stroke that reached its end is carried out unless memory stops it
  return edit.event([](IDocRecorder& r) { return recordEnd(&r); });
}

// The stroke's undo record: one that memory cannot hold refuses the stroke's
// end (its event taken back, the history kept whole). Answers whether the
// edit goes on.
template <class Store>
bool takeStrokeUndo(CDocEdit& edit, const Store& store) {
  // Held by reference, the store needs no memory of its own.
  return edit.undoBeforeOrRefuse(std::cref(store));
}

// A stroke that changed no pixel of its layer (wholly outside it, or no dab
// fell on it) yet has its event in the recording: it takes an undo step
// that gives back what it found (a corner of the layer, unchanged), so that
// one undo takes back the same stroke in the document and in the recording.
bool storeUnchangedUndo(CDocEdit& edit, int32_t layerIndex) {
  return takeStrokeUndo(
      edit, [layerIndex](TPaper& d) { return d.storeRectUndo(layerIndex, SRectXYWH{0, 0, 1, 1}, kUndoStroke); });
}

// The stroke's event, the layer's tiles or the undo record could not be
// had: the flow reloads and the stroke is not merged (an event written is
// taken back with the edit).
bool strokeNotMerged(TPaper& doc, TFlowImage& flow, int32_t layerIndex) {
  (void)CFlowTransfer(doc).resetFlowImage(flow, layerIndex, false);  // a flow that fails stays invalid and reloads
  return false;
}

}  // namespace

void loadFlowForStroke(TPaper& doc, TFlowImage& flow, int32_t layerIndex) {
  CLayerData* layer = doc.getLayer(layerIndex);
  if (layer == nullptr || !layer->image) return;
  // A flow that cannot load stays invalid: the caller asks flow.holds.
  (void)flow.loadLayer(layerIndex, *layer->image, false, layer->id, true);
}

void watchStrokeMarks(TFlowImage& flow, CTileMarks& marks, const CLayerData& layer, float width, float x, float y) {
  if (!marks.valid()) {
    flow.ensureAll();
    return;
  }
  // Smudging brushes sample a patch of about the pen's width around a dab,
  // the watercolour a few pixels around the first point.
  const double w = std::isfinite(width) ? std::clamp(double(width), 0.0, 1e6) : 1e6;
  const auto margin = static_cast<int32_t>(std::ceil(2.0 * w)) + 64;
  // A stroke that samples nothing past its dabs (width 0) loads what their
  // marks cover: its cost follows its dabs, not a band around them.
  flow.watchMarks(&marks, w > 0.0 ? margin : 0);
  // Marks earlier strokes left (a dab's rim past their rectangles) stand for
  // tiles this stroke's end merges too.
  marks.forEachRun(SRectXYWH{0, 0, layer.imageWidth(), layer.imageHeight()},
                   [&](const SRectXYWH& run) { flow.ensureLoaded(xywhToRect(run)); });
  // The first point, as given and in layer coordinates (the walkers differ).
  // What the kinds pick there (a colour, a patch) reads the pixels clamped
  // to the image: a point off the layer reads its nearest edge.
  const double right = std::max(layer.imageWidth() - 1, 0), bottom = std::max(layer.imageHeight() - 1, 0);
  for (const TPoint shift : {TPoint{0, 0}, TPoint{layer.offsetX, layer.offsetY}}) {
    const double cx = std::isfinite(x) ? std::clamp(double(x) + shift.X, 0.0, right) : 0.0;
    const double cy = std::isfinite(y) ? std::clamp(double(y) + shift.Y, 0.0, bottom) : 0.0;
    const auto at = [](double v) { return static_cast<int32_t>(std::clamp(v, 0.0, 2147483647.0)); };
    flow.ensureLoaded(TRect{at(std::floor(cx) - margin), at(std::floor(cy) - margin), at(std::ceil(cx) + margin + 1),
                            at(std::ceil(cy) + margin + 1)});
  }
}

bool finishStroke(TPaper& doc, TFlowImage& flow, int32_t layerIndex, CLayerData& layer, const SRectXYWH& rect,
                  const std::vector<SRectXYWH>& pieces, bool record) {
  CDocEdit edit(doc, record);
  if (!commitStrokeEvent(edit)) return strokeNotMerged(doc, flow, layerIndex);
  if (pieces.empty()) {
    if (!storeUnchangedUndo(edit, layerIndex)) return strokeNotMerged(doc, flow, layerIndex);
  } else {
    // Every tile the stroke touched is committed before anything is
    // written, so that running short of memory leaves the layer whole.
    for (const SRectXYWH& piece : pieces)
      if (!layer.image->commitRect(piece)) return strokeNotMerged(doc, flow, layerIndex);
    if (!takeStrokeUndo(edit, [&](TPaper& d) { return d.storeTilesUndo(layerIndex, rect, pieces, kUndoStroke); }))
      return strokeNotMerged(doc, flow, layerIndex);
    for (const SRectXYWH& piece : pieces)
      (void)layer.image->copyFromPlaneRect(flow.pixels, TPoint{piece.X, piece.Y}, 255, piece);  // committed above
  }
  edit.changed();
  return true;
}

bool finishMarkedStroke(TPaper& doc, TFlowImage& flow, int32_t layerIndex, CLayerData& layer, CTileMarks& marks,
                        const SRectXYWH& rect, bool record, TChannel* clearChannel) {
  std::vector<SRectXYWH> pieces;
  bool tiled = marksFitLayer(marks, layer);
  if (tiled) {
    try {
      pieces = marks.runs(rect);
    } catch (const std::bad_alloc&) {
      tiled = false;  // the plain form needs no list
    }
  }
  bool merged = false;
  try {
    merged = tiled ? finishStroke(doc, flow, layerIndex, layer, rect, pieces, record)
                   : reference::finishStroke(doc, flow, layerIndex, layer, rect, record);
  } catch (const std::bad_alloc&) {
    // Memory that ran out before the pixels were copied: the edit took back
    // whatever it had written, and the stroke is not merged.
    merged = strokeNotMerged(doc, flow, layerIndex);
  }
  if (clearChannel != nullptr) {
    if (tiled) {
      for (const SRectXYWH& piece : pieces) clearCoverageRect(*clearChannel, piece);
    } else {
      clearCoverageRect(*clearChannel, rect);
    }
  }
  if (merged) marks.unmarkWithin(rect);
  return merged;
}

namespace reference {

bool finishStroke(TPaper& doc, TFlowImage& flow, int32_t layerIndex, CLayerData& layer, const SRectXYWH& rect,
                  bool record) {
  CDocEdit edit(doc, record);
  if (!commitStrokeEvent(edit)) return strokeNotMerged(doc, flow, layerIndex);
  if (rect.Width <= 0 || rect.Height <= 0) {
    if (!storeUnchangedUndo(edit, layerIndex)) return strokeNotMerged(doc, flow, layerIndex);
  } else {
    // Every tile the stroke covers is committed before anything is written,
    // so that running short of memory leaves the layer whole.
    if (!layer.image->commitRect(rect)) return strokeNotMerged(doc, flow, layerIndex);
    if (!takeStrokeUndo(edit, [&](TPaper& d) { return d.storeRectUndo(layerIndex, rect, kUndoStroke); }))
      return strokeNotMerged(doc, flow, layerIndex);
    flow.ensureLoaded(xywhToRect(rect));
    (void)layer.image->copyFromPlaneRect(flow.pixels, TPoint{rect.X, rect.Y}, 255, rect);  // committed above
  }
  edit.changed();
  return true;
}

}  // namespace reference

bool settleStrokeEnd(TPaper& doc, CLayerData& layer, int32_t layerIndex, bool merged, const SRectXYWH& strokeRect,
                     const SRectXYWH& layerRect) {
  if (!merged) {
    doc.repaintRect(layerIndex, xywhToRect(strokeRect));
    doc.showOutOfMemoryMessage();
    return false;
  }
  layer.markThumbnailChanged(layerRect);
  doc.markModified(true);
  return true;
}

void reloadBeyondMerged(TFlowImage& flow, CBlockVMTC& image, const TRect& painted, const TRect& merged) {
  if (painted.Right <= painted.Left || painted.Bottom <= painted.Top) return;
  TRect inner = merged;
  if (!intersectRect(inner, painted)) {
    flow.reloadRect(image, painted);
    return;
  }
  TRect strips[4];
  const int n = subtractRect(inner, painted, strips);
  for (int i = 0; i < n; ++i) flow.reloadRect(image, strips[i]);
}

}  // namespace stroke_detail

// ---- the stroke calls ----

namespace {

CLayerData* strokeLayer(TPaper& doc, const TStroke& stroke) {
  CLayerData* layer = doc.layers() ? doc.layers()->getLayer(stroke.layerIndex) : nullptr;
  return layer != nullptr && layer->image ? layer : nullptr;
}

bool usesWorkChannel(const TPaper& doc, const TStroke& stroke) {
  // In mode 2 the engine's renderer keeps its own working channel.
  if (doc.strokeState().engineMode() >= 2) return false;
  const SStrokeKindRow* row = strokeKindRow(stroke.kind);
  return row != nullptr && row->usesWorkChannel;
}

// Turns the working channel's coverage into colour over a rectangle (layer
// coordinates) and reports the rectangle (document coordinates) to the
// window when asked.
void repaintStrokeRect(TPaper& doc, TFlowImage& flow, TStroke& stroke, CLayerData& layer, const SRectXYWH& docRect,
                       bool paintWindow) {
  const SRectXYWH r = layerRectOf(docRect, layer);
  if (r.Width > 0 && usesWorkChannel(doc, stroke)) {
    const CTileMarks& marks = doc.strokeState().paintedTiles();
    if (stroke.kind == skPen) {
      coverageToColorPainted(doc.plotState().plotter, flow, layer, marks, r, stroke.color, stroke.getOpacity255(),
                             stroke.useGradation ? doc.gradient() : nullptr);
    } else if (stroke.kind == skBlur2) {
      // Where the stroke never reached, the weight is 0 and the blur copies
      // the layer, which the flow image already holds. A walk that may stop
      // asks between the pieces too (a wide line's blur is most of its work).
      bool* stop = doc.strokeState().walkStop();
      forEachPaintedPiece(marks, layer, r, [&](const SRectXYWH& piece) {
        if (stop != nullptr && (*stop || (*stop = stopAsked()))) return;
        blurByWeight(flow.pixels, *layer.image, flow.coverage, nullptr, piece);
      });
    }
  }
  // Only what lies on the document is shown again.
  const SRectXYWH shown = clipShifted(docRect, 0, 0, doc.width(), doc.height());
  if (paintWindow && doc.ownerWindow() != nullptr && shown.Width > 0)
    doc.ownerWindow()->repaintDocRect(xywhToRect(shown));
}

}  // namespace

bool TPaper::refuseStrokeShortOfMemory() {
  strokeState_.paintedTiles().setWatch(nullptr);
  strokeState_.setRefusedForMemory(true);
  showOutOfMemoryMessage();
  return false;
}

bool TPaper::cutUnrecordedStroke() {
  strokeState_.cut();
  showOutOfMemoryMessage();
  return false;
}

bool TPaper::beginStroke(TFlowImage& flow, TStroke& stroke, bool record, float x, float y, float pressure) {
  return beginStrokeWith(flow, stroke, record, x, y, pressure, true);
}

bool TPaper::beginStrokeEx(TFlowImage& flow, TStroke& stroke, bool record, float x, float y, float pressure) {
  return beginStrokeWith(flow, stroke, record, x, y, pressure, false);
}

bool TPaper::beginStrokeWith(TFlowImage& flow, TStroke& stroke, bool record, float x, float y, float pressure,
                             bool fromFlow) {
  CLayerData* layer = strokeLayer(*this, stroke);
  // A stroke needs a layer with an image to paint on; without one nothing is
  // recorded and nothing opens.
  strokeState_.setRefusedForMemory(false);
  if (layer == nullptr) return false;
  // A flow that cannot hold the layer (memory) would paint over stale pixels.
  loadFlowForStroke(*this, flow, stroke.layerIndex);
  if (!flow.holds(stroke.layerIndex)) return refuseStrokeShortOfMemory();
  CGradientInUse(*this).takeGradientFor(stroke);
  layMarks(strokeState_.paintedTiles(), *layer);
  // The margin each dab's tiles load with is what the kind samples past its
  // dab: a stroke of the other kinds loads what its dabs cover, not a band
  // of twice the pen's width around them.
  watchStrokeMarks(flow, strokeState_.paintedTiles(), *layer, dabSampleReach(stroke), x, y);
  if (record && !recordBegin(events(), x, y, pressure)) return refuseStrokeShortOfMemory();
  const SSize layerSize{layer->imageWidth(), layer->imageHeight()};
  if (fromFlow) {
    stroke.beginStrokeFlow(layerBlendNeutral(layer->blendMode), flow.layerPixels(layerSize),
                           TPoint{layer->offsetX, layer->offsetY}, x, y);
  } else {
    stroke.beginStroke(layerBlendNeutral(layer->blendMode), flow.layerPixels(layerSize), x, y);
  }
  updatePlotCallbacks(plotState(), stroke, this);
  strokeState_.open();
  return true;
}

bool TPaper::continueStroke(TFlowImage& flow, TStroke& stroke, bool record, bool paintWindow, float x, float y,
                            float pressure) {
  CLayerData* layer = strokeLayer(*this, stroke);
  if (!strokeState_.isOpen() || strokeState_.isCut() || layer == nullptr) return false;
  // A point is painted only once the recording holds it.
  if (record && !recordPoint(events(), x, y, pressure)) return cutUnrecordedStroke();
  strokeState_.addPoint();
  stroke.addPoint(x, y, pressure);
  // Mode 2 strokes go through the engine calls (paper_stroke_engine.cpp);
  // a point that arrives here all the same is walked by the dab table.
  walkSegment(*this, flow, stroke, *layer);
  // A walk stopped inside is given up by its caller (a version 1.1 stroke,
  // given up whole): nothing to show.
  const bool* stop = strokeState_.walkStop();
  if (stop != nullptr && *stop) return false;
  SRectXYWH dirty{};
  stroke.getDirtyRect(dirty);
  repaintStrokeRect(*this, flow, stroke, *layer, dirty, paintWindow);
  return true;
}

bool TPaper::drawStrokeSegment(TFlowImage& flow, TStroke& stroke, float x0, float y0, float x1, float y1) {
  CLayerData* layer = strokeLayer(*this, stroke);
  if (!strokeState_.isOpen() || layer == nullptr) return false;
  // Both ends at full pressure: the walker runs from point 2 to point 1.
  stroke.setSegment(x1, y1, 1.0f, x0, y0, 1.0f);
  walkSegment(*this, flow, stroke, *layer);
  // A walk stopped inside is given up by its caller: nothing to show.
  const bool* stop = strokeState_.walkStop();
  if (stop != nullptr && *stop) return false;
  SRectXYWH dirty{};
  stroke.getDirtyRect(dirty);
  repaintStrokeRect(*this, flow, stroke, *layer, dirty, false);
  return stop == nullptr || !*stop;
}

bool TPaper::endStroke(TFlowImage& flow, TStroke& stroke, bool record, SRectXYWH& strokeRect, bool) {
  strokeRect = SRectXYWH{0, 0, 0, 0};
  CLayerData* layer = strokeLayer(*this, stroke);
  if (!strokeState_.isOpen() || layer == nullptr) {
    strokeState_.close();
    return false;
  }
  stroke.getTotalRect(strokeRect);
  const SRectXYWH r = layerRectOf(strokeRect, *layer);
  const bool merged = finishMarkedStroke(*this, flow, stroke.layerIndex, *layer, strokeState_.paintedTiles(), r, record,
                                         usesWorkChannel(*this, stroke) ? &flow.coverage : nullptr);
  strokeState_.paintedTiles().setWatch(nullptr);
  strokeState_.close();
  return settleStrokeEnd(*this, *layer, stroke.layerIndex, merged, strokeRect, r);
}

SPlotState& TPaper::plotState() {
  if (!plot_) plot_ = std::make_shared<SPlotState>();
  plot_->plotDocument = this;
  return *plot_;
}

}  // namespace pg
