// The version 1.1 event stream: which streams pass the check and what it
// hands out, the readers over a stroke and a polygon, the writer's refusals,
// and writing a stream back to a file.
#include "record/legacy_event_packet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brush/stroke_settings.h"
#include "legacy_stream_fixture.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

using Bytes = std::vector<uint8_t>;
using test::LegacyStream;

// Each value becomes two bytes, low first, so le16({512}) is {0x00, 0x02}.
Bytes le16(std::initializer_list<uint16_t> values) {
  Bytes b;
  for (uint16_t v : values) LegacyStream::u16(b, v);
  return b;
}

// Joins parts in order, mixing 16-bit words with lone bytes such as Bytes{1} that le16 cannot
// make.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A stroke record of code 2 with n points after the first (2 + 25 + 6n bytes).
Bytes strokeRecord(uint16_t n) {
  // Code word, then zeros up to offset 25 where the u16 count sits, then 6 zero bytes per point;
  // strokeRecord(3) is 45 bytes.
  Bytes b = le16({2});
  b.resize(2 + 23, 0);
  LegacyStream::u16(b, n);
  b.resize(b.size() + 6u * n, 0);
  return b;
}

// Only the form is checked: a stream that is not what it says is refused
// with where and why; a well-formed one passes whatever playing it costs.
TEST(LegacyEventPacket, TheCheckOfAWholeStream) {
  // The 0xFFFF end code word every passing stream here closes with.
  const Bytes end = le16({0xFFFF});
  const Bytes stroke3 = strokeRecord(3);
  using R = LegacyRefusal;
  struct Case {
    const char* what;
    Bytes stream;
    SLegacyRefusal why;  // kind None: the stream passes
    // width, height and events are only checked for passing streams; a refused case leaves them 0.
    int32_t width, height, events;
  };
  // A refusal is {kind, at, code}: at is the byte offset of the failing record, 6 for any record
  // after the 6-byte canvas record; "no end code" reports 8, the stream's length. The short
  // polygon counts 3 points but holds 2: after its code it needs 1 + 2 + 12 = 15 bytes and has 13.
  const std::vector<Case> cases = {
      {"canvas and end", cat({le16({512, 640, 480}), end}), {}, 640, 480, 2},
      {"two canvas sizes give the larger of each", cat({le16({512, 800, 600, 520, 1024, 300}), end}), {}, 1024, 600, 3},
      {"the largest canvas turned a quarter", cat({le16({512, 10000, 10000, 516}), end}), {}, 10000, 10000, 3},
      {"a large canvas turned three times", cat({le16({512, 6000, 6000, 516, 517, 516}), end}), {}, 6000, 6000, 5},
      {"the first record must be 512 or 520", cat({le16({515, 640, 480}), end}), {R::NotCanvasFirst, 0, 515}, 0, 0, 0},
      {"no end code", le16({512, 640, 480, 258}), {R::NoEndCode, 8, 0}, 0, 0, 0},
      {"an invalid code", cat({le16({512, 640, 480, 262}), end}), {R::UnknownCode, 6, 262}, 0, 0, 0},
      {"a stroke of three points", cat({le16({512, 64, 48}), stroke3, end}), {}, 64, 48, 2},
      {"a stroke a byte short", cat({le16({512, 64, 48}), Bytes(stroke3.begin(), stroke3.end() - 1)}), {R::CutShort, 6, 2}, 0, 0, 0},
      {"a stroke whose count runs past the end", cat({le16({512, 64, 48}), Bytes(stroke3.begin(), stroke3.end() - 6), end}),
       {R::CutShort, 6, 2}, 0, 0, 0},
      {"a stroke without points", cat({le16({512, 64, 48}), strokeRecord(0), end}), {}, 64, 48, 2},
      {"uncounted records continue the event", cat({le16({512, 64, 48, 273}), Bytes{1}, le16({274, 0, 518}), end}), {}, 64, 48, 2},
      {"a polygon of two points", cat({le16({512, 64, 48, 297}), Bytes{0}, le16({2, 1, 2, 3, 4}), end}), {}, 64, 48, 3},
      {"a polygon whose count is too large", cat({le16({512, 64, 48, 297}), Bytes{0}, le16({3, 1, 2, 3, 4}), end}),
       {R::CutShort, 6, 297}, 0, 0, 0},
      {"a canvas size cut short", Bytes{0x00, 0x02, 0x80}, {R::CutShort, 0, 512}, 0, 0, 0},
      {"empty", Bytes{}, {R::NoEndCode, 0, 0}, 0, 0, 0},
      {"a lone byte", Bytes{0xFF}, {R::NoEndCode, 0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEventPacket packet;
    SLegacyStreamInfo info;
    // A case passes exactly when its refusal kind is None.
    const bool ok = c.why.kind == R::None;
    ASSERT_EQ(packet.adopt(c.stream.data(), c.stream.size(), info), ok);
    EXPECT_EQ(packet.refusal().kind, c.why.kind);
    // A refused stream leaves the packet empty but still gives a non-empty reason text.
    if (!ok) {
      EXPECT_EQ(packet.refusal().at, c.why.at);
      EXPECT_EQ(packet.refusal().code, c.why.code);
      EXPECT_FALSE(legacyRefusalText(packet.refusal()).empty());
      EXPECT_EQ(packet.size(), 0u);
      continue;
    }
    EXPECT_EQ(info.canvasWidth, c.width);
    EXPECT_EQ(info.canvasHeight, c.height);
    EXPECT_EQ(info.eventCount, c.events);
    // A passing stream is kept byte for byte, with reading from the first byte.
    EXPECT_EQ(packet.bytes(), c.stream);
    EXPECT_EQ(packet.readPosition(), 0u);
  }
}

// A failed adopt changes neither the bytes nor the read position, which stays 2 after the first
// code was read.
TEST(LegacyEventPacket, AFailedCheckKeepsTheStreamItHad) {
  TEventPacket packet;
  SLegacyStreamInfo info;
  const Bytes good = cat({le16({512, 30, 20}), le16({0xFFFF})});
  ASSERT_TRUE(packet.adopt(good.data(), good.size(), info));
  uint16_t code = 0;
  ASSERT_TRUE(packet.readCode(code));
  const Bytes bad = le16({515, 30, 20, 0xFFFF});
  EXPECT_FALSE(packet.adopt(bad.data(), bad.size(), info));
  EXPECT_EQ(packet.bytes(), good);
  EXPECT_EQ(packet.readPosition(), 2u);
}

TEST(LegacyEventPacket, AStrokeIsReadHeaderFirstThenPointByPoint) {
  LegacyStream s(100, 80);
  // Pressures are scaled by 1024, so 512 reads as 0.5 and 1024 as 1.0; a width of 5 * 256 reads as
  // 5.0.
  s.stroke(3, 2, 0x102030, 5 * 256, {{10, 20, 512}, {11, 22, 1024}, {-4, 30, 0}}).end();
  ASSERT_TRUE(s.ok());
  TEventPacket packet;
  SLegacyStreamInfo info;
  ASSERT_TRUE(packet.adopt(s.bytes().data(), s.bytes().size(), info));
  // Canvas, stroke and end code.
  EXPECT_EQ(packet.recordCount(), 3);
  uint16_t code = 0;
  ASSERT_TRUE(packet.readCode(code));
  ASSERT_EQ(code, 512);
  // Skips the canvas record's width and height words.
  ASSERT_TRUE(packet.skipBytes(4));
  ASSERT_TRUE(packet.readCode(code));
  ASSERT_EQ(code, 3);
  TStroke stroke;
  SLegacyPoint p;
  // Takes the header and the first point together, leaving 2 of the 3 points.
  ASSERT_TRUE(packet.readStrokeBegin(stroke, p));
  EXPECT_EQ(stroke.layerIndex, 2);
  EXPECT_EQ(stroke.color & 0xFFFFFFu, 0x102030u);
  EXPECT_FLOAT_EQ(stroke.WIDTH, 5.0f);
  EXPECT_EQ(stroke.ifSIZE, 1);
  EXPECT_EQ(stroke.ifTRANSPARENCY, 0);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  EXPECT_FLOAT_EQ(p.pressure, 0.5f);
  EXPECT_TRUE(packet.insideStroke());
  EXPECT_EQ(packet.pointsLeft(), 2);
  bool last = true;
  // last turns true on the final point, which also ends insideStroke.
  ASSERT_TRUE(packet.readPoint(p, last));
  EXPECT_FALSE(last);
  EXPECT_FLOAT_EQ(p.pressure, 1.0f);
  ASSERT_TRUE(packet.readPoint(p, last));
  EXPECT_TRUE(last);
  EXPECT_EQ(p.x, -4);
  EXPECT_FALSE(packet.insideStroke());
  // No point outside a stroke.
  EXPECT_FALSE(packet.readPoint(p, last));
  ASSERT_TRUE(packet.readCode(code));
  EXPECT_EQ(code, kLegacyEndCode);
  // Reading the end code leaves the packet at its end.
  EXPECT_TRUE(packet.atEnd());
}

TEST(LegacyEventPacket, ReadersStopAtTheEndOfTheStream) {
  LegacyStream s;
  const uint32_t red = 0xFF0000;
  s.polygon(1, &red, {{1, 2}, {30, 4}, {5, 40}}).end();
  TEventPacket packet;
  SLegacyStreamInfo info;
  ASSERT_TRUE(packet.adopt(s.bytes().data(), s.bytes().size(), info));
  // Stepping back fails at position 0 and leaves the position there.
  EXPECT_FALSE(packet.unreadCode()) << "nothing before the start";
  EXPECT_EQ(packet.readPosition(), 0u);
  // Skips the 6-byte canvas record and the 2-byte polygon code.
  ASSERT_TRUE(packet.skipBytes(6 + 2));  // the canvas size, the polygon's code
  std::array<uint8_t, 4> head{};
  // These are the layer byte and the three colour bytes the fixture wrote for an RGB polygon.
  ASSERT_TRUE(packet.readFourBytesSwapped(head));
  EXPECT_EQ(head, (std::array<uint8_t, 4>{1, 0xFF, 0, 0}));
  std::vector<SLegacyPoint> points;
  // Reads the u16 count, then that many coordinate pairs.
  ASSERT_TRUE(packet.readPointList(points));
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].x, 30);
  EXPECT_EQ(points[2].y, 40);
  // The end code read and stepped back over: the position marks where the
  // records end; once it is dropped, nothing reads past the stream's end.
  uint16_t end = 0;
  ASSERT_TRUE(packet.readCode(end));
  EXPECT_EQ(end, kLegacyEndCode);
  ASSERT_TRUE(packet.unreadCode());
  // The 2 bytes left are the end code itself.
  EXPECT_EQ(packet.remaining(), 2u);
  packet.dropLastCode();
  EXPECT_TRUE(packet.atEnd());
  uint16_t code = 0;
  // Every reader, not only readCode, fails once nothing is left.
  EXPECT_FALSE(packet.readCode(code));
  EXPECT_FALSE(packet.skipBytes(1));
  TStroke stroke;
  SLegacyPoint p;
  EXPECT_FALSE(packet.readStrokeBegin(stroke, p));
  EXPECT_FALSE(packet.readPointList(points));
}

TEST(LegacyEventPacket, TheWriterTakesOnlyWholeRecordsOfKnownCodes) {
  TEventPacket packet;
  const Bytes size = le16({640, 480});
  // A canvas record takes exactly its width and height words.
  EXPECT_TRUE(packet.appendRecord(512, size.data(), size.size()));
  const Bytes one{1};
  EXPECT_FALSE(packet.appendRecord(262, one.data(), 1));    // no such code
  EXPECT_FALSE(packet.appendRecord(256, nullptr, 0));       // its byte missing
  EXPECT_FALSE(packet.appendRecord(258, one.data(), 1));    // a byte too many
  const Bytes polygon = cat({Bytes{0}, le16({2, 1, 1, 2, 2})});
  // The polygon is 1 layer byte, a u16 count of 2 and two 4-byte points, 11 bytes; one short is
  // refused.
  EXPECT_FALSE(packet.appendRecord(297, polygon.data(), polygon.size() - 1));
  EXPECT_TRUE(packet.appendRecord(297, polygon.data(), polygon.size()));
  // Canvas, polygon and end code make 3 records.
  packet.appendEnd();
  EXPECT_EQ(packet.recordCount(), 3);
  SLegacyStreamInfo info;
  TEventPacket again;
  // The writer's output passes the same check adopt applies to any stream.
  EXPECT_TRUE(again.adopt(packet.bytes().data(), packet.bytes().size(), info));
  EXPECT_EQ(info.eventCount, 3);
}

// A file that cannot be opened gives an empty vector.
Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(LegacyEventPacket, SavedStreamsLoadAgainAndBrokenOnesKeepTheOldFile) {
  pg::testing::TempFolder dir;
  const std::string path = dir.file("work.lge");
  LegacyStream s(320, 200);
  // The later canvas size of 400 x 240 is larger on both sides than 320 x 200, so it is the size
  // reported.
  s.stroke(0, 0, 0x000000, 512, {{1, 1, 1024}, {5, 9, 800}}).record(258, {}).canvas(514, 400, 240).end();
  TEventPacket packet;
  SLegacyStreamInfo info;
  ASSERT_TRUE(packet.adopt(s.bytes().data(), s.bytes().size(), info));
  // The file holds exactly the stream's bytes.
  ASSERT_TRUE(packet.saveToFile(path));
  EXPECT_EQ(fileBytes(path), s.bytes());
  TEventPacket loaded;
  ASSERT_TRUE(loaded.loadFromFile(path, info));
  EXPECT_EQ(loaded.bytes(), s.bytes());
  EXPECT_EQ(info.canvasWidth, 400);
  EXPECT_EQ(info.canvasHeight, 240);
  EXPECT_EQ(info.eventCount, 4);

  // Without its end code the stream is not written, and the file stays.
  loaded.dropLastCode();
  // Without the end code the save fails and leaves the file as it was.
  EXPECT_FALSE(loaded.saveToFile(path));
  EXPECT_EQ(fileBytes(path), s.bytes());
  // Bytes after the end code are not written.
  loaded.appendEnd();
  ASSERT_TRUE(loaded.appendRecord(258, nullptr, 0));
  ASSERT_TRUE(loaded.saveToFile(path));
  EXPECT_EQ(fileBytes(path), s.bytes());
  // A file that is missing or broken loads nothing.
  EXPECT_FALSE(loaded.loadFromFile(dir.file("none.lge"), info));
  // Cutting the last byte breaks the end code, so the load fails.
  std::filesystem::resize_file(path, s.bytes().size() - 1);
  EXPECT_FALSE(loaded.loadFromFile(path, info));
  // The failed load keeps the packet's own stream: the original length plus the 2-byte record
  // appended after its end code.
  EXPECT_EQ(loaded.size(), s.bytes().size() + 2);
}

}  // namespace
}  // namespace pg
