#pragma once
// Where a document window's frame draws its title bar's close button, in
// the frame's own coordinates.
#include <QMdiSubWindow>
#include <QPoint>
#include <QRect>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace pg::testing {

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

}  // namespace pg::testing
