#pragma once
// A plane's rectangle copied straight into a tiled image in two steps, so
// that the copy takes tile memory only where the result needs it.
//
// A plain copy commits every tile it touches and compacts afterwards: a
// whole layer filled with one colour briefly holds a block for every tile.
// prepare() looks at the plane first: a uniform tile whose piece of the
// plane is of one colour, and which that colour either fills whole (every
// one of its 32 x 32 pixels lies in the piece) or leaves as it was (the
// colour is the tile's own), would only be compacted back to uniform; it is
// planned as a colour. Every other tile is committed then, all of them or
// none (a failure frees the ones it committed), so that running out of
// memory changes nothing. write() then sets the planned tiles' colour and
// copies the rest. The image ends tile for tile as the plain copy followed
// by compact() leaves it (pixels, and which tiles are uniform).
#include <cstdint>
#include <vector>

#include "core/planes.h"
#include "core/rect.h"

namespace pg {

class CBlockVMTC;

class CPlaneCopyPlan {
 public:
  // rect is a rectangle of the plane and point where it lands in img,
  // clipped together as copyFromPlaneRect clips them. False (img as it
  // was) when a tile could not be committed or the plane holds no pixels;
  // nothing overlapping is no failure (nothing is planned).
  [[nodiscard]] bool prepare(CBlockVMTC& img, const TMTC& plane, TPoint point, SRectXYWH rect);
  // Gives back the tiles prepare() committed (nothing was written yet):
  // for a caller that gives up between the two steps.
  void cancel();
  // The copy itself, with the same arguments as prepare() and the image
  // unchanged since. A tile that turned uniform meanwhile is committed
  // here, which can fail (False, commitFailed() set).
  [[nodiscard]] bool write(const TMTC& plane);

 private:
  struct SFlatTile {
    int32_t index;
    uint32_t colour;
  };
  CBlockVMTC* img_ = nullptr;
  TPoint point_{};
  SRectXYWH rect_{};
  std::vector<int32_t> committed_;  // tiles that were uniform before prepare()
  std::vector<SFlatTile> flat_;     // in walk order
};

}  // namespace pg
