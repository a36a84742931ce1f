#include "toolwin/tool_gradient_link.h"

namespace pg {

CToolGradientLink::CToolGradientLink(const CGradMngr& gradients) : gradients_(gradients) {}

const CGradObj* CToolGradientLink::activeGradient() const {
  // The working copy follows the current preset and carries the edits the
  // tool options make to it; without one, the preset itself.
  if (const CGradObj* work = gradients_.work()) return work;
  return gradients_.currentItem();
}

bool CToolGradientLink::gradientRange(SGradRepeat& out) const {
  if (gradients_.count() == 0) return false;
  out = gradients_.getRange();
  return true;
}

}  // namespace pg
