/*
 * Draws a nib ellipse with draggable handles over a preview that the owner paints, and edits the
 * two number labels below it in place. The values live in state_. geometry_ is derived from the
 * face size, the flattening and the rotation, and layout_ is derived from the font. Model
 * callbacks, setValues and drags all go through applied(), which recomputes geometry_, reports
 * OnChange, asks for a new preview through OnPreview, and marks the face stale. The face itself is
 * redrawn only when face() is read at paint time. A label edit borrows the shared capture edit: it
 * is opened on a press, and endLabelEdit, set as OnExit, keeps the typed value or puts back
 * saved_.
 */
#include "ui/qt/nib_editor_widget.h"

#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "core/assign_changed.h"
#include "platform/res_ids.h"
#include "ui/appearance_manager.h"
#include "ui/qt/graphic_image.h"
#include "ui/qt/num_fields.h"
#include "ui/qt/res_text.h"
#include "ui/ui_colour.h"

namespace pg {

namespace {

// Parts with no hint give 0, which hintText turns into an empty tooltip.
uint32_t hintIdOf(uint8_t part) {
  switch (part) {
    case npPreview: return kResHintNibReset;
    case npMaxRadius: return kResHintNibMaxRadius;
    case npImageScale: return kResHintNibImageScale;
    case npMinRadius: return kResHintNibMinRadius;
    case npShape: return kResHintNibFlatAngle;
    case npNibList: return kResHintNibList;
    case npDisplay: return kResHintNibDisplay;
    case npFlatLabel: return kResHintNibFlattening;
    case npAngleLabel: return kResHintNibAngle;
    default: return 0;
  }
}

// "title|text" as two lines (an empty title gives the text alone).
QString hintText(uint8_t part) {
  // For example "Reset|Double-click" gives "Reset\nDouble-click", "|Double-click" gives
  // "Double-click", and text with no bar is returned unchanged.
  const uint32_t id = hintIdOf(part);
  if (id == 0) return {};
  QString s = resText(id);
  const int bar = s.indexOf('|');
  if (bar < 0) return s;
  const QString title = s.left(bar);
  return title.isEmpty() ? s.mid(bar + 1) : title + '\n' + s.mid(bar + 1);
}

// TRect's Right and Bottom are exclusive edges, so {10, 20, 40, 35} becomes QRect(10, 20, 30, 15).
QRect qrect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Geometry is in preview coordinates and the preview is blended at (2, 2) on the face, so points
// are moved by the same offset before drawing; mouseMoveEvent subtracts it back.
TPointF shifted(TPointF p) { return {p.X + 2.0f, p.Y + 2.0f}; }

}  // namespace

// The preview starts at 1x1 until relayout gives it its real size. Both model callbacks are set
// before relayout so that they already route through modelChanged.
TAspectRotation::TAspectRotation(QWidget* parent)
    : QWidget(parent),
      face_(kNibEditorWidth, kNibEditorHeight, uiSysColors().btnFace),
      preview_(1, 1, uiOpaqueWhite) {
  // Tracking lets the cursor and tooltip follow the pointer with no button held.
  setMouseTracking(true);
  // Writes made through the label edit's associate model reach the face this way as well.
  state_.Flattening.onChange = [this](TNumMngr&) { modelChanged(); };
  state_.Rotation.onChange = [this](TNumMngr&) { modelChanged(); };
  resize(kNibEditorWidth, kNibEditorHeight);
  relayout();
}

// The callbacks capture this, so they are cleared first. OnExit is cleared before endCapture so
// that closing an open label edit cannot call endLabelEdit on this object.
TAspectRotation::~TAspectRotation() {
  state_.Flattening.onChange = nullptr;
  state_.Rotation.onChange = nullptr;
  if (editing_ != npNone) {
    TCaptureNumEdit& ed = sharedCaptureNumEdit();
    ed.capture.OnExit = nullptr;
    ed.capture.endCapture();
    ed.setAssociate(nullptr);
    parkCaptureEdit(ed);
  }
}

// ---- values --------------------------------------------------------------------------

void TAspectRotation::applied(bool fire) {
  // Geometry is recomputed before any callback, so OnChange and OnPreview handlers read the new
  // ellipse.
  geometry_ = nibGeometry(face_.width(), face_.height(), state_.flattening(), state_.rotation());
  // When fire is false nothing is reported, but the face is still redrawn.
  if (fire) {
    if (OnChange) OnChange();
    firePreview();
  }
  render();
}

void TAspectRotation::firePreview() {
  // Cleared first so the owner draws onto a blank picture.
  preview_.clear();
  if (OnPreview) OnPreview();
}

void TAspectRotation::redrawPreview() {
  firePreview();
  render();
}

void TAspectRotation::modelChanged() {
  // Setting the rotation below calls onChange again, which re-enters here; the flag turns that
  // inner call into a no-op, so applied runs once.
  if (inModelChange_) return;
  inModelChange_ = true;
  // The rotation model keeps 180 where every other path stores -180.
  const float r = nibNormalizeRotation(state_.rotation());
  // Written only when normalisation changed the value, which avoids a needless model write.
  if (r != state_.rotation()) state_.Rotation.setValue(r);
  inModelChange_ = false;
  applied(true);
}

void TAspectRotation::setValues(bool flagA, float valueB, float valueA, float rotation, float flattening,
                                float minRadius, float maxRadius) {
  // Raising the guard keeps the model writes inside state_.setValues from calling modelChanged;
  // applied then runs once, with state_'s own verdict on whether anything changed.
  inModelChange_ = true;
  const bool fire = state_.setValues(flagA, valueB, valueA, rotation, flattening, minRadius, maxRadius);
  inModelChange_ = false;
  applied(fire);
}

// OnChange is reported without a change check, and no new preview is requested; an owner that
// needs one calls redrawPreview.
void TAspectRotation::setSample(bool inUse, int32_t width, int32_t height, float scalePercent) {
  state_.setSample(inUse, width, height, scalePercent);
  if (OnChange) OnChange();
  render();
}

void TAspectRotation::setImageScale(float percent) {
  // An unchanged scale (setImageScale returns false) reports nothing and does not redraw.
  if (!state_.setImageScale(percent)) return;
  if (OnChange) OnChange();
  firePreview();
  render();
}

// Every other value is passed back as it stands, so only the rotation can differ.
void TAspectRotation::setRotation(float v) {
  setValues(state_.flagA(), state_.valueB(), state_.valueA(), v, state_.flattening(), state_.minRadius(),
            state_.maxRadius());
}

void TAspectRotation::setFlatteningAndRotation(float flattening, float rotation) {
  setValues(state_.flagA(), state_.valueB(), state_.valueA(), rotation, flattening, state_.minRadius(),
            state_.maxRadius());
}

void TAspectRotation::setOption1(bool on) {
  if (state_.handlesEnabled == on) return;
  state_.handlesEnabled = on;
  render();
}

void TAspectRotation::setOption2(bool on) {
  if (state_.rightButtonVisible == on) return;
  state_.rightButtonVisible = on;
  render();
}

void TAspectRotation::setDisplayToggle(bool on) {
  if (state_.displayToggle == on) return;
  state_.displayToggle = on;
  firePreview();
  render();
}

void TAspectRotation::setZoom(float z) {
  // NaN and infinite zooms are ignored. The zoom only affects the owner's preview, so the preview
  // is asked for again.
  if (z == zoom_ || !std::isfinite(z)) return;
  zoom_ = z;
  firePreview();
  render();
}

// ---- layout and face -------------------------------------------------------------------

void TAspectRotation::relayout() {
  // The minimum of 20x30 keeps the preview's size positive: it is inset 2 px on each side and
  // leaves 19 px at the bottom, so 20x30 gives a 16x11 preview.
  const int32_t w = std::max(width(), 20);
  const int32_t h = std::max(height(), 30);
  face_.setBackground(uiSysColors().btnFace);
  // If either graphic cannot take the size, the layout and geometry keep their old values.
  if (!face_.setSize(w, h)) return;
  preview_.setBackground(uiOpaqueWhite);
  if (!preview_.setSize(std::max(w - 4, 1), std::max(h - 19, 1))) return;
  const QFontMetrics fm(font());
  // Each label is made wide enough for its widest value ("999%" or "-999d" with the current
  // suffixes) and at most 14 px tall.
  const int32_t flatSuffix = fm.horizontalAdvance(flatSuffix_);
  const int32_t angleSuffix = fm.horizontalAdvance(angleSuffix_);
  layout_ = nibEditorLayout(w, h, fm.horizontalAdvance(QStringLiteral("999")) + flatSuffix,
                            fm.horizontalAdvance(QStringLiteral("-999")) + angleSuffix, std::min(fm.height(), 14),
                            flatSuffix);
  geometry_ = nibGeometry(w, h, state_.flattening(), state_.rotation());
  firePreview();
  render();
}

void TAspectRotation::render() {
  // Setting the flag and calling update() costs little, so many changes in a row lead to a single
  // drawFace at the next paint.
  faceStale_ = true;
  update();
}

const TMemoryGraphic& TAspectRotation::face() const {
  if (faceStale_) drawFace();
  return face_;
}

void TAspectRotation::drawFace() const {
  // The flag is cleared first, so a face too small to draw is not retried at every read.
  faceStale_ = false;
  const TUiSysColors& c = uiSysColors();
  const int32_t w = face_.width(), h = face_.height();
  if (w < 1) return;
  const TChannelOp cp = copyChannel;
  face_.clear();
  // The order is a grey frame, then the window fill, then a 15 px button-face strip along the
  // bottom for the labels and corner buttons.
  face_.frameRect({0, 0, w, h}, 1, c.grayText, cp, cp);
  face_.fillRect({1, 1, w - 1, h - 1}, c.window, cp, cp);
  face_.fillRect({1, h - 15, w - 1, h - 1}, c.btnFace, cp, cp);
  // Labels are drawn in grey text while handlesEnabled is off.
  const TUiColor text = state_.handlesEnabled ? c.windowText : c.grayText;
  const struct {
    TRect r;
    float v;
    const QString& suffix;
  } labels[] = {{layout_.flatLabel, state_.flattening(), flatSuffix_},
                {layout_.angleLabel, state_.rotation(), angleSuffix_}};
  for (const auto& l : labels) {
    TRect r = l.r;
    r.Right = std::min(r.Right, w - 1);
    r.Bottom = std::min(r.Bottom, h - 1);
    // Each label is rendered into its own strip, clipped inside the frame and at least 1x1.
    // copyPixels then replaces the face's pixels there rather than blending over them.
    TMemoryGraphic strip(std::max(r.Right - r.Left, 1), std::max(r.Bottom - r.Top, 1), c.btnFace);
    TRect sr{0, 0, strip.width(), strip.height()};
    // A label that cannot be drawn leaves the strip blank.
    (void)drawText(strip, QString::asprintf("%1.0f", static_cast<double>(l.v)) + l.suffix, sr, font(), text,
                   dtRight | dtVCenter | dtSingleLine);
    face_.copyPixels(r.Left, r.Top, strip.width(), strip.height(), strip.pixels(), 0, 0, strip.width(),
                     strip.height());
  }
  if (preview_.isValid())
    face_.blendFrom(2, 2, preview_.width(), preview_.height(), preview_, 0, 0, lerpChannel, keepChannel);
  // The ellipse, the spoke and the handles appear only while the pointer is over the widget or a
  // drag is running.
  if (hovered_ || drag_ != npNone) {
    std::array<TPointF, kNibEllipsePoints> pts{};
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = shifted(geometry_.outer[i]);
    // The low three bytes of the highlight colour are kept and the top byte is set to 0x80.
    const TUiColor outline = (c.highlight & 0x00FFFFFFu) | 0x80000000u;
    face_.drawPolylineAA(pts.data(), pts.size(), outline, lerpChannel, keepChannel);
    // The spoke joins the inner point to outer point 0, which is also a handle.
    face_.drawLineAA(shifted(geometry_.inner), pts[0], outline, lerpChannel, keepChannel);
    auto handle = [&](TPointF p) {
      face_.fillDiscF(p, c.highlight, 2.25f, lerpChannel, keepChannel);
      face_.fillDiscF(p, c.highlightText, 1.25f, lerpChannel, keepChannel);
    };
    // Outer point 0 and the inner point always get a handle; outer point 8 gets one only when
    // handlesEnabled is set.
    handle(pts[0]);
    handle(shifted(geometry_.inner));
    if (state_.handlesEnabled) handle(pts[8]);
  }
  // With no appearance manager, no corner glyphs are drawn. The nib-list triangle is drawn only
  // when the right button is visible.
  if (const TAppearanceManager* am = appearanceManager()) {
    auto glyph = [&](const TRect& r, uint8_t kind, uint8_t st) {
      const TMemoryGraphic& g = am->glyph(kind, st);
      if (g.isValid()) face_.blendFrom(r.Left, r.Top, g.width(), g.height(), g, 0, 0, lerpChannel, keepChannel);
    };
    if (state_.rightButtonVisible) glyph(layout_.rightButton, dgTriangleDown, state_.rightButtonState());
    glyph(layout_.leftButton, dgLeftRight, state_.leftButtonState());
  }
}

void TAspectRotation::paintEvent(QPaintEvent*) { blitFace(*this, face()); }

void TAspectRotation::resizeEvent(QResizeEvent*) { relayout(); }

void TAspectRotation::changeEvent(QEvent* e) {
  // A font change alters the label widths, so both events rebuild the layout, the preview and the
  // face.
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) relayout();
  QWidget::changeEvent(e);
}

// ---- pointer -----------------------------------------------------------------------

uint8_t TAspectRotation::partAt(QPoint p) const {
  // A disabled widget reports no part, so hover, press and double-click all find nothing.
  if (!isEnabled()) return npNone;
  return state_.hitPart(layout_, geometry_, p.x(), p.y());
}

void TAspectRotation::setHoverPart(uint8_t part) {
  // Only the two corner buttons have hover looks, so the face is redrawn only when one of those
  // flags flips.
  const bool right = part == npNibList, left = part == npDisplay;
  const bool redraw = right != state_.hoveredRight || left != state_.hoveredLeft;
  state_.hoveredRight = right;
  state_.hoveredLeft = left;
  // The tooltip is reset only when the part changes, so moving within one part does not reset it.
  if (part != hint_) {
    hint_ = part;
    setToolTip(hintText(part));
  }
  // During a drag the cursor follows the dragged part, not whatever is under the pointer.
  const uint8_t shown = drag_ != npNone ? drag_ : part;
  if (shown == npMaxRadius || shown == npImageScale || shown == npMinRadius || shown == npShape)
    setCursor(Qt::PointingHandCursor);
  else if (shown == npFlatLabel || shown == npAngleLabel)
    setCursor(Qt::IBeamCursor);
  else
    unsetCursor();
  if (redraw) render();
}

void TAspectRotation::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  // A separate render is needed because hovered_ alone switches the ellipse on.
  setHoverPart(partAt(e->position().toPoint()));
  render();
}

void TAspectRotation::leaveEvent(QEvent*) {
  hovered_ = false;
  // Passing drag_ keeps the drag cursor when the pointer leaves mid-drag; otherwise drag_ is
  // npNone and the hover clears.
  setHoverPart(drag_);
  render();
}

void TAspectRotation::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !interactive()) return;
  const QPoint p = e->position().toPoint();
  const uint8_t part = partAt(p);
  // last_ is the point that the first drag step measures its horizontal motion from.
  last_ = p;
  switch (part) {
    case npMaxRadius:
    case npImageScale:
    case npMinRadius:
    case npShape:
      drag_ = part;
      render();
      break;
    case npNibList:
      // The list is anchored at the widget's left edge, 16 px above its bottom, in screen
      // coordinates.
      if (!ListBlocked && OnNibList) OnNibList(mapToGlobal(QPoint(0, height() - 16)));
      break;
    case npDisplay:
      setDisplayToggle(!state_.displayToggle);
      break;
    case npFlatLabel:
    case npAngleLabel:
      openLabelEdit(part);
      break;
    default:
      break;
  }
}

void TAspectRotation::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (drag_ != npNone && interactive()) {
    const Qt::KeyboardModifiers m = e->modifiers();
    // The pointer is turned into preview coordinates relative to the ellipse centre; the 2 undoes
    // the preview's offset on the face.
    const float px = static_cast<float>(p.x() - 2) - geometry_.centre.X;
    const float py = static_cast<float>(p.y() - 2) - geometry_.centre.Y;
    // dragStep receives both the horizontal motion since the last event and the pointer's position
    // relative to the centre, plus the Shift, Control and Alt states; it returns whether a value
    // changed.
    const bool fire = state_.dragStep(drag_, p.x() - last_.x(), px, py, geometry_.radius, m & Qt::ShiftModifier,
                                      m & Qt::ControlModifier, m & Qt::AltModifier);
    last_ = p;
    // The image scale does not enter the geometry, so applied and its recompute are skipped. The
    // scale reports and redraws only on a change.
    if (drag_ == npImageScale) {
      if (fire) {
        if (OnChange) OnChange();
        firePreview();
        render();
      }
    } else {
      applied(fire);
    }
  }
  // Hover is refreshed on every move, dragging or not; a widget that is not interactive shows no
  // part.
  setHoverPart(interactive() ? partAt(p) : uint8_t{npNone});
}

void TAspectRotation::mouseReleaseEvent(QMouseEvent* e) {
  // A release with no drag running leaves everything as it was.
  if (e->button() != Qt::LeftButton || drag_ == npNone) return;
  drag_ = npNone;
  setHoverPart(partAt(e->position().toPoint()));
  render();
}

void TAspectRotation::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double-click on the preview resets flattening and rotation to 0 through setValues, so it
  // reports like any other change.
  if (e->button() != Qt::LeftButton || readOnly_ || !isEnabled()) return;
  if (partAt(e->position().toPoint()) == npPreview) setFlatteningAndRotation(0.0f, 0.0f);
}

// ---- the labels' in-place edit -------------------------------------------------------------

void TAspectRotation::openLabelEdit(uint8_t part) {
  TCaptureNumEdit& ed = sharedCaptureNumEdit();
  // There is one shared edit, so a second open is refused while it is capturing or while this
  // widget is already editing.
  if (ed.capture.capturing() || editing_ != npNone) return;
  TNumMngr& model = part == npFlatLabel ? state_.Flattening : state_.Rotation;
  // saved_ is what a cancelled edit puts back.
  saved_ = model.value();
  editing_ = part;
  ed.setFormatString(QStringLiteral("%1.0f"));
  ed.setFrame(false);
  ed.setAssociate(&model);
  ed.setText(QString::asprintf("%1.0f", static_cast<double>(model.value())));
  // The capture calls this when it ends, whether the edit was accepted or not.
  ed.capture.OnExit = [this] { endLabelEdit(); };
  showCaptureEditOver(ed, *this, qrect(part == npFlatLabel ? layout_.flatLabel : layout_.angleLabel));
  ed.capture.beginCapture();
}

void TAspectRotation::endLabelEdit() {
  TCaptureNumEdit& ed = sharedCaptureNumEdit();
  // Cleared first so that nothing done here can call back into it.
  ed.capture.OnExit = nullptr;
  TNumMngr& model = editing_ == npFlatLabel ? state_.Flattening : state_.Rotation;
  // Both branches write through the model, so the onChange callbacks redraw the face and report
  // the change.
  if (ed.capture.result() == kCaptureAccept)
    // Text that is no number leaves the value as it was.
    (void)valueFromText(model, ed.text().toStdString(), uiDecimalSep());
  else
    model.setValue(saved_);
  editing_ = npNone;
  ed.setFrame(true);
  parkCaptureEdit(ed);
  ed.setAssociate(nullptr);
  render();
}

}  // namespace pg
