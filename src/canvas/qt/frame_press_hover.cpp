#include "canvas/qt/frame_press_hover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

namespace pg {

bool TFramePressHover::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    const auto* press = static_cast<const QMouseEvent*>(event);
    // The buttons held before this one: the move is the pointer's own, not
    // part of the press.
    QMouseEvent move(QEvent::MouseMove, press->position(), press->scenePosition(), press->globalPosition(),
                     Qt::NoButton, press->buttons() & ~press->button(), press->modifiers(), press->pointingDevice());
    // Twice: a frame that last saw the pointer over its title (where a drag
    // moves it) takes the first move only as leaving that part, and finds
    // the button under the pointer at the second.
    for (int i = 0; i < 2; ++i) QCoreApplication::sendEvent(watched, &move);
  }
  return false;  // the press goes on to the frame as it came
}

}  // namespace pg
