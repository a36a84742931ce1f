/*
 * Carries out the document commands once their dialogs have answered, turning each filled record
 * into calls on the layer, mask, fill and transform operations. The option appliers compare the
 * chosen record with the one made before the dialog. Only the values that changed reach the
 * document, and the appliers answer whether any call changed it.
 */
#include "app/document_commands.h"

#include <algorithm>

#include "document/image_transform.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"

namespace pg {

namespace {

// The longest layer name the layer records hold.
constexpr size_t kMaxLayerNameLength = 32766;

bool moved(const TLayerOptionValue& before, const TLayerOptionValue& chosen) {
  return chosen.x != before.x || chosen.y != before.y;
}

TPoint moveOf(const TLayerOptionValue& before, const TLayerOptionValue& chosen) {
  return TPoint{chosen.x - before.x, chosen.y - before.y};
}

}  // namespace

TLayerOptionValue layerOptionRecord(const CLayerData& l) {
  // The offsets are negated, so x and y give the image's top left in document coordinates. Crop
  // always starts false.
  return TLayerOptionValue{-l.offsetX, -l.offsetY, false, l.name, l.blendMode, l.opacity, l.dissolve,
                           l.dissolveAmount};
}

bool applyLayerOptions(TPaper& p, TFlowImage& flow, int32_t index, const TLayerOptionValue& before,
                       const TLayerOptionValue& r) {
  bool changed = false;
  // A name longer than kMaxLayerNameLength is cut to that length before it is stored.
  if (r.name != before.name) changed |= CLayerOps(p).setLayerName(index, r.name.substr(0, kMaxLayerNameLength), true);
  if (r.opacity != before.opacity) changed |= CLayerOps(p).setLayerOpacity(index, r.opacity, true);
  // Dither and its amount go through one call, so a change to either sets both. The amount is
  // narrowed to eight bits.
  if (r.dither != before.dither || r.ditherAmount != before.ditherAmount)
    changed |= CLayerOps(p).setLayerEffect(index, r.dither, static_cast<uint8_t>(r.ditherAmount), true);
  if (r.blendMode != before.blendMode) changed |= CLayerOps(p).setLayerBlendMode(index, r.blendMode, true);
  // The crop runs before the move. The move is the difference of the two positions: 10,5 to 14,2
  // gives (4,-3).
  if (r.crop) changed |= CLayerOps(p).cropLayer(&flow, index, true);
  if (moved(before, r)) changed |= CLayerOps(p).offsetLayer(&flow, index, moveOf(before, r), true);
  return changed;
}

TLayerOptionValue maskOptionRecord(const CMaskData& m) {
  // A mask has no blend mode, opacity or dither, so these take fixed values that applyMaskOptions
  // never reads.
  return TLayerOptionValue{-m.offsetX, -m.offsetY, false, m.name, 0, 255, false, 255};
}

bool applyMaskOptions(TPaper& p, TFlowImage& flow, const TLayerOptionValue& before, const TLayerOptionValue& r) {
  const CMaskData* m = p.masks() ? p.masks()->currentMask() : nullptr;
  if (m == nullptr) return false;
  const int32_t index = p.masks()->current();
  // Without an image, crop and move are passed over and only the name can change.
  const bool withImage = m->image != nullptr;
  bool changed = false;
  if (r.name != before.name) changed |= CMaskOps(p).setMaskName(p.currentLayerIndex(), r.name, index, true);
  if (r.crop && withImage) changed |= CMaskOps(p).cropMask(flow, p.currentLayerIndex(), index, true);
  if (withImage && moved(before, r)) changed |= CMaskOps(p).offsetMask(moveOf(before, r), true);
  return changed;
}

// Transposes the cell index over a 3 by 3 grid: cell 1 gives 3, cell 5 gives 7, and 0, 4 and 8
// stay put.
int32_t documentAnchor(int32_t cell) { return (cell % 3) * 3 + cell / 3; }

bool applyCanvasSize(TPaper& p, TFlowImage& flow, const SImageSizeRecord& r) {
  return CImageTransform(p).resizeCanvas(flow, r.width, r.height, documentAnchor(r.anchor), true);
}

bool applyResolution(TPaper& p, TFlowImage& flow, const SResolutionRecord& r) {
  // Method 2: the smooth resampling of the image size dialog.
  if ((r.width != p.width() || r.height != p.height()) && !CImageTransform(p).scaleImage(flow, r.width, r.height, 2, true)) return false;
  p.setResolution(r.resolution);
  return true;
}

bool addNewLayer(TPaper& p, TFlowImage& flow, const SNewLayerRecord& r) {
  // The new layer goes just above the current one, at the document's size.
  return CLayerOps(p).newLayer(&flow, p.currentLayerIndex() + 1, true, r.name, r.colour, r.opacity,
                    static_cast<int32_t>(r.blendMode), p.height(), p.width(), true);
}

DeleteResult deleteSelectionOrLayer(TPaper& p, TFlowImage& flow, TStroke& stroke) {
  const int32_t index = p.currentLayerIndex();
  // With a selection that can be deleted, only the selection is erased to the paper colour;
  // otherwise the whole layer is cleared.
  if (CLayerFill(p).canDeleteSelection())
    return CLayerFill(p).deleteSelection(flow, index, p.paperColor().pixel(), stroke, true, true)
               ? DeleteResult::SelectionErased
               : DeleteResult::Nothing;
  return CLayerFill(p).clearLayer(flow, index, true) ? DeleteResult::LayerCleared : DeleteResult::Nothing;
}

bool cropToSelection(TPaper& p, TFlowImage& f) {
  const CMaskData* mask = p.masks() ? p.masks()->currentMask() : nullptr;
  TRect r{};
  if (!mask || !mask->getBounds(r)) return false;
  // The bounds are clamped to the picture. A selection without bounds, or one wholly outside the
  // picture, leaves the document untouched and answers false.
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, p.width());
  r.Bottom = std::min(r.Bottom, p.height());
  if (r.Right <= r.Left || r.Bottom <= r.Top) return false;
  return CImageTransform(p).cropToRect(f, r, true);
}

}  // namespace pg
