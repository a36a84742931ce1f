/*
 * Masks are written as a "KMSK" record followed by the mask's tile blocks, and read back the same
 * way. The record has 80 fixed bytes, then the zero-terminated name padded to 4. SMaskWire with
 * maskRecordFields gives one field order that both writeRecord and readRecord use. Tile blocks
 * follow only when the record's flags mark an image, so writer and reader must agree on that flag.
 * readMask checks every field before it makes the mask, and readMaskChunk then appends the
 * finished mask to the list.
 */
#include "io/native_mask_chunk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/block_image.h"
#include "core/byte_cursor.h"
#include "core/chunk_head.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "io/native_header.h"
#include "io/native_tile_blocks.h"
#include "platform/message_service.h"

namespace pg {

namespace {

// Masks use 64-pixel tiles: the writer refuses an image with any other edge, and the reader
// refuses any other stored tile size.
constexpr uint32_t kMaskEdge = 64;

size_t storedNameBytes(const CMaskData& mask) { return std::min<size_t>(mask.name.size(), 65534); }

// Ceiling division, e.g. side 100 gives (100+63)/64 = 2 tiles and side 64 gives 1.
uint32_t tilesFor(uint32_t side) { return (side + kMaskEdge - 1) / kMaskEdge; }

// The 80 bytes of a mask record "KMSK" as stored; the name follows. A mask
// without an image stores no image fields (all zero).
struct SMaskWire {
  uint32_t tag = kTagMask;
  uint32_t size = 0;
  uint32_t index = 0;
  uint32_t flags = 0;
  uint32_t tileWidth = 0, tileHeight = 0;
  uint32_t columns = 0, rows = 0;
  uint32_t imageWidth = 0, imageHeight = 0;
  uint32_t offsetX = 0, offsetY = 0;
  uint32_t documentWidth = 0, documentHeight = 0;
  uint16_t nameBytes = 0;  // with the terminating zero
  uint16_t version = 0;
};

// Fixed fields total 56 bytes, plus 4 zeros, 2+2 for name length and version, and 16 zeros, making
// the record's 80 bytes.
void maskRecordFields(CByteCursor& c, SMaskWire& r) {
  c.field(r.tag).field(r.size).field(r.index).field(r.flags).field(r.tileWidth).field(r.tileHeight);
  c.field(r.columns).field(r.rows).field(r.imageWidth).field(r.imageHeight).field(r.offsetX).field(r.offsetY);
  c.field(r.documentWidth).field(r.documentHeight).zeros(4).field(r.nameBytes).field(r.version).zeros(16);
}

}  // namespace

FileResult writeMaskChunks(CStream& stream, const CMaskData& mask, int32_t docWidth, int32_t docHeight) {
  const bool withImage = mask.hasImage();
  if (withImage && mask.image->tileEdge() != int32_t(kMaskEdge)) return kRcMaskTileFormat;
  try {
    const size_t nameBytes = storedNameBytes(mask);
    // With a 6-byte name, 7 bytes with its zero are padded to 8, so the record is 88 bytes.
    std::vector<uint8_t> record(size_t(kMaskRecordBytes + paddedTo4(nameBytes + 1)), 0);
    SMaskWire w;
    w.size = uint32_t(record.size() - kChunkHeadBytes);
    // A negative index is stored as 0.
    w.index = uint32_t(std::max(mask.index, 0));
    if (withImage) {
      w.flags = kMaskHasImage;
      w.tileWidth = w.tileHeight = kMaskEdge;
      w.columns = uint32_t(mask.image->columns());
      w.rows = uint32_t(mask.image->rows());
      w.imageWidth = uint32_t(mask.imageWidth());
      w.imageHeight = uint32_t(mask.imageHeight());
    }
    w.offsetX = uint32_t(mask.offsetX);
    w.offsetY = uint32_t(mask.offsetY);
    w.documentWidth = uint32_t(docWidth);
    w.documentHeight = uint32_t(docHeight);
    w.nameBytes = uint16_t(nameBytes + 1);
    if (!writeRecord(record.data(), kMaskRecordBytes, w, maskRecordFields)) return kRcShortWrite;
    std::memcpy(record.data() + kMaskRecordBytes, mask.name.data(), nameBytes);
    if (!stream.writeExact(record.data(), int64_t(record.size()))) return kRcShortWrite;
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  }
  // Without an image nothing follows the record, which the reader learns from kMaskHasImage.
  return withImage ? writeTileBlocks(stream, *mask.image, kMaskTileBlocks) : kRcOk;
}

namespace {

// Reads the record, the name and the tiles into a new mask.
[[nodiscard]] FileResult readMask(CStream& stream, uint32_t size, IProgress& progress, std::unique_ptr<CMaskData>& mask) {
  // The size counts the fixed fields after the head plus the padded name.
  if (size < kMaskRecordRest) return kRcHeaderSize;
  uint8_t f[kMaskRecordBytes] = {};  // from the head on
  SMaskWire r;
  if (!stream.readExact(f + kChunkHeadBytes, kMaskRecordRest) || !readRecord(f, kMaskRecordBytes, r, maskRecordFields))
    return kRcShortRead;
  if (r.version > 0) return kRcVersion;
  std::string name;
  const uint32_t nameBytes = size - kMaskRecordRest;
  if (const FileResult code = readCountedString(stream, nameBytes, name, nameBytes); code != kRcOk) return code;

  const bool withImage = (r.flags & kMaskHasImage) != 0;
  const uint32_t w = r.imageWidth;
  const uint32_t h = r.imageHeight;
  // Either no image at all, or one of at least a pixel a side within the
  // largest plane (a mask moved with a layer far off the picture, or made
  // over such a layer, is larger than the picture); the tiles follow only
  // for an image.
  const bool noImage = w == 0 && h == 0;
  const bool sized = w >= 1 && h >= 1 && planeSizeAllowed(w, h);
  // No image (both sides zero) must not carry the image flag; any other size must be a valid
  // plane. For example, width 0 with height 5 is neither, so it is refused.
  if (noImage ? withImage : !sized) return kRcMaskCreate;
  if (withImage) {
    if (r.tileWidth != kMaskEdge || r.tileHeight != kMaskEdge) return kRcMaskTileFormat;
    if (r.columns != tilesFor(w) || r.rows != tilesFor(h)) return kRcMaskTileOutside;
    // All of this is checked before the mask is made, so a bad record allocates nothing.
    if (!tileBlocksCanFollow(stream, 0, r.columns, r.rows)) return kRcShortRead;
  }
  mask = CMaskData::createSized(int32_t(r.index), int32_t(w), int32_t(h));
  if (!mask) return kRcMaskCreate;
  mask->offsetX = clampStoredOffset(int32_t(r.offsetX));
  mask->offsetY = clampStoredOffset(int32_t(r.offsetY));
  mask->name = std::move(name);
  progress.setText(formatRes(kResNativeLoadingText, {mask->name}));
  if (withImage) {
    if (const FileResult code = readTileBlocks(stream, *mask->image, kMaskTileBlocks); code != kRcOk) return code;
    // compact() runs only after every tile has been read into the image.
    mask->image->compact();
  }
  return kRcOk;
}

}  // namespace

FileResult readMaskChunk(CStream& stream, CMaskMngr* masks, uint32_t size, IProgress& progress) {
  FileResult code;
  try {
    std::unique_ptr<CMaskData> mask;
    code = readMask(stream, size, progress, mask);
    // The chunk is read in full even without a list, so the stream is already past it when the
    // code is reported.
    if (code == kRcOk && masks == nullptr) code = kRcNoMaskList;
    if (code == kRcOk) {
      (void)masks->updateMaskThumbnail(*mask);  // a thumbnail that fails stays stale
      // The mask is appended at the end regardless of its stored index; renumber runs only after a
      // successful insert.
      if (masks->count() >= kMaxFileMasks || masks->insertMask(masks->count(), std::move(mask)) < 0)
        code = kRcMaskAdd;
      else
        masks->renumber();
    }
  } catch (const std::bad_alloc&) {
    code = kRcOutOfMemory;
  } catch (...) {
    code = kRcException;
  }
  // One progress step on every call, success or failure.
  progress.step(1);
  return code;
}

}  // namespace pg
