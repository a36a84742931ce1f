// The brush items of the application state: the tone pattern, the gradient,
// the image nib and the pen-method renderer. Tones and image nibs are
// defined once per id with their pixels packed; afterwards a small selection
// record names them. The ids map to the stream position of their definition,
// and the store forgets an id when the event that defined it goes away.
#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "brush/gradient.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke_settings.h"
#include "brush/tone_list.h"
#include "brush/tone_patterns.h"
#include "core/saturate.h"
#include "platform/text_codec.h"
#include "record/event_store.h"
#include "record/packet_catalogue.h"
#include "record/state_items.h"
#include "record/state_packets.h"
#include "record/state_recorder.h"

namespace pg {

namespace {

// The bytes of an 8-bit plane in its memory order (rows bottom-up), or none.
[[nodiscard]] bool planeBytes(const TChannel& plane, const uint8_t*& data, uint64_t& size) {
  // Sets data even when it returns false. Size is 0 when the plane has no bits or a side of zero.
  // The result is true only for 1 to UINT32_MAX bytes, because the packed lengths below are
  // 32-bit.
  data = plane.Bits;
  size = plane.Bits != nullptr && plane.Width > 0 && plane.Height > 0 ? uint64_t(plane.ByteSize()) : 0;
  return size > 0 && size <= UINT32_MAX;
}

}  // namespace

// ---- tones ------------------------------------------------------------------------

ItemResult CStateRecorder::recordTone() {
  // Not recording is not a failure: nothing is written and the caller goes on.
  if (!store_.isRecording()) return ItemResult::Unchanged;
  SFlagsItem switches;
  if (!cachedSwitches(switches)) return ItemResult::Failed;
  // A tone is recorded only when the bit of value 2 is set in the cached switches. Failing to read
  // the switches at all is a failure.
  if ((switches.flags & 2) == 0) return ItemResult::Unchanged;
  const CToneMngr* tones = store_.toolTones();
  const CPatObj* pattern = tones != nullptr ? tones->current() : nullptr;
  SToneSelection selection;
  if (pattern == nullptr || !toneSelectionOf(*pattern, selection)) return ItemResult::Unchanged;
  uint8_t body[kToneSelectBytes];
  selection.encode(body);
  // An id that already maps to a stream position needs only the short selection record. A first
  // use goes through defineTone, which writes the whole definition.
  uint32_t definedAt = 0;
  if (store_.recordedToneIds().lookup(selection.id, definedAt))
    return writeItem(kStateToneSelect, body, kToneSelectBytes, true);
  return defineTone(static_cast<const CPat8&>(*pattern), body);
}

// The definition carries a tone record when the pattern is a CPat8Tone and a pattern record
// otherwise. The name is converted to CP932 and cut by cp932Prefix to at most kToneNameBytes
// before it is copied into the fixed name field.
ItemResult CStateRecorder::defineTone(const CPat8& pattern, const uint8_t* selection) {
  try {
    SToneDefinition def;
    def.id = pattern.Id;
    if (const auto* tone = dynamic_cast<const CPat8Tone*>(&pattern)) {
      toneToRecord(def.record, *tone);
    } else {
      patternToRecord(def.record, pattern);
    }
    const std::string name = utf8ToCp932(pattern.Name);
    const std::string_view cut = cp932Prefix(name, kToneNameBytes);
    def.nameLength = uint16_t(cut.size());
    std::copy(cut.begin(), cut.end(), def.name.begin());

    std::vector<uint8_t> packed;
    const uint8_t* tile = nullptr;
    uint64_t tileBytes = 0;
    // The tile is optional for tones. Without one, the packed, unpacked and padded lengths keep
    // the values SToneDefinition starts with.
    const bool hasTile = planeBytes(pattern.Tile, tile, tileBytes);
    // A stored pattern without a tile cannot be defined again on replay.
    if (!hasTile && pattern.IsTone == 0) return ItemResult::Unchanged;
    if (hasTile) {
      if (!packForPacket(tile, tileBytes, packed, def.packedLength)) return ItemResult::Failed;
      def.unpackedLength = uint32_t(tileBytes);
      def.paddedLength = uint32_t(packed.size());
    }
    uint8_t head[kToneDefineBytes];
    def.encode(head);

    // The position is taken before the packet is written, so the id maps to where its definition
    // starts.
    const uint32_t start = store_.writePosition();
    if (!store_.writePacketOpen(kPktState, kStateTone, def.paddedLength, packed.data(), kToneDefineBytes, head))
      return ItemResult::Failed;
    // The packet is still open here. If the id map cannot take the entry, rolling the event back
    // keeps the stream and the map in step, so no definition exists without its id or the other
    // way round.
    if (!store_.recordedToneIds().setAt(def.id, start)) {
      store_.rollbackOpenEvent();
      return ItemResult::Failed;
    }
    store_.setCached(kStateTone);
    // The selection is handed to keep instead of being written, since the definition just written
    // already names this id.
    keep(kStateToneSelect, selection, kToneSelectBytes);
    return ItemResult::Recorded;
  } catch (const std::exception&) {
    return ItemResult::Failed;
  }
}

// ---- the gradient -----------------------------------------------------------------

ItemResult CStateRecorder::recordGradient(bool forced) {
  // forced skips the check of the switch bit of value 8; the layer edit with subcode 2 asks for it
  // that way.
  if (!store_.isRecording()) return ItemResult::Unchanged;
  if (!forced) {
    SFlagsItem switches;
    if (!cachedSwitches(switches) || (switches.flags & 8) == 0) return ItemResult::Unchanged;
  }
  const CColorSlotGroup* stops = tools_ != nullptr ? tools_->currentGradientStops() : nullptr;
  const SColorSlot* slots = nullptr;
  int64_t bytes = 0;
  // A gradient without stops cannot be replayed: the stream keeps the last one.
  if (stops == nullptr || !stops->getSlots(slots, bytes) || bytes <= 0) return ItemResult::Unchanged;
  // The stop count comes from the byte size of the slots. For example, 3 slots give 3 *
  // kGradientStopBytes of stop data. That length must fit the 16-bit field of the header, and
  // fewer bytes than one slot give a count of 0, which is a failure.
  const int64_t count = bytes / int64_t(sizeof(SColorSlot));
  const int64_t dataLength = count * kGradientStopBytes;
  if (count <= 0 || dataLength > 0xFFFF) return ItemResult::Failed;
  try {
    // The body is the header followed by each stop encoded at its fixed stride.
    std::vector<uint8_t> body(kGradientHeadBytes + size_t(dataLength));
    SGradientHeader{uint16_t(count), uint16_t(dataLength)}.encode(body.data());
    for (int64_t i = 0; i < count; ++i)
      encodeColorSlot(slots[i], body.data() + kGradientHeadBytes + i * kGradientStopBytes);
    return writeItem(kStateGradient, body.data(), uint32_t(body.size()), true);
  } catch (const std::exception&) {
    return ItemResult::Failed;
  }
}

// ---- the pen-method renderer ------------------------------------------------------

ItemResult CStateRecorder::recordNib(const SPenStateValues& pen) {
  // Only image nibs have pixels to define. Any other nib, or an image plane outside 1 to
  // UINT32_MAX bytes, records nothing and is not a failure.
  const CPenShapeObj* nib = pen.nib;
  if (nib == nullptr || !nib->isImageNib()) return ItemResult::Unchanged;
  const TChannel& image = *nib->image();
  const uint8_t* pixels = nullptr;
  uint64_t imageBytes = 0;
  if (!planeBytes(image, pixels, imageBytes)) return ItemResult::Unchanged;

  // Scales are saturated into 16 bits rather than wrapped.
  SNibSelection selection{nib->id(), saturateTo<uint16_t>(nib->scale()), image.Width, image.Height};
  uint8_t body[kNibSelectBytes];
  selection.encode(body);
  uint32_t definedAt = 0;
  // As with tones, an id already defined in the stream gets only the selection record.
  if (store_.recordedNibIds().lookup(selection.id, definedAt))
    return writeItem(kStateNibSelect, body, kNibSelectBytes, true);

  try {
    SNibDefinition def;
    def.id = nib->id();
    def.scale = saturateTo<uint16_t>(nib->scale());
    def.scaleMin = saturateTo<uint16_t>(nib->scaleMin());
    def.scaleMax = saturateTo<uint16_t>(nib->scaleMax());
    def.width = image.Width;
    def.height = image.Height;
    def.imageBytes = uint32_t(imageBytes);
    std::vector<uint8_t> packed;
    if (!packForPacket(pixels, imageBytes, packed, def.packedLength)) return ItemResult::Failed;
    def.paddedLength = uint32_t(packed.size());
    uint8_t head[kNibDefineBytes];
    def.encode(head);

    // The position is taken before the write so the id maps to the definition's start. If the id
    // map refuses the entry, the open packet is rolled back.
    const uint32_t start = store_.writePosition();
    if (!store_.writePacketOpen(kPktState, kStateNib, def.paddedLength, packed.data(), kNibDefineBytes, head))
      return ItemResult::Failed;
    if (!store_.recordedNibIds().setAt(def.id, start)) {
      store_.rollbackOpenEvent();
      return ItemResult::Failed;
    }
    store_.setCached(kStateNib);
    keep(kStateNibSelect, body, kNibSelectBytes);
    return ItemResult::Recorded;
  } catch (const std::exception&) {
    return ItemResult::Failed;
  }
}

// The pen items go in a fixed order and the first failure stops the rest. Not recording, or no pen
// state to read, returns true. The nib definition or selection sits between the edge and the
// render method, and an Unchanged nib is not a failure.
bool CStateRecorder::recordPenState() {
  if (!store_.isRecording()) return true;
  SPenStateValues pen;
  if (tools_ == nullptr || !tools_->penState(pen)) return true;
  // One buffer serves every item; it is sized for the largest pen record.
  uint8_t body[kPenRecordMaxBytes];
  // Both Recorded and Unchanged count as success; only Failed stops the sequence.
  auto item = [&](uint8_t subcode, uint32_t size) { return writeItem(subcode, body, size, true) != ItemResult::Failed; };

  encodeFalloff(pen.falloff, body);
  if (!item(kStateFalloff, kFalloffBytes)) return false;
  encodeColorPair(pen.colorPair[0], pen.colorPair[1], body);
  if (!item(kStateColorPair, kColorPairBytes)) return false;
  encodeNibShape(pen.shape, pen.nib != nullptr && pen.nib->isImageNib(), body);
  if (!item(kStateNibShape, kNibShapeBytes)) return false;
  encodeEdge(pen.edge, body);
  if (!item(kStateEdge, kEdgeBytes)) return false;
  if (recordNib(pen) == ItemResult::Failed) return false;
  encodeRenderMethod(pen.render, body);
  if (!item(kStateRenderMethod, kRenderMethodBytes)) return false;
  encodeRenderValues(pen.render, body);
  if (!item(kStateRenderValues, kRenderValuesBytes)) return false;
  const TStroke* stroke = store_.strokeSettings();
  // With no stroke settings both switches are written as off.
  encodePenSwitches(stroke != nullptr && stroke->useGradation != 0, stroke != nullptr && stroke->useTone != 0, body);
  if (!item(kStatePenSwitches, kPenSwitchesBytes)) return false;
  encodeStrokeParam(pen.stroke, body);
  return item(kStateStrokeParam, kStrokeParamBytes);
}

}  // namespace pg
