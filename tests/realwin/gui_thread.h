#pragma once
// The scenarios act as a user does: from outside the program. The program
// (the QApplication, its windows, its modal loops) runs on the main thread;
// the tests run on a thread of their own, press keys and move the mouse
// through the X server, and look at the program's state with `gui`, which
// runs a call on the main thread and waits for it. A modal dialog's loop
// delivers those calls like any other, so a scenario goes on while a dialog
// is up, as the user's hands do.
#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <type_traits>
#include <utility>

namespace pg::realwin {

// Runs f on the program's thread and answers what it answered.
template <typename F>
auto gui(F&& f) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(qApp, [&f] { f(); }, Qt::BlockingQueuedConnection);
  } else {
    R result{};
    QMetaObject::invokeMethod(qApp, [&f, &result] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

}  // namespace pg::realwin
