#pragma once
// The document gradient's link to the tool window's gradient set: the active
// gradient is the set's working copy of its current preset, the repeat range
// the set's. The tool window owns its link and the main window hands it to
// the documents (DocServices::gradients), whose windows close before the
// tool window goes.
#include "brush/gradient_mngr.h"
#include "document/paper_gradient.h"

namespace pg {

class CToolGradientLink final : public CDocGradientLink {
 public:
  // gradients outlives the link.
  explicit CToolGradientLink(const CGradMngr& gradients);
  CToolGradientLink(const CToolGradientLink&) = delete;
  CToolGradientLink& operator=(const CToolGradientLink&) = delete;

  const CGradObj* activeGradient() const override;
  bool gradientRange(SGradRepeat& out) const override;

 private:
  const CGradMngr& gradients_;
};

}  // namespace pg
