#include "record/region_pieces.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "core/plane_ops.h"
#include "core/ring_buffers.h"
#include "core/byte_cursor.h"
#include "record/packet_catalogue.h"
#include "record/packet_table.h"
#include "record/state_packets.h"

namespace pg {

namespace {

[[nodiscard]] bool packGrid(const SByteGrid& grid, const SRectXYWH& rect, SPackedRegion& out) {
  out.rect = rect;
  const int64_t bytes = byteGridByteSize(grid);
  if (bytes <= 0 || bytes > int64_t(UINT32_MAX)) return false;
  out.unpacked = uint32_t(bytes);
  return packForPacket(grid.Data.get(), uint64_t(bytes), out.data, out.packed) && out.data.size() <= kRegionPackedMax;
}

bool anyPixel(const TChannel& region, const SRectXYWH& band) {
  for (int32_t y = band.Y; y < band.Y + band.Height; ++y) {
    const uint8_t* row = region.pixelAt(band.X, y);
    if (std::any_of(row, row + band.Width, [](uint8_t v) { return v != 0; })) return true;
  }
  return false;
}

// The bands of `band` that pack, halving those that do not. A band without a
// pixel adds, removes or paints nothing and is left out; an intersection's
// stays, since it clears the selection along its rows (every other piece
// keeps those rows whole).
[[nodiscard]] bool addBands(const TChannel& region, const SRectXYWH& bounds, const SRectXYWH& band, int32_t combine,
                            std::vector<SRegionPiece>& pieces) {
  if (combine != kPieceIntersect && !anyPixel(region, band)) return true;
  const SRegionPiece piece{band, combine, combine == kPieceIntersect};
  SPackedRegion packed;
  if (packRegionPiece(region, bounds, piece, packed)) {
    pieces.push_back(piece);
    return true;
  }
  if (band.Height <= 1) return false;
  const int32_t top = band.Height / 2;
  return addBands(region, bounds, SRectXYWH{band.X, band.Y, band.Width, top}, combine, pieces) &&
         addBands(region, bounds, SRectXYWH{band.X, band.Y + top, band.Width, band.Height - top}, combine, pieces);
}

}  // namespace

bool packRegion(const TChannel& channel, const SRectXYWH& bounds, SPackedRegion& out) {
  SRectXYWH rect = bounds;
  if (!channel.clipRectWH(rect)) return false;
  SByteGrid grid;
  return byteGridFromChannel(grid, channel, rect) && packGrid(grid, rect, out);
}

bool packRegionPiece(const TChannel& region, const SRectXYWH& bounds, const SRegionPiece& piece, SPackedRegion& out) {
  if (!piece.restFull) return packRegion(region, piece.band, out);
  SRectXYWH rect = bounds;
  SByteGrid grid;
  if (!region.clipRectWH(rect) || !byteGridFromChannel(grid, region, rect)) return false;
  for (int32_t row = 0; row < rect.Height; ++row) {
    const int32_t y = rect.Y + row;
    if (y < piece.band.Y || y >= piece.band.Y + piece.band.Height)
      std::memset(grid.Data.get() + int64_t(row) * rect.Width, 255, size_t(rect.Width));
  }
  return packGrid(grid, rect, out);
}

bool planRegionPieces(const TChannel& region, const SRectXYWH& bounds, int32_t combine,
                      std::vector<SRegionPiece>& pieces) {
  pieces.clear();
  SRectXYWH rect = bounds;
  if (!isPlaneReady(&region) || !region.clipRectWH(rect)) return false;
  try {
    SPackedRegion whole;
    if (packRegion(region, rect, whole) || !anyPixel(region, rect)) {
      pieces.push_back(SRegionPiece{rect, combine, false});
      return true;
    }
    // Halving alone from the whole would pack the region once more for
    // every halving (ten times for a noisy selection of 512 packets): the
    // whole's packed length tells how many bands it takes, and only a band
    // denser than the average is halved further. A band packs to about half
    // a packet, as the halving left them, so that the player's pauses between
    // two packets stay as short.
    const int64_t perBand = int64_t(kRegionPackedMax) / 2;
    const int64_t bands = std::clamp<int64_t>((int64_t(whole.packed) + perBand - 1) / perBand, 1, rect.Height);
    for (int64_t i = 0; i < bands; ++i) {
      const int32_t top = rect.Y + int32_t(int64_t(rect.Height) * i / bands);
      const int32_t bottom = rect.Y + int32_t(int64_t(rect.Height) * (i + 1) / bands);
      if (!addBands(region, rect, SRectXYWH{rect.X, top, rect.Width, bottom - top}, combine, pieces)) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A replaced selection is the first band's, then the others are added.
  if (combine == kPieceReplace)
    for (size_t i = 1; i < pieces.size(); ++i) pieces[i].combine = kPieceAdd;
  return !pieces.empty();
}

bool regionPieceChannel(const TChannel& region, const SRectXYWH& bounds, const SRegionPiece& piece, TChannel& out) {
  SRectXYWH rect = bounds;
  if (!isPlaneReady(&region) || !region.clipRectWH(rect)) return false;
  if ((out.Width != region.Width || out.Height != region.Height) && !out.Resize(region.Width, region.Height))
    return false;
  fill(out, 0);
  for (int32_t y = rect.Y; y < rect.Y + rect.Height; ++y) {
    uint8_t* to = out.pixelAt(rect.X, y);
    if (y >= piece.band.Y && y < piece.band.Y + piece.band.Height)
      std::memcpy(to, region.pixelAt(rect.X, y), size_t(rect.Width));
    else if (piece.restFull)
      std::memset(to, 255, size_t(rect.Width));
  }
  return true;
}

bool continuesRegionPieces(uint8_t subcode, const SRegionBody& prev, const SRegionBody& next) {
  bool selection = false;
  switch (subcode) {
    case kRegionFillPaint:
    case kRegionFillErase:
    case kRegionFillPaintGrown:
    case kRegionFillEraseGrown:
    case kRegionTextPaint:
    case kRegionColorRange:
      break;
    case kRegionWandLayer:
    case kRegionWandGrown:
    case kRegionTextSelection:
      selection = true;
      break;
    default:
      return false;  // unknown kinds are no pieces
  }
  const auto samePoint = [](const SPointBody& a, const SPointBody& b) { return a.x == b.x && a.y == b.y; };
  if (prev.target != next.target || prev.argument != next.argument || prev.kind != next.kind ||
      prev.targetByte != next.targetByte || prev.antiAlias != next.antiAlias || prev.limit != next.limit)
    return false;
  for (size_t i = 0; i < prev.points.size(); ++i)
    if (!samePoint(prev.points[i], next.points[i])) return false;
  if (selection && prev.combine == kPieceIntersect) {
    // Each piece of an intersection carries the whole bounds.
    return next.combine == kPieceIntersect && next.x == prev.x && next.y == prev.y && next.width == prev.width &&
           next.height == prev.height;
  }
  // A replaced selection's later bands are added; every other kind keeps its mode.
  const uint8_t combine = selection && prev.combine == kPieceReplace ? uint8_t(kPieceAdd) : prev.combine;
  return next.combine == combine && next.x == prev.x && next.width == prev.width &&
         int64_t(next.y) >= int64_t(prev.y) + prev.height;
}

bool readRegionBody(const PacketSource& source, const SPacketInfo& packet, SRegionBody& body) {
  if (packet.type != kPktRegionFill) return false;
  const SPacketRow* row = packetRow(packet.type, packet.subcode);
  std::array<uint8_t, 80> bytes{};
  if (row == nullptr || row->size.base > bytes.size() || packet.bodyLength < row->size.base ||
      !source.read(packet.bodyOffset(), bytes.data(), row->size.base))
    return false;
  if (row->form == BodyForm::Region54) {
    SRegion54Body b;
    if (!readRecord(bytes.data(), row->size.base, b, SRegion54Body::fields)) return false;
    body = b;
    return true;
  }
  SRegion72Body b;
  if (row->form != BodyForm::Region72 || !readRecord(bytes.data(), row->size.base, b, SRegion72Body::fields))
    return false;
  body = b;
  return true;
}

bool CRegionEventFollower::furtherPiece(const SPacketInfo& packet) {
  if (packet.type == kPktState && packet.subcode == kStateLayerMask) return false;
  SRegionBody body;
  if (!readRegionBody(source_, packet, body)) {
    open_ = false;
    return false;
  }
  const bool further = open_ && packet.subcode == subcode_ && continuesRegionPieces(subcode_, last_, body);
  open_ = true;
  subcode_ = packet.subcode;
  last_ = body;
  return further;
}

}  // namespace pg
