#include "document/flow_image.h"

#include <algorithm>
#include <cstring>

#include "core/block_image.h"
#include "core/limits.h"
#include "core/mem_utils.h"
#include "core/plane_ops.h"
#include "core/stop_check.h"
#include "core/untouched_plane.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"

namespace pg {

namespace {

// White with alpha 0: the colour of a fresh tile, and of flow pixels that
// belong to no layer.
constexpr uint32_t kFlowBackground = 0x00FFFFFFu;

void fillPlaneRect(TMTC& plane, TRect r, uint32_t v) {
  if (!plane.clipRect(r)) return;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint32_t* row = plane.pixelAt(0, y);
    std::fill(row + r.Left, row + r.Right, v);
  }
}

// Exchanges the pixel blocks of two planes of one class (the old block then
// goes with the other plane).
template <class Plane>
void swapPlaneData(Plane& a, Plane& b) {
  std::swap(static_cast<SDibInfo&>(a), static_cast<SDibInfo&>(b));
}

// Zeroes n bytes, writing only the pages' worth that are not zero already:
// reading a page never written costs no memory, writing it does, and most
// of a large plane's coverage was never painted.
void zeroWhereNot(uint8_t* p, size_t n) {
  constexpr size_t kChunk = 4096;
  for (size_t at = 0; at < n; at += kChunk) {
    const size_t len = std::min(kChunk, n - at);
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
      uint64_t v;
      std::memcpy(&v, p + at + i, sizeof v);
      any |= v;
    }
    for (; i < len; ++i) any |= p[at + i];
    if (any != 0) std::memset(p + at, 0, len);
  }
}

void clearChannel(TChannel& ch) {
  for (int32_t y = 0; y < ch.Height; ++y) zeroWhereNot(ch.pixelAt(0, y), static_cast<size_t>(ch.Width));
}

constexpr int32_t kTileShift = 5;
constexpr int32_t kTileEdge = 1 << kTileShift;
constexpr uint32_t kPoison = 0x5A0FF0A5u;
bool gPoison = false;

}  // namespace

TFlowImage::TFlowImage(TPaper* owner) : owner(owner) {}

void TFlowImage::setPoisonForTests(bool poison) { gPoison = poison; }

void TFlowImage::forgetUnloaded() {
  lastLoaded_ = TRect{};
  unloaded_.clear();
  tileColumns_ = 0;
  unloadedCount_ = 0;
  source_ = nullptr;
}

void TFlowImage::clearCoverage() { clearChannel(coverage); }

bool TFlowImage::markAllUnloaded(CBlockVMTC* image) {
  const int32_t columns = (pixels.Width + kTileEdge - 1) >> kTileShift;
  const int32_t rows = (pixels.Height + kTileEdge - 1) >> kTileShift;
  try {
    unloaded_.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), uint8_t{1});
  } catch (const std::bad_alloc&) {
    forgetUnloaded();
    return false;
  }
  source_ = image;
  lastLoaded_ = TRect{};
  tileColumns_ = columns;
  unloadedCount_ = int64_t{columns} * rows;
  if (gPoison) fillPlaneRect(pixels, TRect{0, 0, pixels.Width, pixels.Height}, kPoison);
  return true;
}

bool TFlowImage::makeUntouched(int32_t w, int32_t h) {
  TMTC madePixels;
  TChannel madeCoverage;
  if (!untouchedPlane(madePixels, w, h, 4, false) || !untouchedPlane(madeCoverage, w, h, 1, true)) return false;
  swapPlaneData(pixels, madePixels);
  swapPlaneData(coverage, madeCoverage);
  if (markAllUnloaded(nullptr)) return true;
  // The planes go back as they were.
  swapPlaneData(pixels, madePixels);
  swapPlaneData(coverage, madeCoverage);
  return false;
}

void TFlowImage::loadTile(int32_t column, int32_t row) {
  uint8_t& mark = unloaded_[static_cast<size_t>(row) * static_cast<size_t>(tileColumns_) + static_cast<size_t>(column)];
  if (mark == 0) return;
  mark = 0;
  --unloadedCount_;
  const TRect tile{column << kTileShift, row << kTileShift, std::min(pixels.Width, (column + 1) << kTileShift),
                   std::min(pixels.Height, (row + 1) << kTileShift)};
  // The image the tiles were marked for, while the layer still has it; a
  // layer since exchanged left the flow invalid, to be loaded again whole.
  const CLayerData* layer = owner != nullptr ? owner->getLayer(layerIndex) : nullptr;
  const bool current =
      owner == nullptr || (layer != nullptr && layer->image.get() == source_ && layer->id == layerId_);
  TRect inside = tile;
  if (source_ == nullptr || !current || !intersectRect(inside, TRect{0, 0, source_->width(), source_->height()})) {
    fillPlaneRect(pixels, tile, kFlowBackground);
    return;
  }
  if (inside != tile) fillPlaneRect(pixels, tile, kFlowBackground);
  source_->copyToPlaneRect(pixels, TPoint{inside.Left, inside.Top}, false, 255, rectToXYWH(inside));
}

void TFlowImage::ensureLoaded(const TRect& rect) {
  if (unloadedCount_ == 0) return;
  TRect r = rect;
  if (!pixels.clipRect(r)) return;
  for (int32_t row = r.Top >> kTileShift; row <= (r.Bottom - 1) >> kTileShift; ++row)
    for (int32_t column = r.Left >> kTileShift; column <= (r.Right - 1) >> kTileShift; ++column)
      loadTile(column, row);
}

bool TFlowImage::onlyLayerIn(const TRect& rect) const {
  if (unloadedCount_ == 0 || source_ == nullptr || owner == nullptr || rect.Left < 0 || rect.Top < 0 ||
      rect.Right <= rect.Left || rect.Bottom <= rect.Top || rect.Right > pixels.Width || rect.Bottom > pixels.Height ||
      rect.Right > source_->width() || rect.Bottom > source_->height())
    return false;
  // As loadTile takes it: the image the tiles were marked for, while the
  // layer still has it.
  const CLayerData* layer = owner->getLayer(layerIndex);
  if (layer == nullptr || layer->image.get() != source_ || layer->id != layerId_) return false;
  for (int32_t row = rect.Top >> kTileShift; row <= (rect.Bottom - 1) >> kTileShift; ++row)
    for (int32_t column = rect.Left >> kTileShift; column <= (rect.Right - 1) >> kTileShift; ++column)
      if (unloaded_[static_cast<size_t>(row) * static_cast<size_t>(tileColumns_) + static_cast<size_t>(column)] == 0)
        return false;
  return true;
}

void TFlowImage::watchMarks(CTileMarks* marks, int32_t margin) {
  watchMargin_ = std::max(margin, 0);
  if (marks != nullptr) marks->setWatch(this);
}

void TFlowImage::tilesMarked(int32_t shift, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
  if (unloadedCount_ == 0 || shift < 0 || shift > 15) return;
  const int64_t m = watchMargin_;
  const auto at = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); };
  const TRect want{at((int64_t{c0} << shift) - m), at((int64_t{r0} << shift) - m),
                   at(((int64_t{c1} + 1) << shift) + m), at(((int64_t{r1} + 1) << shift) + m)};
  // Dabs follow one another a pixel or so apart: most ask for what the last
  // one loaded.
  if (want.Left >= lastLoaded_.Left && want.Top >= lastLoaded_.Top && want.Right <= lastLoaded_.Right &&
      want.Bottom <= lastLoaded_.Bottom)
    return;
  ensureLoaded(want);
  lastLoaded_ = want;
}

void TFlowImage::tilesRead(int32_t shift, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
  if (unloadedCount_ == 0 || shift < 0 || shift > 15) return;
  const auto at = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); };
  ensureLoaded(TRect{at(int64_t{c0} << shift), at(int64_t{r0} << shift), at((int64_t{c1} + 1) << shift),
                     at((int64_t{r1} + 1) << shift)});
}

void TFlowImage::ensureAll() { ensureLoaded(TRect{0, 0, pixels.Width, pixels.Height}); }

void TFlowImage::prepareWholeCopy(SSize extent) {
  if (unloadedCount_ == 0) return;
  // Loading the tiles the copy writes first would copy them twice.
  ensureLoaded(TRect{std::max(extent.W, 0), 0, pixels.Width, pixels.Height});
  ensureLoaded(TRect{0, std::max(extent.H, 0), pixels.Width, pixels.Height});
  forgetUnloaded();
}

bool TFlowImage::make() {
  if (isMade()) return true;
  SSize want{};
  if (owner == nullptr || !owner->maxLayerSize(want)) return false;
  const int32_t w = std::max({want.W, pixels.Width, coverage.Width});
  const int32_t h = std::max({want.H, pixels.Height, coverage.Height});
  TMTC madePixels;
  TChannel madeCoverage;
  if (!madePixels.Resize(w, h) || !madeCoverage.Resize(w, h)) return false;
  fill(madePixels, kFlowBackground);
  fill(madeCoverage, 0);
  forgetUnloaded();
  swapPlaneData(pixels, madePixels);
  swapPlaneData(coverage, madeCoverage);
  valid = false;
  layerOffset = {0, 0};
  docSize = {owner->width(), owner->height()};
  return true;
}

bool TFlowImage::growTo(int32_t w, int32_t h) {
  if (pixels.Width >= w && pixels.Height >= h && coverage.Width >= w && coverage.Height >= h) return true;
  const int32_t nw = std::max(w, pixels.Width), nh = std::max(h, pixels.Height);
  TMTC grownPixels;
  TChannel grownCoverage;
  if (!grownPixels.Resize(nw, nh) || !grownCoverage.Resize(nw, nh)) return false;
  fill(grownPixels, kFlowBackground);
  fill(grownCoverage, 0);
  forgetUnloaded();
  swapPlaneData(pixels, grownPixels);
  swapPlaneData(coverage, grownCoverage);
  valid = false;
  return true;
}

bool TFlowImage::loadLayer(int32_t index, CBlockVMTC& image, bool force, uint32_t layerId, bool byTile) {
  const int32_t w = std::max(image.width(), pixels.Width);
  const int32_t h = std::max(image.height(), pixels.Height);
  bool copied = false;
  bool tiled = false;
  if (pixels.Width < w || pixels.Height < h) {
    // Grow first; a plane that cannot grow leaves everything as it was.
    if (byTile) {
      tiled = makeUntouched(w, h);
      if (!tiled) {
        valid = false;
        return false;
      }
    } else {
      TMTC grown;
      TChannel grownCoverage;
      if (!grown.Resize(w, h) || !grownCoverage.Resize(w, h)) {
        // The pixels no longer match the layer the caller meant to load: a
        // later load must not take them for it.
        valid = false;
        return false;
      }
      forgetUnloaded();
      swapPlaneData(pixels, grown);
      swapPlaneData(coverage, grownCoverage);
      fillPlaneRect(pixels, TRect{0, 0, w, h}, kFlowBackground);
      if (!copyWhole(image)) {
        valid = false;
        return false;
      }
    }
    copied = true;
  } else if (!force && index == layerIndex && valid && layerId == layerId_ &&
             layerSize_ == SSize{image.width(), image.height()}) {
    // A whole load of the layer a stroke loaded by tile: the tiles it did
    // not load now are.
    if (!byTile) ensureAll();
    copied = false;
  } else {
    forgetUnloaded();
    image.compact();
    // Pixels beyond the image belong to no layer: they must not carry what
    // an earlier, larger image left there.
    fillPlaneRect(pixels, TRect{image.width(), 0, pixels.Width, pixels.Height}, kFlowBackground);
    fillPlaneRect(pixels, TRect{0, image.height(), image.width(), pixels.Height}, kFlowBackground);
    if (!copyWhole(image)) {
      valid = false;
      return false;
    }
    copied = true;
  }
  if (copied) {
    // A whole copy cleared the coverage with it (copyWhole); fresh planes
    // read as 0.
    remember(index, layerId, SSize{image.width(), image.height()});
    if (tiled) source_ = &image;
  }
  followOwner(index);
  return copied;
}

void TFlowImage::followOwner(int32_t index) {
  if (owner == nullptr) return;
  if (const CLayerData* layer = owner->layers() ? owner->layers()->getLayer(index) : nullptr)
    layerOffset = {layer->offsetX, layer->offsetY};
  docSize = {owner->width(), owner->height()};
}

bool TFlowImage::loadLayerByTile(int32_t index, CBlockVMTC& image, uint32_t layerId) {
  if (pixels.Width < image.width() || pixels.Height < image.height() || coverage.Width != pixels.Width ||
      coverage.Height != pixels.Height)
    return loadLayer(index, image, true, layerId, true);
  if (!markAllUnloaded(&image)) {
    valid = false;
    return false;
  }
  // The tiles' pixels come when asked; their coverage is cleared now, as a
  // whole load clears it (most of its pages were never written: read, not
  // written, and far cheaper than the copy).
  clearChannel(coverage);
  remember(index, layerId, SSize{image.width(), image.height()});
  followOwner(index);
  return true;
}

bool TFlowImage::loadLayerStoppable(int32_t index, CBlockVMTC& image, uint32_t layerId) {
  stoppable_ = true;
  const bool copied = loadLayer(index, image, true, layerId);
  stoppable_ = false;
  return copied;
}

bool TFlowImage::loadWholeStoppable(int32_t index, CBlockVMTC& image, uint32_t layerId) {
  const bool held = valid && index == layerIndex && layerId == layerId_ && layerSize_ == image.size() &&
                    pixels.Width >= image.width() && pixels.Height >= image.height();
  if (!held && !loadLayerByTile(index, image, layerId)) return false;
  if (held) followOwner(index);
  for (int32_t top = 0; top < pixels.Height && unloadedCount_ != 0; top += kFlowLoadBandRows) {
    if (top != 0 && stopAsked()) return false;
    ensureLoaded(TRect{0, top, pixels.Width, std::min(pixels.Height, top + kFlowLoadBandRows)});
  }
  return true;
}

bool TFlowImage::copyWhole(CBlockVMTC& image) {
  const int32_t w = image.width(), h = image.height();
  const int32_t rows = std::max(h, coverage.Height);
  const int32_t band = stoppable_ ? kFlowLoadBandRows : std::max(rows, 1);
  for (int32_t y = 0; y < rows; y += band) {
    if (y != 0 && stopAsked()) return false;
    const int32_t n = std::min(band, rows - y);
    if (y < h)
      (void)image.copyToPlaneRect(pixels, TPoint{0, y}, false, 255, SRectXYWH{0, y, w, std::min(n, h - y)});  // clipped to the plane, which holds the image
    // The coverage goes with the pixels, band by band: on the largest layer,
    // reading it through at once (most of its pages never written) took
    // longer than a stop may wait.
    for (int32_t cy = y; cy < std::min(y + n, coverage.Height); ++cy)
      zeroWhereNot(coverage.pixelAt(0, cy), static_cast<size_t>(coverage.Width));
  }
  return true;
}

bool TFlowImage::fitDocument(bool keepSize) {
  if (owner == nullptr) return false;
  SSize want{};
  if (!owner->maxLayerSize(want)) return false;
  // A plane that already holds every layer may stay larger (no new plane for
  // a layer that shrank); one that does not is made to what the layers need,
  // never to the union of its old and new sizes: a quarter turn of a wide
  // layer would otherwise square the plane.
  if (!keepSize && pixels.Width >= want.W && pixels.Height >= want.H) return false;
  if (pixels.Width == want.W && pixels.Height == want.H) return false;
  valid = false;
  forgetUnloaded();
  if (!isMade()) {
    // Nothing to size: the planes are made at the size of their first use.
    pixels.FreeData();
    coverage.FreeData();
    return false;
  }
  if (!pixels.Resize(want.W, want.H) || !coverage.Resize(want.W, want.H)) {
    pixels.FreeData();
    coverage.FreeData();
    return true;
  }
  fillPlaneRect(pixels, TRect{0, 0, want.W, want.H}, kFlowBackground);
  clearChannel(coverage);
  layerOffset = {0, 0};
  docSize = {owner->width(), owner->height()};
  return true;
}

void TFlowImage::release() {
  valid = false;
  forgetUnloaded();
  pixels.FreeData();
  coverage.FreeData();
}

void TFlowImage::noteLoaded(int32_t index, uint32_t layerId, SSize imageSize) {
  // The caller copied the whole image: no tile waits to be loaded.
  forgetUnloaded();
  remember(index, layerId, imageSize);
}

void TFlowImage::remember(int32_t index, uint32_t layerId, SSize imageSize) {
  layerIndex = index;
  layerId_ = layerId;
  layerSize_ = imageSize;
  valid = true;
}

TMTC& TFlowImage::layerPixels(SSize imageSize) {
  pixelPart_.lay(pixels, imageSize);
  return pixelPart_;
}

TChannel& TFlowImage::layerCoverage(SSize imageSize) {
  coveragePart_.lay(coverage, imageSize);
  return coveragePart_;
}

void TFlowImage::setLoadedAlpha(uint8_t alpha) {
  if (!pixels.IsAllocated()) return;
  if (unloadedCount_ == 0) {
    setAlpha(pixels, alpha);
    return;
  }
  const uint32_t bits = uint32_t{alpha} << 24;
  const int32_t rows = static_cast<int32_t>(unloaded_.size() / static_cast<size_t>(std::max(tileColumns_, 1)));
  for (int32_t row = 0; row < rows; ++row) {
    const int32_t y0 = row << kTileShift, y1 = std::min(pixels.Height, y0 + kTileEdge);
    for (int32_t column = 0; column < tileColumns_; ++column) {
      if (unloaded_[static_cast<size_t>(row) * static_cast<size_t>(tileColumns_) + static_cast<size_t>(column)] != 0)
        continue;
      const int32_t x0 = column << kTileShift, x1 = std::min(pixels.Width, x0 + kTileEdge);
      for (int32_t y = y0; y < y1; ++y) {
        uint32_t* p = pixels.pixelAt(0, y);
        for (int32_t x = x0; x < x1; ++x) p[x] = (p[x] & 0x00FFFFFFu) | bits;
      }
    }
  }
}

void TFlowImage::reloadRect(CBlockVMTC& image, const TRect& rect) {
  TRect r = rect;
  if (!intersectRect(r, TRect{0, 0, std::min(image.width(), pixels.Width), std::min(image.height(), pixels.Height)}))
    return;
  image.copyToPlaneRect(pixels, TPoint{r.Left, r.Top}, false, 255, rectToXYWH(r));
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* row = coverage.pixelAt(0, y);
    std::fill(row + r.Left, row + r.Right, uint8_t{0});
  }
}

}  // namespace pg
