// The Filter menu: each filter through its command routine and dialog, and
// Filter > Repeat (with Alt held, the dialog opens again).
#include <QAction>
#include <QGuiApplication>

#include "app/command_gates.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "document/layer_data.h"
#include "document/paper_parts.h"
#include "filters/filter_table.h"
#include "filters/qt/filter_dialogs.h"
#include "toolwin/qt/gradient_pick_list.h"
#include "toolwin/qt/tool_form.h"

namespace pg {

// Binds every usable filter-table entry to its action with a run routine and a state routine, then
// binds Filter > Repeat with the same gate, dialog host and finishing steps.
void TMainForm::bindFilterCommands() {
  TMainActions& a = *actions_;
  // Each call builds a fresh dialog host tied to one widget, giving the dialog its owner, modal
  // runner, repaint, layer rectangle, alpha protection, tool colours and gradient list.
  auto dialogFor = [this](TDrawWindowWidget* widget) {
    SFilterDialogHost host;
    host.owner = widget;
    host.showModal = [this](QDialog& d) { return showModalDialog(d); };
    host.target.refresh = [widget] { widget->update(); };
    host.target.visibleLayerRect = [widget](TRect& r) {
      TPaper& p = widget->window().paper();
      const CLayerData* layer = paperLayer(p, paperCurrentLayerIndex(p));
      if (layer == nullptr) return false;
      // The visible part of the window, in document coordinates, before the shift by the current
      // layer's offset.
      r = widget->window().visibleRect();
      // Document to layer-image coordinates.
      r = TRect{r.Left + layer->offsetX, r.Top + layer->offsetY, r.Right + layer->offsetX, r.Bottom + layer->offsetY};
      // False when there is no current layer or the shifted rectangle is empty; e.g. visible
      // (0,0,100,50) with layer offset (10,-5) gives (10,-5,110,45), which is kept.
      return r.Right > r.Left && r.Bottom > r.Top;
    };
    host.layerProtect = [widget]() -> uint8_t {
      TPaper& p = widget->window().paper();
      const CLayerData* layer = paperLayer(p, paperCurrentLayerIndex(p));
      // 1 only for a current layer with protected alpha; a missing layer counts as unprotected.
      return layer != nullptr && layer->protectAlpha ? 1 : 0;
    };
    host.toolColours = [this](uint32_t& foreground, uint32_t& background) {
      foreground = canvas_->mainColor();
      background = canvas_->secondColor();
    };
    // The gradient map picks from the tool window's gradients.
    host.gradientList = [this](QWidget* parent, std::function<void()> changed) -> QWidget* {
      // Without a tool window the dialog gets no gradient list.
      if (toolForm_ == nullptr) return nullptr;
      return new TGradientPickList(toolForm_->gradients(), std::move(changed), parent);
    };
    return makeFilterDialog(std::move(host));
  };
  auto open = [this](TDrawWindowWidget* widget) {
    // Both commands need a draw window whose Edit gate is open, judged with the batch mode.
    return widget != nullptr && commandGateOpen(ECommandGate::Edit, gateInputs(widget->window(), batchMode_));
  };
  auto finish = [](TDrawWindowWidget* widget, FilterResult r) {
    // Only a Done result marks the document modified; the widget repaints on any result, a cancel
    // included.
    if (r == FilterResult::Done) widget->window().setModified(true);
    widget->update();
  };
  for (const SFilterEntry& e : filterTable()) {
    EAction id{};
    // Entries without a command name, or not available here, leave their actions unbound.
    if (e.action == nullptr || !filterCommandAvailable(e)) continue;
    // The filter table names its command; a test holds every name to the action table.
    if (!actionByName(e.action, id)) continue;
    a.bind(
        id,
        [this, &e, open, dialogFor, finish] {
          TDrawWindowWidget* widget = activeDrawWindow();
          if (!open(widget)) return;
          TDrawWindow& w = widget->window();
          const FilterResult r =
              filterCommand(w.paper(), w.flow(), paperCurrentLayerIndex(w.paper()), e, false, dialogFor(widget));
          finish(widget, r);
          // The action states are read again after the run.
          actions_->updateAll();
        },
        [this, open, &e] {
          TDrawWindowWidget* widget = activeDrawWindow();
          // Enabled only when the gate is open, the filter can run with the paper's services, and
          // a current layer exists that the filter may change under its alpha protection.
          if (!open(widget) || !filterCanRunNow(e, paperServices(widget->window().paper()))) return SActionState{false};
          const TPaper& p = widget->window().paper();
          const CLayerData* layer = paperLayer(p, paperCurrentLayerIndex(p));
          return SActionState{layer != nullptr && filterCanChangeLayer(e, layer->protectAlpha)};
        });
  }
  a.bind(
      EAction::ActFilterRepeat,
      [this, open, dialogFor, finish] {
        TDrawWindowWidget* widget = activeDrawWindow();
        if (!open(widget) || !hasLastFilter()) return;
        TDrawWindow& w = widget->window();
        // With Alt held at run time, the dialog is shown again instead of reusing the last
        // settings silently.
        const bool reopen = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
        const FilterResult r =
            repeatLastFilter(w.paper(), w.flow(), paperCurrentLayerIndex(w.paper()), !reopen, dialogFor(widget));
        finish(widget, r);
      },
      [this, open] {
        // The item names the last filter once there is one.
        if (QAction* repeat = actions_->action(EAction::ActFilterRepeat)) {
          const std::string_view last = lastFilterAction();
          EAction lastId{};
          // An empty or unknown last filter leaves the caption empty, so the item falls back to
          // its own caption.
          const std::string caption =
              last.empty() || !actionByName(last, lastId) ? std::string() : repeatCaption(actionCaption(lastId).toStdString());
          const QString text = caption.empty() ? actionCaption(EAction::ActFilterRepeat) : QString::fromStdString(caption);
          // The text is set only when it differs, so a state query that changes nothing leaves the
          // action untouched.
          if (repeat->text() != text) repeat->setText(text);
        }
        // Enabled only with an open active window and a filter already run.
        return SActionState{open(activeDrawWindow()) && hasLastFilter()};
      });
}

}  // namespace pg
