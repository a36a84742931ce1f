#pragma once
// What a recorded stroke costs to replay, in proportion to the pixels it can
// touch: every step along a segment paints a dab as wide as the brush, and
// the end of a stroke stores and merges the whole rectangle it covers on its
// layer. A stroke of a few bytes can cross the largest canvas, so the
// replays give strokes an allowance in proportion to the bytes that hold
// them and refuse what goes past it.
//
// The unit is a pixel of a stroke's rectangle merged at its end (some 3 ns);
// a step of the dab walkers weighs more, by the dab's width and the
// stroke's kind; a step of the pen-method engine costs the square of its
// nib divided among the steps between its dabs (a nib of 200 pixels dabbing
// on every step took 27 s for 844 bytes of points).
#include <cstdint>

namespace pg {

// Stroke pixels a replay may spend whatever its length, and more for each
// byte of the stream that holds its strokes.
inline constexpr uint64_t kStrokePixelsPerByte = uint64_t{64} << 10;
[[nodiscard]] inline uint64_t strokeAllowance(uint64_t fixed, uint64_t bytes) {
  return fixed + kStrokePixelsPerByte * bytes;
}

// The largest nib radius of the pen-method engine.
inline constexpr double kMostEngineRadius = 512.0;

class CStrokeCost {
 public:
  // A stroke of a kind (0..8; others cost as the dearest) and a dab width in
  // pixels (taken as at most 200, the widest brush) on a layer of the size.
  CStrokeCost(uint32_t kind, double width, uint64_t layerWidth, uint64_t layerHeight);

  // The pen-method engine's dabs instead of the kind's: a round nib of the
  // radius (at most kMostEngineRadius), a dab every `interval` steps, and a
  // dab on every step (or on each of up to three steps split from one) of
  // a nib smaller than `every` (or `split`) pixels. Taken by the segments
  // that follow.
  void useEngineDabs(double radius, double interval, double every, double split);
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
