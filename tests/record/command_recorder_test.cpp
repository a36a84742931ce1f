/*
 * Tests for CCommandRecorder, which turns editing commands into packets in a CEventMngr store.
 * Each record call first writes the state items its command needs (type at most kPktData), then
 * the command's own packet, and commits all of it as one event. The fixture records the full state
 * once and commits it, and the store then keeps those items cached, so a later call writes only
 * what is not cached. The tests check bodies byte for byte, that refused calls leave the store
 * untouched, and when the layer-and-mask state drops out of the cache. They also cover large
 * regions split into bands, images taken from tiles, and a failed gradient event that is rolled
 * back whole.
 */
#include "record/command_recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <utility>

#include "brush/gradient.h"
#include "brush/stroke_settings.h"
#include "core/block_compress.h"
#include "core/block_image.h"
#include "core/ring_buffers.h"
#include "platform/fonts.h"
#include "platform/message_service.h"
#include "record/region_pieces.h"
#include "record/state_packets.h"
#include "record/state_recorder.h"
#include "record_test_util.h"
#include "core/little_endian.h"

namespace pg::test {
namespace {

// Four bytes per float, written in order by writeF32, so {1.5f, 2.0f} gives 8 bytes. The fixture's
// points are 1.5, 2.0, -1.0 and 0.25, which are all exact in binary, so comparing bytes is exact.
Bytes f32s(std::initializer_list<float> values) {
  Bytes out(values.size() * 4);
  size_t i = 0;
  for (float v : values) writeF32(&out[4 * i++], v);
  return out;
}

// Joins the parts in order; the expected bodies are built from literal runs and zero padding.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Reserved or unused spans of a body, which the recorder must fill with zero bytes.
Bytes zeros(size_t n) { return Bytes(n, 0); }

// Members are built in declaration order, and each one takes the ones before it by reference: the
// message service before its installer, and the store before the state recorder before the command
// recorder.
class CommandRecorderTest : public ::testing::Test {
 protected:
  // Layer 1's blend mode 3, opacity 200 and offset (5, -6) come back in later bodies. The opacity
  // case expects {1,0,3,128,1,0}: the blend stays 3 and only the opacity changes. A region fill
  // carries 5 and then -6 as the 32-bit bytes 0xFA,0xFF,0xFF,0xFF.
  void SetUp() override {
    SLayerAttrValues layer;
    layer.blendMode = 3;
    layer.opacity = 200;
    layer.offsetX = 5;
    layer.offsetY = -6;
    doc.layers[1] = layer;
    // A recording has to be started before any record call writes. An ASSERT failure here leaves
    // the test without a recording, and gtest then skips the test body.
    ASSERT_TRUE(store.startRecording(&stroke, nullptr, 64, 64));
    // Everything the state sets carry is recorded once.
    ASSERT_TRUE(state.recordFullState());
    // Committing makes the full state one event of its own, so the store treats its items as
    // cached and later commands record only their own packets. Tests that need the state items
    // written out undo this event first.
    ASSERT_TRUE(store.commit());
  }

  // The packets one call wrote; its event is committed whole.
  std::vector<SPacket> recordedBy(const std::function<bool(CCommandRecorder&)>& call) {
    const uint32_t from = store.writePosition();
    EXPECT_TRUE(call(commands));
    EXPECT_EQ(store.committedEnd(), store.writePosition());
    return packetsOf(store, from);
  }

  // Declared before installMessages because the installer is constructed with a reference to it,
  // and the service must outlive the installer.
  RecordingMessageService messages;
  ScopedMessageService installMessages{messages};
  TStroke stroke;
  FakeDocSource doc;
  FakeToolSource tools;
  // Declared before state and commands because both are constructed with a reference to it.
  CEventMngr store{nullptr};
  CStateRecorder state{store, doc, &tools};
  CCommandRecorder commands{store, state, doc};
};

// The state set a command records before its packet.
enum class StateSet { Version, Document, Full };

// A call and the packet it writes. A family of subcodes sharing one body is
// one case; `structural` lists the subcodes after which the current layer and
// mask are recorded again.
struct CommandCase {
  // Shown in the trace of each failing subcode.
  const char* name;
  // Receives the subcode under test. Calls whose subcode is fixed ignore it, and then the case
  // lists exactly one subcode.
  std::function<bool(CCommandRecorder&, uint8_t subcode)> call;
  // The packet type the last packet must carry.
  uint8_t type;
  // Each entry is recorded separately, and every entry must give the same body.
  std::vector<uint8_t> subcodes;
  Bytes body;
  // Full means the stroke item (state subcode 13) appears. Version means the layer-and-mask item
  // does not appear. Document means layer-and-mask appears without the stroke item.
  StateSet set = StateSet::Document;
  // Subcodes after which layer-and-mask must not be cached. For any other subcode it must stay
  // cached.
  std::vector<uint8_t> structural = {};
};

template <class T>
bool contains(const std::vector<T>& list, T value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A plain function returning a value, so it uses EXPECT and not ASSERT: gtest's ASSERT macros can
// only be used in functions returning void.
std::vector<CommandCase> commandCases() {
  // Lambdas that use these points capture them by copy ([=]), so they remain valid after this
  // function returns. The rectangle case carries them as four floats in the 16 bytes that the
  // area-edit case leaves zero.
  const TPointF p1{1.5f, 2.0f};
  const TPointF p2{-1.0f, 0.25f};
  // Two points with count 2. The polygon body opens with layer 1 and the count as 16-bit values,
  // {1,0,2,0}, and the points follow.
  const std::array<TPointF, 2> polygon{p1, p2};
  SEventRecord record;
  // Builds the record that the filter-record case passes in. Its serialised form,
  // kEventRecordBytes long, is the expected head of that body, followed by the four data bytes.
  EXPECT_TRUE(initEventHeader(record, 1, 2, 4, 1));
  Bytes recordBytes(kEventRecordBytes);
  EXPECT_TRUE(writeRecord(recordBytes.data(), recordBytes.size(), record, SEventRecord::fields));
  using D = StateSet;
  // Worked bodies. For the paper colour 0xFF123456, the low three bytes come first and the top
  // byte is written as 0. Image create takes (640, 480, …, 72, 300, 400) but writes 640 (0x80,2),
  // 480 (0xE0,1), 400 (0x90,1), 300 (0x2C,1), 72, so the order differs from the call's. Canvas
  // resize puts its two small values first. Image scale writes 7 as 16-bit before 100 and 200. For
  // the wide layer commands, 900 becomes 0x84,3. In the effect body, 0xDEADBEEF appears reversed
  // as EF BE AD DE.
  return {
      {"paper colour", [](auto& c, uint8_t) { return c.recordPaperColor(0xFF123456); }, 2, {1}, {0x56, 0x34, 0x12, 0}},
      {"image create", [](auto& c, uint8_t) { return c.recordImageCreate(640, 480, true, false, 72, 300, 400); }, 2,
       {8}, cat({{0x80, 2, 0, 0, 0xE0, 1, 0, 0, 0x90, 1, 0, 0, 0x2C, 1, 0, 0, 72, 0, 0, 0, 255, 0}, zeros(6)}),
       D::Version},
      {"canvas resize", [](auto& c, uint8_t) { return c.recordCanvasResize(640, 480, 1, 2); }, 2, {2},
       {1, 2, 0x80, 2, 0, 0, 0xE0, 1, 0, 0}},
      {"image scale", [](auto& c, uint8_t s) { return c.recordImageScale(100, 200, s, 7); }, 2, {3, 9},
       {7, 0, 100, 0, 0, 0, 200, 0, 0, 0}},
      {"crop", [](auto& c, uint8_t) { return c.recordImageCrop(1, 9, TRect{2, 3, 40, 50}); }, 2, {11},
       {1, 0, 9, 0, 2, 0, 0, 0, 3, 0, 0, 0, 40, 0, 0, 0, 50, 0, 0, 0}},
      {"turns and flips", [](auto& c, uint8_t s) { return c.recordDocumentEvent(s); }, 2,
       {4, 5, 16, 17, 18, 19, 32, 33, 34, 35}, {}},
      {"merge visible", [](auto& c, uint8_t s) { return c.recordMergeVisible(s, 1, 2, {.value = 3, .option = 4}); }, 2, {10},
       {1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0}},
      {"visibility of all", [](auto& c, uint8_t s) { return c.recordDocumentEventValue(3, 1, s); }, 2, {24, 25, 26},
       {3, 0, 1, 0}, D::Document, {24, 25, 26}},
      {"new layer", [](auto& c, uint8_t) { return c.recordLayerNewEx(2, {.width = 640, .height = 480, .opacity = 200, .blendMode = 3, .visible = true}); }, 4, {0},
       {2, 0, 0x80, 2, 0, 0, 0xE0, 1, 0, 0, 200, 3, 1, 0}, D::Document, {0}},
      {"new named layer",
       [](auto& c, uint8_t) {
         // The flag byte is 2 here, with protectAlpha set and visible clear. The unnamed case,
         // with visible set, gives 1. The colour 50 follows as 32-bit, after a zero byte.
         const SNewLayer layer{.width = 10, .height = 20, .opacity = 30, .blendMode = 40, .visible = false,
                               .protectAlpha = true, .colour = 50};
         // Names are written as a 16-bit length, then the text, its terminating zero and padding
         // to an even length. "L" gives {2,0,'L',0} and "ab" gives {4,0,'a','b',0,0}; the mask
         // name "m" gives {2,0,'m',0}.
         return c.recordLayerNew(1, layer, "L");
       }, 4, {11},
       cat({{1, 0, 10, 0, 0, 0, 20, 0, 0, 0}, zeros(8), {30, 40, 2, 0, 50, 0, 0, 0}, zeros(14), {2, 0, 'L', 0}}),
       D::Document, {11}},
      {"layer commands", [](auto& c, uint8_t s) { return c.recordLayerCommand(1, 5, s); }, 4,
       {1, 2, 3, 4, 5, 8, 9, 24, 25, 32, 33, 34, 35, 36, 37}, {1, 0, 5, 0}, D::Document, {1, 3, 4, 5}},
      {"wide layer commands", [](auto& c, uint8_t s) { return c.recordLayerCommandEx(1, 2, s, {900, 0xFFFFFFFF}); },
       4, {10, 38, 39, 48, 49, 50, 51}, {1, 0, 2, 0, 0x84, 3, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, D::Document, {10}},
      {"blend mode", [](auto& c, uint8_t s) { return c.recordLayerAttribute(1, 7, s); }, 4, {16},
       {1, 0, 7, 200, 1, 0}},
      {"opacity", [](auto& c, uint8_t s) { return c.recordLayerAttribute(1, 128, s); }, 4, {17}, {1, 0, 3, 128, 1, 0}},
      {"visibility", [](auto& c, uint8_t s) { return c.recordLayerAttribute(1, 0, s); }, 4, {18}, {1, 0, 3, 200, 0, 0},
       D::Document, {18}},
      {"protect alpha", [](auto& c, uint8_t s) { return c.recordLayerAttribute(1, 1, s); }, 4, {20},
       {1, 0, 3, 200, 3, 0}},
      {"effect", [](auto& c, uint8_t) { return c.recordLayerEffect(1, true, 0xDEADBEEF, 77); }, 4, {21},
       cat({{1, 0, 3, 200, 0x11, 0, 77, 0, 0xEF, 0xBE, 0xAD, 0xDE}, zeros(6)})},
      {"offset", [](auto& c, uint8_t) { return c.recordLayerOffset(1, TPoint{-1, 2}); }, 4, {6},
       {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}},
      {"offset rebuilt", [](auto& c, uint8_t) { return c.recordLayerOffsetApply(1, 4, 5, TPoint{3, 4}); }, 4, {7},
       {1, 0, 4, 5, 3, 0, 0, 0, 4, 0, 0, 0}},
      {"offset with mask", [](auto& c, uint8_t) { return c.recordLayerMaskOffset(1, 2, TPoint{3, 4}); }, 4, {12},
       cat({{1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0}, zeros(8)})},
      {"offset with mask rebuilt",
       [](auto& c, uint8_t) { return c.recordLayerMaskOffsetApply(1, 2, TPoint{3, 4}, 9); }, 4, {13},
       cat({{1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0, 9, 0}, zeros(6)})},
      {"layer name", [](auto& c, uint8_t) { return c.recordLayerName(1, "ab"); }, 4, {19},
       {1, 0, 4, 0, 'a', 'b', 0, 0}},
      {"link",
       [](auto& c, uint8_t s) {
         // Both subcodes expect the same body, so the flag passed as s == 1 does not show in the
         // bytes. The two levels close the body as 16-bit 3 and 4.
         const uint16_t levels[2] = {3, 4};
         return c.recordLayerLink(1, s == 1, levels, 2);
       },
       5, {0, 1}, cat({{1, 0, 2, 0, 0, 0, 1, 2, 0, 0, 0, 0, 4, 0, 0, 0}, zeros(8), {3, 0, 4, 0}}), D::Full},
      {"group commands", [](auto& c, uint8_t s) { return c.recordLayerListOp(s, 1, 2, {3, 4}); }, 5,
       {8, 11, 12, 13, 16}, {1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0}, D::Full},
      {"group offsets", [](auto& c, uint8_t s) { return c.recordLayerListOpEx(s, 1, 2, TPoint{5, 6}, {7, 8}); }, 5,
       {9, 10}, {1, 0, 2, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0}, D::Full},
      {"layer image",
       [](auto& c, uint8_t s) {
         // The one pixel 0x44332211 ends the body as 0x11,0x22,0x33,0x44. The 32-bit field at
         // offset 12 is 4 here, the size of what follows the 22-byte head. There is no attribute
         // block and no name.
         TMTC image(1, 1);
         *image.pixelAt(0, 0) = 0x44332211u;
         // Subcodes 0, 1 and 2 give one body, so the subcode does not change the bytes. The empty
         // name writes a length of 0 at offset 16.
         return c.recordLayerImage(1, image, s, "", nullptr);
       },
       12, {0, 1, 2}, {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 32, 0, 4, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x11, 0x22, 0x33, 0x44},
       D::Document, {0, 1, 2}},
      {"area edits", [](auto& c, uint8_t s) { return c.recordLayerEdit(1, 0xFF0000, s, nullptr, nullptr); }, 6,
       {0, 1, 3, 5, 6}, cat({{1, 0, 0, 0, 0xFF, 0}, zeros(16)}), D::Full},
      {"rectangle", [=](auto& c, uint8_t s) { return c.recordLayerEdit(1, 0, s, &p1, &p2); }, 6, {1},
       cat({{1, 0, 0, 0, 0, 0}, f32s({1.5f, 2.0f, -1.0f, 0.25f})}), D::Full},
      {"polygon", [=](auto& c, uint8_t) { return c.recordPolygonFill(1, polygon.data(), 2); }, 6, {4},
       cat({{1, 0, 2, 0}, f32s({1.5f, 2.0f, -1.0f, 0.25f})}), D::Full},
      {"mask commands", [](auto& c, uint8_t s) { return c.recordMaskCommand(1, 3, s); }, 10,
       {0, 1, 2, 3, 4, 5, 6, 11, 20, 21}, {1, 0, 3, 0}, D::Document, {0, 2, 4, 5, 11}},
      {"wide mask commands", [](auto& c, uint8_t s) { return c.recordMaskCommandEx(1, 2, s, {3, 4}); }, 10,
       {7, 8, 9, 10, 13, 14, 22, 24, 25, 26}, {1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0}, D::Document, {7, 9, 22, 24}},
      {"mask shapes", [=](auto& c, uint8_t s) { return c.recordMaskShape(1, 2, s, 3, p1, p2); }, 10, {16, 17, 19},
       cat({{1, 0, 2, 0, 3, 0}, f32s({1.5f, 2.0f, -1.0f, 0.25f})})},
      {"mask polygon", [=](auto& c, uint8_t) { return c.recordMaskPolygon(1, 2, 3, polygon.data(), 2); }, 10, {18},
       cat({{1, 0, 2, 0, 3, 0, 2, 0}, f32s({1.5f, 2.0f, -1.0f, 0.25f})})},
      {"mask name", [](auto& c, uint8_t) { return c.recordMaskName(2, "m"); }, 10, {12}, {2, 0, 2, 0, 'm', 0}},
      {"filter", [](auto& c, uint8_t s) { return c.recordFilter(1, 2, s); }, 32, {64}, {1, 0, 2, 0}, D::Full},
      {"filter 2", [](auto& c, uint8_t s) { return c.recordFilter2(1, 2, {3, 4}, s); }, 33, {2},
       {1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0}, D::Full},
      {"filter 4", [](auto& c, uint8_t s) { return c.recordFilter4(1, 2, {3, 4, 5, 6}, s); }, 34, {3},
       {1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}, D::Full},
      {"filter 6", [](auto& c, uint8_t s) { return c.recordFilter6(1, 2, {3, 4, 5, 6, 7, 8}, s); }, 35, {16},
       {1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0}, D::Full},
      {"filter record",
       [=](auto& c, uint8_t s) {
         const uint8_t data[4] = {9, 8, 7, 6};
         // Only four data bytes appear after the record in the expected body.
         return c.recordFilterRecord(s, record, data);
       },
       38, {39, 51, 54, 74}, cat({recordBytes, {9, 8, 7, 6}}), D::Full},
  };
}

// Loops over every case and subcode. Each check must see the state set written in full, so no item
// may be cached from an earlier event.
TEST_F(CommandRecorderTest, EveryCallWritesItsPacket) {
  // Each command starts from a stream that carries no state, so that the
  // state set it records shows whole.
  ASSERT_TRUE(store.undoEvent());
  for (const CommandCase& c : commandCases()) {
    for (uint8_t subcode : c.subcodes) {
      SCOPED_TRACE(::testing::Message() << c.name << " " << int(subcode));
      // The trace names the case and subcode, so a failure points at one entry of the table.
      const std::vector<SPacket> packets = recordedBy([&](CCommandRecorder& r) { return c.call(r, subcode); });
      ASSERT_FALSE(packets.empty());
      // State items first, the command last.
      std::vector<int> state;
      // Every packet except the last must be a state or data item. The last one is the command.
      for (size_t i = 0; i + 1 < packets.size(); ++i) {
        EXPECT_LE(packets[i].type, kPktData);
        state.push_back(hdr(packets[i].type, packets[i].subcode));
      }
      EXPECT_EQ(packets.back().type, c.type);
      EXPECT_EQ(packets.back().subcode, subcode);
      EXPECT_EQ(packets.back().body, c.body);
      const bool layerAndMask = contains(state, hdr(kPktState, kStateLayerMask));
      // State subcode 13 is the stroke item, which only the full set carries.
      const bool stroke = contains(state, hdr(kPktState, 13));
      EXPECT_EQ(stroke, c.set == StateSet::Full);
      EXPECT_EQ(layerAndMask, c.set != StateSet::Version);
      // Commands recorded with the version set never write layer-and-mask, so their cache state
      // says nothing.
      if (c.set != StateSet::Version) {
        // A structural subcode leaves layer-and-mask uncached, so the next command records it
        // again. Every other subcode leaves it cached.
        EXPECT_EQ(store.isCached(kStateLayerMask), !contains(c.structural, subcode));
      }
      expectCatalogueSizes(store);
      // Undoing each event gets rid of its cached items too, so the next subcode again starts from
      // a stream with no state.
      ASSERT_TRUE(store.undoEvent());
    }
  }
}

// For each of the four filter types, every code from 0 to 255 is tried. A call succeeds exactly
// when the packet size rule gives that code a fixed body of 4 + 8n bytes.
TEST_F(CommandRecorderTest, FiltersTakeExactlyTheCodesOfTheirPacketType) {
  const std::function<bool(CCommandRecorder&, uint8_t)> calls[] = {
      [](auto& c, uint8_t code) { return c.recordFilter(1, 2, code); },
      [](auto& c, uint8_t code) { return c.recordFilter2(1, 2, {3, 4}, code); },
      [](auto& c, uint8_t code) { return c.recordFilter4(1, 2, {3, 4, 5, 6}, code); },
      [](auto& c, uint8_t code) { return c.recordFilter6(1, 2, {3, 4, 5, 6, 7, 8}, code); },
  };
  for (uint8_t n = 0; n < 4; ++n) {
    // n = 0 to 3 covers the calls taking 0, 2, 4 and 6 values.
    const uint8_t type = uint8_t(kPktFilter0 + n);
    for (int code = 0; code < 256; ++code) {
      SCOPED_TRACE(::testing::Message() << int(type) << "," << code);
      const SPacketSizeRule rule = packetSizeRule(type, uint8_t(code));
      // For n = 2 the base must be 20: 2 bytes of layer, 2 bytes of the second argument and four
      // 32-bit values. A code of the right type but another size rule is refused.
      const bool known = rule.rule == BodyRule::Fixed && rule.base == 4u + 8u * n;
      const uint32_t from = store.writePosition();
      EXPECT_EQ(calls[n](commands, uint8_t(code)), known);
      if (!known) {
        // A refused code must not write even a state item.
        EXPECT_EQ(store.writePosition(), from);
        continue;
      }
      const std::vector<SPacket> packets = packetsOf(store, from);
      ASSERT_FALSE(packets.empty());
      // Packets are not undone here, so state written for earlier codes stays cached. Only the
      // last packet is checked.
      EXPECT_EQ(hdr(packets.back().type, packets.back().subcode), hdr(type, code));
      EXPECT_EQ(packets.back().body.size(), 4u + 8u * n);
    }
  }
  expectCatalogueSizes(store);
}

TEST_F(CommandRecorderTest, SubcodesOutsideACallsListWriteNothing) {
  // Each call below is refused. Some have a subcode outside their list; others have bad input: an
  // unknown layer, a null polygon with count -1, an image without pixels, or bounds lying outside
  // the 4x4 region.
  const TPointF p{1, 1};
  TChannel region(4, 4);
  const std::array<TPoint, 3> three{};
  const std::function<bool(CCommandRecorder&)> calls[] = {
      [](auto& c) { return c.recordLayerCommand(1, 0, 6); },
      [](auto& c) { return c.recordLayerCommandEx(1, 0, 11, {}); },
      [](auto& c) { return c.recordLayerAttribute(1, 0, 19); },
      [](auto& c) { return c.recordLayerAttribute(99, 0, 16); },  // no such layer
      [](auto& c) { return c.recordFilter(1, 0, 2); },             // a code of type 33
      [](auto& c) { return c.recordFilter2(1, 0, {0, 0}, 64); },
      [](auto& c) { return c.recordFilter6(1, 0, {}, 3); },
      [](auto& c) { return c.recordFilterRecord(40, SEventRecord{}, nullptr); },
      [](auto& c) { return c.recordDocumentEvent(6); },
      [](auto& c) { return c.recordDocumentEventValue(1, 0, 27); },
      [](auto& c) { return c.recordMergeVisible(7, 0, 0, {}); },
      [](auto& c) { return c.recordImageScale(1, 1, 2, 0); },
      [](auto& c) { return c.recordMaskCommand(1, 0, 7); },
      [](auto& c) { return c.recordMaskCommandEx(1, 0, 5, {}); },
      [=](auto& c) { return c.recordMaskShape(1, 0, 18, 0, p, p); },
      [](auto& c) { return c.recordLayerListOp(9, 1, 0, {}); },
      [](auto& c) { return c.recordLayerListOpEx(8, 1, 0, TPoint{}, {}); },
      [=](auto& c) { return c.recordLayerEdit(1, 0, 4, &p, &p); },
      [](auto& c) { return c.recordPolygonFill(1, nullptr, -1); },
      [&](auto& c) { return c.recordFillRegion(1, 0, 2, SFillArgs{}, nullptr, region, SRectXYWH{0, 0, 4, 4}); },
      [&](auto& c) { return c.recordFillRegionEx(1, 0, 0, SFillArgs{}, three, region, SRectXYWH{0, 0, 4, 4}); },
      [&](auto& c) { return c.recordTextFill(1, 0, 0, SLogFont{}, 0, 0, "x", TPoint{}, region, {0, 0, 4, 4}, 0); },
      [&](auto& c) { return c.recordLayerImage(1, TMTC(2, 2), 3, "", nullptr); },
      [&](auto& c) { return c.recordLayerImage(1, TMTC(), 0, "", nullptr); },  // no pixels
      [&](auto& c) { return c.recordFillRegion(1, 0, 0, SFillArgs{}, nullptr, region, SRectXYWH{9, 9, 2, 2}); },
  };
  // One fixed position for every call, so no refused call may leave bytes behind, committed or
  // not.
  const uint32_t end = store.writePosition();
  for (size_t i = 0; i < std::size(calls); ++i) {
    EXPECT_FALSE(calls[i](commands)) << "call " << i;
    EXPECT_EQ(store.writePosition(), end) << "call " << i;
  }
}

// Cases run in a row without undo. A case that keeps the cache follows one that cleared it, so a
// non-structural command must record layer-and-mask again and cache it once more.
TEST_F(CommandRecorderTest, StructuralCommandsHaveTheLayerAndMaskRecordedAgain) {
  struct Case {
    // Each call's arguments are fixed inside its lambda.
    std::function<bool(CCommandRecorder&)> call;
    // True when the call must leave layer-and-mask uncached.
    bool clears;
  };
  const Case cases[] = {
      {[](auto& c) { return c.recordLayerCommand(1, 0, 1); }, true},
      {[](auto& c) { return c.recordLayerCommand(1, 0, 2); }, false},
      {[](auto& c) { return c.recordLayerCommandEx(1, 0, 10, {}); }, true},
      {[](auto& c) { return c.recordLayerCommandEx(1, 0, 38, {}); }, false},
      {[](auto& c) { return c.recordLayerAttribute(1, 1, 18); }, true},
      {[](auto& c) { return c.recordLayerAttribute(1, 1, 17); }, false},
      {[](auto& c) { return c.recordMaskCommand(1, 0, 11); }, true},
      {[](auto& c) { return c.recordMaskCommand(1, 0, 3); }, false},
      {[](auto& c) { return c.recordMaskCommandEx(1, 0, 24, {}); }, true},
      {[](auto& c) { return c.recordMaskCommandEx(1, 0, 13, {}); }, false},
      {[](auto& c) { return c.recordDocumentEventValue(1, 0, 26); }, true},
      {[](auto& c) { return c.recordLayerNewEx(1, SNewLayer{}); }, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Every case must be accepted, or its cache check would mean nothing.
    ASSERT_TRUE(cases[i].call(commands));
    EXPECT_EQ(store.isCached(kStateLayerMask), !cases[i].clears) << "case " << i;
  }
}

// Shows which state items each set brings, on a stream with nothing cached.
TEST_F(CommandRecorderTest, DocumentCommandsCarryTheDocumentSetAndEditsTheFullSet) {
  ASSERT_TRUE(store.undoEvent());  // the state recorded in SetUp is gone
  // The layer command (subcode 2) writes the document set, from state subcode 0 to 12, before its
  // packet (4, 2).
  std::vector<SPacket> packets = recordedBy([](auto& c) { return c.recordLayerCommand(1, 0, 2); });
  EXPECT_EQ(headersOf(packets), (std::vector<int>{hdr(0, 0), hdr(0, 2), hdr(0, 3), hdr(0, 4), hdr(0, 5), hdr(0, 8),
                                                   hdr(0, 12), hdr(4, 2)}));
  // The fixture's stroke setting changes before the full-set edit, whose stroke items follow.
  stroke.WIDTH = 30.0f;
  // The edit follows without undo. Of the document set only (0,8) is written again; the other
  // items are still cached from the layer command's event. Then come 13, 16, 17, 18 and the edit
  // (6, 1).
  packets = recordedBy([](auto& c) { return c.recordLayerEdit(1, 0, 1, nullptr, nullptr); });
  EXPECT_EQ(headersOf(packets), (std::vector<int>{hdr(0, 8), hdr(0, 13), hdr(0, 16), hdr(0, 17), hdr(0, 18),
                                                   hdr(6, 1)}));
  expectCatalogueSizes(store);
}

TEST_F(CommandRecorderTest, TheResetPointCarriesTheStartTime) {
  using namespace std::chrono;
  const sys_days day{year{2024} / 2 / 29};
  // A fixed clock makes the start-time body predictable.
  commands.setClock([=] { return system_clock::time_point(day + 13h + 45min + 6s + 789ms); });
  const std::vector<SPacket> packets = recordedBy([](auto& c) { return c.recordReset(); });
  ASSERT_GE(packets.size(), 3u);
  // The start time is the packet right before the reset command.
  const SPacket& time = packets[packets.size() - 2];
  EXPECT_EQ(time.type, kPktData);
  EXPECT_EQ(time.subcode, kDataStartTime);
  // 2024-02-29 is a Thursday.
  EXPECT_EQ(time.body, (Bytes{16, 0, 0, 0, 0xE8, 7, 2, 0, 4, 0, 29, 0, 13, 0, 45, 0, 6, 0, 0x15, 3}));
  EXPECT_EQ(packets.back().type, kPktDocument);
  EXPECT_EQ(packets.back().subcode, kDocReset);
}

// The grid a region fill carries, unpacked.
Bytes unpackRegion(const SPacket& p, uint32_t bounds, uint32_t packedAt, uint32_t header) {
  const uint32_t w = readLE32(p.body.data() + bounds + 8);
  const uint32_t h = readLE32(p.body.data() + bounds + 12);
  Bytes grid(size_t(w) * h);
  EXPECT_EQ(readLE32(p.body.data() + packedAt - 4), w * h);
  // expandExact must fill the grid exactly. A short or overlong stream fails it.
  EXPECT_TRUE(expandExact(p.body.data() + header, readLE32(p.body.data() + packedAt), grid.data(), grid.size()));
  EXPECT_EQ(readLE32(p.body.data() + packedAt - 8), p.body.size() - header);
  return grid;
}

// Pixel (x, y) holds 10y + x, so the part at (2, 3), 5 wide and 4 high, unpacks to rows 3 to 6 of
// columns 2 to 6, from 32 up to 66.
TEST_F(CommandRecorderTest, RegionFillsCarryTheirRegionPacked) {
  TChannel channel(10, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) *channel.pixelAt(x, y) = uint8_t(10 * y + x);
  // The part (2, 3, 5, 4), top-down.
  Bytes expected;
  for (int32_t y = 3; y < 7; ++y)
    for (int32_t x = 2; x < 7; ++x) expected.push_back(uint8_t(10 * y + x));

  const TPoint seed{10, 11};
  // 300 is written as 0x2C,1 and true as 1.
  const SFillArgs args{2, 7, true, 300};
  std::vector<SPacket> packets =
      recordedBy([&](auto& c) { return c.recordFillRegion(1, 3, 1, args, &seed, channel, SRectXYWH{2, 3, 5, 4}); });
  const SPacket& fill = packets.back();
  ASSERT_EQ(hdr(fill.type, fill.subcode), hdr(13, 1));
  // The head holds layer 1 and 3 as 16-bit values, then the layer offset 5 and -6 from SetUp, the
  // seed 10 and 11, and the kind 1 for subcode 1. Next come the arguments 2, 7, 1 and 300, then
  // the bounds 2, 3, 5 and 4.
  EXPECT_EQ(Bytes(fill.body.begin(), fill.body.begin() + 42),
            (Bytes{1, 0, 3, 0, 5, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xFF, 10, 0, 0, 0, 11, 0, 0, 0, 1, 2, 7, 1, 0x2C, 1,
                   2, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0}));
  EXPECT_EQ(unpackRegion(fill, kRegion54Bounds, kRegion54Packed, kRegion54Header), expected);

  const std::array<TPoint, 3> points{TPoint{1, 2}, TPoint{3, 4}, TPoint{5, 6}};
  packets = recordedBy(
      [&](auto& c) { return c.recordFillRegionEx(1, 0, 3, args, points, channel, SRectXYWH{2, 3, 5, 4}); });
  const SPacket& grow = packets.back();
  ASSERT_EQ(hdr(grow.type, grow.subcode), hdr(13, 3));
  // The wide layout puts the three points as six 32-bit values after layer 1 and 0, then 8 zero
  // bytes. Next come kind 5 for subcode 3 and the fill arguments.
  EXPECT_EQ(Bytes(grow.body.begin(), grow.body.begin() + 44),
            cat({{1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}, zeros(8),
                 {5, 2, 7, 1, 0x2C, 1, 0, 0}}));
  // Both layouts must carry the same packed grid, only at their own offsets.
  EXPECT_EQ(unpackRegion(grow, kRegion72Bounds, kRegion72Packed, kRegion72Header), expected);
  expectCatalogueSizes(store);
}

// The kind byte depends on the subcode alone. Subcodes 0 and 4 give kind 0, but the wide calls
// give 4 for subcodes 2 and 5.
TEST_F(CommandRecorderTest, RegionFillsNameTheirKindAfterTheSubcode) {
  TChannel region(4, 4);
  const std::array<TPoint, 3> points{};
  struct Case {
    uint8_t subcode;
    bool wide;
    uint8_t kind;
  };
  const Case cases[] = {{0, false, 0}, {1, false, 1}, {4, false, 0}, {16, false, 2}, {17, false, 3},
                        {32, false, 6}, {2, true, 4},  {3, true, 5},  {5, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.subcode));
    const std::vector<SPacket> packets = recordedBy([&](auto& r) {
      return c.wide ? r.recordFillRegionEx(1, 0, c.subcode, SFillArgs{}, points, region, {0, 0, 4, 4})
                    : r.recordFillRegion(1, 0, c.subcode, SFillArgs{}, nullptr, region, {0, 0, 4, 4});
    });
    const SPacket& fill = packets.back();
    EXPECT_EQ(hdr(fill.type, fill.subcode), hdr(kPktRegionFill, c.subcode));
    EXPECT_EQ(fill.body[c.wide ? kRegion72Kind : kRegion54Kind], c.kind);
    // Every region fill leaves layer-and-mask uncached.
    EXPECT_FALSE(store.isCached(kStateLayerMask));
  }
  expectCatalogueSizes(store);
}

// A region that packs past what one packet carries goes into several fill
// packets of one event, each within the limit, in bands of whole rows: a
// fill or a painted text paints band by band, a replaced selection (a wand's,
// a text's) takes the first band and adds the others, an intersection
// carries the whole bounds each time (the other bands at 255). Recorded
// twice in a row, the player tells the two events' packets apart.
TEST_F(CommandRecorderTest, ARegionThatPacksPastOnePacketGoesIntoSeveralOfOneEvent) {
  // OR-ing each random byte with 1 makes every byte odd and never 0. The fixed seed makes the
  // region, and so the banding, the same on every run.
  TChannel noise(512, 512);
  std::mt19937 random(7);
  for (int64_t i = 0; i < noise.ByteSize(); ++i) noise.Bits[i] = uint8_t(random() | 1);
  // Noise in its top 192 rows only: the first of the bands its average
  // density asks for is too dense and is cut again.
  TChannel noiseAtTop(512, 512);
  // Rows from 192 down are 255. The dense top therefore has to be cut into more bands than the
  // average density suggests.
  for (int64_t i = 0; i < noiseAtTop.ByteSize(); ++i)
    noiseAtTop.Bits[i] = i < int64_t(192) * 512 ? uint8_t(random() | 1) : 255;
  struct Case {
    uint8_t subcode;
    uint8_t combine;
    // For example, subcode 1 with combine 0 expects 0 on the first band and 1 on every other one.
    std::vector<uint8_t> combines;  // of the first packet and of the others
    // Intersections (combine 3 here) carry the full 512 by 512 bounds in every piece, not one
    // band.
    bool wholeBounds;
    const TChannel* region;
  };
  const Case cases[] = {{0, 0, {0, 0}, false, &noise},        {1, 0, {0, 1}, false, &noise},
                        {1, 2, {2, 2}, false, &noise},        {1, 3, {3, 3}, true, &noise},
                        {16, 0, {0, 0}, false, &noise},       {17, 0, {0, 1}, false, &noise},
                        {17, 1, {1, 1}, false, &noise},       {17, 3, {3, 3}, true, &noise},
                        {0, 0, {0, 0}, false, &noiseAtTop},   {1, 0, {0, 1}, false, &noiseAtTop},
                        {1, 3, {3, 3}, true, &noiseAtTop}};
  const TPoint seed{200, 300};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.subcode) + "/" + std::to_string(c.combine) +
                 (c.region == &noise ? " noise" : " noise at the top"));
    // The call must add exactly one committed event, however many packets it splits into.
    const uint32_t events = store.committedCount();
    const auto once = [&](auto& r) {
      return r.recordFillRegion(1, 0, c.subcode, SFillArgs{.combine = c.combine}, &seed, *c.region,
                                SRectXYWH{0, 0, 512, 512});
    };
    // Packets are filtered to the region fills below. Any state items written first are left out.
    std::vector<SPacket> packets = recordedBy(once);
    EXPECT_EQ(store.committedCount(), events + 1);
    std::erase_if(packets, [](const SPacket& p) { return p.type != kPktRegionFill; });
    // At least four bands, so the banding is really tested.
    ASSERT_GE(packets.size(), 4u);
    // The same event again: its packets follow the first event's, and only
    // the first of them starts an event.
    std::vector<SPacket> twice = packets;
    std::vector<SPacket> again = recordedBy(once);
    std::erase_if(again, [](const SPacket& p) { return p.type != kPktRegionFill; });
    ASSERT_EQ(again.size(), packets.size());
    twice.insert(twice.end(), again.begin(), again.end());
    for (size_t i = 1; i < twice.size(); ++i) {
      SRegion54Body prev, next;
      ASSERT_TRUE(readRecord(twice[i - 1].body.data(), kRegion54Header, prev, SRegion54Body::fields));
      ASSERT_TRUE(readRecord(twice[i].body.data(), kRegion54Header, next, SRegion54Body::fields));
      // False only for the second run's first piece, which must be recognised as a new event.
      const bool sameEvent = i != packets.size();
      if (c.wholeBounds) {
        // Each piece of an intersection carries the whole bounds: a second
        // identical one, which changes nothing, is taken for the same event.
        EXPECT_TRUE(continuesRegionPieces(c.subcode, prev, next)) << i;
      } else {
        EXPECT_EQ(continuesRegionPieces(c.subcode, prev, next), sameEvent) << i;
      }
    }
    int64_t rows = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      const SPacket& p = packets[i];
      EXPECT_EQ(p.subcode, c.subcode);
      // Each piece's packed data stays within kRegionPackedMax.
      EXPECT_LE(p.body.size() - kRegion54Header, kRegionPackedMax);
      EXPECT_EQ(p.body[kRegion54Kind + 1], c.combines[i == 0 ? 0 : 1]) << i;
      // y and height are the second and fourth 32-bit fields of the bounds. Each band's y must
      // equal the rows covered so far.
      const int32_t y = int32_t(readLE32(p.body.data() + kRegion54Bounds + 4));
      const int32_t h = int32_t(readLE32(p.body.data() + kRegion54Bounds + 12));
      EXPECT_EQ(readLE32(p.body.data() + kRegion54Bounds + 8), 512u);
      if (c.wholeBounds) {
        EXPECT_EQ(y, 0);
        EXPECT_EQ(h, 512);
      } else {
        EXPECT_EQ(y, rows) << "bands in order, none left out";
        rows += h;
      }
    }
    if (!c.wholeBounds) {
      // The bands must cover all 512 rows, with no gap and no overlap.
      EXPECT_EQ(rows, 512);
    }
  }
  expectCatalogueSizes(store);
}

// A colour range's selection goes into the recording whole: one event of
// the range data and then the selection's region, in bands of whole rows
// side by side, one packet each, when it packs past one packet.
TEST_F(CommandRecorderTest, AColourRangeSelectionOfAnySizeIsRecorded) {
  TChannel noise(512, 512);
  // Another fixed seed; the odd bytes again never pack flat.
  std::mt19937 random(11);
  for (int64_t i = 0; i < noise.ByteSize(); ++i) noise.Bits[i] = uint8_t(random() | 1);
  // Passed with entries and a count of 1. The next test shows how they are laid out.
  std::array<uint8_t, 20> range{};
  range[0] = 1;
  const uint8_t entries[8] = {0x10, 0x20, 0x30, 0, 1, 40, 0, 0};
  // The range data and every band must land in one event.
  const uint32_t events = store.committedCount();
  std::vector<SPacket> packets =
      recordedBy([&](auto& c) { return c.recordColorRangeMask(1, 0, range, entries, 1, noise, {0, 0, 512, 512}); });
  EXPECT_EQ(store.committedCount(), events + 1);
  // Keeps only the region fills and the colour-range state item, which must come first.
  std::erase_if(packets, [](const SPacket& p) {
    return p.type != kPktRegionFill && (p.type != kPktState || p.subcode != kStateColorRange);
  });
  // The state item plus at least four bands.
  ASSERT_GE(packets.size(), 5u);
  EXPECT_EQ(hdr(packets[0].type, packets[0].subcode), hdr(0, kStateColorRange));
  int32_t rows = 0;
  SRegion54Body prev;
  for (size_t i = 1; i < packets.size(); ++i) {
    SCOPED_TRACE(i);
    const SPacket& fill = packets[i];
    ASSERT_EQ(hdr(fill.type, fill.subcode), hdr(kPktRegionFill, kRegionColorRange));
    SRegion54Body body;
    ASSERT_TRUE(readRecord(fill.body.data(), kRegion54Header, body, SRegion54Body::fields));
    EXPECT_EQ(body.x, 0);
    EXPECT_EQ(body.width, 512);
    // Bands run top-down, side by side, each starting where the last one ended.
    EXPECT_EQ(body.y, rows);
    EXPECT_GT(body.unpacked, 0u);
    EXPECT_LE(body.packed, kRegionPackedMax);
    if (i > 1) {
      // Each band after the first must be taken as part of the same event as the band before.
      EXPECT_TRUE(continuesRegionPieces(kRegionColorRange, prev, body));
    }
    rows += body.height;
    prev = body;
  }
  EXPECT_EQ(rows, 512);
  expectCatalogueSizes(store);
}

// The font and the text are written as state items before the fill.
TEST_F(CommandRecorderTest, TextFillsCarryFontTextAndCoverage) {
  TChannel coverage(4, 4);
  SLogFont font;
  font.Height = -12;
  std::vector<SPacket> packets = recordedBy([&](auto& c) {
    return c.recordTextFill(1, 0, 17, font, 2, 3, "Ab", TPoint{7, 8}, coverage, SRectXYWH{0, 0, 4, 4}, 2);
  });
  ASSERT_GE(packets.size(), 3u);
  EXPECT_EQ(hdr(packets[0].type, packets[0].subcode), hdr(0, kStateFont));
  EXPECT_EQ(hdr(packets[1].type, packets[1].subcode), hdr(0, kStateText));
  // The text uses the same length rule as names: "Ab" plus its zero is 3, which rounds to 4.
  EXPECT_EQ(packets[1].body, (Bytes{4, 0, 'A', 'b', 0, 0}));
  const SPacket& fill = packets.back();
  ASSERT_EQ(hdr(fill.type, fill.subcode), hdr(13, 17));
  // Kind 3 matches subcode 17 in the kind table above.
  EXPECT_EQ(fill.body[kRegion54Kind], 3);
  EXPECT_EQ(fill.body[21], 2);  // the selection's combine mode
  // The text position's x, 7, sits at offset 12, where a region fill carries its seed.
  EXPECT_EQ(readLE32(fill.body.data() + 12), 7u);
}

TEST_F(CommandRecorderTest, AColourRangeSelectionCarriesItsParametersFirst) {
  TChannel region(3, 3);
  std::array<uint8_t, 20> range{};
  range[0] = 0x42;
  // Two entries of 8 bytes each, matching the count of 2 passed below.
  const uint8_t entries[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<SPacket> packets =
      recordedBy([&](auto& c) { return c.recordColorRangeMask(1, 4, range, entries, 2, region, {0, 0, 3, 3}); });
  ASSERT_GE(packets.size(), 2u);
  const SPacket& data = packets[packets.size() - 2];
  ASSERT_EQ(hdr(data.type, data.subcode), hdr(0, kStateColorRange));
  // 36 is the 20 range bytes plus the 16 entry bytes. The range starts at offset 4, and the
  // entries start at offset 24, which is 4 + 20.
  EXPECT_EQ(readLE32(data.body.data()), 36u);
  EXPECT_EQ(data.body[4], 0x42);
  EXPECT_EQ(Bytes(data.body.begin() + 24, data.body.end()), Bytes(entries, entries + 16));
  // Subcode 32 has kind 6, as in the kind table.
  EXPECT_EQ(hdr(packets.back().type, packets.back().subcode), hdr(13, 32));
  EXPECT_EQ(packets.back().body[kRegion54Kind], 6);
  expectCatalogueSizes(store);
}

TEST_F(CommandRecorderTest, LayerImagesCarryTheirPixels) {
  TMTC image(3, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) *image.pixelAt(x, y) = 0x01020304u * uint32_t(1 + x + 3 * y);
  std::array<uint8_t, 72> attributes{};
  attributes[0] = 0x77;
  std::vector<SPacket> packets =
      recordedBy([&](auto& c) { return c.recordLayerImage(1, image, 1, "img", attributes.data()); });
  const SPacket& p = packets.back();
  ASSERT_EQ(hdr(p.type, p.subcode), hdr(12, 1));
  // Layer 1, width 3 and height 2, then 32 and a flag byte of 1 for the attributes that are
  // present. After that comes 100, the size after the head: 72 + 4 + 24. Then the name length 4
  // and the pixel bytes 24.
  EXPECT_EQ(Bytes(p.body.begin(), p.body.begin() + 22),
            (Bytes{1, 0, 3, 0, 0, 0, 2, 0, 0, 0, 32, 1, 100, 0, 0, 0, 4, 0, 24, 0, 0, 0}));
  EXPECT_EQ(p.body[22], 0x77);
  EXPECT_EQ(Bytes(p.body.begin() + 94, p.body.begin() + 98), (Bytes{'i', 'm', 'g', 0}));
  // The pixels follow the 22-byte head, the 72 attribute bytes and the 4 name bytes, as their raw
  // bytes.
  EXPECT_EQ(Bytes(p.body.begin() + 98, p.body.end()), Bytes(image.Bits, image.Bits + 24));
  expectCatalogueSizes(store);
}

// An image recorded from its tiles, copied straight into the store, is the
// packet its plane gives, byte for byte (partial tiles, flat and painted
// tiles; a picture over several segments of the store, whose pieces start
// and end inside pixels and rows, the flat segments among them packed).
TEST_F(CommandRecorderTest, LayerImagesFromTilesAreThePacketsOfTheirPlanes) {
  // Sizes that are not multiples of a tile, so there are partial tiles at the right and bottom
  // edges.
  for (const auto& [w, h] : {std::pair{70, 75}, std::pair{301, 190}}) {
    TMTC plane(w, h);
    for (int32_t y = 0; y < plane.Height; ++y)
      for (int32_t x = 0; x < plane.Width; ++x)
        *plane.pixelAt(x, y) = y < 32 || y >= 100 ? 0x80112233u : (uint32_t(x) * 2654435761u) ^ uint32_t(y * 977);
    CBlockVMTC tiles(w, h);
    ASSERT_TRUE(tiles.copyFromPlaneRect(plane, TPoint{0, 0}, 255, SRectXYWH{0, 0, w, h}));
    (void)tiles.compact();
    std::array<uint8_t, 72> attributes{};
    attributes[5] = 9;
    const std::vector<SPacket> fromPlane =
        recordedBy([&](auto& c) { return c.recordLayerImage(2, plane, 0, "pic", attributes.data()); });
    const std::vector<SPacket> fromTiles =
        recordedBy([&](auto& c) { return c.recordLayerImage(2, tiles, 0, "pic", attributes.data()); });
    ASSERT_EQ(fromPlane.size(), fromTiles.size());
    // Both calls go into one store one after the other. Only the image packets' bodies are
    // compared.
    EXPECT_EQ(fromPlane.back().body, fromTiles.back().body) << w << "x" << h;
    // For 70 by 75 that is 22 + 72 + 4 + 21000 = 21098 bytes.
    EXPECT_EQ(fromTiles.back().body.size(), 22u + 72 + 4 + size_t(w) * h * 4);
    expectCatalogueSizes(store);
  }
}

TEST_F(CommandRecorderTest, FilterImagesComeBeforeTheirRecord) {
  TMTC texture(2, 2);
  // 63 parameter bytes. The first one, 5, must appear at body offset 50.
  std::array<uint8_t, 63> params{};
  params[0] = 5;
  std::vector<SPacket> packets = recordedBy([&](auto& c) {
    // Only the first image slot is given. The second is empty and writes no state item before the
    // record.
    return c.recordFilterWithImages(1, 2, params, 11, 12, SFilterImage{&texture, "tex"}, SFilterImage{});
  });
  ASSERT_GE(packets.size(), 2u);
  const SPacket& image = packets[packets.size() - 2];
  ASSERT_EQ(hdr(image.type, image.subcode), hdr(0, kStateFilterImage1));
  // The name "tex" with its zero gives the 16-bit length 4 at offset 16.
  EXPECT_EQ(readLE16(image.body.data() + 16), 4);  // the name "tex"
  const SPacket& rec = packets.back();
  ASSERT_EQ(hdr(rec.type, rec.subcode), hdr(38, 40));
  // Layer 1 and 2, then 63, 1 and 63 as 16-bit values. The values 11 and 12 follow at offsets 18
  // and 20.
  EXPECT_EQ(Bytes(rec.body.begin(), rec.body.begin() + 10), (Bytes{1, 0, 2, 0, 63, 0, 1, 0, 63, 0}));
  EXPECT_EQ(readLE16(rec.body.data() + 18), 11);
  EXPECT_EQ(readLE16(rec.body.data() + 20), 12);
  EXPECT_EQ(rec.body[50], 5);
  // A 50-byte head followed by the parameters.
  EXPECT_EQ(rec.body.size(), 50u + 63u);
  expectCatalogueSizes(store);
}

TEST_F(CommandRecorderTest, AGradientFillWhoseGradientCannotBeWrittenWritesNothing) {
  CColorSlotGroup stops(4);
  // Two stops, from black to white, then normalized before the tool source hands them out.
  ASSERT_TRUE(stops.putColor(0, 0, 255, 0x10000));
  ASSERT_TRUE(stops.putColor(1, 0xFFFFFF, 255, 0x10000));
  ASSERT_TRUE(stops.normalize());
  tools.gradient = &stops;
  // With the full-size store the gradient's state item comes right before the edit.
  std::vector<SPacket> packets = recordedBy([](auto& c) { return c.recordLayerEdit(1, 0, 2, nullptr, nullptr); });
  ASSERT_GE(packets.size(), 2u);
  EXPECT_EQ(hdr(packets[packets.size() - 2].type, packets[packets.size() - 2].subcode), hdr(0, kStateGradient));

  // The gradient is the first packet that does not fit: the whole event goes.
  CEventMngr small{nullptr, 128, 128};
  CStateRecorder smallState{small, doc, &tools};
  CCommandRecorder smallCommands{small, smallState, doc};
  // A new recording in the small store, committed so that the edit below starts a fresh event.
  ASSERT_TRUE(small.startRecording(&stroke, nullptr, 8, 8));
  ASSERT_TRUE(small.commit());
  // Allows only segment 0 to be allocated, so any write that needs a further segment fails.
  small.setSegmentAllocHook([](size_t index) { return index == 0; });
  EXPECT_FALSE(smallCommands.recordLayerEdit(1, 0, 2, nullptr, nullptr));
  // A failed event is removed whole: the write position is back at the last commit.
  EXPECT_EQ(small.writePosition(), small.committedEnd());
  // Neither state item may remain cached from the failed event, or a later command would skip
  // recording it.
  EXPECT_FALSE(small.isCached(kStateGradient));
  EXPECT_FALSE(small.isCached(kStateStrokeEffect));
}

}  // namespace
}  // namespace pg::test
