#pragma once
// The tile blocks of the native file: "KBIM" blocks of 32 x 32 layer tiles
// (four bytes a pixel) and "KBMK" blocks of 64 x 64 mask tiles (one byte a
// pixel). Both tiles hold 4096 bytes, and both blocks share one 40-byte head:
//
//   offset  width  field
//      0      4    tag
//      4      4    32 + data bytes (+ padding for encoding 1)
//      8      4    tile width (32 or 64)
//     12      4    tile height
//     16      4    encoding: 1 compressed pixels, 2 one value per tile
//     20      4    number of tiles n (> 0)
//     24      4    encoding 1: compressed byte count; encoding 2: 0
//     28      4    encoding 1: n x 4096; encoding 2: n x 4
//     32      8    zero
//     40      ...  data
//
// Tiles are numbered row by row over the image's tile grid; the blocks of one
// image follow each other in tile order and together cover every tile once.
// Encoding 1 holds the n tiles' bytes (rows top-down) packed by the block
// compressor, padded with zeros to 4; encoding 2 holds one little-endian
// 32-bit value per tile: the colour of a uniform layer tile, or a mask tile's
// value in the low byte.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/chunk_head.h"
#include "core/streams.h"

namespace pg {

class CBlockImage;
class CThumbnailBoxSums;

inline constexpr int64_t kTileBlockHeadBytes = 40;
inline constexpr uint32_t kTileBlockRest = 32;
inline constexpr uint32_t kTileBytes = 4096;
// A run of committed tiles is written as soon as it reaches this many tiles.
inline constexpr int32_t kMaxPackedRun = 16;
inline constexpr uint32_t kTileEncodingPacked = 1;
inline constexpr uint32_t kTileEncodingUniform = 2;

// The memory a save takes at once for the blocks of an image's packed runs,
// one slab of buffers each holding a block's head and the packed bytes of
// the longest run with their padding (a further slab only when the threads
// that pack get that far ahead of the writer).
[[nodiscard]] uint64_t packBufferBytes();

// What tells the layer blocks from the mask blocks: the tag, the tile edge,
// the mask applied to uniform values, and the result codes of each check.
struct STileBlockKind {
  uint32_t tag;
  int32_t edge;
  uint32_t uniformMask;
  FileResult rcFormat;    // tile size or image depth not supported
  FileResult rcNoTiles;   // a block holds no tiles
  FileResult rcEncoding;  // unknown encoding
  FileResult rcSizes;     // the block's sizes do not agree
  FileResult rcOutside;   // a tile lies outside the image
};

extern const STileBlockKind kLayerTileBlocks;  // "KBIM", 32, codes 22..26
extern const STileBlockKind kMaskTileBlocks;   // "KBMK", 64, codes 30..34

// Writes every tile of the image as blocks at the position: runs of
// committed tiles (cut at kMaxPackedRun) with encoding 1, runs of uniform
// tiles (as long as they go) with encoding 2. Codes: 0; rcFormat for an image
// whose tiles are not of the kind's edge; 1 when memory fails; 8 for a short
// write.
[[nodiscard]] FileResult writeTileBlocks(CStream& stream, const CBlockImage& image, const STileBlockKind& kind);

// The fewest bytes the blocks of an image of this many tiles can take: a
// packed block carries at most kMaxPackedRun tiles in its head and at least
// one packed byte padded to 4, and a uniform block four bytes a tile besides
// its head, which is never less. A record whose image declares more tiles
// than the bytes left in the file can carry is refused before the image is
// made, so that a few bytes cannot demand a large image.
[[nodiscard]] uint64_t leastTileBlockBytes(int64_t tiles);

// Whether the stream still holds skip bytes and then the blocks of an image
// of columns x rows tiles (leastTileBlockBytes).
[[nodiscard]] bool tileBlocksCanFollow(const CStream& stream, uint64_t skip, uint32_t columns, uint32_t rows);

// Whether, after skip bytes, nothing but blocks of the tag follows up to the
// end of the stream, the last perhaps cut short: the image of a file cut
// inside it, whose whole blocks are worth reading although they cannot be
// all its tiles. Only one image of a file can end it, so the few bytes of
// such a file demand one image at most. The position is kept.
[[nodiscard]] bool tileBlocksEndTheStream(CStream& stream, uint64_t skip, uint32_t tag);

class CSavedBlockCache;
class PackedBuffers;
class RunQueue;

// An image whose blocks a save will write, and their kind.
struct STileBlockImage {
  const CBlockImage* image;
  const STileBlockKind* kind;
};

// While one lives, the tile-block writes of its thread share the buffers they
// make blocks in: a file of many layers and masks takes them once (memory
// taken anew costs a fault for every fresh page, and memory handed back a
// page-table flush).
class CTileBlockBufferScope {
 public:
  CTileBlockBufferScope();
  ~CTileBlockBufferScope();
  CTileBlockBufferScope(const CTileBlockBufferScope&) = delete;
  CTileBlockBufferScope& operator=(const CTileBlockBufferScope&) = delete;

  // Announces the images whose blocks the scope's thread writes next, in
  // their order, none of them changed until written: while the writer
  // finishes one, the other threads pack the runs of those after it. An image
  // not announced, or written out of order, is written on its own; those
  // passed over cost only the runs packed ahead for them. Nothing changes in
  // the bytes written. False when there was no memory for it (the writes
  // then simply go one image at a time).
  [[nodiscard]] bool announceWrites(const std::vector<STileBlockImage>& images);
  // The cache whose blocks the writes of the scope's thread take where their
  // tiles hold the same bytes, and keep theirs in (none: every run is
  // packed). Set before announceWrites; the caller brackets the save with
  // the cache's beginSave and endSave.
  void useSavedBlocks(CSavedBlockCache* cache);

 private:
  PackedBuffers* writeBuffers_;
  PackedBuffers* outerWrite_;
  RunQueue* runs_ = nullptr;
  RunQueue* outerRuns_;
  CSavedBlockCache* outerSaved_;
};

// Reads blocks at the position until every tile of the image is placed; the
// caller made the image with the grid the record announced. A packed block
// holds at most kMaxPackedRun tiles (as every writer writes them). Each stored tile
// commits its image tile; each stored uniform value makes its tile uniform.
// Every size is checked against the block, the stream and the grid before
// memory is taken. Codes: 0; 9 (short read), 16 (another tag), 1 (memory),
// or one of the kind's codes. On failure the image holds what was placed.
//
// For images of four bytes a pixel (layers), what else is done with each
// tile while it is still in the cache of the thread that unpacked it:
struct STileReadExtras {
  // Each tile is added to these box sums of the layer's thumbnail, which are
  // marked complete once every tile was.
  CThumbnailBoxSums* sums = nullptr;
  // A tile whose pixels are all one colour is left uniform, as
  // CBlockImage::compact leaves it.
  bool compact = false;
};
[[nodiscard]] FileResult readTileBlocks(CStream& stream, CBlockImage& image, const STileBlockKind& kind,
                                        const STileReadExtras& extras = {});

// The tile blocks of one image or of many, read in two steps: walk() goes
// through the blocks at the stream's position, checks them and places what
// it can at once (uniform tiles set, packed tiles committed), and run()
// unpacks every packed block walked in one job on every core, each thread
// reading the packed bytes of the blocks it takes straight from the stream
// (CStream::readAt), so that no thread hands blocks to another or waits on
// one. readTileBlocks is a walk and a run of one image; a file's reader
// walks all its layers first and unpacks them together.
class CTileUnpacking {
 public:
  CTileUnpacking();
  ~CTileUnpacking();
  CTileUnpacking(const CTileUnpacking&) = delete;
  CTileUnpacking& operator=(const CTileUnpacking&) = delete;

  // Walks the image's blocks as readTileBlocks reads them and answers the
  // walk's code: 0, or 9 for a stream that ends inside them (the blocks
  // before the end are unpacked by run()), the image's other tiles keep
  // their first state. On any other code nothing of the image is left for
  // run(), and a block walked before the failure whose packed data is broken
  // answers its own code instead, as readTileBlocks would. Once run() has
  // unpacked and finished the image, then is called with the walk's code.
  [[nodiscard]] FileResult walk(CStream& stream, CBlockImage& image, const STileBlockKind& kind,
                                const STileReadExtras& extras = {}, std::function<void(FileResult)> then = {});
  // Unpacks every block walked since the last run, then finishes each image
  // in the order walked (the extras' work done, then called). Answers 0, or
  // the code of the first block that could not be unpacked (its data broken:
  // the kind's rcSizes; its bytes no longer in the stream: 9; 1 for memory),
  // the images then not finished.
  [[nodiscard]] FileResult run(CStream& stream);

  // Work that follows the next run band by band: the rows of a plane cut in
  // bands of bandRows, and the images drawn on it, each with the plane row
  // its image row 0 lies on. Once the last block of those images that
  // meets a band is unpacked, the thread that unpacked it calls band(k) for
  // that band, while the tiles are still in its cache; a band no block
  // meets is never called. Bands are called in any order, on any thread,
  // each once, only for blocks that unpacked (a run that answers a failure
  // may have called some). The images are as walked, not yet finished (a
  // tile of one colour is still committed: the same pixels).
  struct SFollowedImage {
    const CBlockImage* image = nullptr;
    int64_t top = 0;
  };
  struct SFollower {
    int32_t bandRows = 0;
    int32_t height = 0;  // the plane's rows
    std::vector<SFollowedImage> images;
    std::function<void(int32_t band)> band;
  };
  void follow(SFollower follower);
  // The bands the follower set now is called for: 1 where a block walked
  // meets the band, one per band.
  [[nodiscard]] std::vector<uint8_t> followedBands() const;

  struct SState;

 private:
  std::unique_ptr<SState> state_;
};

}  // namespace pg
