#pragma once
// Select > Expand and Select > Contract: the one-number dialog asking by how
// many pixels ("選択範囲の拡張" / "選択範囲の縮小"). The commands that grow or
// shrink the selection by that amount ask it through the window's document
// dialogs (app/document_dialogs.h).
#include <cstdint>

#include "app/qt/value_dialog.h"

namespace pg {

class TMainForm;

class TFormSelExt : public TFormValue {
  Q_OBJECT
 public:
  explicit TFormSelExt(bool expand, QWidget* parent = nullptr);
};

// Shows the dialog with the value through the main window's one modal
// routine (no second dialog over it, the documents taking no command); on OK
// the value becomes the field's, rounded, and the answer is true.
[[nodiscard]] bool askSelectAmount(TMainForm& form, int32_t& value, bool expand);

}  // namespace pg
