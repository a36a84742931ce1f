// The places of new document windows: the free part of the document area
// beside the floating panels, and the cascade of seven places in it.
#include "app/window_cascade.h"

#include <gtest/gtest.h>

#include <vector>

namespace pg {
namespace window_cascade_test {

TEST(WindowCascade, TheFreeAreaLeavesOutThePanelColumns) {
  const TRect area{0, 0, 1200, 800};
  const struct {
    const char* name;
    std::vector<TRect> panels;
    TRect free;
  } cases[] = {
      {"no panels", {}, area},
      {"a column on the right", {{950, 0, 1200, 300}, {960, 310, 1210, 790}}, {0, 0, 950, 800}},
      {"the tool buttons on the left too", {{-10, 0, 60, 500}, {950, 0, 1200, 300}}, {60, 0, 950, 800}},
      {"a panel off the area", {{1300, 0, 1500, 300}, {0, 900, 300, 1000}}, area},
      {"panels leaving no room", {{0, 0, 590, 800}, {610, 0, 1200, 800}}, area},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(freeDocumentArea(area, c.panels), c.free);
  }
}

TEST(WindowCascade, SevenPlacesThenAgainAndEverySixthWindowStartsOver) {
  CWindowCascade cascade;
  const TRect free{60, 0, 900, 800};
  for (int32_t n = 1; n <= 5; ++n) EXPECT_EQ(cascade.next(n, free), (TPoint{60 + 24 * (n - 1), 24 * (n - 1)})) << n;
  // Windows closed in between: the count decides nothing until it comes to
  // one more than a multiple of six.
  EXPECT_EQ(cascade.next(3, free), (TPoint{60 + 24 * 5, 24 * 5}));
  EXPECT_EQ(cascade.next(4, free), (TPoint{60 + 24 * 6, 24 * 6}));
  EXPECT_EQ(cascade.next(5, free), (TPoint{60, 0})) << "after the seventh place the first";
  EXPECT_EQ(cascade.next(2, free), (TPoint{84, 24}));
  EXPECT_EQ(cascade.next(7, free), (TPoint{60, 0})) << "the seventh window";
}

}  // namespace window_cascade_test
}  // namespace pg
