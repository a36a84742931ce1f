/*
 * Tells whether a file changed after it was read. A stamp is taken before the read, plus a content
 * hash when the stamp is so recent that a later write could leave it unchanged; fileChangedSince
 * compares stamps first and hashes again only when they match and a hash was kept.
 */
#include "app/known_file.h"

#include <time.h>
#include <unistd.h>

#include <vector>

namespace pg {

bool stampMayHideALaterWrite(const SFileStamp& stamp, int64_t nowNs) {
  // A modification time within kUncertainTimeNs of now may equal that of a write still to come, so
  // only such stamps need a hash.
  return stamp.exists && stamp.mtimeNs > nowNs - kUncertainTimeNs;
}

int64_t fileClockNow() {
  timespec now{};
  (void)::clock_gettime(CLOCK_REALTIME, &now);
  return int64_t(now.tv_sec) * 1000000000 + int64_t(now.tv_nsec);
}

std::optional<SContentHash> fileContentHash(const std::string& path) {
  ReadOpen why = ReadOpen::Opened;
  const int fd = openRegularForRead(path, why);
  if (fd < 0) return std::nullopt;
  std::optional<SContentHash> hash;
  try {
    CContentHasher hasher;
    std::vector<uint8_t> buffer(size_t{1} << 20);
    for (;;) {
      const int64_t got = readFully(fd, buffer.data(), int64_t(buffer.size()));
      if (got > 0) hasher.add(buffer.data(), size_t(got));
      // Anything short of a full buffer ends the loop; a full one asks for more.
      if (got < int64_t(buffer.size())) break;
    }
    hash = hasher.finish();
  } catch (...) {
    // Short of memory: no hash, and the caller compares stamps alone.
  }
  ::close(fd);
  return hash;
}

SKnownFile knowFileBeforeRead(const std::string& path) {
  SKnownFile known;
  known.stamp = fileStamp(path);
  if (stampMayHideALaterWrite(known.stamp, fileClockNow())) known.content = fileContentHash(path);
  return known;
}

bool fileChangedSince(const std::string& path, const SFileStamp& stamp, const std::optional<SContentHash>& content) {
  const SFileStamp now = fileStamp(path);
  // A file missing then or now counts as unchanged.
  if (!stamp.exists || !now.exists) return false;
  if (now != stamp) return true;
  if (!content) return false;
  const std::optional<SContentHash> bytes = fileContentHash(path);
  // A file that can no longer be hashed counts as changed.
  return !bytes || *bytes != *content;
}

}  // namespace pg
