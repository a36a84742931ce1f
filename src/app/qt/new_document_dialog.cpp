/*
 * Builds the new-document dialog as a thin view over a CNewDocumentModel. Every widget edit calls
 * one model setter through edit(), then refresh() copies the model's whole state back into all
 * widgets, so ranges, units, orientation and paper stay as the model settled them. The refreshing_
 * flag turns the change signals that refresh() itself fires into no-ops. The paper-type list and
 * its closed face both draw the model's size text for an entry beside its name.
 * showNewDocumentDialog seeds the model with the clipboard image's size, runs the dialog modally
 * and copies the user presets back whether or not it was accepted.
 */
#include "app/qt/new_document_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <QVBoxLayout>

#include "app/qt/value_dialog.h"
#include "core/units.h"
#include "ui/qt/res_text.h"

namespace pg {

namespace {

// A length field that shows its number as the model formats it.
class TLengthSpinBox : public QDoubleSpinBox {
 public:
  // Holds only a reference to the model, which the dialog owns; the text shown is the model's, not
  // QDoubleSpinBox's own formatting.
  TLengthSpinBox(const CNewDocumentModel& model, QWidget* parent) : QDoubleSpinBox(parent), model_(model) {
    // Six decimals keep fractional lengths in units such as millimetres from being rounded by the
    // spin box, while textFromValue decides what is displayed.
    setDecimals(6);
    // With keyboard tracking off, valueChanged fires only on Enter or focus loss, so each typed
    // digit does not go through the model and refresh(), which would rewrite the text mid-typing.
    setKeyboardTracking(false);
  }
  QString textFromValue(double value) const override {
    // The value is narrowed to float, the precision the model's setters take.
    return QString::fromStdString(model_.lengthText(static_cast<float>(value)));
  }

 private:
  const CNewDocumentModel& model_;
};

// The type list draws each preset's size right-aligned beside its name.
class TPaperTypeDelegate : public QStyledItemDelegate {
 public:
  TPaperTypeDelegate(const CNewDocumentModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    QString size = QString::fromStdString(model_.typeSizeText(index.row()));
    // An entry without size text gets only the base paint.
    if (size.isEmpty()) return;
    painter->save();
    // The size text follows the selection colours so it stays readable on the highlighted row.
    painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
    // Inset 4 px on each side so the text does not touch the popup's edges.
    painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, size);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Widened by the size text plus 24 px so the name and the right-aligned size do not overlap.
    s.rwidth() += option.fontMetrics.horizontalAdvance(QString::fromStdString(model_.typeSizeText(index.row()))) + 24;
    return s;
  }

 private:
  const CNewDocumentModel& model_;
};

// The type list's closed face shows the chosen entry as the list does: its
// name, and its size right-aligned (a user preset is only a number without it).
class TPaperTypeCombo : public QComboBox {
 public:
  TPaperTypeCombo(const CNewDocumentModel& model, QWidget* parent) : QComboBox(parent), model_(model) {}
  QSize sizeHint() const override { return withSizeText(QComboBox::sizeHint()); }
  QSize minimumSizeHint() const override { return withSizeText(QComboBox::minimumSizeHint()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and the name are drawn with the style as a plain QComboBox draws them; only the
    // size text is added.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    const QString size = QString::fromStdString(model_.typeSizeText(currentIndex()));
    if (size.isEmpty()) return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Uses the disabled colour group when the combo is disabled, as the label does.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(field.adjusted(0, 0, -kSizeTextMargin, 0), Qt::AlignRight | Qt::AlignVCenter, size);
  }

 private:
  static constexpr int kSizeTextMargin = 4;
  // Room for the widest size text beside the widest name.
  QSize withSizeText(QSize base) const {
    int widest = 0;
    for (int i = 0; i < count(); ++i)
      widest = std::max(widest, fontMetrics().horizontalAdvance(QString::fromStdString(model_.typeSizeText(i))));
    return QSize(base.width() + widest + 4 * kSizeTextMargin, base.height());
  }
  const CNewDocumentModel& model_;
};

// Items are added in unit order, and both setUnit and refresh treat the item index as the unit
// value.
QComboBox* unitCombo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  for (int32_t u = kUnitPixel; u <= kUnitMm; ++u) combo->addItem(QString::fromLatin1(unitName(u).data()));
  return combo;
}

}  // namespace

TFormNew::TFormNew(const std::array<SPaperPreset, kUserPaperPresetCount>& userPresets, int32_t clipboardWidth,
                   int32_t clipboardHeight, const QString& fileName, QWidget* parent)
    : QDialog(parent), model_(std::make_unique<CNewDocumentModel>(userPresets, clipboardWidth, clipboardHeight)) {
  setWindowTitle(resText(66500));
  auto* column = new QVBoxLayout(this);

  fileName_ = new QLineEdit(fileName, this);
  column->addWidget(fileName_);

  auto* sizeGroup = new QGroupBox(resText(66501), this);
  auto* grid = new QGridLayout(sizeGroup);
  buildTypeCombo();
  grid->addWidget(type_, 0, 0, 1, 3);
  width_ = new TLengthSpinBox(*model_, sizeGroup);
  height_ = new TLengthSpinBox(*model_, sizeGroup);
  widthUnit_ = unitCombo(sizeGroup);
  heightUnit_ = unitCombo(sizeGroup);
  resolution_ = new QDoubleSpinBox(sizeGroup);
  resolution_->setDecimals(0);
  resolution_->setKeyboardTracking(false);
  grid->addWidget(width_, 1, 0);
  grid->addWidget(widthUnit_, 1, 1);
  grid->addWidget(height_, 2, 0);
  grid->addWidget(heightUnit_, 2, 1);
  grid->addWidget(resolution_, 3, 0);
  grid->addWidget(new QLabel(QStringLiteral("pixels/inch"), sizeGroup), 3, 1);
  landscape_ = new QRadioButton(resText(66502), sizeGroup);
  portrait_ = new QRadioButton(resText(66503), sizeGroup);
  grid->addWidget(landscape_, 1, 2);
  grid->addWidget(portrait_, 2, 2);
  column->addWidget(sizeGroup);

  auto* paperGroup = new QGroupBox(resText(66504), this);
  auto* paperRow = new QHBoxLayout(paperGroup);
  white_ = new QRadioButton(resText(66505), paperGroup);
  transparent_ = new QRadioButton(resText(66506), paperGroup);
  paperRow->addWidget(white_);
  paperRow->addWidget(transparent_);
  column->addWidget(paperGroup);

  buttons_ = makeOkCancelButtons(this);
  column->addWidget(buttons_);

  // Every handler goes through edit(), so a signal raised by refresh() itself is ignored.
  connect(type_, &QComboBox::currentIndexChanged, this, [this](int i) { edit([&] { model_->selectType(i); }); });
  connect(width_, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { edit([&] { model_->setWidth(static_cast<float>(v)); }); });
  connect(height_, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { edit([&] { model_->setHeight(static_cast<float>(v)); }); });
  // Both unit combos drive the one unit in the model; refresh() then moves the other combo to
  // match.
  for (QComboBox* combo : {widthUnit_, heightUnit_})
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int u) { edit([&] { model_->setUnit(u); }); });
  connect(resolution_, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { edit([&] { model_->setResolution(static_cast<float>(v)); }); });
  // Only landscape and transparent are connected: each pair of radio buttons shares a parent, so
  // auto-exclusivity makes the other button's toggle show up here too.
  connect(landscape_, &QRadioButton::toggled, this, [this](bool on) { edit([&] { model_->setLandscape(on); }); });
  connect(transparent_, &QRadioButton::toggled, this,
          [this](bool on) { edit([&] { model_->setTransparent(on); }); });
  // Fills every widget from the model's initial state.
  refresh();
}

TFormNew::~TFormNew() = default;

// Items are appended in table order and each separator is inserted at its own index, so a combo
// index equals the paper-type index the model and delegate use.
void TFormNew::buildTypeCombo() {
  type_ = new TPaperTypeCombo(*model_, this);
  for (int i = 0; i < paperTypeCount(); ++i) {
    const SPaperType& t = paperType(i);
    if (t.kind == PaperTypeKind::Separator)
      type_->insertSeparator(i);
    else
      type_->addItem(QString::fromStdString(paperTypeCaption(t.name)));
  }
  // Parented to the combo, which deletes it.
  type_->setItemDelegate(new TPaperTypeDelegate(*model_, type_));
}

template <typename Edit>
void TFormNew::edit(Edit&& change) {
  // refresh() sets indices, values and check states, which emit change signals; without this guard
  // those would call back into the model with half-updated values and recurse into refresh().
  if (refreshing_) return;
  change();
  refresh();
}

// Each spin box gets its range before its value, because a value is clamped to the range in force
// when it is set.
void TFormNew::refresh() {
  refreshing_ = true;
  const CNewDocumentModel& m = *model_;
  type_->setCurrentIndex(m.typePosition());
  widthUnit_->setCurrentIndex(m.unit());
  heightUnit_->setCurrentIndex(m.unit());
  float lo, hi;
  m.resolutionLimits(lo, hi);
  resolution_->setRange(lo, hi);
  resolution_->setValue(m.resolution());
  m.sizeLimits(lo, hi);
  for (QDoubleSpinBox* side : {width_, height_}) side->setRange(lo, hi);
  width_->setValue(m.width());
  height_->setValue(m.height());
  landscape_->setChecked(m.landscape());
  portrait_->setChecked(!m.landscape());
  transparent_->setChecked(m.transparent());
  white_->setChecked(!m.transparent());
  refreshing_ = false;
}

// The model builds the result; only the file name comes from the widget.
SNewDocumentSettings TFormNew::settings() const { return model_->result(fileName_->text().toStdString()); }

bool showNewDocumentDialog(QWidget* parent, SNewDocumentSettings& settings,
                           std::array<SPaperPreset, kUserPaperPresetCount>& userPresets) {
  // With no image on the clipboard the QImage is null and both sizes are 0.
  QImage clip = QApplication::clipboard()->image();
  TFormNew form(userPresets, clip.width(), clip.height(), QString::fromStdString(settings.fileName), parent);
  bool confirmed = form.exec() == QDialog::Accepted;
  // Presets are copied back even when the dialog is cancelled.
  userPresets = form.model().userPresets();
  if (confirmed) settings = form.settings();
  return confirmed;
}

}  // namespace pg
