#include "core/shared_row_plane.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pg {
namespace shared_row_plane_test {

using PixelAt = std::function<uint32_t(int32_t x, int32_t y)>;

void paint(TMTC& plane, const PixelAt& at) {
  for (int32_t y = 0; y < plane.Height; ++y)
    for (int32_t x = 0; x < plane.Width; ++x) *plane.pixelAt(x, y) = at(x, y);
}

// Every pixel of the plane equals the reference's; the first difference.
::testing::AssertionResult samePixels(const TMTC& plane, const TMTC& reference) {
  if (plane.size() != reference.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (int32_t y = 0; y < plane.Height; ++y)
    for (int32_t x = 0; x < plane.Width; ++x)
      if (plane.getPixel(x, y) != reference.getPixel(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") " << std::hex << plane.getPixel(x, y)
                                             << " against " << reference.getPixel(x, y);
  return ::testing::AssertionSuccess();
}

std::vector<int32_t> sharedRowsOf(const TSharedRowTTC& plane) {
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < plane.Height; ++y)
    if (plane.isShared(y)) rows.push_back(y);
  return rows;
}

// Pictures whose flat rows are shared, after a share of rows written in
// place, when taken from a plane made apart, and when shared in another
// plane that then swaps its pixels with this one (of another size, which
// it takes in exchange), then written over and shared again: the pixels
// always read as written.
TEST(SharedRowPlane, FlatRowsShareAndWritesOwnThemAgain) {
  constexpr int32_t kW = 9, kH = 12;
  struct Case {
    const char* name;
    PixelAt picture;
    std::vector<int32_t> shared;  // after the share
    // Taken into a new plane, whose rows share a flat row of 0 until then:
    // one flat row fewer for a picture of more colours than flat rows.
    std::vector<int32_t> sharedTaken;
  };
  const Case cases[] = {
      {"one colour", [](int32_t, int32_t) { return 0xFF336699u; }, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}},
      {"one pixel off in row 4, last pixel of row 7",
       [](int32_t x, int32_t y) { return (y == 4 && x == 3) || (y == 7 && x == kW - 1) ? 0xFF000000u : 0xFFFFFFFFu; },
       {0, 1, 2, 3, 5, 6, 8, 9, 10, 11}, {}},
      {"a colour a row, more colours than flat rows",
       [](int32_t, int32_t y) { return 0xFF000000u | uint32_t(y) * 0x010101u; },
       {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6}},
      {"stripes of two colours", [](int32_t, int32_t y) { return y % 3 == 0 ? 0x80FF0000u : 0x00FFFFFFu; },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}},
      {"a column of its own", [](int32_t x, int32_t) { return x == 0 ? 1u : 2u; }, {}, {}},
  };
  for (const Case& c : cases) {
    for (const char* way : {"in place", "taken", "swapped"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + way);
      const bool apart = std::string(way) == "taken";
      TSharedRowTTC plane;
      TTC reference(true, kW, kH);
      ASSERT_TRUE(plane.Resize(kW, kH));
      paint(reference, c.picture);
      if (std::string(way) == "swapped") {
        TSharedRowTTC made;
        ASSERT_TRUE(made.Resize(kW, kH));
        made.ownRows(0, kH);
        paint(made, c.picture);
        (void)made.shareFlatRows(0, kH);
        ASSERT_TRUE(plane.Resize(kW + 3, kH - 2));
        plane.swapPixels(made);
        EXPECT_EQ(made.size(), (SSize{kW + 3, kH - 2}));
        EXPECT_EQ(made.sharedRows(), kH - 2);
      } else if (apart) {
        TMTC made(kW, kH);
        paint(made, c.picture);
        plane.takeRows(made, 0, kH);
      } else {
        plane.ownRows(0, kH);
        paint(plane, c.picture);
        EXPECT_EQ(plane.shareFlatRows(0, kH), int32_t(c.shared.size()));
      }
      EXPECT_EQ(sharedRowsOf(plane), apart && !c.sharedTaken.empty() ? c.sharedTaken : c.shared);
      EXPECT_TRUE(samePixels(plane, reference));

      // A dot written into rows 2..3 (owned first) reaches those rows only,
      // though others shared their memory.
      plane.ownRows(2, 2);
      EXPECT_FALSE(plane.isShared(2));
      EXPECT_FALSE(plane.isShared(3));
      for (TMTC* p : {static_cast<TMTC*>(&plane), static_cast<TMTC*>(&reference)}) {
        *p->pixelAt(5, 2) = 0xFF123456u;
        *p->pixelAt(0, 3) = 0xFF654321u;
      }
      EXPECT_TRUE(samePixels(plane, reference));

      // Painted flat again, every row is shared again (as far as flat rows go).
      paint(reference, [](int32_t, int32_t) { return 0xFFABCDEFu; });
      plane.ownRows(0, kH);
      EXPECT_EQ(plane.sharedRows(), 0);
      paint(plane, [](int32_t, int32_t) { return 0xFFABCDEFu; });
      EXPECT_EQ(plane.shareFlatRows(0, kH), kH);
      EXPECT_TRUE(samePixels(plane, reference));
    }
  }
}

// A new plane is all 0 with every row shared; ranges are clipped.
TEST(SharedRowPlane, RangesAreClippedAndANewSizeStartsShared) {
  TSharedRowTTC plane;
  ASSERT_TRUE(plane.Resize(4, 5));
  EXPECT_EQ(plane.sharedRows(), 5);
  EXPECT_EQ(plane.getPixel(3, 4), 0u);
  plane.ownRows(-3, 5);   // rows 0 and 1
  plane.ownRows(3, 100);  // rows 3 and 4
  EXPECT_EQ(sharedRowsOf(plane), (std::vector<int32_t>{2}));
  EXPECT_EQ(plane.getPixel(0, 0), 0u);
  EXPECT_FALSE(plane.anyShared(3, 2));
  EXPECT_TRUE(plane.anyShared(0, 3));
  EXPECT_EQ(plane.shareFlatRows(4, 10), 1);
  EXPECT_EQ(plane.shareFlatRows(-5, 6), 1);
  EXPECT_EQ(sharedRowsOf(plane), (std::vector<int32_t>{0, 2, 4}));
  EXPECT_TRUE(plane.Resize(4, 5));  // the same size keeps everything
  EXPECT_EQ(plane.sharedRows(), 3);
  ASSERT_TRUE(plane.Resize(6, 3));
  EXPECT_EQ(plane.sharedRows(), 3);
  EXPECT_EQ(plane.isTopDown(), false);
  plane.ownRows(0, 3);
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(plane.getPixel(5, y), 0u);
  EXPECT_FALSE(plane.Resize(-1, 3));
  EXPECT_FALSE(plane.IsAllocated());
  EXPECT_EQ(plane.shareFlatRows(0, 3), 0);
  plane.ownRows(0, 3);  // nothing to own
  TMTC other(6, 3);
  plane.takeRows(other, 0, 3);  // nothing to take into
  EXPECT_EQ(plane.sharedRows(), 0);
}

// Copies reach every row through its offset, shared or not.
TEST(SharedRowPlane, CopiesAndRowWritersSeeTheSharedRows) {
  TSharedRowTTC plane;
  ASSERT_TRUE(plane.Resize(7, 6));
  plane.ownRows(0, 6);
  paint(plane, [](int32_t x, int32_t y) { return y == 2 ? uint32_t(x) : 0xFF00FF00u; });
  ASSERT_EQ(plane.shareFlatRows(0, 6), 5);
  const std::unique_ptr<TMTC> copy = TMTC::CreateCopy(plane);
  ASSERT_TRUE(isPlaneReady(copy.get()));
  EXPECT_TRUE(samePixels(*copy, plane));
  TTC back(true, 7, 6);
  paint(back, [](int32_t x, int32_t y) { return uint32_t(x * 16 + y); });
  plane.ownRows(0, 6);
  ASSERT_TRUE(plane.copyPixelsFrom(back));
  EXPECT_EQ(plane.shareFlatRows(0, 6), 0);
  EXPECT_TRUE(samePixels(plane, back));
}

// A plane large enough that its rows get their memory a run at a time (in
// large pages where the system has them): rows that turn flat give their
// pages back, and the own rows around them, in the same large page, keep
// every pixel; rows given back read 0 and are written again as new ones.
TEST(SharedRowPlane, LargeRunsKeepTheirPixelsWhenRowsAmongThemGoBack) {
  // Rows of 4,000 bytes: page and large-page edges fall inside rows.
  constexpr int32_t kW = 1000, kH = 2100;
  const auto flatRow = [](int32_t y) { return y % 97 < 5 || (y >= 1000 && y < 1600) || y == kH - 1; };
  const PixelAt picture = [&](int32_t x, int32_t y) {
    return flatRow(y) ? 0xFF808080u : 0xFF000000u | (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u);
  };
  std::vector<int32_t> flatRows;
  for (int32_t y = 0; y < kH; ++y)
    if (flatRow(y)) flatRows.push_back(y);
  TTC reference(true, kW, kH);
  paint(reference, picture);
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "taken" : "in place");
    TSharedRowTTC plane;
    ASSERT_TRUE(plane.Resize(kW, kH));
    ASSERT_EQ(plane.sharedRows(), kH);
    for (int round = 0; round < 2; ++round) {  // a new plane, then one whose rows went back
      SCOPED_TRACE(round);
      if (apart) {
        TMTC made(kW, kH);
        paint(made, picture);
        plane.takeRows(made, 0, kH);
      } else {
        plane.ownRowsToOverwrite(0, kH);
        EXPECT_EQ(plane.sharedRows(), 0);
        paint(plane, picture);
        EXPECT_EQ(plane.shareFlatRows(0, kH), int32_t(flatRows.size()));
      }
      EXPECT_EQ(sharedRowsOf(plane), flatRows);
      EXPECT_TRUE(samePixels(plane, reference));

      plane.releaseOwnRows();
      EXPECT_EQ(plane.sharedRows(), kH);
      plane.ownRows(0, kH);
      for (int32_t y = 0; y < kH; y += 101) {
        EXPECT_EQ(plane.getPixel(0, y), flatRow(y) ? 0xFF808080u : 0u) << y;
        EXPECT_EQ(plane.getPixel(kW - 1, y), flatRow(y) ? 0xFF808080u : 0u) << y;
      }
      EXPECT_EQ(plane.shareFlatRows(0, kH), kH);
    }
  }
}

}  // namespace shared_row_plane_test
}  // namespace pg
