#include "canvas/qt/frame_press_hover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace pg {

namespace {

// Tells the frame of the pointer at the press's point. The buttons held
// before this one: the move is the pointer's own, not part of the press.
void hoverAt(QObject* frame, const QMouseEvent& press) {
  QMouseEvent move(QEvent::MouseMove, press.position(), press.scenePosition(), press.globalPosition(), Qt::NoButton,
                   press.buttons() & ~press.button(), press.modifiers(), press.pointingDevice());
  move.setTimestamp(press.timestamp());
  // Twice: a frame that last saw the pointer over its title (where a drag
  // moves it) takes the first move only as leaving that part, and finds
  // the button under the pointer at the second.
  for (int i = 0; i < 2; ++i) QCoreApplication::sendEvent(frame, &move);
}

}  // namespace

bool TFramePressHover::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<const QMouseEvent*>(event);
    lastPress_ = press->timestamp();
    hoverAt(watched, *press);
    return false;  // the press goes on to the frame as it came
  }
  if (event->type() == QEvent::MouseButtonDblClick) {
    const auto* twice = static_cast<const QMouseEvent*>(event);
    const unsigned long interval = unsigned(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // The first press was this frame's: a double click on it, as it came.
    if (lastPress_ && twice->timestamp() - *lastPress_ <= interval) return false;
    QMouseEvent press(QEvent::MouseButtonPress, twice->position(), twice->scenePosition(), twice->globalPosition(),
                      twice->button(), twice->buttons(), twice->modifiers(), twice->pointingDevice());
    press.setTimestamp(twice->timestamp());
    QCoreApplication::sendEvent(watched, &press);  // through this filter again, as any press
    return true;
  }
  return false;
}

}  // namespace pg
