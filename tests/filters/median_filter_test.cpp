#include "filters/median_filter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

#include "core/parallel.h"
#include "filters/filter_fixture.h"

namespace pg {
namespace {

using testing::FilterFixture;

// The column counts at the portable level and at the AVX2 one, and the ranks
// at the portable level (the start value takes the column counts for
// AVX-512 and the ranks for AVX2 where the processor has them).
template <int level>
bool columnsAtLevel(const SFlt4Context& c, const SFltMedian& rec) {
  const int old = setMedianVectorLevel(level);
  const bool ran = medianFilterColumns(c, rec);
  setMedianVectorLevel(old);
  return ran;
}

// The comparator networks at a vector level (falling back as medianFilter
// does where a window holds a transparent pixel or the radius is past theirs).
template <int level>
bool networkAtLevel(const SFlt4Context& c, const SFltMedian& rec) {
  const int old = setMedianVectorLevel(level);
  const bool ran = medianFilterNetwork(c, rec);
  setMedianVectorLevel(old);
  return ran;
}

bool ranksPortable(const SFlt4Context& c, const SFltMedian& rec) {
  const int old = setMedianVectorLevel(0);
  const bool ran = medianFilterRanks(c, rec);
  setMedianVectorLevel(old);
  return ran;
}

// The fast paths, each compared with the literal count.
struct SMedianPath {
  const char* name;
  bool (*run)(const SFlt4Context&, const SFltMedian&);
};
const SMedianPath kPaths[] = {{"sliding", &medianFilterSliding},
                              {"columns", &medianFilterColumns},
                              {"columns AVX2", &columnsAtLevel<1>},
                              {"columns portable", &columnsAtLevel<0>},
                              {"ranks", &medianFilterRanks},
                              {"ranks portable", &ranksPortable},
                              {"network", &networkAtLevel<2>},
                              {"network AVX2", &networkAtLevel<1>},
                              {"network portable", &networkAtLevel<0>}};
const SMedianPath kColumnPaths[] = {{"columns", &medianFilterColumns},
                                    {"columns AVX2", &columnsAtLevel<1>},
                                    {"columns portable", &columnsAtLevel<0>},
                                    {"ranks", &medianFilterRanks},
                                    {"ranks portable", &ranksPortable},
                                    {"network", &networkAtLevel<2>},
                                    {"network AVX2", &networkAtLevel<1>},
                                    {"network portable", &networkAtLevel<0>}};

bool runMedian(const SFlt4Context& c, const SFltMedian& rec) {
  uint8_t b[kMedianRecordSize];
  writeMedianRecord(rec, b);
  return medianKernel(&c, b, kMedianRecordSize);
}

TEST(MedianFilter, SelectionWalksFromBothEnds) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> counts;  // value, count
    uint32_t target;
    uint32_t expected;
  };
  const Case cases[] = {
      {{{10, 1}, {20, 1}}, 1, 10},    // low side at step 10, high side at step 235
      {{{10, 1}, {250, 1}}, 1, 250},  // the high side reaches first (step 5)
      {{{100, 1}, {155, 1}}, 1, 100}, // both at step 100: the low side is tested first
      {{{0, 5}, {255, 4}}, 5, 0},     // radius 1: alpha target 5
      {{{0, 4}, {255, 5}}, 5, 255},
      {{{7, 3}, {8, 3}, {9, 3}}, 5, 8},
      {{}, 0, 0},  // no coloured pixel: colour 0
      {{{3, 2}}, 9, 0},  // the target beyond the total: neither side reaches it
  };
  for (const Case& k : cases) {
    uint32_t counts[256] = {};
    for (const auto& [v, n] : k.counts) counts[v] = n;
    EXPECT_EQ(medianSelectLiteral(counts, k.target), k.expected) << k.target;
  }
}

TEST(MedianFilter, EdgesRepeatAndConstantsStay) {
  FilterFixture f(4, 1);
  const uint32_t row[4] = {0xFF00000Au, 0xFF000014u, 0xFF00001Eu, 0xFF000028u};
  f.setPixels([&row](int32_t x, int32_t) { return row[x]; });
  ASSERT_TRUE(runMedian(f.context(), {1, 0}));
  // x = 0 sees 10, 10, 20 in each of three rows; x = 3 sees 30, 40, 40.
  const uint32_t expected[4] = {0xFF00000Au, 0xFF000014u, 0xFF00001Eu, 0xFF000028u};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(f.pixel(x, 0), expected[x]) << x;

  FilterFixture c(13, 9);
  c.fill(0xC0123456u);
  ASSERT_TRUE(runMedian(c.context(), {4, 0}));
  EXPECT_TRUE(c.unchanged());
}

TEST(MedianFilter, TransparentPixelsNeverVoteOnColour) {
  // A single opaque pixel among transparent ones keeps its colour while the
  // alpha median drops to 0; protected alpha keeps the alpha and shows it.
  FilterFixture f(5, 5);
  f.setPixels([](int32_t x, int32_t y) { return x == 2 && y == 2 ? 0xFF336699u : 0x00FFFFFFu; });
  f.protectAlpha = true;
  ASSERT_TRUE(runMedian(f.context(), {1, 0}));
  EXPECT_EQ(f.pixel(2, 2), 0xFF336699u);
  EXPECT_EQ(f.pixel(1, 1), 0x00336699u);  // its window holds the opaque pixel: its colour
  EXPECT_EQ(f.pixel(0, 0), 0x00000000u);  // nothing coloured in reach: colour 0

  FilterFixture g(5, 5);
  g.setPixels([](int32_t x, int32_t y) { return x == 2 && y == 2 ? 0xFF336699u : 0x00FFFFFFu; });
  ASSERT_TRUE(runMedian(g.context(), {1, 0}));
  EXPECT_EQ(pixelAlpha(g.pixel(2, 2)), 0u);  // the alpha median of the window is 0
  EXPECT_EQ(g.pixel(0, 0), 0x00FFFFFFu);     // blended over to alpha 0: the colour stays
}

TEST(MedianFilter, RunningHistogramsMatchTheLiteralCount) {
  std::mt19937 rng(77);
  for (int round = 0; round < 18; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 30), h = 1 + static_cast<int32_t>(rng() % 24);
    FilterFixture ref(w, h);
    // Few distinct values, so that ties and even counts are common; a third transparent.
    const auto pick = [](uint32_t seed) {
      return [rng = std::mt19937(seed)](int32_t, int32_t) mutable {
        const uint32_t v = rng();
        const uint32_t a = (v % 3 == 0) ? 0u : (v % 3 == 1 ? 255u : (v >> 8) % 4 * 60);
        return (a << 24) | (((v >> 4) % 5 * 50 * 0x010101u) ^ ((v >> 12) & 0x0F0F0Fu));
      };
    };
    ref.setPixels(pick(round));
    if (round % 3 == 2) ref.randomSelection(round);
    ref.protectAlpha = (round % 4 == 3);
    const SFltMedian rec{static_cast<uint8_t>(round % 6), 0};
    const int32_t l = static_cast<int32_t>(rng() % static_cast<uint32_t>(w));
    const int32_t t = static_cast<int32_t>(rng() % static_cast<uint32_t>(h));
    const TRect region{l, t, l + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(w - l)), h};
    ASSERT_TRUE(medianFilterReference(ref.context(region), rec));
    for (const auto& path : kPaths) {
      FilterFixture fast(w, h);
      fast.setPixels(pick(round));
      if (round % 3 == 2) fast.randomSelection(round);
      fast.protectAlpha = ref.protectAlpha;
      ASSERT_TRUE(path.run(fast.context(region), rec));
      ASSERT_TRUE(fast.sameLayer(ref)) << path.name << " round " << round;
    }
  }
}

// Every radius the dialog allows, on noise with flat areas (a one-colour
// block, a transparent block, a band of two colours, where counts tie) and
// windows reaching past every edge, on 1, 2 and 5 threads: the column counts,
// the ranks and the sliding window give the sorted window's medians.
TEST(MedianFilter, EveryRadiusAndThreadCountMatchesTheLiteralCount) {
  constexpr int32_t w = 23, h = 19;
  const auto paint = [](FilterFixture& f) {
    std::mt19937 rng(4242);
    f.setPixels([&rng](int32_t x, int32_t y) {
      const uint32_t v = rng();
      if (x >= 3 && x < 11 && y >= 2 && y < 9) return 0xFF3A7F10u;  // flat
      if (x >= 14 && y >= 12) return 0x00FFFFFFu;                   // transparent
      if (y == 10) return (x & 1) != 0 ? 0xFF000000u : 0xFFFFFFFFu;  // ties
      return (v % 5 == 0) ? (v & 0x00FFFFFFu) : ((v % 5 == 1 ? 0x80000000u : 0xFF000000u) | (v & 0x00FFFFFFu));
    });
    f.randomSelection(99);
  };
  const int old = setParallelWorkers(1);
  for (int32_t radius = 1; radius <= kMedianMaxRadius; ++radius) {
    const SFltMedian rec{static_cast<uint8_t>(radius), 0};
    const TRect region = radius % 2 == 0 ? TRect{0, 0, w, h} : TRect{2, 1, 20, 19};
    FilterFixture ref(w, h);
    paint(ref);
    ASSERT_TRUE(medianFilterReference(ref.context(region), rec));
    for (const int threads : {1, 2, 5})
      for (const auto& path : kPaths) {
        setParallelWorkers(threads);
        FilterFixture fast(w, h);
        paint(fast);
        ASSERT_TRUE(path.run(fast.context(region), rec));
        ASSERT_TRUE(fast.sameLayer(ref)) << path.name << " radius " << radius << " threads " << threads;
      }
    setParallelWorkers(1);
  }
  setParallelWorkers(old);
}

// The column counts and the ranks at each level, radius and thread count against the
// literal count, over a w x h layer of seeded pixels (pixel(x, y, random))
// filtered in region (under a seeded selection where selectionSeed is not 0,
// alpha kept where protect is not 0).
void expectColumnsMatchLiteral(int32_t w, int32_t h, uint32_t seed, uint32_t (*pixel)(int32_t, int32_t, uint32_t),
                               const TRect& region, const std::vector<int>& radii,
                               std::initializer_list<int> threadCounts, uint32_t selectionSeed = 0,
                               uint8_t protect = 0) {
  const auto paint = [&](FilterFixture& f) {
    std::mt19937 rng(seed);
    f.setPixels([&](int32_t x, int32_t y) { return pixel(x, y, static_cast<uint32_t>(rng())); });
    if (selectionSeed != 0) f.randomSelection(selectionSeed);
  };
  for (const int radius : radii) {
    const SFltMedian rec{static_cast<uint8_t>(radius), protect};
    FilterFixture ref(w, h);
    paint(ref);
    ASSERT_TRUE(medianFilterReference(ref.context(region), rec));
    for (const int threads : threadCounts)
      for (const auto& path : kColumnPaths) {
        const int old = setParallelWorkers(threads);
        FilterFixture fast(w, h);
        paint(fast);
        const bool ran = path.run(fast.context(region), rec);
        setParallelWorkers(old);
        ASSERT_TRUE(ran);
        ASSERT_TRUE(fast.sameLayer(ref)) << path.name << " radius " << radius << " threads " << threads;
      }
  }
}

// A layer wider and taller than one block of the column counts (about 128
// columns by up to 256 rows; these 296 rows are two bands of 148), so that
// windows lie wholly inside it, blocks meet and rows carry their counts
// down: noise of few values (medians wander across bins), on 1 and 3
// threads and at each vector level, the region off the layer's corner.
TEST(MedianFilter, BlocksOfALargeLayerMatchTheLiteralCount) {
  expectColumnsMatchLiteral(
      290, 300, 808,
      [](int32_t, int32_t, uint32_t v) {
        return (v % 7 == 0 ? 0x40000000u : 0xFF000000u) | ((v >> 3) % 9 * 0x1C1C1Cu) | ((v >> 11) & 0x030303u);
      },
      TRect{3, 2, 281, 298}, {4, 9, 20}, {1, 3});
}

// Rows whose medians move the way the column counts' kept bins are tested
// by: a ramp (the median's bin moves on step by step), noise about a bin's
// edge (it moves back and forth between two bins and now and then a third),
// columns cycling through values of three bins far apart (a third bin
// every few windows, one put back long ago), a flat block, and a band of
// transparent pixels beside half-transparent ones (even counts: two
// selections a channel). Wider than three strips, so that every thread
// count splits it differently; on 1, 2 and 3 threads at each vector level.
uint32_t movingMedianPixel(int32_t x, int32_t y, uint32_t v) {
  if (y < 35) return 0xFF000000u | (static_cast<uint32_t>(x * 255 / 399) * 0x010101u) | (v & 0x030303u);
  if (y < 70) return 0xFF000000u | ((((v % 81) + 88) * 0x010101u) ^ ((v >> 8) & 0x070007u));
  if (y < 100) {
    const uint32_t third[3] = {0x20, 0x90, 0xF0};
    return 0xFF000000u | ((third[(x / 3 + y) % 3] + (v & 7)) * 0x010101u);
  }
  if (x < 60) return 0xFF6A6A6Au;
  if (y < 110 && x > 200) return 0x00FFFFFFu;
  return ((v % 3 == 0 ? 0x00u : 0xFFu) << 24) | (v & 0x00FFFFFFu);
}

TEST(MedianFilter, MediansMovingAcrossBinsMatchTheLiteralCount) {
  expectColumnsMatchLiteral(400, 140, 2026, &movingMedianPixel, TRect{0, 0, 400, 140}, {3, 8, 17}, {1, 2, 3});
}

// Zones that the column counts' blocks (about 120 columns by 200 rows on
// this width, 80 columns on 3 threads) see whole or cut: a block may have
// one alpha above 0 with a channel or two of one value (the others' medians
// that value, no counts), one alpha above 0 with every colour varying, one
// pixel value throughout, alpha 0 throughout, or alpha varying; the zones'
// edges fall inside other blocks and their margins.
uint32_t flatZonePixel(int32_t x, int32_t y, uint32_t v) {
  const uint32_t noise = v & 0x00FFFFFFu;
  if (y < 192) {
    if (x < 180) return 0xFF990011u | (noise & 0x0000FF00u);  // only green varies
    if (x < 368) return 0xFF000000u | noise;                  // opaque noise
    return 0xFF003C5Au | (noise & 0x00FF0000u);               // only red varies
  }
  if (x < 180) return 0x80203040u;  // one value
  if (x < 368) return noise | 0x00404040u;  // transparent
  const uint32_t a = v % 3 == 0 ? 0u : (v % 3 == 1 ? 0x80u : 0xFFu);
  return (a << 24) | ((v >> 5) % 30 * 0x080808u) | ((v >> 13) & 0x030303u);
}

TEST(MedianFilter, FlatChannelsOverBlocksMatchTheLiteralCount) {
  expectColumnsMatchLiteral(480, 400, 515, &flatZonePixel, TRect{0, 0, 480, 400}, {7, 8, 13}, {1, 2, 3});
  // Alpha kept: the colour medians of transparent windows are written too.
  expectColumnsMatchLiteral(480, 400, 515, &flatZonePixel, TRect{0, 0, 480, 400}, {8}, {2}, 0, 1);
  // A part under a selection: strips and bands start off the layer's grid.
  expectColumnsMatchLiteral(480, 400, 516, &flatZonePixel, TRect{5, 3, 470, 390}, {8}, {2, 3}, 77);
}

// Opaque layers, whose blocks the column counts take one colour channel at
// a time. First every radius the dialog allows on a layer smaller than the
// largest windows: noise, a flat block, a row of two values (ties), rows of
// a ramp whose medians move across bins, on 1, 2 and 5 threads at each
// vector level; some radii again under a selection with alpha kept.
uint32_t opaqueSmallPixel(int32_t x, int32_t y, uint32_t v) {
  if (x >= 3 && x < 11 && y >= 2 && y < 9) return 0xFF3A7F10u;
  if (y == 10) return (x & 1) != 0 ? 0xFF000000u : 0xFFFFFFFFu;
  if (y > 13) return 0xFF000000u | (static_cast<uint32_t>(x * 11) * 0x010101u) | (v & 0x070307u);
  return 0xFF000000u | (v & 0x00FFFFFFu);
}

// Then a layer of several blocks each way, so that blocks meet, strips lie
// wholly inside it (no column repeated) or reach past its edges, and rows
// carry their counts down: a ramp, noise about a bin's edge (the median
// moves back and forth between two bins and now and then a third), columns
// cycling through three bins far apart, a zone where only red and blue
// vary, one of an alpha below 255, and plain noise.
uint32_t opaqueLargePixel(int32_t x, int32_t y, uint32_t v) {
  if (y < 60) return 0xFF000000u | (static_cast<uint32_t>(x * 255 / 309) * 0x010101u) | (v & 0x030303u);
  if (y < 120) return 0xFF000000u | ((((v % 81) + 88) * 0x010101u) ^ ((v >> 8) & 0x070007u));
  if (y < 170) {
    const uint32_t third[3] = {0x20, 0x90, 0xF0};
    return 0xFF000000u | ((third[(x / 3 + y) % 3] + (v & 7)) * 0x010101u);
  }
  if (y < 220) return 0xFF00C000u | (v & 0x00FF00FFu);
  if (y < 250) return 0x80000000u | (v & 0x00FFFFFFu);
  return 0xFF000000u | (v & 0x00FFFFFFu);
}

TEST(MedianFilter, OpaqueLayersMatchTheLiteralCount) {
  std::vector<int> every;
  for (int r = 1; r <= kMedianMaxRadius; ++r) every.push_back(r);
  expectColumnsMatchLiteral(23, 19, 4242, &opaqueSmallPixel, TRect{0, 0, 23, 19}, every, {1, 2, 5});
  expectColumnsMatchLiteral(23, 19, 4243, &opaqueSmallPixel, TRect{2, 1, 20, 19}, {1, 6, 7, 8, kMedianMaxRadius},
                            {2}, 99, 1);
  expectColumnsMatchLiteral(310, 300, 2027, &opaqueLargePixel, TRect{0, 0, 310, 300}, {7, 8, 12}, {1, 2, 3});
  expectColumnsMatchLiteral(310, 300, 2028, &opaqueLargePixel, TRect{9, 5, 301, 290}, {8}, {2, 3}, 78);
  // One alpha below 255 throughout: the colour medians are those of every pixel.
  expectColumnsMatchLiteral(
      150, 140, 2029, [](int32_t, int32_t, uint32_t v) { return 0x80000000u | (v & 0x00FFFFFFu); },
      TRect{0, 0, 150, 140}, {8}, {1, 2});
}

// Layers whose every pixel has alpha, of many alphas: every channel's median,
// alpha's too, is the middle value of the window, which the comparator
// networks take a pixel's four bytes as lanes for. Noisy alpha from 1 to
// 255 over the radii up to the last the networks take and one past it; odd
// sizes whose windows reach past every edge, once under a selection with
// alpha kept; and the same noise with one transparent pixel, which sends
// the region to the ranks.
uint32_t alphaEverywherePixel(int32_t, int32_t, uint32_t v) { return ((1u + (v >> 24) % 255u) << 24) | (v & 0x00FFFFFFu); }

TEST(MedianFilter, LayersWithAlphaEverywhereMatchTheLiteralCount) {
  std::vector<int> radii;
  for (int r = 1; r <= kMedianNetworkMost + 1; ++r) radii.push_back(r);
  expectColumnsMatchLiteral(150, 140, 5151, &alphaEverywherePixel, TRect{0, 0, 150, 140}, radii, {1, 3});
  expectColumnsMatchLiteral(67, 53, 5152, &alphaEverywherePixel, TRect{3, 2, 61, 53}, {1, kMedianNetworkMost}, {2},
                            57, 1);
  expectColumnsMatchLiteral(
      67, 53, 5153,
      [](int32_t x, int32_t y, uint32_t v) { return x == 30 && y == 20 ? 0u : alphaEverywherePixel(x, y, v); },
      TRect{0, 0, 67, 53}, {2, kMedianNetworkMost}, {2});
}

// A region of two passes (about two million results each at most) with a
// transparent pixel read only by the second pass's windows: that pass goes
// to the ranks, the first keeps the networks, and the layer is that of the
// ranks alone (held to the literal count above); at each vector level.
TEST(MedianFilter, APassWithATransparentPixelLeavesTheNetworksForThatPassAlone) {
  constexpr int32_t kW = 2048, kH = 1040;
  const auto paint = [](FilterFixture& f) {
    std::mt19937 rng(3232);
    f.setPixels([&](int32_t x, int32_t y) {
      const uint32_t v = static_cast<uint32_t>(rng());
      return x == 700 && y == 1010 ? 0x00FFFFFFu : 0xFF000000u | (v & 0x00FFFFFFu);
    });
  };
  const SFltMedian rec{3, 0};
  const int old = setParallelWorkers(2);
  FilterFixture ranks(kW, kH);
  paint(ranks);
  ASSERT_TRUE(medianFilterRanks(ranks.context(), rec));
  for (const auto& path : {kColumnPaths[5], kColumnPaths[6], kColumnPaths[7]}) {
    FilterFixture net(kW, kH);
    paint(net);
    ASSERT_TRUE(path.run(net.context(), rec));
    EXPECT_TRUE(net.sameLayer(ranks)) << path.name;
  }
  EXPECT_FALSE(ranks.unchanged());
  setParallelWorkers(old);
}

// Opaque medians where the walk along a row loses its place: channels of
// values that are multiples of 16 (each median on the first value of a bin),
// stripes of dark and bright columns (the median jumps from the lowest bins
// to the highest and back within a step), channels almost all 0 or all 255
// (medians at the ends of the range), and a ramp with noise crossing every
// bin; at the opening radius and a few others, once under a selection with
// alpha kept, and on stripes alone at the widest radius whose steps are
// taken in bytes (63) and the first past it.
uint32_t binEdgePixel(int32_t x, int32_t y, uint32_t v) {
  if (y < 40) {
    const uint32_t b = (v & 15u) * 16u, g = ((v >> 4) & 15u) * 16u, r = (v >> 8) % 3 == 0 ? 255u : ((v >> 10) & 15u) * 16u;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  if (y < 80) return 0xFF000000u | ((x / 19) % 2 == 0 ? (v & 0x070707u) : (0xF8F8F8u | (v & 0x070707u)));
  if (y < 110) {
    const uint32_t b = v % 9 == 0 ? 255u : 0u, r = v % 9 == 0 ? 0u : 255u;
    return 0xFF000000u | (r << 16) | ((((v >> 8) & 1u) * 0xFFu) << 8) | b;
  }
  return 0xFF000000u | ((static_cast<uint32_t>(x * 255 / 319) * 0x010101u) ^ (v & 0x0F0F0Fu));
}

TEST(MedianFilter, OpaqueMediansOnBinEdgesAndJumpsMatchTheLiteralCount) {
  expectColumnsMatchLiteral(320, 140, 6061, &binEdgePixel, TRect{0, 0, 320, 140}, {6, 8, 17}, {1, 2});
  expectColumnsMatchLiteral(320, 140, 6062, &binEdgePixel, TRect{7, 4, 311, 133}, {8}, {3}, 41, 1);
  // Stripes alone: a step's entering and leaving columns differ by every
  // one of their 2r + 1 pixels.
  expectColumnsMatchLiteral(
      150, 130, 6063,
      [](int32_t x, int32_t, uint32_t v) { return binEdgePixel(x, 40, v); }, TRect{0, 0, 150, 130}, {63, 64}, {2});
}

// A region of more results than the column counts hold at once (about two
// million: the layer is filtered in passes of whole bands), against the
// same layer filtered in two regions of one pass each, which the tests above
// hold to the literal count: a pass that wrote its rows elsewhere, skipped
// rows or mixed two passes' medians differs. Opaque noise with a flat zone
// and a zone of one varying channel, on 2 threads at each vector level.
TEST(MedianFilter, PassesOfALargeRegionMatchOnePassEach) {
  constexpr int32_t kW = 2048, kH = 1040, kSplit = 520;
  const auto paint = [](FilterFixture& f) {
    std::mt19937 rng(3131);
    f.setPixels([&](int32_t x, int32_t y) {
      const uint32_t v = static_cast<uint32_t>(rng());
      if (x < 300 && y > 400) return 0xFF204060u;
      if (x > 1700) return 0xFF1090A0u | (v & 0x0000FF00u);
      return 0xFF000000u | (v & 0x00FFFFFFu);
    });
  };
  const SFltMedian rec{7, 0};
  const int old = setParallelWorkers(2);
  for (const auto& path : {kColumnPaths[0], kColumnPaths[1]}) {
    FilterFixture whole(kW, kH), split(kW, kH);
    paint(whole);
    paint(split);
    ASSERT_TRUE(path.run(whole.context(), rec));
    ASSERT_TRUE(path.run(split.context(TRect{0, 0, kW, kSplit}), rec));
    ASSERT_TRUE(path.run(split.context(TRect{0, kSplit, kW, kH}), rec));
    EXPECT_TRUE(whole.sameLayer(split)) << path.name;
    EXPECT_FALSE(whole.unchanged()) << path.name;
  }
  setParallelWorkers(old);
}

// A selection-limited region of a layer wider than a block, its windows
// reaching past the layer's left and top edges and lying wholly inside
// elsewhere, half-transparent and transparent pixels among opaque noise:
// the smallest, the first counted, the preview's and the largest radius.
TEST(MedianFilter, SelectionLimitedRegionMatchesTheLiteralCount) {
  expectColumnsMatchLiteral(
      300, 160, 65,
      [](int32_t, int32_t, uint32_t v) {
        const uint32_t a = v % 11 == 0 ? 0u : (v % 11 == 1 ? 0x80u : 0xFFu);
        return (a << 24) | ((v >> 4) % 40 * 0x050505u) | ((v >> 12) & 0x070707u);
      },
      TRect{0, 0, 170, 24}, {1, 3, 8, kMedianMaxRadius}, {1, 3}, 31);
}

// Layers smaller than a window, a vector of pixels or a worker's stretch of
// rows: a pixel, a column, a row, a tall strip (rows split among threads,
// each stretch starting its rows afresh) and a short band, with transparent
// and half-transparent pixels, at every radius the ranks take and one past.
TEST(MedianFilter, TinyLayersMatchTheLiteralCount) {
  const auto pixel = [](int32_t, int32_t, uint32_t v) {
    const uint32_t a = v % 5 == 0 ? 0u : (v % 5 == 1 ? 0x80u : 0xFFu);
    return (a << 24) | ((v >> 3) % 6 * 0x2A2A2Au) | ((v >> 9) & 0x030303u);
  };
  struct Shape {
    int32_t w, h;
  };
  for (const Shape s : {Shape{1, 1}, Shape{1, 9}, Shape{9, 1}, Shape{3, 40}, Shape{40, 2}}) {
    SCOPED_TRACE(::testing::Message() << s.w << " x " << s.h);
    expectColumnsMatchLiteral(s.w, s.h, 17, pixel, TRect{0, 0, s.w, s.h}, {1, 2, 3, 4, 5, 6, 7}, {1, 3});
  }
}

TEST(MedianFilter, RecordedRadiusAndProtectByte) {
  FilterFixture f(6, 6);
  f.fillRandom(8);
  const SFlt4Context c = f.context();
  uint8_t b[8] = {};
  EXPECT_FALSE(medianKernel(&c, b, 4));
  EXPECT_TRUE(f.unchanged());
  ASSERT_TRUE(runMedian(c, {255, 1}));  // past the dialog's 100: clamped; the record protects alpha
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(pixelAlpha(f.pixel(x, y)), pixelAlpha(f.original(x, y)));
}

}  // namespace
}  // namespace pg
