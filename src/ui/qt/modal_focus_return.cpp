#include "ui/qt/modal_focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QTimer>

#include <algorithm>

namespace pg {

namespace {

// The document area of the window, with the widget inside it when the widget
// lies in one of its windows.
QMdiArea* documentAreaOf(QWidget* window, QWidget* inside) {
  for (QWidget* w = inside; w != nullptr && w != window; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub->mdiArea();
  return window != nullptr ? window->findChild<QMdiArea*>() : nullptr;
}

}  // namespace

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
    QMdiArea* area = documentAreaOf(from, focus);
    opened_.push_back(SOpened{w, focus, from, area != nullptr ? area->currentSubWindow() : nullptr});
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
  QWidget* focus = opened.focus;
  // A document window the command made or opened meanwhile keeps the front.
  QMdiArea* area = documentAreaOf(window, focus);
  QMdiSubWindow* front = area != nullptr ? area->currentSubWindow() : nullptr;
  if (front != nullptr && front != opened.front && front->widget() != nullptr) {
    focus = front->widget()->focusWidget() != nullptr ? front->widget()->focusWidget() : front->widget();
    area->setActiveSubWindow(front);
  }
  if (focus != nullptr && focus->isVisible() && focus->window() == window) focus->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace pg
