// The name Save As proposes: a document's own, except for a replay not
// saved since, which proposes its recording's base name with the replay
// mark, never the recording.
#include <gtest/gtest.h>

#include "app/save_name_proposal.h"

namespace pg {
namespace {

TEST(SaveNameProposal, AReplayNeverProposesItsRecording) {
  struct Case {
    const char* what;
    const char* documentName;
    const char* fileName;
    const char* replaySource;
    const char* expected;
  };
  const Case cases[] = {
      {"a document that never replayed", "cat.kci", "/pictures/cat.kci", "", "cat.kci"},
      {"a new document", "名称未設定 1", "", "", "名称未設定 1"},
      // A native file replays without a file of its own.
      {"the replay of a native file", "long.kci (再生)", "", "/pictures/long.kci", "long (再生).kci"},
      // An event file's replay keeps the file it came from.
      {"the replay of an event file", "work.ke4 (再生)", "/pictures/work.ke4", "/pictures/work.ke4", "work (再生).kci"},
      {"the replay of a version 1.1 recording", "old.lge (再生)", "", "/pictures/old.lge", "old (再生).kci"},
      {"a replay saved since under its own name", "/pictures/mine.kci", "/pictures/mine.kci", "/pictures/long.kci",
       "/pictures/mine.kci"},
  };
  for (const Case& c : cases) EXPECT_EQ(proposedSaveName(c.documentName, c.fileName, c.replaySource), c.expected) << c.what;
}

}  // namespace
}  // namespace pg
