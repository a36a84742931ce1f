// Composition of the layers into the composite, the grid, the thumbnails and
// preview that follow a change, the link opacities and the flow transfers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <random>
#include <vector>

#include "core/blend_rows.h"
#include "core/bmp_file.h"
#include "core/parallel.h"
#include "core/resample.h"
#include "document/doc_compose.h"
#include "document/flow_transfer.h"
#include "document/layer_ops.h"
#include "document/layer_thumbnail.h"
#include "document/paper_compose.h"
#include "document/paper_view.h"
#include "paper_view_fixture.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

// Layers of several modes, sizes and offsets over a 70 x 50 document: one
// hidden, one at opacity 0, one smaller than the document, one reaching past
// it on every side.
struct ComposeFixture : ViewFixture {
  ComposeFixture() : ViewFixture(70, 50, 64, 48) {
    randomLayer(0, 11, lbmNormal, 70, 50);
    randomLayer(1, 12, lbmMultiply, 40, 30, -10, -5);   // lies inside, away from (0, 0)
    randomLayer(2, 13, lbmOverlay, 100, 80, 12, 9);     // reaches past every side
    randomLayer(3, 14, lbmScreen, 70, 50);
    randomLayer(4, 15, lbmHue, 33, 21, 5, 3);
    randomLayer(5, 16, lbmAdd, 70, 50);
    layer(3)->opacity = 0;
    layer(4)->opacity = 140;
    layer(5)->visible = false;
    layer(2)->opacity = 200;
  }

  // Positions whose composite pixel differs from the reference.
  std::vector<TPoint> mismatches() const {
    std::vector<TPoint> bad;
    for (int32_t y = 0; y < doc->height(); ++y)
      for (int32_t x = 0; x < doc->width(); ++x)
        if (doc->composite().getPixel(x, y) != referencePixel(*doc, x, y)) bad.push_back({x, y});
    return bad;
  }
};

struct ComposeCase {
  const char* name;
  bool canvasColor;
  uint32_t paper;  // pixel order
};

class ComposeTable : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeTable, TheCompositeIsTheReferenceOfTheBlendOperators) {
  ComposeFixture f;
  f.doc->setBackgroundFlags(GetParam().canvasColor, f.doc->showBgPattern());
  f.doc->setPaperColorValue(PaperColor::fromPixel(GetParam().paper));
  CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 70, 50}, false);
  const auto bad = f.mismatches();
  EXPECT_TRUE(bad.empty()) << bad.size() << " pixels differ, the first at " << bad[0].X << "," << bad[0].Y;
  if (GetParam().canvasColor) {
    for (int32_t y = 0; y < 50; ++y)
      for (int32_t x = 0; x < 70; ++x) ASSERT_EQ(pixelAlpha(f.doc->composite().getPixel(x, y)), 255u);
  }
}

TEST_P(ComposeTable, ADirtyRectangleIsRecomposedAndNothingElseChanges) {
  ComposeFixture f;
  f.doc->setBackgroundFlags(GetParam().canvasColor, f.doc->showBgPattern());
  f.doc->setPaperColorValue(PaperColor::fromPixel(GetParam().paper));
  CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 70, 50}, false);
  // Paint into two layers under (17, 6, 23, 31) and recompose that part only.
  const SRectXYWH dirty{17, 6, 23, 31};
  std::mt19937 rng(5);
  for (int32_t y = dirty.Y; y < dirty.Y + dirty.Height; ++y)
    for (int32_t x = dirty.X; x < dirty.X + dirty.Width; ++x) {
      EXPECT_TRUE(f.layer(0)->image->setPixel(x, y, rng()));
      EXPECT_TRUE(f.layer(2)->image->setPixel(x + 12, y + 9, rng() | 0x80000000u));
    }
  CDocCompose(*f.doc).composeRect(dirty, false);
  const auto bad = f.mismatches();
  EXPECT_TRUE(bad.empty()) << bad.size() << " pixels differ, the first at " << bad[0].X << "," << bad[0].Y;
}

// A replay that nobody watches holds composition back: the composite stays
// as it was while the layers change, and what was marked is composed when
// it is shown, to the pixels composing at once gives; the hold ends the
// same way.
TEST_P(ComposeTable, AHeldCompositionIsComposedWhenShownToTheSamePixels) {
  ComposeFixture f;
  f.doc->setBackgroundFlags(GetParam().canvasColor, f.doc->showBgPattern());
  f.doc->setPaperColorValue(PaperColor::fromPixel(GetParam().paper));
  const auto snapshot = [&f] {
    std::vector<uint32_t> p;
    for (int32_t y = 0; y < 50; ++y)
      for (int32_t x = 0; x < 70; ++x) p.push_back(f.doc->composite().getPixel(x, y));
    return p;
  };
  CDocCompose compose(*f.doc);
  compose.composeRect(SRectXYWH{0, 0, 70, 50}, false);
  const std::vector<uint32_t> before = snapshot();
  compose.holdComposition(true);
  std::mt19937 rng(9);
  for (int round = 0; round < 3; ++round) {
    const SRectXYWH dirty{int32_t(rng() % 50), int32_t(rng() % 30), 1 + int32_t(rng() % 20), 1 + int32_t(rng() % 20)};
    for (int32_t y = dirty.Y; y < dirty.Y + dirty.Height; ++y)
      for (int32_t x = dirty.X; x < dirty.X + dirty.Width; ++x) EXPECT_TRUE(f.layer(0)->image->setPixel(x, y, rng()));
    compose.composeRect(dirty, true);
  }
  f.layer(5)->visible = !f.layer(5)->visible;  // a toggle: the whole picture
  compose.redraw(true);
  EXPECT_EQ(snapshot(), before) << "nothing is composed while held";
  compose.composePending();
  auto bad = f.mismatches();
  EXPECT_TRUE(bad.empty()) << bad.size() << " pixels differ, the first at " << bad[0].X << "," << bad[0].Y;
  // Marked again, then the hold ends.
  const std::vector<uint32_t> shown = snapshot();
  EXPECT_TRUE(f.layer(0)->image->setPixel(3, 4, ~f.layer(0)->image->getPixel(3, 4)));
  compose.composeRect(SRectXYWH{3, 4, 1, 1}, true);
  EXPECT_EQ(snapshot(), shown);
  compose.holdComposition(false);
  bad = f.mismatches();
  EXPECT_TRUE(bad.empty()) << bad.size() << " pixels differ, the first at " << bad[0].X << "," << bad[0].Y;
  compose.composeRect(SRectXYWH{0, 0, 70, 50}, false);  // no longer held: at once
  EXPECT_TRUE(f.mismatches().empty());
}

INSTANTIATE_TEST_SUITE_P(Paper, ComposeTable,
                         ::testing::Values(ComposeCase{"OverWhitePaper", true, 0xFFFFFF},
                                           ComposeCase{"OverColouredPaper", true, 0x3366CC},
                                           ComposeCase{"Transparent", false, 0xFFFFFF}),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture of many bands is composed on every core when it is large: the
// same pixels as on one thread, over paper and transparent, and with a
// dissolve layer (whose bands stay on one thread).
TEST(PaperCompose, ManyBandsGiveTheSamePixelsAtAnyThreadCount) {
  struct Case {
    const char* what;
    bool canvasColor;
    bool dissolve;
  };
  const Case cases[] = {
      {"over paper", true, false},
      {"transparent", false, false},
      {"with a dissolve layer", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewFixture f(600, 520, 64, 48);
    f.randomLayer(0, 21, lbmNormal, 600, 520);
    f.randomLayer(1, 22, lbmMultiply, 300, 200, 40, 150);
    f.randomLayer(2, 23, lbmOverlay, 700, 600, -30, -20);
    f.randomLayer(3, 24, lbmScreen, 600, 520);
    f.layer(2)->opacity = 180;
    f.layer(3)->dissolve = c.dissolve;
    f.layer(3)->dissolveAmount = 150;
    f.doc->setBackgroundFlags(c.canvasColor, f.doc->showBgPattern());
    std::vector<uint32_t> planes[2];
    const int workers[2] = {1, 4};
    for (int k = 0; k < 2; ++k) {
      const int old = setParallelWorkers(workers[k]);
      fillPlane(f.doc->composite(), 0x12345678u);
      CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 600, 520}, false);
      setParallelWorkers(old);
      for (int32_t y = 0; y < 520; ++y)
        planes[k].insert(planes[k].end(), f.doc->composite().pixelAt(0, y), f.doc->composite().pixelAt(0, y) + 600);
    }
    ASSERT_EQ(planes[0].size(), planes[1].size());
    EXPECT_TRUE(planes[0] == planes[1]);
    // And they are the reference's, on both sides of band edges.
    if (c.dissolve) continue;
    for (const TPoint p : {TPoint{0, 0}, TPoint{599, 519}, TPoint{310, 63}, TPoint{310, 64}, TPoint{45, 127}})
      EXPECT_EQ(planes[1][size_t(p.Y) * 600 + size_t(p.X)], referencePixel(*f.doc, p.X, p.Y));
  }
}

// Opaque random pixels over the whole image, but one transparent pixel in
// every holeEvery-th tile (none for 0), and every fifth tile one opaque colour.
void opaqueLayer(CLayerData& layer, uint32_t seed, int32_t holeEvery) {
  std::mt19937 rng(seed);
  CBlockVMTC& img = *layer.image;
  for (int32_t ty = 0, n = 0; ty < img.rows(); ++ty)
    for (int32_t tx = 0; tx < img.columns(); ++tx, ++n) {
      const SRectXYWH tile{tx * 32, ty * 32, 32, 32};
      if (n % 5 == 4) {
        ASSERT_TRUE(img.fillMaskedRect(tile, 0xFFFFFFFFu, rng() | 0xFF000000u));
        continue;
      }
      for (int32_t y = tile.Y; y < std::min(tile.Y + 32, img.height()); ++y)
        for (int32_t x = tile.X; x < std::min(tile.X + 32, img.width()); ++x)
          ASSERT_TRUE(img.setPixel(x, y, rng() | 0xFF000000u));
      if (holeEvery > 0 && n % holeEvery == 0) {
        ASSERT_TRUE(img.setPixel(std::min(tile.X + 19, img.width() - 1), std::min(tile.Y + 7, img.height() - 1),
                                 rng() & 0x00FFFFFFu));
      }
    }
}

// Over the paper, the parts of layers under an opaque Normal layer at full
// opacity are not composed: the picture stays the reference's, with layers of
// every mode under and over such layers, cells that a layer covers only in
// part (offsets off the tile grid, a transparent pixel, the layer's edge),
// and layers that look like covering ones but are not (opacity 254, dissolve,
// hidden). At every kernel level and thread count, whole and for a small
// rectangle off the bands' and tiles' edges.
TEST(PaperCompose, LayersUnderOpaqueOnesGiveTheReferencePixels) {
  const ComposeCase cases[] = {
      {"over white paper", true, 0xFFFFFF},
      {"over coloured paper", true, 0x3366CC},
      {"transparent display (nothing is left out)", false, 0xFFFFFF},
  };
  ViewFixture f(300, 230, 64, 48);
  int32_t at = 0;
  // The layers of every mode, bottom up, the covering ones among them.
  for (int32_t mode = 0; mode <= int32_t{lbmPinLight}; ++mode) {
    f.randomLayer(at++, 100 + uint32_t(mode), uint8_t(mode), 120, 90, -37 * (mode % 5), -29 * (mode % 4));
    if (mode == 7) {
      const int32_t i = f.randomLayer(at++, 7, lbmNormal, 260, 200, -17, -9);
      opaqueLayer(*f.layer(i), 7, 3);
    }
  }
  const int32_t cover = f.randomLayer(at++, 8, lbmNormal, 290, 220, 5, 3);  // misses the right and bottom edges
  opaqueLayer(*f.layer(cover), 8, 5);
  for (int32_t k = 0; k < 3; ++k) {  // opaque, but not covering
    const int32_t i = f.randomLayer(at++, 9 + uint32_t(k), lbmNormal, 130, 100, -70 * k, -60 * k);
    opaqueLayer(*f.layer(i), 9 + uint32_t(k), 0);
    if (k == 0) f.layer(i)->opacity = 254;
    if (k == 1) {
      f.layer(i)->dissolve = true;
      f.layer(i)->dissolveAmount = 100;
    }
    if (k == 2) f.layer(i)->visible = false;
  }
  f.randomLayer(at++, 12, lbmDifference, 300, 230);
  const int32_t top = f.randomLayer(at++, 13, lbmNormal, 200, 150, -40, -50);
  opaqueLayer(*f.layer(top), 13, 0);

  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.name);
    f.doc->setBackgroundFlags(c.canvasColor, f.doc->showBgPattern());
    f.doc->setPaperColorValue(PaperColor::fromPixel(c.paper));
    std::vector<uint32_t> want;
    for (int32_t y = 0; y < 230; ++y)
      for (int32_t x = 0; x < 300; ++x) want.push_back(referencePixel(*f.doc, x, y));
    for (int level = 0; level <= kRowKernelTopLevel; ++level)
      for (const int workers : {1, 2, 5}) {
        const int oldLevel = setRowKernelLevel(level);
        const int oldWorkers = setParallelWorkers(workers);
        fillPlane(f.doc->composite(), 0x12345678u);
        CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 300, 230}, false);
        ASSERT_TRUE(fillRect(f.doc->composite(), SRectXYWH{45, 50, 101, 37}, 0x12345678u));
        CDocCompose(*f.doc).composeRect(SRectXYWH{45, 50, 101, 37}, false);
        setParallelWorkers(oldWorkers);
        setRowKernelLevel(oldLevel);
        for (int32_t y = 0; y < 230; ++y)
          for (int32_t x = 0; x < 300; ++x)
            ASSERT_EQ(f.doc->composite().getPixel(x, y), want[size_t(y) * 300 + size_t(x)])
                << x << "," << y << " at level " << level << " on " << workers;
      }
  }
}

// Many small layers scattered over the picture, some opaque Normal ones
// (down to a single pixel, which covers a cell only where a rectangle cuts
// the cell to that pixel), some reaching past the edges, under a large
// opaque one: each band walks only the layers that meet it, and the picture
// stays the reference's, whole and for rectangles of one pixel and a few.
TEST(PaperCompose, ManySmallLayersGiveTheReferencePixels) {
  ViewFixture f(260, 200, 64, 48);
  f.randomLayer(0, 3, lbmNormal, 260, 200);
  std::mt19937 rng(29);
  for (int32_t k = 1; k <= 150; ++k) {
    const int32_t w = 1 + int32_t(rng() % 40), h = 1 + int32_t(rng() % 40);
    const int32_t at = f.randomLayer(k, 50 + uint32_t(k), k % 7 == 0 ? lbmMultiply : lbmNormal, w, h,
                                     -int32_t(rng() % 280) + 10, -int32_t(rng() % 220) + 10);
    if (k % 3 != 0) opaqueLayer(*f.layer(at), uint32_t(k), 0);
  }
  const int32_t big = f.randomLayer(151, 7, lbmNormal, 100, 70, -120, -90);
  opaqueLayer(*f.layer(big), 7, 0);
  for (int32_t k = 152; k < 170; ++k) f.randomLayer(k, uint32_t(k), lbmNormal, 1, 1, -int32_t(rng() % 260), -int32_t(rng() % 200));
  std::vector<uint32_t> want;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 260; ++x) want.push_back(referencePixel(*f.doc, x, y));
  const auto check = [&](const char* what) {
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 260; ++x)
        ASSERT_EQ(f.doc->composite().getPixel(x, y), want[size_t(y) * 260 + size_t(x)]) << what << " " << x << "," << y;
  };
  for (const int workers : {1, 3}) {
    const int oldWorkers = setParallelWorkers(workers);
    fillPlane(f.doc->composite(), 0x12345678u);
    CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 260, 200}, false);
    check("whole");
    // Every pixel alone, then rectangles of a few, at the small layers' corners.
    fillPlane(f.doc->composite(), 0x12345678u);
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 260; ++x) CDocCompose(*f.doc).composeRect(SRectXYWH{x, y, 1, 1}, false);
    check("pixel by pixel");
    fillPlane(f.doc->composite(), 0x12345678u);
    for (int32_t y = 0; y < 200; y += 3)
      for (int32_t x = 0; x < 260; x += 5) CDocCompose(*f.doc).composeRect(SRectXYWH{x, y, 5, 3}, false);
    check("in rectangles of 5 x 3");
    setParallelWorkers(oldWorkers);
  }
}

TEST(PaperCompose, HiddenAndClearLayersAreSkippedEntirely) {
  ViewFixture f(40, 30, 40, 30);
  f.randomLayer(0, 1, lbmNormal, 40, 30);
  CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 40, 30}, false);
  TMTC before(40, 30);
  ASSERT_TRUE(before.copyPixelsFrom(f.doc->composite()));
  // A layer that would change everything, hidden, then at opacity 0.
  const int32_t top = f.randomLayer(1, 2, lbmDifference, 40, 30);
  f.layer(top)->visible = false;
  CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 40, 30}, false);
  EXPECT_EQ(std::memcmp(before.Bits, f.doc->composite().Bits, size_t(before.ByteSize())), 0);
  f.layer(top)->visible = true;
  f.layer(top)->opacity = 0;
  CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 40, 30}, false);
  EXPECT_EQ(std::memcmp(before.Bits, f.doc->composite().Bits, size_t(before.ByteSize())), 0);
}

TEST(PaperCompose, OffsetsFarOutsideReadNothingAndChangeNothing) {
  ViewFixture f(40, 30, 40, 30);
  const int32_t i = f.randomLayer(0, 3, lbmNormal, 40, 30);
  for (const TPoint off : {TPoint{INT32_MAX, 0}, TPoint{INT32_MIN, INT32_MIN}, TPoint{-40, 0}, TPoint{0, 30}}) {
    f.layer(i)->offsetX = off.X;
    f.layer(i)->offsetY = off.Y;
    CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 40, 30}, false);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(f.doc->composite().getPixel(x, y), 0xFFFFFFFFu) << off.X;
  }
}

TEST(PaperCompose, RectanglesOutsideTheCompositeAreIgnored) {
  ViewFixture f(40, 30, 40, 30);
  f.randomLayer(0, 3, lbmNormal, 40, 30);
  CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 40, 30}, true);
  // The layer changes, but no rectangle below reaches the composite.
  EXPECT_TRUE(f.layer(0)->image->fillRGBRect(SRectXYWH{0, 0, 40, 30}, 0x00123456));
  const TMTC& composite = f.doc->composite();
  const std::vector<uint8_t> before(composite.Bits, composite.Bits + composite.ByteSize());
  CDocCompose(*f.doc).composeRect(SRectXYWH{-100, -100, 50, 50}, true);
  CDocCompose(*f.doc).composeRect(SRectXYWH{INT32_MAX - 5, 0, 5, 5}, true);
  CDocCompose(*f.doc).composeRect(SRectXYWH{10, 10, -4, 3}, true);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), composite.Bits));
}

// ---- grid ---------------------------------------------------------------------------------

struct GridPrefs final : CViewPrefs {
  uint32_t colour = 0x80000000u;
  uint32_t gridColor() const override { return colour; }
};

// A document of large flat areas: composing it whole shares the memory of
// its rows of one colour, and whatever is composed or drawn over them later
// (a part of a row, the grid, the whole again) gives the pixels a plain
// plane gets.
TEST(PaperCompose, FlatRowsShareMemoryAndComposeToThePlainPixels) {
  GridPrefs prefs;
  prefs.colour = 0x9000FF00u;
  DocServices links;
  links.view = &prefs;
  ViewFixture f(90, 60, 64, 48, links);
  const int32_t flat = CLayerOps(*f.doc).insertLayer(0, 90, 60, true, 255, lbmNormal);
  ASSERT_TRUE(f.layer(flat)->image->fillMaskedRect(SRectXYWH{0, 0, 90, 60}, 0xFFFFFFFFu, 0xFF336699u));
  const int32_t top = CLayerOps(*f.doc).insertLayer(1, 20, 4, true, 255, lbmMultiply);
  CLayerData& part = *f.layer(top);
  part.offsetX = -30;  // over x 30..49 of rows 10..13 only
  part.offsetY = -10;
  part.opacity = 200;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_TRUE(part.image->setPixel(x, y, 0xFF000000u | uint32_t(x * 9 + y * 50)));
  TSharedRowTTC& composite = f.doc->composite();
  CDocCompose compose(*f.doc);
  const auto samePixels = [&](const char* step) {
    SCOPED_TRACE(step);
    TMTC plain(90, 60);
    ASSERT_TRUE(compose.composeInto(plain, SRectXYWH{0, 0, 90, 60}, true));
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 90; ++x) ASSERT_EQ(composite.getPixel(x, y), plain.getPixel(x, y)) << x << "," << y;
  };
  const auto sharedRows = [&] {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < 60; ++y)
      if (composite.isShared(y)) rows.push_back(y);
    return rows;
  };
  std::vector<int32_t> flatRows;
  for (int32_t y = 0; y < 60; ++y)
    if (y < 10 || y > 13) flatRows.push_back(y);

  compose.composeRect(SRectXYWH{0, 0, 90, 60}, true);
  EXPECT_EQ(sharedRows(), flatRows);
  samePixels("whole");

  // Part of rows 20..25 changes: those rows own their memory, the rest stay shared.
  for (int32_t y = 20; y < 26; ++y)
    for (int32_t x = 40; x < 47; ++x) ASSERT_TRUE(f.layer(flat)->image->setPixel(x, y, 0xFF000000u | uint32_t(x * y)));
  compose.composeRect(SRectXYWH{40, 20, 7, 6}, true);
  std::vector<int32_t> left;
  for (const int32_t y : flatRows)
    if (y < 20 || y > 25) left.push_back(y);
  EXPECT_EQ(sharedRows(), left);
  samePixels("a part");

  // The grid's columns cross every row between its lines.
  compose.setGridSize(true, 8, 12, true);
  EXPECT_FALSE(composite.isShared(5));
  EXPECT_FALSE(composite.isShared(59));
  samePixels("grid");

  // Without it, flat again but for the changed rows.
  ASSERT_TRUE(f.layer(flat)->image->fillMaskedRect(SRectXYWH{40, 20, 7, 6}, 0xFFFFFFFFu, 0xFF336699u));
  compose.setGridSize(false, 8, 12, true);
  EXPECT_EQ(sharedRows(), flatRows);
  samePixels("flat again");
}

// A wide document is composed a band of rows at a time: bands over flat
// rows apart, and once a band shares none of its rows (a photograph's) the
// next in place, until one shares again. In whatever order flat and varied
// bands come, the flat rows and only they share memory, and every pixel is
// the plain composition's.
TEST(PaperCompose, FlatAndVariedBandsInAnyOrderComposeToThePlainPixels) {
  constexpr int32_t kW = 8192, kBand = 128;  // 4 MB bands
  enum Rows { Varied, Flat, HalfFlat };
  struct Case {
    const char* name;
    std::vector<Rows> bands;
  };
  const Case cases[] = {
      {"varied first", {Varied, Flat, Varied, Varied, Flat}},
      {"flat first", {Flat, Varied, Flat, Flat, Varied}},
      {"half-flat bands", {HalfFlat, HalfFlat, Varied, Flat, HalfFlat}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto h = static_cast<int32_t>(c.bands.size()) * kBand;
    const auto flatRow = [&](int32_t y) {
      const Rows kind = c.bands[size_t(y / kBand)];
      return kind == Flat || (kind == HalfFlat && y % kBand < kBand / 2);
    };
    ViewFixture f(kW, h, 64, 48);
    const int32_t at = CLayerOps(*f.doc).insertLayer(0, kW, h, true, 255, lbmNormal);
    TMTC picture(kW, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < kW; ++x)
        *picture.pixelAt(x, y) = flatRow(y) ? 0xFF336699u + uint32_t(y / kBand % 2)
                                            : 0xFF000000u | ((uint32_t(x) * 2654435761u) ^ uint32_t(y)) >> 8;
    ASSERT_TRUE(f.layer(at)->image->copyFromPlaneRect(picture, TPoint{0, 0}, 255, SRectXYWH{0, 0, kW, h}));
    TSharedRowTTC& composite = f.doc->composite();
    ASSERT_EQ(composite.sharedRows(), h);  // a new composite is flat
    CDocCompose compose(*f.doc);
    compose.composeRect(SRectXYWH{0, 0, kW, h}, false);
    TMTC plain(kW, h);
    ASSERT_TRUE(compose.composeInto(plain, SRectXYWH{0, 0, kW, h}, false));
    for (int32_t y = 0; y < h; ++y) {
      ASSERT_EQ(composite.isShared(y), flatRow(y)) << y;
      ASSERT_EQ(std::memcmp(composite.rowAddress(y), plain.rowAddress(y), size_t(kW) * 4), 0) << y;
    }
  }
}

TEST(PaperGrid, LinesFallOnMultiplesOfTheSpacing) {
  GridPrefs prefs;
  prefs.colour = 0xFF0000FFu;  // red (a colour value: red in the low byte), opaque
  DocServices links;
  links.view = &prefs;
  ViewFixture f(100, 100, 100, 100, links);
  CDocCompose(*f.doc).setGridSize(true, 25, 25, true);
  std::vector<int32_t> cols, rows;
  for (int32_t x = 0; x < 100; ++x)
    if (f.doc->composite().getPixel(x, 1) == 0xFFFF0000u) cols.push_back(x);
  for (int32_t y = 0; y < 100; ++y)
    if (f.doc->composite().getPixel(1, y) == 0xFFFF0000u) rows.push_back(y);
  EXPECT_EQ(cols, (std::vector<int32_t>{0, 25, 50, 75}));
  EXPECT_EQ(rows, (std::vector<int32_t>{0, 25, 50, 75}));
  EXPECT_EQ(f.doc->composite().getPixel(1, 1), 0xFFFFFFFFu);
}

TEST(PaperGrid, OverTheTransparentDisplayGridPixelsBecomeOpaqueFirst) {
  // alpha 0 -> white; alpha 1..254 -> white toward the colour by alpha; then the grid.
  struct Case {
    uint32_t pixel, expect;
  } cases[] = {{0x00123456u, 0xFF7F7F7Fu}, {0x80000000u, 0xFF3F3F3Fu}, {0xFF204060u, 0xFF0F1F2Fu}};
  for (const Case& c : cases) {
    uint32_t p = c.pixel;
    gridPixelOverWhite(&p, 0x000000u, 128);
    EXPECT_EQ(p, c.expect) << std::hex << c.pixel;
  }
}

TEST(PaperGrid, SpacingsBelowTwoBecomeTwo) {
  ViewFixture f(10, 10, 10, 10);
  CDocCompose(*f.doc).setGridSize(true, 0, 1, false);
  EXPECT_EQ(f.doc->view().gridX(), 2);
  EXPECT_EQ(f.doc->view().gridY(), 2);
  CDocCompose(*f.doc).setGridSize(false, -7, 40, false);
  EXPECT_EQ(f.doc->view().gridX(), 2);
  EXPECT_EQ(f.doc->view().gridY(), 40);
}

TEST(PaperGrid, RedrawFullDrawsTheGridWithoutRecomposing) {
  ViewFixture f(30, 30, 30, 30);
  f.doc->view().setGrid(true, 10, 10);
  f.doc->composite().ownRows(0, 30);
  fill(f.doc->composite(), 0xFF00FF00u);  // not what the layers would give
  CDocCompose(*f.doc).redrawFull();
  EXPECT_EQ(f.doc->composite().getPixel(5, 5), 0xFF00FF00u);
  EXPECT_NE(f.doc->composite().getPixel(10, 5), 0xFF00FF00u);
  EXPECT_GE(f.window.invalidations, 1);
}

// An opened picture is an opaque Normal bottom layer, and a new layer's mode
// is Multiply: where either covers a cell over white paper its pixels are
// copied instead of the paper filled and the layer blended. The picture
// stays the reference's where the layer leaves the document's edge
// uncovered, where a pixel of a cell is not opaque, under a layer that
// blends over it, when the bottom layer is at opacity 254, over coloured
// paper, and when a small layer lies under it in some bands (a Multiply
// layer then multiplies what is under it).
TEST(PaperCompose, AnOpaqueBottomLayerGivesTheReferencePixels) {
  const ComposeCase cases[] = {
      {"over white paper", true, 0xFFFFFF},
      {"over coloured paper", true, 0x3366CC},
      {"transparent display", false, 0xFFFFFF},
  };
  for (const uint8_t mode : {uint8_t{lbmNormal}, uint8_t{lbmMultiply}})
    for (const bool under : {false, true})
      for (const uint8_t bottomOpacity : {uint8_t{255}, uint8_t{254}})
        for (const ComposeCase& c : cases) {
          SCOPED_TRACE(c.name);
          SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << (under ? ", a layer under it" : "") << ", opacity "
                                            << int(bottomOpacity));
          ViewFixture f(150, 100, 64, 48);
          const int32_t bottom = f.randomLayer(0, 21, mode, 140, 92, 3, 5);
          opaqueLayer(*f.layer(bottom), 21, under ? 0 : 4);  // under another: every cell it can cover, covered
          f.layer(bottom)->opacity = bottomOpacity;
          f.randomLayer(1, 22, lbmMultiply, 60, 50, 40, 30);
          if (under) opaqueLayer(*f.layer(f.randomLayer(0, 23, lbmNormal, 70, 20, -20, -10)), 23, 0);  // in the first band alone
          f.doc->setBackgroundFlags(c.canvasColor, f.doc->showBgPattern());
          f.doc->setPaperColorValue(PaperColor::fromPixel(c.paper));
          fillPlane(f.doc->composite(), 0x12345678u);
          CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, 150, 100}, false);
          for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 150; ++x)
              ASSERT_EQ(f.doc->composite().getPixel(x, y), referencePixel(*f.doc, x, y)) << x << "," << y;
        }
}

// ---- the picture made band by band ---------------------------------------------------------

// A document that keeps no composite writes its picture a band at a time:
// the file is the one of the whole composite, byte for byte, and every band
// holds the composite's pixels (alpha included), for sizes whose rows and
// columns are and are not multiples of the bands and tiles, over the paper
// with a grid, transparent, and with a dissolve layer whose dither follows
// the pixel's place; layers at offsets, partly opaque, hidden or at opacity 0.
TEST(PaperCompose, APictureMadeBandByBandIsTheWholeComposite) {
  struct Case {
    const char* what;
    int32_t w, h, bandRows;
    bool canvasColor, dissolve, grid;
  } cases[] = {
      {"over paper with a grid", 70, 50, 8, true, false, true},
      {"transparent, rows past a whole band", 129, 67, 64, false, false, false},
      {"dissolve, odd sides", 301, 257, 100, true, true, false},
      {"transparent dissolve with a grid, one band", 97, 31, 512, false, true, true},
      {"one pixel", 1, 1, 1, true, false, false},
  };
  pg::testing::TempFolder dir;
  const auto slurp = [](const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  GridPrefs prefs;
  prefs.colour = 0x9000FF00u;
  DocServices links;
  links.view = &prefs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewFixture f(c.w, c.h, 64, 48, links);
    f.randomLayer(0, 31, lbmNormal, c.w, c.h);
    f.randomLayer(1, 32, lbmMultiply, c.w / 2 + 1, c.h / 2 + 1, -c.w / 3, -c.h / 4);
    f.randomLayer(2, 33, lbmOverlay, c.w + 40, c.h + 30, 20, 15);
    f.randomLayer(3, 34, lbmScreen, c.w, c.h);
    f.randomLayer(4, 35, lbmAdd, c.w, c.h);
    f.randomLayer(5, 36, lbmHue, c.w, c.h);
    f.layer(2)->opacity = 170;
    f.layer(3)->dissolve = c.dissolve;
    f.layer(3)->dissolveAmount = 120;
    f.layer(4)->visible = false;
    f.layer(5)->opacity = 0;
    f.doc->setBackgroundFlags(c.canvasColor, f.doc->showBgPattern());
    f.doc->view().setGrid(c.grid, 6, 9);
    CDocCompose(*f.doc).composeRect(SRectXYWH{0, 0, c.w, c.h}, true);
    const TTC& composite = f.doc->composite();
    ASSERT_TRUE(saveBmp24(composite, dir.file("whole.bmp"), 72));
    const auto bandPixels = [&](TBandPlane& plane, const SRectXYWH& band) {
      if (!CDocCompose(*f.doc).composeInto(plane, band, true)) return false;
      for (int32_t y = band.Y; y < band.Y + band.Height; ++y)
        for (int32_t x = 0; x < c.w; ++x)
          if (plane.getPixel(x, y) != composite.getPixel(x, y)) {
            ADD_FAILURE() << "the band differs at " << x << "," << y;
            return false;
          }
      return true;
    };
    ASSERT_TRUE(saveBmp24Bands(SSize{c.w, c.h}, c.bandRows, bandPixels, dir.file("bands.bmp"), 72));
    EXPECT_EQ(slurp(dir.file("bands.bmp")), slurp(dir.file("whole.bmp")));
    // Without a composite the document makes the same file.
    ASSERT_TRUE(f.doc->keepComposite(false));
    EXPECT_FALSE(f.doc->composite().IsAllocated());
    const BmpBandMaker compose = [&](TBandPlane& plane, const SRectXYWH& band) {
      return CDocCompose(*f.doc).composeInto(plane, band, true);
    };
    ASSERT_TRUE(saveBmp24Bands(SSize{c.w, c.h}, c.bandRows, compose, dir.file("alone.bmp"), 72));
    EXPECT_EQ(slurp(dir.file("alone.bmp")), slurp(dir.file("whole.bmp")));
  }
}

// A document that keeps no composite stays without one through size
// changes, and one made again is sized to the document.
TEST(PaperCompose, ACompositeNotKeptIsNotMadeBySizeChanges) {
  ViewFixture f(40, 30, 40, 30);
  ASSERT_TRUE(f.doc->keepComposite(false));
  EXPECT_TRUE(f.doc->setSize(f.flow.get(), 90, 70));
  EXPECT_FALSE(f.doc->composite().IsAllocated());
  CDocCompose(*f.doc).redraw(true);  // nothing to compose into, nothing breaks
  EXPECT_FALSE(f.doc->composite().IsAllocated());
  ASSERT_TRUE(f.doc->keepComposite(true));
  EXPECT_EQ(f.doc->composite().size(), (SSize{90, 70}));
}

// ---- view kernels -------------------------------------------------------------------------

TEST(PaperKernels, MagnifyMatchesItsReferenceOnRandomPlacements) {
  std::mt19937 rng(77);
  TMTC src(23, 17);
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 23; ++x) *src.pixelAt(x, y) = rng();
  TMTC fast(61, 47), ref(61, 47);
  for (int round = 0; round < 300; ++round) {
    const int32_t k = 1 + int32_t(rng() % 16);
    const SRectXYWH r{int32_t(rng() % 30) - 5, int32_t(rng() % 24) - 5, int32_t(rng() % 30), int32_t(rng() % 24)};
    const TPoint origin{int32_t(rng() % 200) - 150, int32_t(rng() % 160) - 120};
    fill(fast, 0x11111111u);
    fill(ref, 0x11111111u);
    const bool a = magnifyInto(fast, src, r, origin, k);
    const bool b = reference::magnifyInto(ref, src, r, origin, k);
    ASSERT_EQ(a, b) << round;
    ASSERT_EQ(std::memcmp(fast.Bits, ref.Bits, size_t(fast.ByteSize())), 0) << round;
  }
}

TEST(PaperKernels, TheRotatedViewShowsTheSurroundLeftOfAndAboveTheCanvas) {
  TMTC src(8, 8);
  fill(src, 0xFF102030u);
  TMTC dst(20, 20);
  SRotatedView v;
  v.origin = {4, 4};  // the source centre at the target centre (10, 10)
  v.surround = 0x808080u;
  ASSERT_TRUE(renderRotatedInto(dst, src, TRect{0, 0, 20, 20}, v));
  EXPECT_EQ(dst.getPixel(5, 5), 0x808080u);    // source (-1, -1)
  EXPECT_EQ(dst.getPixel(6, 6), 0xFF102030u);  // source (0, 0)
  EXPECT_EQ(dst.getPixel(13, 13), 0xFF102030u);
  EXPECT_EQ(dst.getPixel(14, 13), 0x808080u);  // source (8, 7)
}

TEST(PaperKernels, TheRotatedViewFlattensOntoCellsOfTheSource) {
  TMTC src(32, 16);
  fill(src, 0x00000000u);  // transparent everywhere: the background shows
  TMTC dst(32, 16);
  SRotatedView v;
  v.origin = {16, 8};
  v.checker = true;
  ASSERT_TRUE(renderRotatedInto(dst, src, TRect{0, 0, 32, 16}, v));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(dst.getPixel(x, y), 0xFF000000u | checkColorAt(x, y)) << x << "," << y;
  EXPECT_EQ(checkColorAt(0, 0), kCheckEvenColor);
  EXPECT_EQ(checkColorAt(8, 0), kCheckOddColor);
  EXPECT_EQ(checkColorAt(-1, 0), kCheckOddColor);
}

// A turned view large enough to be drawn in bands on several threads gives
// the same pixels at every thread count, flattened onto white or onto the
// check pattern, zoomed out and in, with a rectangle cut short on each side.
TEST(PaperKernels, TheTurnedViewIsTheSameAtEveryThreadCount) {
  std::mt19937 rng(4711);
  TMTC src(500, 380);
  for (int32_t y = 0; y < src.Height; ++y)
    for (int32_t x = 0; x < src.Width; ++x) *src.pixelAt(x, y) = static_cast<uint32_t>(rng());
  struct Case {
    float zoom, sinA, cosA;
    bool checker;
    TRect rect;
  };
  const Case cases[] = {{0.37f, -0.5f, 0.8660254f, true, {0, 0, 420, 310}},
                        {3.0f, 0.8660254f, -0.5f, false, {-20, 13, 400, 290}},
                        {1.0f, 0.2f, 0.98f, true, {5, 1, 417, 309}}};
  for (const Case& c : cases) {
    SRotatedView v;
    v.zoom = c.zoom;
    v.sinA = c.sinA;
    v.cosA = c.cosA;
    v.origin = {250, 190};
    v.checker = c.checker;
    std::vector<uint32_t> planes[4];
    const int workers[4] = {1, 2, 3, 8};
    for (int k = 0; k < 4; ++k) {
      TMTC dst(420, 310), mirror(420, 310);
      fill(dst, 0x12345678u);
      fill(mirror, 0x12345678u);
      const int old = setParallelWorkers(workers[k]);
      const bool ok = renderRotatedInto(dst, src, c.rect, v, &mirror);
      setParallelWorkers(old);
      ASSERT_TRUE(ok);
      // The mirror receives every row as it is made: the same plane.
      for (int32_t y = 0; y < dst.Height; ++y)
        ASSERT_TRUE(std::equal(dst.pixelAt(0, y), dst.pixelAt(0, y) + 420, mirror.pixelAt(0, y))) << "row " << y;
      for (int32_t y = 0; y < dst.Height; ++y) planes[k].insert(planes[k].end(), dst.pixelAt(0, y), dst.pixelAt(0, y) + 420);
    }
    for (int k = 1; k < 4; ++k) EXPECT_TRUE(planes[k] == planes[0]) << "zoom " << c.zoom << " workers " << workers[k];
  }
}

TEST(PaperKernels, ExtremeZoomsStayInsideTheTarget) {
  TMTC src(10, 10);
  fill(src, 0xFF00FF00u);
  TMTC dst(16, 16);
  for (const float z : {1.0f / 16.0f, 16.0f}) {
    SRotatedView v;
    v.zoom = z;
    v.sinA = 0.5f;
    v.cosA = 0.8660254f;
    EXPECT_TRUE(renderRotatedInto(dst, src, TRect{-50, -50, 500, 500}, v));
  }
  SRotatedView broken;
  broken.zoom = 0.0f;
  EXPECT_FALSE(renderRotatedInto(dst, src, TRect{0, 0, 16, 16}, broken));
}

// ---- thumbnails and preview ----------------------------------------------------------------

TEST(PaperThumbnails, ChangesReadLaterGiveTheSamePixelsAsAWholeUpdate) {
  ViewFixture f(150, 90, 64, 48);
  const int32_t i = f.randomLayer(0, 21, lbmNormal, 190, 130, 17, 23);  // larger than the document
  CLayerData& l = *f.layer(i);
  ASSERT_TRUE(l.fitThumbnail(f.doc->layers()->thumbEdge()));
  ASSERT_TRUE(l.updateThumbnail());
  std::mt19937 rng(8);
  for (int round = 0; round < 40; ++round) {
    const int32_t x = int32_t(rng() % 150), y = int32_t(rng() % 90);
    const TRect r{x, y, x + 1 + int32_t(rng() % 12), y + 1 + int32_t(rng() % 12)};
    for (int32_t py = r.Top; py < r.Bottom; ++py)
      for (int32_t px = r.Left; px < r.Right; ++px) EXPECT_TRUE(l.image->setPixel(px + 17, py + 23, rng()));
    CDocCompose(*f.doc).updateLayerPreview(false, i, r);
    // Changes gather until the thumbnail is read: read after every third.
    if (round % 3 != 2) continue;
    ASSERT_NE(l.freshThumbnail(), nullptr);
    auto whole = TMTC::CreateCopy(*l.thumbnail);
    ASSERT_TRUE(stretchImageToThumbnail(*l.image, SRectXYWH{17, 23, 150, 90}, *whole));
    ASSERT_EQ(std::memcmp(whole->Bits, l.thumbnail->Bits, size_t(whole->ByteSize())), 0) << round;
  }
}

TEST(PaperThumbnails, ThePreviewFollowsTheCompositeAndIsFlattened) {
  for (const bool canvas : {true, false}) {
    ViewFixture f(120, 80, 64, 48);
    f.doc->setBackgroundFlags(canvas, true);
    f.randomLayer(0, 31, lbmNormal, 120, 80);
    ASSERT_TRUE(f.doc->preview().Resize(37, 25));
    CDocCompose(*f.doc).redraw(false);
    CDocCompose(*f.doc).updateThumbnails(true, 0);
    TMTC whole(37, 25);
    auto expect = [&] {
      if (!downsampleRect4x4(f.doc->composite(), whole, 0, 0, 37, 25)) return false;
      if (!canvas) compositeOnChecker(whole, TRect{0, 0, 37, 25}, {0, 0}, {8, 8}, 0xFFE0E0E0u, 0xFFC8C8C8u);
      return std::memcmp(whole.Bits, f.doc->preview().Bits, size_t(whole.ByteSize())) == 0;
    };
    EXPECT_TRUE(expect());
    // A small change reaches the preview through its own rectangle only.
    for (int32_t y = 40; y < 47; ++y)
      for (int32_t x = 60; x < 75; ++x) EXPECT_TRUE(f.layer(0)->image->setPixel(x, y, 0xFF0000FFu));
    f.doc->repaintRect(0, TRect{60, 40, 75, 47});
    EXPECT_TRUE(expect()) << canvas;
  }
}

TEST(PaperThumbnails, MappingsCoverTheirRectangleAndStayOnThePlane) {
  struct Case {
    TRect rect;
    SSize picture, plane;
    bool hit;
    TRect expect;
  } cases[] = {
      {{0, 0, 100, 50}, {100, 50}, {48, 24}, true, {0, 0, 48, 24}},
      {{10, 10, 11, 11}, {100, 100}, {48, 48}, true, {3, 3, 7, 7}},
      {{-50, -50, -20, -20}, {100, 100}, {48, 48}, false, {}},
      {{0, 0, 10, 10}, {0, 100}, {48, 48}, false, {}},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {100, 100}, {48, 48}, true, {0, 0, 48, 48}},
  };
  for (const Case& c : cases) {
    TRect out{};
    ASSERT_EQ(mapRectToPlane(c.rect, c.picture, c.plane, out), c.hit) << c.rect.Left;
    if (c.hit) {
      EXPECT_EQ(out, c.expect) << c.rect.Left;
    }
  }
}

// ---- link opacities --------------------------------------------------------------------------

TEST(PaperLinks, LinkedOpacityMultipliesTheLowerLevels) {
  DocFixture f;
  for (int32_t i = 0; i < 4; ++i) f.addLayer(i, uint32_t(i));
  const int32_t levels[] = {0, 1, 2, 1};
  const uint8_t opacities[] = {128, 200, 255, 100};
  for (int32_t i = 0; i < 4; ++i) {
    f.layer(i)->setLinkLevel(levels[i]);
    f.layer(i)->opacity = opacities[i];
  }
  f.layer(2)->visible = false;
  LinkOpacityTable table{};
  std::vector<uint32_t> got;
  for (int32_t i = 0; i < 4; ++i) got.push_back(linkedOpacity(*f.doc, i, table));
  // 128; 200*128/255 = 100; hidden; 100*128/255 = 50.
  EXPECT_EQ(got, (std::vector<uint32_t>{128, 100, 0, 50}));
  EXPECT_EQ(table[1].layerIndex, 3);
  EXPECT_EQ(linkedOpacity(*f.doc, 99, table), 0u);
}

// ---- flow transfers ----------------------------------------------------------------------------

TEST(PaperFlow, SyncCommitsOrReloadsTheClippedRectangleAndClearsCoverage) {
  ViewFixture f(40, 30, 40, 30);
  const int32_t i = f.randomLayer(0, 41, lbmNormal, 40, 30);
  ASSERT_TRUE(f.doc->loadFlowImage(*f.flow, i, true));
  fill(f.flow->coverage, 9);
  *f.flow->pixels.pixelAt(3, 4) = 0x12345678u;
  *f.flow->pixels.pixelAt(30, 20) = 0x9ABCDEF0u;
  // Commit a rectangle that reaches past the flow plane on two sides.
  ASSERT_TRUE(CFlowTransfer(*f.doc).syncFlowRect(*f.flow, i, true, TRect{-10, -10, 10, 10}));
  EXPECT_EQ(f.layer(i)->image->getPixel(3, 4), 0x12345678u);
  EXPECT_EQ(*f.flow->coverage.pixelAt(0, 0), 0);
  EXPECT_EQ(*f.flow->coverage.pixelAt(10, 10), 9);
  // Reload: the flow pixel outside the committed part comes back from the layer.
  const uint32_t original = f.layer(i)->image->getPixel(30, 20);
  ASSERT_TRUE(CFlowTransfer(*f.doc).syncFlowRect(*f.flow, i, false, TRect{25, 15, 100, 100}));
  EXPECT_EQ(*f.flow->pixels.pixelAt(30, 20), original);
  EXPECT_TRUE(f.flow->valid);
  EXPECT_FALSE(CFlowTransfer(*f.doc).syncFlowRect(*f.flow, i, false, TRect{50, 50, 60, 60}));
}

TEST(PaperFlow, ResetMergesOrReloadsTheWholePlane) {
  ViewFixture f(40, 30, 40, 30);
  const int32_t i = f.randomLayer(0, 42, lbmNormal, 40, 30);
  ASSERT_TRUE(f.doc->loadFlowImage(*f.flow, i, true));
  fill(f.flow->pixels, 0xFF445566u);
  ASSERT_TRUE(CFlowTransfer(*f.doc).resetFlowImage(*f.flow, i, true));
  EXPECT_EQ(f.layer(i)->image->getPixel(39, 29), 0xFF445566u);
  EXPECT_TRUE(f.layer(i)->image->setPixel(5, 5, 0x01020304u));
  ASSERT_TRUE(CFlowTransfer(*f.doc).resetFlowImage(*f.flow, i, false));
  f.flow->ensureAll();  // its tiles come as they are asked for
  EXPECT_EQ(*f.flow->pixels.pixelAt(5, 5), 0x01020304u);
}

TEST(PaperFlow, MergesAndLoadsAreClippedToTheImageAndThePlane) {
  ViewFixture f(40, 30, 40, 30);
  const int32_t i = f.randomLayer(0, 43, lbmNormal, 40, 30);
  TMTC plane(16, 16);
  fill(plane, 0xFF0000FFu);
  EXPECT_TRUE(CFlowTransfer(*f.doc).mergeFlowImage(i, plane, 255, SRectXYWH{-4, -4, 40, 40}, TPoint{30, 20}));
  EXPECT_EQ(f.layer(i)->image->getPixel(39, 29), 0xFF0000FFu);
  EXPECT_TRUE(CFlowTransfer(*f.doc).mergeFlowLayerRect(i, plane, 300, -8, -8));
  EXPECT_EQ(f.layer(i)->image->getPixel(7, 7), 0xFF0000FFu);
  TMTC out(8, 8);
  EXPECT_TRUE(CFlowTransfer(*f.doc).loadLayerAt(out, i, false, 255, -36, -26));
  EXPECT_EQ(out.getPixel(3, 3), 0xFF0000FFu);
  EXPECT_FALSE(CFlowTransfer(*f.doc).loadLayerRect(out, 99, false, 255, SRectXYWH{0, 0, 8, 8}, {0, 0}));
}

}  // namespace
}  // namespace pg::test
