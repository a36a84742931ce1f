// The player of version 1.1 recordings: one record of the legacy event
// stream at a time, performed through the document's own operations with
// the record flag cleared. A record is taken only when the stream holds it
// whole; a code the player cannot perform stops the replay.
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "brush/stroke_settings.h"
#include "core/aa_draw.h"
#include "core/blend_modes.h"
#include "core/block_image.h"
#include "core/limits.h"
#include "core/plane_ops.h"
#include "core/stop_check.h"
#include "core/transform_codes.h"
#include "core/plane_copy_plan.h"
#include "document/doc_compose.h"
#include "document/flow_transfer.h"
#include "document/flow_image.h"
#include "document/image_transform.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/layer_own_undo.h"
#include "document/legacy_player.h"
#include "document/paper.h"
#include "document/paper_stroke_util.h"
#include "document/region_tools.h"
#include "document/layer_mngr.h"
#include "document/select_mngr.h"
#include "document/stroke_modes.h"
#include "document/tool_window_link.h"
#include "document/undo_kinds.h"
#include "record/legacy_event_packet.h"

namespace pg {

namespace {

// The anchors of the older canvas-size record count across the rows; ours
// count down the columns.
constexpr std::array<int32_t, 9> kAnchorOrder = {0, 3, 6, 1, 4, 7, 2, 5, 8};

// The in-place transforms of 288..291 and 528..531, by code.
int layerTransformOf(uint16_t code) {
  constexpr int kCodes[] = {kTransformFlip, kTransformMirror, kTransformRotate180, kTransformInvert};
  return kCodes[code - 288];
}
int imageTransformOf(uint16_t code) {
  constexpr int kCodes[] = {kTransformFlipAll, kTransformMirrorAll, kTransformRotate180All, kTransformInvertAll};
  return kCodes[code - 528];
}

// An undo record that cannot be stored (memory) does not stop the step: the
// picture still follows the recording, and the person only loses the undo of
// that one step. Stopping the replay there would leave the picture short of
// what was recorded for the sake of a history the recording does not need.
void storeStepUndo(TPaper& paper, int32_t layerIndex) { (void)paper.storeUndo(layerIndex, kUndoPixels); }
void storeStepRectUndo(TPaper& paper, int32_t layerIndex, const SRectXYWH& rect) {
  (void)paper.storeRectUndo(layerIndex, rect, kUndoPixels);
}

// The layer now at `index` stands in for one whose own undo is `history`
// and whose image had the offset `oldOffset` (the same picture moved, or
// another merged into it): it takes that undo, so that an undo reaching
// past the change puts each snapshot back at the place of the document it
// was taken at. Snapshots are kept in whole tiles of the image they were
// taken of: a new image whose origin does not lie whole tiles from the old
// one's is first widened at its start until it does (uniform tiles, the
// picture unchanged). Short of memory for that, the snapshots are dropped
// and an undo past the change takes nothing back.
void takeOwnUndo(TPaper& doc, int32_t index, std::unique_ptr<CLayerOwnUndo> history, TPoint oldOffset) {
  CLayerData* layer = doc.isValidLayer(index) ? doc.getLayer(index) : nullptr;
  if (!history || layer == nullptr || !layer->image) return;
  const int32_t edge = layer->image->tileEdge();
  // Where the old image's pixel (0, 0) lies in the new one, and how far to
  // widen the new one so that it lies on a tile's corner.
  const auto lead = [edge](int64_t at) { return static_cast<int32_t>(((-at) % edge + edge) % edge); };
  const int64_t atX = int64_t{layer->offsetX} - oldOffset.X, atY = int64_t{layer->offsetY} - oldOffset.Y;
  const TPoint pad{lead(atX), lead(atY)};
  if (pad.X != 0 || pad.Y != 0) {
    const SSize size{layer->imageWidth() + pad.X, layer->imageHeight() + pad.Y};
    std::unique_ptr<CLayerData> widened =
        planeSizeAllowed(size.W, size.H) ? layer->cloneRegion(size, pad) : nullptr;
    if (!widened) {
      history->clear();
    } else {
      (void)layer->swapImage(std::move(widened->image));  // the old image goes
      layer->offsetX = widened->offsetX;
      layer->offsetY = widened->offsetY;
    }
  }
  history->follow(TPoint{static_cast<int32_t>(atX + pad.X), static_cast<int32_t>(atY + pad.Y)});
  layer->ownUndo = std::move(history);
}

// A layer's picture moved by delta (294). The move may build the layer
// anew, its image grown to keep the document covered: the layer's own undo
// goes with it (takeOwnUndo), and the step's snapshot is the picture as it
// stood before the move, in the new image's coordinates, so that an undo
// on the layer (272) puts that picture back where it was.
bool moveLayerPicture(TPaper& doc, TFlowImage& flow, int32_t index, TPoint delta) {
  CLayerData* layer = doc.getLayer(index);
  if (doc.hasUndo() || layer == nullptr || !layer->hasOwnUndo() || !layer->image) {
    storeStepUndo(doc, index);
    return CLayerOps(doc).offsetLayer(&flow, index, delta, false);
  }
  const TPoint offset{layer->offsetX, layer->offsetY};
  const std::unique_ptr<CLayerData> picture = layer->cloneRegion(SSize{layer->imageWidth(), layer->imageHeight()}, {});
  std::unique_ptr<CLayerOwnUndo> history = std::move(layer->ownUndo);
  if (!CLayerOps(doc).offsetLayer(&flow, index, delta, false)) {
    if (CLayerData* same = doc.getLayer(index)) same->ownUndo = std::move(history);
    return false;
  }
  takeOwnUndo(doc, index, std::move(history), offset);
  CLayerData& moved = *doc.getLayer(index);
  if (!moved.ownUndo) moved.ownUndo = makeLayerOwnUndo();
  // The image may have been widened: the flow follows the layer again.
  doc.refreshFlowImageByTile(flow, index);
  // As in storeStepUndo: without the snapshot (or an undo to keep it) the
  // move still stands.
  if (!picture || !moved.ownUndo) return true;
  // The old image's pixel (0, 0) in the new one: the picture before the
  // move, at the place of the document it had.
  const TPoint placed{moved.offsetX - offset.X, moved.offsetY - offset.Y};
  const std::unique_ptr<CLayerData> before =
      picture->cloneRegion(SSize{moved.imageWidth(), moved.imageHeight()}, placed);
  if (before) {
    before->index = moved.index;
    before->id = moved.id;
    (void)moved.ownUndo->record(*before, TRect{0, 0, moved.imageWidth(), moved.imageHeight()});  // as above
  }
  return true;
}

// Runs a change that may put another layer in the place of the one at
// `index` with the same picture or more (a merge into it), and hands that
// layer the old one's own undo (takeOwnUndo). A change that fails leaves
// the undo where it was.
template <class Change>
bool keepingOwnUndo(TPaper& doc, TFlowImage& flow, int32_t index, Change&& change) {
  CLayerData* layer = doc.isValidLayer(index) ? doc.getLayer(index) : nullptr;
  if (layer == nullptr || !layer->ownUndo) return change();
  const TPoint offset{layer->offsetX, layer->offsetY};
  const int64_t id = layer->id;
  std::unique_ptr<CLayerOwnUndo> history = std::move(layer->ownUndo);
  const bool changed = change();
  CLayerData* now = doc.isValidLayer(index) ? doc.getLayer(index) : nullptr;
  if (now == nullptr || now->id != id) return changed;  // another layer took its place: its undo goes
  if (!changed && now == layer) {
    layer->ownUndo = std::move(history);
    return false;
  }
  std::unique_ptr<CLayerOwnUndo> fresh = std::move(now->ownUndo);
  takeOwnUndo(doc, index, std::move(history), offset);
  if (!now->ownUndo) now->ownUndo = std::move(fresh);
  doc.refreshFlowImageByTile(flow, index);
  return changed;
}

// Before a stroke or line begins on a layer the flow image's planes do not
// hold: they take it by tile, as fresh planes do, instead of copying it
// whole (seconds for the largest layer, which no stop question could cut).
// The stroke's dabs load the tiles they reach; the pixels are the same.
void takeLayerByTile(TPaper& doc, TFlowImage& flow, int32_t index) {
  const CLayerData* layer = doc.getLayer(index);
  if (!flow.isMade() || layer == nullptr || !layer->image) return;
  if (flow.holdsSame(index, layer->id, layer->image->size())) return;
  // A flow that cannot be marked stays invalid: the stroke's begin loads it.
  (void)flow.loadLayerByTile(index, *layer->image, layer->id);
}

// Ends the open stroke and shows what it touched. False when an open stroke
// could not be stored in its layer (memory): the layer is as it was, and the
// replay cannot go on as recorded.
bool finishLegacyStroke(TPaper& doc, TFlowImage& flow, TStroke& stroke) {
  const bool open = doc.strokeState().isOpen();
  // The pixels the stroke covers, as they were before it, go to the layer's
  // own undo, so that an undo (272) takes the stroke back as the version
  // that recorded it did (a stroke touching nothing keeps one pixel).
  if (const CLayerData* layer = doc.isValidLayer(stroke.layerIndex) ? doc.getLayer(stroke.layerIndex) : nullptr;
      open && layer != nullptr && layer->image) {
    SRectXYWH total{};
    stroke.getTotalRect(total);
    const SRectXYWH r = stroke_detail::layerRectOf(total, *layer);
    storeStepRectUndo(doc, stroke.layerIndex, r.Width > 0 && r.Height > 0 ? r : SRectXYWH{0, 0, 1, 1});
  }
  SRectXYWH rect{};
  if (!doc.endStroke(flow, stroke, false, rect, false)) return !open;
  CDocCompose(doc).updateLayerRect(false, stroke.layerIndex, rect.X, rect.Y, rect.Width, rect.Height);
  return true;
}

// Gives up the walk a stop ended inside a stroke or line that began on the
// layer at layerIndex: its dabs went into the flow image alone, so the
// layer and its undo are as they were. The tiles it marked take their
// pixels again from the layer and their coverage is cleared, the rest of
// the planes left untouched (a whole reload would read every page of
// them); marks that do not fit the layer stand for every tile. The marks
// go back to those found before it began (earlier strokes' rims, which a
// later stroke merges), and no stroke is left open.
void giveUpWalk(TPaper& doc, TFlowImage& flow, int32_t layerIndex, CTileMarks& found) {
  CStrokeState& state = doc.strokeState();
  CLayerData& layer = *doc.getLayer(layerIndex);
  if (stroke_detail::marksFitLayer(state.paintedTiles(), layer)) {
    state.paintedTiles().forEachRun(SRectXYWH{0, 0, layer.imageWidth(), layer.imageHeight()},
                                    [&](const SRectXYWH& run) { flow.reloadRect(*layer.image, xywhToRect(run)); });
  } else {
    doc.refreshFlowImageByTile(flow, layerIndex);
  }
  std::swap(state.paintedTiles(), found);
  state.paintedTiles().setWatch(nullptr);
  found.setWatch(nullptr);
  state.close();
}

// The records whose operation, stopped by a question, leaves the document
// as it was and that change nothing before it: the canvas-wide ones, a
// layer's in-place transforms, the merge of the visible layers, the
// rectangle and polygon fills and the straight line.
bool putsBackWhenStopped(const TEventPacket& packet) {
  uint16_t code = 0;
  if (!packet.peekCode(code)) return false;
  return code == 258 || (code >= 288 && code <= 291) || (code >= 295 && code <= 297) || code == 304 || code == 305 ||
         (code >= 514 && code <= 517) || (code >= 528 && code <= 531);
}

}  // namespace

bool CLegacyPlayer::playLegacyStrokePoint(TFlowImage& flow, TEventPacket& packet, TStroke& stroke) {
  SLegacyPoint p;
  bool last = false;
  if (!packet.readPoint(p, last)) return false;
  // Points paint the flow image only; the layer is written when the stroke
  // ends. One segment of the widest pen across the largest canvas takes
  // seconds: a stroke that can be given up whole has its walk ask between
  // its dabs, and a stop there gives the stroke up (giveUpStroke).
  CStrokeState& state = doc_.strokeState();
  bool stopped = false;
  if (state.giveUp().armed) state.setWalkStop(&stopped);
  (void)doc_.continueStroke(flow, stroke, false, false, p.x, p.y, p.pressure);  // false only when stopped
  state.setWalkStop(nullptr);
  if (stopped) {
    giveUpStroke(flow, packet, stroke);
    return false;
  }
  const CStopHold hold;  // the end runs whole
  return !last || finishLegacyStroke(doc_, flow, stroke);
}

void CLegacyPlayer::giveUpStroke(TFlowImage& flow, TEventPacket& packet, const TStroke& stroke) {
  CStrokeState::SGiveUp& giveUp = doc_.strokeState().giveUp();
  const size_t beginAt = giveUp.beginAt;
  giveUpWalk(doc_, flow, stroke.layerIndex, giveUp.found);
  packet.backTo(beginAt);
  strokeGivenUp_ = true;
}

bool CLegacyPlayer::endOpenStroke(TFlowImage& flow, TStroke& stroke) {
  return !doc_.strokeState().isOpen() || finishLegacyStroke(doc_, flow, stroke);
}

bool CLegacyPlayer::playLegacyRectFill(TFlowImage& flow, TEventPacket& packet, bool withColour) {
  uint8_t b[12] = {};
  if (!packet.readBytes(b, withColour ? 12 : 9)) return false;
  const auto i16 = [&](int at) { return int32_t(int16_t(uint16_t(b[at] | b[at + 1] << 8))); };
  // Layer indices beyond the 24 of version 1.1 are passed over.
  CLayerData* layer = b[0] < 24 ? doc_.getLayer(b[0]) : nullptr;
  if (layer == nullptr) return true;
  SRectXYWH rect{i16(1) + layer->offsetX, i16(3) + layer->offsetY, i16(5), i16(7)};
  // Every tile the fill touches is committed first, so that running short of
  // memory leaves the layer as it was and stops the replay. Committing
  // changes no pixel: it goes band by band, and a stop asked between two
  // bands gives up before the step's undo and the fill.
  for (int64_t y = rect.Y; y < int64_t(rect.Y) + rect.Height; y += kStopAskRowSpan) {
    if (y != rect.Y && stopAsked()) return false;
    const auto rows = int32_t(std::min<int64_t>(kStopAskRowSpan, int64_t(rect.Y) + rect.Height - y));
    if (!layer->image->commitRect(SRectXYWH{rect.X, int32_t(y), rect.Width, rows})) {
      doc_.showOutOfMemoryMessage();
      return false;
    }
  }
  storeStepRectUndo(doc_, b[0], SRectXYWH{i16(1), i16(3), i16(5), i16(7)});
  // Committed above: the fills cannot fail.
  if (withColour)
    (void)layer->image->fillRGBRect(rect, uint32_t(b[9]) << 16 | uint32_t(b[10]) << 8 | b[11]);
  else
    (void)layer->image->fillMaskedRect(rect, 0xFFFFFFFFu, layerBlendNeutral(layer->blendMode) | 0xFF000000u);
  // The flow image follows the layer by tile: its pixels come when asked.
  doc_.refreshFlowImageByTile(flow, b[0]);
  doc_.repaintLayer(b[0]);
  return true;
}

bool CLegacyPlayer::playLegacyPolygonFill(TFlowImage& flow, TEventPacket& packet, bool withColour) {
  uint8_t b[4] = {};
  std::vector<SLegacyPoint> list;
  if (!packet.readBytes(b, withColour ? 4 : 1) || !packet.readPointList(list)) return false;
  CLayerData* layer = b[0] < 24 ? doc_.getLayer(b[0]) : nullptr;
  if (layer == nullptr) return true;
  const uint32_t colour =
      withColour ? uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3] : layerBlendNeutral(layer->blendMode) & 0xFFFFFFu;
  // The polygon is the current selection slot's shape, and the fill goes
  // through its coverage in the layer image's coordinates; the slot is empty
  // again afterwards. The coverage is built a band of rows at a time beside
  // the slot, straight into the flow image, and painted there: everything
  // that may be stopped comes before the layer, its undo or a slot changes.
  if (!CStrokeModes(doc_).sizeSelectionSlots()) return false;
  TSelectMng& slots = *CStrokeModes(doc_).selectionSlots();
  std::vector<TPoint> points;
  points.reserve(list.size());
  for (const SLegacyPoint& p : list) points.push_back(TPoint{p.x, p.y});
  const bool heldLayer = flow.valid;
  const int32_t held = flow.layerIndex;
  // A stop, or a failure, leaves the flow image holding what it held (by tile).
  const auto putBack = [&] {
    if (heldLayer)
      doc_.refreshFlowImageByTile(flow, held);
    else
      flow.valid = false;
  };
  // Planes not made yet are made untouched: their pages come as the bands write them.
  if (!flow.loadLayerByTile(b[0], *layer->image, layer->id)) {
    putBack();
    return false;
  }
  SPolygonCoverage painted;
  if (points.size() >= 3 && !paintPolygonCoverage(flow, *layer, points, colour, painted)) {
    putBack();
    return false;
  }
  if (!painted.covers) {
    // An empty selection covers the whole layer.
    putBack();
    storeStepUndo(doc_, b[0]);
    slots.clearSlot(0);
    // Asks nothing that could leave the step's undo without its fill.
    const CStopHold hold;
    return CLayerFill(doc_).fillLayerOpaque(flow, b[0], colour, false);
  }
  CFlowTransfer transfer(doc_);
  CPlaneCopyPlan plan;
  if (painted.landed && !transfer.planFlowRect(flow, b[0], painted.rect, plan)) {
    doc_.showOutOfMemoryMessage();
    putBack();
    return false;
  }
  if (stopAsked()) {
    plan.cancel();
    putBack();
    return false;
  }
  // From here on the step is carried out whole.
  storeStepUndo(doc_, b[0]);
  slots.clearSlot(0);
  if (painted.landed) {
    (void)transfer.syncPlannedFlowRect(flow, b[0], painted.rect, plan);  // its tiles were committed by the plan
    doc_.markModified(true);
    const TRect& r = painted.rect;
    doc_.repaintRect(b[0], TRect{r.Left - layer->offsetX, r.Top - layer->offsetY, r.Right - layer->offsetX,
                                 r.Bottom - layer->offsetY});
    doc_.services().toolWindowLink().refreshMaskList();
  }
  // The flow image follows the layer by tile: its pixels come when asked.
  doc_.refreshFlowImageByTile(flow, b[0]);
  return true;
}

bool CLegacyPlayer::paintPolygonCoverage(TFlowImage& flow, const CLayerData& layer, const std::vector<TPoint>& points,
                                         uint32_t colour, SPolygonCoverage& painted) {
  const SSize whole{doc_.width(), doc_.height()};
  int32_t minY = INT32_MAX, maxY = INT32_MIN;
  for (const TPoint& p : points) {
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  // The fill reaches at most a row or two past the polygon's own rows.
  const int32_t first = std::max(minY - 2, 0), end = int32_t(std::min<int64_t>(int64_t{maxY} + 3, whole.H));
  if (first >= end) return true;
  TChannel band;
  const int32_t bandRows = int32_t(std::min<int64_t>(kStopAskRowSpan, end - first));
  if (!band.Resize(whole.W, bandRows)) {
    doc_.showOutOfMemoryMessage();
    return false;
  }
  const TRect within{0, 0, std::min(layer.imageWidth(), flow.pixels.Width),
                     std::min(layer.imageHeight(), flow.pixels.Height)};
  TStroke plot;
  plot.setColor(colour);
  plot.setOpacity(1.0f);
  for (int32_t top = first; top < end; top += bandRows) {
    if (top != first && stopAsked()) return false;
    fill(band, 0);
    fillPolygonAABand(band, whole, top, points.data(), points.size());
    const int32_t rows = std::min(bandRows, end - top);
    // The band's covered pixels (document coordinates).
    TRect covered{whole.W, 0, 0, 0};
    bool any = false;
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* row = band.pixelAt(0, y);
      int32_t x0 = 0;
      while (x0 < whole.W && row[x0] == 0) ++x0;
      if (x0 == whole.W) continue;
      int32_t x1 = whole.W;
      while (row[x1 - 1] == 0) --x1;
      if (!any) covered.Top = top + y;
      covered.Bottom = top + y + 1;
      covered.Left = std::min(covered.Left, x0);
      covered.Right = std::max(covered.Right, x1);
      any = true;
    }
    if (!any) continue;
    painted.covers = true;
    TRect r{covered.Left + layer.offsetX, covered.Top + layer.offsetY, covered.Right + layer.offsetX,
            covered.Bottom + layer.offsetY};
    if (!intersectRect(r, within)) continue;
    (void)copyPlaneRect(band, flow.coverage, TPoint{r.Left, r.Top},
                        SRectXYWH{r.Left - layer.offsetX, r.Top - layer.offsetY - top, r.Right - r.Left,
                                  r.Bottom - r.Top});  // one pixel size, clipped: it cannot be refused
    flow.ensureLoaded(r);
    // No more than a band of rows: it asks nothing.
    (void)CRegionTools(doc_).paintRegion(flow, layer, r, false, plot);
    if (!painted.landed)
      painted.rect = r;
    else
      unionRect(painted.rect, r);
    painted.landed = true;
  }
  return true;
}

bool CLegacyPlayer::playLegacyLine(TFlowImage& flow, TEventPacket& packet, TStroke& stroke) {
  std::array<int16_t, 4> ends{};
  if (!packet.readStrokeBeginKind(stroke, ends)) return false;
  // A line on a layer that is not there draws nothing; the replay goes on.
  if (!doc_.isValidLayer(stroke.layerIndex)) return true;
  // A long line over the largest canvas (a wide pen, a blur) takes seconds:
  // its walk asks between its dabs, and a stop gives the line up whole
  // (giveUpWalk). Without the memory to keep the marks it found the line
  // runs whole.
  CStrokeState& state = doc_.strokeState();
  std::unique_ptr<CTileMarks> found;
  try {
    found = std::make_unique<CTileMarks>(state.paintedTiles());
  } catch (const std::bad_alloc&) {
    found.reset();
  }
  {
    const CStopHold hold;  // the walk alone asks
    takeLayerByTile(doc_, flow, stroke.layerIndex);
    if (!doc_.beginStrokeEx(flow, stroke, false, ends[0], ends[1], 1.0f)) return false;
  }
  bool stopped = false;
  if (found) state.setWalkStop(&stopped);
  const bool walked = doc_.drawStrokeSegment(flow, stroke, ends[0], ends[1], ends[2], ends[3]);
  state.setWalkStop(nullptr);
  if (!walked && stopped) {
    giveUpWalk(doc_, flow, stroke.layerIndex, *found);
    return false;
  }
  const CStopHold hold;
  return finishLegacyStroke(doc_, flow, stroke);
}

bool CLegacyPlayer::mergeVisibleLegacy(TFlowImage& flow) {
  if (!doc_.layers() || doc_.layers()->visibleCount() < 2) return true;
  int32_t lowest = -1;
  for (int32_t i = 0; i < doc_.layers()->count(); ++i) {
    const CLayerData& l = *doc_.layers()->getLayer(i);
    if (!l.visible) continue;
    if (lowest < 0)
      lowest = i;
    else if (l.blendMode != doc_.layers()->getLayer(lowest)->blendMode)
      return true;
  }
  const CLayerData& lower = *doc_.layers()->getLayer(lowest);
  const int32_t mode = lower.blendMode;
  std::unique_ptr<CLayerData> merged = CLayerOps(doc_).composedLayer(lowest, doc_.layers()->count() - lowest, lower, mode, true,
                                                     [](CLayerData& l) { return uint32_t{l.opacity}; });
  if (!merged) return false;
  merged->copyAttributes(lower);
  merged->id = lower.id;
  merged->opacity = 255;
  merged->blendMode = uint8_t(mode);
  // Indices within the list: the removed and replaced layers are freed.
  for (int32_t i = doc_.layers()->count() - 1; i > lowest; --i)
    if (doc_.layers()->getLayer(i)->visible) (void)doc_.layers()->removeLayer(i);
  (void)doc_.layers()->replaceLayer(lowest, std::move(merged));
  doc_.layers()->renumber();
  doc_.markModified(true);
  CDocCompose(doc_).updateAllThumbnails();
  CDocCompose(doc_).redraw(true);
  (void)CLayerOps(doc_).setCurrentLayer(&flow, lowest);  // a valid index: this only selects it
  doc_.services().toolWindowLink().refreshLayerList();
  return true;
}

bool CLegacyPlayer::playPenPacket(TFlowImage& flow, TEventPacket& packet, uint16_t& code, bool& refresh, TStroke& stroke) {
  refresh = false;
  strokeGivenUp_ = false;
  if (packet.insideStroke()) {
    code = stroke.kind;
    return playLegacyStrokePoint(flow, packet, stroke);
  }
  const size_t recordAt = packet.readPosition();
  // The whole record must be there before anything of it is read.
  if (legacyRecordLength(packet.bytes().data() + packet.readPosition(), packet.remaining()) == 0) return false;
  if (!packet.readCode(code)) return false;
  uint8_t b[12] = {};
  const auto u16 = [&](int at) { return int32_t(b[at] | b[at + 1] << 8); };
  const auto payload = [&](size_t n) { return packet.readBytes(b, n); };
  refresh = true;
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
      refresh = false;
      SLegacyPoint first;
      if (!packet.readStrokeBegin(stroke, first)) return false;
      stroke.setKind(uint8_t(code));
      if (!doc_.isValidLayer(stroke.layerIndex)) return false;
      // A stroke of more points may be given up whole inside one of its
      // segments: the marks it finds are kept for that (their buffer used
      // again from one stroke to the next); without the memory for them its
      // walks run whole.
      CStrokeState& state = doc_.strokeState();
      bool givable = packet.insideStroke();
      if (givable) {
        try {
          state.giveUp().found = state.paintedTiles();
        } catch (const std::bad_alloc&) {
          givable = false;
        }
      }
      takeLayerByTile(doc_, flow, stroke.layerIndex);
      // A flow image that cannot hold the layer (memory) stops the replay.
      if (!doc_.beginStrokeEx(flow, stroke, false, first.x, first.y, first.pressure)) return false;
      if (givable) {
        state.giveUp().armed = true;
        state.giveUp().beginAt = recordAt;
      }
      return packet.insideStroke() || finishLegacyStroke(doc_, flow, stroke);
    }
    case 256:  // a cleared layer on top, of the recorded mode
      if (!payload(1)) return false;
      return CLayerOps(doc_).newLayerEx(&flow, doc_.layerCount(), true, 255, b[0], doc_.height(), doc_.width(), false);
    case 257:
      if (!payload(1)) return false;
      return CLayerOps(doc_).deleteLayer(&flow, b[0], false);
    case 258: {
      // The lowest visible layer takes the others in.
      int32_t lowest = 0;
      while (lowest < doc_.layerCount() && !doc_.getLayer(lowest)->visible) ++lowest;
      return keepingOwnUndo(doc_, flow, lowest, [&] { return mergeVisibleLegacy(flow); });
    }
    case 259: {  // a copy of the current layer on top
      if (!payload(1)) return false;
      const int32_t current = doc_.currentLayerIndex();
      if (!CLayerOps(doc_).duplicateLayer(&flow, current, false)) return false;
      return current + 1 == doc_.lastLayerIndex() || CLayerOps(doc_).moveLayer(&flow, current + 1, doc_.lastLayerIndex(), false);
    }
    case 260:
      if (!payload(2)) return false;
      return CLayerOps(doc_).moveLayer(&flow, b[0], b[1], false);
    case 261:
      if (!payload(1)) return false;
      return keepingOwnUndo(doc_, flow, b[0] - 1, [&] { return CLayerOps(doc_).mergeDown(&flow, b[0], false); });
    case 272: {
      refresh = false;
      if (!payload(1) || !doc_.isValidLayer(b[0])) return false;
      // An undo with nothing left to take back on the layer (more undos
      // than the layer keeps, or past a change of the canvas, which keeps
      // none) changes nothing, as it did where the stream was recorded.
      if (!doc_.getLayer(b[0])->canUndoOwn()) return true;
      TRect rect{};
      return doc_.undoLayer(flow, b[0], rect);
    }
    case 273:
      refresh = false;
      if (!payload(1)) return false;
      return CLayerOps(doc_).setCurrentLayer(&flow, b[0]);
    case 274:
      if (!payload(2)) return false;
      return CLayerOps(doc_).setLayerVisible(b[0], b[1] != 0, false) || doc_.isValidLayer(b[0]);
    case 275:
      if (!payload(2)) return false;
      return CLayerOps(doc_).setLayerOpacity(b[0], b[1], false) || doc_.isValidLayer(b[0]);
    case 276:
      if (!payload(2)) return false;
      return CLayerOps(doc_).setLayerBlendMode(b[0], b[1], false) || doc_.isValidLayer(b[0]);
    case 288:
    case 289:
    case 290:
    case 291:
      if (!payload(1) || !doc_.isValidLayer(b[0])) return false;
      // The step's undo is kept once the new image is built: a stop while it
      // is built leaves the layer and its undo as they were.
      return CImageTransform(doc_).layerCommand(flow, b[0], false, layerTransformOf(code),
                                                [&] { storeStepUndo(doc_, b[0]); });
    case 292:
      if (!payload(1) || !doc_.isValidLayer(b[0])) return false;
      storeStepUndo(doc_, b[0]);
      return CLayerFill(doc_).clearLayer(flow, b[0], false);
    case 293:
      if (!payload(4) || !doc_.isValidLayer(b[0])) return false;
      storeStepUndo(doc_, b[0]);
      return CLayerFill(doc_).fillLayerOpaque(flow, b[0], uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3], false);
    // The stream's first record sets the image up; 520 carries a canvas
    // size as 512 does and may open a stream in its place.
    case 277: {  // the others take this layer's visibility, and it turns
      if (!payload(1) || !doc_.isValidLayer(b[0])) return false;
      const bool shown = doc_.getLayer(b[0])->visible;
      for (int32_t i = 0; i < doc_.layerCount(); ++i)
        if (i != b[0]) (void)CLayerOps(doc_).setLayerVisible(i, shown, false);  // false only for a layer already so
      return CLayerOps(doc_).setLayerVisible(b[0], !shown, false);
    }
    case 294: {  // the layer's picture moved by (dx, dy)
      if (!payload(5) || !doc_.isValidLayer(b[0])) return false;
      return moveLayerPicture(doc_, flow, b[0], TPoint{int16_t(u16(1)), int16_t(u16(3))});
    }
    case 295:
    case 296:
      refresh = false;
      return playLegacyRectFill(flow, packet, code == 296);
    case 297:
    case 304:
      refresh = false;
      return playLegacyPolygonFill(flow, packet, code == 304);
    case 305:
      return playLegacyLine(flow, packet, stroke);
    case 515:
      if (!payload(4)) return false;
      return CImageTransform(doc_).scaleImage(flow, u16(0), u16(2), 1, false);
    case 519: {
      refresh = false;
      if (!payload(1) || !doc_.isValidLayer(b[0])) return false;
      doc_.getLayer(b[0])->dropOwnUndo();
      return true;
    }
    case 512:
    case 520:
      if (!payload(4)) return false;
      return doc_.newPacketDocument(doc_.name(), &flow, doc_.resolution() > 0 ? doc_.resolution() : 72, u16(2), u16(0));
    case 513:
      if (!payload(3)) return false;
      return doc_.setPaperColor(PaperColor::fromRgb(b[0], b[1], b[2]), false);
    case 514:
      if (!payload(5) || b[4] > 8) return false;
      return CImageTransform(doc_).resizeCanvas(flow, u16(0), u16(2), kAnchorOrder[b[4]], false);
    case 516:
    case 517:
      return CImageTransform(doc_).rotateImage90(flow, code == 516, false);
    case 518:
      doc_.invalidateLayerUndo();
      return true;
    case 528:
    case 529:
    case 530:
    case 531:
      return CImageTransform(doc_).transformVisibleInPlace(flow, imageTransformOf(code), false);
    default:
      // The end of the stream, and the records this player does not perform.
      return false;
  }
}

bool CLegacyPlayer::playNextRecord(TFlowImage& flow, TEventPacket& packet, uint16_t& code, bool& refresh,
                                   TStroke& stroke, bool& stopped) {
  stopped = false;
  const size_t start = packet.readPosition();
  const bool stoppable = !packet.insideStroke() && putsBackWhenStopped(packet);
  // A point of a stroke that can be given up whole asks inside its walk
  // alone (its end runs whole).
  const bool givable = packet.insideStroke() && doc_.strokeState().giveUp().armed;
  bool played = false;
  if (stoppable || givable) {
    played = playPenPacket(flow, packet, code, refresh, stroke);
  } else {
    // Its operation may ask after the record changed the document (a
    // step's undo, a layer made before it is loaded): it is not stopped.
    const CStopHold hold;
    played = playPenPacket(flow, packet, code, refresh, stroke);
  }
  if (strokeGivenUp_) {
    // The read position is back at the stroke's begin.
    stopped = true;
    return false;
  }
  if (!played && stoppable && !(code == kLegacyEndCode && packet.atEnd()) && stopAsked()) {
    packet.backTo(start);
    stopped = true;
  }
  return played;
}

LegacyPlay CLegacyPlayer::playLegacyRecords(TFlowImage& flow, TEventPacket& packet, TStroke& stroke) {
  uint16_t code = 0;
  bool refresh = false;
  for (;;) {
    bool stopped = false;
    if (playNextRecord(flow, packet, code, refresh, stroke, stopped)) {
      // Between two records nothing is half done: a stop keeps what was
      // played, and the next call goes on with the next record. Inside a
      // stroke that is its next point: the stroke stays open, its points so
      // far in the flow image, and the caller that drops the run ends it.
      if (stopAsked()) return LegacyPlay::Stopped;
      continue;
    }
    if (stopped) return LegacyPlay::Stopped;
    if (code == kLegacyEndCode && packet.atEnd()) return LegacyPlay::Ended;
    return LegacyPlay::Failed;
  }
}

}  // namespace pg
