/*
 * Runs the colour range command on one layer of a window's document. It checks that the window may
 * be edited, that the layer has an image, and that any current mask overlaps that image. It then
 * opens the dialog over a preview and applies the chosen colours through CColorRangeSelection. The
 * window is marked modified only when the current mask object changed.
 */
#include "app/color_range_command.h"

#include "app/color_range_preview.h"
#include "app/document_dialogs.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "document/color_range_selection.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"

namespace pg {

bool colorRangeSelectCmd(TDrawWindow& w, IDocumentDialogs& dialogs, int32_t layerIndex) {
  if (!w.canEdit(false, false, false)) return false;
  TPaper& p = w.paper();
  const CLayerData* layer = p.getLayer(layerIndex);
  if (layer == nullptr || !layer->image) return false;
  const CMaskData* mask = p.masks() != nullptr ? p.masks()->currentMask() : nullptr;
  if (CMaskData::hasImage(mask)) {
    TRect sel{}, lr = layer->imageRect();
    // A mask without bounds, or whose bounds miss the layer's image rectangle, warns and stops
    // before the dialog opens.
    if (!mask->getBounds(sel) || !intersectRect(lr, sel)) {
      showWarning(resString(kResNoValidSelection));
      return false;
    }
  }
  // The preview's reset colour is the window's main colour.
  CColorRangePreview preview(p, layerIndex, w.shared().mainColor());
  SColorRangeChoice choice;
  if (!dialogs.colorRange(choice, preview)) return false;
  // A selection made replaces the mask object; colours that select nothing
  // leave it, and the document, as they were.
  const CMaskData* target = p.masks() != nullptr ? p.masks()->currentMask() : nullptr;
  if (!CColorRangeSelection(p).applyColorRangeSelection(w.flow(), layerIndex, true, choice.entries.data(),
                                                        choice.settings, -1))
    return false;
  if (p.masks() == nullptr || p.masks()->currentMask() == target) return false;
  w.setModified(true);
  w.invalidateView();
  return true;
}

}  // namespace pg
