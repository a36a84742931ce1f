// A document whose only layer is opaque keeps no composite of its own: its
// readers take the layer's tiles. What they show must be what the composite
// would have held, and the composite must come back whenever the layer stops
// being the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "canvas_fixture.h"
#include "core/blend_modes.h"
#include "core/block_image.h"
#include "core/parallel.h"
#include "core/plane_ops.h"
#include "core/resample.h"
#include "document/doc_compose.h"
#include "document/image_transform.h"
#include "document/layer_data.h"
#include "document/layer_ops.h"
#include "document/layer_thumbnail.h"
#include "document/picture_reader.h"
#include "io/thumbnail_document.h"
#include "record/event_file.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

constexpr int32_t kW = 300, kH = 221;  // edges cut inside a tile

// Seeded opaque pixels: some tiles of one colour, the rest committed. With
// clearTiles, some of the tiles of one colour are wholly see-through
// instead (their colour bytes anything): the paper shows there.
void paintOpaquePicture(CBlockVMTC& img, uint32_t seed, bool clearTiles = false) {
  std::mt19937 rng(seed);
  for (int32_t i = 0; i < img.tileCount(); ++i) {
    STileRec& t = img.tileRef(i);
    t.uniform = rng() | 0xFF000000u;
    if (clearTiles && rng() % 2 == 0) {
      t.uniform &= 0x00FFFFFFu;
      continue;
    }
    if (rng() % 3 == 0) continue;
    ASSERT_TRUE(img.commitTile(t));
    uint32_t* px = img.tilePixels(t);
    for (int j = 0; j < 1024; ++j) px[j] = rng() | 0xFF000000u;
  }
}

// Pictures of any size are read from their layer while it lives.
struct AnySizeFromLayer {
  AnySizeFromLayer() : was(setLayerPictureMinBytes(1)) {}
  ~AnySizeFromLayer() { (void)setLayerPictureMinBytes(was); }
  uint64_t was;
};

// The layer's pixels opaque, or (clearTiles) opaque but for uniform tiles
// wholly see-through over a paper of another colour than white.
struct OpaquePicture : AnySizeFromLayer, CanvasFixture {
  explicit OpaquePicture(bool clearTiles = false) : CanvasFixture(kW, kH, {420, 330}) {
    paintOpaquePicture(*doc().getLayer(0)->image, 92, clearTiles);
    if (clearTiles) doc().setPaperColorValue(PaperColor::fromRgb(0x35, 0x9A, 0xC4));
    CDocCompose(doc()).redraw(true);
  }
  std::vector<uint32_t> backBuffer() const {
    const TMTC& b = window->backBufferPlane();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < b.Height; ++y)
      for (int32_t x = 0; x < b.Width; ++x) out.push_back(b.getPixel(x, y));
    return out;
  }
  // The view painted whole, then a rectangle of it painted again over a
  // back buffer of one colour (the path a stroke's rectangles take).
  std::vector<uint32_t> painted() {
    window->paintAll();
    std::vector<uint32_t> out = backBuffer();
    fillPlane(const_cast<TMTC&>(window->backBufferPlane()), 0xFF123456u);
    window->repaintImageRect(TRect{37, 21, 190, 160});
    const std::vector<uint32_t> part = backBuffer();
    out.insert(out.end(), part.begin(), part.end());
    return out;
  }
  // The picture as the layers compose now, made apart from the document's composite.
  std::vector<uint32_t> composed() {
    TMTC plane(doc().width(), doc().height());
    EXPECT_TRUE(CDocCompose(doc()).composeInto(plane, SRectXYWH{0, 0, plane.Width, plane.Height}, true));
    return pixelsOf(plane);
  }
  std::vector<uint32_t> read() {
    TMTC plane(doc().width(), doc().height());
    EXPECT_TRUE(CPictureReader(doc()).copyRect(plane, TPoint{0, 0}, SRectXYWH{0, 0, plane.Width, plane.Height}));
    return pixelsOf(plane);
  }
  static std::vector<uint32_t> pixelsOf(const TMTC& p) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < p.Height; ++y)
      for (int32_t x = 0; x < p.Width; ++x) out.push_back(p.getPixel(x, y));
    return out;
  }
};

TEST(PictureInLayer, TheViewAtEveryZoomAndTurnIsTheCompositesView) {
  struct View {
    int32_t num, den;
    float degrees;
  };
  const View views[] = {{1, 1, 0.0f},  {2, 1, 0.0f},   {5, 1, 0.0f},  {1, 2, 0.0f},   {1, 3, 0.0f},
                        {1, 8, 0.0f},  {3, 2, 0.0f},   {2, 3, 0.0f},  {1, 3, -30.0f}, {2, 1, 45.0f},
                        {1, 1, 90.0f}, {1, 8, 170.0f}, {16, 1, 0.0f}, {16, 1, -12.0f}};
  for (const bool clear : {false, true})
  for (const View& v : views) {
    OpaquePicture f(clear);
    ASSERT_TRUE(f.doc().pictureInLayer());
    f.window->setZoomCentred(v.num, v.den);
    if (v.degrees != 0.0f) f.window->setViewRotation(true, v.degrees);
    f.window->scrollBy(7, -5);
    const std::vector<uint32_t> fromLayer = f.painted();
    ASSERT_TRUE(f.doc().pictureInLayer());
    CDocCompose(f.doc()).keepCompositeWhole();
    ASSERT_FALSE(f.doc().pictureInLayer());
    EXPECT_EQ(f.painted(), fromLayer) << v.num << "/" << v.den << " at " << v.degrees << (clear ? ", see-through tiles" : "");
  }
}

TEST(PictureInLayer, ReadersTakeThePictureTheLayersCompose) {
  for (const bool clear : {false, true}) {
  SCOPED_TRACE(clear ? "see-through tiles" : "opaque");
  OpaquePicture f(clear);
  ASSERT_TRUE(f.doc().pictureInLayer());
  const std::vector<uint32_t> composed = f.composed();
  EXPECT_EQ(f.read(), composed);
  // The eyedropper (Alt and a click) picks the picture's colour.
  const TPointF at = f.shown({123.0f, 77.0f});
  const TPoint p{static_cast<int32_t>(at.X), static_cast<int32_t>(at.Y)};
  const TPoint image = f.window->clientToImageRounded(p);
  f.window->setKeyState({false, true, false, false});
  f.window->mouseDown(PointerButton::Left, kLeftBit | kAltBit, p, false);
  f.window->mouseUp(PointerButton::Left, kAltBit, p);
  f.window->setKeyState({});
  EXPECT_EQ(f.shared.mainColor(), composed[size_t(image.Y) * kW + image.X] & 0x00FFFFFFu);
  // The reduction a thumbnail is made of.
  TMTC fromLayer(37, 29), fromPlane(37, 29), plane(kW, kH);
  ASSERT_TRUE(CDocCompose(f.doc()).composeInto(plane, SRectXYWH{0, 0, kW, kH}, true));
  ASSERT_TRUE(CPictureReader(f.doc()).downsample4x4(fromLayer));
  ASSERT_TRUE(downsample4x4(plane, fromPlane));
  EXPECT_EQ(OpaquePicture::pixelsOf(fromLayer), OpaquePicture::pixelsOf(fromPlane));
  // The eyedropper over a see-through tile picks the paper.
  if (clear) {
    const CBlockVMTC& img = *f.doc().getLayer(0)->image;
    int32_t clearTile = -1;
    for (int32_t i = 0; i < img.tileCount() && clearTile < 0; ++i)
      if (!img.tileRef(i).committed() && (img.tileRef(i).uniform >> 24) == 0) clearTile = i;
    ASSERT_GE(clearTile, 0);
    const TPoint inTile{img.tileX(img.tileRef(clearTile)) + 3, img.tileY(img.tileRef(clearTile)) + 5};
    EXPECT_EQ(CPictureReader(f.doc()).pixel(inTile.X, inTile.Y), composed[size_t(inTile.Y) * kW + inTile.X]);
  }
  EXPECT_TRUE(f.doc().pictureInLayer());
  }
}

// A rectangle read from the layer is the composite's, wherever it lands in
// the target and however much of it lies outside either.
TEST(PictureInLayer, ARectangleReadIsTheCompositesRectangle) {
  struct Read {
    TPoint at;
    SRectXYWH rect;
  };
  const Read reads[] = {
      {{0, 0}, {0, 0, kW, kH}},       {{5, 3}, {31, 33, 70, 1}},     {{-20, -7}, {13, 40, 200, 100}},
      {{90, 60}, {250, 180, 90, 90}}, {{0, 0}, {-30, -12, 64, 64}}, {{100, 2}, {64, 32, 32, 32}},
  };
  for (const bool clear : {false, true}) {
  OpaquePicture f(clear);
  ASSERT_TRUE(f.doc().pictureInLayer());
  TMTC composed(kW, kH);
  ASSERT_TRUE(CDocCompose(f.doc()).composeInto(composed, SRectXYWH{0, 0, kW, kH}, true));
  for (const Read& r : reads) {
    TMTC fromLayer(160, 120), fromComposite(160, 120);
    fillPlane(fromLayer, 0xFF010203u);
    fillPlane(fromComposite, 0xFF010203u);
    const bool read = CPictureReader(f.doc()).copyRect(fromLayer, r.at, r.rect);
    EXPECT_EQ(read, copyPlaneRect32(fromComposite, composed, r.at, r.rect)) << r.rect.X << "," << r.rect.Y;
    EXPECT_EQ(OpaquePicture::pixelsOf(fromLayer), OpaquePicture::pixelsOf(fromComposite)) << r.rect.X << "," << r.rect.Y << (clear ? ", see-through tiles" : "");
  }
  }
}

// Each change that makes the layer no longer the picture brings the
// composite back whole; undoing it (a whole composition then) lets it go
// again. What the readers read always is what the layers compose.
TEST(PictureInLayer, TheCompositeComesBackWhileTheLayerIsNotThePicture) {
  struct Change {
    const char* name;
    std::function<void(OpaquePicture&)> apply;
    bool undoable;
  };
  const Change changes[] = {
      {"second layer", [](OpaquePicture& f) { ASSERT_TRUE(CLayerOps(f.doc()).newLayerCmd(&f.window->flow(), lbmNormal, true)); }, true},
      {"opacity", [](OpaquePicture& f) { ASSERT_TRUE(CLayerOps(f.doc()).setLayerOpacity(0, 140, true)); }, true},
      {"blend mode", [](OpaquePicture& f) { ASSERT_TRUE(CLayerOps(f.doc()).setLayerBlendMode(0, lbmMultiply, true)); }, true},
      {"hidden", [](OpaquePicture& f) { ASSERT_TRUE(CLayerOps(f.doc()).setLayerVisible(0, false, true)); }, true},
      {"grid", [](OpaquePicture& f) { CDocCompose(f.doc()).setGridSize(true, 16, 16, true); }, false},
      {"larger canvas", [](OpaquePicture& f) { ASSERT_TRUE(CImageTransform(f.doc()).resizeCanvas(f.window->flow(), kW + 40, kH + 9, 0, true)); }, true},
      {"see-through pixel",
       [](OpaquePicture& f) {
         ASSERT_TRUE(f.doc().getLayer(0)->image->setPixel(200, 150, 0x10203040u));
         CDocCompose(f.doc()).composeRect(SRectXYWH{200, 150, 1, 1}, true);
       },
       false},
      {"wholly see-through pixel in a committed tile",
       [](OpaquePicture& f) {
         CBlockVMTC& img = *f.doc().getLayer(0)->image;
         ASSERT_TRUE(img.commitRect(SRectXYWH{96, 64, 1, 1}));
         ASSERT_TRUE(img.setPixel(96, 64, 0x00203040u));
         CDocCompose(f.doc()).composeRect(SRectXYWH{96, 64, 1, 1}, true);
       },
       false},
      {"transparent display",
       [](OpaquePicture& f) {
         f.doc().setPaperColorValue(PaperColor::fromRgb(255, 255, 255));
         ASSERT_TRUE(CDocCompose(f.doc()).toggleCanvasColor(false));
         CDocCompose(f.doc()).redraw(true);
       },
       false},
  };
  for (const bool clear : {false, true})
  for (const Change& c : changes) {
    SCOPED_TRACE(clear ? "see-through tiles" : "opaque");
    OpaquePicture f(clear);
    ASSERT_TRUE(f.doc().pictureInLayer()) << c.name;
    c.apply(f);
    f.window->paintPending();
    EXPECT_FALSE(f.doc().pictureInLayer()) << c.name;
    EXPECT_EQ(f.read(), f.composed()) << c.name;
    if (!c.undoable) continue;
    ASSERT_TRUE(f.window->undo()) << c.name;
    f.window->paintPending();
    CDocCompose(f.doc()).redraw(true);
    EXPECT_TRUE(f.doc().pictureInLayer()) << c.name;
    EXPECT_EQ(f.read(), f.composed()) << c.name;
  }
}

// Where the layer's see-through tiles show the paper, a change that leaves
// every pixel opaque or in such a tile keeps the layer the picture, and the
// readers follow it: the paper's colour, an opaque pixel painted into a
// see-through tile's place (the tile then committed, the rest of it
// see-through pixels: no longer the picture), a see-through tile made so.
TEST(PictureInLayer, SeeThroughTilesShowThePaperAsItChanges) {
  struct Change {
    const char* name;
    std::function<void(OpaquePicture&)> apply;
    bool stillThePicture;
  };
  const auto clearTileAt = [](const CBlockVMTC& img) {
    for (int32_t i = 0; i < img.tileCount(); ++i)
      if (!img.tileRef(i).committed() && (img.tileRef(i).uniform >> 24) == 0)
        return TPoint{img.tileX(img.tileRef(i)), img.tileY(img.tileRef(i))};
    return TPoint{-1, -1};
  };
  const Change changes[] = {
      {"paper colour",
       [](OpaquePicture& f) {
         ASSERT_TRUE(f.doc().setPaperColor(PaperColor::fromRgb(0x80, 0x20, 0x10), true));
         CDocCompose(f.doc()).redraw(true);
       },
       true},
      {"opaque pixel in a see-through tile",
       [&](OpaquePicture& f) {
         const TPoint at = clearTileAt(*f.doc().getLayer(0)->image);
         ASSERT_GE(at.X, 0);
         ASSERT_TRUE(f.doc().getLayer(0)->image->setPixel(at.X + 4, at.Y + 2, 0xFF102030u));
         CDocCompose(f.doc()).composeRect(SRectXYWH{at.X + 4, at.Y + 2, 1, 1}, true);
       },
       false},
      {"a committed tile made see-through whole",
       [](OpaquePicture& f) {
         CBlockVMTC& img = *f.doc().getLayer(0)->image;
         for (int32_t i = 0; i < img.tileCount(); ++i) {
           STileRec& t = img.tileRef(i);
           if (!t.committed()) continue;
           (void)img.decommitTile(t);
           t.uniform = 0x00ABCDEFu;
           CDocCompose(f.doc()).composeRect(SRectXYWH{img.tileX(t), img.tileY(t), 32, 32}, true);
           break;
         }
       },
       true},
  };
  for (const Change& c : changes) {
    OpaquePicture f(true);
    f.window->setZoomCentred(1, 2);
    (void)f.painted();  // the zoomed-out view's samples kept
    ASSERT_TRUE(f.doc().reducedView().held()) << c.name;
    c.apply(f);
    f.window->paintPending();
    EXPECT_EQ(f.doc().pictureInLayer(), c.stillThePicture) << c.name;
    EXPECT_EQ(f.read(), f.composed()) << c.name;
    const std::vector<uint32_t> shown = f.painted();
    CDocCompose(f.doc()).keepCompositeWhole();
    ASSERT_FALSE(f.doc().pictureInLayer()) << c.name;
    EXPECT_EQ(shown, f.painted()) << c.name;
  }
}

// The first uniform wholly see-through tile of the layer, as a point in it.
TPoint firstClearTile(const CBlockVMTC& img) {
  for (int32_t i = 0; i < img.tileCount(); ++i)
    if (!img.tileRef(i).committed() && (img.tileRef(i).uniform >> 24) == 0)
      return TPoint{img.tileX(img.tileRef(i)) + 3, img.tileY(img.tileRef(i)) + 5};
  return TPoint{-1, -1};
}

// A see-through tile stays uniform only until something gives it memory,
// and asking for a pixel's address does even to read it. Before any change
// is composed, every reader shows what a whole composition made then
// shows: the view at several zooms and a turn, the eyedropper's pixel, a
// rectangle read (Copy Merged), the reduction a thumbnail is made of. The
// composition of the change afterwards keeps the layer the picture where
// the tiles it checks are opaque or uniform.
TEST(PictureInLayer, SeeThroughTilesGivenMemoryWithoutAChangeShowAsComposed) {
  struct Change {
    const char* name;
    std::function<void(OpaquePicture&, TPoint)> apply;  // at: a point in a see-through tile
    bool pictureAfterComposing;
  };
  const Change changes[] = {
      {"a pixel's address asked to read it",
       [](OpaquePicture& f, TPoint at) { ASSERT_NE(f.doc().getLayer(0)->image->pixelPtr(at.X, at.Y), nullptr); },
       false},
      {"an opaque pixel written in it",
       [](OpaquePicture& f, TPoint at) { ASSERT_TRUE(f.doc().getLayer(0)->image->setPixel(at.X, at.Y, 0xFF3366CCu)); },
       false},
      {"half see-through pixels written in it",
       [](OpaquePicture& f, TPoint at) {
         CBlockVMTC& img = *f.doc().getLayer(0)->image;
         for (int32_t y = 0; y < 4; ++y) ASSERT_TRUE(img.setPixel(at.X + y, at.Y + y, 0x80F0A050u));
       },
       false},
      {"a pixel's address asked, then a change elsewhere composed",
       [](OpaquePicture& f, TPoint at) {
         CBlockVMTC& img = *f.doc().getLayer(0)->image;
         ASSERT_NE(img.pixelPtr(at.X, at.Y), nullptr);
         int32_t last = img.tileCount() - 1;
         while (last >= 0 && !img.tileRef(last).committed()) --last;
         ASSERT_GE(last, 0);
         const STileRec& t = img.tileRef(last);
         const SRectXYWH opaque{img.tileX(t), img.tileY(t), img.clippedWidth(t), img.clippedHeight(t)};
         ASSERT_NE(opaque.X, at.X - 3);
         ASSERT_TRUE(img.fillMaskedRect(opaque, 0xFFFFFFFFu, 0xFF2A5C8Eu));
         CDocCompose(f.doc()).composeRect(opaque, true);
       },
       false},
      {"every tile committed",
       [](OpaquePicture& f, TPoint) { ASSERT_TRUE(f.doc().getLayer(0)->image->commitRect(SRectXYWH{0, 0, kW, kH})); },
       false},
      {"a see-through tile made half see-through whole",
       [](OpaquePicture& f, TPoint at) { f.doc().getLayer(0)->image->tileAt(at.X, at.Y, false)->uniform = 0x7F2080E0u; },
       false},
      {"a tile made opaque whole, its address asked",
       [](OpaquePicture& f, TPoint at) {
         CBlockVMTC& img = *f.doc().getLayer(0)->image;
         ASSERT_TRUE(img.fillMaskedRect(SRectXYWH{at.X - 3, at.Y - 5, 32, 32}, 0xFFFFFFFFu, 0xFF445566u));
         ASSERT_NE(img.pixelPtr(at.X, at.Y), nullptr);
       },
       true},
      {"the image put in the layer's place, a see-through tile's address asked",
       [](OpaquePicture& f, TPoint at) {
         CLayerData& layer = *f.doc().getLayer(0);
         std::unique_ptr<CBlockVMTC> copy = CBlockVMTC::CreateCopy(*layer.image);
         ASSERT_TRUE(copy);
         ASSERT_NE(copy->pixelPtr(at.X, at.Y), nullptr);
         (void)layer.swapImage(std::move(copy));
       },
       false},
  };
  struct View {
    int32_t num, den;
    float degrees;
  };
  const View views[] = {{1, 1, 0.0f}, {3, 1, 0.0f}, {1, 2, 0.0f}, {1, 3, -30.0f}};
  for (const Change& c : changes)
    for (const View& v : views) {
      SCOPED_TRACE(std::string(c.name) + ", view " + std::to_string(v.num) + "/" + std::to_string(v.den));
      OpaquePicture f(true);
      ASSERT_TRUE(f.doc().pictureInLayer());
      const TPoint at = firstClearTile(*f.doc().getLayer(0)->image);
      ASSERT_GE(at.X, 0);
      f.window->paintAll();
      c.apply(f, at);
      ASSERT_TRUE(f.doc().pictureInLayer());
      const std::vector<uint32_t> composed = f.composed();
      EXPECT_EQ(f.read(), composed);
      EXPECT_EQ(CPictureReader(f.doc()).pixel(at.X, at.Y), composed[size_t(at.Y) * kW + at.X]);
      TMTC plane(kW, kH), fromLayer(37, 29), fromPlane(37, 29);
      ASSERT_TRUE(CDocCompose(f.doc()).composeInto(plane, SRectXYWH{0, 0, kW, kH}, true));
      ASSERT_TRUE(CPictureReader(f.doc()).downsample4x4(fromLayer));
      ASSERT_TRUE(downsample4x4(plane, fromPlane));
      EXPECT_EQ(OpaquePicture::pixelsOf(fromLayer), OpaquePicture::pixelsOf(fromPlane));
      f.window->setZoomCentred(v.num, v.den);
      if (v.degrees != 0.0f) f.window->setViewRotation(true, v.degrees);
      const std::vector<uint32_t> shown = f.painted();
      ASSERT_TRUE(f.doc().pictureInLayer());
      // The change composed: the readers stay right, whatever the layer is now.
      CDocCompose(f.doc()).composeRect(SRectXYWH{at.X - 3, at.Y - 5, 32, 32}, true);
      EXPECT_EQ(f.doc().pictureInLayer(), c.pictureAfterComposing);
      EXPECT_EQ(f.read(), composed);
      EXPECT_EQ(f.painted(), shown);
      CDocCompose(f.doc()).keepCompositeWhole();
      ASSERT_FALSE(f.doc().pictureInLayer());
      EXPECT_EQ(f.painted(), shown);
    }
}

// A picture large enough to be checked a row of tiles at a time over the
// cores: a whole composition finds the layer the picture only when every
// pixel is opaque, whichever row holds a see-through pixel, and on one
// thread or several.
TEST(PictureInLayer, ALargePicturesCheckFindsEverySeeThroughPixel) {
  constexpr int32_t kEdge = 2048;  // the smallest picture read over the cores, its last tile row whole
  struct Case {
    const char* name;
    int32_t x, y;  // the see-through pixel; x < 0: none
  };
  const Case cases[] = {{"all opaque", -1, 0},         {"the first pixel", 0, 0},
                        {"the last pixel", kEdge - 1, kEdge - 1}, {"a middle row", 1000, 1500},
                        {"the first row's last pixel", kEdge - 1, 0}};
  const AnySizeFromLayer anySize;
  for (const int workers : {1, 4}) {
    const int was = setParallelWorkers(workers);
    for (const Case& c : cases) {
      CanvasFixture f(kEdge, kEdge, {200, 150});
      CBlockVMTC& img = *f.doc().getLayer(0)->image;
      paintOpaquePicture(img, 7);
      // Not fatal: the loop goes on to set the thread count back.
      if (c.x >= 0 && !img.setPixel(c.x, c.y, 0xFE203040u)) {
        ADD_FAILURE() << c.name << ": the pixel was not set";
        continue;
      }
      CDocCompose(f.doc()).redraw(true);
      EXPECT_EQ(f.doc().pictureInLayer(), c.x < 0) << c.name << " on " << workers << " threads";
    }
    (void)setParallelWorkers(was);
  }
}

// The check of a rectangle's tiles against each pixel read literally: a
// committed tile's pixel must be opaque, a uniform tile opaque or wholly
// see-through; the pixel that fails may be anywhere in a tile line, the
// rectangle whole tiles or parts of them.
TEST(PictureInLayer, TheTileCheckIsThatOfEachPixel) {
  const auto literal = [](const CBlockVMTC& img, SRectXYWH r) {
    if (!img.clipXYWH(r)) return true;
    for (int32_t y = r.Y; y < r.Y + r.Height; ++y)
      for (int32_t x = r.X; x < r.X + r.Width; ++x) {
        const STileRec& t = *img.tileAt(x, y);
        const uint32_t a = img.getPixel(x, y) >> 24;
        if (a != 255 && (t.committed() || a != 0)) return false;
      }
    return true;
  };
  struct Mark {
    int32_t x, y;
    uint32_t pixel;  // written into a committed tile
  };
  const Mark marks[] = {{-1, -1, 0}, {0, 0, 0x7F000000u}, {31, 0, 0x00FFFFFFu}, {35, 33, 0xFE102030u},
                        {63, 63, 0x01000000u}, {70, 100, 0x00000000u}, {kW - 1, kH - 1, 0x80808080u}};
  const SRectXYWH rects[] = {{0, 0, kW, kH}, {32, 32, 64, 64}, {3, 1, 60, 40}, {33, 33, 3, 1}, {-10, -10, 50, 50},
                             {260, 200, 100, 100}};
  for (const Mark& m : marks) {
    CBlockVMTC img(kW, kH);
    paintOpaquePicture(img, 5, true);
    if (m.x >= 0) {
      ASSERT_TRUE(img.commitRect(SRectXYWH{m.x, m.y, 1, 1}));
      ASSERT_TRUE(img.setPixel(m.x, m.y, m.pixel));
    }
    for (const SRectXYWH& r : rects)
      EXPECT_EQ(opaqueOrClearTilesIn(img, r), literal(img, r)) << m.x << "," << m.y << " in " << r.X << "," << r.Y << " "
                                                                << r.Width << "x" << r.Height;
  }
}

// A zoomed-out upright view of a picture read from its layer reads a kept
// plane of the layer's samples; after each change, scroll and zoom its
// image is that of the same view of a document holding its composite.
TEST(PictureInLayer, AZoomedOutViewFollowsEachChangeAsTheCompositesView) {
  const auto click = [](OpaquePicture& f, TPointF image) {
    const TPointF p = f.shown(image);
    const TPoint at{static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)};
    f.window->mouseDown(PointerButton::Left, kLeftBit, at, false);
    f.window->mouseUp(PointerButton::Left, 0, at);
  };
  struct Step {
    const char* what;
    std::function<void(OpaquePicture&)> run;
  };
  const Step steps[] = {
      {"bucket fill",
       [&](OpaquePicture& f) {
         f.shared.useDocumentSeedFill();
         f.shared.setMainColor(0x30A050);
         ASSERT_TRUE(f.shared.selectTool(ToolId::BucketFill));
         click(f, {40.0f, 33.0f});
       }},
      {"undo", [](OpaquePicture& f) { ASSERT_TRUE(f.window->undo()); }},
      {"redo", [](OpaquePicture& f) { ASSERT_TRUE(f.window->redo()); }},
      {"scroll", [](OpaquePicture& f) { f.window->scrollBy(3, -2); }},
      {"opaque rectangle",
       [](OpaquePicture& f) {
         ASSERT_TRUE(f.doc().getLayer(0)->image->fillMaskedRect(SRectXYWH{61, 45, 90, 70}, 0xFFFFFFFFu, 0xFF336699u));
         CDocCompose(f.doc()).composeRect(SRectXYWH{61, 45, 90, 70}, true);
       }},
      {"zoom 1/5", [](OpaquePicture& f) { f.window->setZoomCentred(1, 5); }},
      {"scroll at 1/5", [](OpaquePicture& f) { f.window->scrollBy(-4, 5); }},
      {"stroke",
       [](OpaquePicture& f) {
         ASSERT_TRUE(f.shared.selectTool(ToolId::Brush));
         const auto at = [&](float x, float y) {
           const TPointF p = f.shown({x, y});
           return TPoint{static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)};
         };
         f.drag({at(20, 30), at(150, 100), at(280, 200)});
       }},
      {"undo the stroke", [](OpaquePicture& f) { ASSERT_TRUE(f.window->undo()); }},
      {"whole composition", [](OpaquePicture& f) { CDocCompose(f.doc()).redraw(true); }},
      {"fill after the whole composition",
       [&](OpaquePicture& f) {
         f.shared.setMainColor(0xC03020);
         ASSERT_TRUE(f.shared.selectTool(ToolId::BucketFill));
         click(f, {250.0f, 180.0f});
       }},
  };
  for (const bool clear : {false, true})
  for (const int32_t den : {2, 8}) {
    SCOPED_TRACE(clear ? "see-through tiles" : "opaque");
    OpaquePicture fromLayer(clear), held(clear);
    // The second document never gives its composite up.
    const auto composited = [&](const std::function<void()>& run) {
      const uint64_t was = setLayerPictureMinBytes(UINT64_MAX);
      run();
      (void)setLayerPictureMinBytes(was);
    };
    composited([&] { CDocCompose(held.doc()).keepCompositeWhole(); });
    ASSERT_TRUE(fromLayer.doc().pictureInLayer());
    ASSERT_FALSE(held.doc().pictureInLayer());
    fromLayer.window->setZoomCentred(1, den);
    held.window->setZoomCentred(1, den);
    std::vector<uint32_t> shown;
    composited([&] { shown = held.painted(); });
    EXPECT_EQ(fromLayer.painted(), shown) << "1/" << den;
    EXPECT_TRUE(fromLayer.doc().reducedView().held()) << "1/" << den;
    for (const Step& s : steps) {
      s.run(fromLayer);
      composited([&] { s.run(held); });
      composited([&] { shown = held.painted(); });
      ASSERT_FALSE(held.doc().pictureInLayer()) << s.what;
      EXPECT_EQ(fromLayer.painted(), shown) << "1/" << den << " after " << s.what << " (read from the layer: "
                                            << fromLayer.doc().pictureInLayer() << ")";
    }
  }
}

// A recording of fills, a stroke and an undo replays in a window zoomed
// out to 1/4: after every paint its view is that of the same replay in a
// window holding its composite.
TEST(PictureInLayer, AZoomedOutReplayShowsWhatTheCompositesReplayShows) {
  pg::testing::TempFolder dir;
  {
    AnySizeFromLayer anySize;
    CanvasFixture rec(kW, kH, {420, 330});
    const auto at = [&](float x, float y) {
      const TPointF p = rec.shown({x, y});
      return TPoint{static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)};
    };
    rec.shared.useDocumentSeedFill();
    rec.shared.setMainColor(0x2040C0);
    ASSERT_TRUE(rec.shared.selectTool(ToolId::BucketFill));
    rec.drag({at(40, 30)});
    ASSERT_TRUE(rec.shared.selectTool(ToolId::Brush));
    rec.drag({at(20, 30), at(150, 100), at(280, 200)});
    ASSERT_TRUE(rec.window->undo());
    rec.shared.setMainColor(0xC03020);
    ASSERT_TRUE(rec.shared.selectTool(ToolId::BucketFill));
    rec.drag({at(200, 150)});
    CPaperEventDocument events(rec.doc());
    ASSERT_TRUE(saveEventFile(dir.file("fills.ke4"), events, false).saved());
  }
  OpaquePicture fromLayer, held;
  uint32_t now = 1000;
  const auto composited = [&](const std::function<void()>& run) {
    const uint64_t was = setLayerPictureMinBytes(UINT64_MAX);
    run();
    (void)setLayerPictureMinBytes(was);
  };
  ASSERT_TRUE(fromLayer.window->openEventFile(dir.file("fills.ke4"), now));
  composited([&] { ASSERT_TRUE(held.window->openEventFile(dir.file("fills.ke4"), now)); });
  fromLayer.window->setZoomCentred(1, 4);
  held.window->setZoomCentred(1, 4);
  int paints = 0, read = 0;
  for (int guard = 0; guard < 10000 && fromLayer.window->isReplaying(); ++guard) {
    now += 1;
    (void)fromLayer.window->replayStep(now);
    composited([&] { (void)held.window->replayStep(now); });
    std::vector<uint32_t> shown;
    composited([&] { shown = held.painted(); });
    ASSERT_FALSE(held.doc().pictureInLayer());
    read += fromLayer.doc().pictureInLayer() ? 1 : 0;
    ASSERT_EQ(fromLayer.painted(), shown) << "paint " << paints;
    ++paints;
  }
  EXPECT_FALSE(held.window->isReplaying());
  EXPECT_GT(read, 0) << "no paint read the layer";
}

// Below the size from which the layer is read, the composite stays.
TEST(PictureInLayer, ASmallerPictureKeepsItsComposite) {
  CanvasFixture f(kW, kH);
  paintOpaquePicture(*f.doc().getLayer(0)->image, 7);
  const uint64_t was = setLayerPictureMinBytes(4 * uint64_t(kW) * kH + 1);
  CDocCompose(f.doc()).redraw(true);
  EXPECT_FALSE(f.doc().pictureInLayer());
  (void)setLayerPictureMinBytes(4 * uint64_t(kW) * kH);
  CDocCompose(f.doc()).redraw(true);
  EXPECT_TRUE(f.doc().pictureInLayer());
  (void)setLayerPictureMinBytes(was);
}

// An opaque change keeps the layer the picture; the readers follow it.
TEST(PictureInLayer, AnOpaqueChangeKeepsTheLayerThePicture) {
  OpaquePicture f;
  ASSERT_TRUE(f.doc().getLayer(0)->image->fillMaskedRect(SRectXYWH{10, 20, 100, 50}, 0xFFFFFFFFu, 0xFF336699u));
  CDocCompose(f.doc()).composeRect(SRectXYWH{10, 20, 100, 50}, true);
  EXPECT_TRUE(f.doc().pictureInLayer());
  EXPECT_EQ(f.read(), f.composed());
}

}  // namespace
}  // namespace pg::test
