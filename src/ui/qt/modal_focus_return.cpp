#include "ui/qt/modal_focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace pg {

CModalFocusReturn::CModalFocusReturn(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

CModalFocusReturn::~CModalFocusReturn() {
  if (qApp) qApp->removeEventFilter(this);
}

bool CModalFocusReturn::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Show && type != QEvent::Hide) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (w == nullptr || !w->isWindow() || !w->isModal()) return false;
  std::erase_if(opened_, [](const SOpened& o) { return o.dialog.isNull(); });
  auto it = std::find_if(opened_.begin(), opened_.end(), [w](const SOpened& o) { return o.dialog == w; });
  if (type == QEvent::Show) {
    if (it != opened_.end()) return false;
    // At the show the focus has not moved into the dialog yet.
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->window() == w) focus = nullptr;
    QWidget* from = focus != nullptr ? focus->window()
                    : w->parentWidget() != nullptr ? w->parentWidget()->window()
                                                    : QApplication::activeWindow();
    if (from == w) from = nullptr;
    opened_.push_back(SOpened{w, focus, from});
    return false;
  }
  if (it == opened_.end()) return false;
  const SOpened opened = *it;
  opened_.erase(it);
  // After the dialog has finished hiding (and its event loop has returned).
  QTimer::singleShot(0, this, [this, opened] { returnFocus(opened); });
  return false;
}

void CModalFocusReturn::returnFocus(const SOpened& opened) {
  QWidget* window = opened.window;
  if (window == nullptr || !window->isVisible()) return;
  // Another modal window opened meanwhile keeps the focus.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window) return;
  if (QApplication::activeWindow() != window) window->activateWindow();
  if (QWidget* focus = opened.focus; focus != nullptr && focus->isVisible() && focus->window() == window)
    focus->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace pg
