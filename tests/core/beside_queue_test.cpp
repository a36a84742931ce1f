// Jobs handed one after another to the thread beside the caller.
#include "core/beside_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "held_threads.h"

namespace pg {
namespace {

// How the thread beside the caller is let run in a case: freely; held (as
// the system holds a thread whose core runs other work) until the caller's
// wait is over; or held until the caller comes to wait for it, then let go
// by the first job, which the caller runs, while it runs.
enum class ThreadRuns { Freely, Held, LetGoInTheFirstJob };

// Each job finds the one before done and what it wrote; the caller reads
// their work once wait answers. A job that fails or throws makes every later
// job go unrun and wait answer false; at depth 1 every later post refuses its
// job (the reader stops). While the thread has not started, the caller runs
// the jobs it would wait for itself, in turn, never two at once.
TEST(BesideQueue, JobsRunInTurnAndAFailureStopsTheRest) {
  enum Outcome { Succeeds, Fails, Throws };
  struct Case {
    const char* name;
    std::vector<Outcome> jobs;
    int ran;       // jobs that ran
    bool ok;       // wait's answer
  };
  const Case cases[] = {
      {"all succeed", {Succeeds, Succeeds, Succeeds, Succeeds, Succeeds}, 5, true},
      {"one fails", {Succeeds, Fails, Succeeds, Succeeds}, 2, false},
      {"one throws", {Throws, Succeeds}, 1, false},
      {"none", {}, 0, true},
  };
  for (const ThreadRuns runs : {ThreadRuns::Freely, ThreadRuns::Held, ThreadRuns::LetGoInTheFirstJob})
    for (const int depth : {1, 3})
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", depth " + std::to_string(depth) + ", thread " +
                     std::to_string(int(runs)));
        CTestLatch latch;  // outlives the queue, whose thread may wait at it
        std::vector<int> order;
        std::vector<std::thread::id> threads;
        std::thread::id caller;
        std::atomic<bool> running{false}, twoAtOnce{false};
        std::mutex gateLock;
        std::condition_variable gateChanged;
        bool threadAtGate = false, threadPassed = false;
        bool sawThread = true;
        bool refused = false;
        bool ok = false;
        // A fault that makes the caller wait for the held thread stops here.
        ASSERT_TRUE(endsWithinBound(
            [&] {
              caller = std::this_thread::get_id();
              CBesideQueue queue(depth);
              if (runs != ThreadRuns::Freely)
                queue.setThreadGateForTests([&] {
                  {
                    const std::lock_guard<std::mutex> guard(gateLock);
                    threadAtGate = true;
                  }
                  gateChanged.notify_all();
                  latch.pass();
                  {
                    const std::lock_guard<std::mutex> guard(gateLock);
                    threadPassed = true;
                  }
                  gateChanged.notify_all();
                });
              // The caller waits for the jobs from post `depth` on (or in
              // wait); the thread, woken once two jobs are handed over, is at
              // the gate by then.
              const size_t beforeWaiting = std::min(size_t(depth), c.jobs.size());
              for (size_t i = 0; i < c.jobs.size(); ++i) {
                if (runs == ThreadRuns::LetGoInTheFirstJob && i == beforeWaiting &&
                    !waitBounded(gateLock, gateChanged, [&] { return threadAtGate; }))
                  sawThread = false;
                const Outcome outcome = c.jobs[i];
                const bool posted = queue.post([&, i, outcome] {
                  if (running.exchange(true)) twoAtOnce = true;
                  // The job before is done: its entry is the last.
                  const bool inTurn = order.size() == i;
                  order.push_back(int(i));
                  threads.push_back(std::this_thread::get_id());
                  // Let go, the thread comes for the next job while this one
                  // runs: it must leave it for its turn.
                  if (runs == ThreadRuns::LetGoInTheFirstJob && i == 0) {
                    latch.open();
                    if (!waitBounded(gateLock, gateChanged, [&] { return threadPassed; })) sawThread = false;
                  }
                  running = false;
                  if (outcome == Throws) throw std::runtime_error("job");
                  return inTurn && outcome == Succeeds;
                });
                refused |= !posted;
              }
              if (runs == ThreadRuns::LetGoInTheFirstJob && c.jobs.size() == beforeWaiting && !c.jobs.empty() &&
                  !waitBounded(gateLock, gateChanged, [&] { return threadAtGate; }))
                sawThread = false;
              ok = queue.wait();
              latch.open();  // a thread held until now finds nothing left
            },
            [&latch] { latch.open(); }));
        EXPECT_EQ(ok, c.ok);
        if (depth == 1) {
          EXPECT_EQ(refused, !c.ok && c.jobs.size() > size_t(c.ran));
        }
        EXPECT_FALSE(twoAtOnce.load());
        EXPECT_TRUE(sawThread);
        ASSERT_EQ(order.size(), size_t(c.ran));
        for (int i = 0; i < c.ran; ++i) EXPECT_EQ(order[size_t(i)], i);
        if (runs == ThreadRuns::Held) {
          for (const std::thread::id id : threads) EXPECT_EQ(id, caller);
        }
      }
}

// The queue goes only once the jobs handed over are done: with its thread
// held, the destructor runs them itself (the last lets the thread go, to
// quit).
TEST(BesideQueue, TheDestructorRunsTheJobsLeft) {
  CTestLatch latch;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::thread::id caller;
  EXPECT_TRUE(endsWithinBound(
      [&] {
        caller = std::this_thread::get_id();
        CBesideQueue queue(3);
        queue.setThreadGateForTests([&latch] { latch.pass(); });
        for (int i = 0; i < 2; ++i)
          ASSERT_TRUE(queue.post([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            if (i == 1) latch.open();
            return true;
          }));
      },
      [&latch] { latch.open(); }));
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
  for (const std::thread::id id : threads) EXPECT_EQ(id, caller);
}

// With a depth of n the caller hands over up to n jobs not yet done and goes
// on (the first job, held until n posts came back, sees them all), and no
// more: job i starts before post i + n comes back. Every job runs, in turn,
// however the thread was woken.
TEST(BesideQueue, AsManyJobsAsItsDepthWaitTheirTurn) {
  constexpr int kJobs = 9;
  for (const int depth : {1, 2, 3, 4}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    std::mutex lock;
    std::condition_variable changed;
    int returned = 0;  // posts that came back
    std::vector<int> order;
    std::vector<int> returnedAtStart;
    bool sawDepth = false;
    CBesideQueue queue(depth);
    for (int i = 0; i < kJobs; ++i) {
      ASSERT_TRUE(queue.post([&, i] {
        std::unique_lock<std::mutex> hold(lock);
        if (i == 0)  // a fault that makes post wait sooner would hold this for ever: bounded, it fails instead
          sawDepth = changed.wait_for(hold, std::chrono::seconds(30), [&] { return returned >= depth; });
        order.push_back(i);
        returnedAtStart.push_back(returned);
        return true;
      }));
      const std::lock_guard<std::mutex> guard(lock);
      ++returned;
      changed.notify_all();
    }
    EXPECT_TRUE(queue.wait());
    EXPECT_TRUE(sawDepth);
    ASSERT_EQ(order.size(), size_t(kJobs));
    for (int i = 0; i < kJobs; ++i) {
      EXPECT_EQ(order[size_t(i)], i);
      EXPECT_LE(returnedAtStart[size_t(i)], i + depth) << "job " << i;
    }
  }
}

}  // namespace
}  // namespace pg
