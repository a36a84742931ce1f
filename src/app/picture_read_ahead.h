#pragma once
// A picture named on the command line, read on a thread of its own while the
// program starts (the toolkit, the preferences, the main window), so that its
// window is made the moment the main window asks to open it instead of after
// a read that waited for the whole start-up.
//
// Only what reads without the process's texts is read ahead: a JPEG, PNG or
// BMP by its extension (a PSD's reader words its warnings from the string
// table the start-up is still loading). A read ahead is used only when it
// read the whole file cleanly and the file is still what it was before the
// read (its stamp, and its bytes where the stamp could hide a write:
// app/known_file.h): a file restored or written meanwhile, a failure, a file
// cut short or with parts left out is read again where it is opened, which
// words what it must say as any open does.
//
// While a read is under way the thread that started it must not use the
// tile pool (see CTilePool: one thread at a time): start-up makes no tiled
// image before the main window opens its files, and take joins the read
// before a window is made.
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "app/file_open.h"
#include "app/known_file.h"
#include "platform/file_io.h"

namespace pg {

class CPictureReadAhead {
 public:
  CPictureReadAhead() = default;
  // Waits for a read under way; its picture goes unused.
  ~CPictureReadAhead();
  CPictureReadAhead(const CPictureReadAhead&) = delete;
  CPictureReadAhead& operator=(const CPictureReadAhead&) = delete;

  // Whether a file is read ahead at all by its name (see above).
  [[nodiscard]] static bool readsAhead(const std::string& path);
  // Starts reading path, gathering the first layer's thumbnail for
  // thumbnailEdge as an open does; false (nothing started) for a file not
  // read ahead, for what is no regular file that can be opened (a folder,
  // a pipe), when a read was started before, or without a thread.
  [[nodiscard]] bool start(const std::string& path, int32_t thumbnailEdge);
  // The picture read ahead for path, once its read has ended (waited for
  // here), as loadPictureForOpen(path, thumbnailEdge) gives it; nothing when
  // none was read for path or it is not to be used (see above). Its
  // thumbnail sums come only for the same edge. Whatever it gives or not,
  // the read ahead is used up.
  [[nodiscard]] std::optional<SPictureLoad> take(const std::string& path, int32_t thumbnailEdge);
  // Waits for a read under way to end (its picture kept for take).
  void wait();
  // A read was started and is not yet taken.
  [[nodiscard]] bool pending() const { return thread_.joinable() || held_; }

 private:

  std::string path_;
  int32_t edge_ = 0;
  std::thread thread_;
  // Written by the read's thread, read once it was joined.
  SKnownFile before_;
  SPictureLoad load_;
  bool clean_ = false;
  bool held_ = false;  // joined, not yet taken
};

}  // namespace pg
