#pragma once
// The main window's commands as QActions, one per entry of the action table,
// and the menu bar laid out from the table. A command runs only through a
// handler bound to it; an action without a handler stays disabled, so no menu
// item is ever a dead click. Enabled and checked states come from the bound
// update functions, evaluated before a menu opens, after every command, once
// the program is idle after input that may change them, and, for the
// commands of a key, just before that key's shortcut is looked up
// (TActionStateRefresh).
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "app/action_table.h"

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;

namespace pg {

class TActionStateRefresh;

struct SActionState {
  bool enabled = true;
  bool checked = false;
};

class TMainActions : public QObject {
  Q_OBJECT
 public:
  using Execute = std::function<void()>;
  using Update = std::function<SActionState()>;

  explicit TMainActions(QObject* parent = nullptr);

  // Builds the menus into the bar (and remembers the recent-files and
  // document-list places).
  void buildMenus(QMenuBar& bar);

  // The action of a command.
  QAction* action(EAction id) const { return byId_[static_cast<size_t>(id)]; }
  // The action of a table name; nullptr for an unknown name (a command
  // named by another part of the program: a filter, a panel, the canvas).
  QAction* action(std::string_view name) const;

  // Binds a command; without an update function it is always enabled.
  void bind(EAction id, Execute execute, Update update = {}, bool checkable = false);
  // True when a handler is bound to the command.
  bool isBound(EAction id) const { return bound_.count(action(id)) != 0; }

  // Re-evaluates every bound update function.
  void updateAll();
  // Re-evaluates the update functions of the commands a key press may run:
  // those whose shortcut ends in its key. A key with Ctrl or Alt that no
  // shortcut names that way (a keyboard layout of other letters, which the
  // toolkit matches by the key's place) asks every command with a shortcut.
  void updateForKey(const QKeyEvent& key);
  // True while an idle pass (one updateAll once the program is idle, asked
  // for by input that may change the states) has not yet run.
  bool idleUpdatePending() const;

  // Where the recent files go: a hidden marker action in the File menu (the
  // entries are put before it), and the sub-menu of the open documents in
  // the Window menu.
  QMenu* recentFilesParent() const { return recentParent_; }
  QAction* recentFilesMarker() const { return recentMarker_; }
  QMenu* documentListMenu() const { return documentMenu_; }

 private:
  struct Bound {
    Execute execute;
    Update update;
  };
  // Sets the action's enabled and checked states from its update function.
  static void refresh(QAction& a, const Bound& b);
  std::array<QAction*, kActionCount> byId_{};
  std::unordered_map<QAction*, Bound> bound_;
  QMenu* recentParent_ = nullptr;
  QAction* recentMarker_ = nullptr;
  QMenu* documentMenu_ = nullptr;
  TActionStateRefresh* refresh_ = nullptr;
};

// The caption of an action from its text id (empty ids show the name).
QString actionCaption(EAction id);

}  // namespace pg
