// The do-nothing neighbours a document answers to when it was given none.
#include "document/doc_services.h"

#include "document/paper_gradient.h"
#include "document/paper_view.h"
#include "document/tool_window_link.h"

namespace pg {

CToolWindowLink& DocServices::toolWindowLink() const {
  // Its calls change nothing: one for every document will do.
  static CToolWindowLink none;
  return toolWindow != nullptr ? *toolWindow : none;
}

const CDocGradientLink& DocServices::gradientLink() const {
  static const CDocGradientLink none;
  return gradients != nullptr ? *gradients : none;
}

const CViewPrefs& DocServices::viewPrefs() const {
  static const CViewPrefs defaults;
  return view != nullptr ? *view : defaults;
}

}  // namespace pg
