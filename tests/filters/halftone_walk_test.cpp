// The colour halftone's walk: the dots a search of a leg's marks hands a
// band are the plain walk's, at the very same sums, and every dot it leaves
// out lies outside the band's reach.
#include "filters/halftone_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pg {
namespace {

struct SDot {
  double x, y;
};

// Each leg's dots as the plain walk places them: every sum in turn from the
// centre.
std::vector<std::vector<SDot>> plainWalk(const CHalftoneWalk& walk, int64_t legs, double cx, double cy) {
  std::vector<std::vector<SDot>> dots(static_cast<size_t>(legs));
  double x = cx, y = cy;
  for (int64_t s = 0; s < legs; ++s)
    for (int64_t step = 0; step < s / 2 + 1; ++step) {
      dots[static_cast<size_t>(s)].push_back({x, y});
      x += walk.stepX(s);
      y += walk.stepY(s);
    }
  return dots;
}

bool outside(const SDot& p, const SHalftoneReach& r) {
  return p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom;
}

std::string describe(const SHalftoneReach& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " .. " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Angles whose steps have a zero part (0: the horizontal legs keep their y
// exactly), of every quarter and past a turn; diameters from the least;
// marks every dot, every few dots and fewer than a leg's dots.
TEST(HalftoneWalk, StepsWithinAReachAreThePlainWalksDots) {
  struct SCase {
    int32_t angle;
    double d;
    int64_t stride;
  };
  const SCase cases[] = {
      {0, 8, 4},  {18, 8, 4},  {72, 8, 4},  {90, 3, 1}, {-200, 5, 3}, {400, 3, 16},
      {45, 17, 2}, {133, 4, 7}, {-33, 11, 64}, {270, 3, 4},
  };
  constexpr int64_t kLegs = 90;
  constexpr double kCx = 500.5, kCy = 300.0;
  for (const SCase& c : cases) {
    CHalftoneWalk walk;
    ASSERT_TRUE(walk.reserve(kLegs, kLegs, c.stride));
    walk.walk(c.angle, c.d, kCx, kCy);
    const auto dots = plainWalk(walk, kLegs, kCx, kCy);
    // Bands of rows and strips of columns across the whole spiral and past
    // it, boxes in its corners, a reach of one line, and reaches it misses.
    const double extent = static_cast<double>(kLegs) / 4 * 1.5 * c.d + 10;
    std::vector<SHalftoneReach> reaches;
    for (double at = -extent; at <= extent; at += extent / 7) {
      reaches.push_back({kCx - 2 * extent, kCy + at, kCx + 2 * extent, kCy + at + 13});
      reaches.push_back({kCx + at, kCy - 2 * extent, kCx + at + 5.5, kCy + 2 * extent});
      reaches.push_back({kCx + at, kCy - at / 2, kCx + at + 40, kCy - at / 2 + 25});
    }
    reaches.push_back({kCx - extent, kCy, kCx + extent, kCy});
    reaches.push_back({kCx + 3 * extent, kCy - extent, kCx + 4 * extent, kCy + extent});
    reaches.push_back({kCx - extent, kCy - 4 * extent, kCx + extent, kCy - 3 * extent});
    for (const SHalftoneReach& reach : reaches)
      for (int64_t s = 0; s < kLegs; ++s) {
        const std::vector<SDot>& leg = dots[static_cast<size_t>(s)];
        const std::string what = "angle " + std::to_string(c.angle) + ", d " + std::to_string(c.d) + ", stride " +
                                 std::to_string(c.stride) + ", leg " + std::to_string(s) + ", reach " + describe(reach);
        ASSERT_EQ(walk.startX(s), leg[0].x) << what;
        ASSERT_EQ(walk.startY(s), leg[0].y) << what;
        const SHalftoneSteps steps = walk.stepsWithin(s, reach);
        const int64_t n = static_cast<int64_t>(leg.size());
        if (steps.first < steps.end) {
          ASSERT_GE(steps.first, 0) << what;
          ASSERT_LE(steps.end, n) << what;
          ASSERT_EQ(steps.x, leg[static_cast<size_t>(steps.first)].x) << what;
          ASSERT_EQ(steps.y, leg[static_cast<size_t>(steps.first)].y) << what;
        }
        for (int64_t step = 0; step < n; ++step) {
          if (step >= steps.first && step < steps.end) continue;
          ASSERT_TRUE(outside(leg[static_cast<size_t>(step)], reach)) << what << ", dot " << step << " left out";
        }
      }
  }
}

}  // namespace
}  // namespace pg
