/*
 * Edits the JPEG save options through the dialog's own option model. Each control change goes to
 * the model, and then showModel writes the whole record back to every control, so a preset choice
 * updates the numbers and a number change can change the preset shown. guard_ keeps those writes
 * from calling the model again. execJpegOptionDialog loads the model from the profile, and only on
 * OK stores it back and returns its save options.
 */
#include "app/qt/jpeg_option_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include <cmath>

#include "app/app_profile.h"
#include "app/qt/main_form.h"
#include "platform/message_service.h"
#include "ui/qt/res_text.h"

namespace pg {
namespace {

constexpr int kSliderSteps = 1000;
// The labels of the quality and smoothing fields.
constexpr uint32_t kResJpegQuality = 66595;
constexpr uint32_t kResJpegSmoothing = 66596;

}  // namespace

TFormJpegOption::TFormJpegOption(const CJpegOptionModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("FormJpegOption"));
  setWindowTitle(resText(66551));
  auto* grid = new QGridLayout(this);
  presets_ = new QComboBox(this);
  presets_->addItems({resText(66552), resText(66553), resText(66554), resText(66555)});
  quality_ = new QSpinBox(this);
  quality_->setRange(kJpegQualityMin, kJpegQualityMax);
  qualitySlider_ = new QSlider(Qt::Horizontal, this);
  qualitySlider_->setRange(0, kSliderSteps);
  smoothing_ = new QSpinBox(this);
  smoothing_->setRange(0, 100);
  smoothingSlider_ = new QSlider(Qt::Horizontal, this);
  smoothingSlider_->setRange(0, 100);
  progressive_ = new QCheckBox(resText(66556), this);
  greyscale_ = new QCheckBox(resText(66557), this);
  grid->addWidget(presets_, 0, 0, 1, 3);
  // Each number field is named by its label, which also takes its accelerator.
  auto* qualityLabel = new QLabel(resText(kResJpegQuality), this);
  qualityLabel->setBuddy(quality_);
  auto* smoothingLabel = new QLabel(resText(kResJpegSmoothing), this);
  smoothingLabel->setBuddy(smoothing_);
  grid->addWidget(qualityLabel, 1, 0);
  grid->addWidget(quality_, 1, 1);
  grid->addWidget(qualitySlider_, 1, 2);
  grid->addWidget(smoothingLabel, 2, 0);
  grid->addWidget(smoothing_, 2, 1);
  grid->addWidget(smoothingSlider_, 2, 2);
  grid->addWidget(progressive_, 3, 0, 1, 3);
  grid->addWidget(greyscale_, 4, 0, 1, 3);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(buttons, 5, 0, 1, 3);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Wraps a setter into a slot that does nothing while showModel is writing, and otherwise
  // refreshes every control after the change.
  auto changed = [this](auto apply) {
    return [this, apply](auto value) {
      if (guard_) return;
      apply(value);
      showModel();
    };
  };
  connect(presets_, &QComboBox::currentIndexChanged, this, changed([this](int i) { model_.choosePreset(i); }));
  connect(quality_, &QSpinBox::valueChanged, this, changed([this](int v) { model_.setQuality(v); }));
  // The slider's step becomes a position fraction, and the model derives the quality from it.
  connect(qualitySlider_, &QSlider::valueChanged, this,
          changed([this](int v) { model_.setSliderPosition(double(v) / kSliderSteps); }));
  connect(smoothing_, &QSpinBox::valueChanged, this, changed([this](int v) { model_.setSmoothing(v); }));
  // The smoothing slider and field share the range 0 to 100 and hold the same value.
  connect(smoothingSlider_, &QSlider::valueChanged, this, changed([this](int v) { model_.setSmoothing(v); }));
  connect(progressive_, &QCheckBox::toggled, this, changed([this](bool on) { model_.setProgressive(on); }));
  connect(greyscale_, &QCheckBox::toggled, this, changed([this](bool on) { model_.setGreyscale(on); }));
  showModel();
}

void TFormJpegOption::showModel() {
  guard_ = true;
  const SJpegOptionRecord r = model_.record();
  presets_->setCurrentIndex(model_.presetIndex());
  quality_->setValue(r.quality);
  // The position is rounded to the nearest slider step.
  qualitySlider_->setValue(static_cast<int>(std::lround(model_.sliderPosition() * kSliderSteps)));
  smoothing_->setValue(r.smoothing);
  smoothingSlider_->setValue(r.smoothing);
  progressive_->setChecked(r.progressive);
  greyscale_->setChecked(r.greyscale);
  guard_ = false;
}

bool execJpegOptionDialog(TMainForm& form, SJpegSaveOptions& options) {
  // The dialog works on a model read from the profile; the profile changes only through store
  // below.
  TFormJpegOption dialog(CJpegOptionModel(appProfile()), &form);
  // Any result other than OK leaves both the options and the profile untouched.
  if (form.showModalDialog(dialog) != kMrOk) return false;
  dialog.model().store(appProfile());
  options = dialog.model().record().saveOptions();
  return true;
}

}  // namespace pg
