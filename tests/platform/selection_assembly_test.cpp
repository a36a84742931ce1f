// Another program's selection as it comes: one property, or the incremental
// protocol's chunks, each value read in pieces; the bound checked before
// anything is kept, whatever the owner announces or sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/selection_assembly.h"

namespace pg {
namespace {

// Two distinct type values: each assembly is built with kIncr as the type that opens an
// incremental transfer, and kPng stands for an ordinary data type, so the cases only need the two
// to differ.
constexpr uint32_t kIncr = 77, kPng = 91;

// One value the owner puts in the property: its type, format, the length
// the server reports and the pieces a reader gets of it.
struct SValue {
  uint32_t type;
  uint8_t format;
  // Kept apart from pieces so a case can announce one length and send another, as the "longer
  // than" and "end short of" cases do.
  uint64_t length;
  std::vector<std::string> pieces;
};

// Builds the head of an incremental transfer: format 32, length 4, one 4-byte piece holding the
// announced size copied in host byte order, so incrHead(7) announces 7.
SValue incrHead(uint32_t announced) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &announced, 4);
  return {kIncr, 32, 4, {bytes}};
}
// One piece whose declared length matches its bytes; chunk("") is the empty value that closes an
// incremental transfer in the cases.
SValue chunk(const std::string& bytes) { return {kPng, 8, bytes.size(), {bytes}}; }
// Declares the sum of the pieces' sizes, so {"pic", "tu", "re"} gives 3 + 2 + 2 = 7 and matches
// what addPiece receives.
SValue inPieces(const std::vector<std::string>& pieces) {
  uint64_t length = 0;
  for (const std::string& p : pieces) length += p.size();
  return {kPng, 8, length, pieces};
}

struct SOutcome {
  SelectionStep step;
  std::string bytes;
};

// Feeds the values in order as the reader does, up to the first answer
// that is not kMore.
SOutcome feed(uint64_t limit, const std::vector<SValue>& values) {
  // A fresh assembly per call, so no case sees another's state.
  CSelectionAssembly a(limit, kIncr);
  // With no values at all, the answer stays kMore and no bytes are taken.
  SelectionStep step = SelectionStep::kMore;
  for (const SValue& v : values) {
    step = a.beginValue(v.type, v.format, v.length);
    // Pieces are offered only while the answer is still kMore; a refusal from beginValue skips
    // every piece and endValue.
    for (size_t i = 0; step == SelectionStep::kMore && i < v.pieces.size(); ++i)
      step = a.addPiece(reinterpret_cast<const uint8_t*>(v.pieces[i].data()), v.pieces[i].size());
    // endValue runs only once every piece was accepted, and its answer decides whether the next
    // value is fed.
    if (step == SelectionStep::kMore) step = a.endValue();
    if (step != SelectionStep::kMore) break;
  }
  // take() is called only on kDone; any other end leaves the bytes empty, which every failing case
  // expects.
  const std::vector<uint8_t> bytes = step == SelectionStep::kDone ? a.take() : std::vector<uint8_t>{};
  return {step, std::string(bytes.begin(), bytes.end())};
}

TEST(SelectionAssembly, PutsTheOwnersValuesTogetherWithinTheBound) {
  struct SCase {
    const char* what;
    uint64_t limit;
    std::vector<SValue> values;
    SelectionStep step;
    std::string bytes;
  };
  // Worked bounds: "picture" is 7 bytes, so limit 7 ends kDone while limit 6 fails at beginValue
  // from the length alone; with limit 6 and a head of 3, "pic" fits and "ture" brings 7, past 6; a
  // head of 2 still ends kDone because the announced size is not a ceiling.
  const SCase cases[] = {
      {"one property, read in one piece", 100, {chunk("picture")}, SelectionStep::kDone, "picture"},
      {"one property, read in pieces", 100, {inPieces({"pic", "tu", "re"})}, SelectionStep::kDone, "picture"},
      {"one property of exactly the bound", 7, {chunk("picture")}, SelectionStep::kDone, "picture"},
      {"one property past the bound, refused from its length alone", 6, {chunk("picture")},
       SelectionStep::kTooLarge, ""},
      {"chunks up to the empty one", 100, {incrHead(7), chunk("pic"), chunk("ture"), chunk("")},
       SelectionStep::kDone, "picture"},
      {"chunks past the size announced (a lower bound)", 100, {incrHead(2), chunk("pic"), chunk("ture"), chunk("")},
       SelectionStep::kDone, "picture"},
      {"a chunk read in pieces", 100, {incrHead(7), inPieces({"pi", "c"}), chunk("ture"), chunk("")},
       SelectionStep::kDone, "picture"},
      {"an announced size past the bound", 100, {incrHead(101)}, SelectionStep::kTooLarge, ""},
      {"an announced size near 4 GB", 100, {incrHead(0xFFFFFFFFu)}, SelectionStep::kTooLarge, ""},
      {"chunks that add up past the bound", 6, {incrHead(3), chunk("pic"), chunk("ture")}, SelectionStep::kTooLarge,
       ""},
      {"chunks that add up to the bound", 7, {incrHead(3), chunk("pic"), chunk("ture"), chunk("")},
       SelectionStep::kDone, "picture"},
      {"an INCR property of the wrong format", 100, {{kIncr, 8, 4, {std::string(4, '\1')}}}, SelectionStep::kBroken,
       ""},
      {"an INCR property too short to hold a size", 100, {{kIncr, 32, 2, {std::string(2, '\1')}}},
       SelectionStep::kBroken, ""},
      {"an INCR property far longer than a size", 100, {{kIncr, 32, 4096, {std::string(4096, '\1')}}},
       SelectionStep::kBroken, ""},
      {"a second INCR inside the transfer", 100, {incrHead(7), incrHead(7)}, SelectionStep::kBroken, ""},
      {"a piece longer than the value's length", 100, {{kPng, 8, 3, {"picture"}}}, SelectionStep::kBroken, ""},
      {"a value whose pieces end short of its length", 100, {{kPng, 8, 9, {"picture"}}}, SelectionStep::kBroken, ""},
      {"a format no property has", 100, {{kPng, 7, 7, {"picture"}}}, SelectionStep::kBroken, ""},
      {"an empty property (the owner put nothing)", 100, {{0, 0, 0, {}}}, SelectionStep::kDone, ""},
  };
  for (const SCase& c : cases) {
    // Labels any failure with the case's text, since all cases run in one test.
    SCOPED_TRACE(c.what);
    const SOutcome out = feed(c.limit, c.values);
    EXPECT_EQ(out.step, c.step);
    EXPECT_EQ(out.bytes, c.bytes);
  }
}

// What the progress shows and when the owner refused, and that nothing goes
// on once the transfer failed.
TEST(SelectionAssembly, TellsWhatCameAndRefusesMoreOnceOver) {
  CSelectionAssembly a(100, kIncr);
  ASSERT_EQ(a.beginValue(kIncr, 32, 4), SelectionStep::kMore);
  const uint32_t announced = 10;
  // The announced size goes in as raw 4 bytes, the same way incrHead builds it.
  ASSERT_EQ(a.addPiece(reinterpret_cast<const uint8_t*>(&announced), 4), SelectionStep::kMore);
  ASSERT_EQ(a.endValue(), SelectionStep::kMore);
  EXPECT_TRUE(a.incremental());
  // The head itself counts as no data: nothing received yet, 10 expected.
  EXPECT_EQ(a.received(), 0u);
  EXPECT_EQ(a.expected(), 10u);
  ASSERT_EQ(a.beginValue(kPng, 8, 4), SelectionStep::kMore);
  ASSERT_EQ(a.addPiece(reinterpret_cast<const uint8_t*>("abcd"), 4), SelectionStep::kMore);
  ASSERT_EQ(a.endValue(), SelectionStep::kMore);
  EXPECT_EQ(a.received(), 4u);
  EXPECT_EQ(a.type(), kPng);
  // A chunk past the bound ends the transfer; nothing after it is taken.
  EXPECT_EQ(a.beginValue(kPng, 8, 97), SelectionStep::kTooLarge);
  EXPECT_EQ(a.received(), 0u) << "what came is given back";
  // Once the transfer has failed, every further call answers kBroken.
  EXPECT_EQ(a.beginValue(kPng, 8, 1), SelectionStep::kBroken);
  EXPECT_EQ(a.endValue(), SelectionStep::kBroken);

  CSelectionAssembly refused(100, kIncr);
  // A refusal before any value is the owner declining, reported as kRefused.
  EXPECT_EQ(refused.refused(), SelectionStep::kRefused);
  CSelectionAssembly late(100, kIncr);
  ASSERT_EQ(late.beginValue(kPng, 8, 1), SelectionStep::kMore);
  EXPECT_EQ(late.refused(), SelectionStep::kBroken) << "a refusal after the answer is a broken protocol";
}

}  // namespace
}  // namespace pg
