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

// Cascade and Tile arrange within the free area only, never under a panel,
// and cover it (tile) or reach its far corner (the last of the cascade).
TEST(WindowCascade, CascadeStepsInsideTheFreeAreaAndStartsOverAfterSevenPlaces) {
  const TRect free{60, 10, 560, 610};
  EXPECT_TRUE(cascadeWindows(free, 0).empty());
  EXPECT_EQ(cascadeWindows(free, 1), (std::vector<TRect>{free})) << "one window fills the area";
  const std::vector<TRect> three = cascadeWindows(free, 3);
  EXPECT_EQ(three, (std::vector<TRect>{{60, 10, 512, 562}, {84, 34, 536, 586}, {108, 58, 560, 610}}));
  const std::vector<TRect> nine = cascadeWindows(free, 9);
  ASSERT_EQ(nine.size(), 9u);
  EXPECT_EQ(nine[6].Right, free.Right) << "the seventh place ends at the area's edge";
  EXPECT_EQ(nine[6].Bottom, free.Bottom);
  EXPECT_EQ(nine[7].Left, free.Left) << "the eighth window starts over";
  EXPECT_EQ(nine[8].Top, free.Top + 24);
}

TEST(WindowCascade, TileSharesTheFreeAreaInAGrid) {
  const TRect free{60, 0, 660, 400};
  const struct {
    int32_t count;
    bool horizontal;
    std::vector<TRect> places;
  } cases[] = {
      {1, true, {free}},
      {2, true, {{60, 0, 660, 200}, {60, 200, 660, 400}}},
      {2, false, {{60, 0, 360, 400}, {360, 0, 660, 400}}},
      {3, false, {{60, 0, 260, 400}, {260, 0, 460, 400}, {460, 0, 660, 400}}},
      {4, true, {{60, 0, 360, 200}, {60, 200, 360, 400}, {360, 0, 660, 200}, {360, 200, 660, 400}}},
      // Five in two columns: the later column takes the third.
      {5, true,
       {{60, 0, 360, 200}, {60, 200, 360, 400}, {360, 0, 660, 133}, {360, 133, 660, 266}, {360, 266, 660, 400}}},
      {5, false,
       {{60, 0, 360, 200}, {360, 0, 660, 200}, {60, 200, 260, 400}, {260, 200, 460, 400}, {460, 200, 660, 400}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << (c.horizontal ? " horizontally" : " vertically"));
    EXPECT_EQ(tileWindows(free, c.count, c.horizontal), c.places);
  }
  EXPECT_TRUE(tileWindows(free, 0, true).empty());
}

}  // namespace window_cascade_test
}  // namespace pg
