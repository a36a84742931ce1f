/*
 * Maps each packet header, a type and a subcode, to the rule that fixes its body length, and
 * applies a rule to the bytes of a body. The rule table holds kPktTypeLimit rows of 256 subcodes
 * and is built once, on first use, from hand-written rules followed by every packet-table row.
 * packetBodyLength looks the rule up, has readLengthField take the u16 or u32 field from the body
 * when the rule needs one, and adds that field to the rule's base.
 */
#include "record/packet_catalogue.h"

#include "core/byte_cursor.h"
#include "record/packet_table.h"
#include "record/stroke_bodies.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

namespace pg {

namespace {

using RuleTable = std::array<std::array<SPacketSizeRule, 256>, kPktTypeLimit>;

constexpr SPacketSizeRule fixed(uint16_t n) { return {BodyRule::Fixed, 0, n}; }
constexpr SPacketSizeRule plus16(uint16_t n, uint8_t at) { return {BodyRule::PlusU16, at, n}; }
constexpr SPacketSizeRule plus32(uint16_t n, uint8_t at) { return {BodyRule::PlusU32, at, n}; }

RuleTable buildRules() {
  RuleTable t{};
  // A later call overwrites an earlier one for the same entry, and entries that are never set keep
  // the default rule, Unknown.
  auto set = [&](uint8_t type, std::initializer_list<int> subcodes, SPacketSizeRule rule) {
    for (int s : subcodes) t[type][size_t(s)] = rule;
  };
  auto setAll = [&](uint8_t type, SPacketSizeRule rule) {
    for (auto& r : t[type]) r = rule;
  };

  // Type 0: application state and command data.
  set(0, {0, 5, 52, 53}, fixed(12));
  set(0, {2, 3, 8, 58}, fixed(4));
  set(0, {4, 57, 60}, fixed(16));
  set(0, {12, 13}, fixed(2));
  set(0, {16, 17, 48, 50, 56}, fixed(8));
  set(0, {18}, fixed(22));
  set(0, {32}, fixed(68));
  set(0, {33}, plus16(2, 0));
  set(0, {36}, plus32(160, 156));
  set(0, {37}, fixed(20));
  set(0, {40}, plus16(12, 6));
  set(0, {44}, plus32(40, 36));
  set(0, {45}, fixed(24));
  set(0, {128, 129}, plus32(22, 12));
  set(0, {136}, plus32(4, 0));

  // Type 1: data of any subcode.
  setAll(1, plus32(4, 0));

  // Stroke begins, subcode 0 only.
  for (const SStrokeBeginType& b : strokeBeginTypes()) t[b.type][0] = fixed(uint16_t(SStrokeBeginBody::kSize));

  // Point chunks: the subcode is the number of points.
  setAll(kPktStrokePoints, {BodyRule::PointsBySubcode, 0, 0});
  // These rules ignore base and offset: a chunk whose subcode is 5 has a body of 5 × 12 = 60
  // bytes.
  setAll(kPktStrokeLast, {BodyRule::PointsBySubcode, 0, 0});

  // Filter records of any code; the table's own rows below say the same.
  setAll(kPktFilterRecord, plus16(kEventRecordBytes, 4));

  // Every command packet: its rule is its row of the packet table.
  for (const SPacketRow& row : packetRows()) t[row.type][row.subcode] = row.size;
  // These rows are applied last, so wherever the packet table lists a header, its rule replaces
  // any rule set above.
  return t;
}

const RuleTable& rules() {
  static const RuleTable table = buildRules();
  return table;
}

}  // namespace

SPacketSizeRule packetSizeRule(uint8_t type, uint8_t subcode) {
  // The subcode needs no check, since every uint8_t indexes within the 256 entries.
  if (type >= kPktTypeLimit) return {};
  return rules()[type][subcode];
}

uint64_t packetBodyLength(const SPacketSizeRule& rule, uint8_t subcode, uint32_t field) {
  switch (rule.rule) {
    case BodyRule::Unknown: return 0;
    case BodyRule::Fixed: return rule.base;
    // Only the low 16 bits of the field count: base 12 with a field of 100 gives 112.
    case BodyRule::PlusU16: return uint64_t(rule.base) + uint16_t(field);
    case BodyRule::PlusU32: return uint64_t(rule.base) + field;
    case BodyRule::PlusU16Times8: return uint64_t(rule.base) + 8 * uint64_t(uint16_t(field));
    case BodyRule::PointsBySubcode: return uint64_t(kStrokePointBytes) * subcode;
  }
  return 0;
}

bool packetBodyLength(uint8_t type, uint8_t subcode, const uint8_t* body, uint64_t available, uint64_t& length) {
  SPacketSizeRule rule = packetSizeRule(type, subcode);
  if (!rule.known()) return false;
  uint32_t field = 0;
  if (rule.needsField()) {
    // At most four bytes past the field's offset are handed on, so readLengthField fails when
    // fewer bytes than the field's width are available.
    if (!body || available < rule.fieldOffset) return false;
    const uint64_t after = available - rule.fieldOffset;
    if (!readLengthField(rule, body + rule.fieldOffset, size_t(std::min<uint64_t>(after, 4)), field)) return false;
  }
  length = packetBodyLength(rule, subcode, field);
  return true;
}

bool readLengthField(const SPacketSizeRule& rule, const uint8_t* bytes, size_t size, uint32_t& field) {
  if (rule.fieldBytes() == 4) return readFieldAt(bytes, size, 0, field);
  uint16_t narrow = 0;
  if (!readFieldAt(bytes, size, 0, narrow)) return false;
  field = narrow;
  return true;
}

bool isStrokeBeginType(uint8_t type) { return strokeBeginType(type) != nullptr; }

}  // namespace pg
