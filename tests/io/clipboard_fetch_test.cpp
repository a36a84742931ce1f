// Another program's picture fetched beside the interface: where the
// clipboard can fetch a kind's data on another thread, the fetch and the
// decode run together in the runner (progress, Cancel), the bound is the
// one a paste allows, and what went wrong is said; where it cannot (no
// display), the data is read as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "io/clipboard_image.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "platform/clipboard.h"
#include "platform/string_table.h"
#include "../test_support/clipboard_fixture.h"
#include "../test_support/plane_pixels.h"

namespace pg {
namespace {

// The in-process clipboard with a fetch of its own for "image/png": it asks
// its questions (bytes so far of 1000) and then answers what it was given.
class CFetchingClipboard final : public IClipboard {
 public:
  explicit CFetchingClipboard(CMemoryClipboard& under) : under_(under) {}
  bool hasFormat(std::string_view f) override { return under_.hasFormat(f); }
  bool offersFormat(std::string_view f) override { return f == kClipPng || under_.offersFormat(f); }
  bool empty(bool force) override { return under_.empty(force); }
  bool announceFormat(std::string_view f, ClipboardRenderer r) override { return under_.announceFormat(f, std::move(r)); }
  bool setData(std::string_view f, std::vector<uint8_t> b) override { return under_.setData(f, std::move(b)); }
  bool readFormat(std::string_view f, const ClipboardReader& r) override {
    if (f == kClipPng) ++reads;
    return under_.readFormat(f, r);
  }
  ClipboardFetch fetcherFor(std::string_view f, uint64_t limit) override {
    if (f != kClipPng) return {};
    askedLimit = limit;
    return [this](const SelectionQuestion& ask) {
      fetchThread = std::this_thread::get_id();
      SSelectionFetch out;
      for (uint64_t got : {uint64_t{0}, uint64_t{500}, uint64_t{1000}})
        if (ask && !ask(got, 1000)) {
          out.result = SelectionFetchResult::kStopped;
          return out;
        }
      out.result = answer;
      if (answer == SelectionFetchResult::kGot) out.bytes = bytes;
      return out;
    };
  }

  SelectionFetchResult answer = SelectionFetchResult::kGot;
  std::vector<uint8_t> bytes;
  uint64_t askedLimit = 0;
  int reads = 0;
  std::thread::id fetchThread;

 private:
  CMemoryClipboard& under_;
};

// A runner on a thread of its own that says stop at a chosen question and
// keeps every question's progress.
class CThreadRunner final : public IClipboardDecodeRunner {
 public:
  bool run(const std::function<void(const ClipRowQuestion&)>& work, uint32_t) override {
    bool stopped = false;
    std::thread worker([&] {
      work([&](int64_t done, int64_t total) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen.emplace_back(done, total);
        if (static_cast<int>(seen.size()) == stopAt) stopped = true;
        return !stopped;
      });
    });
    worker.join();
    return !stopped;
  }
  int stopAt = 0;  // 0: never
  std::vector<std::pair<int64_t, int64_t>> seen;

 private:
  std::mutex mutex_;
};

class ClipboardFetch : public testing::MemoryClipboardTest {
 protected:
  void SetUp() override {
    MemoryClipboardTest::SetUp();
    (void)setClipboard(&fetching_);
    previousRunner_ = setClipboardDecodeRunner(&runner_);
    picture_ = std::make_unique<TMTC>(6, 5);
    testing::fillWith(*picture_, [](int32_t x, int32_t y) { return uint32_t(x * 7 + y * 131) * 2654435761u; });
    fetching_.bytes = encodePng(*picture_, 0, false);
  }
  void TearDown() override {
    setClipboardDecodeRunner(previousRunner_);
    MemoryClipboardTest::TearDown();
  }
  CFetchingClipboard fetching_{clip_};
  CThreadRunner runner_;
  IClipboardDecodeRunner* previousRunner_ = nullptr;
  std::unique_ptr<TMTC> picture_;
};

// Each answer of the fetch, as the paste takes it.
TEST_F(ClipboardFetch, APictureFetchedBesideTheInterfacePastesOrSaysWhyNot) {
  struct SCase {
    const char* what;
    SelectionFetchResult answer;
    bool pasted;
    std::string refusal;
  };
  const SCase cases[] = {
      {"fetched", SelectionFetchResult::kGot, true, ""},
      {"past the bound", SelectionFetchResult::kTooLarge, false,
       formatRes(kResClipFetchTooLarge, {int64_t{512}})},
      {"an owner that stopped answering", SelectionFetchResult::kSilent, false,
       formatRes(kResClipNoData, {std::string(kClipPng)})},
      {"an owner that broke the protocol", SelectionFetchResult::kBroken, false,
       formatRes(kResClipNoData, {std::string(kClipPng)})},
      {"out of memory", SelectionFetchResult::kOutOfMemory, false, fileResultReason(kRcOutOfMemory)},
      {"nothing of the kind after all", SelectionFetchResult::kNone, false, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    fetching_.answer = c.answer;
    fetching_.reads = 0;
    runner_.seen.clear();
    std::string refusal = "-";
    bool stopped = true;
    std::unique_ptr<CBlockVMTC> tiles = getClipboardTiles(&refusal, &stopped);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(fetching_.askedLimit, kClipFetchLimit);
    EXPECT_NE(fetching_.fetchThread, std::this_thread::get_id()) << "fetched in the runner, off the calling thread";
    EXPECT_EQ(fetching_.reads, 0) << "the data is never read on the calling thread as well";
    EXPECT_EQ(refusal, c.refusal);
    ASSERT_EQ(tiles != nullptr, c.pasted);
    if (tiles) {
      ASSERT_EQ(tiles->width(), picture_->Width);
      ASSERT_EQ(tiles->height(), picture_->Height);
      for (int32_t y = 0; y < picture_->Height; ++y)
        for (int32_t x = 0; x < picture_->Width; ++x)
          ASSERT_EQ(tiles->getPixel(x, y), picture_->getPixel(x, y) | 0xFF000000u) << x << "," << y;
      // The bar's first half follows the bytes, its second the rows.
      ASSERT_FALSE(runner_.seen.empty());
      EXPECT_EQ(runner_.seen[1], std::make_pair(int64_t{500}, int64_t{2000}));
      double last = 0;
      for (const auto& [done, total] : runner_.seen) {
        if (total == 0) continue;
        const double part = double(done) / double(total);
        EXPECT_GE(part, last) << "the bar only goes forward";
        EXPECT_LE(part, 1.0);
        last = part;
      }
      EXPECT_GT(last, 0.5) << "the decode's rows take the bar past its first half";
    }
  }
}

// Cancel during the fetch or during the decode: no picture, no refusal, and
// the paste says it was stopped.
TEST_F(ClipboardFetch, CancelDuringTheFetchOrTheDecodeStopsThePaste) {
  for (const int stopAt : {1, 3, 5}) {
    SCOPED_TRACE(stopAt);
    runner_.stopAt = stopAt;
    runner_.seen.clear();
    std::string refusal = "-";
    bool stopped = false;
    EXPECT_FALSE(getClipboardTiles(&refusal, &stopped));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(refusal.empty());
    EXPECT_EQ(static_cast<int>(runner_.seen.size()), stopAt) << "nothing asked after the stop";
    EXPECT_EQ(fetching_.reads, 0);
  }
}

// Without a display to fetch from, the data is read from the clipboard as
// before.
TEST_F(ClipboardFetch, WithoutADisplayTheClipboardIsReadAsBefore) {
  fetching_.answer = SelectionFetchResult::kNoDisplay;
  clip_.releaseOwnership();
  ASSERT_TRUE(clipboardSetHandle(kClipPng, encodePng(*picture_, 0, false)));
  std::unique_ptr<TMTC> back = getClipboardImage();
  ASSERT_TRUE(back);
  EXPECT_EQ(fetching_.reads, 1);
  EXPECT_EQ(back->getPixel(5, 4), picture_->getPixel(5, 4) | 0xFF000000u);
}

}  // namespace
}  // namespace pg
