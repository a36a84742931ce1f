// Replay of the brush items: tones and image nibs defined once by id, the
// gradient, the pen renderer's records and their hand-over to the tool
// window.
#include <gtest/gtest.h>

#include "brush/pen_render.h"
#include "brush/pen_shape_obj.h"
#include "brush/tone_list.h"
#include "brush/tone_patterns.h"
#include "replay_fixture.h"
#include "core/little_endian.h"

namespace pg::test {
namespace {

// (0, 36): a stored 8 x 8 tile of the id.
std::vector<uint8_t> toneDefinition(uint32_t id) {
  std::vector<uint8_t> tile(64);
  // Stepping by 4 keeps all 64 values within a byte, from 0 to 252, so the tile is not uniform.
  for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint8_t(i * 4);
  SToneDefinition def;
  def.id = id;
  writeLE16(def.record.data(), 8);       // bit depth
  writeLE32(def.record.data() + 12, 100);  // value
  // Offsets 24 and 28 both hold 8, matching the 8 x 8 tile that the 64 bytes make.
  writeLE32(def.record.data() + 24, 8);
  writeLE32(def.record.data() + 28, 8);
  std::vector<uint8_t> packed;
  // packForPacket writes the packed length into the definition; the padded length is then taken
  // from the bytes it actually produced, so both lengths agree with what is appended.
  EXPECT_TRUE(packForPacket(tile.data(), tile.size(), packed, def.packedLength));
  def.unpackedLength = 64;
  def.paddedLength = uint32_t(packed.size());
  std::vector<uint8_t> body(kToneDefineBytes);
  // The fixed head of kToneDefineBytes comes first and the packed tile is appended right after it.
  def.encode(body.data());
  body.insert(body.end(), packed.begin(), packed.end());
  return body;
}

// The test below reads the value of 50 back as the tone's Scale and originX as its OffsetX.
std::vector<uint8_t> toneSelection(uint32_t id, int32_t originX) {
  SToneSelection sel;
  sel.id = id;
  sel.value = 50;
  sel.originX = originX;
  std::vector<uint8_t> body(kToneSelectBytes);
  sel.encode(body.data());
  return body;
}

// The head declares dataLength / kGradientStopBytes stops along with dataLength itself, even when
// dataLength is not a whole number of stops; the loop encodes only whole stops and leaves any
// remainder zero.
std::vector<uint8_t> gradient(uint16_t dataLength) {
  std::vector<uint8_t> body(kGradientHeadBytes + dataLength, 0);
  SGradientHeader{uint16_t(dataLength / kGradientStopBytes), dataLength}.encode(body.data());
  for (uint16_t i = 0; i + kGradientStopBytes <= dataLength; i += kGradientStopBytes) {
    SColorSlot slot;
    slot.Used = slot.Enabled = 1;
    // Shifting by i / 3 gives each stop a different colour; the first stop is 0x000000FF.
    slot.Color = 0x000000FFu << (i / 3);
    slot.Weight = 1;
    encodeColorSlot(slot, body.data() + kGradientHeadBytes + i);
  }
  return body;
}

// The constructor appends a paper colour of 0 and seals the stream, then checks that the replay
// started, so a test's first step() replays its first event.
struct StateReplay {
  explicit StateReplay(StreamBuilder s) : r(s.paperColor(0).seal()) {
    EXPECT_EQ(r.engine->startLoaded(), ReplayStart::Started);
  }
  ReplayStep step() { return r.engine->replayNext(); }
  RawReplay r;
};

TEST(ReplayBrushState, TonesAreDefinedOnceAndSelectedById) {
  StateReplay ok(StreamBuilder().imageCreate()
                     .packet(kPktState, kStateTone, toneDefinition(5))
                     .packet(kPktState, kStateToneSelect, toneSelection(5, 3)));
  // One step replays both the definition and the selection, which leaves exactly one tone, current
  // at index 0.
  EXPECT_EQ(ok.step(), ReplayStep::EventDone);
  CToneMngr& tones = ok.r.engine->replayTones();
  ASSERT_EQ(tones.count(), 1);
  EXPECT_EQ(tones.currentIndex(), 0);
  EXPECT_EQ(tones.current()->OffsetX, 3);
  EXPECT_EQ(tones.current()->Scale, 50);

  struct Case {
    const char* what;
    StreamBuilder stream;
    ReplayStep expected;
  };
  // A second definition of id 5 fails even when a paper colour separates it from the first, but is
  // accepted after a kDocReset packet.
  const Case cases[] = {
      {"selected before defined",
       StreamBuilder().imageCreate().packet(kPktState, kStateToneSelect, toneSelection(5, 0)), ReplayStep::Error},
      {"defined twice",
       StreamBuilder().imageCreate().packet(kPktState, kStateTone, toneDefinition(5)).paperColor(0).packet(
           kPktState, kStateTone, toneDefinition(5)),
       ReplayStep::Error},
      {"defined again after a reset point",
       StreamBuilder().imageCreate().packet(kPktState, kStateTone, toneDefinition(5)).packet(kPktDocument, kDocReset)
           .packet(kPktState, kStateTone, toneDefinition(5)),
       ReplayStep::EventDone},
  };
  for (const Case& c : cases) {
    StateReplay r(c.stream);
    ReplayStep last = ReplayStep::EventDone;
    // At most three steps are taken, stopping at the first that is not EventDone; only whether an
    // Error was met is compared, so reaching End counts as success.
    for (int i = 0; i < 3 && last == ReplayStep::EventDone; ++i) last = r.step();
    EXPECT_EQ(last == ReplayStep::Error, c.expected == ReplayStep::Error) << c.what;
  }
}

TEST(ReplayBrushState, GradientLengths) {
  // Only the 48-byte body is accepted, giving stops up to index 1; the empty body and the 25-byte
  // body both stop with BadField.
  for (uint16_t length : {0, 25, 48}) {
    StateReplay r(StreamBuilder().imageCreate().packet(kPktState, kStateGradient, gradient(length)));
    const ReplayStep s = r.step();
    if (length == 48) {
      ASSERT_EQ(s, ReplayStep::EventDone);
      EXPECT_EQ(r.r.engine->activeReplayGradient().lastIndex(), 1);
    } else {
      EXPECT_EQ(s, ReplayStep::Error) << length;
      EXPECT_EQ(r.r.engine->lastError(), ReplayError::BadField);
    }
  }
}

TEST(ReplayBrushState, OldStreamsTakeTheGradientFromTheStrokeColours) {
  std::vector<uint8_t> colour(8, 0);
  writeLE32(colour.data(), 0x00112233u);
  writeF32(colour.data() + 4, 1.0f);
  // This stream, marked version 2.81, has no gradient packet; its stroke-colour body is eight
  // bytes, the LE32 colour followed by a float opacity of 1.0.
  StateReplay r(StreamBuilder().version(2, 81).imageCreate().packet(kPktState, kStateStrokeColor, colour));
  ASSERT_EQ(r.step(), ReplayStep::EventDone);
  // subColor is set only after the step, yet slot 1 shows it: for such a stream the active
  // gradient follows the stroke's current colours at the time it is asked for.
  r.r.engine->replayStroke().subColor = 0x00445566u;
  const CColorSlotGroup& g = r.r.engine->activeReplayGradient();
  ASSERT_EQ(g.lastIndex(), 1);
  EXPECT_EQ(g.getSlot(0)->Color & 0xFFFFFFu, pixelToColor(0x00112233u));
  EXPECT_EQ(g.getSlot(1)->Color & 0xFFFFFFu, pixelToColor(0x00445566u));
}

// Keeps the last pen state it was handed and counts how many times it was handed one.
class FakeToolWindow final : public IReplayToolWindow {
 public:
  void loadPaintParamFields(const SReplayPenState& s) override {
    state = s;
    ++calls;
  }
  SReplayPenState state;
  int calls = 0;
};

TEST(ReplayBrushState, PenStateReachesTheRendererAndTheToolWindow) {
  std::vector<uint8_t> falloff(8, 0);
  encodeFalloff(SGradeMapParam{2, 300, 700}, falloff.data());
  std::vector<uint8_t> shape(12, 0);
  SPenShapeParam p;
  p.size = 1200;
  p.aspect = 500;
  p.angle = 300;
  p.minSize = 200;
  encodeNibShape(p, true, shape.data());
  std::vector<uint8_t> strokeParam(16, 0);
  SStrokeParam sp;
  sp.opacity = 700;
  sp.spacing = 150;
  encodeStrokeParam(sp, strokeParam.data());
  StateReplay r(StreamBuilder()
                    .imageCreate()
                    .packet(kPktState, kStateFalloff, falloff)
                    .packet(kPktState, kStateNibShape, shape)
                    .packet(kPktState, kStateStrokeParam, strokeParam));
  FakeToolWindow tool;
  // Installed before the step, so any handover during the step would also show in calls.
  r.r.engine->setToolWindow(&tool);
  ASSERT_EQ(r.step(), ReplayStep::EventDone);
  // The step marks both the pen shape and the pen method for refresh; any other bits are masked
  // out of the check.
  EXPECT_EQ(r.r.engine->refreshFlags() & (kRefreshPenShape | kRefreshPenMethod), kRefreshPenShape | kRefreshPenMethod);
  EXPECT_EQ(r.r.engine->replayRenderer().getShapeParam().size, 1200);
  EXPECT_EQ(r.r.engine->replayRenderer().getGradeMapParam().value2, 700);
  // The image-nib byte without an image nib: the parametric nib.
  ASSERT_NE(r.r.engine->activeReplayNib(), nullptr);
  EXPECT_FALSE(r.r.engine->activeReplayNib()->isImageNib());
  SReplayPenState handed;
  r.r.engine->applyPenStateToToolWindow(handed);
  // One call only: the step itself hands nothing to the tool window, while
  // applyPenStateToToolWindow both calls it and fills `handed`.
  EXPECT_EQ(tool.calls, 1);
  EXPECT_EQ(tool.state.stroke.opacity, 700);
  EXPECT_EQ(handed.stroke.spacing, 150);
  EXPECT_EQ(tool.state.falloff.type, 2);
}

TEST(ReplayBrushState, ImageNibsAreDefinedAndSelected) {
  std::vector<uint8_t> image(12 * 10);
  // Byte i of the 12 x 10 image holds i, from 0 to 119, matching the imageBytes of 120.
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i);
  SNibDefinition def;
  def.id = 9;
  def.scale = 150;
  def.width = 12;
  def.height = 10;
  def.imageBytes = 120;
  std::vector<uint8_t> packed;
  ASSERT_TRUE(packForPacket(image.data(), image.size(), packed, def.packedLength));
  def.paddedLength = uint32_t(packed.size());
  std::vector<uint8_t> body(kNibDefineBytes);
  def.encode(body.data());
  body.insert(body.end(), packed.begin(), packed.end());
  std::vector<uint8_t> shape(12, 0);
  encodeNibShape(SPenShapeParam{1000, 1000, 0, 1000}, true, shape.data());
  std::vector<uint8_t> select(kNibSelectBytes);
  SNibSelection{9, 80, 12, 10}.encode(select.data());
  std::vector<uint8_t> unknown(kNibSelectBytes);
  // Same size as the valid selection, but id 10 has no definition.
  SNibSelection{10, 80, 12, 10}.encode(unknown.data());
  // The paper colours split the steps: the first step replays the definition and the shape, the
  // second the selection of id 9, the third the selection of id 10.
  StateReplay r(StreamBuilder()
                    .imageCreate()
                    .packet(kPktState, kStateNib, body)
                    .packet(kPktState, kStateNibShape, shape)
                    .paperColor(1)
                    .packet(kPktState, kStateNibSelect, select)
                    .paperColor(2)
                    .packet(kPktState, kStateNibSelect, unknown));
  // After the first step the nib is already the defined image, 12 wide: the shape's image-nib
  // byte, coming after a definition, gives it before any selection.
  ASSERT_EQ(r.step(), ReplayStep::EventDone);
  const CPenShapeObj* nib = r.r.engine->activeReplayNib();
  ASSERT_TRUE(nib->isImageNib());
  EXPECT_EQ(nib->image()->Width, 12);
  EXPECT_EQ(r.step(), ReplayStep::EventDone);
  // Selecting the undefined id stops the replay with BadField.
  EXPECT_EQ(r.step(), ReplayStep::Error);
  EXPECT_EQ(r.r.engine->lastError(), ReplayError::BadField);
}

}  // namespace
}  // namespace pg::test
