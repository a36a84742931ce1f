#include "app/file_open.h"

#include <filesystem>

#include "app/document_files.h"
#include "app/known_file.h"
#include "canvas/draw_window.h"
#include "document/doc_compose.h"
#include "document/paper.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/legacy_document.h"
#include "io/native_file_reader.h"
#include "io/picture_tiles.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/string_table.h"

namespace pg {

namespace {

// "%s\rのオープンに失敗しました!  (err=%d)": the file and the failure's number.
constexpr uint32_t kResOpenFailed = 66543;
// "%s (復元)": the stem of a copy recovered from a damaged file.
constexpr uint32_t kResRecoveredName = 69600;
// Why a document read from a damaged file is not saved over it.
constexpr uint32_t kResDamagedNotOverwritten = 69601;

}  // namespace

OpenRoute openRouteOf(FileKind kind) {
  switch (kind) {
    case FileKind::Native:
      return OpenRoute::Document;
    case FileKind::Bmp:
    case FileKind::Jpeg:
    case FileKind::Png:
    case FileKind::Psd:
      return OpenRoute::Picture;
    case FileKind::LegacyDocument:
      return OpenRoute::LegacyDocument;
    case FileKind::EventsV1:
    case FileKind::EventsV3:
    case FileKind::EventsV4:
      return OpenRoute::Recording;
    case FileKind::LegacyRecording:
      return OpenRoute::LegacyRecording;
    default:
      return OpenRoute::Unsupported;
  }
}

std::string openFailure(const std::string& path, FileResult code) {
  return formatRes(kResOpenFailed, {path, int64_t(fileResultNumber(code))}) + "\r" + fileResultReason(code);
}

std::string notRegularFileRefusal(const std::string& path) {
  return regularFileState(path) == ReadOpen::NotRegular ? openFailure(path, kRcCannotOpen) : std::string();
}

SPictureLoad loadPictureForOpen(const std::string& path, int32_t thumbnailEdge) {
  SPictureLoad load;
  int32_t dpi = 0;
  FileResult code = kRcOk;
  SPictureRead read;
  load.picture = loadImageTiles(path, dpi, code, read, thumbnailEdge, &load.thumbnail, &load.rows, &load.composite);
  if (!load.picture) {
    load.failure = formatRes(kResOpenFailed, {path, int64_t(fileResultNumber(code))}) + "\r" +
                   fileResultReason(code, read.reasonId, read.reasonArg);
    return load;
  }
  if (read.cutShort) load.warning = path + "\r" + fileResultReason(kRcShortRead);
  if (!read.warning.empty()) load.leftOut = path + "\r" + read.warning;
  if (dpi > 0) load.resolution = dpi;
  return load;
}

namespace {

// Fills the window by the route; place puts a picture into its document.
template <typename Place>
[[nodiscard]] SOpenOutcome fillWindow(TDrawWindow& window, const std::string& path, OpenRoute route, Place&& place,
                                      const std::string& pictureWarning, const std::string& leftOut = {}) {
  SOpenOutcome out;
  // What the file was before it was read: a change made while it is read
  // shows as one at the next save.
  const SKnownFile known = knowFileBeforeRead(path);
  switch (route) {
    case OpenRoute::Document: {
      SNativeOpenReport report;
      const FileResult rc = window.openNativeDocument(path, &report);
      out.ok = rc == kRcOk;
      out.damaged = out.ok && report.damaged;
      if (!report.warning.empty())
        out.warnings.push_back(out.damaged ? report.warning + "\r" + resString(kResDamagedNotOverwritten)
                                           : report.warning);
      if (!out.ok) out.warnings.push_back(openFailure(path, rc));
      break;
    }
    case OpenRoute::Picture:
      out.ok = place(window.paper());
      // A document made for the picture held its composite for it: it is
      // composed now, once.
      if (window.paper().heldComposition().on) CDocCompose(window.paper()).holdComposition(false);
      // A picture read with part of its data missing lacks what the warning
      // names: it is not that file any more than a damaged document is.
      out.damaged = out.ok && !pictureWarning.empty();
      if (out.damaged) out.warnings.push_back(pictureWarning + "\r" + resString(kResDamagedNotOverwritten));
      // A whole file with parts this reader does not draw is no damaged
      // one: it keeps its name as any foreign picture does (saved under a
      // name the user gives), and the user is told what was left out.
      if (out.ok && !leftOut.empty()) out.warnings.push_back(leftOut);
      if (!out.ok) out.warnings.push_back(openFailure(path, kRcOutOfMemory));
      break;
    case OpenRoute::LegacyDocument: {
      const SLegacyImportResult r = window.openLegacyDocument(path);
      // A broken file still gave what it could: the window keeps it.
      out.ok = r.status == LegacyImport::Layers || r.status == LegacyImport::Broken;
      // A file that stores no layers fails as an open, with the reason.
      if (r.status == LegacyImport::NoLayers)
        out.warnings.push_back(formatRes(kResOpenFailed, {path, int64_t(1)}) + "\r" + r.message);
      else if (!r.message.empty())
        out.warnings.push_back(r.message);
      if (!out.ok && r.message.empty()) out.warnings.push_back(formatRes(kResOpenFailed, {path, int64_t(1)}));
      if (out.ok && r.eventsIgnored) out.warnings.push_back(resString(kResLegacyEventsIgnored));
      break;
    }
    case OpenRoute::Recording:
    case OpenRoute::LegacyRecording:
    case OpenRoute::Unsupported:
      break;
  }
  if (!out.ok) return out;
  // Version 1.1 files are never written back: their window keeps no path.
  // A damaged file is kept from a save that would lose what was not read.
  const bool keepsFile = route != OpenRoute::LegacyDocument && !out.damaged;
  window.setFileName(keepsFile ? path : std::string());
  window.paper().setName(out.damaged ? recoveredCopyName(path) : path);
  if (keepsFile)
    window.setKnownStamp(known.stamp, known.content);
  else
    window.setKnownStamp(SFileStamp{});
  return out;
}

}  // namespace

SOpenOutcome fillWindowFromFile(TDrawWindow& window, const std::string& path, OpenRoute route, TMTC* picture,
                                const std::string& pictureWarning) {
  return fillWindow(
      window, path, route, [picture](TPaper& doc) { return picture != nullptr && takePictureIntoDocument(doc, *picture); },
      pictureWarning);
}

SOpenOutcome fillWindowFromFile(TDrawWindow& window, const std::string& path, OpenRoute route,
                                std::unique_ptr<CBlockVMTC>& picture, const std::string& pictureWarning) {
  return fillWindow(
      window, path, route, [&picture](TPaper& doc) { return takeTilesIntoDocument(doc, picture); }, pictureWarning);
}

SOpenOutcome fillWindowFromFile(TDrawWindow& window, const std::string& path, SPictureLoad& load) {
  return fillWindow(
      window, path, OpenRoute::Picture,
      [&load](TPaper& doc) {
        return takeTilesIntoDocument(doc, load.picture, load.thumbnail.get(), load.rows, std::move(load.composite));
      },
      load.warning, load.leftOut);
}

std::string recoveredCopyName(const std::string& path) {
  const std::filesystem::path p(path);
  std::filesystem::path copy = p.parent_path() / formatRes(kResRecoveredName, {p.stem().string()});
  copy += p.extension();
  return copy.string();
}

}  // namespace pg
