#pragma once
// A filter over a large layer takes its region a stretch of tile rows at a
// time: it commits the stretch's tiles, writes its rows, then turns the
// tiles that ended of one colour back into uniform tiles before the next
// stretch. A layer that is mostly one colour then never holds a block for
// every tile of the region at once: the peak is one stretch plus the tiles
// that really hold different pixels. Pixels are the same either way; only
// which tiles hold blocks changes.
#include <cstdint>

#include "core/block_image.h"
#include "core/rect.h"
#include "core/stop_check.h"

namespace pg {

// Tile rows of a stretch: 1024 pixel rows, so that a 10000-pixel-wide
// layer holds at most some 40 MB of blocks for a stretch.
constexpr int32_t kStretchTileRows = 32;
constexpr int32_t kStretchRows = kStretchTileRows * CBlockVMTC::kEdge;
// The rows a walk writes between two questions whether to stop
// (core/stop_check.h): a quarter of a stretch, at the widest layer some
// 2.5 million pixels.
constexpr int32_t kStopAskRows = kStretchRows / 4;

// The first pixel row of the stretch after the one holding row y.
inline int32_t nextStretchTop(int32_t y) { return (y / kStretchRows + 1) * kStretchRows; }

// The committed tiles that pixel rows top .. bottom - 1 and columns left ..
// right - 1 touch and whose every pixel is equal, made uniform of that
// colour (the check runs on every core; the tile pool frees them on this
// thread). Answers how many. Reading any pixel gives what it gave before.
int32_t compactTilesOver(CBlockVMTC& image, const TRect& area);

// For a filter that writes its region in parts from the top down (cells
// row by row): the tiles of each stretch the parts have left behind that
// ended of one colour become uniform again, as the walks make them.
class CStretchCompactor {
 public:
  CStretchCompactor(CBlockVMTC& image, const TRect& region)
      : image_(image), region_(region), top_(region.Top), askedAt_(region.Top) {}
  // No part writes above row y any more. False when kStopAskRows rows were
  // passed and a stop is asked (core/stop_check.h): the filter gives up there.
  [[nodiscard]] bool passed(int32_t y) {
    const int32_t upto = y - (y & (CBlockVMTC::kEdge - 1));
    if (upto - top_ >= kStretchRows) {
      (void)compactTilesOver(image_, TRect{region_.Left, top_, region_.Right, upto});  // how many is of no matter
      top_ = upto;
    }
    if (y - askedAt_ < kStopAskRows) return true;
    askedAt_ = y;
    return !stopAsked();
  }
  // Every part is written.
  void finish() {
    if (top_ < region_.Bottom) (void)compactTilesOver(image_, TRect{region_.Left, top_, region_.Right, region_.Bottom});
    top_ = region_.Bottom;
  }

 private:
  CBlockVMTC& image_;
  TRect region_;
  int32_t top_;
  int32_t askedAt_;
};

}  // namespace pg
