/*
 * Builds the small preview that the colour range dialog shows, of one layer or of the freshly
 * composed visible picture. setSource samples the shown part into work_, at most kSide pixels a
 * side with its shape kept. When there is a current mask, it copies the mask into limit_.
 * recompute then runs CColorMask over work_ into coverage_, and render draws both in the chosen
 * view. setSource must come first: until work_ is allocated, recompute does nothing and render
 * fails.
 */
#include "app/color_range_preview.h"

#include <algorithm>
#include <vector>

#include "core/block_image.h"
#include "core/plane_ops.h"
#include "document/color_range.h"
#include "document/color_range_selection.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"

namespace pg {

CColorRangePreview::CColorRangePreview(const TPaper& doc, int32_t layerIndex, uint32_t resetColour)
    : doc_(doc), layerIndex_(layerIndex), resetColour_(resetColour & 0xFFFFFFu) {}

CColorRangePreview::~CColorRangePreview() = default;

std::string CColorRangePreview::layerName() const {
  const CLayerData* layer = doc_.getLayer(layerIndex_);
  return layer != nullptr ? layer->name : std::string();
}

TRect CColorRangePreview::sourceRect() const {
  const CLayerData* layer = doc_.getLayer(layerIndex_);
  // A composed source, or a layer without an image, spans the whole document.
  if (!composed_ && layer != nullptr && layer->image) return layer->imageRect();
  return TRect{0, 0, doc_.width(), doc_.height()};
}

bool CColorRangePreview::setSource(bool composed, CColorMaskModel& model) {
  composed_ = composed;
  // The window's composite may carry the grid: the picture is composed anew.
  if (!composed)
    composedSource_.FreeData();
  else if (!composeVisibleImage(doc_, composedSource_))
    return false;
  // The layer takes part only inside the selection's bounds (its work
  // rectangle); the composed picture takes part whole.
  shown_ = sourceRect();
  const CMaskData* mask = doc_.masks() != nullptr ? doc_.masks()->currentMask() : nullptr;
  TRect selected{};
  // Only the layer is narrowed to the mask's bounds here. viewCentre narrows in both modes.
  if (!composed_ && CMaskData::hasImage(mask) && mask->getBounds(selected) && intersectRect(selected, shown_))
    shown_ = selected;
  const int32_t w = std::max(1, shown_.Right - shown_.Left), h = std::max(1, shown_.Bottom - shown_.Top);
  // That part fits the preview with its shape kept.
  const int32_t pw = std::max(1, w >= h ? kSide : static_cast<int32_t>(int64_t{kSide} * w / std::max(h, 1)));
  const int32_t ph = std::max(1, h >= w ? kSide : static_cast<int32_t>(int64_t{kSide} * h / std::max(w, 1)));
  if (!work_.Resize(pw, ph) || !coverage_.Resize(pw, ph)) return false;
  limit_.reset();
  if (CMaskData::hasImage(mask)) {
    // If the limit cannot be allocated, the preview is computed without the mask.
    limit_ = std::make_unique<CBlockVCH>(pw, ph);
    if (!limit_->isValid()) limit_.reset();
  }
  for (int32_t y = 0; y < ph; ++y)
    for (int32_t x = 0; x < pw; ++x) {
      // Nearest sampling: preview x maps to shown_.Left + x*w/pw. The product is taken in 64 bits
      // so that large sides do not overflow.
      const auto dx = static_cast<int32_t>(shown_.Left + int64_t{x} * w / pw);
      const auto dy = static_cast<int32_t>(shown_.Top + int64_t{y} * h / ph);
      *work_.pixelAt(x, y) = sourcePixel(dx, dy);
      if (limit_) {
        const int32_t m = mask->valueAtPaper(dx, dy);
        // Only positive mask values are written. A failed write drops the whole limit rather than
        // leaving it half filled.
        if (m > 0 && !limit_->setPixel(x, y, static_cast<uint8_t>(m))) limit_.reset();
      }
    }
  // A new source makes every entry count again, not just the newest.
  model.requestFullRecompute();
  recompute(model);
  return true;
}

TRect CColorRangePreview::viewCentre() const {
  // The layer's work rectangle (its whole image, which may reach past the
  // picture), or the picture.
  TRect centre = sourceRect();
  const CMaskData* mask = doc_.masks() != nullptr ? doc_.masks()->currentMask() : nullptr;
  TRect selected{};
  if (CMaskData::hasImage(mask) && mask->getBounds(selected) && intersectRect(selected, centre)) centre = selected;
  return centre;
}

uint32_t CColorRangePreview::viewPixel(int32_t x, int32_t y) const {
  if (composed_) {
    const TMTC& c = composedSource_;
    // Points outside the composite read as 0.
    if (c.IsAllocated() && x >= 0 && y >= 0 && x < c.Width && y < c.Height) return c.getPixel(x, y);
    return 0;
  }
  const CLayerData* layer = doc_.getLayer(layerIndex_);
  if (layer == nullptr || !layer->image) return 0;
  // Paper coordinates are shifted by the layer's offset into its image.
  return layer->image->getPixelOrBackground(x + layer->offsetX, y + layer->offsetY);
}

uint32_t CColorRangePreview::sourcePixel(int32_t x, int32_t y) const {
  // The apply makes the visible image opaque (composeColorRangeSource).
  return composed_ ? viewPixel(x, y) | 0xFF000000u : viewPixel(x, y);
}

bool CColorRangePreview::viewPixels(const TRect& r, TMTC& out) const {
  // An empty rectangle, or a failed resize, answers false and leaves out unfilled.
  if (r.Right <= r.Left || r.Bottom <= r.Top || !out.Resize(r.Right - r.Left, r.Bottom - r.Top)) return false;
  for (int32_t y = 0; y < out.Height; ++y)
    for (int32_t x = 0; x < out.Width; ++x) *out.pixelAt(x, y) = viewPixel(r.Left + x, r.Top + y);
  return true;
}

void CColorRangePreview::recompute(CColorMaskModel& model) {
  if (!work_.IsAllocated()) return;
  CBlockVMTC block(work_.Width, work_.Height);
  if (!block.isValid() || !block.copyFromPlane(work_, 0, 0, 255)) return;
  CColorMask cm;
  if (!cm.init(model.settings(composed_), block, TPoint{}, limit_.get(), coverage_)) return;
  const std::vector<SColorRangeEntry>& e = model.entries();
  // A due full recompute, or no entries at all, clears the coverage and computes every entry.
  // Otherwise only the newest entry is added over the existing coverage, which is cleared first
  // when the model asks.
  if (model.fullRecomputeDue() || e.empty()) {
    fill(coverage_, 0);
    cm.compute(e.data(), static_cast<uint32_t>(e.size()));
  } else {
    if (model.clearBeforeNewest()) fill(coverage_, 0);
    cm.compute(&e.back(), 1);
  }
  model.recomputed();
}

bool CColorRangePreview::render(ColorRangeView view, TMTC& out) const {
  return work_.IsAllocated() && out.Resize(work_.Width, work_.Height) &&
         renderColorRangePreview(work_, coverage_, view, out);
}

}  // namespace pg
