/*
 * Applies one undo record to the document, in whichever direction the record is set for.
 * applyUndoRecord dispatches on the record's class: an alpha swap, an in-place transform, a layer
 * attribute, a change to the layer list, or a change to the mask list. Each applier trades state
 * with the record, by swapping values or by moving layers and masks between the document and
 * rec.kept, so applying the same record again goes the other way. An applier answers false when
 * ids, indices or kept objects do not match the document. Otherwise it reports in rect and index
 * the area to repaint and the layer to show.
 */
#include "document/undo_apply.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/block_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/undo_mngr_ex.h"

namespace pg {

namespace {

// redoSide false marks a record applied as an undo; applyUndoRecord flips it after each class but
// the alpha block has succeeded.
bool isUndoSide(const CUndoData& rec) { return !rec.redoSide; }

TRect imageRectOf(const CLayerData& layer) { return {0, 0, layer.imageWidth(), layer.imageHeight()}; }

// The document area in the image coordinates of a layer: what a change of
// the list structure asks to repaint.
TRect documentInLayer(const CLayerMngr& layers, int32_t index) {
  const CLayerData* l = layers.getLayer(index);
  // With no layer at the index (for example -1), the area is the document at the origin.
  if (l == nullptr) return {0, 0, layers.docWidth(), layers.docHeight()};
  // With offset (10, 5) and a 100 x 80 document, this gives {10, 5, 110, 85}.
  return {l->offsetX, l->offsetY, l->offsetX + layers.docWidth(), l->offsetY + layers.docHeight()};
}

bool hasId(const CLayerMngr& layers, int32_t index, int64_t id) {
  const CLayerData* l = layers.getLayer(index);
  // The record keeps ids as int64_t, so the layer's id is widened to compare. An index with no
  // layer answers false.
  return l != nullptr && static_cast<int64_t>(l->id) == id;
}

bool maskHasId(const CMaskMngr* masks, int32_t index, int64_t id) {
  const CMaskData* m = masks != nullptr ? masks->getMask(index) : nullptr;
  return m != nullptr && static_cast<int64_t>(m->id) == id;
}

// ---- alpha grids ----------------------------------------------------------------

// The alpha bytes of `r` (clipped to the image) into `grid`, rows top-down;
// `r` becomes the clipped rectangle.
bool readAlpha(const CBlockVMTC& image, SRectXYWH& r, std::vector<uint8_t>& grid) {
  // The grid is sized to the clipped rectangle, so it holds exactly r.Width x r.Height bytes, row
  // after row.
  if (!clipXYWHToSize(r, SSize{image.width(), image.height()})) return false;
  try {
    grid.assign(static_cast<size_t>(r.Width) * static_cast<size_t>(r.Height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = 0; y < r.Height; ++y)
    for (int32_t x = 0; x < r.Width; ++x)
      grid[static_cast<size_t>(y) * r.Width + x] = static_cast<uint8_t>(image.getPixel(r.X + x, r.Y + y) >> 24);
  return true;
}

void writeAlpha(CBlockVMTC& image, const SRectXYWH& r, const std::vector<uint8_t>& grid) {
  for (int32_t y = 0; y < r.Height; ++y)
    for (int32_t x = 0; x < r.Width; ++x) {
      const uint32_t p = image.getPixel(r.X + x, r.Y + y);
      // The grid must have r.Width x r.Height bytes; swapAlpha checks the size before calling
      // this.
      const uint32_t a = grid[static_cast<size_t>(y) * r.Width + x];
      // A failed commit stays in commitFailed() for the caller.
      if ((p >> 24) != a) (void)image.setPixel(r.X + x, r.Y + y, (p & 0x00FFFFFFu) | (a << 24));
    }
  image.compact();
}

// Exchanges the alpha of the record's rectangle with its stored grid.
bool swapAlpha(CUndoData& rec, CLayerData& layer) {
  if (!layer.image) return false;
  SRectXYWH r = rec.rect;
  std::vector<uint8_t> current;
  if (!readAlpha(*layer.image, r, current)) return false;
  // The clipped rectangle must match the one recorded and the grid must match its size. When the
  // image no longer holds that rectangle, nothing is written.
  if (!(r == rec.rect) || rec.block.size() != current.size()) return false;
  writeAlpha(*layer.image, r, rec.block);
  // The record now holds the alpha that was there, so applying it again puts that alpha back.
  rec.block.swap(current);
  return true;
}

// ---- class 3 -----------------------------------------------------------------------

bool applyInPlace(CUndoData& rec, CLayerMngr& layers, CLayerData* layer, TRect& rect, int32_t& index) {
  // Mirror, flip, XOR inversion and rotation by 180 degrees each undo themselves, so these kinds
  // need no side.
  if (rec.kind >= kUndoMirror && rec.kind <= kUndoInvertAlpha) {
    if (layer == nullptr || !applyInPlaceTransform(*layer, rec.kind, rec.rect)) return false;
    rect = xywhToRect(rec.rect);
    index = layer->index;
    return true;
  }
  if (rec.kind < kUndoMirrorAll || rec.kind > kUndoRotate180All) return false;
  // Each all-layers kind maps onto its one-layer code at a fixed distance, kUndoMirrorAll going to
  // kUndoMirror and so on; this holds only while both runs of kinds keep the same order.
  const int code = rec.kind - (kUndoMirrorAll - kUndoMirror);
  // The layers the command turned, and no other: a command of the visible
  // layers while none was visible lists none and turned none.
  auto listed = [&](const CLayerData& l) {
    return std::find(rec.ids.begin(), rec.ids.end(), static_cast<int64_t>(l.id)) != rec.ids.end();
  };
  // Every tile is committed before any layer changes: short of memory, the
  // record fails with every layer as it was.
  for (int32_t i = 0; i < layers.count(); ++i) {
    CLayerData* l = layers.getLayer(i);
    // A failed commit here returns false before any layer has been transformed.
    if (listed(*l) && l->image && !l->image->commitRect(SRectXYWH{0, 0, l->imageWidth(), l->imageHeight()}))
      return false;
  }
  for (int32_t i = 0; i < layers.count(); ++i) {
    CLayerData* l = layers.getLayer(i);
    if (!listed(*l) || !l->image) continue;
    (void)applyInPlaceTransform(*l, code, SRectXYWH{0, 0, l->imageWidth(), l->imageHeight()});  // committed above
    l->image->compact();
    (void)l->updateThumbnail();  // a thumbnail that fails stays stale
  }
  if (layer != nullptr) {
    rect = imageRectOf(*layer);
    index = layer->index;
  } else {
    // Without a layer, the current layer's document area is repainted.
    index = layers.current();
    rect = documentInLayer(layers, index);
  }
  return true;
}

// ---- class 4 -----------------------------------------------------------------------

bool applyAttribute(CUndoData& rec, IUndoDocument& doc, CLayerData* layer, TRect& rect, int32_t& index) {
  // Every attribute kind needs the record's layer, even the paper colour, and none changes
  // anything without it.
  if (layer == nullptr) return false;
  const bool undoSide = isUndoSide(rec);
  switch (rec.kind) {
    case kUndoPaperColor:
      // The colour is stored as a pixel in value1; the swap after the switch leaves the other
      // colour there for the next application.
      doc.undoSetPaperColor(PaperColor::fromPixel(static_cast<uint32_t>(rec.value1)));
      break;
    case kUndoOpacity:
    case kUndoGroupOpacity:
      layer->opacity = static_cast<uint8_t>(rec.value1);
      break;
    case kUndoDissolve:
      layer->dissolve = (rec.value1 & 0xFF) != 0;
      // value1 packs the switch in its low byte and the amount in the next byte: 0x8001 gives
      // dissolve on with amount 128.
      layer->dissolveAmount = static_cast<uint8_t>(rec.value1 >> 8);
      break;
    case kUndoBlendMode:
      layer->blendMode = static_cast<uint8_t>(rec.value1);
      break;
    case kUndoVisible:
      layer->visible = rec.value1 != 0;
      break;
    case kUndoProtectAlpha:
      layer->protectAlpha = rec.value1 != 0;
      break;
    case kUndoOffset:
      // The offsets are swapped with value2 and value3, so the record holds the previous offset
      // for the next application.
      std::swap(layer->offsetX, rec.value2);
      std::swap(layer->offsetY, rec.value3);
      (void)layer->updateThumbnail();  // a thumbnail that fails stays stale
      break;
    case kUndoOffsetWithMask: {
      CMaskMngr* masks = doc.undoMasks();
      if (!maskHasId(masks, rec.value4, rec.objectId)) return false;
      CMaskData* mask = masks->getMask(rec.value4);
      // An undo moves the layer by minus (value2, value3) and the mask by plus that amount; a redo
      // does the reverse. The two always move in opposite directions.
      const int32_t sign = undoSide ? 1 : -1;
      layer->moveBy(-sign * rec.value2, -sign * rec.value3);
      mask->offsetX += sign * rec.value2;
      mask->offsetY += sign * rec.value3;
      (void)masks->updateMaskThumbnail(*mask);  // a thumbnail that fails stays stale
      break;
    }
    case kUndoLayerName:
      // The layer takes name1, and the swap then leaves the name for the next application in
      // name1.
      layer->name = rec.name1;
      std::swap(rec.name1, rec.name2);
      break;
    default:
      return false;
  }
  // The offset and name kinds have already traded their own fields, so only the others swap value1
  // with value2.
  if (rec.kind != kUndoOffset && rec.kind != kUndoOffsetWithMask && rec.kind != kUndoLayerName)
    std::swap(rec.value1, rec.value2);
  rect = imageRectOf(*layer);
  index = layer->index;
  return true;
}

// ---- class 5 -----------------------------------------------------------------------

// Exchanges the layer at `at` (which must carry id `inDocument`) with the
// kept one; `inDocument` then names the other object.
bool exchangeLayer(CLayerMngr& layers, int32_t at, int64_t& inDocument, std::unique_ptr<CLayerData>& kept) {
  // Nothing changes unless a kept layer is waiting and the layer at `at` still carries the
  // expected id.
  if (!kept || !hasId(layers, at, inDocument)) return false;
  const int64_t keptId = kept->id;
  std::unique_ptr<CLayerData> old = layers.replaceLayer(at, std::move(kept));
  kept = std::move(old);
  // From here, inDocument names the layer now in the list, so the next exchange checks against it.
  inDocument = keptId;
  return true;
}

void shiftAllMasks(IUndoDocument& doc, int32_t dx, int32_t dy) {
  CMaskMngr* masks = doc.undoMasks();
  if (masks == nullptr) return;
  for (int32_t i = 0; i < masks->count(); ++i) {
    CMaskData* m = masks->getMask(i);
    // Every mask is moved by the same amount, matching the canvas change of the layers.
    m->offsetX += dx;
    m->offsetY += dy;
  }
  (void)masks->updateAllThumbnails();  // a thumbnail that fails stays stale
}

bool applyStructure(CUndoData& rec, IUndoDocument& doc, CLayerMngr& layers, TRect& rect, int32_t& index) {
  const bool undoSide = isUndoSide(rec);
  UndoKept& kept = rec.kept;
  // The index stays -1 unless a case sets it.
  index = -1;
  switch (rec.kind) {
    case kUndoNewLayer:
    case kUndoDuplicateLayer:
    case kUndoPasteAsLayer:
      if (undoSide) {
        const int32_t at = layers.indexOfId(static_cast<uint32_t>(rec.layerId));
        // The kept slot must be empty so that no layer held there is dropped; value2 is the
        // current layer from before the command.
        if (at < 0 || kept.layer) return false;
        kept.layer = layers.removeLayer(at);
        layers.setCurrent(rec.value2);
        index = layers.current();
      } else {
        if (!kept.layer) return false;
        // Redo inserts the kept layer at its recorded index value1 and shows it there.
        index = layers.insertExisting(rec.value1, std::move(kept.layer));
        if (index < 0) return false;
      }
      break;
    case kUndoDeleteLayer:
      if (undoSide) {
        if (!kept.layer) return false;
        index = layers.insertExisting(rec.value1, std::move(kept.layer));
        if (index < 0) return false;
      } else {
        const int32_t at = layers.indexOfId(static_cast<uint32_t>(rec.layerId));
        if (at < 0 || kept.layer) return false;
        kept.layer = layers.removeLayer(at);
        index = layers.current();
      }
      break;
    case kUndoLayerOrder:
      // moveLayer answers the new index or a negative value. The swap makes the next application
      // move the layer back.
      index = layers.moveLayer(rec.value1, rec.value2);
      if (index < 0) return false;
      std::swap(rec.value1, rec.value2);
      break;
    case kUndoMergeDown: {
      const int32_t upper = rec.value1;
      const int32_t lower = rec.value2;
      // The merged and the pre-merge lower layer share layerId. An undo puts the pre-merge one
      // back and keeps the merged one; a redo does the reverse.
      if (!kept.layer || !hasId(layers, lower, rec.layerId)) return false;
      if (undoSide) {
        // Room for the upper layer first: nothing may change when it cannot go back in.
        if (!kept.layer2 || upper < 0 || !layers.reserveLayers(1)) return false;
        std::unique_ptr<CLayerData> merged = layers.replaceLayer(lower, std::move(kept.layer));
        kept.layer = std::move(merged);
        if (layers.insertExisting(upper, std::move(kept.layer2)) < 0) return false;
      } else {
        // On redo, the kept slot for the upper layer must be empty and the layer at `upper` must
        // carry objectId.
        if (kept.layer2 || !hasId(layers, upper, rec.objectId)) return false;
        kept.layer2 = layers.removeLayer(upper);
        std::unique_ptr<CLayerData> old = layers.replaceLayer(lower, std::move(kept.layer));
        kept.layer = std::move(old);
      }
      index = lower;
      break;
    }
    case kUndoMergeVisible: {
      const size_t n = rec.indices.size();
      // kept.layers[0] is the other form of the first merged layer; kept.layers[1 ..] hold, on
      // undo, the layers the merge took out.
      if (n == 0 || kept.layers.size() != n || rec.ids.size() != n || !kept.layers[0]) return false;
      // The layers go out and back in by ascending index.
      for (size_t k = 1; k < n; ++k)
        if (rec.indices[k] <= rec.indices[k - 1]) return false;
      if (undoSide) {
        if (!hasId(layers, rec.indices[0], rec.layerId) || rec.indices[0] < 0) return false;
        for (size_t k = 1; k < n; ++k)
          if (!kept.layers[k]) return false;
        // Room for the n - 1 reinserted layers is reserved first, so an undo cannot stop after the
        // first layer is replaced.
        if (!layers.reserveLayers(static_cast<int32_t>(n - 1))) return false;
        std::unique_ptr<CLayerData> merged = layers.replaceLayer(rec.indices[0], std::move(kept.layers[0]));
        kept.layers[0] = std::move(merged);
        // Ascending order puts each layer at its recorded index, since every lower one is already
        // back. Indices {2, 4, 5} replace at 2, then insert at 4 and at 5.
        for (size_t k = 1; k < n; ++k)
          if (layers.insertExisting(rec.indices[k], std::move(kept.layers[k])) < 0) return false;
      } else {
        if (static_cast<int64_t>(kept.layers[0]->id) != rec.layerId) return false;
        for (size_t k = 0; k < n; ++k)
          if (!hasId(layers, rec.indices[k], rec.ids[k]) || (k > 0 && kept.layers[k])) return false;
        // Removing from the highest index down keeps the lower indices valid: for {2, 4, 5}, 5
        // goes first, then 4. With n of 1 the loop does nothing.
        for (size_t k = n - 1; k >= 1; --k) kept.layers[k] = layers.removeLayer(rec.indices[k]);
        std::unique_ptr<CLayerData> old = layers.replaceLayer(rec.indices[0], std::move(kept.layers[0]));
        kept.layers[0] = std::move(old);
      }
      index = rec.indices[0];
      break;
    }
    case kUndoMovedRebuilt:
    case kUndoLayerReplaced:
      // rec.objectId follows whichever of the two layers is in the list, so each exchange checks
      // the right id.
      if (!exchangeLayer(layers, rec.value1, rec.objectId, kept.layer)) return false;
      index = rec.value1;
      break;
    case kUndoMovedWithMaskRebuilt: {
      CMaskMngr* masks = doc.undoMasks();
      CMaskData* mask = masks != nullptr ? masks->getMask(rec.value2) : nullptr;
      if (mask == nullptr) return false;
      // The mask is looked up before the exchange, so a missing mask leaves everything as it was.
      if (!exchangeLayer(layers, rec.value1, rec.objectId, kept.layer)) return false;
      const int32_t sign = undoSide ? 1 : -1;
      mask->offsetX += sign * rec.value3;
      mask->offsetY += sign * rec.value4;
      (void)masks->updateMaskThumbnail(*mask);  // a thumbnail that fails stays stale
      index = rec.value1;
      break;
    }
    case kUndoLayerFromSelection: {
      int32_t srcIndex = -1;
      CLayerData* source = nullptr;
      // layerId names the layer whose alpha the command changed; its alpha is exchanged in both
      // directions.
      if (!layers.findById(static_cast<uint32_t>(rec.layerId), srcIndex, source)) return false;
      if (undoSide) {
        const int32_t at = layers.indexOfId(static_cast<uint32_t>(rec.objectId));
        if (at < 0 || kept.layer) return false;
        // The alpha is restored before the new layer is removed, so a failed swap leaves the list
        // unchanged.
        if (!swapAlpha(rec, *source)) return false;
        kept.layer = layers.removeLayer(at);
      } else {
        if (!kept.layer || rec.value1 < 0 || !layers.reserveLayers(1)) return false;
        // Room is reserved before the alpha swap, so the insert after it does not fail for want of
        // space.
        if (!swapAlpha(rec, *source)) return false;
        if (layers.insertExisting(rec.value1, std::move(kept.layer)) < 0) return false;
      }
      (void)source->updateThumbnail();  // a thumbnail that fails stays stale
      // The source is found again by id, because removing or inserting a layer may have shifted
      // its index.
      index = layers.indexOfId(static_cast<uint32_t>(rec.layerId));
      break;
    }
    case kUndoLinkLevels: {
      const std::vector<uint8_t>& levels = undoSide ? rec.bytes1 : rec.bytes2;
      // n is the smallest of the recorded count, the layer count and the stored levels: value1 10,
      // 8 layers and 10 bytes give 8.
      const int32_t n = std::min({rec.value1, layers.count(), static_cast<int32_t>(levels.size())});
      if (n > 0 && !layers.applyLinkLevels(levels.data(), 0, n)) return false;
      index = layers.current();
      break;
    }
    case kUndoDeleteGroupBase:
      if (undoSide) {
        if (!kept.layer) return false;
        if (layers.insertExisting(rec.layerIndex, std::move(kept.layer)) < 0) return false;
        // The value3 layers from layerIndex + 1 on have their link level shifted by 1 on undo and
        // by -1 on redo, before the base is removed.
        if (rec.value3 > 0) layers.shiftLinkLevels(rec.layerIndex + 1, rec.value3, true, 1);
      } else {
        if (kept.layer || !hasId(layers, rec.layerIndex, rec.layerId)) return false;
        if (rec.value3 > 0) layers.shiftLinkLevels(rec.layerIndex + 1, rec.value3, true, -1);
        kept.layer = layers.removeLayer(rec.layerIndex);
      }
      // The index is clamped, because after the base is removed, layerIndex may be past the last
      // layer.
      index = std::min(rec.layerIndex, layers.lastIndex());
      break;
    case kUndoMergeGroup: {
      const int32_t base = rec.layerIndex;
      const int32_t n = rec.value1;
      if (n < 1 || rec.ids.size() != static_cast<size_t>(n)) return false;
      if (undoSide) {
        // On undo, the merged layer carrying objectId sits at base, and kept.layers must hold all
        // n group layers.
        if (!hasId(layers, base, rec.objectId) || kept.layer || kept.layers.size() != static_cast<size_t>(n)) return false;
        for (const auto& l : kept.layers)
          if (!l) return false;
        if (!layers.reserveLayers(n)) return false;
        // The n group layers go in at base .. base + n - 1, which pushes the merged layer to base
        // + n, where it is taken out.
        for (int32_t k = 0; k < n; ++k)
          if (layers.insertExisting(base + k, std::move(kept.layers[static_cast<size_t>(k)])) < 0) return false;
        kept.layers.clear();
        kept.layer = layers.removeLayer(base + n);
      } else {
        if (!kept.layer || static_cast<int64_t>(kept.layer->id) != rec.objectId) return false;
        for (int32_t k = 0; k < n; ++k)
          if (!hasId(layers, base + k, rec.ids[static_cast<size_t>(k)])) return false;
        std::vector<std::unique_ptr<CLayerData>> group;
        // Each removal at base shifts the next group layer down into it, so n removals take base
        // .. base + n - 1 in order.
        for (int32_t k = 0; k < n; ++k) group.push_back(layers.removeLayer(base));
        kept.layers = std::move(group);
        if (layers.insertExisting(base, std::move(kept.layer)) < 0) return false;
      }
      index = base;
      break;
    }
    case kUndoDeleteGroup: {
      const int32_t start = rec.value1;
      const int32_t n = rec.value2;
      if (n < 1 || rec.ids.size() != static_cast<size_t>(n)) return false;
      if (undoSide) {
        if (kept.layers.size() != static_cast<size_t>(n) || start < 0) return false;
        for (const auto& l : kept.layers)
          if (!l) return false;
        if (!layers.reserveLayers(n)) return false;
        for (int32_t k = 0; k < n; ++k)
          if (layers.insertExisting(start + k, std::move(kept.layers[static_cast<size_t>(k)])) < 0) return false;
        kept.layers.clear();
        index = start;
      } else {
        for (int32_t k = 0; k < n; ++k)
          if (!hasId(layers, start + k, rec.ids[static_cast<size_t>(k)])) return false;
        std::vector<std::unique_ptr<CLayerData>> group;
        for (int32_t k = 0; k < n; ++k) group.push_back(layers.removeLayer(start));
        kept.layers = std::move(group);
        index = layers.current();
      }
      break;
    }
    case kUndoGroupOrder: {
      const int32_t before = rec.value1;
      const int32_t after = rec.value4;
      const int32_t n = rec.value3;
      if (undoSide) {
        // The destination given to moveGroup depends on the direction of the move; whichever it
        // is, the group must land back at `before`, or the record fails.
        const int32_t to = after > before ? before : before + n;
        if (layers.moveGroup(to, after, n) != before) return false;
        // The link levels are restored only when the stored bytes cover exactly the n layers of
        // the group.
        if (rec.bytes1.size() == static_cast<size_t>(n)) (void)layers.applyLinkLevels(rec.bytes1.data(), before, n);  // levels of the list's own length
        index = before;
      } else {
        if (layers.moveGroup(rec.value2, before, n) != after) return false;
        index = after;
      }
      break;
    }
    case kUndoGroupOffset:
    case kUndoGroupOffsetWithMask: {
      const int32_t base = rec.layerIndex;
      const int32_t n = rec.value1;
      // kept.layers has one entry per group layer: the other form of a layer the command rebuilt,
      // or null for a layer that was only moved.
      if (n < 1 || rec.ids.size() != static_cast<size_t>(n) || kept.layers.size() != static_cast<size_t>(n))
        return false;
      for (int32_t k = 0; k < n; ++k)
        if (!hasId(layers, base + k, rec.ids[static_cast<size_t>(k)])) return false;
      CMaskData* mask = nullptr;
      CMaskMngr* masks = doc.undoMasks();
      if (rec.kind == kUndoGroupOffsetWithMask) {
        if (!maskHasId(masks, rec.value4, rec.objectId)) return false;
        mask = masks->getMask(rec.value4);
      }
      const int32_t sign = undoSide ? 1 : -1;
      for (int32_t k = 0; k < n; ++k) {
        auto& other = kept.layers[static_cast<size_t>(k)];
        if (other) {
          // The exchange updates ids[k] in place, so it names the layer now in the list.
          exchangeLayer(layers, base + k, rec.ids[static_cast<size_t>(k)], other);
        } else {
          // Layers only moved are shifted back, opposite to the mask, as in the single-layer
          // offset.
          layers.getLayer(base + k)->moveBy(-sign * rec.value2, -sign * rec.value3);
        }
      }
      if (mask != nullptr) {
        mask->offsetX += sign * rec.value2;
        mask->offsetY += sign * rec.value3;
        (void)masks->updateMaskThumbnail(*mask);  // a thumbnail that fails stays stale
      }
      index = base;
      break;
    }
    case kUndoShowOnly:
    case kUndoShowAll:
    case kUndoToggleVisibility:
    case kUndoGroupVisibility: {
      const int32_t start = rec.value1;
      const int64_t n = static_cast<int64_t>(rec.bytes1.size());
      // start + n is computed in 64 bits, so a large start cannot overflow the bound check.
      if (start < 0 || start + n > layers.count()) return false;
      for (int32_t k = 0; k < static_cast<int32_t>(n); ++k) {
        CLayerData* l = layers.getLayer(start + k);
        const uint8_t was = l->visible ? 1 : 0;
        l->visible = rec.bytes1[static_cast<size_t>(k)] != 0;
        // The previous visibility goes back into the bytes, so the next application restores it.
        rec.bytes1[static_cast<size_t>(k)] = was;
      }
      index = layers.current();
      break;
    }
    case kUndoRotateImage90:
      // The flag passed to the rotation flips between undo and redo of the same record.
      if (!doc.undoRotateImage90(undoSide ? rec.value1 == 0 : rec.value1 != 0)) return false;
      index = doc.undoLayers() != nullptr ? doc.undoLayers()->current() : -1;
      break;
    case kUndoCanvasSize:
    case kUndoCropImage:
      // The document's whole layer list is exchanged with the kept one. The masks move by
      // (-value1, -value2) on undo and by (value1, value2) on redo.
      if (!kept.layerList || !doc.undoExchangeLayerList(kept.layerList)) return false;
      shiftAllMasks(doc, undoSide ? -rec.value1 : rec.value1, undoSide ? -rec.value2 : rec.value2);
      // The list is read from the document again, because `layers` may now be the list that went
      // into kept.
      index = doc.undoLayers()->current();
      break;
    case kUndoScaleImage:
      if (!kept.layerList || !doc.undoExchangeLayerList(kept.layerList)) return false;
      // The mask list is exchanged only when the record kept one.
      if (kept.maskList && !doc.undoExchangeMaskList(kept.maskList)) return false;
      index = doc.undoLayers()->current();
      break;
    default:
      return false;
  }
  CLayerMngr* now = doc.undoLayers();
  // The area comes from the document's list when it has one, because the canvas, crop and scale
  // kinds replace the list that `layers` refers to.
  rect = documentInLayer(now != nullptr ? *now : layers, index);
  return true;
}

// ---- class 6 -----------------------------------------------------------------------

// The selection switches a change set (a record marked to keep them) go
// back, and forth again, with it.
void exchangeSelectionFlags(CUndoData& rec, IUndoDocument& doc) {
  // value2 packs the selection switch at bit 16 and the ants at bit 0: kUndoKeepsSelectionFlags |
  // 0x10000 means selection on, ants off.
  if ((rec.value2 & kUndoKeepsSelectionFlags) == 0) return;
  const int32_t now =
      kUndoKeepsSelectionFlags | (doc.undoSelectionEnabled() ? 1 << 16 : 0) | (doc.undoShowAnts() ? 1 : 0);
  doc.undoSetSelectionFlags((rec.value2 & (1 << 16)) != 0, (rec.value2 & 1) != 0);
  // The present flags are stored for the next application.
  rec.value2 = now;
}

bool applyMask(CUndoData& rec, IUndoDocument& doc, CLayerMngr& layers, CLayerData* layer, TRect& rect,
               int32_t& index) {
  CMaskMngr* masks = doc.undoMasks();
  if (masks == nullptr) return false;
  const bool undoSide = isUndoSide(rec);
  UndoKept& kept = rec.kept;
  switch (rec.kind) {
    case kUndoNewMask:
    case kUndoMaskFromLayer:
      if (undoSide) {
        if (kept.mask || !maskHasId(masks, rec.value1, rec.objectId)) return false;
        if (!masks->removeMask(rec.value1, kept.mask)) return false;
        // On undo, value3 is the current mask from before the command; on redo, value4 is the one
        // after it.
        masks->setCurrent(rec.value3);
      } else {
        if (!kept.mask || masks->insertMask(rec.value1, std::move(kept.mask)) < 0) return false;
        masks->renumber();
        masks->setCurrent(rec.value4);
      }
      exchangeSelectionFlags(rec, doc);
      break;
    case kUndoDeleteMask:
      if (undoSide) {
        if (!kept.mask || masks->insertMask(rec.value1, std::move(kept.mask)) < 0) return false;
        masks->renumber();
        masks->setCurrent(rec.value3);
      } else {
        if (kept.mask || !maskHasId(masks, rec.value1, rec.objectId)) return false;
        if (!masks->removeMask(rec.value1, kept.mask)) return false;
        masks->setCurrent(rec.value4);
      }
      break;
    case kUndoMaskReplaced:
    case kUndoMergeMask: {
      if (!kept.mask || !maskHasId(masks, rec.value1, rec.objectId)) return false;
      // The id is taken before the swap, so objectId then names the mask now in the list.
      const int64_t keptId = kept.mask->id;
      if (!masks->swapMaskAt(rec.value1, kept.mask)) return false;
      rec.objectId = keptId;
      exchangeSelectionFlags(rec, doc);
      break;
    }
    case kUndoActivateMask:
      masks->setCurrent(undoSide ? rec.value3 : rec.value1);
      break;
    case kUndoMaskOrder: {
      // An undo moves the mask from value2 back to value1; a redo moves it from value1 to value2.
      // The moved mask becomes current.
      const int32_t to = undoSide ? rec.value1 : rec.value2;
      const int32_t from = undoSide ? rec.value2 : rec.value1;
      if (masks->moveMask(to, from) < 0) return false;
      masks->setCurrent(to);
      break;
    }
    case kUndoInvertMaskInPlace:
      if (!maskHasId(masks, rec.value1, rec.objectId) || !masks->invertInPlace(rec.value1)) return false;
      (void)masks->updateMaskThumbnail(*masks->getMask(rec.value1));  // a thumbnail that fails stays stale
      break;
    case kUndoMaskOffset: {
      if (!maskHasId(masks, rec.value1, rec.objectId)) return false;
      CMaskData* m = masks->getMask(rec.value1);
      const int32_t sign = undoSide ? 1 : -1;
      m->offsetX += sign * rec.value3;
      m->offsetY += sign * rec.value4;
      (void)masks->updateMaskThumbnail(*m);  // a thumbnail that fails stays stale
      break;
    }
    case kUndoSelectionFlags:
      // value1 packs the selection switch in its high 16 bits and the ants in its low 16; the swap
      // leaves the other side's flags in value1.
      doc.undoSetSelectionFlags(((rec.value1 >> 16) & 0xFFFF) != 0, (rec.value1 & 0xFFFF) != 0);
      std::swap(rec.value1, rec.value2);
      break;
    case kUndoMaskName:
      if (!maskHasId(masks, rec.value1, rec.objectId)) return false;
      // Both names stay in the record and the side picks one, so nothing is swapped.
      masks->getMask(rec.value1)->name = undoSide ? rec.name1 : rec.name2;
      break;
    default:
      return false;
  }
  const CLayerData* current = layers.currentLayer();
  if (current == nullptr) current = layer;
  // The current layer's image is repainted, or the record's layer when none is current, or else
  // the document area.
  rect = current != nullptr ? imageRectOf(*current) : TRect{0, 0, layers.docWidth(), layers.docHeight()};
  index = layers.current();
  return true;
}

}  // namespace

void placeAfterInPlaceTransform(CLayerData& layer, int code) {
  if (!layer.image) return;
  // The offset is mirrored inside the image: an image 200 wide, offsetX 30 and width 100 give 200
  // - 130 = 70.
  if (code == kUndoMirror || code == kUndoRotate180) layer.offsetX = layer.image->width() - (layer.offsetX + layer.width);
  if (code == kUndoFlip || code == kUndoRotate180) layer.offsetY = layer.image->height() - (layer.offsetY + layer.height);
}

bool applyInPlaceTransform(CLayerData& layer, int code, const SRectXYWH& rect) {
  if (!layer.image) return false;
  CBlockVMTC& image = *layer.image;
  bool ok = false;
  switch (code) {
    case kUndoMirror:
      ok = image.mirrorRectH(rect);
      break;
    case kUndoFlip:
      ok = image.flipRectV(rect);
      break;
    case kUndoInvert:
      // Inversion moves no pixels, so it returns without placing the layer again.
      return image.xorRect(rect, 0x00FFFFFFu);
    case kUndoRotate180:
      ok = image.rotateRect180(rect);
      break;
    case kUndoInvertAlpha:
      return image.xorRect(rect, 0xFF000000u);
    default:
      return false;
  }
  // Only a successful transform moves the layer's placement.
  if (ok) placeAfterInPlaceTransform(layer, code);
  return ok;
}

// The record holds the current alpha of the rectangle clipped to the image. It answers null with
// no image, an empty clip or no memory.
std::unique_ptr<CUndoData> makeAlphaRecord(const CLayerData& layer, const SRectXYWH& rect, int kind) {
  if (!layer.image) return nullptr;
  try {
    auto rec = CUndoData::make(kind, layer.id);
    if (!rec) return nullptr;
    rec->layerIndex = layer.index;
    SRectXYWH r = rect;
    if (!readAlpha(*layer.image, r, rec->block)) return nullptr;
    rec->rect = r;
    return rec;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool applyUndoRecord(CUndoData& rec, IUndoDocument& doc, CLayerMngr& layers, CLayerData* layer, TRect& rect,
                     int32_t& index) {
  bool ok = false;
  switch (rec.undoClass()) {
    case UndoClass::AlphaBlock:
      // An alpha swap exchanges the grid with the image, so the same call serves both undo and
      // redo.
      ok = layer != nullptr && swapAlpha(rec, *layer);
      if (ok) {
        (void)layer->updateThumbnail();  // a thumbnail that fails stays stale
        rect = xywhToRect(rec.rect);
        index = layer->index;
      }
      return ok;
    case UndoClass::InPlace:
      ok = applyInPlace(rec, layers, layer, rect, index);
      break;
    case UndoClass::Attribute:
      ok = applyAttribute(rec, doc, layer, rect, index);
      break;
    case UndoClass::Structure:
      ok = applyStructure(rec, doc, layers, rect, index);
      break;
    case UndoClass::MaskList:
      ok = applyMask(rec, doc, layers, layer, rect, index);
      break;
    default:
      return false;
  }
  if (!ok) return false;
  // The default names go back with the objects that took them.
  const bool undoSide = isUndoSide(rec);
  // A negative counter was not recorded and is left as it is.
  const int32_t layerNames = undoSide ? rec.layerNamesBefore : rec.layerNamesAfter;
  const int32_t maskNames = undoSide ? rec.maskNamesBefore : rec.maskNamesAfter;
  if (layerNames >= 0) layers.setNameCounter(layerNames);
  if (maskNames >= 0 && doc.undoMasks() != nullptr) doc.undoMasks()->setNameCounter(maskNames);
  // Flipping the side makes the next application of this record go the other way.
  rec.redoSide = !rec.redoSide;
  return true;
}

}  // namespace pg
