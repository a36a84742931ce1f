/*
 * Runs the print dialog and the printing it leads to. TFormPrint holds a CPrintPlacement built
 * from the printer's page, the image and the saved record. The handlers of the placement controls
 * change that placement, or only a unit, and then call refresh. refresh writes the placement back
 * into the controls under guard_, so those writes do not feed back, and repaints TPrintPreviewBox.
 * The preview box reads the same placement to draw the paper and the tiled image, and drags the
 * image by calling the placement directly. printWithDialog shows the dialog and copies the
 * placement's record out on OK; printImage rebuilds a placement from that record and draws the
 * image copies on the printer.
 */
#include "app/qt/print_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

#include "app/dialog_texts.h"
#include "app/qt/main_form.h"
#include "app/qt/printed_file.h"
#include "app/qt/value_dialog.h"
#include "core/planes.h"
#include "core/units.h"
#include "platform/message_service.h"
#include "ui/qt/res_text.h"

namespace pg {

namespace {

// Indices into fields_ and units_, and the which argument of toDevice and fromDevice: position,
// then size, then the scale field, whose unit list holds percent and logical instead of lengths.
enum { kX, kY, kW, kH, kScale };
// Fixed size of the preview box in widget pixels; the placement's preview geometry is always asked
// for at the box's own width and height.
constexpr int kPreviewW = 260, kPreviewH = 300;

// A size of the information panels in a unit: whole dots or pixels, two
// decimals for inch, cm and mm.
QString infoSize(float pixels, int unit, int32_t resolution) {
  const float v = convertUnit(kUnitPixel, unit, static_cast<float>(resolution), pixels);
  return QString::number(v, 'f', unit == kUnitPixel ? 0 : 2);
}

// The index chosen in this list is later passed to convertUnit as a unit number, so the item order
// firstUnit, inch, cm, mm has to follow the unit numbering; unit is also the starting index.
QComboBox* unitChoice(QWidget* parent, const char* name, const QString& firstUnit, int unit) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->addItems({firstUnit, QStringLiteral("inch"), QStringLiteral("cm"), QStringLiteral("mm")});
  c->setCurrentIndex(unit);
  return c;
}

}  // namespace

// Copies the plane one row at a time, Width*4 bytes taken from PixelAddress(0, y), so the plane's
// row order and stride need not match the image's. A plane that is not allocated or has no area
// gives a null QImage.
QImage planeImage(const TMTC& plane) {
  if (!plane.IsAllocated() || plane.Width <= 0 || plane.Height <= 0) return {};
  QImage image(plane.Width, plane.Height, QImage::Format_ARGB32);
  for (int32_t y = 0; y < plane.Height; ++y)
    std::memcpy(image.scanLine(y), plane.PixelAddress(0, y), static_cast<size_t>(plane.Width) * 4);
  return image;
}

// Measures the printer's current page layout at the printer's resolution, so paper and printable
// area are in device pixels and the same dpi is stored for both axes. Orientation is 1 for
// landscape and 0 otherwise, and colourMode is 1 for grey and 2 for colour. A printer writing PDF
// is named by the print-to-file text instead of a printer name.
SPrinterInfo readPrinterInfo(QPrinter& printer) {
  SPrinterInfo info;
  const int dpi = printer.resolution();
  const QPageLayout layout = printer.pageLayout();
  const QRect full = layout.fullRectPixels(dpi);
  const QRect paint = layout.paintRectPixels(dpi);
  info.orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
  info.paperW = static_cast<float>(full.width());
  info.paperH = static_cast<float>(full.height());
  info.printableX = static_cast<float>(paint.x());
  info.printableY = static_cast<float>(paint.y());
  info.printableW = static_cast<float>(paint.width());
  info.printableH = static_cast<float>(paint.height());
  info.dpiX = info.dpiY = dpi;
  info.deviceName = printer.outputFormat() == QPrinter::PdfFormat ? resString(kResPrintToFile)
                                                                   : printer.printerName().toStdString();
  info.formName = layout.pageSize().name().toStdString();
  info.colourMode = printer.colorMode() == QPrinter::GrayScale ? 1 : 2;
  info.copies = printer.copyCount();
  return info;
}

bool hasPrinter() { return !QPrinterInfo::availablePrinters().isEmpty(); }

// The paper and the image on it; a press on the image or a corner handle
// drags the image while neither fit nor centre holds it.
class TPrintPreviewBox : public QWidget {
 public:
  // The box is a child of the form and keeps a reference to it, reaching the form's placement and
  // drawing call-back through the friend declaration.
  explicit TPrintPreviewBox(TFormPrint& form) : QWidget(&form), form_(form) {
    setObjectName(QStringLiteral("BoxPreview"));
    setFixedSize(kPreviewW, kPreviewH);
  }
  // The image drawn once at the size of the paper in the box.
  void rebuild() {
    CPrintPlacement& m = form_.placement_;
    CPrintPlacement::SPreview p = m.preview(width(), height());
    // Size of one tile: the image rectangle in box pixels divided by the repeat count, at least 1.
    // For a rectangle 200 wide repeated 3 times, lround gives 200 and the tile is 66 pixels wide.
    int32_t w = std::max(1, int(std::lround(p.image.Right - p.image.Left)) / std::max(1, m.repeatX()));
    int32_t h = std::max(1, int(std::lround(p.image.Bottom - p.image.Top)) / std::max(1, m.repeatY()));
    // The tile is redrawn only when its size changes. A failed draw leaves cell_ null with width
    // 0, so the next paint tries again.
    if (w == cell_.width() && h == cell_.height()) return;
    TMTC plane(w, h);
    // Cleared first so that a plane that cannot be allocated, or a missing call-back, leaves no
    // picture of another size to be stretched.
    cell_ = QImage();
    if (!isPlaneReady(&plane) || !form_.drawing_) return;
    // The call-back fills the whole plane with the image scaled to it, with 2 as the samples
    // argument.
    form_.drawing_(plane, TRect{0, 0, w, h}, 2);
    cell_ = planeImage(plane);
  }
  const QImage& cell() const { return cell_; }

 protected:
  // Each paint first refreshes the cached tile. It then draws the background and border and the
  // paper in white. The tiles are clipped to the paper, so an image dragged past its edge is cut
  // off, and a highlight frame around the whole image area is drawn unclipped.
  void paintEvent(QPaintEvent*) override {
    rebuild();
    CPrintPlacement& m = form_.placement_;
    CPrintPlacement::SPreview p = m.preview(width(), height());
    QPainter g(this);
    g.fillRect(rect(), palette().window());
    g.setPen(palette().dark().color());
    g.drawRect(rect().adjusted(0, 0, -1, -1));
    QRectF paper(p.paper.Left, p.paper.Top, p.paper.Right - p.paper.Left, p.paper.Bottom - p.paper.Top);
    g.fillRect(paper, Qt::white);
    g.drawRect(paper);
    g.setClipRect(paper);
    QRectF all(p.image.Left, p.image.Top, p.image.Right - p.image.Left, p.image.Bottom - p.image.Top);
    // Each tile's exact size; the cached tile, rounded down to whole pixels, is stretched back to
    // it.
    const double cw = all.width() / m.repeatX(), ch = all.height() / m.repeatY();
    for (int j = 0; j < m.repeatY(); ++j)
      for (int i = 0; i < m.repeatX(); ++i) g.drawImage(QRectF(all.x() + i * cw, all.y() + j * ch, cw, ch), cell_);
    g.setClipping(false);
    g.setPen(palette().highlight().color());
    g.drawRect(all.adjusted(-1, -1, 0, 0));
  }
  void mousePressEvent(QMouseEvent* e) override {
    CPrintPlacement& m = form_.placement_;
    // The press point is kept even when no drag starts. Only a left press that startsDrag accepts
    // for the current preview geometry begins one.
    last_ = e->position();
    dragging_ = e->button() == Qt::LeftButton &&
                m.startsDrag(m.preview(width(), height()), float(last_.x()), float(last_.y()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!dragging_) return;
    CPrintPlacement& m = form_.placement_;
    // Moves reach the placement as deltas from the previous event in box pixels; dragBy reads them
    // against the same preview geometry, and refresh puts the new values in the fields and
    // schedules a repaint.
    QPointF d = e->position() - last_;
    last_ = e->position();
    m.dragBy(m.preview(width(), height()), float(d.x()), float(d.y()));
    form_.refresh();
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    dragging_ = false;
    update();
  }

 private:
  TFormPrint& form_;
  QImage cell_;
  QPointF last_;
  bool dragging_ = false;
};

// The placement is built from the printer's current page, the image and the saved settings before
// any control exists, and the final refresh fills every control from it.
TFormPrint::TFormPrint(QPrinter& printer, const SPrintImage& image, const SPrintRecord& settings,
                       PrintDrawing drawing, QWidget* parent)
    : QDialog(parent),
      printer_(printer),
      placement_(readPrinterInfo(printer), image, settings),
      drawing_(std::move(drawing)) {
  setObjectName(QStringLiteral("FormPrint"));
  setWindowTitle(resText(kResPrintCaption));
  auto* outer = new QHBoxLayout(this);
  preview_ = new TPrintPreviewBox(*this);
  outer->addWidget(preview_, 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  outer->addLayout(right);

  auto* place = new QGroupBox(this);
  auto* grid = new QGridLayout(place);
  const uint32_t labels[5] = {kResPrintPosX, kResPrintPosY, kResPrintWidth, kResPrintHeight, kResPrintScale};
  const char* names[5] = {"NumX", "NumY", "NumW", "NumH", "NumScale"};
  for (int i = 0; i < 5; ++i) {
    fields_[i] = new QDoubleSpinBox(place);
    fields_[i]->setObjectName(QString::fromLatin1(names[i]));
    // Without keyboard tracking a value reaches the placement only when typing ends or an arrow is
    // used, not at each digit.
    fields_[i]->setKeyboardTracking(false);
    fields_[i]->setAlignment(Qt::AlignRight);
    units_[i] = new QComboBox(place);
    if (i == kScale) {
      units_[i]->addItems({QStringLiteral("%"), resText(kResPrintLogical)});
    } else {
      units_[i]->addItems({QStringLiteral("dot"), QStringLiteral("inch"), QStringLiteral("cm"), QStringLiteral("mm")});
      // The index of a length unit list goes straight to convertUnit as the unit, so the item
      // order must follow the unit numbering; mm is the starting unit.
      units_[i]->setCurrentIndex(kUnitMm);
    }
    grid->addWidget(new QLabel(resText(labels[i]), place), i, 0);
    grid->addWidget(fields_[i], i, 1);
    grid->addWidget(units_[i], i, 2);
  }
  fit_ = new QCheckBox(resText(kResPrintFit), place);
  fit_->setObjectName(QStringLiteral("ChkAutoSize"));
  centre_ = new QCheckBox(resText(kResPrintCentre), place);
  centre_->setObjectName(QStringLiteral("ChkCenter"));
  repeat_ = new QCheckBox(resText(kResPrintRepeat), place);
  repeat_->setObjectName(QStringLiteral("ChkRepeat"));
  grid->addWidget(fit_, 5, 0, 1, 3);
  grid->addWidget(centre_, 6, 0, 1, 3);
  grid->addWidget(repeat_, 7, 0, 1, 3);
  const uint32_t repeatLabels[2] = {kResPrintRepeatX, kResPrintRepeatY};
  const char* repeatNames[2] = {"NumRepeatX", "NumRepeatY"};
  auto* repeatRow = new QHBoxLayout;
  for (int a = 0; a < 2; ++a) {
    repeats_[a] = new QSpinBox(place);
    repeats_[a]->setObjectName(QString::fromLatin1(repeatNames[a]));
    // Between one and a hundred copies along each axis.
    repeats_[a]->setRange(1, 100);
    repeatRow->addWidget(new QLabel(resText(repeatLabels[a]), place));
    repeatRow->addWidget(repeats_[a]);
  }
  grid->addLayout(repeatRow, 8, 0, 1, 3);
  right->addWidget(place);

  auto* imageCheck = new QCheckBox(resText(kResPrintImageInfo), this);
  imageCheck->setObjectName(QStringLiteral("ChkImage"));
  imageCheck->setChecked(true);
  // Each panel shows its sizes in the unit chosen in its list.
  auto valueLabel = [](QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  imageInfo_ = new QGroupBox(this);
  auto* il = new QGridLayout(imageInfo_);
  imageW_ = valueLabel(imageInfo_, "LblImageW");
  imageH_ = valueLabel(imageInfo_, "LblImageH");
  imageRes_ = valueLabel(imageInfo_, "LblImageRes");
  imageUnit_ = unitChoice(imageInfo_, "CmbImageUnit", QStringLiteral("pixel"), kUnitPixel);
  il->addWidget(new QLabel(resText(kResPrintWidth), imageInfo_), 0, 0);
  il->addWidget(imageW_, 0, 1);
  il->addWidget(imageUnit_, 0, 2);
  il->addWidget(new QLabel(resText(kResPrintHeight), imageInfo_), 1, 0);
  il->addWidget(imageH_, 1, 1);
  il->addWidget(new QLabel(resText(kResPrintResolution), imageInfo_), 2, 0);
  il->addWidget(imageRes_, 2, 1);
  il->addWidget(new QLabel(QStringLiteral("pixel/inch"), imageInfo_), 2, 2);
  auto* printerCheck = new QCheckBox(resText(kResPrintPrinterInfo), this);
  printerCheck->setObjectName(QStringLiteral("ChkPrinter"));
  printerCheck->setChecked(true);
  printerInfo_ = new QGroupBox(this);
  auto* pl = new QGridLayout(printerInfo_);
  printerName_ = valueLabel(printerInfo_, "LblPrinter");
  formName_ = valueLabel(printerInfo_, "LblForm");
  paperW_ = valueLabel(printerInfo_, "LblPaperW");
  paperH_ = valueLabel(printerInfo_, "LblPaperH");
  printerRes_ = valueLabel(printerInfo_, "LblPrinterRes");
  printerMode_ = valueLabel(printerInfo_, "LblPrinterMode");
  paperUnit_ = unitChoice(printerInfo_, "CmbPaperUnit", QStringLiteral("dot"), kUnitMm);
  pl->addWidget(new QLabel(resText(kResPrintPrinter), printerInfo_), 0, 0);
  pl->addWidget(printerName_, 0, 1, 1, 2);
  pl->addWidget(new QLabel(resText(kResPrintForm), printerInfo_), 1, 0);
  pl->addWidget(formName_, 1, 1, 1, 2);
  pl->addWidget(new QLabel(resText(kResPrintWidth), printerInfo_), 2, 0);
  pl->addWidget(paperW_, 2, 1);
  pl->addWidget(paperUnit_, 2, 2);
  pl->addWidget(new QLabel(resText(kResPrintHeight), printerInfo_), 3, 0);
  pl->addWidget(paperH_, 3, 1);
  pl->addWidget(new QLabel(resText(kResPrintResolution), printerInfo_), 4, 0);
  pl->addWidget(printerRes_, 4, 1);
  pl->addWidget(new QLabel(QStringLiteral("dpi"), printerInfo_), 4, 2);
  pl->addWidget(printerMode_, 5, 0, 1, 3);
  // Changing either panel's unit only rewrites that panel's texts; the placement is untouched.
  connect(imageUnit_, &QComboBox::currentIndexChanged, this, [this] { showInformation(); });
  connect(paperUnit_, &QComboBox::currentIndexChanged, this, [this] { showInformation(); });
  right->addWidget(imageCheck);
  right->addWidget(imageInfo_);
  right->addWidget(printerCheck);
  right->addWidget(printerInfo_);
  // The check boxes only hide or show the panels; their texts keep being updated while hidden.
  connect(imageCheck, &QCheckBox::toggled, imageInfo_, &QWidget::setVisible);
  connect(printerCheck, &QCheckBox::toggled, printerInfo_, &QWidget::setVisible);
  auto* setup = new QPushButton(resText(kResPrintSetup), this);
  setup->setObjectName(QStringLiteral("BtnSetup"));
  right->addWidget(setup);
  right->addStretch(1);
  QDialogButtonBox* buttons = makeOkCancelButtons(this);
  buttons->button(QDialogButtonBox::Ok)->setText(resText(kResPrintButton));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ButtonOK"));
  right->addWidget(buttons);

  for (int i = 0; i < 5; ++i) {
    connect(fields_[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
      // guard_ is set while refresh writes the fields, so those writes are not read back. Without
      // it each setValue would push a rounded value into the placement and call refresh again.
      if (guard_) return;
      CPrintPlacement& m = placement_;
      switch (i) {
        // Fields hold the chosen unit and toDevice turns them into device pixels. A change of x
        // keeps the current y, and a change of y keeps the current x.
        case kX: m.setPosition(toDevice(kX, v), m.y); break;
        case kY: m.setPosition(m.x, toDevice(kY, v)); break;
        case kW: m.setWidth(toDevice(kW, v)); break;
        case kH: m.setHeight(toDevice(kH, v)); break;
        // The scale field is in percent: 150 becomes a factor of 1.5.
        default: m.setScaleFactor(static_cast<float>(v / 100.0)); break;
      }
      refresh();
    });
    connect(units_[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
      // Only the scale list changes the model, index 1 switching to logical scale. For a length
      // list, refresh just shows the same device values in the new unit.
      if (i == kScale) placement_.setLogicalScale(index == 1);
      refresh();
    });
  }
  for (int a = 0; a < 2; ++a)
    connect(repeats_[a], &QSpinBox::valueChanged, this, [this](int) {
      if (guard_) return;
      // Both counts are sent together, whichever box changed.
      placement_.setRepeatCounts(repeats_[0]->value(), repeats_[1]->value());
      refresh();
    });
  connect(fit_, &QCheckBox::toggled, this, [this](bool on) {
    if (guard_) return;
    placement_.setFit(on);
    refresh();
  });
  connect(centre_, &QCheckBox::toggled, this, [this](bool on) {
    if (guard_) return;
    placement_.setCentre(on);
    refresh();
  });
  connect(repeat_, &QCheckBox::toggled, this, [this](bool on) {
    if (guard_) return;
    placement_.setRepeat(on);
    refresh();
  });
  connect(setup, &QPushButton::clicked, this, &TFormPrint::setupPrinter);
  refresh();
}

QWidget* TFormPrint::previewBox() const { return preview_; }

// X and width convert with the horizontal dpi, y and height with the vertical. In inches at 300
// dpi, a field value of 2.0 becomes 600 device pixels.
float TFormPrint::toDevice(int which, double value) const {
  const SPrinterInfo& p = placement_.printer();
  float dpi = static_cast<float>(which == kX || which == kW ? p.dpiX : p.dpiY);
  return convertUnit(units_[which]->currentIndex(), kUnitPixel, dpi, static_cast<float>(value));
}

// The inverse of toDevice, showing a device-pixel value in the field's current unit.
double TFormPrint::fromDevice(int which, float value) const {
  const SPrinterInfo& p = placement_.printer();
  float dpi = static_cast<float>(which == kX || which == kW ? p.dpiX : p.dpiY);
  return convertUnit(kUnitPixel, units_[which]->currentIndex(), dpi, value);
}

// Range and decimals are set before each value, so the value is clamped against limits in the
// field's current unit, not those of the unit shown before.
void TFormPrint::refresh() {
  guard_ = true;
  CPrintPlacement& m = placement_;
  const float values[4] = {m.x, m.y, m.w, m.h};
  for (int i = 0; i < 4; ++i) {
    int unit = units_[i]->currentIndex();
    // Whole numbers for dots, two decimals otherwise; inch and cm step by 0.1, dots and mm by 1.
    fields_[i]->setDecimals(unit == kUnitPixel ? 0 : 2);
    fields_[i]->setSingleStep(unit == kUnitInch || unit == kUnitCm ? 0.1 : 1.0);
    float dpi = static_cast<float>(i == kX || i == kW ? m.printer().dpiX : m.printer().dpiY);
    // The limit is 25000 device pixels expressed in the field's unit. Position may go that far
    // negative, while a size has at least one device pixel.
    float limit = convertUnit(kUnitPixel, unit, dpi, 25000.0f);
    fields_[i]->setRange(i < 2 ? -limit : convertUnit(kUnitPixel, unit, dpi, 1.0f), limit);
    fields_[i]->setValue(fromDevice(i, values[i]));
  }
  fields_[kScale]->setDecimals(1);
  fields_[kScale]->setSingleStep(m.logicalScale() ? 10.0 : 1.0);
  fields_[kScale]->setRange(0.1, 100000.0);
  // The factor is shown as percent with one decimal, from 0.1 to 100000; logical scale steps by
  // 10.
  fields_[kScale]->setValue(m.scaleFactor() * 100.0);
  repeats_[0]->setValue(m.repeatX());
  repeats_[1]->setValue(m.repeatY());
  fit_->setChecked(m.fit());
  // Fit implies centring, so the centre box shows checked and is disabled while fit is on.
  centre_->setChecked(m.centre() || m.fit());
  repeat_->setChecked(m.repeat());
  centre_->setEnabled(!m.fit());
  // Which fields can be edited is left to the placement's editable flags.
  for (int i : {kX, kY}) fields_[i]->setEnabled(m.positionEditable());
  for (int i : {kW, kH, kScale}) fields_[i]->setEnabled(m.sizeEditable());
  for (QSpinBox* r : repeats_) r->setEnabled(m.repeatEditable());
  showInformation();
  // guard_ is cleared before the repaint; update only schedules a paint, which reads the placement
  // again.
  guard_ = false;
  preview_->update();
}

// Image sizes use the image's own resolution and paper sizes the printer's dpi per axis. The
// resolution shows one number, or horizontal × vertical when the axes differ.
void TFormPrint::showInformation() {
  const SPrintImage& image = placement_.image();
  const int imageUnit = imageUnit_->currentIndex();
  imageW_->setText(infoSize(static_cast<float>(image.width), imageUnit, image.resolution));
  imageH_->setText(infoSize(static_cast<float>(image.height), imageUnit, image.resolution));
  imageRes_->setText(QString::number(image.resolution));
  const SPrinterInfo& p = placement_.printer();
  const int paperUnit = paperUnit_->currentIndex();
  printerName_->setText(QString::fromStdString(p.deviceName));
  formName_->setText(QString::fromStdString(p.formName));
  paperW_->setText(infoSize(p.paperW, paperUnit, p.dpiX));
  paperH_->setText(infoSize(p.paperH, paperUnit, p.dpiY));
  printerRes_->setText(p.dpiX == p.dpiY ? QString::number(p.dpiX)
                                        : QStringLiteral("%1 %2 %3").arg(p.dpiX).arg(QString::fromUtf8("×")).arg(p.dpiY));
  printerMode_->setText(QStringLiteral("%1  %2").arg(resText(p.colourMode == 1 ? kResPrintGrey : kResPrintColour),
                                                     resText(p.orientation == 1 ? kResPrintLandscape : kResPrintPortrait)));
}

// Joins the panel texts, so the result follows the panel's chosen unit and decimals.
QString TFormPrint::imageSizeText() const {
  return QStringLiteral("%1 %2 %3").arg(imageW_->text(), QString::fromUtf8("×"), imageH_->text());
}

QString TFormPrint::paperSizeText() const {
  return QStringLiteral("%1 %2 %3").arg(paperW_->text(), QString::fromUtf8("×"), paperH_->text());
}

// The page setup dialog changes the printer itself. On accept the page is read again and handed to
// the placement, so a new paper or orientation reaches the fields and the preview; cancel leaves
// everything as it was.
void TFormPrint::setupPrinter() {
  QPageSetupDialog dialog(&printer_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  placement_.setPrinter(readPrinterInfo(printer_));
  refresh();
}

// The image and the page are checked before the dialog is built, so an empty image or an unusable
// page returns 2 without showing anything. The caller's record is only overwritten when the dialog
// ends with OK.
int printWithDialog(TMainForm& form, QPrinter& printer, SPrintRecord& record, const SPrintImage& image,
                    PrintDrawing drawing) {
  if (!image.valid() || !readPrinterInfo(printer).usable()) return 2;
  TFormPrint dialog(printer, image, record, std::move(drawing), &form);
  if (form.showModalDialog(dialog) != kMrOk) return 2;
  record = dialog.placement().record();
  return 1;
}

bool printImage(QPrinter& printer, const SPrintRecord& record, const QImage& image, int32_t resolution) {
  SPrintImage info{image.width(), image.height(), resolution};
  // The placement is rebuilt from the record against the printer as it is now, so x, y, w and h
  // come out in its device pixels.
  CPrintPlacement m(readPrinterInfo(printer), info, record);
  if (!info.valid() || !m.printer().usable()) return false;
  // The placement is measured from the paper's corner, margins included.
  const bool wasFull = printer.fullPage();
  printer.setFullPage(true);
  // A page printed to a file replaces that file as a save does.
  const bool ok = printThroughFile(printer, [&] {
    QPainter p;
    if (!p.begin(&printer)) return false;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int j = 0; j < m.repeatY(); ++j)
      for (int i = 0; i < m.repeatX(); ++i) p.drawImage(QRectF(m.x + i * m.w, m.y + j * m.h, m.w, m.h), image);
    // The result of end becomes the call-back's result, and a failed begin returns false before
    // anything is drawn.
    return p.end();
  });
  // Restores the caller's full-page setting whatever the outcome.
  printer.setFullPage(wasFull);
  return ok;
}

}  // namespace pg
