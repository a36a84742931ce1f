// The way native saves write is the one measured faster on the machine: the
// first saves large enough to tell try both in turn, then the faster by the
// median of its last saves is kept, the other tried again now and then (less
// often while the retries find it slower), so that a change of the
// machine's pace changes the way.
#include "io/save_write_way.h"

#include <gtest/gtest.h>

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
    const SaveWrites way = chooser.next();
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

}  // namespace
}  // namespace pg
