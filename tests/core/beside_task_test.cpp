// A task run beside the caller, taken by whichever of the two comes first.
#include "core/beside_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "held_threads.h"

namespace pg {
namespace {

// The thread beside, held at its gate as the system holds a thread whose
// core runs other work. Each case has its own, and the test waits for its
// thread to come to the gate before going on, so that a late thread never
// stops at another case's gate.
struct SHeldThread {
  CTestLatch latch;
  std::mutex lock;
  std::condition_variable changed;
  bool arrived = false;
  bool passed = false;
};
std::atomic<SHeldThread*> gHeld{nullptr};

void holdAtGate() {
  SHeldThread* held = gHeld.load();
  {
    const std::lock_guard<std::mutex> guard(held->lock);
    held->arrived = true;
  }
  held->changed.notify_all();
  held->latch.pass();
  {
    const std::lock_guard<std::mutex> guard(held->lock);
    held->passed = true;
  }
  held->changed.notify_all();
}

// A thread the system has not run by the time the result is asked for (or
// the task goes unasked): the caller runs the task itself, once, and gives
// its answer; the thread, let go afterwards, finds it taken.
TEST(BesideTask, ATaskTheThreadHasNotTakenRunsOnTheCaller) {
  enum Outcome { Succeeds, Fails, Throws };
  struct Case {
    Outcome outcome;
    bool asked;  // the result asked for, or only the object gone
    bool result;
  };
  const Case cases[] = {{Succeeds, true, true}, {Fails, true, false},  {Throws, true, false},
                        {Succeeds, false, true}, {Throws, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "outcome " << c.outcome << (c.asked ? ", asked" : ", unasked"));
    SHeldThread held;
    gHeld = &held;
    const CBesideTask::Gate before = CBesideTask::setGateForTests(holdAtGate);
    std::atomic<int> runs{0};
    std::thread::id ranOn, caller;
    bool arrived = false;
    // A fault that waits for the held thread fails the case instead of
    // hanging the run: the bound lets the thread go.
    const bool ended = endsWithinBound(
        [&] {
          caller = std::this_thread::get_id();
          CBesideTask task([&] {
            ++runs;
            ranOn = std::this_thread::get_id();
            if (c.outcome == Throws) throw std::runtime_error("task");
            return c.outcome == Succeeds;
          });
          arrived = waitBounded(held.lock, held.changed, [&] { return held.arrived; });
          if (c.asked) {
            EXPECT_EQ(task.result(), c.result);
          }
        },
        [&] { held.latch.open(); });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(arrived);
    (void)CBesideTask::setGateForTests(before);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(ranOn, caller);
    held.latch.open();
    ASSERT_TRUE(waitBounded(held.lock, held.changed, [&] { return held.passed; }));
    EXPECT_EQ(runs.load(), 1);
  }
  gHeld = nullptr;
}

// A task the thread took is waited for, and its answer is the thread's.
TEST(BesideTask, ATaskTheThreadTookIsWaitedFor) {
  for (const bool answer : {true, false}) {
    CTestLatch going;
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    std::thread::id ranOn;
    CBesideTask task([&] {
      ranOn = std::this_thread::get_id();
      {
        const std::lock_guard<std::mutex> guard(lock);
        started = true;
      }
      changed.notify_all();
      going.pass();
      return answer;
    });
    ASSERT_TRUE(waitBounded(lock, changed, [&] { return started; }));
    going.open();
    EXPECT_EQ(task.result(), answer);
    EXPECT_NE(ranOn, std::this_thread::get_id());
  }
}

}  // namespace
}  // namespace pg
