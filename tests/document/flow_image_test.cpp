// The flow image: when a layer is copied in, how the plane grows, and the fit
// to the document.
#include <gtest/gtest.h>

#include <functional>

#include "core/mem_utils.h"
#include "core/stop_check.h"
#include "doc_fixture.h"
#include "document/doc_setup.h"
#include "document/flow_transfer.h"
#include "document/image_transform.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/region_tools.h"
#include "brush/stroke_settings.h"

namespace pg::test {
namespace {

TEST(FlowImage, StartsEmpty) {
  TFlowImage flow(nullptr);
  EXPECT_EQ(flow.layerIndex, -1);
  EXPECT_FALSE(flow.valid);
  EXPECT_EQ(flow.pixels.Width, 0);
  EXPECT_EQ(flow.coverage.Width, 0);
}

TEST(FlowImage, TheSameLayerIsCopiedOnceUnlessForced) {
  DocFixture f;
  f.addLayer(0, 7);
  TFlowImage& flow = *f.flow;
  ASSERT_TRUE(f.doc->loadFlowImage(flow, 0, false));
  EXPECT_TRUE(flow.valid);
  EXPECT_EQ(flow.layerIndex, 0);
  EXPECT_EQ(flow.pixels.getPixel(2, 3), f.layer(0)->image->getPixel(2, 3));
  *flow.coverage.pixelAt(1, 1) = 200;
  EXPECT_TRUE(f.layer(0)->image->setPixel(2, 3, 0xFF010203));
  EXPECT_FALSE(f.doc->loadFlowImage(flow, 0, false));
  EXPECT_EQ(flow.coverage.getPixel(1, 1), 200);  // kept
  EXPECT_NE(flow.pixels.getPixel(2, 3), 0xFF010203u);
  EXPECT_TRUE(f.doc->loadFlowImage(flow, 0, true));
  EXPECT_EQ(flow.coverage.getPixel(1, 1), 0);
  EXPECT_EQ(flow.pixels.getPixel(2, 3), 0xFF010203u);
}

TEST(FlowImage, GrowsForALargerLayerAndKeepsItsSizeForASmallerOne) {
  DocFixture f;
  f.addLayer(0, 1, 60, 20);
  f.addLayer(1, 2, 30, 50);
  f.layer(1)->offsetX = 4;
  f.layer(1)->offsetY = 5;
  TFlowImage& flow = *f.flow;
  ASSERT_TRUE(f.doc->loadFlowImage(flow, 0, false));
  EXPECT_EQ(flow.pixels.size(), (SSize{60, 20}));
  ASSERT_TRUE(f.doc->loadFlowImage(flow, 1, false));
  EXPECT_EQ(flow.pixels.size(), (SSize{60, 50}));
  EXPECT_EQ(flow.coverage.size(), (SSize{60, 50}));
  EXPECT_EQ(flow.layerOffset, (TPoint{4, 5}));
  EXPECT_EQ(flow.docSize, (SSize{40, 30}));
  ASSERT_TRUE(f.doc->loadFlowImage(flow, 0, false));
  EXPECT_EQ(flow.pixels.size(), (SSize{60, 50}));
  // Beyond the smaller layer nothing of the one loaded before remains.
  EXPECT_EQ(flow.pixels.getPixel(10, 40), 0x00FFFFFFu);
  EXPECT_EQ(flow.pixels.getPixel(59, 0), f.layer(0)->image->getPixel(59, 0));
}

// Whole, or by tile on planes that are not filled.
TEST(FlowImage, APlaneThatCannotGrowLeavesEverythingAsItWas) {
  for (const bool byTile : {false, true}) {
    SCOPED_TRACE(byTile ? "by tile" : "whole");
    DocFixture f;
    f.addLayer(0, 1, 20, 20);
    f.addLayer(1, 2, 64, 64);
    TFlowImage& flow = *f.flow;
    ASSERT_TRUE(f.doc->loadFlowImage(flow, 0, false));
    *flow.coverage.pixelAt(3, 3) = 9;
    AllocFailHook old = setAllocFailHook([](size_t) { return true; });
    const bool loaded = flow.loadLayer(1, *f.layer(1)->image, false, f.layer(1)->id, byTile);
    setAllocFailHook(old);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(flow.holds(1));
    EXPECT_EQ(flow.layerIndex, 0);
    EXPECT_EQ(flow.pixels.size(), (SSize{20, 20}));
    EXPECT_EQ(flow.coverage.getPixel(3, 3), 9);
    EXPECT_TRUE(flow.allLoaded());
  }
}

// Every pixel of two planes of one size equal; "" or the first that differs.
std::string planeDifference(const TMTC& a, const TMTC& b) {
  if (a.size() != b.size()) return "sizes differ";
  for (int32_t y = 0; y < a.Height; ++y)
    for (int32_t x = 0; x < a.Width; ++x)
      if (a.getPixel(x, y) != b.getPixel(x, y)) return std::to_string(x) + "," + std::to_string(y);
  return "";
}

// A load by tile copies nothing; each tile asked for, and then every tile
// once a whole load is asked for, is what the whole load gives, beyond the
// smaller layer's image too. Untouched planes read as a whole load's
// coverage.
TEST(FlowImage, ATileLoadedWhenAskedForIsWhatAWholeLoadGives) {
  DocFixture lazy(8, 100, 70), whole(8, 100, 70);
  for (DocFixture* f : {&lazy, &whole}) {
    f->addLayer(0, 3, 100, 70);
    f->addLayer(1, 5, 45, 80);
    ASSERT_TRUE(f->doc->loadFlowImage(*f->flow, 0, false));
  }
  TFlowImage& flow = *lazy.flow;
  CLayerData& other = *lazy.layer(1);
  // Onto planes it fits, a load by tile copies the layer whole.
  ASSERT_TRUE(flow.loadLayer(0, *lazy.layer(0)->image, true, lazy.layer(0)->id, true));
  EXPECT_TRUE(flow.allLoaded());
  // Planes that grow for it (100 x 80, wider than the layer) are not filled.
  ASSERT_TRUE(whole.doc->loadFlowImage(*whole.flow, 1, false));
  ASSERT_TRUE(flow.loadLayer(1, *other.image, false, other.id, true));
  EXPECT_FALSE(flow.allLoaded());
  EXPECT_TRUE(flow.holds(1));
  EXPECT_EQ(flow.pixels.size(), (SSize{100, 80}));
  EXPECT_EQ(flow.coverage.getPixel(99, 79), 0);
  flow.ensureLoaded(TRect{33, 40, 34, 41});  // one pixel: its tile
  for (const TPoint p : {TPoint{32, 32}, TPoint{44, 63}, TPoint{63, 40}})
    EXPECT_EQ(flow.pixels.getPixel(p.X, p.Y), whole.flow->pixels.getPixel(p.X, p.Y));
  EXPECT_NE(flow.pixels.getPixel(31, 40), whole.flow->pixels.getPixel(31, 40));  // not asked for
  EXPECT_FALSE(lazy.doc->loadFlowImage(flow, 1, false));  // held: the rest is loaded
  EXPECT_TRUE(flow.allLoaded());
  EXPECT_EQ(planeDifference(flow.pixels, whole.flow->pixels), "");
}

// Leaving the older-format mode makes the layers opaque and then the
// working image: setLoadedAlpha touches the loaded tiles alone (nothing is
// loaded for it), and the tiles loaded afterwards come from the opaque
// layer, so that within the layer the planes are what a whole load made
// opaque gives.
TEST(FlowImage, TheLoadedTilesTakeAnAlphaAndTheOthersWaitForTheLayer) {
  DocFixture lazy(8, 100, 70), whole(8, 100, 70);
  for (DocFixture* f : {&lazy, &whole}) {
    f->addLayer(0, 3, 100, 70);
    f->addLayer(1, 5, 45, 80);
    ASSERT_TRUE(f->doc->loadFlowImage(*f->flow, 0, false));
    f->layer(1)->setAlphaAll(128);
  }
  TFlowImage& flow = *lazy.flow;
  CLayerData& layer = *lazy.layer(1);
  ASSERT_TRUE(flow.loadLayer(1, *layer.image, false, layer.id, true));  // grows: by tile
  flow.ensureLoaded(TRect{33, 40, 34, 41});
  ASSERT_EQ(flow.pixels.getPixel(33, 40) >> 24, 128u);
  layer.setAlphaAll(255);
  flow.setLoadedAlpha(255);
  EXPECT_FALSE(flow.allLoaded()) << "nothing loaded for the alpha";
  EXPECT_EQ(flow.pixels.getPixel(33, 40) >> 24, 255u);
  ASSERT_TRUE(whole.doc->loadFlowImage(*whole.flow, 1, false));
  whole.layer(1)->setAlphaAll(255);
  whole.flow->setLoadedAlpha(255);
  flow.ensureAll();
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 45; ++x)
      ASSERT_EQ(flow.pixels.getPixel(x, y), whole.flow->pixels.getPixel(x, y)) << x << "," << y;
}

// A reset after a load by tile (undo, a stroke that could not merge) loads
// the layer anew: its tiles, once asked for, and those beyond the layer are
// as a whole load leaves them.
TEST(FlowImage, AResetAfterALoadByTileIsWhatAWholeLoadGives) {
  DocFixture lazy(8, 100, 70), whole(8, 100, 70);
  for (DocFixture* f : {&lazy, &whole}) {
    f->addLayer(0, 3, 100, 70);
    f->addLayer(1, 5, 45, 80);
    ASSERT_TRUE(f->doc->loadFlowImage(*f->flow, 0, false));
  }
  ASSERT_TRUE(whole.doc->loadFlowImage(*whole.flow, 1, false));
  // The planes grow to 100 x 80 for it, untouched: wider than the layer.
  CLayerData& tall = *lazy.layer(1);
  ASSERT_TRUE(lazy.flow->loadLayer(1, *tall.image, false, tall.id, true));
  lazy.flow->ensureLoaded(TRect{33, 40, 34, 41});
  ASSERT_FALSE(lazy.flow->allLoaded());
  ASSERT_TRUE(CFlowTransfer(*lazy.doc).resetFlowImage(*lazy.flow, 1, false));
  lazy.flow->ensureAll();
  EXPECT_EQ(planeDifference(lazy.flow->pixels, whole.flow->pixels), "");
}

// Drawn by tile, or on a flow loaded whole before: a stroke and every use
// after it that loads the layer (fills, undo, redo) leave the same pixels.
TEST(FlowImage, UsesAfterAStrokeLoadedByTileSeeTheWholeLayer) {
  DocFixture lazy(8, 120, 90), whole(8, 120, 90);
  TStroke pen;
  pen.setKind(skPen);
  pen.WIDTH = 5.0f;
  pen.color = 0xFF3060A0u;
  pen.exactPoints = 1;
  for (DocFixture* f : {&lazy, &whole}) {
    f->recorder->recording = false;
    f->addLayer(0, 9);
  }
  ASSERT_TRUE(whole.doc->loadFlowImage(*whole.flow, 0, false));
  const std::vector<std::pair<const char*, std::function<bool(DocFixture&)>>> steps = {
      {"stroke", [&](DocFixture& f) {
         SRectXYWH r{};
         return f.doc->beginStroke(*f.flow, pen, true, 10, 10, 1.0f) &&
                f.doc->continueStroke(*f.flow, pen, true, true, 70, 40, 1.0f) && f.doc->endStroke(*f.flow, pen, true, r, true);
       }},
      {"bucket fill", [&](DocFixture& f) {
         return CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, TPoint{100, 80}, true, false, pen, SRegionFillSettings{}, true);
       }},
      {"undo", [&](DocFixture& f) {
         int32_t i = 0;
         TRect r{};
         return f.doc->undo(*f.flow, i, r);
       }},
      {"second stroke", [&](DocFixture& f) {
         SRectXYWH r{};
         return f.doc->beginStroke(*f.flow, pen, true, 110, 5, 1.0f) &&
                f.doc->continueStroke(*f.flow, pen, true, true, 5, 85, 1.0f) && f.doc->endStroke(*f.flow, pen, true, r, true);
       }},
      {"colour fill", [&](DocFixture& f) { return CLayerFill(*f.doc).fillLayerColor(*f.flow, 0, 0x00808080u, pen, true, true); }},
      {"undo again", [&](DocFixture& f) {
         int32_t i = 0;
         TRect r{};
         return f.doc->undo(*f.flow, i, r);
       }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    pen.layerIndex = 0;
    ASSERT_TRUE(step(lazy));
    ASSERT_TRUE(step(whole));
    TMTC a(120, 90), b(120, 90);
    lazy.layer(0)->image->copyToPlaneRect(a, TPoint{0, 0}, false, 255, SRectXYWH{0, 0, 120, 90});
    whole.layer(0)->image->copyToPlaneRect(b, TPoint{0, 0}, false, 255, SRectXYWH{0, 0, 120, 90});
    EXPECT_EQ(planeDifference(a, b), "");
  }
}

// A whole load after a stroke loaded by tile clears the coverage the stroke
// could have left (a dab's rim past its rectangle is never cleared by its
// end), and what a tool that takes the planes as scratch wrote anywhere.
TEST(FlowImage, AWholeLoadAfterAStrokeByTileClearsWhatTheStrokeLeft) {
  DocFixture f(8, 100, 70);
  f.addLayer(0, 3, 100, 70);
  f.addLayer(1, 5, 100, 70);
  TFlowImage& flow = *f.flow;
  ASSERT_TRUE(flow.loadLayer(0, *f.layer(0)->image, true, f.layer(0)->id, true));
  ASSERT_FALSE(flow.allLoaded());
  flow.ensureLoaded(TRect{40, 40, 41, 41});
  flow.coverage.pixelAt(0, 45)[50] = 200;  // what a rim left in a loaded tile
  flow.coverage.pixelAt(0, 5)[90] = 100;   // a seed fill's scratch, in a tile never loaded
  ASSERT_TRUE(f.doc->loadFlowImage(flow, 1, false));
  EXPECT_TRUE(flow.allLoaded());
  EXPECT_EQ(flow.coverage.getPixel(50, 45), 0);
  EXPECT_EQ(flow.coverage.getPixel(90, 5), 0);
}

// The whole load of work that can give up (a figure fill) takes the layer
// by tile and copies it a band of rows at a time, asking between bands: the
// first question comes before the layer is copied whole, a yes leaves the
// planes holding the layer by tile, and the load asked again without a stop
// gives the pixels of a plain whole load.
TEST(FlowImage, AStoppableWholeLoadAsksBetweenBandsAndLeavesTheLayerByTile) {
  const int32_t tall = 3 * kFlowLoadBandRows + 10;
  DocFixture f(8, 60, tall), plain(8, 60, tall);
  for (DocFixture* d : {&f, &plain}) {
    d->addLayer(0, 3, 60, tall);
    d->addLayer(1, 5, 60, tall);
  }
  TFlowImage& flow = *f.flow;
  ASSERT_TRUE(f.doc->loadFlowImage(flow, 1, true));
  int questions = 0;
  bool copiedAtFirst = true;
  {
    const CStopCheck stop([&] {
      if (++questions == 1) copiedAtFirst = flow.allLoaded();
      return true;
    });
    EXPECT_FALSE(flow.loadWholeStoppable(0, *f.layer(0)->image, f.layer(0)->id));
  }
  EXPECT_EQ(questions, 1);
  EXPECT_FALSE(copiedAtFirst) << "the layer was copied whole before the first question";
  EXPECT_TRUE(flow.holds(0));
  EXPECT_FALSE(flow.allLoaded());
  questions = 0;
  {
    const CStopCheck counting([&] { return ++questions < 0; });
    EXPECT_TRUE(flow.loadWholeStoppable(0, *f.layer(0)->image, f.layer(0)->id));
  }
  EXPECT_GE(questions, 2);
  EXPECT_TRUE(flow.allLoaded());
  ASSERT_TRUE(plain.doc->loadFlowImage(*plain.flow, 0, true));
  EXPECT_EQ(planeDifference(flow.pixels, plain.flow->pixels), "");
  int32_t covered = 0;
  for (int32_t y = 0; y < flow.coverage.Height; ++y)
    for (int32_t x = 0; x < flow.coverage.Width; ++x) covered += flow.coverage.getPixel(x, y) != 0 ? 1 : 0;
  EXPECT_EQ(covered, 0);
}

TEST(FlowImage, FitDocumentSizesToTheLargestLayerInWhite) {
  DocFixture f;
  TFlowImage& flow = *f.flow;
  EXPECT_FALSE(flow.fitDocument(false));  // no layer
  f.addLayer(0, 1, 50, 20);
  f.addLayer(1, 2, 30, 40);
  ASSERT_TRUE(f.doc->loadFlowImage(flow, 0, false));
  flow.layerOffset = {7, 7};
  ASSERT_TRUE(flow.fitDocument(false));
  EXPECT_FALSE(flow.valid);
  EXPECT_EQ(flow.pixels.size(), (SSize{50, 40}));
  EXPECT_EQ(flow.pixels.getPixel(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(flow.pixels.getPixel(49, 39), 0x00FFFFFFu);
  EXPECT_EQ(flow.coverage.getPixel(10, 10), 0);
  EXPECT_EQ(flow.layerOffset, (TPoint{0, 0}));
  EXPECT_FALSE(flow.fitDocument(false));  // already exact
  // Without keepSize a larger plane stays; with it the plane shrinks.
  ASSERT_TRUE(CLayerOps(*f.doc).deleteLayerRaw(0));
  EXPECT_FALSE(flow.fitDocument(false));
  ASSERT_TRUE(flow.fitDocument(true));
  EXPECT_EQ(flow.pixels.size(), (SSize{30, 40}));
}

TEST(FlowImage, AQuarterTurnOfAWideImageDoesNotSquareThePlane) {
  DocFixture f;
  ASSERT_TRUE(CDocSetup(*f.doc).newDocument("wide", f.flow.get(), false, false, 72, 16, 2000));
  ASSERT_TRUE(f.flow->make());
  ASSERT_EQ(f.flow->pixels.size(), (SSize{2000, 16}));
  ASSERT_TRUE(CImageTransform(*f.doc).rotateImage90(*f.flow, true, false));
  EXPECT_EQ(f.flow->pixels.size(), (SSize{16, 2000}));
  ASSERT_TRUE(CImageTransform(*f.doc).rotateImage90(*f.flow, false, false));
  EXPECT_EQ(f.flow->pixels.size(), (SSize{2000, 16}));
}

// The planes are full-size copies: setting a document up, fitting it and
// refreshing after a change leave planes that were never made alone; a load
// or a grow makes them, make() as a fit would (the largest layer), and a
// refresh of planes that are made loads as before.
TEST(FlowImage, IsMadeOnlyWhenAUseNeedsIt) {
  DocFixture f;
  TFlowImage& flow = *f.flow;
  ASSERT_TRUE(CDocSetup(*f.doc).newDocument("x", &flow, false, false, 72, 30, 40));
  f.addLayer(1, 3, 60, 20);
  EXPECT_FALSE(flow.fitDocument(false));
  f.doc->refreshFlowImage(flow, 1, true);
  EXPECT_FALSE(flow.isMade());
  EXPECT_FALSE(flow.valid);
  EXPECT_EQ(flow.pixels.Width, 0);

  AllocFailHook old = setAllocFailHook([](size_t) { return true; });
  const bool madeWithoutMemory = flow.make();
  setAllocFailHook(old);
  EXPECT_FALSE(madeWithoutMemory);
  EXPECT_FALSE(flow.isMade());

  ASSERT_TRUE(flow.make());
  EXPECT_EQ(flow.pixels.size(), (SSize{60, 30}));
  EXPECT_EQ(flow.coverage.size(), (SSize{60, 30}));
  EXPECT_EQ(flow.pixels.getPixel(59, 29), 0x00FFFFFFu);
  EXPECT_FALSE(flow.holds(1));
  f.doc->refreshFlowImage(flow, 1, true);
  EXPECT_TRUE(flow.holds(1));

  TFlowImage loaded(f.doc.get());
  ASSERT_TRUE(f.doc->loadFlowImage(loaded, 0, false));
  EXPECT_TRUE(loaded.holds(0));
  EXPECT_EQ(loaded.pixels.size(), (SSize{40, 30}));
  EXPECT_EQ(loaded.pixels.getPixel(4, 3), f.layer(0)->image->getPixel(4, 3));
  TFlowImage grown(f.doc.get());
  ASSERT_TRUE(grown.growTo(10, 12));
  EXPECT_TRUE(grown.isMade());
  EXPECT_EQ(grown.coverage.size(), (SSize{10, 12}));
}

// Commands that work on a layer's tiles alone (its alpha, its in-place
// turns and inversions) never make the planes, which cost two full-size
// copies; planes already made follow the changed layer.
TEST(FlowImage, TileCommandsLeavePlanesNeverMadeAloneAndKeepMadeOnesFollowing) {
  using Command = std::function<bool(TPaper&, TFlowImage&)>;
  struct Case {
    const char* what;
    Command run;
  } cases[] = {
      {"alpha fill", [](TPaper& d, TFlowImage& fl) { return CLayerFill(d).fillLayerAlpha(fl, 0, 90, true); }},
      {"alpha inverted", [](TPaper& d, TFlowImage& fl) { return CLayerFill(d).invertLayerAlpha(fl, 0, true); }},
      {"mirrored", [](TPaper& d, TFlowImage& fl) { return CImageTransform(d).mirrorLayer(fl, 0, true); }},
      {"flipped", [](TPaper& d, TFlowImage& fl) { return CImageTransform(d).flipLayer(fl, 0, true); }},
      {"inverted", [](TPaper& d, TFlowImage& fl) { return CImageTransform(d).invertLayer(fl, 0, true); }},
      {"half turn", [](TPaper& d, TFlowImage& fl) { return CImageTransform(d).halfTurnLayer(fl, 0, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool made : {false, true}) {
      DocFixture f;
      TFlowImage& flow = *f.flow;
      ASSERT_TRUE(CDocSetup(*f.doc).newDocument("x", &flow, false, false, 72, 30, 40));
      CBlockVMTC& image = *f.layer(0)->image;
      ASSERT_TRUE(image.setPixel(3, 4, 0xC0102030u));
      ASSERT_TRUE(image.setPixel(37, 25, 0x40A0B0C0u));
      if (made) {
        ASSERT_TRUE(f.doc->loadFlowImage(flow, 0, false));
      }
      ASSERT_TRUE(c.run(*f.doc, flow));
      EXPECT_EQ(flow.isMade(), made);
      if (!made) continue;
      EXPECT_TRUE(flow.holds(0));
      flow.ensureAll();  // its tiles come as they are asked for
      // A turn puts a new image in the layer's place.
      const CBlockVMTC& now = *f.layer(0)->image;
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(flow.pixels.getPixel(x, y), now.getPixel(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace pg::test
