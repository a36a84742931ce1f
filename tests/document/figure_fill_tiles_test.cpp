// Figure and region fills write the layer tile for tile as a plain copy of
// the filled flow would (every tile committed, the flow copied, flat tiles compacted):
// the same pixels and the same uniform and committed tiles, so that saves
// write the same bytes; they only take the memory the result keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/block_image.h"
#include "core/block_pool.h"
#include "core/stop_check.h"
#include "core/stop_pacer.h"
#include "doc_ops_fixture.h"
#include "document/flow_image.h"
#include "document/layer_fill.h"
#include "document/mask_ops.h"
#include "document/paper_ops.h"
#include "document/region_tools.h"
#include "platform/clock.h"

namespace pg::test {
namespace figure_fill_tiles_test {

constexpr uint32_t kFill = 0x00112233u;
constexpr uint32_t kFilled = 0xFF112233u;  // what kFill leaves on the layer
constexpr uint32_t kGround = 0xFF204060u;

// The plain form: the layer as it was, every tile committed, the whole
// flow copied in, flat tiles made uniform.
std::string plainCopy(const CBlockVMTC& before, const TMTC& flow) {
  std::unique_ptr<CBlockVMTC> img = CBlockVMTC::CreateCopy(before);
  EXPECT_TRUE(img && img->commitRect(SRectXYWH{0, 0, img->width(), img->height()}));
  EXPECT_TRUE(img->copyFromPlaneRect(flow, TPoint{0, 0}, 255, SRectXYWH{0, 0, flow.Width, flow.Height}));
  img->compact();
  return tilesAndPixels(*img);
}

// A 100 x 70 document (no multiple of the tile edge) whose layer 0 is of
// one colour but for a few committed tiles, with tiles that already hold
// the fill colour: a whole one and one cut by the image's edges.
struct TileFixture : OpsFixture {
  explicit TileFixture(int32_t w = -1, int32_t h = -1, TPoint offset = {}) : OpsFixture(100, 70) {
    addLayer(0, 1, w, h);
    CLayerData& l = *layer(0);
    l.offsetX = offset.X;
    l.offsetY = offset.Y;
    CBlockVMTC& img = *l.image;
    img.fill(kGround);
    img.compact();
    for (int32_t y = 3; y < 20; ++y)
      for (int32_t x = 30; x < std::min(img.width(), 42); ++x) EXPECT_TRUE(img.setPixel(x, y, 0xFF000000u | uint32_t(x * 5 + y)));
    EXPECT_TRUE(img.setPixel(5, img.height() - 1, 0x80FF0000u));
    img.tileRef(img.columns()).uniform = kFilled;
    img.tileRef(img.tileCount() - 1).uniform = kFilled;
    stroke.color = kFill;
  }
  CBlockVMTC& image() { return *layer(0)->image; }
};

using Op = std::function<bool(TileFixture&)>;

Op colourFill() {
  return [](TileFixture& f) { return CLayerFill(*f.doc).fillLayerColor(*f.flow, 0, kFill, f.stroke, true, true); };
}
Op rectangle(TPointF a, TPointF b) {
  return [=](TileFixture& f) { return CLayerFill(*f.doc).layerFigureRect(*f.flow, 0, a, b, f.stroke, true, true); };
}

struct Case {
  const char* what;
  std::function<std::unique_ptr<TileFixture>()> make;
  Op op;
};

std::unique_ptr<TileFixture> plain() { return std::make_unique<TileFixture>(); }

const Case kCases[] = {
    {"whole layer", plain, colourFill()},
    {"rectangle off the tile edges", plain, rectangle({5, 7}, {77, 66})},
    {"rectangle over whole tiles", plain, rectangle({0, 0}, {64, 64})},
    {"layer of 45 x 37", [] { return std::make_unique<TileFixture>(45, 37); }, colourFill()},
    {"offset layer", [] { return std::make_unique<TileFixture>(80, 90, TPoint{-13, 9}); }, colourFill()},
    {"offset layer, rectangle", [] { return std::make_unique<TileFixture>(80, 90, TPoint{-13, 9}); },
     rectangle({2, 3}, {60, 50})},
    {"within a selection",
     [] {
       auto f = std::make_unique<TileFixture>();
       EXPECT_TRUE(CMaskOps(*f->doc).maskFigureRect(*f->flow, 0, {10, 8}, {70, 60}, 0, f->stroke, false));
       f->doc->undoSetSelectionFlags(true, f->doc->antsShown());
       return f;
     },
     colourFill()},
    {"ellipse", plain,
     [](TileFixture& f) {
       return CLayerFill(*f.doc).layerFigureEllipse(*f.flow, 0, {4, 2}, {96, 68}, 0.3, f.stroke, true);
     }},
    {"bucket fill", plain,
     [](TileFixture& f) {
       return CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, TPoint{2, 2}, true, false, f.stroke,
                                                   SRegionFillSettings{}, true);
     }},
    {"bucket fill, offset layer", [] { return std::make_unique<TileFixture>(80, 90, TPoint{-13, 9}); },
     [](TileFixture& f) {
       return CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, TPoint{40, 60}, false, false, f.stroke,
                                                   SRegionFillSettings{}, true);
     }},
    {"gradient", plain,
     [](TileFixture& f) {
       return CLayerFill(*f.doc).fillLayerGradient(*f.flow, 0, {0, 0}, {90, 10}, false, f.stroke, true);
     }},
};

TEST(FigureFillTiles, TheLayerEndsAsThePlainCopyLeavesItAndUndoesExactly) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TileFixture> f = c.make();
    const std::unique_ptr<CBlockVMTC> before = CBlockVMTC::CreateCopy(f->image());
    std::string expected, after;
    f->roundTrip(
        [&] {
          if (!c.op(*f)) return false;
          // The flow is read as its readers read it: its tiles asked for.
          (void)f->doc->loadFlowImage(*f->flow, 0, false);
          expected = plainCopy(*before, f->flow->pixels);
          after = tilesAndPixels(f->image());
          return true;
        },
        -1, c.what);
    EXPECT_EQ(after, expected);
    // Redone from the undo record: the same pixels and tiles again.
    EXPECT_EQ(tilesAndPixels(f->image()), after);
  }
}

// Short of one of the blocks the fill keeps, it refuses before anything is
// recorded: the layer (tiles included), the document and the flow stay.
TEST(FigureFillTiles, ShortOfMemoryAFillChangesNothing) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    int64_t needed = 0;  // tiles uniform before and committed after
    {
      std::unique_ptr<TileFixture> f = c.make();
      const std::unique_ptr<CBlockVMTC> before = CBlockVMTC::CreateCopy(f->image());
      ASSERT_TRUE(c.op(*f));
      for (int32_t i = 0; i < before->tileCount(); ++i)
        needed += !before->tileRef(i).committed() && f->image().tileRef(i).committed();
    }
    if (needed == 0) continue;  // whole tiles alone: the fill needs no block
    std::unique_ptr<TileFixture> f = c.make();
    const std::string layerBefore = tilesAndPixels(f->image());
    const std::string docBefore = snapshot(*f->doc);
    const uint32_t from = f->position();
    {
      CTilePoolFailScope shortOfOne(needed - 1);
      EXPECT_FALSE(c.op(*f));
    }
    EXPECT_EQ(tilesAndPixels(f->image()), layerBefore);
    EXPECT_EQ(snapshot(*f->doc), docBefore);
    EXPECT_TRUE(f->packetsSince(from).empty());
    EXPECT_FALSE(f->messages.warnings().empty());
    // The flow was read back: it holds the layer as it is.
    for (int32_t y = 0; y < f->image().height(); ++y)
      for (int32_t x = 0; x < f->image().width(); ++x)
        ASSERT_EQ(f->flow->pixels.getPixel(x, y), f->image().getPixel(x, y)) << x << "," << y;
  }
}

// Each fill asks whether to stop while it takes a layer of several bands of
// rows into the flow, before the layer is copied whole (which takes more
// than a second on the largest layer) and before it has changed anything: a
// stop there leaves the layer, the document and the recording as they were.
TEST(FigureFillTiles, AStopWhileTheLayerIsTakenInChangesNothing) {
  const std::pair<const char*, Op> kFills[] = {
      {"colour fill", colourFill()},
      {"rectangle", rectangle({5, 7}, {77, 66})},
      {"bucket fill",
       [](TileFixture& f) {
         return CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, TPoint{2, 2}, true, false, f.stroke,
                                                     SRegionFillSettings{}, true);
       }},
      {"gradient",
       [](TileFixture& f) {
         return CLayerFill(*f.doc).fillLayerGradient(*f.flow, 0, {0, 0}, {90, 10}, false, f.stroke, true);
       }},
  };
  for (const auto& [what, op] : kFills) {
    SCOPED_TRACE(what);
    TileFixture f(100, 3 * kFlowLoadBandRows + 10);
    const std::string layerBefore = tilesAndPixels(f.image());
    const std::string docBefore = snapshot(*f.doc);
    const uint32_t from = f.position();
    int questions = 0;
    bool copiedAtFirst = true;
    {
      const CStopCheck stop([&] {
        if (++questions == 1) copiedAtFirst = f.flow->allLoaded();
        return true;
      });
      EXPECT_FALSE(op(f));
    }
    EXPECT_GE(questions, 1);
    EXPECT_FALSE(copiedAtFirst) << "the layer was copied whole before the first question";
    EXPECT_TRUE(tilesAndPixels(f.image()) == layerBefore) << "the layer changed";
    EXPECT_TRUE(snapshot(*f.doc) == docBefore) << "the document changed";
    EXPECT_TRUE(f.packetsSince(from).empty());
  }
}

// A bucket fill asks whenever a question comes due by the clock, through
// every stage from the region's walk to the paint (here the clock moves at
// each reading, so it comes due every few rows of each stage): answered no
// every time, the layer ends as the fill that hears no question leaves it;
// a stop at any of those questions leaves the layer, the document and the
// recording as they were. Both the smoothed edge (graded band) and the hard
// one (solid interior) are filled.
TEST(FigureFillTiles, ABucketFillAsksWhenDueAndAStopAtAnyQuestionChangesNothing) {
  for (const bool antiAlias : {true, false}) {
    SCOPED_TRACE(antiAlias ? "smoothed edge" : "hard edge");
    const auto fill = [&](TileFixture& f) {
      return CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, TPoint{2, 2}, antiAlias, false, f.stroke,
                                                  SRegionFillSettings{}, true);
    };
    TileFixture reference(100, 3 * kFlowLoadBandRows + 10);
    ASSERT_TRUE(fill(reference));
    const std::string filled = tilesAndPixels(reference.image());

    ManualClock clock(0, kStopAskIntervalMs / 25);
    Clock* previous = setClock(&clock);
    int asked = 0, stopAt = 0;  // 0: never
    const CStopCheck stop([&] { return ++asked == stopAt; });
    int questions = 0;
    {
      TileFixture f(100, 3 * kFlowLoadBandRows + 10);
      ASSERT_TRUE(fill(f));
      EXPECT_EQ(tilesAndPixels(f.image()), filled) << "the paced fill painted other pixels";
      questions = asked;
    }
    EXPECT_GT(questions, 8);
    // Every question of the first and last few, a sample between.
    for (stopAt = 1; stopAt <= questions; stopAt += stopAt < 4 || stopAt > questions - 4 ? 1 : questions / 8) {
      SCOPED_TRACE("stop at question " + std::to_string(stopAt) + " of " + std::to_string(questions));
      asked = 0;
      TileFixture f(100, 3 * kFlowLoadBandRows + 10);
      const std::string layerBefore = tilesAndPixels(f.image());
      const std::string docBefore = snapshot(*f.doc);
      const uint32_t from = f.position();
      EXPECT_FALSE(fill(f));
      EXPECT_TRUE(tilesAndPixels(f.image()) == layerBefore) << "the layer changed";
      EXPECT_TRUE(snapshot(*f.doc) == docBefore) << "the document changed";
      EXPECT_TRUE(f.packetsSince(from).empty());
    }
    setClock(previous);
  }
}

// A whole layer of one colour filled with another: the tiles inside the
// image become uniform without ever holding a block; only the tiles cut by
// its right and bottom edges (which keep the old colour past the edge) are
// committed, so memory for those six is enough.
TEST(FigureFillTiles, AFilledUniformLayerTakesBlocksOnlyForItsEdgeTiles) {
  TileFixture f;
  f.image().fill(kGround);
  f.image().compact();
  ASSERT_EQ(f.image().committedTiles(), 0);
  {
    CTilePoolFailScope sixBlocks(6);
    ASSERT_TRUE(colourFill()(f));
  }
  EXPECT_EQ(f.image().committedTiles(), 6);
  EXPECT_EQ(f.image().getPixel(99, 69), kFilled);
  EXPECT_EQ(f.image().getPixel(0, 0), kFilled);
}

}  // namespace figure_fill_tiles_test
}  // namespace pg::test
