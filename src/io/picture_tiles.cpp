#include "io/picture_tiles.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/blend_arith.h"
#include "core/mem_utils.h"
#include "core/planes.h"
#include "document/picture_reader.h"
#include "io/file_kinds.h"
#include "io/image_codecs.h"
#include "record/command_recorder.h"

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
  // Up to all but the band the reader fills may wait their turn.
  if (beside && (!queue_ || queueDepth_ != held_ - 1)) {
    queue_.reset();
    queueDepth_ = held_ - 1;
    queue_ = std::make_unique<CBesideQueue>(queueDepth_);
  }
  held_ = 2;  // said again by the next read that keeps more
  rows.reset();
  composite.reset();
  if (keepRows && 4 * uint64_t(width) * uint64_t(height) < CCommandRecorder::lentPictureMinBytes()) {
    rows = std::make_shared<CKeptPictureRows>();
    if (!rows->start(width, height))
      rows.reset();
    else if (rowsMadeAgain && fileBytes <= 2 * uint64_t(width) * uint64_t(height))
      rows->copyEndsOnly();
  }
  // A picture shown from its layer until the window's first paint has its
  // composite made after that paint, from the tiles.
  if (rows && makeComposite && !mayComposeAfterFirstPaint(SSize{width, height})) {
    // Its block is had untouched (or is the last composite's, kept): its
    // rows get their pages as the bands come.
    composite = std::make_unique<TSharedRowTTC>();
    if (!composite->Resize(width, height) || !composite->IsAllocated()) composite.reset();
  }
  return image->isValid();
}

void CTileBands::holdBands(int32_t count) {
  settle();  // bands of a read before were given under its count
  held_ = std::max(2, count);
}

bool CTileBands::take(const TMTC& band, int32_t y, int32_t count) {
  if (!image) return false;
  // The composite is the reader's own: its copy runs here while the thread
  // beside puts the band into the tiles and the kept rows. In memory new to
  // the process every copy pays for its pages, and three of them in a row
  // on that thread were what the decoder waited for.
  if (composite) addToComposite(band, y, count);
  if (!queue_) return place(band, y, count);
  // The band stays the reader's to leave alone until it comes round again.
  return queue_->post([this, &band, y, count] { return place(band, y, count); });
}

void CTileBands::settle() {
  if (queue_) (void)queue_->wait();  // finish answers it
}

bool CTileBands::finish() { return !queue_ || queue_->wait(); }

namespace {

constexpr int32_t kTileEdge = CBlockVMTC::kEdge;
constexpr size_t kTileRowBytes = 4 * size_t{kTileEdge};

// Rows [0, rows) of the band from column x, width pixels wide, into a tile's
// memory. A whole row of the tile is a copy of fixed size, which the compiler
// makes of a few vector moves: this copy is most of the work of putting a
// picture into tiles, and a pixel at a time it took as long as a third of
// the decode.
void copyPieceRows(uint8_t* tile, const TMTC& band, int32_t x, int32_t width, int32_t rows) {
  if (width == kTileEdge) {
    for (int32_t r = 0; r < rows; ++r) std::memcpy(tile + size_t(r) * kTileRowBytes, band.PixelAddress(x, r), kTileRowBytes);
    return;
  }
  for (int32_t r = 0; r < rows; ++r) std::memcpy(tile + size_t(r) * kTileRowBytes, band.PixelAddress(x, r), size_t(width) * 4);
}

}  // namespace

bool CTileBands::place(const TMTC& band, int32_t y, int32_t count) {
  // The band is the image's row of tiles y / kEdge, each tile's pixels
  // copied in whole; every tile is new, so it is committed as it is filled
  // (a tile that cannot be is the read's failure: the image goes). A tile cut
  // by the right or bottom edge is first filled with its uniform colour,
  // which stays past the edge (compaction compares those bytes too): made
  // the colour of its first pixel, a cut tile of one colour turns uniform
  // like the others.
  if (y < 0 || y % kPictureBandRows != 0 || count < 1 || count > kPictureBandRows || y + count > image->height() ||
      band.Width < image->width() || band.Height < count)
    return false;
  const int32_t row = y / kPictureBandRows;
  for (int32_t column = 0; column < image->columns(); ++column) {
    STileRec* t = image->tileAtIndex(column, row, false);
    const int32_t x = column * kTileEdge;
    const int32_t width = image->clippedWidth(*t);
    const bool whole = width == kTileEdge && count == kTileEdge;
    if (!whole) t->uniform = band.getPixel(x, 0);
    if (!(whole ? image->commitTileForOverwrite(*t) : image->commitTile(*t))) return false;
    copyPieceRows(image->tileMemory(*t), band, x, width, count);
  }
  (void)image->compactTileRows(row, 1);  // the count of tiles made uniform
  if (rows && !rows->putRows(band, y, count)) rows.reset();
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

void CTileBands::addToComposite(const TMTC& band, int32_t y, int32_t count) {
  if (y < 0 || count < 1 || count > kPictureBandRows || y + count > composite->Height || band.Width < composite->Width ||
      band.Height < count) {
    composite.reset();
    return;
  }
  // Its pages had on this thread: the reader must never wait for cores a
  // busy machine does not give.
  composite->ownRowsToOverwrite(y, count, false);
  const int32_t width = composite->Width;
  const auto rowBytes = size_t(width) * 4;
  uint32_t all = 0xFFFFFFFFu;
  for (int32_t r = 0; r < count; ++r) {
    // The AND of the row's pixels while it is in the cache: its alpha is
    // full only where every pixel's is.
    const uint32_t* pixels = band.pixelAt(0, r);
    for (int32_t x = 0; x < width; ++x) all &= pixels[x];
    // Nothing reads it before the window shows it: stored past the cache.
    copyPastCache(composite->PixelAddress(0, y + r), pixels, rowBytes);
  }
  // A picture that is not opaque is composed over the paper instead.
  if (pixelAlpha(all) != 255) {
    composite.reset();
    return;
  }
  (void)composite->shareFlatRows(y, count);  // a flat picture's rows cost no memory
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

namespace {

// A decode's bands handed to the taker of rows made again.
class CBandsToTake final : public IPictureBands {
 public:
  explicit CBandsToTake(const CKeptPictureRows::BandTake& take) : take_(take) {}
  [[nodiscard]] bool start(int32_t /*width*/, int32_t /*height*/) override { return true; }
  [[nodiscard]] bool take(const TMTC& band, int32_t y, int32_t count) override { return take_(band, y, count); }

 private:
  const CKeptPictureRows::BandTake& take_;
};

}  // namespace

std::unique_ptr<CBlockVMTC> loadImageTiles(const std::string& path, int32_t& dpi, FileResult& code,
                                           SPictureRead& read, int32_t thumbnailEdge,
                                           std::unique_ptr<CThumbnailBoxSums>* thumbnail,
                                           std::shared_ptr<const CKeptPictureRows>* rows,
                                           std::unique_ptr<TSharedRowTTC>* composite) {
  CTileBands tiles;
  tiles.thumbnailEdge = thumbnail != nullptr ? thumbnailEdge : 0;
  tiles.beside = true;
  tiles.keepRows = rows != nullptr;
  tiles.makeComposite = rows != nullptr && composite != nullptr;
  // A JPEG's or PNG's rows for the recording are its file's bytes, decoded
  // again when they are read: a photo then costs 2 MB instead of a second
  // copy of its pixels written beside the decoder.
  const FileKind kind = fileKindFromExt(path);
  std::error_code sized;
  tiles.fileBytes = std::filesystem::file_size(path, sized);
  tiles.rowsMadeAgain = tiles.keepRows && !sized && (kind == FileKind::Jpeg || kind == FileKind::Png);
  read.keepFileBytes = tiles.rowsMadeAgain;
  read.bands = &tiles;
  read.banded = false;
  std::unique_ptr<TMTC> plane = loadImageFile(path, dpi, &code, &read);
  read.bands = nullptr;
  if (tiles.rows && tiles.rowsMadeAgain && read.fileBytes) {
    tiles.rows->makeAgainBy([path, bytes = std::move(read.fileBytes)](const CKeptPictureRows::BandTake& take) {
      CBandsToTake bands(take);
      return decodePictureBytes(path, *bytes, bands) == kRcOk;
    });
  }
  if (code == kRcOk && read.banded && !tiles.finish()) code = kRcOutOfMemory;  // the last band not kept
  if (code != kRcOk) return nullptr;
  if (read.banded) {
    if (thumbnail != nullptr && tiles.thumbnail && tiles.thumbnail->complete()) *thumbnail = std::move(tiles.thumbnail);
    if (rows != nullptr && tiles.rows && tiles.rows->complete()) {
      if (composite != nullptr && tiles.composite) *composite = std::move(tiles.composite);
      *rows = std::move(tiles.rows);
    }
    return std::move(tiles.image);
  }
  if (!plane) return nullptr;
  std::unique_ptr<CBlockVMTC> image = tilesFromPlane(*plane);
  if (!image) code = kRcOutOfMemory;
  return image;
}

}  // namespace pg
