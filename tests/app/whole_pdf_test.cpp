// A PDF is taken as whole only when its trailer is there and leads to its
// cross-reference table: whatever a failed write cut off or lost is seen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "app/whole_pdf.h"
#include "../test_support/temp_folder.h"

namespace pg {
namespace {

// A small PDF as the toolkit writes one: the table's offset in its trailer.
std::string smallPdf(const std::string& lineEnd = "\n") {
  std::string body = "%PDF-1.4" + lineEnd + "1 0 obj" + lineEnd + "<< /Type /Catalog >>" + lineEnd + "endobj" + lineEnd;
  // The table's byte offset is the body's length before the table; with "\n" line ends that is 9 +
  // 8 + 21 + 7 = 45, written after startxref.
  const size_t table = body.size();
  body += "xref" + lineEnd + "0 2" + lineEnd + "0000000000 65535 f " + lineEnd + "0000000009 00000 n " + lineEnd;
  body += "trailer" + lineEnd + "<< /Size 2 /Root 1 0 R >>" + lineEnd;
  body += "startxref" + lineEnd + std::to_string(table) + lineEnd + "%%EOF" + lineEnd;
  return body;
}

// Writes the content to a file and opens it again read-only, since the check reads from a file
// descriptor.
bool wholeAsFile(const testing::TempFolder& dir, const std::string& content) {
  const std::string name = dir.file("page.pdf");
  const int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(out, 0);
  EXPECT_EQ(::write(out, content.data(), content.size()), ssize_t(content.size()));
  ::close(out);
  const int in = ::open(name.c_str(), O_RDONLY);
  const bool whole = isWholePdf(in);
  ::close(in);
  return whole;
}

TEST(WholePdf, TheTrailerMustBeThereAndLeadToTheTable) {
  testing::TempFolder dir;
  const std::string pdf = smallPdf();
  // The same offset smallPdf wrote, 45.
  const size_t table = pdf.find("xref\n0 2");
  std::string pastTable = pdf;
  // The last occurrence of that number is the one after startxref, and replacing it with the
  // file's length points one byte past the end.
  pastTable.replace(pdf.rfind(std::to_string(table)), std::to_string(table).size(), std::to_string(pdf.size()));
  struct Case {
    const char* what;
    std::string content;
    bool whole;
  };
  const Case cases[] = {
      {"whole", pdf, true},
      {"whole, lines ended by CR LF", smallPdf("\r\n"), true},
      {"whole, no line end after the end mark", pdf.substr(0, pdf.size() - 1), true},
      {"empty", "", false},
      {"only the first bytes", pdf.substr(0, 40), false},
      {"the end mark cut", pdf.substr(0, pdf.size() - 3), false},
      {"cut before the table's offset", pdf.substr(0, pdf.rfind("startxref") + 10), false},
      {"bytes lost before the table", pdf.substr(0, 20) + pdf.substr(24), false},
      {"the offset beyond the file", pastTable, false},
      {"an offset too long to be one", pdf.substr(0, pdf.rfind("startxref")) + "startxref\n" + std::string(30, '9') +
                                           "\n%%EOF\n", false},
      {"not a PDF", "%!PS" + pdf.substr(4), false},
  };
  for (const Case& c : cases) EXPECT_EQ(wholeAsFile(dir, c.content), c.whole) << c.what;
  // An invalid descriptor is not whole either.
  EXPECT_FALSE(isWholePdf(-1));
}

}  // namespace
}  // namespace pg
