#pragma once
// What the two stroke families share: the stroke's recording calls and the
// rectangle conversions to the layer image.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/block_image.h"
#include "core/planes.h"
#include "core/rect.h"
#include "core/tile_marks.h"
#include "document/doc_recorder.h"
#include "document/layer_data.h"
#include "document/paper_stroke.h"

namespace pg {
class CGradation;
struct SPlotter;
class TFlowImage;
class TPaper;
}  // namespace pg

namespace pg::stroke_detail {

[[nodiscard]] inline bool recordBegin(IDocRecorder* r, float x, float y, float p) {
  if (auto* s = dynamic_cast<IStrokeEvents*>(r)) return s->recordStrokeBegin(x, y, p);
  if (auto* e = eventRecorderOf(r)) return e->recordStrokeBegin(x, y, p);
  return true;
}
[[nodiscard]] inline bool recordPoint(IDocRecorder* r, float x, float y, float p) {
  if (auto* s = dynamic_cast<IStrokeEvents*>(r)) return s->recordStrokePoint(x, y, p);
  if (auto* e = eventRecorderOf(r)) return e->recordStrokePoint(x, y, p);
  return true;
}
[[nodiscard]] inline bool recordEnd(IDocRecorder* r) {
  if (auto* s = dynamic_cast<IStrokeEvents*>(r)) return s->recordStrokeEnd();
  if (auto* e = eventRecorderOf(r)) return e->recordStrokeEnd();
  return true;
}

// The part of a rectangle shifted by (dx, dy) that lies in 0..w x 0..h;
// empty when nothing is left. Worked in 64 bits: stroke rectangles from wild
// points reach the ends of the integer range.
inline SRectXYWH clipShifted(const SRectXYWH& r, int64_t dx, int64_t dy, int64_t w, int64_t h) {
  const int64_t x = int64_t{r.X} + dx, y = int64_t{r.Y} + dy;
  const int64_t l = std::max<int64_t>(x, 0), t = std::max<int64_t>(y, 0);
  const int64_t rt = std::min<int64_t>(x + r.Width, w), b = std::min<int64_t>(y + r.Height, h);
  if (r.Width <= 0 || r.Height <= 0 || rt <= l || b <= t) return SRectXYWH{0, 0, 0, 0};
  return SRectXYWH{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(rt - l),
                   static_cast<int32_t>(b - t)};
}

// A rectangle of the document in the layer's image coordinates, clipped to
// the image.
inline SRectXYWH layerRectOf(const SRectXYWH& r, const CLayerData& layer) {
  return clipShifted(r, layer.offsetX, layer.offsetY, layer.imageWidth(), layer.imageHeight());
}

// The marks were laid over this layer's image when the stroke began: the
// stroke's end may keep to the tiles they hold.
inline bool marksFitLayer(const CTileMarks& marks, const CLayerData& layer) {
  return marks.valid() && marks.tileShift() == CBlockVMTC::kShift &&
         marks.imageSize() == SSize{layer.imageWidth(), layer.imageHeight()};
}

// Loads the stroke's layer into the flow by tile (TFlowImage::loadLayer) and
// has the marks load the tiles each dab reaches, with a margin for what a
// brush samples, and those around the first point; marks that cannot be
// laid load it whole. Before the stroke's marks are laid (layMarks).
void loadFlowForStroke(TPaper& doc, TFlowImage& flow, int32_t layerIndex);
void watchStrokeMarks(TFlowImage& flow, CTileMarks& marks, const CLayerData& layer, float width, float x, float y);

// Lays the marks over the layer's image for a stroke that begins, unless
// they lie over it already (then the marks earlier strokes left stay).
inline void layMarks(CTileMarks& marks, const CLayerData& layer) {
  if (!marksFitLayer(marks, layer)) marks.reset(SSize{layer.imageWidth(), layer.imageHeight()}, CBlockVMTC::kShift);
}

// Calls f(SRectXYWH piece) for each piece of rect (layer coordinates) that
// lies on tiles the stroke touched (runs of marked tiles of a tile row,
// clipped to rect), or once with rect when the marks do not fit the layer.
template <class F>
void forEachPaintedPiece(const CTileMarks& marks, const CLayerData& layer, const SRectXYWH& rect, F&& f) {
  if (rect.Width <= 0 || rect.Height <= 0) return;
  if (marksFitLayer(marks, layer))
    marks.forEachRun(rect, f);
  else
    f(rect);
}

// The end of every stroke: the stroke's event is committed, the undo record
// of the pieces of its rectangle it touched (layer coordinates, those of
// forEachPaintedPiece) taken from the layer's tiles, and the flow image merged
// back into them. Tiles of the rectangle the stroke never touched are left
// as they are (a uniform tile stays uniform): the flow image equals the
// layer there, so the plain form below merges nothing else.
// False when the recorder dropped the stroke, or its tiles or undo record
// cannot be had (memory): nothing is merged, the layer keeps its pixels, the
// flow is loaded from it again, the event written is taken back and the
// history keeps its steps, so that the layer is always what the recording
// replays to.
[[nodiscard]] bool finishStroke(TPaper& doc, TFlowImage& flow, int32_t layerIndex, CLayerData& layer,
                                const SRectXYWH& rect, const std::vector<SRectXYWH>& pieces, bool record);

// The stroke's end over the marks: finishStroke over the pieces of rect
// the stroke touched, or the plain form when the marks do not fit the
// layer (or the list of pieces cannot be had). Then the working channel is
// cleared over the same pieces when clearChannel is set, and once merged,
// the marks are taken off the tiles wholly inside rect.
[[nodiscard]] bool finishMarkedStroke(TPaper& doc, TFlowImage& flow, int32_t layerIndex, CLayerData& layer,
                                      CTileMarks& marks, const SRectXYWH& rect, bool record, TChannel* clearChannel);

// What either kind of stroke end shows once finishStroke answered merged: a
// merge that failed repaints the stroke's rectangle (document coordinates)
// from the layer and warns of the memory; one that went through marks the
// layer's thumbnail over its rectangle (layer coordinates) and the document
// modified. Answers merged.
bool settleStrokeEnd(TPaper& doc, CLayerData& layer, int32_t layerIndex, bool merged, const SRectXYWH& strokeRect,
                     const SRectXYWH& layerRect);

// After a merge of `merged` (layer coordinates) the flow image equals the
// layer there; of what the dabs `painted` the parts beyond it get the
// layer's pixels (and a clear working channel) again. Nothing inside merged
// is copied twice.
void reloadBeyondMerged(TFlowImage& flow, CBlockVMTC& image, const TRect& painted, const TRect& merged);

// The pen's coverage turned into colour over a rectangle (layer
// coordinates): a fresh copy of the layer with the working channel plotted
// over it in the stroke colour, so that overlapping dabs of one stroke never
// build up beyond the stroke's opacity. With a gradient (the stroke's
// gradation switch) the colour comes from it. Plotted through plot, only
// where the channel holds something (coverage 0 plots nothing).
void coverageToColor(const SPlotter& plot, TFlowImage& flow, const CLayerData& layer, const SRectXYWH& rect,
                     uint32_t colour, uint32_t opacity255, const CGradation* gradient);

// coverageToColor over the tiles of rect the stroke touched (all of rect
// when the marks do not fit the layer): elsewhere the channel is clear and
// the flow image already holds the layer.
void coverageToColorPainted(const SPlotter& plot, TFlowImage& flow, const CLayerData& layer,
                            const CTileMarks& marks, const SRectXYWH& rect, uint32_t colour, uint32_t opacity255,
                            const CGradation* gradient);

// The plain forms: coverageToColor with every pixel of the rectangle
// plotted, and the stroke's end over the whole of its rectangle (every tile
// of it committed, taken for undo and merged). What the forms above must
// equal.
namespace reference {
void coverageToColor(const SPlotter& plot, TFlowImage& flow, const CLayerData& layer, const SRectXYWH& rect,
                     uint32_t colour, uint32_t opacity255, const CGradation* gradient);
[[nodiscard]] bool finishStroke(TPaper& doc, TFlowImage& flow, int32_t layerIndex, CLayerData& layer,
                                const SRectXYWH& rect, bool record);
}  // namespace reference

}  // namespace pg::stroke_detail
