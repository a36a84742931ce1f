// The document's region tools: the magic wand, the bucket fill and the
// lasso. A region is found by the seed fillers (or drawn by the window, for
// the lasso) into the flow image's coverage channel; the wand and the lasso
// combine it into the current mask, the bucket paints or erases through it.
// Replay calls the endings (wandRegionToMask*, fillRegionOnLayer*) with the
// recorded region in the coverage channel and `record` false.
#include "document/region_tools.h"

#include <algorithm>

#include "brush/stroke_settings.h"
#include "brush/tone_list.h"
#include "core/blend_arith.h"
#include "core/blend_modes.h"
#include "core/colour.h"
#include "core/limits.h"
#include "core/plane_copy_plan.h"
#include "core/plane_ops.h"
#include "core/stop_check.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/flow_transfer.h"
#include "document/gradient_in_use.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "document/paper_compose.h"
#include "document/paper_edit.h"
#include "document/paper_ops.h"
#include "document/seed_fill.h"
#include "document/tool_window_link.h"
#include "platform/string_table.h"
#include "brush/plot_merge.h"
#include "record/packet_catalogue.h"
#include "record/region_pieces.h"

namespace pg {

namespace {

// Interior pixels of the region become 255 (an edge pixel keeps its grade);
// false when the pacer said to stop, the coverage part-way through.
bool solidInterior(TChannel& coverage, CStopPacer& pacer) {
  return traceEdgesPaced(
      coverage, TRect{0, 0, coverage.Width, coverage.Height},
      [](uint8_t* p, bool isEdge, void*) {
        if (!isEdge) *p = 255;
      },
      nullptr, pacer);
}

// A region's shape from a recording: it must lie in the coverage channel and
// its place must stay far from overflowing a coordinate.
bool regionFits(const TChannel& coverage, TPoint offset, SSize size) {
  return coverage.IsAllocated() && size.W > 0 && size.H > 0 && size.W <= coverage.Width &&
         size.H <= coverage.Height && isWithinOffsetStep(offset);
}

SFillArgs fillArgs(int32_t mode, const SRegionFillSettings& s, bool antiAlias) {
  SFillArgs a;
  a.combine = static_cast<uint8_t>(mode);
  a.target = static_cast<uint8_t>(s.target);
  a.antiAlias = antiAlias;
  a.limit = static_cast<uint16_t>(std::clamp(s.limit, 0, 0xFFFF));
  return a;
}

// The part of the coverage channel a region of `size` covers.
SRectXYWH regionBounds(const TChannel& coverage, SSize size) {
  return SRectXYWH{0, 0, std::min(size.W, coverage.Width), std::min(size.H, coverage.Height)};
}

}  // namespace

int32_t CRegionTools::selectModeFromKeys(SModifierKeys keys, int32_t shortcutMode) const {
  return pg::selectModeFromKeys(doc_.hasSelection(), keys, shortcutMode);
}

// ---- sampling ---------------------------------------------------------------

bool CRegionTools::composeVisibleForSampling(TFlowImage& flow, TPoint& origin) {
  // The region is bounded by the document, so the document rectangle is
  // what is composed; flow coordinates are document coordinates.
  origin = TPoint{0, 0};
  if (doc_.width() <= 0 || doc_.height() <= 0 || !flow.growTo(doc_.width(), doc_.height())) return false;
  flow.valid = false;
  SComposeSettings s = CDocCompose(doc_).composeSettings();
  (void)composeLayers(flow.pixels, *doc_.layers(), s,
                      SRectXYWH{0, 0, doc_.width(), doc_.height()});  // a clip result only
  return true;
}

bool CRegionTools::seedRegion(TFlowImage& flow, int32_t layerIndex, TPoint point, bool antiAlias, int32_t limit,
                              bool visible, const CMaskData* mask, SRegionShape& region) {
  CLayerData* layer = doc_.getLayer(layerIndex);
  if (layer == nullptr || !layer->image) return false;
  const bool masked = CMaskData::hasImage(mask);
  const int32_t tol = toleranceFromLimit(limit);
  bool found = false;
  bool overflow = false;
  bool noMemory = false;
  bool stopped = false;
  if (visible) {
    TPoint origin{};
    if (!composeVisibleForSampling(flow, origin)) return false;
    flow.clearCoverage();
    const TRect bounds{0, 0, doc_.width(), doc_.height()};
    region.offset = TPoint{-origin.X, -origin.Y};
    region.size = SSize{doc_.width(), doc_.height()};
    if (masked) {
      CSeedFillTCWithMask f(doc_.seedFillCapacity(), flow.pixels, flow.coverage, bounds);
      f.antiAlias = antiAlias ? 1 : 0;
      f.setPacer(&pacer_);
      f.setMask(mask->image.get(), TPoint{origin.X + mask->offsetX, origin.Y + mask->offsetY});
      found = f.fill(point, tol);
      overflow = f.overflowed();
      noMemory = !f.isAllocated();
      stopped = f.stopped();
    } else {
      CSeedFillTCWithAlpha f(doc_.seedFillCapacity(), flow.pixels, flow.coverage, bounds);
      f.antiAlias = antiAlias ? 1 : 0;
      f.setPacer(&pacer_);
      found = f.fill(point, tol);
      overflow = f.overflowed();
      noMemory = !f.isAllocated();
      stopped = f.stopped();
    }
  } else {
    if (!flow.growTo(layer->imageWidth(), layer->imageHeight())) return false;
    flow.clearCoverage();
    const TRect bounds{layer->offsetX, layer->offsetY, layer->offsetX + doc_.width(), layer->offsetY + doc_.height()};
    const TPoint seed{point.X + layer->offsetX, point.Y + layer->offsetY};
    region.offset = TPoint{layer->offsetX, layer->offsetY};
    region.size = SSize{layer->imageWidth(), layer->imageHeight()};
    if (masked) {
      CSeedFillWithMask f(doc_.seedFillCapacity(), *layer->image, flow.coverage, bounds);
      f.antiAlias = antiAlias ? 1 : 0;
      f.setPacer(&pacer_);
      f.setMask(mask->image.get(), TPoint{mask->offsetX - layer->offsetX, mask->offsetY - layer->offsetY});
      found = f.fill(seed, tol);
      overflow = f.overflowed();
      noMemory = !f.isAllocated();
      stopped = f.stopped();
    } else {
      CSeedFillWithAlpha f(doc_.seedFillCapacity(), *layer->image, flow.coverage, bounds);
      f.antiAlias = antiAlias ? 1 : 0;
      f.setPacer(&pacer_);
      found = f.fill(seed, tol);
      overflow = f.overflowed();
      noMemory = !f.isAllocated();
      stopped = f.stopped();
    }
  }
  // A walk stopped part-way leaves a part of the region no one may use.
  if (stopped) {
    flow.clearCoverage();
    return false;
  }
  if (noMemory) {
    doc_.showOutOfMemoryMessage();
    return false;
  }
  // The queue filled up: the walk stopped part-way, with a region neither
  // whole nor finished, which no fill or selection may use.
  if (found && overflow) {
    doc_.showWarning(resString(kStrRegionTooComplex));
    return false;
  }
  return found;
}

// ---- magic wand and lasso ------------------------------------------------------

bool CRegionTools::magicWandSelect(TFlowImage& flow, int32_t layerIndex, TPoint point, int32_t mode, bool antiAlias,
                                   const SRegionFillSettings& settings, bool record) {
  if (!doc_.isValidLayer(layerIndex)) return false;
  CWaitCursor wait(doc_.ownerWindow());
  doc_.loadFlowImage(flow, layerIndex, false);
  SRegionShape region;
  if (!seedRegion(flow, layerIndex, point, antiAlias, settings.limit, settings.target != 0, nullptr, region)) {
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  // A stop asked while the interior is made solid leaves a region no one may
  // use, as a stop during its walk does.
  if (!antiAlias && !solidInterior(flow.coverage, pacer_)) {
    flow.clearCoverage();
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  return wandRegionToMaskEx(flow, layerIndex, point, region.offset, region.size, mode, antiAlias, settings, record);
}

bool CRegionTools::wandRegionToMask(TFlowImage& flow, int32_t layerIndex, TPoint point, int32_t mode, bool antiAlias,
                                    const SRegionFillSettings& settings, bool record) {
  const CLayerData* layer = doc_.getLayer(layerIndex);
  if (layer == nullptr) return false;
  return combineRegionIntoMask(flow, layerIndex, point, TPoint{layer->offsetX, layer->offsetY},
                               SSize{layer->imageWidth(), layer->imageHeight()}, mode, antiAlias, settings, record,
                               kRegionWandLayer);
}

bool CRegionTools::wandRegionToMaskEx(TFlowImage& flow, int32_t layerIndex, TPoint point, TPoint offset, SSize size,
                                      int32_t mode, bool antiAlias, const SRegionFillSettings& settings, bool record) {
  return combineRegionIntoMask(flow, layerIndex, point, offset, size, mode, antiAlias, settings, record,
                               kRegionWandGrown);
}

bool CRegionTools::combineRegionIntoMask(TFlowImage& flow, int32_t layerIndex, TPoint point, TPoint offset, SSize size,
                                         int32_t mode, bool antiAlias, const SRegionFillSettings& settings, bool record,
                                         uint8_t subcode) {
  const int32_t maskIndex = doc_.masks() ? doc_.masks()->current() : -1;
  const SRectXYWH bounds = regionBounds(flow.coverage, size);
  return combineIntoMask(flow, layerIndex, offset, size, bounds, mode, record,
                         [&](IDocEventRecorder& e) {
                           const SFillArgs args = fillArgs(mode, settings, antiAlias);
                           if (subcode == kRegionWandGrown) {
                             const std::array<TPoint, 3> points{TPoint{size.W, size.H}, offset, point};
                             return e.recordFillRegionEx(layerIndex, static_cast<uint16_t>(maskIndex), subcode, args,
                                                         points, flow.coverage, bounds);
                           }
                           return e.recordFillRegion(layerIndex, static_cast<uint16_t>(maskIndex), subcode, args,
                                                     &point, flow.coverage, bounds);
                         });
}

bool CRegionTools::selectTextOnLayer(TFlowImage& flow, int32_t layerIndex, const STextPlacement& text,
                                     const SRectXYWH& bounds, int32_t mode, bool record) {
  const CLayerData* layer = doc_.getLayer(layerIndex);
  if (layer == nullptr) return false;
  const bool ok = combineIntoMask(
      flow, layerIndex, TPoint{layer->offsetX, layer->offsetY}, SSize{layer->imageWidth(), layer->imageHeight()},
      bounds, mode, record, [&](IDocEventRecorder& e) {
        // The event names the mask it changes, as a painted text's does.
        return e.recordTextFill(layerIndex, static_cast<uint16_t>(doc_.masks()->current()), kRegionTextSelection,
                                text.font, text.lineSpacing, text.charSpacing,
                                text.text, text.point, flow.coverage, bounds, static_cast<uint8_t>(mode));
      });
  if (flow.coverage.IsAllocated()) flow.clearCoverage();
  return ok;
}

bool CRegionTools::combineIntoMask(TFlowImage& flow, int32_t layerIndex, TPoint offset, SSize size,
                                   const SRectXYWH& bounds, int32_t mode, bool record,
                                   const std::function<bool(IDocEventRecorder&)>& event) {
  CDocEdit edit(doc_, record);
  const int32_t maskIndex = doc_.masks() ? doc_.masks()->current() : -1;
  if (!edit.gate(doc_.isValidLayer(layerIndex) && doc_.masks() && doc_.masks()->isValidIndex(maskIndex) &&
                 regionFits(flow.coverage, offset, size) && mode >= 0 && mode <= 3))
    return false;
  // A region the recording carries in several packets gives what its
  // packets give one after another: a replaced selection's later packets
  // add, each add trimming the mask, so the one combine is trimmed as well
  // (the replay combines them the same way; combinePieces is the plain form).
  std::vector<SRegionPiece> pieces;
  if (record && doc_.events() != nullptr && !planRegionPieces(flow.coverage, bounds, mode, pieces)) {
    doc_.showOutOfMemoryMessage();
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  // The new selection is built before anything is written, so that a
  // failure (memory) leaves the document and the recording as they were.
  std::unique_ptr<CMaskData> combined;
  std::unique_ptr<CMaskData> before;  // the selection the pieces replaced, while they stand in its place
  if (pieces.size() > 1 && byPieces_) {
    before = combinePieces(flow.coverage, bounds, pieces, maskIndex, offset, size);
    if (!before) {
      doc_.showOutOfMemoryMessage();
      doc_.loadFlowImage(flow, layerIndex, true);
      return false;
    }
  } else {
    combined = doc_.masks()->makeCombinedMask(maskIndex, flow.coverage, mode, offset, size);
    if (!combined) {
      doc_.loadFlowImage(flow, layerIndex, true);
      return false;
    }
  }
  const auto putBack = [&] {
    if (before) {
      (void)doc_.masks()->replaceMask(maskIndex, std::move(before));  // frees the pieces' selection
      doc_.masks()->renumber();
    }
  };
  if (!edit.event([&](IDocRecorder& r) { return writeDocEvent(r, event); })) {
    // Any region goes into the recording; only memory can refuse it.
    putBack();
    doc_.showOutOfMemoryMessage();
    return false;
  }
  const int32_t currentBefore = doc_.masks()->current();
  std::unique_ptr<CMaskData> old = std::move(before);
  if (!old) {
    combined->name = doc_.masks()->getMask(maskIndex)->name;
    old = doc_.masks()->replaceMask(maskIndex, std::move(combined));
    doc_.masks()->renumber();
    if (mode == kCombineAdd || trimAsAdded_ || (pieces.size() > 1 && mode == kCombineCopy))
      (void)doc_.masks()->trimAfterAdd(maskIndex);  // untrimmed is still right, only larger
  }
  const bool traced = CMaskOps(doc_).selectionReplaced(edit, maskIndex, currentBefore, std::move(old));
  doc_.loadFlowImage(flow, layerIndex, true);
  return traced;
}

std::unique_ptr<CMaskData> CRegionTools::combinePieces(const TChannel& region, const SRectXYWH& bounds,
                                                       const std::vector<SRegionPiece>& pieces, int32_t maskIndex,
                                                       TPoint offset, SSize size) {
  CMaskMngr& masks = *doc_.masks();
  TChannel part;
  std::unique_ptr<CMaskData> before;
  for (const SRegionPiece& piece : pieces) {
    std::unique_ptr<CMaskData> next;
    if (regionPieceChannel(region, bounds, piece, part))
      next = masks.makeCombinedMask(maskIndex, part, piece.combine, offset, size);
    if (!next) {
      if (before) {
        (void)masks.replaceMask(maskIndex, std::move(before));  // frees what the pieces built
        masks.renumber();
      }
      return nullptr;
    }
    next->name = masks.getMask(maskIndex)->name;
    std::unique_ptr<CMaskData> replaced = masks.replaceMask(maskIndex, std::move(next));
    masks.renumber();
    if (!before) before = std::move(replaced);
    if (piece.combine == kCombineAdd) (void)masks.trimAfterAdd(maskIndex);  // as the player trims it
  }
  return before;
}

bool CRegionTools::lassoSelect(TFlowImage& flow, int32_t layerIndex, int32_t mode, bool record) {
  CDocEdit edit(doc_, record);
  const CLayerData* layer = doc_.getLayer(layerIndex);
  const int32_t maskIndex = doc_.masks() ? doc_.masks()->current() : -1;
  CWaitCursor wait(doc_.ownerWindow());
  bool ok = false;
  if (edit.gate(layer != nullptr && doc_.masks() && doc_.masks()->isValidIndex(maskIndex) &&
                flow.coverage.IsAllocated())) {
    std::unique_ptr<CMaskData> old;
    const int32_t currentBefore = doc_.masks()->current();
    // The lasso writes no event of its own: the window recorded the shape.
    if (doc_.masks()->setMaskImage(maskIndex, flow.coverage, mode, old, TPoint{layer->offsetX, layer->offsetY},
                                   SSize{layer->imageWidth(), layer->imageHeight()})) {
      if (trimAsAdded_ && mode != kCombineAdd) (void)doc_.masks()->trimAfterAdd(maskIndex);  // as setMaskImage's add
      CMaskOps(doc_).selectionReplaced(edit, maskIndex, currentBefore, std::move(old));
      ok = true;
    }
  }
  if (flow.coverage.IsAllocated()) flow.clearCoverage();
  return ok;
}

// ---- bucket fill -----------------------------------------------------------------

bool CRegionTools::bucketFillLayer(TFlowImage& flow, int32_t layerIndex, TPoint point, bool antiAlias, bool erase,
                                   const TStroke& stroke, const SRegionFillSettings& settings, bool record) {
  if (!doc_.isValidLayer(layerIndex)) return false;
  CWaitCursor wait(doc_.ownerWindow());
  // The layer comes into the flow a band of rows at a time, asking between
  // bands, as the other fills take it: a whole copy of the largest layer
  // takes more than a second. A stop there has changed nothing.
  const CLayerData* target = doc_.getLayer(layerIndex);
  if (target == nullptr || !target->image || !flow.loadWholeStoppable(layerIndex, *target->image, target->id))
    return false;
  SRegionShape region;
  const CMaskData* mask = doc_.selectionEnabled() && doc_.masks() ? doc_.masks()->currentMask() : nullptr;
  if (!seedRegion(flow, layerIndex, point, antiAlias, settings.limit, settings.target != 0, mask, region)) {
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  // A stop asked while the interior is made solid leaves a region no one may
  // use, as a stop during its walk does.
  if (!antiAlias && !solidInterior(flow.coverage, pacer_)) {
    flow.clearCoverage();
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  const CLayerData* layer = doc_.getLayer(layerIndex);
  if (layer->imageWidth() == region.size.W && layer->imageHeight() == region.size.H &&
      region.offset.X == layer->offsetX && region.offset.Y == layer->offsetY)
    return fillRegionOnLayer(flow, layerIndex, point, antiAlias, erase, stroke, settings, record);
  return fillRegionOnLayerGrow(flow, layerIndex, point, region.offset, region.size, antiAlias, erase, stroke,
                               settings, record);
}

bool CRegionTools::paintRegion(TFlowImage& flow, const CLayerData& layer, const TRect& rect, bool erase,
                               const TStroke& stroke) {
  const uint32_t opacity = stroke.getOpacity255();
  const uint32_t neutral = layerBlendNeutral(layer.blendMode);
  // Keep-alpha is the filled layer's own protect-alpha flag. The stroke's
  // opaque switch only mirrors it as of the last stroke (or, in a replay, as
  // of the last recorded current layer), so it is not asked here: a fill
  // keeps alpha exactly when its layer says so, live and in a replay.
  const bool keepAlpha = layer.protectAlpha;
  const bool gradient = stroke.useGradation != 0 && !erase;
  if (gradient) CGradientInUse(doc_).takeGradientFor(stroke);
  // With the tone switch on the screen tone of the tool window (or of the
  // replay) weights every pixel, as it weights a stroke's dabs.
  const CToneMngr* tone = stroke.useTone != 0 ? doc_.toneManager() : nullptr;
  for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
    if (y != rect.Top && (((y - rect.Top) % kStopAskRowSpan == 0 && stopAsked()) || pacer_.due())) return false;
    const uint8_t* cov = flow.coverage.pixelAt(0, y);
    uint32_t* px = flow.pixels.pixelAt(0, y);
    for (int32_t x = rect.Left; x < rect.Right; ++x) {
      if (cov[x] == 0) continue;
      uint32_t weight = mulDiv255(cov[x], opacity);
      uint32_t colour = stroke.color;
      if (gradient) {
        const uint32_t g = doc_.docGradient().colorAt(TPoint{x - layer.offsetX, y - layer.offsetY});
        colour = colorToPixel(g & 0x00FFFFFFu);
        weight = mulDiv255(weight, g >> 24);
      }
      if (tone != nullptr && (weight = tone->patternAt(x, y, weight)) == 0) continue;
      if (erase) {
        if (keepAlpha) {
          lerpPixelRgb(&px[x], neutral, weight);
        } else {
          erasePixel(&px[x], neutral, weight);
        }
      } else if (keepAlpha) {
        lerpPixelRgb(&px[x], colour, weight);
      } else {
        blendPixelOpacity(&px[x], colour, weight);
      }
    }
  }
  return true;
}

bool CRegionTools::fillRegionOnLayer(TFlowImage& flow, int32_t layerIndex, TPoint point, bool antiAlias, bool erase,
                                     const TStroke& stroke, const SRegionFillSettings& settings, bool record) {
  return paintCoverageOnLayer(
      flow, layerIndex, erase, stroke, record, [&](IDocEventRecorder& e, const SRectXYWH& bounds) {
        return e.recordFillRegion(layerIndex, static_cast<uint16_t>(doc_.masks() ? doc_.masks()->current() : 0),
                                  erase ? kRegionFillErase : kRegionFillPaint, fillArgs(0, settings, antiAlias), &point,
                                  flow.coverage, bounds);
      });
}

bool CRegionTools::placeTextOnLayer(TFlowImage& flow, int32_t layerIndex, const STextPlacement& text,
                                    const TStroke& stroke, bool record) {
  return paintCoverageOnLayer(
      flow, layerIndex, false, stroke, record, [&](IDocEventRecorder& e, const SRectXYWH& bounds) {
        return e.recordTextFill(layerIndex, static_cast<uint16_t>(doc_.masks() ? doc_.masks()->current() : 0),
                                kRegionTextPaint, text.font, text.lineSpacing, text.charSpacing, text.text,
                                text.point, flow.coverage, bounds, 0);
      });
}

bool CRegionTools::paintCoverageOnLayer(TFlowImage& flow, int32_t layerIndex, bool erase, const TStroke& stroke,
                                        bool record,
                                        const std::function<bool(IDocEventRecorder&, const SRectXYWH&)>& event) {
  CDocEdit edit(doc_, record);
  CLayerData* layer = doc_.getLayer(layerIndex);
  TRect rect{};
  bool stopped = false;
  if (!edit.gate(layer != nullptr && layer->image && flow.coverage.IsAllocated() &&
                 boundsOfNonZeroPaced(flow.coverage, rect, pacer_, stopped))) {
    if (layer != nullptr) doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  TRect within{0, 0, std::min(layer->imageWidth(), flow.pixels.Width),
               std::min(layer->imageHeight(), flow.pixels.Height)};
  if (!intersectRect(rect, within)) return false;
  // The flow holds the layer; the region is painted into it before anything
  // is recorded, and only the tiles it leaves of more than one colour are
  // committed: short of memory, the layer stays as it was.
  // A stop asked while the region is painted (a fill of the largest layer
  // runs for a good part of a second) gives the flow its layer's pixels
  // back, as a refused event does, with nothing else touched.
  const auto takeLayerPixels = [&] {
    layer->image->copyToPlaneRect(flow.pixels, TPoint{rect.Left, rect.Top}, false, 255, rectToXYWH(rect));
  };
  // The first take goes a band of rows at a time, asking when a question is
  // due (the largest layer's copy takes a good part of a second); a stop
  // there puts the rows taken so far back.
  for (int32_t y = rect.Top; y < rect.Bottom; y += int32_t(kStopAskRowSpan)) {
    if (y != rect.Top && pacer_.due()) {
      takeLayerPixels();
      return false;
    }
    const int32_t rows = std::min(int32_t(kStopAskRowSpan), rect.Bottom - y);
    layer->image->copyToPlaneRect(flow.pixels, TPoint{rect.Left, y}, false, 255,
                                  SRectXYWH{rect.Left, y, rect.Right - rect.Left, rows});
  }
  // The paint's last rows and the plan of its tiles (the largest layer's
  // takes a good part of a tenth of a second) ask apart.
  if (!paintRegion(flow, *layer, rect, erase, stroke) || stopAsked()) {
    takeLayerPixels();
    return false;
  }
  CFlowTransfer transfer(doc_);
  CPlaneCopyPlan plan;
  if (!transfer.planFlowRect(flow, layerIndex, rect, plan)) {
    doc_.showOutOfMemoryMessage();
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  const SRectXYWH bounds = regionBounds(flow.coverage, SSize{layer->imageWidth(), layer->imageHeight()});
  stopped = stopAsked();
  if (stopped || !edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) { return event(e, bounds); });
      })) {
    // Any region goes into the recording; only memory can refuse it.
    if (!stopped) doc_.showOutOfMemoryMessage();
    plan.cancel();
    takeLayerPixels();
    return false;
  }
  edit.undoBefore([&](TPaper& d) { return d.storeLayerRectUndo(*layer, rectToXYWH(rect), kUndoPixels); });
  (void)transfer.syncPlannedFlowRect(flow, layerIndex, rect, plan);  // its tiles were committed by the plan
  edit.changed();
  doc_.markModified(true);
  doc_.repaintRect(layerIndex, TRect{rect.Left - layer->offsetX, rect.Top - layer->offsetY, rect.Right - layer->offsetX,
                                     rect.Bottom - layer->offsetY});
  doc_.services().toolWindowLink().refreshMaskList();
  // The flow takes the layer back by tile, as a reader asks for it: a whole
  // copy of the largest layer here (400 MB) would run after the last stop
  // question, with the fill already committed.
  doc_.refreshFlowImageByTile(flow, layerIndex);
  return true;
}

bool CRegionTools::fillRegionOnLayerGrow(TFlowImage& flow, int32_t layerIndex, TPoint point, TPoint offset, SSize size,
                                         bool antiAlias, bool erase, const TStroke& stroke,
                                         const SRegionFillSettings& settings, bool record) {
  CDocEdit edit(doc_, record);
  CLayerData* layer = doc_.getLayer(layerIndex);
  TRect found{};
  // Only the region's own rectangle is the region (it is all the recording
  // carries): coverage the seed fill left beyond it must not widen the paint.
  const SRectXYWH within = regionBounds(flow.coverage, size);
  if (!edit.gate(layer != nullptr && layer->image && regionFits(flow.coverage, offset, size) &&
                 boundsOfNonZero(flow.coverage, found) &&
                 intersectRect(found, TRect{0, 0, within.Width, within.Height}))) {
    if (layer != nullptr) doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  // The region (its top-left at document point -offset) in document
  // coordinates, and the layer image grown to cover it.
  TRect regionDoc{found.Left - offset.X, found.Top - offset.Y, found.Right - offset.X, found.Bottom - offset.Y};
  TRect cover = layer->imageRect();
  unionRect(cover, regionDoc);
  const SSize grownSize = rectSize(cover);
  if (!planeSizeAllowed(grownSize.W, grownSize.H)) {
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  const TPoint placeOld{-layer->offsetX - cover.Left, -layer->offsetY - cover.Top};
  // The region moves with the new image: copy it into a channel of the
  // grown image's coordinates (before the flow planes may grow).
  TChannel regionCopy;
  std::unique_ptr<CLayerData> grown;
  if (regionCopy.Resize(grownSize.W, grownSize.H)) grown = layer->cloneRegion(grownSize, placeOld);
  if (!grown) {
    doc_.showOutOfMemoryMessage();
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  grown->copyAttributes(*layer);
  fill(regionCopy, 0);
  const TPoint shift{-offset.X - cover.Left, -offset.Y - cover.Top};
  copyPlaneRect(flow.coverage, regionCopy, shift, SRectXYWH{0, 0, std::min(size.W, flow.coverage.Width),
                                                           std::min(size.H, flow.coverage.Height)});
  if (!flow.growTo(grownSize.W, grownSize.H)) {
    doc_.showOutOfMemoryMessage();
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  const TRect paint{found.Left + shift.X, found.Top + shift.Y, found.Right + shift.X, found.Bottom + shift.Y};
  if (!grown->image->commitRect(rectToXYWH(paint))) {
    doc_.showOutOfMemoryMessage();
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  // Paint through the moved region on the grown layer's pixels, beside the
  // layer in use: a stop asked meanwhile leaves the document as it was.
  // The recorded region stays in the coverage channel for the event.
  std::swap(static_cast<SDibInfo&>(flow.coverage), static_cast<SDibInfo&>(regionCopy));
  fill(flow.pixels, 0x00FFFFFFu);
  grown->image->copyToPlaneRect(flow.pixels, TPoint{paint.Left, paint.Top}, false, 255, rectToXYWH(paint));
  const bool painted = paintRegion(flow, *grown, paint, erase, stroke);
  if (painted)
    (void)grown->image->copyFromPlaneRect(flow.pixels, TPoint{paint.Left, paint.Top}, 255,
                                          rectToXYWH(paint));  // committed above
  std::swap(static_cast<SDibInfo&>(flow.coverage), static_cast<SDibInfo&>(regionCopy));
  const bool stopped = !painted || stopAsked();
  if (stopped || !edit.event([&](IDocRecorder& r) {
        return writeDocEvent(r, [&](IDocEventRecorder& e) {
          const std::array<TPoint, 3> points{TPoint{size.W, size.H}, offset, point};
          return e.recordFillRegionEx(layerIndex, static_cast<uint16_t>(doc_.masks() ? doc_.masks()->current() : 0),
                                      erase ? kRegionFillEraseGrown : kRegionFillPaintGrown,
                                      fillArgs(0, settings, antiAlias), points,
                                      flow.coverage, regionBounds(flow.coverage, size));
        });
      })) {
    if (!stopped) doc_.showOutOfMemoryMessage();  // as above
    doc_.loadFlowImage(flow, layerIndex, true);
    return false;
  }
  grown->image->compact();
  std::unique_ptr<CLayerData> old = doc_.layers()->replaceLayer(layerIndex, std::move(grown));
  CLayerData* now = doc_.getLayer(layerIndex);
  flow.clearCoverage();
  flow.valid = false;
  edit.changed();
  auto rec = makeReplacedLayerUndo(doc_, kUndoLayerReplaced, layerIndex, std::move(old));
  edit.undoAfter(rec);
  doc_.markModified(true);
  (void)now->fitThumbnail(doc_.layers()->thumbEdge());  // a thumbnail that fails stays stale
  doc_.repaintLayer(layerIndex);
  doc_.loadFlowImage(flow, layerIndex, true);
  return true;
}

}  // namespace pg
