// What the open of a file does with the versions a cut-off save left beside
// it: one question each until one is put back, the newest first; Yes saves
// it as the file, No keeps it under a free kept name; a copy of the file's
// own bytes goes unasked; a file that is gone comes back on Yes.
#include "app/save_leftovers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/file_open.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace save_leftovers_test {

namespace fs = std::filesystem;

std::string textOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::set<std::string> namesIn(const testing::TempFolder& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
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

// Every situation a cut-off save leaves against every sequence of answers:
// at most one version takes the file's place, the newest asked first; every
// whole version (each leftover, and the file itself unless it was being
// written in place) stays reachable, in the file or under a kept name of its
// own, never under the bare recovered name a damaged file opens under; a
// copy of the file's bytes or of another version goes unasked, and so does
// the previous content a save kept aside once the file holds that save's new
// content.
TEST(SaveLeftovers, NoAnswerLosesAWholeVersion) {
  struct Case {
    const char* what;
    const char* file;                  // "" when the file is gone
    std::vector<const char*> newer;    // the newer copies, the latest first
    const char* older;                 // the previous content kept aside ("" none), by the save of the last newer
    bool fileWhole;                    // the file is a version of its own
    std::vector<const char*> offered;  // the versions asked about, in order
    bool olderGoes = false;            // its save ended with the new content in the file: nothing to keep
  };
  const Case cases[] = {
      {"killed in the write in place", "half", {"new"}, "old", false, {"new", "old"}},
      {"killed before the write in place", "old", {"new"}, "old", true, {"new"}},
      {"killed between the renames", "old", {"new"}, "", true, {"new"}},
      {"two saves cut off", "old", {"newest", "new"}, "", true, {"newest", "new"}},
      // Nothing shows that the file was being written (its save's new
      // content is gone): it may be whole, and is kept on Yes.
      {"only the previous content is left", "half", {}, "old", true, {"old"}},
      {"the new content is the file's", "new", {"new"}, "", true, {}},
      {"the previous content equals the new", "half", {"same"}, "same", false, {"same"}},
      {"the file is gone", "", {"new"}, "", false, {"new"}},
      // A power cut after the write in place, before the unlinks were on the
      // disk: the file is the save's new content, whole.
      {"the written file with both copies back", "new", {"new"}, "old", true, {}, true},
      {"the written file with the previous content back", "new", {}, "old", true, {"old"}},
      // A power cut before the new content's name was on the disk.
      {"the previous content kept beside the untouched file", "old", {}, "old", true, {}},
  };
  for (const Case& c : cases) {
    for (unsigned answers = 0; answers < (1u << c.offered.size()); ++answers) {
      SCOPED_TRACE(std::string(c.what) + ", answers " + std::to_string(answers));
      testing::TempFolder dir;
      const std::string file = dir.file("lake.kci");
      if (*c.file) std::ofstream(file) << c.file;
      std::vector<std::string> whole;  // the versions that must stay reachable
      // Each newer copy by a save of its own; the previous content by the
      // save of the last one.
      const auto leave = [&](const char* mark, const char* content, int save, int age, bool kept) {
        const std::string name = leftoverName(file, mark, save);
        std::ofstream(name) << content;
        fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::seconds(age));
        if (kept) whole.push_back(content);
      };
      for (size_t i = 0; i < c.newer.size(); ++i) leave(".new-", c.newer[i], int(i), 10 + int(i), true);
      if (*c.older) leave(".old-", c.older, std::max(int(c.newer.size()) - 1, 0), 100, !c.olderGoes);
      if (c.fileWhole) whole.push_back(c.file);
      std::vector<std::string> asked;
      int yesAt = -1;
      const std::set<std::string> namesBefore = namesIn(dir);
      std::optional<std::set<std::string>> namesSynced;  // as the folder's last sync saw them
      const DurableStepHook previous = setDurableStepHook([&](DurableStep step, const std::string& path) {
        if (step == DurableStep::FolderSynced && fs::equivalent(path, dir.path())) namesSynced = namesIn(dir);
      });
      const std::vector<std::string> warnings = offerSaveLeftovers(file, [&](const std::string& text) {
        asked.push_back(text);
        const bool yes = (answers >> (asked.size() - 1)) & 1u;
        if (yes && yesAt < 0) yesAt = int(asked.size()) - 1;
        return yes ? kMrYes : kMrNo;
      });
      (void)setDurableStepHook(previous);
      EXPECT_TRUE(warnings.empty());
      // What the open removed or moved is on the disk when it answers: a
      // power cut brings back nothing to ask about again.
      if (namesIn(dir) != namesBefore) {
        EXPECT_TRUE(namesSynced == namesIn(dir)) << "the folder's names are not synced as the open left them";
      }
      // Asked until the first Yes, the newest first; each later question
      // names where the newest is now.
      const size_t questions = yesAt < 0 ? c.offered.size() : size_t(yesAt) + 1;
      EXPECT_EQ(asked.size(), questions);
      for (size_t i = 1; i < asked.size(); ++i)
        EXPECT_NE(asked[i].find(keptVersionName(file, 2)), std::string::npos) << asked[i];
      EXPECT_EQ(textOf(file), yesAt < 0 ? std::string(c.file) : std::string(c.offered[size_t(yesAt)]));
      // Every whole version somewhere, each name one version.
      std::multiset<std::string> held;
      if (fs::exists(file)) held.insert(textOf(file));
      for (int k = 2; fs::exists(keptVersionName(file, k)); ++k) held.insert(textOf(keptVersionName(file, k)));
      for (const std::string& version : whole) EXPECT_EQ(held.count(version), size_t{1}) << version;
      EXPECT_FALSE(fs::exists(keptVersionName(file, 1)));
      // Nothing is left to offer again, and nothing else is in the folder.
      EXPECT_TRUE(offerSaveLeftovers(file, [](const std::string&) { return kMrYes; }).empty());
      EXPECT_EQ(dir.entries(), held.size());
    }
  }
}

// A recovered copy the user saved earlier keeps its name: a kept version
// takes the next free one.
TEST(SaveLeftovers, AKeptVersionTakesAFreeName) {
  testing::TempFolder dir;
  const std::string file = dir.file("lake.kci");
  std::ofstream(file) << "half";
  std::ofstream(keptVersionName(file, 1)) << "earlier";
  std::ofstream(keptVersionName(file, 2)) << "earlier too";
  std::ofstream(leftoverName(file, ".new-", 0)) << "new";
  std::ofstream(leftoverName(file, ".old-", 1)) << "old";
  std::vector<std::string> asked;
  EXPECT_TRUE(offerSaveLeftovers(file, [&](const std::string& text) {
                asked.push_back(text);
                return kMrNo;
              }).empty());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0].find(keptVersionName(file, 3)), std::string::npos) << asked[0];
  EXPECT_EQ(textOf(keptVersionName(file, 1)), "earlier");
  EXPECT_EQ(textOf(keptVersionName(file, 2)), "earlier too");
  EXPECT_EQ(textOf(keptVersionName(file, 3)), "new");
  EXPECT_EQ(textOf(keptVersionName(file, 4)), "old");
  EXPECT_EQ(textOf(file), "half");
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
