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
#include <QObject>

namespace pg {

class TFramePressHover : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace pg
