#pragma once
// A picture file read into a tiled image (32-pixel tiles, as a layer holds
// them): the decoders that make their rows in order hand them over a band of
// one tile row at a time, and each band's tiles of one colour turn uniform at
// once, so a large flat picture never costs its full size. A picture the
// decoder can only make whole (a PSD built from its layers, an interlaced
// PNG, a JPEG to be turned, the rarer BMP forms) moves into the tiles a band at a time and gives each
// band's rows back as it goes; the tiles are the same either way.
#include <cstdint>
#include <memory>
#include <string>

#include "core/beside_queue.h"
#include "core/block_image.h"
#include "core/chunk_head.h"
#include "core/shared_row_plane.h"
#include "document/layer_thumbnail.h"
#include "io/picture_read.h"
#include "record/kept_picture_rows.h"

namespace pg {

// The picture of a file by its extension, as loadImageFile reads it (the same
// codes and notes), in tiles. Given a thumbnail edge and somewhere to put
// them, the box sums of the picture's layer thumbnail at that edge are
// gathered as the bands come (see CTileBands), complete when every band
// came that way.
// Given somewhere to put them, the picture's rows are kept for its recording
// (see CTileBands::keepRows), complete when every band came that way; given
// somewhere for it too, an opaque picture's first composite is made of those
// rows as well (see CTileBands::makeComposite), when every band came that way.
[[nodiscard]] std::unique_ptr<CBlockVMTC> loadImageTiles(const std::string& path, int32_t& dpi, FileResult& code,
                                                         SPictureRead& read, int32_t thumbnailEdge = 0,
                                                         std::unique_ptr<CThumbnailBoxSums>* thumbnail = nullptr,
                                                         std::shared_ptr<const CKeptPictureRows>* rows = nullptr,
                                                         std::unique_ptr<TSharedRowTTC>* composite = nullptr);
// A plane moved into tiles a band at a time, its rows given back as they go
// (the plane is empty afterwards); none without the memory.
[[nodiscard]] std::unique_ptr<CBlockVMTC> tilesFromPlane(TMTC& plane);

// Bands taken into a tiled image, each band's tiles of one colour made
// uniform at once (a tile cut by the image's edge too). The reader of a
// recorded picture uses it as the decoders do.
class CTileBands final : public IPictureBands {
 public:
  CTileBands();
  ~CTileBands() override;
  CTileBands(const CTileBands&) = delete;
  CTileBands& operator=(const CTileBands&) = delete;

  [[nodiscard]] bool start(int32_t width, int32_t height) override;
  [[nodiscard]] bool take(const TMTC& band, int32_t y, int32_t count) override;
  void holdBands(int32_t count) override;
  void settle() override;
  // Every band taken is in the image (waits for one under way): false when
  // one could not be kept.
  [[nodiscard]] bool finish();

  // The image, once started; null before. Read it after finish.
  std::unique_ptr<CBlockVMTC> image;
  // Set before start: the box sums of the layer thumbnail of this edge that
  // the picture makes, each band's tiles added as they are filled, while
  // they are still in the cache, instead of the whole picture being read
  // again for it afterwards. Complete once every band was taken.
  int32_t thumbnailEdge = 0;
  std::unique_ptr<CThumbnailBoxSums> thumbnail;
  // Set before start: each band goes into the tiles on a thread beside the
  // reader's while the reader makes the next ones (see IPictureBands::take).
  bool beside = false;
  // Set before start: the picture's rows are kept as well, for its
  // recording (a picture the recording would lend its frozen tiles keeps
  // none). Complete once every band was taken; dropped when its memory
  // could not be had (the recording then copies the tiles).
  bool keepRows = false;
  // Set before start, with keepRows: the rows will be made again from the
  // file's bytes (CKeptPictureRows::copyEndsOnly), so only the blocks at
  // either end are copied; the reader gives their source once it read the
  // file (loadImageTiles), without which the rows are not complete.
  bool rowsMadeAgain = false;
  // With rowsMadeAgain, the file's size: a file of more than half the
  // picture's pixels (a PNG of noise, of 16 bits a sample) is not worth
  // keeping instead of its rows, which are then copied.
  uint64_t fileBytes = 0;
  std::shared_ptr<CKeptPictureRows> rows;
  // Set before start, with keepRows: while every row so far is opaque, the
  // bands are copied into a composite of the picture's size as well, on the
  // reader's thread as it hands each band over, while it is in the cache, so
  // that the window made for the picture takes it as its composite instead
  // of copying the rows into its own after the read (an opaque picture's
  // composite is its pixels: CDocCompose::composeAllNowFromOpaquePlane).
  // Complete once every band was taken; dropped at the first row that is
  // not opaque, and handed on (loadImageTiles) only with complete rows.
  bool makeComposite = false;
  std::unique_ptr<TSharedRowTTC> composite;

 private:
  [[nodiscard]] bool place(const TMTC& band, int32_t y, int32_t count);
  // The band's rows into the composite, on the reader's thread; drops it at
  // a pixel short of full alpha.
  void addToComposite(const TMTC& band, int32_t y, int32_t count);

  int64_t rowsPlaced_ = 0;
  int32_t held_ = 2;  // the bands the reader keeps in turn
  std::unique_ptr<CBesideQueue> queue_;  // made by start when beside, as deep as the reader's bands allow
  int32_t queueDepth_ = 0;
};

}  // namespace pg
