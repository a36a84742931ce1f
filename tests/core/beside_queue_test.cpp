// Jobs handed one after another to the thread beside the caller.
#include "core/beside_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pg {
namespace {

// Each job finds the one before done and what it wrote; the caller reads
// their work once wait answers. A job that fails or throws makes every later
// post refuse its job (the reader stops) and wait answer false.
TEST(BesideQueue, JobsRunInTurnAndAFailureStopsTheRest) {
  enum Outcome { Succeeds, Fails, Throws };
  struct Case {
    const char* name;
    std::vector<Outcome> jobs;
    int ran;       // jobs that ran
    bool ok;       // wait's answer
  };
  const Case cases[] = {
      {"all succeed", {Succeeds, Succeeds, Succeeds, Succeeds}, 4, true},
      {"one fails", {Succeeds, Fails, Succeeds, Succeeds}, 2, false},
      {"one throws", {Throws, Succeeds}, 1, false},
      {"none", {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    bool refused = false;
    CBesideQueue queue;
    for (size_t i = 0; i < c.jobs.size(); ++i) {
      const Outcome outcome = c.jobs[i];
      const bool posted = queue.post([&order, &threads, i, outcome] {
        // The job before is done: its entry is the last.
        if (order.size() != i) return false;
        order.push_back(int(i));
        threads.push_back(std::this_thread::get_id());
        if (outcome == Throws) throw std::runtime_error("job");
        return outcome == Succeeds;
      });
      refused |= !posted;
    }
    EXPECT_EQ(queue.wait(), c.ok);
    EXPECT_EQ(refused, !c.ok && c.jobs.size() > size_t(c.ran));
    ASSERT_EQ(order.size(), size_t(c.ran));
    for (int i = 0; i < c.ran; ++i) EXPECT_EQ(order[size_t(i)], i);
    for (const std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
  }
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
