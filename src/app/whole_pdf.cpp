/*
 * Decides whether a file holds a complete PDF from its first five bytes and its trailer. Only the
 * last 256 bytes are read. After trailing white space is dropped, they must end with "startxref",
 * a decimal offset and "%%EOF", each separated by optional white space. The four bytes at that
 * offset must then be "xref".
 */
#include "app/whole_pdf.h"

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "platform/file_io.h"

namespace pg {

namespace {

bool isLineSpace(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

// Drops the white space at the end of text.
std::string_view trimEnd(std::string_view text) {
  while (!text.empty() && isLineSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Worked case: for a tail ending "startxref\n1234\n%%EOF\n", the steps drop the final newline,
// then "%%EOF" and its newline, and read the offset 1234. They then find "startxref", and the file
// passes only if bytes 1234..1237 spell "xref".
bool isWholePdf(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int64_t size = st.st_size;
  constexpr std::string_view kHead = "%PDF-";
  char head[5];
  int64_t aheadGot = 0;
  if (size < int64_t(kHead.size()) ||
      readFullyAt(fd, 0, head, int64_t(sizeof head), nullptr, 0, aheadGot) != int64_t(sizeof head) ||
      std::string_view(head, sizeof head) != kHead)
    return false;
  // The trailer's last lines: "startxref", the table's offset, "%%EOF".
  char tail[256];
  // A file shorter than 256 bytes is read whole, from offset 0.
  const int64_t tailSize = size < int64_t(sizeof tail) ? size : int64_t(sizeof tail);
  if (readFullyAt(fd, size - tailSize, tail, tailSize, nullptr, 0, aheadGot) != tailSize) return false;
  std::string_view text = trimEnd(std::string_view(tail, size_t(tailSize)));
  constexpr std::string_view kEnd = "%%EOF";
  if (text.size() < kEnd.size() || text.substr(text.size() - kEnd.size()) != kEnd) return false;
  text = trimEnd(text.substr(0, text.size() - kEnd.size()));
  size_t digits = 0;
  while (digits < text.size() && text[text.size() - 1 - digits] >= '0' && text[text.size() - 1 - digits] <= '9')
    ++digits;
  if (digits == 0 || digits > 18) return false;  // 18 digits cannot overflow the offset
  int64_t offset = 0;
  for (char c : text.substr(text.size() - digits)) offset = offset * 10 + (c - '0');
  text = trimEnd(text.substr(0, text.size() - digits));
  constexpr std::string_view kStart = "startxref";
  if (text.size() < kStart.size() || text.substr(text.size() - kStart.size()) != kStart) return false;
  constexpr std::string_view kTable = "xref";
  char table[4];
  // An offset beyond the size less four leaves no room for "xref", so it fails without a read.
  if (offset > size - int64_t(kTable.size()) ||
      readFullyAt(fd, offset, table, int64_t(sizeof table), nullptr, 0, aheadGot) != int64_t(sizeof table))
    return false;
  return std::string_view(table, sizeof table) == kTable;
}

}  // namespace pg
