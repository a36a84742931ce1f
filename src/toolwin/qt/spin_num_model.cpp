/*
 * Keeps a TNumMngr and a QSpinBox or QDoubleSpinBox in step both ways: the field's valueChanged
 * calls pull, which copies the field's value and range into the model, and the model's onChange
 * writes its value back, while syncing_ stops each side echoing the other.
 */
#include "toolwin/qt/spin_num_model.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

namespace pg {

TSpinNumModel::TSpinNumModel(QObject* owner, QAbstractSpinBox& field, float defaultValue)
    : QObject(owner), field_(&field), default_(defaultValue) {
  model.onChange = [this](TNumMngr& m) {
    // field_ is a QPointer, so a field already deleted leaves the model alone.
    if (syncing_ || !field_) return;
    syncing_ = true;
    if (auto* d = qobject_cast<QDoubleSpinBox*>(field_.data()))
      d->setValue(m.value());
    else if (auto* i = qobject_cast<QSpinBox*>(field_.data()))
      i->setValue(static_cast<int>(std::lround(m.value())));
    syncing_ = false;
  };
  if (auto* d = qobject_cast<QDoubleSpinBox*>(&field))
    connect(d, &QDoubleSpinBox::valueChanged, this, [this] { pull(); });
  else if (auto* i = qobject_cast<QSpinBox*>(&field))
    connect(i, &QSpinBox::valueChanged, this, [this] { pull(); });
  // The model starts with the field's range and value.
  pull();
}

void TSpinNumModel::pull() {
  if (syncing_ || !field_) return;
  double value = 0, lo = 0, hi = 0;
  if (auto* d = qobject_cast<QDoubleSpinBox*>(field_.data())) {
    value = d->value(), lo = d->minimum(), hi = d->maximum();
  } else if (auto* i = qobject_cast<QSpinBox*>(field_.data())) {
    value = i->value(), lo = i->minimum(), hi = i->maximum();
  }
  syncing_ = true;
  // The field's own limits come in order.
  (void)model.setRange(static_cast<float>(value), static_cast<float>(lo), static_cast<float>(hi));
  // The default is clamped to the field's range: a default of 50 on a 1 to 10 field becomes 10.
  model.setValueDefault(std::clamp(default_, static_cast<float>(lo), static_cast<float>(hi)));
  syncing_ = false;
}

}  // namespace pg
