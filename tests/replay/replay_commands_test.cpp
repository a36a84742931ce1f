// Replay of command packets through the packet table: every row has its
// executor; layer moves that rebuild the layer, the selection switches and
// the recorded gradient replay to the original; older packets replay.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "brush/gradient.h"
#include "core/planes.h"
#include "document/gradient_in_use.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/mask_data.h"
#include "document/mask_ops.h"
#include "document/paper_gradient.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "record/legacy_event_packet.h"
#include "record/legacy_stream_fixture.h"
#include "record/packet_bodies.h"
#include "record/packet_table.h"
#include "record/packet_walker.h"
#include "replay/replay_executors.h"
#include "replay_fixture.h"

namespace pg::test {
namespace {

TEST(ReplayCommands, EveryRowOfThePacketTableHasAnExecutor) {
  for (const SPacketRow& row : packetRows()) {
    EXPECT_NE(CReplayExecutors::of(row.op), nullptr) << int(row.type) << "," << int(row.subcode);
  }
}

// The headers a store holds, as type << 8 | subcode.
std::set<int> headersIn(const CEventMngr& store) {
  std::set<int> out;
  const SWalkResult walk = walkPackets(store.source(), 0, store.writePosition(), [&](const SPacketInfo& p) {
    out.insert(p.type << 8 | p.subcode);
    return true;
  });
  EXPECT_TRUE(walk.wellFormed());
  return out;
}

// Replays X into Y event by event: after each event Y shows what X showed
// after the same event.
void expectEventByEvent(ReplayFixture& f, const std::vector<std::string>& expected) {
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  size_t i = 1;  // the set-up is replayed by the start
  f.replayResetPoint();
  for (ReplayStep r = f.session->engine().replayNext(); r == ReplayStep::EventDone;
       r = f.session->engine().replayNext()) {
    ASSERT_LT(i, expected.size());
    EXPECT_EQ(picture(*f.y.doc), expected[i]) << "event " << i;
    ++i;
  }
  EXPECT_EQ(f.session->engine().lastError(), ReplayError::None);
  EXPECT_EQ(i, expected.size());
}

TEST(ReplayCommands, LayerMovesThatRebuildTheLayerReplay) {
  ReplayFixture f;
  TPaper& d = *f.x.doc;
  TFlowImage& flow = *f.x.flow;
  f.paint(ReplayFixture::line(5, 5, 50, 30, 20));
  std::vector<std::string> expected = {picture(d), picture(d)};
  auto step = [&](const char* what, bool ok) {
    ASSERT_TRUE(ok) << what;
    expected.push_back(picture(d));
  };
  // The layer covers the document: any move leaves part of it uncovered.
  step("layer options", CLayerOps(d).offsetLayer(&flow, 0, TPoint{5, -3}, true));
  step("move tool", CLayerOps(d).offsetLayerGroup(&flow, 0, TPoint{-2, 4}, -1, true));
  step("selection", CMaskOps(d).maskFigureRect(flow, 0, TPointF{4, 4}, TPointF{30, 20}, 0, f.tool, true));
  step("cursor keys with the selection", CLayerOps(d).offsetLayerGroup(&flow, 0, TPoint{3, 2}, -1, true));
  const std::set<int> headers = headersIn(f.x.store());
  EXPECT_TRUE(headers.count(4 << 8 | 7)) << "the rebuilding move";
  EXPECT_TRUE(headers.count(4 << 8 | 13)) << "the rebuilding move with the selection";
  expectEventByEvent(f, expected);
}

TEST(ReplayCommands, TheSelectionSwitchesReplay) {
  ReplayFixture f;
  TPaper& d = *f.x.doc;
  TFlowImage& flow = *f.x.flow;
  std::vector<std::string> expected = {picture(d)};
  auto step = [&](bool ok) {
    (void)ok;  // the operations answer the switch they leave
    expected.push_back(picture(d) + " ants " + std::to_string(d.antsShown()));
  };
  step(CMaskOps(d).maskFigureRect(flow, 0, TPointF{4, 4}, TPointF{30, 20}, 0, f.tool, true));
  step(!CMaskOps(d).enableMask(false, true));
  step(!CMaskOps(d).showWalkAnts(false, true));
  step(CMaskOps(d).enableMask(true, true));
  step(CMaskOps(d).showWalkAnts(true, true));
  step(!CMaskOps(d).enableMask(false, true));
  ASSERT_FALSE(d.selectionEnabled());
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  f.replayResetPoint();
  size_t i = 1;
  for (ReplayStep r = f.session->engine().replayNext(); r == ReplayStep::EventDone;
       r = f.session->engine().replayNext(), ++i) {
    ASSERT_LT(i, expected.size());
    EXPECT_EQ(picture(*f.y.doc) + " ants " + std::to_string(f.y.doc->antsShown()), expected[i]) << "event " << i;
  }
  EXPECT_EQ(f.session->engine().lastError(), ReplayError::None);
  EXPECT_EQ(i, expected.size());
}

// Whatever makes the first selection switches it on; its undo gives the
// switches back as they were, its redo makes them so again.
TEST(ReplayCommands, UndoingTheFirstSelectionGivesTheSwitchesBack) {
  struct Case {
    const char* what;
    bool (*make)(ReplayFixture& f);
  };
  const Case cases[] = {
      {"rectangle",
       [](ReplayFixture& f) {
         return CMaskOps(*f.x.doc).maskFigureRect(*f.x.flow, 0, TPointF{4, 4}, TPointF{30, 20}, 0, f.tool, true);
       }},
      {"mask from the layer's lightness",
       [](ReplayFixture& f) { return CMaskOps(*f.x.doc).newMaskFromLayer(*f.x.flow, 0, 0, 0, 0, true); }},
      {"mask from the layer's alpha",
       [](ReplayFixture& f) { return CMaskOps(*f.x.doc).newMaskFromLayer(*f.x.flow, 0, 1, 0, 0, true); }},
  };
  for (const Case& c : cases) {
    ReplayFixture f;
    TPaper& d = *f.x.doc;
    ASSERT_FALSE(d.selectionEnabled());
    ASSERT_TRUE(c.make(f)) << c.what;
    ASSERT_TRUE(d.selectionEnabled()) << c.what;
    int32_t layer = 0;
    TRect rect;
    ASSERT_TRUE(d.undo(*f.x.flow, layer, rect));
    EXPECT_FALSE(d.selectionEnabled()) << c.what;
    EXPECT_FALSE(d.antsShown()) << c.what;
    ASSERT_TRUE(d.redo(*f.x.flow, layer, rect));
    EXPECT_TRUE(d.selectionEnabled()) << c.what;
    EXPECT_TRUE(d.antsShown()) << c.what;
    // What remains recorded replays to the same switches.
    ASSERT_TRUE(d.undo(*f.x.flow, layer, rect));
    ASSERT_EQ(f.startReplay(), ReplayStart::Started);
    EXPECT_EQ(f.replayAll(), ReplayStep::End);
    EXPECT_EQ(picture(*f.y.doc), picture(d)) << c.what;
  }
}


TEST(ReplayCommands, GradientsReplayWithTheRecordedGradient) {
  for (const bool fill : {true, false}) {
    SCOPED_TRACE(fill ? "gradient fill" : "gradation stroke");
    ReplayFixture f;
    ToolGradient& link = f.gradients;
    link.active = CGradObj::CreateTwoColor(0x0000FF, "a", 0xFF8000);
    TPaper& d = *f.x.doc;
    // The recording document starts from the user's gradient.
    d.docGradient().takeStops(link.active.get());
    if (fill) {
      CGradientInUse(d).applyGradientOptions();
      ASSERT_TRUE(CLayerFill(d).fillLayerGradient(*f.x.flow, 0, TPointF{2, 2}, TPointF{60, 40}, false, f.tool, true));
    } else {
      f.tool.useGradation = 1;
      f.paint(ReplayFixture::line(5, 40, 60, 5, 24));
    }
    // The user picks another gradient before the recording is replayed; the
    // replaying document starts from it.
    link.active = CGradObj::CreateTwoColor(0x00FF00, "b", 0x202020);
    f.y.doc->docGradient().takeStops(link.active.get());
    ASSERT_EQ(f.startReplay(), ReplayStart::Started);
    EXPECT_EQ(f.replayAll(), ReplayStep::End);
    EXPECT_EQ(f.session->engine().lastError(), ReplayError::None);
    EXPECT_EQ(picture(*f.y.doc), picture(d));
  }
}

// ---- packets of older recordings ----

template <class Body>
std::vector<uint8_t> bodyBytes(const Body& body) {
  std::vector<uint8_t> out(bodyFormBytes(Body::kForm));
  EXPECT_TRUE(writeRecord(out.data(), out.size(), body, Body::fields));
  return out;
}

// (12, 2) with a picture of w x h, every pixel `pixel`.
std::vector<uint8_t> pictureBody(uint32_t w, uint32_t h, uint32_t pixel) {
  SImageHead head;
  head.width = w;
  head.height = h;
  head.pixelBytes = w * h * 4;
  head.following = head.pixelBytes;
  std::vector<uint8_t> out = bodyBytes(head);
  for (uint32_t i = 0; i < w * h; ++i)
    for (int b = 0; b < 4; ++b) out.push_back(uint8_t(pixel >> (8 * b)));
  return out;
}

TEST(ReplayCommands, PacketsOfOlderRecordingsReplay) {
  {
    // The older merge of the visible layers.
    SNewLayerBody layer;
    layer.layer = 1;
    layer.width = 32;
    layer.height = 24;
    layer.blendMode = 3;
    layer.flags = 1;
    RawReplay r(StreamBuilder().imageCreate().packet(kPktLayer, 0, bodyBytes(layer)).packet(kPktDocument, 7).seal());
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    ASSERT_EQ(r.engine->replayNext(), ReplayStep::EventDone);
    EXPECT_EQ(r.y.doc->layerCount(), 2);
    EXPECT_EQ(r.engine->replayNext(), ReplayStep::EventDone) << int(r.engine->lastError());
    EXPECT_EQ(r.y.doc->layerCount(), 1);
  }
  {
    // The older crop of the canvas.
    SOldCropBody crop;
    crop.rect = SRectBody{2, 3, 20, 15};
    RawReplay r(StreamBuilder().imageCreate().packet(kPktDocument, 6, bodyBytes(crop)).seal());
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    EXPECT_EQ(r.engine->replayNext(), ReplayStep::EventDone) << int(r.engine->lastError());
    EXPECT_EQ(r.y.doc->width(), 18);
    EXPECT_EQ(r.y.doc->height(), 12);
  }
  for (uint32_t w : {32u, 8u}) {
    const uint32_t h = w == 32 ? 24 : 6;
    // A document set up from a picture: of the layer's size it is pasted
    // into the layer, of another size the layer is replaced first.
    RawReplay r(StreamBuilder().imageCreate(32, 24).packet(kPktLayerImage, 2, pictureBody(w, h, 0xFF336699u)).seal());
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    const uint32_t id = r.y.doc->getLayer(0)->id;
    EXPECT_EQ(r.engine->replayNext(), ReplayStep::EventDone) << int(r.engine->lastError());
    ASSERT_EQ(r.y.doc->layerCount(), 1);
    const CLayerData& l = *r.y.doc->getLayer(0);
    EXPECT_EQ(l.id == id, w == 32) << w;
    EXPECT_EQ(l.imageWidth(), int32_t(w));
    EXPECT_EQ(l.imageHeight(), int32_t(h));
    EXPECT_EQ(l.image->getPixel(1, 1), 0xFF336699u);
  }
}

// A recording that sets a new image up after the one it began with replays
// to what the second set-up made: one layer of its size, as a recording of
// that image alone gives it, not the new canvas beneath the old one.
TEST(ReplayCommands, ANewImageReplacesTheOneBefore) {
  struct SCase {
    const char* what;
    uint32_t width, height;
  };
  for (const SCase& c : {SCase{"same size", 64, 48}, SCase{"smaller", 40, 30}, SCase{"larger", 90, 70}}) {
    RawReplay twice(StreamBuilder().imageCreate(64, 48).paperColor(5).imageCreate(c.width, c.height).paperColor(9).seal());
    RawReplay once(StreamBuilder().imageCreate(c.width, c.height).paperColor(9).seal());
    for (RawReplay* r : {&twice, &once}) {
      ASSERT_EQ(r->engine->startLoaded(), ReplayStart::Started) << c.what;
      ReplayStep step = ReplayStep::EventDone;
      for (int guard = 0; guard < 100 && step == ReplayStep::EventDone; ++guard) step = r->engine->replayNext();
      ASSERT_EQ(step, ReplayStep::End) << c.what;
    }
    const TPaper& doc = *twice.y.doc;
    ASSERT_EQ(doc.layerCount(), 1) << c.what;
    EXPECT_EQ(doc.width(), int32_t(c.width)) << c.what;
    EXPECT_EQ(doc.height(), int32_t(c.height)) << c.what;
    EXPECT_EQ(doc.currentLayerIndex(), 0) << c.what;
    const CLayerData& layer = *doc.getLayer(0);
    const CLayerData& alone = *once.y.doc->getLayer(0);
    EXPECT_EQ(layer.imageWidth(), alone.imageWidth()) << c.what;
    EXPECT_EQ(layer.imageHeight(), alone.imageHeight()) << c.what;
    EXPECT_EQ(imageHash(*layer.image), imageHash(*alone.image)) << c.what;
    EXPECT_EQ(doc.paperColor().pixel(), once.y.doc->paperColor().pixel()) << c.what;
  }
}

TEST(ReplayCommands, BadCommandPacketsStopCleanly) {
  std::vector<StopCase> cases;
  cases.push_back({"filter record of no filter", StreamBuilder().imageCreate().packet(kPktFilterRecord, 99,
                                                                                      std::vector<uint8_t>(50, 0)),
                   ReplayError::UnknownPacket});
  SLinkBody link;
  link.count = 2;
  link.dataBytes = 3;
  std::vector<uint8_t> linkBytes = bodyBytes(link);
  linkBytes.insert(linkBytes.end(), 3, 0);
  cases.push_back({"link sizes that disagree", StreamBuilder().imageCreate().packet(kPktLayerList, 0, linkBytes),
                   ReplayError::BadField});
  SOffsetBody move;
  move.layer = 9;
  move.dx = 4;
  cases.push_back({"rebuilding move of a missing layer",
                   StreamBuilder().imageCreate().packet(kPktLayer, 7, bodyBytes(move)), ReplayError::OperationFailed});
  expectStops(cases);
}

// A version 1.1 recording carried whole is checked whole before it plays:
// one that does not begin with a canvas size, and one that lacks its end,
// stop the replay, and the user is told why as for any stream that cannot
// be replayed.
TEST(ReplayCommands, ABrokenVersionOneStreamStopsWithItsReasonShown) {
  for (const std::vector<uint8_t>& legacy : {std::vector<uint8_t>{0x01, 0x02, 0xFF, 0xFF},
                                             std::vector<uint8_t>{0x00, 0x02, 0x40, 0x00, 0x30, 0x00}}) {
    std::vector<uint8_t> body = {uint8_t(legacy.size()), 0, 0, 0};
    body.insert(body.end(), legacy.begin(), legacy.end());
    RawReplay r(StreamBuilder().imageCreate().packet(kPktDocument, kDocLegacyStream, body));
    // Installed after the replay's own set-up, which has a service of its own.
    RecordingMessageService messages;
    const ScopedMessageService scoped(messages);
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    EXPECT_EQ(r.engine->replayNext(), ReplayStep::Error);
    EXPECT_EQ(r.engine->lastError(), ReplayError::BadField);
    TEventPacket packet;
    SLegacyStreamInfo info;
    ASSERT_FALSE(packet.adopt(legacy.data(), legacy.size(), info));
    const std::string reason = legacyRefusalText(packet.refusal());
    ASSERT_FALSE(reason.empty());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Warning);
    EXPECT_NE(messages.shown()[0].text.find(resString(kResBadEventPacket)), std::string::npos);
    EXPECT_NE(messages.shown()[0].text.find(reason), std::string::npos) << messages.shown()[0].text;
  }
}

// A well-formed version 1.1 stream is real work: however many times it
// makes or turns its canvas, and however many such streams a recording
// carries, each plays.
TEST(ReplayCommands, WellFormedVersionOneStreamsPlayWhateverTheyCost) {
  // A stream making its canvas, then acting on all of it `more` times.
  const auto stream = [](uint16_t w, uint16_t h, uint32_t more) {
    LegacyStream s(w, h);
    for (uint32_t i = 0; i < more; ++i) s.record(i % 2 == 0 ? 516 : 528, {});
    s.end();
    EXPECT_TRUE(s.ok());
    return s.packetBody();
  };
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> streams;
    int32_t width, height;  // the canvas at the end
  };
  const auto times = [](size_t n, const std::vector<uint8_t>& one) { return std::vector<std::vector<uint8_t>>(n, one); };
  const std::vector<Case> cases = {
      {"a hundred turns and flips", {stream(16, 8, 100)}, 16, 8},
      {"one turn", {stream(16, 8, 1)}, 8, 16},
      {"twenty streams", times(20, stream(16, 8, 1)), 8, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamBuilder b;
    b.imageCreate();
    for (const std::vector<uint8_t>& body : c.streams) b.packet(kPktDocument, kDocLegacyStream, body);
    RawReplay r(b.seal());
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    for (size_t i = 0; i < c.streams.size(); ++i) ASSERT_EQ(r.engine->replayNext(), ReplayStep::EventDone) << i;
    EXPECT_EQ(r.engine->replayNext(), ReplayStep::End);
    EXPECT_EQ(r.y.doc->width(), c.width);
    EXPECT_EQ(r.y.doc->height(), c.height);
  }
}

}  // namespace
}  // namespace pg::test
