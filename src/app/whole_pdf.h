#pragma once
// Whether a PDF that another writer put in a file reached the file whole.
// The toolkit's PDF output does not tell when a write of it failed (a full
// disk, a file size limit): its file is checked before it replaces anything.

namespace pg {

// True when the file open for reading on fd starts as a PDF does and ends with its
// trailer, and the trailer's offset of the cross-reference table leads to
// that table: bytes lost at the end take the trailer with them, bytes lost
// before the table move the table away from its offset.
[[nodiscard]] bool isWholePdf(int fd);

}  // namespace pg
