/*
 * Checks the 16.16 fixed-point helpers, where 65536 is 1.0, against worked values. It covers
 * floor, ceiling and fraction of raw values, ties-to-even rounding of floats, and saturated or
 * zero answers for out-of-range, NaN and zero-divisor input. It also checks multiply, divide,
 * square root and hypot. One test compares roundToInt32 with std::nearbyint over range edges and
 * 200000 seeded values.
 */
#include "core/fixed_point.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace pg {
namespace {

TEST(FixedPoint, FloorAndCeil) {
  struct Case {
    int32_t v, floor, ceil, ceilFix, frac;
  };
  // The fraction is the low 16 bits and never negative: -65537 is -1 minus one unit, so it floors
  // to -2, ceils to -1 and keeps fraction 0xFFFF.
  const Case cases[] = {
      {65536, 1, 1, 65536, 0},     {65537, 1, 2, 131072, 1},      {-65536, -1, -1, -65536, 0},
      {-1, -1, 0, 0, 0xFFFF},      {0, 0, 0, 0, 0},               {-65537, -2, -1, -65536, 0xFFFF},
      {32768, 0, 1, 65536, 32768}, {-32768, -1, 0, 0, 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(fixFloor(c.v), c.floor);
    EXPECT_EQ(fixFloor2(c.v), c.floor);
    EXPECT_EQ(fixCeil(c.v), c.ceil);
    EXPECT_EQ(fixCeilFix(c.v), c.ceilFix);
    EXPECT_EQ(fixFrac(c.v), c.frac);
  }
}

TEST(FixedPoint, RoundingIsTiesToEven) {
  struct Case {
    float f;
    int32_t rounded;
  };
  const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {2.4999f, 2}, {0.5f, 0}, {1.5f, 2}};
  for (const Case& c : cases) EXPECT_EQ(roundF(c.f), c.rounded) << c.f;

  EXPECT_EQ(floatToFix(0.5f), 32768);
  EXPECT_EQ(floatToFix(-0.5f), -32768);
  // A third of 65536 is 21845.33, which rounds down to 21845.
  EXPECT_EQ(floatToFix(1.0f / 3.0f), 21845);
  EXPECT_EQ(floatToFix(0.5f / 65536.0f), 0);  // exactly half a unit: to the even neighbour
  // One and a half units is a tie, so it goes to the even 2.
  EXPECT_EQ(floatToFix(1.5f / 65536.0f), 2);
}

// The inline conversion against the library rounding it stands for, over
// the edges of the range, halves and seeded values of every size.
TEST(FixedPoint, RoundingEqualsNearbyintOverSeededValues) {
  // std::nearbyint follows the current rounding mode, which by default is to nearest with ties to
  // even.
  const auto reference = [](double v) { return static_cast<int32_t>(std::nearbyint(v)); };
  std::vector<double> values = {0.0,          -0.0,         0.5,           -0.5,          1.5,
                                -1.5,         2147483646.5, 2147483646.4,  -2147483647.5, -2147483647.4,
                                2147483646.9, -2147483647.9, 1e-300,       -1e-300,       4503599627370495.5 / 4e6};
  std::mt19937_64 rng(65);
  for (int i = 0; i < 200000; ++i) {
    const int shift = static_cast<int>(rng() % 31);
    // The top 53 bits give a double in [0, 1); the shift scales it below 2^30, so each value fits
    // in int32.
    const double magnitude = static_cast<double>(rng() >> 11) / static_cast<double>(uint64_t{1} << 53);
    double v = magnitude * static_cast<double>(int64_t{1} << shift);
    if (i % 4 == 0) v = std::floor(v) + 0.5;  // halves: ties to even
    values.push_back(rng() % 2 ? v : -v);
  }
  for (double v : values) ASSERT_EQ(roundToInt32(v), reference(v)) << v;
}

TEST(FixedPoint, OutOfRangeResultsSaturateAndNaNGivesZero) {
  EXPECT_EQ(roundF(1e10f), INT_MAX);
  EXPECT_EQ(roundF(-1e10f), INT_MIN);
  EXPECT_EQ(roundF(std::numeric_limits<float>::quiet_NaN()), 0);
  // 40000 * 65536 is above INT_MAX, so the result saturates.
  EXPECT_EQ(floatToFix(40000.0f), INT_MAX);
  EXPECT_EQ(fixDiv(1, 0), INT_MAX);
  EXPECT_EQ(fixDiv(-1, 0), INT_MIN);
  EXPECT_EQ(fixDiv(0, 0), 0);
  EXPECT_EQ(fixSqrt(-1), 0);
  EXPECT_EQ(fixDivU(7, 0), 0xFFFFFFFFu);
  // A quotient of 2^32 does not fit in 32 bits, so it saturates like a zero divisor.
  EXPECT_EQ(fixDivU(0x10000, 1), 0xFFFFFFFFu);
}

TEST(FixedPoint, Arithmetic) {
  struct MulCase {
    int32_t a, b, product;
  };
  // 98304 is 1.5, and 1.5 squared is 2.25, or 147456; one unit squared is below one unit and gives
  // 0.
  const MulCase muls[] = {{2 << 16, 3 << 16, 6 << 16}, {-1, 1, -1}, {-65536, 32768, -32768},
                          {98304, 98304, 147456},      {1, 1, 0},   {INT_MAX, 65536, INT_MAX}};
  for (const MulCase& c : muls) EXPECT_EQ(fixMul(c.a, c.b), c.product) << c.a << " * " << c.b;

  struct DivCase {
    int32_t a, b, quotient;
  };
  // Halves round to even: 1 / 131072 is half a unit and gives 0, while 3 / 131072 is 1.5 units and
  // gives 2.
  const DivCase divs[] = {{1, 3, 21845}, {1, 2, 32768}, {-1, 3, -21845}, {1, 131072, 0}, {3, 131072, 2},
                          {10, 4, 163840}};
  for (const DivCase& c : divs) EXPECT_EQ(fixDiv(c.a, c.b), c.quotient) << c.a << " / " << c.b;

  EXPECT_EQ(fixDivU(1, 3), 21845u);
  EXPECT_EQ(fixDivU(2, 3), 43690u);  // floor, not round
  EXPECT_EQ(fixDivU(5, 5), 65536u);

  EXPECT_EQ(fixSqrt(4 << 16), 2 << 16);
  EXPECT_EQ(fixSqrt(2 << 16), 92682);  // 1.41421356 * 65536 = 92681.9
  EXPECT_EQ(fixHypot(3 << 16, 4 << 16), 5 << 16);
  EXPECT_EQ(fixHypot(-(3 << 16), 4 << 16), 5 << 16);
  EXPECT_EQ(fixToFloat(98304), 1.5f);
  EXPECT_EQ(fixPointToFloat({65536, -32768}), (TPointF{1.0f, -0.5f}));
  EXPECT_EQ(kFixHalf, 32768);
}

}  // namespace
}  // namespace pg
