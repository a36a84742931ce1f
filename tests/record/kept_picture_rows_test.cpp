#include "record/kept_picture_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/planes.h"

namespace pg {
namespace {

// A picture's pixel: flat in its top rows, varied below.
uint32_t pixelAt(int32_t x, int32_t y, int32_t flatRows) {
  return y < flatRows ? 0xFF2050A0u : 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8);
}

// The rows kept as bands of 32 come (in the order given), read back whole
// and a piece at a time across blocks; a whole stretch of the flat rows'
// blocks repeats its pixel from any byte on, a stretch that reaches the
// varied rows does not.
TEST(KeptPictureRows, BandsInAnyOrderReadBackAsThePicturesRows) {
  constexpr int32_t kW = 300, kH = 170;  // rows of 1,200 bytes: blocks end inside rows
  const struct {
    const char* name;
    bool bottomFirst;
    int32_t flatRows;
  } cases[] = {{"top first", false, 0}, {"bottom first", true, 0}, {"flat top", false, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKeptPictureRows rows;
    ASSERT_TRUE(rows.start(kW, kH));
    TMTC band(kW + 7, 32);  // wider than the picture, as a decoder's band may be
    const int32_t bands = (kH + 31) / 32;
    for (int32_t i = 0; i < bands; ++i) {
      const int32_t y = (c.bottomFirst ? bands - 1 - i : i) * 32;
      const int32_t count = std::min(32, kH - y);
      for (int32_t r = 0; r < count; ++r)
        for (int32_t x = 0; x < band.Width; ++x) *band.pixelAt(x, r) = pixelAt(x, y + r, c.flatRows);
      EXPECT_FALSE(rows.complete());
      ASSERT_TRUE(rows.putRows(band, y, count));
    }
    EXPECT_TRUE(rows.complete());
    std::vector<uint8_t> want(size_t(kW) * kH * 4);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const uint32_t p = pixelAt(x, y, c.flatRows);
        std::memcpy(want.data() + (size_t(y) * kW + size_t(x)) * 4, &p, 4);
      }
    std::vector<uint8_t> got(want.size());
    ASSERT_TRUE(rows.read(0, uint32_t(got.size()), got.data()));
    EXPECT_EQ(got, want);
    std::vector<uint8_t> piece(70001);
    ASSERT_TRUE(rows.read(65530, uint32_t(piece.size()), piece.data()));
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), want.begin() + 65530));
    EXPECT_FALSE(rows.read(want.size() - 10, 11, piece.data()));  // past the end

    uint8_t pattern[4];
    const bool flatBlocks = c.flatRows * kW * 4 >= 2 * int64_t{CEventMngr::kSegmentSize};
    EXPECT_EQ(rows.repeats(3, 65536, pattern), flatBlocks);
    if (flatBlocks) {
      const uint32_t p = pixelAt(0, 0, c.flatRows);
      uint8_t bytes[4];
      std::memcpy(bytes, &p, 4);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(pattern[i], bytes[(3 + i) % 4]);
    }
    EXPECT_FALSE(rows.repeats(0, uint32_t(want.size()), pattern));
  }
}

// A row given twice, rows outside the picture, or a band narrower than it
// are refused; an empty picture keeps nothing.
TEST(KeptPictureRows, RowsThatDoNotFitAreRefused) {
  CKeptPictureRows rows;
  EXPECT_FALSE(rows.start(0, 10));
  ASSERT_TRUE(rows.start(40, 40));
  TMTC band(40, 32), narrow(39, 32);
  ASSERT_TRUE(rows.putRows(band, 0, 32));
  EXPECT_FALSE(rows.putRows(band, 31, 9));  // row 31 again
  EXPECT_FALSE(rows.putRows(band, 32, 9));  // past the bottom
  EXPECT_FALSE(rows.putRows(band, -1, 1));
  EXPECT_FALSE(rows.putRows(narrow, 32, 8));
  EXPECT_FALSE(rows.complete());
  ASSERT_TRUE(rows.putRows(band, 32, 8));
  EXPECT_TRUE(rows.complete());
}

}  // namespace
}  // namespace pg
