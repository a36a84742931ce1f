/*
 * Holds what the layer and mask panels show of the bound document window and carries out their
 * edits through the document's layer and mask operations. updateLayerPanel and updateMaskPanel
 * rebuild the cached state, redraw the list and fire OnUpdate. The opacity edit runs in order:
 * opacityStart, then any number of opacityChange calls with opacityTimer ticks in between, then
 * opacityEnd. While an edit is open, its layer's index and identity are kept so a change of
 * current layer ends the edit on the layer it began on. The new and delete buttons, and drags onto
 * them, all finish in listEdited.
 */
#include "document/layer_ops.h"
#include "toolwin/layer_panel.h"

#include <algorithm>
#include <cmath>

#include "canvas/draw_window.h"
#include "core/assign_changed.h"
#include "core/blend_modes.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "platform/clock.h"
#include "platform/string_table.h"
#include "toolwin/layer_lists.h"

namespace pg {

namespace {
// The item words of the delete question.
constexpr uint32_t kResLayerWord = 69365, kResMaskWord = 69366;
}  // namespace

// A NaN percent fails the self-comparison and gives 0. Otherwise it rounds half up and clamps: 50
// gives 127.5 + 0.5, truncated to 128; 150 gives 383, clamped to 255.
int32_t opacityPercentToByte(double percent) {
  if (!(percent == percent)) return 0;
  return std::clamp(static_cast<int32_t>(std::trunc(percent * 255.0 / 100.0 + 0.5)), 0, 255);
}

// Rounds half up and clamps to 0..100. For example, 128 gives 50.196 + 0.5, truncated to 50, and
// 255 gives 100.
int32_t opacityByteToPercent(int32_t byte) {
  return std::clamp(static_cast<int32_t>(std::trunc(byte * 100.0 / 255.0 + 0.5)), 0, 100);
}

CLayerPanel::CLayerPanel(CLayerList& layers, CMaskList& masks) : layers_(layers), masks_(masks) {}

TDrawWindow* CLayerPanel::window() const { return layers_.window(); }

bool CLayerPanel::editable() const { return layers_.canEdit(); }

// OnTimer hears only real switches, so repeated starts or stops while the timer is already in that
// state send nothing.
void CLayerPanel::setTimer(bool on) {
  if (!assignIfChanged(timerOn_, on)) return;
  if (OnTimer) OnTimer(on);
}

void CLayerPanel::shown() {
  if (OnUpdate) OnUpdate();
}

void CLayerPanel::updateLayerPanel() {
  // While the edit's layer is still current, by both index and object, the panel is left alone so
  // the previews are not overwritten. Otherwise opacityEnd closes the edit, and its own call back
  // here then finds editOpen_ false and rebuilds.
  if (editOpen_) {
    const TPaper* p = window() != nullptr ? &window()->paper() : nullptr;
    if (p != nullptr && p->currentLayerIndex() == editLayer_ && p->currentLayer() == editLayerData_) return;
    opacityEnd();  // shows the panel again, for the layer now current
    return;
  }
  SLayerPanelState s;
  s.blendMode = lbmNormal;
  s.attached = window() != nullptr;
  s.editable = editable();
  // Read-only needs a bound window. Without one, the defaults stand: normal blend mode, 100 per
  // cent, no protect switch.
  s.readOnly = s.attached && replay_;
  if (s.attached) {
    TPaper& p = window()->paper();
    if (const CLayerData* l = p.currentLayer()) {
      s.blendMode = l->blendMode;
      s.opacity = opacityByteToPercent(l->opacity);
      s.protectAlpha = l->protectAlpha;
    }
    // The last layer can never be deleted from the panel.
    s.canDelete = s.editable && p.layerCount() > 1;
  }
  state_ = s;
  // Keeps the pending opacity value in step with what the field now shows.
  percent_ = s.opacity;
  layers_.redraw();
  shown();
}

void CLayerPanel::updateMaskPanel() {
  SMaskPanelState s;
  s.editable = masks_.canEdit();
  if (s.editable) s.canDelete = masks_.getCount() > 1;
  maskState_ = s;
  masks_.redraw();
  shown();
}

// ---- opacity ----------------------------------------------------------------------------

void CLayerPanel::opacityStart() {
  // An edit already open is not restarted, so its start value stays the one recorded at the first
  // call.
  if (!editable() || editOpen_) return;
  const CLayerData* l = window()->paper().currentLayer();
  if (!l) return;
  editOpen_ = true;
  editLayer_ = window()->paper().currentLayerIndex();
  editLayerData_ = l;
  startOpacity_ = l->opacity;
  percent_ = opacityByteToPercent(l->opacity);
}

// The shown value follows every change, even while replaying. Only an editable, non-replaying
// panel stamps the time, so each change pushes the preview back by the full delay.
void CLayerPanel::opacityChange(double percent) {
  percent_ = percent;
  state_.opacity = static_cast<int32_t>(std::lround(percent));
  if (replay_ || !editable()) return;
  stamp_ = timeGetTime();
  setTimer(true);
}

void CLayerPanel::opacityTimer() {
  // Any tick without an open, editable edit just stops the timer.
  if (replay_ || !editable() || !editOpen_) return setTimer(false);
  // Unsigned difference: the millisecond clock wraps.
  if (timeGetTime() - stamp_ < kOpacityCommitDelay) return;
  // The edit's layer has moved or gone: nothing is previewed, and the timer stops.
  if (editTarget() == nullptr) return setTimer(false);
  TPaper& p = window()->paper();
  // A preview, not recorded: an unchanged value answers false.
  (void)CLayerOps(p).setLayerOpacity(editLayer_, opacityPercentToByte(percent_), false);
  window()->invalidateView();
  layers_.redraw();
  // One preview per pause: the next opacityChange starts the timer again.
  setTimer(false);
}

CLayerData* CLayerPanel::editTarget() const {
  // Both the index and the object must match, so a layer moved to another index or deleted counts
  // as gone.
  if (window() == nullptr || editLayerData_ == nullptr) return nullptr;
  CLayerData* l = window()->paper().getLayer(editLayer_);
  return l == editLayerData_ ? l : nullptr;
}

void CLayerPanel::opacityEnd() {
  if (!editable() || !editOpen_ || editTarget() == nullptr) {
    // Nothing to commit: no edit, or its layer has gone.
    const bool wasOpen = editOpen_;
    editOpen_ = false;
    setTimer(false);
    if (wasOpen) updateLayerPanel();
    return;
  }
  setTimer(false);
  TPaper& p = window()->paper();
  const int32_t index = editLayer_;
  int32_t final = opacityPercentToByte(percent_);
  // Example: start 255, previews 200 then 128, final 128. The layer is set back to 255 unrecorded,
  // then 255 to 128 is recorded, so one undo returns to 255.
  if (final != startOpacity_) {
    // Whatever the previews showed, the record holds one change from the
    // value the edit started with to the final one.
    (void)CLayerOps(p).setLayerOpacity(index, startOpacity_, false);  // back to the start, unrecorded
    if (CLayerOps(p).setLayerOpacity(index, final, true)) window()->setModified(true);
  } else {
    (void)CLayerOps(p).setLayerOpacity(index, final, false);  // the previewed value, unrecorded
  }
  window()->invalidateView();
  // Cleared before the refresh, or updateLayerPanel would keep skipping while the edit looked
  // open.
  editOpen_ = false;
  updateLayerPanel();
}

// ---- other controls ------------------------------------------------------------------------

void CLayerPanel::blendModeChange(int32_t mode) {
  // The lock makes a nested call ignored while this one is still redrawing and refreshing.
  if (replay_ || !editable() || blendLock_) return;
  blendLock_ = true;
  TPaper& p = window()->paper();
  const CLayerData* l = p.currentLayer();
  // Choosing the mode the layer already has records nothing.
  if (l && l->blendMode != mode && CLayerOps(p).setLayerBlendMode(p.currentLayerIndex(), mode, true)) {
    window()->setModified(true);
    window()->invalidateView();
  }
  layers_.redraw();
  blendLock_ = false;
  updateLayerPanel();
}

void CLayerPanel::protectAlphaChange(bool down) {
  if (replay_ || !editable()) return;
  TPaper& p = window()->paper();
  const CLayerData* l = p.currentLayer();
  // Only a real change of the switch is recorded and marks the document modified.
  if (l && l->protectAlpha != down && CLayerOps(p).setProtectAlpha(-1, down ? 1 : 0, true)) window()->setModified(true);
  layers_.redraw();
  updateLayerPanel();
}

// Runs even when nothing was done, so the list scrolls to its current item and the panel is read
// again after a refused or cancelled command.
bool CLayerPanel::listEdited(bool done, bool masks) {
  if (done) {
    window()->setModified(true);
    window()->invalidateView();
  }
  if (masks) {
    masks_.ensureVisible();
    updateMaskPanel();
  } else {
    layers_.ensureVisible();
    updateLayerPanel();
  }
  return done;
}

bool CLayerPanel::newLayer(bool alt) {
  // With Alt and a dialog, the dialog takes over, and the panel only refreshes without marking the
  // document modified.
  if (editable() && alt && OnNewLayerDialog) {
    OnNewLayerDialog();
    return listEdited(false, false);
  }
  return listEdited(editable() && CLayerOps(window()->paper()).newLayerCmd(&window()->flow(), lbmNormal, true), false);
}

bool CLayerPanel::deleteLayer(bool alt) {
  bool done = false;
  // The question is asked last, only once deletion is possible. Alt, or no OnConfirm, deletes
  // without asking.
  if (editable() && window()->paper().layerCount() > 1 && (alt || !OnConfirm || OnConfirm(resString(kResLayerWord)))) {
    TPaper& p = window()->paper();
    done = CLayerOps(p).deleteLayerCmd(&window()->flow(), p.currentLayerIndex(), true);
  }
  return listEdited(done, false);
}

bool CLayerPanel::newMask() {
  bool done = false;
  if (masks_.canEdit()) {
    TPaper& p = window()->paper();
    // The new mask is placed relative to the current mask of the current layer.
    done = CMaskOps(p).newMask(window()->flow(), p.currentLayerIndex(), p.masks()->current(), true);
  }
  return listEdited(done, true);
}

bool CLayerPanel::deleteMask(bool alt) {
  bool done = false;
  // Deleting the only mask is refused, and the question follows the same Alt and OnConfirm rules
  // as for layers.
  if (masks_.canEdit() && masks_.getCount() > 1 && (alt || !OnConfirm || OnConfirm(resString(kResMaskWord)))) {
    TPaper& p = window()->paper();
    done = CMaskOps(p).deleteMask(window()->flow(), p.currentLayerIndex(), p.masks()->current(), true);
  }
  return listEdited(done, true);
}

namespace {

// The list's current item, which a drag out of it carries (a press selects).
int32_t draggedItem(const CItemList& list) { return list.getActiveIndex(); }

}  // namespace

bool CLayerPanel::acceptsNewDrop(const CItemList* source) const {
  // Only drags from this panel's own two lists are taken, and none while replaying.
  if (replay_ || (source != &layers_ && source != &masks_)) return false;
  CItemList& list = source == &layers_ ? static_cast<CItemList&>(layers_) : static_cast<CItemList&>(masks_);
  const int32_t i = draggedItem(list);
  // The copy target is the index above the dragged item, the same place newDrop copies into.
  return list.isValidIndex(i) && list.canCopyFrom(i + 1, &list, i);
}

bool CLayerPanel::newDrop(const CItemList* source) {
  if (!acceptsNewDrop(source)) return false;
  const bool masks = source == &masks_;
  CItemList& list = masks ? static_cast<CItemList&>(masks_) : static_cast<CItemList&>(layers_);
  const int32_t i = draggedItem(list);
  // The copy goes right above its source.
  return listEdited(list.copyInto(&list, i + 1, true, i), masks);
}

bool CLayerPanel::acceptsDeleteDrop(const CItemList* source) const {
  if (replay_ || (source != &layers_ && source != &masks_)) return false;
  const CItemList& list = source == &layers_ ? static_cast<const CItemList&>(layers_) : static_cast<const CItemList&>(masks_);
  // The list decides, refusing to delete the item that would leave it empty.
  return list.canDeleteKeepOne(draggedItem(list));
}

// The delete commands act on the current item, which is the dragged one, since a press selects it.
bool CLayerPanel::deleteDrop(const CItemList* source) {
  if (!acceptsDeleteDrop(source)) return false;
  // A drop on the button is its own answer: nothing is asked.
  return source == &masks_ ? deleteMask(true) : deleteLayer(true);
}

}  // namespace pg
