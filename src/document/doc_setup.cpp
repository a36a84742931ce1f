// A new image: the document named and sized, its first layer made and the
// new image recorded.
#include "document/doc_setup.h"

#include <algorithm>

#include "core/blend_modes.h"
#include "core/limits.h"
#include "document/doc_compose.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"
#include "document/layer_render.h"
#include "document/paper.h"
#include "document/paper_ops.h"
#include "platform/debug_output.h"

namespace pg {

bool CDocSetup::setupDocument(const std::string& docName, TFlowImage* flow, bool transparent, bool canvasColourOff,
                              int32_t dpi, int32_t layerHeight, int32_t layerWidth, int32_t docHeight, int32_t docWidth) {
  CLayerMngr* layers = doc_.layers();
  if (layers == nullptr) return false;
  CWaitCursor wait(doc_.ownerWindow());
  TFlowImage* f = flow != nullptr ? flow : doc_.flowImage();
  doc_.setName(docName);
  doc_.setResolution(dpi);
  doc_.setBackgroundFlags(!canvasColourOff, doc_.showBgPattern());
  if (!doc_.setSize(f, docWidth, docHeight)) {
    doc_.showOutOfMemoryMessage();
    return false;
  }

  // The standard mode starts with a Normal layer of the layer size; the
  // older-format mode with a Multiply layer of the document size, which
  // insertLayer makes opaque.
  const bool standard = doc_.isStandardMode();
  const int32_t lw = standard ? std::clamp(layerWidth, 1, kMaxImageWidth) : doc_.width();
  const int32_t lh = standard ? std::clamp(layerHeight, 1, kMaxImageHeight) : doc_.height();
  const int32_t at = CLayerOps(doc_).insertLayer(0, lw, lh, true, 255, standard ? lbmNormal : lbmMultiply);
  if (at < 0) return false;
  (void)layers->setDefaultName(at, 1);  // the index was just inserted
  CLayerData* layer = layers->getLayer(at);
  (void)fillImageNeutral(*layer);  // whole tiles turn uniform: nothing to commit
  const bool clear = standard && transparent;
  layer->setAlphaAll(clear ? 0 : 255);
  layer->fillThumbnail(clear);

  layers->setCurrent(at);
  if (f != nullptr) doc_.refreshFlowImage(*f, at, true);
  CDocCompose(doc_).composeRect(SRectXYWH{0, 0, doc_.width(), doc_.height()}, true);
  doc_.docGradient().setPoints(TPoint{0, 0}, TPoint{doc_.width(), 0});

  // Every new image is recorded, whatever the caller's record flag.
  IDocRecorder* events = doc_.events();
  if (events != nullptr && (!events->recordImageCreate(doc_.width(), doc_.height(), transparent, canvasColourOff,
                                                      doc_.resolution(), lh, lw) ||
                            !events->recordResetPoint()))
    debugOutput("failed to record the new image!\n");

  doc_.markReady();
  CDocCompose(doc_).invalidate();
  return true;
}

void CDocSetup::dropImage(TFlowImage* flow) {
  CLayerMngr* layers = doc_.layers();
  if (layers == nullptr || layers->count() == 0) return;
  // The flow image lets go of the old layer and of its planes, which the
  // new layer makes again at their next use.
  if (TFlowImage* f = flow != nullptr ? flow : doc_.flowImage()) f->release();
  layers->clear();
}

bool CDocSetup::newDocument(const std::string& docName, TFlowImage* flow, bool transparent, bool canvasColourOff,
                            int32_t dpi, int32_t docHeight, int32_t docWidth) {
  return setupDocument(docName, flow, transparent, canvasColourOff, dpi, docHeight, docWidth, docHeight, docWidth);
}

}  // namespace pg
