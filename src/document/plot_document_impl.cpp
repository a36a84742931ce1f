// The document as the plot call-backs see it: its selection, its current
// layer and its stroke walker.
#include "core/block_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr_ex.h"

namespace pg {

const CBlockVCH* TPaper::selectionImage(TPoint& maskOffset) const {
  // Reset first so that a caller gets a zero offset on every nullptr return, never one left from
  // an earlier call.
  maskOffset = TPoint{0, 0};
  if (!selectionEnabled_ || !masks_) return nullptr;
  const CMaskData* mask = masks_->currentMask();
  if (mask == nullptr || !mask->hasImage()) return nullptr;
  maskOffset = TPoint{mask->offsetX, mask->offsetY};
  return mask->image.get();
}

TPoint TPaper::currentLayerOffset() const {
  // With no layer manager, or no layer at the current index, the offset is (0, 0); the size and
  // protect-alpha queries below fall back the same way.
  const CLayerData* layer = layers_ ? layers_->getLayer(currentLayerIndex()) : nullptr;
  return layer != nullptr ? TPoint{layer->offsetX, layer->offsetY} : TPoint{0, 0};
}

SSize TPaper::currentLayerSize() const {
  const CLayerData* layer = layers_ ? layers_->getLayer(currentLayerIndex()) : nullptr;
  return layer != nullptr ? SSize{layer->imageWidth(), layer->imageHeight()} : SSize{};
}

bool TPaper::hasLayers() const { return layerCount() > 0; }

bool TPaper::currentLayerProtectsAlpha() const {
  const CLayerData* layer = layers_ ? layers_->getLayer(currentLayerIndex()) : nullptr;
  return layer != nullptr && layer->protectAlpha;
}

bool TPaper::isReplaying() const { return owner_ != nullptr && owner_->isReplaying(); }

void TPaper::setStrokeProc(TStrokeSink sink) {
  strokeSink_ = sink;
  // Only the Segment sink turns the older-format mode on; any other sink turns it off and leaves
  // undoMngr_ as it is.
  olderFormatMode_ = sink == TStrokeSink::Segment;
  // The older-format mode has no document undo: each layer keeps its own.
  if (olderFormatMode_) undoMngr_.reset();
  const auto level = static_cast<uint8_t>(sink);
  strokeState_.setEngineMode(level);
}

bool TPaper::selectPenEngine(int32_t level) {
  // Only levels 1 and 2 are taken, and neither above engineLevel(). Asking for 2 when
  // engineLevel() is 1 returns false and leaves the sink unchanged. Level 1 picks DabTable and
  // level 2 picks PenRender.
  if ((level != 1 && level != 2) || level > strokeState_.engineLevel()) return false;
  setStrokeProc(level == 1 ? TStrokeSink::DabTable : TStrokeSink::PenRender);
  return true;
}

}  // namespace pg
