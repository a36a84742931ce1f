// A pen-down that runs short of memory at each of its allocations, one at a
// time: either the stroke begins, and is then painted and recorded whole, or
// it is refused whole (the layer and the recording as they were, no stroke
// open, the out-of-memory message shown once). The next stroke, with memory
// enough, paints and records, and the recording replays to the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// Strokes painted and recorded until the recording's last segment has less
// room than a pen-down writes: the next pen-down must take a new segment.
void fillRecordingToSegmentEnd(CommandFixture& f, bool engine) {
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
  // A stroke of k points writes 12 bytes a point past its first two, and a
  // chunk head of 2 bytes for every 16 points past the first 16.
  const auto strokeBytes = [&](int64_t k) { return twoPoints + 12 * (k - 2) + 2 * ((k + 15) / 16 - 1); };
  for (int guard = 0; guard < 8; ++guard) {
    const int64_t left = room();
    if (left >= 0 && left <= penDown) return;
    int64_t points = 2;
    for (int64_t k = 2; strokeBytes(k) <= left; ++k) {
      const int64_t after = left - strokeBytes(k);
      if (after >= 0 && after <= penDown) {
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

struct SFamily {
  const char* name;
  bool engine;
};

TEST(StrokeStartShortage, PenDownRefusedWholeOrRecordedWhole) {
  // One thread: each allocation's number is then the same from run to run.
  const int oldWorkers = setParallelWorkers(1);
  constexpr int64_t kFirstEach = 48;  // the pen-down's first allocations, one by one
  const std::vector<SStrokePoint> pts = ReplayFixture::line(40, 6, 8, 30, 6);
  for (const SFamily family : {SFamily{"dab walker", false}, SFamily{"pen engine", true}}) {
    CommandFixture f;
    if (family.engine) f.usePenEngine();
    int64_t refused = 0;
    for (int64_t n = 0; n < kFirstEach; ++n) {
      SCOPED_TRACE(std::string(family.name) + ", failing allocation " + std::to_string(n));
      fillRecordingToSegmentEnd(f, family.engine);
      if (::testing::Test::HasFatalFailure()) break;
      const std::string before = picture(f.doc());
      const uint64_t recorded = recordedEnd(f.doc());
      RecordingMessageService messages;
      bool begun = false, hit = false;
      {
        ScopedMessageService shown(messages);
        CAllocFailure shortage(n);
        begun = beginOn(f, family.engine, pts[0]);
        hit = shortage.hit();
      }
      if (!hit && begun) {
        finishOn(f, family.engine, pts);
        break;  // past the pen-down's last allocation
      }
      if (begun) {
        // It began with what it had: the whole stroke is painted and recorded.
        finishOn(f, family.engine, pts);
        EXPECT_NE(picture(f.doc()), before);
        EXPECT_GT(recordedEnd(f.doc()), recorded) << "a stroke painted but not recorded";
        ASSERT_TRUE(f.undo()) << "the stroke cannot be taken back";
        ASSERT_TRUE(f.redo());
        continue;
      }
      ++refused;
      EXPECT_FALSE(f.doc().strokeState().isOpen());
      EXPECT_EQ(picture(f.doc()), before);
      EXPECT_EQ(recordedEnd(f.doc()), recorded);
      ASSERT_EQ(messages.shown().size(), 1u);
      EXPECT_EQ(messages.shown()[0].text, resString(kResNoMemory));
      // Memory is back: the next stroke paints and records.
      ASSERT_TRUE(beginOn(f, family.engine, pts[0]));
      finishOn(f, family.engine, pts);
      EXPECT_NE(picture(f.doc()), before);
      EXPECT_GT(recordedEnd(f.doc()), recorded) << "the stroke after the shortage went unrecorded";
      if (::testing::Test::HasFailure()) break;  // one point is enough to tell
    }
    EXPECT_GT(refused, 0) << family.name << ": no allocation refused the pen-down";
    f.expectReplaySame(family.name);
  }
  setParallelWorkers(oldWorkers);
}

}  // namespace
}  // namespace pg::test
