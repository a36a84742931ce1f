#pragma once
// What a document window knows of its file, to tell at the next save or open
// whether another program changed it since the window read it. Size, time
// and identity tell it, except where the file's time could also be the time
// of a write still to come: a file written in the last moments (on a file
// system whose times are coarse, two seconds on a memory stick, a later write
// in the same step keeps the time) or stamped ahead of this machine's clock
// (a share whose server's clock runs ahead). For such a file the window also
// keeps the hash of the bytes it was about to read, and compares them.
#include <optional>
#include <string>

#include "core/content_hash.h"
#include "platform/file_io.h"

namespace pg {

// Twice the coarsest step of file times the window allows for (a FAT file
// system's two seconds): a save's time, set one step back from its write's
// (finishReplacement), then never falls on the time of a file known by its
// stamp alone, however soon after the stamp the save came.
inline constexpr int64_t kUncertainTimeNs = int64_t{4} * 1000000000;

// Whether a write made from now on could leave the file with the stamp's
// time: the time lies within kUncertainTimeNs of nowNs, or after it.
[[nodiscard]] bool stampMayHideALaterWrite(const SFileStamp& stamp, int64_t nowNs);
// The system's clock of file times, in nanoseconds.
[[nodiscard]] int64_t fileClockNow();

// The hash of the file's bytes; nothing when it cannot be read whole.
[[nodiscard]] std::optional<SContentHash> fileContentHash(const std::string& path);

struct SKnownFile {
  SFileStamp stamp;
  std::optional<SContentHash> content;  // only where the stamp alone may not tell
};
// The file as a window is about to read it: its stamp and, where that may
// hide a later write, the hash of its bytes (taken before the read, so that
// a change during the read shows at the next comparison).
[[nodiscard]] SKnownFile knowFileBeforeRead(const std::string& path);
// Whether the file at path is another than the one known: another stamp,
// or, where the hash was kept, other bytes. A file that is gone, or was
// never known, is not told as changed (the callers handle those).
[[nodiscard]] bool fileChangedSince(const std::string& path, const SFileStamp& stamp,
                                    const std::optional<SContentHash>& content);

}  // namespace pg
