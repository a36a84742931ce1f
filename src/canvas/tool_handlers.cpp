// The handler tables of the tool classes and the short tools: brush, zoom,
// eyedropper, hand (scroll, view rotation, brush-size drag) and the seed
// tools and the text tools, which open the text window. The drag and shape
// classes have their own files.
#include "canvas/tool_handlers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "brush/stroke_settings.h"
#include "canvas/canvas_host.h"
#include "canvas/draw_window.h"
#include "canvas/tool_brush.h"
#include "core/block_image.h"
#include "core/lookup_mask.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/picture_reader.h"

namespace pg {

namespace {

// The brush sizes the size drag moves between.
constexpr float kMinBrushSize = 0.1f;
// These limits apply when no tool window supplies its own range: handDown uses them for the stroke
// settings' width and for a brush that reports none.
constexpr float kMaxBrushSize = 200.0f;

// ---- brush ----

void brushDown(TDrawWindow& w, uint32_t, TPoint p) {
  // The press opens a stroke at the pressed point with a pressure of 1.0; brushDrag adds to it and
  // brushUp ends it.
  w.strokePoint(w.shared().toolStroke(), false, static_cast<float>(p.X), static_cast<float>(p.Y), 1.0f);
}

void brushDrag(TDrawWindow& w, uint32_t shift, TPoint p) {
  showPointerInfo(w, shift, p);
  // Pointer info is still shown while points are suppressed; only the stroke point is skipped.
  if (w.toolState().mousePointSuppression != 0) return;
  w.strokePoint(w.shared().toolStroke(), false, static_cast<float>(p.X), static_cast<float>(p.Y), 1.0f);
  // The auto-scroll timer is re-armed on each drag point; endTool switches it off again.
  if (w.shared().prefs.useAutoScroll && w.host() != nullptr) w.host()->setAutoScrollTimer(true);
}

void brushUp(TDrawWindow& w, uint32_t, TPoint p) {
  w.strokeEnd(w.shared().toolStroke(), false, static_cast<float>(p.X), static_cast<float>(p.Y));
}

// ---- zoom ----

void zoomClick(TDrawWindow& w, uint32_t shift, TPoint p) {
  // ZoomOut zooms out and every other zoom tool zooms in. The right button flips this, and so does
  // the modifier (Alt in shortcut mode 0, Ctrl otherwise), except for a temporary tool. Example:
  // ZoomOut with a right click gives in = true, and adding Alt in mode 0 makes it false again.
  bool in = w.shared().currentTool() != ToolId::ZoomOut;
  if ((shift & kRightBit) != 0) in = !in;
  if ((w.toolState().inputState & input::kTemporaryTool) == 0) {
    const SKeyState& k = w.keyState();
    if (w.shared().prefs.shortcutMode == 0 ? k.alt : k.ctrl) in = !in;
  }
  w.zoomAt(p, in);
}

// ---- eyedropper ----

void eyedropperDown(TDrawWindow& w, uint32_t shift, TPoint p) { pickColour(w, p, shift); }

// ---- hand ----

int32_t handKind(TDrawWindow& w) {
  int32_t kind = 0;
  // Any tool that handKindOf rejects counts as kind 0.
  return handKindOf(w.shared().currentTool(), kind) ? kind : 0;
}

void handDown(TDrawWindow& w, uint32_t, TPoint p) {
  // The kind is fixed at the press; handDrag, handUp and handKey read the stored value rather than
  // the current tool.
  w.toolState().handKind = handKind(w);
  switch (w.toolState().handKind) {
    case 0:
    case 1:
      // Both rotating kinds record the view angle at the press. The drag adds its angle to it, and
      // Escape restores it.
      w.toolState().startAngle = w.paper().view().angleRad();
      break;
    case 2: {
      // The active brush's own size and limits; without a tool window the
      // stroke settings' width within the plain limits.
      SBrushSizeRange r{w.shared().toolStroke().WIDTH, kMinBrushSize, kMaxBrushSize};
      // If the tool window has no brush, r is rebuilt from the stroke width, so nothing the
      // refused call may have written to it is kept.
      if (w.shared().toolBrush != nullptr && !w.shared().toolBrush->sizeRange(r))
        r = SBrushSizeRange{w.shared().toolStroke().WIDTH, kMinBrushSize, kMaxBrushSize};
      // The negated test also catches NaN: a largest below the smallest, or NaN, collapses the
      // range to the smallest size.
      if (!(r.largest >= r.smallest)) r.largest = r.smallest;
      // A span that is not positive becomes the range width. With 0.1..200 that is 199.9, so a
      // 199.9-pixel drag moves the size by 100.
      if (!(r.span > 0.0f)) r.span = r.largest - r.smallest;
      if (!(r.span > 0.0f)) r.span = 1.0f;  // a range of one size: the drag keeps it
      // The range is read once per press, and every drag step measures from it.
      w.toolState().sizeRange = r;
      break;
    }
    default:
      break;
  }
  // startPoint anchors the size drag's horizontal offset; lastPoint gives the scroll's per-step
  // deltas.
  w.toolState().startPoint = p;
  w.toolState().lastPoint = p;
}

void rotateByDrag(TDrawWindow& w, TPoint p) {
  const SSize c = w.clientSize();
  const double cx = c.W / 2, cy = c.H / 2;
  const double ax = w.toolState().anchor.X - cx, ay = w.toolState().anchor.Y - cy;
  const double px = p.X - cx, py = p.Y - cy;
  // atan2(cross, dot) is the signed angle from the anchor's vector to the pointer's, both taken
  // from the client centre. Example: anchor (cx+10, cy) and pointer (cx, cy+10) give atan2(100, 0)
  // = pi/2, negated to -pi/2, so the view is at the start angle minus 90 degrees.
  const double angle = -std::atan2(ax * py - ay * px, ax * px + ay * py);
  const double degrees = (w.toolState().startAngle + angle) * 180.0 / std::numbers::pi;
  // The first argument is true only on the drag's first rotation step, before kMoved is set.
  w.setViewRotation((w.toolState().inputState & input::kMoved) == 0, static_cast<float>(degrees));
  // kMoved tells handUp that the drag rotated, so the rotation is kept rather than reset.
  w.toolState().inputState |= input::kMoved;
  w.toolState().lastPoint = p;
}

void handDrag(TDrawWindow& w, uint32_t shift, TPoint p) {
  // The right button counts whether it is held in the input state or flagged in this event.
  const bool right = (w.toolState().inputState & input::kRightHeld) != 0 || (shift & kRightBit) != 0;
  switch (w.toolState().handKind) {
    case 0:
      if (right) {
        rotateByDrag(w, p);
      } else {
        // The deltas are taken in 64 bits so that extreme coordinates cannot overflow, then
        // clamped to half the int range before scrolling.
        const int64_t dx = int64_t{p.X} - w.toolState().lastPoint.X, dy = int64_t{p.Y} - w.toolState().lastPoint.Y;
        w.toolState().lastPoint = p;
        w.scrollBy(static_cast<int32_t>(std::clamp<int64_t>(dx, INT32_MIN / 2, INT32_MAX / 2)),
                   static_cast<int32_t>(std::clamp<int64_t>(dy, INT32_MIN / 2, INT32_MAX / 2)));
      }
      break;
    case 1:
      rotateByDrag(w, p);
      break;
    case 2: {
      // The size depends on the offset from the press, not on the last step, so returning to the
      // press column restores the starting size.
      if (p.X == w.toolState().startPoint.X) break;
      const SBrushSizeRange& r = w.toolState().sizeRange;
      // Example: size 10, span 199.9 and a pointer 40 px right of the press give 10 + 4000/199.9,
      // about 30.01, which is then clamped to the range.
      const double size = r.size +
                          (static_cast<double>(p.X) - w.toolState().startPoint.X) * 100.0 / static_cast<double>(r.span);
      const auto sized = static_cast<float>(std::clamp<double>(size, r.smallest, r.largest));
      // The tool window takes the size, shows it and hands it to the next
      // stroke; without one the stroke settings take it directly.
      if (w.shared().toolBrush != nullptr)
        w.shared().toolBrush->setSize(sized);
      else
        w.shared().toolStroke().setWidth(sized);
      w.toolState().inputState |= input::kMoved;
      break;
    }
    default:
      break;
  }
}

void handUp(TDrawWindow& w, uint32_t shift, TPoint) {
  // A rotating press released without movement, such as a plain click, resets the view rotation.
  const bool rotation = w.toolState().handKind == 1 || (w.toolState().handKind == 0 && (shift & kRightBit) != 0);
  if (rotation && (w.toolState().inputState & input::kMoved) == 0) w.resetViewRotation();
}

void handKey(TDrawWindow& w, int32_t key, uint32_t) {
  // Only Escape acts, and only while a button is held.
  if ((w.toolState().inputState & (input::kLeftHeld | input::kRightHeld | input::kMiddleHeld)) == 0 || key != keys::kEscape) return;
  const bool rotating = w.toolState().handKind == 1 || (w.toolState().handKind == 0 && (w.toolState().inputState & input::kRightHeld) != 0);
  if (rotating && w.toolState().startAngle != w.paper().view().angleRad()) {
    // A start angle of exactly 0 resets the rotation; any other angle is set back in degrees.
    if (w.toolState().startAngle == 0.0f) {
      w.resetViewRotation();
    } else {
      w.setViewRotation(false, static_cast<float>(w.toolState().startAngle * 180.0 / std::numbers::pi));
    }
  }
  // The held button is released, and kMoved is cleared so that the cancelled drag does not count
  // as a move.
  w.releaseButton((w.toolState().inputState & input::kRightHeld) != 0 ? PointerButton::Right : PointerButton::Left, 0, nullptr);
  w.toolState().inputState &= static_cast<uint16_t>(~input::kMoved);
}

// ---- seed tools ----

void seedDown(TDrawWindow& w, uint32_t shift, TPoint p) {
  TPaper& doc = w.paper();
  const CLayerData* layer = doc.currentLayer();
  int32_t kind = 0;
  // Nothing happens without a current layer, a seed tool kind or a seed-fill callback.
  if (layer == nullptr || !seedKindOf(w.shared().currentTool(), kind) || !w.shared().seedFill) return;
  const TPoint at = w.clientToImageRounded(p);
  // Only on the current layer's image.
  const int64_t lx = int64_t{at.X} + layer->offsetX, ly = int64_t{at.Y} + layer->offsetY;
  if (lx < 0 || ly < 0 || lx >= layer->imageWidth() || ly >= layer->imageHeight()) return;
  if (!w.canEdit(true, false, true)) return;
  SSeedFillRequest request;
  request.kind = kind;
  request.layer = doc.currentLayerIndex();
  request.at = at;
  // The auto-select kind uses the wand settings; every other seed kind uses the fill settings.
  request.settings = kind == kSeedAutoSelect ? w.shared().prefs.wandSeed : w.shared().prefs.fillSeed;
  request.colour = w.shared().mainColor();
  request.shift = shift;
  request.shortcutMode = w.shared().prefs.shortcutMode;
  // The document is marked modified only when the callback reports that it changed something.
  if (w.shared().seedFill(doc, w.flow(), request)) {
    w.setModified(true);
    w.toolState().inputState |= input::kMoved;
  }
}

void seedHover(TDrawWindow& w, uint32_t shift, TPoint p) {
  showPointerInfo(w, shift, p);
  // Only the auto-select tool updates its cursor on hover.
  if (w.shared().currentTool() == ToolId::AutoSelect) w.updateCursor(p);
}

// ---- text ----

void textDown(TDrawWindow& w, uint32_t, TPoint p) {
  CCanvasShared& s = w.shared();
  // Only the text-class tools open the window, and only when the host provides one; TextSelect
  // runs it in select mode.
  if (toolClassOf(s.currentTool()) != ToolClass::Text || !s.host().hasTextTool()) return;
  s.host().runTextTool(w, w.clientToImageRounded(p), s.currentTool() == ToolId::TextSelect);
  // The modal window took the button's release: the press ends here.
  w.releaseButton(PointerButton::Left, 0, nullptr);
}

// ---- the tables ----

constexpr SToolHandlers kNullTable{};

constexpr SToolHandlers kBrushTable{brushDown,    brushDrag, brushUp, toolDoubleClick, rightDownPick,
                                    nullptr,      nullptr,   nullptr, showPointerInfo, nullptr,
                                    nullptr,      nullptr,   endTool};
constexpr SToolHandlers kZoomTable{zoomClick, nullptr, nullptr, toolDoubleClick, zoomClick, nullptr, nullptr,
                                   nullptr,   showPointerInfo, nullptr, nullptr, nullptr, endTool};
constexpr SToolHandlers kEyedropperTable{eyedropperDown, nullptr, nullptr, toolDoubleClick, eyedropperDown,
                                         nullptr,        nullptr, nullptr, showPointerInfo, nullptr,
                                         nullptr,        nullptr, endTool};
// The hand table repeats its press, drag and release handlers in the right-button slots, so both
// buttons drive it; handDrag tells them apart through kRightHeld.
constexpr SToolHandlers kHandTable{handDown, handDrag, handUp, toolDoubleClick, handDown, handDrag, handUp,
                                   nullptr,  showPointerInfo, handKey, nullptr, nullptr, endTool};
constexpr SToolHandlers kTextTable{textDown, nullptr, nullptr, toolDoubleClick, rightDownPick, nullptr, nullptr,
                                   nullptr,  showPointerInfo, nullptr, nullptr, nullptr, endTool};
constexpr SToolHandlers kSeedTable{seedDown, nullptr, nullptr, toolDoubleClick, rightDownPick, nullptr, nullptr,
                                   nullptr,  seedHover, nullptr, nullptr, nullptr, endTool};

// Per class 0..9.
constexpr const SToolHandlers* kTables[kToolClassCount] = {
    &kBrushTable,      &kZoomTable,           &kEyedropperTable,     &kHandTable, &kSeedTable,
    &kDragToolHandlers, &kBrushShapeHandlers, &kFillShapeHandlers, &kSelectShapeHandlers, &kTextTable,
};

}  // namespace

const SToolHandlers& nullToolHandlers() { return kNullTable; }

const SToolHandlers& toolHandlersOf(ToolClass cls) {
  // The masked index is bounds-checked, so any unknown class gets the empty table instead of
  // reading past kTables.
  const uint32_t i = byteOf(cls) & kByteLookupMask;
  if (i >= static_cast<uint32_t>(kToolClassCount)) return kNullTable;
  return *kTables[i];
}

// ---- shared handlers ----

void toolDoubleClick(TDrawWindow& w, uint32_t, TPoint) {
  (void)w.shared().host().grabberDoubleClick();  // nothing else to do on a double click
}

void rightDownPick(TDrawWindow& w, uint32_t shift, TPoint p) {
  // Right-button picking happens only when the preference is on.
  if (!w.shared().prefs.useRBtnColPicker) return;
  // Without Shift into the main colour (as a left click), with it into the second.
  const uint32_t target = (shift & kShiftBit) != 0 ? kRightBit : kLeftBit;
  // The button bits are replaced by the target. Example: a right press with Shift sets kRightBit,
  // so the second colour is picked.
  pickColour(w, p, (shift & ~(kLeftBit | kRightBit)) | target);
}

// Only the listed pointer bits survive while the scope lives; the destructor restores the full
// saved state.
CToolEditScope::CToolEditScope(TDrawWindow& w) : w_(w), kept_(w.toolState().inputState) {
  w.toolState().inputState &= static_cast<uint16_t>(input::kLeftHeld | input::kRightHeld | input::kMiddleHeld | input::kPressed |
                                        input::kMoved | input::kIgnorePointer | input::kAnchorLocked);
}

CToolEditScope::~CToolEditScope() { w_.toolState().inputState = kept_; }

void toolInfo(TDrawWindow& w, int32_t mode, TPointF value) {
  w.shared().host().toolInfo(mode, value);
}

void repaintDocArea(TDrawWindow& w, const TRect& docRect) {
  TPaper& doc = w.paper();
  TRect r = docRect;
  // A rectangle that misses the document entirely composes and repaints nothing.
  if (!intersectRect(r, TRect{0, 0, doc.width(), doc.height()})) return;
  // The document is recomposed before the repaint, so the view shows the updated pixels.
  CDocCompose(doc).composeRect(SRectXYWH{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top}, true);
  w.repaintImageRect(r);
}

bool constrainHeld(TDrawWindow& w, uint32_t shift) {
  shift |= w.keyState().shiftBits();
  // Shift always constrains; Ctrl also constrains in a non-zero shortcut mode. The live key state
  // is merged into the event bits.
  return (shift & kShiftBit) != 0 || (w.shared().prefs.shortcutMode != 0 && (shift & kCtrlBit) != 0);
}

void showPointerInfo(TDrawWindow& w, uint32_t, TPoint p) {
  // Nothing is shown or stored until the document is ready.
  if (!w.paper().isReady()) return;
  w.toolState().pointerPos = p;
  w.shared().host().pointerInfo(w, w.clientToImageRounded(p));
}

void endTool(TDrawWindow& w, const TPoint* p) {
  const SToolHandlers& h = w.handlers();
  // Only one held button ends, checked left, then right, then middle. The middle button goes
  // through the left release, and release handlers run only when a point is given.
  if ((w.toolState().inputState & input::kLeftHeld) != 0) {
    if (p != nullptr && h.leftUp != nullptr) h.leftUp(w, kLeftBit, *p);
    w.toolState().inputState &= static_cast<uint16_t>(~input::kLeftHeld);
  } else if ((w.toolState().inputState & input::kRightHeld) != 0) {
    if (p != nullptr && h.rightUp != nullptr) h.rightUp(w, kRightBit, *p);
    w.toolState().inputState &= static_cast<uint16_t>(~input::kRightHeld);
  } else if ((w.toolState().inputState & input::kMiddleHeld) != 0) {
    if (p != nullptr && h.leftUp != nullptr) h.leftUp(w, kLeftBit, *p);
    w.toolState().inputState &= static_cast<uint16_t>(~input::kMiddleHeld);
  }
  // A stroke the press left open (no point to end it at) ends where it was.
  w.finishOpenStroke();
  w.removeTemporaryTool();
  // The overlay flag is read before the flags are cleared, so its view can still be invalidated.
  const bool overlay = (w.toolState().inputState & input::kOverlay) != 0;
  w.toolState().inputState &= static_cast<uint16_t>(~(input::kPressed | input::kMoved | input::kIgnorePointer |
                                          input::kAnchorLocked | input::kOverlay));
  if (w.host() != nullptr) w.host()->setAutoScrollTimer(false);
  if (overlay) w.invalidateView();
  w.updateCursor(p != nullptr ? *p : w.pointerPosition());
}

void pickColour(TDrawWindow& w, TPoint p, uint32_t shift) {
  // No colour is picked while a stroke is open.
  if (w.isStrokeOpen()) return;
  const TPaper& doc = w.paper();
  const TPoint at = w.clientToImageRounded(p);
  uint32_t pixel = 0;
  // Ctrl samples the current layer's image with clamped coordinates; otherwise the composed
  // picture is sampled, and points outside it are ignored.
  if ((shift & kCtrlBit) != 0) {
    const CLayerData* layer = doc.currentLayer();
    if (layer == nullptr || !layer->image) return;
    const int64_t lx = int64_t{at.X} + layer->offsetX, ly = int64_t{at.Y} + layer->offsetY;
    pixel = layer->image->getPixelClamped(static_cast<int32_t>(std::clamp<int64_t>(lx, INT32_MIN, INT32_MAX)),
                                          static_cast<int32_t>(std::clamp<int64_t>(ly, INT32_MIN, INT32_MAX)));
  } else {
    const CPictureReader picture(doc);
    if (!picture.ready() || at.X < 0 || at.Y < 0 || at.X >= picture.size().W || at.Y >= picture.size().H) return;
    pixel = picture.pixel(at.X, at.Y);
  }
  // Alpha is dropped and only RGB is kept.
  pixel &= 0x00FFFFFFu;
  CCanvasShared& s = w.shared();
  // The colour setters run only when the colour actually changes.
  if ((shift & kRightBit) != 0) {
    if (s.secondColor() != pixel) s.setSecondColor(pixel);
  } else if (s.mainColor() != pixel) {
    s.setMainColor(pixel);
  }
}

}  // namespace pg
