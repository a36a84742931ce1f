// The main window as the host of the document windows: what they report
// reaches the tool window's panels, the status bar and message boxes, the
// text tools run their window, and a window's keys run the main window's
// commands.
#include <QAction>

#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "canvas/canvas_shared.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/qt/text_tool_window.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "toolwin/qt/navigator_panel_view.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/qt/tool_options_panel.h"
#include "toolwin/tool_window_model.h"
#include "ui/qt/res_text.h"

namespace pg {

// Colours picked in a document window (the eyedropper) show in the tool window.
void TMainForm::colorsChanged() {
  if (toolForm_ == nullptr) return;
  CToolWindowModel& m = toolForm_->model();
  const uint32_t fg = canvas_->mainColor() | 0xFF000000u, bg = canvas_->secondColor() | 0xFF000000u;
  if (m.fgColor() != fg) m.setFgColor(fg);
  if (m.bgColor() != bg) m.setBgColor(bg);
}

// The tool window selects tools itself: it has nothing to follow.
void TMainForm::toolChanged() {}

bool TMainForm::grabberDoubleClick() { return toolForm_ != nullptr && toolForm_->resetGrabberScale(); }

// The information panel follows the active window's pointer through its
// own binding to that window.
void TMainForm::pointerInfo(TDrawWindow& /*window*/, TPoint /*imagePoint*/) {}

// Drags and shapes show their start point, their size or their offset in
// the information panel while they run.
void TMainForm::toolInfo(int32_t mode, TPointF value) {
  TDrawWindowWidget* w = activeDrawWindow();
  if (w != nullptr && toolForm_ != nullptr && toolForm_->infoPanel() != nullptr)
    toolForm_->infoPanel()->updateInfo(&w->window(), mode, value.X, value.Y);
}

bool TMainForm::hasTextTool() const { return true; }

void TMainForm::runTextTool(TDrawWindow& window, TPoint docPoint, bool selectMode) {
  runTextToolWindow(*canvas_, window, docPoint, selectMode);
}

void TMainForm::showStatus(uint32_t resId) { setStatusText(3, resText(resId)); }

// The tool options' button that ends the cursor-key move follows the mode.
void TMainForm::keyMoveModeChanged(TDrawWindow& /*window*/) {
  if (toolForm_ != nullptr && toolForm_->optionsPanel() != nullptr) toolForm_->optionsPanel()->refresh();
}

void TMainForm::showMessage(uint32_t resId) { showWarning(resString(resId)); }

bool TMainForm::runAction(const char* name) {
  QAction* action = actions_->action(name);
  if (action == nullptr) return false;
  actions_->updateAll();
  if (!action->isEnabled()) return false;
  action->trigger();
  return true;
}

}  // namespace pg
