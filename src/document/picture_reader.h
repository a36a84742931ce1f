#pragma once
// CPictureReader: the one way to read the document's picture (what its
// layers compose to). A document whose only layer is an opaque Normal one
// at full opacity, with no grid over it, keeps no composite of its own: the
// layer's pixels are the picture, and they are read from its tiles. So is a
// layer whose pixels are opaque but for uniform tiles wholly see-through,
// which show the paper (read through a CLayerPictureTiles made for the
// reader). Every other document's picture is its composite. A light object
// made where it is used; it holds nothing past the call that made it.
#include <cstdint>
#include <memory>

#include "core/planes.h"
#include "core/rect.h"

namespace pg {

class CBlockVMTC;
class CLayerPictureTiles;
class CReducedViewPlane;
class TPaper;
class TSharedRowTTC;

// A picture of at least this many bytes (4 a pixel) is read from its only
// layer where that layer is the picture; a smaller one keeps its composite,
// which costs little beside it and paints a zoomed-out view faster (a view
// reads a composite's rows in large pages, a layer's tiles a small page each:
// see BM_FullRepaintOpaquePicture). 128 MiB by default, the size from which
// an opened picture's rows are not kept as it is read either, so that no
// composite is ever made from them only to be dropped. Test hook: the setter
// answers the value it replaced.
uint64_t layerPictureMinBytes();
uint64_t setLayerPictureMinBytes(uint64_t bytes);
[[nodiscard]] bool mayReadPictureFromLayer(SSize size);
// An opened picture of at least this many bytes, under the size above, is
// shown from its layer at the window's first paint, and its composite made
// right after that paint (TPaper::compositeAfterPaint): the open waits for
// no composite while the first view needs none. 24 MiB by default: a
// smaller photo's open gained nothing measurable by it (bench/README.md,
// row PL). Test hook as above.
uint64_t compositeAfterPaintMinBytes();
uint64_t setCompositeAfterPaintMinBytes(uint64_t bytes);
[[nodiscard]] bool mayComposeAfterFirstPaint(SSize size);

class CPictureReader {
 public:
  explicit CPictureReader(const TPaper& doc);

  CPictureReader(CPictureReader&&) noexcept;
  ~CPictureReader();

  // The picture's tiles when it is read from the layer (the layer's image,
  // or its table with the paper in its see-through tiles), else nullptr (the
  // composite is).
  const CBlockVMTC* layerTiles() const { return tiles_; }
  // The picture has pixels to read (the composite is allocated, or the
  // layer's tiles could be read).
  [[nodiscard]] bool ready() const;
  SSize size() const;
  // The pixel at (x, y), which lies inside the picture.
  uint32_t pixel(int32_t x, int32_t y) const;
  // As copyPlaneRect32(dst, picture, at, rect): rect of the picture (clipped
  // to it) into dst at `at`, clipped to dst.
  [[nodiscard]] bool copyRect(TMTC& dst, TPoint at, SRectXYWH rect) const;
  // As magnifyInto(dst, picture, srcRect, origin, k); only what lands in dst
  // is read.
  [[nodiscard]] bool magnifyInto(TMTC& dst, SRectXYWH srcRect, TPoint origin, int32_t k) const;
  // As rotateScaleInto(picture, dst, ...). From the layer's tiles, an
  // upright view at 1/2 or less reads the document's kept plane of its
  // samples (TPaper::reducedView), made here when it is not kept yet.
  [[nodiscard]] bool rotateScaleInto(TMTC& dst, TPoint centre, float scale, float angle, TRect dstRect,
                                     TMTC* mirror = nullptr) const;
  // As downsample4x4(picture, dst).
  bool downsample4x4(TMTC& dst) const;

 private:
  const TSharedRowTTC& composite_;
  const CBlockVMTC* tiles_ = nullptr;
  std::unique_ptr<CLayerPictureTiles> papered_;  // where tiles_ is its table
  bool unreadable_ = false;  // the layer is the picture, its table could not be made
  CReducedViewPlane* reduced_ = nullptr;  // while tiles_ is set
};

}  // namespace pg
