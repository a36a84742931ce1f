// The filter dialogs' preview frame.
#include "filters/qt/preview_filter.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "filters/filter_run.h"
#include "ui/qt/trackbar.h"

namespace pg {

namespace {

// A palette colour as a pixel (blue low).
uint32_t pixelOf(const QColor& c) { return 0xFF000000u | uint32_t(c.red()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.blue()); }

}  // namespace

// The 100 ms drag timer redraws while the view is panned; drawView sees the model dragging and
// shows the unfiltered source then.
TPreviewFilter::TPreviewFilter(QWidget* parent) : QWidget(parent) {
  setFixedSize(208, 230);
  track_ = new TGraphicTrackbar(this);
  track_->setCenterLine(true);
  zoomLabel_ = new QLabel(this);
  zoomLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  dragTimer_.setInterval(100);
  connect(&dragTimer_, &QTimer::timeout, this, [this] { drawView(); });
  track_->OnChange = [this] {
    // Guards against re-entry and against bindPicture's own setPosition, which would otherwise
    // write the position back into the model.
    if (inChange_) return;
    inChange_ = true;
    model_.setTrackPosition(track_->rawPosition());
    zoomChanged();
    inChange_ = false;
  };
  track_->installEventFilter(this);
  // Lays out the slider, label and paint box now rather than waiting for a resize event.
  resizeEvent(nullptr);
  showZoom();
}

bool TPreviewFilter::eventFilter(QObject* watched, QEvent* e) {
  // Releasing the zoom bar filters the picture once.
  if (watched == track_ && e->type() == QEvent::MouseButtonRelease)
    QTimer::singleShot(0, this, [this] { drawView(); });
  return QWidget::eventFilter(watched, e);
}

bool TPreviewFilter::bindCore(CFlt4Core* core, std::function<std::vector<uint8_t>()> record) {
  // An invalid core counts as none, but the record function is kept either way.
  core_ = core != nullptr && core->isValid() ? core : nullptr;
  record_ = std::move(record);
  if (core_ == nullptr) return false;
  const SSize size = core_->imageSize();
  bindPicture(size.W, size.H, core_->bounds());
  return true;
}

void TPreviewFilter::bindSource(int32_t width, int32_t height, const TRect& centreOn, Renderer source) {
  core_ = nullptr;
  source_ = std::move(source);
  bindPicture(width, height, centreOn);
}

void TPreviewFilter::bindPicture(int32_t width, int32_t height, const TRect& centreOn) {
  model_.bind(width, height, centreOn);
  // setPosition may fire OnChange; the flag keeps it from feeding the position back and redrawing
  // before the centre line and label are set.
  inChange_ = true;
  track_->setPosition(model_.trackPosition());
  track_->setCenterLine(model_.zoom() == 100.0f);
  inChange_ = false;
  showZoom();
  drawView();
}

bool TPreviewFilter::sourcePointAt(QPoint at, TPoint& pixel) const {
  const CPreviewFrameModel& m = model_;
  const int32_t x = at.x() - m.viewOriginX(), y = at.y() - m.viewOriginY();
  if (!m.bound() || x < 0 || y < 0 || x >= m.viewWidth() || y >= m.viewHeight()) return false;
  // As the picture is stretched: nearest samples of the visible pixels.
  pixel = TPoint{m.scrollX() + static_cast<int32_t>(int64_t{x} * m.visibleWidth() / m.viewWidth()),
                 m.scrollY() + static_cast<int32_t>(int64_t{y} * m.visibleHeight() / m.viewHeight())};
  // A point past the image's right or bottom edge counts as off the picture.
  return pixel.X < m.imageWidth() && pixel.Y < m.imageHeight();
}

// One decimal, as in "100.0 %".
void TPreviewFilter::showZoom() { zoomLabel_->setText(QString::asprintf("%1.1f %%", double(model_.zoom()))); }

void TPreviewFilter::zoomChanged() {
  showZoom();
  drawView();
}

void TPreviewFilter::drawView() {
  const TMTC* shown = nullptr;
  // Source mode asks the plain source for the visible rectangle; with neither a source nor a core,
  // shown stays null and the frame is drawn without a picture.
  if (core_ == nullptr && source_ && model_.bound()) {
    if (source_({}, model_.visibleRect(), visible_)) shown = &visible_;
  } else if (core_ != nullptr) {
    const TRect r = model_.visibleRect();
    // While panning or dragging the zoom bar, the unfiltered source region is shown and filtered_
    // is cleared.
    if (model_.dragging() || track_->dragging()) {
      if (core_->sourceRegion(r, visible_)) shown = &visible_;
      filtered_ = false;
    } else {
      setCursor(Qt::WaitCursor);
      // No record function gives an empty record; a set renderer_ takes precedence over the core's
      // own renderRegion.
      const std::vector<uint8_t> rec = record_ ? record_() : std::vector<uint8_t>();
      filtered_ = renderer_ ? renderer_(rec, r, visible_)
                            : core_->renderRegion(rec.data(), int32_t(rec.size()), r, visible_);
      unsetCursor();
      // A refusal leaves the previous picture.
      if (!filtered_) return;
      shown = &visible_;
    }
  }
  const QPalette& p = palette();
  // The frame is composed from the model and the picture with the window and text colours; a false
  // answer keeps the previous image.
  if (!drawPreviewPicture(model_, shown, pixelOf(p.color(QPalette::Window)), pixelOf(p.color(QPalette::WindowText)),
                          paint_))
    return;
  // The composed frame is copied pixel by pixel into a fresh ARGB32 image, and only that rectangle
  // is repainted.
  image_ = QImage(paint_.Width, paint_.Height, QImage::Format_ARGB32);
  for (int32_t y = 0; y < paint_.Height; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(y));
    for (int32_t x = 0; x < paint_.Width; ++x) line[x] = paint_.getPixel(x, y);
  }
  update(0, 0, paint_.Width, paint_.Height);
}

void TPreviewFilter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!image_.isNull()) painter.drawImage(0, 0, image_);
}

void TPreviewFilter::resizeEvent(QResizeEvent*) {
  // The bottom row is reserved for the zoom bar and the 60-pixel label at its right; the model
  // paints above it.
  const int32_t row = CPreviewFrameModel::kZoomRowHeight;
  model_.setPaintBox(width(), height() - row);
  track_->setGeometry(0, height() - row + 2, width() - 64, 18);
  zoomLabel_->setGeometry(width() - 62, height() - row, 60, row);
  drawView();
}

void TPreviewFilter::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The OnPress hook decides first; true means this press does not pan.
  if (OnPress && OnPress(e->position().toPoint(), e->modifiers())) return;
  model_.beginDrag(int32_t(e->position().x()), int32_t(e->position().y()));
  dragTimer_.start();
}

void TPreviewFilter::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  (void)model_.dragTo(int32_t(e->position().x()), int32_t(e->position().y()));  // false: the view did not move
}

void TPreviewFilter::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  model_.endDrag();
  // The model is no longer dragging, so this final draw runs the filter.
  dragTimer_.stop();
  drawView();
}

}  // namespace pg
