#include "ui/qt/fitted_spin_box.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>

namespace pg {

namespace {

// A range wider than this is measured at its ends only.
constexpr int kMeasuredValues = 1000;
// The line edit keeps 2 pixels on each side of its text, and the cursor one more.
constexpr int kEditRoom = 5;

}  // namespace

int TFittedSpinBox::widestText() const {
  const QFontMetrics fm(font());
  auto width = [&](int value) { return fm.horizontalAdvance(prefix() + textFromValue(value) + suffix()); };
  int widest = std::max(width(minimum()), width(maximum()));
  if (!specialValueText().isEmpty()) widest = std::max(widest, fm.horizontalAdvance(specialValueText()));
  // Digits differ in width in many fonts: "88%" may be wider than "100%".
  if (static_cast<qint64>(maximum()) - minimum() <= kMeasuredValues) {
    for (int v = minimum(); v < maximum(); ++v) widest = std::max(widest, width(v));
  }
  return widest;
}

QSize TFittedSpinBox::fitted() const {
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  // The text with room for the cursor and the margins it keeps, inside the
  // frame (and the arrows, where the field shows them).
  const QMargins margins = lineEdit()->textMargins();
  const QSize text(widestText() + kEditRoom + margins.left() + margins.right(), lineEdit()->minimumSizeHint().height());
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

QSize TFittedSpinBox::sizeHint() const {
  const QSize base = QSpinBox::sizeHint();
  return QSize(std::max(base.width(), fitted().width()), base.height());
}

QSize TFittedSpinBox::minimumSizeHint() const {
  const QSize base = QSpinBox::minimumSizeHint();
  return QSize(std::max(base.width(), fitted().width()), base.height());
}

}  // namespace pg
