// Strokes of every paint kind painted through a document window with the
// brush the tool window hands over: the pen-method kinds through the
// document's pen engine over the shared renderer, the others through the
// dab-table walker. Each replays to the same pixels from the live recording,
// from an event file in another window and from a native file; and each
// control of the nib reaches the painted pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "brush/paint_param.h"
#include "brush/paint_param_kinds.h"
#include "brush/pen_render.h"
#include "brush/pen_shape_obj.h"
#include "brush/pen_shape_param.h"
#include "core/block_image.h"
#include "canvas/pen_tools.h"
#include "canvas/tool_brush.h"
#include "canvas_fixture.h"
#include "core/random.h"
#include "document/layer_fill.h"
#include "io/native_file_writer.h"
#include "io/native_header.h"
#include "io/thumbnail_document.h"
#include "record/event_file.h"
#include "replay/replay_fixture.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

using ParamEdit = std::function<void(TPaintParam&)>;

// A window over shared state that has the main window's renderer, so that
// its documents get their pen engine.
struct PenCanvas {
  explicit PenCanvas(int32_t width = 64, int32_t height = 48) {
    shared.usePenRender(render);
    window = std::make_unique<TDrawWindow>(shared, &host);
    window->resize({300, 240});
    EXPECT_TRUE(window->newDocument("pen", width, height, 72));
    window->paintPending();
  }
  TPaper& doc() { return window->paper(); }

  // The tool window's part: the brush of a kind with some values of its
  // own, handed over as the options panel does, and the engine switched
  // by the kind's family.
  void useBrush(uint8_t kind, const ParamEdit& edit = {}) {
    param = std::make_unique<TPaintParam>(kind);
    param->setSize(7.0f);
    param->setMinSize(0.2f);
    param->setOpacity(0.8f);
    param->setSpacing(0.15f);
    param->setEffect(60.0f);
    param->setEnv(40.0f);
    param->setSpeed(30.0f);
    param->setPressureSize(true);
    param->setPressureOpacity(true);
    if (edit) edit(*param);
    shared.penEngineLevel = paintKindFamily(kind) == 2 ? 2 : 1;
    ASSERT_TRUE(window->selectPenEngine(shared.penEngineLevel));
    shared.setMainColor(0x00C04020u);
    shared.setSecondColor(0x0030A0F0u);
    shared.penTools()->applyStrokeParams(*param, shared.toolStroke(), doc().penEngine());
  }
  // A stroke with pressure through the window's stroke input (image
  // coordinates converted to the window's).
  void stroke(float x0, float y0, float x1, float y1, int n) {
    TStroke& s = shared.toolStroke();
    for (int i = 0; i <= n; ++i) {
      const float t = float(i) / float(n);
      const TPointF at = window->imageToClient({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t});
      (void)window->strokePoint(s, false, at.X, at.Y, 0.15f + 0.8f * t);
    }
    const TPointF end = window->imageToClient({x1, y1});
    window->strokeEnd(s, false, end.X, end.Y);
  }
  // A painted surface: the background mixed a little, then two strokes.
  void paintWork() {
    stroke(6, 8, 56, 38, 24);
    stroke(58, 6, 10, 42, 18);
  }

  CPenRender render;
  CCanvasShared shared;
  FakeHost host;
  std::unique_ptr<TDrawWindow> window;
  std::unique_ptr<TPaintParam> param;
};

// A seeded nib image with a hole, so that the nib's shape shows.
std::unique_ptr<TChannel> nibImage(uint32_t seed) {
  auto nib = std::make_unique<TChannel>(12, 9);
  SRandomRange rng;
  initRandomRange(rng, seed, 0, 199);
  for (int32_t y = 0; y < nib->Height; ++y)
    for (int32_t x = 0; x < nib->Width; ++x)
      *nib->pixelAt(x, y) = (x + y) % 5 == 0 ? 255 : uint8_t(nextRandomInRange(rng));
  return nib;
}

// Replays the document's recording into a fresh document (through the
// live store, an event file and a native file) and into a window sharing
// the renderer; each must give the document's picture.
void expectReplaysAlike(PenCanvas& c, const std::string& label) {
  pg::testing::TempFolder dir;
  TPaper& doc = c.doc();
  const std::string want = picture(doc);
  CPaperEventDocument events(doc);
  ASSERT_TRUE(saveEventFile(dir.file("work.ke4"), events, false).saved()) << label;
  ASSERT_TRUE(writeNativeFile(dir.file("work.kci"), doc, kNativeLayers | kNativeMasks | kNativeEvents)) << label;
  for (const char* name : {"work.ke4", "work.kci"}) {
    RecordedDoc y(nullptr);
    y.window.replaying = true;
    CReplaySession session(*y.doc, *y.flow);
    ASSERT_EQ(session.open(dir.file(name)), ReplayStart::Started) << label << " " << name;
    EXPECT_EQ(session.step(100000), ReplayStep::End) << label << " " << name;
    EXPECT_EQ(picture(*y.doc), want) << label << " replayed from " << name;
  }
  // In a window of the same program: the document's own engine paints the
  // replay with the recording's renderer.
  FakeHost host;
  TDrawWindow other(c.shared, &host);
  other.resize({300, 240});
  ASSERT_TRUE(other.newDocument("other", 8, 8, 72));
  uint32_t now = 1000;
  ASSERT_TRUE(other.openEventFile(dir.file("work.ke4"), now)) << label;
  for (int guard = 0; guard < 100000 && other.isReplaying(); ++guard) (void)other.replayStep(now += 1);
  EXPECT_FALSE(other.isReplaying());
  EXPECT_EQ(picture(other.paper()), want) << label << " replayed in a window";
}

TEST(PenStrokes, EveryPaintKindPaintedInAWindowReplaysByteForByte) {
  for (uint8_t kind = 0; kind < kPaintKindCount; ++kind) {
    PenCanvas c;
    // Something under the brush for the kinds that move or pick up colour.
    c.useBrush(3);  // the airbrush
    c.stroke(2, 24, 62, 24, 12);
    c.useBrush(kind);
    const std::string before = picture(c.doc());
    c.paintWork();
    // The walker's second blur lays no coverage down: it paints nothing.
    if (paintKindStrokeKind(kind) != skBlur2) {
      EXPECT_NE(picture(c.doc()), before) << "kind " << int(kind) << " painted nothing";
    }
    EXPECT_EQ(c.doc().strokeState().engineMode(), paintKindFamily(kind) == 2 ? 2 : 1) << "kind " << int(kind);
    expectReplaysAlike(c, "kind " + std::to_string(kind));
  }
}

// A change of each nib control changes the pixels of a pen-method stroke,
// and the changed stroke replays as painted.
TEST(PenStrokes, EveryNibControlReachesThePaintedPixels) {
  struct Case {
    const char* name;
    ParamEdit edit;
  };
  const auto withNib = [](TPaintParam& p) {
    const auto image = nibImage(7);
    p.setNibImage(image.get());
    p.setNibScale(2.0f);
  };
  const std::vector<Case> cases = {
      {"aspect", [](TPaintParam& p) { p.setAspect(0.35f); }},
      {"angle", [](TPaintParam& p) {
         p.setAspect(0.4f);
         p.setAngle(60.0f);
       }},
      {"hard edge", [](TPaintParam& p) { p.setHardEdge(true); }},
      {"falloff", [](TPaintParam& p) {
         p.setFalloff(4);
         p.setFalloffValue1(0.3f);
       }},
      {"nib image", withNib},
      {"another nib image", [&](TPaintParam& p) {
         withNib(p);
         const auto other = nibImage(99);
         p.setNibImage(other.get());
       }},
  };
  for (uint8_t kind : {uint8_t(9), uint8_t(12)}) {
    PenCanvas plain;
    plain.useBrush(kind);
    plain.paintWork();
    const std::string base = picture(plain.doc());
    std::string last = base;
    for (const Case& c : cases) {
      PenCanvas changed;
      changed.useBrush(kind, c.edit);
      changed.paintWork();
      const std::string got = picture(changed.doc());
      EXPECT_NE(got, base) << c.name << " of kind " << int(kind) << " changed nothing";
      EXPECT_NE(got, last) << c.name << " of kind " << int(kind) << " painted as the case before";
      last = got;
      expectReplaysAlike(changed, std::string(c.name) + " kind " + std::to_string(kind));
    }
  }
}

// A stroke of the airbrush pen, radius 40 with no flat top: a hard edge keeps
// it as wide as the soft one. A stroke recorded with the older switch value
// (full weight only from half the dab's weight on) replays as it always did,
// narrower; both replay as painted.
TEST(PenStrokes, AHardEdgeKeepsTheDabsSizeAndOlderRecordingsReplayAsBefore) {
  constexpr uint8_t kAirbrushPen = 10;
  struct Case {
    const char* name;
    bool hard;
    int32_t recordedSwitch;  // the edge switch the renderer paints and records with
  };
  const Case cases[] = {{"soft", false, kEdgeSoft}, {"hard", true, kEdgeHard}, {"older hard", true, kEdgeHardHalfWeight}};
  std::map<std::string, int32_t> widths;
  for (const Case& k : cases) {
    PenCanvas c(120, 100);
    c.useBrush(kAirbrushPen, [&](TPaintParam& p) {
      p.setSize(40.0f);
      p.setFalloffValue1(0.0f);
      p.setPressureSize(false);
      p.setPressureOpacity(false);
      p.setOpacity(1.0f);
      p.setHardEdge(k.hard);
    });
    ASSERT_EQ(c.render.getEdgeParam().hard, k.hard ? kEdgeHard : kEdgeSoft) << k.name;
    c.render.setEdgeParam(SEdgeParam{k.recordedSwitch});
    // Across the middle: the painted pixels of the column in its middle.
    c.stroke(30, 50, 90, 50, 12);
    const CBlockVMTC& img = *c.doc().getLayer(0)->image;
    const uint32_t paper = img.getPixelClamped(0, 0);
    int32_t& width = widths[k.name];
    for (int32_t y = 0; y < c.doc().height(); ++y) width += img.getPixelClamped(60, y) != paper;
    expectReplaysAlike(c, k.name);
  }
  EXPECT_GE(widths["soft"], 78);
  EXPECT_LE(widths["soft"], 82);
  EXPECT_EQ(widths["hard"], widths["soft"]);
  EXPECT_LT(widths["older hard"], widths["hard"] * 3 / 4);
}

// An image nib's blur sums a window of the effect times the nib's scale
// around each dab, far past the margin the brush's width gives, while a
// stroke loads its layer tile by tile. Painted along the bottom edge, over
// a band painted there, on a layer the window loaded whole first, the
// stroke replays to the same pixels from the recording's files and in
// another window (the batch render, which composes nothing between
// strokes: BatchRender.AnImageNibBlurRendersAsOnALayerLoadedWhole).
TEST(PenStrokes, AnImageNibBlurReplaysAsOnALayerLoadedWhole) {
  PenCanvas c(400, 260);
  c.useBrush(3);  // the airbrush: something for the blur to spread
  for (float y = 232; y < 260; y += 9) c.stroke(4, y, 396, y + 4, 16);
  const auto image = nibImage(5);
  c.useBrush(13, [&](TPaintParam& p) {
    p.setNibImage(image.get());
    p.setNibScale(2.0f);
    p.setEffect(60.0f);  // a window of up to 60 x 200 / 100 = 120 pixels around each dab
  });
  ASSERT_TRUE(c.render.hasNib());
  TPaper& doc = c.doc();
  (void)doc.loadFlowImage(c.window->flow(), doc.currentLayerIndex(), false);  // answers whether it copied
  ASSERT_TRUE(c.window->flow().allLoaded());
  const std::string before = picture(doc);
  c.stroke(10, 245, 390, 250, 20);
  ASSERT_NE(picture(doc), before);
  expectReplaysAlike(c, "blur with an image nib");
}

std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  EXPECT_TRUE(out.good()) << path;
}

// The Finger moves the picture's own colours and lays none of its own: its
// first dabs, still on the stroke's first point, smear the sample taken
// there instead of a blot of the foreground colour. Strokes of several
// radii, black and white foregrounds, over a picture of one opaque colour
// leave nothing but that colour, and replay so from the recording as this
// system stamps it and from one an older recorder stamped (the finger
// smears alike whatever the recording's version).
TEST(PenStrokes, TheFingerLaysNoColourOfItsOwn) {
  constexpr uint8_t kFinger = 14;
  constexpr uint32_t kPicture = 0x00708090u;
  for (const float size : {2.0f, 5.0f, 12.0f, 30.0f})
    for (const uint32_t foreground : {0x00000000u, 0x00FFFFFFu})
    for (const bool pressureSize : {false, true}) {
      const std::string label = "size " + std::to_string(size) + " foreground " + std::to_string(foreground) +
                                (pressureSize ? " sized by pressure" : "");
      PenCanvas c(96, 72);
      TPaper& doc = c.doc();
      ASSERT_TRUE(CLayerFill(doc).fillLayerColor(c.window->flow(), doc.currentLayerIndex(), kPicture,
                                                 c.shared.toolStroke(), true, true));
      // As a mouse paints: every dab at full strength, from the first on.
      c.useBrush(kFinger, [&](TPaintParam& p) {
        p.setSize(size);
        p.setPressureOpacity(false);
        p.setPressureSize(pressureSize);
      });
      c.shared.setMainColor(foreground);
      c.shared.setSecondColor(foreground);
      c.shared.penTools()->applyStrokeParams(*c.param, c.shared.toolStroke(), doc.penEngine());
      c.stroke(20, 20, 76, 52, 16);
      c.stroke(70, 14, 30, 60, 3);
      c.stroke(48, 36, 48, 36, 2);  // a dab that never leaves its point
      const CBlockVMTC& img = *doc.getLayer(doc.currentLayerIndex())->image;
      int32_t foreign = 0;
      for (int32_t y = 0; y < doc.height(); ++y)
        for (int32_t x = 0; x < doc.width(); ++x) foreign += img.getPixelClamped(x, y) != (kPicture | 0xFF000000u);
      EXPECT_EQ(foreign, 0) << label;
      expectReplaysAlike(c, label);
      // The same work as an older recorder stamps it (version 4.00).
      pg::testing::TempFolder dir;
      CPaperEventDocument events(doc);
      ASSERT_TRUE(saveEventFile(dir.file("work.ke4"), events, false, -1, -1, false).saved()) << label;
      std::string bytes = readFileBytes(dir.file("work.ke4"));
      const std::string stamp("\x04\x00\x3A\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
      const size_t at = bytes.find(stamp);
      ASSERT_NE(at, std::string::npos) << label;
      ASSERT_EQ(bytes.find(stamp, at + 1), std::string::npos) << label;
      bytes[at + 2] = 0;
      writeFileBytes(dir.file("older.ke4"), bytes);
      RecordedDoc y(nullptr);
      y.window.replaying = true;
      CReplaySession session(*y.doc, *y.flow);
      ASSERT_EQ(session.open(dir.file("older.ke4")), ReplayStart::Started) << label;
      EXPECT_EQ(session.step(100000), ReplayStep::End) << label;
      EXPECT_EQ(session.engine().recorderVersion(), 400) << label;
      EXPECT_EQ(picture(*y.doc), picture(doc)) << label << " replayed from the older stamp";
    }
}

// The nib object keeps its id while the brush's nib stays the same, so that
// a recording defines a nib image once; a new image gives a new id.
TEST(PenStrokes, TheNibObjectChangesOnlyWithTheBrushNib) {
  PenCanvas c;
  const auto image = nibImage(3);
  c.useBrush(9, [&](TPaintParam& p) { p.setNibImage(image.get()); });
  const uint32_t id = c.shared.penTools()->penShape().id();
  ASSERT_TRUE(c.shared.penTools()->penShape().isImageNib());
  c.shared.penTools()->applyStrokeParams(*c.param, c.shared.toolStroke(), c.doc().penEngine());
  EXPECT_EQ(c.shared.penTools()->penShape().id(), id);
  const auto other = nibImage(4);
  c.param->setNibImage(other.get());
  c.shared.penTools()->applyStrokeParams(*c.param, c.shared.toolStroke(), c.doc().penEngine());
  EXPECT_NE(c.shared.penTools()->penShape().id(), id);
  EXPECT_TRUE(c.render.hasNib());
}

// The tool window's brush as a fake: the range it answers and the sizes
// the drag hands it.
class FakeToolBrush final : public IToolBrush {
 public:
  bool sizeRange(SBrushSizeRange& r) const override {
    r = range;
    return true;
  }
  void setSize(float size) override { sizes.push_back(size); }
  const SBrushSettings& settings() const override { return brush; }

  SBrushSizeRange range;
  SBrushSettings brush;
  std::vector<float> sizes;
};

// The brush-size drag works on the active brush: its size and its own
// limits come from the tool window, and each new size goes back to it.
TEST(PenStrokes, TheBrushSizeDragUsesTheActiveBrushsLimits) {
  CanvasFixture f;
  FakeToolBrush brush;
  brush.range = SBrushSizeRange{20.0f, 10.0f, 60.0f};
  f.shared.toolBrush = &brush;
  ASSERT_TRUE(f.shared.selectTool(ToolId::BrushSizeDrag));
  const float width = f.shared.toolStroke().WIDTH;
  // 100 pixels to the right: +100 x 100 / (60 - 10) = +200, held at 60;
  // then 10 to the left of the start: 20 - 20 = 0, held at 10.
  f.drag({{200, 200}, {200, 230}, {300, 200}, {190, 200}});
  EXPECT_EQ(brush.sizes, (std::vector<float>{60.0f, 10.0f}));
  EXPECT_EQ(f.shared.toolStroke().WIDTH, width);  // the tool window applies it, not the drag
  // A nib image's scale (per cent) moves by 100 over the brush's span of
  // sizes in pixels, not over its own range; a range of one scale stays.
  struct SSpanCase {
    SBrushSizeRange range;
    int dx;
    float size;
  };
  const SSpanCase spans[] = {{{100.0f, 40.0f, 500.0f, 50.0f}, 25, 150.0f}, {{40.0f, 40.0f, 40.0f, 0.0f}, 30, 40.0f}};
  for (const SSpanCase& c : spans) {
    brush.range = c.range;
    brush.sizes.clear();
    f.drag({{200, 200}, {200 + c.dx, 200}});
    EXPECT_EQ(brush.sizes, std::vector<float>{c.size}) << c.range.span;
  }
  // Without a tool window the drag sets the stroke width within 0.1..200.
  f.shared.toolBrush = nullptr;
  f.shared.toolStroke().setWidth(20.0f);
  f.drag({{200, 200}, {201, 200}});
  EXPECT_NEAR(f.shared.toolStroke().WIDTH, 20.0f + 100.0f / 199.9f, 1e-4);
}

}  // namespace
}  // namespace pg::test
