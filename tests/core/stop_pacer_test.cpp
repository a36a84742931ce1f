// The paced question whether to stop: asked when the clock says it is due
// (never before, whatever the number of steps), counted again from each
// question, across the clock's wrap, and its answer passed on.
#include "core/stop_pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/stop_check.h"
#include "platform/clock.h"

namespace pg {
namespace stop_pacer_test {

struct ClockInstalled {
  explicit ClockInstalled(Clock* clock) : previous(setClock(clock)) {}
  ~ClockInstalled() { setClock(previous); }
  Clock* previous;
};

TEST(StopPacer, AsksOnlyWhenDueCountingFromTheLastQuestion) {
  struct SCase {
    const char* what;
    uint32_t start;
  };
  const SCase cases[] = {{"from zero", 0}, {"across the wrap", 0xFFFFFFFFu - kStopAskIntervalMs / 2}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    ManualClock clock(c.start);
    const ClockInstalled installed(&clock);
    int asked = 0;
    bool answer = false;
    const CStopCheck check([&] {
      ++asked;
      return answer;
    });
    CStopPacer pacer;
    std::vector<uint32_t> askedAt;  // milliseconds after the start
    for (uint32_t t = 0; t <= 3 * kStopAskIntervalMs + 10; t += 5) {
      clock.set(c.start + t);
      const int before = asked;
      for (int step = 0; step < 3; ++step) EXPECT_FALSE(pacer.due());  // a step's many calls ask once at most
      if (asked != before) askedAt.push_back(t);
    }
    EXPECT_EQ(askedAt, (std::vector<uint32_t>{kStopAskIntervalMs, 2 * kStopAskIntervalMs, 3 * kStopAskIntervalMs}));
    answer = true;
    clock.set(c.start + 4 * kStopAskIntervalMs - 1);
    EXPECT_FALSE(pacer.due()) << "not due yet: the answer is not heard";
    clock.advance(1);
    EXPECT_TRUE(pacer.due());
  }
}

}  // namespace stop_pacer_test
}  // namespace pg
