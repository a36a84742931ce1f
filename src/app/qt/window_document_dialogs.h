#pragma once
// The document dialogs as the main window shows them: each modal over the
// window, under its guard against a second dialog.
#include "app/document_dialogs.h"

namespace pg {

class TMainForm;

class TWindowDocumentDialogs final : public IDocumentDialogs {
 public:
  explicit TWindowDocumentDialogs(TMainForm& form) : form_(form) {}
  [[nodiscard]] bool imageSize(SImageSizeRecord& record, int32_t resolution) override;
  [[nodiscard]] bool resolution(SResolutionRecord& record, bool scaling) override;
  [[nodiscard]] bool newLayer(SNewLayerRecord& record) override;
  [[nodiscard]] bool rotation(float& angle) override;
  [[nodiscard]] bool layerOptions(TLayerOptionValue& record, const CLayerData& layer, int32_t docW,
                                  int32_t docH) override;
  [[nodiscard]] bool selectExtent(int32_t& pixels, bool expand) override;
  [[nodiscard]] bool maskOptions(TLayerOptionValue& record, const CMaskData* mask, int32_t docW,
                                 int32_t docH) override;

 private:
  TMainForm& form_;
};

}  // namespace pg
