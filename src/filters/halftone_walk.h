#pragma once
// The colour halftone's dots of one channel: a square spiral on the lattice
// of steps of length sqrt(2) d from the centre, turned by the channel's
// angle. Leg s runs s / 2 + 1 dots, each one step of (vx, vy)[s % 4] past
// the one before; the dots are placed by running sums in the order the whole
// walk makes them, so every run (and every band of one) draws each dot at
// the very same position.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pg {

// A part of the plane outside which a dot draws nothing: no dot whose
// centre lies left of `left`, above `top`, right of `right` or below
// `bottom` is drawn.
struct SHalftoneReach {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The dots of one leg that may lie within a reach: its steps first ..
// end - 1 (none when end <= first), the first at (x, y), the ones after it
// each a step further.
struct SHalftoneSteps {
  int64_t first = 0, end = 0;
  double x = 0, y = 0;
};

class CHalftoneWalk {
 public:
  // The marks a walk of `legs` legs keeps, one every `stride` dots of each
  // leg and its last (what `reserve` takes for them).
  static int64_t marksOf(int64_t legs, int64_t stride);

  // Takes the memory for the starts of legs 0 .. legs - 1 and, for the first
  // markedLegs of them (at most legs), their marks every `stride` dots
  // (stride at least 1): false when it cannot be had.
  [[nodiscard]] bool reserve(int64_t legs, int64_t markedLegs, int64_t stride);
  // Walks the legs reserved from the centre at the angle (degrees) with
  // dots d apart along the screen's axes.
  void walk(int32_t angle, double d, double centreX, double centreY);

  double stepX(int64_t leg) const { return vx_[leg % 4]; }
  double stepY(int64_t leg) const { return vy_[leg % 4]; }
  double startX(int64_t leg) const { return starts_[static_cast<size_t>(leg)].x; }
  double startY(int64_t leg) const { return starts_[static_cast<size_t>(leg)].y; }

  // The dots of marked leg s that may lie within the reach: every dot
  // before `first` or from `end` on lies outside it. Along a leg each
  // coordinate only grows, only shrinks or stays (a sum with the same step
  // each time rounds monotonically), so the dots short of the reach come
  // first and those past it last: a search of the marks finds both ends.
  SHalftoneSteps stepsWithin(int64_t s, const SHalftoneReach& reach) const;

 private:
  struct SPoint {
    double x, y;
  };
  double vx_[4] = {}, vy_[4] = {};
  int64_t stride_ = 1;
  std::vector<SPoint> starts_;
  // Leg s's marks: its dots at steps 0, stride, 2 stride, ... then its last
  // dot, from markFirst_[s] on.
  std::vector<SPoint> marks_;
  std::vector<int64_t> markFirst_;
};

}  // namespace pg
