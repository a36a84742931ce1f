// The tile marks: boxes become runs of marked tiles per tile row, clipped
// to the image and to the rectangle asked for; the marks of tiles wholly
// inside a rectangle come off; a reset forgets every mark; a watch is told
// of each box of tiles before it is marked, and of each box read, which
// marks nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/tile_marks.h"

namespace pg {
namespace {

using Runs = std::vector<SRectXYWH>;

// An image of 100 x 70 pixels in tiles of 16: 7 columns (the last 4 pixels
// wide) and 5 rows (the last 6 pixels high).
CTileMarks marksOf(const std::vector<TRect>& boxes) {
  CTileMarks m;
  m.reset(SSize{100, 70}, 4);
  for (const TRect& b : boxes) m.markRect(b);
  return m;
}

const SRectXYWH kAll{0, 0, 100, 70};

TEST(TileMarks, BoxesBecomeRunsOfTilesClippedToTheImageAndTheRectangle) {
  struct SCase {
    const char* name;
    std::vector<TRect> boxes;
    SRectXYWH within;
    Runs runs;
  };
  const SCase cases[] = {
      {"nothing", {}, kAll, {}},
      {"one pixel", {{17, 33, 18, 34}}, kAll, {{16, 32, 16, 16}}},
      {"a box over two tiles of a row", {{10, 2, 20, 5}}, kAll, {{0, 0, 32, 16}}},
      {"neighbours join, a gap splits", {{0, 0, 1, 1}, {16, 0, 17, 1}, {48, 0, 49, 1}}, kAll,
       {{0, 0, 32, 16}, {48, 0, 16, 16}}},
      {"edge tiles are cut to the image", {{97, 65, 500, 500}}, kAll, {{96, 64, 4, 6}}},
      {"a box over four tiles", {{90, 60, 500, 500}}, kAll, {{80, 48, 20, 16}, {80, 64, 20, 6}}},
      {"beyond the image on every side", {{-50, -50, -1, -1}, {100, 0, 120, 10}, {0, 70, 10, 90}}, kAll, {}},
      {"a box over the whole image", {{-5, -5, 200, 200}}, kAll,
       {{0, 0, 100, 16}, {0, 16, 100, 16}, {0, 32, 100, 16}, {0, 48, 100, 16}, {0, 64, 100, 6}}},
      {"runs clipped to the rectangle", {{0, 0, 100, 20}}, {10, 5, 30, 20}, {{10, 5, 30, 11}, {10, 16, 30, 9}}},
      {"a rectangle that misses the marks", {{0, 0, 10, 10}}, {50, 50, 10, 10}, {}},
  };
  // The watch is told of exactly the tiles marked, before they are, and of
  // exactly the tiles read.
  struct SWatch final : ITileMarkWatch {
    void tilesMarked(int32_t shift, int32_t c0, int32_t r0, int32_t c1, int32_t r1) override {
      EXPECT_EQ(shift, 4);
      if (told.empty()) {
        EXPECT_TRUE(marks->empty());  // told first
      }
      told.markBox(int64_t{c0} << shift, int64_t{r0} << shift, int64_t{c1 + 1} << shift, int64_t{r1 + 1} << shift);
    }
    void tilesRead(int32_t shift, int32_t c0, int32_t r0, int32_t c1, int32_t r1) override {
      EXPECT_EQ(shift, 4);
      read.markBox(int64_t{c0} << shift, int64_t{r0} << shift, int64_t{c1 + 1} << shift, int64_t{r1 + 1} << shift);
    }
    CTileMarks told;
    CTileMarks read;
    const CTileMarks* marks = nullptr;
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CTileMarks m = marksOf(c.boxes);
    EXPECT_EQ(m.runs(c.within), c.runs);
    EXPECT_EQ(m.empty(), c.boxes.empty() || m.runs(kAll).empty());
    SWatch watch;
    watch.told.reset(SSize{100, 70}, 4);
    watch.read.reset(SSize{100, 70}, 4);
    CTileMarks watched;
    watch.marks = &watched;
    watched.setWatch(&watch);
    watched.reset(SSize{100, 70}, 4);  // the watch stays
    for (const TRect& b : c.boxes) {
      watched.markRect(b);
      EXPECT_EQ(watched.runs(kAll), watch.told.runs(kAll));
    }
    EXPECT_EQ(watched.runs(kAll), m.runs(kAll));
    // Read boxes reach the watch as the same tiles, and mark nothing.
    CTileMarks reader;
    reader.setWatch(&watch);
    reader.reset(SSize{100, 70}, 4);
    for (const TRect& b : c.boxes) reader.readRect(b);
    EXPECT_TRUE(reader.empty());
    EXPECT_EQ(watch.read.runs(kAll), m.runs(kAll));
  }
}

TEST(TileMarks, MarksAroundAPointReachEveryPixelWithinReach) {
  CTileMarks m;
  m.reset(SSize{100, 70}, 4);
  m.markAround(31.5f, 20.0f, 0.5f);  // pixels 31 and 32: two columns
  EXPECT_EQ(m.runs(kAll), (Runs{{16, 16, 32, 16}}));
  // Not a number, or a reach below 0: the whole image.
  for (const float bad : {NAN, INFINITY}) {
    m.reset(SSize{100, 70}, 4);
    m.markAround(bad, 3.0f, 1.0f);
    EXPECT_EQ(m.runs(kAll).size(), 5u);
  }
  m.reset(SSize{100, 70}, 4);
  m.markAround(3.0f, 3.0f, -1.0f);
  EXPECT_EQ(m.runs(kAll).size(), 5u);
  // Far away: nothing on the image.
  m.reset(SSize{100, 70}, 4);
  m.markAround(1e30f, -1e30f, 4.0f);
  EXPECT_TRUE(m.empty());
}

TEST(TileMarks, TilesWhollyInsideARectangleLoseTheirMarks) {
  struct SCase {
    const char* name;
    SRectXYWH rect;
    Runs left;
  };
  // Marks over columns 0..3 of rows 0..2, and the cut tiles of the far corner.
  const std::vector<TRect> boxes = {{0, 0, 64, 48}, {96, 64, 100, 70}};
  const SCase cases[] = {
      {"an exact tile", {16, 16, 16, 16}, {{0, 0, 64, 16}, {0, 16, 16, 16}, {32, 16, 32, 16}, {0, 32, 64, 16}, {96, 64, 4, 6}}},
      {"a rectangle cutting every tile", {8, 8, 16, 16}, {{0, 0, 64, 16}, {0, 16, 64, 16}, {0, 32, 64, 16}, {96, 64, 4, 6}}},
      {"rows 0 and 1 whole", {0, 0, 64, 32}, {{0, 32, 64, 16}, {96, 64, 4, 6}}},
      {"the corner tile cut by the image's edge", {90, 60, 10, 10}, {{0, 0, 64, 16}, {0, 16, 64, 16}, {0, 32, 64, 16}}},
      {"everything", {-10, -10, 500, 500}, {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTileMarks m = marksOf(boxes);
    m.unmarkWithin(c.rect);
    EXPECT_EQ(m.runs(kAll), c.left);
    EXPECT_EQ(m.empty(), c.left.empty());
    // Marks put back after a partial unmark join their row's runs again.
    m.markRect(TRect{0, 0, 64, 48});
    EXPECT_EQ(m.runs(SRectXYWH{0, 0, 64, 48}), (Runs{{0, 0, 64, 16}, {0, 16, 64, 16}, {0, 32, 64, 16}}));
  }
}

TEST(TileMarks, AResetForgetsEveryMarkAndAnUnusableGridMarksNothing) {
  CTileMarks m = marksOf({{0, 0, 100, 70}});
  m.reset(SSize{100, 70}, 4);
  EXPECT_TRUE(m.empty());
  EXPECT_TRUE(m.runs(kAll).empty());
  m.markRect(TRect{40, 40, 41, 41});
  EXPECT_EQ(m.runs(kAll), (Runs{{32, 32, 16, 16}}));
  // Another size lays a new grid.
  m.reset(SSize{33, 17}, 5);
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.imageSize(), (SSize{33, 17}));
  m.markRect(TRect{0, 0, 33, 17});
  EXPECT_EQ(m.runs(SRectXYWH{0, 0, 33, 17}), (Runs{{0, 0, 33, 17}}));
  for (const SSize size : {SSize{0, 10}, SSize{10, -1}}) {
    m.reset(size, 5);
    EXPECT_FALSE(m.valid());
    m.markRect(TRect{0, 0, 5, 5});
    EXPECT_TRUE(m.empty());
  }
  m.reset(SSize{10, 10}, 16);  // a tile edge beyond what the grid takes
  EXPECT_FALSE(m.valid());
}

}  // namespace
}  // namespace pg
