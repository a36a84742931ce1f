/*
 * Attaches one pop-up slider button to a spin box, and at most one per field. of() looks for an
 * existing popup by its object name among the field's direct children, and builds one only when
 * none is found. The constructor hides the field's arrows and hooks a TSpinNumModel that pulls the
 * field's value on each open. It also filters the field's events so that a resize puts the button
 * back at the right edge.
 */
#include "toolwin/qt/field_slider_popup.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <algorithm>

#include "toolwin/qt/spin_num_model.h"

namespace pg {

namespace {
constexpr int kButtonWidth = 10;
const char* const kPopupName = "FieldSliderPopup";
}  // namespace

TFieldSliderPopup::TFieldSliderPopup(QAbstractSpinBox& field) : TNumPopupButton(&field), field_(field) {
  setObjectName(QString::fromLatin1(kPopupName));
  sync_ = new TSpinNumModel(this, field, 0.0f);
  // The slider takes the field's value as it stands when it opens.
  OnPopupOpen = [this] { sync_->pull(); };
  setAssociate(&sync_->model);
  field.setButtonSymbols(QAbstractSpinBox::NoButtons);
  field.installEventFilter(this);
  place();
  show();
}

TFieldSliderPopup& TFieldSliderPopup::of(QAbstractSpinBox& field) {
  if (TFieldSliderPopup* p = find(field)) return *p;
  return *new TFieldSliderPopup(field);
}

TFieldSliderPopup* TFieldSliderPopup::find(const QAbstractSpinBox& field) {
  return field.findChild<TFieldSliderPopup*>(QString::fromLatin1(kPopupName), Qt::FindDirectChildrenOnly);
}

void TFieldSliderPopup::setFilters(std::function<double(double)> in, std::function<double(double)> out) {
  auto filter = [](std::function<double(double)> f) -> TPositionFilterEvent {
    if (!f) return {};
    // An empty function gives an empty event, which leaves that direction unmapped.
    return [f](QObject*, float& p) { p = static_cast<float>(f(p)); };
  };
  OnInFilter = filter(std::move(in));
  OnOutFilter = filter(std::move(out));
}

void TFieldSliderPopup::place() {
  // On a field 80 by 24 the button sits at x 69, y 1, 10 wide and 22 high; max keeps the height at
  // least 1 on fields two pixels high or less.
  setGeometry(field_.width() - kButtonWidth - 1, 1, kButtonWidth, std::max(1, field_.height() - 2));
  // The value's text stays clear of the button, which covers the field's
  // frame as well.
  if (auto* edit = field_.findChild<QLineEdit*>()) edit->setTextMargins(0, 0, kButtonWidth - 3, 0);
}

bool TFieldSliderPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &field_ && event->type() == QEvent::Resize) place();
  return TNumPopupButton::eventFilter(watched, event);
}

}  // namespace pg
