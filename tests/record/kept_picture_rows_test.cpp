#include "record/kept_picture_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "core/planes.h"

namespace pg {
namespace {

// A picture's pixel: flat in its top rows, varied below.
uint32_t pixelAt(int32_t x, int32_t y, int32_t flatRows) {
  return y < flatRows ? 0xFF2050A0u : 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8);
}

// The picture's bands of 32 rows, in the order given, handed to take until
// it answers false.
bool giveBands(int32_t w, int32_t h, bool bottomFirst, int32_t flatRows,
               const std::function<bool(const TMTC&, int32_t, int32_t)>& take) {
  TMTC band(w + 7, 32);  // wider than the picture, as a decoder's band may be
  const int32_t bands = (h + 31) / 32;
  for (int32_t i = 0; i < bands; ++i) {
    const int32_t y = (bottomFirst ? bands - 1 - i : i) * 32;
    const int32_t count = std::min(32, h - y);
    for (int32_t r = 0; r < count; ++r)
      for (int32_t x = 0; x < band.Width; ++x) *band.pixelAt(x, r) = pixelAt(x, y + r, flatRows);
    if (!take(band, y, count)) return false;
  }
  return true;
}

// The rows kept as bands of 32 come (in the order given), read back whole
// and a piece at a time across blocks; a whole stretch of the flat rows'
// blocks repeats its pixel from any byte on, a stretch that reaches the
// varied rows does not. Rows made again by their source (only the blocks at
// either end copied) read and repeat as rows copied whole, read in order a
// block at a time as a save reads them or in pieces out of order.
TEST(KeptPictureRows, BandsInAnyOrderReadBackAsThePicturesRows) {
  constexpr int32_t kW = 300, kH = 400;  // rows of 1,200 bytes: blocks end inside rows
  const struct {
    const char* name;
    bool bottomFirst;
    int32_t flatRows;
    bool madeAgain;
  } cases[] = {{"top first", false, 0, false},     {"bottom first", true, 0, false},
               {"flat top", false, 300, false},    {"made again", false, 0, true},
               {"made again, flat top", false, 300, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKeptPictureRows rows;
    ASSERT_TRUE(rows.start(kW, kH));
    if (c.madeAgain) rows.copyEndsOnly();
    ASSERT_TRUE(giveBands(kW, kH, c.bottomFirst, c.flatRows, [&rows](const TMTC& band, int32_t y, int32_t count) {
      EXPECT_FALSE(rows.complete());
      return rows.putRows(band, y, count);
    }));
    std::atomic<int> runs = 0;  // counted on the source's thread
    if (c.madeAgain) {
      EXPECT_FALSE(rows.complete());  // not without its source
      rows.makeAgainBy([&](const CKeptPictureRows::BandTake& take) {
        ++runs;
        return giveBands(kW, kH, c.bottomFirst, c.flatRows, take);
      });
    }
    EXPECT_TRUE(rows.complete());
    std::vector<uint8_t> want(size_t(kW) * kH * 4);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const uint32_t p = pixelAt(x, y, c.flatRows);
        std::memcpy(want.data() + (size_t(y) * kW + size_t(x)) * 4, &p, 4);
      }
    std::vector<uint8_t> got(want.size());
    // In order, a segment at a time from an odd start: the source runs once.
    constexpr uint32_t kStart = 40;
    ASSERT_TRUE(rows.read(0, kStart, got.data()));
    for (uint32_t at = kStart; at < got.size(); at += CEventMngr::kSegmentSize) {
      const auto n = uint32_t(std::min<size_t>(CEventMngr::kSegmentSize, got.size() - at));
      ASSERT_TRUE(rows.read(at, n, got.data() + at)) << at;
    }
    EXPECT_EQ(got, want);
    EXPECT_LE(runs, 1);
    std::fill(got.begin(), got.end(), 0);
    ASSERT_TRUE(rows.read(0, uint32_t(got.size()), got.data()));
    EXPECT_EQ(got, want);
    // Pieces out of order: ahead, skipping rows; back behind the last.
    for (const uint64_t at : {uint64_t{3 * 65536 - 7}, uint64_t{6 * 65536 + 5}, uint64_t{2 * 65536 + 1}}) {
      std::vector<uint8_t> piece(5000);
      ASSERT_TRUE(rows.read(at, uint32_t(piece.size()), piece.data())) << at;
      EXPECT_TRUE(std::equal(piece.begin(), piece.end(), want.begin() + ptrdiff_t(at))) << at;
    }
    // Read in order, read whole, the pieces ahead, the piece behind them.
    if (c.madeAgain) EXPECT_EQ(runs, 4);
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
    // Blocks in the middle, made again if so: the flat rows' whole blocks
    // repeat their pixel.
    const int64_t flatBlocks2To4 = int64_t{c.flatRows} * kW * 4 >= 5 * int64_t{CEventMngr::kSegmentSize};
    EXPECT_EQ(rows.repeats(2 * 65536 + 8, 2 * 65536, pattern), flatBlocks2To4 != 0);
  }
}

// A source that cannot make the rows (it stops half-way) fails the reads it
// was needed for, not those of the blocks kept at either end.
TEST(KeptPictureRows, RowsThatCannotBeMadeAgainFailTheirReads) {
  constexpr int32_t kW = 300, kH = 400;
  CKeptPictureRows rows;
  ASSERT_TRUE(rows.start(kW, kH));
  rows.copyEndsOnly();
  ASSERT_TRUE(giveBands(kW, kH, false, 0, [&rows](const TMTC& band, int32_t y, int32_t count) {
    return rows.putRows(band, y, count);
  }));
  rows.makeAgainBy([](const CKeptPictureRows::BandTake& take) {
    // Half the picture, then nothing.
    return giveBands(kW, kH / 2, false, 0, take) && false;
  });
  std::vector<uint8_t> bytes(65536);
  EXPECT_TRUE(rows.read(0, 100, bytes.data()));
  EXPECT_TRUE(rows.read(uint64_t(kW) * kH * 4 - 100, 100, bytes.data()));
  EXPECT_TRUE(rows.read(2 * 65536, 65536, bytes.data()));  // in the top half
  EXPECT_FALSE(rows.read(5 * 65536, 65536, bytes.data()));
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
