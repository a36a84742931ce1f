#pragma once
// A whole-number field that is never narrower than its widest text: every
// value of its range with its prefix and suffix, measured in its own font,
// beside the margins its text keeps (a pop-up button laid over the field
// takes such a margin). A plain spin box leaves those margins out of its
// size, and a layout may squeeze it further, so that "100%" shows as "100".
#include <QSpinBox>

namespace pg {

class TFittedSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The width of the widest text the field shows (a value of its range with
  // prefix and suffix) in its font.
  int widestText() const;

 private:
  // The least size that shows the widest text whole.
  QSize fitted() const;
};

}  // namespace pg
