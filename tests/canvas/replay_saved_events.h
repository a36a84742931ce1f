#pragma once
// Replaying a test window's recording through an event file, as a user's
// Event > Open would, in a second window.
#include <gtest/gtest.h>

#include <string>

#include "canvas_fixture.h"
#include "io/thumbnail_document.h"
#include "record/event_file.h"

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

}  // namespace pg::test
