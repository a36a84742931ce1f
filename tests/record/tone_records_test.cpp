/*
 * Checks how tone settings map onto the fixed-size tone record: the flags and field places of a
 * plain CPat8 pattern, a generated CPat8Tone whose attributes must survive a trip through the
 * record, and writing attributes back, which changes only the flag bit they hold.
 */
#include "record/tone_records.h"

#include <gtest/gtest.h>

#include <bit>

#include "brush/screen_tone.h"
#include "brush/tone_patterns.h"
#include "record/packet_catalogue.h"
#include "core/little_endian.h"

namespace pg {
namespace {

TEST(ToneRecords, PlainPatternFlagsFollowItsSwitch) {
  struct Case {
    uint8_t invert;
    uint32_t flags;
  };
  // Flags are 256 without inversion; the invert switch adds 2, giving 258.
  for (const Case& c : {Case{0, 256}, Case{1, 258}}) {
    CPat8 pattern(8, 0, 4);
    pattern.Invert = c.invert;
    SToneRecord record;
    // Filling with 0xEE first shows the flags are written outright, not merged into earlier bytes.
    record.fill(0xEE);
    patternToRecord(record, pattern);
    EXPECT_EQ(readToneRecord(record).flags, c.flags);
  }
}

TEST(ToneRecords, PlainPatternFieldsLieWhereTheRecordSays) {
  CPat8 pattern(8, 0, 4);
  pattern.Scale = 150;
  pattern.OffsetX = -3;
  pattern.OffsetY = 70000;
  SToneRecord record;
  patternToRecord(record, pattern);
  SToneRecord expected{};
  // Flags 256 lie at bytes 8-11, Scale 150 at 12, OffsetX -3 as FD FF FF FF, OffsetY 70000 =
  // 0x11170 as 70 11 01 00, then the constructor's 8 and 4; every byte after these must be zero.
  const uint8_t head[] = {8, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 150, 0, 0, 0,
                          0xFD, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0, 8, 0, 0, 0, 4, 0, 0, 0};
  std::copy(std::begin(head), std::end(head), expected.begin());
  EXPECT_EQ(record, expected);
}

TEST(ToneRecords, GeneratedToneRoundTripsItsAttributes) {
  CPat8Tone tone;
  SToneAttr attr;
  attr.Shape = 3;
  attr.Resolution = 350.0f;
  attr.Ruling = 60.5f;
  attr.Density = 40;
  attr.Angle = 45;
  attr.Smoothing = 2;
  for (uint32_t flag : {0u, 1u}) {
    attr.Flag = flag;
    ASSERT_TRUE(tone.build(&attr, nullptr, nullptr, true));
    SToneRecord record;
    toneToRecord(record, tone);
    const SToneRecordFields fields = readToneRecord(record);
    EXPECT_EQ(fields.form, kToneFormGenerated);
    const uint32_t flags = fields.flags;
    EXPECT_EQ(flags & kToneFlagPlain, 0u);
    EXPECT_EQ(flags & kToneFlagAttribute, flag);
    EXPECT_EQ(readLE32(record.data() + 44), std::bit_cast<uint32_t>(350.0f));  // the resolution's place

    SToneAttr back;
    // Preset to 7 so the check below shows that recordToAttributes overwrites Flag.
    back.Flag = 7;
    recordToAttributes(record, back);
    EXPECT_EQ(back.Shape, attr.Shape);
    EXPECT_EQ(back.Resolution, attr.Resolution);
    EXPECT_EQ(back.Ruling, attr.Ruling);
    EXPECT_EQ(back.Density, attr.Density);
    EXPECT_EQ(back.Angle, attr.Angle);
    EXPECT_EQ(back.Smoothing, attr.Smoothing);
    EXPECT_EQ(back.Flag, flag);
  }
}

TEST(ToneRecords, AttributesToRecordClearsTheFlagBitItDoesNotHold) {
  SToneRecord record{};
  SToneRecordFields fields;
  fields.flags = kToneFlagAttribute | kToneFlagInvert;
  writeToneRecord(record, fields);
  SToneAttr attr;
  attr.Flag = 0;
  attributesToRecord(attr, record);
  // The attribute bit is cleared because Flag is 0, while the invert bit it does not hold stays.
  EXPECT_EQ(readToneRecord(record).flags, kToneFlagInvert);
}

}  // namespace
}  // namespace pg
