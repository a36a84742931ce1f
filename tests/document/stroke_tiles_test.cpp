// A stroke's points and end keep to the tiles its dabs touched: long thin
// strokes across a layer paint, undo and redo to the same pixels as the
// plain form over the stroke's whole rectangle, for every kind, through a
// selection, with the older-format walker and with the pen-method engine;
// and the tiles of the rectangle the stroke never touched stay as they were.
// The flow image loads by tile as the dabs reach its tiles: what it did not
// load is poisoned, so that a dab reading it paints otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/pen_render.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke_settings.h"
#include "core/block_image.h"
#include "doc_fixture.h"
#include "document/image_transform.h"
#include "document/paper_stroke.h"
#include "document/stroke_modes.h"

namespace pg::test {
namespace {

constexpr int32_t kW = 610, kH = 420;

// A document of one layer: uniform (untouched) tiles over most of it, a
// painted band of committed tiles across its middle.
struct TilesDoc {
  // plain: every stroke ends in the plain form over its whole rectangle.
  explicit TilesDoc(bool plain, bool engine = false, int32_t w = kW, int32_t h = kH) : f(8, w, h), plain_(plain) {
    f.recorder->recording = false;  // undo without a recording to follow
    const int32_t at = CLayerOps(*f.doc).insertLayer(0, w, h, true, 255, 3);
    CLayerData* l = f.layer(at);
    for (int32_t y = 150; y < 260; ++y)
      for (int32_t x = 0; x < w; ++x)
        EXPECT_TRUE(l->image->setPixel(x, y, 0x60000000u * static_cast<uint32_t>((x ^ y) % 3 + 1) |
                                                 static_cast<uint32_t>(x * 7 % 256) << 8 | static_cast<uint32_t>(y)));
    f.doc->layers()->setCurrent(at);
    f.flow->fitDocument(false);
    stroke.kind = skPen;
    stroke.WIDTH = 3.0f;
    stroke.opacity = 0.8f;
    stroke.color = 0xFF2040E0u;
    stroke.exactPoints = 1;
    stroke.layerIndex = at;
    if (engine) {
      EXPECT_TRUE(CStrokeModes(*f.doc).createPenEngine(stroke, renderer));
      EXPECT_TRUE(f.doc->selectPenEngine(2));
    }
    engine_ = engine;
  }

  CLayerData& layer() const { return *f.layer(0); }

  bool paint(const std::vector<SStrokePoint>& pts) {
    const SStrokePoint& p0 = pts.front();
    const bool begun = engine_ ? f.doc->beginEngineStroke(*f.flow, stroke, true, p0.x, p0.y, p0.pressure)
                               : f.doc->beginStroke(*f.flow, stroke, true, p0.x, p0.y, p0.pressure);
    if (!begun) return false;
    // A grid that is not valid leaves the plain form.
    if (plain_) f.doc->strokeState().paintedTiles().reset(SSize{}, 0);
    for (size_t i = 1; i < pts.size(); ++i) {
      const SStrokePoint& p = pts[i];
      const bool ok = engine_ ? f.doc->continueEngineStroke(*f.flow, stroke, true, true, p.x, p.y, p.pressure)
                              : f.doc->continueStroke(*f.flow, stroke, true, true, p.x, p.y, p.pressure);
      if (!ok) return false;
    }
    SRectXYWH r{};
    return engine_ ? f.doc->endEngineStroke(*f.flow, stroke, true, r, true)
                   : f.doc->endStroke(*f.flow, stroke, true, r, true);
  }
  bool undo() {
    int32_t index = 0;
    TRect r{};
    return f.doc->undo(*f.flow, index, r);
  }
  bool redo() {
    int32_t index = 0;
    TRect r{};
    return f.doc->redo(*f.flow, index, r);
  }

  DocFixture f;
  TStroke stroke;
  CPenRender renderer;

 private:
  bool plain_;
  bool engine_ = false;
};

// The first differing pixel of two layers, or "" when all are equal.
std::string firstDifference(const CBlockVMTC& a, const CBlockVMTC& b) {
  if (a.width() != b.width() || a.height() != b.height()) return "sizes differ";
  for (int32_t y = 0; y < a.height(); ++y)
    for (int32_t x = 0; x < a.width(); ++x)
      if (a.getPixel(x, y) != b.getPixel(x, y)) return std::to_string(x) + "," + std::to_string(y);
  return "";
}

// Long thin strokes: two-point diagonals from edge to edge and beyond it,
// one through the painted band, one of many points that turns back.
const std::vector<std::vector<SStrokePoint>> kStrokes = {
    {{5, 5, 1.0f}, {600, 410, 1.0f}, {601, 411, 1.0f}},
    {{590, 8, 0.7f}, {12, 400, 1.0f}, {11, 401, 1.0f}},
    {{-400, 100, 1.0f}, {900, 380, 0.4f}, {901, 380, 0.4f}},
    {{300, -50, 1.0f}, {320, 470, 1.0f}, {321, 471, 1.0f}},
    {{20, 200, 1.0f}, {300, 205, 1.0f}, {580, 210, 0.6f}, {300, 230, 1.0f}, {40, 240, 1.0f}, {41, 240, 1.0f}},
};

struct SKindCase {
  const char* name;
  uint8_t kind;
  float width;
};

// Every kind of the dab table that paints (its blur2 dab paints nothing;
// the older walker's does), the pen both below and above the width where
// its dabs change form.
const SKindCase kKinds[] = {
    {"pen", skPen, 3.0f},         {"wide pen", skPen, 14.0f}, {"watercolour", skWatercolor, 6.0f},
    {"blur", skBlur, 5.0f},       {"eraser", skEraser, 4.0f}, {"airbrush", skAirbrush, 5.0f},
    {"finger", skRubpen, 6.0f},   {"darken", skDarken, 5.0f}, {"lighten", skLighten, 5.0f},
};

// Paints the strokes on a document that keeps to the touched tiles and on
// one that takes the plain form; after each stroke, then (withHistory) each
// undo and each redo, both layers hold the same pixels.
void expectSameAsPlainForm(const std::function<void(TilesDoc&)>& setUp, bool engine = false,
                           bool withHistory = true) {
  TilesDoc tiled(false, engine), plain(true, engine);
  setUp(tiled);
  setUp(plain);
  std::vector<std::string> states;
  states.push_back(snapshot(*tiled.f.doc));
  for (size_t i = 0; i < kStrokes.size(); ++i) {
    ASSERT_TRUE(tiled.paint(kStrokes[i])) << "stroke " << i;
    ASSERT_TRUE(plain.paint(kStrokes[i])) << "stroke " << i;
    ASSERT_EQ(firstDifference(*tiled.layer().image, *plain.layer().image), "") << "after stroke " << i;
    states.push_back(snapshot(*tiled.f.doc));
  }
  ASSERT_NE(states.front(), states.back());
  if (!withHistory) return;
  for (size_t i = kStrokes.size(); i > 0; --i) {
    ASSERT_TRUE(tiled.undo()) << i;
    ASSERT_TRUE(plain.undo()) << i;
    EXPECT_EQ(snapshot(*tiled.f.doc), states[i - 1]) << "undo of stroke " << i - 1;
    ASSERT_EQ(firstDifference(*tiled.layer().image, *plain.layer().image), "") << "undo of stroke " << i - 1;
  }
  for (size_t i = 1; i <= kStrokes.size(); ++i) {
    ASSERT_TRUE(tiled.redo()) << i;
    ASSERT_TRUE(plain.redo()) << i;
    EXPECT_EQ(snapshot(*tiled.f.doc), states[i]) << "redo of stroke " << i - 1;
    ASSERT_EQ(firstDifference(*tiled.layer().image, *plain.layer().image), "") << "redo of stroke " << i - 1;
  }
  // A stroke after the history went back and forth paints alike too.
  ASSERT_TRUE(tiled.paint(kStrokes[0]));
  ASSERT_TRUE(plain.paint(kStrokes[0]));
  EXPECT_EQ(firstDifference(*tiled.layer().image, *plain.layer().image), "");
}

TEST(StrokeTiles, EveryKindPaintsUndoesAndRedoesAsThePlainForm) {
  for (const SKindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    expectSameAsPlainForm([&](TilesDoc& d) {
      d.stroke.setKind(c.kind);
      d.stroke.WIDTH = c.width;
      d.stroke.ifSIZE = 1;  // pressure sizes the dabs
    });
  }
}

TEST(StrokeTiles, OnALayerWithAnOffsetAndThroughASelection) {
  expectSameAsPlainForm([](TilesDoc& d) {
    d.layer().offsetX = 37;
    d.layer().offsetY = -21;
    CMaskMngr& masks = *d.f.doc->masks();
    masks.setCurrent(masks.count());
    CMaskData* mask = masks.currentMask();
    ASSERT_TRUE(mask->createImage(kW, kH));
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        if ((x / 50 + y / 40) % 2 == 0) {
          EXPECT_TRUE(mask->image->setPixel(x, y, static_cast<uint8_t>(128 + x % 128)));
        }
      }
    d.f.doc->undoSetSelectionFlags(true, d.f.doc->antsShown());
  });
}

// The older format's strokes replay without a history.
TEST(StrokeTiles, WithTheOlderFormatWalker) {
  for (const uint8_t kind : {uint8_t{skPen}, uint8_t{skEraser}, uint8_t{skWatercolor}, uint8_t{skBlur2}}) {
    SCOPED_TRACE(int(kind));
    expectSameAsPlainForm(
        [&](TilesDoc& d) {
          d.f.doc->setStrokeProc(TStrokeSink::Segment);
          d.stroke.setKind(kind);
          d.stroke.WIDTH = 4.0f;
        },
        false, false);
  }
}

TEST(StrokeTiles, WithThePenMethodEngine) {
  for (const uint8_t method : {uint8_t{prmNormal}, uint8_t{prmEraser}, uint8_t{prmBlur}, uint8_t{prmFinger}}) {
    SCOPED_TRACE(int(method));
    expectSameAsPlainForm(
        [&](TilesDoc& d) {
          (void)d.renderer.setRenderMethod(method, -1, -1, 255);  // answers whether it changed
          d.stroke.WIDTH = 4.0f;
        },
        true);
  }
  // The work-plane form: coverage first, colour from it.
  expectSameAsPlainForm([](TilesDoc& d) { EXPECT_TRUE(d.renderer.setRenderMethod(prmNormal, -1, 1, 255)); }, true);
}

// An image nib paints at its own scale, not at the stroke's width: the pen
// engine's blur sums a window of the effect times that scale around each
// dab, and the spread lays the sample picked at the first point under a
// first dab as large as the nib, both far past the margin the width gives.
// Along the layer's bottom edge every method paints as on a layer loaded
// whole before the stroke.
TEST(StrokeTiles, AnImageNibPaintsAsOnALayerLoadedWhole) {
  struct SNibCase {
    uint8_t method;
    int32_t width, height;  // of the nib's image, at scale 200
  };
  // Small nibs: a blur window of 60 x 200 / 100 = 120 pixels around each
  // dab. Large ones: dabs of 100 x 80 pixels around their centres.
  const SNibCase cases[] = {{prmNormal, 20, 15}, {prmWatercolor, 20, 15}, {prmBlur, 20, 15},
                            {prmEraser, 20, 15}, {prmSpread, 20, 15},     {prmFinger, 20, 15},
                            {prmBurnDodge, 20, 15}, {prmSpread, 100, 80}, {prmFinger, 100, 80}};
  for (const SNibCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + " " + std::to_string(c.width));
    TChannel image;
    ASSERT_TRUE(image.Resize(c.width, c.height));
    for (int32_t y = 0; y < image.Height; ++y)
      for (int32_t x = 0; x < image.Width; ++x) *image.pixelAt(x, y) = static_cast<uint8_t>((x * 7 + y * 3) % 256);
    CPenShapeObj nib;
    ASSERT_TRUE(nib.setImage(image, true));
    ASSERT_TRUE(nib.setScale(200));
    // The painted band lies along the bottom edge of a 400 x 260 layer.
    TilesDoc byTile(false, true, 400, 260), whole(false, true, 400, 260);
    for (TilesDoc* d : {&byTile, &whole}) {
      d->renderer.setNib(&nib, false, false, false);
      (void)d->renderer.setRenderMethod(c.method, -1, -1, 255);  // answers whether it changed
      SPenRenderParam values;
      values.effect = 60;
      values.env = 40;
      values.speed = 30;
      (void)d->renderer.setRenderValues(values, kRenderValuesAll);
    }
    CLayerData& layer = whole.layer();
    ASSERT_TRUE(whole.f.flow->loadLayer(0, *layer.image, true, layer.id, false));
    const std::vector<SStrokePoint> line = {{10, 245, 1.0f}, {200, 248, 1.0f}, {390, 250, 0.6f}, {391, 250, 0.6f}};
    ASSERT_TRUE(byTile.paint(line));
    ASSERT_TRUE(whole.paint(line));
    EXPECT_EQ(firstDifference(*byTile.layer().image, *layer.image), "");
    EXPECT_EQ(byTile.layer().image->committedTiles(), layer.image->committedTiles());
  }
}

// A layer put in place of another (a turn, a move past the document's
// edge, a crop and a scale of the image, a flip) reaches the flow tile by
// tile as strokes ask for its tiles: on planes a stroke used before, the
// strokes after it of every brush (each kind of the dab table, each method
// of the pen engine), their undo, the replacement's undo and a stroke after
// that paint as where the new layer was loaded whole at once. Tiles the
// flow did not load are poisoned: a brush reading one paints otherwise.
TEST(StrokeTiles, AfterTheLayerWasReplacedStrokesPaintAsOnALayerLoadedWhole) {
  struct SReplaceCase {
    const char* name;
    int undoSteps;
    bool (*replace)(TilesDoc& d);
  };
  const SReplaceCase replacements[] = {
      {"quarter turn", 1, [](TilesDoc& d) { return CImageTransform(*d.f.doc).rotateLayer90(*d.f.flow, 0, true, true); }},
      {"turn by 30 degrees", 1,
       [](TilesDoc& d) { return CImageTransform(*d.f.doc).rotateLayer(*d.f.flow, 0, true, 30.0f); }},
      {"move past the edge", 1,
       [](TilesDoc& d) { return CLayerOps(*d.f.doc).offsetLayer(d.f.flow.get(), 0, TPoint{45, -30}, true); }},
      {"crop, then scale", 2,
       [](TilesDoc& d) {
         return CImageTransform(*d.f.doc).cropToRect(*d.f.flow, TRect{37, 21, 541, 389}, true) &&
                CImageTransform(*d.f.doc).scaleImage(*d.f.flow, 590, 440, 2, true);
       }},
      {"scale down", 1, [](TilesDoc& d) { return CImageTransform(*d.f.doc).scaleImage(*d.f.flow, 433, 297, 1, true); }},
      {"canvas size off the grid", 1,
       [](TilesDoc& d) { return CImageTransform(*d.f.doc).resizeCanvas(*d.f.flow, 615, 427, 8, true); }},
      {"flip", 1, [](TilesDoc& d) { return CImageTransform(*d.f.doc).flipLayer(*d.f.flow, 0, true); }},
      {"mirror", 1, [](TilesDoc& d) { return CImageTransform(*d.f.doc).mirrorLayer(*d.f.flow, 0, true); }},
  };
  struct SBrush {
    std::string name;
    bool engine;
    std::function<void(TilesDoc&)> setUp;
  };
  std::vector<SBrush> brushes;
  for (const SKindCase& k : kKinds)
    brushes.push_back({k.name, false, [k](TilesDoc& d) {
                         d.stroke.setKind(k.kind);
                         d.stroke.WIDTH = k.width;
                       }});
  for (const uint8_t method : {uint8_t{prmNormal}, uint8_t{prmWatercolor}, uint8_t{prmBlur}, uint8_t{prmEraser},
                               uint8_t{prmSpread}, uint8_t{prmFinger}, uint8_t{prmBurnDodge}})
    brushes.push_back({"pen method " + std::to_string(method), true, [method](TilesDoc& d) {
                         (void)d.renderer.setRenderMethod(method, -1, -1, 255);  // answers whether it changed
                         SPenRenderParam values;
                         values.effect = 60;
                         values.env = 40;
                         values.speed = 30;
                         (void)d.renderer.setRenderValues(values, kRenderValuesAll);
                         d.stroke.WIDTH = 6.0f;
                       }});
  for (const SReplaceCase& r : replacements)
    for (const SBrush& b : brushes) {
      SCOPED_TRACE(std::string(r.name) + ", " + b.name);
      TilesDoc byTile(false, b.engine), whole(false, b.engine);
      for (TilesDoc* d : {&byTile, &whole}) {
        // Planes that hold the replaced layer without growing (growing makes
        // them anew), holding a stroke's pixels
        ASSERT_TRUE(d->f.flow->growTo(1000, 1000));
        ASSERT_TRUE(d->paint(kStrokes[4]));
        // and coverage a stroke left past its rectangle (as a dab's rim may)
        for (int32_t y = 100; y < 140; ++y) std::fill_n(d->f.flow->coverage.pixelAt(0, y), 300, uint8_t{200});
        ASSERT_TRUE(r.replace(*d));
        b.setUp(*d);
      }
      // Nothing of the new layer copied yet: its tiles wait to be loaded, or
      // the planes were given back (a change of the whole image's size).
      ASSERT_TRUE(!byTile.f.flow->isMade() || !byTile.f.flow->allLoaded());
      CLayerData& layer = whole.layer();
      ASSERT_TRUE(whole.f.flow->loadLayer(0, *layer.image, true, layer.id, false));
      for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(byTile.paint(kStrokes[i]));
        ASSERT_TRUE(whole.paint(kStrokes[i]));
        ASSERT_EQ(firstDifference(*byTile.layer().image, *layer.image), "") << "stroke " << i;
      }
      for (int i = 0; i < 2 + r.undoSteps; ++i) {  // both strokes, then the replacement
        ASSERT_TRUE(byTile.undo());
        ASSERT_TRUE(whole.undo());
      }
      ASSERT_EQ(firstDifference(*byTile.layer().image, *whole.layer().image), "") << "after the undos";
      ASSERT_TRUE(byTile.paint(kStrokes[3]));
      ASSERT_TRUE(whole.paint(kStrokes[3]));
      EXPECT_EQ(firstDifference(*byTile.layer().image, *whole.layer().image), "");
    }
}

// The tiles of the stroke's rectangle it never touched stay uniform (a save
// writes them as such), through undo and redo too.
TEST(StrokeTiles, TilesTheStrokeNeverTouchedStayUniform) {
  TilesDoc tiled(false), plain(true);
  const int64_t before = tiled.layer().image->committedTiles();
  ASSERT_TRUE(tiled.paint(kStrokes[0]));
  ASSERT_TRUE(plain.paint(kStrokes[0]));
  const CBlockVMTC& image = *tiled.layer().image;
  // The corner tiles away from the diagonal lie inside its rectangle.
  const auto cornersUniform = [&] {
    return !image.tileAt(kW - 40, 40)->committed() && !image.tileAt(40, kH - 40)->committed();
  };
  EXPECT_TRUE(cornersUniform());
  EXPECT_TRUE(plain.layer().image->tileAt(kW - 40, 40)->committed());
  const int64_t painted = image.committedTiles() - before;
  EXPECT_GT(painted, 0);
  // A diagonal of a 3-pixel pen touches a few tiles of each tile row.
  EXPECT_LT(painted, 4 * image.rows());
  ASSERT_TRUE(tiled.undo());
  EXPECT_TRUE(cornersUniform());
  ASSERT_TRUE(tiled.redo());
  EXPECT_TRUE(cornersUniform());
  EXPECT_EQ(image.committedTiles(), before + painted);
  EXPECT_EQ(firstDifference(image, *plain.layer().image), "");
}

// A dab's rim may reach a pixel past its stroke's rectangle (the dabs of a
// long segment drift from the line by the rounding of their steps), and
// what it leaves there is merged, as it always was, by the next stroke
// whose rectangle takes that pixel in, though that stroke's dabs never
// come near it: recordings replay to the pixels they always gave.
TEST(StrokeTiles, WhatADabLeftPastItsRectangleIsMergedByTheNextStrokeTakingItIn) {
  // The drift needs large coordinates and a long segment.
  TilesDoc d(false, false, 8864, 5024);
  d.stroke.exactPoints = 0;  // the first segment ends half way
  ASSERT_TRUE(d.paint({{8638, 10, 1.0f}, {9044, 9990, 1.0f}}));
  const TPoint left{8846, 4999};
  ASSERT_NE(d.f.flow->coverage.getPixel(left.X, left.Y), 0u) << "the first stroke leaves nothing past its rectangle";
  ASSERT_EQ(d.layer().image->getPixel(left.X, left.Y), CBlockVMTC::kBackground);
  d.stroke.exactPoints = 1;
  // Its line passes some 480 pixels above that pixel.
  ASSERT_TRUE(d.paint({{8400, 5020, 1.0f}, {8860, 4500, 1.0f}, {8861, 4499, 1.0f}}));
  EXPECT_EQ(d.layer().image->getPixel(left.X, 4500 + 60), CBlockVMTC::kBackground);
  EXPECT_NE(d.layer().image->getPixel(left.X, left.Y), CBlockVMTC::kBackground);
  EXPECT_EQ(d.f.flow->coverage.getPixel(left.X, left.Y), 0u);
}

}  // namespace
}  // namespace pg::test
