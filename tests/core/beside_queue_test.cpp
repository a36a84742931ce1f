// Jobs handed one after another to the thread beside the caller.
#include "core/beside_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>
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

}  // namespace
}  // namespace pg
