#pragma once
// The decode of a clipboard picture (and the clipboard file's write, and the
// PNG of a copy made for another program) beside the interface: the work runs on a
// thread of its own while the interface thread keeps its events going and,
// once the work has lasted a moment, shows a progress window whose Cancel
// (its button, Escape, its close box) stops it at its next row
// (io/clipboard_image.h). Until the window shows, the user's input waits
// for it or for the end of the work: the document a paste goes to stays as
// it is while its picture is read, and keys typed meanwhile act after it.
#include <QWidget>

#include <cstdint>
#include <functional>

#include "io/clipboard_image.h"

namespace pg {

class TQtClipboardDecodeRunner final : public IClipboardDecodeRunner {
 public:
  // The window shows over owner after showAfterMs of work (none for work
  // that ends sooner).
  explicit TQtClipboardDecodeRunner(QWidget* owner, int showAfterMs = 300) : owner_(owner), showAfterMs_(showAfterMs) {}
  [[nodiscard]] bool run(const std::function<void(const ClipRowQuestion&)>& work,
                         uint32_t textId = kResClipDecoding) override;

  // ---- for the tests, which hold the work and the window where they look ----
  // Passed by the work on its thread before each of its questions (none
  // when empty, as in the program).
  using RowGate = std::function<void(int64_t done, int64_t total)>;
  void setRowGate(RowGate gate) { gate_ = std::move(gate); }
  // Held, the show delay does not run out by itself: only showWindowNow does.
  void holdShowDelay(bool held) { showHeld_ = held; }
  // Runs the show delay of the work going on out now, as its timer does.
  void showWindowNow() {
    if (showNow_) showNow_();
  }

 private:
  QWidget* owner_;
  int showAfterMs_;
  RowGate gate_;
  bool showHeld_ = false;
  std::function<void()> showNow_;
};

}  // namespace pg
