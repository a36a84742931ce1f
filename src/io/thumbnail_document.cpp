/*
 * Makes the document's thumbnail picture and writes it as a thumbnail chunk, and gives the event
 * file access to the document's event store, size, redo list and thumbnail through
 * CPaperEventDocument. makeDocumentThumbnail shrinks the composite with the grid hidden;
 * writeThumbnail wraps that picture in a description for writeThumbnailChunk.
 */
#include "io/thumbnail_document.h"

#include <algorithm>
#include <new>

#include "core/planes.h"
#include "core/resample.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/layer_thumbnail.h"
#include "document/paper.h"
#include "document/picture_reader.h"
#include "io/thumbnail_chunk.h"

namespace pg {

bool makeDocumentThumbnail(TPaper& doc, TMTC& picture) {
  TTC& composite = doc.composite();
  if (!hasPixels(composite)) return false;
  const SSize size = thumbnailSizeFor(composite.size(), {kDocumentThumbnailSide, kDocumentThumbnailSide});
  if (!picture.Resize(size.W, size.H)) return false;
  const SRectXYWH whole{0, 0, composite.Width, composite.Height};
  // The grid is no part of the picture.
  const bool grid = doc.view().showGrid();
  if (grid) CDocCompose(doc).composeRect(whole, false);
  const bool reduced = CPictureReader(doc).downsample4x4(picture);
  // The grid is composed back even when the reduction failed, so the view is restored before
  // either return.
  if (grid) CDocCompose(doc).composeRect(whole, true);
  if (!reduced) return false;
  for (int32_t y = 0; y < picture.Height; ++y) {
    uint32_t* row = picture.pixelAt(0, y);
    // Forces the top byte of each 32-bit pixel to 0xFF, whatever the composite held there.
    for (int32_t x = 0; x < picture.Width; ++x) row[x] |= 0xFF000000u;
  }
  return true;
}

FileResult writeThumbnail(CStream& stream, TPaper& doc, uint16_t format) {
  if (format != kThumbnailPlain && format != kThumbnailScrambled) return kRcThumbFormat;
  try {
    TMTC picture;
    if (!hasPixels(doc.composite())) return kRcNothing;
    // Any failure to make the picture, whether resize or downsample, is reported as memory.
    if (!makeDocumentThumbnail(doc, picture)) return kRcOutOfMemory;
    SThumbnailDesc desc;
    desc.format = format;
    desc.kind = kPictureDocument;
    // Plain thumbnails keep G, K and S at 0, which writeThumbnailChunk would force anyway.
    if (format == kThumbnailScrambled) {
      desc.group = kDocumentThumbnailGroup;
      desc.key = kThumbnailKey;
      desc.step = kDocumentThumbnailStep;
    }
    // Negative document sizes are stored as 0 rather than wrapping to huge unsigned values.
    desc.sourceWidth = uint32_t(std::max(doc.width(), 0));
    desc.sourceHeight = uint32_t(std::max(doc.height(), 0));
    desc.width = uint32_t(picture.Width);
    desc.height = uint32_t(picture.Height);
    return writeThumbnailChunk(stream, desc, picture.Bits);
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  } catch (...) {
    return kRcException;
  }
}

CEventMngr* documentEventStore(const TPaper& doc) {
  // nullptr when the document's event sink is not a recorder, so callers must check the result.
  auto* recorder = dynamic_cast<CDocEventRecorder*>(doc.events());
  return recorder != nullptr ? &recorder->store() : nullptr;
}

CEventMngr* CPaperEventDocument::eventStore() { return documentEventStore(doc_); }
uint32_t CPaperEventDocument::eventImageWidth() const { return uint32_t(std::max(doc_.width(), 0)); }
uint32_t CPaperEventDocument::eventImageHeight() const { return uint32_t(std::max(doc_.height(), 0)); }
void CPaperEventDocument::clearRedoList() { doc_.clearRedo(); }
FileResult CPaperEventDocument::writeThumbnailChunk(CStream& stream) {
  // Event-file thumbnails are always written scrambled.
  return writeThumbnail(stream, doc_, kThumbnailScrambled);
}

}  // namespace pg
