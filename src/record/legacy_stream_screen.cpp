#include "record/legacy_stream_screen.h"

#include <algorithm>
#include <utility>

#include "core/little_endian.h"
#include "record/legacy_event_packet.h"
#include "record/stroke_cost.h"

namespace pg {

namespace {

// The records that act on the whole canvas.
enum class CanvasAct : uint8_t { None, Size, Turn, Other };

CanvasAct canvasActOf(uint16_t code) {
  switch (code) {
    case 512:
    case 514:
    case 515:
    case 520: return CanvasAct::Size;  // u16 width, u16 height first
    case 516:
    case 517: return CanvasAct::Turn;  // a quarter turn: the sides swap
    case 528:
    case 529:
    case 530:
    case 531: return CanvasAct::Other;
    default: return CanvasAct::None;
  }
}

// Stroke records: codes 0..4 (a stroke of that kind: header, first point,
// a count of points that follow) and 305 (a straight line of a kind).
constexpr uint16_t kLineCode = 305;
constexpr size_t kWidthAt = 9;        // the header's width (1/256 pixel), after the code
constexpr size_t kFirstPointAt = 19;  // x, y, pressure; then the count of points
constexpr size_t kPointsAt = 27;
constexpr size_t kPointBytes = 6;
constexpr size_t kLineKindAt = 19;    // then x0, y0, x1, y1
constexpr size_t kLineEndsAt = 21;

double i16At(const uint8_t* record, size_t at) { return int16_t(readLE16(record + at)); }
// The header's width in pixels (recorded in 1/256).
double widthOf(const uint8_t* record) { return readLE16(record + kWidthAt) / 256.0; }

// The cost of a stroke or line record held whole (length bytes).
uint64_t strokeRecordCost(const uint8_t* record, size_t length, uint64_t width, uint64_t height) {
  const uint16_t code = readLE16(record);
  if (code == kLineCode) {
    if (length < kLineEndsAt + 8) return 0;
    CStrokeCost cost(std::min<uint16_t>(readLE16(record + kLineKindAt), 4), widthOf(record), width, height);
    cost.point(i16At(record, kLineEndsAt), i16At(record, kLineEndsAt + 2));
    cost.point(i16At(record, kLineEndsAt + 4), i16At(record, kLineEndsAt + 6));
    return cost.pixels();
  }
  if (code > 4 || length < kPointsAt) return 0;
  CStrokeCost cost(code, widthOf(record), width, height);
  cost.point(i16At(record, kFirstPointAt), i16At(record, kFirstPointAt + 2));
  for (size_t at = kPointsAt; at + kPointBytes <= length; at += kPointBytes) cost.point(i16At(record, at), i16At(record, at + 2));
  return cost.pixels();
}

// What the records that act on one whole layer cost per canvas pixel, in
// the unit of a stroke pixel: a layer made, copied, merged, cleared,
// filled, moved or turned in place, and a polygon fill, which stores the
// layer for undo and goes through a selection of the canvas's size. A
// rectangle fill costs the pixels of its rectangle on the canvas.
uint64_t layerRecordWeight(uint16_t code) {
  switch (code) {
    case 256:
    case 259:
    case 292:
    case 293:
    case 294: return 1;
    case 258:
    case 261:
    case 288:
    case 289:
    case 290:
    case 291: return 2;
    case 297:
    case 304: return 4;
    default: return 0;
  }
}

uint64_t rectFillCost(const uint8_t* record, size_t length, uint64_t width, uint64_t height) {
  constexpr size_t kRectAt = 3;  // after the code and the layer: x, y, width, height (i16)
  if (length < kRectAt + 8) return 0;
  const auto clipped = [](double from, double size, uint64_t side) {
    const double a = std::clamp(from, 0.0, double(side)), b = std::clamp(from + size, 0.0, double(side));
    return uint64_t(std::max(b - a, 0.0));
  };
  return clipped(i16At(record, kRectAt), i16At(record, kRectAt + 4), width) *
         clipped(i16At(record, kRectAt + 2), i16At(record, kRectAt + 6), height);
}

}  // namespace

SLegacyStreamCost legacyStreamCost(const uint8_t* data, size_t size) {
  SLegacyStreamCost cost;
  uint64_t width = 0, height = 0;
  for (size_t at = 0; data != nullptr && at < size;) {
    const size_t length = legacyRecordLength(data + at, size - at);
    if (length < 2) break;
    const uint16_t code = readLE16(data + at);
    const CanvasAct act = canvasActOf(code);
    if (act == CanvasAct::Size && length >= 6) {
      width = readLE16(data + at + 2);
      height = readLE16(data + at + 4);
    } else if (act == CanvasAct::Turn) {
      std::swap(width, height);
    }
    if (act != CanvasAct::None) {
      ++cost.canvasRecords;
      cost.canvasPixels += width * height;
    }
    cost.paintPixels += strokeRecordCost(data + at, length, width, height) + layerRecordWeight(code) * width * height;
    if (code == 295 || code == 296) cost.paintPixels += rectFillCost(data + at, length, width, height);
    at += length;
    cost.bytes = at;
    if (code == kLegacyEndCode) break;
  }
  return cost;
}

std::string legacyStreamRefusal(const SLegacyStreamCost& cost) {
  if (cost.canvasRecords > kMostLegacyCanvasRecords)
    return "a version 1.1 stream acts on the whole canvas " + std::to_string(cost.canvasRecords) +
           " times (at most " + std::to_string(kMostLegacyCanvasRecords) + ")";
  if (cost.canvasPixels > kMostLegacyCanvasPixels)
    return "a version 1.1 stream acts on " + std::to_string(cost.canvasPixels) + " canvas pixels (at most " +
           std::to_string(kMostLegacyCanvasPixels) + ")";
  if (const uint64_t most = strokeAllowance(kMostLegacyPaintPixels, cost.bytes); cost.paintPixels > most)
    return "the strokes, fills and layer records of a version 1.1 stream of " + std::to_string(cost.bytes) +
           " bytes cost " + std::to_string(cost.paintPixels) + " pixels of painting (at most " + std::to_string(most) + ")";
  return {};
}

std::string CLegacyStreamScreen::admit(const SLegacyStreamCost& cost) {
  if (std::string why = legacyStreamRefusal(cost); !why.empty()) return why;
  if (streams_ + 1 > kMostLegacyStreams)
    return "the recording holds more than " + std::to_string(kMostLegacyStreams) + " version 1.1 streams";
  if (canvasRecords_ + cost.canvasRecords > kMostRecordingCanvasRecords)
    return "the version 1.1 streams of the recording act on the whole canvas more than " +
           std::to_string(kMostRecordingCanvasRecords) + " times";
  if (canvasPixels_ + cost.canvasPixels > kMostRecordingCanvasPixels)
    return "the version 1.1 streams of the recording act on more than " + std::to_string(kMostRecordingCanvasPixels) +
           " canvas pixels";
  if (const uint64_t most = strokeAllowance(kMostRecordingPaintPixels, bytes_ + cost.bytes);
      paintPixels_ + cost.paintPixels > most)
    return "the strokes, fills and layer records of the version 1.1 streams of the recording cost more than " +
           std::to_string(most) + " pixels of painting";
  ++streams_;
  canvasRecords_ += cost.canvasRecords;
  canvasPixels_ += cost.canvasPixels;
  paintPixels_ += cost.paintPixels;
  bytes_ += cost.bytes;
  return {};
}

}  // namespace pg
