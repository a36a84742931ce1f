#include "io/native_file_reader.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>

#include "core/blend_modes.h"
#include "core/chunk_head.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/read_composition.h"
#include "io/file_result_text.h"
#include "io/native_header.h"
#include "io/native_layer_chunk.h"
#include "io/native_mask_chunk.h"
#include "io/native_tile_blocks.h"
#include "io/thumbnail_chunk.h"
#include "io/thumbnail_document.h"
#include "platform/debug_output.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "record/event_file.h"

namespace pg {

namespace {

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

[[nodiscard]] bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// A tag as four characters for a message; bytes that are no printable ASCII
// show as "?".
std::string tagText(uint32_t tag) {
  std::string s(4, '?');
  for (int i = 0; i < 4; ++i) {
    const char c = char(tag >> (8 * i));
    if (c >= 0x20 && c < 0x7F) s[size_t(i)] = c;
  }
  return s;
}

// The chunks of one file that could not be read. A file may hold any number
// of them, so each kind is reported once, after the loop, with the first
// failure's code; the rest go to the debug output.
class ChunkFailures {
 public:
  void item(uint32_t wordId, FileResult code) {
    if (items_++ == 0) {
      itemWord_ = wordId;
      itemCode_ = code;
    }
  }
  void events(FileResult code) {
    if (events_++ == 0) eventCode_ = code;
  }
  void unknown(uint32_t tag) {
    ++unknown_;
    lastUnknown_ = tag;
  }
  void report(SNativeReadNotes& notes) const {
    if (items_ > 0) {
      notes.lines.push_back(formatRes(kResNativeItemReadFailed, {resString(itemWord_), int(fileResultNumber(itemCode_))}));
      if (notes.cause == kRcOk) notes.cause = itemCode_;
    }
    if (items_ > 1) debugOutput("native file: " + std::to_string(items_) + " layer or mask chunks could not be read");
    if (events_ > 0)
      notes.lines.push_back(resString(eventCode_ == kRcBadEventBlock ? kResNativeBadEventBlock : kResNativeEventsDropped));
    if (unknown_ > 0) notes.lines.push_back(formatRes(kResNativeUnknownChunks, {unknown_, tagText(lastUnknown_)}));
  }

 private:
  int32_t items_ = 0;
  uint32_t itemWord_ = 0;
  FileResult itemCode_ = kRcOk;
  int32_t events_ = 0;
  FileResult eventCode_ = kRcOk;
  int32_t unknown_ = 0;
  uint32_t lastUnknown_ = 0;
};

// The events chunk at start: read into the document's recording. A
// recording that cannot be read is discarded (the caller reports it), and the
// document records afresh from here on.
[[nodiscard]] FileResult readEventChunk(CStream& stream, int64_t start, TPaper* doc, IProgress& progress) {
  progress.setText(formatRes(kResNativeLoadingText, {resString(kResNativeEventDataWord)}));
  if (stream.seek(start, SeekOrigin::Begin) != start) return kRcSeekFailed;
  const FileResult code = readEventsFromNative(stream, doc ? documentEventStore(*doc) : nullptr, progress);
  if (code == kRcOk) return code;
  if (doc != nullptr && doc->events() != nullptr) {
    doc->events()->clear();
    // The read's own failure is what the caller reports; a store that cannot
    // start again only means the document goes on unrecorded.
    (void)doc->events()->startRecording(doc->eventStreamSize());
  }
  return code;
}

// The lists a file is read into before they take the document's place.
struct Staged {
  std::unique_ptr<CLayerMngr> layers;
  std::unique_ptr<CMaskMngr> masks;
};

// The lists fit their thumbnails to the edges of the document's tool window.
Staged makeStaged(int32_t w, int32_t h, const CToolWindowLink& thumbs) {
  Staged s;
  s.layers = std::make_unique<CLayerMngr>(24);
  s.layers->setDocumentSize(w, h);
  s.layers->setThumbSource(&thumbs);
  s.masks = std::make_unique<CMaskMngr>(16);
  s.masks->setDocumentSize(w, h);
  s.masks->setThumbSource(&thumbs);
  // The list starts as empty as the file's masks find it.
  s.masks->clear();
  s.masks->setNameCounter(0);
  return s;
}

// A document's composite follows its declared size, whatever its layers
// hold: 400 MB for 10,000 x 10,000 pixels. Layers may all be smaller than the
// document, so a layer cannot be asked to span it; but every file this
// program writes carries every layer its header announces, at least one, each
// with all its tiles. A large size whose announced layers were not all read
// whole (a bare header, a header with masks or a recording alone, a file cut
// short) is refused before the document takes it, unless a layer that was
// read spans the document, as every layer this program makes does: a large
// document cut short then opens with what it held. A small damaged file
// that still gave anything opens.
constexpr int64_t kBareHeaderArea = int64_t{2048} * 2048;

[[nodiscard]] bool nothingBacksSize(const Staged& s, const SNativeHeader& h) {
  if (int64_t{h.width} * h.height <= kBareHeaderArea) return false;
  const int64_t announced = (h.flags & kNativeLayers) ? int64_t{h.layerCount} : 0;
  const int32_t read = s.layers->count();
  if (read == 0) return true;
  if (read >= announced) return false;
  for (int32_t i = 0; i < read; ++i) {
    const CLayerData* layer = s.layers->getLayer(i);
    if (layer != nullptr && layer->hasImage() && int64_t{layer->imageWidth()} >= h.width &&
        int64_t{layer->imageHeight()} >= h.height)
      return false;
  }
  return true;
}

// The same rule asked of the chunks' heads and the layer records alone,
// before any layer is staged: a large size is kept only when the file holds
// a layer record (within the file, one the reader makes a layer of) whose
// image spans the document, or as many as the header announces. Reading the
// layers could still fail, which nothingBacksSize tells afterwards; a file
// that holds no such layer is refused here, however many small layers it
// carries, without their memory and time.
[[nodiscard]] bool chunksMayBackSize(const CStream& stream, const SNativeHeader& h) {
  if (int64_t{h.width} * h.height <= kBareHeaderArea) return true;
  const int64_t wanted = std::max<int64_t>((h.flags & kNativeLayers) ? int64_t{h.layerCount} : 0, 1);
  const int64_t end = stream.size();
  int64_t layers = 0;
  for (int64_t at = stream.position(); at >= 0 && end - at >= int64_t{kChunkHeadBytes};) {
    uint8_t record[kLayerRecordBytes];
    if (!stream.readAt(at, record, kChunkHeadBytes)) break;
    const SChunkHead head = parseChunkHead(record);
    const int64_t next = at + int64_t{kChunkHeadBytes} + int64_t{head.size};
    if (next > end) break;
    int32_t width = 0, height = 0;
    if (head.tag == kTagLayer && head.size >= kLayerRecordRest && stream.readAt(at, record, kLayerRecordBytes) &&
        layerRecordImage(record, width, height)) {
      if (int64_t{width} >= h.width && int64_t{height} >= h.height) return true;
      if (++layers >= wanted) return true;
    }
    at = next;
  }
  return false;
}

// A file that holds fewer items than its header announces lost some (a
// save cut short, a damaged copy): the document opens with what is there,
// and the user hears how many are missing. Where the chunks that could not
// be read account for all of them, their report says enough. A recording
// announced and absent matters most: a save would write the document with
// a recording that no longer replays to it.
void noteMissingItems(const Staged& s, const SNativeHeader& h, SNativeReadNotes& notes) {
  const auto missing = [&](uint32_t flag, int32_t announced, int32_t read, int32_t failed, uint32_t wordId) {
    const int32_t lost = announced - read;
    if ((h.flags & flag) != 0 && lost > failed)
      notes.lines.push_back(formatRes(kResNativeItemsMissing, {lost, resString(wordId)}));
  };
  missing(kNativeLayers, h.layerCount, s.layers->count(), notes.layersFailed, kResNativeLayerWord);
  missing(kNativeMasks, h.maskCount, s.masks->count(), notes.masksFailed, kResNativeMaskWord);
  missing(kNativeThumbnail, 1, std::min(notes.thumbnails, 1), 0, kResNativeThumbnailWord);
  missing(kNativeEvents, 1, std::min(notes.eventChunks, 1), 0, kResNativeEventDataWord);
}

// What the header says of the lists once every chunk was read: counters, a
// default layer and an empty mask where none could be read. Answers whether
// masks were read.
[[nodiscard]] bool finishStaged(Staged& s, const SNativeHeader& h) {
  if (h.flags & kNativeLayerCounter) s.layers->setNameCounter(h.layerNameCounter);
  if (h.flags & kNativeMaskCounter) s.masks->setNameCounter(h.maskNameCounter);
  // Link levels stay as written (each within 0..kMaxLinkLevel, which the
  // layer record's reader already holds): the layer list can hold a linked
  // layer at the bottom, or one two levels deeper than the layer under it,
  // after a single layer was dragged out of its group, and a file must give
  // back the document it saved. Group walks take any levels.
  (void)s.layers->refreshLinkBuffer();  // an empty buffer is refilled by its next reader
  if (s.layers->count() == 0) {
    const int32_t at = s.layers->insertLayer(0, int32_t(h.width), int32_t(h.height), lbmNormal, false, 255, true);
    if (CLayerData* layer = s.layers->getLayer(at)) (void)layer->updateThumbnail();  // a thumbnail that fails stays stale
  }
  const int32_t layer = (h.flags & kNativeLayers) ? std::min<int32_t>(h.currentLayer, s.layers->lastIndex()) : 0;
  s.layers->setCurrent(layer);
  if (s.masks->count() == 0) {
    s.masks->setCurrent(0);
    (void)s.masks->setDefaultName(0, 1);  // a list without masks answers false: nothing to name
    return false;
  }
  s.masks->setCurrent((h.flags & kNativeMasks) ? std::min<int32_t>(h.currentMask, s.masks->count() - 1) : 0);
  return true;
}

// The read lists take the document's place, and the document is set up as
// the header describes it. False when the document could not take the size
// (memory): its lists are then left as they were.
[[nodiscard]] bool install(TPaper& doc, Staged& s, const SNativeHeader& h, bool masksRead, NativeCompose compose) {
  doc.setResolution(h.resolution);
  doc.setBackgroundFlags((h.flags & kNativeCanvasColorOff) == 0, (h.flags & kNativeBgPattern) != 0);
  if (!doc.setSize(nullptr, int32_t(h.width), int32_t(h.height))) return false;
  doc.setPaperColorValue(PaperColor::fromPixel(h.paperColor));
  // Both staged lists exist (makeStaged): the exchanges cannot fail.
  (void)doc.undoExchangeLayerList(s.layers);
  (void)doc.undoExchangeMaskList(s.masks);  // as above

  if (masksRead) {
    (void)doc.masks()->traceAnts({doc.width(), doc.height()}, -1);  // the outline only shows the selection
    doc.undoSetSelectionFlags((h.flags & kNativeSelectionEnabled) != 0, (h.flags & kNativeAntsShown) != 0);
  } else {
    doc.undoSetSelectionFlags(false, false);
  }
  if (TFlowImage* flow = doc.flowImage()) doc.refreshFlowImage(*flow, doc.layers()->current(), true);
  // A reset point that cannot be written stops the recording in the event
  // store; the opened document is whole either way.
  if (IDocRecorder* recorder = doc.events()) (void)recorder->recordResetPoint();
  doc.markReady();
  if (compose == NativeCompose::Now) {
    CDocCompose(doc).composeOpened(true);
    CDocCompose(doc).invalidate();
  }
  return true;
}

}  // namespace

namespace {

// The chunk loop of readNativeChunks; with later, the layers' packed tiles
// are only walked, for later's run().
[[nodiscard]] FileResult readChunks(CStream& stream, const SNativeReadTarget& target, IProgress& progress,
                                    SNativeReadNotes& notes, CTileUnpacking* later) {
  FileResult last = kRcOk;
  ChunkFailures failures;
  while (stream.position() < stream.size()) {
    const int64_t start = stream.position();
    SChunkHead head;
    if (readChunkHead(stream, head) != kRcOk) {
      last = kRcShortRead;
      break;
    }
    FileResult code;
    switch (head.tag) {
      case kTagLayer:
        code = target.layers ? readLayerChunk(stream, *target.layers, head.size, progress, later) : kRcLayerCreate;
        if (code != kRcOk) {
          failures.item(kResNativeLayerWord, code);
          ++notes.layersFailed;
        }
        break;
      case kTagMask:
        code = readMaskChunk(stream, target.masks, head.size, progress);
        if (code != kRcOk) {
          failures.item(kResNativeMaskWord, code);
          ++notes.masksFailed;
        }
        break;
      case kTagEventsPacked:
      case kTagEventsRaw:
        ++notes.eventChunks;
        code = readEventChunk(stream, start, target.eventDocument, progress);
        if (code != kRcOk) failures.events(code);
        break;
      case kTagEventBlock:
      case kTagMaskTiles:
      case kTagLayerTiles:
        code = kRcSkipped;
        break;
      case kTagThumbnail:
        ++notes.thumbnails;
        code = kRcThumbSkipped;
        break;
      default:
        code = kRcWrongTag;
        failures.unknown(head.tag);
        break;
    }
    last = code;
    if (code == kRcOk) ++notes.itemsRead;
    if (code != kRcOk) {
      const int64_t next = start + kChunkHeadBytes + int64_t{head.size};
      if (next > stream.size()) {
        last = kRcChunkPastEnd;
        break;
      }
      if (stream.seek(next, SeekOrigin::Begin) != next) {
        last = kRcSeekFailed;
        break;
      }
    }
  }
  failures.report(notes);
  return last;
}

std::vector<CTileUnpacking::SFollowedImage> followedImages(const CReadComposition& composing) {
  std::vector<CTileUnpacking::SFollowedImage> list;
  for (const CReadComposition::SImage& i : composing.images()) list.push_back({i.image, i.top});
  return list;
}

// Reads the chunks as readNativeChunks does, every layer's packed tiles
// unpacked in one go on every core after the loop, each thread reading the
// bytes of the blocks it unpacks. Should any packed data turn out broken (a
// damaged file), what the loop read is given up and the chunks are read
// again one layer at a time, so that such a file gives what it always gave:
// the failing layer left out at once, and the loop's further course and
// notes as they follow from that.
[[nodiscard]] FileResult readChunksAtOnce(CStream& stream, Staged& staged, const SNativeHeader& h, TPaper& doc,
                                          IProgress& progress, SNativeReadNotes& notes) {
  const int64_t start = stream.position();
  {
    CTileUnpacking tiles;
    const SNativeReadTarget target{staged.layers.get(), staged.masks.get(), &doc};
    const FileResult loop = readChunks(stream, target, progress, notes, &tiles);
    // The composite follows the unpacking band by band, each band composed
    // over tiles just unpacked; the window's composition afterwards makes
    // only what is left (CDocCompose::composeOpened). The background is
    // the file's, as install sets it.
    doc.setBackgroundFlags((h.flags & kNativeCanvasColorOff) == 0, (h.flags & kNativeBgPattern) != 0);
    doc.setPaperColorValue(PaperColor::fromPixel(h.paperColor));
    CReadComposition composing(doc, *staged.layers, int32_t(h.width), int32_t(h.height));
    if (composing.wanted()) {
      tiles.follow({composing.bandRows(), composing.height(), followedImages(composing),
                    [&composing](int32_t band) { composing.composeBand(band); }});
      if (!composing.prepare(tiles.followedBands())) tiles.follow({});
    }
    const FileResult unpacked = tiles.run(stream);
    composing.finish(unpacked == kRcOk);
    if (unpacked == kRcOk) return loop;
  }
  staged = makeStaged(int32_t(h.width), int32_t(h.height), doc.services().toolWindowLink());
  notes = SNativeReadNotes{};
  if (stream.seek(start, SeekOrigin::Begin) != start) return kRcSeekFailed;
  const SNativeReadTarget target{staged.layers.get(), staged.masks.get(), &doc};
  return readChunks(stream, target, progress, notes, nullptr);
}

}  // namespace

FileResult readNativeChunks(CStream& stream, const SNativeReadTarget& target, IProgress& progress,
                            SNativeReadNotes& notes) {
  return readChunks(stream, target, progress, notes, nullptr);
}

FileResult readNativeStream(CStream& stream, TPaper& doc, const std::string& name, NativeCompose compose,
                            SNativeOpenReport* report) {
  try {
    uint8_t bytes[kNativeHeaderBytes];
    if (!stream.readExact(bytes, kNativeHeaderBytes)) return kRcShortRead;
    if (const FileResult code = checkNativeHeader(bytes); code != kRcOk) return code;
    const SNativeHeader h = parseNativeHeader(bytes);
    // Refused as data the file lacks (its size is within the limit).
    if (!chunksMayBackSize(stream, h)) return kRcShortRead;

    const int64_t total =
        int64_t{(h.flags & kNativeLayers) ? h.layerCount : 0} + int64_t{(h.flags & kNativeMasks) ? h.maskCount : 0};
    std::unique_ptr<IProgress> progress =
        showProgressDlg(total, formatRes(kResNativeLoadingTitle, {resString(kResNativeImageWord), baseName(name)}),
                        formatRes(kResNativeLoadingText, {resString(kResNativeImageWord)}));

    Staged staged = makeStaged(int32_t(h.width), int32_t(h.height), doc.services().toolWindowLink());
    SNativeReadNotes notes;
    const FileResult loop = readChunksAtOnce(stream, staged, h, doc, *progress, notes);
    noteMissingItems(staged, h, notes);
    if (loop != kRcOk) {
      notes.lines.push_back(formatRes(kResNativeReadError, {int(loop)}));
      notes.cause = loop;
    }
    progress.reset();  // the loading window closes before any message about the file
    // Whatever went wrong in one file is told in one message that names it
    // and ends with what the failure means.
    std::string text;
    if (!notes.lines.empty()) {
      text = name;
      for (const std::string& line : notes.lines) text += "\r" + line;
      if (notes.cause != kRcOk) text += "\r" + fileResultReason(notes.cause);
    }
    if (report != nullptr) {
      report->damaged = !notes.lines.empty();
      report->warning = text;
    } else if (!text.empty()) {
      showWarning(text);
    }
    if (nothingBacksSize(staged, h)) return kRcShortRead;
    const bool masksRead = finishStaged(staged, h);
    if (!install(doc, staged, h, masksRead, compose)) return kRcOutOfMemory;
    return kRcOk;
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  } catch (...) {
    return kRcException;
  }
}

FileResult readNativeFile(const std::string& path, TPaper& doc, NativeCompose compose, SNativeOpenReport* report) {
  if (!fileExists(path)) return kRcFileMissing;
  std::unique_ptr<CFileStream> file = CFileStream::open(path, CFileStream::Mode::Read);
  if (!file) return kRcCannotOpen;
  return readNativeStream(*file, doc, path, compose, report);
}

FileResult readNativeRecording(const std::string& path, CEventMngr& store) {
  if (!fileExists(path)) return kRcFileMissing;
  std::unique_ptr<CFileStream> file = CFileStream::open(path, CFileStream::Mode::Read);
  if (!file) return kRcCannotOpen;
  return readNativeRecordingStream(*file, store);
}

FileResult readNativeRecordingStream(CStream& stream, CEventMngr& store) {
  try {
    uint8_t bytes[kNativeHeaderBytes];
    if (!stream.readExact(bytes, kNativeHeaderBytes)) return kRcShortRead;
    if (const FileResult code = checkNativeHeader(bytes); code != kRcOk) return code;
    // As the document reader does, each events chunk replaces what an earlier
    // one gave; the answer is the last one's.
    FileResult events = kRcNoEvents;
    while (stream.position() < stream.size()) {
      const int64_t start = stream.position();
      SChunkHead head;
      if (readChunkHead(stream, head) != kRcOk) return kRcShortRead;
      if (head.tag == kTagEventsPacked || head.tag == kTagEventsRaw) {
        if (stream.seek(start, SeekOrigin::Begin) != start) return kRcSeekFailed;
        events = readEventsFromNative(stream, &store, nullProgress());
        if (events == kRcOk) continue;
      }
      const int64_t next = start + kChunkHeadBytes + int64_t{head.size};
      if (next > stream.size()) return kRcChunkPastEnd;
      if (stream.seek(next, SeekOrigin::Begin) != next) return kRcSeekFailed;
    }
    return events;
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  } catch (...) {
    return kRcException;
  }
}

FileResult readNativeThumbnail(const std::string& path, TMTC& picture, uint32_t& width, uint32_t& height) {
  if (!fileExists(path)) return kRcFileMissing;
  std::unique_ptr<CFileStream> file = CFileStream::open(path, CFileStream::Mode::Read);
  if (!file) return kRcCannotOpen;
  uint8_t bytes[kNativeHeaderBytes];
  if (!file->readExact(bytes, kNativeHeaderBytes)) return kRcShortRead;
  if (const FileResult code = checkNativeHeader(bytes); code != kRcOk) return code;
  const SNativeHeader h = parseNativeHeader(bytes);
  width = h.width;
  height = h.height;
  return findThumbnail(*file, picture);
}

}  // namespace pg
