// The version 1.1 event stream: its table of codes, the check of a whole
// stream, the readers and the writer.
#include "record/legacy_event_packet.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "brush/stroke_settings.h"
#include "core/byte_cursor.h"
#include "platform/file_io.h"

namespace pg {

namespace {

// One row per run of codes with one layout.
struct SCodeRow {
  uint16_t first;
  uint16_t last;
  SLegacyCodeLayout layout;
};

// Strokes (0..4) carry a 17-byte header and the first point (23 bytes),
// then a u16 count of 6-byte points; the polygons 297 and 304 a u16 count
// of 4-byte points after their fixed part.
constexpr SCodeRow kCodes[] = {
    {0, 4, {23, 6, false}},       {256, 257, {1, 0, true}},     {258, 258, {0, 0, true}},
    {259, 259, {1, 0, true}},     {260, 260, {2, 0, true}},     {261, 261, {1, 0, true}},
    {272, 272, {1, 0, true}},     {273, 273, {1, 0, false}},    {274, 276, {2, 0, false}},
    {277, 277, {1, 0, false}},    {288, 292, {1, 0, true}},     {293, 293, {4, 0, true}},
    {294, 294, {5, 0, true}},     {295, 295, {9, 0, true}},     {296, 296, {12, 0, true}},
    {297, 297, {1, 4, true}},     {304, 304, {4, 4, true}},     {305, 305, {27, 0, true}},
    {512, 512, {4, 0, true}},     {513, 513, {3, 0, true}},     {514, 514, {5, 0, true}},
    {515, 515, {4, 0, true}},     {516, 517, {0, 0, true}},     {518, 518, {0, 0, false}},
    {519, 519, {1, 0, false}},    {520, 520, {4, 0, true}},     {528, 531, {0, 0, true}},
    {kLegacyEndCode, kLegacyEndCode, {0, 0, true}},
};

constexpr size_t kStrokePointBytes = 6;

// The code a record starts with; false when fewer than two bytes are left.
[[nodiscard]] bool codeOf(const uint8_t* data, size_t size, uint16_t& code) { return readFieldAt(data, size, 0, code); }

[[nodiscard]] bool isCanvasSize(uint16_t code) { return code == 512 || code == 514 || code == 515 || code == 520; }

// The stroke header: target layer, colour (most significant byte first),
// pressure switches, then six values in 1/256.
struct SStrokeHeader {
  uint8_t layer = 0;
  std::array<uint8_t, 3> colour{};
  uint8_t switches = 0;
  std::array<uint16_t, 6> values{};  // minimum size, width, gamma, effect, environment, speed
};

void strokeHeaderFields(CByteCursor& c, SStrokeHeader& h) {
  c.field(h.layer).bytes(h.colour.data(), 3).field(h.switches);
  for (uint16_t& v : h.values) c.field(v);
}

// What a stroke record holds before its points: the header, then the first
// point and the count of the points that follow (codes 0..3), or the kind
// and four values (code 4).
struct SStrokeBegin {
  SStrokeHeader header;
  int16_t x = 0, y = 0, pressure = 0;
  uint16_t count = 0;
  static void fields(CByteCursor& c, SStrokeBegin& r) {
    strokeHeaderFields(c, r.header);
    c.field(r.x).field(r.y).field(r.pressure).field(r.count);
  }
};
struct SStrokeBeginKind {
  SStrokeHeader header;
  uint16_t kind = 0;
  std::array<int16_t, 4> values{};
  static void fields(CByteCursor& c, SStrokeBeginKind& r) {
    strokeHeaderFields(c, r.header);
    c.field(r.kind);
    for (int16_t& v : r.values) c.field(v);
  }
};

// The canvas-size records (512, 514, 515, 520) begin with width and height.
struct SCanvasSize {
  uint16_t code = 0, width = 0, height = 0;
  static void fields(CByteCursor& c, SCanvasSize& r) { c.field(r.code).field(r.width).field(r.height); }
};

// Reads a record from the start of the bytes through its field list;
// answers the bytes it took, 0 when they are too few.
template <class Record>
size_t takeRecord(const uint8_t* data, size_t size, Record& record) {
  CByteCursor c = CByteCursor::reading(data, size);
  Record::fields(c, record);
  return c.ok() ? c.position() : 0;
}

void applyStrokeHeader(const SStrokeHeader& h, TStroke& stroke) {
  stroke.setLayerIndex(h.layer);
  stroke.setColor(uint32_t(h.colour[0]) << 16 | uint32_t(h.colour[1]) << 8 | h.colour[2]);
  stroke.setPressureSize((h.switches & 1) != 0);
  stroke.setPressureOpacity((h.switches & 2) != 0);
  stroke.setPressureEdge((h.switches & 4) != 0);
  const auto value = [&](int i) { return float(h.values[size_t(i)]) / 256.0f; };
  stroke.setMinSize(value(0));
  stroke.setWidth(value(1));
  stroke.setGamma(value(2));
  stroke.setEffect(value(3));
  stroke.setEnv(value(4));
  stroke.setSpeed(value(5));
}

}  // namespace

bool legacyCodeLayout(uint16_t code, SLegacyCodeLayout& layout) {
  for (const SCodeRow& row : kCodes)
    if (code >= row.first && code <= row.last) {
      layout = row.layout;
      return true;
    }
  return false;
}

size_t legacyRecordLength(const uint8_t* data, size_t size) {
  SLegacyCodeLayout layout;
  uint16_t code = 0;
  if (!codeOf(data, size, code) || !legacyCodeLayout(code, layout)) return 0;
  size_t length = 2 + size_t{layout.fixedBytes};
  if (layout.itemBytes > 0) {
    uint16_t count = 0;
    if (!readFieldAt(data, size, length, count)) return 0;
    length += 2 + size_t{count} * layout.itemBytes;
  }
  return length <= size ? length : 0;
}

TEventPacket::TEventPacket() { bytes_.reserve(256000); }

void TEventPacket::clear() {
  bytes_.clear();
  pos_ = 0;
  records_ = 0;
  pointsLeft_ = 0;
  insideStroke_ = false;
}

bool TEventPacket::adopt(const uint8_t* data, size_t size, SLegacyStreamInfo& info) {
  info = {};
  const auto refuse = [&](LegacyRefusal kind, size_t at = 0, uint16_t code = 0) {
    refusal_ = {kind, at, code};
    return false;
  };
  if (data == nullptr) return refuse(LegacyRefusal::NoEndCode);
  if (size > kLegacyStreamMax) return refuse(LegacyRefusal::TooLarge);
  SLegacyStreamInfo found;
  int32_t records = 0;
  for (size_t at = 0;;) {
    uint16_t code = 0;
    if (!codeOf(data + at, size - at, code)) return refuse(LegacyRefusal::NoEndCode, at);  // not even a whole code left
    SLegacyCodeLayout layout;
    if (!legacyCodeLayout(code, layout)) return refuse(LegacyRefusal::UnknownCode, at, code);
    const size_t length = legacyRecordLength(data + at, size - at);
    if (length == 0) return refuse(LegacyRefusal::CutShort, at, code);
    if (records == 0 && code != 512 && code != 520) return refuse(LegacyRefusal::NotCanvasFirst, at, code);
    if (isCanvasSize(code)) {
      SCanvasSize canvas;
      if (!readRecord(data + at, length, canvas, SCanvasSize::fields)) return refuse(LegacyRefusal::CutShort, at, code);
      found.canvasWidth = std::max<int32_t>(found.canvasWidth, canvas.width);
      found.canvasHeight = std::max<int32_t>(found.canvasHeight, canvas.height);
    }
    if (layout.counted) ++found.eventCount;
    ++records;
    at += length;
    if (code == kLegacyEndCode) break;
  }
  try {
    std::vector<uint8_t> copy(data, data + size);
    clear();
    bytes_ = std::move(copy);
  } catch (const std::bad_alloc&) {
    return refuse(LegacyRefusal::Unreadable);
  }
  records_ = records;
  refusal_ = {};
  info = found;
  return true;
}

bool TEventPacket::loadFromFile(const std::string& path, SLegacyStreamInfo& info) {
  info = {};
  ReadOpen why = ReadOpen::Opened;
  const int fd = openRegularForRead(path, why);  // a pipe under the name must not block
  if (fd < 0) {
    refusal_ = {LegacyRefusal::Unreadable};
    return false;
  }
  std::vector<uint8_t> data;
  bool ok = true;
  try {
    // Grows by 64 KB until the file ends, refusing a stream beyond the limit.
    for (;;) {
      const size_t at = data.size();
      if (at > kLegacyStreamMax) {
        ok = false;
        break;
      }
      data.resize(at + 65536);
      const int64_t got = readFully(fd, data.data() + at, 65536);
      if (got < 0) {
        ok = false;
        break;
      }
      data.resize(at + size_t(got));
      if (got < 65536) break;
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  ::close(fd);
  if (!ok) {
    refusal_ = {data.size() > kLegacyStreamMax ? LegacyRefusal::TooLarge : LegacyRefusal::Unreadable};
    return false;
  }
  return adopt(data.data(), data.size(), info);
}

bool TEventPacket::saveToFile(const std::string& path) const {
  // The records up to and including the end code.
  size_t end = 0;
  for (;;) {
    const size_t length = legacyRecordLength(bytes_.data() + end, bytes_.size() - end);
    if (length == 0) return false;
    uint16_t code = 0;
    if (!codeOf(bytes_.data() + end, length, code)) return false;
    end += length;
    if (code == kLegacyEndCode) break;
  }
  std::string temporary;
  const int fd = openReplacement(path, temporary);
  if (fd < 0) return false;
  const bool written = writeFully(fd, bytes_.data(), int64_t(end)) == int64_t(end);
  return finishReplacement(fd, temporary, path, written);
}

bool TEventPacket::appendRecord(uint16_t code, const uint8_t* payload, size_t size) {
  if (size > 0 && payload == nullptr) return false;
  if (bytes_.size() + size + 2 > kLegacyStreamMax) return false;
  try {
    std::vector<uint8_t> record(2 + size);
    if (!writeFieldAt(record.data(), record.size(), 0, code)) return false;
    if (size > 0) std::memcpy(record.data() + 2, payload, size);
    if (legacyRecordLength(record.data(), record.size()) != record.size()) return false;
    bytes_.insert(bytes_.end(), record.begin(), record.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  ++records_;
  return true;
}

// A stream that cannot take it has no end code, and saving it fails.
void TEventPacket::appendEnd() { (void)appendRecord(kLegacyEndCode, nullptr, 0); }

void TEventPacket::dropLastCode() {
  bytes_.resize(bytes_.size() >= 2 ? bytes_.size() - 2 : 0);
  pos_ = std::min(pos_, bytes_.size());
}

bool TEventPacket::unreadCode() {
  if (pos_ < 2 || pos_ > bytes_.size()) return false;
  pos_ -= 2;
  return true;
}

bool TEventPacket::skipBytes(size_t n) {
  if (n > remaining()) return false;
  pos_ += n;
  return true;
}

bool TEventPacket::readBytes(uint8_t* out, size_t n) {
  if (n > remaining()) return false;
  if (n > 0) std::memcpy(out, bytes_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool TEventPacket::readU16(uint16_t& v) {
  uint8_t b[2];
  return readBytes(b, 2) && readFieldAt(b, sizeof b, 0, v);
}

bool TEventPacket::readI16(int16_t& v) {
  uint16_t u = 0;
  if (!readU16(u)) return false;
  v = static_cast<int16_t>(u);
  return true;
}

bool TEventPacket::readCode(uint16_t& code) { return readU16(code); }

bool TEventPacket::peekCode(uint16_t& code) const {
  return remaining() >= 2 && readFieldAt(bytes_.data() + pos_, 2, 0, code);
}

bool TEventPacket::readStrokeBegin(TStroke& stroke, SLegacyPoint& first) {
  // The whole record, points included, must be there before anything is
  // taken from it.
  SStrokeBegin begin;
  const size_t fixed = takeRecord(bytes_.data() + pos_, remaining(), begin);
  if (fixed == 0 || remaining() < fixed + size_t{begin.count} * kStrokePointBytes) return false;
  pos_ += fixed;
  applyStrokeHeader(begin.header, stroke);
  first = {begin.x, begin.y, float(begin.pressure) / 1024.0f};
  pointsLeft_ = begin.count;
  insideStroke_ = begin.count > 0;
  return true;
}

bool TEventPacket::readStrokeBeginKind(TStroke& stroke, std::array<int16_t, 4>& values) {
  SStrokeBeginKind begin;
  const size_t taken = takeRecord(bytes_.data() + pos_, remaining(), begin);
  if (taken == 0 || begin.kind > 4) return false;
  pos_ += taken;
  applyStrokeHeader(begin.header, stroke);
  stroke.setKind(uint8_t(begin.kind));
  values = begin.values;
  return true;
}

bool TEventPacket::readPoint(SLegacyPoint& point, bool& last) {
  last = false;
  if (!insideStroke_ || pointsLeft_ <= 0 || remaining() < kStrokePointBytes) return false;
  int16_t x = 0, y = 0, p = 0;
  if (!readI16(x) || !readI16(y) || !readI16(p)) return false;
  point = {x, y, float(p) / 1024.0f};
  if (--pointsLeft_ == 0) {
    insideStroke_ = false;
    last = true;
  }
  return true;
}

bool TEventPacket::readFourBytesSwapped(std::array<uint8_t, 4>& v) {
  if (!readBytes(v.data(), 4)) return false;
  std::swap(v[2], v[3]);
  return true;
}

bool TEventPacket::readPointList(std::vector<SLegacyPoint>& points) {
  points.clear();
  uint16_t count = 0;
  if (!readFieldAt(bytes_.data() + pos_, remaining(), 0, count) || remaining() < 2 + size_t{count} * 4) return false;
  pos_ += 2;
  points.resize(count);
  for (SLegacyPoint& p : points) {
    if (!readI16(p.x) || !readI16(p.y)) return false;
    p.pressure = 1.0f;
  }
  return true;
}

}  // namespace pg
