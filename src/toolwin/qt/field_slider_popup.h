#pragma once
// The slider pop-up of a number field of the panels: the field's up and
// down arrows give way to one arrow button; pressing it opens a slider
// beside the pointer over the field's range, so that press, drag and
// release are one gesture. The slider lies horizontal or vertical, or is a
// dial, as the preferences choose.
#include <functional>

#include "ui/qt/trackbar.h"

class QAbstractSpinBox;

namespace pg {

class TSpinNumModel;

class TFieldSliderPopup : public TNumPopupButton {
 public:
  // The field's pop-up, made on the first call.
  static TFieldSliderPopup& of(QAbstractSpinBox& field);
  // The field's pop-up, or nullptr when it has none.
  static TFieldSliderPopup* find(const QAbstractSpinBox& field);

  // The slider's mapping of the field's value fraction, for fields whose
  // slider is not linear (the brush size, the zoom).
  void setFilters(std::function<double(double)> in, std::function<double(double)> out);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TFieldSliderPopup(QAbstractSpinBox& field);
  void place();

  QAbstractSpinBox& field_;
  TSpinNumModel* sync_ = nullptr;
};

}  // namespace pg
