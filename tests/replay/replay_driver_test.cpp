// The replay driver: its start and step results, pause, point-by-point
// stepping, the end of the stream, and what a failing packet leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "core/block_compress.h"
#include "document/undo_mngr_ex.h"
#include "io/thumbnail_document.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "record/event_file.h"
#include "record/packet_catalogue.h"
#include "record/state_packets.h"
#include "replay_fixture.h"
#include "test_support/temp_folder.h"
#include "core/little_endian.h"

namespace pg::test {
namespace {

// Each stream is loaded raw and started. Only the case that opens with the image set-up starts. A
// reset point or paper colour ahead of it fails. Packets of an unknown type or cut short answer
// PacketError, so the start reads past the set-up packet. isReplaying must be true exactly when
// the result is Started.
TEST(ReplayDriver, StartResultsAndTheirMessages) {
  struct Case {
    const char* what;
    StreamBuilder stream;
    ReplayStart expected;
  };
  std::vector<Case> cases;
  cases.push_back({"image set-up first", StreamBuilder().version(4, 58).imageCreate().seal(), ReplayStart::Started});
  // The reset point and paper colour are valid packets, but neither may come before the image
  // set-up.
  cases.push_back({"reset point first", StreamBuilder().packet(kPktDocument, kDocReset).imageCreate(), ReplayStart::Failed});
  cases.push_back({"paper colour first", StreamBuilder().paperColor(0x123456).imageCreate(), ReplayStart::Failed});
  cases.push_back({"unknown type", StreamBuilder().imageCreate().packet(99, 0), ReplayStart::PacketError});
  // The paper colour packet is given a two-byte body, which is shorter than the packet needs.
  cases.push_back({"packet cut short", StreamBuilder().imageCreate().packet(kPktDocument, kDocPaperColor, {1, 2}),
                   ReplayStart::PacketError});
  for (const Case& c : cases) {
    RawReplay r(c.stream);
    EXPECT_EQ(r.engine->startLoaded(), c.expected) << c.what;
    EXPECT_EQ(r.engine->isReplaying(), c.expected == ReplayStart::Started) << c.what;
    // Only the packet errors are checked for a warning: exactly one, with the text of the
    // bad-packet resource string.
    if (c.expected == ReplayStart::PacketError) {
      ASSERT_EQ(r.messages.warnings().size(), 1u) << c.what;
      EXPECT_EQ(r.messages.warnings()[0], resString(kResBadEventPacket));
    }
  }
  // replayMessage maps a start result to a fixed resource string. The test pins two of these
  // mappings.
  EXPECT_EQ(replayMessage(ReplayStart::VersionError), resString(65166));
  EXPECT_EQ(replayMessage(ReplayStart::Started), resString(65162));
}

// In batch mode, a bad packet still yields PacketError but posts no warning.
TEST(ReplayDriver, BadPacketsWarnNotInBatchMode) {
  setMessageBatchMode(true);
  RawReplay r(StreamBuilder().imageCreate().packet(99, 0));
  EXPECT_EQ(r.engine->startLoaded(), ReplayStart::PacketError);
  // Batch mode is switched off before the check, so a failing expectation cannot leave it on for
  // the tests that run after this one.
  setMessageBatchMode(false);
  EXPECT_TRUE(r.messages.warnings().empty());
}

// A painted document is saved as an event file. A fresh engine starts from that file, and a path
// that does not exist gives FileError. The same file, with the byte the test treats as the stream
// version set to 44, gives VersionError.
TEST(ReplayDriver, FileResults) {
  pg::testing::TempFolder dir;
  ReplayFixture f;
  f.paint(ReplayFixture::line(3, 3, 20, 20, 5));
  CPaperEventDocument events(*f.x.doc);
  const std::string file = dir.file("work.ke4");
  ASSERT_TRUE(saveEventFile(file, events, false).saved());
  {
    RecordedDoc y(nullptr);
    CReplayEngine e(*y.doc, *y.flow, *documentEventStore(*y.doc));
    EXPECT_EQ(e.startReplay(file), ReplayStart::Started);
    EXPECT_EQ(e.startReplay(dir.file("missing.ke4")), ReplayStart::FileError);
  }
  // The same file claiming stream version 44.
  std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
  io.seekp(16);
  const char v44 = 44;
  io.write(&v44, 1);
  io.close();
  RecordedDoc y(nullptr);
  CReplayEngine e(*y.doc, *y.flow, *documentEventStore(*y.doc));
  EXPECT_EQ(e.startReplay(file), ReplayStart::VersionError);
}

// The image set-up is already done by the start. The first step applies the paper colour, and the
// second meets the seal and answers End, leaving the store Sealed. Any further step is Error. The
// three completed events are the set-up, the colour and the seal. The last event end equals the
// store's write position.
TEST(ReplayDriver, SealedStreamEndsThenRunsIntoTheEnd) {
  RawReplay r(StreamBuilder().version(4, 58).imageCreate().paperColor(0x00102030).seal());
  ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
  EXPECT_EQ(r.engine->replayNext(), ReplayStep::EventDone);
  EXPECT_EQ(r.y.doc->paperColor().pixel(), 0x00102030u);
  EXPECT_EQ(r.engine->replayNext(), ReplayStep::End);
  EXPECT_EQ(r.store->mode(), EventMode::Sealed);
  EXPECT_EQ(r.engine->replayNext(), ReplayStep::Error);
  EXPECT_EQ(r.engine->completedEvents(), 3u);
  EXPECT_EQ(r.engine->eventEnds().back(), r.store->writePosition());
}

// Without a seal packet, the replay ends after the paper colour, the last whole event, and still
// leaves the store Sealed.
TEST(ReplayDriver, AnUnsealedStreamEndsAfterItsLastWholeEvent) {
  RawReplay r(StreamBuilder().imageCreate().paperColor(0x00102030));
  ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
  EXPECT_EQ(r.engine->replayNext(), ReplayStep::EventDone);
  EXPECT_EQ(r.engine->replayNext(), ReplayStep::End);
  EXPECT_EQ(r.store->mode(), EventMode::Sealed);
  EXPECT_EQ(r.engine->replayNext(), ReplayStep::Error);
}

// The seal ends the replay, so the paper colour packet that follows it is never applied.
TEST(ReplayDriver, SealEndsTheReplayAlthoughMorePacketsFollow) {
  RawReplay r(StreamBuilder().imageCreate().seal().paperColor(0x00102030));
  ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
  EXPECT_EQ(r.engine->replayNext(), ReplayStep::End);
  EXPECT_NE(r.y.doc->paperColor().pixel(), 0x00102030u);
}

// While paused, replayNext answers Paused on every call and the position stays put. After
// unpausing, the next event runs and the position advances.
TEST(ReplayDriver, PausedReplayDoesNotMove) {
  RawReplay r(StreamBuilder().imageCreate().paperColor(0x00102030).seal());
  ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
  const uint32_t at = r.engine->replayPosition();
  r.engine->setPaused(true);
  EXPECT_TRUE(r.engine->isPaused());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.engine->replayNext(), ReplayStep::Paused);
  EXPECT_EQ(r.engine->replayPosition(), at);
  r.engine->setPaused(false);
  EXPECT_EQ(r.engine->replayNext(), ReplayStep::EventDone);
  EXPECT_GT(r.engine->replayPosition(), at);
}

// Each case pairs a stream with the reason its replay is expected to stop for. They cover
// malformed fields, failed operations, and sizes or path lengths past what the tools produce.
TEST(ReplayDriver, FailuresStopWithTheirReason) {
  std::vector<StopCase> cases;
  cases.push_back({"extension flags", StreamBuilder().imageCreate().version(4, 58, 1).paperColor(1), ReplayError::Version});
  // A last point chunk that holds no points is refused as a bad field.
  cases.push_back({"empty point chunk", StreamBuilder().imageCreate().packet(kPktStrokeLast, 0), ReplayError::BadField});
  cases.push_back({"erasing without a selection",
                   StreamBuilder().imageCreate().packet(kPktLayerEdit, 5, std::vector<uint8_t>(22, 0)),
                   ReplayError::OperationFailed});
  cases.push_back({"deleting the only layer", StreamBuilder().imageCreate().packet(kPktLayer, 1, {0, 0, 0, 0}),
                   ReplayError::OperationFailed});
  // The filter record body has a 50-byte head carrying length, count and size as little-endian
  // 16-bit words at offsets 4, 6 and 8. After the head come length bytes of zeros.
  auto filterRecord = [](uint8_t op, uint16_t length, uint16_t count, uint16_t size) {
    std::vector<uint8_t> b(50 + length, 0);
    writeLE16(b.data() + 4, length);
    writeLE16(b.data() + 6, count);
    writeLE16(b.data() + 8, size);
    return StreamBuilder().imageCreate().packet(kPktFilterRecord, op, b);
  };
  // The stroke size body holds a NaN as its first float, and the replay must refuse it.
  std::vector<uint8_t> nanWidth(8, 0);
  writeF32(nanWidth.data(), std::numeric_limits<float>::quiet_NaN());
  cases.push_back({"width not a number", StreamBuilder().imageCreate().packet(kPktState, kStateStrokeSize, nanWidth),
                   ReplayError::BadField});
  cases.push_back({"unknown stroke kind",
                   StreamBuilder().imageCreate().packet(kPktState, kStateStrokeColor, {0, 0, 0, 120, 0, 0, 128, 63}),
                   ReplayError::BadField});
  {
    // A lamp of a kind no lighting filter knows.
    std::vector<uint8_t> body(50 + 56, 0);
    writeLE16(body.data() + 4, 56);
    writeLE16(body.data() + 6, 1);
    writeLE16(body.data() + 8, 56);
    // Byte 50 is the first byte after the head, and it holds the lamp's kind.
    body[50] = 7;
    cases.push_back({"lighting of an unknown kind", StreamBuilder().imageCreate().packet(kPktFilterRecord, 74, body),
                     ReplayError::OperationFailed});
  }
  // Length, count and size all claim 107 bytes, and the replay refuses this as a bad field.
  cases.push_back({"custom record of 107 bytes", filterRecord(51, 107, 1, 107), ReplayError::BadField});
  {
    // Older tiles whose argument word counts no colours.
    std::vector<uint8_t> tiles(20, 0);
    tiles[5] = 4;  // cell size 4
    cases.push_back({"older tiles without colours", StreamBuilder().imageCreate().packet(kPktFilter4, 36, tiles),
                     ReplayError::OperationFailed});
  }
  // Both nib variants go through the same loop. The image nib gets the larger first word, the
  // plain nib the smaller, and byte 8 marks which one it is.
  for (const bool image : {false, true}) {
    // A nib larger than the tools make (a 200-pixel radius, a 500 per cent scale).
    std::vector<uint8_t> nib(12, 0);
    writeLE16(nib.data(), image ? 50001 : 20001);
    writeLE16(nib.data() + 2, 1000);
    writeLE16(nib.data() + 4, 1000);
    nib[8] = image ? 1 : 0;
    cases.push_back({image ? "image nib scaled past the tools" : "nib wider than the tools",
                     StreamBuilder().imageCreate().packet(kPktState, kStateNibShape, nib), ReplayError::BadField});
  }
  cases.push_back({"filter on a missing layer", StreamBuilder().imageCreate().packet(kPktFilter0, 81, {7, 0, 0, 0}),
                   ReplayError::OperationFailed});
  // What the canvas-size dialog, the new layer and the fill tools never ask:
  // each would cost the replay far more than the tools could.
  auto resize = [](uint8_t anchor, int32_t w, int32_t h) {
    std::vector<uint8_t> b(10, 0);
    b[0] = anchor;
    writeLE32(b.data() + 2, uint32_t(w));
    writeLE32(b.data() + 6, uint32_t(h));
    return StreamBuilder().imageCreate().packet(kPktDocument, kDocCanvasResize, b);
  };
  // Three separate bounds are each broken by one case: a width of 10001, a width of 0, and anchor
  // 9.
  cases.push_back({"canvas past the largest image", resize(0, 10001, 10), ReplayError::BadField});
  cases.push_back({"canvas of no width", resize(0, 0, 10), ReplayError::BadField});
  cases.push_back({"canvas at a tenth anchor", resize(9, 40, 40), ReplayError::BadField});
  {
    // A new layer of 10000 x 10000 is refused in the fixture's small document.
    std::vector<uint8_t> layer(14, 0);
    writeLE16(layer.data(), 1);
    writeLE32(layer.data() + 2, 10000);
    writeLE32(layer.data() + 6, 10000);
    layer[10] = 255;
    cases.push_back({"new layer far larger than the document", StreamBuilder().imageCreate().packet(kPktLayer, 0, layer),
                     ReplayError::BadField});
  }
  {
    // A fill whose region is 10,000 pixels wide in a 32-pixel document.
    const std::vector<uint8_t> region(10000, 1);
    // The 10000-byte region is compressed, then padded to an even length. For example, p = 37
    // gives 38 bytes. The header stores the padded size at 42, the raw size at 46 and the
    // compressed size at 50, with width 10000 and height 1 at 34 and 38.
    std::vector<uint8_t> packed;
    const uint64_t p = compressToMemory(region.data(), region.size(), packed);
    packed.resize(size_t(p + (p & 1)), 0);
    std::vector<uint8_t> fill(54, 0);
    writeLE32(fill.data() + 34, 10000);
    writeLE32(fill.data() + 38, 1);
    writeLE32(fill.data() + 42, uint32_t(packed.size()));
    writeLE32(fill.data() + 46, uint32_t(region.size()));
    writeLE32(fill.data() + 50, uint32_t(p));
    fill.insert(fill.end(), packed.begin(), packed.end());
    cases.push_back({"fill region wider than the document", StreamBuilder().imageCreate().packet(kPktRegionFill, 0, fill),
                     ReplayError::BadField});
  }
  {
    // A stroke that goes back and forth across the whole reach of the
    // pointer: twenty chunks cross it 320 times, a longer path than a hand
    // draws in one stroke.
    StreamBuilder zigzag = StreamBuilder().imageCreate().packet(kPktStrokeBeginSimple, 0, {0, 0, 0, 0});
    // The chunk holds 16 points of 12 bytes each (x, y, pressure). The coordinates alternate
    // between +30000 and -30000 on both axes, so each move between neighbouring points spans 60000
    // across and 60000 down.
    std::vector<uint8_t> chunk(16 * 12);
    for (int i = 0; i < 16; ++i) {
      const float at = i % 2 ? -30000.0f : 30000.0f;
      writeF32(chunk.data() + i * 12, at);
      writeF32(chunk.data() + i * 12 + 4, at);
      writeF32(chunk.data() + i * 12 + 8, 1.0f);
    }
    for (int i = 0; i < 20; ++i) zigzag.packet(kPktStrokePoints, 16, chunk);
    cases.push_back({"stroke longer than a hand draws", zigzag.packet(kPktStrokeLast, 1, std::vector<uint8_t>(12, 0)),
                     ReplayError::BadField});
  }
  // expectStops runs every case collected above.
  expectStops(cases);
}

// After the reset point, a single step replays both the recorded colour state and the stroke. The
// colour reaches the replay's stroke, is cached, and the stroke is closed when the step returns.
TEST(ReplayDriver, StateBeforeACommandRunsInTheSameStep) {
  ReplayFixture f;
  f.tool.setColor(0x00ABCDEFu);
  f.paint(ReplayFixture::line(3, 3, 20, 20, 3));
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  f.replayResetPoint();
  EXPECT_EQ(f.session->engine().replayNext(), ReplayStep::EventDone);
  EXPECT_EQ(f.session->engine().replayStroke().color, 0x00ABCDEFu);
  EXPECT_TRUE(f.session->engine().isCached(kStateStrokeColor));
  EXPECT_FALSE(f.session->engine().strokeOpen());
}

// With point stepping on, each replayNext replays one point, so the number of calls equals the
// number of points. The cap of 1000 calls ends the loop if the stroke never closes. The finished
// replay must match the original picture.
TEST(ReplayDriver, PointByPointStepsOnePointPerCall) {
  for (int points : {1, 16, 40}) {
    ReplayFixture f;
    f.paint(ReplayFixture::line(3, 3, 60, 40, points));
    ASSERT_EQ(f.startReplay(), ReplayStart::Started);
    f.replayResetPoint();
    f.session->setStepPoints(true);
    int calls = 0;
    do {
      ASSERT_EQ(f.session->engine().replayNext(), ReplayStep::EventDone);
      ++calls;
    } while (f.session->engine().strokeOpen() && calls < 1000);
    EXPECT_EQ(calls, points) << points << " points";
    EXPECT_EQ(f.session->engine().replayNext(), ReplayStep::End);
    EXPECT_EQ(picture(*f.y.doc), picture(*f.x.doc)) << points << " points";
  }
}

// A stroke whose last chunk is missing is ended by the command after it
// (here a region fill), which is an event of its own at every speed: with
// the points stepped one at a time as without, each event's end is known,
// so that a stop after any step keeps the recording of what is shown.
TEST(ReplayDriver, ACommandAfterAStrokeWithoutItsLastChunkIsAnEventAtEverySpeed) {
  // Three points (3+i, 4+i, pressure 1) are copied in host byte order. The stream that uses them
  // has no last chunk, so the stroke is still open when the fill arrives.
  std::vector<uint8_t> points;
  for (int i = 0; i < 3; ++i)
    for (const float v : {3.0f + float(i), 4.0f + float(i), 1.0f}) {
      uint8_t b[4];
      std::memcpy(b, &v, 4);
      points.insert(points.end(), b, b + 4);
    }
  const StreamBuilder stream = StreamBuilder()
                                   .imageCreate()
                                   .packet(kPktStrokeBeginSimple, 0, {0, 0, 0, 0})
                                   .packet(kPktStrokePoints, 3, points)
                                   .packet(kPktRegionFill, 0, regionFill(4))
                                   .paperColor(0x00102030)
                                   .seal();
  // The arrays are indexed by the stepPoints flag: 0 for whole events, 1 for point-by-point.
  std::vector<uint32_t> ends[2];
  for (const bool stepPoints : {false, true}) {
    RawReplay r(stream);
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    r.engine->setStepPoints(stepPoints);
    ReplayStep step = ReplayStep::EventDone;
    for (int i = 0; i < 20 && step == ReplayStep::EventDone; ++i) step = r.engine->replayNext();
    EXPECT_EQ(step, ReplayStep::End) << stepPoints;
    ends[stepPoints] = r.engine->eventEnds();
  }
  // Five ends are expected, and stepping point by point must give the same positions as whole
  // steps.
  EXPECT_EQ(ends[0].size(), 5u) << "the set-up, the stroke, the fill, the paper colour and the seal";
  EXPECT_EQ(ends[1], ends[0]);
}

// After one point of a 40-point stroke, finishStroke replays the remaining points and closes the
// stroke, so the replayed picture equals the original.
TEST(ReplayDriver, FinishingAStrokeStoppedInsideIt) {
  ReplayFixture f;
  f.paint(ReplayFixture::line(3, 3, 60, 40, 40));
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  f.replayResetPoint();
  f.session->setStepPoints(true);
  ASSERT_EQ(f.session->engine().replayNext(), ReplayStep::EventDone);
  ASSERT_TRUE(f.session->engine().strokeOpen());
  EXPECT_EQ(f.session->engine().finishStroke(), ReplayStep::EventDone);
  EXPECT_FALSE(f.session->engine().strokeOpen());
  EXPECT_EQ(picture(*f.y.doc), picture(*f.x.doc));
}

TEST(ReplayDriver, AStopAfterAnErrorRunsNothingPastIt) {
  // A refused point chunk inside a stroke, then packets the stop must not
  // execute (a larger image set-up hidden after the error would cost its
  // whole size).
  std::vector<uint8_t> pts(2 * kStrokePointBytes, 0);
  for (int i = 0; i < 2; ++i) {
    writeF32(pts.data() + i * kStrokePointBytes, 4.0f + float(i) * 10);
    writeF32(pts.data() + i * kStrokePointBytes + 4, 5.0f);
    writeF32(pts.data() + i * kStrokePointBytes + 8, 1.0f);
  }
  for (bool stepPoints : {false, true}) {
    // The larger set-up of 400 x 300 sits after the error. The width checks below show it never
    // runs: the document stays 32 wide.
    RawReplay r(StreamBuilder()
                    .imageCreate()
                    .packet(20, 0, {0, 0, 0, 0})
                    .packet(kPktStrokePoints, 2, pts)
                    .packet(kPktStrokeLast, 0)
                    .paperColor(0x00102030)
                    .imageCreate(400, 300)
                    .seal());
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    r.engine->setStepPoints(stepPoints);
    ReplayStep step = ReplayStep::EventDone;
    for (int guard = 0; guard < 10 && step == ReplayStep::EventDone; ++guard) step = r.engine->replayNext();
    ASSERT_EQ(step, ReplayStep::Error) << stepPoints;
    EXPECT_EQ(r.engine->lastError(), ReplayError::BadField);
    const uint32_t paper = r.y.doc->paperColor().pixel();
    ASSERT_TRUE(r.engine->strokeOpen());
    // Finishing after an error answers Error, but it closes the stroke in both the engine and the
    // document. It leaves the paper colour as it was, and later steps stay at Error.
    EXPECT_EQ(r.engine->finishStroke(), ReplayStep::Error);
    EXPECT_FALSE(r.engine->strokeOpen());
    EXPECT_FALSE(r.y.doc->strokeState().isOpen());
    EXPECT_EQ(r.y.doc->paperColor().pixel(), paper) << stepPoints;
    EXPECT_EQ(r.y.doc->width(), 32) << stepPoints;
    EXPECT_EQ(r.engine->replayNext(), ReplayStep::Error);
    EXPECT_EQ(r.y.doc->width(), 32) << stepPoints;
  }
}

// Replaying into the second document appends nothing to its event store, commits no events and
// leaves nothing to undo, yet it still reproduces the picture.
TEST(ReplayDriver, ReplayWritesNeitherEventsNorUndo) {
  ReplayFixture f;
  f.paint(ReplayFixture::line(3, 3, 20, 20, 20));
  ASSERT_TRUE(f.x.doc->setPaperColor(PaperColor::fromRgb(9, 8, 7), true));
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  CEventMngr& ys = *documentEventStore(*f.y.doc);
  const uint32_t written = ys.writePosition();
  const uint32_t events = ys.committedCount();
  EXPECT_EQ(f.replayAll(), ReplayStep::End);
  EXPECT_EQ(ys.writePosition(), written);
  EXPECT_EQ(ys.committedCount(), events);
  EXPECT_FALSE(f.y.doc->canUndo(0));
  EXPECT_EQ(picture(*f.y.doc), picture(*f.x.doc));
}

// Two points, (4, 4) and (20, 10), both at pressure 1, arrive in a last chunk with no begin packet
// before them. They still paint layer 0, close the stroke in one step, and the next step reaches
// End.
TEST(ReplayDriver, PointsWithoutABeginPaintOnTheCurrentLayer) {
  // (18, 2) straight after the image: the default begin draws with the last
  // drawing mode.
  std::vector<uint8_t> pts(24, 0);
  writeF32(pts.data(), 4.0f);
  writeF32(pts.data() + 4, 4.0f);
  writeF32(pts.data() + 8, 1.0f);
  writeF32(pts.data() + 12, 20.0f);
  writeF32(pts.data() + 16, 10.0f);
  writeF32(pts.data() + 20, 1.0f);
  RawReplay r(StreamBuilder().imageCreate().packet(kPktStrokeLast, 2, pts).seal());
  ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
  const uint64_t before = imageHash(*r.y.doc->getLayer(0)->image);
  EXPECT_EQ(r.engine->replayNext(), ReplayStep::EventDone);
  EXPECT_FALSE(r.engine->strokeOpen());
  EXPECT_NE(imageHash(*r.y.doc->getLayer(0)->image), before);
  EXPECT_EQ(r.engine->replayNext(), ReplayStep::End);
}

}  // namespace
}  // namespace pg::test

namespace pg::test {
namespace {

// Starting again on the same engine replays the whole pen-engine stroke a second time. The
// replayed document's own store then opens in a third document, which reaches End within 100 steps
// and matches the original picture.
TEST(ReplayDriver, AReplayStartsAgainOnTheSameEngine) {
  ReplayFixture f;
  f.usePenEngine();
  f.paintEngine(ReplayFixture::line(4, 24, 60, 20, 25));
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  EXPECT_EQ(f.replayAll(), ReplayStep::End);
  // A second start makes new replay objects; the document's engine, made
  // over the old ones, goes with them.
  ASSERT_EQ(f.session->engine().startLoaded(), ReplayStart::Started);
  EXPECT_EQ(f.replayAll(), ReplayStep::End);
  // The recording of a replayed document replays again elsewhere.
  RecordedDoc z(nullptr);
  z.window.replaying = true;
  CReplaySession again(*z.doc, *z.flow);
  ASSERT_EQ(again.openStore(*documentEventStore(*f.y.doc)), ReplayStart::Started);
  EXPECT_EQ(again.step(100), ReplayStep::End);
  EXPECT_EQ(picture(*z.doc), picture(*f.x.doc));
}

}  // namespace
}  // namespace pg::test
