#include "io/picture_tiles.h"

#include <algorithm>

#include "core/planes.h"
#include "io/image_codecs.h"

namespace pg {

static_assert(kPictureBandRows == CBlockVMTC::kEdge, "a band is one row of tiles");

CTileBands::CTileBands() = default;

CTileBands::~CTileBands() { settle(); }

bool CTileBands::start(int32_t width, int32_t height) {
  settle();
  image = std::make_unique<CBlockVMTC>(width, height);
  rowsPlaced_ = 0;
  thumbnail.reset();
  if (thumbnailEdge > 0) {
    const SSize size{width, height};
    thumbnail = std::make_unique<CThumbnailBoxSums>(size, SRectXYWH{0, 0, width, height},
                                                    thumbnailSizeFor(size, SSize{thumbnailEdge, thumbnailEdge}));
    if (!thumbnail->begin(1)) thumbnail.reset();  // the thumbnail is then made from the image
  }
  if (beside && !queue_) queue_ = std::make_unique<CBesideQueue>();
  return image->isValid();
}

bool CTileBands::take(const TMTC& band, int32_t y, int32_t count) {
  if (!image) return false;
  if (!queue_) return place(band, y, count);
  // The band stays the reader's to leave alone until the next take or settle.
  return queue_->post([this, &band, y, count] { return place(band, y, count); });
}

void CTileBands::settle() {
  if (queue_) (void)queue_->wait();  // finish answers it
}

bool CTileBands::finish() { return !queue_ || queue_->wait(); }

bool CTileBands::place(const TMTC& band, int32_t y, int32_t count) {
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
  (void)image->compactTileRows(row, 1);  // the count of tiles made uniform
  if (thumbnail) {
    for (int32_t column = 0; column < image->columns(); ++column) {
      const STileRec& t = *image->tileAtIndex(column, row);
      if (const uint32_t* pixels = image->tilePixels(t))
        thumbnail->addTile(0, column, row, pixels);
      else
        thumbnail->addUniform(0, column, row, t.uniform);
    }
    // Every band comes once (bottom first from some files): the sums are
    // complete once all of the rows came.
    rowsPlaced_ += count;
    if (rowsPlaced_ == image->height()) thumbnail->markComplete();
  }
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
                                           SPictureRead& read, int32_t thumbnailEdge,
                                           std::unique_ptr<CThumbnailBoxSums>* thumbnail) {
  CTileBands tiles;
  tiles.thumbnailEdge = thumbnail != nullptr ? thumbnailEdge : 0;
  tiles.beside = true;
  read.bands = &tiles;
  read.banded = false;
  std::unique_ptr<TMTC> plane = loadImageFile(path, dpi, &code, &read);
  read.bands = nullptr;
  if (code == kRcOk && read.banded && !tiles.finish()) code = kRcOutOfMemory;  // the last band not kept
  if (code != kRcOk) return nullptr;
  if (read.banded) {
    if (thumbnail != nullptr && tiles.thumbnail && tiles.thumbnail->complete()) *thumbnail = std::move(tiles.thumbnail);
    return std::move(tiles.image);
  }
  if (!plane) return nullptr;
  std::unique_ptr<CBlockVMTC> image = tilesFromPlane(*plane);
  if (!image) code = kRcOutOfMemory;
  return image;
}

}  // namespace pg
