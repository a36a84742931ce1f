#include "app/qt/main_actions.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app/action_table.h"
#include "app/command_boundary.h"
#include "app/qt/action_state_refresh.h"
#include "platform/message_service.h"
#include "platform/string_table.h"

namespace pg {

namespace {

// Captions that name the product carry a %s for it.
QString captionText(const SActionDef& def) {
  std::string text = resString(def.captionId);
  if (text.empty()) text = std::string(def.name);
  if (text.find("%s") != std::string::npos) text = formatText(text, {std::string(kProductName)});
  return QString::fromStdString(text);
}

// The keys a command's table entry names. The keypad's Enter is a key of its
// own to the toolkit, which never takes it for Return; to the user both are
// Enter, so a command on Return, with whatever modifiers, takes the keypad's
// Enter with the same modifiers too (the menu shows the first key only).
QList<QKeySequence> tableKeys(std::string_view shortcut) {
  const QKeySequence key(QString::fromUtf8(shortcut.data(), qsizetype(shortcut.size())));
  if (key.count() != 1 || key[0].key() != Qt::Key_Return) return {key};
  return {key, QKeySequence(QKeyCombination(key[0].keyboardModifiers(), Qt::Key_Enter))};
}

}  // namespace

QString actionCaption(EAction id) { return captionText(actionDef(id)); }

TMainActions::TMainActions(QObject* parent) : QObject(parent) {
  for (size_t i = 0; i < kActionCount; ++i) {
    const SActionDef& def = actionTable()[i];
    auto* a = new QAction(captionText(def), this);
    a->setObjectName(QString::fromUtf8(def.name.data(), qsizetype(def.name.size())));
    if (!def.shortcut.empty()) a->setShortcuts(tableKeys(def.shortcut));
    a->setEnabled(false);
    a->setVisible(!def.hidden);
    connect(a, &QAction::triggered, this, [this, a] {
      // Each command is a boundary: one that ran out of memory fails with
      // the message, and the menus are brought up to date all the same.
      (void)runGuarded([this, a] {  // the boundary told the user
        auto it = bound_.find(a);
        if (it == bound_.end()) return;
        // The state may have changed since the menu was shown: ask again.
        if (it->second.update && !it->second.update().enabled) return;
        it->second.execute();
      });
      (void)runGuarded([this] { updateAll(); });  // the boundary told the user
    });
    byId_[i] = a;
  }
  refresh_ = new TActionStateRefresh([this] { updateAll(); }, [this](const QKeyEvent& key) { updateForKey(key); }, this);
}

QAction* TMainActions::action(std::string_view name) const {
  EAction id{};
  return actionByName(name, id) ? action(id) : nullptr;
}

void TMainActions::bind(EAction id, Execute execute, Update update, bool checkable) {
  QAction* a = action(id);
  a->setCheckable(checkable);
  bound_[a] = Bound{std::move(execute), std::move(update)};
  SActionState s = bound_[a].update ? bound_[a].update() : SActionState{};
  a->setEnabled(s.enabled);
  if (checkable) a->setChecked(s.checked);
}

void TMainActions::refresh(QAction& a, const Bound& b) {
  const SActionState s = b.update();
  if (a.isEnabled() != s.enabled) a.setEnabled(s.enabled);
  if (a.isCheckable() && a.isChecked() != s.checked) a.setChecked(s.checked);
}

void TMainActions::updateAll() {
  for (auto& [a, b] : bound_)
    if (b.update) refresh(*a, b);
}

namespace {

// Whether one of the action's shortcuts is that key alone or that key with
// modifiers.
bool shortcutEndsIn(const QAction& action, int key) {
  for (const QKeySequence& sequence : action.shortcuts())
    if (sequence.count() == 1 && sequence[0].key() == key) return true;
  return false;
}

}  // namespace

void TMainActions::updateForKey(const QKeyEvent& key) {
  bool named = false;
  for (auto& [a, b] : bound_) {
    if (!b.update || !shortcutEndsIn(*a, key.key())) continue;
    named = true;
    refresh(*a, b);
  }
  // A modifier pressed alone is no shortcut's key.
  const bool modifierKey = key.key() == Qt::Key_Control || key.key() == Qt::Key_Shift || key.key() == Qt::Key_Alt ||
                           key.key() == Qt::Key_Meta || key.key() == Qt::Key_AltGr;
  if (named || modifierKey || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) return;
  for (auto& [a, b] : bound_)
    if (b.update && !a->shortcuts().isEmpty()) refresh(*a, b);
}

bool TMainActions::idleUpdatePending() const { return refresh_->idlePending(); }

void TMainActions::buildMenus(QMenuBar& bar) {
  for (const SMenuDef& menuDef : mainMenuLayout()) {
    QMenu* top = bar.addMenu(QString::fromStdString(resString(menuDef.titleId)));
    connect(top, &QMenu::aboutToShow, this, &TMainActions::updateAll);
    std::vector<QMenu*> stack{top};
    for (const SMenuEntry& e : menuDef.entries) {
      QMenu* m = stack.back();
      switch (e.kind) {
        case MenuEntryKind::Action:
          if (QAction* a = action(e.action)) m->addAction(a);
          break;
        case MenuEntryKind::Separator:
          m->addSeparator();
          break;
        case MenuEntryKind::SubmenuBegin: {
          QMenu* sub = m->addMenu(QString::fromStdString(resString(e.titleId)));
          connect(sub, &QMenu::aboutToShow, this, &TMainActions::updateAll);
          stack.push_back(sub);
          break;
        }
        case MenuEntryKind::SubmenuEnd:
          if (stack.size() > 1) stack.pop_back();
          break;
        case MenuEntryKind::RecentFiles:
          recentParent_ = m;
          recentMarker_ = m->addAction(QString());
          recentMarker_->setVisible(false);
          break;
        case MenuEntryKind::DocumentList:
          documentMenu_ = m;
          break;
      }
    }
  }
}

}  // namespace pg
