// Rescaling masks to a new document size.
#include <algorithm>
#include <new>

#include "core/area_scale.h"
#include "core/block_image.h"
#include "core/fixed_point.h"
#include "document/block_scale.h"
#include "document/mask_mngr.h"

namespace pg {

// Scales a 32-bit value by a 16.16 factor in signed 64 bits (offsets may be
// negative, products of large images and factors exceed 32 bits).
static int64_t scaleBy(int64_t v, int64_t f) { return (v * f) >> 16; }

// Scales mask i from the current document size to newDocSize, or returns null: for a method other
// than 1 or 2, for a zero or negative size, or on any failure. A mask without an image comes back
// empty, with the same index and name. Example: a 100-wide document going to 200 gives fx = 2.0 in
// 16.16, so a 30-wide mask at offset -10 becomes 60 wide at -20.
std::unique_ptr<CMaskData> CMaskMngr::scaleMask(int32_t i, SSize newDocSize, int32_t method, bool* stopped) const {
  const CMaskData* m = getMask(i);
  if (!m || (method != 1 && method != 2)) return nullptr;
  if (docWidth_ <= 0 || docHeight_ <= 0 || newDocSize.W <= 0 || newDocSize.H <= 0) return nullptr;
  if (!m->hasImage()) {
    std::unique_ptr<CMaskData> empty = CMaskData::createSized(m->index, 0, 0);
    if (empty) empty->name = m->name;
    return empty;
  }
  const int64_t fx = fixDiv(newDocSize.W, docWidth_);
  const int64_t fy = fixDiv(newDocSize.H, docHeight_);
  const int64_t w = scaleBy(m->imageWidth(), fx);
  const int64_t h = scaleBy(m->imageHeight(), fy);
  const int64_t ox = scaleBy(m->offsetX, fx);
  const int64_t oy = scaleBy(m->offsetY, fy);
  // The sizes must come to at least one pixel and every result must fit the int32 casts below. For
  // example, a 1-wide mask halved gives (1 * 32768) >> 16 = 0, and the scale is refused.
  if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX || ox < INT32_MIN || ox > INT32_MAX || oy < INT32_MIN ||
      oy > INT32_MAX)
    return nullptr;
  std::unique_ptr<CMaskData> s = CMaskData::createSized(m->index, static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (!s || !s->hasImage()) return nullptr;
  if (method == 1) {
    // The flag is cleared first so that commitFailed() reports only this stretch.
    s->image->clearCommitFailed();
    (void)s->image->stretchFrom(*m->image, stopped);  // checked by commitFailed(), a stop by *stopped
    // A stop through *stopped drops the partly stretched mask.
    if (s->image->commitFailed() || (stopped != nullptr && *stopped)) return nullptr;
  } else if (!resampleMask(*m->image, *s->image, stopped)) {
    return nullptr;
  }
  s->offsetX = static_cast<int32_t>(ox);
  s->offsetY = static_cast<int32_t>(oy);
  s->name = m->name;
  (void)s->fitThumbnail(newDocSize.W, newDocSize.H, thumbEdge());  // a thumbnail that fails stays stale
  return s;
}

// Passes no stop flag to scaleMask, so only a failure ends the loop early.
bool CMaskMngr::scaleAllMasks(SSize newDocSize, int32_t method) {
  // Every mask is scaled before any is replaced: a failure changes nothing.
  std::vector<std::unique_ptr<CMaskData>> scaled;
  try {
    scaled.reserve(masks_.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t i = 0; i < count(); ++i) {
    std::unique_ptr<CMaskData> s = scaleMask(i, newDocSize, method);
    if (!s) return false;
    scaled.push_back(std::move(s));
  }
  // setDocumentSize comes only after the loop, because scaleMask reads docWidth_ and docHeight_ as
  // the old size.
  masks_ = std::move(scaled);
  renumber();
  // The traced outline is cleared (-1) because it belonged to the replaced masks.
  tracedIndex_ = -1;
  setDocumentSize(newDocSize.W, newDocSize.H);
  return true;
}

// Builds a scaled copy in a new manager and leaves this one unchanged. It copies the name counter,
// the current index, the ants view and the thumbnail source.
std::unique_ptr<CMaskMngr> CMaskMngr::makeScaledMaskList(SSize newDocSize, int32_t method, bool* stopped) const {
  std::unique_ptr<CMaskMngr> list;
  try {
    list = std::make_unique<CMaskMngr>(16);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Empties whatever list the constructor made before the scaled masks go in.
  list->masks_.clear();
  for (int32_t i = 0; i < count(); ++i) {
    std::unique_ptr<CMaskData> s = scaleMask(i, newDocSize, method, stopped);
    if (!s) return nullptr;
    try {
      list->masks_.push_back(std::move(s));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  list->renumber();
  list->nameCounter_ = nameCounter_;
  list->current_ = current_;
  list->fixCurrent();
  list->setDocumentSize(newDocSize.W, newDocSize.H);
  list->ants_.setView(ants_.view());
  list->thumbs_ = thumbs_;
  return list;
}

}  // namespace pg
