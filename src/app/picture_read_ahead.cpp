#include "app/picture_read_ahead.h"

#include <exception>
#include <system_error>
#include <utility>

#include "app/known_file.h"
#include "io/file_kinds.h"
#include "io/picture_tiles.h"

namespace pg {

CPictureReadAhead::~CPictureReadAhead() { wait(); }

bool CPictureReadAhead::readsAhead(const std::string& path) {
  switch (fileKindFromExt(path)) {
    case FileKind::Jpeg:
    case FileKind::Png:
    case FileKind::Bmp:
      return true;
    default:
      return false;
  }
}

bool CPictureReadAhead::start(const std::string& path, int32_t thumbnailEdge) {
  if (pending() || !path_.empty() || !readsAhead(path)) return false;
  // A pipe or a device under a picture's name would hold the read (and
  // whoever waits for it) until it ends: only a regular file is read ahead,
  // the open refuses the others with its message.
  if (regularFileState(path) != ReadOpen::Opened) return false;
  path_ = path;
  edge_ = thumbnailEdge;
  try {
    thread_ = std::thread([this] {
      // As loadPictureForOpen reads it; what it would word is left to the
      // open that reads a file this read did not take cleanly.
      try {
        before_ = knowFileBeforeRead(path_);
        int32_t dpi = 0;
        FileResult code = kRcOk;
        SPictureRead read;
        load_.picture = loadImageTiles(path_, dpi, code, read, edge_, &load_.thumbnail, &load_.rows, &load_.composite);
        if (dpi > 0) load_.resolution = dpi;
        clean_ = load_.picture != nullptr && code == kRcOk && !read.cutShort && read.warning.empty();
      } catch (const std::exception&) {
        clean_ = false;  // read again where it is opened
      }
    });
  } catch (const std::system_error&) {
    return false;  // no thread: the file is read where it is opened
  }
  return true;
}

void CPictureReadAhead::wait() {
  if (!thread_.joinable()) return;
  thread_.join();
  held_ = true;
}

std::optional<SPictureLoad> CPictureReadAhead::take(const std::string& path, int32_t thumbnailEdge) {
  if (path != path_) return std::nullopt;
  wait();
  if (!held_) return std::nullopt;
  held_ = false;
  // Used up whatever it gave: a later open of the file reads it again.
  SPictureLoad load = std::exchange(load_, SPictureLoad{});
  // Its bytes are compared too where the stamp alone could hide a write
  // (a file written a moment before on a file system with coarse times).
  const bool usable = clean_ && before_.stamp.exists && fileStamp(path) == before_.stamp &&
                      (!before_.content || fileContentHash(path) == before_.content);
  if (!usable) return std::nullopt;
  if (thumbnailEdge != edge_) load.thumbnail.reset();  // the window makes it from the tiles
  return load;
}

}  // namespace pg
