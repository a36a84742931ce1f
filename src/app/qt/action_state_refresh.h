#pragma once
// When the commands' enabled and checked states are brought up to date
// besides the moments their owner asks (a menu opening, a command run, a
// document coming to the front). A disabled action takes no shortcut, so a
// state left stale after a stroke, a selection or another program's copy
// would swallow the very key the user presses next.
//
// - Once the program is idle after anything that may change them: a mouse
//   button or a key released, a wheel turn, the pen lifted or gone from the
//   tablet, a drop, a window activated, deactivated or closed, the
//   clipboard changed. Requests coalesce into one pass run from a
//   zero-time timer, so a burst of input costs one pass, and pointer moves
//   (a stroke in progress) cost none.
// - Just before a key's shortcut is looked up (the toolkit's shortcut
//   override, sent to the focus object first): the commands that own that
//   key are asked then, so a key pressed before the idle pass has run, or
//   queued behind the release that ended a stroke, finds its command as the
//   document is. The override is never accepted here: the key goes on to
//   the shortcut or the focus widget as before.
#include <QObject>
#include <QTimer>

#include <functional>

class QEvent;
class QKeyEvent;

namespace pg {

class TActionStateRefresh : public QObject {
  Q_OBJECT
 public:
  using UpdateAll = std::function<void()>;
  using UpdateForKey = std::function<void(const QKeyEvent&)>;

  // Watches the whole application (an application-wide event filter) and
  // the clipboard from now on.
  TActionStateRefresh(UpdateAll updateAll, UpdateForKey updateForKey, QObject* parent = nullptr);
  ~TActionStateRefresh() override;

  // Asks for one pass once the program is idle (coalesced with any pending).
  void requestIdle();
  // True while a pass is asked for and has not yet run.
  bool idlePending() const { return idle_.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  UpdateAll updateAll_;
  UpdateForKey updateForKey_;
  QTimer idle_;
  // The shortcut override last asked about (compared, never read).
  const QEvent* lastOverride_ = nullptr;
};

// Whether an event of this type may change what a command's state depends
// on, so that an idle pass is wanted after it. Pointer and pen moves, paints
// and timers are not: they come by the hundred and change nothing a command
// looks at until a button or the pen is released. A press is not either:
// its release follows, and while a stroke is open every command is shut
// anyway (its key is asked about when pressed).
[[nodiscard]] bool eventMayChangeCommandStates(int eventType);

}  // namespace pg
