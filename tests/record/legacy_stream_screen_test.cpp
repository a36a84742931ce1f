// The cost a version 1.1 stream may bring: records on the whole canvas and
// the pixels they touch, per stream and per recording.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "legacy_stream_fixture.h"
#include "record/legacy_event_packet.h"
#include "record/legacy_stream_screen.h"

namespace pg {
namespace legacy_stream_screen_test {

using test::LegacyStream;

TEST(LegacyStreamScreen, CountsTheRecordsOnTheWholeCanvasAndTheirPixels) {
  struct Case {
    const char* what;
    LegacyStream stream;
    SLegacyStreamCost cost;
  };
  const uint32_t rgb = 0x102030;
  std::vector<Case> cases;
  cases.push_back({"a canvas only", LegacyStream(640, 480), {1, 640 * 480}});
  cases.push_back({"strokes and fills cost nothing here",
                   std::move(LegacyStream(64, 48).stroke(0, 0, rgb, 512, {{1, 2, 1024}, {30, 20, 512}}).polygon(0, &rgb, {{0, 0}, {9, 0}, {0, 9}})),
                   {1, 64 * 48}});
  cases.push_back({"a resize, then a turn that swaps the sides",
                   std::move(LegacyStream(100, 10).canvas(514, 300, 20).record(516, {}).record(529, {})),
                   {4, 100 * 10 + 3 * 300 * 20}});
  cases.push_back({"a second canvas record", std::move(LegacyStream(800, 600).canvas(520, 1024, 300)), {2, 800 * 600 + 1024 * 300}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.stream.end();
    ASSERT_TRUE(c.stream.ok());
    const SLegacyStreamCost cost = legacyStreamCost(c.stream.bytes().data(), c.stream.bytes().size());
    EXPECT_EQ(cost.canvasRecords, c.cost.canvasRecords);
    EXPECT_EQ(cost.canvasPixels, c.cost.canvasPixels);
  }
}

TEST(LegacyStreamScreen, RefusesAStreamOrARecordingPastItsBoundsWithTheReason) {
  struct Case {
    const char* what;
    std::vector<SLegacyStreamCost> streams;
    size_t admitted;
    const char* reason;  // part of the reason of the first refusal
  };
  const uint64_t half = kMostRecordingCanvasPixels / 2 - 1;
  const std::vector<Case> cases = {
      {"within every bound", {{1, 640 * 480}, {kMostLegacyCanvasRecords, kMostLegacyCanvasPixels}}, 2, ""},
      {"canvas records of a stream", {{kMostLegacyCanvasRecords + 1, 100}}, 0, "whole canvas 65 times"},
      {"canvas pixels of a stream", {{2, kMostLegacyCanvasPixels + 1}}, 0, "canvas pixels (at most 120000000)"},
      {"streams of a recording", std::vector<SLegacyStreamCost>(kMostLegacyStreams + 1, {1, 100}), kMostLegacyStreams,
       "more than 16 version 1.1 streams"},
      {"canvas records of a recording", std::vector<SLegacyStreamCost>(5, {60, 100}), 4, "more than 256 times"},
      {"canvas pixels of a recording", std::vector<SLegacyStreamCost>(3, {2, half}), 2, "more than 140000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLegacyStreamScreen screen;
    size_t admitted = 0;
    std::string why;
    for (const SLegacyStreamCost& cost : c.streams) {
      why = screen.admit(cost);
      if (!why.empty()) break;
      ++admitted;
    }
    EXPECT_EQ(admitted, c.admitted);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // A stream refused by its own bounds leaves the recording's totals as
    // they were.
    if (!why.empty() && admitted == 0) {
      EXPECT_EQ(screen.admit(SLegacyStreamCost{1, 1}), "");
    }
  }
}

// A stream of the form a recorder writes but of a cost none does is refused
// where it is adopted, whichever way it came (a file, a document, a packet).
TEST(LegacyStreamScreen, AdoptRefusesAStreamPastTheBoundsOfOne) {
  for (const uint32_t more : {kMostLegacyCanvasRecords - 1, kMostLegacyCanvasRecords}) {
    LegacyStream s(16, 8);
    for (uint32_t i = 0; i < more; ++i) s.record(530, {});
    s.end();
    ASSERT_TRUE(s.ok());
    TEventPacket packet;
    SLegacyStreamInfo info;
    EXPECT_EQ(packet.adopt(s.bytes().data(), s.bytes().size(), info), more < kMostLegacyCanvasRecords) << more;
  }
}

}  // namespace legacy_stream_screen_test
}  // namespace pg
