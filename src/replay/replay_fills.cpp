// Replay of region fills (type 13): the region the recording found (a
// packed byte grid) goes into the flow image's coverage, then the fill or
// selection ending of the operation runs on it, so that replay never has to
// find the region again.
#include <algorithm>
#include <new>
#include <vector>

#include "brush/plot_callbacks.h"
#include "brush/stroke_settings.h"
#include "core/block_compress.h"
#include "core/block_image.h"
#include "core/limits.h"
#include "core/plane_ops.h"
#include "core/stop_check.h"
#include "document/color_range.h"
#include "document/color_range_selection.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/paper_ops.h"
#include "document/region_tools.h"
#include "record/packet_bodies.h"
#include "record/packet_catalogue.h"
#include "record/packet_walker.h"
#include "record/region_pieces.h"
#include "replay/replay_engine.h"

namespace pg {

namespace {

// How a region's bytes join what the coverage holds there: written over it,
// or the larger or the smaller of the two kept.
enum class Join : uint8_t { Copy, Max, Min };

// A partial value: neither outside (0) nor wholly inside (255).
inline bool partial(uint8_t v) { return uint8_t(v - 1) < 254; }

// `count` bytes joined into `to`; false (with the bytes joined so far) when
// joining by the smaller meets a partial value on both sides.
bool joinBytes(uint8_t* to, const uint8_t* from, size_t count, Join join) {
  switch (join) {
    case Join::Copy:
      std::copy_n(from, count, to);
      return true;
    case Join::Max:
      for (size_t i = 0; i < count; ++i) to[i] = std::max(to[i], from[i]);
      return true;
    case Join::Min:
      break;
  }
  bool twice = false;
  for (size_t i = 0; i < count; ++i) {
    twice |= partial(to[i]) && partial(from[i]);
    to[i] = std::min(to[i], from[i]);
  }
  return !twice;
}

// The recorded region (a top-down grid of rect's size, of which the packed
// block holds the first `unpacked` bytes, the rest 0) joined into the
// coverage channel with its top-left at rect's corner, clipped, as it
// unpacks: a region of the largest document would otherwise take a plane as
// large as the channel for a moment. False when the block is not such a
// region or nothing of it lies on the channel, when a stop was asked
// (core/stop_check.h) between two spans of kStopAskRowSpan rows, and when
// joinBytes refuses (`overlapped`).
bool unpackRegion(const uint8_t* packed, uint64_t packedBytes, uint64_t unpacked, SRectXYWH rect,
                  TChannel& coverage, Join join = Join::Copy, bool* overlapped = nullptr) {
  SRectXYWH on = rect;
  if (!isPlaneReady(&coverage) || !coverage.clipRectWH(on)) return false;
  const auto width = uint64_t(rect.Width);
  const uint64_t askSpan = width * uint64_t(kStopAskRowSpan);
  uint64_t at = 0;  // grid bytes placed so far
  uint64_t askAt = askSpan;
  return expandExactInPieces(packed, packedBytes, unpacked, [&](const uint8_t* bytes, size_t count) {
    if (at >= askAt) {
      askAt = at + askSpan;
      if (stopAsked()) return false;
    }
    while (count > 0) {
      const auto row = int64_t(at / width), column = int64_t(at % width);
      const size_t n = size_t(std::min<uint64_t>(count, width - uint64_t(column)));
      const int64_t y = rect.Y + row;
      // The columns of this piece of the row that lie on the channel.
      const int64_t from = std::max<int64_t>(column, on.X - int64_t(rect.X));
      const int64_t to = std::min<int64_t>(column + int64_t(n), int64_t(on.X) + on.Width - rect.X);
      if (y >= on.Y && y < int64_t(on.Y) + on.Height && from < to &&
          !joinBytes(coverage.pixelAt(int32_t(rect.X + from), int32_t(y)), bytes + (from - column),
                     size_t(to - from), join)) {
        if (overlapped != nullptr) *overlapped = true;
        return false;
      }
      bytes += n;
      count -= n;
      at += n;
    }
    return true;
  });
}

// Whether the region events of `subcode` select (the wand, a text's
// selection) rather than paint.
bool selects(uint8_t subcode) {
  return subcode == kRegionWandLayer || subcode == kRegionWandGrown || subcode == kRegionTextSelection;
}

}  // namespace

// The colour-range selection: the data block before its first packet
// carries the settings and picked colours (its u32 length, the 20 bytes of
// settings, then 8 bytes per picked colour); its packets carry the region
// the colours selected, which becomes the mask as the live apply made it:
// the selection the user's OK gave, whatever the layer holds when it is
// replayed, and no computation over the picture, which costs as long as it
// did live. A first packet with an empty grid is how a
// selection too large for one packet was once recorded: that one is
// computed again from the colours.
bool CReplayEngine::replayColorRange(const SRegionBody& b, const std::vector<uint8_t>& data) {
  if (!hasDataBlock_) return fail(ReplayError::BadField);
  // The block keeps its u32 length before the settings.
  constexpr size_t kLength = 4;
  SColorRangeHead head;
  if (dataBlock_.size() < kLength + kColorRangeHeadBytes ||
      !readRecord(dataBlock_.data() + kLength, kColorRangeHeadBytes, head, SColorRangeHead::fields))
    return fail(ReplayError::BadField);
  // No more colours than the table takes, and exactly those the block holds.
  const uint64_t entryBytes = uint64_t(head.count) * kColorRangePickBytes;
  if (head.count > kColorRangeMaxEntries || entryBytes != dataBlock_.size() - kLength - kColorRangeHeadBytes)
    return fail(ReplayError::BadField);
  SColorRangeSettings settings;
  settings.count = head.count;
  settings.source = head.source;
  settings.third = head.third;
  settings.fourth = head.fourth;
  settings.fifth = head.fifth;
  std::vector<SColorRangeEntry> entries(settings.count);
  CByteCursor c = CByteCursor::reading(dataBlock_.data() + kLength + kColorRangeHeadBytes, size_t(entryBytes));
  for (SColorRangeEntry& entry : entries) {
    SColorRangePick pick;
    SColorRangePick::fields(c, pick);
    entry.color = pick.color;
    entry.add = pick.add;
    entry.range = pick.range;
  }
  if (!c.ok()) return fail(ReplayError::BadField);
  const int32_t layer = int32_t(b.target), maskIndex = int32_t(b.argument);
  CColorRangeSelection selection(doc_);
  if (b.unpacked == 0) {
    freeDataBlock();
    return done(selection.applyColorRangeSelection(flow_, layer, false, entries.data(), settings, maskIndex), 0);
  }
  SRegionShape region;
  if (!selection.colorRangeRegion(layer, settings, region)) return fail(ReplayError::OperationFailed);
  if (!flow_.growTo(region.size.W, region.size.H)) return fail(ReplayError::OperationFailed);
  // The region was cut from a plane of its own size.
  if (int64_t(b.x) + b.width > region.size.W || int64_t(b.y) + b.height > region.size.H || b.x < 0 || b.y < 0)
    return fail(ReplayError::BadField);
  // Every packet of the event is sound before the mask changes; a stop asked
  // while they are read leaves the data block for the packet's second run.
  if (!furtherRegionPiecesSound(kRegionColorRange, b)) {
    if (!interrupted_) fail(ReplayError::BadField);
    return false;
  }
  flow_.clearCoverage();
  region_ = b;
  regionSubcode_ = kRegionColorRange;
  SBandsJoined joined;
  if (!unpackRegion(data.data(), b.packed, b.unpacked, SRectXYWH{b.x, b.y, b.width, b.height}, flow_.coverage) ||
      !unpackFurtherPieces(kRegionColorRange, joined)) {
    flow_.clearCoverage();
    if (!interrupted_) fail(ReplayError::BadField);
    return false;
  }
  // Each colour range brings its colours before its first packet: one
  // after this event's last with nothing but state items between is a later
  // packet of it that no longer continues it (damaged, or parted from it by
  // an item), and the event is not whole.
  if (colorRangePieceFollows()) {
    flow_.clearCoverage();
    return fail(ReplayError::BadField);
  }
  freeDataBlock();
  const bool ok = selection.applyColorRangeMask(flow_, layer, false, entries.data(), settings, maskIndex, region);
  regionJustRun_ = ok;
  return done(ok, 0);
}

bool CReplayEngine::colorRangePieceFollows() const {
  bool follows = false;
  if (pos_ >= store_.writePosition()) return false;
  // Past the state items too, but a colour range's own colours, which begin
  // the next colour range.
  (void)walkPackets(store_.source(), pos_, store_.writePosition(), [&](const SPacketInfo& p) {
    if (p.type == kPktState && p.subcode != kStateColorRange) return true;
    follows = p.type == kPktRegionFill && p.subcode == kRegionColorRange;
    return false;
  });
  return follows;
}

bool CReplayEngine::regionFieldsSound(const SRegionBody& b) {
  return b.width > 0 && b.height > 0 && planeSizeAllowed(b.width, b.height) && b.packed <= b.packedEven &&
         b.packedEven <= kRegionPackedMax && uint64_t(b.unpacked) <= uint64_t(b.width) * uint64_t(b.height);
}

template <typename Take>
bool CReplayEngine::walkFurtherPieces(uint8_t subcode, const SRegionBody& first, uint64_t& end, SRegionBody& last,
                                      Take&& take) const {
  const SPacketRow* row = packetRow(kPktRegionFill, subcode);
  if (row == nullptr) return false;
  end = pos_;
  last = first;
  SPacketInfo packet{};
  SRegionBody body;
  std::vector<uint8_t> data;
  try {
    while (nextRegionPiece(end, subcode, last, packet, body)) {
      // A band asks nothing by itself when it is shorter than a question's
      // span of rows.
      if (stopAsked()) return false;
      if (!take(packet, *row, body, data)) return false;
      last = body;
      end = packet.end();
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CReplayEngine::furtherRegionPiecesSound(uint8_t subcode, const SRegionBody& first) const {
  const int32_t widest = std::max(flow_.coverage.Width, doc_.width());
  const int32_t tallest = std::max(flow_.coverage.Height, doc_.height());
  uint64_t end = 0;
  SRegionBody last;
  return walkFurtherPieces(subcode, first, end, last,
                           [&](const SPacketInfo& packet, const SPacketRow& row, const SRegionBody& body,
                               std::vector<uint8_t>& data) {
                             if (!regionFieldsSound(body) || body.width > widest || body.height > tallest ||
                                 packet.bodyLength != uint64_t(row.size.base) + body.packedEven)
                               return false;
                             data.resize(body.packedEven);
                             // Unpacking them all runs as long as the event's own unpacking.
                             return store_.readRange(uint32_t(packet.bodyOffset() + row.size.base), data.data(),
                                                     body.packedEven) == body.packedEven &&
                                    expandExactInPieces(data.data(), body.packed, body.unpacked,
                                                        [](const uint8_t*, size_t) { return true; });
                           });
}

bool CReplayEngine::unpackFurtherPieces(uint8_t subcode, SBandsJoined& joined) {
  joined = SBandsJoined{};
  // A painted region's bands lie side by side. A selection's pieces each
  // change the mask by their own value where the others leave it: the added
  // or subtracted ones (a replaced selection's later bands are added) by
  // max or min with the band's value, which the larger of the bands gives at
  // once; an intersection's multiply it by the band's value and by 255 (no
  // change) elsewhere, which the smaller gives at once while no two pieces
  // carry a partial value at one pixel.
  const Join join = !selects(subcode)                  ? Join::Copy
                    : region_.combine == kPieceIntersect ? Join::Min
                                                         : Join::Max;
  uint64_t end = 0;
  SRegionBody last;
  const bool whole = walkFurtherPieces(subcode, region_, end, last,
                                       [&](const SPacketInfo& packet, const SPacketRow& row,
                                           const SRegionBody& body, std::vector<uint8_t>& data) {
                                         data.resize(body.packedEven);
                                         ++joined.pieces;
                                         return store_.readRange(uint32_t(packet.bodyOffset() + row.size.base),
                                                                 data.data(), body.packedEven) == body.packedEven &&
                                                unpackRegion(data.data(), body.packed, body.unpacked,
                                                             SRectXYWH{body.x, body.y, body.width, body.height},
                                                             flow_.coverage, join, &joined.overlapped);
                                       });
  if (!whole) return false;
  // The event's packets are read: the next one tells whether another event
  // of the kind follows by the last of them.
  pos_ = uint32_t(end);
  region_ = last;
  return true;
}

bool CReplayEngine::replayFill(const SPacketRow& row) {
  const uint8_t subcode = row.subcode;
  SRegionBody b;
  const bool readOk = row.form == BodyForm::Region54 ? readBody(row, static_cast<SRegion54Body&>(b))
                                                     : readBody(row, static_cast<SRegion72Body&>(b));
  if (!readOk) return false;
  // Every size comes from the stream: the grid stays within the largest
  // plane (a layer moved past the picture's edge grows past the largest
  // image, and its regions with it) and the packed data within what a
  // recording carries.
  if (!regionFieldsSound(b)) return fail(ReplayError::BadField);
  std::vector<uint8_t> data(b.packedEven);
  if (!read(data.data(), b.packedEven)) return false;
  if (subcode == kRegionColorRange) return replayColorRange(b, data);
  // Whether the next packet is a further piece of this one's event is told
  // from this body (CReplayEngine::regionEventGoesOn).
  region_ = b;
  regionSubcode_ = subcode;

  const bool text = subcode == kRegionTextPaint || subcode == kRegionTextSelection;
  const int32_t layer = text ? doc_.currentLayerIndex() : int32_t(b.target);
  if (doc_.getLayer(layer) == nullptr) return fail(ReplayError::OperationFailed);
  // The long form's region (the document, for a fill of what the picture
  // shows) may be larger than the layer: the flow planes take it whole, as
  // they did when it was found.
  const bool longForm = row.form == BodyForm::Region72;
  const SSize regionSize{b.points[0].x, b.points[0].y};
  if (longForm && regionSize.W > 0 && regionSize.H > 0 && planeSizeAllowed(regionSize.W, regionSize.H) &&
      !flow_.growTo(regionSize.W, regionSize.H))
    return fail(ReplayError::OperationFailed);
  // The first load into planes of the largest size takes a second or more
  // (their pages are first touched): it may be asked to stop. The later
  // packets of an event find the layer in the flow already (the packet
  // before left it there, the tiles it painted marked to be taken again):
  // they take the rows of their band only, where copying the whole layer
  // again for each would cost every packet the largest layer's copy.
  CLayerData& target = *doc_.getLayer(layer);
  const bool held = insideRegionEvent_ && target.image &&
                    flow_.holdsSame(layer, target.id, SSize{target.image->width(), target.image->height()});
  if (held)
    flow_.ensureLoaded(
        TRect{0, b.y, flow_.pixels.Width, int32_t(std::min<int64_t>(int64_t(b.y) + b.height, flow_.pixels.Height))});
  else if (target.image && !flow_.loadLayerStoppable(layer, *target.image, target.id) && interrupted_)
    return false;
  if (!flow_.coverage.IsAllocated()) return fail(ReplayError::OperationFailed);
  // A fill's region was found in a plane of the layer or the document: one
  // larger than both no tool recorded, and it is refused before its grid is
  // unpacked.
  if (b.width > std::max(flow_.coverage.Width, doc_.width()) || b.height > std::max(flow_.coverage.Height, doc_.height()))
    return fail(ReplayError::BadField);
  // The later pieces of the event run whole after this one: one that cannot
  // run would leave the document holding part of the event.
  if (!insideRegionEvent_ && !furtherRegionPiecesSound(subcode, b)) {
    if (!interrupted_) fail(ReplayError::BadField);
    return false;
  }
  flow_.clearCoverage();
  if (!unpackRegion(data.data(), b.packed, b.unpacked, SRectXYWH{b.x, b.y, b.width, b.height}, flow_.coverage)) {
    flow_.clearCoverage();
    return fail(ReplayError::BadField);
  }
  // A region (a fill's, a text's, a selection's) is painted or combined
  // once: the bands of the event's later packets join it in the coverage
  // first. Band by band, each band costs the work over the whole coverage
  // (a selection's clear and scan of it, a fill's over the layer too).
  const bool once = subcode == kRegionFillPaint || subcode == kRegionFillErase || subcode == kRegionTextPaint ||
                    selects(subcode);
  SBandsJoined joined;
  if (once && !insideRegionEvent_ && !unpackFurtherPieces(subcode, joined)) {
    flow_.clearCoverage();
    if (joined.overlapped && !interrupted_) {
      // Two intersections in a row taken for one event: each runs by itself.
      if (!unpackRegion(data.data(), b.packed, b.unpacked, SRectXYWH{b.x, b.y, b.width, b.height}, flow_.coverage))
        return fail(ReplayError::BadField);
    } else {
      if (!interrupted_) fail(ReplayError::BadField);
      return false;
    }
  }
  // A replaced selection's later bands were added, each add trimming the
  // mask to the canvas and what it selects: the one combine does so too.
  const bool trimAsAdded = joined.pieces > 0 && selects(subcode) && b.combine == kPieceReplace;
  updatePlotCallbacks(doc_.plotState(), *stroke_, &doc_);

  const uint8_t combine = b.combine;
  const bool antiAlias = b.antiAlias != 0;
  SRegionFillSettings settings;
  settings.target = b.targetByte;
  settings.limit = b.limit;
  auto pointAt = [&](size_t i) { return TPoint{b.points[i].x, b.points[i].y}; };
  CRegionTools tools(doc_);
  if (trimAsAdded) tools.trimAsAdded();
  bool ok = false;
  switch (subcode) {
    case kRegionFillPaint:
    case kRegionFillErase:
      ok = CRegionTools(doc_).fillRegionOnLayer(flow_, layer, pointAt(1), antiAlias, subcode == kRegionFillErase,
                                                *stroke_, settings, false);
      break;
    case kRegionTextPaint:
    case kRegionTextSelection:
      ok = replayTextPlacement(layer, subcode == kRegionTextSelection, combine, trimAsAdded);
      break;
    case kRegionWandLayer:
      ok = tools.wandRegionToMask(flow_, layer, pointAt(1), combine, antiAlias, settings, false);
      break;
    // The long form's geometry: the region's size, its offset, the seed.
    case kRegionFillPaintGrown:
    case kRegionFillEraseGrown: {
      const TPoint size = pointAt(0);
      ok = CRegionTools(doc_).fillRegionOnLayerGrow(flow_, layer, pointAt(2), pointAt(1), SSize{size.X, size.Y},
                                                    antiAlias, subcode == kRegionFillEraseGrown, *stroke_, settings,
                                                    false);
      break;
    }
    default: {
      const TPoint size = pointAt(0);
      ok = tools.wandRegionToMaskEx(flow_, layer, pointAt(2), pointAt(1), SSize{size.X, size.Y}, combine, antiAlias,
                                    settings, false);
      break;
    }
  }
  regionJustRun_ = ok;
  return done(ok, kRefreshLayout | kRefreshNavigator);
}

}  // namespace pg
