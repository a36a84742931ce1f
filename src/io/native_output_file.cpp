#include "io/native_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "platform/file_io.h"

namespace pg {

CNativeOutputFile::CNativeOutputFile(int fd, std::string target, std::string temporary)
    : fd_(fd), target_(std::move(target)), temporary_(std::move(temporary)) {}

std::unique_ptr<CNativeOutputFile> CNativeOutputFile::create(const std::string& target) {
  if (target.empty()) return nullptr;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    noteFileError(EISDIR);
    return nullptr;
  }
  std::string temporary;
  const int fd = openReplacement(target, temporary);
  if (fd < 0) return nullptr;
  std::unique_ptr<CNativeOutputFile> file(new (std::nothrow) CNativeOutputFile(fd, target, temporary));
  if (!file) (void)finishReplacement(fd, temporary, target, false);  // only removes the temporary
  return file;
}

// A file not finished by its writer is removed; the target stays.
CNativeOutputFile::~CNativeOutputFile() { (void)finish(false); }

int64_t CNativeOutputFile::write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (finished_ || failed_ || position_ > std::numeric_limits<int64_t>::max() - count) {
    failed_ = true;
    return 0;
  }
  if (count <= kCopyMaxBytes) {
    if (!stage_) stage_.reset(new (std::nothrow) uint8_t[size_t(kStageBytes)]);
    if (stage_ && haveRoom()) {
      if (staged_ + count > kStageBytes && !flush()) return 0;
      uint8_t* const at = stage_.get() + staged_;
      std::memcpy(at, buffer, size_t(count));
      staged_ += count;
      // Next to the piece before it in the buffer, the copy extends it.
      if (!pieces_.empty() && static_cast<const uint8_t*>(pieces_.back().data) + pieces_.back().bytes == at) {
        pieces_.back().bytes += count;
        queued_ += count;
        advance(count);
        return queued_ >= kFlushBytes && !flush() ? 0 : count;
      }
      return queue(at, count) ? count : 0;
    }
  }
  // Too large to copy (or no memory to copy into): out at once, after what waits.
  if (!flush()) return 0;
  const int64_t w = writeFully(fd_, buffer, count);
  if (w != count) failed_ = true;
  advance(w);
  startWriteBack();
  return w;
}

bool CNativeOutputFile::writeHeld(const void* data, int64_t count, std::shared_ptr<const void> holder) {
  if (count <= 0) return count == 0;
  if (finished_ || failed_ || position_ > std::numeric_limits<int64_t>::max() - count) {
    failed_ = true;
    return false;
  }
  // Without the room to note the piece and its holder: copied (or written
  // at once) instead.
  if (!haveRoom()) return write(data, count) == count;
  held_.push_back(std::move(holder));  // within the capacity reserved: never throws
  return queue(data, count);
}

bool CNativeOutputFile::haveRoom() {
  try {
    pieces_.reserve(kMaxPieces);
    held_.reserve(kMaxPieces);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CNativeOutputFile::queue(const void* data, int64_t count) {
  pieces_.push_back({data, count});  // within the capacity reserved: never throws
  queued_ += count;
  advance(count);
  if (queued_ >= kFlushBytes || pieces_.size() >= kMaxPieces) return flush();
  return true;
}

void CNativeOutputFile::advance(int64_t count) {
  position_ += count;
  size_ = std::max(size_, position_);
}

bool CNativeOutputFile::flush() {
  if (failed_) return false;
  if (pieces_.empty()) return true;
  const int64_t w = writeGathered(fd_, pieces_.data(), pieces_.size());
  if (w != queued_) failed_ = true;
  pieces_.clear();
  held_.clear();
  queued_ = 0;
  staged_ = 0;
  startWriteBack();
  return !failed_;
}

void CNativeOutputFile::startWriteBack() {
  // A failed file is removed: nothing of it need reach the disk. (Its
  // position also counts bytes that never landed.)
  if (failed_) return;
  // The disk takes what is written while the rest is still being packed:
  // the final sync then waits only for the last stretch. A hint only, so a
  // refusal changes nothing (the sync at the end still makes it durable).
  const int64_t written = descriptorPosition();
  if (written - writeBackFrom_ < kWriteBackStretch) return;
  (void)::sync_file_range(fd_, static_cast<off_t>(writeBackFrom_), static_cast<off_t>(written - writeBackFrom_),
                          SYNC_FILE_RANGE_WRITE);
  writeBackFrom_ = written;
}

int64_t CNativeOutputFile::seek(int64_t offset, SeekOrigin origin) {
  if (finished_ || !flush()) return -1;
  const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position_ : size_;
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0) return -1;
  const int64_t target = base + offset;
  if (::lseek(fd_, static_cast<off_t>(target), SEEK_SET) != static_cast<off_t>(target)) {
    failed_ = true;
    return -1;
  }
  position_ = target;
  return position_;
}

bool CNativeOutputFile::finish(bool ok) {
  if (finished_) return false;
  if (ok) ok = flush();
  finished_ = true;
  pieces_.clear();
  held_.clear();
  return finishReplacement(fd_, temporary_, target_, ok && !failed_);
}

}  // namespace pg
