/*
 * Keeps the document's layers as owned pointers in a vector whose positions are written back into
 * each layer's index field by renumber or renumberFrom after every insert, remove, replace, move
 * or swap. Removal and insertion of existing layers also pull the current index back into range
 * through fixCurrent. insertLayer builds a layer and its image and places it with insertAt, while
 * insertExisting places a ready layer and then fixes the current index and renumbers. applyUndo
 * and applyRedo share applyUndoSide, which looks up the newest record's layer by id before
 * applying it.
 */
#include "document/layer_mngr.h"

#include <algorithm>
#include <new>

#include "core/block_image.h"
#include "core/planes.h"
#include "document/layer_strings.h"
#include "document/tool_window_link.h"
#include "platform/string_table.h"

namespace pg {

CLayerMngr::CLayerMngr(int32_t capacity) {
  if (capacity > 0) {
    try {
      // The reservation is capped at kMaxLayers; a failed reservation is ignored.
      layers_.reserve(static_cast<size_t>(std::min(capacity, kMaxLayers)));
    } catch (const std::bad_alloc&) {
      // Only a hint: the list grows as layers come.
    }
  }
}

int32_t CLayerMngr::thumbEdge() const {
  // Without a tool window link the default edge is used.
  return thumbs_ != nullptr ? thumbs_->layerThumbHeight() : CToolWindowLink::kDefaultThumbEdge;
}

CLayerMngr::~CLayerMngr() = default;

void CLayerMngr::setDocumentSize(int32_t w, int32_t h) {
  docWidth_ = w;
  docHeight_ = h;
}

// ---- names ------------------------------------------------------------------

std::string CLayerMngr::makeLayerName(int32_t step) const {
  // The sum is taken in 64 bits, so counter plus step cannot overflow before it is formatted.
  return resString(kStrLayerWord) +
         std::to_string(static_cast<int64_t>(nameCounter_) + static_cast<int64_t>(step));
}

bool CLayerMngr::setDefaultName(int32_t index, int32_t step) {
  CLayerData* l = getLayer(index);
  if (!l) return false;
  // The counter moves first and the name uses step 0: with counter 3 and step 1 the layer gets
  // number 4, the same name nextLayerName showed before.
  nameCounter_ += step;
  l->name = makeLayerName(0);
  return true;
}

bool CLayerMngr::copyName(int32_t dst, int32_t src) {
  CLayerData* d = getLayer(dst);
  CLayerData* s = getLayer(src);
  if (!d || !s) return false;
  d->name = s->name;
  return true;
}

// ---- access -----------------------------------------------------------------

CLayerData* CLayerMngr::getLayer(int32_t i) const {
  return isValidIndex(i) ? layers_[static_cast<size_t>(i)].get() : nullptr;
}

int32_t CLayerMngr::setCurrent(int32_t i) {
  if (isValidIndex(i)) current_ = i;
  return current_;
}

int64_t CLayerMngr::layerId(int32_t i) const {
  const CLayerData* l = getLayer(i);
  // Ids are widened to 64 bits so that -1 cannot equal any 32-bit id.
  return l ? static_cast<int64_t>(l->id) : -1;
}

int32_t CLayerMngr::indexOfId(uint32_t id) const {
  // Linear scan; the lowest layer with the id wins.
  for (int32_t i = 0; i < count(); ++i)
    if (layers_[static_cast<size_t>(i)]->id == id) return i;
  return -1;
}

bool CLayerMngr::findById(uint32_t id, int32_t& index, CLayerData*& layer) const {
  // A missing id gives index -1, which makes getLayer answer null.
  index = indexOfId(id);
  layer = getLayer(index);
  return layer != nullptr;
}

// ---- insertion and removal --------------------------------------------------

int32_t CLayerMngr::insertLayer(int32_t index, int32_t w, int32_t h, int32_t mode, bool withOwnUndo,
                                uint8_t opacity, bool visible) {
  // Rejected here even though insertAt would append for a negative index.
  if (index < 0) {
    layerWarning(kStrInvalidLayerIndex);
    return -1;
  }
  std::unique_ptr<CLayerData> layer;
  // An allocation failure becomes a null layer so that the single failure path below handles it.
  try {
    layer = std::make_unique<CLayerData>(index, withOwnUndo);
  } catch (const std::bad_alloc&) {
    layer.reset();
  }
  // Short-circuit order means no image is made when the list is full; on any failure the
  // unique_ptr frees the layer.
  if (!layer || !canAddLayer() || !layer->createImage(w, h, mode)) {
    layerWarning(kStrLayerInitFailed);
    return -1;
  }
  const int32_t at = insertAt(index, std::move(layer));
  if (at < 0) {
    layerWarning(kStrLayerInitFailed);
    return -1;
  }
  CLayerData* l = getLayer(at);
  l->opacity = opacity;
  l->visible = visible;
  // The layer's size is the document's, not the (w, h) of its image.
  l->width = docWidth_;
  l->height = docHeight_;
  // Fitted to the document's size, which the thumbnail shows.
  (void)l->fitThumbnail(thumbEdge());  // a thumbnail that fails stays stale
  // Only the first layer into an empty list changes the current index.
  if (current_ == -1) current_ = 0;
  // Layers below the insertion point keep their numbers.
  renumberFrom(at);
  return at;
}

int32_t CLayerMngr::insertAt(int32_t index, std::unique_ptr<CLayerData>&& layer) {
  if (!layer || !canAddLayer()) return -1;
  try {
    // Index equal to count also appends, so an append answers count - 1 after the push.
    if (index < 0 || index >= count()) {
      layers_.push_back(std::move(layer));
      return count() - 1;
    }
    layers_.insert(layers_.begin() + index, std::move(layer));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return index;
}

bool CLayerMngr::reserveLayers(int32_t extra) {
  // Written as a difference so count + extra cannot overflow.
  if (extra < 0 || extra > maxLayers_ - count()) return false;
  try {
    layers_.reserve(layers_.size() + static_cast<size_t>(extra));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int32_t CLayerMngr::insertExisting(int32_t index, std::unique_ptr<CLayerData>&& layer) {
  if (index < 0) {
    layerWarning(kStrInvalidLayerIndex);
    return -1;
  }
  const int32_t at = insertAt(index, std::move(layer));
  if (at < 0) return -1;
  fixCurrent();
  renumber();
  return at;
}

std::unique_ptr<CLayerData> CLayerMngr::extractLayer(int32_t i) {
  if (!isValidIndex(i)) return nullptr;
  // Neither the current index nor the numbering is touched; callers must fix both.
  std::unique_ptr<CLayerData> l = std::move(layers_[static_cast<size_t>(i)]);
  layers_.erase(layers_.begin() + i);
  return l;
}

std::unique_ptr<CLayerData> CLayerMngr::removeLayer(int32_t i) {
  std::unique_ptr<CLayerData> l = extractLayer(i);
  if (!l) return nullptr;
  fixCurrent();
  renumber();
  return l;
}

bool CLayerMngr::deleteLayer(int32_t i) { return removeLayer(i) != nullptr; }

void CLayerMngr::clear() {
  // Freed from the bottom up.
  for (auto& l : layers_) l.reset();
  layers_.clear();
  fixCurrent();
}

std::unique_ptr<CLayerData> CLayerMngr::replaceLayer(int32_t i, std::unique_ptr<CLayerData>&& layer) {
  if (!isValidIndex(i) || !layer) return nullptr;
  // The old layer is handed back rather than freed, so callers can keep it for undo.
  std::unique_ptr<CLayerData> old = std::move(layers_[static_cast<size_t>(i)]);
  layers_[static_cast<size_t>(i)] = std::move(layer);
  renumber();
  return old;
}

int32_t CLayerMngr::moveLayer(int32_t to, int32_t from) {
  if (to == from || !isValidIndex(from)) return -1;
  // Clamped against the count before extraction: with 5 layers and to = 9, target is 4, and after
  // extraction 4 equals the new count, so insertAt appends at index 4.
  const int32_t target = std::clamp(to, 0, count() - 1);
  std::unique_ptr<CLayerData> l = extractLayer(from);
  // Re-inserting what was just taken out cannot need more room.
  const int32_t at = insertAt(target, std::move(l));
  renumber();
  return at;
}

bool CLayerMngr::swapLayers(int32_t i, CLayerMngr& other, bool renumberOther, int32_t j) {
  if (!isValidIndex(i) || !other.isValidIndex(j)) return false;
  // Only the owning pointers are exchanged; each list renumbers its own slot.
  std::swap(layers_[static_cast<size_t>(i)], other.layers_[static_cast<size_t>(j)]);
  renumber();
  if (renumberOther) other.renumber();
  return true;
}

void CLayerMngr::renumber() { renumberFrom(0); }

void CLayerMngr::renumberFrom(int32_t first) {
  // A negative first is treated as 0.
  for (int32_t i = std::max(first, 0); i < count(); ++i) layers_[static_cast<size_t>(i)]->index = i;
}

void CLayerMngr::fixCurrent() {
  // Empty gives -1, too large drops to the top layer, negative rises to 0.
  if (count() == 0)
    current_ = -1;
  else if (current_ >= count())
    current_ = count() - 1;
  else if (current_ < 0)
    current_ = 0;
}

// ---- visibility -------------------------------------------------------------

int32_t CLayerMngr::visibleCount() const {
  int32_t n = 0;
  for (const auto& l : layers_) n += l->visible ? 1 : 0;
  return n;
}

bool CLayerMngr::getVisibility(std::vector<uint8_t>& out) const {
  if (count() == 0) return false;
  try {
    out.assign(static_cast<size_t>(count()), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Each byte holds 1 for visible and 0 for hidden.
  for (int32_t i = 0; i < count(); ++i) out[static_cast<size_t>(i)] = layers_[static_cast<size_t>(i)]->visible;
  return true;
}

bool CLayerMngr::toggleAllVisibility() {
  if (count() == 0) return false;
  for (auto& l : layers_) l->visible = !l->visible;
  return true;
}

bool CLayerMngr::setAllVisible(bool v) {
  if (count() == 0) return false;
  for (auto& l : layers_) l->visible = v;
  return true;
}

bool CLayerMngr::showOnly(int32_t i) {
  if (!isValidIndex(i)) return false;
  // Compares the stored index field, so it relies on the list being renumbered.
  for (auto& l : layers_) l->visible = l->index == i;
  return true;
}

bool CLayerMngr::clampRun(int32_t i, int32_t& n) const {
  if (!isValidIndex(i)) return false;
  // With 10 layers, i = 8 and n = 5, n becomes 2.
  n = std::min(n, count() - i);
  return n > 0;
}

int32_t CLayerMngr::setRunVisible(int32_t i, int32_t n, bool v) {
  if (!clampRun(i, n)) return 0;
  for (int32_t k = 0; k < n; ++k) layers_[static_cast<size_t>(i + k)]->visible = v;
  return n;
}

// ---- memory and thumbnails --------------------------------------------------

int64_t CLayerMngr::memorySize() const {
  int64_t n = 0;
  for (const auto& l : layers_) n += l->memorySize();
  return n;
}

int64_t CLayerMngr::ownUndoMemory() const {
  int64_t n = 0;
  for (const auto& l : layers_) n += l->ownUndoMemory();
  return n;
}

void CLayerMngr::dropAllOwnUndo() {
  for (auto& l : layers_) l->dropOwnUndo();
}

bool CLayerMngr::assignLayer(int32_t dst, int32_t src) {
  CLayerData* d = getLayer(dst);
  CLayerData* s = getLayer(src);
  // Assigning a layer to itself is refused.
  if (!d || !s || d == s) return false;
  return d->assignFrom(*s);
}

// ---- undo through the list --------------------------------------------------

bool CLayerMngr::applyUndoSide(CLayerUndoSide& side, bool isUndo, int32_t& index, uint32_t& flags,
                               TRect& rect) {
  uint32_t id = 0;
  int32_t recordClass = 0;
  // Outputs are reset first so every failure answers index -1 and flags 0.
  index = -1;
  flags = 0;
  if (!side.peekNewest(id, recordClass, flags)) return false;
  CLayerData* layer = nullptr;
  (void)findById(id, index, layer);  // a layer not found is handled below
  // Structure records apply to the list with a null layer; every other class needs its layer.
  if (recordClass != kUndoClassStructure && !layer) {
    // The layer the record belongs to is gone: the record can never apply.
    side.discardNewest();
    return false;
  }
  TRect changed{};
  if (!side.applyNewest(*this, layer, changed)) {
    // Only a failed undo warns and empties both sides; a failed redo just answers false.
    if (isUndo) {
      layerWarning(kStrUndoFailed);
      side.clearAll();
    }
    return false;
  }
  // The rectangle is written only when the record applied.
  rect = changed;
  return true;
}

bool CLayerMngr::applyUndo(CLayerUndoSide& undo, int32_t& index, uint32_t& flags, TRect& rect) {
  return applyUndoSide(undo, true, index, flags, rect);
}

bool CLayerMngr::applyRedo(CLayerUndoSide& redo, int32_t& index, uint32_t& flags, TRect& rect) {
  return applyUndoSide(redo, false, index, flags, rect);
}

}  // namespace pg
