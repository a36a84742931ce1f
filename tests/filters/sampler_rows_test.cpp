#include "filters/sampler_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/area_scale.h"
#include "filters/sampler_row_level_scope.h"
#include "filters/samplers.h"
#include "test_support/plane_pixels.h"

namespace pg {
namespace {

bool gathersHere() { return __builtin_cpu_supports("avx2"); }

// Seeded pixels with clear, faint (1, 2), half and opaque alphas.
void fillSeeded(TMTC& plane, uint32_t seed) {
  std::mt19937 rng(seed);
  testing::fillWith(plane, [&rng](int32_t, int32_t) {
    const uint32_t v = static_cast<uint32_t>(rng()), a = v >> 24;
    return (v & 0x00FFFFFFu) | ((a < 30 ? 0u : (a < 60 ? 1u : (a < 80 ? 2u : (a < 150 ? 255u : a)))) << 24);
  });
}

// A 16.16 coordinate about an image side: on pixel lines, halfway, at the
// last 16.16 step, past either edge, or anywhere between.
int32_t pointNear(std::mt19937& rng, int32_t side) {
  const int32_t whole = static_cast<int32_t>(rng() % static_cast<uint32_t>(side + 4)) - 2;
  switch (rng() % 5) {
    case 0: return whole << 16;
    case 1: return (whole << 16) + 0x8000;
    case 2: return side * 65536 - 1;
    case 3: return static_cast<int32_t>(rng() % 3) * -40000;
    default: return (whole << 16) + static_cast<int32_t>(rng() & 0xFFFF);
  }
}

// The rows give the bytes of one point at a time for every point they mark
// done, and mark every point of a whole group of eight whose taps lie in the
// cover where the processor gathers (none below level 2): planes of one
// pixel and more, covers of the whole image and of a part of it placed
// inside (points beyond it are left to the caller), plain and saturated,
// row lengths with odd tails, every level.
TEST(SamplerRows, GiveTheBytesOfTheSamplersAtEveryLevel) {
  struct Case {
    SSize image;
    TRect cover;  // the part the gathered plane holds
  };
  const Case cases[] = {
      {{1, 1}, {0, 0, 1, 1}},   {{2, 3}, {0, 0, 2, 3}},     {{17, 9}, {0, 0, 17, 9}},
      {{40, 31}, {0, 0, 40, 31}}, {{40, 31}, {5, 3, 29, 20}}, {{40, 31}, {0, 10, 40, 11}},
  };
  int round = 0;
  for (const Case& k : cases) {
    TMTC image(k.image.W, k.image.H);
    fillSeeded(image, uint32_t(100 + round));
    const int32_t cw = k.cover.Right - k.cover.Left, ch = k.cover.Bottom - k.cover.Top;
    TMTC part(cw, ch);
    for (int32_t y = 0; y < ch; ++y)
      for (int32_t x = 0; x < cw; ++x) *part.pixelAt(x, y) = image.getPixel(x + k.cover.Left, y + k.cover.Top);
    const SGatherPlane plane = gatherPlaneOf(part, k.cover.Left, k.cover.Top);
    const auto inCover = [&](int32_t px, int32_t py) {
      return px >= k.cover.Left && px < k.cover.Right && py >= k.cover.Top && py < k.cover.Bottom;
    };
    const auto fetch = [&](int32_t px, int32_t py) { return image.getPixel(px, py); };
    // Whether a point's four taps lie in the cover.
    const auto covered = [&](int32_t x, int32_t y) {
      const int32_t w = k.image.W, h = k.image.H;
      const int32_t x0 = std::clamp(x >> 16, 0, w - 1), y0 = std::clamp(y >> 16, 0, h - 1);
      return inCover(x0, y0) && inCover(std::min(x0 + 1, w - 1), std::min(y0 + 1, h - 1));
    };
    for (int level : {0, 1, 2, 3})
      for (int32_t n : {1, 7, 8, 13, 29, 64}) {
        ++round;
        const testing::SamplerRowLevelScope scope(level);
        std::mt19937 rng(static_cast<uint32_t>(round));
        std::vector<int32_t> xs(static_cast<size_t>(n) * 2), ys(xs.size());
        for (size_t i = 0; i < xs.size(); ++i) {
          xs[i] = pointNear(rng, k.image.W);
          ys[i] = pointNear(rng, k.image.H);
        }
        const int32_t* x2 = xs.data() + n;
        const int32_t* y2 = ys.data() + n;
        for (bool sat : {false, true}) {
          std::vector<uint32_t> single(static_cast<size_t>(n)), pair(static_cast<size_t>(n));
          std::vector<uint8_t> singleDone(static_cast<size_t>(n), 7), pairDone(static_cast<size_t>(n), 7);
          bilinearClampEdgeRow(plane, k.image.W, k.image.H, sat, xs.data(), ys.data(), n, single.data(),
                               singleDone.data());
          bilinearPairClampEdgeRow(plane, k.image.W, k.image.H, sat, xs.data(), ys.data(), x2, y2, n, pair.data(),
                                   pairDone.data());
          for (int32_t g = 0; g < n; g += 8) {
            bool singleAll = g + 8 <= n && level >= 2 && gathersHere(), pairAll = singleAll;
            for (int32_t i = g; i < std::min(n, g + 8); ++i) {
              singleAll = singleAll && covered(xs[size_t(i)], ys[size_t(i)]);
              pairAll = pairAll && covered(xs[size_t(i)], ys[size_t(i)]) && covered(x2[i], y2[i]);
            }
            for (int32_t i = g; i < std::min(n, g + 8); ++i) {
              const size_t u = size_t(i);
              ASSERT_EQ(singleDone[u], singleAll ? 1 : 0) << "round " << round << " point " << i;
              ASSERT_EQ(pairDone[u], pairAll ? 1 : 0) << "round " << round << " point " << i;
              if (singleAll) {
                const uint32_t want = sat ? bilinearClampEdgeFetch<true>(fetch, k.image.W, k.image.H, xs[u], ys[u])
                                          : bilinearClampEdgeFetch<false>(fetch, k.image.W, k.image.H, xs[u], ys[u]);
                ASSERT_EQ(single[u], want) << "round " << round << " point " << xs[u] << "," << ys[u];
              }
              if (pairAll) {
                const uint32_t want =
                    sat ? bilinearPairClampEdgeFetch<true>(fetch, k.image.W, k.image.H, xs[u], ys[u], x2[i], y2[i])
                        : bilinearPairClampEdgeFetch<false>(fetch, k.image.W, k.image.H, xs[u], ys[u], x2[i], y2[i]);
                ASSERT_EQ(pair[u], want) << "round " << round << " point " << i;
              }
            }
          }
        }
      }
  }
}

// The wrapped rows give bilinearWrapWithinOf's bytes for every point they
// mark done, and mark every whole group of eight whose points lie inside the
// image where the processor gathers: images of one pixel and more, alone in
// their plane or its top-left part (what lies beyond is never read), points
// on the last column and row (whose second taps wrap to the first), points
// just outside (left to the caller), plain and saturated, every level.
TEST(SamplerRows, WrappedRowsGiveTheBytesOfTheInlineSampler) {
  struct Case {
    SSize plane, image;
  };
  const Case cases[] = {{{1, 1}, {1, 1}}, {{2, 3}, {2, 3}}, {{17, 9}, {17, 9}}, {{40, 31}, {29, 20}}, {{64, 64}, {64, 64}}};
  int round = 0;
  for (const Case& k : cases) {
    TMTC plane(k.plane.W, k.plane.H);
    fillSeeded(plane, uint32_t(300 + round));
    const SGatherPlane gathered = gatherPlaneOf(plane);
    const int32_t w = k.image.W, h = k.image.H;
    for (int level : {0, 1, 2, 3})
      for (int32_t n : {1, 8, 13, 64}) {
        ++round;
        const testing::SamplerRowLevelScope scope(level);
        std::mt19937 rng(static_cast<uint32_t>(round) + 500);
        // Mostly inside, with the last columns and rows and some points past the image.
        const auto point = [&rng](int32_t side) {
          switch (rng() % 6) {
            case 0: return ((side - 1) << 16) + static_cast<int32_t>(rng() & 0xFFFF);
            case 1: return side * 65536 - 1;
            case 2: return rng() % 8 == 0 ? (rng() % 2 == 0 ? -1 : side * 65536) : 0;
            default: return static_cast<int32_t>(rng() % static_cast<uint32_t>(side * 65536));
          }
        };
        std::vector<int32_t> xs(static_cast<size_t>(n)), ys(xs.size());
        for (size_t i = 0; i < xs.size(); ++i) {
          xs[i] = point(w);
          ys[i] = point(h);
        }
        const auto inside = [&](int32_t x, int32_t y) { return x >= 0 && x < w * 65536 && y >= 0 && y < h * 65536; };
        for (bool sat : {false, true}) {
          std::vector<uint32_t> out(xs.size());
          std::vector<uint8_t> done(xs.size(), 7);
          bilinearWrapWithinRow(gathered, w, h, sat, xs.data(), ys.data(), n, out.data(), done.data());
          for (int32_t g = 0; g < n; g += 8) {
            bool all = g + 8 <= n && level >= 2 && gathersHere();
            for (int32_t i = g; i < std::min(n, g + 8); ++i) all = all && inside(xs[size_t(i)], ys[size_t(i)]);
            for (int32_t i = g; i < std::min(n, g + 8); ++i) {
              const size_t u = size_t(i);
              ASSERT_EQ(done[u], all ? 1 : 0) << "round " << round << " point " << i;
              if (!all) continue;
              const uint32_t want = sat ? bilinearWrapWithinOf<true>(plane, k.image, xs[u], ys[u])
                                        : bilinearWrapWithinOf<false>(plane, k.image, xs[u], ys[u]);
              ASSERT_EQ(out[u], want) << "round " << round << " point " << xs[u] << "," << ys[u];
            }
          }
        }
      }
  }
}

// The point sampler's rows give samplePointEdge's bytes (the resampler's)
// for every point they mark done, and mark the whole groups of eight whose
// one-pixel boxes lie inside the bounds and the plane: points on and about
// the limits of bounds within the plane, as large as it and beyond it, on
// pixel lines and halfway, every level.
TEST(SamplerRows, PointRowsGiveTheResamplersBytes) {
  TMTC plane(23, 14);
  fillSeeded(plane, 77);
  const CScaleImageTMTC resampler(plane, nullptr);
  const TRect boundsCases[] = {{0, 0, 23 << 16, 14 << 16}, {3 << 16, 2 << 16, 20 << 16, 11 << 16},
                               {-5 << 16, -(3 << 16) + 123, 30 << 16, 17 << 16}, {0x18000, 0x14000, 0x9C000, 0x8A000}};
  int round = 0;
  for (const TRect& bounds : boundsCases)
    for (int level : {0, 2, 3})
      for (int32_t n : {5, 8, 21, 40}) {
        ++round;
        const testing::SamplerRowLevelScope scope(level);
        std::mt19937 rng(static_cast<uint32_t>(round) + 900);
        // Near a limit: 16.16 values about the box's edges meeting the bounds' or the plane's.
        const auto near = [&rng](int32_t a, int32_t b) {
          const int32_t edge = rng() % 2 == 0 ? a + 32768 : b - 32768;
          switch (rng() % 4) {
            case 0: return edge + static_cast<int32_t>(rng() % 3) - 1;
            case 1: return static_cast<int32_t>((rng() % 40) << 15) - (3 << 16);
            default: return a + static_cast<int32_t>(rng() % static_cast<uint32_t>(std::max(b - a, 1)));
          }
        };
        std::vector<int32_t> xs(static_cast<size_t>(n)), ys(xs.size());
        for (size_t i = 0; i < xs.size(); ++i) {
          // Most groups wholly inside, so that the gathers run.
          const bool inside = round % 3 != 0 || rng() % 4 != 0;
          xs[i] = inside ? near(std::max(bounds.Left, 0) + 32768, std::min(bounds.Right, 23 << 16) - 32768)
                         : near(bounds.Left, bounds.Right);
          ys[i] = inside ? near(std::max(bounds.Top, 0) + 32768, std::min(bounds.Bottom, 14 << 16) - 32768)
                         : near(bounds.Top, bounds.Bottom);
        }
        std::vector<uint32_t> out(xs.size());
        std::vector<uint8_t> done(xs.size(), 7);
        samplePointEdgeRow(gatherPlaneOf(plane), bounds, xs.data(), ys.data(), n, out.data(), done.data());
        const auto boxInside = [&](int32_t x, int32_t y) {
          const int64_t l = int64_t{x} - 32768, t = int64_t{y} - 32768;
          return l >= bounds.Left && l + 65536 <= bounds.Right && t >= bounds.Top && t + 65536 <= bounds.Bottom &&
                 l >= 0 && l + 65536 <= (int64_t{23} << 16) && t >= 0 && t + 65536 <= (int64_t{14} << 16);
        };
        for (int32_t g = 0; g < n; g += 8) {
          bool all = g + 8 <= n && level >= 2 && gathersHere();
          for (int32_t i = g; i < std::min(n, g + 8); ++i) all = all && boxInside(xs[size_t(i)], ys[size_t(i)]);
          for (int32_t i = g; i < std::min(n, g + 8); ++i) {
            const size_t u = static_cast<size_t>(i);
            ASSERT_EQ(done[u], all ? 1 : 0) << "round " << round << " point " << i;
            if (!all) continue;
            uint32_t want = 0;
            samplePointEdge(want, resampler, &mixColours, bounds, xs[u], ys[u]);
            ASSERT_EQ(out[u], want) << "round " << round << " point " << xs[u] << "," << ys[u];
          }
        }
      }
}

// A plane without pixels is gathered from nowhere: every point is left to
// the caller.
TEST(SamplerRows, APlaneWithoutPixelsLeavesEveryPoint) {
  const TMTC empty;
  const SGatherPlane plane = gatherPlaneOf(empty);
  std::vector<int32_t> xs(16, 0);
  std::vector<uint32_t> out(16);
  std::vector<uint8_t> done(16, 1);
  bilinearClampEdgeRow(plane, 4, 4, false, xs.data(), xs.data(), 16, out.data(), done.data());
  EXPECT_EQ(std::count(done.begin(), done.end(), 0), 16);
}

}  // namespace
}  // namespace pg
