#pragma once
// CFlt4Core: the one object through which a filter touches a document. It is
// bound to one layer and the document's current selection, runs a kernel
// over the selection-clipped part of the layer, lets dialogs preview and
// undo the preview, and on apply redraws the document, writes the event
// that records the run and hands the unfiltered copy of the layer to the
// undo list (with the record flag set). Short-lived: one per command.
#include <array>
#include <cstdint>
#include <memory>

#include "core/block_image.h"
#include "core/rect.h"
#include "filters/filter_params.h"
#include "filters/kernel_context.h"

namespace pg {

class TPaper;
class TFlowImage;
struct DocServices;
class CLayerData;
class CMaskData;

class CFlt4Core {
 public:
  // Binds the core; check isValid before use.
  CFlt4Core(TPaper& doc, TFlowImage& view, bool record, FilterKernel kernel, int32_t layerIndex);
  ~CFlt4Core();
  CFlt4Core(const CFlt4Core&) = delete;
  CFlt4Core& operator=(const CFlt4Core&) = delete;

  // Layer, selection, kernel and undo copy set, the layer meeting the selection.
  [[nodiscard]] bool isValid() const;
  int32_t layerIndex() const { return layerIndex_; }
  TPaper& document() const { return doc_; }
  // The document's services (its gradients, among others).
  const DocServices& services() const;
  TFlowImage& view() const { return view_; }
  const TRect& bounds() const { return bounds_; }
  // The bound layer's protect-alpha flag.
  [[nodiscard]] bool layerProtectsAlpha() const;
  // The layer image's size (0 x 0 for an unusable core).
  SSize imageSize() const;
  // Replay of streams written before the layer's protect flag reached the
  // filters: kernels then see it cleared.
  void clearProtectAlpha() { protectOverride_ = true; }

  // Runs the kernel over the bounds (limited to clip when given). A kernel
  // that refuses (half way included: out of memory, or a stop asked between
  // its bands) leaves the layer as it was.
  [[nodiscard]] bool run(const void* param, int32_t size, const TRect* clip = nullptr);
  // Runs, redraws and, with the record flag, writes the event and pushes the
  // undo record. The members differ in the parameter bytes and the event.
  [[nodiscard]] bool apply(uint8_t op);
  // The words of the filter code's form (record/filter_codes.h) as the
  // kernel's record: size is four bytes a word, or four more when the kernel
  // takes the packet's argument word before its words (the older tiles'
  // colour count), which the event then carries in the mask index's place.
  [[nodiscard]] bool applyWords(uint8_t op, const uint8_t* param, uint32_t size);
  [[nodiscard]] bool apply50(uint8_t op, const SFltRecord& record);
  // The floor: its 63 bytes as the event's data, each texture taken from a
  // file as an image packet before it.
  [[nodiscard]] bool apply87(uint8_t op, const SFltFloorW& record);
  // A record filter whose kernel takes other parameters than its event
  // carries (the gradient map: the kernel takes the stops, the event a
  // gradient chunk): runs with param, then writes the event of record
  // (header with the layer, the current mask index, the record's count and
  // size, its 32 parameter bytes, then its extra data) and the undo record.
  [[nodiscard]] bool applyRecordEvent(const void* param, int32_t size, uint8_t op, const SFltRecord& record);

  // The dialog's preview: every preview starts from the unfiltered pixels.
  // With clip (layer-image coordinates) only that part is filtered, so the
  // part of the layer the user sees can follow a change at once; a later
  // preview without clip completes it. Only the part about to be filtered is
  // put back (before the kernel runs, or as they write by the kernels that
  // write through the band walk alone: see SFlt4Context::stale): outside it the layer keeps what the last preview
  // left there (the screen shows that too) until the completing preview or
  // endPreview puts it back. The picture is composed again over the part
  // (moved into the document by the layer's offset).
  [[nodiscard]] bool preview(const void* param, int32_t size, const TRect* clip = nullptr);
  // The filtered pixels of rect (layer-image coordinates) into out (resized
  // to rect), computed on a scratch copy: the layer itself, and a canvas
  // preview in it, stay as they are. False when the kernel refuses.
  [[nodiscard]] bool renderRegion(const void* param, int32_t size, const TRect& rect, TMTC& out);
  // The unfiltered pixels of rect, as renderRegion gives the filtered ones.
  [[nodiscard]] bool sourceRegion(const TRect& rect, TMTC& out) const;
  [[nodiscard]] bool previewed() const { return previewed_; }
  // A context for reading the unfiltered pixels of the bounds with their
  // selection weights (image and region unset: not for kernels).
  SFlt4Context readContext() const;
  // Puts the unfiltered pixels back after a preview; whether one was undone
  // (a fact, not a success: callers that only want none left may drop it).
  bool endPreview(TRect* rect = nullptr);
  bool endPreviewAndRedraw(bool redraw);

 private:
  // Run, redraw, then (with the record flag) the event written by `write`
  // and the undo record.
  // The context over image with region = bounds limited to clip, and with
  // the stale part of a preview when given (SFlt4Context::stale).
  [[nodiscard]] bool runOn(CBlockVMTC& image, const void* param, int32_t size, const TRect* clip,
                           SStaleRows* stale = nullptr);
  // The unfiltered pixels of rect back into the layer.
  [[nodiscard]] bool putBackRect(const TRect& rect);
  // The stale rows the kernel's walks did not put back.
  [[nodiscard]] bool putBackRowsLeft(const SStaleRows& stale);
  // eventParam is what the event is written from when it is not the kernel's param.
  [[nodiscard]] bool applyWith(const void* param, int32_t size, uint8_t op, int eventKind, const uint8_t* words,
                               const void* eventParam = nullptr);
  [[nodiscard]] bool commit(uint8_t op, int eventKind, const uint8_t* words, uint32_t wordBytes, const void* param);
  // The layer takes back the unfiltered copy, whatever memory is left (see
  // the definition); afterwards isValid() may be false.
  void putBackCopy();

  TPaper& doc_;
  TFlowImage& view_;
  int32_t layerIndex_ = -1;
  CLayerData* layer_ = nullptr;
  const CMaskData* selection_ = nullptr;
  TRect bounds_{};
  std::unique_ptr<CBlockVMTC> undoCopy_;
  bool record_ = true;
  bool previewed_ = false;
  bool protectOverride_ = false;
  bool sourceLoaded_ = false;
  // While previewed_: the part of the layer image that may hold filtered
  // pixels (everything else equals the unfiltered copy).
  TRect previewDirty_{};
  FilterKernel kernel_ = nullptr;
  // What the kernel keeps between its runs on this core (its work planes).
  std::unique_ptr<CKernelWork> kernelWork_;
};

// The redraw after a filter: modified flag, the layer's thumbnail, the view
// reloaded from the layer, the whole document recomposed, the panels.
void redrawAfterFilter(TPaper& doc, TFlowImage& view, int32_t layerIndex);

}  // namespace pg
