#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pg {

int openRegularForRead(const std::string& path, ReadOpen& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    why = errno == ENOENT || errno == ENOTDIR ? ReadOpen::Missing
          : errno == ENXIO                     ? ReadOpen::NotRegular  // a socket, or a device without a driver
                                               : ReadOpen::CannotOpen;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = ReadOpen::NotRegular;
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    why = ReadOpen::CannotOpen;
    ::close(fd);
    return -1;
  }
  why = ReadOpen::Opened;
  return fd;
}

ReadOpen regularFileState(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadOpen::Missing : ReadOpen::CannotOpen;
  return S_ISREG(st.st_mode) ? ReadOpen::Opened : ReadOpen::NotRegular;
}

namespace {

constexpr int64_t kMaxIo = int64_t{1} << 30;  // one system call moves at most this much

// Repeats io (read or write) until count bytes moved, the end of the file or
// an error; an interrupted call is repeated.
template <class Byte, class Io>
int64_t moveFully(int fd, Byte* p, int64_t count, Io io) {
  int64_t done = 0;
  while (done < count) {
    ssize_t r = io(fd, p + done, static_cast<size_t>(std::min(count - done, kMaxIo)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += r;
  }
  return done;
}

}  // namespace

int64_t readFully(int fd, void* buffer, int64_t count) {
  return moveFully(fd, static_cast<uint8_t*>(buffer), count, ::read);
}

int64_t readFullyAt(int fd, int64_t offset, void* buffer, int64_t count, void* ahead, int64_t aheadCapacity,
                    int64_t& aheadGot) {
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  aheadGot = 0;
  while (done < count) {
    const int64_t want = std::min(count - done, kMaxIo);
    iovec parts[2] = {{p + done, static_cast<size_t>(want)},
                      {ahead, static_cast<size_t>(std::clamp<int64_t>(aheadCapacity, 0, kMaxIo))}};
    // The read-ahead only once the last piece of the request is asked for.
    const int pieces = want == count - done && ahead != nullptr && aheadCapacity > 0 ? 2 : 1;
    const ssize_t r = ::preadv(fd, parts, pieces, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if (r > want) {
      aheadGot = r - want;
      done += want;
      break;
    }
    done += r;
  }
  return done;
}

namespace {

WriteLimitHook& writeLimitHook() {
  static WriteLimitHook hook;
  return hook;
}

}  // namespace

WriteLimitHook setWriteLimitHook(WriteLimitHook hook) { return std::exchange(writeLimitHook(), std::move(hook)); }

namespace {

SFileStamp stampOf(const struct stat& st) {
  SFileStamp stamp;
  stamp.exists = true;
  stamp.size = int64_t(st.st_size);
  stamp.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
  stamp.inode = uint64_t(st.st_ino);
  stamp.device = uint64_t(st.st_dev);
  return stamp;
}

// Sets the time of the file's last change one step back from what its last
// write gave it, so that no later write leaves the file with the time it has
// now: on a file system whose times are coarse (two seconds on a memory
// stick, one on an older disk, a clock tick) another program's write in
// place seconds after a save, keeping the size, would otherwise be stamped
// with the save's own time and pass for it. The step is the least the file
// system keeps (it stores the time asked rounded down to what it can hold);
// one that rounds otherwise is asked again with a larger step. A file whose
// time this user may not set keeps its own. Answers the file's stamp then,
// exists false when it cannot be had.
SFileStamp stepBackChangeTime(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return SFileStamp{};
  const int64_t written = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
  for (const int64_t step : {int64_t{1}, int64_t{1000}, int64_t{1000000}, int64_t{10000000}, int64_t{1000000000},
                             int64_t{2000000000}}) {
    const int64_t earlier = written - step;
    timespec times[2] = {{0, UTIME_OMIT}, {}};
    times[1].tv_sec = time_t(earlier >= 0 ? earlier / 1000000000 : (earlier + 1) / 1000000000 - 1);
    times[1].tv_nsec = long(earlier - int64_t(times[1].tv_sec) * 1000000000);
    if (::futimens(fd, times) != 0 || ::fstat(fd, &st) != 0) break;
    if (int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec) < written) break;
  }
  return ::fstat(fd, &st) == 0 ? stampOf(st) : SFileStamp{};
}

// The written file of this thread's last replacement that succeeded, and
// the name of the file it replaced.
thread_local SFileStamp tReplacedStamp;
thread_local std::string tReplacedName;

DurableStepHook& durableStepHook() {
  static DurableStepHook hook;
  return hook;
}

void noteStep(DurableStep step, const std::string& path) {
  if (const DurableStepHook& hook = durableStepHook(); hook) hook(step, path);
}

// Flushes fd's content to the disk; name is the file's, for the hook.
bool syncFile(int fd, const std::string& name) {
  if (::fsync(fd) != 0) {
    noteFileError(errno);
    return false;
  }
  noteStep(DurableStep::FileSynced, name);
  return true;
}

bool renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    noteFileError(errno);
    return false;
  }
  noteStep(DurableStep::Renamed, to);
  return true;
}

SyncFailHook& syncFailHook() {
  static SyncFailHook hook;
  return hook;
}

}  // namespace

SyncFailHook setSyncFailHook(SyncFailHook hook) { return std::exchange(syncFailHook(), std::move(hook)); }

bool syncWrittenData(int fd) {
  if (const SyncFailHook& hook = syncFailHook(); hook) {
    if (const int error = hook(); error != 0) {
      noteFileError(error);
      return false;
    }
  }
  int r = 0;
  do {
    r = ::fdatasync(fd);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return true;
  noteFileError(errno);
  return false;
}

DurableStepHook setDurableStepHook(DurableStepHook hook) {
  return std::exchange(durableStepHook(), std::move(hook));
}

int64_t writeFully(int fd, const void* buffer, int64_t count) {
  const SWritePiece piece{buffer, count};
  return writeGathered(fd, &piece, 1);
}

int64_t writeFullyAt(int fd, const void* buffer, int64_t count, int64_t offset, bool* cacheDropped) {
  if (cacheDropped != nullptr) *cacheDropped = false;
  if (count <= 0 || offset < 0) return 0;
  int64_t taken = count;
  if (const WriteLimitHook& hook = writeLimitHook(); hook) taken = std::clamp<int64_t>(hook(count), 0, count);
  const auto* p = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  bool dropped = false;
  while (done < taken) {
    const ssize_t r = ::pwrite(fd, p + done, static_cast<size_t>(std::min(taken - done, kMaxIo)),
                               static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    // Kept before the calls below can change it: the cause told is the write's.
    const int error = r < 0 ? errno : 0;
    // Refused past the cache (nothing was written): through it, once.
    if (error == EINVAL && !dropped && (::fcntl(fd, F_GETFL) & O_DIRECT) != 0) {
      dropped = setWritesPastCache(fd, false);
      if (cacheDropped != nullptr) *cacheDropped = dropped;
      if (dropped) continue;
    }
    if (r < 0) noteFileError(error);
    if (r <= 0) break;
    done += r;
  }
  if (done == taken && taken < count) {
    errno = ENOSPC;
    noteFileError(ENOSPC);
  }
  return done;
}

bool setWritesPastCache(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  if (((flags & O_DIRECT) != 0) == on) return true;
  return ::fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}

int64_t writeGathered(int fd, const SWritePiece* pieces, size_t count) {
  int64_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    if (pieces[i].bytes < 0 || pieces[i].bytes > std::numeric_limits<int64_t>::max() - total) return 0;
    total += pieces[i].bytes;
  }
  int64_t taken = total;
  if (const WriteLimitHook& hook = writeLimitHook(); hook && total > 0)
    taken = std::clamp<int64_t>(hook(total), 0, total);
  iovec parts[kMaxWritePieces];
  int64_t done = 0;
  size_t at = 0;        // the first piece not wholly written
  int64_t within = 0;   // the bytes of it already written
  while (done < taken) {
    size_t n = 0;
    int64_t asked = 0;
    for (size_t i = at; i < count && n < kMaxWritePieces && asked < std::min(taken - done, kMaxIo); ++i) {
      const int64_t skip = i == at ? within : 0;
      const int64_t len = std::min({pieces[i].bytes - skip, taken - done - asked, kMaxIo - asked});
      if (len <= 0) continue;
      parts[n++] = {const_cast<uint8_t*>(static_cast<const uint8_t*>(pieces[i].data)) + skip, static_cast<size_t>(len)};
      asked += len;
    }
    const ssize_t r = ::writev(fd, parts, static_cast<int>(n));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) noteFileError(errno);
    if (r <= 0) break;
    done += r;
    for (int64_t left = r; left > 0;) {  // past the pieces written
      const int64_t rest = pieces[at].bytes - within;
      if (left < rest) {
        within += left;
        left = 0;
      } else {
        left -= rest;
        ++at;
        within = 0;
      }
    }
    while (at < count && pieces[at].bytes == within) {  // and past empty ones
      ++at;
      within = 0;
    }
  }
  if (done == taken && taken < total) {
    errno = ENOSPC;
    noteFileError(ENOSPC);
  }
  return done;
}

namespace {

// The names a save gives its files beside the one it replaces, each
// "<file><mark><pid>-<counter>-<16 hex digits>": the temporary being written
// (incomplete until it is renamed), the complete new content once it is on
// the disk, and the file's previous content kept aside while the new one is
// written into the file in place. Only temporaries are ever swept away.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::string_view kCompleteMark = ".new-";
constexpr std::string_view kKeptMark = ".old-";

// The temporaries this process has open, so that clearing stale ones never
// touches a save under way in another thread.
std::mutex& liveMutex() {
  static std::mutex m;
  return m;
}
std::set<std::string>& liveTemporaries() {
  static std::set<std::string> names;
  return names;
}

constexpr size_t kRandomDigits = 16;

bool allDigits(std::string_view s, bool hex) {
  return std::all_of(s.begin(), s.end(), [hex](char c) {
    return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f');
  });
}

// The process id in what follows a save's mark ("<pid>-<counter>-<16 hex
// digits>"), or 0 when that is none of ours.
pid_t saveIdOwner(std::string_view rest) {
  const size_t dash = rest.find('-');
  const size_t last = rest.rfind('-');
  if (dash == std::string_view::npos || last == dash) return 0;
  const std::string_view pid = rest.substr(0, dash);
  const std::string_view counter = rest.substr(dash + 1, last - dash - 1);
  const std::string_view random = rest.substr(last + 1);
  if (pid.empty() || pid.size() > 10 || !allDigits(pid, false) || counter.empty() || counter.size() > 10 ||
      !allDigits(counter, false) || random.size() != kRandomDigits || !allDigits(random, true))
    return 0;
  int64_t value = 0;
  for (char c : pid) value = value * 10 + (c - '0');
  if (value <= 0 || value > std::numeric_limits<pid_t>::max()) return 0;
  return static_cast<pid_t>(value);
}

// The process id in the name of a temporary this program made
// ("<target>.tmp-<pid>-<counter>-<16 hex digits>", as openReplacement names
// them), or 0 when the name is none of ours.
pid_t temporaryOwner(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  return saveIdOwner(name.substr(mark + kTemporaryMark.size()));
}

// The name of the save's file under another mark: the same file and save id.
std::string renamedSave(const std::string& temporary, std::string_view mark) {
  const size_t at = temporary.rfind(kTemporaryMark);
  return temporary.substr(0, at) + std::string(mark) + temporary.substr(at + kTemporaryMark.size());
}

void markLive(const std::string& name, bool live) {
  std::lock_guard<std::mutex> lock(liveMutex());
  if (live)
    liveTemporaries().insert(name);
  else
    liveTemporaries().erase(name);
}

// Whether the save that made the file at path may still be at work on it.
// Every writer holds a lock on its file from the moment the file has a name
// until the save is over (renamed or written in place), so a lock nobody
// holds tells that the writer has ended, whatever process has its id now:
// ids are reused, after a restart most of all. The id still tells in three
// cases: a file this process has in hand; a temporary just made (empty),
// which another process may see before its writer takes the lock; and a file
// system without locks.
bool writerMayLive(const std::string& path, pid_t owner, int fd, bool justMade) {
  if (owner == ::getpid()) {
    std::lock_guard<std::mutex> lock(liveMutex());
    if (liveTemporaries().count(path) != 0) return true;
  }
  struct flock query {};
  query.l_type = F_RDLCK;  // any lock a writer holds conflicts with it
  query.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &query) == 0 && (query.l_type != F_UNLCK || !justMade))
    return query.l_type != F_UNLCK;
  return owner != ::getpid() && (::kill(owner, 0) == 0 || errno != ESRCH);
}

// The file at path when a save of this program left it and has ended: a
// regular file of this user under one of its names whose writer is gone.
// A temporary is swept then; a complete version is offered. The superuser's
// saves give their files the owner of the file they replace, so every owner
// is the superuser's.
bool isStaleTemporary(const std::string& path, pid_t owner, bool temporaryName) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {};
  struct stat named {};
  const bool stale = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                     (opened.st_uid == ::geteuid() || ::geteuid() == 0) &&
                     !writerMayLive(path, owner, fd, temporaryName && opened.st_size == 0) &&
                     ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                     named.st_ino == opened.st_ino;
  ::close(fd);
  return stale;
}

// Makes the names of the folder durable (below).
bool syncFolder(const std::string& folder, int sameFileSystem = -1);

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

void removeStaleTemporariesBeside(const std::string& path) {
  try {
    const std::string folder = folderOf(path);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    const std::string prefix =
        path.rfind('/') == std::string::npos ? std::string() : folder == "/" ? folder : folder + "/";
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir.get())) {
      const pid_t owner = temporaryOwner(entry->d_name);
      if (owner == 0) continue;
      std::string candidate = prefix + entry->d_name;
      if (isStaleTemporary(candidate, owner, true)) stale.push_back(std::move(candidate));
    }
    for (const std::string& name : stale) ::unlink(name.c_str());
    // Gone for good: a power cut would bring them back to take the disk's
    // room until the next sweep.
    if (!stale.empty()) (void)syncFolder(folder);
  } catch (...) {
    // Without memory the leftovers wait for the next save or open.
  }
}

namespace {

// While a save writes a file with other names in place, the file carries
// the folder where that save's versions stay until it is over. Every name of
// the file shares the attribute, so the open of the file under a name in
// another folder finds the versions too.
constexpr const char* kSaveFolderAttribute = "user.pigmora.save-folder";

// Gives the file being written (fd) who may read and write the regular file
// at path that it is to replace: its owner and group, as far as this user
// may give them (a user may give a file only to a group of theirs, only the
// superuser to another owner), its extended attributes (its access control
// list among them) and its permissions. A save changes what the file holds,
// never who may use it: a file shared through its group stays shared, a
// private one stays private. What the system refuses stays as made.
void takeOverAccess(const std::string& path, int fd) noexcept {
  // Read by name, not through a descriptor: a file its user may write but
  // not read keeps its permissions as well.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // The owner first: a change of owner clears the set-id bits.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, uid_t(-1), st.st_gid);
  try {
    std::vector<char> names(size_t(std::max<ssize_t>(::listxattr(path.c_str(), nullptr, 0), 0)));
    const ssize_t listed = names.empty() ? 0 : ::listxattr(path.c_str(), names.data(), names.size());
    std::vector<char> value;
    for (ssize_t at = 0; at < listed;) {
      const char* name = names.data() + at;
      at += ssize_t(::strnlen(name, size_t(listed - at))) + 1;
      if (std::strcmp(name, kSaveFolderAttribute) == 0) continue;  // a save's own mark, never the content's
      const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
      if (size < 0) continue;
      value.resize(size_t(size));
      const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
      if (got >= 0) (void)::fsetxattr(fd, name, value.data(), size_t(got), 0);
    }
  } catch (...) {
    // Without memory for them the attributes stay behind; the file is saved all the same.
  }
  // Last: an access control list set above brought permissions of its own.
  (void)::fchmod(fd, st.st_mode & 07777);
}

// Creates, exclusively, a temporary beside file under a name no earlier
// process can have left: the process id (for the stale check), a counter and
// random bits; a clash with a leftover is retried under a new name. The file
// is locked until it is closed and takes the permissions of the regular file
// it is to replace. Answers the descriptor, or -1.
int createTemporaryBeside(const std::string& file, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
  // Made private where it replaces a file, whose permissions it takes only
  // after it is made: made as the folder's other new files are, a private
  // file's temporary could be opened by anyone in between, and read through
  // that descriptor once the save had written the content into it. A new
  // file is made as any program makes one.
  struct stat replaced {};
  const mode_t mode = ::stat(file.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) ? 0600 : 0666;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[80];
    std::snprintf(suffix, sizeof suffix, "%.*s%ld-%u-%016llx", int(kTemporaryMark.size()), kTemporaryMark.data(),
                  static_cast<long>(::getpid()), counter++, static_cast<unsigned long long>(random()));
    std::string name = file + suffix;
    std::unique_lock<std::mutex> lock(liveMutex());
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      noteFileError(errno);
      return -1;
    }
    try {
      liveTemporaries().insert(name);
    } catch (...) {
      // No memory to note it: the file made for it goes again at once.
      ::close(fd);
      (void)::unlink(name.c_str());
      noteFileError(ENOMEM);
      return -1;
    }
    lock.unlock();
    noteStep(DurableStep::Created, name);
    // Held until the file is closed: another process that sweeps the folder
    // sees the save is under way even where this process's id means
    // nothing to it. Without the lock the id alone tells.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_OFD_SETLK, &whole);
    takeOverAccess(file, fd);
    temporary = std::move(name);
    return fd;
  }
  noteFileError(EEXIST);
  return -1;
}

}  // namespace

int openReplacement(const std::string& requested, std::string& temporary) {
  try {
    // Through a link, the file it leads to is replaced, beside itself.
    const std::string target = writeTargetOf(requested);
    // A file its user may not write is not replaced either: the rename
    // would need only the folder's permission.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
      noteFileError(errno);
      return -1;
    }
    removeStaleTemporariesBeside(target);
    return createTemporaryBeside(target, temporary);
  } catch (...) {
    noteFileError(ENOMEM);
  }
  return -1;
}

namespace {

// The file a save is about to replace, held open across the rename; -1 when
// there is none, it is not a plain file or it is small enough to be let go
// at once. Renaming over a file drops its
// last name, and when no descriptor holds it the rename itself gives back all
// its pages and disk blocks, which for a large document costs tens of
// milliseconds on one thread after everything else is done.
int holdReplaced(const std::string& target) {
  // Never waits: a pipe under the target's name must not block the save.
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  constexpr off_t kWorthAThread = off_t{8} << 20;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size >= kWorthAThread) return fd;
  ::close(fd);
  return -1;
}

// Closes the old file's last descriptor on a thread of its own, so that the
// save answers while the system frees what the old file held; inline when no
// thread can be had.
void releaseReplaced(int fd) {
  if (fd < 0) return;
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (...) {
    ::close(fd);
  }
}

// The file a replacement was opened for: the temporary is named after it.
std::string replacedFile(const std::string& temporary, const std::string& target) {
  const size_t mark = temporary.rfind(kTemporaryMark);
  return mark == std::string::npos || mark == 0 ? target : temporary.substr(0, mark);
}

// Whether the file has names besides this one (hard links), which a rename
// over it would split from the new content.
bool hasOtherNames(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

// Whether a rename over the file would be refused though its user may write
// it: in a folder with the sticky bit (a shared folder such as /tmp) only
// the owner of the file or of the folder may replace a file (the superuser
// always may).
bool renameOverRefused(const std::string& path) {
  const uid_t me = ::geteuid();
  if (me == 0) return false;
  struct stat file {};
  struct stat folder {};
  if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || ::stat(folderOf(path).c_str(), &folder) != 0)
    return false;
  return (folder.st_mode & S_ISVTX) != 0 && file.st_uid != me && folder.st_uid != me;
}

// Copies size bytes from in to out at their positions, through the write
// hook; answers whether every byte went.
bool copyBytes(int in, int out, int64_t size) {
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(size, 1), int64_t{1} << 20)));
  for (int64_t at = 0; at < size;) {
    const int64_t want = std::min<int64_t>(int64_t(buffer.size()), size - at);
    if (readFully(in, buffer.data(), want) != want) {
      noteFileError(errno != 0 ? errno : EIO);
      return false;
    }
    if (writeFully(out, buffer.data(), want) != want) return false;
    at += want;
  }
  return true;
}

// A folder its users may write in but not read (a drop box) cannot be
// opened to be synced: the file system it lies on is synced whole instead,
// through sameFileSystem (a file on it) or, with none, every file system.
// Takes no memory, as the callers that clean up after a failure need.
bool syncFileSystemOf(int sameFileSystem) noexcept {
  if (sameFileSystem >= 0) return ::syncfs(sameFileSystem) == 0;
  ::sync();
  return true;
}

bool unreadableFolder(int error) { return error == EACCES || error == EPERM; }

// Makes the names of the folder's files durable: a rename is on the disk
// only once its folder is. A file system that cannot sync a folder is taken
// at its word.
bool syncFolder(const std::string& folder, int sameFileSystem) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Unreadable: what the file system's sync says is the answer.
    if (unreadableFolder(errno)) {
      if (!syncFileSystemOf(sameFileSystem)) {
        noteFileError(errno);
        return false;
      }
      noteStep(DurableStep::FolderSynced, folder);
      return true;
    }
    noteFileError(errno);
    return false;
  }
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  if (!ok) noteFileError(errno);
  ::close(fd);
  if (ok) noteStep(DurableStep::FolderSynced, folder);
  return ok;
}

bool syncFolderOf(const std::string& path) { return syncFolder(folderOf(path)); }

constexpr size_t kMaxFolderName = 4096;

// Marks the file with the folder of its save's versions, on the disk before
// the file is written in place. A file system without such attributes (or a
// failing disk, which the save's own syncs will meet) leaves it unmarked:
// the versions are still found under the names in their own folder.
void markSaveFolder(const std::string& file) {
  char* real = ::realpath(folderOf(file).c_str(), nullptr);
  if (real == nullptr) return;
  const std::string folder(real);
  ::free(real);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  if (folder.size() < kMaxFolderName && ::fsetxattr(fd, kSaveFolderAttribute, folder.data(), folder.size(), 0) == 0)
    (void)::fsync(fd);  // see above: a failure here shows in the syncs that follow
  ::close(fd);
}

// The save is over and nothing of it is left beside the file.
void clearSaveFolder(const std::string& file) { (void)::removexattr(file.c_str(), kSaveFolderAttribute); }

// The folder a save of the file in place named (markSaveFolder), or empty:
// only an absolute name of a sane length, as anyone could have set it.
std::string saveFolderMarkOf(const std::string& file) {
  char value[kMaxFolderName];
  const ssize_t n = ::getxattr(file.c_str(), kSaveFolderAttribute, value, sizeof value);
  if (n <= 1 || size_t(n) >= sizeof value || value[0] != '/' || std::memchr(value, 0, size_t(n)) != nullptr)
    return std::string();
  return std::string(value, size_t(n));
}

// Syncs the folder of name without taking memory (below).
void syncFolderOfWithoutMemory(const std::string& name) noexcept;

enum class InPlace : uint8_t { Written, Untouched, Broken };

// Copies a complete file (already on the disk) into the file at path itself,
// which keeps its identity and so all its names. The room is claimed before
// the first byte is written: a disk too full for the new content fails with
// the file untouched. Broken: writing began and failed.
InPlace writeInPlace(const std::string& source, const std::string& path, SFileStamp* written = nullptr) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    noteFileError(errno);
    return InPlace::Untouched;
  }
  const int out = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  struct stat from {};
  struct stat st {};
  if (out < 0 || ::fstat(in, &from) != 0 || ::fstat(out, &st) != 0 || !S_ISREG(st.st_mode)) {
    noteFileError(out < 0 ? errno : EINVAL);
    if (out >= 0) ::close(out);
    ::close(in);
    return InPlace::Untouched;
  }
  const int room = from.st_size > 0 ? ::posix_fallocate(out, 0, from.st_size) : 0;
  if (room != 0 && room != EOPNOTSUPP && room != EINVAL) {
    noteFileError(room);
    ::close(out);
    ::close(in);
    return InPlace::Untouched;
  }
  bool ok = copyBytes(in, out, int64_t(from.st_size));
  if (ok && ::ftruncate(out, from.st_size) != 0) {
    noteFileError(errno);
    ok = false;
  }
  // The file as this save left it, from the descriptor that wrote it, as
  // soon as it did: by name, or after the sync, it could already hold
  // another program's change. Its time is put where no later write can
  // give it.
  if (ok && written != nullptr) *written = stepBackChangeTime(out);
  if (ok) ok = syncFile(out, path);
  if (::close(out) != 0) {
    if (ok) noteFileError(errno);
    ok = false;
  }
  ::close(in);
  return ok ? InPlace::Written : InPlace::Broken;
}

// Copies the file's present content aside, whole on the disk, under the name
// kept; answers its descriptor (which holds the writer's lock: the caller
// closes it once the save is over), or -1. Written first to a temporary
// (which a later sweep removes when this is cut off), so that nothing under
// the kept name is ever less than the whole file.
int keepAside(const std::string& file, const std::string& kept) {
  std::string temporary;
  const int out = createTemporaryBeside(file, temporary);
  if (out < 0) return -1;
  bool ok = false;
  const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    noteFileError(in < 0 ? errno : EINVAL);
  } else {
    ok = copyBytes(in, out, int64_t(st.st_size)) && syncFile(out, temporary);
  }
  if (in >= 0) ::close(in);
  if (ok) {
    markLive(kept, true);
    ok = renameFile(temporary, kept);
    if (!ok) markLive(kept, false);
  }
  if (!ok) ::unlink(temporary.c_str());
  markLive(temporary, false);
  if (ok) return out;
  ::close(out);
  return -1;
}

// Writes the complete new content into a file with other names, in place.
// Until the new content is on the disk the file's previous content stays
// whole beside it (kept aside first, its name synced): whatever stops the
// write (a kill, a power cut, a failing disk) leaves a whole version, under
// the file's name or beside it, where the next open of the file offers it.
// A write that fails puts the previous content back; when even that fails,
// both versions stay beside the file. Answers whether the file holds the new
// content (written: the file then, from the descriptor that wrote it);
// complete is gone unless it is all that holds it.
bool replaceInPlace(const std::string& complete, const std::string& kept, const std::string& file,
                    SFileStamp& written) {
  const int keptFd = keepAside(file, kept);
  if (keptFd < 0 || !syncFolderOf(file)) {
    ::unlink(kept.c_str());
    ::unlink(complete.c_str());
    if (keptFd >= 0) ::close(keptFd);
    clearSaveFolder(file);
    // Gone for good, as a given-up save's temporary: a power cut would
    // bring back a save that answered it failed, to be offered at the next
    // open as the file's newer version.
    syncFolderOfWithoutMemory(file);
    return false;
  }
  const InPlace wrote = writeInPlace(complete, file, &written);
  if (wrote == InPlace::Broken) {
    const int cause = lastFileError();
    const bool restored = writeInPlace(kept, file) == InPlace::Written;
    noteFileError(cause != 0 ? cause : EIO);
    if (!restored) {
      ::close(keptFd);
      return false;
    }
  }
  // The previous content first, its removal on the disk before the new
  // content's: whatever a kill or a power cut stops or undoes here leaves
  // both versions or the new one beside the file that holds the new one,
  // which the next open knows for a save that ended. Synced before the
  // save answers: a power cut after "saved" brings none of them back.
  ::unlink(kept.c_str());
  bool removed = syncFolderOf(file);
  if (removed) {
    ::unlink(complete.c_str());
    // The attribute only points where versions may be; one a power cut
    // brings back leads to a folder without any.
    clearSaveFolder(file);
    removed = syncFolderOf(file);
  }
  ::close(keptFd);
  return wrote == InPlace::Written && removed;
}

}  // namespace

namespace {

// Makes the names of the folder that holds name durable without taking
// memory: the folder's name is copied to the stack (one too long for it is
// left as it is). Its own failure is told nowhere: the failure that made the
// caller give up is the one to tell.
void syncFolderOfWithoutMemory(const std::string& name) noexcept {
  char folder[PATH_MAX];
  const size_t slash = name.rfind('/');
  const size_t length = slash == std::string::npos ? 1 : std::max<size_t>(slash, 1);
  if (length >= sizeof folder) return;
  std::memcpy(folder, slash == std::string::npos ? "." : name.data(), length);
  folder[length] = '\0';
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (unreadableFolder(errno)) (void)syncFileSystemOf(-1);
    return;
  }
  if (::fsync(fd) == 0) {
    try {
      noteStep(DurableStep::FolderSynced, folder);
    } catch (...) {
      // Only a test hook listens, and it missed nothing the disk holds.
    }
  }
  ::close(fd);
}

// A replacement given up: its temporary goes, that on the disk too (a power
// cut would bring it back, a failed save's bytes taking the room of a disk
// that may have filled, until the next sweep), and its descriptor is closed.
// Takes no memory, so that a save that failed for memory still cleans up.
void dropReplacement(int fd, const std::string& temporary) noexcept {
  if (!temporary.empty() && ::unlink(temporary.c_str()) == 0) syncFolderOfWithoutMemory(temporary);
  try {
    markLive(temporary, false);  // an erase: it allocates nothing
  } catch (...) {
    // The lock could not be taken: the name stays noted, and no file has it.
  }
  if (fd >= 0) ::close(fd);
}

// The folders above folder, the nearest first, up to the top of its file
// system (by their real names, as they hold each other's). Each holds the
// name of the one below it, which a power cut may take away with all that
// is in it until that folder is synced: a folder made by this program
// earlier, in a save dialog or by another program just before a save is
// no less on the save's way than the one that holds the file. Empty when
// the folder's real name cannot be had.
std::vector<std::string> foldersAbove(const std::string& folder) {
  std::vector<std::string> above;
  const std::unique_ptr<char, void (*)(void*)> real(::realpath(folder.c_str(), nullptr), ::free);
  if (!real) return above;
  std::string at(real.get());
  struct stat st {};
  if (::stat(at.c_str(), &st) != 0) return above;
  while (at.size() > 1) {
    const size_t slash = at.rfind('/');
    at.resize(slash == 0 ? 1 : slash);
    struct stat up {};
    // A mount point's own name lies on another file system, which the
    // save never changed.
    if (::stat(at.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    above.push_back(at);
  }
  return above;
}

// Syncs each of the folders (foldersAbove). One this user may not read has
// the whole file system synced through file, which lies on it as all of
// them do; a sync that fails fails the save, as the sync of the file's own
// folder does.
bool syncFoldersAbove(const std::vector<std::string>& folders, int file) {
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      if (!unreadableFolder(errno)) continue;  // gone or renamed meanwhile: not this save's to mend
      if (!syncFileSystemOf(file)) {
        noteFileError(errno);
        return false;
      }
      noteStep(DurableStep::FolderSynced, folder);
      return true;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) noteFileError(errno);
    ::close(fd);
    if (!ok) return false;
    noteStep(DurableStep::FolderSynced, folder);
  }
  return true;
}

bool finishReplacementNow(int fd, const std::string& temporary, const std::string& target, bool ok) {
  // The stamp of the saved file is taken from the file itself, before it has
  // the target's name: once it has, another program may write to it, and
  // a stamp read by name would pass that change off as this save's. Its
  // time is put where no later write can give it, before the sync that
  // puts the file on the disk.
  SFileStamp written;
  if (ok) written = stepBackChangeTime(fd);
  if (ok) ok = syncFile(fd, temporary);
  const std::string file = replacedFile(temporary, target);
  // Every name is made here, before anything is renamed: once the new
  // content has the file's name, nothing may fail for memory.
  const std::string folder = folderOf(file);
  const std::vector<std::string> above = ok ? foldersAbove(folder) : std::vector<std::string>();
  std::string replacedName = ok ? file : std::string();
  const bool named = temporary.rfind(kTemporaryMark) != std::string::npos;
  // A file with other names, or one a rename may not replace, takes the new
  // content in place.
  const bool inPlace = ok && named && (hasOtherNames(file) || renameOverRefused(file));
  // Before the new content has a name beside the file: from then on an open
  // of the file under any of its names finds it.
  if (inPlace) markSaveFolder(file);
  // Whole on the disk, the temporary takes the name of a complete save: a
  // save cut off from here on leaves the new content for the next open of
  // the file to offer, and no sweep of stale temporaries removes it.
  const std::string renamed = ok && named ? renamedSave(temporary, kCompleteMark) : std::string();
  const std::string kept = inPlace ? renamedSave(temporary, kKeptMark) : std::string();
  const std::string* completeName = &temporary;
  if (ok && named) {
    markLive(renamed, true);
    if (renameFile(temporary, renamed)) {
      completeName = &renamed;
    } else {
      markLive(renamed, false);
      ok = false;
    }
  }
  const std::string& complete = *completeName;
  if (inPlace && ok) {
    try {
      ok = replaceInPlace(complete, kept, file, written);
    } catch (...) {
      noteFileError(ENOMEM);
      ok = false;  // what was written stays beside the file
    }
    markLive(kept, false);
  } else {
    if (inPlace) clearSaveFolder(file);
    const int replaced = ok ? holdReplaced(file) : -1;
    const bool moved = ok && renameFile(complete, file);
    // The new name is on the disk only once its folder is: a save that
    // answered before would come back after a power cut as the previous
    // file, or after a first save as no file at all.
    ok = moved && syncFolder(folder, fd);
    releaseReplaced(replaced);
    if (!moved && ::unlink(complete.c_str()) == 0) syncFolderOfWithoutMemory(complete);  // as in replaceInPlace
  }
  if (ok) ok = syncFoldersAbove(above, fd);
  if (ok) {
    tReplacedStamp = written;
    tReplacedName.swap(replacedName);
  }
  markLive(complete, false);
  markLive(temporary, false);
  // The lock goes only now: until here another process that meets the
  // save's files sees that it is under way. The content was synced, so what
  // close would say adds nothing.
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace

bool finishReplacement(int fd, const std::string& temporary, const std::string& target, bool ok) noexcept {
  tReplacedStamp = SFileStamp{};
  if (!ok) {
    dropReplacement(fd, temporary);
    return false;
  }
  try {
    return finishReplacementNow(fd, temporary, target, ok);
  } catch (...) {
    // Memory ran out for a name before the new content took the target's:
    // the target stays as it was, and nothing of the save is left beside it.
    noteFileError(ENOMEM);
    dropReplacement(fd, temporary);
  }
  return false;
}

std::string writeTargetOf(const std::string& path) {
  std::string at = path;
  // As deep as the system follows links itself; a loop ends at its last step.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char link[4096];
    const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
    if (n <= 0 || size_t(n) >= sizeof link) return at;
    const std::string to(link, size_t(n));
    at = to.front() == '/' ? to : folderOf(at) + "/" + to;
  }
  return at;
}

SFileStamp fileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return SFileStamp{};
  return stampOf(st);
}

SFileStamp replacedStampOf(const std::string& target) noexcept {
  return tReplacedStamp.exists && tReplacedName == target ? tReplacedStamp : SFileStamp{};
}

namespace {

// Adds to found the complete versions in folder that saves cut off left of
// the file base names there, or (self given) of any name there of the file
// self is: this user's, whose writer has ended.
void collectLeftovers(const std::string& folder, const std::string& base, const struct stat* self,
                      std::vector<SSaveLeftover>& found) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  const std::string prefix = folder == "." ? std::string() : folder == "/" ? folder : folder + "/";
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    size_t mark = name.rfind(kCompleteMark);
    const bool newer = mark != std::string_view::npos;
    if (!newer) mark = name.rfind(kKeptMark);
    if (mark == std::string_view::npos || mark == 0) continue;
    const pid_t owner = saveIdOwner(name.substr(mark + (newer ? kCompleteMark : kKeptMark).size()));
    if (owner == 0) continue;
    // A save under this name, or under another name of the same file (a
    // hard link).
    const std::string_view saved = name.substr(0, mark);
    if (saved != base) {
      struct stat other {};
      if (self == nullptr || ::stat((prefix + std::string(saved)).c_str(), &other) != 0 ||
          other.st_ino != self->st_ino || other.st_dev != self->st_dev)
        continue;
    }
    std::string candidate = prefix + std::string(name);
    // The same test as for a stale temporary: a save under way is no leftover.
    if (!isStaleTemporary(candidate, owner, false)) continue;
    SSaveLeftover leftover{std::move(candidate), newer ? LeftoverKind::Newer : LeftoverKind::Older, {}};
    leftover.stamp = fileStamp(leftover.path);
    found.push_back(std::move(leftover));
  }
}

bool sameFolder(const std::string& a, const std::string& b) {
  struct stat x {};
  struct stat y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

std::vector<SSaveLeftover> findSaveLeftovers(const std::string& path) {
  std::vector<SSaveLeftover> found;
  try {
    const std::string file = writeTargetOf(path);
    const size_t slash = file.rfind('/');
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    if (base.empty()) return found;
    const std::string folder = slash == std::string::npos ? std::string(".") : folderOf(file);
    struct stat self {};
    const bool exists = ::stat(file.c_str(), &self) == 0;
    collectLeftovers(folder, base, exists ? &self : nullptr, found);
    // A save in place through a name in another folder left its versions
    // there, under that name.
    if (exists) {
      const std::string marked = saveFolderMarkOf(file);
      if (!marked.empty() && !sameFolder(marked, folder)) collectLeftovers(marked, std::string(), &self, found);
    }
    std::sort(found.begin(), found.end(), [](const SSaveLeftover& a, const SSaveLeftover& b) {
      if (a.kind != b.kind) return a.kind == LeftoverKind::Newer;
      return a.stamp.mtimeNs > b.stamp.mtimeNs;
    });
  } catch (...) {
    // Without memory nothing is offered; the leftovers wait for the next open.
  }
  return found;
}

bool sameFileContent(const std::string& a, const std::string& b) {
  ReadOpen why = ReadOpen::Opened;
  const int fa = openRegularForRead(a, why);
  const int fb = fa >= 0 ? openRegularForRead(b, why) : -1;
  bool same = false;
  struct stat sa {};
  struct stat sb {};
  if (fb >= 0 && ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && sa.st_size == sb.st_size) {
    try {
      constexpr int64_t kChunk = int64_t{1} << 20;
      std::vector<uint8_t> x(size_t{kChunk}), y(size_t{kChunk});
      same = true;
      for (int64_t at = 0; same && at < int64_t(sa.st_size);) {
        const int64_t want = std::min<int64_t>(kChunk, int64_t(sa.st_size) - at);
        same = readFully(fa, x.data(), want) == want && readFully(fb, y.data(), want) == want &&
               std::memcmp(x.data(), y.data(), size_t(want)) == 0;
        at += want;
      }
    } catch (...) {
      same = false;
    }
  }
  if (fb >= 0) ::close(fb);
  if (fa >= 0) ::close(fa);
  return same;
}

bool saveFileCopy(const std::string& source, const std::string& path) {
  ReadOpen why = ReadOpen::Opened;
  const int in = openRegularForRead(source, why);
  if (in < 0) {
    noteFileError(why == ReadOpen::Missing ? ENOENT : EACCES);
    return false;
  }
  struct stat st {};
  std::string temporary;
  const int out = ::fstat(in, &st) == 0 ? openReplacement(path, temporary) : -1;
  bool ok = false;
  if (out >= 0) {
    try {
      ok = copyBytes(in, out, int64_t(st.st_size));
    } catch (...) {
      noteFileError(ENOMEM);
    }
    ok = finishReplacement(out, temporary, path, ok);
  }
  ::close(in);
  return ok;
}

bool restoreSaveLeftover(const std::string& leftover, const std::string& path) {
  if (!saveFileCopy(leftover, path)) return false;
  ::unlink(leftover.c_str());
  return true;
}

bool syncNamesBeside(const std::string& path) { return syncFolderOf(path); }

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    noteFileError(errno);
    return false;
  }
  // A file system that cannot refuse in the rename itself: a second name
  // first (which fails when one is there), then the first goes.
  if (::link(from.c_str(), to.c_str()) != 0) {
    noteFileError(errno);
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

bool makeFolderPath(const std::string& folder) {
  if (folder.empty()) return true;
  size_t i = 0;
  while (i <= folder.size()) {
    size_t next = folder.find('/', i);
    if (next == std::string::npos) next = folder.size();
    const std::string path = folder.substr(0, next);
    if (!path.empty()) {
      if (::mkdir(path.c_str(), 0777) == 0) {
        // A new folder is on the disk only once its parent's names are: a
        // power cut would otherwise take it, and every file saved in it
        // since, away again.
        if (!syncFolderOf(path)) return false;
      } else if (errno != EEXIST) {
        noteFileError(errno);
        return false;
      }
    }
    i = next + 1;
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

thread_local int tLastFileError = 0;

}  // namespace

void noteFileError(int error) { tLastFileError = error; }
void clearFileError() { tLastFileError = 0; }
int lastFileError() { return tLastFileError; }

std::string fileErrorText(int error) {
  char buffer[256] = {};
  // The GNU form answers the text, which may or may not be the buffer.
  const char* text = ::strerror_r(error, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace pg
