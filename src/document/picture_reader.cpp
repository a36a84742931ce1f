// Reading the document's picture from its composite or, where the only
// layer is the picture, from that layer's tiles.
#include "document/picture_reader.h"

#include <algorithm>
#include <utility>

#include "core/block_image.h"
#include "core/plane_ops.h"
#include "core/resample.h"
#include "core/shared_row_plane.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/paper_compose.h"

namespace pg {

namespace {

uint64_t minBytes = uint64_t{128} << 20;

}  // namespace

uint64_t layerPictureMinBytes() { return minBytes; }

uint64_t setLayerPictureMinBytes(uint64_t bytes) { return std::exchange(minBytes, bytes); }

bool mayReadPictureFromLayer(SSize size) {
  return size.W > 0 && size.H > 0 && 4 * uint64_t(size.W) * uint64_t(size.H) >= minBytes;
}

CPictureReader::CPictureReader(const TPaper& doc) : composite_(doc.composite()) {
  if (!doc.pictureInLayer()) return;
  const CLayerData* layer = doc.getLayer(0);
  // The document keeps the two of the same size while it reads so.
  if (layer != nullptr && layer->hasImage() && layer->image->isValid() && layer->imageWidth() == composite_.Width &&
      layer->imageHeight() == composite_.Height)
    tiles_ = layer->image.get();
}

bool CPictureReader::ready() const { return composite_.IsAllocated(); }

SSize CPictureReader::size() const { return composite_.size(); }

uint32_t CPictureReader::pixel(int32_t x, int32_t y) const {
  return tiles_ != nullptr ? tiles_->getPixel(x, y) : composite_.getPixel(x, y);
}

bool CPictureReader::copyRect(TMTC& dst, TPoint at, SRectXYWH rect) const {
  if (tiles_ == nullptr) return copyPlaneRect32(dst, composite_, at, rect);
  if (!isPlaneReady(&dst) || !clipXYWHToSize(rect, composite_.size())) return false;
  // Reading never commits a tile: the image is not changed.
  return const_cast<CBlockVMTC*>(tiles_)->copyToPlaneRect(dst, at, false, 255, rect);
}

bool CPictureReader::magnifyInto(TMTC& dst, SRectXYWH srcRect, TPoint origin, int32_t k) const {
  if (tiles_ == nullptr) return pg::magnifyInto(dst, composite_, srcRect, origin, k);
  if (k < 1 || !isPlaneReady(&dst) || !clipXYWHToSize(srcRect, composite_.size())) return false;
  // Only the source pixels whose blocks reach dst are read, into a plane of
  // their own, magnified from there to the same places.
  const int64_t x0 = origin.X + int64_t{srcRect.X} * k, y0 = origin.Y + int64_t{srcRect.Y} * k;
  const int64_t l = std::max<int64_t>(x0, 0), t = std::max<int64_t>(y0, 0);
  const int64_t r = std::min<int64_t>(x0 + int64_t{srcRect.Width} * k, dst.Width);
  const int64_t b = std::min<int64_t>(y0 + int64_t{srcRect.Height} * k, dst.Height);
  if (l >= r || t >= b) return false;
  const int64_t sx0 = (l - origin.X) / k, sx1 = (r - 1 - origin.X) / k + 1;
  const int64_t sy0 = (t - origin.Y) / k, sy1 = (b - 1 - origin.Y) / k + 1;
  TMTC part(static_cast<int32_t>(sx1 - sx0), static_cast<int32_t>(sy1 - sy0));
  if (!isPlaneReady(&part)) return false;
  const SRectXYWH read{static_cast<int32_t>(sx0), static_cast<int32_t>(sy0), part.Width, part.Height};
  if (!const_cast<CBlockVMTC*>(tiles_)->copyToPlaneRect(part, TPoint{0, 0}, false, 255, read)) return false;
  const TPoint partOrigin{static_cast<int32_t>(origin.X + sx0 * k), static_cast<int32_t>(origin.Y + sy0 * k)};
  return pg::magnifyInto(dst, part, SRectXYWH{0, 0, part.Width, part.Height}, partOrigin, k);
}

bool CPictureReader::rotateScaleInto(TMTC& dst, TPoint centre, float scale, float angle, TRect dstRect,
                                     TMTC* mirror) const {
  if (tiles_ == nullptr) return pg::rotateScaleInto(composite_, dst, centre, scale, angle, dstRect, mirror);
  return pg::rotateScaleInto(*tiles_, dst, centre, scale, angle, dstRect, mirror);
}

bool CPictureReader::downsample4x4(TMTC& dst) const {
  return tiles_ != nullptr ? pg::downsample4x4(*tiles_, dst) : pg::downsample4x4(composite_, dst);
}

}  // namespace pg
