// The image, layer and selection commands of the menus: one table of actions, each
// with its gate, an optional further condition and the document operation.

#include <functional>

#include "app/command_boundary.h"
#include "app/command_gates.h"
#include "app/document_commands.h"
#include "app/qt/command_gate_inputs.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/canvas_shared.h"
#include "document/image_transform.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/undo_kinds.h"
#include "document/paper.h"

namespace pg {

// Collects what the command gates test from one window, and the file commands use it as well. Each
// field is read at the moment of the call, so a gate asked twice can answer differently.
SGateInputs gateInputs(TDrawWindow& w, bool batchMode) {
  SGateInputs in;
  in.hasWindow = true;
  // A run counts as batch either when the caller says so or when the shared canvas state is in
  // render mode. Either source alone closes the gates that batch mode closes.
  in.batchMode = batchMode || w.shared().renderMode;
  in.standardMode = w.paper().isStandardMode();
  in.strokeOpen = w.isUserStrokeOpen();
  in.busy = w.isBusy();
  // A modal loop and the text tool's loop count as the same thing to the gates: either one holding
  // the shared state blocks them.
  in.modalLoop = w.shared().modalRunning || w.shared().textLoopRunning;
  in.replaying = w.isReplaying();
  // Paused is only set while a replay runs. A pause flag on a window that no longer replays never
  // reaches the gates.
  in.paused = in.replaying && w.isReplayPaused();
  in.hasSelection = w.paper().hasSelection();
  return in;
}

namespace {

// One row of the command table, bound to its action by bindDocumentCommandsMore. The gate and the
// extra test decide whether the command is enabled. The run does the document work, and relayout
// says how the view is refreshed after a run succeeds.
struct SDocumentCommand {
  EAction name;
  ECommandGate gate;
  // A further condition besides the gate; none when empty.
  std::function<bool(TPaper&)> extra;
  // Gets the document and the window's flow image. A false result leaves the window unmarked and
  // unredrawn, so it must mean that nothing was done.
  std::function<bool(TPaper&, TFlowImage&)> run;
  // The command may change the document's size: the view is laid out anew
  // (and fitted to the window when the preference asks).
  bool relayout = false;
};

int32_t currentLayer(TPaper& p) { return p.currentLayerIndex(); }
// Gives -1 when the document has no mask manager. Tests that index the masks must check for that
// value first, as the mask trim test does.
int32_t currentMask(TPaper& p) { return p.masks() ? p.masks()->current() : -1; }

// Makes the run for a whole-image transform. The code picks both the transform and its undo kind:
// for example, kUndoMirrorAll makes the horizontal flip.
auto wholeImage(int code) {
  return [code](TPaper& p, TFlowImage& f) { return CImageTransform(p).transformAllInPlace(f, code, true); };
}

}  // namespace

// Binds every row of the table to its action with two closures. One runs the command and one
// reports its state, and both share the same open test, so the enabled state in the menu and the
// check at run time cannot disagree. The selection switch is bound by itself after the loop.
void TMainForm::bindDocumentCommandsMore() {
  const SDocumentCommand commands[] = {
      {EAction::ActImgFlipH, ECommandGate::Edit, {}, wholeImage(kUndoMirrorAll)},
      {EAction::ActImgFlipV, ECommandGate::Edit, {}, wholeImage(kUndoFlipAll)},
      {EAction::ActImgInvert, ECommandGate::Edit, {}, wholeImage(kUndoInvertAll)},
      {EAction::ActImgRot180, ECommandGate::Edit, {}, wholeImage(kUndoRotate180All)},
      {EAction::ActImgRot90,
       ECommandGate::Edit,
       {},
       [](TPaper& p, TFlowImage& f) { return CImageTransform(p).rotateImage90(f, true, true); },
       true},
      {EAction::ActImgRot270,
       ECommandGate::Edit,
       {},
       [](TPaper& p, TFlowImage& f) { return CImageTransform(p).rotateImage90(f, false, true); },
       true},
      {EAction::ActImgTrim, ECommandGate::Selection, {}, cropToSelection, true},
      {EAction::actLyrFlipLR,
       ECommandGate::EditAnyPlayState,
       {},
       [](TPaper& p, TFlowImage& f) { return CImageTransform(p).mirrorLayer(f, currentLayer(p), true); }},
      {EAction::actLyrFlipTB,
       ECommandGate::EditAnyPlayState,
       {},
       [](TPaper& p, TFlowImage& f) { return CImageTransform(p).flipLayer(f, currentLayer(p), true); }},
      {EAction::actLyrRot180,
       ECommandGate::EditAnyPlayState,
       {},
       [](TPaper& p, TFlowImage& f) { return CImageTransform(p).halfTurnLayer(f, currentLayer(p), true); }},
      {EAction::ActLyrRot90,
       ECommandGate::EditAnyPlayState,
       {},
       [](TPaper& p, TFlowImage& f) { return CImageTransform(p).rotateLayer90(f, currentLayer(p), true, true); }},
      {EAction::ActLyrRot270,
       ECommandGate::EditAnyPlayState,
       {},
       [](TPaper& p, TFlowImage& f) { return CImageTransform(p).rotateLayer90(f, currentLayer(p), true, false); }},
      {EAction::ActLyrTrimOut, ECommandGate::EditAnyPlayState,
       [](TPaper& p) {
         // The layer trim is enabled only when a current layer exists and reaches outside the
         // image. With no current layer the command stays disabled instead of running on nothing.
         const CLayerData* l = p.getLayer(currentLayer(p));
         return l != nullptr && l->exceedsImage();
       },
       [](TPaper& p, TFlowImage& f) { return CLayerOps(p).cropLayer(&f, currentLayer(p), true); }},
      {EAction::ActLyrDup,
       ECommandGate::EditAnyPlayState,
       {},
       [](TPaper& p, TFlowImage& f) { return CLayerOps(p).duplicateLayer(&f, currentLayer(p), true); }},
      {EAction::ActLyrDel, ECommandGate::Edit, [](TPaper& p) { return p.layerCount() > 1; },
       [](TPaper& p, TFlowImage& f) { return CLayerOps(p).deleteLayerCmd(&f, currentLayer(p), true); }},
      {EAction::ActLyrMergeD, ECommandGate::Edit, [](TPaper& p) { return CLayerOps(p).canMergeDown(currentLayer(p)); },
       [](TPaper& p, TFlowImage& f) { return CLayerOps(p).mergeDown(&f, currentLayer(p), true); }},
      {EAction::ActSelAll,
       ECommandGate::Edit,
       {},
       [](TPaper& p, TFlowImage& f) { return CMaskOps(p).maskFillAll(f, currentLayer(p), true); }},
      {EAction::ActSelCancel,
       ECommandGate::Selection,
       {},
       [](TPaper& p, TFlowImage& f) { return CMaskOps(p).maskFillNone(f, currentLayer(p), true); }},
      {EAction::ActSelInvert,
       ECommandGate::Selection,
       {},
       [](TPaper& p, TFlowImage& f) { return CMaskOps(p).maskInvert(f, currentLayer(p), true); }},
      {EAction::ActSelExp1,
       ECommandGate::SelectionAnyPlayState,
       {},
       [](TPaper& p, TFlowImage&) { return CMaskOps(p).inflateMask(currentLayer(p), true, currentMask(p), true); }},
      {EAction::ActSelCol1,
       ECommandGate::SelectionAnyPlayState,
       {},
       [](TPaper& p, TFlowImage&) { return CMaskOps(p).inflateMask(currentLayer(p), false, currentMask(p), true); }},
      {EAction::ActMaskNew,
       ECommandGate::Edit,
       {},
       [](TPaper& p, TFlowImage& f) { return CMaskOps(p).newMask(f, currentLayer(p), currentMask(p), true); }},
      {EAction::ActMaskDup,
       ECommandGate::Selection,
       {},
       [](TPaper& p, TFlowImage& f) { return CMaskOps(p).duplicateMask(f, currentLayer(p), currentMask(p), true); }},
      // The last mask is never deleted: the document always keeps one.
      {EAction::ActMaskDel, ECommandGate::Edit, [](TPaper& p) { return p.masks() && p.masks()->count() > 1; },
       [](TPaper& p, TFlowImage& f) { return CMaskOps(p).deleteMask(f, currentLayer(p), currentMask(p), true); }},
      {EAction::ActLyrClearA,
       ECommandGate::EditAnyPlayState,
       {},
       [](TPaper& p, TFlowImage& f) { return CLayerFill(p).fillLayerAlpha(f, currentLayer(p), 0, true); }},
      {EAction::ActLyrFillA,
       ECommandGate::EditAnyPlayState,
       {},
       [](TPaper& p, TFlowImage& f) { return CLayerFill(p).fillLayerAlpha(f, currentLayer(p), 255, true); }},
      {EAction::ActLyrInvertA,
       ECommandGate::EditAnyPlayState,
       {},
       [](TPaper& p, TFlowImage& f) { return CLayerFill(p).invertLayerAlpha(f, currentLayer(p), true); }},
      {EAction::ActLyrSel2A,
       ECommandGate::Edit,
       {},
       [](TPaper& p, TFlowImage& f) {
         // Shares the current mask's index with the mask commands. A document without masks passes
         // -1 here.
         return CLayerFill(p).layerAlphaFromMask(f, currentLayer(p), currentMask(p), true);
       }},
      // The visible layers keep their transparency when merged.
      {EAction::ActLyrMergeV, ECommandGate::Edit, [](TPaper& p) { return CLayerOps(p).canMergeVisible(true, false); },
       [](TPaper& p, TFlowImage& f) { return CLayerOps(p).mergeVisible(&f, true, false, true); }},
      {EAction::ActLyrSelDup, ECommandGate::Edit, [](TPaper& p) { return CLayerFill(p).canLayerFromSelection(); },
       [](TPaper& p, TFlowImage& f) {
         // This call differs from the one for ActLyrSelNew only in its fourth argument, true here
         // and false there. Both rows share the same extra test.
         return CLayerFill(p).newLayerFromSelection(f, currentLayer(p), 0, true, currentMask(p), true);
       }},
      {EAction::ActLyrSelNew, ECommandGate::Edit, [](TPaper& p) { return CLayerFill(p).canLayerFromSelection(); },
       [](TPaper& p, TFlowImage& f) {
         return CLayerFill(p).newLayerFromSelection(f, currentLayer(p), 0, false, currentMask(p), true);
       }},
      {EAction::ActMaskNewFromLyrD,
       ECommandGate::Edit,
       {},
       [](TPaper& p, TFlowImage& f) {
         // This call differs from the one for ActMaskNewFromLyrA only in its third argument, 0
         // here and 1 there.
         return CMaskOps(p).newMaskFromLayer(f, currentLayer(p), 0, 0, currentMask(p), true);
       }},
      {EAction::ActMaskNewFromLyrA,
       ECommandGate::Edit,
       {},
       [](TPaper& p, TFlowImage& f) {
         return CMaskOps(p).newMaskFromLayer(f, currentLayer(p), 1, 0, currentMask(p), true);
       }},
      {EAction::ActMaskTrimOut, ECommandGate::SelectionAnyPlayState,
       [](TPaper& p) { return currentMask(p) >= 0 && p.masks()->exceedsCanvas(currentMask(p)); },
       [](TPaper& p, TFlowImage& f) { return CMaskOps(p).cropMask(f, currentLayer(p), currentMask(p), true); }},
      // Link groups: the layer (with its group) linked to the one below or
      // unlinked; the group of the current base merged or deleted.
      {EAction::ActLyrGroupI, ECommandGate::Edit, [](TPaper& p) { return p.layers()->canIndent(currentLayer(p)); },
       [](TPaper& p, TFlowImage& f) { return CLayerOps(p).linkLayer(&f, currentLayer(p), true, true); }},
      {EAction::ActLyrGroupO, ECommandGate::Edit, [](TPaper& p) { return p.layers()->canOutdent(currentLayer(p)); },
       [](TPaper& p, TFlowImage& f) { return CLayerOps(p).linkLayer(&f, currentLayer(p), false, true); }},
      {EAction::ActLyrMergeG, ECommandGate::Edit, [](TPaper& p) { return p.layers()->linkGroupLength(currentLayer(p)) > 0; },
       [](TPaper& p, TFlowImage& f) {
         // Passes the group length plus one. With a length of 2 the merge gets 3, which counts the
         // current base together with its linked layers. The extra test guarantees a length of at
         // least 1, so the merge always gets at least 2.
         return CLayerOps(p).mergeLinkGroup(&f, currentLayer(p), p.layers()->linkGroupLength(currentLayer(p)) + 1, true);
       }},
      {EAction::ActLyrGroupDel, ECommandGate::Edit,
       [](TPaper& p) { return p.layerCount() > 1 && p.layers()->linkGroupLength(currentLayer(p)) > 0; },
       [](TPaper& p, TFlowImage& f) { return CLayerOps(p).deleteLayerGroup(&f, currentLayer(p), true); }},
      // The visible layers merged over the bottom layer's colour, opaque.
      {EAction::ActLyrMergeV2, ECommandGate::Edit, [](TPaper& p) { return CLayerOps(p).canMergeVisible(false, false); },
       [](TPaper& p, TFlowImage& f) { return CLayerOps(p).mergeVisible(&f, false, false, true); }},
      {EAction::ActViewCurLyr, ECommandGate::Edit,
       [](TPaper& p) {
         // Show-only is disabled only when the single visible layer is the current one, since then
         // nothing would change. With 1 visible layer and the current layer hidden it is enabled,
         // and with 2 or more visible layers it is always enabled.
         const CLayerData* l = p.getLayer(currentLayer(p));
         return p.layers()->visibleCount() >= 2 || (l != nullptr && !l->visible);
       },
       [](TPaper& p, TFlowImage&) { return CLayerOps(p).showOnlyLayer(currentLayer(p), true); }, true},
      {EAction::ActViewAllLyr, ECommandGate::Edit, [](TPaper& p) { return p.layers()->visibleCount() < p.layerCount(); },
       [](TPaper& p, TFlowImage&) { return CLayerOps(p).showAllLayers(currentLayer(p), true, true); }, true},
      {EAction::ActViewNoLyr, ECommandGate::Edit, [](TPaper& p) { return p.layers()->visibleCount() >= 1; },
       [](TPaper& p, TFlowImage&) { return CLayerOps(p).showAllLayers(currentLayer(p), false, true); }, true},
      {EAction::ActViewFlipLyr,
       ECommandGate::Edit,
       {},
       [](TPaper& p, TFlowImage&) { return CLayerOps(p).flipLayerVisibility(currentLayer(p), true); },
       true},
  };
  TMainActions& a = *actions_;
  for (const SDocumentCommand& c : commands) {
    // Copies the gate and the extra test into the closure. The table is a local array that ends
    // with this function, while the bound closures live on. batchMode_ is read through this each
    // time the closure is called, not when it was bound.
    auto open = [this, gate = c.gate, extra = c.extra](TDrawWindow& w) {
      if (!commandGateOpen(gate, gateInputs(w, batchMode_))) return false;
      return !extra || extra(w.paper());
    };
    a.bind(
        c.name,
        [this, open, run = c.run, relayout = c.relayout] {
          TDrawWindowWidget* widget = activeDrawWindow();
          // With no active document window the command does nothing.
          if (!widget) return;
          TDrawWindow& w = widget->window();
          // The gate may have closed since the menu was drawn.
          if (!open(w)) return;
          // Marking, layout and redraw all wait for a successful run. A failed run leaves the
          // window exactly as it was.
          if (!runTellingShortage([&] { return run(w.paper(), w.flow()); })) return;
          w.setModified(true);
          // Rows that may change the document's size pass true here. Every other row passes the
          // default false.
          w.documentLayoutChanged(relayout);
          widget->update();
        },
        [this, open] {
          TDrawWindowWidget* widget = activeDrawWindow();
          // The state closure asks the same open test as the run closure, so a disabled item never
          // reaches a run that would refuse it anyway.
          return SActionState{widget != nullptr && open(widget->window())};
        });
  }
  // Switches the selection's use on and off; checked while it is in use.
  a.bind(
      EAction::ActSelEnable,
      [this] {
        TDrawWindowWidget* widget = activeDrawWindow();
        // The selection switch checks its gate again when it runs, because the gate may have
        // closed since the menu showed the command enabled.
        if (!widget || !commandGateOpen(ECommandGate::Selection, gateInputs(widget->window(), batchMode_))) return;
        TPaper& p = widget->window().paper();
        // The answer is the state the selection is in afterwards: switched
        // off is as much a change of the document as switched on.
        const bool wanted = !p.selectionEnabled();
        // When the state after the call is not the one asked for, the switch did not happen. The
        // window is then neither marked as modified nor redrawn.
        if (CMaskOps(p).enableMask(wanted, true) != wanted) return;
        widget->window().setModified(true);
        // Only the view is invalidated, with no relayout, because switching the selection leaves
        // the document's size unchanged.
        widget->window().invalidateView();
        widget->update();
      },
      [this] {
        TDrawWindowWidget* widget = activeDrawWindow();
        if (!widget) return SActionState{false};
        TDrawWindow& w = widget->window();
        // Both fields come from the same window. The item is enabled by the selection gate and
        // checked while the selection is enabled, even when the gate is closed.
        return SActionState{commandGateOpen(ECommandGate::Selection, gateInputs(w, batchMode_)), w.paper().selectionEnabled()};
      },
      true);
}

}  // namespace pg
