#pragma once
// TFramePressHover: a document frame takes a press on its title bar's
// buttons (close, minimise, maximise) only on the button it last saw the
// pointer move over. The toolkit tells of a move only when the pointer's
// position changed, so a pointer resting where a new frame's close button
// appears (a replay opened, a document opened or cascaded under it), clicked
// without moving, reaches the frame as a press with no move before it and
// the click closes nothing; so does a click right after a single move from
// the title onto the button. Installed on each frame, this filter tells the
// frame of the pointer at the press's point first, so every click lands on
// the button under it.
//
// The toolkit also makes a press into a double click when the click before
// it, at the same point and within the double-click time, went anywhere in
// the main window: to another frame that stood there (a window closed by
// its close button, the next one now under the pointer) or to the area. A
// frame takes a double click on its buttons as nothing, so that click was
// lost too. A double click whose first press this frame never had is
// handed to it as the press it is.
#include <QObject>
#include <optional>

namespace pg {

class TFramePressHover : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The time of the last press this frame had (the toolkit's clock).
  std::optional<unsigned long> lastPress_;
};

}  // namespace pg
