/*
 * Converts the recorder's state records (tone and nib definitions and selections, gradient headers
 * and stops, and the pen-method renderer's settings) to and from their fixed-size packet bytes,
 * and prepares packed data and strings for packets. Each record has one field-list function that a
 * CByteCursor runs in either direction, so encode and decode share one layout. Renderer settings
 * pass through small wire structs that saturate values into 16-bit fields and fold booleans into
 * flag bits.
 */
#include "record/state_packets.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "brush/gradient.h"
#include "brush/gradient_stop_fields.h"
#include "brush/tone_patterns.h"
#include "core/block_compress.h"
#include "core/byte_cursor.h"
#include "core/saturate.h"
#include "platform/text_codec.h"
#include "record/packet_catalogue.h"

namespace pg {

// ---- tones ----------------------------------------------------------------------

// Every encode below writes into the caller's buffer of the record's size,
// and every decode reads from one: exactly what the field lists take.

namespace {

// The one layout of a tone selection for both directions: the fields in this order, with zeros()
// standing for pad bytes.
void toneSelectionFields(CByteCursor& c, SToneSelection& r) {
  c.field(r.id).field(r.kind).field(r.flags).field(r.attributeByte).zeros(1).field(r.value).zeros(2);
  c.field(r.originX).field(r.originY);
}

// The tone record's bytes 4 and 5 are where the name length goes.
void toneDefinitionFields(CByteCursor& c, SToneDefinition& r) {
  // at() sets the cursor to a fixed offset, so the name length is placed at offset 16 and the name
  // at offset 84, followed by the three lengths, whatever the fields before them took.
  c.field(r.id).zeros(8).bytes(r.record.data(), kToneRecordBytes).at(16).field(r.nameLength);
  c.at(84).bytes(r.name.data(), kToneNameBytes).field(r.unpackedLength).field(r.packedLength).field(r.paddedLength);
}

void gradientHeaderFields(CByteCursor& c, SGradientHeader& r) {
  uint16_t stopBytes = uint16_t(kGradientStopBytes);  // written as it is; not kept when read
  c.field(r.stopCount).field(stopBytes).zeros(2).field(r.dataLength).zeros(4);
}

void nibDefinitionFields(CByteCursor& c, SNibDefinition& r) {
  c.field(r.id).field(r.scale).zeros(2).field(r.scaleMin).field(r.scaleMax).zeros(8);
  c.field(r.width).field(r.height).field(r.imageBytes).field(r.packedLength).field(r.paddedLength);
}

void nibSelectionFields(CByteCursor& c, SNibSelection& r) {
  c.field(r.id).zeros(2).field(r.scale).zeros(8).field(r.width).field(r.height);
}

}  // namespace

void SToneSelection::encode(uint8_t* out) const {
  (void)writeRecord(out, kToneSelectBytes, *this, toneSelectionFields);
}

SToneSelection SToneSelection::decode(const uint8_t* in) {
  return recordFromBytes<SToneSelection>(in, kToneSelectBytes, toneSelectionFields);
}

// Only patterns that are CPat8 or derive from it yield a selection; for any other the result is
// false and out is left as it was. The scale is saturated into the 16-bit value, so 70000 is
// stored as 65535, and a nonzero Invert sets kFlagSwitch.
bool toneSelectionOf(const CPatObj& pattern, SToneSelection& out) {
  const auto* stored = dynamic_cast<const CPat8*>(&pattern);
  if (stored == nullptr) return false;
  out = {};
  out.id = pattern.Id;
  out.value = saturateTo<uint16_t>(pattern.Scale);
  out.originX = pattern.OffsetX;
  out.originY = pattern.OffsetY;
  if (stored->Invert != 0) out.flags |= SToneSelection::kFlagSwitch;
  // A generated tone also sets kind 1 and kFlagGenerated and stores its shape in the attribute
  // byte; a plain CPat8 keeps kind 0.
  if (const auto* tone = dynamic_cast<const CPat8Tone*>(&pattern)) {
    out.kind = 1;
    out.flags |= SToneSelection::kFlagGenerated;
    out.attributeByte = uint8_t(tone->attributes().Shape);
  }
  return true;
}

void SToneDefinition::encode(uint8_t* out) const {
  SToneDefinition d = *this;
  // The name length is clamped on a copy to the name field's size, so the record never claims more
  // name bytes than it stores, and the caller's value is left unchanged.
  d.nameLength = std::min<uint16_t>(nameLength, kToneNameBytes);
  (void)writeRecord(out, kToneDefineBytes, d, toneDefinitionFields);
}

SToneDefinition SToneDefinition::decode(const uint8_t* in) {
  SToneDefinition d;
  (void)readRecord(in, kToneDefineBytes, d, toneDefinitionFields);
  // Clamped again after reading, since the stored 16-bit field can hold any value up to 65535.
  d.nameLength = std::min<uint16_t>(d.nameLength, kToneNameBytes);
  return d;
}

// ---- gradient -------------------------------------------------------------------

void SGradientHeader::encode(uint8_t* out) const {
  (void)writeRecord(out, kGradientHeadBytes, *this, gradientHeaderFields);
}

SGradientHeader SGradientHeader::decode(const uint8_t* in) {
  return recordFromBytes<SGradientHeader>(in, kGradientHeadBytes, gradientHeaderFields);
}

// Gradient stops use the stop field list from gradient_stop_fields.h, kGradientStopBytes per stop.
void encodeColorSlot(const SColorSlot& slot, uint8_t* out) {
  (void)writeRecord(out, kGradientStopBytes, slot, colorSlotFields);
}

SColorSlot decodeColorSlot(const uint8_t* in) {
  return recordFromBytes<SColorSlot>(in, kGradientStopBytes, colorSlotFields);
}

// ---- nibs -----------------------------------------------------------------------

void SNibDefinition::encode(uint8_t* out) const {
  (void)writeRecord(out, kNibDefineBytes, *this, nibDefinitionFields);
}

SNibDefinition SNibDefinition::decode(const uint8_t* in) {
  return recordFromBytes<SNibDefinition>(in, kNibDefineBytes, nibDefinitionFields);
}

void SNibSelection::encode(uint8_t* out) const {
  (void)writeRecord(out, kNibSelectBytes, *this, nibSelectionFields);
}

SNibSelection SNibSelection::decode(const uint8_t* in) {
  return recordFromBytes<SNibSelection>(in, kNibSelectBytes, nibSelectionFields);
}

// ---- the pen-method renderer ------------------------------------------------------

namespace {

// The pen-method renderer's records as stored: 16-bit fields hold their
// values saturated, flags are packed into one field.
struct SFalloffWire {
  uint16_t type = 0, value1 = 0, value2 = 0;
};
void falloffFields(CByteCursor& c, SFalloffWire& r) { c.field(r.type).field(r.value1).field(r.value2).zeros(2); }

struct SNibShapeWire {
  uint16_t size = 0, minSize = 0, aspect = 0, angle = 0;
  // Stored as one byte, 1 for an image nib and 0 otherwise; decodeNibShape reads any nonzero byte
  // as true.
  uint8_t imageNib = 0;
};
void nibShapeFields(CByteCursor& c, SNibShapeWire& r) {
  c.field(r.size).field(r.minSize).field(r.aspect).field(r.angle).field(r.imageNib).zeros(3);
}

// The edge record holds only the hardness field, followed by eight zero bytes.
void edgeFields(CByteCursor& c, SEdgeParam& r) { c.field(r.hard).zeros(8); }

struct SRenderMethodWire {
  uint8_t workPlane = 0, method = 0, subMode = 0, shapeFlag = 0;
};
void renderMethodFields(CByteCursor& c, SRenderMethodWire& r) {
  c.field(r.workPlane).field(r.method).field(r.subMode).field(r.shapeFlag).zeros(4);
}

struct SRenderValuesWire {
  int32_t effect = 0, env = 0, speed = 0;
};
void renderValuesFields(CByteCursor& c, SRenderValuesWire& r) { c.field(r.effect).field(r.env).field(r.speed).zeros(4); }

struct SColorPairWire {
  uint32_t first = 0, second = 0;
};
void colorPairFields(CByteCursor& c, SColorPairWire& r) { c.field(r.first).field(r.second); }

struct SPenSwitchesWire {
  uint16_t flags = 0;
};
void penSwitchesFields(CByteCursor& c, SPenSwitchesWire& r) { c.field(r.flags).zeros(2); }

struct SStrokeWire {
  uint16_t flags = 0, opacity = 0, gamma = 0, spacing = 0, dabEveryStep = 0, splitStep = 0;
};
void strokeFields(CByteCursor& c, SStrokeWire& r) {
  c.field(r.flags).field(r.opacity).zeros(2).field(r.gamma).field(r.spacing).field(r.dabEveryStep).field(r.splitStep);
  c.zeros(2);
}

}  // namespace

void encodeFalloff(const SGradeMapParam& p, uint8_t* out) {
  // Values outside the 16-bit range are saturated, so decodeFalloff gives back the clamped value,
  // not the original.
  const SFalloffWire w{saturateTo<uint16_t>(p.type), saturateTo<uint16_t>(p.value1), saturateTo<uint16_t>(p.value2)};
  (void)writeRecord(out, kFalloffBytes, w, falloffFields);
}

SGradeMapParam decodeFalloff(const uint8_t* in) {
  const auto w = recordFromBytes<SFalloffWire>(in, kFalloffBytes, falloffFields);
  SGradeMapParam p;
  p.type = w.type;
  p.value1 = w.value1;
  p.value2 = w.value2;
  return p;
}

void encodeColorPair(uint32_t first, uint32_t second, uint8_t* out) {
  (void)writeRecord(out, kColorPairBytes, SColorPairWire{first, second}, colorPairFields);
}

void encodeNibShape(const SPenShapeParam& p, bool imageNib, uint8_t* out) {
  const SNibShapeWire w{saturateTo<uint16_t>(p.size), saturateTo<uint16_t>(p.minSize), saturateTo<uint16_t>(p.aspect),
                        saturateTo<uint16_t>(p.angle), uint8_t(imageNib ? 1 : 0)};
  (void)writeRecord(out, kNibShapeBytes, w, nibShapeFields);
}

SPenShapeParam decodeNibShape(const uint8_t* in, bool& imageNib) {
  const auto w = recordFromBytes<SNibShapeWire>(in, kNibShapeBytes, nibShapeFields);
  SPenShapeParam p;
  p.size = w.size;
  p.minSize = w.minSize;
  p.aspect = w.aspect;
  p.angle = w.angle;
  imageNib = w.imageNib != 0;
  return p;
}

void encodeEdge(const SEdgeParam& p, uint8_t* out) { (void)writeRecord(out, kEdgeBytes, p, edgeFields); }

SEdgeParam decodeEdge(const uint8_t* in) {
  return recordFromBytes<SEdgeParam>(in, kEdgeBytes, edgeFields);
}

void encodeRenderMethod(const SPenRenderParam& p, uint8_t* out) {
  // workPlane is reduced to 0 or 1 before storing; decodeRenderMethod also keeps only bit 0, so a
  // stored 3 reads back as 1.
  const SRenderMethodWire w{uint8_t(p.workPlane != 0 ? 1 : 0), p.method, p.subMode, p.shapeFlag};
  (void)writeRecord(out, kRenderMethodBytes, w, renderMethodFields);
}

void decodeRenderMethod(const uint8_t* in, SPenRenderParam& p) {
  const auto w = recordFromBytes<SRenderMethodWire>(in, kRenderMethodBytes, renderMethodFields);
  p.workPlane = w.workPlane & 1;
  p.method = w.method;
  p.subMode = w.subMode;
  p.shapeFlag = w.shapeFlag;
}

void encodeRenderValues(const SPenRenderParam& p, uint8_t* out) {
  (void)writeRecord(out, kRenderValuesBytes, SRenderValuesWire{p.effect, p.env, p.speed}, renderValuesFields);
}

void decodeRenderValues(const uint8_t* in, SPenRenderParam& p) {
  const auto w = recordFromBytes<SRenderValuesWire>(in, kRenderValuesBytes, renderValuesFields);
  p.effect = w.effect;
  p.env = w.env;
  p.speed = w.speed;
}

void encodePenSwitches(bool gradation, bool tone, uint8_t* out) {
  // Bit 0 holds gradation and bit 1 holds tone, so both on store 3; the field is followed by two
  // pad bytes.
  const SPenSwitchesWire w{uint16_t((gradation ? 1 : 0) | (tone ? 2 : 0))};
  (void)writeRecord(out, kPenSwitchesBytes, w, penSwitchesFields);
}

void encodeStrokeParam(const SStrokeParam& p, uint8_t* out) {
  // Bit 0 of flags is pressureSize and bit 1 is pressureOpacity, so pressure on opacity alone
  // gives 2; decodeStrokeParam splits them back into 0 or 1. The five numeric settings are
  // saturated into 16 bits.
  const SStrokeWire w{uint16_t((p.pressureSize != 0 ? 1 : 0) | (p.pressureOpacity != 0 ? 2 : 0)),
                      saturateTo<uint16_t>(p.opacity),      saturateTo<uint16_t>(p.gamma),
                      saturateTo<uint16_t>(p.spacing),      saturateTo<uint16_t>(p.dabEveryStep),
                      saturateTo<uint16_t>(p.splitStep)};
  (void)writeRecord(out, kStrokeParamBytes, w, strokeFields);
}

SStrokeParam decodeStrokeParam(const uint8_t* in) {
  const auto w = recordFromBytes<SStrokeWire>(in, kStrokeParamBytes, strokeFields);
  SStrokeParam p;
  p.pressureSize = w.flags & 1;
  p.pressureOpacity = (w.flags >> 1) & 1;
  p.opacity = w.opacity;
  p.gamma = w.gamma;
  p.spacing = w.spacing;
  p.dabEveryStep = w.dabEveryStep;
  p.splitStep = w.splitStep;
  return p;
}

// ---- packed data and strings -------------------------------------------------------

bool packForPacket(const void* source, uint64_t length, std::vector<uint8_t>& out, uint32_t& packedLength) {
  // Both outputs are cleared first, so every failure returns with out empty and packedLength 0.
  out.clear();
  packedLength = 0;
  try {
    const uint64_t packed = compressToMemory(source, length, out);
    // A zero result counts as failure, and a size that does not fit below UINT32_MAX is refused,
    // since packedLength is 32-bit.
    if (packed == 0 || packed >= UINT32_MAX) {
      out.clear();
      return false;
    }
    packedLength = uint32_t(packed);
    // packedLength keeps the true size while out gets a zero pad byte: 101 packed bytes give a
    // 102-byte buffer with packedLength 101.
    if (packed % 2 != 0) out.push_back(0);
    return true;
  } catch (const std::exception&) {
    out.clear();
    return false;
  }
}

std::vector<uint8_t> packetString(std::string_view utf8, size_t maxBytes) {
  // Room for the terminator, and an even total.
  const size_t room = maxBytes < 2 ? 0 : (maxBytes & ~size_t{1}) - 1;
  const std::string converted = utf8ToCp932(utf8);
  // The text is cut after conversion, so room counts CP932 bytes, not UTF-8 bytes.
  const std::string_view text = cp932Prefix(converted, room);
  std::vector<uint8_t> out(text.begin(), text.end());
  out.push_back(0);
  // A shorter text is padded to even: four text bytes and the terminator make 5, padded to 6.
  if (out.size() % 2 != 0) out.push_back(0);
  return out;
}

}  // namespace pg
