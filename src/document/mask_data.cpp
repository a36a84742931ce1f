/*
 * Implements one selection mask: an optional 8-bit tiled channel placed by an offset (image x =
 * document x + offsetX), a name and a thumbnail. The factories and the layer conversions build a
 * complete new channel before handing it over, so a failed allocation answers null or false. Layer
 * and plane operations map coordinates through the offsets, and the geometry queries subtract the
 * offset to report document coordinates. updateThumbnail sizes the thumbnail with resizeThumbnail
 * before drawThumbnail draws into it.
 */
#include "document/mask_data.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/blend_arith.h"
#include "core/block_image.h"
#include "core/planes.h"
#include "document/layer_data.h"
#include "document/layer_strings.h"
#include "document/layer_thumbnail.h"
#include "platform/string_table.h"

namespace pg {

namespace {
// Shared by all masks: each constructor takes the next value, so a copy from createCopy gets a new
// id, not the source's.
uint32_t gNextMaskId = 0;

// Answers null both when allocation throws and when the channel reports itself invalid, so callers
// test one pointer for either failure.
std::unique_ptr<CBlockVCH> newChannel(int32_t w, int32_t h) {
  std::unique_ptr<CBlockVCH> c;
  try {
    c = std::make_unique<CBlockVCH>(w, h);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!c->isValid()) return nullptr;
  return c;
}

// A word string W and layer name L give W(L).
std::string derivedName(uint32_t word, const std::string& layerName) {
  return resString(word) + "(" + layerName + ")";
}
}  // namespace

CMaskData::CMaskData(int32_t index_) : index(index_), id(gNextMaskId++), thumbnail(std::make_unique<TTC>()) {}

CMaskData::~CMaskData() = default;

std::unique_ptr<CMaskData> CMaskData::createSized(int32_t index, int32_t w, int32_t h) {
  std::unique_ptr<CMaskData> m;
  try {
    m = std::make_unique<CMaskData>(index);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // A non-positive width or height skips allocation: the mask is returned without image. A failed
  // channel discards the whole mask.
  if (w > 0 && h > 0 && !m->createImage(w, h)) return nullptr;
  return m;
}

std::unique_ptr<CMaskData> CMaskData::createCopy(const CMaskData& src) {
  std::unique_ptr<CMaskData> m;
  try {
    m = std::make_unique<CMaskData>(src.index);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // An empty source leaves the copy without image rather than with an empty channel.
  if (src.hasImage()) {
    m->image = newChannel(src.imageWidth(), src.imageHeight());
    // On failure the half-built copy is destroyed with m; the source is not touched.
    if (!m->image || !m->image->assignFrom(*src.image)) return nullptr;
  }
  // Without an allocated source thumbnail, the copy keeps the empty one from its constructor.
  if (src.thumbnail && src.thumbnail->IsAllocated()) {
    if (!m->thumbnail->Resize(src.thumbnail->Width, src.thumbnail->Height)) return nullptr;
    (void)m->thumbnail->copyPixelsFrom(*src.thumbnail);  // same size: cannot fail
  }
  m->offsetX = src.offsetX;
  m->offsetY = src.offsetY;
  m->name = src.name;
  return m;
}

bool CMaskData::createImage(int32_t w, int32_t h) {
  // The old image is released even when the new channel cannot be made, leaving the mask without
  // image.
  image = newChannel(w, h);
  return hasImage();
}

bool CMaskData::hasImage() const { return image && image->isValid(); }
int32_t CMaskData::imageWidth() const { return image ? image->width() : 0; }
int32_t CMaskData::imageHeight() const { return image ? image->height() : 0; }

std::unique_ptr<CBlockVCH> CMaskData::swapImage(std::unique_ptr<CBlockVCH> img) {
  // The caller owns the returned previous image; passing null empties the mask.
  std::swap(image, img);
  return img;
}

// ---- masks and layers -------------------------------------------------------

namespace {

// The mask becomes a channel the fill draws from the layer's image, placed
// where the layer's image is and named after the layer with the word.
template <class Fill>
bool maskFromLayer(CMaskData& mask, const CLayerData& layer, uint32_t word, Fill fill) {
  if (!layer.hasImage()) return false;
  std::unique_ptr<CBlockVCH> img = newChannel(layer.imageWidth(), layer.imageHeight());
  // The mask is changed only after the fill succeeds, so a failure keeps its old image, offset and
  // name.
  if (!img || !fill(*img)) return false;
  img->compact();
  mask.image = std::move(img);
  // Taking the layer's offsets puts each mask pixel over the layer pixel it was made from.
  mask.offsetX = layer.offsetX;
  mask.offsetY = layer.offsetY;
  mask.name = derivedName(word, layer.name);
  return true;
}

}  // namespace

bool CMaskData::fromLayerLuminance(const CLayerData& layer, bool invert) {
  return maskFromLayer(*this, layer, kStrBrightnessWord,
                       [&](CBlockVCH& img) { return img.fromLuminance(*layer.image, invert); });
}

bool CMaskData::fromLayerAlpha(const CLayerData& layer) {
  return maskFromLayer(*this, layer, kStrMaskWord, [&](CBlockVCH& img) { return img.fromAlpha(*layer.image); });
}

bool CMaskData::writeToLayerAlpha(CLayerData& layer) const {
  // A layer without image cannot receive the mask, so that case answers false.
  if (!hasImage()) return true;
  if (!layer.hasImage()) return false;
  CBlockVMTC& dst = *layer.image;
  // Reset so that the check at the end reports only writes made by this call.
  dst.clearCommitFailed();
  // Layer pixel (x, y) is mask pixel (x + dx, y + dy).
  const int32_t dx = offsetX - layer.offsetX;
  const int32_t dy = offsetY - layer.offsetY;
  CBlockVCH& src = *image;
  // The layer's tiles under the mask are committed before any alpha changes:
  // short of memory, the layer stays as it was. Outside the mask the alpha
  // becomes a uniform 0, which takes no memory.
  const int64_t left = -int64_t{dx}, top = -int64_t{dy};
  // left and top are where mask pixel (0, 0) falls in the layer, in 64 bits so negation and adding
  // widths cannot overflow. With dx = 6, mask width 20 and layer width 50: left = -6, so the
  // committed columns are 0..14.
  if (left < dst.width() && top < dst.height() && left + src.width() > 0 && top + src.height() > 0) {
    TRect under{static_cast<int32_t>(std::max<int64_t>(left, 0)), static_cast<int32_t>(std::max<int64_t>(top, 0)),
                static_cast<int32_t>(std::min<int64_t>(left + src.width(), dst.width())),
                static_cast<int32_t>(std::min<int64_t>(top + src.height(), dst.height()))};
    // Failing here returns before any alpha is touched.
    if (!dst.commitRect(rectToXYWH(under))) return false;
  }
  (void)dst.fillAlphaAll(0);  // every write here is checked by commitFailed() at the end
  // Walk the overlap in the layer's coordinates, piece by piece of the mask
  // tiles: a uniform piece sets the alpha of a whole rectangle at once.
  const SRectXYWH overlapInMask{0, 0, src.width(), src.height()};
  // Every write is checked by commitFailed() at the end.
  (void)src.forEachTileToPlane(dst.size(), TPoint{-dx, -dy}, overlapInMask,
                         [&](STileRec& t, const SRectXYWH& piece, TPoint at) {
                           // A tile without committed storage stands for one value, the low byte
                           // of uniform; a zero value needs no write because all alpha was cleared
                           // above.
                           if (!t.committed()) {
                             if (t.uniform & 0xFF)
                               // Checked by commitFailed() at the end.
                               (void)dst.fillAlphaRect(SRectXYWH{at.X, at.Y, piece.Width, piece.Height}, t.uniform & 0xFF);
                             return true;
                           }
                           for (int32_t y = 0; y < piece.Height; ++y)
                             for (int32_t x = 0; x < piece.Width; ++x) {
                               const uint8_t v = src.getPixel(piece.X + x, piece.Y + y);
                               // Zero pixels are skipped: their alpha is already 0 from the clear
                               // above.
                               if (!v) continue;
                               // The mask value replaces only the top (alpha) byte; the colour in
                               // the low 24 bits is kept.
                               uint32_t* p = dst.pixelPtr(at.X + x, at.Y + y);
                               if (!p) return false;
                               *p = (*p & 0x00FFFFFFu) | (static_cast<uint32_t>(v) << 24);
                             }
                           return true;
                         });
  dst.compact();
  // False when any write above could not commit memory.
  return !dst.commitFailed();
}

bool CMaskData::applyToPlaneAlpha(TMTC& plane) const {
  // Unlike writeToLayerAlpha, a mask without image answers false here.
  if (!hasImage() || !plane.IsAllocated()) return false;
  // Plane pixel (x, y) is document point (x, y), mask pixel (x + offsetX, y + offsetY).
  TRect r{-offsetX, -offsetY, imageWidth() - offsetX, imageHeight() - offsetY};
  // r is cut to the plane, so the loops below stay inside it. Example: offsetX 5 and image width
  // 100 give x -5..95; on a plane 80 wide that becomes 0..80.
  if (!plane.clipRect(r)) return false;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint32_t* row = plane.pixelAt(0, y);
    for (int32_t x = r.Left; x < r.Right; ++x) {
      const uint32_t m = image->getPixel(x + offsetX, y + offsetY);
      // Per the header, alpha x mask / 255: alpha 200 with mask 128 gives about 100.
      const uint32_t a = productAt(row[x] >> 24, m);
      row[x] = (row[x] & 0x00FFFFFFu) | (a << 24);
    }
  }
  return true;
}

// ---- geometry and values ----------------------------------------------------

TRect CMaskData::imageRect() const {
  // Example: a 100x80 image at offset (10, -5) covers document x -10..90 and y 5..85.
  return {-offsetX, -offsetY, imageWidth() - offsetX, imageHeight() - offsetY};
}

bool CMaskData::getBounds(TRect& r) const {
  // The channel's bounds are in image coordinates; subtracting the offset converts them to
  // document coordinates.
  if (!hasImage() || !image->getBounds(r)) return false;
  offsetRect(r, -offsetX, -offsetY);
  return true;
}

bool CMaskData::getTileBounds(TRect& r) const {
  if (!hasImage() || !image->getTileBounds(r)) return false;
  if (!image->clipRect(r)) return false;
  offsetRect(r, -offsetX, -offsetY);
  return true;
}

int32_t CMaskData::valueAtPaper(int32_t x, int32_t y) const {
  if (!hasImage()) return -1;
  // Widened so adding the offset cannot overflow; x = -3 with offsetX 5 reads image x 2.
  const int64_t ix = static_cast<int64_t>(x) + offsetX;
  const int64_t iy = static_cast<int64_t>(y) + offsetY;
  // -1 keeps a point outside apart from a stored 0.
  if (ix < 0 || iy < 0 || ix >= imageWidth() || iy >= imageHeight()) return -1;
  return image->getPixel(static_cast<int32_t>(ix), static_cast<int32_t>(iy));
}

int32_t CMaskData::valueAt(int32_t x, int32_t y, int32_t scale) const {
  // Takes image coordinates; no offset is applied.
  if (!hasImage() || !insideGrid(x, y, imageWidth(), imageHeight())) return 0;
  // 64-bit product; value 128 with scale 100 gives 12800 / 255 = 50, truncated.
  return static_cast<int32_t>(static_cast<int64_t>(image->getPixel(x, y)) * scale / 255);
}

// Counts the channel's committed bytes only; the thumbnail is not included.
int64_t CMaskData::memorySize() const { return image ? static_cast<int64_t>(image->committedBytes()) : 0; }

// ---- thumbnail --------------------------------------------------------------

bool CMaskData::resizeThumbnail(int32_t docW, int32_t docH, int32_t boxW, int32_t boxH) {
  // The thumbnail pointer may be null here, so it is recreated before sizing.
  if (!thumbnail) {
    try {
      thumbnail = std::make_unique<TTC>();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  const SSize t = thumbnailSizeFor(SSize{docW, docH}, SSize{boxW, boxH});
  // Keeping a thumbnail of the right size avoids clearing a picture already drawn.
  if (thumbnail->IsAllocated() && thumbnail->Width == t.W && thumbnail->Height == t.H) return true;
  if (!thumbnail->Resize(t.W, t.H)) return false;
  // Cleared so that it shows nothing until drawThumbnail runs.
  fillPlane(*thumbnail, 0);
  return true;
}

bool CMaskData::drawThumbnail(int32_t docW, int32_t docH) {
  if (!thumbnail || !thumbnail->IsAllocated()) return false;
  // The thumbnail is blanked; with an image but an empty document the answer is still true.
  if (!hasImage() || docW <= 0 || docH <= 0) {
    fillPlane(*thumbnail, 0);
    return hasImage();
  }
  // The source is the document area in image coordinates: offset (10, 0) with a 640x480 document
  // maps image x 10..650 onto the whole thumbnail.
  return image->stretchToChannel(*thumbnail, SRectXYWH{0, 0, thumbnail->Width, thumbnail->Height},
                                 SRectXYWH{offsetX, offsetY, docW, docH});
}

bool CMaskData::fitThumbnail(int32_t docW, int32_t docH, int32_t edge) {
  // A square box of side edge.
  return updateThumbnail(docW, docH, edge, edge);
}

bool CMaskData::updateThumbnail(int32_t docW, int32_t docH, int32_t boxW, int32_t boxH) {
  // Only a failed sizing gives false.
  if (!resizeThumbnail(docW, docH, boxW, boxH)) return false;
  (void)drawThumbnail(docW, docH);  // a thumbnail that fails stays stale
  return true;
}

}  // namespace pg
