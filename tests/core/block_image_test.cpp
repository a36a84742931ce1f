/*
 * Exercises the tiled pixel images CBlockVMTC, whose 32 by 32 tiles of four-byte pixels take 4096
 * bytes each, and CBlockVCH, whose 64 by 64 byte tiles take the same. Every tile record starts
 * uniform, holding one colour, and takes a block from tilePool only when its memory is asked for;
 * compact hands blocks back for tiles whose pixels all agree. The tests cover geometry, access
 * inside and outside the image, commit failures forced with CTilePoolFailScope, bounds,
 * tile-to-tile copies, write marks kept only between noteWrites and stopNotingWrites, the
 * rectangle walkers and the pool's accounting.
 */
#include "core/block_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/block_pool.h"
#include "platform/debug_output.h"

namespace pg {
namespace {

// With 32-pixel tiles, 100 by 70 needs ceil(100 / 32) = 4 columns and ceil(70 / 32) = 3 rows; the
// last tile starts at (96, 64), and only 100 - 96 = 4 by 70 - 64 = 6 of its pixels lie in the
// image.
TEST(BlockImageGeometry, NewImageIsUniformBackgroundWithClippedEdgeTiles) {
  CBlockVMTC img(100, 70);
  ASSERT_TRUE(img.isValid());
  EXPECT_EQ(img.columns(), 4);
  EXPECT_EQ(img.rows(), 3);
  const STileRec* t = img.tileAtIndex(3, 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(img.tileX(*t), 96);
  EXPECT_EQ(img.tileY(*t), 64);
  EXPECT_EQ(img.clippedWidth(*t), 4);
  EXPECT_EQ(img.clippedHeight(*t), 6);
  EXPECT_EQ(img.committedBytes(), 0u);
  // Reading all 7000 pixels answers the background and must still commit no memory.
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(img.getPixel(x, y), 0x00FFFFFFu);
  EXPECT_EQ(img.committedBytes(), 0u);
}

// Channel tiles are 64 pixels wide, so 65 pixels need 2 columns while 64 by 64 fits one tile;
// zero, negative and the 20000 by 20000 size are refused, leaving no columns, no rows and a size
// of 0 by 0.
TEST(BlockImageGeometry, ChannelSizesAndRefusedSizes) {
  struct Case {
    int32_t w, h;
    bool valid;
    int32_t cols, rows;
  };
  const Case cases[] = {
      {0, 0, false, 0, 0},    {65, 1, true, 2, 1},       {64, 64, true, 1, 1},
      {-5, 10, false, 0, 0},  {10, 0, false, 0, 0},      {20000, 20000, false, 0, 0},
  };
  for (const Case& c : cases) {
    CBlockVCH ch(c.w, c.h);
    EXPECT_EQ(ch.isValid(), c.valid) << c.w << "x" << c.h;
    EXPECT_EQ(ch.columns(), c.cols) << c.w << "x" << c.h;
    EXPECT_EQ(ch.rows(), c.rows) << c.w << "x" << c.h;
    if (!c.valid) {
      EXPECT_EQ(ch.size(), (SSize{0, 0}));
    }
  }
  CBlockVMTC empty(0, 0);
  EXPECT_FALSE(empty.isValid());
}

// 10000 / 32 = 312.5 rounds up to 313 columns, so 313 * 313 = 97969 records at eight bytes come to
// about 784 KB, under the 1 MiB checked. fill and xorAll only rewrite uniform colours: 0x11223344
// ^ 0x00FFFFFF = 0x11DDCCBB, and no pool block is taken.
TEST(BlockImageGeometry, HugeEmptyImageCostsOnlyItsRecords) {
  const uint64_t blocksBefore = tilePool().blocksInUse();
  CBlockVMTC img(10000, 10000);
  ASSERT_TRUE(img.isValid());
  EXPECT_EQ(img.columns(), 313);
  EXPECT_EQ(img.committedBytes(), 0u);
  EXPECT_LT(img.tableBytes(), 1u << 20);  // eight bytes a tile
  EXPECT_EQ(img.getPixel(9999, 9999), 0x00FFFFFFu);
  img.fill(0x11223344);
  EXPECT_TRUE(img.xorAll(0x00FFFFFF));
  EXPECT_EQ(img.getPixel(5000, 5000), 0x11DDCCBBu);
  EXPECT_EQ(tilePool().blocksInUse(), blocksBefore);
}

// Every getter form, even one asked far outside the image, leaves the tiles uncommitted.
TEST(BlockImagePixels, ReadsNeverCommitWritesAlwaysDo) {
  CBlockVMTC img(100, 70);
  (void)img.getPixel(5, 5);
  (void)img.getPixelClamped(500, -3);
  (void)img.getPixelOrBackground(99, 69);
  (void)img.getPixelGrey(40, 40);
  EXPECT_EQ(img.committedBytes(), 0u);

  // Writing the value the tile already has still commits it.
  EXPECT_TRUE(img.setPixel(5, 5, 0x00FFFFFF));
  EXPECT_EQ(img.committedBytes(), 4096u);
  // (40, 40) lies in tile (1, 1), so asking its address commits a second block of 32 * 32 * 4 =
  // 4096 bytes; compact then finds both tiles still one colour and returns 2.
  ASSERT_NE(img.pixelPtr(40, 40), nullptr);
  EXPECT_EQ(img.committedBytes(), 8192u);
  EXPECT_EQ(img.compact(), 2);
  EXPECT_EQ(img.committedBytes(), 0u);
  EXPECT_EQ(img.getPixel(5, 5), 0x00FFFFFFu);
}

TEST(BlockImagePixels, CompactTakesTheTilesColourAndSparesMixedTiles) {
  CBlockVMTC img(100, 70);
  img.fill(0x80102030);  // uniform tiles only change their colour
  EXPECT_EQ(img.committedBytes(), 0u);
  EXPECT_TRUE(img.setPixel(1, 1, 0x80102030));
  EXPECT_TRUE(img.setPixel(33, 1, 0xFF000000));
  img.fill(0x01020304);  // committed tiles stay committed, every pixel equal
  EXPECT_EQ(img.committedBytes(), 8192u);
  EXPECT_TRUE(img.setPixel(34, 1, 0xFF000000));
  // Of the two committed tiles only (0, 0) is all one colour; tile (1, 0) holds 0xFF000000 at (34,
  // 1) among 0x01020304, so one tile goes back, 4096 bytes stay committed, and the returned tile's
  // uniform takes its pixels' colour.
  EXPECT_EQ(img.compact(), 1);
  EXPECT_EQ(img.committedBytes(), 4096u);
  EXPECT_EQ(img.getPixel(1, 1), 0x01020304u);
  EXPECT_FALSE(img.tileAtIndex(0, 0)->committed());
  EXPECT_EQ(img.tileAtIndex(0, 0)->uniform, 0x01020304u);
}

// Only the visible 4 by 6 corner of tile (3, 2) is written, all in one colour; compact must still
// return 0, so the tile's padding outside the image, left from before the writes, counts when
// judging whether the tile is one colour.
TEST(BlockImagePixels, EdgeTileWithOldPaddingIsNotCompacted) {
  CBlockVMTC img(100, 70);
  const STileRec* t = img.tileAtIndex(3, 2);
  for (int y = 64; y < 70; ++y)
    for (int x = 96; x < 100; ++x) EXPECT_TRUE(img.setPixel(x, y, 0xFF00FF00));
  EXPECT_TRUE(t->committed());
  EXPECT_EQ(img.compact(), 0);
  EXPECT_TRUE(t->committed());
}

// The 40 by 40 image has 2 by 2 tiles spanning 64 by 64; outside the image getPixel answers 0,
// getPixelOrBackground the background 0x00FFFFFF, and getPixelClamped the nearest image pixel,
// here (0, 0).
TEST(BlockImagePixels, ReadsOutsideTheImage) {
  CBlockVMTC img(40, 40);
  EXPECT_TRUE(img.setPixel(0, 0, 0xFF123456));
  EXPECT_EQ(img.getPixel(-1, 0), 0u);
  EXPECT_EQ(img.getPixel(0, -1), 0u);
  EXPECT_EQ(img.getPixel(64, 0), 0u);
  EXPECT_EQ(img.getPixelOrBackground(-1, 0), 0x00FFFFFFu);
  EXPECT_EQ(img.getPixelOrBackground(40, 0), 0x00FFFFFFu);
  EXPECT_EQ(img.getPixelClamped(-1, 0), 0xFF123456u);
  EXPECT_EQ(img.getPixelClamped(-100, -100), 0xFF123456u);
  CBlockVCH ch(65, 1);
  EXPECT_EQ(ch.getPixelOr0(-1, 0), 0);
}

// (63, 63) lies in tile (1, 1) yet outside the image, and 1 << 30 and INT32_MIN check that points
// far out neither wrap into range nor commit.
TEST(BlockImagePixels, WritesOutsideTheImageAreRefused) {
  CBlockVMTC img(40, 40);
  const TPoint outside[] = {{-1, 0}, {0, -1}, {40, 0}, {0, 40}, {63, 63}, {1 << 30, 0}, {INT32_MIN, INT32_MIN}};
  for (TPoint p : outside) {
    EXPECT_EQ(img.pixelPtr(p.X, p.Y), nullptr) << p.X << "," << p.Y;
    EXPECT_FALSE(img.setPixel(p.X, p.Y, 1)) << p.X << "," << p.Y;
  }
  // Column 2 does not exist in an image of two columns, so both lookups answer null and commit
  // nothing.
  EXPECT_EQ(img.tileAtIndex(-1, 0, true), nullptr);
  EXPECT_EQ(img.tileAtIndex(2, 0, true), nullptr);
  EXPECT_EQ(img.committedBytes(), 0u);
  EXPECT_EQ(img.pixelAddress(-1, 0, true), nullptr);
  EXPECT_EQ(img.pixelAddress(5, 5, false), nullptr);  // uniform: no address without a commit
  EXPECT_EQ(img.committedBytes(), 0u);
  // The clamped form moves the point inside.
  ASSERT_NE(img.pixelPtrClamped(100, -5), nullptr);
  // pixelPtrClamped moves (100, -5) to (39, 0), which lies in tile (1, 0) and commits it;
  // pixelAddress without committing then finds memory and matches pixelPtr.
  EXPECT_TRUE(img.tileAtIndex(1, 0)->committed());
  EXPECT_EQ(img.pixelAddress(39, 0, false), img.pixelPtr(39, 0));
  CBlockVCH ch(70, 70);
  EXPECT_EQ(ch.pixelPtr(-1, 3), nullptr);
  EXPECT_FALSE(ch.setPixel(70, 0, 1));
}

TEST(BlockImageFaults, FailedCommitAnswersNullAndIsReported) {
  std::vector<std::string> lines;
  DebugSink old = setDebugSink([&](std::string_view t) { lines.emplace_back(t); });
  CBlockVMTC img(100, 100);
  {
    CTilePoolFailScope fail(1);  // one tile can be had, then none
    // The scope lets one more block be taken: tile (0, 0) gets it, then the three requests for
    // (50, 50) in tile (1, 1) fail, set commitFailed and send a single line to the captured sink.
    EXPECT_TRUE(img.setPixel(1, 1, 0xFF000000));
    EXPECT_FALSE(img.commitFailed());
    EXPECT_EQ(img.pixelPtr(50, 50), nullptr);
    EXPECT_FALSE(img.setPixel(50, 50, 0xFF000000));
    EXPECT_EQ(img.tileAt(50, 50, true), nullptr);
    EXPECT_TRUE(img.commitFailed());
  }
  // Puts back the earlier sink so output after this test goes where it did before.
  setDebugSink(old);
  EXPECT_EQ(img.committedBytes(), 4096u);
  EXPECT_EQ(img.getPixel(50, 50), 0x00FFFFFFu);  // the refused tile stays as it was
  ASSERT_EQ(lines.size(), 1u);                   // reported once per image
  EXPECT_EQ(lines[0], "CBlockImage::commitTile: out of memory!\\n");
  EXPECT_TRUE(img.setPixel(50, 50, 0xFF000000));  // memory is back
}

// src commits tiles (0, 0) and (1, 1); with only one block to be had, copying both fails, marks
// dst with commitFailed and makes CreateCopy answer null, while the same copy succeeds once the
// scope ends.
TEST(BlockImageFaults, CopyFailsWhenTilesCannotBeHad) {
  CBlockVMTC src(64, 64);
  EXPECT_TRUE(src.setPixel(0, 0, 1));
  EXPECT_TRUE(src.setPixel(40, 40, 2));
  CBlockVMTC dst(64, 64);
  {
    CTilePoolFailScope fail(1);
    EXPECT_FALSE(dst.assignTiles(src));
    EXPECT_TRUE(dst.commitFailed());
    EXPECT_EQ(CBlockVMTC::CreateCopy(src), nullptr);
  }
  EXPECT_TRUE(dst.assignTiles(src));
  EXPECT_EQ(dst.getPixel(40, 40), 2u);
}

// A pixel with alpha 0x01 is enough to count its tile, and the tile is reported whole: (35, 35)
// gives tile (1, 1) as 32..64, past the 40-pixel edge, with TRect holding left, top, right and
// bottom. After alpha is cleared, a uniform tile with alpha 0x80 counts by itself.
TEST(BlockImageBounds, OpaqueBoundsAreWholeTiles) {
  CBlockVMTC img(40, 40);
  TRect r{};
  EXPECT_FALSE(img.getOpaqueBounds(r));
  EXPECT_TRUE(img.setPixel(35, 35, 0x01000000));
  ASSERT_TRUE(img.getOpaqueBounds(r));
  EXPECT_EQ(r, (TRect{32, 32, 64, 64}));
  EXPECT_TRUE(img.fillAlphaAll(0));
  img.tileAtIndex(0, 0, false)->uniform = 0x80000000;
  ASSERT_TRUE(img.getOpaqueBounds(r));
  EXPECT_EQ(r, (TRect{0, 0, 32, 32}));
}

TEST(BlockImageBounds, ChannelTileBoundsAndExactBounds) {
  CBlockVCH ch(200, 150);
  TRect r{};
  EXPECT_FALSE(ch.getTileBounds(r));
  EXPECT_FALSE(ch.getBounds(r));
  EXPECT_TRUE(ch.setPixel(5, 7, 9));
  EXPECT_TRUE(ch.setPixel(130, 100, 0));  // a committed tile of zeros counts for the tile bounds only
  // getBounds gives the exact non-zero pixels, right and bottom exclusive, so (5, 7) alone is 5..6
  // by 7..8; getTileBounds counts committed tiles (0, 0) and (2, 1), the latter from (130, 100),
  // spanning 0..192 by 0..128 in 64-pixel tiles.
  ASSERT_TRUE(ch.getBounds(r));
  EXPECT_EQ(r, (TRect{5, 7, 6, 8}));
  ASSERT_TRUE(ch.getTileBounds(r));
  EXPECT_EQ(r, (TRect{0, 0, 192, 128}));
  ch.tileAtIndex(3, 2, false)->uniform = 1;  // uniform non-zero edge tile: its visible part
  ASSERT_TRUE(ch.getBounds(r));
  // Uniform tile (3, 2) covers 192..256 by 128..192; clipped to the 200 by 150 image, it stretches
  // the exact bounds to the far corner.
  EXPECT_EQ(r, (TRect{5, 7, 200, 150}));
}

// alignToTiles rounds a rectangle out to its own type's grid, 32 pixels for the image and 64 for
// the channel. For c, x from -3 floors to -64 and the right edge 27 rounds up to 64, width 128; y
// runs 5..65 and rounds out to 0..128.
TEST(BlockImageTiles, AlignToTilesUsesTheImagesOwnEdge) {
  CBlockVMTC img(200, 200);
  CBlockVCH ch(200, 200);
  SRectXYWH a{70, 70, 1, 1}, b{70, 70, 1, 1}, c{-3, 5, 30, 60};
  img.alignToTiles(a);
  ch.alignToTiles(b);
  ch.alignToTiles(c);
  EXPECT_EQ(a, (SRectXYWH{64, 64, 32, 32}));
  EXPECT_EQ(b, (SRectXYWH{64, 64, 64, 64}));
  EXPECT_EQ(c, (SRectXYWH{-64, 0, 128, 128}));
}

TEST(BlockImageTiles, AssignTilesCopiesOnlyCommonTiles) {
  CBlockVMTC src(100, 40);  // 4 x 2 tiles
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(src.setPixel(c * 32 + 1, 33, 0xFF000000u + static_cast<uint32_t>(c)));
  src.tileAtIndex(3, 0, false)->uniform = 0x12345678;
  CBlockVMTC dst(64, 100);  // 2 x 4 tiles
  EXPECT_TRUE(dst.setPixel(60, 90, 7));
  ASSERT_TRUE(dst.assignTiles(src));
  EXPECT_EQ(dst.getPixel(1, 33), 0xFF000000u);
  EXPECT_EQ(dst.getPixel(33, 33), 0xFF000001u);
  EXPECT_EQ(dst.getPixel(60, 90), 7u);  // outside the common tiles
  // The common tiles are the 2 by 2 block both grids share; dst ends with (0, 1) and (1, 1) copied
  // from src's committed row plus its own (1, 2) from (60, 90), which lies outside that block,
  // while src's uniform tiles (0, 0) and (1, 0) arrive uniform.
  EXPECT_EQ(dst.committedTiles(), 3);
  // A uniform source tile makes the destination tile uniform with its colour.
  CBlockVMTC flat(100, 40);
  flat.tileAtIndex(0, 1, false)->uniform = 0xAB;
  ASSERT_TRUE(dst.assignTiles(flat));
  EXPECT_EQ(dst.getPixel(1, 33), 0xABu);
  // flat is all uniform, so dst's copied tiles (0, 1) and (1, 1) give up their memory and only (1,
  // 2) keeps a block.
  EXPECT_EQ(dst.committedTiles(), 1);
}

TEST(BlockImageTiles, AssignTilesRectOnChannelsMovesWholeSixtyFourPixelTiles) {
  CBlockVCH src(256, 256);
  EXPECT_TRUE(src.setPixel(70, 70, 5));  // tile (1, 1)
  EXPECT_TRUE(src.setPixel(130, 10, 6));  // tile (2, 0)
  CBlockVCH dst(256, 256);
  // The 1-pixel rectangle at (70, 70) widens to its whole tile, 64..128, which lands at 128, so
  // (70, 70) arrives at 128 + 6.
  ASSERT_TRUE(dst.assignTilesRect(src, SRectXYWH{70, 70, 1, 1}, TPoint{128, 128}));
  EXPECT_EQ(dst.getPixel(128 + 6, 128 + 6), 5);
  EXPECT_EQ(dst.committedTiles(), 1);
  // Tiles that would land outside the destination are left out.
  CBlockVCH small(100, 100);
  // small has tiles only for 0..128, so src tile (2, 0) would land in a column it lacks and is
  // dropped, leaving src tile (1, 1) as the one committed copy.
  EXPECT_TRUE(small.assignTilesRect(src, SRectXYWH{0, 0, 256, 256}, TPoint{0, 0}));
  EXPECT_EQ(small.getPixel(70, 70), 5);
  EXPECT_EQ(small.committedTiles(), 1);
}

TEST(BlockImageTiles, ViewsOverCommittedTilesOwnNothing) {
  CBlockVMTC img(64, 64);
  EXPECT_TRUE(img.setPixel(33, 2, 0xCAFEBABE));
  const STileRec& t = *img.tileAtIndex(1, 0);
  {
    TVMTC v = img.view(t);
    ASSERT_TRUE(v.IsAllocated());
    // The view borrows the tile's 32 by 32 block: RowStep counts pixels, 32 of them, giving 4096
    // bytes, and the view refuses to resize memory it does not own.
    EXPECT_EQ(v.Width, 32);
    EXPECT_EQ(v.RowStep(), 32);
    EXPECT_EQ(v.ByteSize(), 4096);
    EXPECT_FALSE(v.Resize(10, 10));
    EXPECT_EQ(v.getPixel(1, 2), 0xCAFEBABEu);
    *v.pixelAt(0, 0) = 5;
  }
  EXPECT_EQ(img.getPixel(32, 0), 5u);  // the view wrote into the tile and freed nothing
  // A uniform tile has no memory, so its view is unallocated; the channel's view steps 64 bytes a
  // row.
  TVMTC uniformView = img.view(*img.tileAtIndex(0, 0));
  EXPECT_FALSE(uniformView.IsAllocated());
  CBlockVCH ch(70, 70);
  EXPECT_TRUE(ch.setPixel(3, 63, 9));
  TVChannel cv = ch.view(*ch.tileAtIndex(0, 0));
  EXPECT_EQ(cv.RowStep(), 64);
  EXPECT_EQ(cv.getPixel(3, 63), 9);
}

// While noted, each way a tile's memory is asked for marks it, whatever
// it held (see-through, opaque, committed before): a commit, a pixel's
// address asked even to read it, a copy into it. A read, or a uniform
// colour changed whole, marks nothing. Marks start empty and go with the
// noting; dropping them over a rectangle spares the tiles it only cuts.
TEST(BlockImageTiles, TilesWhoseMemoryIsAskedForAreMarkedWhileNoted) {
  struct Way {
    const char* name;
    std::function<void(CBlockVMTC&)> apply;  // on tile (1, 0): pixels 32..63 x 0..31
    bool marked;
    bool committedFirst = false;  // the tile committed before the noting begins
  };
  // Its tile (1, 0) is committed before any noting, so assignRect copies real pixels rather than a
  // uniform colour.
  CBlockVMTC committedSource(100, 70);
  ASSERT_TRUE(committedSource.setPixel(40, 5, 0xFF102030u));
  const Way ways[] = {
      {"a pixel's address asked to read it", [](CBlockVMTC& i) { ASSERT_NE(i.pixelPtr(40, 5), nullptr); }, true},
      {"a pixel written", [](CBlockVMTC& i) { ASSERT_TRUE(i.setPixel(63, 31, 0xFF000000u)); }, true},
      {"a rectangle committed", [](CBlockVMTC& i) { ASSERT_TRUE(i.commitRect(SRectXYWH{34, 3, 20, 2})); }, true},
      {"committed to be overwritten", [](CBlockVMTC& i) { ASSERT_TRUE(i.commitTileForOverwrite(*i.tileAtIndex(1, 0, false))); }, true},
      {"a committed tile copied in",
       [&](CBlockVMTC& i) { ASSERT_TRUE(i.assignRect(committedSource, TPoint{32, 0}, SRectXYWH{32, 0, 32, 32})); }, true},
      {"opaque uniform, then its address asked",
       [](CBlockVMTC& i) {
         i.tileAtIndex(1, 0, false)->uniform = 0xFF445566u;
         ASSERT_NE(i.pixelPtr(40, 5), nullptr);
       },
       true},
      {"committed before the noting began, then written", [](CBlockVMTC& i) { ASSERT_TRUE(i.setPixel(40, 5, 7)); }, true, true},
      {"read", [](CBlockVMTC& i) { (void)i.getPixel(40, 5); }, false},
      {"made uniform of another colour whole", [](CBlockVMTC& i) { ASSERT_TRUE(i.fillAlphaRect(SRectXYWH{32, 0, 32, 32}, 9)); }, false},
      {"committed before the noting began, then read", [](CBlockVMTC& i) { (void)i.getPixel(40, 5); }, false, true},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    CBlockVMTC img(100, 70);  // 4 x 3 tiles, every one uniform and see-through
    if (w.committedFirst) {
      ASSERT_TRUE(img.setPixel(33, 1, 0xFF000000u));
    }
    EXPECT_FALSE(img.notingWrites());
    ASSERT_TRUE(img.noteWrites());
    w.apply(img);
    // Tiles are numbered row by row, four to a row, so tile (1, 0) is index 1.
    for (int32_t i = 0; i < img.tileCount(); ++i) EXPECT_EQ(img.writeMarked(i), w.marked && i == 1) << i;
    EXPECT_EQ(img.anyWriteMarked(), w.marked);
    ASSERT_TRUE(img.noteWrites());  // already noting: the marks stay
    EXPECT_EQ(img.writeMarked(1), w.marked);
    // Stopping drops every mark.
    img.stopNotingWrites();
    EXPECT_FALSE(img.writeMarked(1));
    ASSERT_TRUE(img.noteWrites());
    EXPECT_FALSE(img.anyWriteMarked()) << "a new noting starts without marks";
  }
  // Without noting nothing is marked.
  CBlockVMTC quiet(100, 70);
  // This commit happens before noting starts, so noteWrites begins with no marks.
  ASSERT_NE(quiet.pixelPtr(40, 5), nullptr);
  ASSERT_TRUE(quiet.noteWrites());
  EXPECT_FALSE(quiet.anyWriteMarked());

  // Dropping marks: the tiles a rectangle covers whole, the clipped edge
  // tiles covered when it reaches the image's edge.
  struct Drop {
    SRectXYWH rect;
    std::vector<int32_t> left;  // marked tiles after the drop
  };
  // Every tile is committed while noting, so all 12 start marked. {33, 0, 64, 32} reaches x 97,
  // covering tile 2 (64..96) whole but only cutting tile 1 and edge tile 3, which ends at 100;
  // {64, 32, 36, 38} reaches both edges and drops 6, 7, 10 and 11, while stopping one pixel short
  // of the right edge keeps 7 and 11.
  const Drop drops[] = {
      {{0, 0, 100, 70}, {}},
      {{32, 0, 32, 32}, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {{33, 0, 64, 32}, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {{64, 32, 36, 38}, {0, 1, 2, 3, 4, 5, 8, 9}},
      {{64, 32, 35, 38}, {0, 1, 2, 3, 4, 5, 7, 8, 9, 11}},
      {{-50, -50, 20, 20}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const Drop& d : drops) {
    CBlockVMTC img(100, 70);
    ASSERT_TRUE(img.noteWrites());
    ASSERT_TRUE(img.commitRect(SRectXYWH{0, 0, 100, 70}));
    img.forgetWriteMarks(d.rect);
    std::vector<int32_t> left;
    for (int32_t i = 0; i < img.tileCount(); ++i)
      if (img.writeMarked(i)) left.push_back(i);
    EXPECT_EQ(left, d.left) << d.rect.X << "," << d.rect.Y << " " << d.rect.Width << "x" << d.rect.Height;
  }
}

TEST(BlockImageWalkers, BlockPiecesLieInOneTileOfEachImage) {
  CBlockVMTC src(200, 150);
  CBlockVMTC dst(180, 170);
  struct Piece {
    int dc, dr, sc, sr;
    SRectXYWH piece;
    TPoint srcPos;
  };
  std::vector<Piece> pieces;
  const SRectXYWH rect{13, 7, 150, 90};
  const TPoint point{-5, 21};
  ASSERT_TRUE(dst.forEachTileBlock(src, point, rect,
                                   [&](STileRec& d, const STileRec& s, const SRectXYWH& p, TPoint sp) {
                                     pieces.push_back({dst.tileColumn(d), dst.tileRow(d), src.tileColumn(s),
                                                       src.tileRow(s), p, sp});
                                     return true;
                                   }));
  // Each piece must lie in one 32-pixel tile of each image, checked with >> 5, and keep one
  // source-minus-destination offset, here (13 - -5, 7 - 21) = (18, -14). The rectangle lands at x
  // -5..145 and y 21..111, so clipping to the 180 by 170 destination keeps 145 by 90 pixels.
  int64_t area = 0;
  for (const Piece& p : pieces) {
    area += static_cast<int64_t>(p.piece.Width) * p.piece.Height;
    EXPECT_EQ(p.piece.X >> 5, p.dc);
    EXPECT_EQ((p.piece.X + p.piece.Width - 1) >> 5, p.dc);
    EXPECT_EQ((p.piece.Y + p.piece.Height - 1) >> 5, p.dr);
    EXPECT_EQ(p.srcPos.X >> 5, p.sc);
    EXPECT_EQ((p.srcPos.X + p.piece.Width - 1) >> 5, p.sc);
    EXPECT_EQ((p.srcPos.Y + p.piece.Height - 1) >> 5, p.sr);
    EXPECT_EQ(p.srcPos.X - p.piece.X, rect.X - point.X);  // one offset throughout
    EXPECT_EQ(p.srcPos.Y - p.piece.Y, rect.Y - point.Y);
  }
  // The point moved the first 5 columns off the destination.
  EXPECT_EQ(area, int64_t{145} * 90);
  // A point at x 500 is past the 180-pixel width, leaving nothing to walk, which answers false.
  EXPECT_FALSE(dst.forEachTileBlock(src, TPoint{500, 0}, rect,
                                    [](STileRec&, const STileRec&, const SRectXYWH&, TPoint) { return true; }));
}

TEST(BlockImageWalkers, RectWalkStopsAtTheFirstFailedPiece) {
  CBlockVMTC img(100, 100);
  int calls = 0;
  // The third callback returns false because 3 < 3 fails, which stops the walk before a fourth
  // call and makes it answer false.
  EXPECT_FALSE(img.forEachTileRect(SRectXYWH{0, 0, 100, 100}, [&](STileRec&, const SRectXYWH&) {
    return ++calls < 3;
  }));
  EXPECT_EQ(calls, 3);
  // A rectangle wholly left of the image walks nothing and also answers false.
  EXPECT_FALSE(img.forEachTileRect(SRectXYWH{-50, 0, 10, 10}, [](STileRec&, const SRectXYWH&) { return true; }));
  // Huge rectangles from a recording are clipped without overflow.
  calls = 0;
  // Starting at INT32_MAX - 5, past the width, with a width whose right edge would overflow, the
  // walk makes no calls; the last walk covers all 4 by 4 tiles of the 100 by 100 image, so calls
  // ends at 16.
  EXPECT_FALSE(img.forEachTileRect(SRectXYWH{INT32_MAX - 5, 0, INT32_MAX, 10}, [&](STileRec&, const SRectXYWH&) {
    return ++calls, true;
  }));
  EXPECT_TRUE(img.forEachTileRect(SRectXYWH{-1000, -1000, INT32_MAX, INT32_MAX}, [&](STileRec&, const SRectXYWH&) {
    return ++calls, true;
  }));
  EXPECT_EQ(calls, 16);
}

// a's tile must keep its address while b takes and returns thousands of blocks.
TEST(TilePool, BlocksComeBackAndAddressesStayWhileTheImageLives) {
  const uint64_t before = tilePool().blocksInUse();
  uint32_t* p = nullptr;
  {
    CBlockVMTC a(64, 64);
    p = a.pixelPtr(3, 3);
    *p = 42;
    {
      CBlockVMTC b(2000, 2000);  // several chunks
      for (int y = 0; y < 2000; y += 32)
        for (int x = 0; x < 2000; x += 32) EXPECT_TRUE(b.setPixel(x, y, 1));
      // b writes one pixel every 32, at x and y 0, 32, ..., 1984, which is 63 positions each way,
      // so 63 * 63 tiles plus a's one are in use.
      EXPECT_EQ(tilePool().blocksInUse(), before + 1 + 63 * 63);
      b.compact();
    }
    EXPECT_EQ(a.pixelPtr(3, 3), p);
    EXPECT_EQ(a.getPixel(3, 3), 42u);
    EXPECT_EQ(tilePool().blocksInUse(), before + 1);
  }
  EXPECT_EQ(tilePool().blocksInUse(), before);
  // Empty chunks are given back past what the pool keeps for later.
  constexpr uint64_t kChunk = CTilePool::kBlocksPerChunk;
  // The pool keeps at most keepLimit bytes of empty chunks; beyond those, mapped memory stays
  // within the chunks needed for the blocks still in use plus two.
  EXPECT_LE(tilePool().bytesKept(), tilePool().keepLimit());
  EXPECT_LE(tilePool().bytesMapped() - tilePool().bytesKept(),
            (tilePool().blocksInUse() / kChunk + 2) * kChunk * 4096);
}

}  // namespace
}  // namespace pg
