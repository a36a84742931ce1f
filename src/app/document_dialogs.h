#pragma once
// The dialogs the document commands ask their values from, behind one
// interface: the menus run the window's own dialogs, and a test hands the
// window a fake that answers at once, so that a command's effect on the
// document tests without a modal loop. Each answers true on OK with the
// record filled, false on Cancel (or with nothing changed) and then leaves
// the document alone.
#include <cstdint>

#include "app/image_size_model.h"
#include "app/layer_option_model.h"
#include "app/new_layer_model.h"

namespace pg {

class CLayerData;
class CMaskData;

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
};

}  // namespace pg
