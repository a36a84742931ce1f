/*
 * Builds a form with one row each for the mode, the resolution and the scan area, each shown only
 * when the device offers it. showOffer fills the resolution and area rows from an offer, both at
 * construction and each time the user picks another mode, when forMode supplies that mode's offer.
 * chosen reads the user's values back into a copy of the current options. options_ always holds
 * the last offer shown, and chosen and showOffer both depend on that.
 */
#include "app/qt/scan_options_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialog_texts.h"
#include "app/qt/value_dialog.h"
#include "ui/qt/res_text.h"

namespace pg {

TFormScanOptions::TFormScanOptions(const SScanOptions& options, ScanOptionsForMode forMode, QWidget* parent)
    : QDialog(parent), options_(options), forMode_(std::move(forMode)) {
  setObjectName(QStringLiteral("FormScanOptions"));
  setWindowTitle(resText(kResScanOptions));
  auto* outer = new QVBoxLayout(this);
  form_ = new QFormLayout;
  // A device that reports no modes gets no mode row, and mode_ stays null.
  if (!options.modes.empty()) {
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("CmbScanMode"));
    for (const std::string& m : options.modes) mode_->addItem(QString::fromStdString(m));
    mode_->setCurrentText(QString::fromStdString(options.mode));
    form_->addRow(resText(kResScanMode), mode_);
  }
  // Both kinds of resolution field exist; the device's offer shows one.
  resolutionList_ = new QComboBox(this);
  resolutionList_->setObjectName(QStringLiteral("CmbScanResolution"));
  form_->addRow(resText(kResScanResolution), resolutionList_);
  resolution_ = new QSpinBox(this);
  resolution_->setObjectName(QStringLiteral("NumScanResolution"));
  resolution_->setSuffix(QStringLiteral(" dpi"));
  form_->addRow(resText(kResScanResolution), resolution_);
  areaRow_ = new QWidget(this);
  auto* l = new QHBoxLayout(areaRow_);
  l->setContentsMargins(0, 0, 0, 0);
  const char* names[4] = {"NumScanLeft", "NumScanTop", "NumScanRight", "NumScanBottom"};
  for (int i = 0; i < 4; ++i) {
    area_[i] = new QDoubleSpinBox(areaRow_);
    area_[i]->setObjectName(QString::fromLatin1(names[i]));
    area_[i]->setDecimals(1);
    l->addWidget(area_[i]);
    // The dash sits between the left-top pair and the right-bottom pair.
    if (i == 1) l->addWidget(new QLabel(QStringLiteral("–"), areaRow_));
  }
  form_->addRow(resText(kResScanArea), areaRow_);
  // The first offer shows the device's own values, because nothing has been chosen yet.
  showOffer(options, false);
  // Without a mode row or a way to ask for another mode's offer, changing the mode only changes
  // the mode.
  if (mode_ != nullptr && forMode_) {
    connect(mode_, &QComboBox::currentTextChanged, this, [this](const QString& mode) {
      SScanOptions offer = forMode_(mode.toStdString());
      // The list of modes stays the one shown; the choice is the user's.
      offer.modes = options_.modes;
      offer.mode = mode.toStdString();
      showOffer(offer, true);
    });
  }
  outer->addLayout(form_);
  outer->addWidget(makeOkCancelButtons(this));
}

void TFormScanOptions::showOffer(const SScanOptions& offer, bool keepValues) {
  // This must run before options_ is replaced, because chosen reads the widgets against the old
  // offer.
  const SScanOptions was = keepValues ? chosen() : offer;
  options_ = offer;
  // The resolutions the device accepts are offered even when the value it
  // reports is none of them.
  if (options_.resolution <= 0) options_.resolution = offeredScanResolution(offer.resolution, offer);
  const bool hasResolution = options_.resolution > 0;
  const bool listed = hasResolution && !offer.resolutions.empty();
  form_->setRowVisible(resolutionList_, listed);
  form_->setRowVisible(resolution_, hasResolution && !listed);
  // The user's resolution wins when there is one; otherwise the offer's is used.
  const int32_t wanted = was.resolution > 0 ? was.resolution : options_.resolution;
  resolutionList_->clear();
  for (int32_t r : offer.resolutions) resolutionList_->addItem(QString::number(r) + QStringLiteral(" dpi"), r);
  if (listed) {
    // The listed value nearest to the one wanted.
    int best = 0;
    // Ties keep the earlier item. For example, with 150, 300 and 600 listed and 400 wanted, the
    // distances are 250, 100 and 200, so 300 is picked.
    for (int i = 1; i < resolutionList_->count(); ++i)
      if (std::abs(resolutionList_->itemData(i).toInt() - wanted) <
          std::abs(resolutionList_->itemData(best).toInt() - wanted))
        best = i;
    resolutionList_->setCurrentIndex(best);
  }
  // A range missing from the offer falls back to 1 to 65535.
  resolution_->setRange(std::max(1, offer.resolutionMin), offer.resolutionMax > 0 ? offer.resolutionMax : 65535);
  resolution_->setValue(wanted);  // clamped to the range
  form_->setRowVisible(areaRow_, offer.hasArea);
  // With no area on offer, the area spin boxes keep their old ranges and values, hidden.
  if (!offer.hasArea) return;
  // The user's area as far as the new ranges reach.
  const SScanOptions& from = was.hasArea ? was : offer;
  const double values[4] = {from.left, from.top, from.right, from.bottom};
  for (int i = 0; i < 4; ++i) {
    // The even indices (left and right) are horizontal, and the odd ones (top and bottom) are
    // vertical.
    const bool x = i % 2 == 0;
    area_[i]->setRange(x ? offer.areaMinX : offer.areaMinY, x ? offer.areaMaxX : offer.areaMaxY);
    area_[i]->setValue(values[i]);
  }
}

SScanOptions TFormScanOptions::chosen() const {
  SScanOptions o = options_;
  if (mode_) o.mode = mode_->currentText().toStdString();
  // The resolution is read from the widget that showOffer made visible: the list when resolutions
  // are named, the spin box otherwise.
  if (o.resolution > 0) o.resolution = o.resolutions.empty() ? resolution_->value() : resolutionList_->currentData().toInt();
  if (o.hasArea) {
    o.left = area_[0]->value();
    o.top = area_[1]->value();
    o.right = area_[2]->value();
    o.bottom = area_[3]->value();
  }
  return o;
}

}  // namespace pg
