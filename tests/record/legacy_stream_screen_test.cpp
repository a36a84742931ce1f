// The cost a version 1.1 stream may bring: records on the whole canvas and
// the pixels they touch, strokes by the pixels they can touch, per stream
// and per recording.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "legacy_stream_fixture.h"
#include "record/legacy_event_packet.h"
#include "record/legacy_stream_screen.h"
#include "record/stroke_cost.h"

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
  cases.push_back({"a stroke and a fill are no canvas records",
                   std::move(LegacyStream(64, 48).stroke(0, 0, rgb, 512, {{1, 2, 1024}, {30, 20, 512}}).polygon(0, &rgb, {{0, 0}, {9, 0}, {0, 9}})),
                   {1, 64 * 48, 30 * 8 * 16 + 37 * 26 + 4 * 64 * 48}});
  cases.push_back({"a resize, then a turn that swaps the sides",
                   std::move(LegacyStream(100, 10).canvas(514, 300, 20).record(516, {}).record(529, {})),
                   {4, 100 * 10 + 3 * 300 * 20}});
  cases.push_back({"a second canvas record", std::move(LegacyStream(800, 600).canvas(520, 1024, 300)), {2, 800 * 600 + 1024 * 300}});
  // A stroke costs its steps times the width its dabs reach (the width and
  // 2 pixels each side) times its kind's weight, and the pixels of its
  // rectangle on the canvas at its end.
  cases.push_back({"a thin pen line", std::move(LegacyStream(64, 48).line(0, 0, rgb, 256, {0, 0, 10, 0})),
                   {1, 64 * 48, 11 * 6 * 16 + 16 * 6}});
  cases.push_back({"a blur stroke that turns, its rectangle held to the canvas",
                   std::move(LegacyStream(64, 48).stroke(2, 0, rgb, 8 * 256, {{0, 0, 1024}, {30, 0, 1024}, {30, 40, 1024}})),
                   {1, 64 * 48, (31 + 41) * 20 * 36 + 50 * 48}});
  cases.push_back({"the widest soft blur line from corner to corner of all coordinates, its rectangle held to the canvas",
                   std::move(LegacyStream(100, 50).line(4, 0, rgb, 0xFFFF, {-32768, -32768, 32767, 32767})),
                   {1, 100 * 50, uint64_t{65536} * 404 * 14 + 100 * 50 * 3}});
  // A record on a whole layer costs its weight times the canvas; a
  // rectangle fill the part of its rectangle on the canvas.
  cases.push_back({"a layer turned in place and a rectangle fill partly off the canvas",
                   std::move(LegacyStream(64, 48).record(288, {0}).record(295, {0, 0xF6, 0xFF, 5, 0, 30, 0, 100, 0})),
                   {1, 64 * 48, 2 * 64 * 48 + 20 * 43}});
  cases.push_back({"a rectangle fill of negative size", std::move(LegacyStream(64, 48).record(295, {0, 9, 0, 9, 0, 0xFB, 0xFF, 4, 0})),
                   {1, 64 * 48, 0}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.stream.end();
    ASSERT_TRUE(c.stream.ok());
    const SLegacyStreamCost cost = legacyStreamCost(c.stream.bytes().data(), c.stream.bytes().size());
    EXPECT_EQ(cost.canvasRecords, c.cost.canvasRecords);
    EXPECT_EQ(cost.canvasPixels, c.cost.canvasPixels);
    EXPECT_EQ(cost.paintPixels, c.cost.paintPixels);
    EXPECT_EQ(cost.bytes, c.stream.bytes().size());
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
      {"pixels of painting of a stream", {{1, 100, kMostLegacyPaintPixels + 1, 0}}, 0, "pixels of painting (at most 268435456)"},
      {"pixels of painting the bytes of a stream allow", {{1, 100, kMostLegacyPaintPixels + kStrokePixelsPerByte, 1}}, 1, ""},
      {"pixels of painting of a recording", std::vector<SLegacyStreamCost>(2, {1, 100, kMostLegacyPaintPixels, 0}), 1,
       "more than 335544320 pixels of painting"},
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

// Strokes of a few bytes whose dabs or rectangles cover far more pixels
// than a hand puts into so few points, and records on whole layers over and
// over, are refused where the stream is adopted; what a painter does passes.
TEST(LegacyStreamScreen, AdoptRefusesPaintingOfACostOutOfProportionToItsBytes) {
  struct Case {
    const char* what;
    LegacyStream stream;
    bool passes;
  };
  const uint32_t rgb = 0x405060;
  const auto lines = [&](int count) {
    LegacyStream s(10000, 10000);
    for (int i = 0; i < count; ++i) s.line(0, 0, rgb, 256, {0, 0, 9999, 9999});
    return s;
  };
  const auto zigzag = [](int16_t from, int16_t to, size_t points) {
    std::vector<std::array<int16_t, 3>> path;
    for (size_t i = 0; i < points; ++i) path.push_back({i % 2 == 0 ? from : to, int16_t(i * 61 % 10000), 1024});
    return path;
  };
  std::vector<std::array<int16_t, 3>> hand;
  for (int16_t i = 0; i < 1000; ++i) hand.push_back({int16_t(100 + 3 * i), int16_t(1500 + i % 40), 800});
  std::vector<Case> cases;
  cases.push_back({"two lines across the largest canvas", lines(2), true});
  cases.push_back({"three lines across it in 95 bytes", lines(3), false});
  cases.push_back({"a long stroke drawn by hand with a wide brush",
                   std::move(LegacyStream(4000, 3000).stroke(1, 0, rgb, 30 * 256, hand)), true});
  cases.push_back({"the widest pen zigzagging across the canvas",
                   std::move(LegacyStream(10000, 10000).stroke(0, 0, rgb, 200 * 256, zigzag(0, 9999, 150))), false});
  const auto flips = [](int count) {
    LegacyStream s(4000, 4000);
    for (int i = 0; i < count; ++i) s.record(288, {0});
    return s;
  };
  cases.push_back({"a layer flipped 8 times", flips(8), true});
  cases.push_back({"a layer flipped 300 times in 900 bytes", flips(300), false});
  cases.push_back({"a thin pen zigzagging far off the canvas",
                   std::move(LegacyStream(2000, 2000).stroke(0, 0, rgb, 256, zigzag(-32768, 32767, 150))), false});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.stream.end();
    ASSERT_TRUE(c.stream.ok());
    TEventPacket packet;
    SLegacyStreamInfo info;
    EXPECT_EQ(packet.adopt(c.stream.bytes().data(), c.stream.bytes().size(), info), c.passes);
    const SLegacyStreamCost cost = legacyStreamCost(c.stream.bytes().data(), c.stream.bytes().size());
    EXPECT_EQ(legacyStreamRefusal(cost).find("pixels of painting") != std::string::npos, !c.passes);
  }
}

}  // namespace legacy_stream_screen_test
}  // namespace pg
