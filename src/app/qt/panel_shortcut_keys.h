#pragma once
// The main window's shortcuts from the floating panels. A panel is a window
// of its own, so the menu's keys (Ctrl+Z, Ctrl+S, ...) would reach nothing
// while one of its fields or buttons has the focus: this filter hands a key
// with Ctrl or Alt that one of the main window's commands owns to that
// command. A text field keeps its own editing keys (plain keys, Ctrl+A, C, X,
// V and the word moves); an in-place editor keeps every key while it is open.
#include <QObject>

class QKeyEvent;
class QWidget;

namespace pg {

class TMainForm;

class TPanelShortcutKeys final : public QObject {
 public:
  explicit TPanelShortcutKeys(TMainForm& form);
  ~TPanelShortcutKeys() override;
  TPanelShortcutKeys(const TPanelShortcutKeys&) = delete;
  TPanelShortcutKeys& operator=(const TPanelShortcutKeys&) = delete;

  // Whether a key pressed in a text field is the field's own.
  static bool isFieldEditingKey(const QKeyEvent& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMainForm& form_;
};

}  // namespace pg
