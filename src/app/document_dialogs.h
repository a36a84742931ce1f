#pragma once
// The dialogs the main window's commands ask their values from, behind one
// interface: the menus run the window's own dialogs, and a test hands the
// window a fake that answers at once, so that a command's effect tests
// without a modal loop. Each answers true on OK with the record filled,
// false on Cancel (or with nothing changed), and then the command changes
// nothing.
#include <cstdint>
#include <vector>

#include "app/image_size_model.h"
#include "app/layer_option_model.h"
#include "app/new_layer_model.h"
#include "app/preference_model.h"
#include "document/color_range.h"
#include "io/file_dialog_kinds.h"

namespace pg {

class CColorRangePreview;
class CLayerData;
class CMaskData;

// What the colour range dialog answers: the picked colours and how they
// select (the source, the dithering).
struct SColorRangeChoice {
  std::vector<SColorRangeEntry> entries;
  SColorRangeSettings settings;
};

class IDocumentDialogs {
 public:
  virtual ~IDocumentDialogs() = default;
  // Image > Canvas size: the new size and the anchor.
  [[nodiscard]] virtual bool imageSize(SImageSizeRecord& record, int32_t resolution) = 0;
  // Image > Resolution (scaling false) and Layer > Scale (true).
  [[nodiscard]] virtual bool resolution(SResolutionRecord& record, bool scaling) = 0;
  // Layer > New.
  [[nodiscard]] virtual bool newLayer(SNewLayerRecord& record) = 0;
  // Layer > Rotate: the angle in degrees.
  [[nodiscard]] virtual bool rotation(float& angle) = 0;
  // Layer > Properties.
  [[nodiscard]] virtual bool layerOptions(TLayerOptionValue& record, const CLayerData& layer, int32_t docW,
                                          int32_t docH) = 0;
  // Selection > Expand (expand) and Contract: the pixels, 1 .. kMaxSelectExtent.
  [[nodiscard]] virtual bool selectExtent(int32_t& pixels, bool expand) = 0;
  // Selection > Properties of the current mask (null: a mask without an image).
  [[nodiscard]] virtual bool maskOptions(TLayerOptionValue& record, const CMaskData* mask, int32_t docW,
                                         int32_t docH) = 0;
  // Select > Colour range: the colours picked over the preview, which the
  // dialog drives (source, picks, range) and shows live.
  [[nodiscard]] virtual bool colorRange(SColorRangeChoice& choice, CColorRangePreview& preview) = 0;
  // Edit > Preferences: the values start as the preferences hold them; on
  // OK they are the values to store.
  [[nodiscard]] virtual bool preferences(SPreferenceValues& values) = 0;
  // The open and save dialogs (File > Open, Save as, Layer > Save as, Event
  // > Open): the request's kind says which; on OK it holds the path chosen,
  // the folder and the filter entry.
  [[nodiscard]] virtual bool chooseFile(SFileDialogRequest& request) = 0;
};

}  // namespace pg
