// The items of the document and stroke sets, the sets themselves, and the
// text-tool items. The brush items are in brush_state_recorder.cpp.
#include "core/saturate.h"
#include "record/state_recorder.h"

#include <algorithm>
#include <cstring>

#include "brush/stroke_settings.h"
#include "platform/fonts.h"
#include "record/event_store.h"
#include "record/event_vocabulary.h"
#include "record/packet_catalogue.h"
#include "record/state_items.h"
#include "record/state_packets.h"

namespace pg {

// The store and the document source are held by reference and must outlive the recorder; tools may
// be null.
CStateRecorder::CStateRecorder(CEventMngr& store, const IDocStateSource& doc, const IToolStateSource* tools)
    : store_(store), doc_(doc), tools_(tools) {}

// ---- the cache --------------------------------------------------------------------

const std::vector<uint8_t>* CStateRecorder::cached(uint8_t subcode) const {
  const int bit = cachedStateBit(subcode);
  // Both checks are needed: the local body outlives the store's bit, so only the store's bit says
  // whether that body still matches the stream. A subcode with no cached bit (negative) is never
  // cached.
  if (bit < 0 || !store_.isCached(subcode)) return nullptr;
  return &cache_[size_t(bit)];
}

bool CStateRecorder::cachedSwitches(SFlagsItem& item) const {
  const std::vector<uint8_t>* bytes = cached(kStateSwitches);
  // The cached item 12 is decoded through its field list; a cached body that fails to decode also
  // gives false.
  return bytes != nullptr && readRecord(bytes->data(), bytes->size(), item, SFlagsItem::fields);
}

bool CStateRecorder::sameAsCached(uint8_t subcode, const uint8_t* body, uint32_t size) const {
  const std::vector<uint8_t>* last = cached(subcode);
  // Sizes are compared first. An empty body equals an empty cached one without calling memcmp,
  // whose pointers may be null for empty vectors.
  return last != nullptr && last->size() == size && (size == 0 || std::memcmp(last->data(), body, size) == 0);
}

void CStateRecorder::keep(uint8_t subcode, const uint8_t* body, uint32_t size) {
  const int bit = cachedStateBit(subcode);
  // Subcodes without a cached bit are not kept. assign may throw on allocation, which writeItem
  // catches.
  if (bit >= 0) cache_[size_t(bit)].assign(body, body + size);
}

ItemResult CStateRecorder::writeItem(uint8_t subcode, const uint8_t* body, uint32_t size, bool compare) {
  if (compare && sameAsCached(subcode, body, size)) return ItemResult::Unchanged;
  try {
    // The body is kept before the write. If the write then fails, the store leaves the bit clear,
    // so cached() ignores this body and the next call writes again.
    keep(subcode, body, size);
  } catch (const std::exception&) {
    return ItemResult::Failed;
  }
  // The store sets the cached bit only when the write succeeded.
  return store_.writeStatePacket(subcode, body, size) ? ItemResult::Recorded : ItemResult::Failed;
}

// ---- item bodies ------------------------------------------------------------------

namespace {

// An item written through its field list into the body buffer.
template <class Item>
bool putItem(const Item& item, std::array<uint8_t, 32>& body, uint32_t& size) {
  // A size of zero means the item has no known layout. A size over 32 would overrun the buffer.
  // Both give false before anything is written.
  size = stateItemBytes<Item>();
  return size != 0 && size <= body.size() && writeRecord(body.data(), size, item, Item::fields);
}

}  // namespace

bool CStateRecorder::buildItem(uint8_t subcode, std::array<uint8_t, 32>& body, uint32_t& size) const {
  // Zeroing keeps bytes past the fields at zero, which the byte-for-byte cache comparison relies
  // on.
  body.fill(0);
  // The stroke settings may be null. The document set still builds, with drawing colour 0 and the
  // tone and gradation bits off.
  const TStroke* stroke = store_.strokeSettings();
  switch (subcode) {
    case kStatePaperColor:
      return putItem(SPaperColourItem{SColour24::of(doc_.documentState().paperPixel)}, body, size);
    case kStateDrawColor: {
      const SDocStateValues d = doc_.documentState();
      // Flags example: canvas colour hidden with background pattern shown gives 1|2 = 3; canvas
      // shown without pattern gives 0.
      return putItem(SDrawColourItem{SColour24::of(stroke != nullptr ? stroke->color : 0),
                                     uint8_t((d.canvasColorShown ? 0 : 1) | (d.bgPatternShown ? 2 : 0))},
                     body, size);
    }
    case kStateGradientPoints: {
      const SDocStateValues d = doc_.documentState();
      return putItem(SGradientPointsItem{d.gradientStart.X, d.gradientStart.Y, d.gradientEnd.X, d.gradientEnd.Y}, body,
                     size);
    }
    case kStateGradientOptions: {
      const SDocStateValues d = doc_.documentState();
      // The count saturates instead of wrapping, e.g. 70000 is recorded as 65535.
      return putItem(SGradientOptionsItem{uint8_t(d.gradientType), uint8_t(d.gradientRepeat),
                                          uint8_t(d.gradientWrap ? 1 : 0), saturateTo<uint16_t>(d.gradientCount)},
                     body, size);
    }
    case kStateLayerMask: {
      const SDocStateValues d = doc_.documentState();
      // The plain casts keep only the low 16 bits of the layer and mask.
      return putItem(SLayerMaskItem{uint16_t(d.currentLayer), uint16_t(d.currentMask)}, body, size);
    }
    case kStateSwitches: {
      const SDocStateValues d = doc_.documentState();
      // Example: selection on, tone on and gradation on give 1|2|8 = 11. Bit 2 stays clear.
      uint16_t flags = d.selectionEnabled ? 1 : 0;
      if (stroke != nullptr && stroke->useTone != 0) flags |= 2;
      if (stroke != nullptr && stroke->useGradation != 0) flags |= 8;
      return putItem(SFlagsItem{flags}, body, size);
    }
    default:
      break;
  }
  // The stroke set needs the stroke settings.
  if (stroke == nullptr) return false;
  switch (subcode) {
    case kStatePressure:
      // Example: pressure drives size and edge but not opacity, giving 1|4 = 5.
      return putItem(SFlagsItem{uint16_t((stroke->ifSIZE != 0 ? 1 : 0) | (stroke->ifTRANSPARENCY != 0 ? 2 : 0) |
                                         (stroke->ifEDGE != 0 ? 4 : 0))},
                     body, size);
    case kStateStrokeColor:
      return putItem(SStrokeColourItem{SColour24::of(stroke->color), stroke->kind, stroke->getOpacity()}, body, size);
    case kStateStrokeSize:
      return putItem(SStrokeSizeItem{stroke->WIDTH, stroke->MIN}, body, size);
    case kStateStrokeEffect:
      // The creation code tells how the stroke's smallest pressure dab is
      // found: replay makes its strokes the same way.
      return putItem(SStrokeEffectItem{stroke->EFFECT, stroke->ENV, stroke->SPEED, stroke->GAMMA, stroke->getSpacing(),
                                       stroke->falloffCurveType, stroke->creationCode},
                     body, size);
    default:
      return false;
  }
}

ItemResult CStateRecorder::recordItem(uint8_t subcode) {
  std::array<uint8_t, 32> body;
  uint32_t size = 0;
  // A body that cannot be built counts as Unchanged, not Failed, so the sets carry on past it.
  if (!buildItem(subcode, body, size)) return ItemResult::Unchanged;
  // Item 8 is written every time, whatever the cache holds.
  return writeItem(subcode, body.data(), size, subcode != kStateLayerMask);
}

// ---- the sets ---------------------------------------------------------------------

bool CStateRecorder::recordVersion() { return store_.recordVersion(); }

bool CStateRecorder::recordDocumentState() {
  if (!store_.isRecording()) return true;
  // The version item goes first so that the state items follow it in the event.
  if (!store_.recordVersion()) return false;
  for (uint8_t subcode : {kStatePaperColor, kStateDrawColor, kStateGradientPoints, kStateGradientOptions,
                          kStateLayerMask, kStateSwitches}) {
    if (recordItem(subcode) == ItemResult::Failed) return false;
  }
  // The tone and gradient must come after item 12: recordTone fails until item 12 is recorded, and
  // the gradient reads that item's gradation bit.
  return recordTone() != ItemResult::Failed && recordGradient(false) != ItemResult::Failed;
}

bool CStateRecorder::recordStrokeState() {
  if (!store_.isRecording()) return true;
  for (uint8_t subcode : {kStatePressure, kStateStrokeColor, kStateStrokeSize, kStateStrokeEffect}) {
    if (recordItem(subcode) == ItemResult::Failed) return false;
  }
  return true;
}

bool CStateRecorder::recordFullState() {
  if (!store_.isRecording()) return true;
  // Short-circuiting stops at the first set that fails, so the later sets are not written.
  return recordDocumentState() && recordStrokeState() && recordPenState();
}

// ---- the text tool ----------------------------------------------------------------

bool CStateRecorder::recordFont(const SLogFont& font, uint16_t lineSpacing, uint16_t charSpacing) {
  if (!store_.isRecording()) return true;
  SFontItem item;
  packLogFont(font, item.font.data());
  item.lineSpacing = lineSpacing;
  item.charSpacing = charSpacing;
  std::array<uint8_t, 68> body{};
  // The buffer must match the field list's size exactly; otherwise nothing is written and false is
  // returned.
  if (body.size() != stateItemBytes<SFontItem>() || !writeRecord(body.data(), body.size(), item, SFontItem::fields))
    return false;
  return writeItem(kStateFont, body.data(), uint32_t(body.size()), false) != ItemResult::Failed;
}

bool CStateRecorder::recordText(std::string_view utf8) {
  if (!store_.isRecording()) return true;
  try {
    // The string conversion and the body allocation may throw; the catch turns that into false.
    const std::vector<uint8_t> text = packetString(utf8);
    const uint32_t head = stateItemBytes<STextLengthItem>();
    std::vector<uint8_t> body(head + text.size());
    // n counts the whole padded text, terminator included. For example, "ab" is two bytes plus a
    // zero, padded to n = 4. packetString's default cap of 0xFFFE keeps n within u16.
    if (!writeRecord(body.data(), head, STextLengthItem{uint16_t(text.size())}, STextLengthItem::fields)) return false;
    // The text follows the length header directly.
    std::copy(text.begin(), text.end(), body.begin() + head);
    return writeItem(kStateText, body.data(), uint32_t(body.size()), false) != ItemResult::Failed;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace pg
