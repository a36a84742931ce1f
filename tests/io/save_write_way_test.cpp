// The way native saves write is the one measured faster on the machine: the
// first saves large enough to tell try both in turn, then the faster by the
// median of its last saves is kept, the other tried again now and then (less
// often while the retries find it slower), so that a change of the
// machine's pace changes the way. A save through the cache whose copy lands
// slower than the writes past it leaves for them within the save.
#include "io/save_write_way.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace pg {
namespace {

constexpr int64_t kBig = CSaveWayChooser::kTellingBytes * 4;

// One save: the way the chooser gives it, taking seconds that way.
struct SSave {
  double pastSeconds;
  double bufferedSeconds;
  int64_t bytes = kBig;
};

std::string waysOf(CSaveWayChooser& chooser, const std::vector<SSave>& saves) {
  std::string ways;
  for (const SSave& s : saves) {
    const SaveWrites way = chooser.plan().way;
    ways += way == SaveWrites::PastCache ? 'P' : 'B';
    chooser.record(way, s.bytes, way == SaveWrites::PastCache ? s.pastSeconds : s.bufferedSeconds);
  }
  return ways;
}

TEST(SaveWriteWay, TheWayMeasuredFasterIsTakenAndTheOtherRetried) {
  const SSave pastFaster{0.2, 0.5};
  const SSave bufferedFaster{0.5, 0.2};
  const SSave small{0.01, 0.5, CSaveWayChooser::kTellingBytes - 1};
  struct Case {
    const char* what;
    std::vector<SSave> saves;
    const char* ways;
  };
  const Case cases[] = {
      {"past the cache is faster; the retries that find it so come ever more seldom",
       std::vector<SSave>(48, pastFaster), "PBPBPPPPPPPBPPPPPPPPPPPPPPPBPPPPPPPPPPPPPPPPPPPP"},
      {"through the cache is faster", std::vector<SSave>(14, bufferedFaster), "PBPBBBBBBBBPBB"},
      {"small saves tell nothing", std::vector<SSave>(6, small), "PPPPPP"},
      {"one slow round does not turn it",
       {bufferedFaster, bufferedFaster, bufferedFaster, bufferedFaster, {0.5, 5.0}, bufferedFaster}, "PBPBBB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSaveWayChooser chooser;
    EXPECT_EQ(chooser.faster(), SaveWrites::PastCache);
    EXPECT_EQ(waysOf(chooser, c.saves), c.ways);
  }
  // The machine changes: the retries see it and the way follows.
  CSaveWayChooser chooser;
  (void)waysOf(chooser, std::vector<SSave>(6, bufferedFaster));
  EXPECT_EQ(chooser.faster(), SaveWrites::Buffered);
  EXPECT_EQ(waysOf(chooser, std::vector<SSave>(30, pastFaster)), "BBBBBPBBBBBBBBBBBBBBBPPPPPPPPB");
  EXPECT_EQ(chooser.faster(), SaveWrites::PastCache);
}

// Seconds a gigabyte of a save of kBig bytes that took seconds.
double paceOf(double seconds) { return seconds / (double(kBig) / 1e9); }

TEST(SaveWriteWay, ASaveThroughTheCacheLeavesOnceItsCopyLandsSlowerThanPastTheCache) {
  CSaveWayChooser chooser;
  // Nothing to weigh it against yet: the first save goes past the cache, whole.
  EXPECT_EQ(chooser.plan().way, SaveWrites::PastCache);
  EXPECT_TRUE(std::isinf(chooser.plan().leaveAbove));
  chooser.record(SaveWrites::PastCache, kBig, 0.2);
  // The first through the cache is weighed against it.
  const SSavePlan plan = chooser.plan();
  EXPECT_EQ(plan.way, SaveWrites::Buffered);
  EXPECT_DOUBLE_EQ(plan.leaveAbove, CSaveWayChooser::kLeaveMargin * paceOf(0.2));

  const int64_t probe = CSaveWayChooser::kProbeBytes;
  const double bound = 2.0;  // seconds a gigabyte
  const auto at = [&](int64_t bytes, double pace) { return pace * (double(bytes) / 1e9); };  // seconds
  struct Case {
    const char* what;
    int64_t bytes;
    double seconds;
    double leaveAbove;
    bool leaves;
  };
  const Case cases[] = {
      {"a first stage within the probe's time goes on", probe / 2, at(probe, bound) * 0.9, bound, false},
      {"a first stage slower than the whole probe would be is left", probe / 2, at(probe, bound) * 1.1, bound, true},
      {"past the probe, a pace under the bound goes on", probe * 3, at(probe * 3, bound * 0.9), bound, false},
      {"past the probe, a pace over the bound is left", probe * 3, at(probe * 3, bound * 1.1), bound, true},
      {"without a bound nothing is left", probe * 3, 100.0, std::numeric_limits<double>::infinity(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CSaveWayChooser::leaves(c.bytes, c.seconds, c.leaveAbove), c.leaves);
  }
}

// A landing that turns slow halfway through a save is left within a few
// stages, long before the pace so far shows it; one that stays fast, or
// whose last writes were too few bytes to tell, goes on.
TEST(SaveWriteWay, ALandingThatTurnsSlowIsLeftByItsLastStages) {
  const double bound = 2.0;  // seconds a gigabyte
  const int64_t stage = int64_t{2} << 20;
  const auto seconds = [&](int64_t bytes, double timesBound) { return timesBound * bound * (double(bytes) / 1e9); };
  struct Case {
    const char* what;
    int fast;          // stages at half the bound first
    int64_t slowBytes;  // then stages of these bytes at three times it
    int slow;
    bool leaves;
  };
  const Case cases[] = {
      {"fast throughout", 60, stage, 0, false},
      {"turning slow: left after two stages", 60, stage, 2, true},
      {"a few small slow writes tell no pace", 60, 4096, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLandingPace pace;
    for (int i = 0; i < c.fast; ++i) pace.add(stage, seconds(stage, 0.5));
    for (int i = 0; i < c.slow; ++i) pace.add(c.slowBytes, seconds(c.slowBytes, 3.0));
    EXPECT_EQ(pace.leaves(bound), c.leaves);
    // The pace so far alone would not have told.
    EXPECT_FALSE(CSaveWayChooser::leaves(c.fast * stage + c.slow * c.slowBytes,
                                         c.fast * seconds(stage, 0.5) + c.slow * seconds(c.slowBytes, 3.0), bound));
  }
  CLandingPace slowFromTheStart;
  slowFromTheStart.add(stage, seconds(stage, 2.5));
  EXPECT_TRUE(slowFromTheStart.leaves(bound)) << "slower than the probe would take at the bound";
}

TEST(SaveWriteWay, ASaveLeftThroughTheCacheCountsAgainstIt) {
  const SSave pastFaster{0.2, 0.5};
  // Settled past the cache; a retry through the cache left after its probe
  // (the rest past the cache) finds it slower, as a whole retry would: the
  // wait for the next doubles, and it is the next but 15.
  CSaveWayChooser chooser;
  (void)waysOf(chooser, std::vector<SSave>(11, pastFaster));  // PBPB, then the retry at the 8th after
  ASSERT_EQ(chooser.plan().way, SaveWrites::Buffered);
  chooser.recordLeft(SaveWrites::Buffered, CSaveWayChooser::kProbeBytes, 0.05, kBig - CSaveWayChooser::kProbeBytes, 0.2);
  EXPECT_EQ(waysOf(chooser, std::vector<SSave>(16, pastFaster)), "PPPPPPPPPPPPPPPB");

  // Settled through the cache, whose saves then begin to copy slowly (fresh
  // pages) and leave for past the cache: after two such, past it is taken.
  const SSave bufferedFaster{0.5, 0.2};
  CSaveWayChooser turning;
  (void)waysOf(turning, std::vector<SSave>(6, bufferedFaster));
  ASSERT_EQ(turning.faster(), SaveWrites::Buffered);
  for (int i = 0; i < 2; ++i) {
    const SSavePlan plan = turning.plan();
    ASSERT_EQ(plan.way, SaveWrites::Buffered);
    ASSERT_FALSE(std::isinf(plan.leaveAbove));
    // Its probe took four times as long as past the cache's median pace.
    const double seconds = 4 * paceOf(0.5) * (double(CSaveWayChooser::kProbeBytes) / 1e9);
    ASSERT_TRUE(CSaveWayChooser::leaves(CSaveWayChooser::kProbeBytes, seconds, plan.leaveAbove));
    turning.recordLeft(SaveWrites::Buffered, CSaveWayChooser::kProbeBytes, seconds, kBig - CSaveWayChooser::kProbeBytes,
                       0.5);
  }
  EXPECT_EQ(turning.faster(), SaveWrites::PastCache);
  // A save past the cache is never left halfway.
  EXPECT_TRUE(std::isinf(turning.plan().leaveAbove));
}

}  // namespace
}  // namespace pg
