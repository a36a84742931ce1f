#include "core/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "held_threads.h"

namespace pg {
namespace {

class Parallel : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { old_ = setParallelWorkers(GetParam()); }
  void TearDown() override { setParallelWorkers(old_); }
  int old_ = 0;
};

TEST_P(Parallel, EveryItemRunsExactlyOnce) {
  for (int64_t count : {0, 1, 3, 1000}) {
    std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
    std::atomic<bool> workerInRange{true};
    ASSERT_TRUE(parallelFor(count, [&](int64_t i, int worker) {
      ++calls[static_cast<size_t>(i)];
      if (worker < 0 || worker >= parallelWorkers()) workerInRange = false;
    }));
    EXPECT_TRUE(workerInRange.load());
    for (int64_t i = 0; i < count; ++i) EXPECT_EQ(calls[static_cast<size_t>(i)].load(), 1) << count << ":" << i;
  }
}

TEST_P(Parallel, AnItemThatThrowsMakesTheRunFail) {
  std::atomic<int> ran{0};
  EXPECT_FALSE(parallelFor(64, [&](int64_t i, int) {
    ++ran;
    if (i == 5) throw std::runtime_error("item failed");
  }));
  EXPECT_GE(ran.load(), 1);
  EXPECT_LE(ran.load(), 64);
}

INSTANTIATE_TEST_SUITE_P(Workers, Parallel, ::testing::Values(1, 4));

// Helpers the system has not run yet: each helper woken for a job is held
// before it checks in, all but the one numbered gFreeHelper, until the test
// opens the gate (for good).
std::mutex gHeldLock;
std::condition_variable gHeldChanged;
bool gHeldOpen = false;
int gHeldWaiting = 0;
int gFreeHelper = 0;

void holdHelpers(int worker) {
  std::unique_lock<std::mutex> hold(gHeldLock);
  if (worker == gFreeHelper) return;
  ++gHeldWaiting;
  gHeldChanged.wait(hold, [] { return gHeldOpen; });
  --gHeldWaiting;
  gHeldChanged.notify_all();
}

void openHeldHelpers() {
  {
    const std::lock_guard<std::mutex> guard(gHeldLock);
    gHeldOpen = true;
  }
  gHeldChanged.notify_all();
}

class HeldHelpers : public ::testing::Test {
 protected:
  static constexpr int kWorkers = 4;
  static constexpr int64_t kItems = 1000;

  void SetUp() override {
    old_ = setParallelWorkers(kWorkers);
    {
      const std::lock_guard<std::mutex> guard(gHeldLock);
      gHeldOpen = false;
      gFreeHelper = 0;
    }
    (void)setHelperGateForTests(holdHelpers);
  }
  void TearDown() override {
    // Every helper let go and out of the gate before the next test closes it.
    openHeldHelpers();
    EXPECT_TRUE(waitBounded(gHeldLock, gHeldChanged, [] { return gHeldWaiting == 0; }));
    (void)setHelperGateForTests(nullptr);
    setParallelWorkers(old_);
  }

  int old_ = 0;
};

// While no helper has started, the caller does every item itself and does
// not wait for them (parallelFor and parallelRows alike). The helpers held
// through those jobs, let go in the next, take part in it each under its own
// number: every item once, no number on two threads at once.
TEST_F(HeldHelpers, HelpersNotStartedAreNotWaitedForAndJoinTheNextJob) {
  std::vector<std::atomic<int>> items(size_t{kItems}), rows(size_t{kItems});
  std::atomic<bool> offCaller{false};
  bool ok = false;
  ASSERT_TRUE(endsWithinBound(
      [&] {
        const std::thread::id caller = std::this_thread::get_id();
        ok = parallelFor(kItems,
                         [&](int64_t i, int worker) {
                           ++items[size_t(i)];
                           if (worker != 0 || std::this_thread::get_id() != caller) offCaller = true;
                         }) &&
             parallelRows(0, int32_t(kItems), int64_t{1} << 12, [&](int32_t y) {
               ++rows[size_t(y)];
               if (std::this_thread::get_id() != caller) offCaller = true;
             });
      },
      openHeldHelpers));
  EXPECT_TRUE(ok);
  EXPECT_FALSE(offCaller.load());
  for (size_t i = 0; i < size_t(kItems); ++i) ASSERT_TRUE(items[i].load() == 1 && rows[i].load() == 1) << i;

  // The next job: the caller's first item lets the helpers go, and each
  // worker's first item waits until every worker has come.
  std::vector<std::atomic<int>> calls(size_t{kItems});
  std::array<std::atomic<bool>, kWorkers> inUse{};
  std::atomic<bool> shared{false};
  std::mutex lock;
  std::condition_variable changed;
  std::array<bool, kWorkers> came{};
  std::atomic<bool> allCame{true};
  EXPECT_TRUE(parallelFor(kItems, [&](int64_t i, int worker) {
    if (inUse[size_t(worker)].exchange(true)) shared = true;
    ++calls[size_t(i)];
    {
      const std::lock_guard<std::mutex> guard(lock);
      if (!came[size_t(worker)]) {
        came[size_t(worker)] = true;
        changed.notify_all();
        if (worker == 0) openHeldHelpers();
      }
    }
    if (!waitBounded(lock, changed, [&] { return std::all_of(came.begin(), came.end(), [](bool c) { return c; }); }))
      allCame = false;
    inUse[size_t(worker)] = false;
  }));
  EXPECT_TRUE(allCame.load());
  EXPECT_FALSE(shared.load());
  for (size_t i = 0; i < size_t(kItems); ++i) ASSERT_EQ(calls[i].load(), 1) << i;
}

// A helper that checked in is waited for: its item finishes last, after the
// caller has taken every other one, and parallelFor answers only then. The
// other helpers stay held and are not waited for.
TEST_F(HeldHelpers, ACheckedInHelperIsWaitedFor) {
  {
    const std::lock_guard<std::mutex> guard(gHeldLock);
    gFreeHelper = 1;
  }
  std::vector<std::atomic<int>> calls(size_t{kItems});
  std::mutex lock;
  std::condition_variable changed;
  bool helperCame = false;
  int64_t done = 0;
  bool inTurn = true;
  int64_t doneAtReturn = -1;
  EXPECT_TRUE(endsWithinBound(
      [&] {
        EXPECT_TRUE(parallelFor(kItems, [&](int64_t i, int worker) {
          ++calls[size_t(i)];
          std::unique_lock<std::mutex> hold(lock);
          if (worker == 1 && !helperCame) {
            helperCame = true;
            changed.notify_all();
            inTurn = changed.wait_for(hold, std::chrono::seconds(30), [&] { return done == kItems - 1; }) && inTurn;
          } else if (worker == 0) {
            inTurn = changed.wait_for(hold, std::chrono::seconds(30), [&] { return helperCame; }) && inTurn;
          }
          ++done;
          changed.notify_all();
        }));
        const std::lock_guard<std::mutex> guard(lock);
        doneAtReturn = done;
      },
      openHeldHelpers));
  EXPECT_TRUE(inTurn);
  EXPECT_EQ(doneAtReturn, kItems);
  for (size_t i = 0; i < size_t(kItems); ++i) ASSERT_EQ(calls[i].load(), 1) << i;
}

}  // namespace
}  // namespace pg
