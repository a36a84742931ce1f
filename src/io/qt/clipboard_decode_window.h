#pragma once
// The decode of a clipboard picture beside the interface: the work runs on a
// thread of its own while the interface thread keeps its events going and,
// once the work has lasted a moment, shows a progress window whose Cancel
// stops it at its next row (io/clipboard_image.h).
#include <QWidget>

#include "io/clipboard_image.h"

namespace pg {

class TQtClipboardDecodeRunner final : public IClipboardDecodeRunner {
 public:
  // The window shows over owner after showAfterMs of work (none for work
  // that ends sooner).
  explicit TQtClipboardDecodeRunner(QWidget* owner, int showAfterMs = 300) : owner_(owner), showAfterMs_(showAfterMs) {}
  [[nodiscard]] bool run(const std::function<void(const ClipRowQuestion&)>& work) override;

 private:
  QWidget* owner_;
  int showAfterMs_;
};

}  // namespace pg
