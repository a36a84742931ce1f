// The document window's Qt host.
#include "canvas/qt/draw_window_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "brush/stroke_settings.h"
#include "canvas/ants_overlay.h"
#include "canvas/canvas_shared.h"
#include "canvas/qt/frame_press_hover.h"
#include "canvas/qt/qt_tablet.h"
#include "canvas/tablet_input.h"
#include "document/doc_compose.h"
#include "document/paper.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"

namespace pg {

namespace {

// The auto-scroll timer's interval.
constexpr int kAutoScrollMs = 100;
// The marching ants' step, the main window's tick.
constexpr int kAntsTickMs = 50;

// Buttons without their own value, such as extra side buttons, all become Other, so the window
// only tells left, right and middle apart.
PointerButton buttonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return PointerButton::Left;
    case Qt::RightButton: return PointerButton::Right;
    case Qt::MiddleButton: return PointerButton::Middle;
    default: return PointerButton::Other;
  }
}

// Packs the three modifiers and the held buttons into one bit set: Shift held while the left
// button is down gives kShiftBit | kLeftBit. Only Shift, Alt and Control are read from the
// modifiers.
uint32_t shiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  uint32_t s = 0;
  if (m & Qt::ShiftModifier) s |= kShiftBit;
  if (m & Qt::AltModifier) s |= kAltBit;
  if (m & Qt::ControlModifier) s |= kCtrlBit;
  if (b & Qt::LeftButton) s |= kLeftBit;
  if (b & Qt::RightButton) s |= kRightBit;
  if (b & Qt::MiddleButton) s |= kMiddleBit;
  return s;
}

TPoint pointOf(const QPointF& p) {
  // Clamping before the cast keeps a position far outside the view inside int32_t, and the cast
  // truncates toward zero: 12.7 becomes 12 and -3.9 becomes -3.
  const auto clampTo = [](double v) { return static_cast<int32_t>(std::clamp(v, -1.0e6, 1.0e6)); };
  return {clampTo(p.x()), clampTo(p.y())};
}

// Stand-ins for the program's own cursors.
QCursor defaultCursor(const SCursorChoice& c) {
  // Each kind gets a fixed Qt shape. For a tool, its number is read as a ToolId.
  switch (c.kind) {
    case CursorKind::Hidden: return QCursor(Qt::BlankCursor);
    case CursorKind::PenSlot: return QCursor(Qt::CrossCursor);
    case CursorKind::Custom: return QCursor(Qt::ArrowCursor);
    case CursorKind::Tool:
      switch (static_cast<ToolId>(c.number)) {
        case ToolId::HandScroll: return QCursor(Qt::OpenHandCursor);
        case ToolId::ViewRotation:
        case ToolId::BrushSizeDrag: return QCursor(Qt::SizeAllCursor);
        case ToolId::Eyedropper:
        case ToolId::ZoomIn:
        case ToolId::ZoomOut: return QCursor(Qt::PointingHandCursor);
        // Any tool not listed above, brushes included, gets the cross.
        default: return QCursor(Qt::CrossCursor);
      }
  }
  // Reached only for a kind the switch does not list.
  return QCursor(Qt::ArrowCursor);
}

}  // namespace

// Maps a Qt key to the window's code by a linear search of the table. Return and Enter both give
// kEnter, and Plus and Equal both give kPlus, so the unshifted key works as plus.
int32_t windowKeyOf(int qtKey) {
  struct SKeyRow {
    int qt;
    int32_t key;
  };
  static constexpr SKeyRow kKeys[] = {
      {Qt::Key_Backspace, keys::kBackspace}, {Qt::Key_Return, keys::kEnter}, {Qt::Key_Enter, keys::kEnter},
      {Qt::Key_Escape, keys::kEscape},       {Qt::Key_Space, keys::kSpace},  {Qt::Key_Left, keys::kLeft},
      {Qt::Key_Up, keys::kUp},               {Qt::Key_Right, keys::kRight},  {Qt::Key_Down, keys::kDown},
      {Qt::Key_Insert, keys::kInsert},       {Qt::Key_Delete, keys::kDelete}, {Qt::Key_F5, keys::kF5},
      {Qt::Key_F6, keys::kF6},               {Qt::Key_Plus, keys::kPlus},    {Qt::Key_Equal, keys::kPlus},
      {Qt::Key_Minus, keys::kMinus},
  };
  for (const SKeyRow& row : kKeys)
    if (row.qt == qtKey) return row.key;
  // Letters map to their upper-case character: Qt::Key_C is Key_A + 2, giving 'A' + 2 = 'C'.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  return 0;
}

TDrawWindowWidget::TDrawWindowWidget(CCanvasShared& shared, QWidget* parent) : QAbstractScrollArea(parent) {
  // The logic is given this widget as its host and calls back into it for repaints, cursors,
  // scroll bars and questions.
  window_ = std::make_unique<TDrawWindow>(shared, static_cast<IDrawWindowHost*>(this));
  // The widget itself is not deleted on close; the sub-window made in addToArea deletes itself on
  // close and takes this child with it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // paintEvent fills every pixel of its rect, either from the frame or with grey, so Qt need not
  // clear the background first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  // Tablet tracking brings pen moves while the pen hovers without touching, and mouse tracking
  // brings moves with no button down, so the cursor can follow the pointer.
  viewport()->setAttribute(Qt::WA_TabletTracking);
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // These start on; applyScrollBars later switches them on or off as the logic decides.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  autoScroll_.setInterval(kAutoScrollMs);
  connect(&autoScroll_, &QTimer::timeout, this, [this] { window_->autoScrollTick(); });
  antsTimer_.setInterval(kAntsTickMs);
  connect(&antsTimer_, &QTimer::timeout, this, [this] { antsTick(); });
  // The ants timer runs for the widget's whole life, and each tick leaves the decision to the
  // window's antsTick.
  antsTimer_.start();
  // Gives the logic the starting viewport size, so a back buffer and frame exist before the first
  // paint.
  syncClientSize();
}

TDrawWindowWidget::~TDrawWindowWidget() {
  // Stopping both timers first keeps a tick from reaching the logic while window_ is being
  // destroyed.
  autoScroll_.stop();
  antsTimer_.stop();
  // The logic ends its stroke while its host still exists.
  window_.reset();
}

TDrawWindowWidget* TDrawWindowWidget::createNew(CCanvasShared& shared, const QString& name, int width, int height,
                                                int dpi, bool transparent, QWidget* parent, FirstComposite first) {
  auto* w = new TDrawWindowWidget(shared, parent);
  // On failure the half-built widget is deleted here, so the caller receives null and owns
  // nothing.
  if (!w->window_->newDocument(name.toStdString(), width, height, dpi, transparent, first)) {
    delete w;
    return nullptr;
  }
  return w;
}

QMdiSubWindow* TDrawWindowWidget::addToArea(QMdiArea& area) {
  QMdiSubWindow* sub = area.addSubWindow(this);
  // Closing the sub-window deletes it and this widget with it. The filter is a child of the
  // sub-window, so it goes with it.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(windowTitle());
  sub->installEventFilter(new TFramePressHover(sub));
  connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] { window_->activate(); });
  // The connection has this widget as its context, so it ends when the widget is destroyed.
  // Activating any other sub-window, or none (a null active window), deactivates this one.
  connect(&area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
    if (active != sub) window_->deactivate();
  });
  show();
  return sub;
}

// ---- painting ---------------------------------------------------------------------------------

void TDrawWindowWidget::syncClientSize() {
  const QSize s = viewport()->size();
  // Resizing the logic can reallocate its back buffer, so the frame is rebuilt over the buffer's
  // current bytes each time: 4 bytes per pixel, so an 800-pixel-wide plane has 3200-byte lines.
  window_->resize(SSize{s.width(), s.height()});
  const TMTC& plane = window_->backBufferPlane();
  if (plane.IsAllocated()) {
    // The frame shares the back buffer's bytes: no copy per paint.
    frame_ = QImage(plane.Bits, plane.Width, plane.Height, static_cast<qsizetype>(plane.Width) * 4,
                    QImage::Format_RGB32);
  } else {
    // A null frame (no back buffer) makes paintEvent fill with grey instead.
    frame_ = QImage();
  }
}

void TDrawWindowWidget::paintEvent(QPaintEvent* event) {
  // Lets the logic bring its back buffer up to date before its pixels are copied.
  window_->paintPending();
  QPainter painter(viewport());
  if (frame_.isNull()) {
    painter.fillRect(event->rect(), QColor(0xCC, 0xCC, 0xCC));
    return;
  }
  // The frame is in viewport coordinates, so the source and target rects are the same.
  painter.drawImage(event->rect(), frame_, event->rect());
  // Overlays are drawn in this order, so the rubber band ends up on top.
  paintAnts(painter, event->rect());
  paintTextPreview(painter);
  paintRubberBand(painter);
  composeAfterFirstPaint();
}

void TDrawWindowWidget::composeAfterFirstPaint() {
  // The flag lets only one composite wait at a time; it is cleared before the composite runs.
  if (compositeQueued_ || !window_->paper().compositeAfterPaint()) return;
  // Once the picture is on the screen: queued behind this paint, and
  // dropped with the window when it closes first. A stroke or change in
  // between has made the composite already (or needs none): then nothing
  // is left to do.
  compositeQueued_ = true;
  // With this widget as the context, the queued call is dropped if the widget is deleted first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        compositeQueued_ = false;
        CDocCompose(window_->paper()).composeAfterFirstPaint();
      },
      Qt::QueuedConnection);
}

void TDrawWindowWidget::paintAnts(QPainter& painter, const QRect& area) {
  const CAntsOverlay& ants = window_->antsFrame();
  if (!ants.hasDashes()) return;
  const TRect& d = ants.drawnRect();
  // The drawn rect is half-open. Drawn x 10..110 against a paint area of x 0..50 leaves x 10..50.
  const QRect r = area & QRect(d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top);
  if (r.isEmpty()) return;
  const TMTC& plane = ants.plane();
  // Every pixel is either empty or opaque, so the frame is its own
  // premultiplied form.
  const QImage image(plane.Bits, plane.Width, plane.Height, static_cast<qsizetype>(plane.Width) * 4,
                     QImage::Format_ARGB32_Premultiplied);
  // The ants plane is also in viewport coordinates, so only the overlapping part is copied, at the
  // same place.
  painter.drawImage(r, image, r);
}

void TDrawWindowWidget::paintTextPreview(QPainter& painter) const {
  const STextPreview& p = window_->toolState().textPreview;
  // An empty preview rect would make a zero-sized image, so it is skipped.
  if (!p.shown() || p.rect.Width <= 0 || p.rect.Height <= 0) return;
  const QImage image(reinterpret_cast<const uchar*>(p.pixels.data()), p.rect.Width, p.rect.Height,
                     p.rect.Width * 4, QImage::Format_ARGB32_Premultiplied);
  // The preview's pixels sit in image coordinates. Mapping two opposite corners through the view
  // and ordering them with min and max gives a positive rect, scaled to the zoom, even when the
  // mapping flips them.
  const TPointF a = window_->imageToClient({static_cast<float>(p.rect.X), static_cast<float>(p.rect.Y)});
  const TPointF b = window_->imageToClient(
      {static_cast<float>(p.rect.X + p.rect.Width), static_cast<float>(p.rect.Y + p.rect.Height)});
  // A turned view shows the preview on the text's unturned box.
  painter.drawImage(QRectF(QPointF(std::min(a.X, b.X), std::min(a.Y, b.Y)), QPointF(std::max(a.X, b.X), std::max(a.Y, b.Y))),
                    image);
}

void TDrawWindowWidget::paintRubberBand(QPainter& painter) const {
  if (!window_->overlayShown()) return;
  const SToolScratch& band = window_->toolState().tool;
  QPolygon polygon;
  // Uses count + 1 points, but never more than are stored: count 3 with 10 stored points takes 4.
  // With fewer than 2 points nothing is drawn.
  const size_t n = std::min(band.points.size(), static_cast<size_t>(band.count) + 1);
  for (size_t i = 0; i < n; ++i) polygon << QPoint(band.points[i].X, band.points[i].Y);
  if (polygon.size() < 2) return;
  // Dotted black over white, so that it shows on any picture.
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(Qt::NoBrush);
  if (band.closed) painter.drawPolygon(polygon); else painter.drawPolyline(polygon);
  // The dotted black pass over the solid white one leaves white in the gaps between the dots.
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  if (band.closed) painter.drawPolygon(polygon); else painter.drawPolyline(polygon);
}

void TDrawWindowWidget::resizeEvent(QResizeEvent* event) {
  // The base call comes first so that the viewport already has its new size when it is read.
  QAbstractScrollArea::resizeEvent(event);
  syncClientSize();
}

void TDrawWindowWidget::updateRect(const TRect& r) {
  // TRect's right and bottom edges are exclusive, so their differences are QRect's width and
  // height.
  viewport()->update(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
}

void TDrawWindowWidget::updateAll() { viewport()->update(); }

void TDrawWindowWidget::applyScrollBars(const SScrollBars& bars) {
  // setRange and setValue can call scrollContentsBy. The flag keeps those calls from sending
  // half-applied positions back to the logic.
  applyingBars_ = true;
  const Qt::ScrollBarPolicy policy = bars.visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  const auto apply = [](QScrollBar* bar, const SScrollAxis& a) {
    bar->setRange(0, a.maxPosition());
    // A page of zero from the logic becomes 1.
    bar->setPageStep(std::max(1, a.page));
    bar->setSingleStep(a.smallChange);
    bar->setValue(a.position);
  };
  apply(horizontalScrollBar(), bars.h);
  apply(verticalScrollBar(), bars.v);
  applyingBars_ = false;
  // Showing or hiding the bars resizes the viewport: done last, outside the
  // guard, so that the layout follows the new client size.
  if (horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
  if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
}

void TDrawWindowWidget::scrollContentsBy(int, int) {
  // Ignores the deltas. Both bars' absolute values go to the logic, which redraws the view itself.
  if (applyingBars_) return;
  window_->setScrollPositions(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// ---- host services --------------------------------------------------------------------------

void TDrawWindowWidget::beep() { QApplication::beep(); }

namespace {
TDrawWindowWidget::TCursorFactory& cursorFactory() {
  // A function-local static: one factory for every window, created on first use.
  static TDrawWindowWidget::TCursorFactory factory;
  return factory;
}
}  // namespace

void TDrawWindowWidget::setCursorFactory(TCursorFactory factory) { cursorFactory() = std::move(factory); }

float TDrawWindowWidget::brushRadiusOnScreen() const {
  // The tool stroke's WIDTH times the window's zoomValue.
  return window_->shared().toolStroke().WIDTH * window_->zoomValue();
}

// The logic works out the cursor for the pointer's position and calls setCursor back.
void TDrawWindowWidget::refreshCursor() { window_->updateCursor(window_->pointerPosition()); }

void TDrawWindowWidget::setCursor(const SCursorChoice& c) {
  // A per-window provider wins, then the shared factory, then the built-in shapes.
  if (cursorProvider)
    viewport()->setCursor(cursorProvider(c));
  else if (cursorFactory())
    viewport()->setCursor(cursorFactory()(c, brushRadiusOnScreen()));
  else
    viewport()->setCursor(defaultCursor(c));
}

void TDrawWindowWidget::setAutoScrollTimer(bool on) {
  // QTimer::start restarts the interval, so an on while the timer is already running leaves it
  // alone.
  if (on && !autoScroll_.isActive()) autoScroll_.start();
  if (!on) autoScroll_.stop();
}

void TDrawWindowWidget::setCaption(const std::string& caption) {
  const QString title = QString::fromStdString(caption);
  setWindowTitle(title);
  // Inside an MDI sub-window, the frame shows the caption too.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(title);
}

void TDrawWindowWidget::screenToClient(float& x, float& y) const {
  // Converts the global position to viewport coordinates in place.
  const QPointF local = viewport()->mapFromGlobal(QPointF(x, y));
  x = static_cast<float>(local.x());
  y = static_cast<float>(local.y());
}

int32_t TDrawWindowWidget::askSaveChanges(const std::string& caption) {
  // Without a hook, the resource text is filled in with the caption and shown with Yes, No and
  // Cancel.
  return saveQuestion ? saveQuestion(caption) : askYesNoCancel(formatRes(kResAskSaveChanged, {caption}));
}

// Without a saveDocument hook this answers false.
bool TDrawWindowWidget::saveForClose() { return saveDocument && saveDocument(*this); }

int32_t TDrawWindowWidget::askYesNo(const std::string& text) { return askConfirm(text, MessageButtons::YesNo); }

void TDrawWindowWidget::showReplayMessage(const std::string& text) { showWarning(text); }

void TDrawWindowWidget::letUserIn() {
  // The events waiting now; objects deleted later stay until the outer
  // loop has them.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TDrawWindowWidget::replayEnded(const SReplaySummary& summary) {
  if (onReplayEnded) onReplayEnded(*this, summary);
  // A close refused while the step ran comes again once the step is over.
  if (summary.closeAgain)
    QTimer::singleShot(0, this, [this] {
      if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        (void)sub->close();  // the question may keep it
      else
        (void)close();
    });
}

int32_t TDrawWindowWidget::askOkCancel(const std::string& text) {
  // Every answer other than Ok, such as dismissing the box, counts as Cancel.
  return askConfirm(text, MessageButtons::OkCancel) == kAnswerOk ? kAnswerOk : kAnswerCancel;
}

std::string TDrawWindowWidget::askEventFileName(const std::string& proposed) {
  return eventFileDialog ? eventFileDialog(*this, proposed) : std::string();
}

void TDrawWindowWidget::showZoomAndAngle(float zoomPercent, float degrees) {
  if (onZoomAndAngle) onZoomAndAngle(zoomPercent, degrees);
  // The brush outline follows the zoom.
  refreshCursor();
}

void TDrawWindowWidget::activateNextWindow(bool previous) {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  QMdiArea* area = sub != nullptr ? sub->mdiArea() : nullptr;
  // Outside an MDI area there is nothing to cycle through.
  if (area == nullptr) return;
  if (previous) {
    // The area moves through its sub-windows in its own order.
    area->activatePreviousSubWindow();
  } else {
    area->activateNextSubWindow();
  }
}

void TDrawWindowWidget::setWaitCursor(bool on) {
  // Qt stacks override cursors, so every on needs a matching off.
  if (on) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

// ---- input ------------------------------------------------------------------------------------------

bool TDrawWindowWidget::fromTablet(const QMouseEvent& event) {
  // Mouse events Qt synthesises come from another device, so they are counted as pen input and
  // dropped by the mouse handlers.
  if (event.source() == Qt::MouseEventSynthesizedByQt) return true;
  const QPointingDevice* device = event.pointingDevice();
  if (device == nullptr) return false;
  // Only the stylus, airbrush and puck types count as the pen. A device of any other type, or
  // none, is taken as a mouse.
  const auto type = device->type();
  return type == QInputDevice::DeviceType::Stylus || type == QInputDevice::DeviceType::Airbrush ||
         type == QInputDevice::DeviceType::Puck;
}

void TDrawWindowWidget::keysFrom(Qt::KeyboardModifiers m) {
  SKeyState k;
  k.shift = (m & Qt::ShiftModifier) != 0;
  k.alt = (m & Qt::AltModifier) != 0;
  k.ctrl = (m & Qt::ControlModifier) != 0;
  // The space key is not a modifier, so its state comes from the flag kept by the key handlers.
  k.space = spaceHeld_;
  const SKeyState& old = window_->keyState();
  // setKeyState is called only when one of the four keys changed, so a run of events with the same
  // keys makes no calls.
  if (k.shift != old.shift || k.alt != old.alt || k.ctrl != old.ctrl || k.space != old.space) window_->setKeyState(k);
}

void TDrawWindowWidget::mousePressEvent(QMouseEvent* event) {
  if (fromTablet(*event)) return;
  // The key state is updated before the button, so the logic sees the modifiers that came with
  // this press.
  keysFrom(event->modifiers());
  window_->mouseDown(buttonOf(event->button()), shiftOf(event->modifiers(), event->buttons()),
                     pointOf(event->position()), false);
}

void TDrawWindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (fromTablet(*event)) return;
  keysFrom(event->modifiers());
  // Qt delivers the second press of a double click only as this event, so it becomes a mouseDown
  // with the double-click flag set.
  window_->mouseDown(buttonOf(event->button()), shiftOf(event->modifiers(), event->buttons()),
                     pointOf(event->position()), true);
}

void TDrawWindowWidget::mouseMoveEvent(QMouseEvent* event) {
  if (fromTablet(*event)) return;
  keysFrom(event->modifiers());
  window_->mouseMove(shiftOf(event->modifiers(), event->buttons()), pointOf(event->position()));
}

void TDrawWindowWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (fromTablet(*event)) return;
  keysFrom(event->modifiers());
  window_->mouseUp(buttonOf(event->button()), shiftOf(event->modifiers(), event->buttons()),
                   pointOf(event->position()));
}

bool TDrawWindowWidget::viewportEvent(QEvent* event) {
  // Tablet events reaching the viewport go to tabletEvent and count as handled. Everything else,
  // mouse events included, goes through the base class.
  switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      tabletEvent(static_cast<QTabletEvent*>(event));
      return true;
    default:
      return QAbstractScrollArea::viewportEvent(event);
  }
}

void TDrawWindowWidget::tabletEvent(QTabletEvent* event) {
  // Taken: Qt then makes up no mouse event for the pen.
  event->accept();
  keysFrom(event->modifiers());
  // A TabletMove keeps the Move phase.
  TDrawWindow::TabletPhase phase = TDrawWindow::TabletPhase::Move;
  if (event->type() == QEvent::TabletPress) {
    // The key state has already been updated, but the press itself is dropped.
    if (event->button() != Qt::LeftButton) return;  // the barrel buttons are no tip
    phase = TDrawWindow::TabletPhase::Press;
  } else if (event->type() == QEvent::TabletRelease) {
    if (event->button() != Qt::LeftButton) return;
    phase = TDrawWindow::TabletPhase::Release;
  }
  const uint32_t shift = shiftOf(event->modifiers(), event->buttons());
  TWinTab32* tablet = window_->shared().tablet;
  bool isPacket = false;
  // When the shared tablet wrapper is open and takes the event as a packet, its screen position
  // and pressure are used and flagged true. Otherwise the Qt event's viewport position and
  // pressure are used and flagged false.
  if (tablet != nullptr && tablet->isOpen() && feedTabletEvent(*tablet, *event, isPacket) && isPacket) {
    // The wrapper holds the pen in screen coordinates with its pressure.
    const float pressure = phase == TDrawWindow::TabletPhase::Release ? 0.0f : tablet->pressureFraction();
    window_->tabletInput(phase, tablet->x(), tablet->y(), pressure, true, shift);
    return;
  }
  const QPointF at = event->position();
  // A release always carries zero pressure, so the stroke ends without ink.
  const float pressure = phase == TDrawWindow::TabletPhase::Release ? 0.0f : static_cast<float>(event->pressure());
  window_->tabletInput(phase, static_cast<float>(at.x()), static_cast<float>(at.y()), pressure, false, shift);
}

void TDrawWindowWidget::wheelEvent(QWheelEvent* event) {
  event->accept();
  const QPoint d = event->angleDelta();
  // The vertical delta wins, and the horizontal one is used only when there is none: (0, -120)
  // gives -120, and (120, 0) gives 120.
  const int delta = d.y() != 0 ? d.y() : d.x();
  window_->wheel(delta, pointOf(event->position()));
}

void TDrawWindowWidget::keyPressEvent(QKeyEvent* event) {
  // Auto-repeats leave the flag alone, so holding the space key sets it once.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) spaceHeld_ = true;
  keysFrom(event->modifiers());
  const int32_t key = windowKeyOf(event->key());
  // A key the window has no code for goes straight to the scroll area. The space key is never
  // passed to keyDown. Any other key goes to keyDown, and if keyDown declines it, to the scroll
  // area.
  if (key == 0 || key == keys::kSpace || !window_->keyDown(key, event->isAutoRepeat(), false)) {
    // The space key never reaches the scroll area either, so it has no other effect there.
    if (key != keys::kSpace) QAbstractScrollArea::keyPressEvent(event);
  }
}

void TDrawWindowWidget::keyReleaseEvent(QKeyEvent* event) {
  // Releasing the space key clears the flag, and the new state reaches the logic at once.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) spaceHeld_ = false;
  keysFrom(event->modifiers());
}

void TDrawWindowWidget::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Modifier changes made while another window had focus were never seen, so the real state is
  // read now. The space flag stays false after focusOutEvent.
  keysFrom(QGuiApplication::queryKeyboardModifiers());
}

void TDrawWindowWidget::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // Keys released elsewhere never reach this window: forget them, and end
  // what a held button or the pen left open.
  spaceHeld_ = false;
  autoScroll_.stop();
  window_->focusLost();
}

void TDrawWindowWidget::closeEvent(QCloseEvent* event) {
  // closeQuery may ask about unsaved changes. A refusal ignores the event, which keeps the window
  // open.
  if (!window_->closeQuery()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace pg
