// Select > Colour range applied to the document: the coverage of the picked
// colours over the layer or the composed picture becomes the mask. The
// dialog (with the menus) and replay call the apply.
#include "document/color_range_selection.h"

#include <algorithm>

#include "core/block_image.h"
#include "core/plane_ops.h"
#include "document/color_range.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "document/region_tools.h"
#include "document/paper_compose.h"
#include "document/paper_edit.h"
#include "document/paper_ops.h"

namespace pg {

// Fails only when the document has no layers or the plane cannot take the document's size. The
// composition's own result is dropped, so a plane of the right size answers true.
bool composeVisibleImage(const TPaper& doc, TMTC& plane) {
  if (doc.layers() == nullptr || !plane.Resize(doc.width(), doc.height())) return false;
  (void)composeLayers(plane, *doc.layers(), composeSettingsOf(doc),
                      SRectXYWH{0, 0, doc.width(), doc.height()});  // a clip result only
  return true;
}

bool composeColorRangeSource(const TPaper& doc, TMTC& plane) {
  if (!composeVisibleImage(doc, plane)) return false;
  // Alpha is forced to 255 after the composition, so the colour matcher never reads a see-through
  // pixel of the composed picture.
  setAlpha(plane, 255);
  return true;
}

bool CColorRangeSelection::colorRangeRegion(int32_t layerIndex, const SColorRangeSettings& settings,
                                           SRegionShape& region) const {
  const CLayerData* layer = doc_.getLayer(layerIndex);
  if (layer == nullptr || !layer->image) return false;
  // Any nonzero source means the composed picture, and the region is the whole document from the
  // origin. Source 0 takes the layer's image rectangle: for example, a 200x100 image at offset
  // (30,40) gives offset (30,40) and size 200x100.
  if (settings.source != 0) {
    region.offset = TPoint{0, 0};
    region.size = SSize{doc_.width(), doc_.height()};
  } else {
    region.offset = TPoint{layer->offsetX, layer->offsetY};
    region.size = SSize{layer->imageWidth(), layer->imageHeight()};
  }
  return true;
}

bool CColorRangeSelection::buildColorRangeMask(TFlowImage& flow, int32_t layerIndex, const SColorRangeEntry* entries,
                                               const SColorRangeSettings& settings, const CMaskData* limit,
                                               SRegionShape& region, int64_t& selected) {
  const CLayerData* layer = doc_.getLayer(layerIndex);
  // A count above kColorRangeMaxEntries is rejected, and so is a nonzero count with null entries.
  // A count of zero with null entries passes.
  if (layer == nullptr || !layer->image || settings.count > kColorRangeMaxEntries ||
      (settings.count > 0 && entries == nullptr))
    return false;
  const bool limited = CMaskData::hasImage(limit);
  // composed owns the block image made for a nonzero source and keeps it alive while source points
  // at it. For source 0, source is the layer's own image.
  std::unique_ptr<CBlockVMTC> composed;
  const CBlockVMTC* source = layer->image.get();
  TPoint maskOffset{};
  if (!colorRangeRegion(layerIndex, settings, region)) return false;
  if (settings.source != 0) {
    // The composed picture, opaque, in document coordinates.
    TMTC plane;
    composed = std::make_unique<CBlockVMTC>(doc_.width(), doc_.height());
    // The composed plane is copied into a block image at (0,0), so the matcher reads either source
    // as the same type.
    if (!composed->isValid() || !composeColorRangeSource(doc_, plane) || !composed->copyFromPlane(plane, 0, 0, 255))
      return false;
    source = composed.get();
    // The composed picture starts at the document origin, so the limit keeps its own offset. For a
    // layer, the offset is taken relative to the image: a mask at (50,50) over a layer at (30,40)
    // gives (20,10).
    if (limited) maskOffset = TPoint{limit->offsetX, limit->offsetY};
  } else {
    if (limited) {
      // The layer must reach into the selection.
      TRect sel{}, lr = layer->imageRect();
      // A layer image that misses the selection's bounds fails the build. The apply then reloads
      // the flow and returns false.
      if (!limit->getBounds(sel) || !intersectRect(lr, sel)) return false;
      maskOffset = TPoint{limit->offsetX - layer->offsetX, limit->offsetY - layer->offsetY};
    }
  }
  // The coverage channel only grows: a smaller source keeps the larger channel. The swap hands the
  // new buffer to the flow, and the old one goes with grown. valid is cleared because the buffer
  // was replaced.
  if (flow.coverage.Width < source->width() || flow.coverage.Height < source->height()) {
    TChannel grown(std::max(flow.coverage.Width, source->width()), std::max(flow.coverage.Height, source->height()));
    if (!grown.IsAllocated()) return false;
    std::swap(static_cast<SDibInfo&>(flow.coverage), static_cast<SDibInfo&>(grown));
    flow.valid = false;
  }
  // Cleared on every build, since the channel may be larger than the source and still hold an
  // earlier build's coverage.
  flow.clearCoverage();
  CColorMask cm;
  if (!cm.init(settings, *source, maskOffset, limited ? limit->image.get() : nullptr, flow.coverage)) return false;
  cm.compute(entries, settings.count);
  // A count of zero makes the apply skip the mask change.
  selected = cm.selected;
  return true;
}

bool CColorRangeSelection::applyColorRangeSelection(TFlowImage& flow, int32_t layerIndex, bool record,
                                                    const SColorRangeEntry* entries,
                                                    const SColorRangeSettings& settings, int32_t maskIndex) {
  // The index is resolved before it is validated, so a negative value is checked as the mask it
  // resolves to.
  maskIndex = doc_.maskIndexOr(maskIndex);
  if (!doc_.isValidLayer(layerIndex) || !doc_.masks() || !doc_.masks()->isValidIndex(maskIndex)) return false;
  CWaitCursor wait(doc_.ownerWindow());
  SRegionShape region;
  int64_t selected = 0;
  const CMaskData* limit = doc_.masks()->getMask(maskIndex);
  const bool built = buildColorRangeMask(flow, layerIndex, entries, settings, limit, region, selected);
  // A failed build and an empty one both clear the coverage and reload the layer's flow. Only the
  // build's outcome is returned, so zero selected pixels answer true.
  if (!built || selected == 0) {
    if (flow.coverage.IsAllocated()) flow.clearCoverage();
    doc_.loadFlowImage(flow, layerIndex, true);
    return built;  // nothing selected: success without a change
  }
  return applyColorRangeMask(flow, layerIndex, record, entries, settings, maskIndex, region);
}

bool CColorRangeSelection::applyColorRangeMask(TFlowImage& flow, int32_t layerIndex, bool record,
                                               const SColorRangeEntry* entries, const SColorRangeSettings& settings,
                                               int32_t maskIndex, const SRegionShape& region) {
  CDocEdit edit(doc_, record);
  maskIndex = doc_.maskIndexOr(maskIndex);
  // The checks are repeated here because replay calls this directly with the region its recording
  // carries. The coverage must be at least the region's size, which is read from its top-left
  // corner.
  if (!edit.gate(doc_.isValidLayer(layerIndex) && doc_.masks() && doc_.masks()->isValidIndex(maskIndex) &&
                 settings.count <= kColorRangeMaxEntries && (settings.count == 0 || entries != nullptr) &&
                 region.size.W > 0 && region.size.H > 0 && flow.coverage.Width >= region.size.W &&
                 flow.coverage.Height >= region.size.H)) {
    // The coverage the caller left for it goes, as after a mask made.
    if (flow.coverage.IsAllocated()) flow.clearCoverage();
    return false;
  }
  CWaitCursor wait(doc_.ownerWindow());
  std::unique_ptr<CMaskData> next =
      doc_.masks()->makeCombinedMask(maskIndex, flow.coverage, kCombineCopy, region.offset, region.size);
  bool ok = next != nullptr;
  if (ok) {
    // The recorded bounds cover the region's size from the coverage's origin. The mask index is
    // narrowed to 16 bits, and the entries are passed as raw bytes with their count.
    const SRectXYWH bounds{0, 0, region.size.W, region.size.H};
    ok = edit.event([&](IDocRecorder& r) {
      return writeDocEvent(r, [&](IDocEventRecorder& e) {
        return e.recordColorRangeMask(layerIndex, static_cast<uint16_t>(maskIndex), settings.bytes(),
                                      reinterpret_cast<const uint8_t*>(entries), settings.count, flow.coverage,
                                      bounds);
      });
    });
  }
  // The selection goes into the recording whole (in several packets when
  // it packs past one), and the player makes the mask of that region, never
  // computing it again. Only memory can refuse it, and says so.
  if (!ok) doc_.showOutOfMemoryMessage();
  if (ok) {
    // The current index is read before the replacement for selectionReplaced. The new mask takes
    // the old mask's name, and the old mask is handed on together with the edit.
    const int32_t before = doc_.masks()->current();
    next->name = doc_.masks()->getMask(maskIndex)->name;
    std::unique_ptr<CMaskData> old = doc_.masks()->replaceMask(maskIndex, std::move(next));
    doc_.masks()->renumber();
    CMaskOps(doc_).selectionReplaced(edit, maskIndex, before, std::move(old));
  }
  // The coverage is cleared and the flow reloaded whether the apply succeeded or failed. A full
  // redraw follows only when the grid is shown.
  flow.clearCoverage();
  doc_.loadFlowImage(flow, layerIndex, true);
  if (doc_.view().showGrid()) CDocCompose(doc_).redrawFull();
  return ok;
}

}  // namespace pg
