#pragma once
// CReducedViewPlane: the samples a zoomed-out upright view takes of a tiled
// picture, kept in a plane of their own. A view at 1/k (k whole) samples
// the picture by nearest sample on a grid k pixels apart whose phase is
// fixed by the view's origin; scrolling moves whole screen pixels, so the
// same samples are read paint after paint. Read from the tiles, every
// sample is a small page of its own (a 32 x 32 tile is one 4 KiB page);
// kept together, they are 1/k^2 of the picture in rows a view reads in
// order. The plane holds exactly the pixels at (phaseX + k i, phaseY + k j),
// made on first need, brought up to date where the picture changes, and
// made again when the view's k or phase changes.
#include <cstdint>

#include "core/planes.h"
#include "core/rect.h"

namespace pg {

class CBlockVMTC;

class CReducedViewPlane {
 public:
  // The smallest reduction kept. At 1/2 the plane is a quarter of the
  // picture (the document then holds about 1.4x its pixels instead of
  // 1.16x); the tiles' walk there writes each target row a tile's samples
  // at a time, which a plane read in rows does not.
  static constexpr int32_t kMinStep = 2;

  // The plane of the samples (phaseX + k i, phaseY + k j) of tiles
  // (0 <= phase < k), made or made again as needed; nullptr when it cannot
  // be had (memory) or k is below kMinStep. Valid until the next call.
  const TMTC* planeFor(const CBlockVMTC& tiles, int32_t k, int32_t phaseX, int32_t phaseY);
  // The picture changed inside rect: the samples there are read again. A
  // plane of another picture size is dropped.
  void update(const CBlockVMTC& tiles, SRectXYWH rect);
  // Gives the plane's memory back.
  void drop();
  bool held() const { return plane_.IsAllocated(); }

 private:
  // Reads the plane's rows [top, bottom) for the source columns
  // [colFirst, colEnd) of the plane.
  void sample(const CBlockVMTC& tiles, int32_t top, int32_t bottom, int32_t colFirst, int32_t colEnd);

  TMTC plane_;
  int32_t k_ = 0, phaseX_ = 0, phaseY_ = 0;
  SSize source_{0, 0};
};

}  // namespace pg
