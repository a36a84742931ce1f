// Executors of application-state packets (type 0), data packets (type 1) and
// whole-document events (type 2), and the reading of image payloads.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "brush/plot_callbacks.h"
#include "brush/stroke_settings.h"
#include "core/fixed_point.h"
#include "core/kept_band.h"
#include "core/limits.h"
#include "core/planes.h"
#include "core/stop_check.h"
#include "document/doc_compose.h"
#include "document/gradient_in_use.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "io/picture_tiles.h"
#include "platform/message_service.h"
#include "record/packet_catalogue.h"
#include "record/state_packets.h"
#include "record/packet_bodies.h"
#include "record/state_items.h"
#include "replay/replay_engine.h"

namespace pg {

namespace {

// Stands for "whichever is current" in the layer and mask fields of a layer-mask item;
// replayLayerMask swaps it for the current index before anything else.
constexpr uint16_t kCurrentIndex = 0xFFFF;

}  // namespace

// Two switches share the subcodes. The first takes bodies that a fixed item read cannot handle:
// pen records sized by the catalogue, images, and length-prefixed blocks. Its default falls
// through to the second, which reads fixed items through readStateItem. A subcode neither switch
// knows fails as UnknownPacket.
bool CReplayEngine::replayAppState(uint8_t subcode) {
  switch (subcode) {
    case kStateTone:
      return replayToneDefinition();
    case kStateToneSelect:
      return replayToneSelection();
    case kStateGradient:
      return replayGradient();
    case kStateNib:
      return replayNibDefinition();
    case kStateNibSelect:
      return replayNibSelection();
    case kStateFalloff:
    case kStateColorPair:
    case kStateNibShape:
    case kStateEdge:
    case kStateRenderMethod:
    case kStatePenSwitches:
    case kStateRenderValues:
    case kStateStrokeParam: {
      // The pen renderer's records are read by their decoders
      // (state_packets.h) from the bytes the catalogue sizes.
      std::array<uint8_t, kPenRecordMaxBytes> body{};
      // The catalogue's size is checked against the local buffer before the read, so a record
      // larger than kPenRecordMaxBytes fails instead of writing past the array.
      const uint32_t size = packetSizeRule(kPktState, subcode).base;
      if (size > body.size()) return fail(ReplayError::UnknownPacket);
      if (!read(body.data(), size)) return false;
      // Cached before it is applied, and a failure in replayPenState does not undo this.
      // activeReplayNib reads byte 8 of the cached nib-shape record, so the cache must hold it by
      // the time the shape is applied.
      cacheItem(subcode, body.data(), size);
      return replayPenState(subcode, body.data());
    }
    case kStateFilterImage1:
    case kStateFilterImage2: {
      int32_t layer = 0;
      std::unique_ptr<TMTC> image;
      std::unique_ptr<std::array<uint8_t, 72>> record;
      std::vector<uint8_t> block;
      // The layer, attribute record and name block are read only to get past them; just the image
      // is kept. The slot keeps its old image when the read fails, because the move below happens
      // only on success.
      if (!readImageObject(layer, image, record, block)) return false;
      (subcode == kStateFilterImage1 ? slot1_ : slot2_) = std::move(image);
      cachedBits_.set(subcode);
      return true;
    }
    case kStateColorRange: {
      SDataLengthItem head;
      std::array<uint8_t, 4> len{};
      if (!read(len.data(), uint32_t(len.size()))) return false;
      if (!readRecord(len.data(), len.size(), head, SDataLengthItem::fields)) return fail(ReplayError::BadField);
      const uint32_t n = head.length;
      // The length is checked against what the store holds before any memory is taken. The sum is
      // formed in 64 bits so that a length near 2^32 cannot wrap: with pos_ 100 and n 0xFFFFFFFF
      // it is refused.
      if (uint64_t(pos_) + n > store_.writePosition()) return fail(ReplayError::ShortRead);
      // The four length bytes come first, then the n data bytes, so the block is n + 4 bytes long.
      std::vector<uint8_t> block(size_t(n) + len.size());
      std::copy(len.begin(), len.end(), block.begin());
      if (!read(block.data() + len.size(), n)) return false;
      // The block is kept with its length: the colour-range fill reads its
      // two parameter blocks at +4 and +24.
      dataBlock_ = std::move(block);
      hasDataBlock_ = true;
      cachedBits_.set(subcode);
      return true;
    }
    case kStateText: {
      STextLengthItem head;
      std::array<uint8_t, 2> len{};
      if (!read(len.data(), uint32_t(len.size()))) return false;
      if (!readRecord(len.data(), len.size(), head, STextLengthItem::fields)) return fail(ReplayError::BadField);
      const uint16_t n = head.length;
      std::string text(n, '\0');
      if (!read(text.data(), n)) return false;
      // Cuts the text at its first NUL. A body "ab\0cd" with n 5 is kept as "ab".
      text.resize(std::strlen(text.c_str()));
      text_ = std::move(text);
      cachedBits_.set(subcode);
      return true;
    }
    default:
      break;
  }

  switch (subcode) {
    case kStateVersion: {
      SVersionItem v;
      if (!readStateItem(subcode, v)) return false;
      // readStateItem has already cached the item, so its cache bit is cleared here before the
      // failure is reported.
      if (v.extensions != 0) {
        // A stream written with extensions this system does not know.
        showWarning("eventMngr::readAppStat: extFlags version error!");
        cachedBits_.reset(subcode);
        return fail(ReplayError::Version);
      }
      return true;
    }
    case kStatePaperColor: {
      SPaperColourItem item;
      return readStateItem(subcode, item) && doc_.setPaperColor(PaperColor::fromPixel(item.colour.value()), false);
    }
    case kStateDrawColor: {
      SDrawColourItem item;
      if (!readStateItem(subcode, item)) return false;
      stroke_->setColorQuiet(item.colour.value());
      (void)CDocCompose(doc_).setBackgroundDisplay((item.flags & 1) == 0, (item.flags & 2) != 0, true);  // false when nothing changed
      return true;
    }
    case kStateGradientPoints: {
      SGradientPointsItem item;
      if (!readStateItem(subcode, item)) return false;
      doc_.docGradient().setPointsFix(SFixPoint{item.x0, item.y0}, SFixPoint{item.x1, item.y1});
      return true;
    }
    case kStateGradientOptions: {
      SGradientOptionsItem item;
      if (!readStateItem(subcode, item)) return false;
      // Values out of range are refused by the document and change nothing.
      (void)CGradientInUse(doc_).setGradientOptions(item.type, item.repeat, item.count, item.wrap);
      return true;
    }
    case kStateLayerMask: {
      const bool wasCached = cachedBits_.test(subcode);
      SLayerMaskItem item;
      return readStateItem(subcode, item) && replayLayerMask(item, wasCached);
    }
    case kStateSwitches: {
      SFlagsItem item;
      if (!readStateItem(subcode, item)) return false;
      const uint16_t f = item.flags;
      // Only the selection flag comes from the stream; the ants keep their present display.
      doc_.undoSetSelectionFlags((f & 1) != 0, doc_.antsShown());
      stroke_->setUseTone((f & 2) != 0, true);
      stroke_->setUseGradation((f & 8) != 0, true);
      // Only streams from recorders below 206 carry the protect-alpha switch in the value-4 bit;
      // for later versions that bit is not read here.
      if (recorderVersion() < 206) {
        CLayerData* current = doc_.currentLayer();
        const bool protect = (f & 4) != 0;
        if (current != nullptr) current->protectAlpha = protect;
        // Layers are refreshed only when setOpaqueMode reports a change.
        if (stroke_->setOpaqueMode(protect, true)) addRefresh(kRefreshLayers);
      }
      return true;
    }
    case kStatePressure: {
      SFlagsItem item;
      if (!readStateItem(subcode, item)) return false;
      stroke_->setPressureSize((item.flags & 1) != 0);
      stroke_->setPressureOpacity((item.flags & 2) != 0);
      stroke_->setPressureEdge((item.flags & 4) != 0);
      return true;
    }
    case kStateStrokeColor: {
      // Stroke settings are floats: one that is not finite cannot have been
      // recorded, and the brush engine must never see it.
      SStrokeColourItem item;
      if (!readStateItem(subcode, item)) return false;
      // The opacity and the kind are both checked before anything is set, so a refused item leaves
      // the stroke as it was. The item stays cached all the same.
      if (!std::isfinite(item.opacity) || strokeKindInfo(item.kind) == nullptr) return fail(ReplayError::BadField);
      stroke_->setColor(item.colour.value());
      stroke_->setKind(item.kind);
      stroke_->setOpacity(item.opacity);
      return true;
    }
    case kStateStrokeSize: {
      SStrokeSizeItem item;
      if (!readStateItem(subcode, item)) return false;
      if (!std::isfinite(item.width) || !std::isfinite(item.minimum)) return fail(ReplayError::BadField);
      stroke_->setWidth(item.width);
      stroke_->setMinSize(item.minimum);
      return true;
    }
    case kStateStrokeEffect: {
      SStrokeEffectItem item;
      if (!readStateItem(subcode, item)) return false;
      // All five floats are checked before the first setter runs, so one bad value leaves every
      // setting untouched.
      for (float v : {item.effect, item.env, item.speed, item.gamma, item.spacing})
        if (!std::isfinite(v)) return fail(ReplayError::BadField);
      TStroke& s = *stroke_;
      s.setEffect(item.effect);
      s.setEnv(item.env);
      s.setSpeed(item.speed);
      s.setGamma(item.gamma);
      s.setSpacing(item.spacing);
      // The curve codes are 0..4; anything else keeps the stroke's own.
      if (item.curve <= 4) s.falloffCurveType = item.curve;
      // The creation code of the recorded settings; streams written before
      // it was carried hold 0 here and replay with the kinds' fixed ratios,
      // as they always did.
      s.creationCode = item.creation == kStrokeCreatedByTool ? kStrokeCreatedByTool : 0;
      return true;
    }
    case kStateFont: {
      SFontItem item;
      if (!readStateItem(subcode, item)) return false;
      // Copies the raw bytes that readStateItem has just cached; the decoded item serves only to
      // check the body. This must follow readStateItem, or the copy would take stale bytes.
      std::copy(cache_[subcode].begin(), cache_[subcode].end(), textSettings_.begin());
      return true;
    }
    default:
      return fail(ReplayError::UnknownPacket);
  }
}

bool CReplayEngine::replayLayerMask(const SLayerMaskItem& item, bool wasCached) {
  TStroke& s = *stroke_;
  CLayerMngr& layers = *doc_.layers();
  CMaskMngr& masks = *doc_.masks();
  // The layer index is taken from the stream as it stands; only the layer-manager's own check
  // below decides whether it is used.
  const int32_t layer = item.layer == kCurrentIndex ? layers.current() : int32_t(item.layer);
  const int32_t mask = item.mask == kCurrentIndex ? masks.current() : int32_t(item.mask);
  // Applied on the first item of a replay, or when the current index differs. The refresh is added
  // even when an invalid index leaves the current layer unchanged.
  if (!wasCached || layers.current() != layer) {
    if (layers.isValidIndex(layer)) layers.setCurrent(layer);
    addRefresh(kRefreshLayers);
  }
  if (!wasCached || masks.current() != mask) {
    if (mask >= 0 && mask < masks.count()) masks.setCurrent(mask);
    addRefresh(kRefreshMasks);
  }
  // The opaque mode follows whichever layer is current in the end, which stays the old one when
  // the requested index was invalid.
  const CLayerData* current = layers.getLayer(layers.current());
  if (s.setOpaqueMode(current != nullptr && current->protectAlpha, true)) addRefresh(kRefreshLayers);
  s.setLayerIndex(layers.current());
  return true;
}

// The catalogue must give a fixed size that fits the 128-byte buffer and equals the item's field
// bytes. Any mismatch means the catalogue and the item disagree, and it is refused before a byte
// is read.
template <class Item>
bool CReplayEngine::readStateItem(uint8_t subcode, Item& item) {
  // The catalogue's fixed size, which the item's field list takes exactly.
  const SPacketSizeRule rule = packetSizeRule(kPktState, subcode);
  const uint32_t size = rule.base;
  std::array<uint8_t, 128> b{};
  if (rule.rule != BodyRule::Fixed || size > b.size() || size != stateItemBytes<Item>())
    return fail(ReplayError::UnknownPacket);
  if (!read(b.data(), size)) return false;
  if (!readRecord(b.data(), size, item, Item::fields)) return fail(ReplayError::BadField);
  // Cached only after a successful decode, so a BadField item leaves the previous cache entry in
  // place.
  cacheItem(subcode, b.data(), size);
  return true;
}

bool CReplayEngine::replayDataPacket(uint8_t subcode) {
  SDataLengthItem head;
  std::array<uint8_t, 4> len{};
  if (!read(len.data(), uint32_t(len.size()))) return false;
  if (!readRecord(len.data(), len.size(), head, SDataLengthItem::fields)) return fail(ReplayError::BadField);
  const uint32_t n = head.length;
  // Only a start time of exactly 16 bytes is kept. Every other data packet, including a start time
  // of 20 bytes, is skipped whole by its length.
  if (subcode == kDataStartTime && n == 16) {
    if (!read(startTime_.data(), 16)) return false;
    hasStartTime_ = true;
    return true;
  }
  return skip(n);
}

// Reads the 22-byte head, then a 72-byte attribute record when hasAttributes is 1, then the name
// block. end is measured from the position after the head, so callers that set pos_ to end also
// skip anything the pixels leave over within the total.
bool CReplayEngine::readImageHead(int32_t& layer, int32_t& width, int32_t& height,
                                  std::unique_ptr<std::array<uint8_t, 72>>& record, std::vector<uint8_t>& block,
                                  uint32_t& end) {
  record.reset();
  block.clear();
  std::array<uint8_t, 22> bytes{};
  SImageHead head;
  if (!read(bytes.data(), uint32_t(bytes.size()))) return false;
  if (!readRecord(bytes.data(), bytes.size(), head, SImageHead::fields)) return fail(ReplayError::BadField);
  layer = head.layer;
  const uint32_t w = head.width;
  const uint32_t h = head.height;
  const uint8_t kind = head.hasAttributes;
  const uint32_t total = head.following;
  const uint16_t blockLength = head.nameLength;
  const uint32_t start = pos_;
  // Summed in 64 bits so that a total near 2^32 cannot wrap past the check.
  if (uint64_t(start) + total > store_.writePosition()) return fail(ReplayError::ShortRead);
  // Every size comes from the stream: the image is kept within the
  // system's largest image, and what follows the head within its total.
  // The recorder writes every pixel: pixel data that does not cover the
  // image it declares is refused before the image is made, so a few bytes
  // cannot ask for a plane of the largest size.
  if (!head.fits()) return fail(ReplayError::BadField);
  if (kind == 1) {
    record = std::make_unique<std::array<uint8_t, 72>>();
    if (!read(record->data(), 72)) return false;
  }
  // The name length is 16 bits, so this block is at most 65535 bytes; the total check above
  // already bounds it.
  block.resize(blockLength);
  if (!read(block.data(), blockLength)) return false;
  width = int32_t(w);
  height = int32_t(h);
  end = start + total;
  return true;
}

bool CReplayEngine::readImageObject(int32_t& layer, std::unique_ptr<TMTC>& image,
                                    std::unique_ptr<std::array<uint8_t, 72>>& record, std::vector<uint8_t>& block) {
  image.reset();
  int32_t w = 0, h = 0;
  uint32_t end = 0;
  if (!readImageHead(layer, w, h, record, block, end)) return false;
  auto img = std::make_unique<TMTC>();
  // A failure to allocate the image is an operation failure, not a field error.
  if (!img->Resize(w, h)) return fail(ReplayError::OperationFailed);
  // Pixels top-down, row after row.
  for (int32_t y = 0; y < h; ++y)
    if (!read(img->pixelAt(0, y), uint32_t(w) * 4)) return false;
  // Jumps past any bytes between the last row and the total the head declared.
  pos_ = end;
  image = std::move(img);
  return true;
}

// Holds only one band of kPictureBandRows rows at a time and hands each band to the tile builder,
// so a tall image is never kept whole as a flat plane.
bool CReplayEngine::readImageObject(int32_t& layer, std::unique_ptr<CBlockVMTC>& image,
                                    std::unique_ptr<std::array<uint8_t, 72>>& record, std::vector<uint8_t>& block) {
  image.reset();
  int32_t w = 0, h = 0;
  uint32_t end = 0;
  if (!readImageHead(layer, w, h, record, block, end)) return false;
  CKeptBand band;
  CTileBands tiles;
  if (!band.resize(w, std::min(kPictureBandRows, h)) || !tiles.start(w, h)) return fail(ReplayError::OperationFailed);
  for (int32_t y = 0; y < h; y += kPictureBandRows) {
    // Nothing of the document was touched yet: a stop asked here leaves it
    // as it was, and the packet is read again from its start.
    if (y != 0 && y % kStopAskRowSpan == 0 && stopAsked()) return false;
    const int32_t rows = std::min(kPictureBandRows, h - y);
    for (int32_t r = 0; r < rows; ++r)
      if (!read(band.plane().pixelAt(0, r), uint32_t(w) * 4)) return false;
    // Tiles are built from the rows of the band only, which may be fewer than a full band at the
    // bottom edge.
    if (!tiles.take(band.plane(), y, rows)) return fail(ReplayError::OperationFailed);
  }
  pos_ = end;
  // The tiled image is handed out only after every band has been taken, so a failure or stop
  // leaves the caller's pointer reset.
  image = std::move(tiles.image);
  return true;
}

}  // namespace pg
