#include "app/qt/action_state_refresh.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

namespace pg {

bool eventMayChangeCommandStates(int eventType) {
  switch (static_cast<QEvent::Type>(eventType)) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TabletRelease:
    case QEvent::TabletLeaveProximity:
    case QEvent::Drop:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

TActionStateRefresh::TActionStateRefresh(UpdateAll updateAll, UpdateForKey updateForKey, QObject* parent)
    : QObject(parent), updateAll_(std::move(updateAll)), updateForKey_(std::move(updateForKey)) {
  idle_.setSingleShot(true);
  idle_.setInterval(0);
  connect(&idle_, &QTimer::timeout, this, [this] {
    if (updateAll_) updateAll_();
  });
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  // Another program's copy comes with no input of ours.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    if (QClipboard* clipboard = QGuiApplication::clipboard())
      connect(clipboard, &QClipboard::dataChanged, this, &TActionStateRefresh::requestIdle);
}

TActionStateRefresh::~TActionStateRefresh() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void TActionStateRefresh::requestIdle() {
  if (!idle_.isActive()) idle_.start();
}

// Every object's events count alike: the receiver is not looked at.
bool TActionStateRefresh::eventFilter(QObject* /*watched*/, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ShortcutOverride) {
    // The override travels from the focus object (or the window holding
    // it) up through the parents, the same event all the way: the key's
    // commands are asked once, at its first stop.
    if (event != lastOverride_) {
      lastOverride_ = event;
      if (updateForKey_) updateForKey_(*static_cast<const QKeyEvent*>(event));
    }
    return false;
  }
  // A key's press or release ends its override's journey, so the next key
  // is asked about even when its event sits at the same address.
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) lastOverride_ = nullptr;
  if (eventMayChangeCommandStates(type)) requestIdle();
  return false;
}

}  // namespace pg
