#pragma once
// The screen a version 1.1 stream passes before it is played, beside the
// check of its form (TEventPacket::adopt): what it would cost. Records that
// act on the whole canvas (a canvas made or resized, the picture turned or
// flipped) cost in proportion to the canvas, whatever their few bytes say,
// so a stream of a hundred bytes could ask for thousands of full-size
// canvases. A version 1.1 recorder writes one canvas at the start and one
// record per resize or turn the painter made; the bounds below stay far
// above that and far below what would keep a replay busy for minutes.
//
// A recording of this program holds its version 1.1 stream in one packet
// (type 2, subcode 12) where the work went on from such a recording; many
// of them in one recording are as suspect as many canvases in one stream,
// so the screen keeps the counts of a whole recording as well.
//
// Strokes cost in proportion to the pixels they can touch (stroke_cost.h):
// a line of 29 bytes across a large canvas costs as much as a canvas
// record, and so does a record of one byte that flips, fills or copies a
// whole layer. Such pixels of painting are counted in one unit (a stroke
// pixel); a stream may spend a fixed sum of them and more in proportion to
// its length, as a painter's recording holds many bytes of strokes for each
// layer it turns or fills.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pg {

// Per stream: records on the whole canvas, and the canvas pixels they touch
// (a canvas of the largest size and a fifth more: a turn of the whole
// picture costs some 14 ns a pixel, so a recording of a few bytes stays
// within two seconds).
inline constexpr uint32_t kMostLegacyCanvasRecords = 64;
inline constexpr uint64_t kMostLegacyCanvasPixels = uint64_t{120} * 1000 * 1000;
// Pixels of painting: a fixed sum per stream and per recording, and
// kStrokePixelsPerByte for each byte of stream.
inline constexpr uint64_t kMostLegacyPaintPixels = uint64_t{256} << 20;
inline constexpr uint64_t kMostRecordingPaintPixels = uint64_t{320} << 20;
// Per recording: streams, records on the whole canvas and their pixels.
inline constexpr uint32_t kMostLegacyStreams = 16;
inline constexpr uint32_t kMostRecordingCanvasRecords = 256;
inline constexpr uint64_t kMostRecordingCanvasPixels = uint64_t{140} * 1000 * 1000;

// What a stream's whole-canvas records cost: their count, and the canvas
// pixels each touches (the canvas as the record leaves it) added up.
struct SLegacyStreamCost {
  uint32_t canvasRecords = 0;
  uint64_t canvasPixels = 0;
  // What its strokes, fills and layer records cost (in the unit above) and
  // the bytes of the stream up to its end code.
  uint64_t paintPixels = 0;
  uint64_t bytes = 0;
};

// The cost of the records of a stream up to its end code (or the first
// record cut short).
[[nodiscard]] SLegacyStreamCost legacyStreamCost(const uint8_t* data, size_t size);
// Empty when one stream of the cost may be played, else why not.
[[nodiscard]] std::string legacyStreamRefusal(const SLegacyStreamCost& cost);

class CLegacyStreamScreen {
 public:
  // A stream of a recording about to be played, by its cost (as adopting it
  // found): empty when it may be, else the reason it is refused (the totals
  // then stay as they were).
  [[nodiscard]] std::string admit(const SLegacyStreamCost& cost);

 private:
  uint32_t streams_ = 0;
  uint32_t canvasRecords_ = 0;
  uint64_t canvasPixels_ = 0;
  uint64_t paintPixels_ = 0;
  uint64_t bytes_ = 0;
};

}  // namespace pg
