// The stroke table: the begin types the catalogue knows are the table's,
// each with its drawing mode and smoothing switch; the recorder's choice of
// begin; the bodies' field lists take the sizes the catalogue gives.
#include "record/stroke_bodies.h"

#include <gtest/gtest.h>

#include <array>

#include "core/byte_cursor.h"
#include "record/packet_catalogue.h"

namespace pg {
namespace stroke_bodies_test {

template <class Body>
size_t fieldBytes() {
  std::array<uint8_t, 64> scratch{};
  Body body{};
  CByteCursor c = CByteCursor::writing(scratch.data(), scratch.size());
  Body::fields(c, body);
  return c.ok() ? c.position() : 0;
}

TEST(StrokeBodies, BeginTypesTheirModesAndTheCatalogue) {
  struct Case {
    uint8_t type;
    int drawMode;  // -1: no begin
    bool raw;
  };
  const Case cases[] = {{16, 0, false}, {20, 0, true},  {21, 1, false}, {22, 1, true}, {23, 2, false},
                        {24, 2, true},  {48, 4, false}, {49, 4, true},  {17, -1, false}, {25, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    const SStrokeBeginType* b = strokeBeginType(c.type);
    EXPECT_EQ(isStrokeBeginType(c.type), c.drawMode >= 0);
    if (c.drawMode < 0) {
      EXPECT_EQ(b, nullptr);
      continue;
    }
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->drawMode, c.drawMode);
    EXPECT_EQ(b->raw, c.raw);
    uint64_t length = 0;
    ASSERT_TRUE(packetBodyLength(c.type, 0, nullptr, 0, length));
    EXPECT_EQ(length, SStrokeBeginBody::kSize);
  }
  EXPECT_EQ(strokeBeginTypes().size(), 8u);
}

TEST(StrokeBodies, TheRecorderWritesTheBeginOfItsEngineAndInput) {
  EXPECT_EQ(recordedStrokeBeginType(1, false), kPktStrokeBeginSimple);
  EXPECT_EQ(recordedStrokeBeginType(1, true), kPktStrokeBeginSimpleRaw);
  EXPECT_EQ(recordedStrokeBeginType(2, false), kPktStrokeBeginPen);
  EXPECT_EQ(recordedStrokeBeginType(2, true), kPktStrokeBeginPenRaw);
}

TEST(StrokeBodies, FieldListsTakeTheCatalogueSizes) {
  EXPECT_EQ(fieldBytes<SStrokeBeginBody>(), SStrokeBeginBody::kSize);
  EXPECT_EQ(fieldBytes<SStrokePointBody>(), SStrokePointBody::kSize);
  EXPECT_EQ(SStrokePointBody::kSize, kStrokePointBytes);
  uint64_t length = 0;
  ASSERT_TRUE(packetBodyLength(kPktStrokeLast, 5, nullptr, 0, length));
  EXPECT_EQ(length, 5 * SStrokePointBody::kSize);
  // A point's bytes: x, y, pressure, little-endian f32.
  std::array<uint8_t, SStrokePointBody::kSize> bytes{};
  ASSERT_TRUE(writeRecord(bytes.data(), bytes.size(), SStrokePointBody{1.0f, -2.0f, 0.5f}, SStrokePointBody::fields));
  const std::array<uint8_t, 12> expected{0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F};
  EXPECT_EQ(bytes, expected);
}

}  // namespace stroke_bodies_test
}  // namespace pg
