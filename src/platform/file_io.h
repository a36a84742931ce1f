#pragma once
// The low-level file moves every writer and reader of the program shares:
// whole reads and writes over a descriptor, and the replace-by-rename
// protocol (write a temporary file beside the target, make it durable, then
// rename it over the target, so that a failure leaves the old file intact).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pg {

// Opens an existing file for reading. Only a regular file is opened: a named
// pipe, a device or a socket would block the program in the open or hand it
// bytes without end, so the open never waits (it is made non-blocking and the
// kind checked on the descriptor before anything is read). Answers the
// descriptor (blocking again, close-on-exec), or -1 with why.
enum class ReadOpen : uint8_t {
  Opened,
  Missing,      // there is nothing under the name
  NotRegular,   // a folder, pipe, device or socket
  CannotOpen,   // there, but it cannot be opened (permission, a loop of links)
};
[[nodiscard]] int openRegularForRead(const std::string& path, ReadOpen& why);
// The kind of what is under the name, without opening it (for the checks
// that come before an open); Opened for a regular file.
[[nodiscard]] ReadOpen regularFileState(const std::string& path);

// Reads until count bytes arrived, the end of the file or an error (an
// interrupted call is repeated); answers the bytes read.
[[nodiscard]] int64_t readFully(int fd, void* buffer, int64_t count);
// Reads count bytes at offset the same way, the descriptor's position unused
// and unchanged; in the same system calls, up to aheadCapacity of the bytes
// that follow go into ahead (aheadGot tells how many: fewer at the end of the
// file). Answers the bytes read into buffer.
[[nodiscard]] int64_t readFullyAt(int fd, int64_t offset, void* buffer, int64_t count, void* ahead,
                                  int64_t aheadCapacity, int64_t& aheadGot);
// Writes until count bytes went out or an error; answers the bytes written.
[[nodiscard]] int64_t writeFully(int fd, const void* buffer, int64_t count);

// Writes count bytes at offset as writeFully writes them, the descriptor's
// position unused and unchanged; the write-limit hook is asked once. A
// descriptor that writes past the system's cache (setWritesPastCache) whose
// write is refused for the memory's, offset's or length's alignment, or by a
// file system that cannot, is set back to ordinary writes and the write made
// again; cacheDropped (when given) then tells so.
[[nodiscard]] int64_t writeFullyAt(int fd, const void* buffer, int64_t count, int64_t offset,
                                   bool* cacheDropped = nullptr);
// Has fd's writes go straight to the disk, past the system's cache (with
// on), or through it again: such a write leaves no copy of its bytes in the
// cache, but its memory, offset and length must be multiples of
// kPastCacheAlign. Answers whether the descriptor now writes as asked.
[[nodiscard]] bool setWritesPastCache(int fd, bool on);
inline constexpr int64_t kPastCacheAlign = 4096;

// A piece of memory that writeGathered writes.
struct SWritePiece {
  const void* data;
  int64_t bytes;
};
// Writes the pieces one after another as writeFully writes one buffer, in as
// few system calls as the system allows (a system call costs far more than
// the copy of a few kilobytes, most of all in a virtual machine); answers
// the bytes written. The write-limit hook is asked once, with the pieces'
// total.
[[nodiscard]] int64_t writeGathered(int fd, const SWritePiece* pieces, size_t count);
// The most pieces the system takes in one call (more are written in several).
inline constexpr size_t kMaxWritePieces = 1024;

// Test hook: when set, writeFully asks it with the byte count of each write
// how many of those bytes the disk takes; an answer below the count cuts the
// write short there, as a full disk does. An empty function removes the
// hook. Answers the previous hook.
using WriteLimitHook = std::function<int64_t(int64_t count)>;
WriteLimitHook setWriteLimitHook(WriteLimitHook hook);

// Makes the data written to fd so far durable (and what reading it back
// needs, as fdatasync does) while the file is still being written, without
// telling the durable-step hook: the sync before the file's rename stays the
// one that counts. False with the error noted; the error is then told only
// here, not again by a later sync of the file.
[[nodiscard]] bool syncWrittenData(int fd);
// Test hook: when set, syncWrittenData asks it before each sync (from any
// thread), and an answer other than 0 fails the sync with that error number,
// as a disk that lost the bytes would. An empty function removes the hook.
// Answers the previous hook.
using SyncFailHook = std::function<int()>;
SyncFailHook setSyncFailHook(SyncFailHook hook);

// Test hook: told each step that puts a save on the disk, once it succeeded:
// a file's content synced (path: the file's name then), a rename (path: the
// new name) and a folder synced (path: the folder); and a temporary made
// (path: its name), before anything else is done to it. An empty function
// removes the hook. Answers the previous hook.
enum class DurableStep : uint8_t { FileSynced, Renamed, FolderSynced, Created };
using DurableStepHook = std::function<void(DurableStep step, const std::string& path)>;
DurableStepHook setDurableStepHook(DurableStepHook hook);

// Creates a new temporary file beside target, exclusively and under a name no
// other writer of this or another process uses ("<target>.tmp-<pid>-<n>-<16
// hex digits>"), with the owner and group (as far as this user may give
// them), extended attributes (an access control list among them) and
// permissions of the regular file it is to replace, opens it for writing and
// locks it until it is closed. First removes the
// stale temporaries of the folder (removeStaleTemporariesBeside). Answers the
// descriptor and sets temporary, or answers -1 (also for a target its user
// may not write).
int openReplacement(const std::string& target, std::string& temporary);
// Removes from the folder of path what saves of this program that were
// killed half-way left there: regular files of this user named as
// openReplacement names its temporaries, whose writer has ended (its process
// is gone, or is this process, which does not have them open) and holds no
// lock on them any more. Everything else stays: other programs' files, and
// the saves under way of this or another instance.
void removeStaleTemporariesBeside(const std::string& path);
// Ends a replacement: when ok, flushes fd to the disk, renames it to the
// name of a complete save ("<target>.new-<same id>", which no sweep removes),
// renames that over target and syncs the folder and each folder above it to
// the top of its file system, so that the new name, and the folders that
// lead to it, are on the disk before the save answers; closes fd (when >= 0) in any case, only
// at the end (its lock tells other processes that the save is under way).
// When anything failed (ok already false included) what the save wrote is
// removed, that removal synced, and the target stays as it was. The file replaced is let go on a
// thread of its own (freeing a large file's blocks would hold the caller up
// for tens of milliseconds). Answers whether the target was replaced.
// A target that is a symbolic link is not replaced but the file it leads to
// (openReplacement made the temporary beside that file): the link stays a
// link. A file with other hard links is written in place once the complete
// new content is on the disk, so that all its names keep one content (and
// so is a file a rename may not replace though its user may write it:
// another user's, in a folder with the sticky bit); its
// previous content is first copied aside ("<target>.old-<same id>") and
// synced, and goes only once the file holds the new content on the disk,
// its removal synced before the new content's copy goes, and that synced
// before the save answers. A write in place that fails puts the previous
// content back. Whatever stops such a save, a whole version stays under the
// file's name or beside it (findSaveLeftovers); the previous content never
// stays alone beside a file that holds the new one.
// Never throws: short of memory it fails, and the temporary still goes.
[[nodiscard]] bool finishReplacement(int fd, const std::string& temporary, const std::string& target, bool ok) noexcept;

// The file a save to path writes: path itself, or, where path is a symbolic
// link, the file the chain of links leads to (which need not exist yet).
[[nodiscard]] std::string writeTargetOf(const std::string& path);

// What a file was when it was read or written, to tell whether another
// program changed it since: size, modification time and the file's identity.
// Links are followed. A name with nothing under it gives exists false.
struct SFileStamp {
  bool exists = false;
  int64_t size = 0;
  int64_t mtimeNs = 0;
  uint64_t inode = 0;
  uint64_t device = 0;
  bool operator==(const SFileStamp&) const = default;
};
[[nodiscard]] SFileStamp fileStamp(const std::string& path);
// The stamp of the file the last replacement of this thread put under its
// name (finishReplacement), taken from the written file itself before it
// had the name (read by name afterwards it could be another program's
// change), its modification time set one step back from its last write's
// so that no later write, however coarse the file system's times, leaves it
// unchanged, when that replacement succeeded and replaced target (the file a
// save to a path writes: writeTargetOf, had before the save, as nothing may
// fail for memory once the file is replaced); exists false otherwise.
[[nodiscard]] SFileStamp replacedStampOf(const std::string& target) noexcept;

// What a save that was cut off (the program killed, the power gone, a
// failing disk) left beside the file a save to path writes: the complete new
// content it was writing (Newer), or the file's previous content, kept aside
// while the new one was written in place (Older). Only files of this user
// whose writer has ended (no process holds the lock a writer keeps on its
// files, whichever process has its id now); the newer first, each kind the
// latest first. Where the file has other names, what a save through a name
// in another folder left there is found too.
enum class LeftoverKind : uint8_t { Newer, Older };
struct SSaveLeftover {
  std::string path;
  LeftoverKind kind = LeftoverKind::Newer;
  SFileStamp stamp;
};
[[nodiscard]] std::vector<SSaveLeftover> findSaveLeftovers(const std::string& path);
// Whether two files hold the same bytes (false when either cannot be read).
[[nodiscard]] bool sameFileContent(const std::string& a, const std::string& b);
// Saves a copy of source's content as the file path names (through the
// replacement above); answers whether the file holds it.
[[nodiscard]] bool saveFileCopy(const std::string& source, const std::string& path);
// Saves the leftover's content as the file path names (through the
// replacement above) and then removes the leftover; answers whether the file
// holds it.
[[nodiscard]] bool restoreSaveLeftover(const std::string& leftover, const std::string& path);
// Makes the names of the folder that holds path durable: a removal or a
// rename there is on the disk only once its folder is. Answers whether it
// is (a file system that cannot sync a folder is taken at its word).
[[nodiscard]] bool syncNamesBeside(const std::string& path);
// Renames from to to unless something is under to already; answers whether
// it was renamed.
[[nodiscard]] bool renameWithoutReplacing(const std::string& from, const std::string& to);

// Makes the folder and each missing folder above it, each new one's name
// synced in its parent before the next is made, so that what is saved in
// them survives a power cut. Answers whether the folder is there.
[[nodiscard]] bool makeFolderPath(const std::string& folder);

// Why the last file operation of this thread that failed failed, as the
// system's error number (0: none noted since clearFileError). The writers
// note it where a call fails, so that the message about a failed save can
// say the cause in the system's words (no space, no permission, a folder in
// the way).
void noteFileError(int error);
void clearFileError();
[[nodiscard]] int lastFileError();
// The system's own text for an error number.
[[nodiscard]] std::string fileErrorText(int error);

}  // namespace pg
