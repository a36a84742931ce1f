// The drag tools: one drag from an anchor moves the current layer, the
// selection outline or both, draws the gradient line or the crop box; the
// cursor-key modes move the same things step by step. While the drag or the
// key mode lasts only the view changes; the release (or Enter) makes one
// recorded, undoable document operation of the whole move.
#include <algorithm>
#include <cmath>

#include "brush/stroke_settings.h"
#include "canvas/canvas_host.h"
#include "canvas/draw_window.h"
#include "canvas/tool_handlers.h"
#include "document/gradient_in_use.h"
#include "document/image_transform.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "document/paper_ops.h"
#include "platform/res_ids.h"

namespace pg {

namespace {

// The kind comes from dragKindOf for the current tool. The key-mode kinds are the first three drag
// kinds plus kKeyLayer: 0→6, 1→7, 2→8.
enum DragKind : int32_t {
  kLayerMove = 0,
  kSelectionMove = 1,
  kLayerAndSelection = 2,
  kGradient = 3,
  kCrop = 4,
  kKeyLayer = 6,
  kKeySelection = 7,
  kKeyBoth = 8,
};

// Any held pointer button means a drag is running. dragToolKey then lets only Escape through.
constexpr uint16_t kHeldBits = input::kLeftHeld | input::kRightHeld | input::kMiddleHeld;

// -1 when the current tool has no drag kind.
int32_t dragKind(TDrawWindow& w) {
  int32_t kind = -1;
  return dragKindOf(w.shared().currentTool(), kind) ? kind : -1;
}

bool movesLayer(int32_t kind) { return kind == kLayerMove || kind == kLayerAndSelection || kind == kKeyLayer || kind == kKeyBoth; }
bool movesOutline(int32_t kind) {
  return kind == kSelectionMove || kind == kLayerAndSelection || kind == kKeySelection || kind == kKeyBoth;
}

// Runs a document operation while a CToolEditScope for the window is alive, and passes back the
// operation's result.
template <class F>
bool runEdit(TDrawWindow& w, F&& operation) {
  const CToolEditScope scope(w);
  return operation();
}

// The sums arrive as 64-bit values, so adding large offsets cannot wrap before the clamp to
// ±kMaxOffsetStep.
TPoint clampDelta(int64_t dx, int64_t dy) {
  return {static_cast<int32_t>(std::clamp<int64_t>(dx, -kMaxOffsetStep, kMaxOffsetStep)),
          static_cast<int32_t>(std::clamp<int64_t>(dy, -kMaxOffsetStep, kMaxOffsetStep))};
}

// The window delta from the anchor as a whole-pixel image delta, both ends
// snapped to the view grid.
TPoint imageDelta(const TDrawWindow& w, TPoint p) {
  // Both the anchor and the pointer are snapped to the view grid before conversion, then rounded
  // per axis. For example, image X 10.2 → 13.7 gives llround(3.5) = 4.
  const float z = w.paper().view().zoomValue();
  const TPointF a = w.clientToImage(toPointF(snapToViewGrid(w.toolState().anchor, z, true)));
  const TPointF b = w.clientToImage(toPointF(snapToViewGrid(p, z, true)));
  return clampDelta(std::llround(static_cast<double>(b.X) - a.X), std::llround(static_cast<double>(b.Y) - a.Y));
}

// ---- previews: the layer's offset and the outline's origin during a move ----

void showLayerAt(TDrawWindow& w, TPoint delta) {
  CLayerData* layer = w.paper().currentLayer();
  if (layer == nullptr || !layer->image) return;
  const TRect before = layer->imageRect();
  // The layer offset moves opposite to the image delta. Dragging 5 pixels right makes offsetX the
  // start offset minus 5. The 64-bit sum is clamped to the int32 range.
  layer->offsetX = static_cast<int32_t>(std::clamp<int64_t>(int64_t{w.toolState().tool.startOffset.X} - delta.X, INT32_MIN, INT32_MAX));
  layer->offsetY = static_cast<int32_t>(std::clamp<int64_t>(int64_t{w.toolState().tool.startOffset.Y} - delta.Y, INT32_MIN, INT32_MAX));
  TRect changed = layer->imageRect();
  // The union of the old and new image rectangles is repainted, so both the uncovered and the
  // newly covered areas redraw.
  unionRect(changed, before);
  repaintDocArea(w, changed);
}

void showOutlineAt(TDrawWindow& w, TPoint delta) {
  CMaskMngr* masks = w.paper().masks();
  if (masks == nullptr) return;
  // The outline origin moves with the delta, measured from antsStart taken at the start of the
  // move.
  masks->setAntsOrigin(clampDelta(int64_t{w.toolState().tool.antsStart.X} + delta.X, int64_t{w.toolState().tool.antsStart.Y} + delta.Y));
  w.invalidateView();
}

void retraceOutline(TDrawWindow& w) {
  CMaskMngr* masks = w.paper().masks();
  if (masks == nullptr) return;
  // Without a selection image there is no outline to show.
  (void)masks->traceAnts(SSize{w.paper().width(), w.paper().height()}, -1);
  // antsStart is read after the retrace, so previews are measured from the outline as the document
  // has it now.
  w.toolState().tool.antsStart = masks->getAntsOrigin();
}

void beginMove(TDrawWindow& w, int32_t kind) {
  if (movesLayer(kind)) {
    const CLayerData* layer = w.paper().currentLayer();
    // The offset is captured before any preview writes offsetX and offsetY. With no current layer
    // the start is (0, 0).
    w.toolState().tool.startOffset = layer != nullptr ? TPoint{layer->offsetX, layer->offsetY} : TPoint{};
  }
  if (movesOutline(kind)) retraceOutline(w);
}

void showMove(TDrawWindow& w, int32_t kind, TPoint delta) {
  if (movesLayer(kind)) showLayerAt(w, delta);
  if (movesOutline(kind)) showOutlineAt(w, delta);
  // Info mode 4 shows the delta as an offset.
  toolInfo(w, 4, toPointF(delta));
}

// Puts the previews back where the document has them.
void undoPreview(TDrawWindow& w, int32_t kind) {
  // A zero delta puts the layer back at its start offset.
  if (movesLayer(kind)) showLayerAt(w, TPoint{});
  if (movesOutline(kind)) {
    retraceOutline(w);
    w.invalidateView();
  }
}

// The whole move as one document operation.
bool applyMove(TDrawWindow& w, int32_t kind, TPoint delta) {
  // The previews are undone first, so the document operation starts from the unmoved state. A zero
  // delta then stops with false, and the window is not marked modified.
  undoPreview(w, kind);
  if (delta.X == 0 && delta.Y == 0) return false;
  TPaper& doc = w.paper();
  const int32_t index = doc.currentLayerIndex();
  bool ok = false;
  switch (kind) {
    case kLayerMove:
    case kKeyLayer:
      ok = runEdit(w, [&] { return CLayerOps(doc).offsetLayer(&w.flow(), index, delta, true); });
      break;
    case kSelectionMove:
    case kKeySelection:
      // A selection move returns at once. It redraws the view for the ants and shows no failure
      // message.
      ok = runEdit(w, [&] { return CMaskOps(doc).offsetMask(delta, true); });
      w.invalidateView();
      return ok;
    case kLayerAndSelection:
    case kKeyBoth:
      ok = runEdit(w, [&] { return CLayerOps(doc).offsetLayerGroup(&w.flow(), index, delta, -1, true); });
      break;
    default:
      return false;
  }
  // Only a failed layer move (kinds 0, 2, 6 and 8) tells the user in a message box.
  if (!ok) w.shared().host().showMessage(kResLayerMoveFailed);
  return ok;
}

// ---- the rubber band of the gradient and the crop box ----

void showOverlay(TDrawWindow& w) {
  w.toolState().inputState |= input::kOverlay;
  // Sets the overlay flag and has the host redraw everything, so the rubber band from the point
  // list appears.
  if (w.host() != nullptr) w.host()->updateAll();
}

void setLineOverlay(TDrawWindow& w) {
  // The gradient ends are kept in image coordinates and converted back to window points on every
  // update.
  w.toolState().tool.points.assign({toPointRounded(w.imageToClient(w.toolState().tool.first)), toPointRounded(w.imageToClient(w.toolState().tool.second))});
  w.toolState().tool.count = 2;
  w.toolState().tool.closed = false;
}

// The crop box from the anchor to a point, in image coordinates; the
// rubber band holds its four corners in window coordinates.
void cropCorners(TDrawWindow& w, TPoint p, uint32_t shift, TPointF& a, TPointF& b) {
  const float z = w.paper().view().zoomValue();
  a = w.clientToImage(toPointF(snapToViewGrid(w.toolState().anchor, z, false)));
  b = w.clientToImage(toPointF(snapToViewGrid(p, z, true)));
  // The anchor corner is snapped with a different grid flag than the pointer. Both corners are
  // rounded to whole image pixels, and the second is constrained from the first while the
  // constrain key is held.
  a = {std::round(a.X), std::round(a.Y)};
  b = constrainedCorner(a, {std::round(b.X), std::round(b.Y)}, constrainHeld(w, shift));
}

// Shift in the second shortcut mode, Alt in the first.
// The extension key (Shift in shortcut mode 1, Alt in mode 0): a crop may
// reach beyond the image, a gradient only sets its points.
bool extensionKeyHeld(TDrawWindow& w, uint32_t shift) {
  // The keys held now count as well as the shift bits passed in.
  shift |= w.keyState().shiftBits();
  return (shift & (w.shared().prefs.shortcutMode == 1 ? kShiftBit : kAltBit)) != 0;
}

void setCropOverlay(TDrawWindow& w, TPointF a, TPointF b) {
  // The corners run a, (b.X, a.Y), b, (a.X, b.Y), a closed loop that the band draws as a box.
  const TPointF corners[4] = {a, {b.X, a.Y}, b, {a.X, b.Y}};
  w.toolState().tool.points.clear();
  for (const TPointF& c : corners) w.toolState().tool.points.push_back(toPointRounded(w.imageToClient(c)));
  w.toolState().tool.count = 4;
  w.toolState().tool.closed = true;
}

// ---- the cursor-key mode ----

ToolId keyToolOf(int32_t kind) {
  // Kind 0 moves the layer, kind 1 the selection, and any other kind both.
  switch (kind) {
    case kLayerMove:
      return ToolId::LayerKeyMove;
    case kSelectionMove:
      return ToolId::SelectionKeyMove;
    default:
      return ToolId::LayerSelectionKeyMove;
  }
}

// Unit steps only; the callers multiply them by 10 while Shift is held.
bool arrowStep(int32_t key, TPoint& step) {
  switch (key) {
    case keys::kLeft:
      step = {-1, 0};
      return true;
    case keys::kUp:
      step = {0, -1};
      return true;
    case keys::kRight:
      step = {1, 0};
      return true;
    case keys::kDown:
      step = {0, 1};
      return true;
    default:
      return false;
  }
}

void status(TDrawWindow& w, uint32_t resId) {
  w.shared().host().showStatus(resId);
}

void finishKeyMode(TDrawWindow& w, bool apply) {
  if ((w.toolState().inputState & input::kKeyMoveMode) == 0) return;
  const int32_t kind = w.toolState().tool.keyKind;
  const TPoint offset = w.toolState().tool.keyOffset;
  // The mode bit is cleared before applying, so any nested call into finishKeyMode returns at its
  // first check.
  w.toolState().inputState &= static_cast<uint16_t>(~input::kKeyMoveMode);
  bool applied = false;
  // Only a non-zero offset with apply set becomes an operation. Otherwise the previews are put
  // back.
  if (apply && (offset.X != 0 || offset.Y != 0)) {
    applied = applyMove(w, kind, offset);
  } else {
    undoPreview(w, kind);
  }
  w.toolState().tool.keyKind = -1;
  w.toolState().tool.keyOffset = {};
  // endTool runs with kEndRunning set. The bit is cleared again afterwards only if it was not
  // already set by an outer caller.
  const bool endRunning = (w.toolState().inputState & input::kEndRunning) != 0;
  w.toolState().inputState |= input::kEndRunning;
  endTool(w, nullptr);
  if (!endRunning) w.toolState().inputState &= static_cast<uint16_t>(~input::kEndRunning);
  // The window is marked modified only when the move operation succeeded.
  if (applied) w.setModified(true);
  status(w, kResCursorKeyModeOff);
  w.shared().host().keyMoveModeChanged(w);
}

void enterKeyMode(TDrawWindow& w, int32_t kind, TPoint step) {
  w.toolState().anchor = {};
  w.toolState().currentPoint = {};
  // If the temporary key tool cannot be installed, no key mode starts and the flag stays clear.
  // startSelectionKeyMove reports this.
  if (!w.installTemporaryTool(keyToolOf(kind))) return;
  w.toolState().inputState |= input::kKeyMoveMode;
  // For example, a selection move (1) becomes kKeySelection (7).
  w.toolState().tool.keyKind = kind + kKeyLayer;
  beginMove(w, w.toolState().tool.keyKind);
  // The arrow press that enters the mode already counts as the first step, and its preview shows
  // at once.
  w.toolState().tool.keyOffset = step;
  showMove(w, w.toolState().tool.keyKind, step);
  status(w, kResCursorKeyModeOn);
  w.shared().host().keyMoveModeChanged(w);
}

// ---- the handlers ----

void dragToolDown(TDrawWindow& w, uint32_t, TPoint p) {
  const int32_t kind = dragKind(w);
  // The kind is stored for the drag and release handlers. -1 means the press started no drag.
  w.toolState().tool.kind = kind;
  switch (kind) {
    case kLayerMove:
      beginMove(w, kind);
      toolInfo(w, 4, {});
      break;
    case kSelectionMove:
    case kLayerAndSelection:
      beginMove(w, kind);
      w.toolState().anchor = snapToViewGrid(p, w.paper().view().zoomValue(), true);
      // The selection kinds count as moved from the press on, so a release away from the anchor
      // applies the move even with no drag event between.
      w.toolState().inputState |= input::kMoved;
      toolInfo(w, 4, {});
      break;
    case kGradient:
      w.toolState().tool.viewSin = w.paper().view().sinA();
      w.toolState().tool.viewCos = w.paper().view().cosA();
      // Both gradient ends start at the press point. count 1 marks a started line; the drag and
      // release handlers require it.
      w.toolState().tool.first = w.toolState().tool.second = w.clientToImage(toPointF(p));
      w.toolState().tool.count = 1;
      w.toolState().tool.points.assign(1, p);
      w.toolState().inputState |= input::kOverlay;
      toolInfo(w, 2, w.toolState().tool.first);
      break;
    case kCrop:
      // The crop box stays empty until the first drag event.
      w.toolState().tool.count = 0;
      w.toolState().tool.points.clear();
      w.toolState().inputState |= input::kOverlay;
      toolInfo(w, 2, w.clientToImage(toPointF(p)));
      break;
    case kKeyLayer:
    case kKeySelection:
    case kKeyBoth:
      // A press while a key-mode tool is current commits the pending key move.
      finishKeyMode(w, true);
      break;
    default:
      break;
  }
}

void dragToolDrag(TDrawWindow& w, uint32_t shift, TPoint p) {
  // A repeated point is skipped once the drag has moved. After an auto-scroll, the same window
  // point lies on a new image point, so it is handled.
  if (p == w.toolState().lastPoint && (w.toolState().inputState & input::kMoved) != 0 && !w.toolState().autoScrolled) return;
  switch (w.toolState().tool.kind) {
    case kLayerMove:
    case kSelectionMove:
    case kLayerAndSelection:
      showMove(w, w.toolState().tool.kind, imageDelta(w, p));
      w.toolState().inputState |= input::kMoved;
      break;
    case kGradient:
      if (w.toolState().tool.count < 1) break;
      w.toolState().tool.second = w.clientToImage(toPointF(p));
      // With the constrain key, the second end snaps to 15-degree steps around the first.
      if (constrainHeld(w, shift)) w.toolState().tool.second = snapTo15Degrees(w.toolState().tool.first, w.toolState().tool.second);
      setLineOverlay(w);
      showOverlay(w);
      // Info mode 3 shows the vector from the first end to the second.
      toolInfo(w, 3, {w.toolState().tool.second.X - w.toolState().tool.first.X, w.toolState().tool.second.Y - w.toolState().tool.first.Y});
      break;
    case kCrop: {
      TPointF a, b;
      cropCorners(w, p, shift, a, b);
      setCropOverlay(w, a, b);
      showOverlay(w);
      showPointerInfo(w, shift, p);
      // The crop size is shown as absolute width and height, whatever the drag direction.
      toolInfo(w, 3, {std::fabs(b.X - a.X), std::fabs(b.Y - a.Y)});
      break;
    }
    default:
      break;
  }
  w.toolState().lastPoint = p;
  // The auto-scroll timer is armed on each drag event while the preference is on and the window
  // has a host.
  if (w.shared().prefs.useAutoScroll && w.host() != nullptr) w.host()->setAutoScrollTimer(true);
}

void dragToolUp(TDrawWindow& w, uint32_t shift, TPoint p) {
  const int32_t kind = w.toolState().tool.kind;
  // No press kind (-1) and the key kinds 6 and 8 leave the release without effect.
  if (kind == kKeyLayer || kind == kKeyBoth || kind < 0) return;
  bool changed = false;
  // A release on the anchor point makes no operation; the move previews are only put back.
  if (p != w.toolState().anchor) {
    switch (kind) {
      case kLayerMove:
      case kSelectionMove:
      case kLayerAndSelection:
        if ((w.toolState().inputState & input::kMoved) != 0) {
          // The delta is taken again from the release point, not from the last drag event.
          changed = applyMove(w, kind, imageDelta(w, p));
        } else {
          undoPreview(w, kind);
        }
        break;
      case kGradient: {
        if (w.toolState().tool.count < 1) break;
        TPointF second = w.clientToImage(toPointF(p));
        if (constrainHeld(w, shift)) second = snapTo15Degrees(w.toolState().tool.first, second);
        TPaper& doc = w.paper();
        // The gradient options are applied to the document before the line fill.
        CGradientInUse(doc).applyGradientOptions();
        // With the extension key the line only sets the document's gradient
        // points (for the brushes that paint with it); the layer is not filled.
        const bool pointsOnly = extensionKeyHeld(w, shift);
        const bool done = runEdit(w, [&] {
          return CLayerFill(doc).fillLayerGradient(w.flow(), doc.currentLayerIndex(), w.toolState().tool.first, second,
                                                   pointsOnly, w.shared().toolStroke(), true);
        });
        // Setting only the points does not count as a change, so the window is not marked
        // modified.
        changed = done && !pointsOnly;
        break;
      }
      case kCrop: {
        TPointF a, b;
        cropCorners(w, p, shift, a, b);
        TRect r = rectOfCorners(a, b);
        TPaper& doc = w.paper();
        // The crop stays on the image unless the extension key is held; then
        // the box may reach beyond it and the canvas grows to the box.
        if (!extensionKeyHeld(w, shift) && !intersectRect(r, TRect{0, 0, doc.width(), doc.height()})) break;
        // A box that is empty after clipping, or of zero size, makes no crop.
        if (r.Right > r.Left && r.Bottom > r.Top) {
          changed = runEdit(w, [&] { return CImageTransform(doc).cropToRect(w.flow(), r, true); });
          // The cropped picture fits the window when the preference asks.
          if (changed) (void)w.autoFitAfterResize();
        }
        break;
      }
      default:
        break;
    }
  } else if (movesLayer(kind) || movesOutline(kind)) {
    undoPreview(w, kind);
  }
  if (changed) w.setModified(true);
  // Every release clears the moved and overlay flags and the drag kind, then redraws to remove the
  // band.
  w.toolState().inputState &= static_cast<uint16_t>(~(input::kMoved | input::kOverlay));
  w.toolState().tool.count = 0;
  w.toolState().tool.kind = -1;
  w.invalidateView();
}

void dragToolRightDown(TDrawWindow& w, uint32_t shift, TPoint p) {
  // A right press during key mode drops the pending move without applying it. Otherwise the shared
  // right-press pick handler runs.
  if ((w.toolState().inputState & input::kKeyMoveMode) != 0) {
    finishKeyMode(w, false);
    return;
  }
  rightDownPick(w, shift, p);
}

void cancelDrag(TDrawWindow& w) {
  // Only the three pointer move kinds have previews to restore; the gradient and crop just lose
  // their band.
  if (w.toolState().tool.kind >= kLayerMove && w.toolState().tool.kind <= kLayerAndSelection) undoPreview(w, w.toolState().tool.kind);
  w.toolState().tool.kind = -1;
  w.toolState().tool.count = 0;
  // The right button is released if it is held, else the left.
  w.releaseButton((w.toolState().inputState & input::kRightHeld) != 0 ? PointerButton::Right : PointerButton::Left, 0, nullptr);
  w.toolState().inputState &= static_cast<uint16_t>(~(input::kOverlay | input::kMoved));
  w.invalidateView();
}

void dragToolKey(TDrawWindow& w, int32_t key, uint32_t) {
  // While a button is held, only Escape acts, and it cancels the drag.
  if ((w.toolState().inputState & kHeldBits) != 0) {
    if (key == keys::kEscape) cancelDrag(w);
    return;
  }
  TPoint step{};
  if ((w.toolState().inputState & input::kKeyMoveMode) != 0) {
    if (arrowStep(key, step)) {
      // Shift makes each arrow press 10 pixels. The offset accumulates and is clamped: three right
      // presses with Shift give 30.
      const int32_t times = w.keyState().shift ? 10 : 1;
      w.toolState().tool.keyOffset = clampDelta(int64_t{w.toolState().tool.keyOffset.X} + int64_t{step.X} * times,
                                    int64_t{w.toolState().tool.keyOffset.Y} + int64_t{step.Y} * times);
      showMove(w, w.toolState().tool.keyKind, w.toolState().tool.keyOffset);
    } else if (key == keys::kEscape) {
      finishKeyMode(w, false);
    } else if (key == keys::kEnter || key == keys::kSpace) {
      finishKeyMode(w, true);
    }
    return;
  }
  const int32_t kind = dragKind(w);
  // Key mode starts only from the three move tools, and not while a temporary tool is installed.
  if (kind < kLayerMove || kind > kLayerAndSelection || (w.toolState().inputState & input::kTemporaryTool) != 0) return;
  if (!arrowStep(key, step)) return;
  if (w.keyState().shift) step = {step.X * 10, step.Y * 10};
  enterKeyMode(w, kind, step);
}

void dragToolOverlay(TDrawWindow&) {
  // The host draws the rubber band from the window's point list.
}

// Ending the tool during key mode commits the pending offset instead of the plain endTool.
void dragToolEnd(TDrawWindow& w, const TPoint* p) {
  if ((w.toolState().inputState & input::kKeyMoveMode) != 0) {
    finishKeyMode(w, true);
    return;
  }
  endTool(w, p);
}

}  // namespace

// Starts a selection key move from outside the drag tools. It refuses during key mode, with a
// temporary tool or for a non-arrow key. It answers whether the mode actually began.
bool startSelectionKeyMove(TDrawWindow& w, int32_t key) {
  TPoint step{};
  if ((w.toolState().inputState & (input::kTemporaryTool | input::kKeyMoveMode)) != 0 || !arrowStep(key, step)) return false;
  if (w.keyState().shift) step = {step.X * 10, step.Y * 10};
  enterKeyMode(w, kSelectionMove, step);
  return (w.toolState().inputState & input::kKeyMoveMode) != 0;
}

// Commits a running key move; false when none runs.
bool endKeyMove(TDrawWindow& w) {
  if ((w.toolState().inputState & input::kKeyMoveMode) == 0) return false;
  finishKeyMode(w, true);
  return true;
}

// The drag tools' handler table. Slots left null have no handler of this tool, and the rest are
// filled by shared tool handlers.
extern const SToolHandlers kDragToolHandlers{dragToolDown,      dragToolDrag, dragToolUp, toolDoubleClick,
                                             dragToolRightDown, nullptr,      nullptr,    nullptr,
                                             showPointerInfo,   dragToolKey,  dragToolOverlay, nullptr,
                                             dragToolEnd};

}  // namespace pg
