/*
 * Exercises the stroke recorder against a real event store. Each test starts from a recording that
 * holds one committed full-state event, records strokes through CStrokeRecorder, and reads back
 * the packets written since a saved write position. A stroke's begin packet and its point chunks
 * must make one committed event, with points twelve bytes each in chunks of at most sixteen. The
 * begin type follows the document's stroke mode and the stroke's straight-input switch. The tests
 * also check what running out of segment memory, undo and replay mode leave in the store.
 */
#include "record/stroke_recorder.h"

#include <gtest/gtest.h>

#include "brush/stroke_settings.h"
#include "platform/message_service.h"
#include "record/state_packets.h"
#include "record/state_recorder.h"
#include "record_test_util.h"
#include "core/little_endian.h"

namespace pg::test {
namespace {

class StrokeRecorderTest : public ::testing::Test {
 protected:
  // Every test starts after one committed full-state event, so a stroke's packets follow an
  // already recorded state; the mask value 3 reappears in the begin body checked below.
  void SetUp() override {
    stroke.kind = skWatercolor;
    doc.values.currentMask = 3;
    ASSERT_TRUE(store.startRecording(&stroke, nullptr, 64, 64));
    ASSERT_TRUE(state.recordFullState());
    ASSERT_TRUE(store.commit());
  }

  // Records a stroke of n points (x = i, y = 2i, pressure i / 100) and
  // answers what it wrote.
  std::vector<SPacket> strokeOf(int n) {
    // Saved before the begin so packetsOf returns this stroke's packets only.
    const uint32_t from = store.writePosition();
    EXPECT_TRUE(strokes.recordStrokeBegin(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(strokes.isStrokeOpen());
    // The begin point is point 0, so n calls in all give pointCount n; n = 3 writes (0,0,0),
    // (1,2,0.01) and (2,4,0.02).
    for (int i = 1; i < n; ++i) EXPECT_TRUE(strokes.recordStrokePoint(float(i), float(2 * i), float(i) / 100));
    EXPECT_EQ(strokes.pointCount(), uint32_t(n));
    EXPECT_TRUE(strokes.recordStrokeEnd());
    EXPECT_FALSE(strokes.isStrokeOpen());
    return packetsOf(store, from);
  }

  RecordingMessageService messages;
  ScopedMessageService installMessages{messages};
  TStroke stroke;
  FakeDocSource doc;
  // Declaration order is construction order: the state recorder takes the store and the stroke
  // recorder takes both, so these three must stay in this order.
  CEventMngr store{nullptr};
  CStateRecorder state{store, doc};
  CStrokeRecorder strokes{store, state, doc};
};

TEST_F(StrokeRecorderTest, PointsTravelInChunksOfSixteen) {
  struct Case {
    int points;
    std::vector<int> chunks;  // headers after the begin packet
  };
  // Each full chunk but the last is type 17 with subcode 16, and the last chunk, even a full one,
  // is type 18 with its count: 40 points give 17/16, 17/16, 18/8, and 16 points give a single
  // 18/16.
  const Case cases[] = {
      {1, {hdr(18, 1)}},
      {16, {hdr(18, 16)}},
      {17, {hdr(17, 16), hdr(18, 1)}},
      {32, {hdr(17, 16), hdr(18, 16)}},
      {40, {hdr(17, 16), hdr(17, 16), hdr(18, 8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    const uint32_t committedBefore = store.committedCount();
    std::vector<SPacket> packets = strokeOf(c.points);
    // One event: an unchanged state set writes only the current layer first.
    ASSERT_EQ(packets.size(), c.chunks.size() + 2);
    EXPECT_EQ(hdr(packets[0].type, packets[0].subcode), hdr(0, 8));
    EXPECT_EQ(hdr(packets[1].type, packets[1].subcode), hdr(kPktStrokeBeginSimple, 0));
    // The body carries skWatercolor and the 3 that SetUp put into currentMask.
    EXPECT_EQ(packets[1].body, (Bytes{skWatercolor, 0, 3, 0}));
    packets.erase(packets.begin(), packets.begin() + 2);
    EXPECT_EQ(headersOf(packets), c.chunks);
    // However many chunks there are, the whole stroke is a single committed event.
    EXPECT_EQ(store.committedCount(), committedBefore + 1);
    // The points in order, begin point first.
    int i = 0;
    for (const SPacket& p : packets) {
      // Each point is 12 bytes (x, y, pressure as f32), and i runs on across chunks, so order is
      // checked across their boundaries.
      for (size_t k = 0; k < p.body.size(); k += 12, ++i) {
        EXPECT_EQ(readF32(&p.body[k]), float(i));
        EXPECT_EQ(readF32(&p.body[k + 4]), float(2 * i));
        EXPECT_EQ(readF32(&p.body[k + 8]), float(i) / 100);
      }
    }
    EXPECT_EQ(i, c.points);
  }
  expectCatalogueSizes(store);
}

TEST_F(StrokeRecorderTest, TheBeginTypeFollowsTheStrokeModeAndTheStraightInputSwitch) {
  struct Case {
    uint8_t mode;
    uint8_t straight;
    uint8_t type;
  };
  // Modes 0 and 1 share type 23; the straight switch turns 23 into 24 and 48 into 49.
  for (const Case& c : {Case{0, 0, 23}, Case{1, 0, 23}, Case{1, 1, 24}, Case{2, 0, 48}, Case{2, 1, 49}}) {
    doc.values.strokeMode = c.mode;
    stroke.straightInput = c.straight;
    const std::vector<SPacket> packets = strokeOf(2);
    ASSERT_GE(packets.size(), 2u);
    // The begin is found from the end, just before the single last chunk of a two-point stroke,
    // since a changed stroke mode may put extra state packets ahead of it.
    EXPECT_EQ(packets[packets.size() - 2].type, c.type) << int(c.mode) << "," << int(c.straight);
  }
  expectCatalogueSizes(store);
}

// Every point taken has its room in the recording first: the point whose
// room cannot be had is refused, the stroke stays open with the points
// before it, and its end records exactly those without needing memory.
TEST_F(StrokeRecorderTest, APointWithoutRoomIsRefusedAndTheEndRecordsThePointsBefore) {
  // The asserts below require this store's segments to be small enough that a stroke of fewer than
  // 40 points fills the first one.
  CEventMngr small{nullptr, 512, 512};
  CStateRecorder smallState{small, doc};
  CStrokeRecorder smallStrokes{small, smallState, doc};
  ASSERT_TRUE(small.startRecording(&stroke, nullptr, 16, 16));
  ASSERT_TRUE(smallState.recordFullState());
  ASSERT_TRUE(small.commit());
  const uint32_t from = small.committedEnd();
  const uint32_t events = small.committedCount();
  // Only segment index 0 may be allocated; every later allocation fails, which is what refuses a
  // point.
  small.setSegmentAllocHook([](size_t index) { return index == 0; });

  ASSERT_TRUE(smallStrokes.recordStrokeBegin(0, 0, 0));
  int taken = 1;
  while (taken < 40 && smallStrokes.recordStrokePoint(float(taken), float(2 * taken), float(taken) / 100)) ++taken;
  ASSERT_LT(taken, 40) << "the segment never ran out";
  // More than 16 taken means at least one full chunk went out before the refusal, so the end must
  // join the written chunks with the rest.
  ASSERT_GT(taken, kStrokeChunkPoints) << "no full chunk before the refusal";
  EXPECT_TRUE(smallStrokes.isStrokeOpen());
  EXPECT_EQ(smallStrokes.pointCount(), uint32_t(taken));
  EXPECT_FALSE(smallStrokes.recordStrokePoint(99, 99, 1)) << "a later point found room the first did not";
  ASSERT_TRUE(smallStrokes.recordStrokeEnd());
  EXPECT_FALSE(smallStrokes.isStrokeOpen());
  EXPECT_EQ(small.committedCount(), events + 1);
  // After the end nothing is left uncommitted.
  EXPECT_EQ(small.committedEnd(), small.writePosition());
  // The event holds the points taken, in order, and no other.
  int i = 0;
  for (const SPacket& p : packetsOf(small, from)) {
    if (p.type != kPktStrokePoints && p.type != kPktStrokeLast) continue;
    // The bound k + 12 <= size reads whole points only.
    for (size_t k = 0; k + 12 <= p.body.size(); k += 12, ++i) {
      EXPECT_EQ(readF32(&p.body[k]), float(i));
      EXPECT_EQ(readF32(&p.body[k + 4]), float(2 * i));
    }
  }
  EXPECT_EQ(i, taken);

  // A begin whose first point finds no room leaves nothing open behind it.
  bool begun = true;
  // Strokes are begun and ended until a begin fails for lack of room; guard caps the tries at 40.
  for (int guard = 0; guard < 40 && begun; ++guard) {
    begun = smallStrokes.recordStrokeBegin(0, 0, 1);
    if (begun) {
      ASSERT_TRUE(smallStrokes.recordStrokeEnd());
    }
  }
  EXPECT_FALSE(begun);
  EXPECT_FALSE(small.isStrokeOpen());
  EXPECT_EQ(small.writePosition(), small.committedEnd());
  // The failed begin's writes are gone, the write position being back at the committed end, and
  // the layer mask state is not counted as cached.
  EXPECT_FALSE(small.isCached(kStateLayerMask));

  // With memory back the next stroke records whole.
  small.setSegmentAllocHook({});
  const uint32_t before = small.committedEnd();
  ASSERT_TRUE(smallStrokes.recordStrokeBegin(0, 0, 1));
  for (int k = 1; k < 40; ++k) ASSERT_TRUE(smallStrokes.recordStrokePoint(float(k), 0, 1));
  ASSERT_TRUE(smallStrokes.recordStrokeEnd());
  EXPECT_GT(small.committedEnd(), before);
  EXPECT_EQ(small.committedEnd(), small.writePosition());
  expectCatalogueSizes(small);
}

TEST_F(StrokeRecorderTest, UndoRemovesTheStrokeWhole) {
  const uint32_t before = store.committedEnd();
  strokeOf(40);
  // Undo takes back all three chunks of the 40-point stroke in one step.
  ASSERT_TRUE(store.undoEvent());
  EXPECT_EQ(store.writePosition(), before);
}

TEST_F(StrokeRecorderTest, NothingIsWrittenWhileNotRecording) {
  // In replay mode every call still succeeds but writes nothing, and the end still closes the
  // stroke.
  store.setMode(EventMode::Replaying);
  const uint32_t end = store.writePosition();
  EXPECT_TRUE(strokes.recordStrokeBegin(1, 2, 3));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(strokes.recordStrokePoint(1, 2, 3));
  EXPECT_TRUE(strokes.recordStrokeEnd());
  EXPECT_EQ(store.writePosition(), end);
  EXPECT_FALSE(strokes.isStrokeOpen());
}

}  // namespace
}  // namespace pg::test
