#include "io/native_layer_chunk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/blend_modes.h"
#include "core/block_image.h"
#include "core/byte_cursor.h"
#include "core/chunk_head.h"
#include "core/limits.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_thumbnail.h"
#include "io/native_header.h"
#include "io/native_tile_blocks.h"
#include "platform/message_service.h"

namespace pg {

namespace {

constexpr uint16_t kLayerVisible = 0x1;
constexpr uint16_t kLayerProtectAlpha = 0x2;
constexpr uint16_t kLayerDissolve = 0x20;
constexpr uint32_t kLayerEdge = 32;
constexpr uint32_t kImageBackground = 0x00FFFFFF;

// The name as stored: at most 65,534 bytes, so that its length with the
// terminating zero fits the 16-bit field.
size_t storedNameBytes(const CLayerData& layer) { return std::min<size_t>(layer.name.size(), 65534); }

// The 80 bytes of a layer record "KLYR" as stored; the name follows.
struct SLayerWire {
  uint32_t tag = kTagLayer;
  uint32_t size = 0;
  uint32_t index = 0;
  uint16_t flags = 0;
  uint8_t blendMode = 0;
  uint8_t opacity = 0;
  uint32_t tileWidth = kLayerEdge, tileHeight = kLayerEdge;
  uint32_t columns = 0, rows = 0;
  uint32_t imageWidth = 0, imageHeight = 0;
  uint32_t offsetX = 0, offsetY = 0;
  uint32_t width = 0, height = 0;
  uint32_t background = kImageBackground;
  uint16_t nameBytes = 0;  // with the terminating zero
  uint16_t version = 0;    // 1 past normal blending, which older readers refuse
  uint8_t dissolveAmount = 0;
  uint32_t seed = 0;
};

void layerRecordFields(CByteCursor& c, SLayerWire& r) {
  c.field(r.tag).field(r.size).field(r.index).field(r.flags).field(r.blendMode).field(r.opacity);
  c.field(r.tileWidth).field(r.tileHeight).field(r.columns).field(r.rows).field(r.imageWidth).field(r.imageHeight);
  c.field(r.offsetX).field(r.offsetY).field(r.width).field(r.height).field(r.background);
  c.field(r.nameBytes).field(r.version).field(r.dissolveAmount).zeros(3).field(r.seed).zeros(8);
}

// The record's own chunk that keeps a linked layer's level.
struct SLinkWire {
  uint32_t tag = kTagLayerLink;
  uint32_t size = 4;
  uint32_t level = 0;
};
constexpr size_t kLinkChunkBytes = 12;

void linkChunkFields(CByteCursor& c, SLinkWire& r) { c.field(r.tag).field(r.size).field(r.level); }

// The record with its name and, when asked, the chunks of its own the layer
// needs (none for a layer without links).
[[nodiscard]] FileResult writeRecordWith(CStream& stream, const CLayerData& layer, uint16_t extraFlags,
                                         bool ownChunks) {
  const size_t nameBytes = storedNameBytes(layer);
  const size_t own = ownChunks && layer.linkLevel > 0 ? kLinkChunkBytes : 0;
  std::vector<uint8_t> record(size_t(layerRecordBytes(layer)) + own, 0);
  SLayerWire w;
  w.size = uint32_t(record.size() - kChunkHeadBytes);
  w.index = uint32_t(std::max(layer.index, 0));
  w.flags = kLayerAlwaysSet | extraFlags;
  if (layer.visible) w.flags |= kLayerVisible;
  if (layer.protectAlpha) w.flags |= kLayerProtectAlpha;
  if (layer.dissolve) w.flags |= kLayerDissolve;
  w.blendMode = layer.blendMode;
  w.opacity = layer.opacity;
  const CBlockVMTC* image = layer.image.get();
  w.columns = image ? uint32_t(image->columns()) : 0;
  w.rows = image ? uint32_t(image->rows()) : 0;
  w.imageWidth = uint32_t(layer.imageWidth());
  w.imageHeight = uint32_t(layer.imageHeight());
  w.offsetX = uint32_t(layer.offsetX);
  w.offsetY = uint32_t(layer.offsetY);
  w.width = uint32_t(layer.width);
  w.height = uint32_t(layer.height);
  w.nameBytes = uint16_t(nameBytes + 1);
  w.version = layer.blendMode <= lbmNormal ? 0 : 1;
  w.dissolveAmount = layer.dissolveAmount;
  w.seed = layer.randomState.Seed;
  if (!writeRecord(record.data(), kLayerRecordBytes, w, layerRecordFields)) return kRcShortWrite;
  std::memcpy(record.data() + kLayerRecordBytes, layer.name.data(), nameBytes);
  if (own > 0) {
    SLinkWire link;
    link.level = uint32_t(layer.linkLevel);
    if (!writeRecord(record.data() + record.size() - own, own, link, linkChunkFields)) return kRcShortWrite;
  }
  return stream.writeExact(record.data(), int64_t(record.size())) ? kRcOk : kRcShortWrite;
}

}  // namespace

uint64_t layerRecordBytes(const CLayerData& layer) {
  return uint64_t(kLayerRecordBytes) + paddedTo4(storedNameBytes(layer) + 1);
}

FileResult writeLayerRecord(CStream& stream, const CLayerData& layer, uint16_t extraFlags) {
  return writeRecordWith(stream, layer, extraFlags, false);
}

FileResult writeLayerChunks(CStream& stream, const CLayerData& layer) {
  if (!layer.hasImage() || layer.image->tileEdge() != int32_t(kLayerEdge)) return kRcTileFormat;
  try {
    if (const FileResult code = writeRecordWith(stream, layer, 0, true); code != kRcOk) return code;
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  }
  return writeTileBlocks(stream, *layer.image, kLayerTileBlocks);
}

namespace {

// The record's fields that make the layer, checked before anything is made.
struct LayerRecord {
  uint32_t index;
  uint16_t flags;
  uint8_t blendMode;
  uint8_t opacity;
  int32_t imageWidth;
  int32_t imageHeight;
  uint32_t columns;
  uint32_t rows;
  int32_t offsetX;
  int32_t offsetY;
  int32_t width;
  int32_t height;
  uint8_t dissolveAmount;
  uint32_t seed;
  uint16_t nameBytes;  // as the record states it, with the zero
};

// f holds the record from its head on.
[[nodiscard]] FileResult parseRecord(const uint8_t* f, LayerRecord& out) {
  SLayerWire r;
  if (!readRecord(f, kLayerRecordBytes, r, layerRecordFields)) return kRcShortRead;
  if (r.version >= 2) return kRcVersion;
  if (r.tileWidth != kLayerEdge || r.tileHeight != kLayerEdge) return kRcTileFormat;
  const uint32_t w = r.imageWidth;
  const uint32_t h = r.imageHeight;
  // The image may be larger than the largest picture (a layer moved far off
  // it is rebuilt to cover both), never larger than a plane.
  if (w < 1 || h < 1 || !planeSizeAllowed(w, h)) return kRcLayerCreate;
  // The grid the blocks are numbered over must be the image's.
  if (r.columns != (w + kLayerEdge - 1) / kLayerEdge || r.rows != (h + kLayerEdge - 1) / kLayerEdge)
    return kRcTileOutside;
  out.index = r.index;
  out.flags = r.flags;
  // A mode this system does not know is read as the nearest it knows.
  out.blendMode = uint8_t(std::min<uint32_t>(r.blendMode, kLayerBlendModeCount - 1));
  out.opacity = r.opacity;
  out.imageWidth = int32_t(w);
  out.imageHeight = int32_t(h);
  out.columns = r.columns;
  out.rows = r.rows;
  out.offsetX = clampStoredOffset(int32_t(r.offsetX));
  out.offsetY = clampStoredOffset(int32_t(r.offsetY));
  // The nominal size is kept as stored: a layer's image may be smaller than
  // it (a small new layer, a moved one), and the document read back must be
  // the one that was saved. A size no layer can have refuses the layer.
  if (r.width < 1 || r.height < 1 || r.width > uint32_t(kMaxImageWidth) || r.height > uint32_t(kMaxImageHeight))
    return kRcLayerCreate;
  out.width = int32_t(r.width);
  out.height = int32_t(r.height);
  out.dissolveAmount = r.dissolveAmount;
  out.seed = r.seed;
  out.nameBytes = r.nameBytes;
  return kRcOk;
}

}  // namespace

bool layerRecordImage(const uint8_t* record, int32_t& width, int32_t& height) {
  LayerRecord rec{};
  if (parseRecord(record, rec) != kRcOk) return false;
  width = rec.imageWidth;
  height = rec.imageHeight;
  return true;
}

namespace {

// The record's rest after its fixed fields (bytes of them, the name's
// length as the record states it): the name up to its first zero, then,
// from the name's padded end, the record's own chunks. A chunk that does not
// fit the rest ends them; one this reader does not know is passed over.
[[nodiscard]] FileResult readNameAndOwnChunks(CStream& stream, uint32_t bytes, uint16_t nameBytes, CLayerData& layer) {
  if (int64_t{bytes} > stream.remaining()) return kRcShortRead;
  std::vector<uint8_t> rest(size_t{bytes} + 1, 0);  // the zero after the bytes ends a name without one
  if (!stream.readExact(rest.data(), bytes)) return kRcShortRead;
  const char* text = reinterpret_cast<const char*>(rest.data());
  const size_t nameLength = std::strlen(text);
  layer.name.assign(text, nameLength);
  // Never inside the text taken as the name, whatever the record says.
  uint64_t at = std::max(paddedTo4(nameBytes), paddedTo4(nameLength + 1));
  while (at + kChunkHeadBytes <= bytes) {
    const SChunkHead head = parseChunkHead(rest.data() + at);
    if (head.size > bytes - at - kChunkHeadBytes) break;
    if (head.tag == kTagLayerLink && head.size >= kLinkChunkBytes - kChunkHeadBytes) {
      SLinkWire link;
      if (readRecord(rest.data() + at, kLinkChunkBytes, link, linkChunkFields))
        layer.setLinkLevel(int32_t(std::min<uint32_t>(link.level, uint32_t(kMaxLinkLevel))));
    }
    at += kChunkHeadBytes + paddedTo4(head.size);
  }
  return kRcOk;
}

// Reads the name and the tiles into the layer made for the record; with
// later, the tiles are only walked (see readLayerChunk).
[[nodiscard]] FileResult fillLayer(CStream& stream, CLayerData& layer, const LayerRecord& rec, uint32_t size, IProgress& progress,
                                   int32_t thumbEdge, CTileUnpacking* later, bool& cut) {
  layer.offsetX = rec.offsetX;
  layer.offsetY = rec.offsetY;
  layer.width = rec.width;
  layer.height = rec.height;
  layer.protectAlpha = (rec.flags & kLayerProtectAlpha) != 0;
  if (rec.flags & kLayerAlwaysSet) {
    layer.dissolve = (rec.flags & kLayerDissolve) != 0;
    layer.dissolveAmount = rec.dissolveAmount;
    layer.seedRandom(rec.seed);
  }
  // Unlinked unless the record's own chunk says otherwise; the list's reader
  // brings the levels into a shape the list can have once all are read.
  layer.setLinkLevel(0);
  const FileResult named = readNameAndOwnChunks(stream, size - kLayerRecordRest, rec.nameBytes, layer);
  if (named != kRcOk) return named;
  progress.setText(formatRes(kResNativeLoadingText, {layer.name}));
  // The thumbnail's box sums are gathered as the tiles are unpacked, while
  // each is still in the cache, instead of reading the whole image again.
  auto sums = std::make_shared<CThumbnailBoxSums>(
      SSize{layer.image->width(), layer.image->height()},
      SRectXYWH{layer.offsetX, layer.offsetY, layer.width, layer.height},
      thumbnailSizeFor(SSize{layer.width, layer.height}, SSize{thumbEdge, thumbEdge}));
  // Once the tiles are unpacked: the thumbnail from the sums, or, when they
  // are not the whole image's (a file cut inside the tiles) or not of the
  // thumbnail's size, from the image as for any layer.
  const auto thumbnail = [&layer, sums, thumbEdge](FileResult code) {
    (void)layer.fitThumbnail(thumbEdge);  // a thumbnail that fails stays stale
    if (code != kRcOk || !layer.hasImage() || !layer.thumbnail || !sums->writeTo(*layer.thumbnail))
      (void)layer.updateThumbnail();  // as above
  };
  // Tiles of one colour are left uniform as they are unpacked, as compact()
  // would leave them afterwards. A file cut inside the tiles keeps those
  // read before the cut: the layer stays, with the code that tells it is cut.
  CTileUnpacking own;
  CTileUnpacking& tiles = later != nullptr ? *later : own;
  FileResult code = tiles.walk(stream, *layer.image, kLayerTileBlocks, {sums.get(), true}, thumbnail);
  if (later == nullptr && (code == kRcOk || code == kRcShortRead))
    if (const FileResult unpacked = own.run(stream); unpacked != kRcOk) code = unpacked;
  cut = code == kRcShortRead;
  return code;
}

}  // namespace

FileResult readLayerChunk(CStream& stream, CLayerMngr& layers, uint32_t size, IProgress& progress,
                          CTileUnpacking* later) {
  int32_t at = -1;
  FileResult code = kRcOk;
  bool cut = false;  // the file ended inside the layer's tiles
  try {
    uint8_t record[kLayerRecordBytes] = {};
    LayerRecord rec{};
    if (size < kLayerRecordRest)
      code = kRcHeaderSize;
    else if (!stream.readExact(record + kChunkHeadBytes, kLayerRecordRest))
      code = kRcShortRead;
    else
      code = parseRecord(record, rec);
    if (code == kRcOk) {
      // A full list is refused here, before the list itself would warn; so
      // is an image whose tiles the rest of the file cannot hold.
      if (!tileBlocksCanFollow(stream, size - kLayerRecordRest, rec.columns, rec.rows) &&
          !tileBlocksEndTheStream(stream, size - kLayerRecordRest, kLayerTileBlocks.tag)) {
        code = kRcShortRead;
      } else if (!layers.canAddLayer()) {
        code = kRcLayerCreate;
      } else {
        const int32_t index = int32_t(std::min<uint32_t>(rec.index, uint32_t(layers.count())));
        at = layers.insertLayer(index, rec.imageWidth, rec.imageHeight, rec.blendMode, false, rec.opacity,
                                (rec.flags & 0x1) != 0);
        code = at < 0 ? kRcLayerCreate
                      : fillLayer(stream, *layers.getLayer(at), rec, size, progress, layers.thumbEdge(), later, cut);
      }
    }
  } catch (const std::bad_alloc&) {
    code = kRcOutOfMemory;
  } catch (...) {
    code = kRcException;
  }
  // A layer that could not be read whole does not stay half-made, unless
  // the file ended inside its tiles: then the tiles before the end are all
  // the file still holds of it.
  if (code != kRcOk && at >= 0 && !cut) (void)layers.deleteLayer(at);  // at was inserted by this read
  progress.step(1);
  return code;
}

}  // namespace pg
