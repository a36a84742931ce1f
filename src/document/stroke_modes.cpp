// The document's stroke modes and the tools its strokes read: the tone set
// and pen renderer of the tool window or of a running replay, the switch
// into and out of the older-format mode, and window activation.
#include "brush/stroke_mngr.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/select_mngr.h"
#include "document/stroke_modes.h"
#include "document/undo_mngr_ex.h"

namespace pg {

void CStrokeModes::setToolTools(const CToneMngr* tones, CPenRender* render) {
  doc_.toolTones_ = tones;
  if (render != nullptr) doc_.penRender_ = render;
}

void CStrokeModes::setReplayTools(const CToneMngr* tones, CPenRender* render, std::function<CPenShapeObj*()> nib) {
  doc_.replayTones_ = tones;
  doc_.replayRender_ = render;
  doc_.replayNib_ = std::move(nib);
  // A replay that lets go hands the engine back its own settings and
  // renderer: the replay's go with it.
  if (render == nullptr && doc_.penEngine_) {
    doc_.penEngine_->setPenRender(doc_.penRender_);
    doc_.penEngine_->setStroke(doc_.penStroke_);
  }
}

CPenShapeObj* CStrokeModes::replayPenShape() const {
  return doc_.isReplaying() && doc_.replayNib_ ? doc_.replayNib_() : nullptr;
}

const CToneMngr* TPaper::toneManager() const {
  return isReplaying() && replayTones_ != nullptr ? replayTones_ : toolTones_;
}

CPenRender* CStrokeModes::currentPenRender() const {
  return doc_.isReplaying() && doc_.replayRender_ != nullptr ? doc_.replayRender_ : doc_.penRender_;
}

void CStrokeModes::resetPenEngine() {
  if (!doc_.isReplaying() && doc_.penEngine_) doc_.penEngine_->syncPen();
}

void CStrokeModes::activate(bool active) {
  if (doc_.events_) doc_.events_->activate(active);
  if (active && !doc_.isReplaying()) resetPenEngine();
}

void CStrokeModes::enterOlderFormatMode() {
  // The selection slots come with the recording's document (newPacketDocument).
  doc_.setStrokeProc(TStrokeSink::Segment);
}

bool CStrokeModes::leaveOlderFormatMode() {
  // Back to the dab-table walker; the pen engine, when the document has one,
  // can be chosen again.
  doc_.setStrokeProc(TStrokeSink::DabTable);
  doc_.selectMng_.reset();
  doc_.strokeState_.setEngineLevel(doc_.penEngine_ ? 2 : 1);
  // The older format knew no transparency: what it painted is opaque.
  if (doc_.layers_) {
    for (int32_t i = 0; i < doc_.layers_->count(); ++i) doc_.layers_->getLayer(i)->setAlphaAll(255);
  }
  // The working image's loaded tiles turn opaque with it; those not loaded
  // yet take the layers' opaque pixels when a stroke asks for them (loading
  // the largest layer whole here would cost 400 MB and seconds after a
  // stream that drew one line).
  if (doc_.flow_ != nullptr) doc_.flow_->setLoadedAlpha(255);
  if (doc_.undoMngr_) return true;
  try {
    const int32_t n = doc_.undoMax();
    doc_.undoMngr_ = std::make_unique<CUndoMngrEx>(doc_, UndoExtra{32}, UndoLimit{n}, RedoLimit{n});
  } catch (const std::exception&) {
    return false;
  }
  // The layers' own undo belonged to the older-format mode.
  if (doc_.layers_) doc_.layers_->dropAllOwnUndo();
  return true;
}

TSelectMng* CStrokeModes::selectionSlots() const { return doc_.selectMng_.get(); }

bool CStrokeModes::sizeSelectionSlots() {
  const int32_t w = doc_.width();
  const int32_t h = doc_.height();
  if (!doc_.selectMng_) doc_.selectMng_ = std::make_unique<TSelectMng>(w, h);
  return (doc_.selectMng_->width() == w && doc_.selectMng_->height() == h) || doc_.selectMng_->setSize(w, h);
}

}  // namespace pg
