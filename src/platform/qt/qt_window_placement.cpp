#include "platform/qt/qt_window_placement.h"

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstdint>

#include "platform/desktop.h"

namespace pg {

bool keepWindowOnScreen(const QWidget& wnd, QPoint& pos) {
  const QRect frame = wnd.window()->frameGeometry();
  pos = frame.topLeft();
  int32_t x = 0, y = 0, width = 0, height = 0;
  if (!currentDesktop().virtualScreen(x, y, width, height)) return false;
  if (frame.width() > width || frame.height() > height) return false;
  // The largest allowed position puts the frame flush with the right or
  // bottom edge (64-bit: the screen's edges are the desktop's numbers).
  const auto clampTo = [](int v, int32_t low, int32_t extent, int size) {
    return static_cast<int>(std::clamp<int64_t>(v, low, int64_t{low} + extent - size));
  };
  pos = QPoint(clampTo(frame.x(), x, width, frame.width()), clampTo(frame.y(), y, height, frame.height()));
  return pos != frame.topLeft();
}

void keepControlOnScreen(QWidget& control) {
  QPoint pos;
  if (keepWindowOnScreen(control, pos)) control.window()->move(pos);
}

}  // namespace pg
