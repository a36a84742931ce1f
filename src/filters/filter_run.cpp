// The filter run: binding a layer and the selection, running a kernel,
// preview and its undoing, and apply with its redraw, event and undo record.
#include "filters/filter_run.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <new>

#include "core/layer_sampling.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/flow_transfer.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_edit.h"
#include "document/tool_window_link.h"
#include "document/undo_kinds.h"
#include "core/byte_cursor.h"
#include "filters/put_back_kernels.h"
#include "record/event_vocabulary.h"
#include "record/filter_codes.h"

namespace pg {

namespace {

enum EventKind { kEventWords, kEventRecord, kEventFloor };

// The event of a filter with words, as its code's form says: the kernel's
// record is the words, or the packet's argument word and then the words.
bool recordWords(IDocEventRecorder& rec, int32_t layer, uint16_t maskWord, uint8_t op, const uint8_t* bytes,
                 uint32_t size) {
  const SFilterCode* code = filterCode(op);
  if (code == nullptr || code->form == FilterForm::Record) return false;
  const uint32_t count = filterWordCount(code->form);
  const bool argumentFirst = size == 4 * count + 4;
  if (!argumentFirst && size != 4 * count) return false;
  CByteCursor c = CByteCursor::reading(bytes, size);
  uint16_t argument = maskWord;
  if (argumentFirst) {
    uint32_t word = 0;
    c.field(word);
    argument = uint16_t(word);
  }
  std::array<uint32_t, 6> w{};
  for (uint32_t i = 0; i < count; ++i) c.field(w[i]);
  if (!c.ok()) return false;
  switch (code->form) {
    case FilterForm::Words0: return rec.recordFilter(layer, argument, op);
    case FilterForm::Words2: return rec.recordFilter2(layer, argument, {w[0], w[1]}, op);
    case FilterForm::Words4: return rec.recordFilter4(layer, argument, {w[0], w[1], w[2], w[3]}, op);
    case FilterForm::Words6: return rec.recordFilter6(layer, argument, w, op);
    case FilterForm::Record: break;
  }
  return false;
}

}  // namespace

void redrawAfterFilter(TPaper& doc, TFlowImage& view, int32_t layerIndex) {
  doc.markModified(true);
  CDocCompose(doc).updateLayerThumbnail(layerIndex);
  (void)CFlowTransfer(doc).resetFlowImage(view, layerIndex, false);  // a flow that fails stays invalid and reloads
  CDocCompose(doc).redraw(true);
  CDocCompose(doc).updateThumbnails(false, layerIndex);
  doc.services().toolWindowLink().updateLayerPanel();
}

CFlt4Core::CFlt4Core(TPaper& doc, TFlowImage& view, bool record, FilterKernel kernel, int32_t layerIndex)
    : doc_(doc), view_(view), layerIndex_(layerIndex), record_(record), kernel_(kernel) {
  layer_ = doc.getLayer(layerIndex);
  if (layer_ == nullptr || !layer_->image) {
    layer_ = nullptr;
    return;
  }
  selection_ = doc.masks() != nullptr ? doc.masks()->currentMask() : nullptr;
  const CBlockVCH* maskImage = selection_ != nullptr && selection_->hasImage() ? selection_->image.get() : nullptr;
  const TPoint maskOffset = selection_ != nullptr ? TPoint{selection_->offsetX, selection_->offsetY} : TPoint{};
  if (!getLayerWorkRect(*layer_->image, TPoint{layer_->offsetX, layer_->offsetY}, maskImage, maskOffset, bounds_)) {
    layer_ = nullptr;
    return;
  }
  undoCopy_ = CBlockVMTC::CreateCopy(*layer_->image);
}

CFlt4Core::~CFlt4Core() = default;

const DocServices& CFlt4Core::services() const { return doc_.services(); }

bool CFlt4Core::layerProtectsAlpha() const { return layer_ != nullptr && layer_->protectAlpha; }

SSize CFlt4Core::imageSize() const {
  return layer_ != nullptr ? SSize{layer_->imageWidth(), layer_->imageHeight()} : SSize{};
}

bool CFlt4Core::isValid() const {
  return layer_ != nullptr && kernel_ != nullptr && undoCopy_ != nullptr && layerIndex_ >= 0;
}

bool CFlt4Core::run(const void* param, int32_t size, const TRect* clip) {
  if (!isValid()) return false;
  if (runOn(*layer_->image, param, size, clip)) return true;
  // A kernel that refused half way (out of memory, or asked to stop between
  // its bands) leaves nothing filtered: the layer takes back its copy.
  putBackCopy();
  return false;
}

bool CFlt4Core::runOn(CBlockVMTC& image, const void* param, int32_t size, const TRect* clip, SStaleRows* stale) {
  // Kernels read the unfiltered layer from the view. It is loaded from the
  // unfiltered copy, once: the layer may hold a preview by now, and nothing
  // else changes the view while the core is bound.
  if (!sourceLoaded_) {
    // A view that cannot hold the copy (memory) would feed the kernels stale
    // pixels. The largest layer's copy is long: it may be asked to stop.
    if (!view_.loadLayerStoppable(layerIndex_, *undoCopy_)) return false;
    sourceLoaded_ = true;
  }
  SFlt4Context ctx;
  ctx.image = &image;
  ctx.blendMode = layer_->blendMode;
  ctx.offsetX = layer_->offsetX;
  ctx.offsetY = layer_->offsetY;
  ctx.protectAlpha = protectOverride_ ? 0 : (layer_->protectAlpha ? 1 : 0);
  ctx.selection = selection_;
  ctx.bounds = bounds_;
  ctx.source = undoCopy_.get();
  ctx.workImage = &view_.pixels;
  ctx.workChannel = &view_.coverage;
  ctx.region = bounds_;
  if (clip != nullptr && !intersectRect(ctx.region, *clip)) return false;
  ctx.maskValue = maskValueFor(selection_);
  ctx.kept = &kernelWork_;
  ctx.stale = stale;
  // A kernel that runs out of memory where it takes it as an exception
  // refuses like one that answers false: its callers put the layer back.
  try {
    return kernel_(&ctx, param, size);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CFlt4Core::commit(uint8_t op, int eventKind, const uint8_t* words, uint32_t wordBytes, const void* param) {
  if (!record_) return true;
  CDocEdit edit(doc_, true);
  if (!edit.gate(true)) return false;
  const int32_t mask = doc_.masks() != nullptr ? doc_.masks()->current() : -1;
  const uint16_t maskWord = uint16_t(mask);
  const bool written = edit.event([&](IDocRecorder& r) {
    IDocEventRecorder* rec = eventRecorderOf(&r);
    if (rec == nullptr) return true;
    switch (eventKind) {
      case kEventWords:
        return recordWords(*rec, layerIndex_, maskWord, op, words, wordBytes);
      case kEventFloor: {
        // Only textures taken from files travel, as image packets before
        // the record; a copy of the layer is made again on replay.
        const auto& floor = *static_cast<const SFltFloorW*>(param);
        std::array<uint8_t, SFltFloor::kSize> bytes{};
        floor.Floor.write(bytes.data());
        const SFilterImage image1 = floorHasTexture1(floor.Floor)
                                        ? SFilterImage{floor.Textures[0].Image, floor.Textures[0].FileName}
                                        : SFilterImage{};
        const SFilterImage image2 = floorHasTexture2(floor.Floor)
                                        ? SFilterImage{floor.Textures[1].Image, floor.Textures[1].FileName}
                                        : SFilterImage{};
        return rec->recordFilterWithImages(layerIndex_, maskWord, bytes, 0, 0, image1, image2);
      }
      default: {
        const SFltRecord* record = static_cast<const SFltRecord*>(param);
        SEventRecord header{};
        if (!initEventHeader(header, uint16_t(layerIndex_), maskWord, record->Size, record->Count)) return false;
        header.params = record->Params;
        return rec->recordFilterRecord(op, header, record->Extra);
      }
    }
  });
  if (!written) return false;
  // Made before the swap: nothing between the two swaps may throw.
  const std::function<bool(TPaper&)> store = [this](TPaper& d) {
    CLayerData* layer = d.getLayer(layerIndex_);
    return layer != nullptr && d.storeLayerUndo(*layer, kUndoOlderFilter);
  };
  // The undo record takes the layer as it was before the filter: the
  // unfiltered copy stands in the layer while it is stored.
  std::swap(layer_->image, undoCopy_);
  edit.undoBefore(store);  // a store short of memory clears the history instead
  std::swap(layer_->image, undoCopy_);
  edit.changed();
  return true;
}

bool CFlt4Core::applyWith(const void* param, int32_t size, uint8_t op, int eventKind, const uint8_t* words,
                          const void* eventParam) {
  previewed_ = false;
  const bool bound = isValid();
  const bool ran = run(param, size);
  bool committed = false;
  try {
    committed = ran && commit(op, eventKind, words, uint32_t(size), eventParam != nullptr ? eventParam : param);
  } catch (const std::bad_alloc&) {
    // The event's call could not be made: nothing was recorded.
  }
  if (committed) {
    try {
      redrawAfterFilter(doc_, view_, layerIndex_);
    } catch (const std::bad_alloc&) {
      // The filter stands, recorded with its undo step; the view and the
      // thumbnails follow at their next refresh.
      doc_.showOutOfMemoryMessage();
    }
    return true;
  }
  // A kernel that refused half way (run put the layer back), or an event
  // that could not be written: nothing may stay filtered without its event
  // and undo step. The layer takes back the copy made when the core was bound.
  if (bound) {
    if (ran) putBackCopy();
    (void)CFlowTransfer(doc_).resetFlowImage(view_, layerIndex_, false);  // a flow that fails stays invalid and reloads
    CDocCompose(doc_).redraw(true);
  }
  return false;
}

bool CFlt4Core::apply(uint8_t op) { return applyWords(op, nullptr, 0); }
bool CFlt4Core::applyWords(uint8_t op, const uint8_t* param, uint32_t size) {
  return applyWith(param, int32_t(size), op, kEventWords, param);
}
bool CFlt4Core::apply50(uint8_t op, const SFltRecord& record) {
  return applyWith(&record, int32_t(SFltRecord::kWireSize), op, kEventRecord, nullptr);
}

bool CFlt4Core::apply87(uint8_t op, const SFltFloorW& record) {
  return applyWith(&record, 87, op, kEventFloor, nullptr);
}

bool CFlt4Core::applyRecordEvent(const void* param, int32_t size, uint8_t op, const SFltRecord& record) {
  return applyWith(param, size, op, kEventRecord, nullptr, &record);
}

bool CFlt4Core::preview(const void* param, int32_t size, const TRect* clip) {
  TRect region = bounds_;
  if (!isValid() || (clip != nullptr && !intersectRect(region, *clip))) {
    endPreview(nullptr);
    return false;
  }
  // The kernel writes the region only, and reads the layer only where it
  // writes: the unfiltered pixels are needed there alone. Putting back the
  // whole layer before each preview cost more than filtering the visible part.
  SStaleRows staleRows;
  bool staleLeft = false;  // the kernel puts the stale part back as it writes
  if (previewed_) {
    TRect stale = previewDirty_;
    if (intersectRect(stale, region)) {
      // The kernels that write through the band walk alone put the stale
      // pixels back themselves, a span at a time just before they write it,
      // on every core; a separate pass would copy the whole part once more
      // on one core before the kernel starts.
      staleLeft = kernelPutsBackAsItWrites(kernel_) && staleRows.start(stale);
      if (!staleLeft && !putBackRect(stale)) return false;
    }
    unionRect(previewDirty_, region);
  } else {
    previewDirty_ = region;
  }
  // From here the layer may hold filtered pixels: a kernel that refuses
  // half way still leaves something for endPreview to undo.
  previewed_ = true;
  if (!runOn(*layer_->image, param, size, &region, staleLeft ? &staleRows : nullptr)) {
    endPreview(nullptr);
    return false;
  }
  // A kernel that wrote nothing (a grid of weights 0, a wave of strength 0)
  // or not every row left those stale rows.
  if (staleLeft && !putBackRowsLeft(staleRows)) return false;
  // The part of the picture that shows the region: the region moved into
  // the document by the layer's offset (the clip is in layer-image
  // coordinates, like the region).
  const auto moved = [](int32_t v, int32_t offset) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} - offset, INT32_MIN, INT32_MAX));
  };
  doc_.repaintRect(layerIndex_, TRect{moved(region.Left, layer_->offsetX), moved(region.Top, layer_->offsetY),
                                      moved(region.Right, layer_->offsetX), moved(region.Bottom, layer_->offsetY)});
  return true;
}

bool CFlt4Core::putBackRowsLeft(const SStaleRows& stale) {
  const TRect& r = stale.rect;
  for (int32_t y = r.Top; y < r.Bottom;) {
    if (stale.rowDone(y)) {
      ++y;
      continue;
    }
    int32_t end = y + 1;
    while (end < r.Bottom && !stale.rowDone(end)) ++end;
    if (!putBackRect(TRect{r.Left, y, r.Right, end})) return false;
    y = end;
  }
  return true;
}

bool CFlt4Core::putBackRect(const TRect& rect) {
  // The filter turned tiles that ended of one colour back into uniform
  // ones, so putting back their unfiltered pixels may need tiles that
  // cannot be had: then the whole layer is put back and the preview fails,
  // rather than filtering over what the last preview left.
  if (layer_->image->assignRect(*undoCopy_, TPoint{rect.Left, rect.Top}, rectToXYWH(rect))) return true;
  endPreview(nullptr);
  return false;
}

SFlt4Context CFlt4Core::readContext() const {
  SFlt4Context ctx;
  if (!isValid()) return ctx;
  ctx.offsetX = layer_->offsetX;
  ctx.offsetY = layer_->offsetY;
  ctx.selection = selection_;
  ctx.bounds = bounds_;
  ctx.source = undoCopy_.get();
  ctx.maskValue = maskValueFor(selection_);
  return ctx;
}

bool CFlt4Core::sourceRegion(const TRect& rect, TMTC& out) const {
  if (!isValid() || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return false;
  const SRectXYWH area{rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top};
  if (!out.Resize(area.Width, area.Height)) return false;
  return undoCopy_->copyToPlaneRect(out, TPoint{0, 0}, false, 255, area);
}

bool CFlt4Core::renderRegion(const void* param, int32_t size, const TRect& rect, TMTC& out) {
  if (!isValid() || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return false;
  const SRectXYWH area{rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top};
  if (!out.Resize(area.Width, area.Height)) return false;
  CBlockVMTC scratch(layer_->imageWidth(), layer_->imageHeight());
  if (!scratch.isValid() || !scratch.assignRect(*undoCopy_, TPoint{area.X, area.Y}, area)) return false;
  TRect clip = rect;
  // Outside the bounds there is nothing to filter: the unfiltered pixels show.
  if (intersectRect(clip, bounds_) && !runOn(scratch, param, size, &clip)) return false;
  return scratch.copyToPlaneRect(out, TPoint{0, 0}, false, 255, area);
}

bool CFlt4Core::endPreview(TRect* rect) {
  if (!previewed_) return false;
  putBackCopy();
  if (rect != nullptr) *rect = TRect{0, 0, layer_->imageWidth(), layer_->imageHeight()};
  previewed_ = false;
  previewDirty_ = TRect{};
  return true;
}

void CFlt4Core::putBackCopy() {
  if (undoCopy_ == nullptr || layer_->image->assignFrom(*undoCopy_)) return;
  // The filter made uniform the tiles that ended of one colour, so the copy
  // may need tiles the layer no longer holds. Short of them, the copy itself
  // takes the layer's place (that needs no memory), and the core makes
  // itself a new copy; without memory for that it can run no more.
  std::swap(layer_->image, undoCopy_);
  if (!undoCopy_->assignFrom(*layer_->image)) {
    undoCopy_.reset();
    sourceLoaded_ = false;
  }
}

bool CFlt4Core::endPreviewAndRedraw(bool redraw) {
  TRect r{};
  const bool undone = endPreview(&r);
  if (undone && redraw) CDocCompose(doc_).redraw(true);
  return undone;
}

}  // namespace pg
