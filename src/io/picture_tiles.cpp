#include "io/picture_tiles.h"

#include <algorithm>

#include "core/planes.h"
#include "io/image_codecs.h"

namespace pg {

static_assert(kPictureBandRows == CBlockVMTC::kEdge, "a band is one row of tiles");

bool CTileBands::start(int32_t width, int32_t height) {
  image = std::make_unique<CBlockVMTC>(width, height);
  return image->isValid();
}

bool CTileBands::take(const TMTC& band, int32_t y, int32_t count) {
  if (!image) return false;
  // A tile cut by the right or bottom edge is committed filled with its
  // uniform colour, which stays past the edge: made the colour of its first
  // pixel, a cut tile of one colour turns uniform like the others.
  const int32_t row = y / kPictureBandRows;
  for (int32_t column = 0; column < image->columns(); ++column) {
    STileRec* t = image->tileAtIndex(column, row, false);
    if (t != nullptr && !t->committed() && (image->clippedWidth(*t) < kPictureBandRows || count < kPictureBandRows))
      t->uniform = band.getPixel(image->tileX(*t), 0);
  }
  if (!image->copyFromPlaneRect(band, TPoint{0, y}, 255, SRectXYWH{0, 0, image->width(), count})) return false;
  (void)image->compactTileRows(y / kPictureBandRows, 1);  // the count of tiles made uniform
  return true;
}

std::unique_ptr<CBlockVMTC> tilesFromPlane(TMTC& plane) {
  if (!isPlaneReady(&plane)) return nullptr;
  CTileBands tiles;
  if (!tiles.start(plane.Width, plane.Height)) return nullptr;
  for (int32_t y = 0; y < plane.Height; y += kPictureBandRows) {
    const int32_t rows = std::min(kPictureBandRows, plane.Height - y);
    if (!tiles.image->copyFromPlaneRect(plane, TPoint{0, y}, 255, SRectXYWH{0, y, plane.Width, rows})) return nullptr;
    (void)tiles.image->compactTileRows(y / kPictureBandRows, 1);
    plane.releaseRows(y, rows);
  }
  plane.FreeData();
  return std::move(tiles.image);
}

std::unique_ptr<CBlockVMTC> loadImageTiles(const std::string& path, int32_t& dpi, FileResult& code,
                                           SPictureRead& read) {
  CTileBands tiles;
  read.bands = &tiles;
  read.banded = false;
  std::unique_ptr<TMTC> plane = loadImageFile(path, dpi, &code, &read);
  read.bands = nullptr;
  if (code != kRcOk) return nullptr;
  if (read.banded) return std::move(tiles.image);
  if (!plane) return nullptr;
  std::unique_ptr<CBlockVMTC> image = tilesFromPlane(*plane);
  if (!image) code = kRcOutOfMemory;
  return image;
}

}  // namespace pg
