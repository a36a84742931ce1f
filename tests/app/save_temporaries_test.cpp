// A save that fails leaves nothing of itself beside the file: whatever stops
// it (memory that runs out at any of its allocations, a write the disk cuts
// short at any of its writes), the folder holds the file as it was and no
// temporary, for every kind of save. A temporary left behind would stay for
// the life of the process: the sweep of stale temporaries spares those of a
// writer that still runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/document_files.h"
#include "core/parallel.h"
#include "document/doc_recorder.h"
#include "document/doc_setup.h"
#include "document/paper.h"
#include "io/swatch_list.h"
#include "io/thumbnail_document.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/settings_store.h"
#include "record/event_file.h"
#include "record/event_store.h"
#include "test_support/alloc_failure.h"
#include "test_support/plane_pixels.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

namespace fs = std::filesystem;
using pg::testing::CAllocFailure;

const std::string kOldBytes = "the version saved before";

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder's names other than the file's own.
std::vector<std::string> besides(const fs::path& folder, const std::string& file) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.path().string() != file) names.push_back(e.path().filename().string());
  return names;
}

// Cuts the write `failAt` (counted from 0) short by half, as a full disk
// does; with failAt -1 it only counts.
class WriteCutter {
 public:
  explicit WriteCutter(int64_t failAt)
      : previous_(setWriteLimitHook([this, failAt](int64_t count) {
          const int64_t n = writes_++;
          return n == failAt ? count / 2 : count;
        })) {}
  ~WriteCutter() { (void)setWriteLimitHook(std::move(previous_)); }  // the hook before: nothing to check
  int64_t writes() const { return writes_; }

 private:
  int64_t writes_ = 0;
  WriteLimitHook previous_;
};

// One save kind: it writes `fileName` in the folder and answers success.
struct SSaveKind {
  const char* what;
  const char* fileName;
  std::function<bool(const std::string& path)> save;
  // Puts the version saved before in place (by default, bytes no reader
  // minds) and makes ready what the save needs, with memory enough.
  std::function<void(const std::string& path)> before = nullptr;
};

class SaveTemporaries : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.makeRecorder = eventStoreRecorderFactory();
    doc_ = std::make_unique<TPaper>(nullptr, services_);
    ASSERT_TRUE(CDocSetup(*doc_).newDocument("doc", nullptr, true, false, 96, 40, 56));
    TMTC picture(56, 40);
    pg::testing::fillRandom(picture, 7u);
    ASSERT_TRUE(loadPictureIntoDocument(*doc_, picture));  // the recording's first event too
    for (uint32_t i = 0; i < 40; ++i) ASSERT_GE(swatches_.addColor(-1, 0x102030u * i), 0);
  }

  std::vector<SSaveKind> kinds() {
    const JpegOptionsAsk jpeg = [](SJpegSaveOptions&) { return true; };
    return {
        {"native", "d.kci", [this, jpeg](const std::string& p) { return saveDocumentToFile(*doc_, p, jpeg).ok; }},
        {"PNG", "d.png", [this, jpeg](const std::string& p) { return saveDocumentToFile(*doc_, p, jpeg).ok; }},
        {"BMP", "d.bmp", [this, jpeg](const std::string& p) { return saveDocumentToFile(*doc_, p, jpeg).ok; }},
        {"JPEG", "d.jpg", [this, jpeg](const std::string& p) { return saveDocumentToFile(*doc_, p, jpeg).ok; }},
        {"event file", "d.ke4",
         [this](const std::string& p) {
           CPaperEventDocument events(*doc_);
           return saveEventFile(p, events, true).saved();
         }},
        {"palette", "p.kpl", [this](const std::string& p) { return saveSwatchFile(p, swatches_) == kRcOk; }},
        // The store is the program's, read at start: the save is its flush
        // of a changed value over the settings written before.
        {"settings", "settings.ini", [this](const std::string&) { return settings_->flush(); },
         [this](const std::string& p) {
           settings_.reset();
           std::filesystem::remove(p);
           {
             CFileSettingsStore earlier(p);
             ASSERT_TRUE(earlier.setValue("window", "left", SettingValue{int32_t{3}}) && earlier.flush());
           }
           settings_ = std::make_unique<CFileSettingsStore>(p);
           ASSERT_TRUE(settings_->setValue("window", "left", SettingValue{int32_t{7}}));
         }},
    };
  }

  DocServices services_;
  std::unique_ptr<TPaper> doc_;
  TSwatchMngr swatches_;
  std::unique_ptr<CFileSettingsStore> settings_;
};

// Fails the save at each point `fail(n)` arms (n from 0 until a run is not
// hit) and checks the folder after each: the file as it was, nothing beside.
void sweep(const SSaveKind& kind, const std::function<bool(int64_t n, const std::function<bool()>& run, bool& hit)>& fail) {
  pg::testing::TempFolder dir;
  const std::string file = dir.file(kind.fileName);
  // What the save writes when nothing fails: a save that fails after its
  // new content took the file's name (memory for the answer's words) leaves
  // that whole version, never a part of it.
  const auto putOld = [&] {
    if (kind.before) {
      kind.before(file);
    } else {
      std::ofstream(file, std::ios::binary | std::ios::trunc) << kOldBytes;
    }
  };
  putOld();
  ASSERT_TRUE(kind.save(file)) << kind.what;
  const std::string whole = bytesOf(file);
  for (int64_t n = 0;; ++n) {
    putOld();
    const std::string old = bytesOf(file);
    bool hit = false;
    const bool saved = fail(n, [&] { return kind.save(file); }, hit);
    if (!hit) {
      EXPECT_TRUE(saved) << kind.what << " with nothing failed";
      return;
    }
    const std::vector<std::string> left = besides(dir.path(), file);
    EXPECT_TRUE(left.empty()) << kind.what << " failing at " << n << " left " << left.front();
    // A save that answers success may have left out what it could do
    // without (a thumbnail); one that failed left the file as it was, or
    // failed after its whole new content took the name.
    const std::string now = bytesOf(file);
    if (!saved) {
      EXPECT_TRUE(now == old || now == whole) << kind.what << " failing at " << n << " left a file neither version";
    }
    if (!left.empty()) return;  // one point is enough to tell
  }
}

TEST_F(SaveTemporaries, AFailedSaveLeavesNoTemporaryBesideTheFile) {
  RecordingMessageService messages;  // the failed saves' messages are not looked at here
  ScopedMessageService shown(messages);
  // One thread: each allocation's number is the same from run to run.
  const int oldWorkers = setParallelWorkers(1);
  for (const SSaveKind& kind : kinds()) {
    // Every write, one at a time.
    sweep(kind, [](int64_t n, const std::function<bool()>& run, bool& hit) {
      WriteCutter cut(n);
      const bool saved = run();
      hit = cut.writes() > n;
      return saved;
    });
    // The allocations: the first few hundred one by one, then spread over
    // the rest (the run's count taken once with memory enough).
    int64_t total = 0;
    {
      pg::testing::TempFolder probe;
      if (kind.before) kind.before(probe.file(kind.fileName));
      CAllocFailure counting(-1);
      (void)kind.save(probe.file(kind.fileName));  // the count is what is wanted here
      total = counting.counted();
    }
    constexpr int64_t kFirstEach = 300;
    constexpr int64_t kSpread = 40;
    std::vector<int64_t> points;
    for (int64_t n = 0; n < std::min(total, kFirstEach); ++n) points.push_back(n);
    for (int64_t i = 0; i <= kSpread && total > kFirstEach; ++i)
      points.push_back(kFirstEach + (total - 1 - kFirstEach) * i / kSpread);
    sweep(kind, [&points](int64_t k, const std::function<bool()>& run, bool& hit) {
      if (k >= int64_t(points.size())) {
        hit = false;
        return run();
      }
      CAllocFailure shortage(points[size_t(k)]);
      const bool saved = run();
      hit = shortage.hit();
      if (!hit) hit = true;  // a point past this run's allocations: nothing failed, checked all the same
      return saved;
    });
  }
  setParallelWorkers(oldWorkers);
}

}  // namespace
}  // namespace pg
