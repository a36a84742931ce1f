// A fill over a whole layer (a colour, a gradient, a figure, the bucket),
// a layer's turn by an angle or a quarter turn, a flip or mirror (of a
// layer or the canvas), a layer's scale, the canvas's scale or size, a
// recorded picture (opened or pasted) is one packet that runs row by row
// (or layer by layer); over a tall layer its replay asks the interrupt
// between spans of rows (and between layers), and a yes stops it with the
// document as it was and no message: the step answers Interrupted with
// nothing failed, and the steps after it run the packet again from its
// start to the pixels of the work. The commands that ask run live with a
// stop asked give up with the document, its undo history and its recording
// as they were.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "brush/gradient.h"
#include "core/stop_check.h"
#include "core/transform_codes.h"
#include "document/gradient_in_use.h"
#include "document/image_transform.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/mask_ops.h"
#include "document/paper_gradient.h"
#include "document/paper_ops.h"
#include "document/region_tools.h"
#include "document/undo_mngr_ex.h"
#include "record/legacy_stream_fixture.h"
#include "record/packet_table.h"
#include "replay_fixture.h"

namespace pg::test {
namespace long_packet_stop_test {

// One tile wide, four spans of rows and a part tall.
constexpr int32_t kW = 48, kH = int32_t(4 * kStopAskRowSpan + 40);

struct SPacketCase {
  const char* name;
  bool (*run)(ReplayFixture& f);
  // A quarter turn asks along the rows of what it builds: the layer's
  // columns, so its layer is as wide as tall.
  int32_t w = kW;
  // Recorded after the first stroke, before the packet: the events it
  // adds (more layers, a selection).
  int prepared = 0;
  bool (*prepare)(ReplayFixture& f) = nullptr;
  // A packet that asks between layers only asks fewer times.
  int fewestQuestions = 3;
};

// A picture of the layer's size (File > Open's, or a paste) over the stroke.
bool pastePicture(ReplayFixture& f, bool intoLayer) {
  TMTC picture;
  if (!picture.Resize(kW, kH)) return false;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) *picture.pixelAt(x, y) = 0x80000000u | uint32_t(x * 5 + y * 3) * 0x010101u;
  CLayerOps ops(*f.x.doc);
  return intoLayer ? ops.pasteIntoLayer(f.x.flow.get(), 0, "p", nullptr, picture, true)
                   : ops.pasteLayerImage(f.x.flow.get(), picture, "p", nullptr, true);
}

// Two more layers (copies of the stroke's) and a selection over most of
// the picture: three events.
bool layersAndSelection(ReplayFixture& f) {
  CLayerOps ops(*f.x.doc);
  return ops.duplicateLayer(f.x.flow.get(), 0, true) && ops.duplicateLayer(f.x.flow.get(), 0, true) &&
         CMaskOps(*f.x.doc).maskFigureRect(*f.x.flow, 0, TPointF{4, 12}, TPointF{40, kH - 30}, 0, f.tool, true);
}

const SPacketCase kPackets[] = {
    {"colour fill",
     [](ReplayFixture& f) { return CLayerFill(*f.x.doc).fillLayerColor(*f.x.flow, 0, 0x00336699u, f.tool, true, true); }},
    {"gradient fill",
     [](ReplayFixture& f) {
       f.x.doc->docGradient().takeStops(f.gradients.active.get());
       CGradientInUse(*f.x.doc).applyGradientOptions();
       return CLayerFill(*f.x.doc).fillLayerGradient(*f.x.flow, 0, TPointF{3, 10}, TPointF{40, kH - 20}, false, f.tool,
                                                     true);
     }},
    {"rectangle",
     [](ReplayFixture& f) {
       return CLayerFill(*f.x.doc).layerFigureRect(*f.x.flow, 0, TPointF{2.5f, 1.5f}, TPointF{45, kH - 3}, f.tool, true,
                                                   true);
     }},
    {"ellipse",
     [](ReplayFixture& f) {
       return CLayerFill(*f.x.doc).layerFigureEllipse(*f.x.flow, 0, TPointF{1, 2}, TPointF{47, kH - 1}, 0.0, f.tool,
                                                      true);
     }},
    {"polygon",
     [](ReplayFixture& f) {
       const TPointF points[] = {{1, 1}, {46, 300}, {20, kH - 2}, {4, 700}};
       return CLayerFill(*f.x.doc).layerFigurePolygon(*f.x.flow, 0, 4, points, f.tool, true);
     }},
    {"layer turn",
     [](ReplayFixture& f) { return CImageTransform(*f.x.doc).rotateLayer(*f.x.flow, 0, true, 30.0f); }},
    {"layer quarter turn",
     [](ReplayFixture& f) { return CImageTransform(*f.x.doc).rotateLayer90(*f.x.flow, 0, true, true); }, kH},
    {"canvas quarter turn",
     [](ReplayFixture& f) { return CImageTransform(*f.x.doc).rotateImage90(*f.x.flow, false, true); }, kH},
    {"picture into the layer", [](ReplayFixture& f) { return pastePicture(f, true); }},
    {"picture pasted as a layer", [](ReplayFixture& f) { return pastePicture(f, false); }},
    {"layer scale",
     [](ReplayFixture& f) { return CImageTransform(*f.x.doc).scaleLayer(*f.x.flow, 0, true, kW - 7, kH - 300); }},
    {"layer enlarged",
     [](ReplayFixture& f) { return CImageTransform(*f.x.doc).scaleLayer(*f.x.flow, 0, true, kW + 9, kH + 90); }},
    {"canvas scale, box",
     [](ReplayFixture& f) { return CImageTransform(*f.x.doc).scaleImage(*f.x.flow, kW - 5, kH - 200, 1, true); }, kW,
     3, layersAndSelection},
    {"canvas scale, area",
     [](ReplayFixture& f) { return CImageTransform(*f.x.doc).scaleImage(*f.x.flow, kW + 3, kH - 100, 2, true); }, kW,
     3, layersAndSelection},
    {"layers zoomed",
     [](ReplayFixture& f) { return CImageTransform(*f.x.doc).zoomLayers(*f.x.flow, kW - 9, kH + 60, 1, true); }, kW, 3,
     layersAndSelection},
    {"canvas size",
     [](ReplayFixture& f) { return CImageTransform(*f.x.doc).resizeCanvas(*f.x.flow, kW + 20, kH - 9, 4, true); }, kW,
     3, layersAndSelection, 2},
    // The transparent region around the stroke, its edge graded.
    {"bucket fill",
     [](ReplayFixture& f) {
       return CRegionTools(*f.x.doc).bucketFillLayer(*f.x.flow, 0, TPoint{2, 2}, true, false, f.tool,
                                                     SRegionFillSettings{}, true);
     }},
    {"bucket erase",
     [](ReplayFixture& f) {
       return CRegionTools(*f.x.doc).bucketFillLayer(*f.x.flow, 0, TPoint{2, kH - 2}, false, true, f.tool,
                                                     SRegionFillSettings{}, true);
     }},
    {"layer flip", [](ReplayFixture& f) { return CImageTransform(*f.x.doc).flipLayer(*f.x.flow, 0, true); }},
    {"layer half turn", [](ReplayFixture& f) { return CImageTransform(*f.x.doc).halfTurnLayer(*f.x.flow, 0, true); }},
    {"canvas flip",
     [](ReplayFixture& f) { return CImageTransform(*f.x.doc).transformAllInPlace(*f.x.flow, kTransformFlipAll, true); }},
    {"visible layers mirrored",
     [](ReplayFixture& f) {
       return CImageTransform(*f.x.doc).transformVisibleInPlace(*f.x.flow, kTransformMirrorAll, true);
     }},
};

// A stroke and what the case prepares: the document as the packet finds it.
struct TallLayer : ReplayFixture {
  explicit TallLayer(const SPacketCase& c) : ReplayFixture(c.w, kH) {
    gradients.active = CGradObj::CreateTwoColor(0x0000FF, "a", 0xFF8000);
    paint(line(8, 100, 40, 900, 20));
    if (c.prepare != nullptr) {
      EXPECT_TRUE(c.prepare(*this));
    }
    tool.color = 0x00208040u;
  }
};

// The packet, and a stroke over it.
struct TallLayerPacket : TallLayer {
  explicit TallLayerPacket(const SPacketCase& c) : TallLayer(c), prepared(c.prepared) {
    EXPECT_TRUE(c.run(*this));
    paint(line(4, kH - 50, 44, 200, 10));
  }
  // Replays up to the packet, keeps Y's picture and its undo count in
  // before, then steps once with the interrupt given.
  ReplayStep stepToThePacketWith(std::string& before, std::function<bool()> interrupt) {
    EXPECT_EQ(startReplay(), ReplayStart::Started);
    replayResetPoint();
    for (int i = 0; i <= prepared; ++i) EXPECT_EQ(session->engine().replayNext(), ReplayStep::EventDone);
    before = undoAndPicture();
    messages.clear();
    session->setInterrupt(std::move(interrupt));
    return session->step(1);
  }
  std::string undoAndPicture() const {
    return "undo " + std::to_string(y.doc->undoMngr()->undoCount()) + " " + picture(*y.doc);
  }
  const int prepared;
};

TEST(LongPacketStop, APacketOverATallLayerStopsBetweenItsRowsAndRunsAgainWhole) {
  for (const SPacketCase& c : kPackets) {
    int questions = 0;
    {
      TallLayerPacket f(c);
      std::string before;
      ASSERT_EQ(f.stepToThePacketWith(before, [&] { return ++questions < 0; }), ReplayStep::EventDone) << c.name;
      EXPECT_NE(f.undoAndPicture(), before) << c.name << " changed nothing";
    }
    EXPECT_GE(questions, c.fewestQuestions) << c.name << " asked too seldom";
    for (const int stopAt : {1, questions}) {
      SCOPED_TRACE(std::string(c.name) + " stopped at question " + std::to_string(stopAt) + " of " +
                   std::to_string(questions));
      TallLayerPacket f(c);
      std::string before;
      int asked = 0;
      EXPECT_EQ(f.stepToThePacketWith(before, [&] { return ++asked == stopAt; }), ReplayStep::Interrupted);
      CReplayEngine& engine = f.session->engine();
      EXPECT_EQ(engine.lastError(), ReplayError::None);
      EXPECT_EQ(f.undoAndPicture(), before);
      EXPECT_TRUE(f.messages.warnings().empty()) << "a stop is no failure";
      EXPECT_EQ(engine.completedEvents(), 3u + unsigned(c.prepared))
          << "the image set-up, the reset point, the stroke and what was prepared";
      // Answered no from here: the packet runs whole, then the stroke over it.
      EXPECT_EQ(f.replayAll(), ReplayStep::End);
      EXPECT_EQ(picture(*f.y.doc), picture(*f.x.doc));
    }
  }
}

// Live, with a stop asked at the first and at the last question (counted
// on a run that is not stopped): the command answers false and leaves the
// picture, the undo history and the recording as they were; asked again
// without a stop, after a stroke, it paints as on a document that was
// never stopped.
TEST(LongPacketStop, ACommandStoppedLiveLeavesTheDocumentItsUndoAndItsRecording) {
  for (const SPacketCase& c : kPackets) {
    int questions = 0;
    {
      TallLayer f(c);
      const CStopCheck counting([&] { return ++questions < 0; });
      EXPECT_TRUE(c.run(f)) << c.name;
    }
    ASSERT_GE(questions, 1) << c.name << " never asked";
    for (const int stopAt : {1, questions}) {
      SCOPED_TRACE(std::string(c.name) + " stopped at question " + std::to_string(stopAt) + " of " +
                   std::to_string(questions));
      TallLayer f(c);
      const std::string before = picture(*f.x.doc);
      const int32_t undoBefore = f.x.doc->undoMngr()->undoCount();
      const uint32_t recorded = f.x.store().writePosition();
      int asked = 0;
      {
        const CStopCheck check([&] { return ++asked == stopAt; });
        EXPECT_FALSE(c.run(f));
      }
      EXPECT_EQ(asked, stopAt) << "it went on asking after the stop";
      EXPECT_EQ(picture(*f.x.doc), before);
      EXPECT_EQ(f.x.doc->undoMngr()->undoCount(), undoBefore);
      EXPECT_EQ(f.x.store().writePosition(), recorded);
      // A stroke, then the command again, as on a document never stopped:
      // the working image a stop left holds the layer, not what the command
      // had begun.
      const std::vector<SStrokePoint> over = f.line(4, kH - 50, 44, 200, 10);
      f.paint(over);
      EXPECT_TRUE(c.run(f));
      EXPECT_EQ(f.x.doc->undoMngr()->undoCount(), undoBefore + 2);
      TallLayer never(c);
      never.paint(over);
      EXPECT_TRUE(c.run(never));
      EXPECT_EQ(picture(*f.x.doc), picture(*never.x.doc));
    }
  }
}

// A version 1.1 stream is one packet of many operations, each changing the
// document for good: a stroke, a second layer, a scale, a canvas size, two
// quarter turns (the second builds a tall canvas, so it asks) and a half
// turn of the visible layers, over a tall canvas.
LegacyStream canvasWideStream() {
  LegacyStream stream(40, kH);
  stream.line(0, 0, 0x204080u, 6 * 256, {4, 10, 36, int16_t(kH - 40)});
  stream.record(256, {0});
  stream.stroke(1, 1, 0x80C020u, 4 * 256, {{{2, 30, 1024}}, {{30, 400, 900}}, {{10, int16_t(kH - 60), 700}}});
  stream.canvas(515, 30, kH - 200);
  stream.canvas(514, 50, kH - 100);
  stream.record(516, {});
  stream.line(2, 0, 0xC04000u, 3 * 256, {0, 0, int16_t(kH - 120), 40});
  stream.record(517, {});
  stream.record(530, {});
  return stream;
}

// A colour rectangle on a layer (296), or one of the layer mode's neutral
// colour (295, rgb null): a step of the layer's own undo.
void rectangle(LegacyStream& s, uint8_t layer, int16_t x, int16_t y, int16_t w, int16_t h, const uint32_t* rgb) {
  std::vector<uint8_t> p = {layer};
  for (const int16_t v : {x, y, w, h}) LegacyStream::u16(p, uint16_t(v));
  if (rgb != nullptr) p.insert(p.end(), {uint8_t(*rgb >> 16), uint8_t(*rgb >> 8), uint8_t(*rgb)});
  s.record(rgb != nullptr ? 296 : 295, std::move(p));
}
constexpr uint32_t kOrange = 0xE0A040u, kGreen = 0x30C060u;

// A zigzag of n points down a 64 x 64 canvas.
std::vector<std::array<int16_t, 3>> zigzag(int n, int16_t from) {
  std::vector<std::array<int16_t, 3>> points;
  for (int i = 0; i < n; ++i)
    points.push_back({int16_t(from + (i % 7) * 7), int16_t(2 + (i * 59) / n), int16_t(400 + (i * 37) % 600)});
  return points;
}

// Many cheap records, none of which asks inside: short strokes on two
// layers and the layer commands between them.
LegacyStream strokesAndLayerCommands() {
  LegacyStream s(64, 64);
  s.record(256, {0});
  for (int i = 0; i < 24; ++i) {
    const auto layer = uint8_t(i % 2);
    s.stroke(uint16_t(1 + i % 3), layer, 0x102030u * uint32_t(i + 1), uint16_t((2 + i % 4) * 256),
             {{{int16_t(i * 2), 3, 900}}, {{int16_t(60 - i), 20, 700}}, {{int16_t(i), 40, 1024}}, {{30, 60, 500}}});
  }
  s.record(274, {1, 0}).record(275, {0, 140}).record(273, {1}).record(274, {1, 1}).record(260, {0, 1});
  s.record(259, {0}).record(277, {0}).record(257, {1});
  s.stroke(2, 0, 0x805020u, 5 * 256, {{{1, 1, 1024}}, {{62, 62, 1024}}});
  return s;
}

// One stroke of many points, and one after it.
LegacyStream aLongStroke() {
  LegacyStream s(64, 64);
  s.stroke(1, 0, 0x3060C0u, 3 * 256, zigzag(200, 4));
  s.stroke(2, 0, 0xC03020u, 4 * 256, {{{60, 2, 1024}}, {{2, 60, 800}}});
  return s;
}

// The four in-place transforms of a layer over a tall one (each asks
// inside), after a rectangle on it; then undone, one step of the layer's
// own undo at a time, back to before the rectangle: a stopped transform
// that kept its undo step twice, or none, leaves other pixels.
LegacyStream layerTransforms() {
  LegacyStream s(48, kH);
  s.line(0, 0, 0x204080u, 6 * 256, {4, 10, 36, int16_t(kH - 40)});
  rectangle(s, 0, 3, 200, 30, 500, &kOrange);
  for (const uint16_t code : {288, 289, 290, 291}) s.record(code, {0});
  for (int i = 0; i < 4; ++i) s.record(272, {0});
  // The undo that reaches before the rectangle is no longer the transform's.
  s.record(272, {0});
  return s;
}

// A small rectangle, then two over the whole tall layer (they ask inside),
// undone back to before the small one: a stopped rectangle that kept its
// undo step twice, or none, leaves other pixels.
LegacyStream rectangleFills() {
  LegacyStream s(40, kH);
  s.line(0, 0, 0x204080u, 6 * 256, {4, 10, 36, int16_t(kH - 40)});
  rectangle(s, 0, 5, 5, 20, 40, &kGreen);
  rectangle(s, 0, 0, 0, 40, kH, &kOrange);
  rectangle(s, 0, 2, 100, 30, kH - 200, nullptr);
  for (int i = 0; i < 3; ++i) s.record(272, {0});
  return s;
}

// Polygon fills: a small one; one that covers nothing, which fills its
// whole layer (a second one); one over the tall layer reaching past the
// canvas on three sides, and one of the layer mode's neutral colour over
// it (both ask inside); then undone, the last only (a stopped fill that
// left part of its paint leaves other pixels), or all three (so does one
// that kept its undo step twice, or none).
LegacyStream polygonFills(int undone) {
  LegacyStream s(40, kH);
  s.line(0, 0, 0x204080u, 6 * 256, {4, 10, 36, int16_t(kH - 40)});
  s.record(256, {0});
  s.polygon(0, &kGreen, {{3, 3}, {30, 8}, {12, 40}});
  s.polygon(1, &kOrange, {{7, 7}, {7, 7}, {7, 7}});
  s.polygon(0, &kOrange, {{-10, -30}, {50, 200}, {20, int16_t(kH + 20)}, {-5, 600}});
  s.polygon(0, nullptr, {{2, 100}, {38, 150}, {30, int16_t(kH - 10)}, {5, int16_t(kH - 100)}});
  for (int i = 0; i < undone; ++i) s.record(272, {0});
  return s;
}
LegacyStream polygonFillsLastUndone() { return polygonFills(1); }
LegacyStream polygonFillsAllUndone() { return polygonFills(3); }

// Three visible layers of one mode merged into the lowest (it asks between
// them), and a stroke on what is left. The recording's own first layer,
// under the stream's first, is of another mode: it is hidden.
LegacyStream visibleLayersMerged() {
  LegacyStream s(40, kH);
  s.line(0, 0, 0x204080u, 6 * 256, {4, 10, 36, int16_t(kH - 40)});
  s.record(274, {1, 0}).record(256, {0}).record(256, {0});
  s.stroke(1, 2, 0x80C020u, 4 * 256, {{{2, 30, 1024}}, {{30, 400, 900}}, {{10, int16_t(kH - 60), 700}}});
  s.line(2, 3, 0xC04000u, 3 * 256, {0, 0, 39, int16_t(kH - 120)});
  s.record(258, {});
  s.stroke(1, 0, 0x3060C0u, 3 * 256, {{{5, 5, 1024}}, {{35, int16_t(kH - 5), 1024}}});
  return s;
}

// Lines of the widest pen down the tall canvas, of three kinds (their walks
// ask between their dabs), after a small rectangle; then the last undone: a
// stopped line that kept its undo step, or left dabs behind, leaves other
// pixels.
LegacyStream wideLines() {
  LegacyStream s(40, kH);
  rectangle(s, 0, 5, 5, 20, 40, &kGreen);
  s.line(0, 0, 0x204080u, 255 * 256, {-10, 4, 50, int16_t(kH - 6)});
  s.line(1, 0, 0xC04000u, 255 * 256, {45, 2, -5, int16_t(kH - 3)});
  s.line(3, 0, 0, 200 * 256, {20, 0, 20, int16_t(kH)});
  s.record(272, {0});
  return s;
}

// A recording of an image set-up and the stream; or, as the program records
// the work that goes on from a version 1.1 document, of the stream alone,
// which then sets the image up.
StreamBuilder recordingOf(LegacyStream stream, bool setsUp = false) {
  stream.end();
  EXPECT_TRUE(stream.ok());
  StreamBuilder b;
  if (setsUp) b.version(1, 0);
  if (!setsUp) b.imageCreate();
  b.packet(kPktDocument, kDocLegacyStream, stream.packetBody()).seal();
  return b;
}

struct SStreamCase {
  const char* name;
  LegacyStream (*stream)();
  // Every record asks after it is played; those that take long ask inside.
  int fewestQuestions;
  // A question asked inside an operation that puts back what it began when
  // stopped there (0: none): the operation runs again from its start.
  int inside = 0;
};

const SStreamCase kStreams[] = {
    {"canvas-wide operations", canvasWideStream, 15, 7},
    {"strokes and layer commands", strokesAndLayerCommands, 100},
    {"a long stroke", aLongStroke, 200},
    // After the canvas record, the line, the rectangle's one inside and the
    // rectangle: the first flip's first.
    {"layer transforms", layerTransforms, 20, 5},
    // After the canvas record, the line and the small rectangle: the large one's first.
    {"rectangle fills", rectangleFills, 15, 4},
    // Between the second and the third layer it composes.
    {"visible layers merged", visibleLayersMerged, 12, 11},
    // After the canvas record, the line, the layer, the small fill (one
    // inside, before it changes anything) and the whole-layer fill: the
    // tall one's first, between its bands.
    {"polygon fills, the last undone", polygonFillsLastUndone, 15, 7},
    {"polygon fills, all undone", polygonFillsAllUndone, 15, 7},
    // After the canvas record and the rectangle: the first line's first.
    {"wide lines", wideLines, 12, 3},
};

// Steps the stream's packet, the interrupt answering yes at the questions
// stopAt picks, until the packet is done; answers the stops it made.
// The events done before it: the image set-up, or none when the stream
// sets the image up.
int replayStreamStopping(CReplayEngine& engine, const std::function<bool(int)>& stopAt, int* questions = nullptr,
                         uint32_t doneBefore = 1) {
  int counted = 0;
  int& asked = questions != nullptr ? *questions : counted;
  engine.setInterrupt([&] { return stopAt(++asked); });
  int stops = 0;
  ReplayStep step = engine.replayNext();
  for (; step == ReplayStep::Interrupted && stops < 100; step = engine.replayNext()) {
    ++stops;
    EXPECT_EQ(engine.lastError(), ReplayError::None);
    EXPECT_EQ(engine.completedEvents(), doneBefore);
  }
  EXPECT_EQ(engine.completedEvents(), doneBefore + 1);
  EXPECT_EQ(step, ReplayStep::EventDone);
  engine.setInterrupt(nullptr);
  return stops;
}

// Stopped at a question inside it (between two records, between the points
// of a stroke, or inside an operation that puts back what it began), the
// stream goes on where it stopped: replayed on, it gives the pixels, layers,
// sizes and layer undo of a run without a stop; nothing before the stop is
// played twice, nothing after it lost.
TEST(LongPacketStop, AVersionOneStreamStoppedInsideGoesOnWhereItStopped) {
  for (const SStreamCase& s : kStreams) {
    SCOPED_TRACE(s.name);
    const StreamBuilder b = recordingOf(s.stream());
    std::string whole;
    int questions = 0;
    {
      RawReplay r(b);
      ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
      EXPECT_EQ(replayStreamStopping(*r.engine, [&](int n) { return (questions = n) < 0; }), 0);
      whole = picture(*r.y.doc);
      EXPECT_EQ(r.y.doc->strokeSink(), TStrokeSink::DabTable) << "the older-format mode left at the end";
    }
    EXPECT_GE(questions, s.fewestQuestions);
    struct SStopCase {
      const char* name;
      std::function<bool(int)> stopAt;
      int fewestStops;
    };
    const int middle = questions / 2;
    const SStopCase cases[] = {
        {"first question", [](int n) { return n == 1; }, 1},
        {"a middle question", [&](int n) { return n == middle; }, 1},
        {"the last question", [&](int n) { return n == questions; }, 1},
        {"the first, a middle and the last", [&](int n) { return n == 1 || n == middle || n == questions; }, 3},
    };
    std::vector<SStopCase> all(std::begin(cases), std::end(cases));
    if (s.inside != 0) all.push_back({"inside an operation", [&](int n) { return n == s.inside; }, 1});
    for (const SStopCase& c : all) {
      SCOPED_TRACE(c.name);
      RawReplay r(b);
      ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
      int asked = 0;
      EXPECT_GE(replayStreamStopping(*r.engine, c.stopAt, &asked), c.fewestStops);
      // Only an operation stopped inside asks again what it asked before.
      if (&c == &all.back() && s.inside != 0) {
        EXPECT_GT(asked, questions) << "no operation was stopped inside";
      }
      EXPECT_EQ(picture(*r.y.doc), whole);
      EXPECT_EQ(r.y.doc->strokeSink(), TStrokeSink::DabTable);
      EXPECT_FALSE(r.y.doc->heldComposition().on);
      EXPECT_FALSE(r.y.doc->strokeState().isOpen());
      EXPECT_EQ(r.engine->replayNext(), ReplayStep::End);
    }
  }
}

// A stream that sets the image up (the program's own recording of work
// that went on from a version 1.1 document) plays its canvas record at the
// start and the rest in the steps, where it stops as any other: the start
// counts no event, the stream's end counts the set-up, and the pixels are
// those of a run without a stop.
TEST(LongPacketStop, AVersionOneStreamThatSetsTheImageUpIsPlayedOnInTheSteps) {
  for (const auto stream : {strokesAndLayerCommands, aLongStroke}) {
    const StreamBuilder b = recordingOf(stream(), true);
    std::string whole;
    int questions = 0;
    {
      RawReplay r(b);
      ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
      EXPECT_EQ(r.engine->completedEvents(), 0u);
      EXPECT_EQ(r.y.doc->width(), 64) << "the canvas is set up at the start";
      EXPECT_EQ(r.y.doc->layerCount(), 1) << "nothing after the canvas is played at the start";
      EXPECT_EQ(replayStreamStopping(*r.engine, [&](int n) { return (questions = n) < 0; }, nullptr, 0), 0);
      whole = picture(*r.y.doc);
      EXPECT_EQ(r.engine->replayNext(), ReplayStep::End);
    }
    ASSERT_GE(questions, 100);
    for (const int stopAt : {1, questions / 2, questions}) {
      SCOPED_TRACE("stopped at question " + std::to_string(stopAt) + " of " + std::to_string(questions));
      RawReplay r(b);
      ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
      EXPECT_EQ(replayStreamStopping(*r.engine, [&](int n) { return n == stopAt; }, nullptr, 0), 1);
      EXPECT_EQ(picture(*r.y.doc), whole);
      EXPECT_FALSE(r.y.doc->strokeState().isOpen());
      EXPECT_EQ(r.y.doc->strokeSink(), TStrokeSink::DabTable);
      EXPECT_EQ(r.engine->replayNext(), ReplayStep::End);
    }
  }
}

// The lines of picture(doc) but those of the layers named in earlier: what
// a second replay on a document made of what the first one did not.
std::string madeAfter(const std::string& earlier, const TPaper& doc) {
  std::string kept;
  size_t from = 0;
  const std::string now = picture(doc);
  while (from < now.size()) {
    size_t to = now.find('\n', from);
    to = to == std::string::npos ? now.size() : to + 1;
    const std::string line = now.substr(from, to - from);
    const size_t name = line.find(" '");
    const bool layer = line[0] == 'L' && name != std::string::npos;
    if (!layer || earlier.find(line.substr(name, line.find("' ", name + 2) - name)) == std::string::npos)
      kept += line;
    from = to;
  }
  return kept;
}

// A replay stopped inside the stream (inside an operation, or between the
// points of a stroke) and then ended (its engine gone) or started again
// leaves the document in the standard mode, no stroke open, its composition
// not held, and the next replay on that document plays the stream from its
// start: what it makes is what a second replay after one never stopped
// makes.
TEST(LongPacketStop, AVersionOneStreamStoppedThenEndedLeavesNoHalfState) {
  const auto replayAgain = [](RawReplay& r, bool newEngine) {
    const std::string first = picture(*r.y.doc);
    if (newEngine) r.engine = std::make_unique<CReplayEngine>(*r.y.doc, *r.y.flow, *r.store);
    EXPECT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    EXPECT_FALSE(r.y.doc->strokeState().isOpen());
    EXPECT_EQ(r.engine->replayNext(), ReplayStep::EventDone);
    EXPECT_EQ(r.y.doc->strokeSink(), TStrokeSink::DabTable);
    EXPECT_FALSE(r.y.doc->heldComposition().on);
    return madeAfter(first, *r.y.doc);
  };
  struct SCase {
    const char* name;
    LegacyStream (*stream)();
    int stopAt;
  };
  // The long stroke's questions: after the canvas record, after its first
  // point, then after each point.
  const SCase streams[] = {{"inside an operation", canvasWideStream, 4},
                           {"between the points of a stroke", aLongStroke, 90}};
  for (const SCase& c : streams) {
    const StreamBuilder b = recordingOf(c.stream());
    for (const bool newEngine : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (newEngine ? ", ended, then a new replay" : ", started again"));
      std::string second;
      {
        RawReplay r(b);
        ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
        ASSERT_EQ(r.engine->replayNext(), ReplayStep::EventDone);
        second = replayAgain(r, newEngine);
      }
      RawReplay r(b);
      ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
      int asked = 0;
      r.engine->setInterrupt([&] { return ++asked == c.stopAt; });
      ASSERT_EQ(r.engine->replayNext(), ReplayStep::Interrupted);
      r.engine->setInterrupt(nullptr);
      if (newEngine) {
        r.engine.reset();
        EXPECT_EQ(r.y.doc->strokeSink(), TStrokeSink::DabTable) << "the older-format mode left";
        EXPECT_FALSE(r.y.doc->heldComposition().on);
        EXPECT_FALSE(r.y.doc->strokeState().isOpen());
      }
      EXPECT_EQ(replayAgain(r, newEngine), second);
    }
  }
}

// A stroke stopped between its points and then dropped ends with the points
// it played: the picture is that of a stream whose stroke has those points
// only.
// A replay ended inside a stream (the user's stop) ends it as the standard
// stream ends a stroke: an open stroke is played to its last point. What
// the engine hands back to be recorded in the stream's place is the part
// played, and replayed on its own it gives the document's picture: a
// recording that goes on from there replays to what the window showed.
TEST(LongPacketStop, AVersionOneStreamEndedInsideHandsBackThePartItPlayed) {
  const std::vector<std::array<int16_t, 3>> points = zigzag(120, 6);
  LegacyStream whole(64, 64);
  whole.stroke(1, 0, 0x3060C0u, 3 * 256, points);
  whole.stroke(1, 0, 0xC06030u, 2 * 256, zigzag(40, 9));
  whole.stroke(1, 0, 0x30C060u, 4 * 256, zigzag(30, 4));
  struct SCase {
    const char* name;
    int question;  // the first is asked after the canvas record, then one after each record or point
    int strokesDrawn;
  };
  const SCase cases[] = {
      {"after the canvas record", 1, 0},
      {"after a stroke's first point", 2, 1},
      {"in the middle of the first stroke", 61, 1},
      {"before the first stroke's last point", 120, 1},
      {"after the first stroke", 121, 1},
      {"inside the second stroke", 140, 2},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawReplay r(recordingOf(whole));
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    int asked = 0;
    r.engine->setInterrupt([&] { return ++asked == c.question; });
    ASSERT_EQ(r.engine->replayNext(), ReplayStep::Interrupted);
    std::vector<uint8_t> part;
    ASSERT_EQ(r.engine->endStoppedStream(part), StoppedStream::Kept);
    EXPECT_FALSE(r.y.doc->strokeState().isOpen());
    EXPECT_EQ(r.y.doc->strokeSink(), TStrokeSink::DabTable) << "the older-format mode left";
    std::vector<uint8_t> none;
    EXPECT_EQ(r.engine->endStoppedStream(none), StoppedStream::None) << "ended once";

    LegacyStream cut(64, 64);
    const std::vector<std::array<int16_t, 3>> second = zigzag(40, 9);
    if (c.strokesDrawn >= 1) cut.stroke(1, 0, 0x3060C0u, 3 * 256, points);
    if (c.strokesDrawn >= 2) cut.stroke(1, 0, 0xC06030u, 2 * 256, second);
    cut.end();
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(part, cut.bytes()) << "the records played, each stroke whole, and the end code";

    StreamBuilder b;
    b.imageCreate();
    b.packet(kPktDocument, kDocLegacyStream, LegacyStream::packetBodyOf(part)).seal();
    RawReplay again(b);
    ASSERT_EQ(again.engine->startLoaded(), ReplayStart::Started);
    EXPECT_EQ(again.engine->replayNext(), ReplayStep::EventDone);
    EXPECT_EQ(picture(*r.y.doc), picture(*again.y.doc));
  }
}

}  // namespace long_packet_stop_test
}  // namespace pg::test
