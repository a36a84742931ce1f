/*
 * Checks plane operations on small planes whose expected pixels can be written out by hand:
 * clipped copies, fills and bit operations, flips and half turns, lines and frames drawn through a
 * per-pixel callback, checkerboards, flattening onto a background, and mask helpers for 8-bit
 * channels. Each test fills a plane with known values, runs one operation and compares the rows
 * read back through getPixel. The later tests run the row-wise and paced forms of the mask passes
 * beside their plain forms on seeded random channels. The paced forms run under a manual clock and
 * a stop check that counts questions. The line tests share the recorder's globals gPlots and
 * gPlane.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/plane_ops.h"
#include "core/stop_check.h"
#include "core/stop_pacer.h"
#include "platform/clock.h"

namespace pg {
namespace plane_ops_test {

// Packs four channels with alpha in the top byte and blue in the low byte; the arguments are not
// masked, so each must be at most 255.
constexpr uint32_t px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Sizes the plane and numbers its pixels 100*y + x (alpha 0), to see where pixels go.
void numbered(TMTC& p, int w, int h) {
  ASSERT_TRUE(p.Resize(w, h));
  // The values stay distinct only while the width is at most 100; the widths used here are at most
  // 12.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *p.pixelAt(x, y) = static_cast<uint32_t>(100 * y + x);
}

// Reads through getPixel from the top row down, so the expectations do not depend on the order in
// which a plane stores its rows.
std::vector<std::vector<uint32_t>> pixels(const TMTC& p) {
  std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(p.Height));
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) rows[static_cast<size_t>(y)].push_back(p.getPixel(x, y));
  return rows;
}

// Widens each byte to int so that a failure prints numbers rather than characters.
std::vector<std::vector<int>> bytes(const TChannel& p) {
  std::vector<std::vector<int>> rows(static_cast<size_t>(p.Height));
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) rows[static_cast<size_t>(y)].push_back(p.getPixel(x, y));
  return rows;
}

// The rows must give at least Height rows of Width values; each value is cut to its low byte.
void setBytes(TChannel& p, const std::vector<std::vector<int>>& rows) {
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) *p.pixelAt(x, y) = static_cast<uint8_t>(rows[size_t(y)][size_t(x)]);
}

// ------------------------------------------------------------------ copies

TEST(PlaneOps, CopiesClipBothPlanes) {
  TMTC src, dst(8, 2);
  numbered(src, 12, 2);
  fill(dst, 0xEEu);
  // Point (-3, 0) and a rect 10 wide: 7 columns from source column 3 to destination column 0.
  EXPECT_TRUE(copyPlaneRect32(dst, src, {-3, 0}, {0, 0, 10, 2}));
  EXPECT_EQ(pixels(dst)[0], (std::vector<uint32_t>{3, 4, 5, 6, 7, 8, 9, 0xEE}));
  EXPECT_EQ(pixels(dst)[1][0], 103u);
  // An offset of 8 on the 8-wide destination leaves no column to copy, so the copy answers false.
  EXPECT_FALSE(copyPlane32(dst, src, 8, 0));
  // A source rect starting at column 12 of the 12-wide source is empty after clipping.
  EXPECT_FALSE(copyPlaneRect32(dst, src, {0, 0}, {12, 0, 3, 1}));

  // The plain copy walks the row orders of 8-bit planes (bottom-up) too.
  TChannel a(3, 2), b(3, 2);
  setBytes(a, {{1, 2, 3}, {4, 5, 6}});
  fill(b, 0);
  // Here the source comes first: the 3 x 2 rect placed at (1, 1) of b keeps only source row 0,
  // columns 0 and 1, which land at (1, 1) and (2, 1).
  EXPECT_TRUE(copyPlaneRect(a, b, {1, 1}, {0, 0, 3, 2}));
  EXPECT_EQ(bytes(b), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 1, 2}}));
  EXPECT_TRUE(copyPlane(a, b, 0, 0));
  EXPECT_EQ(bytes(b), bytes(a));
  EXPECT_FALSE(copyPlaneRect(a, dst, {0, 0}, {0, 0, 1, 1}));  // pixel sizes differ

  TMTC c(2, 2);
  // Columns 10 and 11 of rows 0 and 1 lie wholly inside both src and c, so nothing needs clipping.
  copyRect32NoClip(c, src, {0, 0}, {10, 0, 2, 2});
  EXPECT_EQ(pixels(c), (std::vector<std::vector<uint32_t>>{{10, 11}, {110, 111}}));
}

TEST(PlaneOps, CopyFromChannelAndBitmap) {
  TChannel ch(3, 1);
  setBytes(ch, {{0, 1, 255}});
  TMTC p(3, 1);
  fill(p, 0x12345678u);
  EXPECT_TRUE(copyFromChannel(p, ch, {0, 0}, {0, 0, 3, 1}));
  // A zero byte gives 0, byte 1 gives opaque grey 1 and byte 255 gives opaque white.
  EXPECT_EQ(pixels(p)[0], (std::vector<uint32_t>{0u, px(255, 1, 1, 1), 0xFFFFFFFFu}));

  // A bitmap 2 x 2 with a stride of 3 pixels.
  const uint32_t block[6] = {1, 2, 99, 3, 4, 99};
  // The stride is in bytes: 12 bytes is 3 pixels, so the padding pixels holding 99 are skipped.
  const SBitmap32View view{2, 2, reinterpret_cast<const uint8_t*>(block), 12};
  TMTC q(3, 3);
  fill(q, 0);
  // The 5 x 5 rect is clipped to the 2 x 2 bitmap and to q, and the bitmap lands at (1, 1).
  EXPECT_TRUE(copyFromBitmap(q, view, {1, 1}, {0, 0, 5, 5}));
  EXPECT_EQ(pixels(q), (std::vector<std::vector<uint32_t>>{{0, 0, 0}, {0, 1, 2}, {0, 3, 4}}));
  // Column 3 is past q's last column, 2.
  EXPECT_FALSE(copyFromBitmap(q, view, {3, 0}, {0, 0, 2, 2}));
}

// --------------------------------------------------------- fills and bits

TEST(PlaneOps, FillsAndBitOperations) {
  TMTC p(3, 2);
  fillColor(p, 0x80112233u);  // red 0x33 in the low byte of the colour
  // The red and blue bytes change places: the 0x33 from the low byte moves to bits 16 to 23.
  EXPECT_EQ(p.getPixel(2, 1), 0x80332211u);
  fill(p, 0);
  // Read as x 2, y 1 with width and height 5, the rect is clipped to the single pixel (2, 1) of
  // the 3 x 2 plane.
  EXPECT_TRUE(fillRect(p, {2, 1, 5, 5}, 7));
  EXPECT_EQ(pixels(p), (std::vector<std::vector<uint32_t>>{{0, 0, 0}, {0, 0, 7}}));
  // Column 3 is outside the 3-wide plane.
  EXPECT_FALSE(fillRectXY(p, 3, 0, 1, 1, 9));
  EXPECT_TRUE(setAlphaRect(p, {0, 0, 1, 2}, 0xAB));
  EXPECT_EQ(p.getPixel(0, 1), 0xAB000000u);
  setAlpha(p, 0x01);
  EXPECT_EQ(p.getPixel(2, 1), 0x01000007u);
  // Only the masked bits come from the value: (0x01000007 & ~0xFF00) | (0xFFFF5500 & 0xFF00) =
  // 0x01005507.
  EXPECT_TRUE(setBitsRect(p, {0, 0, 3, 2}, 0x0000FF00u, 0xFFFF5500u));
  EXPECT_EQ(p.getPixel(2, 1), 0x01005507u);
  // Pixel (0, 0) became 0xAB000000, then 0x01000000 after setAlpha and 0x01005500 after
  // setBitsRect; the OR gives 0x01F05500.
  orAll(p, 0x00F00000u);
  EXPECT_EQ(p.getPixel(0, 0), 0x01F05500u);
  EXPECT_TRUE(xorRect(p, {0, 0, 1, 1}, 0xFFFFFFFFu));
  EXPECT_EQ(p.getPixel(0, 0), 0xFE0FAAFFu);
  // Every byte of (1, 0), alpha included, becomes 0x5A, while (2, 0), outside the one-pixel rect,
  // keeps its earlier value.
  EXPECT_TRUE(fillRectBytes(p, {1, 0, 1, 1}, 0x5A));
  EXPECT_EQ(p.getPixel(1, 0), 0x5A5A5A5Au);
  EXPECT_EQ(p.getPixel(2, 0), 0x01F05500u);
  fill(p, px(40, 0, 0, 0));
  // Factor 51 takes each colour byte from 0 to 51 toward white. Alpha stays 40 even though the
  // colour's alpha is 0. Width 2 leaves (2, 0) alone.
  EXPECT_TRUE(blendRectXY(p, 0, 0, 2, 1, px(0, 255, 255, 255), 51));
  EXPECT_EQ(p.getPixel(1, 0), px(40, 51, 51, 51));
  EXPECT_EQ(p.getPixel(2, 0), px(40, 0, 0, 0));
  // x -1 with width 3 clips to columns 0 and 1, and rows 1 to 9 clip to row 1, so (2, 1) keeps the
  // fill.
  EXPECT_TRUE(applyRect(p, {-1, 1, 3, 9}, 0x77u, &pixelSet, 0));
  EXPECT_EQ(pixels(p)[1], (std::vector<uint32_t>{0x77, 0x77, px(40, 0, 0, 0)}));

  TChannel c(3, 1), d(3, 1);
  fill(c, 0x0F);
  // 0x0F xor 0xFF gives 0xF0, in column 1 only.
  EXPECT_TRUE(xorRect(c, {1, 0, 1, 1}, 0xFF));
  EXPECT_EQ(bytes(c)[0], (std::vector<int>{0x0F, 0xF0, 0x0F}));
  // byteMax keeps the larger byte: column 0 rises from 0x0F to 0x80, column 1 keeps 0xF0, and
  // column 2 lies outside the 2-wide rect.
  EXPECT_TRUE(mapRect(c, {0, 0, 2, 1}, 0x80, &byteMax));
  EXPECT_EQ(bytes(c)[0], (std::vector<int>{0x80, 0xF0, 0x0F}));
  EXPECT_FALSE(mapRect(p, {0, 0, 1, 1}, 0x80, &byteMax));  // not an 8-bit plane
  setBytes(d, {{255, 128, 0}});
  // byteMul scales each byte by the other plane's: 0x80 by 255 stays 0x80, 0xF0 by 128 (about
  // 120.5) lands on 0x78, and anything by 0 gives 0.
  EXPECT_TRUE(mapPlaneRect(c, d, {0, 0}, &byteMul, {0, 0, 3, 1}));
  EXPECT_EQ(bytes(c)[0], (std::vector<int>{0x80, 0x78, 0}));
}

// -------------------------------------------------------------------- flips

TEST(PlaneOps, FlipsMirrorsAndHalfTurns) {
  TMTC p;
  numbered(p, 3, 3);
  // This reverses the row order of the whole plane; flipVertical then restores it before the
  // mirror.
  EXPECT_TRUE(flipRectV(p, {0, 0, 3, 3}));
  EXPECT_EQ(pixels(p), (std::vector<std::vector<uint32_t>>{{200, 201, 202}, {100, 101, 102}, {0, 1, 2}}));
  flipVertical(p);
  // A rect at x 1, 2 wide and 2 high swaps columns 1 and 2 in rows 0 and 1 and leaves row 2 as it
  // is.
  EXPECT_TRUE(mirrorRectH(p, {1, 0, 2, 2}));
  EXPECT_EQ(pixels(p), (std::vector<std::vector<uint32_t>>{{0, 2, 1}, {100, 102, 101}, {200, 201, 202}}));
  numbered(p, 3, 3);
  EXPECT_TRUE(rotateRect180(p, {0, 0, 3, 3}));  // odd height: the middle row is mirrored
  EXPECT_EQ(pixels(p), (std::vector<std::vector<uint32_t>>{{202, 201, 200}, {102, 101, 100}, {2, 1, 0}}));
  numbered(p, 4, 2);
  // Only columns 1 to 3 turn: row 0 takes row 1's 101 to 103 reversed, and column 0 keeps 0 and
  // 100.
  EXPECT_TRUE(rotateRect180(p, {1, 0, 3, 2}));
  EXPECT_EQ(pixels(p), (std::vector<std::vector<uint32_t>>{{0, 103, 102, 101}, {100, 3, 2, 1}}));
  // x 4 is past the 4-wide plane.
  EXPECT_FALSE(mirrorRectH(p, {4, 0, 1, 1}));
}

// ------------------------------------------------- lines, frames, checkers

struct Plot {
  int x, y;
  // The value the line hands the callback for this point.
  uint32_t a;
  friend bool operator==(const Plot&, const Plot&) = default;
};
// Shared with recordPlot; each line test points gPlane at its own plane and clears gPlots.
std::vector<Plot> gPlots;
TMTC* gPlane = nullptr;
void recordPlot(uint32_t* p, uint32_t, uint32_t a) {
  // Turns the address back into (x, y) by its offset from pixel (0, 0), taking rows as Width
  // pixels apart going down.
  const auto off = p - gPlane->pixelAt(0, 0);
  gPlots.push_back({static_cast<int>(off % gPlane->Width), static_cast<int>(off / gPlane->Width), a});
}
// Adds rather than sets, so a pixel drawn twice shows the sum.
void countPlot(uint32_t* p, uint32_t colour, uint32_t) { *p += colour; }

TEST(PlaneOps, Lines) {
  TMTC p(5, 5);
  gPlane = &p;
  gPlots.clear();
  // From (0, 0) with value 0 to (3, 1) with value 30: four points, the value rising by 10 at each
  // point.
  drawLine(p, 0, 0, 0, 3, 1, 30, 0, &recordPlot);
  EXPECT_EQ(gPlots, (std::vector<Plot>{{0, 0, 0}, {1, 0, 10}, {2, 0, 20}, {3, 1, 30}}));
  gPlots.clear();
  // Equal ends draw a single point carrying the first value, 9.
  drawLine(p, 2, 2, 9, 2, 2, 50, 0, &recordPlot);
  EXPECT_EQ(gPlots, (std::vector<Plot>{{2, 2, 9}}));
  gPlots.clear();
  // The points from (-1, 4) to (1, 6) are (-1, 4), (0, 5) and (1, 6), and none of them lies in the
  // 5 x 5 plane.
  drawLine(p, -1, 4, 0, 1, 6, 0, 0, &recordPlot);  // only (0, 5)... outside too: nothing but inside points
  EXPECT_EQ(gPlots, (std::vector<Plot>{}));
  // Of the points from (-1, 3) to (1, 5), only the middle one, (0, 4), is inside; gPlots is still
  // empty from the line above.
  drawLine(p, -1, 3, 0, 1, 5, 0, 0, &recordPlot);
  EXPECT_EQ(gPlots, (std::vector<Plot>{{0, 4, 0}}));
}

TEST(PlaneOps, FramesDrawEveryBorderPixelOnce) {
  TMTC p(5, 6);
  fill(p, 0);
  // For a frame one column wide, each of its five pixels gets the light value 1 once, never a sum
  // with 1000.
  drawFrame(p, {1, 0, 1, 5}, 1, 1000, 0, &countPlot);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(p.getPixel(1, y), y < 5 ? 1u : 0u) << y;
  fill(p, 0);
  // On a 3 x 3 frame the top and left sides take 1 and the right and bottom sides take 1000. The
  // top-right corner goes with the right side and the bottom-left with the left side. The centre
  // (2, 2) stays 0.
  drawFrame(p, {1, 1, 3, 3}, 1, 1000, 0, &countPlot);
  EXPECT_EQ(pixels(p)[1], (std::vector<uint32_t>{0, 1, 1, 1000, 0}));
  EXPECT_EQ(pixels(p)[2], (std::vector<uint32_t>{0, 1, 0, 1000, 0}));
  EXPECT_EQ(pixels(p)[3], (std::vector<uint32_t>{0, 1, 1000, 1000, 0}));
  fill(p, 0);
  // Frames the whole 5 x 6 plane with light 0xFFFFFF and dark 0.
  frameAll(p, 0xFFFFFF, 0, 255);
  EXPECT_EQ(p.getPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(p.getPixel(4, 5), 0u);
  EXPECT_EQ(p.getPixel(4, 0), 0u);  // the top line leaves out its last pixel, the right line is dark
  EXPECT_EQ(p.getPixel(0, 5), 0xFFFFFFu);
}

TEST(PlaneOps, CheckerCellsStartAtTheRect) {
  TMTC p(10, 10);
  fill(p, 0);
  // With cells of 4 the cell of (x, y) is (x / 4, y / 4); cells whose sum is even take the last
  // colour, 2.
  EXPECT_TRUE(fillChecker(p, {0, 0, 10, 10}, {4, 4}, 1, 2));
  // 3 x 3 cells; the last ones are 2 pixels wide or high; the first is even.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(p.getPixel(x, y), ((x / 4 + y / 4) % 2) ? 1u : 2u) << x << "," << y;
  fill(p, 0);
  // Cells count from the rect's corner: (7, 7) is cell (0, 0) and takes 2, (9, 8) is cell (1, 0)
  // and takes 1, and (6, 7) lies left of the rect and stays 0.
  EXPECT_TRUE(fillChecker(p, {7, 7, 9, 9}, {2, 2}, 1, 2));
  EXPECT_EQ(p.getPixel(7, 7), 2u);
  EXPECT_EQ(p.getPixel(9, 8), 1u);
  EXPECT_EQ(p.getPixel(6, 7), 0u);
}

TEST(PlaneOps, FlatteningOntoACheckerOrAColour) {
  TMTC p(4, 1);
  *p.pixelAt(0, 0) = px(255, 1, 2, 3);
  *p.pixelAt(1, 0) = px(0, 9, 9, 9);
  *p.pixelAt(2, 0) = px(51, 255, 255, 255);
  *p.pixelAt(3, 0) = px(0, 9, 9, 9);
  TMTC q(4, 1);
  // q keeps the same four pixels for the flat-colour case below.
  copyPlane32(q, p, 0, 0);
  // Cells of 2 counted from x = -1: column 0 lies in cell 0 (truncating), 1..2 in cell 1, 3 in cell 2.
  EXPECT_TRUE(compositeOnChecker(p, {0, 0, 4, 1}, {-1, 0}, {2, 2}, 0xAA000000u, 0xBB000000u));
  EXPECT_EQ(pixels(p)[0], (std::vector<uint32_t>{px(255, 1, 2, 3), 0xAA000000u, px(0xAA, 51, 51, 51), 0xBB000000u}));
  // x 1 with width 9 clips to columns 1 to 3; column 0 is opaque in any case.
  EXPECT_TRUE(compositeOnColor(q, {1, 0, 9, 1}, 0x7F000000u));
  EXPECT_EQ(pixels(q)[0], (std::vector<uint32_t>{px(255, 1, 2, 3), 0x7F000000u, px(0x7F, 51, 51, 51), 0x7F000000u}));
  // Column 4 is past the 4-wide plane.
  EXPECT_FALSE(compositeOnColor(q, {4, 0, 9, 1}, 0));
}

// ------------------------------------------------------------ mask helpers

TEST(PlaneOps, BoundsOfNonZero) {
  TChannel c(10, 10);
  fill(c, 0);
  TRect r{1, 2, 3, 4};
  // With no non-zero byte the answer is false, and r keeps what it held.
  EXPECT_FALSE(boundsOfNonZero(c, r));
  EXPECT_EQ(r, (TRect{1, 2, 3, 4}));
  *c.pixelAt(5, 7) = 1;
  // The bounds are exclusive on the right and at the bottom: the byte at (5, 7) gives {5, 7, 6,
  // 8}.
  EXPECT_TRUE(boundsOfNonZero(c, r));
  EXPECT_EQ(r, (TRect{5, 7, 6, 8}));
  *c.pixelAt(9, 0) = 3;
  *c.pixelAt(0, 9) = 3;
  EXPECT_TRUE(boundsOfNonZero(c, r));
  EXPECT_EQ(r, (TRect{0, 0, 10, 10}));
  // Every non-zero byte becomes 200 and zeros stay.
  setNonZero(c, 200);
  EXPECT_EQ(c.getPixel(9, 0), 200);
  EXPECT_EQ(c.getPixel(1, 0), 0);
}

struct EdgeLog {
  TChannel* plane;
  std::vector<std::vector<int>> marks;
};
// Finds the byte's coordinates by comparing its address with every pixel's, so the channel's row
// order does not matter. It marks 2 for an edge byte and 1 for an inner one.
void logEdge(uint8_t* p, bool edge, void* ctx) {
  auto* log = static_cast<EdgeLog*>(ctx);
  for (int y = 0; y < log->plane->Height; ++y)
    for (int x = 0; x < log->plane->Width; ++x)
      if (log->plane->pixelAt(x, y) == p) log->marks[size_t(y)][size_t(x)] = edge ? 2 : 1;
}

TEST(PlaneOps, TraceEdgesMarksBorderBytes) {
  TChannel c(5, 4);
  setBytes(c, {{0, 0, 0, 0, 9}, {0, 9, 9, 9, 9}, {0, 9, 9, 9, 9}, {0, 9, 9, 9, 0}});
  EdgeLog log{&c, std::vector<std::vector<int>>(4, std::vector<int>(5, 0))};
  // Only non-zero bytes are visited. A byte is an edge when a neighbour to its left, right, top or
  // bottom is zero or off the plane. (3, 2) is inner although the diagonal (4, 3) is zero, and (4,
  // 1) is an edge because the border lies to its right.
  traceEdges(c, {0, 0, 5, 4}, &logEdge, &log);
  EXPECT_EQ(log.marks, (std::vector<std::vector<int>>{
                           {0, 0, 0, 0, 2}, {0, 2, 2, 2, 2}, {0, 2, 1, 1, 2}, {0, 2, 2, 2, 0}}));
  // A partial rect visits only its bytes; edges are still judged in the whole plane.
  log.marks.assign(4, std::vector<int>(5, 0));
  traceEdges(c, {2, 1, 4, 3}, &logEdge, &log);
  EXPECT_EQ(log.marks, (std::vector<std::vector<int>>{
                           {0, 0, 0, 0, 0}, {0, 0, 2, 2, 0}, {0, 0, 1, 1, 0}, {0, 0, 0, 0, 0}}));
}

TEST(PlaneOps, OutlineAndEdgeBandOfABlob) {
  TChannel c(6, 6);
  const std::vector<std::vector<int>> blob = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 7, 9, 0, 0},
                                              {0, 0, 3, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
  setBytes(c, blob);
  // Non-zero bytes become 255, and each zero byte among the eight around them becomes 42, so the
  // ring includes the corners.
  markOutline(c, 255, 42);
  EXPECT_EQ(bytes(c), (std::vector<std::vector<int>>{{0, 0, 0, 0, 0, 0},
                                                     {0, 42, 42, 42, 42, 0},
                                                     {0, 42, 255, 255, 42, 0},
                                                     {0, 42, 255, 255, 42, 0},
                                                     {0, 42, 42, 42, 42, 0},
                                                     {0, 0, 0, 0, 0, 0}}));
  setBytes(c, blob);
  // Ring bytes beside the blob's sides become 84, and those touching it only at a corner stay 42.
  markEdgeBand(c, 255);
  EXPECT_EQ(bytes(c), (std::vector<std::vector<int>>{{0, 0, 0, 0, 0, 0},
                                                     {0, 42, 84, 84, 42, 0},
                                                     {0, 84, 255, 255, 84, 0},
                                                     {0, 84, 255, 255, 84, 0},
                                                     {0, 42, 84, 84, 42, 0},
                                                     {0, 0, 0, 0, 0, 0}}));
  // A blob on the border: runs at a line's start or end are marked on their inner side only.
  TChannel e(4, 1);
  // Each end run marks only its inner neighbour.
  setBytes(e, {{5, 0, 0, 5}});
  markOutline(e, 255, 42);
  EXPECT_EQ(bytes(e)[0], (std::vector<int>{255, 42, 42, 255}));
  // Column 0 is two bytes from the run, so it stays 0.
  setBytes(e, {{0, 0, 5, 0}});
  markOutline(e, 255, 42);
  EXPECT_EQ(bytes(e)[0], (std::vector<int>{0, 42, 255, 42}));
}

// The row-wise column passes against the plain column walks on seeded
// random channels: thin and square, sparse and dense, with runs reaching the
// borders (a byte between two inside runs is marked twice).
TEST(PlaneOps, OutlineAndEdgeBandMatchTheirPlainForms) {
  struct SCase {
    int w, h, zeroPercent;
  };
  // The sizes include single rows and single columns; zeroPercent sets how sparse the non-zero
  // bytes are.
  const SCase cases[] = {{1, 1, 50}, {9, 1, 40}, {1, 11, 40}, {37, 23, 30}, {64, 70, 60}, {50, 50, 90}, {41, 3, 10}};
  std::mt19937 rng(7331);
  for (const SCase& c : cases) {
    for (const bool band : {false, true}) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (band ? " band" : " outline"));
      TChannel fast(c.w, c.h), plain(c.w, c.h);
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          // One draw decides zero or not and a second picks 1 to 255; both channels get the same
          // byte.
          const int v = int(rng() % 100) < c.zeroPercent ? 0 : 1 + int(rng() % 255);
          *fast.pixelAt(x, y) = *plain.pixelAt(x, y) = static_cast<uint8_t>(v);
        }
      if (band) {
        markEdgeBand(fast, 255);
        markEdgeBandPlain(plain, 255);
      } else {
        markOutline(fast, 200, 42);
        markOutlinePlain(plain, 200, 42);
      }
      EXPECT_EQ(bytes(fast), bytes(plain));
    }
  }
}

// The paced passes (asking between rows when a question is due) leave the
// bytes the plain passes leave, however often they ask; a stop ends them
// with false. The clock moves at every reading, so the question comes due
// every few rows.
TEST(PlaneOps, PacedPassesMatchThePlainOnesAndEndOnAStop) {
  using Plain = void (*)(TChannel&);
  using Paced = bool (*)(TChannel&, CStopPacer&);
  struct SCase {
    const char* what;
    Plain plain;
    Paced paced;
  };
  // Each case pairs an unpaced pass with its paced form; the paced edge band is the outline
  // followed by raising the band.
  const SCase cases[] = {
      {"outline", [](TChannel& c) { markOutline(c, 200, 42); },
       [](TChannel& c, CStopPacer& p) { return markOutlinePaced(c, 200, 42, p); }},
      {"edge band", [](TChannel& c) { markEdgeBand(c, 255); },
       [](TChannel& c, CStopPacer& p) { return markOutlinePaced(c, 255, 42, p) && raiseEdgeBandPaced(c, 255, p); }},
      {"non-zero set", [](TChannel& c) { setNonZero(c, 9); },
       [](TChannel& c, CStopPacer& p) { return setNonZeroPaced(c, 9, p); }},
      {"solid interior",
       [](TChannel& c) { traceEdges(c, TRect{0, 0, c.Width, c.Height}, [](uint8_t* b, bool edge, void*) {
                           // Setting inner bytes to 255 makes the visited set show in the bytes.
                           if (!edge) *b = 255;
                         }, nullptr); },
       [](TChannel& c, CStopPacer& p) {
         return traceEdgesPaced(c, TRect{0, 0, c.Width, c.Height}, [](uint8_t* b, bool edge, void*) {
           if (!edge) *b = 255;
         }, nullptr, p);
       }},
      {"bounds",
       [](TChannel& c) {
         TRect r{};
         // Writes a sum of the found bounds into (0, 0), so the byte comparison also checks the
         // rect.
         if (boundsOfNonZero(c, r)) *c.pixelAt(0, 0) = uint8_t(r.Left + r.Top * 3 + r.Right * 5 + r.Bottom * 7);
       },
       [](TChannel& c, CStopPacer& p) {
         TRect r{};
         bool stopped = false;
         if (boundsOfNonZeroPaced(c, r, p, stopped)) *c.pixelAt(0, 0) = uint8_t(r.Left + r.Top * 3 + r.Right * 5 + r.Bottom * 7);
         // The paced search answers false both when it finds nothing and when it is stopped, so
         // here success means not stopped.
         return !stopped;
       }},
  };
  std::mt19937 rng(4242);
  TChannel source(53, 61);
  for (int y = 0; y < source.Height; ++y)
    for (int x = 0; x < source.Width; ++x)
      *source.pixelAt(x, y) = int(rng() % 100) < 40 ? 0 : static_cast<uint8_t>(1 + rng() % 255);
  const auto copyInto = [&](TChannel& c) {
    for (int y = 0; y < source.Height; ++y)
      for (int x = 0; x < source.Width; ++x) *c.pixelAt(x, y) = *source.pixelAt(x, y);
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    TChannel plain(source.Width, source.Height);
    copyInto(plain);
    c.plain(plain);
    ManualClock clock(0, kStopAskIntervalMs / 4);  // due at every fourth reading
    // setClock hands back the clock it replaces, which is put back after the case.
    Clock* previous = setClock(&clock);
    int asked = 0;
    int stopAt = 0;  // 0: never
    {
      // Counts every question. With stopAt 0 the count, which is at least 1, never matches, so the
      // first run is not stopped.
      const CStopCheck check([&] { return ++asked == stopAt; });
      TChannel paced(source.Width, source.Height);
      copyInto(paced);
      CStopPacer pacer;
      EXPECT_TRUE(c.paced(paced, pacer));
      EXPECT_EQ(bytes(paced), bytes(plain));
      // More than two questions ensure the stop points below fall inside the pass.
      EXPECT_GT(asked, 2);
      const int questions = asked;
      // Stops at about five points from the first question to the last one counted. Each point
      // runs on a fresh copy with a fresh pacer and the count reset.
      for (stopAt = 1; stopAt <= questions; stopAt += std::max(1, questions / 5)) {
        asked = 0;
        TChannel stopped(source.Width, source.Height);
        copyInto(stopped);
        CStopPacer again;
        EXPECT_FALSE(c.paced(stopped, again)) << "stop at question " << stopAt;
      }
    }
    // Puts back the previous clock after the check's block has closed.
    setClock(previous);
  }
}

}  // namespace plane_ops_test
}  // namespace pg
