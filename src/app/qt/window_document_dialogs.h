#pragma once
// The dialogs as the main window shows them: each modal over the window (a
// save dialog over the active window), under its guard against a second
// dialog where the window keeps one.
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
  [[nodiscard]] bool colorRange(SColorRangeChoice& choice, CColorRangePreview& preview) override;
  [[nodiscard]] bool preferences(SPreferenceValues& values) override;
  [[nodiscard]] bool chooseFile(SFileDialogRequest& request) override;

 private:
  TMainForm& form_;
};

}  // namespace pg
