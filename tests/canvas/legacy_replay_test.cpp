// A version 1.1 recording (".lge") replayed in a document window: the pixels
// of the stream played straight into a document, the 8 ms pace, pause, the
// stop request that cuts the stream, a focus change inside a replayed stroke,
// and files that are refused. A version 1.1 document (".lgb") opened in a
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "brush/stroke_settings.h"
#include "canvas/replay_display.h"
#include "document/legacy_player.h"
#include "document/stroke_modes.h"
#include "io/thumbnail_document.h"
#include "record/event_file.h"
#include "record/event_vocabulary.h"
#include "canvas_fixture.h"
#include "core/block_image.h"
#include "core/stop_check.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "io/legacy_document.h"
#include "io/legacy_document_fixture.h"
#include "record/legacy_event_packet.h"
#include "record/legacy_stream_fixture.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

struct LegacyReplay {
  static LegacyStream standard() {
    LegacyStream s(90, 70);
    s.record(513, {240, 250, 230})
        .stroke(0, 0, 0x304050, 4 * 256, {{5, 5, 1024}, {30, 12, 800}, {60, 50, 400}})
        .record(256, {3})
        .record(273, {1})
        .record(293, {1, 200, 20, 20})
        .record(275, {1, 100})
        .stroke(0, 0, 0x0000FF, 2 * 256, {{80, 5, 1024}, {10, 60, 1024}})
        .record(528, {})
        .end();
    return s;
  }
  explicit LegacyReplay(const LegacyStream& s = standard()) {
    EXPECT_TRUE(s.ok());
    TEventPacket packet;
    SLegacyStreamInfo info;
    EXPECT_TRUE(packet.adopt(s.bytes().data(), s.bytes().size(), info));
    EXPECT_TRUE(packet.saveToFile(path));
  }
  ReplayTick runToEnd() {
    ReplayTick r = kReplayNothing;
    for (int guard = 0; guard < 10000 && w.window->isReplaying(); ++guard) r = w.window->replayStep(now += 8);
    return r;
  }
  // The layers' pixels and attributes.
  static std::vector<uint32_t> pixels(TPaper& doc) {
    std::vector<uint32_t> out = {uint32_t(doc.width()), uint32_t(doc.height()), uint32_t(doc.layerCount())};
    for (int32_t i = 0; i < doc.layerCount(); ++i) {
      const CLayerData& l = *doc.getLayer(i);
      out.push_back(l.opacity);
      for (int32_t y = 0; y < doc.height(); ++y)
        for (int32_t x = 0; x < doc.width(); ++x) out.push_back(l.image->getPixel(x + l.offsetX, y + l.offsetY));
    }
    return out;
  }
  // A whole stream played into a document, up to its end code.
  static void play(TPaper& doc, TFlowImage& flow, TEventPacket& packet) {
    CStrokeModes(doc).enterOlderFormatMode();
    TStroke stroke;
    uint16_t code = 0;
    bool refresh = false;
    while (CLegacyPlayer(doc).playPenPacket(flow, packet, code, refresh, stroke)) {
    }
    EXPECT_EQ(code, kLegacyEndCode);
  }
  // The stream played straight into a fresh document.
  std::vector<uint32_t> playedDirectly() {
    TPaper doc(nullptr, w.doc().services());
    TFlowImage flow(&doc);
    doc.setFlowImage(&flow);
    TEventPacket packet;
    SLegacyStreamInfo info;
    EXPECT_TRUE(packet.loadFromFile(path, info));
    play(doc, flow, packet);
    std::vector<uint32_t> out = pixels(doc);
    doc.setFlowImage(nullptr);
    return out;
  }

  pg::testing::TempFolder dir;
  std::string path = dir.file("work.lge");
  CanvasFixture w;
  uint32_t now = 1000;
};

TEST(LegacyReplay, AWindowReplaysTheRecordingToTheEnd) {
  LegacyReplay t;
  ASSERT_TRUE(t.w.window->openLegacyEvents(t.path, t.now));
  EXPECT_TRUE(t.w.window->isReplaying());
  EXPECT_TRUE(t.w.window->isLegacyReplay());
  EXPECT_EQ(t.w.doc().name(), "work.lge");
  EXPECT_EQ(t.w.doc().width(), 90);
  EXPECT_FALSE(t.w.window->canEdit(true, false, false));
  // With a pace set, a step waits 8 ms whatever the pace.
  t.w.window->setReplayWaitMs(500);
  EXPECT_EQ(t.w.window->replayStep(t.now += 8), kReplayEventDone);
  EXPECT_EQ(t.w.window->replayStep(t.now += 3), kReplayNothing);
  t.w.window->setReplayPause(true);
  EXPECT_TRUE(t.w.window->isReplayPaused());
  EXPECT_EQ(t.w.window->replayStep(t.now += 100), kReplayNothing);
  t.w.window->setReplayPause(false);
  EXPECT_EQ(t.runToEnd(), kReplayEnd);
  EXPECT_FALSE(t.w.window->isReplaying());
  ASSERT_EQ(t.w.host.summaries.size(), 1u);
  EXPECT_EQ(t.w.host.summaries[0].kind, ReplayEndKind::Normal);
  // Nine steps: every record before the end code; the points after a
  // stroke's first are not counted.
  EXPECT_EQ(t.w.window->replayedEvents(), 9u);
  EXPECT_EQ(LegacyReplay::pixels(t.w.doc()), t.playedDirectly());
  EXPECT_TRUE(t.w.window->canEdit(true, false, false));
}

// Stroke, fill, a move of the layer's picture, then two undos on the layer:
// the window replays to the end, with no error, to the pixels of the stroke
// alone, and the document can be worked on after it.
TEST(LegacyReplay, ARecordingThatUndoesPastAMoveOfTheLayerReplaysToTheEnd) {
  const auto stroked = [] {
    LegacyStream s(90, 70);
    s.stroke(0, 0, 0x304050, 4 * 256, {{5, 5, 1024}, {30, 12, 800}, {60, 50, 400}});
    return s;
  };
  LegacyStream undone = stroked();
  undone.record(293, {0, 200, 20, 20}).record(294, {0, 13, 0, uint8_t(-7), 0xFF}).record(272, {0}).record(272, {0}).end();
  LegacyStream alone = stroked();
  alone.end();
  LegacyReplay t(undone);
  ASSERT_TRUE(t.w.window->openLegacyEvents(t.path, t.now));
  EXPECT_EQ(t.runToEnd(), kReplayEnd);
  ASSERT_EQ(t.w.host.summaries.size(), 1u);
  EXPECT_EQ(t.w.host.summaries[0].kind, ReplayEndKind::Normal);
  EXPECT_EQ(LegacyReplay::pixels(t.w.doc()), LegacyReplay(alone).playedDirectly());
  EXPECT_TRUE(t.w.window->canEdit(true, false, false));
}

// The window losing the focus, or another window taking its place, between
// two points of a replayed stroke leaves the stroke to the replay: the layers
// come out as the stream played whole gives them.
TEST(LegacyReplay, LosingTheFocusInsideAReplayedStrokeLeavesTheStrokeToTheReplay) {
  const struct {
    const char* what;
    void (*happen)(TDrawWindow&);
  } cases[] = {
      {"focus lost", [](TDrawWindow& w) { w.focusLost(); }},
      {"deactivated and activated", [](TDrawWindow& w) {
         w.deactivate();
         w.activate();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LegacyReplay t;
    ASSERT_TRUE(t.w.window->openLegacyEvents(t.path, t.now));
    int inside = 0;
    for (int guard = 0; guard < 10000 && t.w.window->isReplaying(); ++guard) {
      (void)t.w.window->replayStep(t.now += 8);
      if (t.w.doc().strokeState().isOpen()) {
        ++inside;
        c.happen(*t.w.window);
      }
    }
    EXPECT_GT(inside, 0) << "the stream's strokes stay open across steps";
    EXPECT_EQ(LegacyReplay::pixels(t.w.doc()), t.playedDirectly());
  }
}

// What the tool window hears of a version 1.1 replay.
struct LegacyReplayDisplay final : IReplayDisplay {
  void replayDisplay(TDrawWindow&, bool on) override { switches.push_back(on); }
  void eventReplayed(TDrawWindow&, uint8_t index) override { events.push_back(index); }
  void replayProgress(TDrawWindow&, uint32_t done, uint32_t total) override { progress.push_back({done, total}); }
  void replayStrokeChanged(TDrawWindow&, const TStroke&) override { ++strokes; }
  void replayColors(TDrawWindow&, uint32_t fg, uint32_t) override { colors.push_back(fg); }
  void replayPenState(TDrawWindow&, const SReplayPenState&) override {}
  std::vector<bool> switches;
  std::vector<uint8_t> events;
  std::vector<std::pair<uint32_t, uint32_t>> progress;
  int strokes = 0;
  std::vector<uint32_t> colors;
};

// The replay display comes on as the replay opens and goes as it ends; every
// record is logged and counted, the strokes show their brush and colours,
// the progress ends complete, and the summary carries the counters and a
// thumbnail of every tenth that a step fell in.
TEST(LegacyReplay, TheToolWindowFollowsTheReplayAndTheSummaryCarriesCountersAndThumbnails) {
  LegacyReplay t;
  LegacyReplayDisplay display;
  t.w.shared.replayDisplay = &display;
  ASSERT_TRUE(t.w.window->openLegacyEvents(t.path, t.now));
  EXPECT_EQ(display.switches, std::vector<bool>{true});
  EXPECT_FALSE(t.w.window->isNewEventFormat());
  EXPECT_EQ(t.runToEnd(), kReplayEnd);
  EXPECT_EQ(display.switches, (std::vector<bool>{true, false}));
  const uint32_t steps = t.w.window->replayedEvents() - 1;  // past the image set-up
  ASSERT_EQ(display.events.size(), size_t(steps));
  EXPECT_EQ(std::count(display.events.begin(), display.events.end(), legacyCodeKind(0)), 2);  // code 0: a stroke
  EXPECT_EQ(display.strokes, 2);
  // The second stroke's colour differs from the first's: shown once each.
  EXPECT_EQ(display.colors.size(), 2u);
  ASSERT_FALSE(display.progress.empty());
  EXPECT_EQ(display.progress.back(), std::make_pair(steps, steps));
  ASSERT_EQ(t.w.host.summaries.size(), 1u);
  const SReplaySummary& summary = t.w.host.summaries[0];
  uint32_t counted = 0;
  for (uint32_t c : summary.counters) counted += c;
  EXPECT_EQ(counted, t.w.window->replayedEvents());
  std::vector<int32_t> slots;
  for (uint32_t i = 0; i < steps; ++i) slots.push_back(replayThumbSlot(i, steps));
  for (int32_t slot = 0; slot < kReplayThumbSlots; ++slot) {
    const bool taken = std::find(slots.begin(), slots.end(), slot) != slots.end();
    ASSERT_EQ(summary.thumbnails[size_t(slot)] != nullptr, taken) << "slot " << slot;
    if (taken) {
      EXPECT_EQ(summary.thumbnails[size_t(slot)]->size(), replayThumbSize(90, 70));
    }
  }
}

TEST(LegacyReplay, AStopRequestEndsTheReplayWhereItIs) {
  LegacyReplay t;
  ASSERT_TRUE(t.w.window->openLegacyEvents(t.path, t.now));
  EXPECT_EQ(t.w.window->replayStep(t.now += 8), kReplayEventDone);
  t.w.host.answer = kAnswerYes;
  t.w.window->requestReplayStop();
  // The stroke's first step opens it; the question waits for its last point.
  for (int i = 0; i < 3 && t.w.window->isReplaying(); ++i) (void)t.w.window->replayStep(t.now += 8);
  EXPECT_FALSE(t.w.window->isReplaying());
  EXPECT_EQ(t.w.host.questions, 1);
  ASSERT_EQ(t.w.host.summaries.size(), 1u);
  EXPECT_EQ(t.w.host.summaries[0].kind, ReplayEndKind::ByUser);
  EXPECT_EQ(t.w.doc().layerCount(), 1);
}

// Event > Stop asked while a record over the whole canvas (a scale of a
// tall one) runs: the record hears it between its rows and is given up
// with the document as it was before it, and the question comes. No plays
// it again from its start, to the pixels of the stream played straight
// into a document; Yes ends the replay with the records before it.
TEST(LegacyReplay, AStopAskedInsideAScaleGivesItUpAndAsks) {
  const int32_t tall = int32_t(4 * kStopAskRowSpan + 40);
  LegacyStream s(40, uint16_t(tall));
  s.line(0, 0, 0x204080u, 6 * 256, {4, 10, 36, int16_t(tall - 40)})
      .canvas(515, 33, uint16_t(tall - 150))
      .stroke(1, 0, 0xC04000u, 3 * 256, {{2, 2, 1024}, {30, 300, 900}})
      .end();
  for (const int answer : {kAnswerNo, kAnswerYes}) {
    SCOPED_TRACE(answer == kAnswerNo ? "no" : "yes");
    LegacyReplay t(s);
    ASSERT_TRUE(t.w.window->openLegacyEvents(t.path, t.now));
    EXPECT_EQ(t.w.window->replayStep(t.now += 8), kReplayEventDone);  // the line
    const uint32_t played = t.w.window->replayedEvents();
    const std::vector<uint32_t> beforeScale = LegacyReplay::pixels(t.w.doc());
    t.w.host.answer = answer;
    t.w.window->requestReplayStop();
    EXPECT_EQ(t.w.window->replayStep(t.now += 8), answer == kAnswerNo ? kReplayNothing : kReplayEnd);
    EXPECT_EQ(t.w.host.questions, 1);
    EXPECT_EQ(t.w.window->replayedEvents(), played) << "the scale given up counts no event";
    if (answer == kAnswerYes) {
      EXPECT_FALSE(t.w.window->isReplaying());
      EXPECT_EQ(LegacyReplay::pixels(t.w.doc()), beforeScale);
      continue;
    }
    EXPECT_EQ(LegacyReplay::pixels(t.w.doc()), beforeScale);
    EXPECT_TRUE(t.w.window->isReplaying());
    (void)t.runToEnd();
    EXPECT_EQ(t.w.doc().width(), 33);
    EXPECT_EQ(LegacyReplay::pixels(t.w.doc()), t.playedDirectly());
  }
}

// Event > Stop asked while a point's segment of a wide stroke is walked:
// the stroke is given up whole and played again from its begin after No,
// and its begin, counted when it was first played, counts once: the events,
// the log, the counters of the summary and the progress come out as a
// replay never stopped gives them, and so do the pixels.
TEST(LegacyReplay, AStrokeGivenUpInsideASegmentCountsOnce) {
  LegacyStream s(90, 70);
  s.stroke(0, 0, 0x304050, 40 * 256, {{2, 2, 1024}, {88, 68, 1024}, {2, 68, 900}})
      .stroke(0, 0, 0x0000FF, 2 * 256, {{80, 5, 1024}, {10, 60, 1024}})
      .end();
  uint32_t events = 0;
  size_t logged = 0;
  {
    LegacyReplay whole(s);
    LegacyReplayDisplay display;
    whole.w.shared.replayDisplay = &display;
    ASSERT_TRUE(whole.w.window->openLegacyEvents(whole.path, whole.now));
    EXPECT_EQ(whole.runToEnd(), kReplayEnd);
    events = whole.w.window->replayedEvents();
    logged = display.events.size();
  }
  LegacyReplay t(s);
  LegacyReplayDisplay display;
  t.w.shared.replayDisplay = &display;
  ASSERT_TRUE(t.w.window->openLegacyEvents(t.path, t.now));
  EXPECT_EQ(t.w.window->replayStep(t.now += 8), kReplayEventDone);  // the stroke's begin
  const std::vector<uint32_t> beforeStroke = LegacyReplay::pixels(t.w.doc());
  t.w.doc().strokeState().setWalkWorkPerQuestion(16);  // the walk asks between a few dabs
  t.w.host.answer = kAnswerNo;
  t.w.window->requestReplayStop();
  EXPECT_EQ(t.w.window->replayStep(t.now += 8), kReplayNothing);
  EXPECT_EQ(t.w.host.questions, 1);
  EXPECT_EQ(LegacyReplay::pixels(t.w.doc()), beforeStroke) << "the stroke was given up whole";
  ASSERT_TRUE(t.w.window->isReplaying());
  EXPECT_EQ(t.runToEnd(), kReplayEnd);
  EXPECT_EQ(t.w.window->replayedEvents(), events);
  EXPECT_EQ(display.events.size(), logged);
  ASSERT_FALSE(display.progress.empty());
  EXPECT_EQ(display.progress.back(), std::make_pair(events - 1, events - 1));
  ASSERT_EQ(t.w.host.summaries.size(), 1u);
  uint32_t counted = 0;
  for (uint32_t c : t.w.host.summaries[0].counters) counted += c;
  EXPECT_EQ(counted, events);
  EXPECT_EQ(LegacyReplay::pixels(t.w.doc()), t.playedDirectly());
}

TEST(LegacyReplay, BrokenFilesAreRefused) {
  pg::testing::TempFolder dir;
  CanvasFixture w;
  EXPECT_FALSE(w.window->openLegacyEvents(dir.file("none.lge"), 0));
  LegacyStream s(40, 30);
  s.end();
  std::vector<uint8_t> cut = s.bytes();
  cut.pop_back();
  const std::string path = dir.file("cut.lge");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(cut.data(), 1, cut.size(), f), cut.size());
  std::fclose(f);
  EXPECT_FALSE(w.window->openLegacyEvents(path, 0));
  EXPECT_FALSE(w.window->isReplaying());
  EXPECT_EQ(w.doc().width(), 400);  // the document it had
}

// A version 1.1 document whose layers hold what its recording draws, made by
// our own writers: the layers open as the recording played directly draws
// them, the recording as read replays to the same pixels, and the window
// drops it (it cannot be continued) and records nothing.
TEST(LegacyDocumentWindow, OpensTheLayersItsRecordingDrewAndDropsTheRecording) {
  pg::testing::TempFolder dir;
  CanvasFixture w;
  LegacyStream s(40, 30);
  const uint32_t red = 0xC02010;
  s.stroke(0, 0, 0x304050, 3 * 256, {{3, 4, 1024}, {35, 12, 900}, {20, 26, 600}})
      .polygon(0, &red, {{5, 20}, {18, 22}, {10, 28}})
      .end();
  ASSERT_TRUE(s.ok());

  // The stream played straight into a document.
  TPaper direct(nullptr, w.doc().services());
  TFlowImage flow(&direct);
  direct.setFlowImage(&flow);
  TEventPacket packet;
  SLegacyStreamInfo info;
  ASSERT_TRUE(packet.adopt(s.bytes().data(), s.bytes().size(), info));
  LegacyReplay::play(direct, flow, packet);
  const std::vector<uint32_t> expected = LegacyReplay::pixels(direct);
  ASSERT_EQ(direct.layerCount(), 1);

  LegacyDocLayerData layer;
  const CLayerData& drawn = *direct.getLayer(0);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const uint32_t p = drawn.image->getPixel(x, y);
      ASSERT_EQ(p >> 24, 255u) << "the drawn layer is opaque, as the file keeps it";
      layer.pixels.push_back(p & 0xFFFFFFu);
    }
  SLegacyDocHeader head = legacyHeader(40, 30);
  head.paperColor = 0xFFFFFF;
  const std::vector<uint8_t> file = writeLegacyDocument(head, {layer}, s.bytes());
  const std::string path = dir.file("work.lgb");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
  std::fclose(f);

  // The recording as the document reader hands it on replays to the layers.
  {
    TPaper read(nullptr, w.doc().services());
    TEventPacket embedded;
    const SLegacyImportResult r = importLegacyDocument(path, read, embedded);
    ASSERT_EQ(r.status, LegacyImport::Layers);
    ASSERT_FALSE(r.eventsRefused);
    EXPECT_EQ(LegacyReplay::pixels(read), expected);
    // A flow image works for the document that owns it (its tiles come
    // from that document's layers when asked).
    TPaper replayed(nullptr, w.doc().services());
    TFlowImage replayedFlow(&replayed);
    replayed.setFlowImage(&replayedFlow);
    LegacyReplay::play(replayed, replayedFlow, embedded);
    EXPECT_EQ(LegacyReplay::pixels(replayed), expected);
    replayed.setFlowImage(nullptr);
  }
  direct.setFlowImage(nullptr);

  ASSERT_TRUE(w.window->isRecording());
  const SLegacyImportResult r = w.window->openLegacyDocument(path);
  EXPECT_EQ(r.status, LegacyImport::Layers);
  EXPECT_TRUE(r.eventsIgnored);
  EXPECT_TRUE(r.message.empty());
  EXPECT_EQ(LegacyReplay::pixels(w.doc()), expected);
  EXPECT_FALSE(w.window->isRecording());
  EXPECT_FALSE(w.window->isReplaying());
  EXPECT_TRUE(w.window->canEdit(true, false, false));

  // A document without a recording has nothing to drop; a file that is not
  // one leaves the window's document as it was.
  const std::vector<uint8_t> plain = writeLegacyDocument(legacyHeader(40, 30), {layer}, {});
  const std::string plainPath = dir.file("plain.lgb");
  f = std::fopen(plainPath.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(plain.data(), 1, plain.size(), f), plain.size());
  std::fclose(f);
  EXPECT_FALSE(w.window->openLegacyDocument(plainPath).eventsIgnored);
  const TPaper* before = &w.doc();
  EXPECT_EQ(w.window->openLegacyDocument(dir.file("none.lgb")).status, LegacyImport::Unreadable);
  EXPECT_EQ(&w.doc(), before);

  // The recording the document carries is watched in a window of its own:
  // it replays from its first record to the layers the file holds, and the
  // document is worked on afterwards. One without a recording does not open.
  CanvasFixture watch;
  uint32_t now = 1000;
  ASSERT_TRUE(watch.window->openLegacyDocumentEvents(path, now));
  EXPECT_TRUE(watch.window->isLegacyReplay());
  EXPECT_EQ(watch.doc().name(), "work.lgb");
  for (int guard = 0; guard < 10000 && watch.window->isReplaying(); ++guard) (void)watch.window->replayStep(now += 8);
  EXPECT_FALSE(watch.window->isReplaying());
  ASSERT_EQ(watch.host.summaries.size(), 1u);
  EXPECT_EQ(watch.host.summaries[0].kind, ReplayEndKind::Normal);
  EXPECT_EQ(LegacyReplay::pixels(watch.doc()), expected);
  EXPECT_TRUE(watch.window->canEdit(true, false, false));
  CanvasFixture nothing;
  EXPECT_FALSE(nothing.window->openLegacyDocumentEvents(plainPath, now));
  EXPECT_FALSE(nothing.window->openLegacyDocumentEvents(dir.file("none.lgb"), now));
  EXPECT_FALSE(nothing.window->isReplaying());
}

// The recording of a version 1.1 document goes on after its replay, from
// what was played: the whole stream, or the records before a stop. Saved and
// replayed, the window's recording gives the layers the window shows. A
// recording file (".lge") is only watched: its window records nothing.
TEST(LegacyDocumentWindow, ItsRecordingGoesOnFromWhatWasPlayed) {
  pg::testing::TempFolder dir;
  LegacyStream s(50, 40);
  const uint32_t red = 0xC02010;
  s.record(513, {240, 250, 230})
      .stroke(0, 0, 0x304050, 3 * 256, {{3, 4, 1024}, {45, 12, 900}, {20, 36, 600}})
      .record(256, {3})
      .record(273, {1})
      .polygon(1, &red, {{5, 20}, {40, 22}, {10, 38}})
      .record(275, {1, 100})
      .stroke(0, 0, 0x0000FF, 2 * 256, {{48, 2, 1024}, {2, 38, 1024}})
      .end();
  ASSERT_TRUE(s.ok());
  LegacyDocLayerData layer;
  layer.pixels.assign(50 * 40, 0xFFFFFFu);
  const std::string path = dir.file("work.lgb");
  ASSERT_TRUE(saveLegacyDocument(path, writeLegacyDocument(legacyHeader(50, 40), {layer}, s.bytes())));

  struct SCase {
    const char* what;
    int stopAfter;  // steps before the stop is asked; -1: played to its end
    ReplayEndKind end;
    bool atOnce;  // stopped as a quit stops it, inside the stroke
  };
  const SCase cases[] = {{"whole", -1, ReplayEndKind::Normal, false},
                         {"stopped", 2, ReplayEndKind::ByUser, false},
                         {"stopped at once inside a stroke", 2, ReplayEndKind::ByUser, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CanvasFixture watch;
    uint32_t now = 1000;
    ASSERT_TRUE(watch.window->openLegacyDocumentEvents(path, now));
    EXPECT_FALSE(watch.window->isRecording());
    for (int i = 0; i < c.stopAfter; ++i) (void)watch.window->replayStep(now += 8);
    if (c.atOnce) {
      ASSERT_TRUE(watch.doc().strokeState().isOpen());
      watch.window->stopReplayNow(now += 8);
      EXPECT_FALSE(watch.doc().strokeState().isOpen()) << "the stroke ends with its last point";
    } else if (c.stopAfter >= 0) {
      watch.host.answer = kAnswerYes;
      watch.window->requestReplayStop();
    }
    for (int guard = 0; guard < 10000 && watch.window->isReplaying(); ++guard) (void)watch.window->replayStep(now += 8);
    ASSERT_EQ(watch.host.summaries.size(), 1u);
    EXPECT_EQ(watch.host.summaries[0].kind, c.end);
    ASSERT_TRUE(watch.window->isRecording());

    const std::string saved = dir.file(std::string(c.what) + ".ke4");
    CPaperEventDocument events(watch.doc());
    ASSERT_TRUE(saveEventFile(saved, events, false).saved());
    CanvasFixture replay;
    ASSERT_TRUE(replay.window->openEventFile(saved, now));
    for (int guard = 0; guard < 10000 && replay.window->isReplaying(); ++guard) (void)replay.window->replayStep(now += 8);
    ASSERT_EQ(replay.host.summaries.size(), 1u);
    EXPECT_EQ(replay.host.summaries[0].kind, ReplayEndKind::Normal);
    EXPECT_EQ(LegacyReplay::pixels(replay.doc()), LegacyReplay::pixels(watch.doc()));
  }

  TEventPacket packet;
  SLegacyStreamInfo info;
  ASSERT_TRUE(packet.adopt(s.bytes().data(), s.bytes().size(), info));
  const std::string lge = dir.file("work.lge");
  ASSERT_TRUE(packet.saveToFile(lge));
  CanvasFixture watched;
  uint32_t now = 1000;
  ASSERT_TRUE(watched.window->openLegacyEvents(lge, now));
  for (int guard = 0; guard < 10000 && watched.window->isReplaying(); ++guard) (void)watched.window->replayStep(now += 8);
  EXPECT_FALSE(watched.window->isReplaying());
  EXPECT_FALSE(watched.window->isRecording());
}

}  // namespace
}  // namespace pg::test
