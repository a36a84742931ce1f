#include "io/native_file_writer.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "core/block_image.h"
#include "core/chunk_head.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "io/native_header.h"
#include "io/native_layer_chunk.h"
#include "io/native_mask_chunk.h"
#include "io/native_output_file.h"
#include "io/native_tile_blocks.h"
#include "io/saved_block_cache.h"
#include "io/thumbnail_chunk.h"
#include "io/thumbnail_document.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "record/event_file.h"
#include "record/event_store.h"

namespace pg {

namespace {

uint16_t toU16(int64_t v) { return uint16_t(std::clamp<int64_t>(v, 0, 0xFFFF)); }

SNativeHeader headerOf(const TPaper& doc, uint32_t flags) {
  SNativeHeader h;
  h.width = uint32_t(std::max(doc.width(), 0));
  h.height = uint32_t(std::max(doc.height(), 0));
  h.flags = flags;
  if (!doc.showCanvasColor()) h.flags |= kNativeCanvasColorOff;
  if (doc.showBgPattern()) h.flags |= kNativeBgPattern;
  h.paperColor = doc.paperColor().pixel();
  h.resolution = toU16(doc.resolution());
  if ((flags & kNativeLayers) && doc.layers()) {
    const CLayerMngr& layers = *doc.layers();
    h.currentLayer = toU16(layers.current());
    h.layerCount = toU16(layers.count());
    h.layerNameCounter = toU16(layers.nameCounter());
    h.flags |= kNativeLayerCounter;
  }
  if ((flags & kNativeMasks) && doc.masks()) {
    const CMaskMngr& masks = *doc.masks();
    h.currentMask = toU16(masks.current());
    h.maskCount = toU16(masks.count());
    h.maskNameCounter = toU16(masks.nameCounter());
    if (doc.antsShown()) h.flags |= kNativeAntsShown;
    if (doc.selectionEnabled()) h.flags |= kNativeSelectionEnabled;
    h.flags |= kNativeMaskCounter;
  }
  return h;
}

// The first item of a save that failed: the word for its kind, its name and
// the code, told in the one message of the failed save.
struct SFailedItem {
  uint32_t wordId = 0;
  std::string name;
  FileResult code = kRcOk;
};

// The items written so far, each with where it begins in the file: a write
// lands some time after the item that made it, so a byte that did not land
// is told for the item it lies in.
class ItemLog {
 public:
  explicit ItemLog(std::optional<SFailedItem>& failed) : failed_(failed) {}

  // Runs the writer of one item at the file's end (an exception counts as
  // its failure); answers whether it was written as far as is known yet,
  // and notes the first item that was not.
  template <typename Write>
  [[nodiscard]] bool write(CNativeOutputFile& file, uint32_t wordId, const std::string& name, Write write) {
    items_.push_back(SItem{file.position(), wordId, name});
    const FileResult code = guardedCode(write);
    if (code == kRcOk && !file.failed()) return true;
    noteFailure(file, SFailedItem{wordId, name, code == kRcOk ? kRcShortWrite : code});
    return false;
  }

  // Once every item is written: waits until every byte landed; answers
  // whether all did, else notes the item where the first did not.
  [[nodiscard]] bool land(CNativeOutputFile& file) {
    if (file.flush()) return true;
    noteFailure(file, std::nullopt);
    return false;
  }

 private:
  struct SItem {
    int64_t at;
    uint32_t wordId;
    std::string name;
  };

  // A write that did not land may lie in an item before the one that
  // failed (or in the header, which no item names): once everything handed
  // over has landed or failed, that byte's item is the first that failed.
  void noteFailure(CNativeOutputFile& file, std::optional<SFailedItem> current) {
    if (failed_) return;
    if (!file.flush()) {
      const int64_t at = file.failedAt();
      const auto after = std::upper_bound(items_.begin(), items_.end(), at,
                                          [](int64_t offset, const SItem& item) { return offset < item.at; });
      if (after != items_.begin()) {
        const SItem& item = *std::prev(after);
        failed_ = SFailedItem{item.wordId, item.name, kRcShortWrite};
      }
      return;
    }
    failed_ = std::move(current);
  }

  std::optional<SFailedItem>& failed_;
  std::vector<SItem> items_;
};

// The images whose blocks the save writes, in the order it writes them.
std::vector<STileBlockImage> tileImagesOf(const TPaper& doc, uint32_t flags) {
  std::vector<STileBlockImage> images;
  if (const CLayerMngr* layers = doc.layers(); (flags & kNativeLayers) && layers != nullptr)
    for (int32_t i = 0; i < layers->count(); ++i)
      if (const CLayerData& layer = *layers->getLayer(i); layer.hasImage())
        images.push_back({layer.image.get(), &kLayerTileBlocks});
  if (const CMaskMngr* masks = doc.masks(); (flags & kNativeMasks) && masks != nullptr)
    for (int32_t i = 0; i < masks->count(); ++i)
      if (const CMaskData& mask = *masks->getMask(i); mask.hasImage())
        images.push_back({mask.image.get(), &kMaskTileBlocks});
  return images;
}

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

namespace {

// Writes the sections after the header, item by item, up to the first item
// that fails (noted in the log); answers whether all were written.
[[nodiscard]] bool writeSections(CNativeOutputFile& file, TPaper& doc, uint32_t flags, IProgress& progress,
                                 ItemLog& log) {
  if (flags & kNativeThumbnail) {
    progress.setText(formatRes(kResNativeSavingText, {resString(kResNativeThumbnailWord)}));
    if (!log.write(file, kResNativeThumbnailWord, doc.name(),
                   [&] { return writeThumbnail(file, doc, kThumbnailScrambled); }))
      return false;
    progress.step(1);
  }
  if (const CLayerMngr* layers = doc.layers(); (flags & kNativeLayers) && layers != nullptr)
    for (int32_t i = 0; i < layers->count(); ++i) {
      const CLayerData& layer = *layers->getLayer(i);
      progress.setText(formatRes(kResNativeSavingText, {layer.name}));
      if (!log.write(file, kResNativeLayerWord, layer.name, [&] { return writeLayerChunks(file, layer); }))
        return false;
      progress.step(1);
    }
  if (const CMaskMngr* masks = doc.masks(); (flags & kNativeMasks) && masks != nullptr)
    for (int32_t i = 0; i < masks->count(); ++i) {
      const CMaskData& mask = *masks->getMask(i);
      progress.setText(formatRes(kResNativeSavingText, {mask.name}));
      if (!log.write(file, kResNativeMaskWord, mask.name,
                     [&] { return writeMaskChunks(file, mask, doc.width(), doc.height()); }))
        return false;
      progress.step(1);
    }
  if (flags & kNativeEvents) {
    const CEventMngr* store = documentEventStore(doc);
    if (store != nullptr && store->committedEnd() > 0) {
      progress.setTotal(store->committedSegments(), 0);
      progress.setText(formatRes(kResNativeSavingText, {resString(kResNativeEventDataWord)}));
      const uint32_t w = uint32_t(std::max(doc.width(), 0));
      const uint32_t h = uint32_t(std::max(doc.height(), 0));
      if (!log.write(file, kResNativeEventDataWord, doc.name(),
                     [&] { return writeEventsToNative(file, *store, w, h, progress); }))
        return false;
    }
  }
  return true;
}

}  // namespace

bool writeNativeFile(const std::string& path, TPaper& doc, uint32_t flags, std::string* failure, FileResult* code) {
  flags &= kNativeSectionBits;
  std::optional<SFailedItem> failed;
  bool replaced = false;
  FileResult outside = kRcOk;  // why a save failed outside every item
  CSavedBlockCache* cache = nullptr;
  try {
    const int32_t layerCount = (flags & kNativeLayers) && doc.layers() ? doc.layers()->count() : 0;
    const int32_t maskCount = (flags & kNativeMasks) && doc.masks() ? doc.masks()->count() : 0;
    const int64_t total = int64_t{(flags & kNativeThumbnail) ? 1 : 0} + layerCount + maskCount;
    std::unique_ptr<IProgress> progress =
        showProgressDlg(total, formatRes(kResNativeSavingTitle, {resString(kResNativeImageWord), baseName(path)}),
                        formatRes(kResNativeSavingText, {resString(kResNativeImageWord)}));

    CTileBlockBufferScope buffers;  // shared by every layer and mask of the file
    // Runs of tiles whose bytes the last save packed take its blocks.
    cache = savedBlockCacheOf(doc);
    if (cache != nullptr) cache->beginSave();
    buffers.useSavedBlocks(cache);
    // Without the memory to announce them, the images are written one by one.
    (void)buffers.announceWrites(tileImagesOf(doc, flags));
    std::unique_ptr<CNativeOutputFile> file = CNativeOutputFile::create(path);
    if (file) {
      uint8_t header[kNativeHeaderBytes];
      storeNativeHeader(header, headerOf(doc, flags));
      ItemLog log(failed);
      const bool written =
          file->writeExact(header, kNativeHeaderBytes) && writeSections(*file, doc, flags, *progress, log);
      if (written) file->endWrites();
      const bool whole = written && log.land(*file);
      // Only a file whose every item and write landed takes the target's place.
      replaced = file->finish(whole);
    }
  } catch (const std::bad_alloc&) {
    replaced = false;  // the file, if made, went with its owner: the target is untouched
    outside = kRcOutOfMemory;
  } catch (...) {
    replaced = false;
    outside = kRcException;
  }
  if (cache != nullptr) cache->endSave(replaced);
  if (code != nullptr) *code = failed ? failed->code : outside;
  if (failed && failure != nullptr) {
    try {
      *failure = formatRes(kResNativeItemWriteFailed,
                           {resString(failed->wordId), failed->name, int(fileResultNumber(failed->code))});
    } catch (...) {
      failure->clear();  // the caller's message names the file all the same
    }
  }
  return replaced;
}

}  // namespace pg
