// A zoom percentage reads the same wherever it is written: one decimal, an
// exact half rounded away from zero (printf alone rounds 6.25 to 6.2), a
// carry that runs over the point, and nothing odd for values a view never
// has.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/zoom_text.h"

namespace pg {
namespace {

TEST(ZoomPercentText, RoundsOneDecimalWithHalvesAwayFromZero) {
  struct SCase {
    double percent;
    const char* text;
  };
  const SCase cases[] = {
      {6.25, "6.3"},              // 1/16, an exact half
      {100.0 / 12.0, "8.3"},      // 1/12
      {12.5, "12.5"},
      {100.0 / 6.0, "16.7"},
      {200.0 / 3.0, "66.7"},
      {99.95, "100.0"},           // a carry over the point
      {99.94, "99.9"},
      {9.96, "10.0"},
      {1600.0, "1600.0"},
      {0.0, "0.0"},
      {-6.25, "-6.3"},
      {-0.01, "0.0"},             // no "-0.0"
      {std::numeric_limits<double>::quiet_NaN(), "0.0"},
  };
  for (const SCase& c : cases) EXPECT_EQ(zoomPercentText(c.percent), c.text) << c.percent;
}

}  // namespace
}  // namespace pg
