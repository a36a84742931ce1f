#pragma once
// The program's application object: every event the loop delivers (input,
// timers, the idle handler, queued calls, event filters) passes through the
// last command boundary (app/command_boundary.h), so that nothing thrown in
// the handling of one ends the process with every open document.
#include <QApplication>

namespace pg {

class TGuardedApplication : public QApplication {
 public:
  TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace pg
