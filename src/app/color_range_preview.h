#pragma once
// The live preview of Select > Colour range without its widgets: the layer's
// part inside the selection's bounds (the part the command computes over), or
// the whole composed picture, scaled into the preview keeping its shape, the
// document's selection at the same scale (the command selects only inside
// it), and the coverage the picked colours make there. The dialog shows it;
// a test drives it as the dialog would.
#include <cstdint>
#include <memory>
#include <string>

#include "app/color_mask_model.h"
#include "core/planes.h"
#include "core/rect.h"

namespace pg {

class CBlockVCH;
class TPaper;

class CColorRangePreview {
 public:
  // The preview's largest side.
  static constexpr int32_t kSide = 256;

  // Over a layer of the document; the reset colour is the stroke colour
  // (0x00RRGGBB as a pixel value).
  CColorRangePreview(const TPaper& doc, int32_t layerIndex, uint32_t resetColour);
  ~CColorRangePreview();
  CColorRangePreview(const CColorRangePreview&) = delete;
  CColorRangePreview& operator=(const CColorRangePreview&) = delete;

  uint32_t resetColour() const { return resetColour_; }
  std::string layerName() const;
  // The source's whole image in document coordinates: the layer's image
  // (which may reach past the picture), or the picture.
  TRect sourceRect() const;
  // The part the result preview shows, in document coordinates.
  const TRect& shownRect() const { return shown_; }

  // Takes the layer (false) or the composed picture as the source: the
  // preview's picture and selection are made again and a full recompute is
  // due. False when the planes could not be had.
  [[nodiscard]] bool setSource(bool composed, CColorMaskModel& model);
  bool composed() const { return composed_; }
  // Where the source's view starts: the part of the picture that takes part
  // (the layer's image, the selection's bounds within it).
  TRect viewCentre() const;

  // A pixel of the source at a document point (alpha 255 for the composed
  // picture, which is the picture recomposed without the grid, as the apply
  // takes it).
  uint32_t sourcePixel(int32_t x, int32_t y) const;
  // The pixels of a rectangle as the source's view shows them: the visible
  // image keeps its transparency where the paper colour is hidden (a pick
  // there is ignored, as on any transparent pixel).
  uint32_t viewPixel(int32_t x, int32_t y) const;
  [[nodiscard]] bool viewPixels(const TRect& r, TMTC& out) const;

  // The coverage of the model's colours over the preview's picture: all of
  // them, or only the newest one when the model says so.
  void recompute(CColorMaskModel& model);
  // The preview as the display shows it, in a plane of the preview's size.
  [[nodiscard]] bool render(ColorRangeView view, TMTC& out) const;

  // The preview's picture (preview pixels) and the coverage (0..255 each).
  const TMTC& picture() const { return work_; }
  const TChannel& coverage() const { return coverage_; }

 private:
  const TPaper& doc_;
  int32_t layerIndex_;
  uint32_t resetColour_;
  bool composed_ = false;
  TRect shown_{};
  // The visible image at full size while it is the source.
  TMTC composedSource_;
  TMTC work_;
  TChannel coverage_;
  // The document's selection over the preview; null without one.
  std::unique_ptr<CBlockVCH> limit_;
};

}  // namespace pg
