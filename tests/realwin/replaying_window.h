#pragma once
// What the user sees of a replaying document window: where its frame's close
// button is drawn (test_support/mdi_frame.h), and whether a replay's report
// is up.
#include <QApplication>
#include <QMdiSubWindow>
#include <QPoint>

#include "app/qt/event_report_dialog.h"
#include "test_support/mdi_frame.h"

namespace pg::realwin {

using pg::testing::closeButtonOf;

// No report of a replay shown (above the question or anywhere).
inline bool noReport() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && qobject_cast<TFormEventReport*>(top) != nullptr) return false;
  return true;
}

}  // namespace pg::realwin
