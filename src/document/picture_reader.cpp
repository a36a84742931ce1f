// Reading the document's picture from its composite or, where the only
// layer is the picture, from that layer's tiles.
#include "document/picture_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/block_image.h"
#include "core/plane_ops.h"
#include "core/resample.h"
#include "core/shared_row_plane.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/layer_picture_tiles.h"
#include "document/paper.h"
#include "document/paper_compose.h"
#include "document/reduced_view_plane.h"

namespace pg {

namespace {

// Read by the picture read ahead's thread as well.
std::atomic<uint64_t> minBytes{uint64_t{128} << 20};
std::atomic<uint64_t> afterPaintMinBytes{uint64_t{24} << 20};

}  // namespace

uint64_t layerPictureMinBytes() { return minBytes.load(std::memory_order_relaxed); }

uint64_t setLayerPictureMinBytes(uint64_t bytes) { return minBytes.exchange(bytes); }

bool mayReadPictureFromLayer(SSize size) {
  return size.W > 0 && size.H > 0 && 4 * uint64_t(size.W) * uint64_t(size.H) >= layerPictureMinBytes();
}

uint64_t compositeAfterPaintMinBytes() { return afterPaintMinBytes.load(std::memory_order_relaxed); }

uint64_t setCompositeAfterPaintMinBytes(uint64_t bytes) { return afterPaintMinBytes.exchange(bytes); }

bool mayComposeAfterFirstPaint(SSize size) {
  return size.W > 0 && size.H > 0 && 4 * uint64_t(size.W) * uint64_t(size.H) >= compositeAfterPaintMinBytes() &&
         !mayReadPictureFromLayer(size);
}

CPictureReader::CPictureReader(const TPaper& doc) : composite_(doc.composite()) {
  if (!doc.pictureInLayer()) return;
  const CLayerData* layer = doc.getLayer(0);
  // The document keeps the two of the same size while it reads so.
  if (layer != nullptr && layer->hasImage() && layer->image->isValid() && layer->imageWidth() == composite_.Width &&
      layer->imageHeight() == composite_.Height) {
    tiles_ = layer->image.get();
    reduced_ = &doc.reducedView();
    if (CLayerPictureTiles::needed(*tiles_)) {
      // Composed, a see-through tile gives the paper's pixel.
      papered_ = CLayerPictureTiles::make(*layer, composeSettingsOf(doc));
      tiles_ = papered_ ? &papered_->tiles() : nullptr;
      unreadable_ = tiles_ == nullptr;
    }
  }
}

CPictureReader::CPictureReader(CPictureReader&&) noexcept = default;
CPictureReader::~CPictureReader() = default;

bool CPictureReader::ready() const { return composite_.IsAllocated() && !unreadable_; }

SSize CPictureReader::size() const { return composite_.size(); }

uint32_t CPictureReader::pixel(int32_t x, int32_t y) const {
  return tiles_ != nullptr ? tiles_->getPixel(x, y) : composite_.getPixel(x, y);
}

bool CPictureReader::copyRect(TMTC& dst, TPoint at, SRectXYWH rect) const {
  if (unreadable_) return false;
  if (tiles_ == nullptr) return copyPlaneRect32(dst, composite_, at, rect);
  if (!isPlaneReady(&dst) || !clipCopyRect(dst.size(), SSize{tiles_->width(), tiles_->height()}, at, rect)) return false;
  // A row of tiles at a time, in blocks of a few tiles across: each target
  // row's piece of a block is written whole (the pieces of one source line
  // across the block's tiles) while the block's tiles are read together, as
  // few at once as the processor follows. One thread, as a composite's rows
  // are copied: beside busy cores a band handed to another thread waits for
  // that thread's turn.
  constexpr int32_t kShift = CBlockVMTC::kShift, kEdge = CBlockVMTC::kEdge, kMask = kEdge - 1;
  constexpr int32_t kBlockTiles = 8;
  const CBlockVMTC& img = *tiles_;
  const CTilePool& pool = tilePool();
  const int32_t firstRow = rect.Y >> kShift, lastRow = (rect.Y + rect.Height - 1) >> kShift;
  const int32_t firstCol = rect.X >> kShift, lastCol = (rect.X + rect.Width - 1) >> kShift;
  for (int32_t tileRow = firstRow; tileRow <= lastRow; ++tileRow) {
    const STileRec* rec = &img.tileRef(tileRow * img.columns());
    const int32_t top = std::max(rect.Y, tileRow << kShift), bottom = std::min(rect.Y + rect.Height, (tileRow + 1) << kShift);
    for (int32_t block = firstCol; block <= lastCol; block += kBlockTiles) {
      for (int32_t y = top; y < bottom; ++y) {
        uint32_t* d = dst.pixelAt(at.X, at.Y + (y - rect.Y));
        const int32_t line = (y & kMask) << kShift;
        for (int32_t c = block; c <= std::min(lastCol, block + kBlockTiles - 1); ++c) {
          const int32_t left = std::max(rect.X, c << kShift), right = std::min(rect.X + rect.Width, (c + 1) << kShift);
          uint32_t* out = d + (left - rect.X);
          const STileRec& t = rec[c];
          if (t.block == 0) {
            std::fill(out, out + (right - left), t.uniform);
            continue;
          }
          const uint32_t* from = reinterpret_cast<const uint32_t*>(pool.address(t.block)) + line + (left & kMask);
          // A whole tile line is a copy of known size, made inline (a call a
          // tile line would cost as much as the copy).
          if (right - left == kEdge)
            std::memcpy(out, from, kEdge * 4);
          else
            std::memcpy(out, from, size_t(right - left) * 4);
        }
      }
    }
  }
  return true;
}

bool CPictureReader::magnifyInto(TMTC& dst, SRectXYWH srcRect, TPoint origin, int32_t k) const {
  if (unreadable_) return false;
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
  if (unreadable_) return false;
  if (tiles_ == nullptr) return pg::rotateScaleInto(composite_, dst, centre, scale, angle, dstRect, mirror);
  // A zoomed-out view reads a tile's page for one sample or a few; the
  // kept samples are read in rows instead, to the same pixels.
  SWholeStepSampling grid;
  if (reduced_ != nullptr && wholeStepSampling(dst, centre, scale, angle, dstRect, grid) &&
      grid.k >= CReducedViewPlane::kMinStep) {
    if (const TMTC* plane = reduced_->planeFor(*tiles_, grid.k, grid.phase.X, grid.phase.Y))
      return pg::rotateScaleInto(*plane, dst, grid.centre, 1.0f, 0.0f, dstRect, mirror);
  }
  return pg::rotateScaleInto(*tiles_, dst, centre, scale, angle, dstRect, mirror);
}

bool CPictureReader::downsample4x4(TMTC& dst) const {
  if (unreadable_) return false;
  return tiles_ != nullptr ? pg::downsample4x4(*tiles_, dst) : pg::downsample4x4(composite_, dst);
}

}  // namespace pg
