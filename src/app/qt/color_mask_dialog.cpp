// The colour range dialog and command.
#include "app/qt/color_mask_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>

#include "app/color_range_preview.h"
#include "app/qt/value_dialog.h"
#include "filters/qt/preview_filter.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "ui/qt/res_text.h"

namespace pg {

// A preview picture that reports clicks in its own pixels.
class TColorPickView final : public QWidget {
 public:
  explicit TColorPickView(QWidget* parent) : QWidget(parent) {}
  // The widget takes the picture's exact size, and at least 1×1 so an empty picture still leaves a
  // widget; the picture is drawn unscaled at 0,0, so click positions are picture pixels.
  void setImage(const QImage& image) {
    image_ = image;
    setFixedSize(image.size().expandedTo(QSize(1, 1)));
    update();
  }
  std::function<void(QPoint, Qt::KeyboardModifiers)> onClick;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Only the left button is reported, with the modifiers held at the press.
    if (e->button() == Qt::LeftButton && onClick) onClick(e->position().toPoint(), e->modifiers());
  }

 private:
  QImage image_;
};

namespace {

// The dialog's texts: its caption, the source choice besides the layer, the
// three display choices, the four modes, the word of a full colour table.
constexpr uint32_t kResCaption = 69350, kResVisibleImage = 69351, kResColourWord = 69359;
constexpr uint32_t kResDisplays[] = {69352, 69353, 69354};
constexpr std::array<uint32_t, 4> kResModes = {69355, 69356, 69357, 69358};

// The recompute waits this long after the last change of the range.
constexpr int kRangeWaitMs = 500;

// Remembered from one dialog to the next (OK only).
struct SRemembered {
  // Start values for the next dialog: accept() writes them, and the constructor clamps view and
  // source to the combo boxes' ranges.
  int32_t range = CColorMaskModel::kDefaultRange;
  int32_t view = 0;
  int32_t source = 0;
};
SRemembered& remembered() {
  static SRemembered r;
  return r;
}

// Wraps the plane's 32-bit pixels (rows Width × 4 bytes long) and copies them, so the image keeps
// its own pixels when the plane is recomputed; an unallocated plane gives a null image.
QImage imageOf(const TMTC& plane) {
  if (!plane.IsAllocated()) return {};
  return QImage(plane.Bits, plane.Width, plane.Height, static_cast<qsizetype>(plane.Width) * 4, QImage::Format_ARGB32)
      .copy();
}

}  // namespace

TFormColorMask::TFormColorMask(CColorRangePreview& preview, QWidget* parent) : QDialog(parent), preview_(preview) {
  setWindowTitle(resText(kResCaption));
  auto* root = new QVBoxLayout(this);
  auto* pictures = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  source_ = new QComboBox(this);
  source_->setObjectName(QStringLiteral("ComboBox1"));
  source_->addItem(QString::fromStdString(preview.layerName()));
  source_->addItem(resText(kResVisibleImage));
  sourceFrame_ = new TPreviewFilter(this);
  sourceFrame_->setObjectName(QStringLiteral("PreviewLayer1"));
  left->addWidget(source_);
  left->addWidget(sourceFrame_);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  display_ = new QComboBox(this);
  for (uint32_t id : kResDisplays) display_->addItem(resText(id));
  resultView_ = new TColorPickView(this);
  right->addWidget(display_);
  right->addWidget(resultView_);
  pictures->addLayout(left);
  pictures->addLayout(right);
  root->addLayout(pictures);

  auto* modeBox = new QGroupBox(this);
  auto* modeRow = new QHBoxLayout(modeBox);
  for (int i = 0; i < 4; ++i) {
    modes_[i] = new QRadioButton(resText(kResModes[size_t(i)]), modeBox);
    modeRow->addWidget(modes_[i]);
    // toggled also fires for the button switched off; only the one switched on sets the mode, and
    // checks made under syncing_ leave the model alone.
    connect(modes_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (!on || syncing_) return;
      model_.setMode(static_cast<ColorMaskMode>(i));
      showMode(Qt::NoModifier);
    });
  }
  modeLabel_ = new QLabel(this);
  modeRow->addWidget(modeLabel_);
  root->addWidget(modeBox);

  auto* rangeRow = new QHBoxLayout;
  rangeSlider_ = new QSlider(Qt::Horizontal, this);
  rangeSlider_->setRange(0, 255);
  rangeField_ = new QSpinBox(this);
  rangeField_->setRange(0, 255);
  reset_ = new QPushButton(resText(66701), this);
  rangeRow->addWidget(rangeSlider_, 1);
  rangeRow->addWidget(rangeField_);
  rangeRow->addWidget(reset_);
  root->addLayout(rangeRow);
  root->addWidget(makeOkCancelButtons(this));

  timer_.setSingleShot(true);
  timer_.setInterval(kRangeWaitMs);
  // The single-shot timer restarts on every range change, so a drag recomputes only once the range
  // has rested 500 ms; the model still decides at the timeout whether the wait is due.
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (!model_.timerDue()) return;
    model_.timerFired();
    recompute();
  });
  // The model may adjust the value it is given. Both controls then show its range while syncing_
  // is set, so their own valueChanged signals do not feed it back: a slider move to 40 sets the
  // field to 40 without a second setRange.
  auto rangeChanged = [this](int v) {
    if (syncing_) return;
    model_.setRange(v);
    syncing_ = true;
    rangeSlider_->setValue(model_.range());
    rangeField_->setValue(model_.range());
    syncing_ = false;
    if (model_.timerDue()) timer_.start();
  };
  connect(rangeSlider_, &QSlider::valueChanged, this, rangeChanged);
  connect(rangeField_, &QSpinBox::valueChanged, this, rangeChanged);
  connect(reset_, &QPushButton::clicked, this, [this] { resetAll(); });
  connect(source_, &QComboBox::currentIndexChanged, this, [this](int) {
    if (syncing_) return;
    rebuildSource();
  });
  connect(display_, &QComboBox::currentIndexChanged, this, [this](int) { showResult(); });
  // In the source's view a click picks the picture's own colour; in the pan
  // mode the press is the frame's, to move the view.
  sourceFrame_->OnPress = [this](QPoint at, Qt::KeyboardModifiers keys) {
    const ColorMaskMode mode =
        model_.effectiveMode((keys & Qt::ShiftModifier) != 0, (keys & Qt::ControlModifier) != 0);
    if (mode == ColorMaskMode::Pan) return false;
    TPoint pixel{};
    const TRect image = preview_.sourceRect();
    if (sourceFrame_->sourcePointAt(at, pixel))
      pickColour(preview_.viewPixel(image.Left + pixel.X, image.Top + pixel.Y), keys);
    return true;
  };
  resultView_->onClick = [this](QPoint p, Qt::KeyboardModifiers k) { pickAt(p, k); };

  // Only children that exist at this point are filtered, which covers every control built above.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  // The combo indexes are restored while syncing_ is set, so rebuildSource runs once below rather
  // than once for each change.
  syncing_ = true;
  const SRemembered& r = remembered();
  source_->setCurrentIndex(std::clamp(r.source, 0, 1));
  display_->setCurrentIndex(std::clamp(r.view, 0, 2));
  syncing_ = false;
  // The model gets the remembered range before rebuildSource, which hands the model to the
  // preview's setSource.
  model_.reset(preview_.resetColour(), r.range);
  rebuildSource();
  resetAll();
  // resetAll has set the first mode, its label and the cursors. The model is then reset again with
  // the remembered range, and the controls are set to match it without signals before the first
  // recompute.
  model_.reset(preview_.resetColour(), r.range);
  syncing_ = true;
  rangeSlider_->setValue(model_.range());
  rangeField_->setValue(model_.range());
  syncing_ = false;
  recompute();
}

TFormColorMask::~TFormColorMask() = default;

// Index 1 of the source box is the visible image; index 0 is the layer.
SColorRangeSettings TFormColorMask::settings() const { return model_.settings(source_->currentIndex() == 1); }

QSize TFormColorMask::previewSize() const { return QSize(preview_.picture().Width, preview_.picture().Height); }

// A pending range wait is stopped first so that it cannot recompute over the reset. Checking the
// first mode under syncing_ keeps the radio handler from calling setMode.
void TFormColorMask::resetAll() {
  timer_.stop();
  model_.reset(preview_.resetColour());
  syncing_ = true;
  modes_[0]->setChecked(true);
  rangeSlider_->setValue(model_.range());
  rangeField_->setValue(model_.range());
  syncing_ = false;
  showMode(Qt::NoModifier);
  recompute();
}

void TFormColorMask::rebuildSource() {
  // When the preview cannot take the source, the views keep what they already showed.
  if (!preview_.setSource(source_->currentIndex() == 1, model_)) return;
  // The view shows the source's image (the layer's may be smaller than the
  // picture or reach past it) and starts at 100 % on the part that takes part.
  const TRect image = preview_.sourceRect();
  // The view centre is moved into source-image coordinates, and the pixel callback moves requests
  // back. With the source at (10, 5), a centre whose left edge is 110 becomes 100, and a request
  // for the rectangle at (0, 0) reads the view at (10, 5).
  TRect centre = preview_.viewCentre();
  offsetRect(centre, -image.Left, -image.Top);
  sourceFrame_->bindSource(image.Right - image.Left, image.Bottom - image.Top, centre,
                           [this, image](const std::vector<uint8_t>&, const TRect& r, TMTC& out) {
                             TRect at = r;
                             offsetRect(at, image.Left, image.Top);
                             return preview_.viewPixels(at, out);
                           });
  showResult();
}

void TFormColorMask::recompute() {
  preview_.recompute(model_);
  showResult();
}

void TFormColorMask::showResult() {
  // The index is clamped because an empty combo box reports -1. A failed render leaves the
  // previous picture shown.
  const auto view = static_cast<ColorRangeView>(std::clamp(display_->currentIndex(), 0, 2));
  if (!preview_.render(view, result_)) return;
  resultImage_ = imageOf(result_);
  resultView_->setImage(resultImage_);
}

void TFormColorMask::pickAt(QPoint p, Qt::KeyboardModifiers keys) {
  const TMTC& work = preview_.picture();
  // A click with no preview picture, or outside it, is ignored.
  if (!work.IsAllocated() || p.x() < 0 || p.y() < 0 || p.x() >= work.Width || p.y() >= work.Height) return;
  pickColour(work.getPixel(p.x(), p.y()), keys);
}

void TFormColorMask::pickColour(uint32_t pixel, Qt::KeyboardModifiers keys) {
  const ColorMaskMode mode =
      model_.effectiveMode((keys & Qt::ShiftModifier) != 0, (keys & Qt::ControlModifier) != 0);
  const ColorPick result = model_.pick(pixel, mode);
  // A full colour table only brings a warning, and an Ignored pick changes nothing, so neither
  // recomputes.
  if (result == ColorPick::TableFull) {
    showWarning(formatRes(kResCannotAddMore, {resString(kResColourWord)}));
    return;
  }
  if (result != ColorPick::Ignored) recompute();
}

void TFormColorMask::showMode(Qt::KeyboardModifiers keys) {
  const ColorMaskMode mode =
      model_.effectiveMode((keys & Qt::ShiftModifier) != 0, (keys & Qt::ControlModifier) != 0);
  // Only mode indexes 0 to 2 have a word, and any higher index clears the label. The cursor table
  // has one shape for each index from 0 to 3.
  static constexpr uint32_t kWords[] = {kResColorRangeNew, kResColorRangeAdd, kResColorRangeRemove};
  const int m = static_cast<int>(mode);
  modeLabel_->setText(m < 3 ? resText(kWords[m]) : QString());
  // One pointer shape per mode over the previews.
  static constexpr Qt::CursorShape kShapes[] = {Qt::CrossCursor, Qt::PointingHandCursor, Qt::ForbiddenCursor,
                                                Qt::OpenHandCursor};
  sourceFrame_->setCursor(kShapes[m]);
  resultView_->setCursor(kShapes[m]);
}

void TFormColorMask::showModeForKey(const QKeyEvent& event) {
  // A platform may report a Shift or Ctrl key's own press or release with
  // the keys held before it: the key itself says how it changes them.
  Qt::KeyboardModifiers keys = event.modifiers();
  // Pressing Shift alone may arrive with no Shift in modifiers(). The key's own flag is set on its
  // press and cleared on its release, so the label changes at once.
  const Qt::KeyboardModifier own = event.key() == Qt::Key_Shift     ? Qt::ShiftModifier
                                   : event.key() == Qt::Key_Control ? Qt::ControlModifier
                                                                    : Qt::NoModifier;
  if (own != Qt::NoModifier) keys.setFlag(own, event.type() == QEvent::KeyPress);
  showMode(keys);
}

void TFormColorMask::keyPressEvent(QKeyEvent* event) {
  showModeForKey(*event);
  // The event is passed on so the dialog's own keys, such as Escape, still work.
  QDialog::keyPressEvent(event);
}

void TFormColorMask::keyReleaseEvent(QKeyEvent* event) {
  showModeForKey(*event);
  QDialog::keyReleaseEvent(event);
}

bool TFormColorMask::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
    showModeForKey(*static_cast<QKeyEvent*>(event));
  // The event is only looked at and never consumed, so the focused control still gets it.
  return QDialog::eventFilter(watched, event);
}

void TFormColorMask::accept() {
  // Only OK stores the range, view and source; Cancel leaves the last remembered values in place.
  SRemembered& r = remembered();
  r.range = model_.range();
  r.view = display_->currentIndex();
  r.source = source_->currentIndex();
  QDialog::accept();
}

}  // namespace pg
