#pragma once
// Helpers shared by the layer and mask thumbnails.
#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "document/thumbnail_sums.h"

namespace pg {

class CBlockVMTC;
class TMTC;

// White at alpha 0: what a resized thumbnail starts as.
inline constexpr uint32_t kThumbnailWhite = 0x00FFFFFFu;

// The thumbnail size of a picture of `size` in `box`, keeping the aspect: a
// picture at least as tall as wide gets the box height, else the box width;
// the other side is scaled and at least 1. Empty sizes count as 1 x 1.
SSize thumbnailSizeFor(SSize size, SSize box);

// Every pixel of the plane := colour.
void fillPlane(TMTC& plane, uint32_t colour);

// Box-averages the source rectangle of a tiled image (reads clamped to the
// image) into the whole thumbnail plane: each thumbnail pixel is the truncated
// mean of B, G, R and A over a box of (srcW div dstW + 1) x (srcH div dstH + 1)
// source pixels starting at its scaled position.
[[nodiscard]] bool stretchImageToThumbnail(const CBlockVMTC& image, SRectXYWH src, TMTC& thumbnail);
// The same for only the thumbnail pixels whose boxes reach into the changed
// rectangle of the image (after a stroke): those pixels come out exactly as
// a whole update would make them, the others stay.
[[nodiscard]] bool stretchImageToThumbnailRect(const CBlockVMTC& image, SRectXYWH src, TMTC& thumbnail, SRectXYWH changed);

// The box sums of a layer thumbnail (as stretchImageToThumbnail makes it)
// gathered a tile at a time while the image's tiles are filled, as a file's
// reader unpacks them: each tile is summed by the thread that just wrote it,
// while it is still in that core's cache, instead of the whole image being
// read again afterwards. Every thread adds into sums of its own (integer
// sums: the order does not matter), and the thumbnail is written from their
// total, pixel for pixel what stretchImageToThumbnail gives. For images in
// tiles of 32 x 32 pixels of four bytes.
class CThumbnailBoxSums {
 public:
  // The thumbnail of size thumbnail of the src rectangle (reads clamped to
  // the image) of an image of imageSize.
  CThumbnailBoxSums(SSize imageSize, SRectXYWH src, SSize thumbnail);

  // Takes the sums of workers threads (workers 0 .. workers - 1); false when
  // the sizes leave nothing to sum or memory failed: nothing may be added then.
  // The tiles are summed by the widest version the row kernels' level allows
  // when it is called.
  [[nodiscard]] bool begin(int workers);
  // The memory begin(workers) takes for the sums: a box's four totals per
  // thumbnail pixel and worker, whatever the image holds.
  [[nodiscard]] uint64_t sumsBytes(int workers) const;
  // Adds the committed tile at (column, row) of the tile grid, its 32 x 32
  // pixels row by row, into the worker's sums.
  void addTile(int worker, int32_t column, int32_t row, const uint32_t* pixels);
  // Adds the uniform tile at (column, row).
  void addUniform(int worker, int32_t column, int32_t row, uint32_t colour);
  // Every tile of the image was added exactly once.
  void markComplete() { complete_ = true; }
  [[nodiscard]] bool complete() const { return complete_; }
  // The thumbnail's pixels from the sums; false (the plane unchanged) unless
  // complete and the plane has the thumbnail's size.
  [[nodiscard]] bool writeTo(TMTC& thumbnail) const;

  // One box's stretch of an axis that lies in one tile: image positions
  // from .. to (inclusive), each read weight times by the box's clamped reads.
  struct SRun {
    int32_t from = 0, to = 0;
    int32_t box = 0;
    int64_t weight = 1;
  };

 private:
  struct SSums {
    int64_t b = 0, g = 0, r = 0, a = 0;
  };
  // For each tile column (or row), the runs of boxes in it.
  using Axis = std::vector<std::vector<SRun>>;

  SSize image_;
  SRectXYWH src_;
  SSize thumb_;
  Axis columns_, rows_;
  std::vector<std::vector<STileSpan>> columnSpans_;  // columns_' runs as columns of their tiles
  std::vector<std::vector<SSums>> sums_;  // per worker, per box (row by row)
  TileSpanSums spanSums_ = nullptr;       // the widest version at begin()'s kernel level
  bool complete_ = false;
};

}  // namespace pg
