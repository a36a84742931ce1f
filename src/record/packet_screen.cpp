#include "record/packet_screen.h"

#include "core/limits.h"
#include "record/legacy_event_packet.h"
#include "record/packet_catalogue.h"

namespace pg {

namespace {

// A recorded image: the 22-byte head, the 72-byte attribute record, a name
// or block of up to 65,535 bytes and the pixels of the largest image.
constexpr uint64_t kMostImageBody =
    22 + 72 + 0xFFFF + 4 * uint64_t(kMaxImageWidth) * uint64_t(kMaxImageHeight);
// A packed tone or nib: the largest tile, with room for a packer that grows
// what it cannot pack.
constexpr uint64_t kMostPackedTile = 2 * 4096 * 4096;
// A colour-range record of 20 bytes and its 8-byte colour entries.
constexpr uint64_t kMostColorRange = 20 + 8 * 65536;

[[nodiscard]] bool isPointChunk(uint8_t type) { return type == kPktStrokePoints || type == kPktStrokeLast; }

// Packets that change no picture by themselves.
[[nodiscard]] bool isIdle(const SPacketInfo& p) {
  return p.type == kPktState || p.type == kPktData || (p.type == kPktDocument && p.subcode == kDocReset);
}

}  // namespace

uint64_t mostPacketBody(uint8_t type, uint8_t subcode) {
  const SPacketSizeRule rule = packetSizeRule(type, subcode);
  if (!rule.known()) return 0;
  if (!rule.needsField()) return packetBodyLength(rule, subcode, 0);
  if (rule.rule != BodyRule::PlusU32) return packetBodyLength(rule, subcode, 0xFFFFu);  // the field caps itself
  switch (type) {
    case kPktState:
      switch (subcode) {
        case kStateFilterImage1:
        case kStateFilterImage2: return kMostImageBody;
        case kStateTone:
        case kStateNib: return rule.base + kMostPackedTile;
        case kStateColorRange: return rule.base + kMostColorRange;
        default: return rule.base;
      }
    case kPktData: return rule.base + 0xFFFF;
    case kPktDocument: return subcode == kDocLegacyStream ? rule.base + kLegacyStreamMax : rule.base;
    case kPktLayerList: return rule.base + 2 * uint64_t(kMaxLayers);
    case kPktLayerImage: return kMostImageBody;
    case kPktRegionFill: return rule.base + kRegionPackedMax;
    default: return rule.base;
  }
}

bool CPacketScreen::admit(const SPacketInfo& packet) {
  if (!plausibleLength(packet.type, packet.subcode, packet.bodyLength)) return false;
  if (isPointChunk(packet.type) && (packet.subcode == 0 || packet.subcode > kStrokeChunkPoints)) return false;
  idleRun_ = isIdle(packet) ? idleRun_ + 1 : 0;
  return idleRun_ <= kMostIdlePackets;
}

}  // namespace pg
