/*
 * Builds the event-store recorder for a document. The constructor links one store to the state,
 * command and stroke recorders. The state-source methods give the state recorder the paper,
 * gradient, layer, mask and selection values from the document, and the pen and gradient stops
 * from the tools. The factory hands the same tool pointers to every recorder it makes.
 */
#include "document/doc_recorder.h"

#include <memory>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper_gradient.h"
#include "document/paper.h"

namespace pg {

// The members are built in the order the header declares them, so store_ exists before the three
// recorders that take it. state_ exists before commands_ and strokes_, which take it too. The
// recorder passes itself as owner and state source; 0x10000 and 0x100000 are the segment size and
// the starting room.
CDocEventRecorder::CDocEventRecorder(TPaper& doc, SRecorderTools tools)
    : doc_(doc),
      tools_(tools),
      store_(this, 0x10000, 0x100000),
      state_(store_, *this, this),
      commands_(store_, state_, *this),
      strokes_(store_, state_, *this) {}

bool CDocEventRecorder::startRecording(int32_t undoSteps) {
  // The one undo count goes into both of the store's step arguments. stroke and tones may be null
  // when the tools were left empty.
  return store_.startRecording(tools_.stroke, tools_.tones, undoSteps, undoSteps);
}

void CDocEventRecorder::activate(bool active) {
  // Only becoming active does anything: the store refreshes its engines then, and deactivation
  // leaves the store as it is.
  if (active) store_.refreshEngines();
}

SDocStateValues CDocEventRecorder::documentState() const {
  SDocStateValues v;
  v.paperPixel = doc_.paperColor().pixel();
  v.canvasColorShown = doc_.showCanvasColor();
  v.bgPatternShown = doc_.showBgPattern();
  doc_.docGradient().getPoints(v.gradientStart, v.gradientEnd);
  v.gradientType = doc_.gradient()->shape();
  v.gradientRepeat = doc_.gradient()->mirror();
  v.gradientWrap = doc_.gradient()->wrap() != 0;
  v.gradientCount = doc_.gradient()->count();
  v.currentLayer = doc_.currentLayerIndex();
  // A document without a mask manager reports -1 as its current mask, not 0.
  v.currentMask = doc_.masks() != nullptr ? doc_.masks()->current() : -1;
  v.selectionEnabled = doc_.selectionEnabled();
  v.strokeMode = doc_.strokeState().engineMode();
  return v;
}

bool CDocEventRecorder::layerAttributes(int32_t index, SLayerAttrValues& out) const {
  const CLayerMngr* layers = doc_.layers();
  if (layers == nullptr) return false;
  // A negative index means the current layer, so -1 reads the attributes of whatever layer is
  // selected now.
  const CLayerData* layer = layers->getLayer(index < 0 ? layers->current() : index);
  if (layer == nullptr) return false;
  out.blendMode = layer->blendMode;
  out.opacity = layer->opacity;
  out.visible = layer->visible;
  out.protectAlpha = layer->protectAlpha;
  out.effect = layer->dissolve;
  out.effectValue = layer->dissolveAmount;
  out.offsetX = layer->offsetX;
  out.offsetY = layer->offsetY;
  return true;
}

bool CDocEventRecorder::penState(SPenStateValues& out) const {
  // This is false when no tool state was handed in, without asking anything else.
  return tools_.toolState != nullptr && tools_.toolState->penState(out);
}

const CColorSlotGroup* CDocEventRecorder::currentGradientStops() const {
  if (tools_.toolState != nullptr) {
    if (const CColorSlotGroup* stops = tools_.toolState->currentGradientStops()) return stops;
  }
  // The gradient stops come from the tool window first. The active gradient behind the document's
  // gradient link is used only when the tools give none. The answer is null when neither has one.
  const CGradObj* active = doc_.services().gradientLink().activeGradient();
  return active != nullptr ? &active->Stops : nullptr;
}

DocRecorderFactory eventStoreRecorderFactory(SRecorderTools tools) {
  // The lambda captures the tools by value. Each document it serves gets a new recorder that
  // points to the same tool objects.
  return [tools](TPaper& doc) { return std::unique_ptr<IDocRecorder>(std::make_unique<CDocEventRecorder>(doc, tools)); };
}

}  // namespace pg
