#pragma once
// Replaying a test window's recording through an event file, as a user's
// Event > Open would, in a second window; and a recording saved with a
// field damaged, whose replay must stop before the damaged event.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "canvas_fixture.h"
#include "core/little_endian.h"
#include "io/thumbnail_document.h"
#include "record/event_file.h"
#include "record/event_store.h"
#include "replay/replay_fixture.h"

namespace pg::test {

// Saves f's recording as an event file and replays it to the end in g.
inline void replaySavedEvents(CanvasFixture& f, const std::string& path, CanvasFixture& g) {
  CPaperEventDocument events(f.doc());
  ASSERT_TRUE(saveEventFile(path, events, false).saved());
  uint32_t now = 1000;
  ASSERT_TRUE(g.window->openEventFile(path, now));
  for (int guard = 0; guard < 10000 && g.window->isReplaying(); ++guard) (void)g.window->replayStep(now += 1);
  EXPECT_FALSE(g.window->isReplaying());
  ASSERT_EQ(g.host.summaries.size(), 1u);
  EXPECT_EQ(g.host.summaries[0].kind, ReplayEndKind::Normal);
}

// Saves f's recording as an event file with the little-endian field of four
// bytes at `at` of its store changed by `damage`; the store is left whole.
inline void saveDamagedEvents(CanvasFixture& f, uint32_t at, const std::function<uint32_t(uint32_t)>& damage,
                              const std::string& path) {
  CEventMngr& store = *documentEventStore(f.doc());
  uint8_t kept[4];
  ASSERT_EQ(store.readBytes(at, kept, 4), 4u);
  uint8_t damaged[4];
  writeLE32(damaged, damage(readLE32(kept)));
  ASSERT_EQ(store.writeAt(at, damaged, 4), 4u);
  CPaperEventDocument events(f.doc());
  const bool saved = saveEventFile(path, events, false).saved();
  ASSERT_EQ(store.writeAt(at, kept, 4), 4u);
  ASSERT_TRUE(saved);
}

// Steps g's paused replay until it ends: it ends on an error, showing
// `before`, and what g keeps of the recording replays to `before` too.
inline void expectReplayStopsOnErrorShowing(CanvasFixture& g, uint32_t& now, const std::string& before) {
  ReplayTick last = kReplayEventDone;
  for (int guard = 0; guard < 20 && g.window->isReplaying(); ++guard) last = g.window->replaySingleStep(now += 1);
  EXPECT_FALSE(g.window->isReplaying());
  EXPECT_EQ(last, kReplayError);
  ASSERT_EQ(g.host.summaries.size(), 1u);
  EXPECT_EQ(g.host.summaries[0].kind, ReplayEndKind::OnError);
  EXPECT_EQ(picture(g.doc()), before);
  EXPECT_EQ(replayedPicture(*documentEventStore(g.doc())), before) << "the kept recording";
}

}  // namespace pg::test
