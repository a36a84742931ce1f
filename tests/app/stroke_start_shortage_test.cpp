// A stroke that runs short of memory at each of its allocations, one at a
// time, at its pen-down or at its points and end: it is painted and
// recorded whole, or recorded up to the last point the recording could take
// and ended there, or refused whole (the layer and the recording as they
// were). Whatever happens, the layer is what the recording replays to, one
// undo takes back what was painted, the history is kept, and the
// out-of-memory message is shown once at most. The next stroke, with memory
// enough, paints and records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_fixture.h"
#include "app/dialog_texts.h"
#include "core/parallel.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "record/event_store.h"
#include "test_support/alloc_failure.h"

namespace pg::test {
namespace {

using pg::testing::CAllocFailure;

uint64_t recordedEnd(const TPaper& doc) {
  const CEventMngr* store = documentEventStore(doc);
  return store != nullptr ? store->committedEnd() : 0;
}

bool beginOn(CommandFixture& f, bool engine, const SStrokePoint& p) {
  f.tool.layerIndex = f.doc().currentLayerIndex();
  return engine ? f.doc().beginEngineStroke(f.flow(), f.tool, true, p.x, p.y, p.pressure)
                : f.doc().beginStroke(f.flow(), f.tool, true, p.x, p.y, p.pressure);
}

// The rest of a begun stroke, with memory enough.
void finishOn(CommandFixture& f, bool engine, const std::vector<SStrokePoint>& pts) {
  for (size_t i = 1; i < pts.size(); ++i) {
    ASSERT_TRUE(engine ? f.doc().continueEngineStroke(f.flow(), f.tool, true, true, pts[i].x, pts[i].y, pts[i].pressure)
                       : f.doc().continueStroke(f.flow(), f.tool, true, true, pts[i].x, pts[i].y, pts[i].pressure));
  }
  SRectXYWH r{};
  ASSERT_TRUE(engine ? f.doc().endEngineStroke(f.flow(), f.tool, true, r, true)
                     : f.doc().endStroke(f.flow(), f.tool, true, r, true));
}

// Strokes painted and recorded until the recording's last segment has room
// for a pen-down and `more` bytes at most, and at least `more - 32` (none
// below 0): with `more` 0 the next pen-down must take a new segment, with
// more the stroke's points take it.
void fillRecordingToSegmentEnd(CommandFixture& f, bool engine, int64_t more = 0) {
  CEventMngr& store = f.x.store();
  const auto room = [&] { return int64_t(store.allocatedBytes()) - int64_t(store.writePosition()); };
  // What a pen-down writes, and what a stroke of two points adds to it.
  const std::vector<SStrokePoint> two = ReplayFixture::line(10, 10, 12, 11, 2);
  // The first stroke of a family may write state the next ones leave out.
  ASSERT_TRUE(beginOn(f, engine, two[0]));
  finishOn(f, engine, two);
  const int64_t before = room();
  ASSERT_TRUE(beginOn(f, engine, two[0]));
  const int64_t penDown = before - room();
  finishOn(f, engine, two);
  const int64_t twoPoints = before - room();
  ASSERT_GT(penDown, 0);
  const int64_t low = std::max<int64_t>(0, penDown + more - 32), high = penDown + more;
  // A stroke of k points writes 12 bytes a point past its first two, and a
  // chunk head of 2 bytes for every 16 points past the first 16.
  const auto strokeBytes = [&](int64_t k) { return twoPoints + 12 * (k - 2) + 2 * ((k + 15) / 16 - 1); };
  for (int guard = 0; guard < 8; ++guard) {
    const int64_t left = room();
    if (left >= low && left <= high) return;
    int64_t points = 2;
    for (int64_t k = 2; strokeBytes(k) <= left; ++k) {
      const int64_t after = left - strokeBytes(k);
      if (after >= low && after <= high) {
        points = k;
        break;
      }
    }
    const std::vector<SStrokePoint> pts = ReplayFixture::line(8, 8, 9, 9, int(points));
    ASSERT_TRUE(beginOn(f, engine, pts[0]));
    finishOn(f, engine, pts);
  }
  FAIL() << "the recording never came to its segment's end";
}

// The recording so far replays, into a document of its own, to X's picture.
void expectReplaysToThePicture(CommandFixture& f, const std::string& what) {
  RecordedDoc y(nullptr, nullptr, nullptr, &f.gradients);
  y.window.replaying = true;
  ASSERT_TRUE(f.x.store().seal());
  CReplaySession session(*y.doc, *y.flow);
  const ReplayStart started = session.openStore(f.x.store());
  ASSERT_TRUE(f.x.store().resume());
  ASSERT_EQ(started, ReplayStart::Started) << what;
  ReplayStep step = ReplayStep::EventDone;
  for (int guard = 0; guard < 100000 && step == ReplayStep::EventDone; ++guard) step = session.engine().replayNext();
  EXPECT_EQ(step, ReplayStep::End) << what;
  EXPECT_EQ(picture(*y.doc), picture(f.doc())) << what;
}

struct SFamily {
  const char* name;
  bool engine;
};

// Where the memory runs out: at the pen-down, or at the stroke's points and
// its end (the recording then takes its next segment a few points in).
struct SShortAt {
  const char* name;
  bool penDown;
  int64_t roomPastPenDown;  // bytes the recording has left past the pen-down
};

// A stroke with allocation n failing in the part `at` names. The stroke
// behaves as the window drives it: a refused pen-down ends the drag, a cut
// stroke still gets its points (refused) and its end. Answers whether an
// allocation was failed.
bool strokeShortOnce(CommandFixture& f, bool engine, const SShortAt& at, int64_t n,
                     const std::vector<SStrokePoint>& pts) {
  std::optional<CAllocFailure> shortage;
  if (at.penDown) shortage.emplace(n);
  const bool begun = beginOn(f, engine, pts[0]);
  bool hit = shortage && shortage->hit();
  shortage.reset();
  if (!begun) return hit;
  if (!at.penDown) shortage.emplace(n);
  for (size_t i = 1; i < pts.size(); ++i) {
    (void)(engine ? f.doc().continueEngineStroke(f.flow(), f.tool, true, true, pts[i].x, pts[i].y, pts[i].pressure)
                  : f.doc().continueStroke(f.flow(), f.tool, true, true, pts[i].x, pts[i].y, pts[i].pressure));
  }
  SRectXYWH r{};
  (void)(engine ? f.doc().endEngineStroke(f.flow(), f.tool, true, r, true)
                : f.doc().endStroke(f.flow(), f.tool, true, r, true));
  return hit || (shortage && shortage->hit());
}

TEST(StrokeStartShortage, PenDownRefusedWholeOrRecordedWhole) {
  // One thread: each allocation's number is then the same from run to run.
  const int oldWorkers = setParallelWorkers(1);
  constexpr int64_t kMostAllocations = 400;  // a stroke's part makes fewer
  const std::vector<SStrokePoint> pts = ReplayFixture::line(40, 6, 8, 30, 6);
  for (const SFamily family : {SFamily{"dab walker", false}, SFamily{"pen engine", true}}) {
    for (const SShortAt at : {SShortAt{"pen-down", true, 0}, SShortAt{"points and end", false, 40}}) {
      const std::string where = std::string(family.name) + ", " + at.name;
      CommandFixture f;
      if (family.engine) f.usePenEngine();
      int64_t refused = 0;
      for (int64_t n = 0; n < kMostAllocations; ++n) {
        SCOPED_TRACE(where + ", failing allocation " + std::to_string(n));
        fillRecordingToSegmentEnd(f, family.engine, at.roomPastPenDown);
        if (::testing::Test::HasFatalFailure()) break;
        const std::string before = picture(f.doc());
        const uint64_t recorded = recordedEnd(f.doc());
        RecordingMessageService messages;
        bool hit = false;
        {
          ScopedMessageService shown(messages);
          hit = strokeShortOnce(f, family.engine, at, n, pts);
        }
        EXPECT_FALSE(f.doc().strokeState().isOpen());
        const std::string after = picture(f.doc());
        ASSERT_LE(messages.shown().size(), 1u) << "the shortage told more than once";
        if (!messages.shown().empty()) {
          EXPECT_EQ(messages.shown()[0].text, resString(kResNoMemory));
        }
        if (recordedEnd(f.doc()) == recorded) {
          // Refused whole: nothing painted, and the history still whole.
          EXPECT_EQ(after, before) << "a stroke painted but not recorded";
          EXPECT_EQ(messages.shown().size(), 1u) << "a stroke refused without a word";
          ++refused;
          ASSERT_TRUE(f.undo()) << "the history was lost";
          ASSERT_TRUE(f.redo());
          EXPECT_EQ(picture(f.doc()), before);
        } else {
          // Recorded, whole or up to where the recording held it: one undo
          // takes back exactly what was painted.
          if (!messages.shown().empty()) ++refused;
          ASSERT_TRUE(f.undo()) << "the stroke cannot be taken back";
          EXPECT_EQ(picture(f.doc()), before);
          ASSERT_TRUE(f.redo());
          EXPECT_EQ(picture(f.doc()), after);
        }
        expectReplaysToThePicture(f, where);
        if (!hit) break;  // past the part's last allocation
        // Memory is back: the next stroke paints and records.
        ASSERT_TRUE(beginOn(f, family.engine, pts[0]));
        finishOn(f, family.engine, pts);
        EXPECT_GT(recordedEnd(f.doc()), recorded) << "the stroke after the shortage went unrecorded";
        if (::testing::Test::HasFailure()) break;  // one point is enough to tell
      }
      EXPECT_GT(refused, 0) << where << ": the shortage never stopped a stroke";
    }
  }
  setParallelWorkers(oldWorkers);
}

}  // namespace
}  // namespace pg::test
