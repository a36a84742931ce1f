/*
 * Keeps the document's masks as an ordered vector of owned CMaskData, together with a current
 * index, a counter for default names, the index of the traced mask and the selection outline.
 * Removal and replacement hand the taken-out object back through unique_ptr so the caller decides
 * whether to keep it. After changes to the order, renumber rewrites each mask's index field to its
 * position, and fixCurrent pulls current back inside the list after removals. extractMask and
 * clear reset the traced index to -1 when the traced mask is taken out.
 */
#include "document/mask_mngr.h"

#include <algorithm>
#include <new>

#include "core/block_image.h"
#include "core/planes.h"
#include "document/layer_strings.h"
#include "document/tool_window_link.h"
#include "platform/string_table.h"

namespace pg {

std::string combineModeName(int32_t mode) {
  // The range matches the four combine constants; mode 2 reads string kStrCombineModeFirst + 2.
  if (mode < 0 || mode > 3) return {};
  return resString(kStrCombineModeFirst + static_cast<uint32_t>(mode));
}

CMaskMngr::CMaskMngr(int32_t capacity) : ants_(nullptr, CAntPoints::kDefaultPattern) {
  if (capacity > 0) {
    try {
      // A failed reserve is ignored; insertions still grow the vector.
      masks_.reserve(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
      // Only a hint.
    }
  }
  // On the empty list 0 equals count, so this appends the first empty mask and makes it current.
  setCurrent(0);
  (void)setDefaultName(0, 1);  // mask 0 was just made
}

CMaskMngr::~CMaskMngr() = default;

int32_t CMaskMngr::thumbEdge() const {
  // Without a link the default edge is used.
  return thumbs_ != nullptr ? thumbs_->maskThumbHeight() : CToolWindowLink::kDefaultThumbEdge;
}

void CMaskMngr::setDocumentSize(int32_t w, int32_t h) {
  docWidth_ = w;
  docHeight_ = h;
}

std::unique_ptr<CMaskData> CMaskMngr::newEmptyMask(int32_t index) const {
  try {
    return std::make_unique<CMaskData>(index);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// ---- access -----------------------------------------------------------------

CMaskData* CMaskMngr::getMask(int32_t i) const {
  return isValidIndex(i) ? masks_[static_cast<size_t>(i)].get() : nullptr;
}

int32_t CMaskMngr::setCurrent(int32_t i) {
  // Only i == count appends; a larger or negative i leaves current unchanged and answers it.
  if (i == count()) {
    std::unique_ptr<CMaskData> m = newEmptyMask(i);
    // If the insertion fails, the new mask is destroyed and the check below keeps current as it
    // was.
    if (m && insertMask(i, std::move(m)) >= 0) renumber();
  }
  if (isValidIndex(i)) current_ = i;
  return current_;
}

bool CMaskMngr::exists(int32_t i) const { return CMaskData::hasImage(getMask(i)); }

int64_t CMaskMngr::memorySize() const {
  int64_t n = 0;
  // insertMask, replaceMask and swapMaskAt reject null, so entries are dereferenced without a
  // check.
  for (const auto& m : masks_) n += m->memorySize();
  return n;
}

void CMaskMngr::renumber() {
  for (int32_t i = 0; i < count(); ++i) masks_[static_cast<size_t>(i)]->index = i;
}

void CMaskMngr::fixCurrent() {
  // On an empty list current becomes -1.
  if (current_ >= count()) current_ = count() - 1;
}

// ---- names ------------------------------------------------------------------

bool CMaskMngr::setDefaultName(int32_t i, int32_t step) {
  CMaskData* m = getMask(i);
  if (!m) return false;
  // With counter 3 and step 1 the name becomes the mask word followed by 4.
  nameCounter_ += step;
  m->name = resString(kStrMaskWord) + std::to_string(nameCounter_);
  return true;
}

// ---- list operations --------------------------------------------------------

std::unique_ptr<CMaskData> CMaskMngr::extractMask(int32_t i) {
  if (!isValidIndex(i)) return nullptr;
  std::unique_ptr<CMaskData> m = std::move(masks_[static_cast<size_t>(i)]);
  // Masks after i shift down one place; their index fields stay stale until renumber, and current
  // is left for the caller to fix.
  masks_.erase(masks_.begin() + i);
  if (tracedIndex_ == i) tracedIndex_ = -1;
  return m;
}

// The extracted mask is destroyed at once.
bool CMaskMngr::freeMaskAt(int32_t i) { return extractMask(i) != nullptr; }

void CMaskMngr::clear() {
  masks_.clear();
  tracedIndex_ = -1;
  fixCurrent();
}

int32_t CMaskMngr::insertMask(int32_t i, std::unique_ptr<CMaskData>&& mask) {
  // i == count is allowed and appends; an index check that fails returns before mask is moved
  // from.
  if (!mask || i < 0 || i > count()) return -1;
  try {
    masks_.insert(masks_.begin() + i, std::move(mask));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return i;
}

std::unique_ptr<CMaskData> CMaskMngr::replaceMask(int32_t i, std::unique_ptr<CMaskData>&& mask) {
  if (!mask) return nullptr;
  // An invalid index appends the mask; null is answered because nothing was replaced.
  if (!isValidIndex(i)) {
    insertMask(count(), std::move(mask));
    return nullptr;
  }
  std::unique_ptr<CMaskData> old = std::move(masks_[static_cast<size_t>(i)]);
  masks_[static_cast<size_t>(i)] = std::move(mask);
  return old;
}

int32_t CMaskMngr::addMask(int32_t i) {
  // A negative i falls back to current, and on an empty list, where current is -1, to count, which
  // appends.
  if (i < 0) i = current_;
  if (i < 0) i = count();
  std::unique_ptr<CMaskData> m = newEmptyMask(i);
  if (!m) return -1;
  const int32_t at = insertMask(i, std::move(m));
  if (at < 0) return -1;
  (void)setDefaultName(at, 1);  // at was just inserted
  renumber();
  return at;
}

int32_t CMaskMngr::insertMaskAt(int32_t i, std::unique_ptr<CMaskData>&& mask) {
  if (i < 0) i = current_;
  if (i < 0) i = count();
  const int32_t at = insertMask(i, std::move(mask));
  if (at >= 0) renumber();
  return at;
}

int32_t CMaskMngr::duplicateMask(int32_t i) {
  const CMaskData* src = getMask(i);
  if (!src) return -1;
  std::unique_ptr<CMaskData> copy = CMaskData::createCopy(*src);
  if (!copy) return -1;
  // The copy goes before the source, which shifts to i + 1.
  const int32_t at = insertMask(i, std::move(copy));
  if (at >= 0) renumber();
  return at;
}

int32_t CMaskMngr::moveMask(int32_t to, int32_t from) {
  if (!isValidIndex(to) || !isValidIndex(from) || to == from) return -1;
  std::unique_ptr<CMaskData> m = std::move(masks_[static_cast<size_t>(from)]);
  masks_.erase(masks_.begin() + from);
  // Moving from 1 to 3 in A B C D E: the erase gives A C D E, the insert A C D B E.
  masks_.insert(masks_.begin() + to, std::move(m));  // the room was just freed
  renumber();
  return to;
}

bool CMaskMngr::clearMaskAt(int32_t i, std::unique_ptr<CMaskData>& old) {
  CMaskData* m = getMask(i);
  if (!m) return false;
  // Made before anything changes, so a failure leaves the list as it was.
  std::unique_ptr<CMaskData> fresh = newEmptyMask(i);
  if (!fresh) return false;
  fresh->name = m->name;
  old = replaceMask(i, std::move(fresh));
  renumber();
  return true;
}

bool CMaskMngr::removeMask(int32_t i, std::unique_ptr<CMaskData>& mask) {
  std::unique_ptr<CMaskData> m = extractMask(i);
  if (!m) return false;
  mask = std::move(m);
  fixCurrent();
  renumber();
  return true;
}

bool CMaskMngr::swapMaskAt(int32_t i, std::unique_ptr<CMaskData>& mask) {
  if (!isValidIndex(i) || !mask) return false;
  // The caller's pointer receives the mask that was at i.
  std::swap(masks_[static_cast<size_t>(i)], mask);
  renumber();
  return true;
}

bool CMaskMngr::copyMaskInto(int32_t dst, int32_t src, std::unique_ptr<CMaskData>& old) {
  const CMaskData* s = getMask(src);
  // dst must already exist, so the append path of replaceMask is not taken.
  if (!s || !isValidIndex(dst)) return false;
  std::unique_ptr<CMaskData> copy = CMaskData::createCopy(*s);
  if (!copy) return false;
  old = replaceMask(dst, std::move(copy));
  renumber();
  return true;
}

// ---- canvas -----------------------------------------------------------------

bool CMaskMngr::exceedsCanvas(int32_t i) const {
  const CMaskData* m = getMask(i);
  if (!CMaskData::hasImage(m)) return false;
  // Compares sizes only: a canvas-sized image with any offset answers false.
  return m->imageWidth() > docWidth_ || m->imageHeight() > docHeight_;
}

bool CMaskMngr::liesWithinCanvas(const CMaskData& mask, TRect& rect) const {
  // rect is filled even when the answer is false.
  rect = mask.imageRect();
  return rect.Left >= 0 && rect.Top >= 0 && rect.Right <= docWidth_ && rect.Bottom <= docHeight_;
}

bool CMaskMngr::coversCanvas(const CMaskData& mask) const {
  const TRect r = mask.imageRect();
  // A 640x480 document and a 700x500 image at offset (30, 10) give (-30, -10, 670, 490), which
  // covers it.
  return r.Left <= 0 && r.Top <= 0 && r.Right >= docWidth_ && r.Bottom >= docHeight_;
}

// ---- outline ----------------------------------------------------------------

void CMaskMngr::clearAnts() {
  ants_.clearAll();
  // No mask counts as traced once the outline is cleared.
  tracedIndex_ = -1;
}

}  // namespace pg
