#pragma once
// What the user sees of a replaying document window: where its frame's close
// button is drawn, and whether a replay's report is up.
#include <QApplication>
#include <QMdiSubWindow>
#include <QPoint>
#include <QRect>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "app/qt/event_report_dialog.h"

namespace pg::realwin {

// The close button on a document window's frame, in the frame's own
// coordinates, where the frame draws it.
inline QPoint closeButtonOf(QMdiSubWindow* sub) {
  QStyleOptionTitleBar opt;
  opt.initFrom(sub);
  opt.subControls = QStyle::SC_All;
  opt.titleBarFlags = sub->windowFlags();
  opt.titleBarState = sub->windowState();
  const int border = sub->style()->styleHint(QStyle::SH_TitleBar_NoBorder, &opt, sub) ? 0 : 4;
  opt.rect = QRect(border, border, sub->width() - 2 * border, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
  return sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, sub).center();
}

// No report of a replay shown (above the question or anywhere).
inline bool noReport() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && qobject_cast<TFormEventReport*>(top) != nullptr) return false;
  return true;
}

}  // namespace pg::realwin
