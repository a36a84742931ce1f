/*
 * Builds the navigator and info panel views. The navigator view lays out a document preview, zoom
 * and rotation fields with their trackbars, and a loupe. Each user change goes to model_, which
 * calls back OnShow. show() then writes the model's values into every control with showing_ set,
 * so the echoes of those writes are ignored. bind() and updateImage() give the preview the image
 * and visible-area sizes, and updateLoupe() redraws the magnified area under the pointer. The info
 * view copies the model's texts into a grid of labels and paints the current colour into a swatch.
 */
#include "toolwin/qt/navigator_panel_view.h"

#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "canvas/draw_window.h"
#include "ui/qt/navigator.h"
#include "ui/glyph_types.h"
#include "ui/qt/glyph_label.h"
#include "ui/qt/preset_previews.h"
#include "ui/qt/res_text.h"
#include "ui/qt/trackbar.h"
#include "ui/zoom_text.h"

namespace pg {

namespace {

// The composite box-sampled into the thumbnail (nearest pixel; the
// thumbnail only has to show where things are).
void renderThumbnail(const CPictureReader& c, TMemoryGraphic& g, int32_t w, int32_t h) {
  const SSize size = c.size();
  // When the picture is not ready, the size is empty or the graphic refuses it, the function
  // returns without writing any row.
  if (!c.ready() || w < 1 || h < 1 || !g.setSize(w, h)) return;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = g.scanLine(y);
    // Each target row reads source row y*H/h, rounded down, with the product done in 64 bits. For
    // H 1000 and h 90, row 45 reads source row 500; min keeps the index below H.
    int32_t sy = std::min(size.H - 1, static_cast<int32_t>(static_cast<int64_t>(y) * size.H / h));
    for (int32_t x = 0; x < w; ++x) {
      int32_t sx = std::min(size.W - 1, static_cast<int32_t>(static_cast<int64_t>(x) * size.W / w));
      // The top byte is forced full, so the thumbnail is opaque whatever the pixel holds there.
      row[x] = c.pixel(sx, sy) | 0xFF000000u;
    }
  }
}

// The rotation slider runs over -180 .. 180 degrees.
double degreesOfRotationSlider(double position) { return -180.0 + 360.0 * position; }
// The inverse of the mapping above: 90 degrees gives (90+180)/360 = 0.75, and -180 gives 0.
float rotationSliderOfDegrees(double degrees) { return static_cast<float>((degrees + 180.0) / 360.0); }

// The same bounds the constructor gives the zoom field; the scale slider's position maps linearly
// onto them in OnChange and in show().
constexpr double kScaleMin = 6.25, kScaleMax = 1600.0;

// The zoom field writes its figure as the status bar does, so that one view
// never shows two zooms; only the decimal sign follows the locale the field
// reads typed text in.
class TZoomPercentBox final : public QDoubleSpinBox {
 public:
  using QDoubleSpinBox::QDoubleSpinBox;
  QString textFromValue(double value) const override {
    QString text = QString::fromStdString(zoomPercentText(value));
    // Each dot in the shared text becomes the locale's decimal sign, so "12.5" reads "12,5" under
    // a comma locale.
    return text.replace(QLatin1Char('.'), locale().decimalPoint());
  }
};

}  // namespace

TNavigatorPanelView::TNavigatorPanelView(QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);
  preview_ = new TPreviewControl(this);
  preview_->setMinimumSize(120, 90);
  v->addWidget(preview_, 1);
  auto* row = new QHBoxLayout();
  scale_ = new TZoomPercentBox(this);
  scale_->setRange(6.25, 1600.0);
  scale_->setDecimals(1);
  scale_->setSuffix(QStringLiteral("%"));
  // Without keyboard tracking, valueChanged fires only on Enter or focus loss, so typing 150 does
  // not zoom to 1 and then 15 on the way.
  scale_->setKeyboardTracking(false);
  zoomOut_ = new QToolButton(this);
  zoomOut_->setText(QStringLiteral("−"));
  zoomIn_ = new QToolButton(this);
  zoomIn_->setText(QStringLiteral("+"));
  rotation_ = new QDoubleSpinBox(this);
  rotation_->setRange(-180.0, 180.0);
  rotation_->setDecimals(1);
  // Wrapping lets a step past 180 carry on from -180.
  rotation_->setWrapping(true);
  rotation_->setSuffix(QStringLiteral("°"));
  rotation_->setKeyboardTracking(false);
  scaleLabel_ = new TPgGlyphLabel(this);
  scaleLabel_->setGlyphType(tgZoom);
  scaleLabel_->setFixedSize(18, 18);
  rotationLabel_ = new TPgGlyphLabel(this);
  rotationLabel_->setGlyphType(tgDegree);
  rotationLabel_->setFixedSize(18, 18);
  row->addWidget(scaleLabel_);
  row->addWidget(zoomOut_);
  row->addWidget(scale_, 1);
  row->addWidget(zoomIn_);
  row->addWidget(rotationLabel_);
  row->addWidget(rotation_, 1);
  v->addLayout(row);
  // The sliders under the fields: the zoom slider's position is the zoom
  // mapping of the field's value fraction, the rotation slider snaps to
  // 15-degree steps; Shift (or the preference) asks for the snapping.
  auto* sliders = new QHBoxLayout();
  scaleSlider_ = new TGraphicTrackbar(this);
  scaleSlider_->setFixedHeight(14);
  scaleSlider_->setCenterLine(true);
  // The in filter maps a stored position through dispScaleInFilter. The out filter maps a dragged
  // one through dispScaleOutFilter, with the snapping read from the keys at every move.
  scaleSlider_->OnInFilter = [](QObject*, float& p) { p = static_cast<float>(dispScaleInFilter(p)); };
  scaleSlider_->OnOutFilter = [this](QObject*, float& p) { p = static_cast<float>(dispScaleOutFilter(p, snaps())); };
  rotationSlider_ = new TGraphicTrackbar(this);
  rotationSlider_->setFixedHeight(14);
  rotationSlider_->setCenterLine(true);
  // Without snapping the position passes through unchanged.
  rotationSlider_->OnOutFilter = [this](QObject*, float& p) {
    if (snaps()) p = static_cast<float>(snapRotationSlider(p));
  };
  sliders->addWidget(scaleSlider_, 1);
  sliders->addWidget(rotationSlider_, 1);
  v->addLayout(sliders);
  loupeView_ = new TLoupeControl(this);
  loupeView_->setMinimumSize(60, 60);
  loupeView_->setContextMenuPolicy(Qt::CustomContextMenu);
  v->addWidget(loupeView_, 1);
  // A right drag turns the view in the preview: no menu there.
  preview_->setContextMenuPolicy(Qt::PreventContextMenu);

  model_.OnShow = [this] { show(); };
  preview_->OnThumbnail = [this](TMemoryGraphic& g, int32_t w, int32_t h) {
    if (model_.window()) renderThumbnail(model_.window()->picture(), g, w, h);
  };
  // The preview reports what show() gives it too: only the user's drags count.
  preview_->OnCentre = [this](int32_t x, int32_t y) {
    if (!showing_) model_.navSetCentre(NavSender::Preview, x, y);
  };
  preview_->OnRotation = [this](float radians) {
    // The preview's angle reaches the model negated.
    if (!showing_) model_.navSetRotation(NavSender::Preview, -radians);
  };
  connect(scale_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (!showing_) model_.scaleFieldChanged(v);
  });
  connect(rotation_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (!showing_) model_.rotationFieldChanged(v);
  });
  scaleSlider_->OnChange = [this] {
    // Position 0 gives 6.25 percent, 1 gives 1600, and 0.5 gives 6.25 + 1593.75 * 0.5 = 803.125.
    // Nothing is sent without a bound window.
    if (!showing_ && model_.window())
      model_.scaleFieldChanged(kScaleMin + (kScaleMax - kScaleMin) * scaleSlider_->getPosition());
  };
  rotationSlider_->OnChange = [this] {
    // Position 0.25 gives -180 + 90 = -90 degrees.
    if (!showing_) model_.rotationFieldChanged(degreesOfRotationSlider(rotationSlider_->getPosition()));
  };
  connect(loupeView_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    // The menu is built anew on each request, so its checks and enabling follow loupe_ as it is
    // now.
    QMenu menu;
    fillLoupeMenu(menu);
    menu.exec(loupeView_->mapToGlobal(at));
  });
  connect(zoomIn_, &QToolButton::clicked, this, [this] { model_.zoomIn(); });
  connect(zoomOut_, &QToolButton::clicked, this, [this] { model_.zoomOut(); });
  show();
}

void TNavigatorPanelView::bind(TDrawWindow* window) {
  model_.bind(window);
  // The preview then learns the new window's sizes, or that there is no image.
  updateImage();
}

void TNavigatorPanelView::updateImage() {
  TDrawWindow* w = model_.window();
  preview_->setHasImage(w != nullptr);
  if (w) {
    const SSize image = w->imageSize();
    preview_->setImageSize(image.W, image.H);
    SSize c = w->clientSize();
    float z = w->zoomValue();
    // The visible image area is the client size divided by the zoom: an 800 by 600 client at zoom
    // 2 shows 400 by 300 image pixels.
    preview_->setViewSize(static_cast<int32_t>(c.W / z), static_cast<int32_t>(c.H / z));
    // The loupe follows the document's display flags.
    loupeView_->Background = loupeBackgroundOf(w->showCanvasColor(), w->showBgPattern());
  }
  preview_->refreshImage();
  preview_->update();
}

bool TNavigatorPanelView::snaps() const {
  // Snapping comes from Shift held at this moment or from forceDispParam_, combined by
  // displaySliderSnaps.
  return displaySliderSnaps(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier, forceDispParam_);
}

void TNavigatorPanelView::setCounterRotation(bool on) {
  counterRotation_ = on;
  // Pointer angles are negated unless the preview's turning is reversed.
  preview_->AngleSign = !on;
}

void TNavigatorPanelView::updateLoupe(TPoint clientPointer) {
  TDrawWindow* w = model_.window();
  loupePointer_ = clientPointer;
  // The pointer is stored even when nothing is drawn, so that a later loupe menu choice redraws at
  // the last known place.
  if (!w || !loupeView_->isVisible()) return;
  TPointF at = w->clientToImage({static_cast<float>(clientPointer.X), static_cast<float>(clientPointer.Y)});
  // The display flags may have changed since the panel last looked.
  loupeView_->Background = loupeBackgroundOf(w->showCanvasColor(), w->showBgPattern());
  fillLoupePicture(w->picture(), at, loupe_.magnification(), loupeView_->picture(), loupeView_->Background);
  loupeView_->finishPicture();
}

void TNavigatorPanelView::loupeMenuClick(const QString& name) {
  // When loupe_ reports the click changed nothing, the loupe view is left as it is.
  if (!loupe_.menuClick(name.toStdString())) return;
  loupeView_->setMagnification(loupe_.magnification());
  loupeView_->setGrid(loupe_.grid());
  if (model_.window()) updateLoupe(loupePointer_);
}

void TNavigatorPanelView::fillLoupeMenu(QMenu& menu) {
  for (const SLoupeMenuItem& item : loupeMenuItems()) {
    // A separator comes before the item named MenuLoupeC when that item has a caption id and no
    // magnification.
    if (item.captionId && item.magnification == 0.0f && item.name == "MenuLoupeC") menu.addSeparator();
    // The caption comes from the resources when the item has an id, otherwise from its own UTF-8
    // text.
    QString caption = item.captionId ? resText(item.captionId) : QString::fromUtf8(item.caption.data(), qsizetype(item.caption.size()));
    QAction* a = menu.addAction(caption);
    QString name = QString::fromLatin1(item.name.data(), qsizetype(item.name.size()));
    a->setObjectName(name);
    a->setCheckable(true);
    a->setChecked(loupe_.itemChecked(item.name));
    a->setEnabled(loupe_.itemEnabled(item.name));
    // The name is captured by value, because the local QString is gone by the time the action
    // fires.
    connect(a, &QAction::triggered, this, [this, name] { loupeMenuClick(name); });
  }
}

void TNavigatorPanelView::fillNavigatorMenu(QMenu& menu) {
  // The preview's size limits are not offered; only the reversed turning.
  QAction* a = menu.addAction(resText(kResNavCounterRotate));
  a->setObjectName(QStringLiteral("MenuNavigatorConterRot"));
  a->setCheckable(true);
  a->setChecked(counterRotation_);
  // Each click flips the current setting, the one the check mark showed.
  connect(a, &QAction::triggered, this, [this] { setCounterRotation(!counterRotation_); });
}

void TNavigatorPanelView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu;
  fillNavigatorMenu(menu);
  menu.exec(e->globalPos());
}

void TNavigatorPanelView::show() {
  // A model callback set off by the writes below re-enters here and returns at once.
  if (showing_) return;
  showing_ = true;
  bool on = model_.enabled();
  scale_->setEnabled(on);
  rotation_->setEnabled(on);
  zoomIn_->setEnabled(on);
  zoomOut_->setEnabled(on);
  scaleSlider_->setEnabled(on);
  rotationSlider_->setEnabled(on);
  scale_->setValue(model_.scalePercent());
  rotation_->setValue(model_.rotationDegrees());
  // While a slider is dragged this puts its thumb where the snapping took it.
  scaleSlider_->setPosition(static_cast<float>((model_.scalePercent() - kScaleMin) / (kScaleMax - kScaleMin)));
  rotationSlider_->setPosition(rotationSliderOfDegrees(model_.rotationDegrees()));
  // OnGrabberShow is optional and is skipped when unset.
  if (OnGrabberShow) OnGrabberShow(model_.grabberScale(), model_.grabberRotation());
  preview_->setZoom(model_.previewZoom());
  preview_->setRotation(model_.previewRotation());
  preview_->setCentre(model_.previewCentre().X, model_.previewCentre().Y);
  if (TDrawWindow* w = model_.window()) {
    SSize c = w->clientSize();
    float z = w->zoomValue();
    preview_->setViewSize(static_cast<int32_t>(c.W / z), static_cast<int32_t>(c.H / z));
    // The loupe follows the document's display flags.
    loupeView_->Background = loupeBackgroundOf(w->showCanvasColor(), w->showBgPattern());
  }
  showing_ = false;
}

// ---- info ----------------------------------------------------------------------------------

TInfoPanelView::TInfoPanelView(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(1);
  // Twelve slots fill six rows in two pairs of columns. The empty captions mark slot 5, which
  // holds the swatch, and slots 10 and 11, which hold the optional texts.
  static const char* const kCaptions[] = {"X", "Y", "R", "G", "B", "", "X₀", "Y₀", "W", "H", "", ""};
  for (int i = 0; i < 12; ++i) {
    // Slots 0 to 5 take columns 0 and 1, slots 6 to 11 take columns 2 and 3; slot 7, for example,
    // lands in row 1, column 2.
    int col = i < 6 ? 0 : 2, row = i % 6;
    grid->addWidget(new QLabel(QString::fromUtf8(kCaptions[i]), this), row, col);
    values_[i] = new QLabel(this);
    values_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    values_[i]->setMinimumWidth(40);
    grid->addWidget(values_[i], row, col + 1);
  }
  swatch_ = new QWidget(this);
  swatch_->setFixedSize(24, 16);
  // The swatch widget only reserves space; paintEvent draws over its geometry.
  grid->addWidget(swatch_, 5, 1, Qt::AlignRight);
  model_.OnColorChanged = [this] {
    show();
    update();
  };
}

void TInfoPanelView::updateInfo(TDrawWindow* window, int32_t mode, float x, float y) {
  model_.updateInfo(window, mode, x, y);
  show();
}

void TInfoPanelView::show() {
  const SInfoTexts& t = model_.texts();
  // Slot 5 has no text, so its label stays empty beneath the swatch.
  const std::string* texts[12] = {&t.x, &t.y, &t.r, &t.g, &t.b, nullptr, &t.selX, &t.selY, &t.selW, &t.selH,
                                  &t.opt1, &t.opt2};
  for (int i = 0; i < 12; ++i)
    if (texts[i]) values_[i]->setText(QString::fromStdString(*texts[i]));
}

void TInfoPanelView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect box = swatch_->geometry();
  // The outer pixel ring takes the text colour as a frame. Inside, bits 16 to 23, 8 to 15 and 0 to
  // 7 are red, green and blue, so 0x336699 gives 51, 102, 153. With no valid colour the button
  // colour fills the inside.
  p.fillRect(box, palette().color(QPalette::WindowText));
  uint32_t c = model_.color();
  p.fillRect(box.adjusted(1, 1, -1, -1), model_.colorValid() ? QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)
                                                             : palette().color(QPalette::Button));
}

}  // namespace pg
