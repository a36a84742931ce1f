#pragma once
// CColorRangeSelection: Select > Colour range applied to the document, the
// coverage of the picked colours over the layer or the composed picture
// becomes the mask. A light object made on the document where it is used:
// CColorRangeSelection(doc).applyColorRangeSelection(...). The dialog (with
// the menus) and replay call the apply.
#include <cstdint>

namespace pg {

class CMaskData;
class TFlowImage;
class TMTC;
class TPaper;
struct SColorRangeEntry;
struct SColorRangeSettings;
struct SRegionShape;

// The visible image: the layers as the window shows them, without the grid
// (a display aid, not part of the picture), over the paper colour when it is
// shown, else transparent where the picture is, in a plane of the document's
// size.
[[nodiscard]] bool composeVisibleImage(const TPaper& doc, TMTC& plane);
// The composed picture the colours are computed over: the visible image with
// every pixel opaque. The dialog's preview and the apply both read it, so
// what the user picks is what gets selected.
[[nodiscard]] bool composeColorRangeSource(const TPaper& doc, TMTC& plane);

class CColorRangeSelection {
 public:
  explicit CColorRangeSelection(TPaper& doc) : doc_(doc) {}

  // The coverage of the picked colours over the layer (source 0) or the
  // composed picture (source 1) into the flow's coverage, limited to where
  // `limit` is non-zero; `selected` counts the pixels with coverage.
  [[nodiscard]] bool buildColorRangeMask(TFlowImage& flow, int32_t layerIndex, const SColorRangeEntry* entries,
                                         const SColorRangeSettings& settings, const CMaskData* limit,
                                         SRegionShape& region, int64_t& selected);
  // Where the coverage of the layer (source 0) or the composed picture
  // (source 1) lies in the document, and its size; false without the layer.
  [[nodiscard]] bool colorRangeRegion(int32_t layerIndex, const SColorRangeSettings& settings,
                                      SRegionShape& region) const;
  // The coverage replaces the mask (current when negative); no selected
  // pixel changes nothing and answers true.
  [[nodiscard]] bool applyColorRangeSelection(TFlowImage& flow, int32_t layerIndex, bool record,
                                              const SColorRangeEntry* entries, const SColorRangeSettings& settings,
                                              int32_t maskIndex);
  // The coverage the flow holds (the region's size from its top-left
  // corner) made the mask (current when negative), as the apply makes it:
  // recorded with the picked colours and undoable when `record` is set.
  // Replay gives it the region the recording carries.
  [[nodiscard]] bool applyColorRangeMask(TFlowImage& flow, int32_t layerIndex, bool record,
                                         const SColorRangeEntry* entries, const SColorRangeSettings& settings,
                                         int32_t maskIndex, const SRegionShape& region);

 private:
  TPaper& doc_;
};

}  // namespace pg
