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
// and cover it (tile) or reach its far corner (the front window of the
// cascade).
TEST(WindowCascade, CascadeShowsEveryCaptionAndPutsTheFrontWindowLast) {
  const TRect free{60, 10, 560, 610};
  EXPECT_TRUE(cascadeWindows(free, 0).empty());
  EXPECT_EQ(cascadeWindows(free, 1), (std::vector<TRect>{free})) << "one window fills the area";
  EXPECT_EQ(cascadeWindows(free, 3), (std::vector<TRect>{{60, 10, 512, 562}, {84, 34, 536, 586}, {108, 58, 560, 610}}));
  // The area takes 17 places 24 pixels apart before a window would be
  // lower than 200 pixels (a third of it); with 30 pixels (a taller caption)
  // 14. A narrow area has the steps to the right shrink, not the places.
  const TRect narrow{60, 10, 360, 610};
  const struct {
    const TRect& area;
    int32_t count, step;
    int32_t places;  // the places the front windows take
  } cases[] = {{free, 9, 24, 9},  {free, 10, 24, 10}, {free, 17, 24, 17},  {free, 20, 24, 17},
               {free, 10, 30, 10}, {free, 16, 30, 14}, {narrow, 10, 24, 10}, {narrow, 20, 24, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " windows, step " << c.step << ", " << c.area.Right - c.area.Left
                                      << " wide");
    const TRect& area = c.area;
    const std::vector<TRect> all = cascadeWindows(area, c.count, c.step);
    ASSERT_EQ(all.size(), size_t(c.count));
    EXPECT_EQ(all.back().Right, area.Right) << "the front window ends at the area's corner";
    EXPECT_EQ(all.back().Bottom, area.Bottom);
    EXPECT_GE(all.back().Right - all.back().Left, 200);
    // Of the windows in the front places, none lies over a caption of a
    // window behind it.
    for (int32_t i = c.count - c.places; i < c.count; ++i) {
      const TRect& w = all[size_t(i)];
      EXPECT_TRUE(w.Left >= area.Left && w.Top >= area.Top && w.Right <= area.Right && w.Bottom <= area.Bottom);
      for (int32_t j = i + 1; j < c.count; ++j) EXPECT_GE(all[size_t(j)].Top, w.Top + c.step) << i << " under " << j;
    }
    // Windows past the places start over behind the front ones.
    if (c.count > c.places) {
      EXPECT_EQ(all[size_t(c.count - c.places)].Top, area.Top);
    }
  }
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
