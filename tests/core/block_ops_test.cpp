#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "block_test_util.h"
#include "core/blend_arith.h"
#include "core/block_image.h"
#include "core/block_stretch.h"
#include "core/plane_ops.h"
#include "core/ring_buffers.h"
#include "core/stop_check.h"

namespace pg {
namespace {

using testing::Pixels;

bool same(const Pixels& a, const Pixels& b) { return a.w == b.w && a.h == b.h && a.p == b.p; }

// ---- copies --------------------------------------------------------------------------

TEST(BlockCopies, ToPlaneCopiesOrMixesEveryPixelOfTheClippedRectangle) {
  std::mt19937 rng(11);
  CBlockVMTC img(100, 70);
  testing::fillSparse(img, rng);
  const Pixels src = testing::toPixels(img);
  struct Case {
    TPoint point;
    SRectXYWH rect;
    bool skipTransparent;
    uint32_t opacity;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0, 100, 70}, false, 255},  {{-9, 5}, {3, 2, 90, 90}, false, 255},
      {{4, 4}, {0, 0, 100, 70}, true, 255},   {{0, 0}, {10, 10, 50, 40}, false, 128},
      {{20, -3}, {0, 0, 100, 70}, true, 77},  {{0, 0}, {0, 0, 100, 70}, false, 0},
  };
  for (const Case& c : cases) {
    TTC plane(true, 80, 60);  // bottom-up rows
    testing::fillPlane(plane, rng);
    Pixels want = testing::toPixels(plane);
    TPoint pt = c.point;
    SRectXYWH r = c.rect;
    if (clipCopyRect(plane.size(), img.size(), pt, r))
      for (int32_t y = 0; y < r.Height; ++y)
        for (int32_t x = 0; x < r.Width; ++x) {
          const uint32_t s = src.at(r.X + x, r.Y + y);
          const STileRec& t = *img.tileAt(r.X + x, r.Y + y);
          if (c.skipTransparent && !t.committed() && (s >> 24) == 0) continue;
          uint32_t& d = want.at(pt.X + x, pt.Y + y);
          if (c.opacity == 255)
            d = s;
          else
            lerpPixelRgb(&d, s, c.opacity);
        }
    EXPECT_TRUE(img.copyToPlaneRect(plane, c.point, c.skipTransparent, c.opacity, c.rect));
    EXPECT_TRUE(same(testing::toPixels(plane), want)) << c.point.X << "," << c.opacity;
  }
}

// Any byte range of the rows, as a recording takes them piece by piece:
// the bytes a plane of the image's rows holds there. Widths off the tile
// edge, ranges starting and ending inside a pixel, inside a tile row and
// across row ends.
TEST(BlockCopies, RowBytesAreThoseOfThePlaneForAnyRange) {
  std::mt19937 rng(13);
  for (const auto& [w, h] : {std::pair{100, 70}, std::pair{32, 33}, std::pair{1, 5}, std::pair{65, 1}}) {
    CBlockVMTC img(w, h);
    testing::fillSparse(img, rng);
    TMTC plane(w, h);
    ASSERT_TRUE(img.copyToPlaneRect(plane, TPoint{0, 0}, false, 255, SRectXYWH{0, 0, w, h}));
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint8_t*>(plane.rowAddress(y));
      rows.insert(rows.end(), row, row + size_t(w) * 4);
    }
    const uint64_t total = rows.size();
    struct Range {
      uint64_t at, count;
    };
    std::vector<Range> ranges = {{0, total}, {1, total - 2}, {127, 3}, {uint64_t(w) * 4 - 1, 2}, {total - 1, 1}};
    for (int i = 0; i < 40; ++i) {
      const uint64_t at = rng() % total;
      ranges.push_back({at, 1 + rng() % (total - at)});
    }
    for (const Range& r : ranges) {
      if (r.at + r.count > total) continue;  // a row's end past the picture's last row
      std::vector<uint8_t> got(size_t(r.count), 0xA5);
      img.copyRowBytes(r.at, uint32_t(r.count), got.data());
      ASSERT_TRUE(std::equal(got.begin(), got.end(), rows.begin() + ptrdiff_t(r.at)))
          << w << "x" << h << " at " << r.at << " count " << r.count;
    }
  }
}

TEST(BlockCopies, FromPlaneCommitsWhatItTouchesAndLeavesTheImageOnFailure) {
  std::mt19937 rng(12);
  TMTC plane(50, 40);
  testing::fillPlane(plane, rng);
  CBlockVMTC img(100, 70);
  ASSERT_TRUE(img.copyFromPlaneRect(plane, TPoint{30, 20}, 255, SRectXYWH{5, 5, 40, 30}));
  EXPECT_EQ(img.committedTiles(), 6);  // columns 0..2 x rows 0..1 of x 30..69, y 20..49
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(img.getPixel(30 + x, 20 + y), plane.getPixel(5 + x, 5 + y));
  EXPECT_EQ(img.getPixel(29, 20), 0x00FFFFFFu);
  // A lower opacity mixes the colour bytes and keeps the image's alpha.
  CBlockVMTC half(50, 40);
  half.fill(0x40000000u);
  ASSERT_TRUE(half.copyFromPlane(plane, 0, 0, 100));
  uint32_t want = 0x40000000u;
  lerpPixelRgb(&want, plane.getPixel(7, 9), 100);
  EXPECT_EQ(half.getPixel(7, 9), want);

  CBlockVMTC fresh(100, 70);
  EXPECT_TRUE(fresh.setPixel(31, 21, 0xFF010203u));
  const Pixels before = testing::toPixels(fresh);
  {
    CTilePoolFailScope fail(2);
    EXPECT_FALSE(fresh.copyFromPlaneRect(plane, TPoint{30, 20}, 255, SRectXYWH{5, 5, 40, 30}));
  }
  EXPECT_TRUE(fresh.commitFailed());
  EXPECT_TRUE(same(testing::toPixels(fresh), before));
}

TEST(BlockCopies, AssignRectCopiesAndKeepsUniformTilesUniform) {
  std::mt19937 rng(13);
  CBlockVMTC src(128, 96);
  testing::fillSparse(src, rng);
  const Pixels s = testing::toPixels(src);
  // Off the tile grid and on it (the source rectangle and the point moved
  // by whole tiles), onto a fresh image and onto one of mixed tiles.
  struct Case {
    TPoint point;
    SRectXYWH rect;
  };
  const Case cases[] = {{{7, -3}, {10, 0, 128, 96}}, {{0, 5}, {0, 0, 128, 96}},   {{-32, 0}, {0, 0, 128, 96}},
                        {{32, 64}, {0, 0, 128, 96}}, {{0, 0}, {5, 3, 100, 90}},   {{-9, 32}, {23, 0, 60, 40}}};
  for (const Case& c : cases) {
    for (const bool mixed : {false, true}) {
      SCOPED_TRACE(std::to_string(c.point.X) + "," + std::to_string(c.point.Y) + (mixed ? " onto mixed" : ""));
      CBlockVMTC dst(100, 100);
      if (mixed) testing::fillSparse(dst, rng);
      Pixels want = testing::toPixels(dst);
      TPoint pt = c.point;
      SRectXYWH r = c.rect;
      ASSERT_TRUE(dst.assignRect(src, pt, r));
      ASSERT_TRUE(clipCopyRect(dst.size(), src.size(), pt, r));
      for (int32_t y = 0; y < r.Height; ++y)
        for (int32_t x = 0; x < r.Width; ++x) want.at(pt.X + x, pt.Y + y) = s.at(r.X + x, r.Y + y);
      EXPECT_TRUE(same(testing::toPixels(dst), want));
      // Whole tiles moved by whole tiles onto a fresh image: a tile is
      // committed only where the source's is.
      if (!mixed && ((c.point.X | c.point.Y | c.rect.X | c.rect.Y) & 31) == 0 && c.rect.Width == 128) {
        int64_t committed = 0;
        for (int32_t i = 0; i < src.tileCount(); ++i) {
          const STileRec& t = src.tileRef(i);
          const int32_t x = src.tileX(t) - r.X + pt.X, y = src.tileY(t) - r.Y + pt.Y;
          if (t.committed() && x >= 0 && y >= 0 && x < dst.width() && y < dst.height() && src.tileX(t) >= r.X &&
              src.tileY(t) >= r.Y && src.tileX(t) < r.X + r.Width && src.tileY(t) < r.Y + r.Height)
            ++committed;
        }
        EXPECT_EQ(dst.committedTiles(), committed);
      }
    }
  }

  CBlockVMTC flat(100, 70), copy(100, 70);
  flat.fill(0x12345678u);
  ASSERT_TRUE(copy.assignFrom(flat));
  EXPECT_EQ(copy.committedBytes(), 0u);  // whole uniform tiles, edge tiles included
  EXPECT_EQ(copy.getPixel(99, 69), 0x12345678u);

  // Moved off the tile grid, a flat image's pieces land across tiles: a
  // tile they cover whole, or one of their colour already, stays uniform;
  // only the tiles at the copy's edge of another colour take memory.
  for (const uint32_t under : {0x12345678u, 0xFF000000u}) {
    CBlockVMTC moved(150, 120);
    moved.fill(under);
    Pixels expect = testing::toPixels(moved);
    const TPoint at{13, 7};
    ASSERT_TRUE(moved.assignRect(flat, at, SRectXYWH{0, 0, 100, 70}));
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 100; ++x) expect.at(at.X + x, at.Y + y) = 0x12345678u;
    EXPECT_TRUE(same(testing::toPixels(moved), expect));
    // The copy meets 4 x 3 tiles; the two in its middle it covers whole.
    EXPECT_EQ(moved.committedTiles(), under == 0x12345678u ? 0 : 10);
  }
}

// ---- fills ---------------------------------------------------------------------------

TEST(BlockFills, UniformTilesCoveredWholeOnlyChangeTheirColour) {
  CBlockVMTC img(100, 70);
  ASSERT_TRUE(img.xorAll(0x00FFFFFF));
  EXPECT_EQ(img.committedBytes(), 0u);
  EXPECT_EQ(img.getPixel(99, 69), 0u);
  ASSERT_TRUE(img.fillRGBAll(0x00ABCDEF));
  ASSERT_TRUE(img.fillAlphaAll(0x80));
  EXPECT_EQ(img.committedBytes(), 0u);
  EXPECT_EQ(img.getPixel(50, 50), 0x80ABCDEFu);
  ASSERT_TRUE(img.fillModeNeutralAll(5));  // overlay: 0x7F7F7F, alpha kept
  EXPECT_EQ(img.getPixel(0, 0), 0x807F7F7Fu);
  EXPECT_FALSE(img.fillModeNeutralAll(22));
  EXPECT_EQ(img.committedBytes(), 0u);

  // Part of a tile commits it; the rest of the tile keeps its colour.
  ASSERT_TRUE(img.fillMaskedRect(SRectXYWH{3, 3, 2, 2}, 0x0000FF00u, 0x00001100u));
  EXPECT_EQ(img.committedTiles(), 1);
  EXPECT_EQ(img.getPixel(3, 3), 0x807F117Fu);
  EXPECT_EQ(img.getPixel(5, 5), 0x807F7F7Fu);
  ASSERT_TRUE(img.xorRect(SRectXYWH{0, 0, 32, 32}, 0xFF000000u));  // a committed tile stays committed
  EXPECT_EQ(img.getPixel(5, 5), 0x7F7F7F7Fu);
  EXPECT_EQ(img.committedTiles(), 1);
  EXPECT_FALSE(img.xorRect(SRectXYWH{200, 0, 5, 5}, 1));
}

// ---- transforms ------------------------------------------------------------------------

// Rectangles inside the image and cut by its edge, and rectangles taller
// than the bands a turn goes through, of heights around their multiples
// (odd and even, a middle left over or not), give the reference's pixels.
TEST(BlockTransforms, MirrorFlipAndHalfTurnOfARectangle) {
  std::mt19937 rng(14);
  struct Group {
    SSize image;
    std::vector<SRectXYWH> rects;
  };
  const Group groups[] = {
      {{100, 70}, {{0, 0, 100, 70}, {13, 7, 50, 33}, {-5, 60, 40, 40}}},
      {{90, 300},
       {{0, 0, 90, 300}, {5, 3, 61, 63}, {0, 10, 90, 64}, {7, 1, 33, 65}, {0, 0, 90, 128}, {2, 20, 80, 129},
        {0, 40, 90, 130}, {11, 44, 17, 255}, {0, 299, 90, 1}, {0, 0, 1, 2}}},
  };
  for (const Group& g : groups) {
    for (const SRectXYWH& rect : g.rects) {
      for (int kind = 0; kind < 3; ++kind) {
        CBlockVMTC img(g.image.W, g.image.H);
        testing::fillSparse(img, rng);
        const Pixels before = testing::toPixels(img);
        Pixels want = before;
        SRectXYWH r = rect;
        ASSERT_TRUE(clipXYWHToSize(r, img.size()));
        for (int32_t y = 0; y < r.Height; ++y)
          for (int32_t x = 0; x < r.Width; ++x) {
            const int32_t sx = kind == 1 ? x : r.Width - 1 - x;
            const int32_t sy = kind == 0 ? y : r.Height - 1 - y;
            want.at(r.X + x, r.Y + y) = before.at(r.X + sx, r.Y + sy);
          }
        const bool ok = kind == 0 ? img.mirrorRectH(rect) : kind == 1 ? img.flipRectV(rect) : img.rotateRect180(rect);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(same(testing::toPixels(img), want))
            << "kind " << kind << " rect " << rect.X << "," << rect.Y << " " << rect.Width << "x" << rect.Height;
      }
    }
  }
  // The result is compacted: a flat image stays without memory.
  CBlockVMTC flat(100, 70);
  flat.fill(0x11111111u);
  EXPECT_TRUE(flat.setPixel(1, 1, 0x11111111u));
  ASSERT_TRUE(flat.mirrorRectH(SRectXYWH{0, 0, 100, 70}));
  EXPECT_EQ(flat.committedBytes(), 0u);
}

TEST(BlockTransforms, QuarterTurnsIntoAPlaneAndIntoAnotherImage) {
  std::mt19937 rng(15);
  CBlockVMTC img(70, 40);
  testing::fillSparse(img, rng);
  for (bool clockwise : {true, false}) {
    TMTC plane(40, 70);
    ASSERT_TRUE(img.rotateToPlane(plane, clockwise));
    for (int32_t Y = 0; Y < 70; ++Y)
      for (int32_t X = 0; X < 40; ++X)
        ASSERT_EQ(plane.getPixel(X, Y), clockwise ? img.getPixel(Y, 40 - 1 - X) : img.getPixel(70 - 1 - Y, X));
  }
  // Into another image at a point, clipped on every side in both directions.
  const TPoint points[] = {{0, 0}, {-13, 9}, {25, -30}, {10, 10}};
  for (bool clockwise : {true, false}) {
    for (TPoint pt : points) {
      CBlockVMTC dst(50, 60);
      dst.fill(0xDEADBEEFu);
      TMTC turned(40, 70);
      EXPECT_TRUE(img.rotateToPlane(turned, clockwise));
      ASSERT_TRUE(img.rotateToBlock(dst, pt, clockwise));
      for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 50; ++x) {
          const int32_t X = x - pt.X, Y = y - pt.Y;
          const bool inside = X >= 0 && Y >= 0 && X < 40 && Y < 70;
          ASSERT_EQ(dst.getPixel(x, y), inside ? turned.getPixel(X, Y) : 0xDEADBEEFu)
              << clockwise << " " << pt.X << "," << pt.Y << " at " << x << "," << y;
        }
    }
  }
  // Tiles turned from uniform ones of one colour stay without memory where
  // they are whole; every pixel is still the plain turn's.
  CBlockVMTC patches(200, 130);
  for (int32_t i = 0; i < patches.tileCount(); ++i) {
    STileRec& t = patches.tileRef(i);
    t.uniform = (i / 3) % 2 == 0 ? 0xFF102030u : 0x80405060u;
    if (i % 7 == 0) {
      EXPECT_TRUE(patches.setPixel(patches.tileX(t) + 3, patches.tileY(t) + 1, 0xFFFFFFFFu));
    }
  }
  for (bool clockwise : {true, false}) {
    TMTC turned(130, 200);
    EXPECT_TRUE(patches.rotateToPlane(turned, clockwise));
    for (TPoint pt : {TPoint{0, 0}, TPoint{-13, 9}, TPoint{32, -64}}) {
      CBlockVMTC dst(140, 210);
      ASSERT_TRUE(patches.rotateToBlock(dst, pt, clockwise));
      for (int32_t y = 0; y < 210; ++y)
        for (int32_t x = 0; x < 140; ++x) {
          const int32_t X = x - pt.X, Y = y - pt.Y;
          const bool inside = X >= 0 && Y >= 0 && X < 130 && Y < 200;
          ASSERT_EQ(dst.getPixel(x, y), inside ? turned.getPixel(X, Y) : dst.background())
              << clockwise << " " << pt.X << "," << pt.Y << " at " << x << "," << y;
        }
    }
  }
  CBlockVMTC wide(6000, 40), tall(40, 6000);
  wide.fill(0xFF00FF00u);
  ASSERT_TRUE(wide.rotateToBlock(tall, TPoint{0, 0}, true));
  EXPECT_EQ(tall.committedTiles(), 0);
  EXPECT_EQ(tall.getPixel(39, 5999), 0xFF00FF00u);

  CBlockVMTC far(50, 60);
  EXPECT_FALSE(img.rotateToBlock(far, TPoint{50, 0}, true));
  EXPECT_FALSE(img.rotateToBlock(far, TPoint{-40, 0}, false));
  EXPECT_EQ(far.committedBytes(), 0u);
}

// A reflection built beside the image gives the in-place turn's pixels
// (and an inversion's), on sizes off the tile grid; a tile reflected from
// uniform tiles of one colour keeps no memory; a stop asked between its
// spans of rows ends it.
TEST(BlockTransforms, ReflectionsBesideMatchTheTurnsInPlace) {
  struct SCase {
    const char* name;
    CBlockVMTC::SReflection how;
    bool (*inPlace)(CBlockVMTC&);
  };
  const SCase cases[] = {
      {"mirror", {true, false, 0}, [](CBlockVMTC& i) { return i.mirrorRectH(SRectXYWH{0, 0, i.width(), i.height()}); }},
      {"flip", {false, true, 0}, [](CBlockVMTC& i) { return i.flipRectV(SRectXYWH{0, 0, i.width(), i.height()}); }},
      {"half turn", {true, true, 0},
       [](CBlockVMTC& i) { return i.rotateRect180(SRectXYWH{0, 0, i.width(), i.height()}); }},
      {"invert", {false, false, 0x00FFFFFFu},
       [](CBlockVMTC& i) { return i.xorRect(SRectXYWH{0, 0, i.width(), i.height()}, 0x00FFFFFFu); }},
  };
  std::mt19937 rng(77);
  for (const SCase& c : cases) {
    for (const SSize size : {SSize{70, 45}, SSize{64, 96}, SSize{1, 33}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size.W) + "x" + std::to_string(size.H));
      CBlockVMTC img(size.W, size.H);
      testing::fillSparse(img, rng);
      img.tileRef(img.tileCount() - 1).uniform = 0xFF102030u;  // a uniform tile of its own colour
      if (img.tileRef(img.tileCount() - 1).committed()) img.decommitTile(img.tileRef(img.tileCount() - 1));
      CBlockVMTC beside(size.W, size.H);
      ASSERT_TRUE(img.reflectToBlock(beside, c.how));
      CBlockVMTC turned(size.W, size.H);
      ASSERT_TRUE(turned.assignFrom(img));
      ASSERT_TRUE(c.inPlace(turned));
      EXPECT_TRUE(same(testing::toPixels(beside), testing::toPixels(turned)));
    }
  }
  // An image of one uniform colour reflects without memory.
  CBlockVMTC flat(100, 70), flatBeside(100, 70);
  flat.fill(0xFF336699u);
  ASSERT_TRUE(flat.reflectToBlock(flatBeside, CBlockVMTC::SReflection{true, true, 0x00FFFFFFu}));
  EXPECT_EQ(flatBeside.committedTiles(), 0);
  EXPECT_EQ(flatBeside.getPixel(99, 69), 0xFFCC9966u);
  // Asked between spans of kStopAskRowSpan rows: a yes ends it, stopped.
  CBlockVMTC tall(40, int32_t(3 * kStopAskRowSpan)), tallBeside(40, int32_t(3 * kStopAskRowSpan));
  int asked = 0;
  bool stopped = false;
  {
    const CStopCheck check([&] { return ++asked == 2; });
    EXPECT_FALSE(tall.reflectToBlock(tallBeside, CBlockVMTC::SReflection{false, true, 0}, &stopped));
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(asked, 2);
  // An image of another size is refused.
  CBlockVMTC other(100, 71);
  EXPECT_FALSE(flat.reflectToBlock(other, CBlockVMTC::SReflection{}));
}

TEST(BlockTransforms, StretchFromAveragesSixteenSamples) {
  CBlockVMTC src(4, 1), dst(2, 1);
  EXPECT_TRUE(src.setPixel(0, 0, 0x10203040u));
  EXPECT_TRUE(src.setPixel(1, 0, 0x11213141u));
  EXPECT_TRUE(src.setPixel(2, 0, 0x80808080u));
  EXPECT_TRUE(src.setPixel(3, 0, 0x01010101u));
  ASSERT_TRUE(dst.stretchFrom(src));
  // Samples 0, 0, 1, 1 and 2, 2, 3, 3: the truncated means per byte.
  EXPECT_EQ(dst.getPixel(0, 0), 0x10203040u);
  EXPECT_EQ(dst.getPixel(1, 0), 0x40404040u);
  CBlockVMTC flatSrc(300, 200), flatDst(77, 131);
  flatSrc.fill(0xFF336699u);
  ASSERT_TRUE(flatDst.stretchFrom(flatSrc));
  EXPECT_EQ(flatDst.getPixel(76, 130), 0xFF336699u);
  // Compacted: the 2 x 4 inner tiles are uniform again; the 7 edge tiles keep
  // the old colour beyond the image edge and stay committed.
  EXPECT_EQ(flatDst.committedTiles(), 7);
}

// A source of blocks: runs of tiles share one uniform colour (so that
// samples fall on several uniform tiles of one colour), some runs hold
// painted tiles, some differ by a tile.
void fillBlocky(CBlockVMTC& img, std::mt19937& rng) {
  std::vector<uint32_t> colours(64);
  for (uint32_t& c : colours) c = testing::randomPixel(rng);
  for (int32_t i = 0; i < img.tileCount(); ++i) {
    STileRec& t = img.tileRef(i);
    const int32_t column = i % img.columns(), row = i / img.columns();
    t.uniform = colours[size_t((column / 3 + row / 2 * 7) % 64)];
    if (rng() % 9 == 0) {
      ASSERT_TRUE(img.commitTile(t));
      for (int j = 0; j < 1024; ++j)
        if (rng() % 40 == 0) img.tilePixels(t)[j] = testing::randomPixel(rng);
    } else if (rng() % 13 == 0) {
      t.uniform = testing::randomPixel(rng);
    }
  }
}

// The resampling that skips flat tiles, works out its samples once and
// compacts as it goes gives the plain form's pixels and leaves the same
// tiles committed, scaled up, down and unevenly, from painted, blocky and
// flat sources; scaled into the top left of a larger image, the pixels
// beyond stay as they were.
TEST(BlockTransforms, StretchFromGivesThePlainFormsPixelsAndTiles) {
  struct SCase {
    const char* name;
    SSize from, to;
    int kind;  // 0 painted, 1 blocky, 2 flat
  };
  const SCase cases[] = {
      {"up, blocky", {70, 50}, {333, 201}, 1},   {"down, blocky", {400, 260}, {97, 64}, 1},
      {"uneven, blocky", {300, 90}, {64, 350}, 1}, {"up, painted", {60, 45}, {150, 140}, 0},
      {"down, painted", {200, 170}, {71, 33}, 0}, {"up, flat", {90, 61}, {320, 256}, 2},
      {"one pixel", {1, 1}, {70, 40}, 1},         {"to one pixel", {130, 70}, {1, 1}, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(41);
    CBlockVMTC src(c.from.W, c.from.H);
    if (c.kind == 0) testing::fillSparse(src, rng);
    if (c.kind == 1) fillBlocky(src, rng);
    if (c.kind == 2) src.fill(0x80336699u);
    CBlockVMTC plain(c.to.W, c.to.H), fast(c.to.W, c.to.H);
    ASSERT_TRUE(stretchFromReference(plain, src));
    ASSERT_TRUE(fast.stretchFrom(src));
    EXPECT_TRUE(same(testing::toPixels(fast), testing::toPixels(plain)));
    EXPECT_EQ(fast.committedTiles(), plain.committedTiles());
    // Into the top left of a painted image two tiles and a bit larger.
    CBlockVMTC larger(c.to.W + 70, c.to.H + 45);
    testing::fillSparse(larger, rng);
    Pixels want = testing::toPixels(larger);
    const Pixels scaled = testing::toPixels(plain);
    for (int32_t y = 0; y < c.to.H; ++y)
      for (int32_t x = 0; x < c.to.W; ++x) want.at(x, y) = scaled.at(x, y);
    ASSERT_TRUE(stretchIntoExtent(larger, src, c.to));
    EXPECT_TRUE(same(testing::toPixels(larger), want));
  }
  // A flat layer of the largest size scaled commits only the tiles at the
  // right and bottom edges (their pixels beyond the image keep the old
  // colour, as the plain form leaves them).
  CBlockVMTC flat(10000, 10000), scaled(9999, 7001);
  flat.fill(0xFF204060u);
  ASSERT_TRUE(scaled.stretchFrom(flat));
  EXPECT_EQ(scaled.committedTiles(), scaled.columns() + scaled.rows() - 1);
  EXPECT_EQ(scaled.getPixel(9998, 7000), 0xFF204060u);
}

TEST(BlockTransforms, StretchToPlaneAveragesABox) {
  CBlockVMTC img(4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_TRUE(img.setPixel(x, y, static_cast<uint32_t>(x * 10 + y)));
  TMTC plane(2, 2);
  ASSERT_TRUE(img.stretchToPlane(plane, SRectXYWH{0, 0, 2, 2}, 4, 4));
  // Boxes of 3 x 3 from (0, 0) and (2, 2); reads past the edge are clamped.
  EXPECT_EQ(plane.getPixel(0, 0), 11u);                    // x 0,10,20 / y 0,1,2
  EXPECT_EQ(plane.getPixel(1, 1), 29u);  // x 20,30,30 / y 2,3,3: 264 / 9
  EXPECT_FALSE(img.stretchToPlane(plane, SRectXYWH{0, 0, 0, 2}, 4, 4));
}

TEST(BlockTransforms, FailuresLeaveTheImageAsItWas) {
  std::mt19937 rng(16);
  CBlockVMTC img(100, 70);
  testing::fillSparse(img, rng);
  img.tileRef(0).uniform = 0xFF000000u;  // at least one uniform tile to commit
  if (img.tileRef(0).committed()) img.decommitTile(img.tileRef(0));
  const Pixels before = testing::toPixels(img);
  CBlockVMTC small(30, 30);
  // Painted: no tile of the stretch takes a uniform colour without memory.
  EXPECT_TRUE(small.setPixel(3, 3, 0xFF102030u));
  {
    CTilePoolFailScope fail(0);
    EXPECT_FALSE(img.mirrorRectH(SRectXYWH{0, 0, 100, 70}));
    EXPECT_FALSE(img.stretchFrom(small));
    EXPECT_FALSE(small.rotateToBlock(img, TPoint{0, 0}, true));
  }
  EXPECT_TRUE(same(testing::toPixels(img), before));
}

// ---- alpha and byte grids -------------------------------------------------------------------

TEST(BlockAlphaGrids, AlphaGoesOutToAGridAndBack) {
  CBlockVMTC img(100, 70);
  img.fill(0x80112233u);
  EXPECT_TRUE(img.setPixel(40, 40, 0x05445566u));
  SByteGrid grid;
  ASSERT_TRUE(img.alphaToGrid(grid, SRectXYWH{30, 30, 100, 100}));  // clipped to 70 x 40
  EXPECT_EQ(grid.W, 70);
  EXPECT_EQ(grid.H, 40);
  EXPECT_EQ(*byteGridRow(grid, 10, 10), 0x05);
  EXPECT_EQ(*byteGridRow(grid, 0, 0), 0x80);
  EXPECT_FALSE(img.alphaToGrid(grid, SRectXYWH{100, 0, 5, 5}));

  SByteGrid ones;
  ASSERT_TRUE(byteGridSetSize(ones, 40, 40));
  std::fill(ones.Data.get(), ones.Data.get() + 1600, uint8_t{0xFF});
  ASSERT_TRUE(img.alphaFromGrid(ones, TPoint{-8, 20}));  // clipped at the left
  EXPECT_EQ(img.getPixel(31, 59), 0xFF112233u);
  EXPECT_EQ(img.getPixel(32, 59), 0x80112233u);
  EXPECT_EQ(img.getPixel(31, 19), 0x80112233u);
  EXPECT_EQ(img.getPixel(40, 40), 0x05445566u);
  EXPECT_EQ(img.committedTiles(), 3);  // (0, 0) and (0, 1) now mixed, (1, 1) painted

  SByteGrid whole;
  ASSERT_TRUE(byteGridSetSize(whole, 100, 70));
  *byteGridRow(whole, 40, 40) = 0x77;
  ASSERT_TRUE(img.swapAlphaWithGrid(whole));
  EXPECT_EQ(img.getPixel(40, 40), 0x77445566u);
  EXPECT_EQ(img.getPixel(0, 0), 0x00112233u);
  EXPECT_EQ(*byteGridRow(whole, 40, 40), 0x05);
  EXPECT_EQ(*byteGridRow(whole, 0, 0), 0x80);
  EXPECT_EQ(*byteGridRow(whole, 5, 25), 0xFF);
  SByteGrid wrong;
  ASSERT_TRUE(byteGridSetSize(wrong, 99, 70));
  EXPECT_FALSE(img.swapAlphaWithGrid(wrong));
  SByteGrid empty;
  EXPECT_FALSE(img.alphaFromGrid(empty, TPoint{0, 0}));
}

}  // namespace
}  // namespace pg
