/*
 * Carries out the document dialogs for the main window. Most methods hand the caller's record to a
 * dialog routine parented on the main form and pass on its answer: true when the user confirmed.
 * The colour-range and preference dialogs are built here and shown through the form's modal
 * routine, and their results are copied out only on OK. File choice picks the dialog's parent and
 * routine by the request's kind.
 */
#include "app/qt/window_document_dialogs.h"

#include <QApplication>

#include "app/qt/color_mask_dialog.h"
#include "app/qt/image_size_dialog.h"
#include "app/qt/layer_option_dialog.h"
#include "app/qt/main_form.h"
#include "app/qt/new_layer_dialog.h"
#include "app/qt/preference_dialog.h"
#include "app/qt/select_extent_dialog.h"
#include "io/file_dialog_kinds.h"
#include "io/qt/file_dialog.h"
#include "platform/message_service.h"

namespace pg {

bool TWindowDocumentDialogs::imageSize(SImageSizeRecord& record, int32_t resolution) {
  return execImageSizeDialog(form_, record, resolution);
}

bool TWindowDocumentDialogs::resolution(SResolutionRecord& record, bool scaling) {
  return execResolutionDialog(form_, record, scaling);
}

bool TWindowDocumentDialogs::newLayer(SNewLayerRecord& record) { return execNewLayerDialog(form_, record); }

bool TWindowDocumentDialogs::rotation(float& angle) { return execRotationDialog(form_, angle); }

bool TWindowDocumentDialogs::layerOptions(TLayerOptionValue& record, const CLayerData& layer, int32_t docW,
                                          int32_t docH) {
  return execLayerOptionDialog(form_, record, layer, docW, docH);
}

bool TWindowDocumentDialogs::selectExtent(int32_t& pixels, bool expand) {
  return askSelectAmount(form_, pixels, expand);
}

bool TWindowDocumentDialogs::maskOptions(TLayerOptionValue& record, const CMaskData* mask, int32_t docW,
                                         int32_t docH) {
  return execMaskOptionDialog(form_, record, mask, docW, docH);
}

bool TWindowDocumentDialogs::colorRange(SColorRangeChoice& choice, CColorRangePreview& preview) {
  TFormColorMask dialog(preview, &form_);
  // Through the main window's one routine: while it is open no other
  // dialog opens and the documents take no command.
  if (form_.showModalDialog(dialog) != kMrOk) return false;
  choice.entries = dialog.entries();
  choice.settings = dialog.settings();
  return true;
}

bool TWindowDocumentDialogs::preferences(SPreferenceValues& values) {
  TFormPreference dialog(values, &form_);
  // On cancel the caller's values stay exactly as they were passed in.
  if (form_.showModalDialog(dialog) != kMrOk) return false;
  values = dialog.values();
  return true;
}

bool TWindowDocumentDialogs::chooseFile(SFileDialogRequest& request) {
  const SFileDialogKind kind = fileDialogKind(request.kind);
  // A save dialog is parented on whatever window is active, such as another dialog above the form,
  // so that it stacks over that window; with none active, it falls back to the form.
  if (kind.mode == FileDialogMode::Save) {
    QWidget* over = QApplication::activeWindow();
    return executeFileDialog(over != nullptr ? over : &form_, request);
  }
  // An open kind that offers a paused start goes through the document open dialog, which also
  // fills request.openPaused.
  if (kind.pausedStart) return openDocumentDialog(&form_, request, request.openPaused);
  return executeFileDialog(&form_, request);
}

}  // namespace pg
