#include "io/clipboard_image.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/bmp_file.h"
#include "core/chunk_head.h"
#include "core/streams.h"
#include "document/layer_data.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/native_layer_chunk.h"
#include "io/picture_tiles.h"
#include "platform/message_service.h"
#include "platform/clipboard.h"
#include "platform/string_table.h"

namespace pg {
namespace {

std::string& clipFilePath() {
  static std::string path;
  return path;
}

void removeClipFile() {
  if (clipFilePath().empty()) return;
  std::error_code ec;
  std::filesystem::remove(clipFilePath(), ec);
}

IClipboardDecodeRunner*& decodeRunner() {
  static IClipboardDecodeRunner* runner = nullptr;
  return runner;
}

// Runs the work where the installed runner puts it, its progress window
// saying textId; false when the user stopped it.
[[nodiscard]] bool runDecode(const std::function<void(const ClipRowQuestion&)>& work,
                             uint32_t textId = kResClipDecoding) {
  if (decodeRunner() != nullptr) return decodeRunner()->run(work, textId);
  work(ClipRowQuestion{});
  return true;
}

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The rectangle as a plane of its own.
[[nodiscard]] std::unique_ptr<TMTC> cutOut(const TMTC& plane, SRectXYWH rect, bool opaque) {
  TRect r = xywhToRect(rect);
  if (!isPlaneReady(&plane) || !plane.clipRect(r) || r.Right <= r.Left || r.Bottom <= r.Top) return nullptr;
  auto part = std::make_unique<TMTC>(r.Right - r.Left, r.Bottom - r.Top);
  if (!isPlaneReady(part.get())) return nullptr;
  for (int32_t y = 0; y < part->Height; ++y) {
    std::memcpy(part->pixelAt(0, y), plane.pixelAt(r.Left, r.Top + y), 4 * static_cast<size_t>(part->Width));
    if (opaque)
      for (int32_t x = 0; x < part->Width; ++x) *part->pixelAt(x, y) |= 0xFF000000u;
  }
  return part;
}

// Writes the clipboard file: a 32-bit BMP of the rectangle r (inside the
// plane) of plane, alpha made 255 when opaque. Written a row at a time from
// the plane itself: a picture of the largest size makes nothing of its own
// size on the way. Each row asks ask (when given) whether to go on. A file
// not written whole is removed.
[[nodiscard]] bool writeClipFile(const TMTC& plane, const TRect& r, bool opaque, const ClipRowQuestion& ask) {
  const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
  SBmpInfoHeader info;
  makeBmpInfo32(info, 0, w, h);
  const int64_t rowBytes = bmpStride32(w);
  const int64_t fileSize = int64_t{kBmpFileHeaderSize} + kBmpInfoHeaderSize + rowBytes * h;
  if (fileSize > 0xFFFFFFFFll) return false;
  SBmpFileHeader head;
  head.bfOffBits = kBmpFileHeaderSize + kBmpInfoHeaderSize;
  head.bfSize = static_cast<uint32_t>(fileSize);
  uint8_t headers[kBmpFileHeaderSize + kBmpInfoHeaderSize];
  writeBmpFileHeader(head, headers);
  writeBmpInfoHeader(info, headers + kBmpFileHeaderSize);
  std::vector<uint32_t> row;
  if (opaque) row.resize(static_cast<size_t>(w));
  auto file = CFileStream::open(clipFilePath(), CFileStream::Mode::Create);
  bool ok = file && file->writeExact(headers, sizeof headers);
  for (int32_t y = r.Bottom - 1; ok && y >= r.Top; --y) {
    if (ask && !ask(r.Bottom - 1 - y, h)) ok = false;
    if (!ok) break;
    const uint32_t* src = plane.pixelAt(r.Left, y);
    if (opaque) {
      for (int32_t x = 0; x < w; ++x) row[static_cast<size_t>(x)] = src[x] | 0xFF000000u;
      src = row.data();
    }
    ok = file->writeExact(src, rowBytes);
  }
  ok = ok && file->commit();
  if (ok) return true;
  if (file) file->discard();
  removeClipFile();
  return false;
}

// The PNG of the clipboard file, made when another program asks for our
// copy: read and encoded where the runner puts the work, with the progress
// window; none when the user stopped it (the asking program then gets
// nothing) or it did not read.
[[nodiscard]] std::optional<std::vector<uint8_t>> renderClipFilePng(const std::string& file) {
  std::vector<uint8_t> png;
  const bool ran = runDecode(
      [&png, &file](const ClipRowQuestion& ask) {
        (void)guardedCode([&] {
          SPictureRead read;
          read.rowDone = ask;
          int32_t dpi = 0;
          FileResult code = kRcOk;
          std::unique_ptr<TMTC> p = loadImageFile(file, dpi, &code, &read);
          // The rows are read; the last question before the encode.
          if (!p || (ask && !ask(p->Height, p->Height))) return code;
          png = encodePng(*p, 0, true);
          return kRcOk;
        });
      },
      kResClipRendering);
  if (!ran || png.empty()) return std::nullopt;
  return png;
}

[[nodiscard]] bool putImage(const TMTC& plane, const SRectXYWH& rect, bool opaque, bool* stopped) {
  if (stopped != nullptr) *stopped = false;
  TRect r = xywhToRect(rect);
  if (!isPlaneReady(&plane) || !plane.clipRect(r) || r.Right <= r.Left || r.Bottom <= r.Top) return false;
  const int64_t dibBytes = kBmpInfoHeaderSize + bmpStride32(r.Right - r.Left) * (r.Bottom - r.Top);
  if (!clipFilePath().empty() && dibBytes >= kClipFileThreshold) {
    // Written beside the interface, with the progress window and Cancel.
    bool written = false;
    const bool ran = runDecode(
        [&](const ClipRowQuestion& ask) {
          try {
            written = writeClipFile(plane, r, opaque, ask);
          } catch (...) {
            written = false;
            removeClipFile();
          }
        },
        kResClipWriting);
    if (!ran) {
      // Stopped: nothing of this copy stays on the clipboard.
      removeClipFile();
      (void)clipboardEmpty(true);
      if (stopped != nullptr) *stopped = true;
      return false;
    }
    if (!written) return false;
    // Without the mark a paste reads the PNG made from the file.
    (void)clipboardSetHandle(clipFileFormat(), std::vector<uint8_t>{1});
    // Other programs get the PNG made from the file when they ask for it.
    const std::string file = clipFilePath();
    return clipboardAnnounceFormat(kClipPng, [file] { return renderClipFilePng(file); });
  }
  removeClipFile();
  std::shared_ptr<TMTC> part = cutOut(plane, rect, opaque);
  if (!part) return false;
  std::vector<uint8_t> png = encodePng(*part, 0, !opaque);
  return !png.empty() && clipboardSetHandle(kClipPng, std::move(png));
}

[[nodiscard]] bool clipFileMarked() {
  return !clipFilePath().empty() && clipboardHasFormat(clipFileFormat()) && std::filesystem::exists(clipFilePath());
}

}  // namespace

std::string clipLayerAttrFormat() { return privateClipboardFormat("pgLayerAttr"); }
std::string clipBoxFormat() { return privateClipboardFormat("pgClipBox"); }
std::string clipFileFormat() { return privateClipboardFormat("pgClipFile"); }

void setClipboardFile(const std::string& path) { clipFilePath() = path; }
const std::string& clipboardFile() { return clipFilePath(); }

bool putClipboardImage24(const TMTC& plane, const SRectXYWH& rect, bool* stopped) {
  return putImage(plane, rect, true, stopped);
}
bool putClipboardImage32(const TMTC& plane, const SRectXYWH& rect, bool* stopped) {
  return putImage(plane, rect, false, stopped);
}

bool putClipLayerAttr(const CLayerData& layer) {
  CMemoryStream stream;
  if (writeLayerRecord(stream, layer, kLayerClipboardFlag) != kRcOk || stream.size() <= 0) return false;
  std::vector<uint8_t> block(stream.memory(), stream.memory() + stream.size());
  return clipboardSetHandle(clipLayerAttrFormat(), std::move(block));
}

bool clipHasLayerAttr() { return clipboardHasFormat(clipLayerAttrFormat()); }

bool parseClipLayerAttr(const uint8_t* data, size_t size, SClipLayerAttr& attr, std::string& name) {
  if (data == nullptr || size < 8 + kLayerRecordRest || std::memcmp(data, "KLYR", 4) != 0) return false;
  const uint32_t declared = le32(data + 4);
  if (declared < kLayerRecordRest || declared > size - 8) return false;
  attr = SClipLayerAttr::fromBytes(data + 8);
  const auto* begin = reinterpret_cast<const char*>(data + 8 + kLayerRecordRest);
  const size_t room = declared - kLayerRecordRest;
  name.assign(begin, std::find(begin, begin + room, '\0'));
  return true;
}

bool getClipLayerAttr(SClipLayerAttr& attr, std::string& name) {
  return clipboardReadFormat(clipLayerAttrFormat(), [&](const uint8_t* data, size_t size) {
    return parseClipLayerAttr(data, size, attr, name);
  });
}

bool putClipBox(const SRectXYWH& box) {
  std::vector<uint8_t> bytes;
  for (int32_t v : {box.X, box.Y, box.Width, box.Height}) put32(bytes, static_cast<uint32_t>(v));
  return clipboardSetHandle(clipBoxFormat(), std::move(bytes));
}

bool getClipBox(SRectXYWH& box) {
  return clipboardReadFormat(clipBoxFormat(), [&box](const uint8_t* data, size_t size) {
    if (size < 16) return false;
    box = SRectXYWH{static_cast<int32_t>(le32(data)), static_cast<int32_t>(le32(data + 4)),
                    static_cast<int32_t>(le32(data + 8)), static_cast<int32_t>(le32(data + 12))};
    return true;
  });
}

namespace {

using Decoder = FileResult (*)(const uint8_t*, size_t, TMTC&, int32_t&, SPictureRead*);
struct SClipKind {
  const char* format;
  Decoder decode;
};
// In the order a paste prefers them: the files other programs offer, read by
// the readers File > Open uses (lossless first), and the toolkit's own
// picture last, only where no file is offered: the toolkit decodes a JPEG
// without turning it as its EXIF orientation says.
constexpr SClipKind kClipKinds[] = {
    {kClipPng, decodePng}, {kClipBmp, decodeBmp}, {kClipJpeg, decodeJpeg}, {kClipToolkitImage, decodeBmp}};

// A 32-bit BMP another program put on the clipboard carries no alpha it
// means (a copy made here travels with its layer record): it is pasted opaque.
bool opaqueBmp(const char* format, const uint8_t* data, size_t size, bool withLayerRecord) {
  return std::strcmp(format, kClipBmp) == 0 && size >= 30 && data[28] == 32 && data[29] == 0 && !withLayerRecord;
}

}  // namespace

bool canPasteImage() {
  if (clipFileMarked()) return true;
  // Only named, not fetched: the command is asked about whenever the program
  // is idle, and a large picture of another program takes long to arrive.
  for (const SClipKind& kind : kClipKinds)
    if (clipboardOffersFormat(kind.format)) return true;
  return false;
}

namespace {

// One decode of clipboard bytes (off the interface thread under a runner):
// the code, and the plane when it read; exceptions become codes.
struct SClipDecode {
  FileResult rc = kRcNothing;
  std::unique_ptr<TMTC> picture;
  SPictureRead read;
};

void decodeInto(SClipDecode& d, Decoder decode, const uint8_t* data, size_t size, bool opaque, const ClipRowQuestion& ask) {
  d.read.rowDone = ask;
  d.rc = guardedCode([&] {
    auto p = std::make_unique<TMTC>();
    int32_t dpi = 0;
    const FileResult rc = decode(data, size, *p, dpi, &d.read);
    if (rc != kRcOk) return rc;
    if (opaque)
      for (int32_t y = 0; y < p->Height; ++y)
        for (int32_t x = 0; x < p->Width; ++x) *p->pixelAt(x, y) |= 0xFF000000u;
    d.picture = std::move(p);
    return kRcOk;
  });
}

// What the user is told of a picture that was read: that it was cut, and
// from what size (empty when it is whole).
std::string cutNotice(const SClipDecode& d, int64_t width, int64_t height) {
  if (d.read.cutFromWidth <= 0 && d.read.cutFromHeight <= 0) return {};
  return formatRes(kResClipCut, {d.read.cutFromWidth, d.read.cutFromHeight, width, height});
}

// One kind fetched from its owner and decoded, both beside the interface.
struct SClipFetched {
  SelectionFetchResult fetch = SelectionFetchResult::kNone;
  bool stopped = false;
  SClipDecode decoded;
  // The picture moved into tiles, when asked for (the plane is then gone).
  std::unique_ptr<CBlockVMTC> tiles;
};

// The progress bar's first half follows the bytes as they come (when the
// owner said how many), its second the rows as they are made.
SClipFetched fetchAndDecode(const SClipKind& kind, const ClipboardFetch& fetch, bool withLayerRecord,
                            bool intoTiles) {
  SClipFetched f;
  const bool ran = runDecode([&](const ClipRowQuestion& ask) {
    SSelectionFetch got = fetch([&ask](uint64_t received, uint64_t expected) {
      if (!ask) return true;
      if (expected == 0) return ask(0, 0);
      const uint64_t done = std::min(received, expected);
      return ask(static_cast<int64_t>(done), static_cast<int64_t>(2 * expected));
    });
    f.fetch = got.result;
    if (got.result != SelectionFetchResult::kGot) return;
    const bool opaque = opaqueBmp(kind.format, got.bytes.data(), got.bytes.size(), withLayerRecord);
    const ClipRowQuestion half = [&ask](int64_t rows, int64_t of) {
      if (!ask) return true;
      if (of <= 0) return ask(0, 0);
      return ask(of + std::min(rows, of), 2 * of);
    };
    decodeInto(f.decoded, kind.decode, got.bytes.data(), got.bytes.size(), opaque, half);
    std::vector<uint8_t>().swap(got.bytes);
    // The tiles a paste takes are made here too, not on the interface thread.
    if (intoTiles && f.decoded.rc == kRcOk && f.decoded.picture) {
      try {
        f.tiles = tilesFromPlane(*f.decoded.picture);
      } catch (const std::bad_alloc&) {
        f.tiles.reset();
      }
      if (!f.tiles) f.decoded.rc = kRcOutOfMemory;
    }
  });
  f.stopped = !ran || f.fetch == SelectionFetchResult::kStopped;
  return f;
}

// Why a kind that was offered gave no picture; empty when it had nothing.
std::string fetchRefusal(const SClipKind& kind, const SClipFetched& f) {
  switch (f.fetch) {
    case SelectionFetchResult::kGot:
      return f.decoded.rc == kRcTooLarge ? resString(kResReasonClipTooLarge)
                                         : fileResultReason(f.decoded.rc, f.decoded.read.reasonId, f.decoded.read.reasonArg);
    case SelectionFetchResult::kTooLarge:
      return formatRes(kResClipFetchTooLarge, {static_cast<int64_t>(kClipFetchLimit >> 20)});
    case SelectionFetchResult::kOutOfMemory:
      return fileResultReason(kRcOutOfMemory);
    case SelectionFetchResult::kSilent:
    case SelectionFetchResult::kBroken:
      return formatRes(kResClipNoData, {std::string(kind.format)});
    default:
      return {};
  }
}

}  // namespace

IClipboardDecodeRunner* setClipboardDecodeRunner(IClipboardDecodeRunner* runner) {
  return std::exchange(decodeRunner(), runner);
}

namespace {

// The clipboard's picture as a plane, or (intoTiles, where it is made beside
// the interface) already in tiles.
struct SClipPicture {
  std::unique_ptr<TMTC> plane;
  std::unique_ptr<CBlockVMTC> tiles;
};

SClipPicture clipboardPicture(bool intoTiles, std::string* refusal, bool* stopped, std::string* notice) {
  SClipPicture out;
  if (refusal != nullptr) refusal->clear();
  if (stopped != nullptr) *stopped = false;
  if (notice != nullptr) notice->clear();
  try {
    if (clipFileMarked()) {
      // Our own file keeps the copied layer's alpha, however much of it is zero.
      SClipDecode d;
      d.read.bmpAlphaAsStored = true;
      const std::string path = clipFilePath();
      const bool ran = runDecode([&d, &path](const ClipRowQuestion& ask) {
        std::vector<uint8_t> bytes;
        if (readWholeFile(path, bytes) == kRcOk) decodeInto(d, decodeBmp, bytes.data(), bytes.size(), false, ask);
      });
      if (!ran) {
        if (stopped != nullptr) *stopped = true;
        return out;
      }
      if (d.rc == kRcOk) {
        out.plane = std::move(d.picture);
        return out;
      }
    }
    // The first kind there that reads gives the picture; otherwise the first
    // refusal says why. Each kind's data is taken here, on the clipboard's
    // thread, only when the kinds before it did not read.
    std::string firstRefusal;
    const bool withLayerRecord = clipHasLayerAttr();
    for (const SClipKind& kind : kClipKinds) {
      // Another program's data that can be fetched beside the interface is
      // fetched there, and decoded in the same run.
      ClipboardFetch fetch = clipboardOffersFormat(kind.format) ? clipboardFetcher(kind.format, kClipFetchLimit)
                                                                 : ClipboardFetch{};
      if (fetch) {
        SClipFetched f = fetchAndDecode(kind, fetch, withLayerRecord, intoTiles);
        if (f.stopped) {
          if (stopped != nullptr) *stopped = true;
          return out;
        }
        if (f.fetch != SelectionFetchResult::kNoDisplay) {
          if (f.decoded.rc == kRcOk && f.tiles) {
            if (notice != nullptr) *notice = cutNotice(f.decoded, f.tiles->width(), f.tiles->height());
            out.tiles = std::move(f.tiles);
            return out;
          }
          if (f.decoded.rc == kRcOk && f.decoded.picture) {
            if (notice != nullptr) *notice = cutNotice(f.decoded, f.decoded.picture->Width, f.decoded.picture->Height);
            out.plane = std::move(f.decoded.picture);
            return out;
          }
          if (firstRefusal.empty()) firstRefusal = fetchRefusal(kind, f);
          continue;
        }
      }
      std::vector<uint8_t> bytes;
      const bool there = clipboardReadFormat(kind.format, [&bytes](const uint8_t* data, size_t size) {
        bytes.assign(data, data + size);
        return true;
      });
      if (!there) {
        // Named but not handed over: a picture of another program too large
        // for the window system's wait, not an empty clipboard.
        if (firstRefusal.empty() && clipboardOffersFormat(kind.format))
          firstRefusal = formatRes(kResClipNoData, {std::string(kind.format)});
        continue;
      }
      SClipDecode d;
      d.read.clampToLimit = true;
      const bool opaque = opaqueBmp(kind.format, bytes.data(), bytes.size(), withLayerRecord);
      const bool ran = runDecode([&](const ClipRowQuestion& ask) {
        decodeInto(d, kind.decode, bytes.data(), bytes.size(), opaque, ask);
      });
      if (!ran) {
        if (stopped != nullptr) *stopped = true;
        return out;
      }
      if (d.rc == kRcOk) {
        if (notice != nullptr) *notice = cutNotice(d, d.picture->Width, d.picture->Height);
        out.plane = std::move(d.picture);
        return out;
      }
      if (firstRefusal.empty())
        firstRefusal = d.rc == kRcTooLarge ? resString(kResReasonClipTooLarge)
                                           : fileResultReason(d.rc, d.read.reasonId, d.read.reasonArg);
    }
    if (refusal != nullptr) *refusal = firstRefusal;
    return SClipPicture{};
  } catch (const std::bad_alloc&) {
    if (refusal != nullptr) *refusal = fileResultReason(kRcOutOfMemory);
    return SClipPicture{};
  } catch (...) {
    if (refusal != nullptr) *refusal = fileResultReason(kRcException);
    return SClipPicture{};
  }
}

}  // namespace

std::unique_ptr<TMTC> getClipboardImage(std::string* refusal, bool* stopped, std::string* notice) {
  return clipboardPicture(false, refusal, stopped, notice).plane;
}

std::unique_ptr<CBlockVMTC> getClipboardTiles(std::string* refusal, bool* stopped, std::string* notice) {
  if (stopped != nullptr) *stopped = false;
  try {
    if (clipFileMarked()) {
      // Our own file keeps the copied layer's alpha, however much of it is zero.
      std::unique_ptr<CBlockVMTC> tiles;
      const std::string path = clipFilePath();
      const bool ran = runDecode([&tiles, &path](const ClipRowQuestion& ask) {
        (void)guardedCode([&] {
          SPictureRead read;
          read.bmpAlphaAsStored = true;
          read.rowDone = ask;
          int32_t dpi = 0;
          FileResult code = kRcOk;
          tiles = loadImageTiles(path, dpi, code, read);
          return code;
        });
      });
      if (!ran) {
        if (refusal != nullptr) refusal->clear();
        if (notice != nullptr) notice->clear();
        if (stopped != nullptr) *stopped = true;
        return nullptr;
      }
      if (tiles) {
        if (refusal != nullptr) refusal->clear();
        if (notice != nullptr) notice->clear();
        return tiles;
      }
    }
    // Whatever else is there is read as a plane and taken into tiles, its
    // rows given back as they go.
    SClipPicture picture = clipboardPicture(true, refusal, stopped, notice);
    if (picture.tiles) return std::move(picture.tiles);
    if (!picture.plane) return nullptr;
    std::unique_ptr<CBlockVMTC> tiles = tilesFromPlane(*picture.plane);
    if (!tiles && refusal != nullptr) *refusal = fileResultReason(kRcOutOfMemory);
    return tiles;
  } catch (const std::bad_alloc&) {
    if (refusal != nullptr) *refusal = fileResultReason(kRcOutOfMemory);
    return nullptr;
  }
}

}  // namespace pg
