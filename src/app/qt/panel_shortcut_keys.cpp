#include "app/qt/panel_shortcut_keys.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "ui/qt/dock_float_manager.h"
#include "ui/qt/num_fields.h"

namespace pg {

namespace {

bool isTextField(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
         qobject_cast<const QTextEdit*>(w) != nullptr || qobject_cast<const QPlainTextEdit*>(w) != nullptr;
}

// An in-place editor of a label: while it is open it keeps every key.
bool isInPlaceEditor(const QWidget* w) {
  for (; w != nullptr && !w->isWindow(); w = w->parentWidget())
    if (dynamic_cast<const TCaptureEdit*>(w) != nullptr || dynamic_cast<const TCaptureNumEdit*>(w) != nullptr)
      return true;
  return false;
}

}  // namespace

TPanelShortcutKeys::TPanelShortcutKeys(TMainForm& form) : form_(form) {
  qApp->installEventFilter(this);
}

TPanelShortcutKeys::~TPanelShortcutKeys() { qApp->removeEventFilter(this); }

bool TPanelShortcutKeys::isFieldEditingKey(const QKeyEvent& key) {
  const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (mods == Qt::NoModifier) return true;
  if (mods != Qt::ControlModifier) return false;
  switch (key.key()) {
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_X:
    case Qt::Key_V:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
      return true;
    default:
      return false;
  }
}

bool TPanelShortcutKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* target = qobject_cast<QWidget*>(watched);
  const auto& key = static_cast<const QKeyEvent&>(*event);
  // Only keys with Ctrl or Alt: plain keys belong to the fields and to the
  // tool window's letters.
  if (target == nullptr || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) return false;
  if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) return false;
  QWidget* top = target->window();
  if (top == &form_ || !form_.dockManager().ownsWindow(top)) return false;
  const QWidget* focus = QApplication::focusWidget();
  if (isInPlaceEditor(focus)) return false;
  if (isTextField(focus) && isFieldEditingKey(key)) return false;
  const QKeySequence pressed(key.keyCombination());
  form_.actions().updateAll();
  for (QAction* a : form_.actions().findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
    if (!a->shortcuts().contains(pressed)) continue;
    // A command that cannot run now takes the key all the same: it was
    // meant for it, not for the field.
    a->trigger();
    return true;
  }
  return false;
}

}  // namespace pg
