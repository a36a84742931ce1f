#include "app/qt/window_document_dialogs.h"

#include "app/qt/image_size_dialog.h"
#include "app/qt/layer_option_dialog.h"
#include "app/qt/main_form.h"
#include "app/qt/new_layer_dialog.h"
#include "app/qt/select_extent_dialog.h"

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
  return askSelectAmount(&form_, pixels, expand);
}

bool TWindowDocumentDialogs::maskOptions(TLayerOptionValue& record, const CMaskData* mask, int32_t docW,
                                         int32_t docH) {
  return execMaskOptionDialog(form_, record, mask, docW, docH);
}

}  // namespace pg
