#include "core/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "block_test_util.h"
#include "core/block_image.h"
#include "core/parallel.h"
#include "core/tile_sample_addresses.h"
#include "test_support/plane_pixels.h"

namespace pg {
namespace resample_test {

using testing::fillRandom;
using testing::fillWith;
using testing::pixels;

TEST(Downsample4x4, FourByFourIntoOneAveragesAllSixteen) {
  TMTC src(4, 4), dst(1, 1);
  // Byte k of pixel i is i + 16k: the sums are 120 + 256k, >> 4 gives 7 + 16k.
  fillWith(src, [](int32_t x, int32_t y) {
    const uint32_t i = uint32_t(y * 4 + x);
    return i | (i + 16) << 8 | (i + 32) << 16 | (i + 48) << 24;
  });
  ASSERT_TRUE(downsample4x4(src, dst));
  EXPECT_EQ(dst.getPixel(0, 0), 7u | 23u << 8 | 39u << 16 | 55u << 24);
}

TEST(Downsample4x4, ConstantStaysConstantAtAnyRatio) {
  for (auto [sw, sh, dw, dh] : std::vector<std::array<int32_t, 4>>{{7, 5, 3, 2}, {3, 3, 8, 8}, {100, 1, 9, 1}}) {
    TMTC src(sw, sh), dst(dw, dh);
    fillWith(src, [](int32_t, int32_t) { return 0xFE80017Fu; });
    ASSERT_TRUE(downsample4x4(src, dst));
    for (uint32_t p : pixels(dst)) EXPECT_EQ(p, 0xFE80017Fu);
  }
}

TEST(DownsampleRect4x4, BoxOfWholeSourcePixels) {
  // 10 x 10 into 4 x 4: kx = ky = 2, so each pixel is the mean of 3 x 3 pixels.
  TMTC src(10, 10), dst(4, 4);
  fillWith(src, [](int32_t x, int32_t y) { return uint32_t(x + 10 * y); });
  ASSERT_TRUE(downsampleRect4x4(src, dst, 0, 0, 4, 4));
  EXPECT_EQ(dst.getPixel(0, 0), 11u);        // x 0..2, y 0..2
  EXPECT_EQ(dst.getPixel(1, 1), 3u + 30u);   // footprint starts at 2
  EXPECT_EQ(dst.getPixel(3, 3), 8u + 80u);   // starts at 7

  // 10 into 5: the last box runs one past the source and repeats its edge.
  TMTC row(10, 1), half(5, 1);
  fillWith(row, [](int32_t x, int32_t) { return uint32_t(10 * x); });
  ASSERT_TRUE(downsampleRect4x4(row, half, 0, 0, 5, 1));
  EXPECT_EQ(half.getPixel(0, 0), 10u);  // 0, 10, 20
  EXPECT_EQ(half.getPixel(4, 0), 86u);  // 80, 90, 90: 260 / 3
}

TEST(DownsampleRect4x4, ClipsToTheDestination) {
  TMTC src(8, 8), dst(4, 4);
  fillWith(src, [](int32_t, int32_t) { return 0x11223344u; });
  fillWith(dst, [](int32_t, int32_t) { return 0u; });
  EXPECT_FALSE(downsampleRect4x4(src, dst, 4, 0, 3, 3));   // right of the plane
  EXPECT_FALSE(downsampleRect4x4(src, dst, 0, 0, 0, 4));   // no width
  EXPECT_FALSE(downsampleRect4x4(src, dst, INT32_MAX, INT32_MAX, INT32_MAX, 1));
  ASSERT_TRUE(downsampleRect4x4(src, dst, 2, -5, 100, 7));  // columns 2, 3 of rows 0, 1
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(dst.getPixel(x, y), (x >= 2 && y <= 1) ? 0x11223344u : 0u) << x << "," << y;
}

TEST(Stretch, TwoRowsOntoFive) {
  // Step 0.4: destination rows come from source rows 0, 0, 0, 1, 1.
  TMTC src(1, 2), dst(1, 5);
  fillWith(src, [](int32_t, int32_t y) { return uint32_t(100 + y); });
  ASSERT_TRUE(stretchCopyRect(dst, src, {0, 0, 1, 5}, {0, 0, 1, 2}));
  EXPECT_EQ(pixels(dst), (std::vector<uint32_t>{100, 100, 100, 101, 101}));
}

TEST(Stretch, ColumnsAndClipping) {
  struct Case {
    SRectXYWH dstRect, srcRect;
    std::vector<uint32_t> row0;  // destination row 0 afterwards (0 = untouched)
  };
  const Case cases[] = {
      {{0, 0, 6, 1}, {0, 0, 3, 1}, {1, 1, 2, 2, 3, 3}},     // enlarge by 2
      {{0, 0, 3, 1}, {0, 0, 6, 1}, {1, 3, 5, 0, 0, 0}},     // reduce by 2
      {{2, 0, 3, 1}, {3, 0, 3, 1}, {0, 0, 4, 5, 6, 0}},     // offsets on both sides
      {{-2, 0, 8, 1}, {-3, 0, 9, 1}, {1, 2, 3, 4, 5, 6}},   // both clipped first
  };
  for (const Case& c : cases) {
    TMTC src(6, 1), dst(6, 1);
    fillWith(src, [](int32_t x, int32_t) { return uint32_t(x + 1); });
    fillWith(dst, [](int32_t, int32_t) { return 0u; });
    ASSERT_TRUE(stretchCopyRect(dst, src, c.dstRect, c.srcRect));
    EXPECT_EQ(pixels(dst), c.row0) << c.dstRect.X << " " << c.dstRect.Width;
  }
}

TEST(Stretch, RowsPastTheSourceCopyTheLastRow) {
  // 1 row onto 1000: the rounded step (66/65536) runs out after 993 rows; the
  // rest are copies of the last one written.
  TMTC src(2, 1), dst(2, 1000);
  fillWith(src, [](int32_t x, int32_t) { return uint32_t(7 + x); });
  fillWith(dst, [](int32_t, int32_t) { return 0u; });
  ASSERT_TRUE(stretchCopyRect(dst, src, {0, 0, 2, 1000}, {0, 0, 2, 1}));
  ASSERT_TRUE(reference::stretchCopyRect(dst, src, {0, 0, 2, 1000}, {0, 0, 2, 1}));
  for (int32_t y = 0; y < 1000; ++y) {
    EXPECT_EQ(dst.getPixel(0, y), 7u);
    EXPECT_EQ(dst.getPixel(1, y), 8u);
  }
}

TEST(Rotate, IdentityPutsTheCentreInTheMiddle) {
  // Angle 0, scale 1: destination (x, y) shows source (x - 1, y - 1), the
  // centre point (1, 1) landing on the destination centre (2, 2).
  TMTC src(3, 3), dst(5, 5);
  fillWith(src, [](int32_t x, int32_t y) { return uint32_t(0xFF000000u + 10 * y + x); });
  ASSERT_TRUE(rotateScaleAll(src, dst, {1, 1}, 1.0f, 0.0f));
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      EXPECT_EQ(dst.getPixel(x, y), inside ? src.getPixel(x - 1, y - 1) : kRotateBackground) << x << "," << y;
    }
  }
  EXPECT_EQ(kRotateBackground, 8421504u);
}

TEST(Rotate, QuarterTurnAndHalfScale) {
  TMTC src(3, 3), dst(3, 3);
  fillWith(src, [](int32_t x, int32_t y) { return uint32_t(10 * y + x); });
  // A quarter turn: destination (x, y) shows source (2 - y, x).
  ASSERT_TRUE(rotateScaleAll(src, dst, {1, 1}, 1.0f, float(std::numbers::pi / 2)));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(dst.getPixel(x, y), src.getPixel(2 - y, x)) << x << "," << y;

  // Scale 0.5 (magnify twice) of a 2 x 2 source around (1, 1) into 4 x 4.
  TMTC small(2, 2), big(4, 4);
  fillWith(small, [](int32_t x, int32_t y) { return uint32_t(1 + 10 * y + x); });
  ASSERT_TRUE(rotateScaleAll(small, big, {1, 1}, 0.5f, 0.0f));
  // x source = 0.5 * (x - 2) + 1.5: 0.5, 1.0, 1.5, 2.0 (outside).
  EXPECT_EQ(pixels(big), (std::vector<uint32_t>{1, 2, 2, kRotateBackground, 11, 12, 12, kRotateBackground, 11,
                                                12, 12, kRotateBackground, kRotateBackground, kRotateBackground,
                                                kRotateBackground, kRotateBackground}));
}

TEST(Rotate, RectangleIsClippedAndOnlyItIsWritten) {
  TMTC src(4, 4), dst(4, 4);
  fillWith(src, [](int32_t, int32_t) { return 5u; });
  fillWith(dst, [](int32_t, int32_t) { return 0u; });
  EXPECT_FALSE(rotateScaleInto(src, dst, {2, 2}, 1.0f, 0.0f, {4, 0, 8, 4}));
  ASSERT_TRUE(rotateScaleInto(src, dst, {2, 2}, 1.0f, 0.0f, {-3, 1, 2, 2}));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dst.getPixel(x, y), (y == 1 && x < 2) ? 5u : 0u);
}

// Planes without pixels, empty rectangles and absurd factors are refused or
// drawn as background; nothing divides by zero or reads outside a plane.
TEST(Resample, EmptyAndDegenerateInputs) {
  TMTC empty, one(1, 1), four(4, 4);
  fillWith(one, [](int32_t, int32_t) { return 9u; });
  EXPECT_FALSE(downsample4x4(empty, one));
  EXPECT_FALSE(downsample4x4(one, empty));
  EXPECT_FALSE(downsampleRect4x4(empty, one, 0, 0, 1, 1));
  EXPECT_FALSE(downsampleRect4x4(one, empty, 0, 0, 1, 1));
  EXPECT_FALSE(stretchCopyRect(one, empty, {0, 0, 1, 1}, {0, 0, 1, 1}));
  EXPECT_FALSE(stretchCopyRect(one, four, {0, 0, 0, 1}, {0, 0, 4, 4}));
  EXPECT_FALSE(stretchCopyRect(one, four, {0, 0, 1, 1}, {0, 0, 4, 0}));
  EXPECT_FALSE(stretchCopyRect(one, four, {0, 0, 1, 1}, {INT32_MAX, 0, INT32_MAX, 1}));
  EXPECT_FALSE(rotateScaleAll(four, empty, {0, 0}, 1.0f, 0.0f));

  // An empty source rotates to background everywhere.
  ASSERT_TRUE(rotateScaleAll(empty, four, {0, 0}, 1.0f, 0.0f));
  for (uint32_t p : pixels(four)) EXPECT_EQ(p, kRotateBackground);

  // Huge, zero and non-finite factors stay within the source.
  for (float scale : {0.0f, 1e9f, -1e9f, std::nanf(""), INFINITY}) {
    for (float angle : {0.0f, 1.0f, std::nanf("")}) {
      EXPECT_TRUE(rotateScaleAll(one, four, {0, 0}, scale, angle));
      TMTC ref(4, 4);
      ASSERT_TRUE(reference::rotateScaleInto(one, ref, {0, 0}, scale, angle, {0, 0, 4, 4}));
      EXPECT_EQ(pixels(four), pixels(ref)) << scale << " " << angle;
    }
  }
}

// The fast forms against the literal ones on seeded random planes, sizes,
// rectangles, angles and scales.
TEST(Resample, FastFormsMatchTheReference) {
  std::mt19937 rng(20240601);
  auto size = [&](int lo, int hi) { return int32_t(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  for (int round = 0; round < 200; ++round) {
    TMTC src(size(1, 60), size(1, 60));
    TMTC fast(size(1, 60), size(1, 60));
    fillRandom(src, rng);
    fillRandom(fast, rng);
    TMTC ref(fast.Width, fast.Height);
    ASSERT_TRUE(ref.copyPixelsFrom(fast));

    ASSERT_TRUE(downsample4x4(src, fast));
    ASSERT_TRUE(reference::downsample4x4(src, ref));
    ASSERT_EQ(pixels(fast), pixels(ref)) << "downsample4x4 round " << round;

    const int32_t rx = size(-10, fast.Width), ry = size(-10, fast.Height);
    const int32_t rw = size(0, 70), rh = size(0, 70);
    ASSERT_EQ(downsampleRect4x4(src, fast, rx, ry, rw, rh), reference::downsampleRect4x4(src, ref, rx, ry, rw, rh));
    ASSERT_EQ(pixels(fast), pixels(ref)) << "downsampleRect4x4 round " << round;

    const SRectXYWH dr{size(-5, 20), size(-5, 20), size(0, 80), size(0, 80)};
    const SRectXYWH sr{size(-5, 20), size(-5, 20), size(0, 80), size(0, 80)};
    ASSERT_EQ(stretchCopyRect(fast, src, dr, sr), reference::stretchCopyRect(ref, src, dr, sr));
    ASSERT_EQ(pixels(fast), pixels(ref)) << "stretchCopyRect round " << round;

    const TPoint centre{size(-10, 70), size(-10, 70)};
    const float scale = std::uniform_real_distribution<float>(-3.0f, 3.0f)(rng);
    const float angle = std::uniform_real_distribution<float>(-7.0f, 7.0f)(rng);
    const TRect rr{size(-10, 30), size(-10, 30), size(0, 70), size(0, 70)};
    ASSERT_EQ(rotateScaleInto(src, fast, centre, scale, angle, rr),
              reference::rotateScaleInto(src, ref, centre, scale, angle, rr));
    ASSERT_EQ(pixels(fast), pixels(ref)) << "rotateScaleInto round " << round;
  }
}

// A turned view large enough to be drawn in bands on several threads: the
// same pixels as the reference at every thread count (one thread, two, an
// odd count, more threads than bands need), at turns, zooms and a
// rectangle that cuts into the destination.
TEST(Resample, TurnedViewInBandsMatchesTheReferenceAtEveryThreadCount) {
  std::mt19937 rng(777);
  TMTC src(500, 380);
  fillRandom(src, rng);
  struct Case {
    float scale, angle;
    TRect rect;
  };
  const Case cases[] = {{3.0f, -0.5236f, {0, 0, 420, 310}},
                        {0.37f, 2.1f, {-20, 13, 400, 290}},
                        {1.0f, 0.0f, {5, 0, 417, 310}},
                        {0.5f, 3.14159f, {0, 1, 420, 309}}};
  for (const Case& c : cases) {
    TMTC ref(420, 310);
    fillRandom(ref, rng);
    TMTC start(420, 310);
    ASSERT_TRUE(start.copyPixelsFrom(ref));
    ASSERT_TRUE(reference::rotateScaleInto(src, ref, {250, 190}, c.scale, c.angle, c.rect));
    for (const int workers : {1, 2, 3, 8}) {
      TMTC fast(420, 310);
      ASSERT_TRUE(fast.copyPixelsFrom(start));
      // A smaller mirror: each row reaches it clipped, the rest stays.
      TMTC mirror(400, 300);
      fillWith(mirror, [](int32_t, int32_t) { return 0x0BADF00Du; });
      const int old = setParallelWorkers(workers);
      const bool ok = rotateScaleInto(src, fast, {250, 190}, c.scale, c.angle, c.rect, &mirror);
      setParallelWorkers(old);
      ASSERT_TRUE(ok);
      ASSERT_EQ(pixels(fast), pixels(ref)) << "scale " << c.scale << " angle " << c.angle << " workers " << workers;
      const TRect copied{std::max(c.rect.Left, 0), std::max(c.rect.Top, 0), std::min(c.rect.Right, 400),
                         std::min(c.rect.Bottom, 300)};
      for (int32_t y = 0; y < mirror.Height; ++y)
        for (int32_t x = 0; x < mirror.Width; ++x) {
          const bool inside = x >= copied.Left && x < copied.Right && y >= copied.Top && y < copied.Bottom;
          ASSERT_EQ(*mirror.pixelAt(x, y), inside ? *ref.pixelAt(x, y) : 0x0BADF00Du) << x << ", " << y;
        }
    }
  }
}

}  // namespace resample_test
}  // namespace pg

namespace pg {
namespace resample_tiles_test {

using testing::fillRandom;
using testing::fillWith;
using testing::pixels;

// The tiled sources give what a plane holding the same pixels gives: the
// turned and scaled view (committed and uniform tiles, edges cut inside a
// tile, samples outside) and the 4 x 4 reduction, on seeded pictures.
TEST(ResampleFromTiles, MatchesThePlaneOfTheSamePixels) {
  std::mt19937 rng(20261214);
  auto size = [&](int lo, int hi) { return int32_t(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  for (int round = 0; round < 60; ++round) {
    CBlockVMTC tiles(size(1, 150), size(1, 130));
    ASSERT_TRUE(tiles.isValid());
    testing::fillSparse(tiles, rng);
    TMTC plane(tiles.width(), tiles.height());
    ASSERT_TRUE(tiles.copyToPlane(plane, 0, 0, false, 255));

    TMTC fromTiles(size(1, 90), size(1, 90));
    fillRandom(fromTiles, rng);
    TMTC fromPlane(fromTiles.Width, fromTiles.Height);
    ASSERT_TRUE(fromPlane.copyPixelsFrom(fromTiles));
    const TPoint centre{size(-10, 160), size(-10, 140)};
    const float scale = round % 3 == 0 ? 8.0f : std::uniform_real_distribution<float>(-4.0f, 4.0f)(rng);
    const float angle = round % 2 == 0 ? 0.0f : std::uniform_real_distribution<float>(-7.0f, 7.0f)(rng);
    const TRect rr{size(-10, 30), size(-10, 30), size(0, 100), size(0, 100)};
    ASSERT_EQ(rotateScaleInto(tiles, fromTiles, centre, scale, angle, rr),
              rotateScaleInto(plane, fromPlane, centre, scale, angle, rr));
    ASSERT_EQ(pixels(fromTiles), pixels(fromPlane)) << "rotateScaleInto round " << round;

    TMTC small(size(1, 40), size(1, 40)), smallRef(small.Width, small.Height);
    ASSERT_TRUE(downsample4x4(tiles, small));
    ASSERT_TRUE(downsample4x4(plane, smallRef));
    ASSERT_EQ(pixels(small), pixels(smallRef)) << "downsample4x4 round " << round;
  }
}

// A turned view of a tiled image whose uniform tiles have few colours reads
// each tile through one address, with a block of its colour for a uniform
// tile; with many colours it reads the records. Both give the plane's pixels.
TEST(ResampleFromTiles, ATurnedViewOfFewOrManyFlatColoursMatchesThePlane) {
  std::mt19937 rng(92);
  for (const uint32_t colours : {1u, 2u, 16u, 17u, 400u}) {
    CBlockVMTC tiles(620, 650);  // 20 x 21 tiles, the last row cut
    ASSERT_TRUE(tiles.isValid());
    testing::fillSparse(tiles, rng);
    for (int32_t i = 0; i < tiles.tileCount(); ++i) {
      STileRec& t = tiles.tileRef(i);
      if (!t.committed()) t.uniform = 0xFF000000u | (uint32_t(i) % colours) * 0x010203u;
    }
    TMTC plane(tiles.width(), tiles.height());
    ASSERT_TRUE(tiles.copyToPlane(plane, 0, 0, false, 255));
    TMTC fromTiles(200, 150), fromPlane(200, 150);
    for (const float angle : {0.5f, -2.0f}) {
      ASSERT_TRUE(rotateScaleInto(tiles, fromTiles, TPoint{300, 330}, 3.2f, angle, TRect{0, 0, 200, 150}));
      ASSERT_TRUE(rotateScaleInto(plane, fromPlane, TPoint{300, 330}, 3.2f, angle, TRect{0, 0, 200, 150}));
      ASSERT_EQ(pixels(fromTiles), pixels(fromPlane)) << colours << " colours at " << angle;
    }
  }
}

// A turned view of a tiled image wider and taller than the blocks its walk
// takes (rows whose samples start and end in different blocks, a last strip
// and block cut short, rows wholly outside), mirrored into a smaller plane:
// the plain reference's pixels at one thread and several, with uniform
// tiles of many colours (read through the records) and of three (read
// through each tile's address).
TEST(ResampleFromTiles, ATurnedViewInBlocksMatchesTheReferenceAtEveryThreadCount) {
  std::mt19937 rng(1214);
  struct Case {
    float scale, angle;
    TPoint centre;
    TRect rect;
  };
  const Case cases[] = {{3.0f, -0.5236f, {350, 265}, {0, 0, 333, 203}},
                        {1.7f, 2.4f, {-40, 500}, {-9, 5, 320, 200}},
                        {0.6f, 0.9f, {350, 265}, {7, 3, 301, 197}},
                        {5.0f, -1.3f, {690, 20}, {0, 0, 333, 203}}};
  for (const uint32_t colours : {0u, 3u}) {
    CBlockVMTC tiles(700, 530);
    ASSERT_TRUE(tiles.isValid());
    testing::fillSparse(tiles, rng);
    for (int32_t i = 0; colours != 0 && i < tiles.tileCount(); ++i) {
      STileRec& t = tiles.tileRef(i);
      if (!t.committed()) t.uniform = 0x80402010u * (uint32_t(i) % colours + 1);
    }
    TMTC plane(tiles.width(), tiles.height());
    ASSERT_TRUE(tiles.copyToPlane(plane, 0, 0, false, 255));
    for (const Case& c : cases) {
      TMTC ref(333, 203);
      fillRandom(ref, rng);
      TMTC start(333, 203);
      ASSERT_TRUE(start.copyPixelsFrom(ref));
      ASSERT_TRUE(reference::rotateScaleInto(plane, ref, c.centre, c.scale, c.angle, c.rect));
      for (const int workers : {1, 3}) {
        TMTC fast(333, 203);
        ASSERT_TRUE(fast.copyPixelsFrom(start));
        TMTC mirror(320, 190);
        fillWith(mirror, [](int32_t, int32_t) { return 0x0BADF00Du; });
        const int old = setParallelWorkers(workers);
        const bool ok = rotateScaleInto(tiles, fast, c.centre, c.scale, c.angle, c.rect, &mirror);
        setParallelWorkers(old);
        ASSERT_TRUE(ok);
        ASSERT_EQ(pixels(fast), pixels(ref))
            << colours << " colours, scale " << c.scale << " angle " << c.angle << " workers " << workers;
        const TRect copied{std::max(c.rect.Left, 0), std::max(c.rect.Top, 0), std::min(c.rect.Right, 320),
                           std::min(c.rect.Bottom, 190)};
        for (int32_t y = 0; y < mirror.Height; ++y)
          for (int32_t x = 0; x < mirror.Width; ++x) {
            const bool inside = x >= copied.Left && x < copied.Right && y >= copied.Top && y < copied.Bottom;
            ASSERT_EQ(*mirror.pixelAt(x, y), inside ? *ref.pixelAt(x, y) : 0x0BADF00Du) << x << ", " << y;
          }
      }
    }
  }
}

// A turned view of a tiled image read through each tile's address (uniform
// tiles of three colours), its block's addresses found many lanes at a time
// or one by one: the plain walk's pixels over a plane of the same picture
// (not a whole number of tiles either way) at small, 45-degree, near-right
// and negative turns, zooms from 1/8 to 2, centres inside and near every
// edge.
TEST(ResampleFromTiles, ATurnedViewMatchesThePlainWalkAtEveryZoomAndTurn) {
  std::mt19937 rng(915);
  CBlockVMTC tiles(701, 530);
  ASSERT_TRUE(tiles.isValid());
  testing::fillSparse(tiles, rng);
  for (int32_t i = 0; i < tiles.tileCount(); ++i) {
    STileRec& t = tiles.tileRef(i);
    if (!t.committed()) t.uniform = 0xFF102030u * (uint32_t(i) % 3 + 1);
  }
  TMTC plane(tiles.width(), tiles.height());
  ASSERT_TRUE(tiles.copyToPlane(plane, 0, 0, false, 255));
  const float angles[] = {0.02f, 0.7854f, 1.5607f, -0.5236f, -2.4f, 3.1f};
  const float scales[] = {8.0f, 3.0f, 2.0f, 1.0f, 0.5f};
  const TPoint centres[] = {{350, 265}, {0, 0}, {700, 529}, {-40, 300}, {690, 20}};
  TMTC start(257, 190), ref(257, 190), fast(257, 190);
  int round = 0;
  for (const float angle : angles)
    for (const float scale : scales) {
      const TPoint centre = centres[size_t(round++) % std::size(centres)];
      const TRect rect{3, 0, 257, 187};
      fillRandom(start, rng);
      ASSERT_TRUE(ref.copyPixelsFrom(start));
      ASSERT_TRUE(reference::rotateScaleInto(plane, ref, centre, scale, angle, rect));
      for (const bool lanes : {true, false}) {
        ASSERT_TRUE(fast.copyPixelsFrom(start));
        const bool before = setTileSampleLanes(lanes);
        const bool ok = rotateScaleInto(tiles, fast, centre, scale, angle, rect);
        setTileSampleLanes(before);
        ASSERT_TRUE(ok);
        ASSERT_EQ(pixels(fast), pixels(ref))
            << "scale " << scale << " angle " << angle << " centre " << centre.X << ", " << centre.Y
            << (lanes ? " in lanes" : " one by one");
      }
    }
}

// Only an upright view at a whole step whose positions all fit 16.16 reads
// a grid of samples; the grid's phase and centre follow the view's centre
// below zero as above it.
TEST(WholeStepSampling, IsFoundOnlyWhereEverySampleLiesOnTheGrid) {
  struct Case {
    float scale, angle;
    TPoint centre;
    TRect rect;
    bool grid;
    int32_t k;
    TPoint phase, centreThere;
  };
  const TRect all{0, 0, 200, 100};
  const Case cases[] = {
      {8.0f, 0.0f, {100, 50}, all, true, 8, {4, 2}, {12, 6}},
      {4.0f, 0.0f, {-3, -9}, all, true, 4, {1, 3}, {-1, -3}},
      {2.0f, 0.0f, {7, 0}, all, true, 2, {1, 0}, {3, 0}},
      {1.0f, 0.0f, {7, 0}, all, false, 0, {}, {}},            // no reduction
      {2.5f, 0.0f, {7, 0}, all, false, 0, {}, {}},            // not a whole step
      {-8.0f, 0.0f, {7, 0}, all, false, 0, {}, {}},           // mirrored
      {8.0f, 0.3f, {7, 0}, all, false, 0, {}, {}},            // turned
      {8.0f, 0.0f, {33000, 0}, all, true, 8, {0, 0}, {4125, 0}},  // rows start inside 16.16
      {8.0f, 0.0f, {33000, 0}, {180, 0, 20, 100}, false, 0, {}, {}},  // start past it on the right
      {8.0f, 0.0f, {0, -32500}, all, false, 0, {}, {}},              // and above
  };
  for (const Case& c : cases) {
    TMTC dst(200, 100);
    SWholeStepSampling g;
    ASSERT_EQ(wholeStepSampling(dst, c.centre, c.scale, c.angle, c.rect, g), c.grid) << c.scale << " " << c.centre.X;
    if (!c.grid) continue;
    EXPECT_EQ(g.k, c.k);
    EXPECT_EQ(g.phase, c.phase);
    EXPECT_EQ(g.centre, c.centreThere);
  }
}

}  // namespace resample_tiles_test
}  // namespace pg
