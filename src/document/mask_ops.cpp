// The document's operations on its masks: the selection flags, the shape
// selections, the whole-mask operations (all, none, invert, offset, grow,
// shrink, crop) and the mask list (new, duplicate, delete, activate, rename,
// move, merge, mask from a layer). The mask manager makes each change and
// hands back the object it replaced; the undo record keeps that object.
#include "document/mask_ops.h"

#include <algorithm>
#include <cmath>

#include "brush/shape_fillers.h"
#include "brush/stroke_settings.h"
#include "core/plane_ops.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_edit.h"
#include "document/paper_ops.h"
#include "document/tool_window_link.h"
#include "core/block_image.h"

namespace pg {

namespace {

// Mask command subcodes.
enum : uint8_t {
  // These values are written into each recorded mask event as its subcode, so changing one changes
  // what is recorded. The numbering has gaps, and the two shape values are passed to
  // recordMaskShape rather than maskEvent.
  kMaskNew = 0,
  kMaskNone = 1,
  kMaskDelete = 2,
  kMaskInvert = 3,
  kMaskDuplicate = 4,
  kMaskActivate = 5,
  kMaskCrop = 6,
  kMaskMove = 7,
  kMaskOffset = 8,
  kMaskMerge = 9,
  kMaskInflate = 10,
  kMaskShowAnts = 13,
  kMaskEnable = 14,
  kMaskShapeRect = 16,
  kMaskShapeEllipse = 19,
  kMaskAll = 20,
  kMaskFromLayer = 22,
};

// Packs the two selection switches into one int: enabled goes in bit 16 and shown in bit 0. For
// example, enabled and not shown gives 0x10000 (65536), and both give 0x10001. changeSelectionFlag
// unpacks the same layout with >> 16 and & 1.
int32_t flagPair(bool enabled, bool shown) { return (enabled ? 1 << 16 : 0) | (shown ? 1 : 0); }

// Clamps the command argument into the 16-bit field of the event. For example, -1 becomes 0 and
// 70000 becomes 65535.
uint16_t u16(int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); }

}  // namespace

// ---- shared endings ----------------------------------------------------------

bool CMaskOps::selectionReplaced(CDocEdit& edit, int32_t maskIndex, int32_t currentBefore,
                                 std::unique_ptr<CMaskData> old) {
  // The thumbnail is refreshed only if the manager still has a mask at this index; a failed
  // refresh is ignored.
  if (CMaskData* m = doc_.masks()->getMask(maskIndex))
    (void)doc_.masks()->updateMaskThumbnail(*m);  // a thumbnail that fails stays stale
  edit.changed();
  // The undo record takes ownership of the replaced mask. It also keeps the index that was current
  // before, so undo can restore both.
  auto rec = makeMaskUndo(doc_, kUndoMaskReplaced, maskIndex, currentBefore, std::move(old));
  // A new selection switches the selection on and shows it: its undo gives
  // back the switches as they were.
  if (rec) rec->value2 = kUndoKeepsSelectionFlags | flagPair(doc_.selectionEnabled(), doc_.antsShown());
  // The record is attached before the flags are forced on below, so the packed flags in value2 are
  // the ones from before the change.
  edit.undoAfter(rec);
  doc_.undoSetSelectionFlags(true, true);
  // The outline is retraced over the whole document size; -1 is passed as the manager's own
  // argument.
  const bool traced = doc_.masks()->traceAnts(SSize{doc_.width(), doc_.height()}, -1);
  CDocCompose(doc_).invalidate();
  doc_.services().toolWindowLink().refreshMaskList();
  doc_.markModified(true);
  // Only the trace result is returned; the selection change itself has already happened by this
  // point.
  return traced;
}

bool CMaskOps::maskEvent(CDocEdit& edit, uint8_t subcode, int32_t argument, bool extended, uint32_t value,
                         uint32_t option) {
  // Both values are carried only by the extended form; the plain form ignores them.
  const SCommandValues values{value, option};
  // The event is always tagged with the current layer, whatever layer the caller is working on.
  const int32_t layer = doc_.currentLayerIndex();
  // The inner writer's result becomes the result of edit.event. A false here tells the caller that
  // nothing was recorded, and the caller must then leave the document untouched.
  return edit.event([&](IDocRecorder& r) {
    return writeDocEvent(r, [&](IDocEventRecorder& e) {
      return extended ? e.recordMaskCommandEx(layer, u16(argument), subcode, values)
                      : e.recordMaskCommand(layer, u16(argument), subcode);
    });
  });
}

// ---- flags ---------------------------------------------------------------------

void CMaskOps::setSelectionFlags(bool shown, bool enabled) {
  // The document takes enabled first, so the two parameters are swapped here.
  doc_.undoSetSelectionFlags(enabled, shown);
  if (doc_.masks())
    (void)doc_.masks()->traceAnts(SSize{doc_.width(), doc_.height()}, -1);  // the outline only shows the selection
  CDocCompose(doc_).invalidate();
}

// All three must hold: the outline is switched on, a mask list exists, and that list has a traced
// outline.
bool CMaskOps::antsVisible() const { return doc_.antsShown() && doc_.masks() != nullptr && doc_.masks()->hasAnts(); }

// This is the list's own outline object, not a copy, so it stays valid only as long as the mask
// list does.
const CAntPoints* CMaskOps::antsOutline() const { return doc_.masks() != nullptr ? &doc_.masks()->ants() : nullptr; }

bool CMaskOps::drawAnts(const SAntsClip& clip, const std::function<void(int32_t, int32_t, bool)>& sink) {
  // Checking first means the sink is never called while the outline is hidden.
  if (!antsVisible()) return false;
  return doc_.masks()->ants().draw(clip, sink);
}

bool CMaskOps::stepAnts() {
  if (!antsVisible()) return false;
  doc_.masks()->stepAnts();
  return true;
}

// which selects the flag: true for the shown (ants) flag, false for the enabled flag. The return
// value is always the document's value of that flag after the call, whether the call succeeded or
// failed.
bool CMaskOps::changeSelectionFlag(bool which, bool value, bool record) {
  CDocEdit edit(doc_, record);
  // With no mask list, the gate fails and the flag's present value is returned unchanged.
  if (!edit.gate(doc_.masks() != nullptr)) return which ? doc_.antsShown() : doc_.selectionEnabled();
  const int32_t before = flagPair(doc_.selectionEnabled(), doc_.antsShown());
  // With no current mask the requested value is ignored, so after equals before. The event and the
  // undo record are still written.
  const bool hasMask = doc_.masks()->currentMask() != nullptr;
  const int32_t after = which ? flagPair(doc_.selectionEnabled(), hasMask ? value : doc_.antsShown())
                              : flagPair(hasMask ? value : doc_.selectionEnabled(), doc_.antsShown());
  // The packed before and after values travel with the event, which lets a replay set the flags to
  // exactly the same state.
  if (!maskEvent(edit, which ? kMaskShowAnts : kMaskEnable, doc_.masks()->current(), true,
                 static_cast<uint32_t>(before), static_cast<uint32_t>(after)))
    return which ? doc_.antsShown() : doc_.selectionEnabled();
  // The new state is decoded from after, the same value that is recorded, so the document and the
  // record cannot disagree.
  doc_.undoSetSelectionFlags((after >> 16) != 0, (after & 1) != 0);
  edit.changed();
  // No mask object changes here, so the record carries no old mask and uses the current index in
  // both places.
  auto rec = makeMaskUndo(doc_, kUndoSelectionFlags, doc_.masks()->current(), doc_.masks()->current(), nullptr);
  if (rec) {
    rec->value1 = before;
    rec->value2 = after;
    edit.undoAfter(rec);
  }
  // Only the shown flag affects what is drawn; enabling alone causes no repaint here.
  if (which) CDocCompose(doc_).invalidate();
  return which ? doc_.antsShown() : doc_.selectionEnabled();
}

bool CMaskOps::showWalkAnts(bool value, bool record) { return changeSelectionFlag(true, value, record); }
bool CMaskOps::enableMask(bool value, bool record) { return changeSelectionFlag(false, value, record); }

// ---- shape selections ------------------------------------------------------------

bool CMaskOps::maskFigure(TFlowImage& flow, int32_t layerIndex, int32_t mode, TStroke& stroke, bool record,
                          const std::function<bool(CFillMngr*&, std::unique_ptr<CFillMngr>&)>& build,
                          const std::function<bool(IDocEventRecorder&)>& write) {
  // The shape selections share this body: a builder fills the coverage plane, and a writer records
  // the event. mode 0..3 picks how the shape combines with the current mask.
  CDocEdit edit(doc_, record);
  const CLayerData* layer = doc_.getLayer(layerIndex);
  const int32_t maskIndex = doc_.masks() ? doc_.masks()->current() : -1;
  if (!edit.gate(layer != nullptr && layer->image && doc_.masks() && doc_.masks()->isValidIndex(maskIndex) &&
                 mode >= 0 && mode <= 3))
    return false;
  // The layer's flow image is loaded; its coverage plane receives the shape.
  doc_.loadFlowImage(flow, layerIndex, false);
  if (!flow.coverage.IsAllocated()) return false;
  CWaitCursor wait(doc_.ownerWindow());
  // The fill runs at full opacity so the coverage holds the full flat value 255. The caller's
  // opacity is restored on every path after the fill.
  const float opacity = stroke.opacity;
  stroke.opacity = 1.0f;
  // Coverage is cleared before the fill, so pixels from an earlier use cannot leak into the shape.
  // It is cleared again after the mask is built.
  flow.clearCoverage();
  CFillMngr* filler = nullptr;
  std::unique_ptr<CFillMngr> owned;
  TRect shape{};
  // The builder owns the filler through owned, and filler is only a view of it. Its bounds are
  // kept for the repaint at the end.
  bool ok = build(filler, owned) && filler != nullptr && filler->getBounds(shape);
  std::unique_ptr<CMaskData> combined;
  if (ok)
    combined = doc_.masks()->makeCombinedMask(maskIndex, flow.coverage, mode, TPoint{layer->offsetX, layer->offsetY},
                                              SSize{layer->imageWidth(), layer->imageHeight()});
  stroke.opacity = opacity;
  flow.clearCoverage();
  if (!combined) return false;
  // The event goes in before the selection changes: one that cannot be
  // written (memory) leaves the selection as it was, and nothing recorded.
  if (!edit.event([&](IDocRecorder& r) { return writeDocEvent(r, write); })) return false;
  const int32_t currentBefore = doc_.masks()->current();
  // The replacement keeps the old mask's name.
  combined->name = doc_.masks()->getMask(maskIndex)->name;
  std::unique_ptr<CMaskData> old = doc_.masks()->replaceMask(maskIndex, std::move(combined));
  // Masks are renumbered after every replacement; the other replacing operations follow the same
  // step.
  doc_.masks()->renumber();
  if (mode == kCombineAdd) (void)doc_.masks()->trimAfterAdd(maskIndex);  // untrimmed is still right, only larger
  selectionReplaced(edit, maskIndex, currentBefore, std::move(old));
  // The shape bounds, which were built from points shifted by the layer offset, are shifted back
  // before the layer repaint.
  doc_.repaintRect(layerIndex, TRect{shape.Left - layer->offsetX, shape.Top - layer->offsetY,
                                     shape.Right - layer->offsetX, shape.Bottom - layer->offsetY});
  return true;
}

bool CMaskOps::maskFigureRect(TFlowImage& flow, int32_t layerIndex, TPointF p1, TPointF p2, int32_t mode,
                              TStroke& stroke, bool record) {
  const CLayerData* layer = doc_.getLayer(layerIndex);
  if (layer == nullptr) return false;
  // The layer offset is added to both corner points before filling. The event records the points
  // as they were given.
  const TPointF o{static_cast<float>(layer->offsetX), static_cast<float>(layer->offsetY)};
  return maskFigure(
      flow, layerIndex, mode, stroke, record,
      [&](CFillMngr*& f, std::unique_ptr<CFillMngr>& owned) {
        owned = std::make_unique<CFillMngr>(&doc_, stroke);
        f = owned.get();
        // A flat value of 255 makes every covered pixel fully selected.
        f->useFlatValue(255);
        // The build counts as failed if the rectangle is invalid or if the fill covers zero
        // pixels.
        return f->setRect(TPointF{p1.X + o.X, p1.Y + o.Y}, TPointF{p2.X + o.X, p2.Y + o.Y}) &&
               f->fillBox(flow.coverage) > 0;
      },
      [&](IDocEventRecorder& e) {
        return e.recordMaskShape(layerIndex, u16(doc_.masks()->current()), kMaskShapeRect, static_cast<uint8_t>(mode),
                                 p1, p2);
      });
}

bool CMaskOps::maskFigureEllipse(TFlowImage& flow, int32_t layerIndex, TPointF p1, TPointF p2, double angle,
                                 int32_t mode, TStroke& stroke, bool record) {
  const CLayerData* layer = doc_.getLayer(layerIndex);
  // A non-finite angle is rejected before any work is done.
  if (layer == nullptr || !std::isfinite(angle)) return false;
  const TPointF o{static_cast<float>(layer->offsetX), static_cast<float>(layer->offsetY)};
  return maskFigure(
      flow, layerIndex, mode, stroke, record,
      [&](CFillMngr*& f, std::unique_ptr<CFillMngr>& owned) {
        // The filler is used through the raw pointer f, while ownership moves into owned, so it
        // stays alive until maskFigure returns.
        auto e = std::make_unique<CEllipseFiller>(&doc_, angle, stroke);
        e->useFlatValue(255);
        const bool ok = e->setEllipse(TPointF{p1.X + o.X, p1.Y + o.Y}, TPointF{p2.X + o.X, p2.Y + o.Y}) &&
                        e->fill(flow.coverage) > 0;
        f = e.get();
        owned = std::move(e);
        return ok;
      },
      [&](IDocEventRecorder& e) {
        return e.recordMaskShape(layerIndex, u16(doc_.masks()->current()), kMaskShapeEllipse,
                                 static_cast<uint8_t>(mode), p1, p2);
      });
}

bool CMaskOps::maskFigurePolygon(TFlowImage& flow, int32_t layerIndex, int32_t count, const TPointF* points,
                                 int32_t mode, TStroke& stroke, bool record) {
  const CLayerData* layer = doc_.getLayer(layerIndex);
  // A polygon needs at least 3 points and at most kMaxFigurePoints.
  if (layer == nullptr || points == nullptr || count < 3 || count > kMaxFigurePoints) return false;
  // The moved points are used only for the fill. The event records the caller's original points,
  // so replay applies the same conversion again.
  const std::vector<TPointF> moved = pointsOnLayerImage(*layer, points, count);
  return maskFigure(
      flow, layerIndex, mode, stroke, record,
      [&](CFillMngr*& f, std::unique_ptr<CFillMngr>& owned) {
        auto p = std::make_unique<CPolygonFiller>(&doc_, stroke);
        p->useFlatValue(255);
        // The moved vector outlives the lambda's use of it, because maskFigure runs the build
        // before this function returns.
        const bool ok = p->setPolygon(moved.data(), count) && p->fill(flow.coverage) > 0;
        f = p.get();
        owned = std::move(p);
        return ok;
      },
      [&](IDocEventRecorder& e) {
        return e.recordMaskPolygon(layerIndex, u16(doc_.masks()->current()), static_cast<uint8_t>(mode), points, count);
      });
}

// ---- whole mask ------------------------------------------------------------------

bool CMaskOps::offsetMask(TPoint delta, bool record) {
  CDocEdit edit(doc_, record);
  CMaskData* m = doc_.masks() ? doc_.masks()->currentMask() : nullptr;
  // The gate requires that the current mask has an image and that the delta passes isOffsetStep.
  if (!edit.gate(CMaskData::hasImage(m) && isOffsetStep(delta))) return false;
  // Both delta parts are recorded as raw 32-bit values, so negative steps keep their bits.
  if (!maskEvent(edit, kMaskOffset, doc_.masks()->current(), true, static_cast<uint32_t>(delta.X),
                 static_cast<uint32_t>(delta.Y)))
    return false;
  // The mask's offset is decreased by the delta, for example delta (3, -2) on offset (10, 10)
  // gives (7, 12). The undo keeps the delta itself.
  m->offsetX -= delta.X;
  m->offsetY -= delta.Y;
  edit.changed();
  auto rec = makeMaskUndo(doc_, kUndoMaskOffset, doc_.masks()->current(), doc_.masks()->current(), nullptr);
  if (rec) {
    rec->value3 = delta.X;
    rec->value4 = delta.Y;
    edit.undoAfter(rec);
  }
  (void)doc_.masks()->updateMaskThumbnail(*m);                            // a thumbnail that fails stays stale
  (void)doc_.masks()->traceAnts(SSize{doc_.width(), doc_.height()}, -1);  // the outline only shows the selection
  doc_.services().toolWindowLink().refreshMaskList();
  CDocCompose(doc_).invalidate();
  return true;
}

bool CMaskOps::maskFillAll(TFlowImage& flow, int32_t layerIndex, bool record) {
  CDocEdit edit(doc_, record);
  const CLayerData* layer = doc_.getLayer(layerIndex);
  const int32_t maskIndex = doc_.masks() ? doc_.masks()->current() : -1;
  if (!edit.gate(layer != nullptr && doc_.masks() && doc_.masks()->isValidIndex(maskIndex))) return false;
  CWaitCursor wait(doc_.ownerWindow());
  doc_.loadFlowImage(flow, layerIndex, false);
  if (!flow.coverage.IsAllocated()) return false;
  // Filling the whole layer-sized coverage with 255 and combining by copy makes the selection
  // cover the entire layer.
  fill(flow.coverage, 255);
  std::unique_ptr<CMaskData> combined =
      doc_.masks()->makeCombinedMask(maskIndex, flow.coverage, kCombineCopy, TPoint{layer->offsetX, layer->offsetY},
                                     SSize{layer->imageWidth(), layer->imageHeight()});
  flow.clearCoverage();
  if (!combined) return false;
  // The event is written only after the new mask has been built; if building fails, nothing is
  // recorded.
  if (!maskEvent(edit, kMaskAll, maskIndex, false, 0, 0)) return false;
  const int32_t before = doc_.masks()->current();
  combined->name = doc_.masks()->getMask(maskIndex)->name;
  std::unique_ptr<CMaskData> old = doc_.masks()->replaceMask(maskIndex, std::move(combined));
  doc_.masks()->renumber();
  selectionReplaced(edit, maskIndex, before, std::move(old));
  return true;
}

bool CMaskOps::maskFillNone(TFlowImage&, int32_t, bool record) {
  CDocEdit edit(doc_, record);
  const int32_t maskIndex = doc_.masks() ? doc_.masks()->current() : -1;
  // hasSelection gates the operation, so the index used below comes from a list that exists.
  if (!edit.gate(doc_.hasSelection())) return false;
  if (!maskEvent(edit, kMaskNone, maskIndex, false, 0, 0)) return false;
  std::unique_ptr<CMaskData> old;
  // The manager hands back the mask it cleared, and the undo record keeps it.
  if (!doc_.masks()->clearMaskAt(maskIndex, old)) return false;
  edit.changed();
  auto rec = makeMaskUndo(doc_, kUndoMaskReplaced, maskIndex, maskIndex, std::move(old));
  // Without its undo record the history no longer matches: it is cleared.
  if (!record || !edit.undoAfter(rec)) doc_.clearUndo();
  doc_.masks()->clearAnts();
  CDocCompose(doc_).invalidate();
  doc_.services().toolWindowLink().refreshMaskList();
  return true;
}

bool CMaskOps::maskInvert(TFlowImage&, int32_t, bool record) {
  CDocEdit edit(doc_, record);
  const int32_t maskIndex = doc_.masks() ? doc_.masks()->current() : -1;
  if (!edit.gate(doc_.hasSelection())) return false;
  CWaitCursor wait(doc_.ownerWindow());
  if (!maskEvent(edit, kMaskInvert, maskIndex, false, 0, 0)) return false;
  std::unique_ptr<CMaskData> old;
  // The manager may invert in place, in which case it hands back no old object.
  if (!doc_.masks()->invertMask(maskIndex, old)) return false;
  edit.changed();
  // The kind is decided before the old mask is handed over.
  const int kind = old ? kUndoMaskReplaced : kUndoInvertMaskInPlace;
  auto rec = makeMaskUndo(doc_, kind, maskIndex, maskIndex, std::move(old));
  edit.undoAfter(rec);
  (void)doc_.masks()->updateMaskThumbnail(*doc_.masks()->getMask(maskIndex));  // a thumbnail that fails stays stale
  (void)doc_.masks()->traceAnts(SSize{doc_.width(), doc_.height()}, -1);       // the outline only shows the selection
  CDocCompose(doc_).invalidate();
  doc_.services().toolWindowLink().refreshMaskList();
  return true;
}

bool CMaskOps::inflateSelection(int32_t maskIndex, bool grow, bool growImage, bool record) {
  CDocEdit edit(doc_, record);
  // A negative index resolves to the current mask.
  maskIndex = doc_.maskIndexOr(maskIndex);
  const CMaskData* m = doc_.masks() ? doc_.masks()->getMask(maskIndex) : nullptr;
  if (!edit.gate(CMaskData::hasImage(m))) return false;
  // The grown form widens the image by one pixel on each side the selected
  // pixels touch, so that growing is not cut off at the image's edge.
  TRect b{};
  // Each side is 0 or 1. For example, a 100x80 mask whose selected bounds span x 0..100 and y
  // 10..50 gets left = right = 1 and top = bottom = 0, so the new image is 102x80.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (growImage && grow && m->image->getBounds(b)) {
    left = b.Left <= 0 ? 1 : 0;
    top = b.Top <= 0 ? 1 : 0;
    right = b.Right >= m->imageWidth() ? 1 : 0;
    bottom = b.Bottom >= m->imageHeight() ? 1 : 0;
  }
  std::unique_ptr<CMaskData> next =
      CMaskData::createSized(maskIndex, m->imageWidth() + left + right, m->imageHeight() + top + bottom);
  if (!next || !next->hasImage()) return false;
  bool ok;
  if (left + top + right + bottom > 0) {
    // The old image is copied into a larger plane at (left, top), and the grown plane is then
    // dilated from it.
    CBlockVCH shifted(next->imageWidth(), next->imageHeight());
    ok = shifted.isValid() && shifted.combineCopy(*m->image, TPoint{left, top},
                                                  SRectXYWH{0, 0, m->imageWidth(), m->imageHeight()}) &&
         next->image->dilateFromGrown(shifted);
  } else {
    ok = grow ? next->image->dilateFrom(*m->image) : next->image->erodeFrom(*m->image);
  }
  // A mask with nothing left to erode is simply empty.
  if (!ok && !grow && !next->image->commitFailed()) ok = true;
  if (!ok) return false;
  // The offset moves by the added left and top margins.
  next->offsetX = m->offsetX + left;
  next->offsetY = m->offsetY + top;
  next->name = m->name;
  // The event is written only after the new mask is fully built, so a failure before this point
  // records nothing.
  if (!maskEvent(edit, kMaskInflate, maskIndex, true, grow ? 1u : 0u, growImage ? 1u : 0u)) return false;
  const int32_t before = doc_.masks()->current();
  std::unique_ptr<CMaskData> old = doc_.masks()->replaceMask(maskIndex, std::move(next));
  doc_.masks()->renumber();
  selectionReplaced(edit, maskIndex, before, std::move(old));
  return true;
}

bool CMaskOps::inflateMaskInPlace(int32_t, bool grow, int32_t maskIndex, bool record) {
  return inflateSelection(maskIndex, grow, false, record);
}

bool CMaskOps::inflateMask(int32_t, bool grow, int32_t maskIndex, bool record) {
  return inflateSelection(maskIndex, grow, true, record);
}

bool CMaskOps::cropMask(TFlowImage& flow, int32_t layerIndex, int32_t maskIndex, bool record) {
  CDocEdit edit(doc_, record);
  maskIndex = doc_.maskIndexOr(maskIndex);
  // Only masks that exist and extend beyond the canvas are cropped.
  if (!edit.gate(doc_.masks() && doc_.masks()->exists(maskIndex) && doc_.masks()->exceedsCanvas(maskIndex)))
    return false;
  if (!maskEvent(edit, kMaskCrop, maskIndex, false, 0, 0)) return false;
  std::unique_ptr<CMaskData> old;
  const int32_t before = doc_.masks()->current();
  // A crop that hands back no old mask counts as failure, even though the event has already been
  // written.
  if (!doc_.masks()->cropToCanvas(maskIndex, old) || !old) return false;
  edit.changed();
  auto rec = makeMaskUndo(doc_, kUndoMaskReplaced, maskIndex, before, std::move(old));
  edit.undoAfter(rec);
  (void)activateMask(flow, layerIndex, maskIndex, false);  // a valid index: this only selects it
  return true;
}

// ---- the mask list -----------------------------------------------------------------

bool CMaskOps::activateMask(TFlowImage&, int32_t, int32_t index, bool record) {
  CDocEdit edit(doc_, record);
  // index may equal count, one past the last mask; the header describes that case as appending a
  // new empty mask.
  if (!edit.gate(doc_.masks() && index >= 0 && index <= doc_.masks()->count())) return false;
  const int32_t before = doc_.masks()->current();
  if (!maskEvent(edit, kMaskActivate, index, false, 0, 0)) return false;
  // Success means the manager made exactly this index current; any other answer is failure and
  // nothing is recorded.
  const bool ok = doc_.masks()->setCurrent(index) == index;
  if (ok) {
    edit.changed();
    // The undo keeps the previous current index, and value1 holds the new one.
    auto rec = makeMaskUndo(doc_, kUndoActivateMask, index, before, nullptr);
    if (rec) {
      rec->value1 = index;
      edit.undoAfter(rec);
    }
  }
  (void)doc_.masks()->traceAnts(SSize{doc_.width(), doc_.height()}, -1);  // the outline only shows the selection
  CDocCompose(doc_).invalidate();
  doc_.services().toolWindowLink().updateMaskPanel();
  return ok;
}

bool CMaskOps::insertMaskEdit(TFlowImage& flow, int32_t layerIndex, int32_t source, bool duplicate, bool record) {
  CDocEdit edit(doc_, record);
  // A duplicate needs a valid source. A new mask takes any source below the count, and a negative
  // source stands for the current mask.
  if (!edit.gate(doc_.masks() && (duplicate ? doc_.masks()->isValidIndex(source) : source < doc_.masks()->count())))
    return false;
  const int32_t before = doc_.masks()->current();
  if (!maskEvent(edit, duplicate ? kMaskDuplicate : kMaskNew, source, false, 0, 0)) return false;
  int32_t at;
  if (duplicate) {
    at = doc_.masks()->duplicateMask(source);
    // A duplicate is given default name 1 at its new position.
    if (at >= 0) (void)doc_.masks()->setDefaultName(at, 1);  // the index was just inserted
  } else {
    // After the given mask (after the current one when negative).
    const int32_t after = source < 0 ? doc_.masks()->current() : source;
    // For example, with source -1 and current mask 2, the new mask is inserted at index 3.
    at = doc_.masks()->addMask(after + 1);
  }
  if (at < 0) return false;
  // The new mask becomes current before the undo record is made, so the record holds both the new
  // index and the former current one.
  doc_.masks()->setCurrent(at);
  edit.changed();
  auto rec = makeMaskUndo(doc_, kUndoNewMask, at, before, nullptr);
  edit.undoAfter(rec);
  (void)activateMask(flow, layerIndex, at, false);  // a valid index: this only selects it
  return true;
}

bool CMaskOps::newMask(TFlowImage& flow, int32_t layerIndex, int32_t after, bool record) {
  return insertMaskEdit(flow, layerIndex, after, false, record);
}

bool CMaskOps::duplicateMask(TFlowImage& flow, int32_t layerIndex, int32_t index, bool record) {
  return insertMaskEdit(flow, layerIndex, doc_.maskIndexOr(index), true, record);
}

bool CMaskOps::deleteMask(TFlowImage& flow, int32_t layerIndex, int32_t index, bool record) {
  CDocEdit edit(doc_, record);
  index = doc_.maskIndexOr(index);
  // At least two masks must exist, so deleting one never empties the list.
  if (!edit.gate(doc_.masks() && doc_.masks()->count() > 1 && doc_.masks()->isValidIndex(index))) return false;
  const int32_t before = doc_.masks()->current();
  // The id is read before removal, because the mask is handed to the undo record afterwards.
  const int64_t id = doc_.masks()->getMask(index)->id;
  if (!maskEvent(edit, kMaskDelete, index, false, 0, 0)) return false;
  std::unique_ptr<CMaskData> removed;
  if (!doc_.masks()->removeMask(index, removed)) return false;
  edit.changed();
  auto rec = makeMaskUndo(doc_, kUndoDeleteMask, index, before, std::move(removed));
  if (rec) {
    rec->objectId = id;
    edit.undoAfter(rec);
  }
  (void)activateMask(flow, layerIndex, doc_.masks()->current(), false);  // a valid index: this only selects it
  return true;
}

bool CMaskOps::setMaskName(int32_t, const std::string& newName, int32_t index, bool record) {
  CDocEdit edit(doc_, record);
  index = doc_.maskIndexOr(index);
  CMaskData* m = doc_.masks() ? doc_.masks()->getMask(index) : nullptr;
  if (!edit.gate(m != nullptr)) return false;
  if (!edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) { return e.recordMaskName(index, newName); });
      }))
    return false;
  auto rec = makeMaskUndo(doc_, kUndoMaskName, index, doc_.masks()->current(), nullptr);
  if (rec) {
    rec->name1 = m->name;
    rec->name2 = newName;
  }
  m->name = newName;
  edit.changed();
  if (record && !edit.undoAfter(rec)) doc_.clearUndo();
  doc_.services().toolWindowLink().refreshMaskList();
  return true;
}

bool CMaskOps::moveMask(TFlowImage& flow, int32_t layerIndex, int32_t from, int32_t to, bool record) {
  CDocEdit edit(doc_, record);
  if (!edit.gate(doc_.masks() && doc_.masks()->isValidIndex(from) && doc_.masks()->isValidIndex(to) && from != to))
    return false;
  const int32_t before = doc_.masks()->current();
  if (!maskEvent(edit, kMaskMove, from, true, static_cast<uint32_t>(to), 0)) return false;
  // The manager is called with the destination first, then the source; a negative answer means
  // failure.
  if (doc_.masks()->moveMask(to, from) < 0) return false;
  edit.changed();
  auto rec = makeMaskUndo(doc_, kUndoMaskOrder, to, before, nullptr);
  if (rec) {
    // value1 and value2 keep the source and the destination, which is enough to reverse the move.
    rec->value1 = from;
    rec->value2 = to;
    edit.undoAfter(rec);
  }
  (void)activateMask(flow, layerIndex, to, false);  // a valid index: this only selects it
  return true;
}

bool CMaskOps::mergeMask(TFlowImage& flow, int32_t layerIndex, int32_t target, int32_t source, int32_t mode,
                         bool record) {
  CDocEdit edit(doc_, record);
  // target must be a valid index and source must exist, and the two must differ. mode 0..3 matches
  // the shape combine modes.
  if (!edit.gate(doc_.masks() && doc_.masks()->isValidIndex(target) && doc_.masks()->exists(source) &&
                 target != source && mode >= 0 && mode <= 3))
    return false;
  if (!maskEvent(edit, kMaskMerge, target, true, static_cast<uint32_t>(source), static_cast<uint32_t>(mode)))
    return false;
  const int32_t before = doc_.masks()->current();
  std::unique_ptr<CMaskData> old;
  // The manager hands back target's former mask, and the undo record keeps it.
  if (!doc_.masks()->mergeMask(target, source, mode, old)) return false;
  edit.changed();
  auto rec = makeMaskUndo(doc_, kUndoMergeMask, target, before, std::move(old));
  edit.undoAfter(rec);
  (void)activateMask(flow, layerIndex, target, false);  // a valid index: this only selects it
  return true;
}

bool CMaskOps::newMaskFromLayer(TFlowImage& flow, int32_t layerIndex, int32_t sourceKind, int32_t mergeMode,
                                int32_t maskIndex, bool record) {
  CDocEdit edit(doc_, record);
  const CLayerData* layer = doc_.getLayer(layerIndex);
  maskIndex = doc_.maskIndexOr(maskIndex);
  // sourceKind is 0 (density) or 1 (alpha). maskIndex may be -1, which inserts the new mask at
  // position 0.
  if (!edit.gate(layer != nullptr && layer->image && doc_.masks() && (sourceKind == 0 || sourceKind == 1) &&
                 maskIndex >= -1 && maskIndex < doc_.masks()->count()))
    return false;
  // The new mask is built with the insertion index it is about to take.
  auto made = std::make_unique<CMaskData>(maskIndex + 1);
  const bool built = sourceKind == 0 ? made->fromLayerLuminance(*layer, false) : made->fromLayerAlpha(*layer);
  if (!built || !made->hasImage()) return false;
  // The thumbnail is drawn here, where the document's size and the list's edge
  // are known: the builders above leave it.
  (void)made->fitThumbnail(doc_.width(), doc_.height(), doc_.masks()->thumbEdge());  // a thumbnail that fails stays stale
  // A merge mode is noted but the new mask is inserted plainly; replay
  // reproduces the plain insertion only.
  (void)mergeMode;
  if (!maskEvent(edit, kMaskFromLayer, maskIndex, true, static_cast<uint32_t>(sourceKind), 0)) return false;
  const int32_t before = doc_.masks()->current();
  // Insertion happens right after maskIndex, and the list is renumbered after it.
  const int32_t at = doc_.masks()->insertMask(maskIndex + 1, std::move(made));
  if (at < 0) return false;
  doc_.masks()->renumber();
  doc_.masks()->setCurrent(at);
  edit.changed();
  auto rec = makeMaskUndo(doc_, kUndoMaskFromLayer, at, before, nullptr);
  // The new mask switches the selection on and shows it; its undo gives
  // back the switches as they were.
  if (rec) rec->value2 = kUndoKeepsSelectionFlags | flagPair(doc_.selectionEnabled(), doc_.antsShown());
  edit.undoAfter(rec);
  (void)activateMask(flow, layerIndex, at, false);  // a valid index: this only selects it
  // This makes no recorded event of its own; the undo record above already keeps the earlier
  // flags.
  setSelectionFlags(true, true);
  return true;
}

}  // namespace pg
