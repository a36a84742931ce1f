/*
 * Turns tool-button clicks, variant-menu picks, shortcut keys and slot flips into a tool mode and
 * the tool id it gives, and hands the drawing state (colour pair, brush size, opacity, gradation
 * and the working paint parameters) to the bound document window. setToolMode is the centre: it
 * saves the left button's variant and opacity, makes the tool id current through selectTool, which
 * calls the target twice, picks the stroke engine and then pushes. Bits of locks_ keep a mode
 * switch or tool selection from nesting, and kLockSlot tells setToolMode that a slot flip is under
 * way. Most setters notify the view with a part mask and then call pushStrokeParams, which a live
 * PushBatch folds into one push.
 */
#include "toolwin/tool_window_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "brush/paint_param.h"
#include "core/assign_changed.h"
#include "toolwin/nib_radius_mapping.h"
#include "toolwin/option_fields.h"
#include "toolwin/pen_editor_values.h"

namespace pg {

namespace {

// Holds one update-lock element for a scope, so that a step that leaves
// early still releases it.
class LockHold {
 public:
  // Sets the element on construction and resets it on destruction, so an early return still frees
  // the lock.
  LockHold(std::bitset<40>& locks, int element) : locks_(locks), element_(element) { locks_.set(element_); }
  ~LockHold() { locks_.reset(element_); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  std::bitset<40>& locks_;
  int element_;
};

// Virtual-key codes of letters and digits equal the character codes of 'A'..'Z' and '0'..'9'.
bool isLetter(int32_t vk) { return vk >= 'A' && vk <= 'Z'; }
bool isDigit(int32_t vk) { return vk >= '0' && vk <= '9'; }

// The replay wait that the digit keys choose while a replay is shown; -1 for
// the digits that are used but change nothing.
constexpr std::array<int32_t, 10> kReplayWaitOfDigit = {0, 1, 4, 8, 16, 32, -1, -1, -1, -1};

}  // namespace

CToolWindowModel::CToolWindowModel() {
  for (int b = 0; b < kToolButtonCount; ++b) {
    rememberedMode_[b] = toolButtonDef(b).defaultMode;
    rememberedOpacity_[b] = 100.0f;
  }
}

// replayDisplay_ starts true, so this call really switches to normal display; displayButton_ is
// then reset so the replay display starts with the hand button.
void CToolWindowModel::finishCreation() {
  updateEventPanel(false);
  displayButton_ = {0, kHandButton};
}

void CToolWindowModel::notify(uint32_t parts) {
  if (view_) view_->toolWindowChanged(parts);
}

// ---- document binding ------------------------------------------------------

void CToolWindowModel::setDocWindow(IToolTarget* target) {
  target_ = target;
  // A target whose document is not ready stays bound but gets no state and leaves the replay
  // display as it was.
  if (target && target->documentReady()) {
    pushStrokeParams();
    updateEventPanel(target->isReplaying());
  } else if (!target) {
    updateEventPanel(false);
  }
}

void CToolWindowModel::releaseDocWindow(IToolTarget* target) {
  // A closing window that is not the bound one leaves the binding alone.
  if (target && target == target_) setDocWindow(nullptr);
}

// ---- tools -------------------------------------------------------------------

bool CToolWindowModel::buttonEnabled(int button) const {
  button %= kToolButtonCount;
  // During a replay only the hand and the zoom are enabled; otherwise a button is enabled when any
  // of its modes passes the filter.
  if (replayDisplay_ && button != kHandButton && button != kZoomButton) return false;
  std::array<ToolMode, 5> modes{};
  int count = modesOfButton(button, modes);
  return std::any_of(modes.begin(), modes.begin() + count, [this](ToolMode m) { return modeAvailable(m); });
}

void CToolWindowModel::setModeFilter(std::function<bool(ToolMode)> available) {
  available_ = std::move(available);
  notify(kToolViewButtons);
}

ToolId CToolWindowModel::toolIdForMode(ToolMode mode) const {
  ToolId id = toolIdOfMode(mode);
  // The brush modes draw with the shape chosen for them; the magic eraser,
  // although a brush mode's neighbour, has its own id.
  PenSlot slot;
  if (id == ToolId::Brush && penSlotOfMode(mode, slot)) id = shapeOfSubMode(subPaint_);
  return id;
}

void CToolWindowModel::setToolMode(ToolMode mode) {
  const SToolModeDef* def = toolModeDef(mode);
  // Returns early for an unknown mode, the current mode, a nested switch or a filtered mode.
  if (!def || mode == mode_ || locks_.test(kLockMode) || !modeAvailable(mode)) return;

  // The button that is left remembers its variant and opacity. During a
  // slot flip the selector already names the new slot.
  int oldButton = locks_.test(kLockSlot) ? slotButton_[slot_ ^ 1] : slotButton_[slot_];
  rememberedMode_[oldButton] = mode_;
  rememberedOpacity_[oldButton] = opacity_;

  // Held until return, so calls into the target or host cannot start a second mode switch.
  LockHold hold(locks_, kLockMode);
  // Taken before mode_ changes: the old mode's button against the new mode's button.
  bool buttonChanged = buttonOfMode(mode_) != def->button;
  opacityApplies_ = def->opacityApplies;

  // A brush mode that always starts freehand resets its shape before the
  // document window installs the handlers, so they match the tool id.
  PenSlot penSlot;
  if (prefs_.autoFreeHand && penSlotOfMode(mode, penSlot)) subPaint_ = 0;

  mode_ = mode;
  // endPrevious true lets the window end the old tool's work before the new handlers come.
  selectTool(toolIdForMode(mode), true);
  // Brushes of the pen-method family paint through the pen engine, the
  // others through the dab-table walker.
  if (PenSlot slot{}; host_ && penSlotOfMode(mode, slot))
    host_->selectStrokeEngine(paintKindFamily(byteOf(slot)) == 2 ? 2 : 1);

  slotButton_[slot_] = def->button;
  rememberedMode_[def->button] = mode;

  // Modes without opacity use 100; a move to another button restores that button's remembered
  // opacity; a variant change on the same button keeps the current one.
  if (!opacityApplies_)
    opacity_ = 100.0f;
  else if (buttonChanged)
    opacity_ = rememberedOpacity_[def->button];
  notify(kToolViewButtons | kToolViewOpacity);
  pushStrokeParams();
}

bool CToolWindowModel::selectTool(ToolId tool, bool endPrevious) {
  bool changed = tool != toolId_;
  // changed is computed before this check, so a blocked call or an out-of-range id still reports a
  // difference it did not apply.
  if (locks_.test(kLockTool) || byteOf(tool) >= kToolIdCount) return changed;
  LockHold hold(locks_, kLockTool);
  IToolTarget* target = target_;
  // The old id with endPrevious, then the cursor, then the new id, all on the window bound at
  // entry.
  if (target) target->selectToolHandlers(toolId_, endPrevious);
  toolId_ = tool;
  if (target) {
    target->updateCursorAtPointer();
    target->selectToolHandlers(toolId_, false);
  }
  return changed;
}

void CToolWindowModel::selectToolButton(int slot) {
  if ((slot != 0 && slot != 1) || slot == slot_) return;
  // selectToolButton sets slot_ first, so setToolMode finds the button being left at slot_ ^ 1.
  LockHold hold(locks_, kLockSlot);
  slot_ = slot;
  setToolMode(rememberedMode_[slotButton_[slot_]]);
  notify(kToolViewButtons);
}

void CToolWindowModel::selectButtonMode(int button, bool next) {
  if (button < 0 || button >= kToolButtonCount) return;
  ToolMode m = rememberedMode_[button];
  // Stepping works only on the current button and not during a mode switch.
  if (next && button == currentButton() && !locks_.test(kLockMode)) {
    // Variants whose tools cannot be used are passed over.
    ToolMode start = m;
    // Stops at the first usable variant; when none is usable the loop ends back at start and
    // setToolMode refuses it unless it passes the filter.
    do m = nextModeOf(m);
    while (!modeAvailable(m) && m != start);
  }
  setToolMode(m);
}

void CToolWindowModel::buttonClicked(int button, bool alt, bool openedMenu) {
  if (!buttonEnabled(button)) return;
  selectButtonMode(button, alt && !openedMenu);
}

bool CToolWindowModel::menuClicked(std::string_view itemName) {
  ToolMode m;
  // False for an unknown name, a disabled button or a filtered mode.
  if (!modeOfMenuItem(itemName, m) || !buttonEnabled(buttonOfMode(m)) || !modeAvailable(m)) return false;
  setToolMode(m);
  return true;
}

void CToolWindowModel::setSubPaintShape(int32_t shape) {
  if (shape < 0 || shape >= kShapeSubModeCount || shape == subPaint_) return;
  subPaint_ = shape;
  PenSlot slot;
  // Outside a brush mode the shape is only remembered and the tool id is left alone.
  if (penSlotOfMode(mode_, slot)) selectTool(shapeOfSubMode(shape), true);
}

void CToolWindowModel::applyToolSubMode(uint32_t mask) {
  std::array<ToolMode, kToolButtonCount> modes = rememberedMode_;
  // Unpacked into a copy; button 0 and the current button keep their remembered modes.
  unpackToolSubMode(mask, modes);
  for (int b = 1; b < kToolButtonCount; ++b)
    if (b != currentButton()) rememberedMode_[b] = modes[b];
  // The pencil variant's bit selects that mode at once.
  if (mask & toolModeDef(ToolMode::PencilV3)->maskBit) setToolMode(ToolMode::PencilV3);
  notify(kToolViewButtons);
}

// ---- replay display ----------------------------------------------------------

void CToolWindowModel::updateEventPanel(bool on) {
  // Nothing happens unless the display flips. Turning on: shown is 1, displayButton_[0] keeps the
  // current button and displayButton_[1]'s remembered mode is selected; turning off does the
  // reverse.
  if (!assignIfChanged(replayDisplay_, on)) return;
  int shown = on ? 1 : 0;
  displayButton_[shown ^ 1] = currentButton();
  selectButtonMode(displayButton_[shown], false);
  // A replay is watched with the hand or the zoom.
  if (on && currentButton() != kHandButton && currentButton() != kZoomButton) selectButtonMode(kHandButton, false);
  notify(kToolViewButtons);
}

// ---- keys --------------------------------------------------------------------

bool CToolWindowModel::handleShortcutKey(int32_t vk, uint32_t shift) {
  bool ctrl = shift & kShortcutCtrl;
  bool alt = shift & kShortcutAlt;
  bool shiftKey = shift & kShortcutShift;
  // The main window's menu shortcuts keep their keys.
  if (isLetter(vk) && ctrl) return false;
  // Ctrl with a letter, and Alt with a letter or digit, return false, so the main window's menus
  // get them.
  if ((isLetter(vk) || isDigit(vk)) && alt) return false;

  if (vk == 9) {  // Tab
    // Ctrl+Tab is not used here.
    if (ctrl) return false;
    if (host_) host_->toggleFloatingPanels();
    return true;
  }

  if (replayDisplay_) {
    if (!isDigit(vk) || ctrl || shiftKey) return false;
    // Only a plain digit is used during a replay: '3' gives wait 8, '0' gives 0, and '6'..'9' are
    // used but change nothing.
    int32_t wait = kReplayWaitOfDigit[vk - '0'];
    if (wait >= 0 && host_) host_->setEventWait(wait);
    return true;
  }

  int button = buttonOfShortcutKey(vk);
  if (button >= 0) {
    // Stepping to the next variant needs the preference or Shift, and not while that button's
    // variant menu is open.
    bool next = (prefs_.toolFindNext || shiftKey) && !(view_ && view_->isVariantMenuOpen(button));
    selectButtonMode(button, next);
    return true;
  }
  switch (vk) {
    case 'E':
    case 'R':
      // Steps through the option panel's brush or gradient list; the key is
      // the panel's even while no list is shown.
      if (OnStepBrushList) OnStepBrushList(vk == 'E' ? -1 : 1);
      return true;
    case kVkBracketRight:
    case kVkBracketLeft: {
      // With Ctrl or Alt the keys belong to the layer list; without a
      // document they still count as used (the list then does nothing).
      const bool up = vk == kVkBracketRight;
      if (ctrl) {
        if (OnLayerKey) OnLayerKey(up ? LayerKey::MoveUp : LayerKey::MoveDown);
      } else if (alt) {
        if (OnLayerKey) OnLayerKey(up ? LayerKey::NextVisibleAbove : LayerKey::NextVisibleBelow);
      } else if (up) {
        stepSizeUp(shiftKey);
      } else {
        stepSizeDown(shiftKey);
      }
      return true;
    }
    case 'X':
      // Only Shift+X swaps; plain X is not used.
      if (!shiftKey) return false;
      swapColors();
      return true;
    default: break;
  }
  // A plain digit sets the opacity: '5' gives 50, '0' gives 100. Ctrl with a digit falls through
  // and returns false.
  if (isDigit(vk) && !ctrl && !shiftKey) {
    setToolOpacity(vk == '0' ? 100.0f : 10.0f * static_cast<float>(vk - '0'));
    return true;
  }
  return false;
}

// ---- opacity, colours, size ------------------------------------------------

void CToolWindowModel::setClamped(float& field, float value, float low, float high, uint32_t part) {
  // NaN and infinite values are dropped; an unchanged clamped value neither notifies nor pushes.
  if (!std::isfinite(value)) return;
  value = std::clamp(value, low, high);
  if (!assignIfChanged(field, value)) return;
  notify(part);
  pushStrokeParams();
}

void CToolWindowModel::setToolOpacity(float percent) { setClamped(opacity_, percent, 1.0f, 100.0f, kToolViewOpacity); }

void CToolWindowModel::setGradation(bool on) {
  // The gradation is pushed but the view is not notified.
  if (assignIfChanged(gradation_, on)) pushStrokeParams();
}

void CToolWindowModel::setFgColor(uint32_t pixel) {
  // Alpha is forced to 255: 0x00123456 is stored as 0xFF123456.
  pixel |= 0xFF000000u;
  if (!assignIfChanged(fg_, pixel)) return;
  notify(kToolViewColours);
  pushStrokeParams();
}

void CToolWindowModel::setBgColor(uint32_t pixel) {
  pixel |= 0xFF000000u;
  if (!assignIfChanged(bg_, pixel)) return;
  notify(kToolViewColours);
  pushStrokeParams();
}

void CToolWindowModel::setActiveSide(int side) {
  if ((side != 1 && side != 2) || side == activeSide_) return;
  activeSide_ = side;
  notify(kToolViewColours);
}

void CToolWindowModel::chooseColourSide(int side) {
  // With the exchange preference a click on the background swaps the pair and leaves the
  // foreground active.
  if (side == 2 && prefs_.cellExchange) {
    swapColors();
    setActiveSide(1);
    return;
  }
  setActiveSide(side);
}

void CToolWindowModel::setActiveColor(uint32_t pixel) {
  if (activeSide_ == 2)
    setBgColor(pixel);
  else
    setFgColor(pixel);
}

void CToolWindowModel::swapColors() {
  // Notifies and pushes even when both colours are equal.
  std::swap(fg_, bg_);
  notify(kToolViewColours);
  pushStrokeParams();
}

void CToolWindowModel::setToolSize(float pixels) {
  setClamped(brush_.size, pixels, kNibRadiusMin, kNibRadiusMax, kToolViewSize);
}

void CToolWindowModel::setMinSize(float percent) { setClamped(brush_.minSize, percent, 0.0f, 100.0f, kToolViewSize); }

void CToolWindowModel::stepSize(bool up, bool shift) {
  if (shift) {
    // Shift steps the minimum size by one per cent within 0..100, through OnBrushMinSize when set
    // so the brush stores it too.
    const float percent = std::clamp(brush_.minSize + (up ? 1.0f : -1.0f), 0.0f, 100.0f);
    if (OnBrushMinSize)
      OnBrushMinSize(percent);
    else
      setMinSize(percent);
  } else if (paintParam_ != nullptr && paintParam_->hasNib != 0 && OnNibScale) {
    // A brush with a nib image steps its scale over the scale's own range.
    float lo = 0.0f, hi = 0.0f;
    nibScalePercentRange(paintParam_->minNibScale(), paintParam_->maxNibScale(), lo, hi);
    const double range = double(hi) - lo;
    // An empty, reversed or NaN range leaves the scale unchanged.
    if (!(range > 0.0)) return;
    // The scale as a fraction becomes per cent and then a position 0..1 in lo..hi: lo 10, hi 210
    // and scale 1.1 give 110 per cent, so v is 0.5. The step of 0.05 is taken after the in-filter
    // and mapped back by the out-filter.
    const double v = (double(paintParam_->nibScale) * 100.0 - lo) / range;
    const double p = nibScaleInFilter(v, lo, hi) + (up ? 0.05 : -0.05);
    OnNibScale(static_cast<float>(lo + range * nibScaleOutFilter(p, lo, hi)));
  } else if (OnBrushSize) {
    OnBrushSize(stepNibRadius(brush_.size, up));
  } else {
    setToolSize(stepNibRadius(brush_.size, up));
  }
}

void CToolWindowModel::stepSizeUp(bool shift) { stepSize(true, shift); }

void CToolWindowModel::stepSizeDown(bool shift) { stepSize(false, shift); }

SToolParams CToolWindowModel::toolParams() const {
  SToolParams p;
  p.foreground = fg_;
  p.background = bg_;
  p.brush = brush_;
  // Per cent becomes a fraction plus 0.00001, capped at 1: 100 gives 1 and 50 gives 0.50001.
  p.opacity = std::min(opacity_ / 100.0f + 0.00001f, 1.0f);
  p.gradation = gradation_;
  return p;
}

void CToolWindowModel::storeBrushInto(TPaintParam& param) const {
  // Each field only where the brush's mask lets it change; per cent becomes a fraction, so a
  // minimum size of 25 is stored as 0.25.
  if (paramFieldEditable(param, kFieldSize)) param.size = brush_.size;
  if (paramFieldEditable(param, kFieldMinSize)) param.minSize = brush_.minSize / 100.0f;
  if (paramFieldEditable(param, kFieldOpacity)) param.opacity = opacity_ / 100.0f;
}

CToolWindowModel::PushBatch::~PushBatch() {
  // Only the last batch to end pushes, and only when a push was asked for; exchange clears the
  // flag before the push.
  if (--model_.pushHold_ == 0 && std::exchange(model_.pushPending_, false)) model_.pushStrokeParams();
}

void CToolWindowModel::pushStrokeParams() {
  if (pushHold_ > 0) {
    pushPending_ = true;
    return;
  }
  SToolParams p = toolParams();
  // Nothing reaches a window that is unready or replaying. The working brush goes only when the
  // current mode's pen slot paints with its kind, and before applyToolParams so those values win.
  if (target_ && target_->documentReady() && !target_->isReplaying()) {
    PenSlot slot{};
    if (paintParam_ && penSlotOfMode(mode_, slot) && paintParam_->kind == byteOf(slot)) {
      // The working brush carries the settings the keys and the drag changed.
      storeBrushInto(*paintParam_);
      target_->applyPaintParam(*paintParam_);
    }
    target_->applyToolParams(p);
  }
  uint8_t kind = settingKindOfMode(mode_);
  // The opacity is stored for the mode's setting kind even with no bound window.
  if (host_ && kind != kNoSettingKind) host_->storeToolSetting(kind, p.opacity);
}

}  // namespace pg
