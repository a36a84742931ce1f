// A picture's bands put into tiles by CTileBands (the fast copy of whole tile
// rows) against the plain way of the tiled image's own operations: the
// band's rectangle copied in, the cut tiles first made the colour of their
// first pixel, the row of tiles compacted. Every tile must come out the
// same: committed or uniform alike, of the same colour, and the same bytes
// (those past the picture's edge too, which compaction and saves see).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "core/block_image.h"
#include "core/planes.h"
#include "document/picture_reader.h"
#include "io/picture_read.h"
#include "io/picture_tiles.h"
#include "../test_support/plane_pixels.h"

namespace pg {
namespace picture_tiles_test {

// A seeded picture of noise with flat patches: a whole tile of one colour,
// tiles cut by the edges of one colour, and a patch crossing tile edges.
void paintSeeded(TMTC& picture, uint32_t seed) {
  const int32_t w = picture.Width, h = picture.Height;
  testing::fillRandom(picture, seed);
  std::mt19937 rng(seed);
  const uint32_t flat = rng(), edge = rng(), patch = rng();
  const auto paint = [&picture](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
    for (int32_t y = std::max(y0, 0); y < std::min(y1, picture.Height); ++y)
      for (int32_t x = std::max(x0, 0); x < std::min(x1, picture.Width); ++x) *picture.pixelAt(x, y) = colour;
  };
  paint(0, 0, 32, 32, flat);               // a whole tile
  paint(w - w % 32, 0, w, 32, edge);       // a tile cut by the right edge (the others noise)
  paint(0, h - h % 32, 32, h, edge);       // one cut by the bottom edge
  paint(40, 20, 40 + 45, 20 + 50, patch);  // across tile edges
}

// The band of rows [y, y + count) of the picture, into a plane of the width
// and kPictureBandRows rows as the readers hand them over.
void copyBand(const TMTC& picture, int32_t y, int32_t count, TMTC& band) {
  testing::fillRandom(band, uint32_t(y) + 7);  // rows past count are the reader's leftovers
  for (int32_t r = 0; r < count; ++r)
    std::memcpy(band.PixelAddress(0, r), picture.PixelAddress(0, y + r), size_t(picture.Width) * 4);
}

// The plain way: the tiled image's general operations, band by band.
void placePlainly(CBlockVMTC& image, const TMTC& band, int32_t y, int32_t count) {
  const int32_t row = y / kPictureBandRows;
  for (int32_t column = 0; column < image.columns(); ++column) {
    STileRec* t = image.tileAtIndex(column, row, false);
    if (image.clippedWidth(*t) < kPictureBandRows || count < kPictureBandRows)
      t->uniform = band.getPixel(image.tileX(*t), 0);
  }
  ASSERT_TRUE(image.copyFromPlaneRect(band, TPoint{0, y}, 255, SRectXYWH{0, 0, image.width(), count}));
  (void)image.compactTileRows(row, 1);  // the count is not compared
}

void expectSameTiles(const CBlockVMTC& got, const CBlockVMTC& want) {
  ASSERT_EQ(got.tileCount(), want.tileCount());
  for (int32_t i = 0; i < want.tileCount(); ++i) {
    const STileRec& g = got.tileRef(i);
    const STileRec& w = want.tileRef(i);
    SCOPED_TRACE("tile " + std::to_string(i));
    ASSERT_EQ(g.committed(), w.committed());
    if (!w.committed())
      EXPECT_EQ(g.uniform, w.uniform);
    else
      EXPECT_EQ(std::memcmp(got.tileMemory(g), want.tileMemory(w), CTilePool::kBlockBytes), 0);
  }
}

TEST(PictureTiles, BandsGoIntoTheTilesTheImagesOwnCopyMakes) {
  const struct {
    int32_t w, h;
  } sizes[] = {{1, 1}, {32, 32}, {31, 33}, {75, 41}, {96, 64}, {130, 97}, {257, 70}};
  uint32_t seed = 1;
  for (const auto& size : sizes)
    for (const bool bottomFirst : {false, true}) {  // some readers hand the bands over from the bottom
      SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) + (bottomFirst ? " bottom first" : ""));
      TMTC picture(size.w, size.h);
      ASSERT_TRUE(isPlaneReady(&picture));
      paintSeeded(picture, ++seed);
      TMTC band(size.w, kPictureBandRows);
      ASSERT_TRUE(isPlaneReady(&band));
      CTileBands bands;
      ASSERT_TRUE(bands.start(size.w, size.h));
      CBlockVMTC plain(size.w, size.h);
      const int32_t last = (size.h - 1) / kPictureBandRows;
      for (int32_t i = 0; i <= last; ++i) {
        const int32_t y = (bottomFirst ? last - i : i) * kPictureBandRows;
        const int32_t count = std::min(kPictureBandRows, size.h - y);
        copyBand(picture, y, count, band);
        ASSERT_TRUE(bands.take(band, y, count));
        placePlainly(plain, band, y, count);
      }
      ASSERT_TRUE(bands.finish());
      expectSameTiles(*bands.image, plain);
    }
}

// An opaque picture's rows, kept as they come, also make its first composite
// (the rows bottom-up, flat ones shared): whatever the order of the bands and
// the size (cut bands and tiles), its pixels are the picture's. A pixel short
// of full alpha in any band, the first or the last to come, drops it, and so
// does a read that keeps no rows. The same when the tiles and the rows are
// put on the thread beside the reader's, as File > Open reads (the reader's
// bands then taking turns). A picture whose composite waits for the window's
// first paint (compositeAfterPaintMinBytes) keeps its rows but makes none.
TEST(PictureTiles, AnOpaquePicturesBandsMakeItsComposite) {
  struct SCase {
    int32_t w, h;
    bool bottomFirst;
    int32_t seeThroughBand;  // the band holding a pixel of alpha 254, -1 none
    bool keepRows;
    bool beside;
    bool afterPaint = false;  // of a size whose composite waits for the first paint
  };
  const SCase cases[] = {
      {1, 1, false, -1, true, false},   {31, 33, false, -1, true, false}, {75, 41, true, -1, true, false},
      {130, 97, false, -1, true, false}, {257, 70, true, -1, true, false}, {96, 64, false, 0, true, false},
      {96, 64, false, 1, true, false},  {130, 97, true, 0, true, false},  {130, 97, true, 3, true, false},
      {75, 41, false, -1, false, false}, {130, 97, false, -1, true, true}, {257, 70, true, -1, true, true},
      {130, 97, true, 3, true, true},   {130, 97, false, 0, true, true},  {75, 41, false, -1, false, true},
      {130, 97, false, -1, true, false, true}, {257, 70, true, -1, true, true, true},
  };
  uint32_t seed = 40;
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (c.bottomFirst ? " bottom first" : "") +
                 " see-through band " + std::to_string(c.seeThroughBand) + (c.keepRows ? "" : " no rows kept") +
                 (c.beside ? " beside" : "") + (c.afterPaint ? " after the first paint" : ""));
    struct SAfterPaintFrom {
      explicit SAfterPaintFrom(uint64_t bytes) : was(setCompositeAfterPaintMinBytes(bytes)) {}
      ~SAfterPaintFrom() { (void)setCompositeAfterPaintMinBytes(was); }
      uint64_t was;
    } afterPaintFrom(c.afterPaint ? 1 : UINT64_MAX);
    TMTC picture(c.w, c.h);
    ASSERT_TRUE(isPlaneReady(&picture));
    paintSeeded(picture, ++seed);
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) *picture.pixelAt(x, y) |= 0xFF000000u;
    if (c.seeThroughBand >= 0) {
      const int32_t y = std::min(c.h - 1, c.seeThroughBand * kPictureBandRows + 5);
      *picture.pixelAt(c.w / 2, y) &= 0xFEFFFFFFu;
    }
    // Two bands in turn: the one beside may still read the other.
    TMTC ring[2] = {TMTC(c.w, kPictureBandRows), TMTC(c.w, kPictureBandRows)};
    ASSERT_TRUE(isPlaneReady(&ring[0]) && isPlaneReady(&ring[1]));
    CTileBands bands;
    bands.keepRows = c.keepRows;
    bands.makeComposite = true;
    bands.beside = c.beside;
    ASSERT_TRUE(bands.start(c.w, c.h));
    const int32_t last = (c.h - 1) / kPictureBandRows;
    for (int32_t i = 0; i <= last; ++i) {
      const int32_t y = (c.bottomFirst ? last - i : i) * kPictureBandRows;
      const int32_t count = std::min(kPictureBandRows, c.h - y);
      TMTC& band = ring[i % 2];
      copyBand(picture, y, count, band);
      ASSERT_TRUE(bands.take(band, y, count));
    }
    ASSERT_TRUE(bands.finish());
    if (c.afterPaint) EXPECT_TRUE(bands.rows && bands.rows->complete());
    if (c.seeThroughBand >= 0 || !c.keepRows || c.afterPaint) {
      EXPECT_FALSE(bands.composite);
      continue;
    }
    ASSERT_TRUE(bands.composite);
    ASSERT_TRUE(bands.rows && bands.rows->complete());
    ASSERT_EQ(bands.composite->size(), picture.size());
    for (int32_t y = 0; y < c.h; ++y)
      ASSERT_EQ(std::memcmp(bands.composite->PixelAddress(0, y), picture.PixelAddress(0, y), size_t(c.w) * 4), 0)
          << "row " << y;
  }
}

}  // namespace picture_tiles_test
}  // namespace pg
