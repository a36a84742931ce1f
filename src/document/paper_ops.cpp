/*
 * Helpers shared by the document's edit operations. selectModeFromKeys and toleranceFromLimit turn
 * held keys and a colour limit into a selection combine mode and a seed tolerance. writeDocEvent
 * sends an event only to a recorder that has the document recording calls. makeMaskUndo and
 * makeReplacedLayerUndo fill an undo record from the document as it stands after the edit, so they
 * are called once the change is made. placeOnDocument and pointsOnLayerImage fit a new layer to
 * the document and move figure points into a layer's image.
 */
#include "document/paper_ops.h"

#include <algorithm>

#include "document/doc_recorder.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_data.h"

namespace pg {

int32_t selectModeFromKeys(bool hasSelection, SModifierKeys keys, int32_t shortcutMode) {
  if (!hasSelection) return 0;
  if (keys.shift) {
    // Under mode 1, Shift with Ctrl intersects (3), Shift alone adds (1) and Alt is ignored; under
    // mode 0, Shift with Alt gives 3.
    if (shortcutMode == 1 && keys.ctrl) return 3;
    if (shortcutMode != 0) return 1;
    return keys.alt ? 3 : 1;
  }
  // Without Shift: mode 1 subtracts on Ctrl, mode 0 subtracts on Alt, and any other mode replaces.
  if (shortcutMode == 1 && keys.ctrl) return 2;
  if (shortcutMode != 0) return 0;
  return keys.alt ? 2 : 0;
}

int32_t toleranceFromLimit(int32_t limit) {
  // Clamping keeps the product within 32 bits: 255 gives 130050, and the default 20 gives 800.
  const int32_t l = std::clamp(limit, 0, 255);
  return 2 * l * l;
}

bool writeDocEvent(IDocRecorder& recorder, const std::function<bool(IDocEventRecorder&)>& write) {
  IDocEventRecorder* events = eventRecorderOf(&recorder);
  // Short-circuits, so write is not called when there is no event recorder.
  return events == nullptr || write(*events);
}

std::unique_ptr<CUndoData> makeMaskUndo(const TPaper& doc, int kind, int32_t maskIndex, int32_t currentBefore,
                                        std::unique_ptr<CMaskData> kept) {
  const CLayerData* layer = doc.currentLayer();
  // With no current layer the record carries layer id -1.
  auto rec = CUndoData::make(kind, layer != nullptr ? static_cast<int64_t>(layer->id) : -1);
  if (!rec) return nullptr;
  rec->hasPixels = true;
  rec->layerIndex = doc.currentLayerIndex();
  rec->value1 = maskIndex;
  const CMaskData* now = doc.masks()->getMask(maskIndex);
  // objectId is -1 when maskIndex names no mask after the edit, as happens after a delete.
  rec->objectId = now != nullptr ? static_cast<int64_t>(now->id) : -1;
  rec->value3 = currentBefore;
  rec->value4 = doc.masks()->current();
  rec->kept.mask = std::move(kept);
  return rec;
}

std::unique_ptr<CUndoData> makeReplacedLayerUndo(const TPaper& doc, int kind, int32_t index,
                                                 std::unique_ptr<CLayerData> old) {
  const CLayerData* now = doc.getLayer(index);
  // Returning null here drops old with the unique_ptr.
  if (now == nullptr || !old) return nullptr;
  auto rec = CUndoData::make(kind, static_cast<int64_t>(now->id));
  if (!rec) return nullptr;
  rec->hasPixels = true;
  rec->layerIndex = index;
  rec->value1 = index;
  rec->objectId = static_cast<int64_t>(now->id);
  rec->kept.layer = std::move(old);
  return rec;
}

void placeOnDocument(CLayerData& layer, int32_t x, int32_t y, const TPaper& doc) {
  layer.offsetX = x;
  layer.offsetY = y;
  layer.width = doc.width();
  layer.height = doc.height();
  (void)layer.fitThumbnail(doc.layers()->thumbEdge());  // a thumbnail that fails stays stale
  (void)layer.updateThumbnail();  // as above
}

std::vector<TPointF> pointsOnLayerImage(const CLayerData& layer, const TPointF* points, int32_t count) {
  // count must not be negative and points must hold count entries. An offset of (10, -5) moves the
  // point (1, 2) to (11, -3).
  std::vector<TPointF> moved(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    moved[static_cast<size_t>(i)] = TPointF{points[i].X + static_cast<float>(layer.offsetX),
                                            points[i].Y + static_cast<float>(layer.offsetY)};
  return moved;
}

}  // namespace pg
