// What the open of a file does with the versions a cut-off save left beside
// it: one question each, the newer first; Yes saves it as the file, No keeps
// it under a free recovered name; a copy of the file's own bytes goes
// unasked; a file that is gone comes back on Yes.
#include "app/save_leftovers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/file_open.h"
#include "platform/message_service.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace save_leftovers_test {

namespace fs = std::filesystem;

std::string textOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The name a save of a process that has ended leaves beside file under mark.
std::string leftoverName(const std::string& file, const char* mark, int n) {
  static const pid_t dead = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
  }();
  char id[64];
  std::snprintf(id, sizeof id, "%ld-%d-%016llx", static_cast<long>(dead), n, 0xfedcba9876543210ull + unsigned(n));
  return file + mark + id;
}

TEST(SaveLeftovers, EachVersionIsOfferedAndNothingIsLostWhateverTheAnswer) {
  struct Case {
    const char* what;
    bool fileThere;
    const char* newer;  // the leftovers' contents (none when empty)
    const char* older;
    std::vector<int> answers;
    size_t questions;
    const char* file;                   // what the file holds afterwards ("" gone)
    std::vector<const char*> keptAs;    // what the recovered names hold, first, second, ...
  };
  const Case cases[] = {
      {"a copy of the file's own bytes goes unasked", true, "file", "", {}, 0, "file", {}},
      {"yes to the newer, no to the older", true, "new", "old", {kMrYes, kMrNo}, 2, "new", {"old"}},
      {"no to both", true, "new", "old", {kMrNo, kMrNo}, 2, "file", {"new", "old"}},
      {"yes to the older after no to the newer", true, "new", "old", {kMrNo, kMrYes}, 2, "old", {"new"}},
      {"a file that is gone comes back", false, "new", "", {kMrYes}, 1, "new", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    const std::string file = dir.file("lake.kci");
    if (c.fileThere) std::ofstream(file) << "file";
    // A recovered copy the user made earlier: the first kept version takes the next name.
    std::ofstream(keptVersionName(file, 1)) << "earlier";
    if (*c.newer) std::ofstream(leftoverName(file, ".new-", 0)) << c.newer;
    if (*c.older) std::ofstream(leftoverName(file, ".old-", 0)) << c.older;
    std::vector<std::string> asked;
    size_t next = 0;
    const std::vector<std::string> warnings = offerSaveLeftovers(file, [&](const std::string& text) {
      asked.push_back(text);
      return next < c.answers.size() ? c.answers[next++] : kMrNo;
    });
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(asked.size(), c.questions);
    if (c.questions > 0) {
      EXPECT_NE(asked[0].find(keptVersionName(file, 2)), std::string::npos) << asked[0];
    }
    EXPECT_EQ(textOf(file), c.file);
    EXPECT_EQ(textOf(keptVersionName(file, 1)), "earlier");
    for (size_t i = 0; i < c.keptAs.size(); ++i) EXPECT_EQ(textOf(keptVersionName(file, int(i) + 2)), c.keptAs[i]);
    EXPECT_FALSE(fs::exists(keptVersionName(file, int(c.keptAs.size()) + 2)));
    // Nothing is left to offer again, and nothing else is in the folder.
    EXPECT_TRUE(offerSaveLeftovers(file, [](const std::string&) { return kMrYes; }).empty());
    EXPECT_EQ(dir.entries(), size_t{c.file[0] != 0} + 1 + c.keptAs.size());
  }
}

TEST(SaveLeftovers, KeptVersionsAreNamedAfterTheFile) {
  EXPECT_EQ(keptVersionName("/p/lake.kci", 1), recoveredCopyName("/p/lake.kci"));
  const fs::path second(keptVersionName("/p/lake.kci", 2));
  EXPECT_EQ(second.parent_path(), fs::path("/p"));
  EXPECT_EQ(second.extension(), ".kci");
  EXPECT_EQ(second.stem().string(), fs::path(recoveredCopyName("/p/lake.kci")).stem().string() + " 2");
}

}  // namespace save_leftovers_test
}  // namespace pg
