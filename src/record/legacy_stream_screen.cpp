#include "record/legacy_stream_screen.h"

#include <utility>

#include "core/little_endian.h"
#include "record/legacy_event_packet.h"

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
    at += length;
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
  return {};
}

std::string CLegacyStreamScreen::admit(const TEventPacket& stream) {
  return admit(legacyStreamCost(stream.bytes().data(), stream.size()));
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
  ++streams_;
  canvasRecords_ += cost.canvasRecords;
  canvasPixels_ += cost.canvasPixels;
  return {};
}

}  // namespace pg
