// The one list of filter codes and the three tables that take their filter
// rows from it: the packet table, the event vocabulary and the filter table
// agree with the list, and the list with them, both ways.
#include "record/filter_codes.h"

#include <gtest/gtest.h>

#include <set>

#include "filters/filter_params.h"
#include "filters/filter_table.h"
#include "record/event_vocabulary.h"
#include "record/packet_catalogue.h"
#include "record/packet_table.h"

namespace pg {
namespace filter_codes_test {

bool isFilterType(uint8_t type) {
  FilterForm form;
  return filterFormOfType(type, form);
}

BodyForm bodyFormOf(FilterForm form) {
  switch (form) {
    case FilterForm::Words0: return BodyForm::Filter0;
    case FilterForm::Words2: return BodyForm::Filter2;
    case FilterForm::Words4: return BodyForm::Filter4;
    case FilterForm::Words6: return BodyForm::Filter6;
    case FilterForm::Record: break;
  }
  return BodyForm::EventRecord;
}

TEST(FilterCodes, EveryCodeHasItsPacketRowEventAndFilter) {
  std::set<uint8_t> seen;
  for (const SFilterCode& c : filterCodes()) {
    SCOPED_TRACE(int(c.code));
    EXPECT_TRUE(seen.insert(c.code).second) << "listed twice";
    EXPECT_EQ(filterCode(c.code), &c);
    const uint8_t type = filterPacketType(c.form);
    EXPECT_EQ(filterPacketTypeOf(c.code), type);
    const SPacketRow* row = packetRow(type, c.code);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->form, bodyFormOf(c.form));
    EXPECT_EQ(row->event, c.event);
    EXPECT_EQ(row->op, c.form == FilterForm::Record ? PacketOp::FilterRecord : PacketOp::Filter);
    EXPECT_NE(c.event, 0);
    EXPECT_EQ(eventNameIndex(type, c.code), c.event);
    EXPECT_EQ(filterCodeIndex(c.code), c.event);
    // Under every other filter type the code is no packet.
    for (uint8_t other : {kPktFilter0, kPktFilter2, kPktFilter4, kPktFilter6, kPktFilterRecord}) {
      if (other != type) {
        EXPECT_EQ(packetRow(other, c.code), nullptr) << int(other);
      }
    }
    const SFilterEntry* entry = filterForPacket(type, c.code);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->packetType, type);
  }
}

TEST(FilterCodes, EveryFilterRowOfTheTablesIsACodeOfTheList) {
  for (const SPacketRow& row : packetRows()) {
    if (!isFilterType(row.type)) continue;
    const SFilterCode* c = filterCode(row.subcode);
    ASSERT_NE(c, nullptr) << int(row.type) << "." << int(row.subcode);
    EXPECT_EQ(filterPacketType(c->form), row.type);
  }
  for (int code = 0; code < 256; ++code) {
    if (filterCodeIndex(uint8_t(code)) != 0) {
      EXPECT_NE(filterCode(uint8_t(code)), nullptr) << code;
    }
  }
  for (const SFilterEntry& e : filterTable()) {
    SCOPED_TRACE(int(e.op));
    const SFilterCode* c = filterCode(e.op);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(filterPacketType(c->form), e.packetType);
    // The kernel's record is the words, the words after the argument word,
    // or for the record form the record with its data (the floor its own).
    const uint32_t words = filterWordCount(c->form);
    const bool recordSize = e.bytes == SFltRecord::kWireSize || e.op == kFltRecFloor;
    const bool wordSize = e.bytes == 4 * words || e.bytes == 4 * words + 4;
    EXPECT_TRUE(c->form == FilterForm::Record ? recordSize : wordSize) << int(e.bytes);
  }
}

TEST(FilterCodes, FormsAndPacketTypes) {
  struct Case {
    FilterForm form;
    uint8_t type;
    uint32_t words;
  };
  const Case cases[] = {{FilterForm::Words0, kPktFilter0, 0},
                        {FilterForm::Words2, kPktFilter2, 2},
                        {FilterForm::Words4, kPktFilter4, 4},
                        {FilterForm::Words6, kPktFilter6, 6},
                        {FilterForm::Record, kPktFilterRecord, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(filterPacketType(c.form), c.type);
    EXPECT_EQ(filterWordCount(c.form), c.words);
    FilterForm back = FilterForm::Words0;
    ASSERT_TRUE(filterFormOfType(c.type, back));
    EXPECT_EQ(back, c.form);
  }
  FilterForm unused = FilterForm::Words0;
  for (uint8_t type : {uint8_t(0), uint8_t(31), uint8_t(36), uint8_t(37), uint8_t(39)})
    EXPECT_FALSE(filterFormOfType(type, unused)) << int(type);
  EXPECT_EQ(filterCode(5), nullptr);
  EXPECT_EQ(filterPacketTypeOf(5), 0);
}

}  // namespace filter_codes_test
}  // namespace pg
