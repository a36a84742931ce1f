// The kept samples of a zoomed-out upright view: the view read from them is
// the view read from the whole picture, before and after the picture
// changes, at any step and phase.
#include "document/reduced_view_plane.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/block_image.h"
#include "core/resample.h"
#include "document/layer_thumbnail.h"

namespace pg {
namespace {

std::vector<uint32_t> pixelsOf(const TMTC& p) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < p.Height; ++y)
    for (int32_t x = 0; x < p.Width; ++x) out.push_back(p.getPixel(x, y));
  return out;
}

// Seeded pixels, a third of the tiles of one colour.
void seed(CBlockVMTC& img, std::mt19937& rng) {
  for (int32_t i = 0; i < img.tileCount(); ++i) {
    STileRec& t = img.tileRef(i);
    t.uniform = rng();
    if (rng() % 3 == 0) continue;
    ASSERT_TRUE(img.commitTile(t));
    uint32_t* px = img.tilePixels(t);
    for (int j = 0; j < 1024; ++j) px[j] = rng();
  }
}

TEST(ReducedViewPlane, AViewFromTheSamplesIsTheViewOfThePicture) {
  struct Case {
    int32_t k;
    SSize picture;
    TPoint centre;
    SSize client;
    TRect rect;  // of the client
  };
  const Case cases[] = {
      {4, {300, 221}, {150, 110}, {120, 90}, {0, 0, 120, 90}},
      {2, {300, 221}, {151, 111}, {120, 90}, {0, 0, 120, 90}},
      {3, {100, 70}, {-50, 31}, {60, 50}, {10, 0, 50, 50}},
      {8, {300, 221}, {-3, 17}, {120, 90}, {0, 0, 120, 90}},       // a phase below zero
      {5, {97, 64}, {40, 30}, {50, 40}, {3, 7, 41, 33}},           // a part of the client
      {8, {1, 300}, {0, 150}, {16, 60}, {0, 0, 16, 60}},           // a picture one column wide
      {16, {700, 333}, {351, 170}, {64, 48}, {0, 0, 64, 48}},      // edges cut inside a tile
      {6, {250, 180}, {1000, -400}, {30, 30}, {0, 0, 30, 30}},     // the picture outside the view
  };
  std::mt19937 rng(92);
  for (const Case& c : cases) {
    CBlockVMTC tiles(c.picture.W, c.picture.H);
    ASSERT_TRUE(tiles.isValid());
    seed(tiles, rng);
    const float scale = static_cast<float>(c.k);
    TMTC fromSamples(c.client), fromPicture(c.client), whole(c.picture);
    SWholeStepSampling grid;
    ASSERT_TRUE(wholeStepSampling(fromSamples, c.centre, scale, 0.0f, c.rect, grid)) << c.k;
    ASSERT_EQ(grid.k, c.k);
    CReducedViewPlane kept;
    const auto expectSameView = [&](const char* when) {
      ASSERT_TRUE(tiles.copyToPlane(whole, 0, 0, false, 255));
      const TMTC* plane = kept.planeFor(tiles, grid.k, grid.phase.X, grid.phase.Y);
      ASSERT_NE(plane, nullptr);
      fillPlane(fromSamples, 0xDEADBEEFu);
      fillPlane(fromPicture, 0xDEADBEEFu);
      ASSERT_TRUE(rotateScaleInto(*plane, fromSamples, grid.centre, 1.0f, 0.0f, c.rect));
      ASSERT_TRUE(reference::rotateScaleInto(whole, fromPicture, c.centre, scale, 0.0f, c.rect));
      EXPECT_EQ(pixelsOf(fromSamples), pixelsOf(fromPicture)) << "k " << c.k << " " << when;
    };
    expectSameView("made");
    // Changes inside a rectangle, told to the plane, as a stroke's would.
    for (const SRectXYWH changed : {SRectXYWH{1, 1, 1, 1}, SRectXYWH{c.picture.W / 3, 5, 40, 19},
                                    SRectXYWH{-5, c.picture.H - 9, c.picture.W + 10, 30}}) {
      SRectXYWH r = changed;
      if (!clipXYWHToSize(r, c.picture)) continue;
      for (int32_t y = r.Y; y < r.Y + r.Height; ++y)
        for (int32_t x = r.X; x < r.X + r.Width; ++x) ASSERT_TRUE(tiles.setPixel(x, y, rng()));
      kept.update(tiles, changed);
      expectSameView("after a change");
    }
  }
}

// Another step or phase makes the plane again; another picture size drops it.
TEST(ReducedViewPlane, IsMadeAgainForAnotherGridAndDroppedForAnotherSize) {
  std::mt19937 rng(7);
  CBlockVMTC tiles(130, 90), other(131, 90);
  ASSERT_TRUE(tiles.isValid() && other.isValid());
  seed(tiles, rng);
  CReducedViewPlane kept;
  EXPECT_EQ(kept.planeFor(tiles, CReducedViewPlane::kMinStep - 1, 0, 0), nullptr);
  EXPECT_EQ(kept.planeFor(tiles, 8, 8, 0), nullptr);  // a phase outside the step
  struct Grid {
    int32_t k, phaseX, phaseY;
  };
  for (const Grid g : {Grid{8, 3, 5}, Grid{8, 0, 7}, Grid{4, 1, 2}, Grid{9, 8, 0}, Grid{2, 1, 1}}) {
    const TMTC* plane = kept.planeFor(tiles, g.k, g.phaseX, g.phaseY);
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->size(), (SSize{(130 - g.phaseX + g.k - 1) / g.k, (90 - g.phaseY + g.k - 1) / g.k})) << g.k;
    for (int32_t j = 0; j < plane->Height; ++j)
      for (int32_t i = 0; i < plane->Width; ++i)
        ASSERT_EQ(plane->getPixel(i, j), tiles.getPixel(g.phaseX + g.k * i, g.phaseY + g.k * j)) << g.k;
  }
  kept.update(other, SRectXYWH{0, 0, 1, 1});
  EXPECT_FALSE(kept.held());
}

}  // namespace
}  // namespace pg
