/*
 * Forwards view commands to the draw window behind a widget; both zoom commands act only while the
 * window is idle.
 */
#include "toolwin/qt/draw_window_view_commands.h"

#include "canvas/qt/draw_window_widget.h"

namespace pg {

void TDrawWindowViewCommands::resetViewRotation() { widget_.window().resetViewRotation(); }

void TDrawWindowViewCommands::zoomToFit() {
  if (widget_.window().isIdle()) widget_.window().zoomToFit(true);
}

void TDrawWindowViewCommands::zoomOneToOne() {
  TDrawWindow& w = widget_.window();
  if (!w.isIdle()) return;
  // Centre by integer halves: 801 × 600 gives (400, 300).
  const SSize size = w.imageSize();
  // False: already at 1:1.
  (void)w.setZoomRatio(1, 1, {static_cast<float>(size.W / 2), static_cast<float>(size.H / 2)});
}

}  // namespace pg
