// The file a native save writes: writes copied into stages that land on a
// thread of their own, whole stages past the system's cache where it can or
// through it (as a benchmark may ask), or one way and then the other (a save
// that leaves the way it began). Whatever the mix of writes, seeks and
// flushes, any way, the file holds what a plain
// stream given the same calls would hold; a disk that fills anywhere fails
// the file, tells where the first byte that did not land lies, asks nothing
// more of the disk, and leaves the old file under the name.
#include "io/native_output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "full_disk.h"
#include "platform/file_io.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace native_output_file_test {

using Bytes = std::vector<uint8_t>;
using test::fileBytes;
using test::FullDisk;

// Files created while it lives write their stages the way it names, and
// go the other way once leaveAfter bytes landed (0: never).
class CSaveWritesScope {
 public:
  explicit CSaveWritesScope(SaveWrites writes, int64_t leaveAfter = 0)
      : was_(setSaveWritesOverride(writes)), leaveWas_(setSaveWritesLeaveAfter(leaveAfter)) {}
  ~CSaveWritesScope() {
    // The earlier settings back; nothing to check.
    (void)setSaveWritesLeaveAfter(leaveWas_);
    (void)setSaveWritesOverride(was_);
  }
  CSaveWritesScope(const CSaveWritesScope&) = delete;
  CSaveWritesScope& operator=(const CSaveWritesScope&) = delete;

 private:
  std::optional<SaveWrites> was_;
  int64_t leaveWas_;
};

// The ways a file may be written: one way throughout, or a save that leaves
// its first way for the other after its first stage.
struct SWays {
  SaveWrites first;
  int64_t leaveAfter;
  const char* name;
};
const SWays kWays[] = {
    {SaveWrites::PastCache, 0, "past the cache"},
    {SaveWrites::Buffered, 0, "buffered"},
    {SaveWrites::Buffered, CNativeOutputFile::kStageBytes, "buffered, then past the cache"},
    {SaveWrites::PastCache, CNativeOutputFile::kStageBytes, "past the cache, then buffered"},
};

// One call on the file, drawn from a seed: its kind and its bytes.
struct SStep {
  enum Kind { Small, Large, Block, SeekBack, Flush } kind;
  std::shared_ptr<Bytes> bytes;  // Small, Large, Block: what is written
  int64_t back = 0;              // SeekBack: how far back from the end, then the bytes overwrite
};

std::vector<SStep> drawSteps(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::vector<SStep> steps;
  int64_t size = 0;
  const auto bytesOf = [&](int64_t n) {
    auto b = std::make_shared<Bytes>(size_t(n));
    for (uint8_t& v : *b) v = uint8_t(rng());
    return b;
  };
  for (int i = 0; i < count; ++i) {
    // Now and then a write of about a stage, which crosses one or two.
    const uint32_t draw = rng() % 20;
    const SStep::Kind kind = draw == 0   ? SStep::Large
                             : draw < 8  ? SStep::Small
                             : draw < 14 ? SStep::Block
                             : draw < 17 ? SStep::SeekBack
                                         : SStep::Flush;
    SStep s{kind, nullptr, 0};
    switch (s.kind) {
      case SStep::Small:
        s.bytes = bytesOf(1 + rng() % 5000);
        break;
      case SStep::Large:
        s.bytes = bytesOf(CNativeOutputFile::kStageBytes / 2 + int64_t(rng() % uint32_t(CNativeOutputFile::kStageBytes)));
        break;
      case SStep::Block:
        // Mostly of a packed tile block's size, now and then one of a byte.
        s.bytes = bytesOf(rng() % 8 == 0 ? 1 : 20000 + rng() % 50000);
        break;
      case SStep::SeekBack:
        if (size < 16) {
          s.kind = SStep::Flush;
          break;
        }
        s.back = 8 + int64_t(rng() % uint32_t(size - 8));
        s.bytes = bytesOf(std::min<int64_t>(s.back, 8));
        break;
      case SStep::Flush:
        break;
    }
    if (s.kind == SStep::Small || s.kind == SStep::Large || s.kind == SStep::Block) size += int64_t(s.bytes->size());
    steps.push_back(std::move(s));
  }
  return steps;
}

// The bytes a plain stream given the steps holds.
Bytes expected(const std::vector<SStep>& steps) {
  Bytes out;
  for (const SStep& s : steps) {
    if (s.kind == SStep::SeekBack) {
      std::copy(s.bytes->begin(), s.bytes->end(), out.end() - s.back);
    } else if (s.bytes) {
      out.insert(out.end(), s.bytes->begin(), s.bytes->end());
    }
  }
  return out;
}

// Runs the steps; answers false at the first call that fails.
bool run(CNativeOutputFile& file, const std::vector<SStep>& steps) {
  for (const SStep& s : steps) {
    bool ok = true;
    const auto size = s.bytes ? int64_t(s.bytes->size()) : 0;
    switch (s.kind) {
      case SStep::Small:
      case SStep::Large:
      case SStep::Block:
        ok = file.writeExact(s.bytes->data(), size);
        break;
      case SStep::SeekBack:
        ok = file.seek(-s.back, SeekOrigin::End) >= 0 && file.writeExact(s.bytes->data(), size) &&
             file.seek(0, SeekOrigin::End) == file.size();
        break;
      case SStep::Flush:
        ok = file.flush();
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Writes without a flush between them: pieces of the given sizes in turn,
// repeated count times.
std::vector<SStep> burst(int count, const std::vector<int64_t>& pattern) {
  std::vector<SStep> steps;
  uint8_t v = 0;
  for (int i = 0; i < count; ++i)
    for (const int64_t bytes : pattern) {
      auto b = std::make_shared<Bytes>(size_t(bytes));
      for (uint8_t& x : *b) x = ++v;
      steps.push_back({SStep::Block, std::move(b), 0});
    }
  return steps;
}

TEST(NativeOutputFile, AnyMixOfWritesLandsAsAPlainStreamWouldHoldIt) {
  testing::TempFolder folder;
  std::vector<std::pair<std::string, std::vector<SStep>>> cases;
  for (uint32_t seed = 1; seed <= 4; ++seed) cases.emplace_back("seed " + std::to_string(seed), drawSteps(seed, 300));
  cases.emplace_back("2000 single bytes", burst(2000, {1}));
  // More stages than the file has, each ending off the alignment that
  // writes past the cache need, then on it again.
  const int64_t stage = CNativeOutputFile::kStageBytes;
  cases.emplace_back("stages off and on the alignment", burst(3, {stage - 1, 1, stage + 4097, 4095, stage}));
  for (const SWays& ways : kWays) {
    for (auto& [name, steps] : cases) {
      SCOPED_TRACE(name + ", " + ways.name);
      const std::string target = folder.file("doc.kci");
      {
        const CSaveWritesScope scope(ways.first, ways.leaveAfter);
        std::unique_ptr<CNativeOutputFile> file = CNativeOutputFile::create(target);
        ASSERT_TRUE(file);
        ASSERT_TRUE(run(*file, steps));
        const Bytes want = expected(steps);
        EXPECT_EQ(file->size(), int64_t(want.size()));
        EXPECT_EQ(file->position(), file->size());
        ASSERT_TRUE(file->finish(true));
        EXPECT_TRUE(fileBytes(target) == want);
      }
      EXPECT_EQ(folder.entries(), 1u);
    }
  }
}

TEST(NativeOutputFile, ADiskThatFillsAnywhereFailsTheFileAndKeepsTheOldOne) {
  testing::TempFolder folder;
  const std::string target = folder.file("doc.kci");
  {
    std::ofstream(target, std::ios::binary) << "the old file";
  }
  const Bytes old = fileBytes(target);
  const std::vector<SStep> steps = drawSteps(7, 300);
  const auto total = int64_t(expected(steps).size());
  for (const SWays& ways : kWays) {
    for (const int64_t budget : {int64_t{0}, int64_t{1}, total / 7, total / 2, total - 1}) {
      SCOPED_TRACE(::testing::Message() << budget << ", " << ways.name);
      FullDisk disk(budget);
      const CSaveWritesScope scope(ways.first, ways.leaveAfter);
      std::unique_ptr<CNativeOutputFile> file = CNativeOutputFile::create(target);
      ASSERT_TRUE(file);
      const bool wrote = run(*file, steps);
      // A failure may show at a later call than the write that did not land,
      // but always by the end: the file is never taken for whole.
      EXPECT_FALSE(wrote && file->flush());
      EXPECT_TRUE(file->failed());
      EXPECT_FALSE(file->finish(true));
      EXPECT_EQ(disk.askedWhenFull(), 0) << "the file went on writing";
      EXPECT_TRUE(fileBytes(target) == old);
      EXPECT_EQ(folder.entries(), 1u);
    }
  }
}

// Written straight on, a disk that fills anywhere (within a stage that goes
// past the cache, at its edge, in the file's last bytes) fails the file at
// the byte where it filled, which is what names the item that failed.
TEST(NativeOutputFile, AFullDiskIsToldWhereItFilled) {
  testing::TempFolder folder;
  const int64_t stage = CNativeOutputFile::kStageBytes;
  const std::vector<SStep> steps = burst(5, {70001, stage / 3});
  const auto total = int64_t(expected(steps).size());
  for (const int64_t budget : {int64_t{0}, int64_t{4096}, int64_t{5000}, stage, stage + 1, total - 1}) {
    SCOPED_TRACE(budget);
    FullDisk disk(budget);
    std::unique_ptr<CNativeOutputFile> file = CNativeOutputFile::create(folder.file("doc.kci"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->failedAt(), -1);
    (void)run(*file, steps);  // may or may not have seen the failure yet
    EXPECT_FALSE(file->flush());
    EXPECT_EQ(file->failedAt(), budget);
    EXPECT_EQ(disk.askedWhenFull(), 0) << "the file went on writing";
    EXPECT_FALSE(file->finish(true));
    EXPECT_EQ(folder.entries(), 0u);
  }
}

// A disk that falls behind (here: its first write held until the writer is
// done) does not hold up the writer, whose thread packs as well, while the
// file may take more stages; the bytes land as written all the same.
TEST(NativeOutputFile, ADiskThatFallsBehindDoesNotHoldUpTheWriter) {
  testing::TempFolder folder;
  std::mutex m;
  std::condition_variable cv;
  bool writerDone = false;
  const int64_t stage = CNativeOutputFile::kStageBytes;
  const std::vector<SStep> steps = burst(CNativeOutputFile::kMaxStages - 2, {stage / 2, stage / 2 + 1});
  const std::string target = folder.file("doc.kci");
  std::unique_ptr<CNativeOutputFile> file = CNativeOutputFile::create(target);
  ASSERT_TRUE(file);
  const WriteLimitHook previous = setWriteLimitHook([&](int64_t count) {
    std::unique_lock<std::mutex> lk(m);
    cv.wait(lk, [&] { return writerDone; });
    return count;
  });
  EXPECT_TRUE(run(*file, steps));  // never returns if the writer waits for the disk
  {
    std::lock_guard<std::mutex> lk(m);
    writerDone = true;
  }
  cv.notify_all();
  EXPECT_TRUE(file->finish(true));
  (void)setWriteLimitHook(previous);
  EXPECT_TRUE(fileBytes(target) == expected(steps));
}

// What landed is synced a stretch at a time while the rest is written. A
// sync that fails fails the file at the first byte it covered (no later sync
// of the file tells that error again) and the old file stays; syncs that
// succeed leave the bytes as written.
TEST(NativeOutputFile, ASyncWhileWritingThatFailsFailsTheFile) {
  testing::TempFolder folder;
  const std::string target = folder.file("doc.kci");
  const int64_t stage = CNativeOutputFile::kStageBytes;
  const std::vector<SStep> steps =
      burst(int(2 * CNativeOutputFile::kSyncStretch / stage), {stage / 2 + 1, stage / 2 - 1});
  for (const SaveWrites writes : {SaveWrites::PastCache, SaveWrites::Buffered}) {
    for (const bool fails : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (fails ? "failing" : "sound")
                                        << (writes == SaveWrites::Buffered ? ", buffered" : ""));
      {
        std::ofstream(target, std::ios::binary) << "the old file";
      }
      std::mutex m;
      std::condition_variable cv;
      int syncs = 0;
      const SyncFailHook previous = setSyncFailHook([&] {
        {
          std::lock_guard<std::mutex> lk(m);
          ++syncs;
        }
        cv.notify_all();
        return fails ? EIO : 0;
      });
      const CSaveWritesScope scope(writes);
      std::unique_ptr<CNativeOutputFile> file = CNativeOutputFile::create(target);
      ASSERT_TRUE(file);
      const bool wrote = run(*file, steps) && file->flush();
      {
        // Once everything landed, a sync was asked for; the file's finish
        // waits for the one under way.
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return syncs > 0; });
      }
      const bool replaced = file->finish(true);
      (void)setSyncFailHook(previous);
      if (fails) {
        EXPECT_FALSE(replaced);
        EXPECT_EQ(file->failedAt(), 0);
        EXPECT_TRUE(fileBytes(target) == Bytes({'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'}));
        EXPECT_EQ(folder.entries(), 1u);
      } else {
        EXPECT_TRUE(wrote && replaced);
        EXPECT_TRUE(fileBytes(target) == expected(steps));
      }
    }
  }
}

// The pieces of one gathered write land in order, however many there are and
// wherever a full disk cuts them; the empty ones are passed over.
TEST(NativeOutputFile, GatheredPiecesLandInOrderUpToAFullDisk) {
  testing::TempFolder folder;
  std::mt19937 rng(3);
  std::vector<Bytes> parts;
  for (int i = 0; i < 3000; ++i) parts.emplace_back(size_t(i % 7 == 0 ? 0 : 1 + rng() % 40), uint8_t(i));
  parts.emplace_back(size_t(600000), uint8_t(0x5A));
  parts.emplace_back(size_t(3), uint8_t(0xA5));
  std::vector<SWritePiece> pieces;
  Bytes all;
  for (const Bytes& p : parts) {
    pieces.push_back({p.data(), int64_t(p.size())});
    all.insert(all.end(), p.begin(), p.end());
  }
  const auto total = int64_t(all.size());
  for (const int64_t budget : {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{17}, total / 3, total - 1}) {
    SCOPED_TRACE(budget);
    const std::string name = folder.file("gathered");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    int64_t written = 0;
    {
      std::optional<FullDisk> disk;
      if (budget >= 0) disk.emplace(budget);
      written = writeGathered(fd, pieces.data(), pieces.size());
    }
    ::close(fd);
    const int64_t want = budget < 0 ? total : budget;
    EXPECT_EQ(written, want);
    EXPECT_TRUE(fileBytes(name) == Bytes(all.begin(), all.begin() + want));
  }
}

}  // namespace native_output_file_test
}  // namespace pg
