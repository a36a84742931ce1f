#pragma once
// Tests never wait a fixed time and expect something to have happened: a
// machine loaded by other work, under the sanitizers, can be many times slower
// than the one the test was written on. A test fires the timer it means, or
// lets the event loop run until the condition it means holds.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <functional>

namespace pg::testing {

// Fires a running timer now, as its interval running out would (a single-shot
// timer stops first, as it would). False when the timer was not running: a
// test that expected it to run has found a fault.
[[nodiscard]] inline bool fireTimer(QTimer& timer) {
  if (!timer.isActive()) return false;
  if (timer.isSingleShot()) timer.stop();
  return QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
}

// Runs the event loop until pred holds. The bound only keeps a broken test
// from hanging the run: no test relies on reaching it, so it is generous.
[[nodiscard]] inline bool eventually(const std::function<bool()>& pred, int boundMs = 120000) {
  const QDeadlineTimer deadline(boundMs);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

// Delivers what is already posted (zero-time timers, queued calls, deferred
// deletions) without waiting for anything to come.
inline void deliverPosted() {
  QCoreApplication::sendPostedEvents(nullptr, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace pg::testing
