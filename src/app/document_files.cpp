#include "app/document_files.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/blend_arith.h"
#include "core/beside_task.h"
#include "core/block_image.h"
#include "core/chunk_head.h"
#include "core/limits.h"
#include "core/mem_utils.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/flow_transfer.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_thumbnail.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/picture_reader.h"
#include "app/dialog_texts.h"
#include "io/file_kinds.h"
#include "io/file_result_text.h"
#include "io/native_file_writer.h"
#include "io/native_header.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"

namespace pg {
namespace {

// Rows of the picture that go into the layer at a time: one row of tiles.
constexpr int32_t kPlaceBand = 32;

// The layer image's subcode of a document set up from a picture (an opened
// file, a scanned page, the clipboard's picture made a document): its first
// layer takes the picture. The event log names it as the picture's open,
// where a paste into a layer (subcode 0) would name it a paste.
constexpr uint8_t kPictureSetsDocumentUp = 2;

// Copies the plane into the layer image at (0, 0) a row of tiles at a time;
// each band's flat tiles turn uniform at once, so the layer never holds more
// than the picture's real content. A picture given up (usedUp) hands the
// memory of each band back as soon as the layer holds it: the two never
// both hold the whole picture.
[[nodiscard]] bool placeInLayer(TPaper& doc, int32_t index, const TMTC& picture, TMTC* usedUp) {
  CLayerData* layer = doc.getLayer(index);
  if (layer == nullptr || !layer->hasImage()) return false;
  const int32_t w = std::min(picture.Width, layer->imageWidth());
  const int32_t h = std::min(picture.Height, layer->imageHeight());
  for (int32_t y = 0; y < h; y += kPlaceBand) {
    const int32_t rows = std::min(kPlaceBand, h - y);
    if (!CFlowTransfer(doc).mergeFlowImage(index, picture, 255, SRectXYWH{0, y, w, rows}, TPoint{0, y})) return false;
    (void)layer->image->compactTileRows(y / kPlaceBand, 1);  // the count of tiles made uniform
    if (usedUp != nullptr) usedUp->releaseRows(y, rows);
  }
  return true;
}

// The composite and the thumbnails made from the layers again: pixels
// alone, read from the layers and written to the document's own planes.
// Composed now even when held for the picture (TDrawWindow::newDocument).
void drawAfterImageChange(TPaper& doc) {
  CDocCompose(doc).composeAllNow(true);
  CDocCompose(doc).updateAllThumbnails();
}

void refreshAfterImageChange(TPaper& doc, int32_t index) {
  if (TFlowImage* flow = doc.flowImage(); flow != nullptr && index == doc.currentLayerIndex())
    doc.refreshFlowImage(*flow, index, true);
  drawAfterImageChange(doc);
  CDocCompose(doc).invalidate();
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace {

// The composite is drawn whole again once the picture is in: while a picture
// held as one plane is recorded (the recording keeps a full-size copy of it)
// and moves into the layer, the composite's pages go back, so that the
// picture, its recording and the composite, all full size, are never held
// at once.
void releaseComposite(TPaper& doc) { doc.composite().releaseOwnRows(); }

[[nodiscard]] bool placePicture(TPaper& doc, const TMTC& picture, TMTC* usedUp) {
  if (!isPlaneReady(&picture) || doc.layerCount() < 1) return false;
  // A recording without the picture would replay onto an empty layer: a
  // picture that cannot be recorded fails the load. It is recorded first,
  // while the picture is whole; a load that fails after it drops the window.
  IDocEventRecorder* events = eventRecorderOf(doc.events());
  if (usedUp != nullptr) releaseComposite(doc);
  if (events != nullptr && !events->recordLayerImage(0, picture, kPictureSetsDocumentUp, doc.name(), nullptr)) return false;
  if (!placeInLayer(doc, 0, picture, usedUp)) return false;
  refreshAfterImageChange(doc, 0);
  return true;
}

}  // namespace

// A picture that memory could not hold fails the load (the caller drops the
// new window and says so); nothing is thrown past it.
bool loadPictureIntoDocument(TPaper& doc, const TMTC& picture) {
  try {
    return placePicture(doc, picture, nullptr);
  } catch (...) {
    return false;
  }
}

bool takePictureIntoDocument(TPaper& doc, TMTC& picture) {
  bool ok = false;
  try {
    ok = placePicture(doc, picture, &picture);
  } catch (...) {
    ok = false;
  }
  picture.FreeData();
  return ok;
}

bool takeTilesIntoDocument(TPaper& doc, std::unique_ptr<CBlockVMTC>& picture, const CThumbnailBoxSums* thumbnail,
                           std::shared_ptr<const CKeptPictureRows> rows, std::unique_ptr<TSharedRowTTC> composite) {
  std::unique_ptr<CBlockVMTC> tiles = std::move(picture);
  CLayerData* layer = doc.getLayer(0);
  if (!tiles || layer == nullptr || !layer->hasImage() || layer->imageWidth() != tiles->width() ||
      layer->imageHeight() != tiles->height())
    return false;
  // Recorded as a picture is (see placePicture), while the composite and
  // thumbnails are made from the layer beside it: both only read the tiles,
  // and the recording, one thread's work (a large picture's tiles are frozen
  // for it, sharing their memory: core/frozen_tiles.h; a smaller one's rows
  // kept as it was read are borrowed, else its tiles copied), would
  // otherwise keep the other cores idle as long as the rest takes. A picture
  // that cannot be recorded still fails the load. The composite keeps its pages: the
  // picture is held as tiles alone, and composing into pages given back
  // would make the system clear them again. A thumbnail gathered while the
  // picture was read is written from its sums, sparing a read of every tile.
  (void)layer->swapImage(std::move(tiles));  // the empty image goes
  if (TFlowImage* flow = doc.flowImage(); flow != nullptr && doc.currentLayerIndex() == 0)
    doc.refreshFlowImage(*flow, 0, true);
  IDocEventRecorder* events = eventRecorderOf(doc.events());
  bool recorded = true;
  {
    // The sums are of the whole image, as the only layer's thumbnail shows it.
    const bool sumsFit = thumbnail != nullptr && doc.layerCount() == 1 && layer->offsetX == 0 &&
                         layer->offsetY == 0 && layer->width == layer->imageWidth() &&
                         layer->height == layer->imageHeight();
    // Rows kept as the picture was read are its bytes: the recording borrows
    // them, with nothing to copy now.
    if (rows && (!rows->complete() || rows->width() != layer->imageWidth() || rows->height() != layer->imageHeight()))
      rows.reset();
    // An opaque picture's composite is its rows as they were kept, where
    // the document shows the layer's pixels as they are: copied, not
    // composed again from the tiles.
    std::shared_ptr<const CKeptPictureRows> kept = rows && rows->opaque() ? rows : nullptr;
    // Made of those rows as they were read, it is taken as it is.
    if (!kept) composite.reset();
    const auto draw = [&doc, layer, thumbnail, sumsFit, kept, &composite] {
      const uint32_t rowBytes = 4 * uint32_t(doc.composite().Width);  // the rows are checked to be as wide
      if (!kept || !((composite && CDocCompose(doc).composeAllNowFromOpaquePlane(*composite)) ||
                     CDocCompose(doc).composeAllNowFromOpaqueRows([&kept, rowBytes](int32_t y, uint8_t* row) {
                       return kept->read(uint64_t(y) * rowBytes, rowBytes, row);
                     })))
        CDocCompose(doc).composeAllNow(true);
      if (!sumsFit || !layer->thumbnail || !thumbnail->writeTo(*layer->thumbnail))
        CDocCompose(doc).updateAllThumbnails();
      return true;
    };
    const auto record = [&] {
      return events == nullptr || events->recordLayerImage(0, *layer->image, kPictureSetsDocumentUp, doc.name(), nullptr,
                                                           std::move(rows));
    };
    if (rows) {
      // Borrowing the rows costs the recording next to nothing: a thread
      // beside would only add its wake-up (milliseconds on a busy machine).
      (void)draw();
      recorded = record();
    } else {
      CBesideTask drawing(draw);
      recorded = record();
    }
  }
  CDocCompose(doc).invalidate();
  return recorded;
}

bool withExportComposite(TPaper& doc, const std::function<bool(const TMTC&)>& use) {
  if (doc.width() < 1 || doc.height() < 1 || !doc.composite().IsAllocated()) return false;
  // Shown on white for the picture only; nothing is recorded.
  const bool hidden = !doc.showCanvasColor();
  const PaperColor paper = doc.paperColor();
  const SRectXYWH all{0, 0, doc.width(), doc.height()};
  // The document's own settings and composite come back however the copy
  // ends, memory that ran out included.
  struct SShownAgain {
    TPaper& doc;
    bool hidden;
    PaperColor paper;
    SRectXYWH all;
    ~SShownAgain() {
      if (hidden) {
        doc.setBackgroundFlags(false, doc.showBgPattern());
        doc.setPaperColorValue(paper);
      }
      try {
        CDocCompose(doc).composeRect(all, true);
      } catch (...) {
        CDocCompose(doc).invalidate();  // shown again whole at the next paint that can be had
      }
    }
  } shownAgain{doc, hidden, paper, all};
  if (hidden) {
    doc.setBackgroundFlags(true, doc.showBgPattern());
    doc.setPaperColorValue(PaperColor{});
  }
  CDocCompose(doc).composeRect(all, false);
  // Where the layer is the picture, the plane is made for the use alone:
  // the guard's whole composition gives its rows back.
  CDocCompose(doc).keepCompositeWhole();
  // The document is put back as it shows itself by the guard above,
  // however the use ends.
  bool used = false;
  try {
    used = isPlaneReady(&doc.composite()) && use(doc.composite());
  } catch (...) {
    used = false;
  }
  return used;
}

std::unique_ptr<TMTC> exportComposite(TPaper& doc) {
  std::unique_ptr<TMTC> out;
  if (doc.pictureInLayer()) {
    // The layer is the picture as it shows (on its paper, without a grid):
    // its copy is the export, with nothing composed for it.
    const CPictureReader picture(doc);
    out = std::make_unique<TMTC>(picture.size());
    if (!isPlaneReady(out.get()) ||
        !picture.copyRect(*out, TPoint{0, 0}, SRectXYWH{0, 0, picture.size().W, picture.size().H}))
      return nullptr;
    return out;
  }
  if (!withExportComposite(doc, [&out](const TMTC& composite) {
        out = TMTC::CreateCopy(composite);
        return out && isPlaneReady(out.get());
      }))
    return nullptr;
  return out;
}

std::unique_ptr<TMTC> layerRect(const TPaper& doc, int32_t layerIndex, const SRectXYWH& docRect) {
  const CLayerData* layer = doc.getLayer(layerIndex);
  if (layer == nullptr || !layer->hasImage()) return nullptr;
  // Document to image coordinates, clipped to the image.
  TRect r{docRect.X + layer->offsetX, docRect.Y + layer->offsetY, docRect.X + layer->offsetX + docRect.Width,
          docRect.Y + layer->offsetY + docRect.Height};
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, layer->imageWidth());
  r.Bottom = std::min(r.Bottom, layer->imageHeight());
  if (r.Right <= r.Left || r.Bottom <= r.Top) return nullptr;
  auto out = std::make_unique<TMTC>(r.Right - r.Left, r.Bottom - r.Top);
  if (!isPlaneReady(out.get())) return nullptr;
  if (!layer->image->copyToPlaneRect(*out, TPoint{0, 0}, false, 255, rectToXYWH(r))) return nullptr;
  return out;
}

std::unique_ptr<TMTC> exportLayer(const TPaper& doc, int32_t layerIndex) {
  return layerRect(doc, layerIndex, SRectXYWH{0, 0, doc.width(), doc.height()});
}

bool documentKindSavable(FileKind kind) {
  return kind == FileKind::Native || kind == FileKind::Bmp || kind == FileKind::Jpeg || kind == FileKind::Png;
}

namespace {

// The message of a failed save whose allocation gave out before the writer
// could say more, or whose words could not be had either: the out-of-memory
// text, which is already in memory.
SSaveOutcome outOfMemoryOutcome() noexcept {
  try {
    return {false, resString(kResNoMemory)};
  } catch (...) {
    return {false, {}};
  }
}

// A save that an exception ended: the file (or the layer) and the cause,
// else as much of it as memory allows.
SSaveOutcome thrownOutcome(const std::string* path, FileResult code) noexcept {
  try {
    const std::string head = path != nullptr ? formatRes(kResSaveFailed, {*path}) : resString(kResLayerSaveFailed);
    return {false, head + saveCauseLine(code)};
  } catch (...) {
    return outOfMemoryOutcome();
  }
}

SSaveOutcome saveDocumentUnguarded(TPaper& doc, const std::string& path, const JpegOptionsAsk& askJpeg) {
  const FileKind kind = fileKindFromExt(path);
  clearFileError();
  // The file, and the cause where the file layer or the writer named one.
  const auto failed = [&path](FileResult code) {
    return SSaveOutcome{false, formatRes(kResSaveFailed, {path}) + saveCauseLine(code)};
  };
  switch (kind) {
    case FileKind::Native: {
      uint32_t flags = kNativeLayers | kNativeThumbnail;
      if (doc.masks() != nullptr && (doc.masks()->count() > 1 || doc.masks()->currentMask() != nullptr))
        flags |= kNativeMasks;
      if (doc.events() != nullptr && doc.events()->hasEvents()) flags |= kNativeEvents;
      // One message for a failed save: the file, and the item that failed
      // when one did (a save stops at it, so there is only one).
      std::string item;
      FileResult code = kRcOk;
      // The answer's words are had before the file is replaced: a save
      // that wrote the file never answers that it failed.
      std::string done = formatRes(kResSavedAs, {path});
      if (!writeNativeFile(path, doc, flags, &item, &code)) {
        SSaveOutcome out{false, formatRes(kResSaveFailed, {path})};
        if (!item.empty()) out.message += "\r" + item;
        out.message += saveCauseLine(code);
        return out;
      }
      return {true, std::move(done)};
    }
    case FileKind::Bmp:
    case FileKind::Jpeg:
    case FileKind::Png: {
      SJpegSaveOptions options;
      if (kind == FileKind::Jpeg && (!askJpeg || !askJpeg(options))) return {false, {}};
      std::unique_ptr<TMTC> picture = exportComposite(doc);
      if (!picture) return failed(kRcOutOfMemory);
      FileResult code = kRcOk;
      // The answer's words first, as above.
      std::string done = kind == FileKind::Bmp    ? resString(kResSavedBitmap)
                         : kind == FileKind::Jpeg ? resString(kResSavedJpeg)
                                                  : formatRes(kResSavedInFormat, {std::string("PNG")});
      if (kind == FileKind::Bmp) {
        if ((code = bmpSaveImage(path, *picture, doc.resolution(), false)) != kRcOk) return failed(code);
        return {true, std::move(done)};
      }
      if (kind == FileKind::Jpeg) {
        if ((code = jpegSaveImage(path, *picture, doc.resolution(), options)) != kRcOk) return failed(code);
        return {true, std::move(done)};
      }
      if ((code = pngSaveImage(path, *picture, doc.resolution(), false)) != kRcOk) return failed(code);
      return {true, std::move(done)};
    }
    case FileKind::LegacyDocument:
    case FileKind::LegacyRecording:
    case FileKind::EventsV1:
    case FileKind::EventsV3:
    case FileKind::EventsV4:
      return {false, resString(kResSaveKindRefused)};
    default:
      return {false, formatRes(kResUnsupportedFormat, {fileNameOf(path)})};
  }
}

SSaveOutcome saveLayerUnguarded(const TPaper& doc, int32_t layerIndex, const std::string& path) {
  const FileKind kind = fileKindFromExt(path);
  if (kind != FileKind::Bmp && kind != FileKind::Png)
    return {false, formatRes(kResUnsupportedFormat, {fileNameOf(path)})};
  clearFileError();
  std::unique_ptr<TMTC> picture = exportLayer(doc, layerIndex);
  if (!picture) return {false, resString(kResLayerSaveFailed) + saveCauseLine(kRcOutOfMemory)};
  std::string done = resString(kResLayerSaved);  // had before the file is replaced
  const FileResult rc = kind == FileKind::Bmp ? bmpSaveImage(path, *picture, doc.resolution(), true)
                                           : pngSaveImage(path, *picture, doc.resolution(), true);
  if (rc != kRcOk) return {false, resString(kResLayerSaveFailed) + saveCauseLine(rc)};
  return {true, std::move(done)};
}

}  // namespace

// The saves are commands' boundaries: memory that runs out anywhere in them
// fails the save with the out-of-memory message, the document and the file
// on disk as they were (the writers replace the file only when whole).
SSaveOutcome saveDocumentToFile(TPaper& doc, const std::string& path, const JpegOptionsAsk& askJpeg) {
  try {
    // Had before the file is replaced: a save that replaced it never
    // answers that it failed.
    const std::string target = writeTargetOf(path);
    SSaveOutcome out = saveDocumentUnguarded(doc, path, askJpeg);
    if (out.ok) out.stamp = replacedStampOf(target);
    return out;
  } catch (const std::bad_alloc&) {
    return thrownOutcome(&path, kRcOutOfMemory);
  } catch (...) {
    return thrownOutcome(&path, kRcException);
  }
}

SSaveOutcome saveLayerToFile(const TPaper& doc, int32_t layerIndex, const std::string& path) {
  try {
    return saveLayerUnguarded(doc, layerIndex, path);
  } catch (const std::bad_alloc&) {
    return thrownOutcome(nullptr, kRcOutOfMemory);
  } catch (...) {
    return thrownOutcome(nullptr, kRcException);
  }
}

std::string layerExportName(const std::string& title, int32_t index, const std::string& layerName) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", index);
  return (title.empty() ? resString(kResUntitledWord) : title) + "[" + number + "](" + layerName + ")";
}

std::string datedBmpName(const std::string& folder, const std::tm& date,
                         const std::function<bool(const std::string&)>& exists) {
  char stem[48];
  std::snprintf(stem, sizeof stem, "%d-%d-%d-", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  base += stem;
  for (int32_t n = 0;; ++n) {
    std::string name = base + std::to_string(n) + ".bmp";
    if (!exists || !exists(name)) return name;
  }
}

namespace {

const CMaskData* activeSelection(const TPaper& doc) {
  TPoint offset;
  if (doc.selectionImage(offset) == nullptr) return nullptr;
  return doc.masks()->currentMask();
}

// Scales the alpha of each pixel of the plane (whose top left is the
// document point `at`) by the selection value, as a new layer from the
// selection keeps it: a x m / 255.
void scaleAlphaBySelection(TMTC& plane, const CMaskData& mask, TPoint at) {
  for (int32_t y = 0; y < plane.Height; ++y)
    for (int32_t x = 0; x < plane.Width; ++x) {
      const uint32_t v = static_cast<uint32_t>(std::clamp(mask.valueAtPaper(at.X + x, at.Y + y), 0, 255));
      uint32_t& p = *plane.pixelAt(x, y);
      p = (p & 0x00FFFFFFu) | (mulDiv255(p >> 24, v) << 24);
    }
}

}  // namespace

bool selectionBox(const TPaper& doc, SRectXYWH& box) {
  const CMaskData* mask = activeSelection(doc);
  TRect r;
  if (mask == nullptr || !mask->getBounds(r)) return false;
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, doc.width());
  r.Bottom = std::min(r.Bottom, doc.height());
  if (r.Right <= r.Left || r.Bottom <= r.Top) return false;
  box = rectToXYWH(r);
  return true;
}

std::unique_ptr<TMTC> selectedLayerImage(const TPaper& doc, int32_t layerIndex, SRectXYWH& box) {
  const CMaskData* mask = activeSelection(doc);
  const CLayerData* layer = doc.getLayer(layerIndex);
  if (mask == nullptr || layer == nullptr || !selectionBox(doc, box)) return nullptr;
  // The whole layer image, so that a paste at the copied offset puts the
  // piece back where it was.
  const TPoint origin{-layer->offsetX, -layer->offsetY};
  std::unique_ptr<TMTC> image = layerRect(doc, layerIndex, SRectXYWH{origin.X, origin.Y, layer->imageWidth(), layer->imageHeight()});
  if (!image) return nullptr;
  scaleAlphaBySelection(*image, *mask, origin);
  return image;
}

}  // namespace pg
