// A colour range selection over a picture of noise: the selection packs
// past one packet, and still the mask the replay makes is the one the
// user's OK made, in a window replaying the recording, in a window
// replaying it from an event file, and in the batch render, whatever the
// source, the colours, the range, the pixels' alpha, a selection limiting
// the work or a layer moved past the picture's edge. Undone, redone, the
// recording replays to what the document shows; damaged in any packet of
// the event, the replay stops before the event.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/batch_fixture.h"
#include "app/batch_render.h"
#include "canvas/canvas_fixture.h"
#include "canvas/replay_saved_events.h"
#include "core/little_endian.h"
#include "document/color_range.h"
#include "document/color_range_selection.h"
#include "document/doc_compose.h"
#include "document/layer_ops.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "io/thumbnail_document.h"
#include "record/event_store.h"
#include "record/event_file.h"
#include "record/packet_catalogue.h"
#include "record/packet_table.h"
#include "record/packet_walker.h"
#include "record/region_pieces.h"
#include "replay/replay_fixture.h"
#include "replay/replay_session.h"

namespace pg::test {
namespace {

constexpr int32_t kSide = 800;

// The palette a part of the noise is drawn from, so that a range of 0
// finds exact matches.
constexpr uint32_t kPalette[] = {0x00C03020u, 0x0020A0E0u, 0x00F0F0F0u, 0x00404040u};

// Noise around the palette's colours (half of the pixels exactly one of
// them), with the alpha values given taking turns at random.
void fillNoise(TMTC& field, const std::vector<uint32_t>& alphas) {
  ASSERT_TRUE(field.Resize(kSide, kSide));
  uint32_t state = 4242;
  const auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      uint32_t c = kPalette[next() % 4];
      if (next() % 2 == 0) {
        uint32_t noisy = 0;
        for (int shift = 0; shift < 24; shift += 8)
          noisy |= uint32_t(std::clamp(int32_t((c >> shift) & 0xFF) + int32_t(next() % 161) - 80, 0, 255)) << shift;
        c = noisy;
      }
      *field.pixelAt(x, y) = alphas[next() % alphas.size()] << 24 | c;
    }
}

// The noise pasted into f's document as a new layer, recorded.
[[nodiscard]] bool pasteNoise(CanvasFixture& f, const TMTC& field) {
  return CLayerOps(f.doc()).pasteLayerImage(&f.window->flow(), field, "noise", nullptr, true);
}

const SColorRangeEntry kWide{kPalette[0], 1, 140, {0, 0}};

// One colour's wide range selected over f's current layer, recorded or not.
[[nodiscard]] bool selectWide(CanvasFixture& f, bool recorded = true) {
  SColorRangeSettings settings;
  settings.count = 1;
  return CColorRangeSelection(f.doc()).applyColorRangeSelection(f.window->flow(), f.doc().currentLayerIndex(),
                                                                 recorded, &kWide, settings, -1);
}

// The colour-range packets of one kind from a position on.
int32_t packetsFrom(const CEventMngr& store, uint32_t from, uint8_t type, uint8_t subcode) {
  int32_t n = 0;
  const SWalkResult walk = walkPackets(store.source(), from, store.writePosition(), [&](const SPacketInfo& p) {
    n += p.type == type && p.subcode == subcode;
    return true;
  });
  EXPECT_TRUE(walk.wellFormed());
  return n;
}

// The document the batch render replays a recording into.
std::string batchPicture(const std::string& path, BatchCode& code) {
  BatchFolder folder;
  CBatchReplay run(path, folder.render());
  std::string shown;
  if (run.open()) {
    while (run.step(0)) {
    }
    if (run.ended()) shown = picture(run.document());
  }
  code = run.finish().code;
  return shown;
}

// The document's recording replays to `expected` from its store, in a
// window from an event file saved from it, and in the batch render.
void expectReplaysTo(CanvasFixture& f, const std::string& expected) {
  EXPECT_EQ(replayedPicture(*documentEventStore(f.doc())), expected) << "replayed from the store";
  pg::testing::TempFolder dir;
  const std::string path = dir.file("events.ke4");
  CanvasFixture g(8, 8);
  replaySavedEvents(f, path, g);
  EXPECT_EQ(picture(g.doc()), expected) << "replayed from the file in a window";
  BatchCode code{};
  EXPECT_EQ(batchPicture(path, code), expected) << "rendered in batch";
  EXPECT_EQ(code, BatchCode::Written);
}

struct SCase {
  const char* name;
  uint32_t source = 0;  // 1: the composed picture
  std::vector<SColorRangeEntry> entries;
  std::vector<uint32_t> alphas = {255};
  bool limited = false;      // a rectangle selected first
  TPoint move{};             // of the noise's layer
  bool paperHidden = false;  // the window shows the transparency instead of the paper
  bool several = true;       // the selection packs past one packet
};

// 256 colours picked in add and remove mode by turns, of every range.
std::vector<SColorRangeEntry> fullTable() {
  std::vector<SColorRangeEntry> table;
  for (uint32_t i = 0; i < kColorRangeMaxEntries; ++i)
    table.push_back(SColorRangeEntry{(kPalette[i % 4] ^ (i * 0x030507u)) & 0xFFFFFFu, uint8_t(i % 3 != 2),
                                     uint8_t((i * 37) % 90), {0, 0}});
  return table;
}

std::vector<SCase> cases() {
  return {
      {"the layer, one colour, a wide range", 0, {kWide}},
      {"the layer, 256 colours added and removed", 0, fullTable()},
      {"the layer, range 0", 0, {{kPalette[1], 1, 0, {0, 0}}}, {255}, false, {}, false, false},
      {"half-transparent pixels", 0, {kWide}, {255, 128, 40, 2, 1, 0}},
      {"the composed picture, added and removed", 1, {kWide, {kPalette[2], 1, 60, {0, 0}}, {0x00C04040u, 0, 20, {0, 0}}}},
      {"the composed picture, the paper hidden", 1, {{0x00FFFFFFu, 1, 120, {0, 0}}}, {255, 0}, false, {}, true, false},
      {"a selection limits the work", 0, {kWide}, {255}, true},
      {"the layer moved past the picture's edge", 0, {kWide}, {255}, false, {30, 20}},
      {"the composed picture, limited, the layer moved", 1, {kWide}, {255, 128}, true, {-25, 40}},
  };
}

TEST(ColourRangeReplay, TheSelectionOfManyPacketsReplaysAsMadeAndAsUndoneAndRedone) {
  for (const SCase& c : cases()) {
    SCOPED_TRACE(c.name);
    CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
    TMTC field;
    fillNoise(field, c.alphas);
    ASSERT_TRUE(pasteNoise(f, field));
    const int32_t layer = f.doc().currentLayerIndex();
    if (c.move.X != 0 || c.move.Y != 0) {
      ASSERT_TRUE(CLayerOps(f.doc()).offsetLayer(&f.window->flow(), layer, c.move, true));
    }
    if (c.limited) {
      ASSERT_TRUE(CMaskOps(f.doc()).maskFigureRect(f.window->flow(), layer, {60, 90}, {700, 640}, 0,
                                                   f.shared.toolStroke(), true));
    }
    if (c.paperHidden) {
      ASSERT_TRUE(CDocCompose(f.doc()).toggleCanvasColor(false));
    }
    CEventMngr& store = *documentEventStore(f.doc());
    const std::string before = picture(f.doc());
    const uint32_t from = store.writePosition();
    SColorRangeSettings settings;
    settings.count = uint32_t(c.entries.size());
    settings.source = c.source;
    ASSERT_TRUE(CColorRangeSelection(f.doc()).applyColorRangeSelection(f.window->flow(), layer, true,
                                                                        c.entries.data(), settings, -1));
    const std::string selected = picture(f.doc());
    ASSERT_NE(selected, before) << "nothing was selected";
    const int32_t packets = packetsFrom(store, from, kPktRegionFill, kRegionColorRange);
    if (c.several) {
      EXPECT_GE(packets, 2) << "a selection one packet holds";
    }
    EXPECT_EQ(packetsFrom(store, from, kPktState, kStateColorRange), 1);
    expectReplaysTo(f, selected);

    int32_t at = 0;
    TRect rect{};
    ASSERT_TRUE(f.doc().undo(f.window->flow(), at, rect));
    EXPECT_EQ(picture(f.doc()), before) << "undone";
    ASSERT_TRUE(f.doc().redo(f.window->flow(), at, rect));
    EXPECT_EQ(picture(f.doc()), selected) << "redone";
    expectReplaysTo(f, selected);
    ASSERT_TRUE(f.doc().undo(f.window->flow(), at, rect));
    expectReplaysTo(f, before);
  }
}

// The colour range's packets in the store: the block of its colours, then
// the offsets of its region packets.
struct SRangePackets {
  uint64_t colours = 0;
  uint64_t colourBody = 0;
  std::vector<uint64_t> regions;
};

SRangePackets rangePackets(const CEventMngr& store) {
  SRangePackets out;
  EXPECT_TRUE(walkPackets(store.source(), 0, store.writePosition(), [&](const SPacketInfo& p) {
                if (p.type == kPktState && p.subcode == kStateColorRange) {
                  out.colours = p.offset;
                  out.colourBody = p.bodyOffset();
                }
                if (p.type == kPktRegionFill && p.subcode == kRegionColorRange) out.regions.push_back(p.offset);
                return true;
              }).wellFormed());
  return out;
}

// A recording damaged in any packet of a colour range of several packets
// (a later packet's unpacked length, its packed bytes or its layer, so that
// it no longer continues the event; the block of colours cut short, longer
// than it is, or counting more colours than the table takes, or fewer than
// it holds): the window's replay of the saved file stops at that event on
// error (or the file is refused), with the picture as before the event,
// never a selection of part of the region; what the document keeps of the
// recording replays to that picture; and the batch render refuses it.
TEST(ColourRangeReplay, ADamagedPacketStopsTheReplayBeforeTheSelection) {
  CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
  TMTC field;
  fillNoise(field, {255});
  ASSERT_TRUE(pasteNoise(f, field));
  const std::string before = picture(f.doc());
  ASSERT_TRUE(selectWide(f));
  ASSERT_NE(picture(f.doc()), before);
  const SRangePackets packets = rangePackets(*documentEventStore(f.doc()));
  ASSERT_GE(packets.regions.size(), 2u);
  const SPacketRow* row = packetRow(kPktRegionFill, kRegionColorRange);
  ASSERT_NE(row, nullptr);
  const uint64_t second = packets.regions[1];
  struct SDamage {
    const char* name;
    uint64_t at;
    uint32_t (*damage)(uint32_t);
  };
  const SDamage damages[] = {
      {"a later packet's unpacked length", second + 2 + row->size.base - 8, [](uint32_t v) { return v ^ 1u; }},
      {"a later packet's packed bytes", second + 2 + row->size.base + 100, [](uint32_t v) { return v ^ 0x5A5A5A5Au; }},
      {"a later packet's layer", second + 2, [](uint32_t v) { return v ^ 1u; }},
      {"the colours cut short", packets.colourBody, [](uint32_t v) { return v - 8; }},
      {"the colours longer than they are", packets.colourBody, [](uint32_t v) { return v + 8; }},
      {"more colours than the table takes", packets.colourBody + 4, [](uint32_t) { return 257u; }},
      {"fewer colours than it holds", packets.colourBody + 4, [](uint32_t) { return 0u; }},
  };
  for (const SDamage& d : damages) {
    SCOPED_TRACE(d.name);
    pg::testing::TempFolder dir;
    const std::string path = dir.file("damaged.ke4");
    ASSERT_NO_FATAL_FAILURE(saveDamagedEvents(f, uint32_t(d.at), d.damage, path));

    CanvasFixture g(8, 8);
    uint32_t now = 1000;
    if (g.window->openEventFile(path, now)) {
      g.window->setReplayPause(true);
      expectReplayStopsOnErrorShowing(g, now, before);
    }
    BatchCode code{};
    EXPECT_EQ(batchPicture(path, code), "");
    EXPECT_EQ(code, BatchCode::OpenFailed);
  }
}

// Recordings made before a selection went into several packets carry a
// selection too large for one as a single packet with an empty grid of its
// rectangle: the replay computes that one again from the picked colours,
// to the selection it was.
TEST(ColourRangeReplay, ASelectionRecordedAsAnEmptyGridIsComputedAgainFromItsColours) {
  TMTC field;
  fillNoise(field, {255, 128});
  std::string selected;
  std::vector<uint8_t> colours;
  SRegion54Body first;
  {
    CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
    ASSERT_TRUE(pasteNoise(f, field));
    ASSERT_TRUE(selectWide(f));
    selected = picture(f.doc());
    CEventMngr& store = *documentEventStore(f.doc());
    const SRangePackets packets = rangePackets(store);
    ASSERT_GE(packets.regions.size(), 2u);
    uint8_t length[4];
    ASSERT_EQ(store.readBytes(uint32_t(packets.colourBody), length, 4), 4u);
    colours.resize(readLE32(length));
    ASSERT_EQ(store.readBytes(uint32_t(packets.colourBody + 4), colours.data(), uint32_t(colours.size())),
              colours.size());
    SPacketInfo info{};
    (void)walkPackets(store.source(), uint32_t(packets.regions[0]), store.writePosition(), [&](const SPacketInfo& p) {
      info = p;
      return false;
    });
    ASSERT_TRUE(readRegionBody(store.source(), info, first));
  }
  CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
  ASSERT_TRUE(pasteNoise(f, field));
  const std::string before = picture(f.doc());
  CEventMngr& store = *documentEventStore(f.doc());
  // The older form: the colours, then one packet with the grid of the whole
  // layer and no byte of it.
  SRegion54Body legacy = first;
  legacy.x = legacy.y = 0;
  legacy.width = legacy.height = kSide;
  legacy.packed = legacy.packedEven = legacy.unpacked = 0;
  const SPacketRow* row = packetRow(kPktRegionFill, kRegionColorRange);
  ASSERT_NE(row, nullptr);
  std::vector<uint8_t> body(row->size.base);
  ASSERT_TRUE(writeRecord(body.data(), body.size(), legacy, SRegion54Body::fields));
  uint8_t head[4];
  writeLE32(head, uint32_t(colours.size()));
  ASSERT_TRUE(store.writePacketOpen(kPktState, kStateColorRange, uint32_t(colours.size()), colours.data(), 4, head));
  ASSERT_TRUE(store.writePacket(kPktRegionFill, kRegionColorRange, 0, nullptr, uint32_t(body.size()), body.data()));
  const std::string replayed = replayedPicture(store);
  EXPECT_NE(replayed, before);
  EXPECT_EQ(replayed, selected);
}

// A stop asked at any question the colour range's replay asks (between the
// rows of its bands as they are checked and joined) leaves the event
// untouched, and the replay then makes it whole from the same packets (the
// block of colours kept for the packet's second run); or the event is done
// whole.
TEST(ColourRangeReplay, AStopAtAnyQuestionLeavesTheSelectionWholeOrUntouched) {
  CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
  TMTC field;
  fillNoise(field, {255, 128});
  ASSERT_TRUE(pasteNoise(f, field));
  const std::string before = picture(f.doc());
  CEventMngr& store = *documentEventStore(f.doc());
  const uint32_t events = store.committedCount();
  ASSERT_TRUE(selectWide(f));
  const std::string selected = picture(f.doc());
  ASSERT_GE(rangePackets(store).regions.size(), 2u);
  const auto stepToTheSelection = [&](CReplaySession& session) {
    ASSERT_EQ(session.openStore(store), ReplayStart::Started);
    for (uint32_t i = 1; i < events; ++i) ASSERT_EQ(session.step(1), ReplayStep::EventDone);
    ASSERT_EQ(picture(session.engine().document()), before);
  };
  int questions = 0;
  {
    ReplayTarget t;
    stepToTheSelection(t.session);
    t.session.setInterrupt([&] { return ++questions < 0; });
    EXPECT_EQ(t.session.step(1), ReplayStep::EventDone);
    EXPECT_EQ(picture(*t.y.doc), selected);
  }
  ASSERT_GE(questions, 2) << "the selection's replay never asked";
  for (int stopAt = 1; stopAt <= questions; ++stopAt) {
    SCOPED_TRACE("stopped at question " + std::to_string(stopAt) + " of " + std::to_string(questions));
    ReplayTarget t;
    stepToTheSelection(t.session);
    int asked = 0;
    t.session.setInterrupt([&] { return ++asked == stopAt; });
    const ReplayStep r = t.session.step(1);
    if (r == ReplayStep::Interrupted) {
      EXPECT_EQ(picture(*t.y.doc), before);
    } else {
      EXPECT_EQ(r, ReplayStep::EventDone);
      EXPECT_EQ(picture(*t.y.doc), selected);
    }
    t.session.setInterrupt({});
    EXPECT_EQ(t.session.step(100000), ReplayStep::End);
    EXPECT_EQ(picture(*t.y.doc), selected);
  }
}

// A packet of one store written again, uncommitted, at the end of another.
void copyPacket(const CEventMngr& from, const SPacketInfo& p, CEventMngr& to) {
  const SPacketRow* row = packetRow(p.type, p.subcode);
  const uint32_t fixed = p.type == kPktState ? (p.subcode == kStateColorRange ? 4u : uint32_t(p.bodyLength))
                         : row != nullptr    ? row->size.base
                                             : 0u;
  std::vector<uint8_t> body(p.bodyLength);
  EXPECT_EQ(from.readBytes(uint32_t(p.bodyOffset()), body.data(), uint32_t(body.size())), body.size());
  EXPECT_TRUE(to.writePacketOpen(p.type, p.subcode, uint32_t(body.size() - fixed), body.data() + fixed, fixed,
                                 body.data()));
}

// The colour range's packets of `recorded` (from the block of its colours
// on) written again at the end of `to` and committed as one event; `item`,
// where given, written among them, before the packet at `itemBefore`.
void copyRangeEvent(const CEventMngr& recorded, const SRangePackets& packets, CEventMngr& to,
                    const SPacketInfo* item = nullptr, uint64_t itemBefore = 0) {
  EXPECT_TRUE(walkPackets(recorded.source(), packets.colours, recorded.writePosition(), [&](const SPacketInfo& p) {
                if (item != nullptr && p.offset == itemBefore) copyPacket(recorded, *item, to);
                copyPacket(recorded, p, to);
                return true;
              }).wellFormed());
  ASSERT_TRUE(to.commit());
}

// The recording carries the selection the user's OK made, and that is what
// the replay makes the mask of, even where the picked colours would select
// otherwise now: the same colour range's packets after another picture
// replay to the selection made over the first.
TEST(ColourRangeReplay, TheReplayMakesTheRecordedSelectionNotTheColoursSelectionAgain) {
  TMTC first, second;
  fillNoise(first, {255});
  fillNoise(second, {255});
  // The second picture: the first turned upside down.
  for (int32_t y = 0; y < kSide; ++y)
    std::copy_n(first.pixelAt(0, kSide - 1 - y), kSide, second.pixelAt(0, y));
  CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
  ASSERT_TRUE(pasteNoise(f, first));
  ASSERT_TRUE(selectWide(f));
  const CMaskData& made = *f.doc().masks()->currentMask();
  CEventMngr& recorded = *documentEventStore(f.doc());
  const SRangePackets packets = rangePackets(recorded);
  ASSERT_FALSE(packets.regions.empty());

  CanvasFixture g(kSide, kSide, {kSide + 200, kSide + 200});
  ASSERT_TRUE(pasteNoise(g, second));
  CEventMngr& store = *documentEventStore(g.doc());
  // The colour range's event written again after the second picture.
  ASSERT_NO_FATAL_FAILURE(copyRangeEvent(recorded, packets, store));
  ReplayTarget t;
  ASSERT_EQ(t.session.openStore(store), ReplayStart::Started);
  EXPECT_EQ(t.session.step(100000), ReplayStep::End);
  const CMaskData& replayed = *t.y.doc->masks()->currentMask();
  ASSERT_TRUE(replayed.hasImage());
  EXPECT_EQ(channelHash(*replayed.image), channelHash(*made.image));
  // What the colours select over the second picture is another selection.
  ASSERT_TRUE(selectWide(g, false));
  EXPECT_NE(channelHash(*g.doc().masks()->currentMask()->image), channelHash(*made.image));
}

// Event > Step replays the colour range of many packets as one step: the
// step before shows the picture without it, the step after with the whole
// selection; the window counts one event for it, and a stop after that step
// keeps a recording that replays to the selection.
TEST(ColourRangeReplay, ASelectionOfManyPacketsIsOneStepOfTheWindowsReplay) {
  CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
  CEventMngr& store = *documentEventStore(f.doc());
  // The events before the work, but the image's set-up, which the start of
  // a replay counts.
  const uint32_t lead = store.committedCount() - 1;
  TMTC field;
  fillNoise(field, {255});
  ASSERT_TRUE(pasteNoise(f, field));
  const std::string pasted = picture(f.doc());
  ASSERT_TRUE(selectWide(f));
  const std::string selected = picture(f.doc());
  ASSERT_EQ(store.committedCount(), lead + 3);
  ASSERT_GE(rangePackets(store).regions.size(), 2u);
  pg::testing::TempFolder dir;
  const std::string path = dir.file("work.ke4");
  CPaperEventDocument events(f.doc());
  ASSERT_TRUE(saveEventFile(path, events, false).saved());

  CanvasFixture g(8, 8);
  uint32_t now = 1000;
  ASSERT_TRUE(g.window->openEventFile(path, now));
  g.window->setReplayPause(true);
  for (uint32_t i = 0; i < lead; ++i) EXPECT_EQ(g.window->replaySingleStep(now += 1), kReplayEventDone);
  EXPECT_EQ(g.window->replaySingleStep(now += 1), kReplayEventDone);
  EXPECT_EQ(picture(g.doc()), pasted);
  EXPECT_EQ(g.window->replaySingleStep(now += 1), kReplayEventDone);
  EXPECT_EQ(picture(g.doc()), selected);
  EXPECT_EQ(g.window->replayedEvents(), lead + 2);
  g.window->stopReplayNow(now += 1);
  ASSERT_FALSE(g.window->isReplaying());
  EXPECT_EQ(replayedPicture(*documentEventStore(g.doc())), selected) << "the kept recording";
}

// A state item recorded between two packets of a colour range (a damaged
// packet's kind read as one) parts the event: the packets before it are not
// the whole selection, and the replay stops before them.
TEST(ColourRangeReplay, AStateItemBetweenItsPacketsStopsTheReplayBeforeTheSelection) {
  TMTC field;
  fillNoise(field, {255});
  CanvasFixture f(kSide, kSide, {kSide + 200, kSide + 200});
  ASSERT_TRUE(pasteNoise(f, field));
  ASSERT_TRUE(selectWide(f));
  CEventMngr& recorded = *documentEventStore(f.doc());
  const SRangePackets packets = rangePackets(recorded);
  ASSERT_GE(packets.regions.size(), 2u);
  // A state item of the recording, not the current layer and mask.
  SPacketInfo item{};
  EXPECT_TRUE(walkPackets(recorded.source(), 0, packets.colours, [&](const SPacketInfo& p) {
                if (p.type == kPktState && p.subcode != kStateLayerMask && p.subcode != kStateColorRange) item = p;
                return true;
              }).wellFormed());
  ASSERT_EQ(item.type, kPktState) << "no state item";

  CanvasFixture g(kSide, kSide, {kSide + 200, kSide + 200});
  ASSERT_TRUE(pasteNoise(g, field));
  const std::string before = picture(g.doc());
  CEventMngr& store = *documentEventStore(g.doc());
  ASSERT_NO_FATAL_FAILURE(copyRangeEvent(recorded, packets, store, &item, packets.regions[1]));
  ReplayTarget t;
  ASSERT_EQ(t.session.openStore(store), ReplayStart::Started);
  ReplayStep r = ReplayStep::EventDone;
  for (int guard = 0; guard < 100 && r == ReplayStep::EventDone; ++guard) r = t.session.step(1);
  EXPECT_EQ(r, ReplayStep::Error);
  EXPECT_EQ(picture(*t.y.doc), before);
}

}  // namespace
}  // namespace pg::test
