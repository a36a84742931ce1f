/*
 * Turns document, layer, mask, region-fill and filter operations into packets of the event store,
 * one event per call. Every call goes through recordPackets. It checks that the packet row from
 * the table belongs to the calling RecorderCall, then writes before each packet the state set the
 * row names through CStateRecorder. Next come the packet's fixed part (checked against the row's
 * form and size by CCommandBody::put), any trailing body bytes and its data, and finally the event
 * is committed. A COpenEventGuard rolls back anything written but not committed. Packet data comes
 * as a pointer, owned bytes, a fill callback or a segment lender; large block images are lent
 * through frozen tiles. Region fills are split into pieces written as packets of the same event.
 */
#include "record/command_recorder.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <exception>
#include <memory>
#include <vector>

#include "core/block_image.h"
#include "core/byte_cursor.h"
#include "core/frozen_tiles.h"
#include "core/tile_row_copier.h"
#include "core/kept_band.h"
#include "core/ring_buffers.h"
#include "record/event_store.h"
#include "record/packet_bodies.h"
#include "record/packet_catalogue.h"
#include "record/packet_table.h"
#include "record/region_pieces.h"
#include "record/state_packets.h"
#include "record/state_recorder.h"

namespace pg {

// The body of one command under construction: its fixed part through the
// field list of the packet's form, then any bytes of the body that follow it
// (a name, attributes), then the packet's data.
class CCommandBody {
 public:
  // The row is held by reference, so it must outlive the body.
  explicit CCommandBody(const SPacketRow& row) : row_(row) {}

  // Writes the fixed part through the body's field list; false when the
  // body is not the form of the packet or does not fill it exactly.
  template <class Body>
  [[nodiscard]] bool put(const Body& body) {
    // The cursor is bounded by the row's base size. A body that writes past it fails c.ok(), and
    // one that writes less fails the position check, so only an exact fill counts as complete.
    if (Body::kForm != row_.form) return false;
    // fields takes the body by non-const reference, which is why a copy is passed.
    Body copy = body;
    CByteCursor c = CByteCursor::writing(fixed_.data(), row_.size.base);
    Body::fields(c, copy);
    complete_ = c.ok() && c.position() == row_.size.base;
    return complete_;
  }
  // A row with no fixed part is complete without any put. For any other row, a callback that never
  // calls put makes the command fail.
  [[nodiscard]] bool fixedComplete() const { return complete_ || row_.size.base == 0; }
  [[nodiscard]] const uint8_t* fixed() const { return fixed_.data(); }

  std::vector<uint8_t> rest;          // body bytes after the fixed part
  // recordPackets uses the lender first, then produce, then this pointer. A non-zero dataSize with
  // none of them set is a failure.
  const uint8_t* data = nullptr;      // the data after the body
  uint32_t dataSize = 0;
  std::vector<uint8_t> owned;         // data the body builds itself
  CEventMngr::DataFill produce;       // or data written in place (dataSize bytes)
  std::shared_ptr<const CSegmentLender> lender;  // or data lent (dataSize bytes)

  // data points into owned, so owned must not be changed afterwards.
  void ownData(std::vector<uint8_t> bytes) {
    owned = std::move(bytes);
    data = owned.data();
    dataSize = uint32_t(owned.size());
  }

 private:
  const SPacketRow& row_;
  std::array<uint8_t, 80> fixed_{};
  bool complete_ = false;
};

namespace {

using C = RecorderCall;

// Rolls the event under way back unless the command was committed, so that
// whatever failed, nothing of it stays open for the next command to commit.
class COpenEventGuard {
 public:
  explicit COpenEventGuard(CEventMngr& store) : store_(store) {}
  COpenEventGuard(const COpenEventGuard&) = delete;
  COpenEventGuard& operator=(const COpenEventGuard&) = delete;
  // The store is rolled back only when something was written past the committed end. A failure
  // before any write leaves the store untouched.
  ~COpenEventGuard() {
    if (!committed_ && store_.writePosition() != store_.committedEnd()) store_.rollbackOpenEvent();
  }
  void committed() { committed_ = true; }

 private:
  CEventMngr& store_;
  bool committed_ = false;
};

// A null point becomes a default-constructed point body.
SPointFBody pointF(const TPointF* p) { return p != nullptr ? SPointFBody{p->X, p->Y} : SPointFBody{}; }

// The 6-byte attribute record of a layer.
void attributeBody(SAttributeBody& r, int32_t index, const SLayerAttrValues& a) {
  r.layer = uint16_t(index);
  r.blendMode = a.blendMode;
  r.opacity = a.opacity;
  r.flags = uint16_t((a.visible ? kBodyFlagVisible : 0) | (a.protectAlpha ? kBodyFlagProtectAlpha : 0) |
                     (a.effect ? kBodyFlagEffect : 0));
}

void newLayerBody(SNewLayerBody& r, int32_t index, const SNewLayer& l) {
  r.layer = uint16_t(index);
  r.width = l.width;
  r.height = l.height;
  r.opacity = l.opacity;
  r.blendMode = l.blendMode;
  r.flags = uint16_t((l.visible ? kBodyFlagVisible : 0) | (l.protectAlpha ? kBodyFlagProtectAlpha : 0));
}

// The serialized size of SImageHead, which writeStateImage writes before the attributes and name.
constexpr size_t kImageHeadBytes = 22;

// An image as a packet: the head, the attribute block and the name that
// follow it, and its pixels (rows top-down, copied when they do not follow
// one another in memory).
struct SImagePacket {
  SImageHead head;
  std::vector<uint8_t> rest;
  std::vector<uint8_t> copy;
  const uint8_t* pixels = nullptr;
};

// The head, attribute block and name of an image of width x height.
[[nodiscard]] bool imagePacketHead(int32_t layer, int32_t width, int32_t height, std::string_view name,
                                   const uint8_t* attributes72, SImagePacket& out) {
  // The total is the 72 attribute bytes when given, plus the name, plus width * height * 4. For
  // example, 100x50 pixels with no attributes and a 10-byte name gives 20000 + 10 = 20010.
  // Anything past 32 bits is refused: 40000x30000 alone is 4.8e9 pixel bytes.
  if (width <= 0 || height <= 0) return false;
  // An empty name adds no bytes at all, not an encoded empty string.
  const std::vector<uint8_t> text = name.empty() ? std::vector<uint8_t>{} : packetString(name);
  const uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * 4;
  const uint64_t total = (attributes72 != nullptr ? 72u : 0u) + text.size() + pixelBytes;
  if (total > UINT32_MAX) return false;
  out.head = SImageHead{uint16_t(layer),           uint32_t(width),        uint32_t(height), 32,
                        attributes72 != nullptr ? uint8_t(1) : uint8_t(0), uint32_t(total),
                        uint16_t(text.size()),     uint32_t(pixelBytes)};
  // The trailing bytes are the attribute block first, then the name.
  if (attributes72 != nullptr) out.rest.assign(attributes72, attributes72 + 72);
  out.rest.insert(out.rest.end(), text.begin(), text.end());
  return true;
}

// Pixels are borrowed in place when every row y starts at Bits + y * Width * 4. Otherwise they are
// copied top-down into one contiguous buffer of the same size.
[[nodiscard]] bool imagePacket(int32_t layer, const TMTC& image, std::string_view name, const uint8_t* attributes72,
                 SImagePacket& out) {
  if (image.Bits == nullptr || image.RowOffsets == nullptr) return false;
  if (!imagePacketHead(layer, image.Width, image.Height, name, attributes72, out)) return false;
  const uint64_t pixelBytes = out.head.pixelBytes;
  const uint64_t rowBytes = uint64_t(image.Width) * 4;
  bool contiguous = true;
  // The scan stops at the first row that is not where a packed layout would put it.
  for (int32_t y = 0; y < image.Height && contiguous; ++y)
    contiguous = image.rowAddress(y) == image.Bits + uint64_t(y) * rowBytes;
  out.pixels = image.Bits;
  if (!contiguous) {
    out.copy.resize(size_t(pixelBytes));
    for (int32_t y = 0; y < image.Height; ++y)
      std::copy_n(image.rowAddress(y), size_t(rowBytes), out.copy.begin() + ptrdiff_t(uint64_t(y) * rowBytes));
    out.pixels = out.copy.data();
  }
  return true;
}

// The fill values and the packed region's bounds and lengths, which end both
// forms of the fill body.
void fillTail(SRegionBody& r, uint8_t kind, const SFillArgs& args, const SPackedRegion& packed) {
  // packedEven is the size of the packed buffer itself, kept apart from the packed and unpacked
  // lengths the region reports.
  r.kind = kind;
  r.combine = args.combine;
  r.targetByte = args.target;
  r.antiAlias = args.antiAlias ? 1 : 0;
  r.limit = args.limit;
  r.x = packed.rect.X;
  r.y = packed.rect.Y;
  r.width = packed.rect.Width;
  r.height = packed.rect.Height;
  r.packedEven = uint32_t(packed.data.size());
  r.unpacked = packed.unpacked;
  r.packed = packed.packed;
}

// The f32 pairs of a point list.
std::vector<uint8_t> pointBytes(const TPointF* points, int32_t count) {
  // Each point takes 8 bytes (two f32 values) through SPointFBody's fields. A count of 0 gives an
  // empty vector.
  std::vector<uint8_t> out(size_t(count) * 8);
  CByteCursor c = CByteCursor::writing(out.data(), out.size());
  for (int32_t i = 0; i < count; ++i) {
    SPointFBody p = pointF(&points[i]);
    SPointFBody::fields(c, p);
  }
  return out;
}

}  // namespace

// Milliseconds are split with a floored remainder so times before the epoch still get 0 to 999 ms.
// For example, -1500 ms gives seconds -1 and remainder -500, adjusted to -2 s and 500 ms. Month is
// stored 1-based and year as the full year.
void systemTimeUtc(std::chrono::system_clock::time_point when, uint8_t* out16) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  int64_t seconds = ms / 1000;
  int64_t millis = ms % 1000;
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const std::time_t t = std::time_t(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  const SSystemTime time{uint16_t(tm.tm_year + 1900), uint16_t(tm.tm_mon + 1), uint16_t(tm.tm_wday),
                         uint16_t(tm.tm_mday),        uint16_t(tm.tm_hour),    uint16_t(tm.tm_min),
                         uint16_t(tm.tm_sec),         uint16_t(millis)};
  (void)writeRecord(out16, 16, time, SSystemTime::fields);  // the 16 bytes hold its eight fields
}

// The clock defaults to the system clock; recordReset stamps the start time from it.
CCommandRecorder::CCommandRecorder(CEventMngr& store, CStateRecorder& state, const IDocStateSource& doc)
    : store_(store), state_(state), doc_(doc), clock_([] { return std::chrono::system_clock::now(); }) {}

// ---- writing ----------------------------------------------------------------------

bool CCommandRecorder::record(RecorderCall call, uint8_t type, uint8_t subcode,
                              const std::function<bool(CCommandBody&)>& write) {
  // A single-packet command is the one-packet case of recordPackets; the index is ignored.
  return recordPackets(call, type, subcode, 1, [&](CCommandBody& body, size_t) { return write(body); });
}

bool CCommandRecorder::recordPackets(RecorderCall call, uint8_t type, uint8_t subcode, size_t count,
                                     const std::function<bool(CCommandBody&, size_t)>& write) {
  // A call writes only the packets of its own rows.
  const SPacketRow* row = packetRow(type, subcode);
  // These checks come before the recording check, so a call that does not own its row fails even
  // when nothing would be recorded.
  if (row == nullptr || row->call != call || call == RecorderCall::None || count == 0) return false;
  if (!store_.isRecording()) return true;
  COpenEventGuard guard(store_);
  try {
    for (size_t i = 0; i < count; ++i) {
      bool ok = false;
      // The state the row asks for is written again before each packet of a multi-packet command.
      switch (row->state) {
        case StateSet::Version: ok = state_.recordVersion(); break;
        case StateSet::Document: ok = state_.recordDocumentState(); break;
        case StateSet::Full: ok = state_.recordFullState(); break;
      }
      if (!ok) return false;
      CCommandBody body(*row);
      if (!write(body, i) || !body.fixedComplete()) return false;
      if (body.dataSize > 0 && body.data == nullptr && !body.produce && !body.lender) return false;
      const uint8_t* payload = body.fixed();
      std::vector<uint8_t> joined;
      // The fixed part and the trailing bytes are joined only when there are trailing bytes;
      // otherwise the fixed buffer is written directly.
      if (!body.rest.empty()) {
        joined.assign(body.fixed(), body.fixed() + row->size.base);
        joined.insert(joined.end(), body.rest.begin(), body.rest.end());
        payload = joined.data();
      }
      const uint32_t payloadSize = uint32_t(row->size.base + body.rest.size());
      const bool written =
          body.lender ? store_.writePacketOpen(type, subcode, body.dataSize, body.lender, payloadSize, payload)
          : body.produce ? store_.writePacketOpen(type, subcode, body.dataSize, body.produce, payloadSize, payload)
                         : store_.writePacketOpen(type, subcode, body.dataSize, body.data, payloadSize, payload);
      if (!written) return false;
    }
    // The index could not take the event: the guard drops it whole.
    if (!store_.commit()) return false;
  } catch (const std::exception&) {
    return false;
  }
  // The guard is released only after a successful commit. Structural rows then drop the cached
  // layer mask state, so the next state write includes it again.
  guard.committed();
  if (row->structural) layerStructureChanged();
  return true;
}

void CCommandRecorder::layerStructureChanged() { store_.clearCached(kStateLayerMask); }

bool CCommandRecorder::writeNamed(RecorderCall call, uint8_t type, uint8_t subcode, int32_t index,
                                  std::string_view name) {
  // rest is filled before put so the name length in the fixed part matches the encoded name.
  return record(call, type, subcode, [&](CCommandBody& b) {
    b.rest = packetString(name);
    return b.put(SNamedBody{uint16_t(index), uint16_t(b.rest.size())});
  });
}

// ---- document events --------------------------------------------------------------

bool CCommandRecorder::recordReset() {
  // The reset packet has no fixed part. The 16-byte start time goes into a data packet written
  // inside the callback, so it follows the state and precedes the reset packet.
  return record(C::Reset, kPktDocument, kDocReset, [&](CCommandBody&) {
    uint8_t time[16];
    systemTimeUtc(clock_(), time);
    return store_.writeDataPacket(kDataStartTime, sizeof time, time);
  });
}

bool CCommandRecorder::recordLegacyStream(const uint8_t* bytes, uint32_t size) {
  // A null or empty stream is refused before any row check or write.
  if (bytes == nullptr || size == 0) return false;
  return record(C::LegacyStream, kPktDocument, kDocLegacyStream, [&](CCommandBody& b) {
    b.data = bytes;
    b.dataSize = size;
    return b.put(SLegacyStreamBody{size});
  });
}

bool CCommandRecorder::recordImageCreate(int32_t width, int32_t height, bool transparent, bool canvasColourOff,
                                         int32_t resolution, int32_t layerHeight, int32_t layerWidth) {
  return record(C::ImageCreate, kPktDocument, kDocImageCreate, [&](CCommandBody& b) {
    SImageCreateBody r;
    r.width = width;
    r.height = height;
    r.layerWidth = layerWidth;
    r.layerHeight = layerHeight;
    r.resolution = resolution;
    // The flags are inverted into 0 or 255: canvas colour off gives 0, and transparent gives
    // opaque 0.
    r.canvas = canvasColourOff ? 0 : 255;
    r.opaque = transparent ? 0 : 255;
    return b.put(r);
  });
}

bool CCommandRecorder::recordPaperColor(uint32_t pixel) {
  return record(C::PaperColor, kPktDocument, kDocPaperColor, [&](CCommandBody& b) {
    // Only the low 24 bits are kept; for example, 0xFF112233 is stored as 0x112233.
    return b.put(SColourBody{pixel & 0x00FFFFFFu});
  });
}

bool CCommandRecorder::recordCanvasResize(int32_t width, int32_t height, uint8_t anchorLow, uint8_t anchorHigh) {
  return record(C::CanvasResize, kPktDocument, kDocCanvasResize, [&](CCommandBody& b) {
    return b.put(SResizeBody{anchorLow, anchorHigh, width, height});
  });
}

bool CCommandRecorder::recordImageScale(int32_t width, int32_t height, uint8_t subcode, uint16_t mode) {
  // The caller picks the subcode; it must be one of the rows owned by ImageScale, or the call
  // fails.
  return record(C::ImageScale, kPktDocument, subcode, [&](CCommandBody& b) {
    return b.put(SScaleBody{mode, width, height});
  });
}

bool CCommandRecorder::recordImageCrop(uint16_t layer, uint16_t argument, const TRect& rect) {
  return record(C::Crop, kPktDocument, kDocCrop, [&](CCommandBody& b) {
    return b.put(SCropBody{layer, argument, SRectBody{rect.Left, rect.Top, rect.Right, rect.Bottom}});
  });
}

bool CCommandRecorder::recordDocumentEvent(uint8_t subcode) {
  // No fixed part is written, so this succeeds only for rows whose base size is 0.
  return record(C::DocumentEvent, kPktDocument, subcode, [](CCommandBody&) { return true; });
}

bool CCommandRecorder::recordMergeVisible(uint8_t subcode, int32_t layer, uint16_t argument,
                                          const SCommandValues& values) {
  return writeTargetValues(C::MergeVisible, kPktDocument, subcode, layer, argument, values);
}

bool CCommandRecorder::recordDocumentEventValue(int32_t layer, uint16_t value, uint8_t subcode) {
  return writeTarget(C::DocumentValue, kPktDocument, subcode, layer, value);
}

// ---- layer commands ---------------------------------------------------------------

bool CCommandRecorder::recordLayerNewEx(int32_t index, const SNewLayer& layer) {
  return record(C::LayerNewEx, kPktLayer, 0, [&](CCommandBody& b) {
    SNewLayerBody r;
    newLayerBody(r, index, layer);
    return b.put(r);
  });
}

bool CCommandRecorder::writeTarget(RecorderCall call, uint8_t type, uint8_t subcode, int32_t index,
                                   uint16_t argument) {
  return record(call, type, subcode,
                [&](CCommandBody& b) { return b.put(STargetBody{uint16_t(index), argument}); });
}

bool CCommandRecorder::writeTargetValues(RecorderCall call, uint8_t type, uint8_t subcode, int32_t index,
                                         uint16_t argument, const SCommandValues& values) {
  return record(call, type, subcode, [&](CCommandBody& b) {
    return b.put(SValuesBody{uint16_t(index), argument, values.value, values.option});
  });
}

bool CCommandRecorder::recordLayerNew(int32_t index, const SNewLayer& layer, std::string_view name) {
  return record(C::LayerNew, kPktLayer, 11, [&](CCommandBody& b) {
    b.rest = packetString(name);
    SNamedLayerBody r;
    newLayerBody(r, index, layer);
    r.colour = layer.colour;
    r.nameLength = uint16_t(b.rest.size());
    return b.put(r);
  });
}

bool CCommandRecorder::recordLayerCommand(int32_t index, uint16_t argument, uint8_t subcode) {
  return writeTarget(C::LayerCommand, kPktLayer, subcode, index, argument);
}

bool CCommandRecorder::recordLayerCommandEx(int32_t index, uint16_t argument, uint8_t subcode,
                                            const SCommandValues& values) {
  return writeTargetValues(C::LayerCommandEx, kPktLayer, subcode, index, argument, values);
}

bool CCommandRecorder::recordLayerAttribute(int32_t index, uint32_t value, uint8_t subcode) {
  // The layer's current attributes are read from the document and one value is replaced. Subcode
  // 16 sets the blend mode, 17 the opacity and 18 visibility; any other subcode sets
  // protect-alpha. For example, subcode 17 with 128 keeps the rest and sets opacity 128. An
  // unknown layer fails.
  return record(C::LayerAttribute, kPktLayer, subcode, [&](CCommandBody& b) {
    SLayerAttrValues a;
    if (!doc_.layerAttributes(index, a)) return false;
    switch (subcode) {
      case 16: a.blendMode = uint8_t(value); break;
      case 17: a.opacity = uint8_t(value); break;
      case 18: a.visible = value != 0; break;
      default: a.protectAlpha = value != 0; break;
    }
    SAttributeBody r;
    attributeBody(r, index, a);
    return b.put(r);
  });
}

bool CCommandRecorder::recordLayerEffect(int32_t index, bool effect, uint32_t seed, uint8_t effectValue) {
  // The full attribute record is repeated with the effect flag changed, followed by the effect
  // value and the seed.
  return record(C::LayerEffect, kPktLayer, 21, [&](CCommandBody& b) {
    SLayerAttrValues a;
    if (!doc_.layerAttributes(index, a)) return false;
    a.effect = effect;
    SEffectBody r;
    attributeBody(r, index, a);
    r.effectValue = effectValue;
    r.seed = seed;
    return b.put(r);
  });
}

bool CCommandRecorder::recordLayerOffset(int32_t index, TPoint delta) {
  // The plain offset (subcode 6) writes class and option as 0; the applied offset uses subcode 7.
  return writeOffset(C::LayerOffset, 6, index, 0, 0, delta);
}

bool CCommandRecorder::recordLayerOffsetApply(int32_t index, uint8_t offsetClass, uint8_t option, TPoint delta) {
  return writeOffset(C::LayerOffsetApply, 7, index, offsetClass, option, delta);
}

bool CCommandRecorder::writeOffset(RecorderCall call, uint8_t subcode, int32_t index, uint8_t offsetClass,
                                   uint8_t option, TPoint delta) {
  return record(call, kPktLayer, subcode, [&](CCommandBody& b) {
    return b.put(SOffsetBody{uint16_t(index), offsetClass, option, delta.X, delta.Y});
  });
}

bool CCommandRecorder::recordLayerMaskOffset(int32_t index, uint16_t argument, TPoint delta) {
  // The unapplied offset writes 0 where the applied one (subcode 13) carries its value.
  return record(C::LayerMaskOffset, kPktLayer, 12, [&](CCommandBody& b) {
    return b.put(SGroupOffsetBody{uint16_t(index), argument, delta.X, delta.Y, 0});
  });
}

bool CCommandRecorder::recordLayerMaskOffsetApply(int32_t index, uint16_t argument, TPoint delta, uint16_t value) {
  return record(C::LayerMaskOffsetApply, kPktLayer, 13, [&](CCommandBody& b) {
    return b.put(SGroupOffsetBody{uint16_t(index), argument, delta.X, delta.Y, value});
  });
}

bool CCommandRecorder::recordLayerName(int32_t index, std::string_view name) {
  return writeNamed(C::LayerName, kPktLayer, 19, index, name);
}

// ---- link groups ------------------------------------------------------------------

bool CCommandRecorder::recordLayerLink(int32_t layer, bool up, const uint16_t* values, uint16_t count) {
  // A non-zero count with no values is refused before any write.
  if (count > 0 && values == nullptr) return false;
  return record(C::LayerLink, kPktLayerList, up ? 1 : 0, [&](CCommandBody& b) {
    SLinkBody r;
    r.layer = uint16_t(layer);
    r.count = count;
    // The data is two bytes per value, written through the cursor in field order.
    r.dataBytes = 2u * count;
    std::vector<uint8_t> data(size_t(count) * 2);
    CByteCursor c = CByteCursor::writing(data.data(), data.size());
    for (uint16_t i = 0; i < count; ++i) {
      uint16_t v = values[i];
      c.field(v);
    }
    b.ownData(std::move(data));
    // A cursor that overran makes the command fail even if the fixed part fits.
    return c.ok() && b.put(r);
  });
}

bool CCommandRecorder::recordLayerListOp(uint8_t subcode, int32_t layer, uint16_t value,
                                         const SCommandValues& values) {
  return writeTargetValues(C::ListOp, kPktLayerList, subcode, layer, value, values);
}

bool CCommandRecorder::recordLayerListOpEx(uint8_t subcode, int32_t layer, uint16_t value, TPoint delta,
                                           const SCommandValues& values) {
  return record(C::ListOpEx, kPktLayerList, subcode, [&](CCommandBody& b) {
    return b.put(SGroupMoveBody{uint16_t(layer), value, delta.X, delta.Y, values.value, values.option});
  });
}

// ---- layer images -----------------------------------------------------------------

bool CCommandRecorder::recordLayerImage(int32_t index, const TMTC& image, uint8_t subcode, std::string_view name,
                                        const uint8_t* attributes72) {
  return record(C::LayerImage, kPktLayerImage, subcode, [&](CCommandBody& b) {
    SImagePacket packet;
    if (!imagePacket(index, image, name, attributes72, packet)) return false;
    if (!b.put(packet.head)) return false;
    b.rest = std::move(packet.rest);
    if (!packet.copy.empty()) {
      b.ownData(std::move(packet.copy));
    } else {
      // The contiguous case hands the image's own pixels to the store, without copying them.
      b.data = packet.pixels;
      b.dataSize = packet.head.pixelBytes;
    }
    return true;
  });
}

namespace {

// A picture's pixels lent to the stream by its frozen tiles.
class CFrozenTilesLender final : public CSegmentLender {
 public:
  explicit CFrozenTilesLender(std::shared_ptr<const CFrozenTiles> tiles) : tiles_(std::move(tiles)) {}
  // Both methods forward to the frozen tiles, which this lender keeps alive by shared ownership.
  [[nodiscard]] bool read(uint64_t at, uint32_t count, uint8_t* into) const override {
    return tiles_->copyRowBytes(at, count, into);
  }
  [[nodiscard]] bool repeats(uint64_t at, uint32_t count, uint8_t (&pattern)[4]) const override {
    return tiles_->repeats(at, count, pattern);
  }

 private:
  std::shared_ptr<const CFrozenTiles> tiles_;
};

// Pictures of at least this many bytes are lent by their frozen tiles rather
// than copied. Freezing moves the layer's chunks onto a file mapping, whose
// first writes and whose release back to the pool cost more than copying a
// photo's 48 MB does (a 12-megapixel open went from 1.5 to 6.8 times its
// decode); from here on the copy's memory is what matters. Below it an
// opened picture's rows are kept as it is read and borrowed instead of a
// copy (CKeptPictureRows).
std::atomic<uint64_t> gLentPictureMinBytes{uint64_t{128} << 20};

}  // namespace

// Returns the previous threshold. The default is 128 << 20 = 134,217,728 bytes.
uint64_t CCommandRecorder::setLentPictureMinBytes(uint64_t bytes) { return gLentPictureMinBytes.exchange(bytes); }

uint64_t CCommandRecorder::lentPictureMinBytes() { return gLentPictureMinBytes.load(); }

// The pixel source is picked in order: kept rows when given, then frozen tiles for a large image,
// otherwise a callback that copies rows from the tiles band by band. The pixel count, name and
// attributes are checked by imagePacketHead first.
bool CCommandRecorder::recordLayerImage(int32_t index, const CBlockVMTC& image, uint8_t subcode, std::string_view name,
                                        const uint8_t* attributes72, std::shared_ptr<const CSegmentLender> rows) {
  return record(C::LayerImage, kPktLayerImage, subcode, [&](CCommandBody& b) {
    SImagePacket packet;
    if (!imagePacketHead(index, image.width(), image.height(), name, attributes72, packet)) return false;
    if (!b.put(packet.head)) return false;
    b.rest = std::move(packet.rest);
    b.dataSize = packet.head.pixelBytes;
    // An opened picture's rows kept as it was read: nothing is copied now.
    if (rows) {
      b.lender = std::move(rows);
      return true;
    }
    // A large picture (an opened file's) is not copied at all: the stream
    // reads the tiles as they are now, sharing their memory until the layer
    // writes them. Where they cannot be frozen it copies them.
    if (uint64_t{b.dataSize} >= std::max<uint64_t>(gLentPictureMinBytes.load(), store_.segmentSize())) {
      if (std::shared_ptr<const CFrozenTiles> frozen = CFrozenTiles::freeze(image)) {
        b.lender = std::make_shared<CFrozenTilesLender>(std::move(frozen));
        return true;
      }
    }
    // The rows as a plane would give them, copied from the tiles into the
    // store a row of tiles at a time: the image is never held whole outside
    // its tiles, only one band of its rows.
    b.produce = [copier = std::make_shared<CTileRowCopier>(image)](uint8_t* into, uint32_t at, uint32_t count) {
      copier->copyRowBytes(at, count, into);
      return true;
    };
    return true;
  });
}

// ---- region fills -----------------------------------------------------------------

namespace {

// The 54-byte fill body and its packed region as data. A target that is no
// layer has no offset.
[[nodiscard]] bool fillBody(CCommandBody& b, const IDocStateSource& doc, uint8_t subcode, int32_t target, uint16_t argument,
              const SFillArgs& args, const TPoint* seed, SPackedRegion packed) {
  // Subcodes 0 and 4 give kind 0, 1 gives 1, 16 gives 2, 17 gives 3, and every other subcode gives
  // 6.
  uint8_t kind = 0;
  switch (subcode) {
    case 0: case 4: kind = 0; break;
    case 1: kind = 1; break;
    case 16: kind = 2; break;
    case 17: kind = 3; break;
    default: kind = 6; break;  // 32
  }
  SLayerAttrValues layer;
  // A target with no layer attributes gets defaults, so its offset point is the default one.
  if (!doc.layerAttributes(target, layer)) layer = SLayerAttrValues{};
  SRegion54Body r;
  r.target = uint16_t(target);
  r.argument = argument;
  // The first point is the layer's offset; the second is the seed when one is given.
  r.points[0] = SPointBody{layer.offsetX, layer.offsetY};
  if (seed != nullptr) r.points[1] = SPointBody{seed->X, seed->Y};
  fillTail(r, kind, args, packed);
  if (!b.put(r)) return false;
  // The packed data moves into the body after the fixed part succeeds.
  b.ownData(std::move(packed.data));
  return true;
}

// How the packets of a seed fill's, a wand's or a text's region combine: a
// selection's (the wand, text selected) by its combine mode, a fill's and a
// painted text's painting band by band. Other regions go in one packet.
bool piecesFor(uint8_t subcode, const SFillArgs& args, const TChannel& region, const SRectXYWH& bounds,
               std::vector<SRegionPiece>& pieces) {
  // The selection kinds accept only combine modes up to kPieceIntersect; a higher one fails the
  // whole command.
  switch (subcode) {
    case kRegionWandLayer:
    case kRegionWandGrown:
    case kRegionTextSelection:
      return args.combine <= kPieceIntersect && planRegionPieces(region, bounds, args.combine, pieces);
    case kRegionFillPaint:
    case kRegionFillErase:
    case kRegionFillPaintGrown:
    case kRegionFillEraseGrown:
    case kRegionTextPaint:
      return planRegionPieces(region, bounds, kPieceFill, pieces);
    default:
      // One piece covering the whole bounds, which packPiece packs with packRegion.
      pieces.assign(1, SRegionPiece{bounds, kPieceFill, false});
      return true;
  }
}

// Piece i of the region packed, and the combine mode its packet carries.
[[nodiscard]] bool packPiece(const std::vector<SRegionPiece>& pieces, size_t i, const TChannel& region,
                             const SRectXYWH& bounds, SFillArgs& args, SPackedRegion& packed) {
  const SRegionPiece& piece = pieces[i];
  // A piece's own combine mode replaces the caller's, except for fill pieces.
  if (piece.combine != kPieceFill) args.combine = uint8_t(piece.combine);
  return pieces.size() == 1 ? packRegion(region, bounds, packed) : packRegionPiece(region, bounds, piece, packed);
}

}  // namespace

bool CCommandRecorder::recordFillRegion(int32_t target, uint16_t argument, uint8_t subcode, const SFillArgs& args,
                                        const TPoint* seed, const TChannel& region, const SRectXYWH& bounds) {
  std::vector<SRegionPiece> pieces;
  // Pieces are planned only while recording. Otherwise pieces stays empty and the count of 1 only
  // lets recordPackets check the row and return true, without calling the callback.
  if (store_.isRecording() && !piecesFor(subcode, args, region, bounds, pieces)) return false;
  return recordPackets(C::Fill, kPktRegionFill, subcode, std::max<size_t>(pieces.size(), 1), [&](CCommandBody& b, size_t i) {
    // Each packet starts from a fresh copy, so one piece's combine mode does not carry into the
    // next.
    SFillArgs piece = args;
    SPackedRegion packed;
    return packPiece(pieces, i, region, bounds, piece, packed) &&
           fillBody(b, doc_, subcode, target, argument, piece, seed, std::move(packed));
  });
}

bool CCommandRecorder::recordFillRegionEx(int32_t target, uint16_t argument, uint8_t subcode, const SFillArgs& args,
                                          const std::array<TPoint, 3>& points, const TChannel& region,
                                          const SRectXYWH& bounds) {
  std::vector<SRegionPiece> pieces;
  if (store_.isRecording() && !piecesFor(subcode, args, region, bounds, pieces)) return false;
  return recordPackets(C::FillEx, kPktRegionFill, subcode, std::max<size_t>(pieces.size(), 1), [&](CCommandBody& b, size_t i) {
    SFillArgs piece = args;
    SPackedRegion packed;
    if (!packPiece(pieces, i, region, bounds, piece, packed)) return false;
    SRegion72Body r;
    r.target = uint16_t(target);
    r.argument = argument;
    for (size_t k = 0; k < points.size(); ++k) r.points[k] = SPointBody{points[k].X, points[k].Y};
    // The 72-byte body stores kind 5 for subcode 3 and 4 for every other subcode.
    fillTail(r, subcode == 3 ? 5 : 4, piece, packed);
    if (!b.put(r)) return false;
    b.ownData(std::move(packed.data));
    return true;
  });
}

bool CCommandRecorder::recordTextFill(int32_t target, uint16_t argument, uint8_t subcode, const SLogFont& font,
                                      uint16_t lineSpacing, uint16_t charSpacing, std::string_view text, TPoint point,
                                      const TChannel& coverage, const SRectXYWH& bounds, uint8_t combine) {
  // Only the painted and selected text subcodes are accepted, and this is checked even when not
  // recording.
  if (subcode != kRegionTextPaint && subcode != kRegionTextSelection) return false;
  if (!store_.isRecording()) return true;
  // The font and the text go before the fill's own state.
  COpenEventGuard guard(store_);
  if (!state_.recordFont(font, lineSpacing, charSpacing) || !state_.recordText(text)) return false;
  if (!recordFillRegion(target, argument, subcode, SFillArgs{.combine = combine}, &point, coverage, bounds)) return false;
  guard.committed();
  return true;
}

bool CCommandRecorder::recordColorRangeMask(int32_t layer, uint16_t argument, const std::array<uint8_t, 20>& range,
                                            const uint8_t* entries, uint32_t entryCount, const TChannel& region,
                                            const SRectXYWH& bounds) {
  if (entryCount > 0 && entries == nullptr) return false;
  // The range record is 20 bytes plus 8 per entry; for example, 3 entries give 44. The limit
  // leaves room for the 4-byte head within 32 bits.
  const uint64_t length = range.size() + uint64_t(entryCount) * 8;
  if (length > UINT32_MAX - 4) return false;
  // The region goes in bands side by side as a fill's does (a selection of
  // a photograph or of noise packs past one packet); the player joins them
  // and makes the mask once.
  std::vector<SRegionPiece> pieces;
  if (store_.isRecording() && !planRegionPieces(region, bounds, kPieceFill, pieces)) return false;
  return recordPackets(C::Fill, kPktRegionFill, kRegionColorRange, std::max<size_t>(pieces.size(), 1),
                       [&](CCommandBody& b, size_t i) {
    // The range record and its entries go between the state and the first band.
    if (i == 0) {
      std::vector<uint8_t> data(range.begin(), range.end());
      if (entryCount > 0) data.insert(data.end(), entries, entries + uint64_t(entryCount) * 8);
      uint8_t head[4];
      if (!writeFieldAt(head, sizeof head, 0, uint32_t(length)) ||
          !store_.writePacketOpen(kPktState, kStateColorRange, uint32_t(length), data.data(), 4, head))
        return false;
    }
    // Bands start from default fill values; only a piece's own combine mode changes them.
    SFillArgs args;
    SPackedRegion packed;
    return packPiece(pieces, i, region, bounds, args, packed) &&
           fillBody(b, doc_, kRegionColorRange, layer, argument, args, nullptr, std::move(packed));
  });
}

// ---- layer area edits -------------------------------------------------------------

bool CCommandRecorder::recordLayerEdit(int32_t index, uint32_t argument, uint8_t subcode, const TPointF* start,
                                       const TPointF* end) {
  return record(C::LayerEdit, kPktLayerEdit, subcode, [&](CCommandBody& b) {
    // Inside the callback, the gradient follows the row's state and precedes the edit packet. It
    // is forced, whatever the switches say.
    if (subcode == 2 && state_.recordGradient(true) == ItemResult::Failed) return false;
    return b.put(SEditBody{uint16_t(index), argument, pointF(start), pointF(end)});
  });
}

bool CCommandRecorder::recordPolygonFill(int32_t index, const TPointF* points, int32_t count) {
  // The point count must fit the 16-bit field of the body.
  if (count < 0 || count > 0xFFFF || (count > 0 && points == nullptr)) return false;
  return record(C::PolygonFill, kPktLayerEdit, 4, [&](CCommandBody& b) {
    b.ownData(pointBytes(points, count));
    return b.put(SPolygonBody{uint16_t(index), uint16_t(count)});
  });
}

// ---- masks ------------------------------------------------------------------------

bool CCommandRecorder::recordMaskCommand(int32_t layer, uint16_t argument, uint8_t subcode) {
  return writeTarget(C::MaskCommand, kPktMask, subcode, layer, argument);
}

bool CCommandRecorder::recordMaskCommandEx(int32_t layer, uint16_t argument, uint8_t subcode,
                                           const SCommandValues& values) {
  return writeTargetValues(C::MaskCommandEx, kPktMask, subcode, layer, argument, values);
}

bool CCommandRecorder::recordMaskShape(int32_t layer, uint16_t argument, uint8_t subcode, uint8_t combine,
                                       TPointF start, TPointF end) {
  return record(C::MaskShape, kPktMask, subcode, [&](CCommandBody& b) {
    return b.put(SMaskShapeBody{uint16_t(layer), argument, combine, pointF(&start), pointF(&end)});
  });
}

bool CCommandRecorder::recordMaskPolygon(int32_t layer, uint16_t argument, uint8_t combine, const TPointF* points,
                                         int32_t count) {
  if (count < 0 || count > 0xFFFF || (count > 0 && points == nullptr)) return false;
  return record(C::MaskPolygon, kPktMask, 18, [&](CCommandBody& b) {
    b.ownData(pointBytes(points, count));
    return b.put(SMaskPolygonBody{uint16_t(layer), argument, combine, uint16_t(count)});
  });
}

bool CCommandRecorder::recordMaskName(int32_t mask, std::string_view name) {
  return writeNamed(C::MaskName, kPktMask, 12, mask, name);
}

// ---- filters ----------------------------------------------------------------------

bool CCommandRecorder::writeFilter(uint8_t type, int32_t layer, uint16_t argument, const uint32_t* values,
                                   size_t count, uint8_t code) {
  return record(C::Filter, type, code, [&](CCommandBody& b) {
    // Unused words stay zero. The count selects the body template: 0, 2 and 4 pick their own
    // sizes, and any other count writes six words.
    std::array<uint32_t, 6> words{};
    std::copy_n(values, std::min(count, words.size()), words.begin());
    switch (count) {
      case 0: return b.put(SFilterBody<0>{uint16_t(layer), argument, words});
      case 2: return b.put(SFilterBody<2>{uint16_t(layer), argument, words});
      case 4: return b.put(SFilterBody<4>{uint16_t(layer), argument, words});
      default: return b.put(SFilterBody<6>{uint16_t(layer), argument, words});
    }
  });
}

bool CCommandRecorder::recordFilter(int32_t layer, uint16_t argument, uint8_t code) {
  return writeFilter(kPktFilter0, layer, argument, nullptr, 0, code);
}

bool CCommandRecorder::recordFilter2(int32_t layer, uint16_t argument, const std::array<uint32_t, 2>& values,
                                     uint8_t code) {
  return writeFilter(kPktFilter2, layer, argument, values.data(), values.size(), code);
}

bool CCommandRecorder::recordFilter4(int32_t layer, uint16_t argument, const std::array<uint32_t, 4>& values,
                                     uint8_t code) {
  return writeFilter(kPktFilter4, layer, argument, values.data(), values.size(), code);
}

bool CCommandRecorder::recordFilter6(int32_t layer, uint16_t argument, const std::array<uint32_t, 6>& values,
                                     uint8_t code) {
  return writeFilter(kPktFilter6, layer, argument, values.data(), values.size(), code);
}

bool CCommandRecorder::recordFilterRecord(uint8_t code, const SEventRecord& record, const uint8_t* data) {
  const uint16_t length = record.dataLength;
  if (length > 0 && data == nullptr) return false;
  // The parameter named record hides the member function, hence this->record.
  return this->record(C::FilterRecord, kPktFilterRecord, code, [&](CCommandBody& b) {
    if (!b.put(record)) return false;
    b.data = data;
    b.dataSize = length;
    return true;
  });
}

bool CCommandRecorder::writeStateImage(uint8_t subcode, int32_t layer, const SFilterImage& image) {
  // A filter image that is absent writes nothing and counts as success.
  if (image.image == nullptr) return true;
  SImagePacket packet;
  if (!imagePacket(layer, *image.image, image.name, nullptr, packet)) return false;
  // The head is serialized into 22 bytes and the attribute and name bytes are appended; the pixels
  // follow as the packet's data.
  std::vector<uint8_t> head(kImageHeadBytes);
  if (!writeRecord(head.data(), head.size(), packet.head, SImageHead::fields)) return false;
  head.insert(head.end(), packet.rest.begin(), packet.rest.end());
  return store_.writePacketOpen(kPktState, subcode, packet.head.pixelBytes, packet.pixels, uint32_t(head.size()),
                                head.data());
}

bool CCommandRecorder::recordFilterWithImages(int32_t layer, uint16_t value, const std::array<uint8_t, 63>& params,
                                              uint16_t field18, uint16_t field20, const SFilterImage& image1,
                                              const SFilterImage& image2) {
  // The images go between the state and the record.
  return record(C::FilterWithImages, kPktFilterRecord, kFltRecFloor, [&](CCommandBody& b) {
    SEventRecord header;
    if (!initEventHeader(header, uint16_t(layer), value, uint16_t(params.size()), 1)) return false;
    // Written inside the callback, the images come after the row's state and before the filter
    // record.
    if (!writeStateImage(kStateFilterImage1, layer, image1) || !writeStateImage(kStateFilterImage2, layer, image2))
      return false;
    // The floor's two words open the filter's fields.
    CByteCursor words = CByteCursor::writing(header.params.data(), header.params.size());
    // The two words are written at the start of the header's parameter bytes.
    words.field(field18).field(field20);
    if (!b.put(header)) return false;
    // The 63 parameter bytes are borrowed as the record's data.
    b.data = params.data();
    b.dataSize = uint32_t(params.size());
    return true;
  });
}

}  // namespace pg
