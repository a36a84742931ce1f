// A bucket fill and a magic-wand click on a fragmented picture (a field of
// white noise): the region packs to several times what one packet carries,
// and still the fill and the selection happen, with each combine mode the
// held keys choose, and replay to the same pixels from the window's
// recording and from an event file saved from it. The packets of one such
// region are one event of the replay: one step, one count, whole or not at
// all when a stop comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/draw_window.h"
#include "canvas/replay_display.h"
#include "canvas/text_tool.h"
#include "canvas/tool_numbering.h"
#include "canvas_fixture.h"
#include "core/planes.h"
#include "core/random.h"
#include "document/layer_ops.h"
#include "document/mask_mngr.h"
#include "document/paper_ops.h"
#include "document/region_tools.h"
#include "platform/fonts.h"
#include "record/event_file.h"
#include "record/event_store.h"
#include "record/packet_catalogue.h"
#include "record/packet_table.h"
#include "record/packet_walker.h"
#include "record/region_pieces.h"
#include "replay/replay_fixture.h"
#include "replay_saved_events.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace {

constexpr int32_t kSide = 1200;

// A field of 68 % white noise, black elsewhere, opaque.
void fillNoise(TMTC& field) {
  ASSERT_TRUE(field.Resize(kSide, kSide));
  SRandomRange rng;
  initRandomRange(rng, 31337, 0, 99);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) *field.pixelAt(x, y) = nextRandomInRange(rng) < 68 ? 0xFFFFFFFFu : 0xFF000000u;
}

// A pixel of the field's largest white expanse (4-connected).
TPoint seedOfLargestExpanse(const TMTC& field) {
  std::vector<int32_t> label(size_t(kSide) * kSide, -1);
  std::vector<int32_t> stack;
  int32_t bestSize = 0;
  TPoint best{};
  for (int32_t start = 0; start < kSide * kSide; ++start) {
    if (label[size_t(start)] >= 0 || *field.pixelAt(start % kSide, start / kSide) != 0xFFFFFFFFu) continue;
    int32_t size = 0;
    stack.assign(1, start);
    label[size_t(start)] = start;
    while (!stack.empty()) {
      const int32_t at = stack.back();
      stack.pop_back();
      ++size;
      const int32_t x = at % kSide, y = at / kSide;
      const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= kSide || n[1] >= kSide) continue;
        const int32_t k = n[1] * kSide + n[0];
        if (label[size_t(k)] >= 0 || *field.pixelAt(n[0], n[1]) != 0xFFFFFFFFu) continue;
        label[size_t(k)] = start;
        stack.push_back(k);
      }
    }
    if (size > bestSize) {
      bestSize = size;
      best = {start % kSide, start / kSide};
    }
  }
  return best;
}

// The document's recording replays to `expected`, from its store and from
// an event file it was saved as.
void expectReplaysTo(CanvasFixture& f, const std::string& expected) {
  EXPECT_EQ(replayedPicture(*documentEventStore(f.doc())), expected) << "replayed from the store";
  pg::testing::TempFolder dir;
  CanvasFixture g(8, 8);
  replaySavedEvents(f, dir.file("events.ke4"), g);
  EXPECT_EQ(picture(g.doc()), expected) << "replayed from the file";
}

// The region packets (type 13) the store holds from a position on.
int32_t regionPacketsFrom(const CEventMngr& store, uint32_t from) {
  int32_t n = 0;
  const SWalkResult walk = walkPackets(store.source(), from, store.writePosition(), [&](const SPacketInfo& p) {
    n += p.type == kPktRegionFill;
    return true;
  });
  EXPECT_TRUE(walk.wellFormed());
  return n;
}

void click(CanvasFixture& f, TPointF at, uint32_t keys = 0) {
  const TPoint p = toPointRounded(f.shown(at));
  f.window->mouseDown(PointerButton::Left, keys | kLeftBit, p, false);
  f.window->mouseUp(PointerButton::Left, keys, p);
}

TEST(NoiseRegions, AFillAndAWandClickOnNoiseHappenAndReplayAlike) {
  struct SCase {
    const char* name;
    uint32_t keys;
    TPoint move;  // of the noise's layer, after it is pasted
    int clicks = 1;
  };
  // A layer moved past the picture's edge gives a selection of more than
  // the picture, which each added band trims. The same intersection twice
  // in a row is taken for one event, though the second scales the edge's
  // partial values down again.
  const SCase cases[] = {{"replace", 0, {}},
                         {"add", kShiftBit, {}},
                         {"subtract", kAltBit, {}},
                         {"intersect", kShiftBit | kAltBit, {}},
                         {"replace, the layer moved past the edge", 0, {30, 20}},
                         {"intersect twice", kShiftBit | kAltBit, {}, 2}};
  TMTC field;
  fillNoise(field);
  const TPoint at = seedOfLargestExpanse(field);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TPointF seed{float(at.X + c.move.X) + 0.5f, float(at.Y + c.move.Y) + 0.5f};
    ASSERT_TRUE(seed.X > 0 && seed.Y > 0 && seed.X < kSide && seed.Y < kSide) << "the seed off the picture";
    CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
    f.shared.useDocumentSeedFill();
    ASSERT_TRUE(CLayerOps(f.doc()).pasteLayerImage(&f.window->flow(), field, "noise", nullptr, true));
    if (c.move.X != 0 || c.move.Y != 0)
      ASSERT_TRUE(CLayerOps(f.doc()).offsetLayer(&f.window->flow(), f.doc().currentLayerIndex(), c.move, true));
    CEventMngr& store = *documentEventStore(f.doc());
    const std::string noise = picture(f.doc());
    uint32_t from = store.writePosition();
    f.shared.setMainColor(0x3060C0);
    ASSERT_TRUE(f.shared.selectTool(ToolId::BucketFill));
    click(f, seed);
    const std::string filled = picture(f.doc());
    ASSERT_NE(filled, noise) << "the fill did nothing";
    EXPECT_GE(regionPacketsFrom(store, from), 3) << "a region one packet holds";
    ASSERT_TRUE(f.shared.selectTool(ToolId::SelectRectangle));
    f.drag({toPointRounded(f.shown({100, 150})), toPointRounded(f.shown({900, 1000}))});
    ASSERT_TRUE(f.doc().hasSelection());
    const std::string rectangle = picture(f.doc());
    from = store.writePosition();
    ASSERT_TRUE(f.shared.selectTool(ToolId::AutoSelect));
    for (int i = 0; i < c.clicks; ++i) click(f, seed, c.keys);  // the expanse the fill coloured
    const std::string selected = picture(f.doc());
    ASSERT_NE(selected, rectangle) << "the wand did nothing";
    EXPECT_GE(regionPacketsFrom(store, from), 3) << "a region one packet holds";

    expectReplaysTo(f, selected);
  }
}


// The work on noise, event by event: the picture pasted, the largest white
// expanse filled, a rectangle selected, and the expanse added to it by the
// wand. The picture after each event, and the store's event count.
struct NoiseWork {
  NoiseWork() : f(kSide, kSide, {kSide + 200, kSide + 200}) {
    f.shared.useDocumentSeedFill();
    TMTC field;
    fillNoise(field);
    const TPoint at = seedOfLargestExpanse(field);
    const TPointF seed{float(at.X) + 0.5f, float(at.Y) + 0.5f};
    CEventMngr& store = *documentEventStore(f.doc());
    const auto took = [&] {
      pictures.push_back(picture(f.doc()));
      counts.push_back(store.committedCount());
    };
    took();
    EXPECT_TRUE(CLayerOps(f.doc()).pasteLayerImage(&f.window->flow(), field, "noise", nullptr, true));
    took();
    f.shared.setMainColor(0x3060C0);
    EXPECT_TRUE(f.shared.selectTool(ToolId::BucketFill));
    uint32_t from = store.writePosition();
    click(f, seed);
    EXPECT_GE(regionPacketsFrom(store, from), 3);
    took();
    EXPECT_TRUE(f.shared.selectTool(ToolId::SelectRectangle));
    f.drag({toPointRounded(f.shown({100, 150})), toPointRounded(f.shown({900, 1000}))});
    took();
    EXPECT_TRUE(f.shared.selectTool(ToolId::AutoSelect));
    from = store.writePosition();
    click(f, seed, kShiftBit);
    EXPECT_GE(regionPacketsFrom(store, from), 3);
    took();
    for (size_t i = 1; i < counts.size(); ++i) {
      EXPECT_EQ(counts[i], counts[i - 1] + 1) << "one event each";
      EXPECT_NE(pictures[i], pictures[i - 1]) << "event " << i << " did nothing";
    }
  }
  size_t events() const { return pictures.size() - 1; }
  // The events the window recorded before the work, after the image set-up
  // (which the start of a replay counts).
  uint32_t lead() const { return counts[0] - 1; }
  CanvasFixture f;
  std::vector<std::string> pictures;  // before the work, then after each event
  std::vector<uint32_t> counts;
};

// What the tool window hears of a replay.
struct ProgressDisplay final : IReplayDisplay {
  void replayDisplay(TDrawWindow&, bool) override {}
  void eventReplayed(TDrawWindow&, uint8_t) override { ++logged; }
  void replayProgress(TDrawWindow&, uint32_t done, uint32_t total) override { progress = {done, total}; }
  void replayStrokeChanged(TDrawWindow&, const TStroke&) override {}
  void replayColors(TDrawWindow&, uint32_t, uint32_t) override {}
  void replayPenState(TDrawWindow&, const SReplayPenState&) override {}
  int logged = 0;
  std::pair<uint32_t, uint32_t> progress{};
};

// Opens the saved work paused in a fresh window.
void openPaused(CanvasFixture& g, const std::string& path, uint32_t& now) {
  ASSERT_TRUE(g.window->openEventFile(path, now));
  g.window->setReplayPause(true);
}

// The wand's selection over a region of many packets is combined at once;
// combined packet by packet as the recording lists them (the plain form) it
// is the same, in every mode, soft edged, and on a layer moved past the
// picture's edge, where each added packet trims the selection.
TEST(NoiseRegions, TheWandsSelectionAtOnceIsItsPacketsOneByOne) {
  struct SCase {
    const char* name;
    int32_t mode;
    TPoint move;  // of the noise's layer
  };
  const SCase cases[] = {{"replace", kCombineCopy, {}},
                         {"add", kCombineAdd, {}},
                         {"subtract", kCombineSubtract, {}},
                         {"intersect", kCombineIntersect, {}},
                         {"replace, the layer moved past the edge", kCombineCopy, {30, 20}}};
  TMTC field;
  fillNoise(field);
  const TPoint at = seedOfLargestExpanse(field);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string selections[2];
    for (const bool plain : {false, true}) {
      CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
      ASSERT_TRUE(CLayerOps(f.doc()).pasteLayerImage(&f.window->flow(), field, "noise", nullptr, true));
      if (c.move.X != 0 || c.move.Y != 0)
        ASSERT_TRUE(CLayerOps(f.doc()).offsetLayer(&f.window->flow(), f.doc().currentLayerIndex(), c.move, true));
      ASSERT_TRUE(f.shared.selectTool(ToolId::SelectRectangle));
      f.drag({toPointRounded(f.shown({100, 150})), toPointRounded(f.shown({900, 1000}))});
      ASSERT_TRUE(f.doc().hasSelection());
      const std::string rectangle = picture(f.doc());
      CEventMngr& store = *documentEventStore(f.doc());
      const uint32_t from = store.writePosition();
      CRegionTools tools(f.doc());
      if (plain) tools.combineByPieces();
      ASSERT_TRUE(tools.magicWandSelect(f.window->flow(), f.doc().currentLayerIndex(),
                                        TPoint{at.X + c.move.X, at.Y + c.move.Y}, c.mode, true,
                                        SRegionFillSettings{}, true));
      EXPECT_GE(regionPacketsFrom(store, from), 3) << "a region one packet holds";
      selections[plain ? 1 : 0] = picture(f.doc());
      ASSERT_NE(selections[plain ? 1 : 0], rectangle) << "the wand did nothing";
    }
    EXPECT_EQ(selections[0], selections[1]);
  }
}

// Event > Step replays one whole event: each step shows the picture the work
// had after that event, never a fill or a selection cut at a band's edge;
// the window, its progress and its report count the events of the work. A
// stop after any step keeps a recording of that many events, which replays
// to what the window shows.
TEST(NoiseRegions, ARegionOfSeveralPacketsIsOneStepOfTheWindowsReplay) {
  NoiseWork work;
  pg::testing::TempFolder dir;
  const std::string path = dir.file("work.ke4");
  CPaperEventDocument events(work.f.doc());
  ASSERT_TRUE(saveEventFile(path, events, false).saved());
  const auto steps = uint32_t(work.events());
  const uint32_t lead = work.lead();
  const auto stepOverTheLead = [&](CanvasFixture& g, uint32_t& now) {
    for (uint32_t i = 0; i < lead; ++i) EXPECT_EQ(g.window->replaySingleStep(now += 1), kReplayEventDone);
    EXPECT_EQ(picture(g.doc()), work.pictures[0]);
  };
  {
    CanvasFixture g(8, 8);
    ProgressDisplay display;
    g.shared.replayDisplay = &display;
    uint32_t now = 1000;
    openPaused(g, path, now);
    stepOverTheLead(g, now);
    for (uint32_t i = 1; i <= steps; ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(g.window->replaySingleStep(now += 1), kReplayEventDone);
      EXPECT_EQ(picture(g.doc()), work.pictures[i]);
      EXPECT_EQ(g.window->replayedEvents(), lead + i);
    }
    (void)g.window->replaySingleStep(now += 1);  // the seal ends it
    EXPECT_FALSE(g.window->isReplaying());
    EXPECT_EQ(display.progress, std::make_pair(lead + steps, lead + steps));
    EXPECT_EQ(display.logged, int(lead + steps) + 1) << "one log line a step, and the end";
    ASSERT_EQ(g.host.summaries.size(), 1u);
    EXPECT_EQ(g.host.summaries[0].events, lead + steps);
    g.shared.replayDisplay = nullptr;
  }
  std::vector<uint32_t> kept;
  for (uint32_t stopAfter = 1; stopAfter <= steps; ++stopAfter) {
    SCOPED_TRACE("stopped after " + std::to_string(stopAfter));
    CanvasFixture g(8, 8);
    uint32_t now = 1000;
    openPaused(g, path, now);
    stepOverTheLead(g, now);
    for (uint32_t i = 0; i < stopAfter; ++i) (void)g.window->replaySingleStep(now += 1);
    g.window->stopReplayNow(now += 1);
    ASSERT_FALSE(g.window->isReplaying());
    EXPECT_EQ(picture(g.doc()), work.pictures[stopAfter]);
    CEventMngr& store = *documentEventStore(g.doc());
    kept.push_back(store.committedCount());
    if (kept.size() > 1) EXPECT_EQ(kept.back(), kept[kept.size() - 2] + 1) << "one event kept a step";
    EXPECT_EQ(replayedPicture(store), work.pictures[stopAfter]) << "the kept recording";
  }
}

// A stop asked at any question a region event of several packets asks (its
// first packet asks between its rows; the others run whole, the document
// holding part of the event) leaves the event whole or untouched: the step
// answers Interrupted with the picture as before it, or the event is done
// whole; the replay then goes on to the picture of the work.
TEST(NoiseRegions, AStopAtAnyQuestionInsideARegionEventLeavesItWholeOrUntouched) {
  NoiseWork work;
  CEventMngr& store = *documentEventStore(work.f.doc());
  for (const size_t event : {size_t(2), size_t(4)}) {  // the fill, the wand
    const auto stepTo = [&](CReplaySession& session) {
      EXPECT_EQ(session.openStore(store), ReplayStart::Started);
      for (size_t i = 1; i < event + work.lead(); ++i) EXPECT_EQ(session.step(1), ReplayStep::EventDone);
      EXPECT_EQ(picture(session.engine().document()), work.pictures[event - 1]);
    };
    int questions = 0;
    {
      ReplayTarget t;
      stepTo(t.session);
      t.session.setInterrupt([&] { return ++questions < 0; });
      EXPECT_EQ(t.session.step(1), ReplayStep::EventDone);
      EXPECT_EQ(picture(*t.y.doc), work.pictures[event]);
    }
    if (event == 2) EXPECT_GE(questions, 1) << "a fill over the noise never asked";
    for (int stopAt = 1; stopAt <= questions; ++stopAt) {
      SCOPED_TRACE("event " + std::to_string(event) + ", stopped at question " + std::to_string(stopAt) + " of " +
                   std::to_string(questions));
      ReplayTarget t;
      stepTo(t.session);
      const uint32_t done = t.session.engine().completedEvents();
      int asked = 0;
      t.session.setInterrupt([&] { return ++asked == stopAt; });
      const ReplayStep r = t.session.step(1);
      if (r == ReplayStep::Interrupted) {
        EXPECT_EQ(picture(*t.y.doc), work.pictures[event - 1]);
        EXPECT_EQ(t.session.engine().completedEvents(), done);
      } else {
        EXPECT_EQ(r, ReplayStep::EventDone);
        EXPECT_EQ(picture(*t.y.doc), work.pictures[event]);
        EXPECT_EQ(t.session.engine().completedEvents(), done + 1);
      }
      t.session.setInterrupt({});
      EXPECT_EQ(t.session.step(100000), ReplayStep::End);
      EXPECT_EQ(picture(*t.y.doc), work.pictures.back());
    }
  }
}

// A text of sixty lines, which packs past one packet wherever it is placed.
STextToolSettings sixtyLines() {
  STextToolSettings s;
  s.faceName = "IPAGothic";
  s.charSet = kShiftJisCharSet;
  s.size = 11;
  uint32_t state = 11;
  for (int line = 0; line < 60; ++line) {
    for (int i = 0; i < 110; ++i) {
      state = state * 1664525u + 1013904223u;
      s.text += char('A' + (state >> 8) % 26u);
    }
    s.text += '\n';
  }
  return s;
}

// The offset of the second packet of each region event of several, in order.
std::vector<uint64_t> secondPieces(const CEventMngr& store) {
  std::vector<uint64_t> out;
  CRegionEventFollower regions(store.source());
  bool first = true;
  (void)walkPackets(store.source(), 0, store.writePosition(), [&](const SPacketInfo& p) {
    const bool further = regions.furtherPiece(p);
    if (p.type != kPktRegionFill) return true;
    if (further && first) out.push_back(p.offset);
    first = !further;
    return true;
  });
  return out;
}

// A recording damaged in a later packet of a region event (its unpacked
// length, or its packed bytes, no longer what the packet holds): the window's
// replay of the saved file stops at that event on error, with the picture as
// before the event, never a fill or a selection (a wand's, a text's) cut at
// a band's edge; and what the document keeps of the recording replays to
// that picture.
TEST(NoiseRegions, ARegionEventDamagedInALaterPacketStopsTheReplayBeforeIt) {
  NoiseWork work;
  CEventMngr& store = *documentEventStore(work.f.doc());
  {
    CTextToolSession text(*work.f.window, {40, 30}, true);
    ASSERT_TRUE(text.commit(sixtyLines()));
  }
  const std::vector<uint64_t> seconds = secondPieces(store);
  ASSERT_EQ(seconds.size(), 3u) << "the fill, the wand and the text in several packets each";
  // The picture before each: the fill's, the wand's, the text's.
  const std::string before[] = {work.pictures[1], work.pictures[3], work.pictures[4]};
  for (size_t event = 0; event < seconds.size(); ++event) {
    uint8_t header[2];
    ASSERT_EQ(store.readBytes(uint32_t(seconds[event]), header, 2), 2u);
    const SPacketRow* row = packetRow(header[0], header[1]);
    ASSERT_NE(row, nullptr);
    // The unpacked length is the fixed body's last field but one; the packed
    // bytes follow the fixed body.
    const uint32_t unpackedAt = 2 + row->size.base - 8, packedDataAt = 2 + row->size.base + 100;
    for (const uint32_t field : {unpackedAt, packedDataAt}) {
      SCOPED_TRACE("event " + std::to_string(event) + (field == unpackedAt ? ", its length" : ", its bytes"));
      const uint32_t flip = field == unpackedAt ? 1u : 0x5A5A5A5Au;
      pg::testing::TempFolder dir;
      const std::string path = dir.file("damaged.ke4");
      ASSERT_NO_FATAL_FAILURE(saveDamagedEvents(work.f, uint32_t(seconds[event] + field),
                                                [flip](uint32_t v) { return v ^ flip; }, path));

      CanvasFixture g(8, 8);
      uint32_t now = 1000;
      openPaused(g, path, now);
      expectReplayStopsOnErrorShowing(g, now, before[event]);
    }
  }
}

// A text of sixty lines painted over the noise goes into several packets;
// the replay paints their bands at once, and gives the pixels the text left,
// from the window's recording and from an event file saved from it.
TEST(NoiseRegions, APaintedTextOfSeveralPacketsReplaysAlike) {
  CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
  f.window->activate();
  TMTC field;
  fillNoise(field);
  ASSERT_TRUE(CLayerOps(f.doc()).pasteLayerImage(&f.window->flow(), field, "noise", nullptr, true));
  CEventMngr& store = *documentEventStore(f.doc());
  const std::string noise = picture(f.doc());
  const uint32_t from = store.writePosition();
  f.shared.setMainColor(0x3060C0);
  {
    CTextToolSession text(*f.window, {40, 30}, false);
    ASSERT_TRUE(text.commit(sixtyLines()));
  }
  const std::string painted = picture(f.doc());
  ASSERT_NE(painted, noise) << "the text painted nothing";
  EXPECT_GE(regionPacketsFrom(store, from), 3) << "a text one packet holds";
  expectReplaysTo(f, painted);
}

}  // namespace
}  // namespace pg::test
