// The samples of a zoomed-out upright view, kept apart from the tiles.
#include "document/reduced_view_plane.h"

#include <algorithm>

#include "core/block_image.h"
#include "core/parallel.h"

namespace pg {

namespace {

// The first i >= 0 with phase + k i >= at (at >= 0).
int32_t firstSampleFrom(int64_t at, int32_t k, int32_t phase) {
  return at <= phase ? 0 : static_cast<int32_t>((at - phase + k - 1) / k);
}

}  // namespace

const TMTC* CReducedViewPlane::planeFor(const CBlockVMTC& tiles, int32_t k, int32_t phaseX, int32_t phaseY) {
  if (k < kMinStep || phaseX < 0 || phaseX >= k || phaseY < 0 || phaseY >= k || !tiles.isValid() ||
      tiles.width() <= 0 || tiles.height() <= 0)
    return nullptr;
  const SSize source{tiles.width(), tiles.height()};
  if (plane_.IsAllocated() && k == k_ && phaseX == phaseX_ && phaseY == phaseY_ && source == source_) return &plane_;
  // Columns phaseX, phaseX + k, ... below the width (phaseX < k <= a 32-bit
  // size's own range, so none of this overflows).
  const int32_t w = firstSampleFrom(source.W, k, phaseX), h = firstSampleFrom(source.H, k, phaseY);
  if (w <= 0 || h <= 0) return nullptr;
  if (plane_.size() != SSize{w, h}) {
    plane_.Release();
    if (!plane_.Resize(w, h)) {
      plane_.Release();
      return nullptr;
    }
  }
  k_ = k;
  phaseX_ = phaseX;
  phaseY_ = phaseY;
  source_ = source;
  sample(tiles, 0, h, 0, w);
  return plane_.IsAllocated() ? &plane_ : nullptr;
}

void CReducedViewPlane::update(const CBlockVMTC& tiles, SRectXYWH rect) {
  if (!plane_.IsAllocated()) return;
  if (!tiles.isValid() || SSize{tiles.width(), tiles.height()} != source_) {
    drop();
    return;
  }
  if (!clipXYWHToSize(rect, source_)) return;
  const int32_t left = firstSampleFrom(rect.X, k_, phaseX_), right = firstSampleFrom(int64_t{rect.X} + rect.Width, k_, phaseX_);
  const int32_t top = firstSampleFrom(rect.Y, k_, phaseY_), bottom = firstSampleFrom(int64_t{rect.Y} + rect.Height, k_, phaseY_);
  if (left < right && top < bottom) sample(tiles, top, bottom, left, right);
}

void CReducedViewPlane::drop() {
  plane_.Release();
  k_ = 0;
  source_ = SSize{0, 0};
}

void CReducedViewPlane::sample(const CBlockVMTC& tiles, int32_t top, int32_t bottom, int32_t colFirst, int32_t colEnd) {
  constexpr int32_t kShift = CBlockVMTC::kShift, kMask = CBlockVMTC::kEdge - 1;
  const STileRec* recs = &tiles.tileRef(0);
  const int32_t columns = tiles.columns();
  const CTilePool& pool = tilePool();
  const int32_t k = k_, phaseX = phaseX_, phaseY = phaseY_;
  // The plane rows that read one row of tiles are made together, a tile at
  // a time: each tile's page is reached once for all of them (a uniform
  // tile gives its colour to all of its samples). Rows of tiles go to the
  // cores; each writes its own plane rows.
  const int32_t firstTileRow = (phaseY + k * top) >> kShift, lastTileRow = (phaseY + k * (bottom - 1)) >> kShift;
  const bool done = parallelRows(firstTileRow, lastTileRow + 1, int64_t{colEnd - colFirst} * std::max(1, kMask / k), [&](int32_t tileRow) {
    // The plane rows [j0, j1) whose source rows lie in this row of tiles.
    const int32_t j0 = std::max(top, firstSampleFrom(int64_t{tileRow} << kShift, k, phaseY));
    const int32_t j1 = std::min(bottom, firstSampleFrom((int64_t{tileRow} + 1) << kShift, k, phaseY));
    const STileRec* rec = recs + int64_t{tileRow} * columns;
    for (int32_t i = colFirst; i < colEnd;) {
      const int32_t x = phaseX + k * i;
      const STileRec& t = rec[x >> kShift];
      // The samples that fall in this tile.
      const int32_t end = std::min(colEnd, firstSampleFrom(((x >> kShift) + 1) << kShift, k, phaseX));
      for (int32_t j = j0; j < j1; ++j) {
        uint32_t* d = plane_.pixelAt(0, j);
        if (t.block == 0) {
          std::fill(d + i, d + end, t.uniform);
          continue;
        }
        const uint32_t* p = reinterpret_cast<const uint32_t*>(pool.address(t.block)) + (((phaseY + k * j) & kMask) << kShift);
        for (int32_t c = i, sx = x & kMask; c < end; ++c, sx += k) d[c] = p[sx];
      }
      i = end;
    }
  });
  // A row that threw leaves the plane unusable.
  if (!done) drop();
}

}  // namespace pg
