#pragma once
// How a file opens into a document window, without the window system: the
// route its kind takes (a document read into a window made for it, a picture
// that sizes its window, a recording replayed in a window of its own), the
// picture read before its window is made, and the filling of the window with
// the warnings to show. The main window makes and drops the windows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/block_image.h"
#include "core/planes.h"
#include "core/shared_row_plane.h"
#include "io/file_kinds.h"
#include "core/chunk_head.h"
#include "document/layer_thumbnail.h"
#include "record/kept_picture_rows.h"

namespace pg {

class TDrawWindow;

enum class OpenRoute : uint8_t {
  Document,         // the native format, read into a new window
  Picture,          // BMP, JPEG, PNG, PSD: read first, its window made at its size
  LegacyDocument,   // a version 1.1 document, read into a new window
  Recording,        // an event file, replayed in a new window
  LegacyRecording,  // a version 1.1 recording, replayed in a new window
  Unsupported,
};
OpenRoute openRouteOf(FileKind kind);

// A reader's failure: the file, the code and what the code means.
std::string openFailure(const std::string& path, FileResult code);
// The refusal of a name that is there but no regular file (a folder, named
// pipe, device or socket), which no reader can take and reading which could
// wait for ever; empty for a regular file and for a missing one.
[[nodiscard]] std::string notRegularFileRefusal(const std::string& path);

// A picture read for a new window: the picture and its resolution (72 when
// the file names none), or no picture and the message saying why; a picture
// that opened with part of its data missing comes with the warning to show,
// one read whole but not all drawn as the file describes (PSD layers this
// reader cannot draw) with the note naming what was left out.
struct SPictureLoad {
  std::unique_ptr<CBlockVMTC> picture;  // in tiles, as the first layer takes it
  // The first layer's thumbnail sums, gathered as the picture was read (for
  // the thumbnail edge asked for); null when it was not read band by band.
  std::unique_ptr<CThumbnailBoxSums> thumbnail;
  // The picture's rows kept for its recording as it was read (complete);
  // null when it was not read band by band or the recording lends its tiles.
  std::shared_ptr<const CKeptPictureRows> rows;
  // With the rows, an opaque picture's first composite (its rows as they
  // are), made as the picture was read; null otherwise.
  std::unique_ptr<TSharedRowTTC> composite;
  int32_t resolution = 72;
  std::string failure;
  std::string warning;  // the file is damaged: part of its data is missing
  std::string leftOut;  // the file is whole: these parts of it were not drawn
};
// The layer thumbnails' edge (the layer panel's) lets the read gather the
// first layer's thumbnail as it goes; 0 leaves it to the window.
[[nodiscard]] SPictureLoad loadPictureForOpen(const std::string& path, int32_t thumbnailEdge = 0);

// What filling a window gave: whether the window now holds the file, whether
// what it holds is only what a damaged file still gave, and the warnings to
// show in this order (once the window shows the document). A window that
// does not hold it is dropped.
struct SOpenOutcome {
  bool ok = false;
  bool damaged = false;
  std::vector<std::string> warnings;
};
// Fills a window just made for the file: the native document read and
// adopted, the version 1.1 document imported, or the picture (already read,
// required for that route, with the warning it was read with) put into the
// first layer, using it up. Other routes fail.
// A document read whole is named after its file and may be saved over it;
// one read from a damaged file (a picture read with a warning included) is
// named as a recovered copy beside it and keeps no file name, so that Save
// asks for a new one and the damaged file (all that is left of what was not
// read) is never written over unasked. A whole picture with parts that were
// not drawn keeps its file's name, and its note is among the warnings.
[[nodiscard]] SOpenOutcome fillWindowFromFile(TDrawWindow& window, const std::string& path, OpenRoute route,
                                              TMTC* picture, const std::string& pictureWarning = {});
// The same with the picture read by loadPictureForOpen, whose tiles the
// first layer takes as they are.
[[nodiscard]] SOpenOutcome fillWindowFromFile(TDrawWindow& window, const std::string& path, OpenRoute route,
                                              std::unique_ptr<CBlockVMTC>& picture,
                                              const std::string& pictureWarning = {});
// The same with everything loadPictureForOpen gave (its thumbnail sums too).
[[nodiscard]] SOpenOutcome fillWindowFromFile(TDrawWindow& window, const std::string& path, SPictureLoad& load);

// The name of the copy recovered from a damaged file: "<stem> (復元)<ext>"
// in the file's folder.
[[nodiscard]] std::string recoveredCopyName(const std::string& path);

}  // namespace pg
