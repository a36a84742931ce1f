// The expand and contract dialog of the Select menu.
#include "app/qt/select_extent_dialog.h"

#include "app/qt/main_form.h"
#include "document/paper_ops.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "ui/qt/res_text.h"

namespace pg {

TFormSelExt::TFormSelExt(bool expand, QWidget* parent) : TFormValue(parent) {
  setWindowTitle(resText(expand ? kResExpandSelectionCaption : kResContractSelectionCaption));
  setUnitText(QStringLiteral("px"));
  // The selection extent limit is passed as a float, the type the value field works in.
  setRange(static_cast<float>(kMaxSelectExtent), 1.0f, 1.0f);
}

// value supplies the field's starting number and is overwritten only on OK; any other answer
// leaves it as it was and returns false.
bool askSelectAmount(TMainForm& form, int32_t& value, bool expand) {
  TFormSelExt dialog(expand, &form);
  dialog.setValue(static_cast<float>(value));
  if (form.showModalDialog(dialog) != kMrOk) return false;
  value = dialog.value().roundedValue();
  return true;
}

}  // namespace pg
