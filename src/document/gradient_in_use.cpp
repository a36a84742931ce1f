// The gradient in use and how the document gradient takes it: its colour
// stops and its repeat settings.
#include "document/gradient_in_use.h"

#include "brush/stroke_settings.h"
#include "document/doc_gradient.h"
#include "document/doc_services.h"
#include "document/paper_parts.h"
#include "document/paper_gradient.h"

namespace pg {

void CGradientInUse::applyGradientOptions() {
  // The next gradient is drawn with the tool window's gradient as it is now:
  // with its own repeat settings when it has them, else the set's shared ones.
  const CGradObj* g = currentGradient();
  CDocGradient& gradient = paperGradient(doc_);
  gradient.takeStops(g);
  SGradRepeat r;
  if (g != nullptr && g->Repeat.OwnSettings != 0)
    r = g->Repeat;
  else if (!paperServices(doc_).gradientLink().gradientRange(r))
    return;
  // A range out of bounds is refused and the gradation keeps the repeat it had.
  (void)gradient.setRepeat(r.Shape, r.Mirror, r.Count, r.Wrap);
}

bool CGradientInUse::setGradientOptions(int32_t type, int32_t repeatMode, int32_t count, int32_t reverse) {
  CDocGradient& gradient = paperGradient(doc_);
  gradient.takeStops(currentGradient());
  // Values a recording carries out of range are refused; the gradient keeps
  // its settings.
  return gradient.setRepeat(type, repeatMode, count, reverse);
}

const CGradObj* CGradientInUse::currentGradient() const {
  const CDocGradientLink& link = paperServices(doc_).gradientLink();
  const IDocWindow* owner = paperOwnerWindow(doc_);
  if (owner != nullptr && owner->isReplaying()) {
    // The recording's gradient, never the tool window's as it is now.
    if (IReplayGradientSource* source = paperGradient(doc_).replaySource())
      if (const CGradObj* g = source->replayGradientForDocument()) return g;
    return link.replayGradient(doc_);
  }
  return link.activeGradient();
}

void CGradientInUse::takeGradientFor(const TStroke& stroke) {
  if (stroke.useGradation) paperGradient(doc_).takeStops(currentGradient());
}

}  // namespace pg
