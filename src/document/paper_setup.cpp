// Setting up a document: the document size, the version 1.1 recording's
// document; small queries about layers.

#include <algorithm>
#include <new>

#include "core/block_image.h"
#include "core/limits.h"
#include "core/plane_ops.h"
#include "document/doc_setup.h"
#include "document/flow_image.h"
#include "document/layer_mngr.h"
#include "document/layer_thumbnail.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_ops.h"
#include "document/paper_view.h"
#include "document/select_mngr.h"
#include "document/tool_window_link.h"
#include "platform/debug_output.h"

namespace pg {

namespace {

// Sizes arrive from files and recordings: anything outside 1 .. 10,000 is
// brought to the nearer end.
int32_t clampSide(int32_t v, int32_t limit) { return std::clamp(v, 1, limit); }

}  // namespace

bool TPaper::newPacketDocument(const std::string& docName, TFlowImage* flow, int32_t dpi, int32_t docHeight,
                               int32_t docWidth) {
  try {
    selectMng_ = std::make_unique<TSelectMng>(clampSide(docWidth, kMaxImageWidth), clampSide(docHeight, kMaxImageHeight));
  } catch (const std::bad_alloc&) {
    showOutOfMemoryMessage();
    return false;
  }
  return CDocSetup(*this).newDocument(docName, flow, false, false, dpi, docHeight, docWidth);
}

bool TPaper::setSize(TFlowImage* flow, int32_t w, int32_t h) {
  width_ = clampSide(w, kMaxImageWidth);
  height_ = clampSide(h, kMaxImageHeight);
  if (layers_) layers_->setDocumentSize(width_, height_);
  if (masks_) {
    masks_->setDocumentSize(width_, height_);
    (void)masks_->updateAllThumbnails();  // a thumbnail that fails stays stale
  }
  services_.toolWindowLink().updateMaskPanel();
  if (TFlowImage* f = flow != nullptr ? flow : flow_) {
    f->fitDocument(false);
    // Whatever the plane held belongs to the old size.
    fillPlane(f->pixels, kThumbnailWhite);
    if (f->coverage.IsAllocated()) f->clearCoverage();
    f->valid = false;
  }
  const bool sized = fitComposite();
  if (owner_ != nullptr) owner_->documentLayoutChanged(true);
  return sized;
}

bool TPaper::keepComposite(bool on) {
  keepsComposite_ = on;
  return fitComposite();
}

bool TPaper::fitComposite() {
  if (!keepsComposite_) {
    composite_.FreeData();
    pictureInLayer_ = false;  // no composite to stand for
    compositeAfterPaint_ = false;
    return true;
  }
  if (composite_.IsAllocated() && composite_.size() == SSize{width_, height_}) return true;
  if (composite_.Resize(width_, height_)) return true;
  debugOutput("document: the composite could not take the new size");
  return false;
}

// ---- small queries ------------------------------------------------------------------

CLayerData* TPaper::getLayer(int32_t index) const { return layers_ ? layers_->getLayer(index) : nullptr; }

CLayerData* TPaper::currentLayer() const { return layers_ ? layers_->currentLayer() : nullptr; }

std::string TPaper::windowCaption() const { return captionOfName(name_, services_.viewPrefs().fullPathCaption()); }

}  // namespace pg
