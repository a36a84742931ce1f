/*
 * Checks the byte layout of each state record encoder against hand-built little-endian byte lists,
 * and that decoding gives back what was encoded. It also checks that packed data is padded to an
 * even length and still expands back, and how packet strings are terminated, padded and cut. A
 * second part checks each fixed state item against the packet catalogue: its field list must take
 * exactly the size the catalogue gives its subcode. Where the size rule reads a length field, that
 * field must sit at offset 0 and make up the whole item.
 */
#include "record/state_packets.h"

#include <gtest/gtest.h>

#include <vector>

#include "brush/gradient.h"
#include "brush/tone_patterns.h"
#include "core/block_compress.h"
#include "record/packet_catalogue.h"
#include "record/state_items.h"
#include "record/tone_records.h"
#include "core/little_endian.h"

namespace pg {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(StatePackets, PenRecordsHaveTheirFieldsInPlace) {
  uint8_t b[16];
  SGradeMapParam falloff;
  falloff.type = 5;
  falloff.value1 = 250;
  falloff.value2 = 1000;
  encodeFalloff(falloff, b);
  // The falloff record holds three little-endian 16-bit values and two zero bytes: type 5, then
  // 250 as FA 00, then 1000 = 0x03E8 as E8 03.
  EXPECT_EQ(Bytes(b, b + 8), (Bytes{5, 0, 250, 0, 0xE8, 3, 0, 0}));
  EXPECT_EQ(decodeFalloff(b), falloff);

  SPenShapeParam shape;
  shape.size = 70000;  // 700 pixels: beyond what 16 bits carry
  shape.minSize = 500;
  shape.aspect = 1000;
  shape.angle = 3599;
  encodeNibShape(shape, true, b);
  // The size 70000 is written as 0xFFFF. Then come 500 = 0x01F4, 1000 = 0x03E8 and angle 3599 =
  // 0x0E0F. The image-nib flag true becomes the 1 at byte 8.
  EXPECT_EQ(Bytes(b, b + 12), (Bytes{0xFF, 0xFF, 0xF4, 1, 0xE8, 3, 0x0F, 0x0E, 1, 0, 0, 0}));
  bool imageNib = false;
  const SPenShapeParam back = decodeNibShape(b, imageNib);
  EXPECT_TRUE(imageNib);
  // The clamped size is what decodes, so sizes above 65535 do not round trip, while the angle
  // does.
  EXPECT_EQ(back.size, 65535);
  EXPECT_EQ(back.angle, 3599);

  SPenRenderParam render;
  render.method = prmBurnDodge;
  render.subMode = 1;
  render.shapeFlag = 1;
  render.workPlane = 1;
  render.effect = 300;
  render.env = -2;
  render.speed = 7;
  encodeRenderMethod(render, b);
  // The method record takes only the method, sub mode, shape flag and work plane, in four bytes
  // with four zero bytes after them. Effect, env and speed go in the separate values record.
  EXPECT_EQ(Bytes(b, b + 8), (Bytes{1, 6, 1, 1, 0, 0, 0, 0}));
  encodeRenderValues(render, b);
  // Effect 300 = 0x012C, env -2 as the two's complement FE FF FF FF, and speed 7 each take four
  // bytes, followed by four zero bytes.
  EXPECT_EQ(Bytes(b, b + 16), (Bytes{0x2C, 1, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0, 0, 0, 0}));
  SPenRenderParam read;
  decodeRenderValues(b, read);
  // The method record is encoded again because the values record overwrote b. Both decodes fill
  // the one struct, so it must equal render.
  encodeRenderMethod(render, b);
  decodeRenderMethod(b, read);
  EXPECT_EQ(read, render);

  SStrokeParam stroke;
  stroke.pressureSize = 1;
  stroke.pressureOpacity = 0;
  stroke.opacity = 800;
  stroke.gamma = 150;
  stroke.spacing = 120;
  stroke.dabEveryStep = 3;
  stroke.splitStep = 9;
  encodeStrokeParam(stroke, b);
  // The two pressure switches take one byte each. Opacity 800 = 0x0320 is a 32-bit word, 20 03 00
  // 00. Gamma 150, spacing 120, dabEveryStep 3 and splitStep 9 follow as 16-bit values, then two
  // zero bytes.
  EXPECT_EQ(Bytes(b, b + 16), (Bytes{1, 0, 0x20, 3, 0, 0, 150, 0, 120, 0, 3, 0, 9, 0, 0, 0}));
  EXPECT_EQ(decodeStrokeParam(b), stroke);

  encodeEdge(SEdgeParam{1}, b);
  EXPECT_EQ(Bytes(b, b + 12), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  encodePenSwitches(true, true, b);
  // Each switch is one bit of a 32-bit word, so both true give 3.
  EXPECT_EQ(Bytes(b, b + 4), (Bytes{3, 0, 0, 0}));
  encodeColorPair(0x11223344, 0xAABBCCDD, b);
  // Each colour is a 32-bit little-endian word with its low byte first.
  EXPECT_EQ(Bytes(b, b + 8), (Bytes{0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA}));
}

TEST(StatePackets, ToneSelectionOfStoredAndGeneratedPatterns) {
  CPat8 stored(8, 0, 8);
  stored.Invert = 1;
  stored.Scale = 120;
  stored.OffsetX = 5;
  stored.OffsetY = -6;
  SToneSelection s;
  ASSERT_TRUE(toneSelectionOf(stored, s));
  uint8_t b[kToneSelectBytes];
  s.encode(b);
  Bytes expected(kToneSelectBytes, 0);
  writeLE32(expected.data(), stored.Id);
  expected[5] = 1;
  expected[8] = 120;
  expected[12] = 5;
  writeLE32(expected.data() + 16, uint32_t(-6));
  // The expected bytes start as zeros and place the pattern id at 0, invert at byte 5, scale at 8
  // and x offset 5 at 12. The y offset -6 sits at 16 as a 32-bit two's complement.
  EXPECT_EQ(Bytes(b, b + kToneSelectBytes), expected);
  EXPECT_EQ(SToneSelection::decode(b), s);

  CPat8Tone tone;
  SToneAttr attr;
  attr.Shape = 4;
  attr.Resolution = 300;
  attr.Ruling = 50;
  ASSERT_TRUE(tone.build(&attr, nullptr, nullptr, true));
  ASSERT_TRUE(toneSelectionOf(tone, s));
  // A tone built from attributes selects as kind 1 with the generated flag set, and its shape 4
  // goes in the attribute byte.
  EXPECT_EQ(s.kind, 1);
  EXPECT_EQ(s.flags, SToneSelection::kFlagGenerated);
  EXPECT_EQ(s.attributeByte, 4);
}

TEST(StatePackets, ToneDefinitionPutsTheNameLengthOverTheRecord) {
  SToneDefinition def;
  def.id = 9;
  def.record.fill(0x55);
  def.nameLength = 3;
  def.name[0] = 'a';
  def.unpackedLength = 64;
  def.packedLength = 21;
  def.paddedLength = 22;
  uint8_t b[kToneDefineBytes];
  def.encode(b);
  // The id takes bytes 0 to 3 and the record copy starts at 12. The name length is written over
  // the record's bytes 16 and 17, while the rest of the record, such as byte 18, keeps its fill.
  EXPECT_EQ(readLE32(b), 9u);
  EXPECT_EQ(b[12], 0x55);
  EXPECT_EQ(readLE16(b + 16), 3);  // the record's +4
  EXPECT_EQ(b[18], 0x55);
  // The name area starts at 84, and the three data lengths follow as 32-bit words at 148, 152 and
  // 156.
  EXPECT_EQ(b[84], 'a');
  EXPECT_EQ(readLE32(b + 148), 64u);
  EXPECT_EQ(readLE32(b + 152), 21u);
  EXPECT_EQ(readLE32(b + 156), 22u);  // the size rule's length field

  // A length beyond the name area reads as the area.
  writeLE16(b + 16, 500);
  EXPECT_EQ(SToneDefinition::decode(b).nameLength, kToneNameBytes);
}

TEST(StatePackets, ColorSlotsTravelFieldByField) {
  SColorSlot slot;
  slot.Used = 1;
  slot.Enabled = 1;
  slot.Flag = 0;
  slot.Opacity = 200;
  slot.Index = 2;
  slot.Color = 0x01C0FFEE;
  slot.Weight = 0x10000;
  slot.Start = 0x8000;
  slot.Length = -1;
  uint8_t b[kGradientStopBytes];
  encodeColorSlot(slot, b);
  // Used, Enabled, Flag and Opacity take one byte each and Index a 32-bit word at 4. Color, Weight
  // 0x10000, Start 0x8000 and Length -1 follow as 32-bit words, 24 bytes in all.
  EXPECT_EQ(Bytes(b, b + 24), (Bytes{1, 1, 0, 200, 2, 0, 0, 0, 0xEE, 0xFF, 0xC0, 1, 0, 0, 1, 0, 0, 0x80, 0, 0, 0xFF,
                                     0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(decodeColorSlot(b), slot);
}

TEST(StatePackets, NibRecordsRoundTrip) {
  SNibDefinition def{77, 150, 10, 500, 33, 17, 561, 40, 40};
  uint8_t b[kNibDefineBytes];
  def.encode(b);
  // The second value is read as 16 bits at 4, the fifth as 32 bits at 20 and the last at 36.
  EXPECT_EQ(readLE16(b + 4), 150);
  EXPECT_EQ(readLE32(b + 20), 33u);
  EXPECT_EQ(readLE32(b + 36), 40u);
  const SNibDefinition back = SNibDefinition::decode(b);
  EXPECT_EQ(back.id, 77u);
  EXPECT_EQ(back.scaleMax, 500);
  EXPECT_EQ(back.imageBytes, 561u);

  SNibSelection sel{77, 150, 33, 17};
  uint8_t s[kNibSelectBytes];
  sel.encode(s);
  EXPECT_EQ(Bytes(s, s + 8), (Bytes{77, 0, 0, 0, 0, 0, 150, 0}));
  EXPECT_EQ(SNibSelection::decode(s), sel);

  // Every byte of both, and of the gradient header, in place.
  const SNibDefinition full{0x01020304, 0x0506, 0x0708, 0x090A, 0x11121314, -2, 0x21222324, 0x31323334, 0x41424344};
  full.encode(b);
  // Distinct bytes in every field show the layout. The id is at 0, the second value at 4 with two
  // zero bytes after it, and the third and fourth are 16-bit values at 8 and 10. Eight zero bytes
  // come next, then five 32-bit words from 20 to 36, with -2 as FE FF FF FF.
  EXPECT_EQ(Bytes(b, b + kNibDefineBytes),
            (Bytes{4, 3, 2, 1, 6, 5, 0, 0, 8, 7, 0x0A, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0x14, 0x13, 0x12, 0x11, 0xFE, 0xFF,
                   0xFF, 0xFF, 0x24, 0x23, 0x22, 0x21, 0x34, 0x33, 0x32, 0x31, 0x44, 0x43, 0x42, 0x41}));
  const SNibSelection chosen{0x11121314, 0x1516, -1, 0x21222324};
  chosen.encode(s);
  // The selection puts the id at 0 and the second value as 16 bits at 6 after two zero bytes.
  // Eight zero bytes follow, then the last two values as 32-bit words at 16 and 20.
  EXPECT_EQ(Bytes(s, s + kNibSelectBytes), (Bytes{0x14, 0x13, 0x12, 0x11, 0, 0, 0x16, 0x15, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0x24, 0x23, 0x22, 0x21}));
  uint8_t g[kGradientHeadBytes];
  SGradientHeader{0x0102, 0x0304}.encode(g);
  // The header holds its first value at 0, the constant 24 at 2 and the data length at 6, and is
  // zero padded to 12 bytes.
  EXPECT_EQ(Bytes(g, g + kGradientHeadBytes), (Bytes{2, 1, 24, 0, 0, 0, 4, 3, 0, 0, 0, 0}));
  EXPECT_EQ(SGradientHeader::decode(g).dataLength, 0x0304);
}

TEST(StatePackets, PackedDataIsPaddedToEvenAndExpandsBack) {
  Bytes source(1000);
  // i * 13 % 7 fills the source with a repeating pattern of bytes 0 to 6.
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 13 % 7);
  std::vector<uint8_t> packed;
  uint32_t length = 0;
  ASSERT_TRUE(packForPacket(source.data(), source.size(), packed, length));
  EXPECT_EQ(packed.size() % 2, 0u);
  // length counts the packed bytes before padding, so the vector may hold one extra pad byte. Only
  // length is handed to expandExact.
  EXPECT_TRUE(packed.size() == length || packed.size() == length + 1u);
  Bytes back(source.size());
  EXPECT_TRUE(expandExact(packed.data(), length, back.data(), back.size()));
  EXPECT_EQ(back, source);
}

TEST(StatePackets, PacketStringsAreTerminatedPaddedAndCut) {
  struct Case {
    const char* text;
    size_t max;
    Bytes expected;
  };
  const Case cases[] = {
      {"", 0xFFFE, {0, 0}},
      {"a", 0xFFFE, {'a', 0}},
      {"ab", 0xFFFE, {'a', 'b', 0, 0}},
      {"\xE3\x81\x82", 0xFFFE, {0x82, 0xA0, 0, 0}},  // one CP932 character
      {"abcdef", 4, {'a', 'b', 'c', 0}},
      {"a\xE3\x81\x82\xE3\x81\x84", 4, {'a', 0x82, 0xA0, 0}},
      {"ab\xE3\x81\x82", 4, {'a', 'b', 0, 0}},  // never between the two bytes of a character
  };
  // Every string gets a terminating zero and is padded to an even length. max caps the bytes
  // including the terminator, so "abcdef" with max 4 keeps three characters. A two-byte character
  // that does not fit before the terminator is dropped whole, not split.
  for (const Case& c : cases) EXPECT_EQ(packetString(c.text, c.max), c.expected) << c.text;
}

}  // namespace
}  // namespace pg

namespace pg::test {
namespace {

// Each fixed item of the document and stroke sets is read and written
// through one field list, which takes exactly the size the catalogue gives
// the item; the lengths before texts and data blocks are the catalogue's
// length fields.
TEST(StateItems, EachFieldListTakesTheCataloguesSize) {
  struct Case {
    uint8_t subcode;
    uint32_t bytes;
  };
  // SFlagsItem serves both the switches and the pressure subcodes, and the text and colour-range
  // items are only their length fields.
  const Case cases[] = {
      {kStateVersion, stateItemBytes<SVersionItem>()},
      {kStatePaperColor, stateItemBytes<SPaperColourItem>()},
      {kStateDrawColor, stateItemBytes<SDrawColourItem>()},
      {kStateGradientPoints, stateItemBytes<SGradientPointsItem>()},
      {kStateGradientOptions, stateItemBytes<SGradientOptionsItem>()},
      {kStateLayerMask, stateItemBytes<SLayerMaskItem>()},
      {kStateSwitches, stateItemBytes<SFlagsItem>()},
      {kStatePressure, stateItemBytes<SFlagsItem>()},
      {kStateStrokeColor, stateItemBytes<SStrokeColourItem>()},
      {kStateStrokeSize, stateItemBytes<SStrokeSizeItem>()},
      {kStateStrokeEffect, stateItemBytes<SStrokeEffectItem>()},
      {kStateFont, stateItemBytes<SFontItem>()},
      {kStateText, stateItemBytes<STextLengthItem>()},
      {kStateColorRange, stateItemBytes<SDataLengthItem>()},
  };
  for (const Case& c : cases) {
    const SPacketSizeRule rule = packetSizeRule(kPktState, c.subcode);
    EXPECT_EQ(rule.base, c.bytes) << int(c.subcode);
    if (rule.needsField()) {
      EXPECT_EQ(rule.fieldOffset, 0) << int(c.subcode);
      EXPECT_EQ(rule.fieldBytes(), c.bytes) << int(c.subcode);
    }
  }
  // Subcode 17 of the data packet shares the data-length item, and the tone record's field list
  // must take kToneRecordBytes.
  EXPECT_EQ(packetSizeRule(kPktData, 17).base, stateItemBytes<SDataLengthItem>());
  EXPECT_EQ(stateItemBytes<SToneRecordFields>(), kToneRecordBytes);
}

}  // namespace
}  // namespace pg::test
