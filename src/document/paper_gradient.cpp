// The link through which the document gradient reaches the tool window and
// the recorder.
#include "document/paper_gradient.h"

namespace pg {

namespace {
CDocGradientLink gDefaultLink;
CDocGradientLink* gLink = nullptr;
}  // namespace

CDocGradientLink& docGradientLink() { return gLink != nullptr ? *gLink : gDefaultLink; }

CDocGradientLink* setDocGradientLink(CDocGradientLink* link) {
  CDocGradientLink* old = gLink;
  gLink = link;
  return old;
}

}  // namespace pg
