#include "filters/halftone_walk.h"

#include <new>
#include <numbers>

#include "core/det_math.h"

namespace pg {

namespace {

int64_t legSteps(int64_t s) { return s / 2 + 1; }

// Leg s's marks: one every `stride` dots, then its last.
int64_t legMarks(int64_t s, int64_t stride) { return (legSteps(s) + stride - 1) / stride + 1; }

}  // namespace

int64_t CHalftoneWalk::marksOf(int64_t legs, int64_t stride) {
  int64_t marks = 0;
  for (int64_t s = 0; s < legs; ++s) marks += legMarks(s, stride);
  return marks;
}

bool CHalftoneWalk::reserve(int64_t legs, int64_t markedLegs, int64_t stride) {
  if (legs < 0 || markedLegs < 0 || markedLegs > legs || stride < 1) return false;
  stride_ = stride;
  try {
    starts_.resize(static_cast<size_t>(legs));
    markFirst_.resize(static_cast<size_t>(markedLegs));
    int64_t marks = 0;
    for (int64_t s = 0; s < markedLegs; ++s) {
      markFirst_[static_cast<size_t>(s)] = marks;
      marks += legMarks(s, stride);
    }
    marks_.resize(static_cast<size_t>(marks));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void CHalftoneWalk::walk(int32_t angle, double d, double centreX, double centreY) {
  int32_t theta = angle % 360;  // the remainder keeps the sign
  if (theta < 0) theta += 90;
  for (int k = 0; k < 4; ++k) {
    const double degrees = theta + 90.0 * k;
    vx_[k] = std::numbers::sqrt2 * d * dmath::cos(degrees * std::numbers::pi / 180.0);
    vy_[k] = std::numbers::sqrt2 * d * dmath::sin(degrees * std::numbers::pi / 180.0);
  }
  double x = centreX, y = centreY;
  const int64_t legs = static_cast<int64_t>(starts_.size());
  const int64_t marked = static_cast<int64_t>(markFirst_.size());
  for (int64_t s = 0; s < legs; ++s) {
    starts_[static_cast<size_t>(s)] = {x, y};
    const int k = static_cast<int>(s % 4);
    const int64_t steps = legSteps(s);
    SPoint* mark = s < marked ? marks_.data() + markFirst_[static_cast<size_t>(s)] : nullptr;
    for (int64_t step = 0; step < steps; ++step) {
      if (mark != nullptr) {
        if (step % stride_ == 0) *mark++ = {x, y};
        if (step == steps - 1) *mark++ = {x, y};
      }
      x += vx_[k];
      y += vy_[k];
    }
  }
}

SHalftoneSteps CHalftoneWalk::stepsWithin(int64_t s, const SHalftoneReach& reach) const {
  const int k = static_cast<int>(s % 4);
  const double vx = vx_[k], vy = vy_[k];
  // Short of the reach: on the side the leg comes from. Past it: on the
  // side it goes to. A coordinate that stays is either for the whole leg.
  const auto shortOf = [&](const SPoint& p) {
    const bool byX = vx > 0 ? p.x < reach.left : (vx < 0 ? p.x > reach.right : (p.x < reach.left || p.x > reach.right));
    const bool byY = vy > 0 ? p.y < reach.top : (vy < 0 ? p.y > reach.bottom : (p.y < reach.top || p.y > reach.bottom));
    return byX || byY;
  };
  const auto pastOf = [&](const SPoint& p) {
    const bool byX = vx > 0 ? p.x > reach.right : (vx < 0 ? p.x < reach.left : (p.x < reach.left || p.x > reach.right));
    const bool byY = vy > 0 ? p.y > reach.bottom : (vy < 0 ? p.y < reach.top : (p.y < reach.top || p.y > reach.bottom));
    return byX || byY;
  };
  const int64_t steps = legSteps(s);
  const int64_t count = legMarks(s, stride_);
  const SPoint* marks = marks_.data() + markFirst_[static_cast<size_t>(s)];
  const auto stepOf = [&](int64_t mark) { return mark == count - 1 ? steps - 1 : mark * stride_; };
  SHalftoneSteps out;
  // Every dot is short of the reach (its last is) or past it (its first is).
  if (shortOf(marks[count - 1]) || pastOf(marks[0])) return out;
  // The first mark not short of the reach (the last one is not)...
  int64_t lo = 0, hi = count - 1;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (shortOf(marks[mid]))
      lo = mid + 1;
    else
      hi = mid;
  }
  const int64_t within = lo;
  // ... and the first past it from there.
  hi = count;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (pastOf(marks[mid]))
      hi = mid;
    else
      lo = mid + 1;
  }
  out.end = lo < count ? stepOf(lo) : steps;
  if (within == 0) {
    out.x = marks[0].x;
    out.y = marks[0].y;
    return out;
  }
  // The dots up to the mark before are short of the reach: the walk goes on
  // from the one after it, a step further by the same sums.
  const SPoint& before = marks[within - 1];
  out.first = stepOf(within - 1) + 1;
  out.x = before.x + vx;
  out.y = before.y + vy;
  return out;
}

}  // namespace pg
