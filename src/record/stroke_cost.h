#pragma once
// What a stroke of a version 1.1 stream costs to replay, in proportion to
// the pixels it can touch: every step along a segment paints a dab as wide
// as the brush, and the end of a stroke stores and merges the whole
// rectangle it covers on its layer. A stroke of a few bytes can cross the
// largest canvas, so a stream's strokes get an allowance in proportion to
// the bytes that hold them and a stream that goes past it is refused.
//
// The unit is a pixel of a stroke's rectangle merged at its end (some 3 ns);
// a step of the dab walkers weighs more, by the dab's width and the
// stroke's kind.
#include <cstdint>

namespace pg {

// Stroke pixels a replay may spend whatever its length, and more for each
// byte of the stream that holds its strokes.
inline constexpr uint64_t kStrokePixelsPerByte = uint64_t{64} << 10;
[[nodiscard]] inline uint64_t strokeAllowance(uint64_t fixed, uint64_t bytes) {
  return fixed + kStrokePixelsPerByte * bytes;
}

class CStrokeCost {
 public:
  // A stroke of a kind (0..8; others cost as the dearest) and a dab width in
  // pixels (taken as at most 200, the widest brush) on a layer of the size.
  CStrokeCost(uint32_t kind, double width, uint64_t layerWidth, uint64_t layerHeight);

  // The next point of the stroke; from the second on each adds a segment.
  void point(double x, double y);
  // What the stroke costs so far.
  [[nodiscard]] uint64_t pixels() const;

 private:
  uint32_t kind_;
  uint64_t across_;    // the dab's reach on both sides of the path
  uint64_t stepCost_;  // what a step of a segment costs
  uint64_t stepPixels_ = 0;
  uint64_t layerWidth_, layerHeight_;
  bool any_ = false;
  double x_ = 0, y_ = 0;
  double left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
};

}  // namespace pg
