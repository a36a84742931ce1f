#include "app/qt/guarded_application.h"

#include "app/command_boundary.h"

namespace pg {

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  // An event whose handling threw counts as not handled.
  (void)runGuarded([&] { handled = QApplication::notify(receiver, event); });  // the boundary told the user
  return handled;
}

}  // namespace pg
