/*
 * Tests TMemoryGraphic, a buffer of 32-bit pixels, and the per-channel operators keepChannel,
 * copyChannel and lerpChannel that its fills and blends combine. Covers creation and resizing,
 * including refused sizes that leave the graphic invalid, clamped reads and ignored writes outside
 * the graphic, and rectangle clipping with edge and overflow cases. Fills apply one operator to
 * the colour channels and another to alpha, and a fill must give the same pixels as painting each
 * pixel alone. Blends read another graphic or a raw pixel array, and negative origins on either
 * side shift the other. Each test builds its own graphics, so no state passes between them.
 */
#include "ui/memory_graphic.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ui/graphic_pixel.h"

namespace pg {
namespace {

// A graphic whose pixel (x, y) holds x + 16 * y in blue and the given alpha.
void fillIndexed(TMemoryGraphic& g, uint8_t alpha) {
  // Values stay distinct while the graphic is at most 16 wide and x + 16 * y stays below 256; the
  // cast wraps larger ones, so a 10 by 10 graphic tops out at 9 + 144 = 153.
  for (int32_t y = 0; y < g.height(); ++y)
    for (int32_t x = 0; x < g.width(); ++x)
      g.setPixel(x, y, packRgba(static_cast<uint8_t>(x + 16 * y), 0, 0, alpha));
}

// Each operator takes the destination channel, the source channel and a factor and returns the new
// channel; keepChannel ignores source and factor, and copyChannel ignores the factor.
TEST(ChannelOps, OperatorTable) {
  struct Case {
    TChannelOp op;
    uint8_t dst, src;
    float factor;
    uint8_t expected;
  };
  // lerpChannel truncates rather than rounds: 100 + 100 × 0.999 = 199.9 gives 199. A factor past 1
  // extrapolates and wraps modulo 256 (10 + 10 × 30 = 310 gives 54), and a NaN factor leaves the
  // destination.
  const Case cases[] = {
      {keepChannel, 10, 200, 1.0f, 10},   {copyChannel, 10, 200, 0.0f, 200},
      {lerpChannel, 200, 100, 0.5f, 150}, {lerpChannel, 100, 200, 0.999f, 199},
      {lerpChannel, 100, 200, 0.0f, 100}, {lerpChannel, 100, 200, 1.0f, 200},
      {lerpChannel, 0, 255, 128.0f / 255.0f, 128},
      {lerpChannel, 10, 20, 2.0f, 30},  // beyond 1 it passes the source
      {lerpChannel, 10, 20, 30.0f, (10 + 300) % 256},  // modulo 256
      {lerpChannel, 10, 20, std::nanf(""), 10},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op(c.dst, c.src, c.factor), c.expected) << int(c.dst) << " " << int(c.src);
}

TEST(MemoryGraphicSize, ConstructionAndSetSize) {
  // A graphic made from a colour alone has no size and is invalid, yet keeps that colour as the
  // background a later setSize fills with.
  TMemoryGraphic none(0x11223344u);
  EXPECT_FALSE(none.isValid());
  EXPECT_FALSE(none.fillRect({0, 0, 5, 5}, uiOpaqueBlack, copyChannel, copyChannel));
  EXPECT_EQ(none.getPixel(0, 0), 0u);

  // Sizes below 1 are raised to 1, so (0, -5) gives a 1 by 1 graphic filled with the background
  // passed at construction.
  ASSERT_TRUE(none.setSize(0, -5));
  EXPECT_EQ(none.width(), 1);
  EXPECT_EQ(none.height(), 1);
  EXPECT_EQ(none.getPixel(0, 0), 0x11223344u);

  TMemoryGraphic g(4, 3);
  ASSERT_TRUE(g.isValid());
  EXPECT_EQ(g.getPixel(3, 2), uiClearWhite);
  g.setPixel(1, 1, 0xFF00FF00u);
  ASSERT_TRUE(g.setSize(4, 3));  // same size: pixels kept
  EXPECT_EQ(g.getPixel(1, 1), 0xFF00FF00u);
  ASSERT_TRUE(g.setSize(3, 4));  // new shape: cleared to the background
  EXPECT_EQ(g.getPixel(1, 1), uiClearWhite);
  // Pixels are stored row after row with a stride equal to the width: (2, 3) in a 3-wide graphic
  // is 2 + 3 × 3 = 11 pixels in.
  EXPECT_EQ(g.pixelAddr(2, 3), g.pixels() + 2 + 3 * 3);
}

TEST(MemoryGraphicSize, RefusedSizeLeavesAnInvalidGraphicThatRetries) {
  TMemoryGraphic g(2, 2);
  // A refused size still records the asked width and height while the graphic goes invalid, and
  // asking for it again retries and fails again instead of counting as unchanged.
  EXPECT_FALSE(g.setSize(100000, 100000));  // beyond the plane limit
  EXPECT_FALSE(g.isValid());
  EXPECT_EQ(g.width(), 100000);
  EXPECT_FALSE(g.setSize(100000, 100000));  // the same size is no success
  EXPECT_FALSE(g.fillRect({0, 0, 1, 1}, uiOpaqueBlack, copyChannel, copyChannel));
  EXPECT_TRUE(g.setSize(2, 2));
}

// Reads clamp each coordinate to the nearest edge, while writes outside the graphic change
// nothing.
TEST(MemoryGraphicPixels, AccessOutsideIsClampedOrIgnored) {
  TMemoryGraphic g(4, 4);
  fillIndexed(g, 255);
  EXPECT_EQ(g.getPixel(-5, 3), g.getPixel(0, 3));
  EXPECT_EQ(g.getPixel(9, 9), g.getPixel(3, 3));
  const std::vector<uint32_t> before(g.pixels(), g.pixels() + 16);
  g.setPixel(-1, 0, 0);
  g.setPixel(4, 0, 0);
  g.setPixel(0, 4, 0);
  EXPECT_EQ(std::vector<uint32_t>(g.pixels(), g.pixels() + 16), before);
  // scanLine(y) starts at y × width (2 × 4 = 8); rows outside give nullptr instead of being
  // clamped.
  EXPECT_EQ(g.scanLine(2), g.pixels() + 8);
  EXPECT_EQ(g.scanLine(4), nullptr);
  EXPECT_EQ(g.scanLine(-1), nullptr);
}

TEST(MemoryGraphicClip, ClipBoundsCases) {
  TMemoryGraphic g(10, 8);
  struct Case {
    int32_t x, y, w, h;
    bool ok;
    SRectXYWH out;
  };
  // The result says whether anything is left, but out is written even when nothing is: {-5, 0, 5,
  // 5} gives width 0 at x 0. The sums run without overflow: INT32_MIN + INT32_MAX ends at -1,
  // giving width -1, and 1 + INT32_MAX is cut to the right edge, giving 10 - 1 = 9.
  const Case cases[] = {
      {0, 0, 10, 8, true, {0, 0, 10, 8}},     {-3, -2, 5, 5, true, {0, 0, 2, 3}},
      {8, 6, 5, 5, true, {8, 6, 2, 2}},       {-5, 0, 5, 5, false, {0, 0, 0, 5}},
      {10, 0, 3, 3, false, {10, 0, 0, 3}},    {2, 2, 0, 4, false, {2, 2, 0, 4}},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, false, {0, 0, -1, -1}},
      {1, 1, INT32_MAX, INT32_MAX, true, {1, 1, 9, 7}},
  };
  for (const Case& c : cases) {
    // The 99s show that out is overwritten in every case on a valid graphic.
    SRectXYWH out{99, 99, 99, 99};
    EXPECT_EQ(g.clipBounds(c.x, c.y, c.w, c.h, out), c.ok) << c.x << "," << c.y;
    EXPECT_EQ(out, c.out) << c.x << "," << c.y;
  }
  // clipToGraphic works on edges (Left, Top, Right, Bottom), not sizes, so a right edge of 20 is
  // cut to the width 10.
  EXPECT_EQ(g.clipToGraphic({-4, 2, 20, 5}), (TRect{0, 2, 10, 5}));
  EXPECT_EQ(g.clipToGraphic({20, 2, 30, 5}), (TRect{20, 2, 30, 5}));  // nothing left: unchanged
  TMemoryGraphic invalid;
  SRectXYWH untouched{7, 7, 7, 7};
  // An invalid graphic returns false and leaves out as it was.
  EXPECT_FALSE(invalid.clipBounds(0, 0, 1, 1, untouched));
  EXPECT_EQ(untouched, (SRectXYWH{7, 7, 7, 7}));
}

// The colour operator runs on the three colour channels with the colour's alpha over 255 as factor
// (64 / 255 here), and the alpha operator runs with factor 1, so lerpChannel on alpha gives the
// colour's alpha.
TEST(MemoryGraphicFill, OperatorPairs) {
  const TUiColor start = 0x80102030u;
  const TUiColor colour = 0x40F0E0D0u;  // alpha 64
  struct Case {
    TChannelOp colourOp, alphaOp;
    TUiColor expected;
  };
  auto lerp = [](uint8_t d, uint8_t s, float f) { return lerpChannel(d, s, f); };
  const float f = 64.0f / 255.0f;
  // Built with alpha 0 so each case can mask off the colour bits and add its own expected alpha.
  const TUiColor blended = packRgba(lerp(0x30, 0xD0, f), lerp(0x20, 0xE0, f), lerp(0x10, 0xF0, f), 0);
  const Case cases[] = {
      {lerpChannel, keepChannel, (blended & 0xFFFFFF) | 0x80000000u},
      {lerpChannel, copyChannel, (blended & 0xFFFFFF) | 0x40000000u},
      {copyChannel, copyChannel, colour},
      {copyChannel, lerpChannel, 0x40F0E0D0u},  // alpha factor is 1: the colour's alpha
      {keepChannel, copyChannel, 0x40102030u},
      {keepChannel, keepChannel, start},
  };
  for (const Case& c : cases) {
    TMemoryGraphic g(3, 3, start);
    // The rectangle reaches past the 3 by 3 graphic and is clipped to (1, 1)–(3, 3), so row 0 and
    // column 0 keep the start colour.
    EXPECT_TRUE(g.fillRect({1, 1, 5, 5}, colour, c.colourOp, c.alphaOp));
    EXPECT_EQ(g.getPixel(0, 0), start);
    EXPECT_EQ(g.getPixel(1, 0), start);
    EXPECT_EQ(g.getPixel(1, 1), c.expected) << std::hex << c.expected;
    EXPECT_EQ(g.getPixel(2, 2), c.expected);
  }
  TMemoryGraphic g(3, 3, start);
  // A rectangle wholly right of the graphic, and one whose right and bottom lie before its left
  // and top, both paint nothing and return false.
  EXPECT_FALSE(g.fillRect({3, 0, 6, 3}, colour, copyChannel, copyChannel));
  EXPECT_FALSE(g.fillRect({2, 2, 1, 1}, colour, copyChannel, copyChannel));
}

// A fill works out a run of equal pixels once: on seeded pixels (runs of
// equal values broken by single others, and wholly random rows) it must give
// what painting every pixel on its own gives, for every operator pair.
TEST(MemoryGraphicFill, RunsEqualPaintingEachPixel) {
  const TChannelOp ops[] = {keepChannel, copyChannel, lerpChannel};
  const TUiColor colours[] = {0x40F0E0D0u, 0xFF000000u, 0x00FFFFFFu, 0x80102030u};
  // The same seeded pixels in every graphic made.
  auto seed = [](TMemoryGraphic& g) {
    // A fresh generator with a fixed seed in each call gives filled and plain the same pixels.
    std::mt19937 rng(92);
    for (int32_t y = 0; y < g.height(); ++y) {
      uint32_t run = static_cast<uint32_t>(rng());
      for (int32_t x = 0; x < g.width(); ++x) {
        // Every third row takes a new value at each pixel; on the other rows each pixel starts a
        // new run with chance one in five.
        if (y % 3 == 2 || rng() % 5 == 0) run = static_cast<uint32_t>(rng());  // random rows, runs broken
        g.setPixel(x, y, run);
      }
    }
  };
  // The area leaves a border of seeded pixels on every side, and the last loop checks that these
  // stay untouched.
  const TRect area{3, 1, 35, 10};
  for (TChannelOp colourOp : ops)
    for (TChannelOp alphaOp : ops)
      for (TUiColor colour : colours) {
        TMemoryGraphic filled(37, 11), plain(37, 11);
        seed(filled);
        seed(plain);
        ASSERT_TRUE(filled.fillRect(area, colour, colourOp, alphaOp));
        for (int32_t y = area.Top; y < area.Bottom; ++y)
          for (int32_t x = area.Left; x < area.Right; ++x) {
            uint32_t p = plain.getPixel(x, y);
            // paintSolid on one pixel at a time is the reference the run-based fill must match.
            paintSolid(&p, colour, colourOp, alphaOp);
            plain.setPixel(x, y, p);
          }
        for (int32_t y = 0; y < plain.height(); ++y)
          for (int32_t x = 0; x < plain.width(); ++x)
            ASSERT_EQ(filled.getPixel(x, y), plain.getPixel(x, y)) << x << "," << y << " colour " << std::hex << colour;
      }
}

TEST(MemoryGraphicBlend, NegativeDestinationClipsTheSource) {
  TMemoryGraphic src(10, 10);
  fillIndexed(src, 255);
  TMemoryGraphic dst(5, 5, 0xFF000000u);
  // The destination origin (-3, -2) skips the source's first 3 columns and 2 rows. An opaque
  // source makes the lerp give the source colour, and the alpha is copied, so each pixel equals
  // its source pixel.
  ASSERT_TRUE(dst.blendFrom(-3, -2, 10, 10, src, 0, 0, lerpChannel, copyChannel));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(dst.getPixel(x, y), src.getPixel(x + 3, y + 2)) << x << "," << y;
}

TEST(MemoryGraphicBlend, NegativeSourceMovesTheDestination) {
  TMemoryGraphic src(4, 4);
  fillIndexed(src, 255);
  TMemoryGraphic dst(6, 6, 0u);
  // Source origin (-1, -2) moves the start in the destination by (1, 2), to (2, 3), and shrinks
  // the area to 3 by 2, so destination (4, 4) takes source (2, 1).
  ASSERT_TRUE(dst.blendFrom(1, 1, 4, 4, src, -1, -2, copyChannel, copyChannel));
  EXPECT_EQ(dst.getPixel(1, 1), 0u);
  EXPECT_EQ(dst.getPixel(2, 3), src.getPixel(0, 0));
  EXPECT_EQ(dst.getPixel(4, 4), src.getPixel(2, 1));
  EXPECT_EQ(dst.getPixel(5, 5), 0u);  // the width shrank by the source's clip
}

TEST(MemoryGraphicBlend, SourceAlphaIsTheFactor) {
  TMemoryGraphic dst(2, 1, 0xFF204060u);
  const uint32_t src[2] = {0x00FFFFFFu, 0xFF0A0B0Cu};
  // The raw array comes with its own width and height. Each source pixel's alpha is the colour
  // factor, and keepChannel leaves the destination alpha at 0xFF.
  ASSERT_TRUE(dst.blendFromPixels(0, 0, 2, 1, src, 0, 0, 2, 1, lerpChannel, keepChannel));
  EXPECT_EQ(dst.getPixel(0, 0), 0xFF204060u);  // alpha 0 leaves the colour
  EXPECT_EQ(dst.getPixel(1, 0), 0xFF0A0B0Cu);  // alpha 255 replaces it
  // A destination start past the graphic, a null array and a source start past the array's width
  // each return false.
  EXPECT_FALSE(dst.blendFromPixels(2, 0, 1, 1, src, 0, 0, 2, 1, lerpChannel, keepChannel));
  EXPECT_FALSE(dst.blendFromPixels(0, 0, 2, 1, nullptr, 0, 0, 2, 1, lerpChannel, keepChannel));
  EXPECT_FALSE(dst.blendFromPixels(0, 0, 2, 1, src, 2, 0, 2, 1, lerpChannel, keepChannel));
  TMemoryGraphic invalid;
  EXPECT_FALSE(dst.blendFrom(0, 0, 1, 1, invalid, 0, 0, copyChannel, copyChannel));
}

TEST(MemoryGraphicBlend, CopyPixelsCopiesWholePixels) {
  TMemoryGraphic dst(3, 3, 0u);
  const uint32_t src[4] = {0x00000001u, 0x80000002u, 0xFF000003u, 0x01000004u};
  // copyPixels moves whole 32-bit values, alpha included, with no operator. From (2, 2) in a 3 by
  // 3 graphic only source (0, 0) lands, and from x -1 the source's second column lands in column
  // 0.
  ASSERT_TRUE(dst.copyPixels(2, 2, 2, 2, src, 0, 0, 2, 2));
  EXPECT_EQ(dst.getPixel(2, 2), 0x00000001u);
  EXPECT_EQ(dst.getPixel(1, 2), 0u);
  ASSERT_TRUE(dst.copyPixels(-1, 0, 2, 2, src, 0, 0, 2, 2));
  EXPECT_EQ(dst.getPixel(0, 0), 0x80000002u);
  EXPECT_EQ(dst.getPixel(0, 1), 0x01000004u);
}

}  // namespace
}  // namespace pg
