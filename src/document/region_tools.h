#pragma once
// CRegionTools: the document's region tools, the magic wand, the bucket fill
// and the lasso, and the text a window places through a region. A region is
// found by the seed fillers (or drawn by the window, for the lasso and the
// text) into the flow image's coverage channel; the wand and the lasso
// combine it into the current mask, the bucket paints or erases through it.
// Replay calls the endings (wandRegionToMask*, fillRegionOnLayer*) with the
// recorded region in the coverage channel and `record` false. A light object
// made on the document where it is used: CRegionTools(doc).lassoSelect(...).
// Points are document coordinates.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/rect.h"
#include "core/stop_pacer.h"
#include "platform/fonts.h"

namespace pg {

class CLayerData;
class CMaskData;
class IDocEventRecorder;
class TFlowImage;
class TPaper;
class TStroke;
struct SModifierKeys;
struct SRegionPiece;
class TChannel;
struct SRegionFillSettings;

// A region found by the seed fillers lies in the flow image's coverage
// channel with its top-left at document point -offset (the mask list's
// convention) and has `size`.
struct SRegionShape {
  TPoint offset{};
  SSize size{};
};

class CRegionTools {
 public:
  explicit CRegionTools(TPaper& doc) : doc_(doc) {}

  // The selection mode the modifier keys ask for (paper_ops.h), given
  // whether the document has a selection.
  int32_t selectModeFromKeys(SModifierKeys keys, int32_t shortcutMode) const;
  // The visible layers composed over the document into the flow pixels
  // (flow coordinates = document coordinates, so origin is (0, 0)).
  [[nodiscard]] bool composeVisibleForSampling(TFlowImage& flow, TPoint& origin);
  // Finds the region around `point` on the layer (alpha-aware) or on the
  // composite of the visible layers, limited to a mask when it has an image.
  // A region the seed fill could not finish is never used: too complex for
  // its queue, or no memory for the queue, the message says so and the
  // answer is false (the caller then changes nothing and records nothing).
  [[nodiscard]] bool seedRegion(TFlowImage& flow, int32_t layerIndex, TPoint point, bool antiAlias, int32_t limit,
                                bool visible, const CMaskData* mask, SRegionShape& region);
  [[nodiscard]] bool magicWandSelect(TFlowImage& flow, int32_t layerIndex, TPoint point, int32_t mode,
                                     bool antiAlias, const SRegionFillSettings& settings, bool record);
  // Replay's endings of the wand: the coverage holds the region (the layer
  // image's size at the layer's offset, or the given shape).
  [[nodiscard]] bool wandRegionToMask(TFlowImage& flow, int32_t layerIndex, TPoint point, int32_t mode,
                                      bool antiAlias, const SRegionFillSettings& settings, bool record);
  [[nodiscard]] bool wandRegionToMaskEx(TFlowImage& flow, int32_t layerIndex, TPoint point, TPoint offset, SSize size,
                                        int32_t mode, bool antiAlias, const SRegionFillSettings& settings,
                                        bool record);
  [[nodiscard]] bool bucketFillLayer(TFlowImage& flow, int32_t layerIndex, TPoint point, bool antiAlias, bool erase,
                                     const TStroke& stroke, const SRegionFillSettings& settings, bool record);
  // Replay's endings of the bucket fill: the coverage holds the region in
  // the layer image's coordinates, or (Grow) a region of the given shape
  // that reaches beyond the layer's image, which grows to cover it.
  [[nodiscard]] bool fillRegionOnLayer(TFlowImage& flow, int32_t layerIndex, TPoint point, bool antiAlias, bool erase,
                                       const TStroke& stroke, const SRegionFillSettings& settings, bool record);
  [[nodiscard]] bool fillRegionOnLayerGrow(TFlowImage& flow, int32_t layerIndex, TPoint point, TPoint offset,
                                           SSize size, bool antiAlias, bool erase, const TStroke& stroke,
                                           const SRegionFillSettings& settings, bool record);
  // A text's coverage (rendered into the flow's coverage channel in the
  // layer image's coordinates) painted into the layer with the stroke's
  // colour and opacity; recorded as the text event.
  struct STextPlacement {
    SLogFont font{};
    uint16_t lineSpacing = 0;
    uint16_t charSpacing = 0;
    std::string text;
    TPoint point{};
  };
  [[nodiscard]] bool placeTextOnLayer(TFlowImage& flow, int32_t layerIndex, const STextPlacement& text,
                                      const TStroke& stroke, bool record);
  // A text's coverage (rendered into the flow's coverage channel in the
  // layer image's coordinates, within `bounds` there) combined into the
  // current mask with `mode`, as the wand combines its region, and recorded
  // as the text event; the coverage is cleared.
  [[nodiscard]] bool selectTextOnLayer(TFlowImage& flow, int32_t layerIndex, const STextPlacement& text,
                                       const SRectXYWH& bounds, int32_t mode, bool record);
  // The window drew the lasso's region into the coverage channel (layer
  // image coordinates); it is combined into the current mask and cleared.
  [[nodiscard]] bool lassoSelect(TFlowImage& flow, int32_t layerIndex, int32_t mode, bool record);
  // The selection endings (wand, lasso) trim the mask after combining as an
  // add does, whatever the mode: a replaced selection recorded in bands was
  // combined band by band, its later bands added and trimmed, and the
  // player combines the bands at once.
  void trimAsAdded() { trimAsAdded_ = true; }
  // The plain form of a selection's combine: a region the recording carries
  // in several packets combined packet by packet, as the recording lists
  // them, instead of at once (the same selection, at the cost of a combine
  // over the whole mask a packet).
  void combineByPieces() { byPieces_ = true; }

  // Paints (or erases) the coverage over rect (layer image coordinates) of
  // the flow's pixels, which hold the layer there; nothing else changes. It
  // asks whether to stop (core/stop_check.h) every kStopAskRowSpan rows and
  // whenever a question is due: false when a stop was asked, with rows of
  // the flow painted.
  [[nodiscard]] bool paintRegion(TFlowImage& flow, const CLayerData& layer, const TRect& rect, bool erase,
                                 const TStroke& stroke);

 private:
  [[nodiscard]] bool combineRegionIntoMask(TFlowImage& flow, int32_t layerIndex, TPoint point, TPoint offset,
                                           SSize size, int32_t mode, bool antiAlias,
                                           const SRegionFillSettings& settings, bool record, uint8_t subcode);
  // The region in the coverage (its top-left at document point -offset, of
  // `size`, its pixels within `bounds`) combined into the current mask; the
  // selection is built first, the selection the packets of the event give,
  // then `event` records it, and only memory refuses (with its message).
  [[nodiscard]] bool combineIntoMask(TFlowImage& flow, int32_t layerIndex, TPoint offset, SSize size,
                                     const SRectXYWH& bounds, int32_t mode, bool record,
                                     const std::function<bool(IDocEventRecorder&)>& event);
  // The region's packets combined one after another into mask maskIndex,
  // which then holds their selection; answers the selection they replaced,
  // null (the mask as it was) when memory is short.
  [[nodiscard]] std::unique_ptr<CMaskData> combinePieces(const TChannel& region, const SRectXYWH& bounds,
                                                         const std::vector<SRegionPiece>& pieces, int32_t maskIndex,
                                                         TPoint offset, SSize size);
  [[nodiscard]] bool paintCoverageOnLayer(
      TFlowImage& flow, int32_t layerIndex, bool erase, const TStroke& stroke, bool record,
      const std::function<bool(IDocEventRecorder&, const SRectXYWH&)>& event);

  TPaper& doc_;
  // Paces the stop questions of the one operation this object runs, from
  // the region's walk to the paint, by the clock (core/stop_pacer.h).
  CStopPacer pacer_;
  bool trimAsAdded_ = false;
  bool byPieces_ = false;
};

}  // namespace pg
