#pragma once
// A region too large for one fill packet goes into several packets of one
// event, each a fill or a selection the player already knows. The region's
// bounds are cut into bands of whole rows, each packing within
// kRegionPackedMax (a row of the widest image always does). A fill paints
// band by band (the player paints the bands of one event at once: the same
// pixels, each painted once). A selection replaces with its first band and
// adds the others, adds or subtracts band by band, and intersects with each
// band while the rest of the bounds stands at 255 in that packet's region,
// so that the packets together leave what the whole region would (the
// player joins the bands first and combines them once, to the same mask).
// A colour range's selection goes band by band as a fill's (its packets
// are read as one region, which becomes the mask once).
#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "core/planes.h"
#include "record/packet_bodies.h"
#include "record/packet_walker.h"

namespace pg {

// The combine modes a fill packet carries, as the selection knows them.
inline constexpr int32_t kPieceReplace = 0, kPieceAdd = 1, kPieceSubtract = 2, kPieceIntersect = 3;
// What a fill of pixels (no selection) passes as its combine mode.
inline constexpr int32_t kPieceFill = -1;

struct SRegionPiece {
  SRectXYWH band;             // the rows of the region this packet brings
  int32_t combine = kPieceFill;
  bool restFull = false;      // the rest of the bounds at 255 (an intersection)
};

// A region cut out of a channel and packed for a fill packet.
struct SPackedRegion {
  SRectXYWH rect;
  uint32_t unpacked = 0;
  uint32_t packed = 0;
  std::vector<uint8_t> data;  // padded to even
};

// Packs the part `bounds` of the channel (clipped to it); false when nothing
// of it lies on the channel, packing fails or the packed form is larger than
// one packet carries.
[[nodiscard]] bool packRegion(const TChannel& channel, const SRectXYWH& bounds, SPackedRegion& out);

// The packets the region's part `bounds` goes into, combined with `combine`
// (kPieceFill for a fill): one piece, the whole bounds, when it packs whole;
// bands without a pixel of the region are left out (a fill of nothing is no
// fill), except that a region with no pixel at all stays one piece and that
// an intersection keeps them (they clear the selection's rows). False
// when memory is short or the bounds lie off the channel.
[[nodiscard]] bool planRegionPieces(const TChannel& region, const SRectXYWH& bounds, int32_t combine,
                                    std::vector<SRegionPiece>& pieces);

// The region a piece's packet carries, packed: the band alone, or (an
// intersection) the bounds with the band's pixels and 255 elsewhere.
[[nodiscard]] bool packRegionPiece(const TChannel& region, const SRectXYWH& bounds, const SRegionPiece& piece,
                                   SPackedRegion& out);

// The same region written into `out` as a channel of the region's size (0
// outside what the packet carries), as the player unpacks it.
[[nodiscard]] bool regionPieceChannel(const TChannel& region, const SRectXYWH& bounds, const SRegionPiece& piece,
                                      TChannel& out);

// Whether the region packet `next`, which follows `prev` (both of
// `subcode`) with no packet between them but the current layer and mask the
// recorder writes before each, is a further piece of prev's event
// as planRegionPieces cuts a region: every field alike but the band and the
// combine mode a replaced selection's later bands carry (add), and the band
// below the previous one (an intersection carries the whole bounds each
// time). Recordings keep no event boundaries of their own, so the player
// tells the packets of one event apart from the next event's by this. A
// following event of the same kind starts at or above its seed's row (text:
// at its first band, the same as the previous event's when the text is the
// same), never below the previous event's last band; two identical
// intersections in a row, the second changing nothing, are taken for one.
[[nodiscard]] bool continuesRegionPieces(uint8_t subcode, const SRegionBody& prev, const SRegionBody& next);

// The fixed body of a region packet (type 13) a walk met; false for any
// other packet and when its bytes are not all there.
[[nodiscard]] bool readRegionBody(const PacketSource& source, const SPacketInfo& packet, SRegionBody& body);

// Follows a walk over a stream and tells the further pieces of a region
// event from the packets that begin an event, as the player tells them
// (continuesRegionPieces): between two pieces stand only the current layer
// and mask the recorder writes before each; any other packet ends the
// event. Whoever counts or names events walks with one.
class CRegionEventFollower {
 public:
  explicit CRegionEventFollower(const PacketSource& source) : source_(source) {}
  // Whether `packet`, the next packet of the walk, is a further piece of the
  // region event before it.
  [[nodiscard]] bool furtherPiece(const SPacketInfo& packet);

 private:
  const PacketSource& source_;
  bool open_ = false;  // the last packet that counts was a region packet
  uint8_t subcode_ = 0;
  SRegionBody last_{};
};

}  // namespace pg
