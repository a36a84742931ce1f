// What a window knows of its file decides whether a save asks first: a
// stamp that could also be a later write's is backed by the file's bytes.
#include "app/known_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_support/temp_folder.h"

namespace pg {
namespace {

// A time within the coarsest step of the clock, or ahead of it, may recur;
// one further back may not.
TEST(KnownFile, AStampMayHideALaterWriteOnlyWithinTheCoarsestStepOfTheClock) {
  constexpr int64_t kNow = int64_t{1700000000} * 1000000000;
  struct Case {
    const char* what;
    int64_t mtime;
    bool exists;
    bool mayHide;
  };
  const Case cases[] = {
      {"further back than the step", kNow - kUncertainTimeNs, true, false},
      {"just within the step", kNow - kUncertainTimeNs + 1, true, true},
      {"this moment", kNow, true, true},
      {"ahead of the clock", kNow + int64_t{3600} * 1000000000, true, true},
      {"no file", kNow, false, false},
  };
  for (const Case& c : cases) {
    SFileStamp stamp;
    stamp.exists = c.exists;
    stamp.mtimeNs = c.mtime;
    EXPECT_EQ(stampMayHideALaterWrite(stamp, kNow), c.mayHide) << c.what;
  }
}

// Another write that kept the stamp is told by the bytes where they were
// kept, and only there; a file gone or never known is no change; a file
// dated well back is not read.
TEST(KnownFile, AChangeThatKeepsTheStampIsToldByTheBytesKept) {
  testing::TempFolder dir;
  const std::string path = dir.file("doc.kci");
  std::ofstream(path, std::ios::binary) << "ours";
  const timespec ahead[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ahead, 0), 0);
  const SKnownFile known = knowFileBeforeRead(path);
  ASSERT_TRUE(known.content.has_value()) << "a time ahead of the clock is backed by the bytes";
  EXPECT_FALSE(fileChangedSince(path, known.stamp, known.content));

  std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << "them";
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ahead, 0), 0);
  ASSERT_EQ(fileStamp(path), known.stamp);
  EXPECT_TRUE(fileChangedSince(path, known.stamp, known.content));
  EXPECT_FALSE(fileChangedSince(path, known.stamp, std::nullopt));

  EXPECT_FALSE(fileChangedSince(path, SFileStamp{}, known.content));
  ASSERT_TRUE(std::filesystem::remove(path));
  EXPECT_FALSE(fileChangedSince(path, known.stamp, known.content));

  // A file dated well back is known by its stamp alone: its bytes are not read.
  std::ofstream(path, std::ios::binary) << "old";
  const timespec back[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), back, 0), 0);
  EXPECT_FALSE(knowFileBeforeRead(path).content.has_value());
}

}  // namespace
}  // namespace pg
