/*
 * Holds one layer: its tiled image, its offset on the document, a nominal width and height, blend
 * attributes, a thumbnail and an optional own undo. createImage must succeed before the
 * image-based methods act; most of them return false or do nothing while hasImage() is false.
 * Thumbnail work is deferred: markThumbnailChanged gathers a pending rectangle, freshThumbnail
 * redraws just that part and clears it, and updateThumbnail redraws the whole. Each new layer
 * takes its id from a file-level counter, and its own undo from a factory that
 * setLayerOwnUndoFactory replaces.
 */
#include "document/layer_data.h"

#include <algorithm>
#include <new>

#include "core/blend_modes.h"
#include "core/block_image.h"
#include "core/composite_core.h"
#include "core/planes.h"
#include "document/layer_own_undo.h"
#include "document/layer_thumbnail.h"
#include "document/tool_window_link.h"
#include "platform/clock.h"

namespace pg {

namespace {
// Only ever incremented, so ids follow creation order; peekNextLayerId reads the next id without
// taking it.
uint32_t gNextLayerId = 0;
LayerOwnUndoFactory& ownUndoFactory() {
  static LayerOwnUndoFactory f;
  return f;
}
}  // namespace

uint32_t peekNextLayerId() { return gNextLayerId; }

// Returns the factory it replaces so that a caller can put it back; an empty factory makes
// makeLayerOwnUndo return null.
LayerOwnUndoFactory setLayerOwnUndoFactory(LayerOwnUndoFactory factory) {
  LayerOwnUndoFactory old = std::move(ownUndoFactory());
  ownUndoFactory() = std::move(factory);
  return old;
}

// Null both when no factory is set and when building the undo throws bad_alloc; the layer then has
// no own undo.
std::unique_ptr<CLayerOwnUndo> makeLayerOwnUndo() {
  if (!ownUndoFactory()) return nullptr;
  try {
    return ownUndoFactory()();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The id is taken in the initialiser, so a layer whose own undo fails to build still uses one up.
CLayerData::CLayerData(int32_t index_, bool withOwnUndo) : index(index_), id(gNextLayerId++) {
  // Seeded from the clock over the range 0..255; copyAttributes later overwrites this state with
  // the source's.
  seedRandom(timeGetTime());
  if (withOwnUndo) ownUndo = makeLayerOwnUndo();
}

CLayerData::~CLayerData() = default;

void CLayerData::seedRandom(uint32_t seed) { initRandomRange(randomState, seed, 0, 255); }

// ---- image ------------------------------------------------------------------

bool CLayerData::hasImage() const { return image && image->isValid(); }
int32_t CLayerData::imageWidth() const { return image ? image->width() : 0; }
int32_t CLayerData::imageHeight() const { return image ? image->height() : 0; }

// Image and thumbnail are dropped first, so a failure leaves the layer with no image at all rather
// than the old one.
bool CLayerData::createImage(int32_t w, int32_t h, int32_t mode) {
  image.reset();
  thumbnail.reset();
  try {
    image = std::make_unique<CBlockVMTC>(w, h);
  } catch (const std::bad_alloc&) {
    image.reset();
  }
  if (!image || !image->isValid()) {
    image.reset();
    return false;
  }
  // The geometry and attributes are reset only once the image is valid: offset 0, nominal size
  // equal to the image, visible, fully opaque.
  offsetX = offsetY = 0;
  width = w;
  height = h;
  visible = true;
  protectAlpha = false;
  opacity = 255;
  blendMode = static_cast<uint8_t>(mode);
  // An empty layer leaves what lies below unchanged: its mode's neutral colour
  // at alpha 0.
  image->fill(layerBlendNeutral(static_cast<uint32_t>(mode)) & 0x00FFFFFFu);
  // A thumbnail that cannot be allocated does not fail the call; the layer works without one.
  try {
    thumbnail = std::make_unique<TMTC>();
  } catch (const std::bad_alloc&) {
    thumbnail.reset();
  }
  // The default edge: the list the layer joins fits it to its own.
  (void)fitThumbnail(CToolWindowLink::kDefaultThumbEdge);  // a thumbnail that fails stays stale
  return true;
}

bool CLayerData::createImageLike(const CLayerData& other) {
  if (!other.hasImage()) return false;
  // createImage resets the attributes; assignFrom then copies tiles, thumbnail, attributes, offset
  // and size from other.
  if (!createImage(other.imageWidth(), other.imageHeight(), other.blendMode)) return false;
  return assignFrom(other);
}

// Clears the own undo's steps but keeps the object, unlike dropOwnUndo.
void CLayerData::freeImage() {
  visible = false;
  image.reset();
  thumbnail.reset();
  if (ownUndo) ownUndo->clear();
}

// The previous image goes back to the caller, who owns it; passing null leaves the layer without
// an image.
std::unique_ptr<CBlockVMTC> CLayerData::swapImage(std::unique_ptr<CBlockVMTC> img) {
  std::swap(image, img);
  return img;
}

// ---- thumbnail --------------------------------------------------------------

bool CLayerData::resizeThumbnail(int32_t boxW, int32_t boxH) {
  // Made on demand, so a layer whose thumbnail failed in createImage can gain one here.
  if (!thumbnail) {
    try {
      thumbnail = std::make_unique<TMTC>();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  // Sized from the nominal width and height, not the image's, fitted into the box; the plane stays
  // white until it is drawn.
  const SSize t = thumbnailSizeFor(SSize{width, height}, SSize{boxW, boxH});
  if (!thumbnail->Resize(t.W, t.H)) return false;
  fillPlane(*thumbnail, kThumbnailWhite);
  return true;
}

bool CLayerData::fitThumbnail(int32_t edge) { return resizeThumbnail(edge, edge); }

bool CLayerData::updateThumbnail() {
  if (!hasImage() || !thumbnail || !thumbnail->IsAllocated()) return false;
  // A full redraw covers any pending area, so it is cleared first.
  thumbPending_ = {};
  return stretchImageToThumbnail(*image, SRectXYWH{offsetX, offsetY, width, height}, *thumbnail);
}

// Empty changes are ignored; the first rectangle replaces an empty pending area, so the empty
// default never takes part in the union.
void CLayerData::markThumbnailChanged(const SRectXYWH& changed) {
  if (changed.Width <= 0 || changed.Height <= 0) return;
  const TRect r = xywhToRect(changed);
  if (thumbPending_.Left >= thumbPending_.Right || thumbPending_.Top >= thumbPending_.Bottom)
    thumbPending_ = r;
  else
    unionRect(thumbPending_, r);
}

// Const, yet it redraws and clears the pending area; the area is cleared even when the redraw is
// skipped for lack of an image or plane.
const TMTC* CLayerData::freshThumbnail() const {
  if (!thumbnail) return nullptr;
  if (thumbPending_.Left < thumbPending_.Right && thumbPending_.Top < thumbPending_.Bottom && hasImage() &&
      thumbnail->IsAllocated()) {
    // A thumbnail that fails stays stale, as a drawn one would.
    (void)stretchImageToThumbnailRect(*image, SRectXYWH{offsetX, offsetY, width, height}, *thumbnail,
                                      rectToXYWH(thumbPending_));
  }
  thumbPending_ = {};
  return thumbnail.get();
}

void CLayerData::fillThumbnail(bool transparent) {
  if (!thumbnail || !thumbnail->IsAllocated()) return;
  // The blend mode's neutral colour, at alpha 0 for a transparent thumbnail and 255 for an opaque
  // one.
  const uint32_t rgb = layerBlendNeutral(blendMode) & 0x00FFFFFFu;
  fillPlane(*thumbnail, transparent ? rgb : (rgb | 0xFF000000u));
}

// ---- geometry ---------------------------------------------------------------

bool CLayerData::clampOffset(bool clamp) {
  // The image may be larger than the nominal size, and the offset is valid in 0..image minus
  // nominal on each axis: image 120 and width 100 give 0..20, so an offset of 30 clamps to 20.
  const int32_t maxX = imageWidth() - width;
  const int32_t maxY = imageHeight() - height;
  const bool inside = offsetX >= 0 && offsetX <= maxX && offsetY >= 0 && offsetY <= maxY;
  if (clamp && !inside) {
    // The upper bound first, so that an image smaller than the nominal size
    // ends at offset 0.
    offsetX = std::max(std::min(offsetX, maxX), 0);
    offsetY = std::max(std::min(offsetY, maxY), 0);
  }
  // Reports the offset before clamping, so false from a clamping call means it moved.
  return inside;
}

// The offset is the image point under the document origin, so moving the layer right by dx lowers
// it by dx.
bool CLayerData::moveBy(int32_t dx, int32_t dy) {
  offsetX -= dx;
  offsetY -= dy;
  (void)updateThumbnail();  // a thumbnail that fails stays stale
  // Not clamped; the result only reports whether the image still covers the nominal area.
  return clampOffset(false);
}

bool CLayerData::exceedsImage() const { return imageWidth() > width || imageHeight() > height; }

// Bounds in document coordinates: offset (20, 0) with a 120-pixel-wide image gives left -20, right
// 100.
TRect CLayerData::imageRect() const {
  return {-offsetX, -offsetY, imageWidth() - offsetX, imageHeight() - offsetY};
}

// ---- attributes -------------------------------------------------------------

void CLayerData::copyAttributes(const CLayerData& src) {
  name = src.name;
  visible = src.visible;
  opacity = src.opacity;
  protectAlpha = src.protectAlpha;
  blendMode = src.blendMode;
  linkLevel = src.linkLevel;
  dissolveAmount = src.dissolveAmount;
  dissolve = src.dissolve;
  randomState = src.randomState;
}

bool CLayerData::assignFrom(const CLayerData& src) {
  // Self-assignment succeeds without work; otherwise both layers must already have images.
  if (this == &src) return true;
  if (!hasImage() || !src.hasImage()) return false;
  if (!image->assignTiles(*src.image)) return false;
  // freshThumbnail first flushes the source's pending redraw; the destination's pending area is
  // then cleared, as its thumbnail now matches.
  const TMTC* srcThumb = src.freshThumbnail();
  if (thumbnail && srcThumb && thumbnail->IsAllocated() && srcThumb->IsAllocated()) {
    (void)compositePlane(*srcThumb, *thumbnail, 0, 0, 255);  // a clip result only: both are allocated
    thumbPending_ = {};
  }
  copyAttributes(src);
  offsetX = src.offsetX;
  offsetY = src.offsetY;
  width = src.width;
  height = src.height;
  // The own undo is copied last, so a failure here returns false with the image, thumbnail and
  // attributes already copied.
  if (ownUndo && src.ownUndo && !ownUndo->assign(*src.ownUndo)) return false;
  return true;
}

std::unique_ptr<CLayerData> CLayerData::cloneRegion(SSize size, TPoint origin) const {
  if (!hasImage()) return nullptr;
  std::unique_ptr<CLayerData> l;
  try {
    // The clone keeps the index and has an own undo only when this layer has one.
    l = std::make_unique<CLayerData>(index, hasOwnUndo());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!l->createImage(size.W, size.H, blendMode)) return nullptr;
  // Origin plus offset: an offset of 10 and an origin of 5 give the clone an offset of 15.
  l->offsetX = origin.X + offsetX;
  l->offsetY = origin.Y + offsetY;
  l->width = width;
  l->height = height;
  // A failed copy is fatal only when it left a failed commit; otherwise the clone is returned.
  if (!l->image->assignRect(*image, origin, SRectXYWH{0, 0, imageWidth(), imageHeight()}) &&
      l->image->commitFailed())
    return nullptr;
  return l;
}

// Out-of-range values are stored as the nearest bound of 0..kMaxLinkLevel.
void CLayerData::setLinkLevel(int32_t v) { linkLevel = std::clamp(v, 0, kMaxLinkLevel); }

void CLayerData::setAlphaAll(uint8_t a) {
  if (hasImage()) (void)image->fillAlphaAll(a);  // a failed commit stays in commitFailed() for the caller
}

// XOR with 0xFF000000 turns each alpha a into 255 - a and leaves the colour.
void CLayerData::invertAlpha() {
  if (hasImage()) (void)image->xorAll(0xFF000000u);  // as in setAlphaAll
}

// ---- own undo ---------------------------------------------------------------

bool CLayerData::canUndoOwn() const { return ownUndo && ownUndo->canUndo(); }
bool CLayerData::canRedoOwn() const { return ownUndo && ownUndo->canRedo(); }
int64_t CLayerData::ownUndoMemory() const { return ownUndo ? ownUndo->memorySize() : 0; }
void CLayerData::dropOwnUndo() { ownUndo.reset(); }

// False, with nothing recorded, when there is no own undo or no image.
bool CLayerData::recordOwnUndo(const TRect& rect) { return ownUndo && hasImage() && ownUndo->record(*this, rect); }

bool CLayerData::recordOwnUndoAll() {
  // Covers the whole image in image coordinates, not the nominal size.
  return recordOwnUndo(TRect{0, 0, imageWidth(), imageHeight()});
}

// The undo returns the restored rect, which is then copied into plane at the same place when plane
// is given and allocated.
bool CLayerData::undoOwn(TMTC* plane, TRect& rect) {
  if (!ownUndo || !hasImage()) return false;
  if (!ownUndo->undo(*this, rect)) return false;
  if (plane && plane->IsAllocated()) {
    const SRectXYWH r = rectToXYWH(rect);
    image->copyToPlaneRect(*plane, TPoint{r.X, r.Y}, false, 255, r);
  }
  return true;
}

// ---- memory and copies ------------------------------------------------------

int64_t CLayerData::memorySize() const {
  // Counts the image's committed bytes plus the thumbnail's.
  int64_t n = image ? static_cast<int64_t>(image->committedBytes()) : 0;
  if (thumbnail) n += thumbnail->ByteSize();
  return n;
}

bool CLayerData::copyToPlane(TMTC& plane) const {
  return hasImage() && image->copyToPlane(plane, 0, 0, false, 255);
}

bool CLayerData::copyRectToPlane(TMTC& plane, const TRect& rect) const {
  return hasImage() && image->copyToPlaneRect(plane, TPoint{0, 0}, false, 255, rectToXYWH(rect));
}

}  // namespace pg
