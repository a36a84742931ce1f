#pragma once
// A number field's value model: a TNumMngr kept in step with a spin box of
// the panels both ways (its value and its range, which a field may change
// with the brush), so that the controls that work on a model - the value
// labels and the slider pop-ups - move the field along its range and the
// field's own change handling does the rest.
#include <QObject>
#include <QPointer>

#include "ui/num_mngr.h"

class QAbstractSpinBox;

namespace pg {

class TSpinNumModel : public QObject {
 public:
  // A child of owner; defaultValue is the model's default (clamped into the
  // field's range).
  TSpinNumModel(QObject* owner, QAbstractSpinBox& field, float defaultValue);

  // Takes the field's range and value again.
  void pull();
  QAbstractSpinBox* field() const { return field_; }

  TNumMngr model;

 private:
  QPointer<QAbstractSpinBox> field_;
  float default_;
  bool syncing_ = false;
};

}  // namespace pg
