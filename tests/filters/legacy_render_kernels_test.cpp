// The older tiles, clouds/rocks and floor kernels: square tiles against a
// plain reference, triangles covering the area, the clouds texture's
// determinism and tiling, the colouring against hand-worked values, the
// floor's planes, the selection, and parameters that would divide by zero or
// read past the colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "filter_fixture.h"
#include "filters/legacy_param_words.h"
#include "core/blend_arith.h"
#include "core/limits.h"
#include "filters/kernel_context.h"
#include "filters/legacy_plane.h"
#include "filters/legacy_render_kernels.h"

namespace pg {
namespace legacy_render_kernels_test {

using testing::FilterFixture;
using test::words;

bool run(FilterKernel k, FilterFixture& f, const std::vector<uint8_t>& p) {
  const SFlt4Context c = f.context();
  return k(&c, p.data(), int32_t(p.size()));
}

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// count, shape | cell << 8, three colours
std::vector<uint8_t> tiles(uint32_t count, uint32_t shape, uint32_t cell) {
  return words({count, shape | cell << 8, kRed, kGreen, kBlue});
}
// colour 1, colour 2, seed, unused, mode word, texture size
std::vector<uint8_t> clouds(int32_t mode, uint32_t strength, bool noise, uint32_t tw, uint32_t th, uint32_t seed = 77) {
  const uint32_t modeWord = (uint32_t(mode) & 0xFFFF) | (strength & 0x7FFF) << 16 | (noise ? 1u << 31 : 0u);
  return words({0xFFFFFFu, 0x000000u, seed, 0, modeWord, tw | th << 16});
}

TEST(LegacyTiles, SquaresMatchTheirPlainReference) {
  struct Case {
    int32_t size, cell;
    uint32_t count;
    int32_t painted;  // the painted part of each side: cells rounded half to even, cut by the edge
  };
  for (const Case& c : std::vector<Case>{{16, 4, 3, 16}, {16, 4, 2, 16}, {10, 4, 3, 8}, {14, 4, 1, 16}, {6, 4, 3, 6}}) {
    FilterFixture f(c.size, c.size);
    f.fill(0x00000000u);
    ASSERT_TRUE(run(&legacyTiles4Kernel, f, tiles(c.count, 0, uint32_t(c.cell)))) << c.size;
    const uint32_t colours[] = {kRed, kGreen, kBlue};
    for (int32_t y = 0; y < c.size; ++y)
      for (int32_t x = 0; x < c.size; ++x) {
        const bool inside = x < c.painted && y < c.painted;
        const uint32_t expected = inside ? colours[(x / c.cell + y / c.cell) % int32_t(c.count)] : 0u;
        ASSERT_EQ(f.pixel(x, y), expected) << c.size << "/" << c.count << " at " << x << "," << y;
      }
  }
}

TEST(LegacyTiles, TrianglesCoverTheAreaInTheirColours) {
  FilterFixture f(24, 24);
  f.fill(0x00000000u);
  ASSERT_TRUE(run(&legacyTiles4Kernel, f, tiles(3, 1, 8)));
  f.dumpIfAsked("legacy_triangle_tiles");
  std::set<uint32_t> full;
  int opaque = 0;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const uint32_t p = f.pixel(x, y);
      EXPECT_NE(p >> 24, 0u) << "a hole at " << x << "," << y;
      if ((p >> 24) == 255 && (p == kRed || p == kGreen || p == kBlue)) {
        full.insert(p);
        ++opaque;
      }
    }
  EXPECT_EQ(full.size(), 3u);
  EXPECT_GT(opaque, 24 * 24 / 2);
}

TEST(LegacyTiles, KeepAlphaAndUnselectedPixels) {
  FilterFixture f(16, 16);
  f.fill(0x80102030u);
  f.protectAlpha = true;
  f.setSelection([](int32_t x, int32_t) { return uint8_t(x < 8 ? 255 : 0); });
  ASSERT_TRUE(run(&legacyTiles4Kernel, f, tiles(3, 0, 4)));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      if (x >= 8) {
        ASSERT_EQ(f.pixel(x, y), 0x80102030u) << x << "," << y;
      } else {
        ASSERT_EQ(f.pixel(x, y) >> 24, 0x80u) << x << "," << y;
        ASSERT_NE(f.pixel(x, y), 0x80102030u) << x << "," << y;
      }
    }
}

TEST(LegacyCloudsRocks, TextureIsSeededSoftAndBounded) {
  const std::vector<uint8_t> a = legacyCloudTexture(40, 30, 5, 1.0, true);
  EXPECT_EQ(a, legacyCloudTexture(40, 30, 5, 1.0, true));
  EXPECT_NE(a, legacyCloudTexture(40, 30, 6, 1.0, true));
  const std::set<uint8_t> values(a.begin(), a.end());
  EXPECT_GT(values.size(), 10u);
  // Without noise the texture is the flat middle grey; blurring keeps it.
  for (uint8_t v : legacyCloudTexture(7, 5, 5, 1.0, false)) ASSERT_EQ(v, 128);
  // A texture of one texel is well defined.
  EXPECT_EQ(legacyCloudTexture(1, 1, 5, 3.0, true).size(), 1u);
}

TEST(LegacyCloudsRocks, ColoursByMode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> params;
    uint32_t expected;  // every pixel of a flat texture
  };
  for (const Case& c : std::vector<Case>{
           // Clouds: the texel itself (128) is the amount of colour 1 over colour 2.
           {"clouds", clouds(-1, 10, false, 8, 8), 0xFF808080u},
           // Rocks: the distance from 128 (0 here) against half the mode.
           {"rocks", clouds(100, 10, false, 8, 8), 0xFF000000u},
           // A mode of 0 or 1: half of it is 0, every distance reaches it.
           {"rocks of mode 1", clouds(1, 10, false, 8, 8), 0xFFFFFFFFu},
       }) {
    FilterFixture f(12, 12);
    f.fill(0x00336699u);
    ASSERT_TRUE(run(&legacyCloudsRocks4Kernel, f, c.params)) << c.what;
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(f.pixel(x, y), c.expected) << c.what << " at " << x << "," << y;
  }
}

TEST(LegacyCloudsRocks, TextureTilesTheArea) {
  FilterFixture f(30, 20);
  f.fill(0xFF000000u);
  ASSERT_TRUE(run(&legacyCloudsRocks4Kernel, f, clouds(-1, 40, true, 12, 8)));
  f.dumpIfAsked("legacy_clouds");
  std::set<uint32_t> seen;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      seen.insert(f.pixel(x, y));
      if (x + 12 < 30) {
        ASSERT_EQ(f.pixel(x, y), f.pixel(x + 12, y)) << x << "," << y;
      }
      if (y + 8 < 20) {
        ASSERT_EQ(f.pixel(x, y), f.pixel(x, y + 8)) << x << "," << y;
      }
    }
  EXPECT_GT(seen.size(), 5u);
}

TEST(LegacyFloor, LaysThePlanesInsideTheSelection) {
  TMTC ceiling(8, 8), floor(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      *ceiling.pixelAt(x, y) = ((x + y) & 1) != 0 ? 0xFF2040E0u : 0xFFE0E0E0u;
      *floor.pixelAt(x, y) = ((x / 2 + y / 2) & 1) != 0 ? 0xFFC03010u : 0xFF303030u;
    }
  SFltFloor rec;
  initFltFloor(rec);
  rec.EyeDistance = 20.0f;  // percent of the longer side
  rec.ProjectionDistance = 100;
  rec.CeilingHeight = 40;
  rec.FogDistance = 60;
  rec.FogColour = 0xFFFFFF;
  rec.FogOpacity = 50;

  FilterFixture f(24, 16);
  f.fill(0xFF336699u);
  f.setSelection([](int32_t x, int32_t) { return uint8_t(x < 12 ? 255 : 0); });
  SFlt4Context c = f.context();
  ASSERT_TRUE(legacyFloorRender(&c, rec, &ceiling, &floor));
  int changed = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      if (x >= 12) {
        ASSERT_EQ(f.pixel(x, y), 0xFF336699u) << x << "," << y;
      } else {
        changed += f.pixel(x, y) != 0xFF336699u;
      }
    }
  EXPECT_GT(changed, 12 * 16 / 2);
  // The floor below the horizon shows its reds, the ceiling above its blues.
  EXPECT_GT(f.pixel(4, 15) >> 16 & 0xFF, f.pixel(4, 15) & 0xFF) << std::hex << f.pixel(4, 15);
  EXPECT_GT(f.pixel(4, 0) & 0xFF, f.pixel(4, 0) >> 16 & 0xFF) << std::hex << f.pixel(4, 0);
  f.dumpIfAsked("legacy_floor");

  // Without both images nothing is laid; a single pixel and hostile values
  // are well defined.
  FilterFixture g(5, 5);
  g.fill(0xFF336699u);
  c = g.context();
  EXPECT_TRUE(legacyFloorRender(&c, rec, nullptr, &floor));
  EXPECT_TRUE(g.unchanged());
  FilterFixture one(1, 1);
  one.fill(0xFF336699u);
  c = one.context();
  rec.Pitch = std::nanf("");
  rec.EyeDistance = 1e30f;
  rec.FogOpacity = -100000;
  EXPECT_TRUE(legacyFloorRender(&c, rec, &ceiling, &floor));
}

// The scale switch (byte 45): the images are scaled, nearest neighbour, to
// the nominal sizes of the record before they are laid; a nominal size of 0
// or beyond the picture limits keeps the image as it is.
TEST(LegacyFloor, TheScaleSwitchLaysTheImagesAtTheirNominalSize) {
  TMTC ceiling(8, 8), floor(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      *ceiling.pixelAt(x, y) = 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 30);
      *floor.pixelAt(x, y) = 0xFF000000u | uint32_t(y * 30) << 8 | uint32_t(x * 30);
    }
  // The nearest-neighbour copies the switch stands for, made here.
  const auto scaled = [](const TMTC& image, int32_t w, int32_t h) {
    auto out = std::make_unique<TMTC>(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) *out->pixelAt(x, y) = image.getPixel(x * image.Width / w, y * image.Height / h);
    return out;
  };
  const std::unique_ptr<TMTC> bigCeiling = scaled(ceiling, 24, 20), bigFloor = scaled(floor, 12, 32);
  SFltFloor rec;
  initFltFloor(rec);
  rec.EyeDistance = 20.0f;
  rec.ProjectionDistance = 100;
  rec.CeilingHeight = 40;
  rec.FogDistance = 90;
  const auto draw = [&](uint8_t sampler, uint16_t cw, uint16_t ch, uint16_t fw, uint16_t fh, const TMTC& c,
                        const TMTC& fl) {
    SFltFloor r = rec;
    r.Sampler = sampler;
    r.CeilingTexWidth = cw;
    r.CeilingTexHeight = ch;
    r.FloorTexWidth = fw;
    r.FloorTexHeight = fh;
    FilterFixture f(30, 24);
    f.fill(0xFF808080u);
    SFlt4Context ctx = f.context();
    EXPECT_TRUE(legacyFloorRender(&ctx, r, &c, &fl));
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 30; ++x) out.push_back(f.pixel(x, y));
    return out;
  };
  const std::vector<uint32_t> asTheyAre = draw(0, 24, 20, 12, 32, ceiling, floor);
  const std::vector<uint32_t> atNominal = draw(0, 0, 0, 0, 0, *bigCeiling, *bigFloor);
  EXPECT_NE(asTheyAre, atNominal) << "the fixture shows the scale";
  EXPECT_EQ(draw(2, 24, 20, 12, 32, ceiling, floor), atNominal);
  EXPECT_EQ(draw(1, 0, 20, 12, 0, ceiling, floor), asTheyAre);
  EXPECT_EQ(draw(1, 20000, 20, 12, 65535, ceiling, floor), asTheyAre);
  EXPECT_EQ(draw(1, 8, 8, 8, 8, ceiling, floor), asTheyAre);
}

// The images are laid at their nominal size without the scaled copies ever
// being made (a copy at 10,000 x 10,000 cost 400 MB): on seeded textures,
// sizes and views, the pixels are those of the copies laid as they are,
// which is what the scale switch drew when it made them.
TEST(LegacyFloor, NominalSizesLayTheCopiesPixelsWithoutMakingThem) {
  std::mt19937 rng(63);
  const auto pick = [&](int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo + 1)); };
  const auto texture = [&](int32_t w, int32_t h) {
    auto t = std::make_unique<TMTC>(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) *t->pixelAt(x, y) = rng() | 0x80000000u;
    return t;
  };
  // The copy the switch once made: nearest neighbour to the nominal size.
  const auto copyAt = [](const TMTC& image, int32_t w, int32_t h) {
    auto out = std::make_unique<TMTC>(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        *out->pixelAt(x, y) = image.getPixel(int32_t(int64_t(x) * image.Width / w), int32_t(int64_t(y) * image.Height / h));
    return out;
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const std::unique_ptr<TMTC> ceiling = texture(pick(1, 9), pick(1, 9)), floor = texture(pick(1, 9), pick(1, 9));
    // Larger and smaller than the images, and (the last rounds) far larger,
    // where the laid plane meets only a few of the texels.
    const bool huge = round >= 10;
    const uint16_t cw = uint16_t(huge ? pick(900, 1200) : pick(1, 40)), ch = uint16_t(huge ? 1200 : pick(1, 40));
    const uint16_t fw = uint16_t(huge ? 1200 : pick(1, 40)), fh = uint16_t(huge ? pick(900, 1200) : pick(1, 40));
    SFltFloor rec;
    initFltFloor(rec);
    rec.EyeDistance = float(pick(5, 60));
    rec.ProjectionDistance = pick(20, 200);
    rec.CeilingHeight = pick(10, 80);
    rec.FogDistance = pick(10, 100);
    rec.FogColour = rng() & 0xFFFFFFu;
    rec.Heading = float(pick(0, 628)) / 100.0f;
    rec.Pitch = float(pick(-30, 30)) / 100.0f;
    rec.XPosition = pick(-50, 50);
    rec.ZPosition = pick(-50, 50);
    const int32_t w = pick(4, 40), h = pick(4, 30);
    const auto draw = [&](const SFltFloor& r, const TMTC& c, const TMTC& fl) {
      FilterFixture f(w, h);
      f.fill(0xFF808080u);
      SFlt4Context ctx = f.context();
      EXPECT_TRUE(legacyFloorRender(&ctx, r, &c, &fl));
      std::vector<uint32_t> out;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) out.push_back(f.pixel(x, y));
      return out;
    };
    SFltFloor laid = rec;
    laid.Sampler = uint8_t(pick(1, 255));
    laid.CeilingTexWidth = cw;
    laid.CeilingTexHeight = ch;
    laid.FloorTexWidth = fw;
    laid.FloorTexHeight = fh;
    EXPECT_EQ(draw(laid, *ceiling, *floor), draw(rec, *copyAt(*ceiling, cw, ch), *copyAt(*floor, fw, fh)))
        << cw << "x" << ch << ", " << fw << "x" << fh;
  }
}

// The floor as it was drawn before it went in bands: the whole area
// supersampled at once, the plane's tables for every sample, then reduced.
bool wholeAreaFloor(const SFlt4Context& ctx, const SFltFloor& f, const TMTC& ceilingImage, const TMTC& floorImage) {
  const auto laid = [&f](const TMTC& image, uint16_t nw, uint16_t nh) {
    CLaidTexture t(&image);
    if (f.Sampler != 0 && nw != 0 && nh != 0 && nw <= kMaxImageWidth && nh <= kMaxImageHeight &&
        (nw != image.Width || nh != image.Height))
      (void)t.scaleTo(nw, nh);  // as the kernel: tables not had lay the image as it is
    return t;
  };
  const TRect& b = ctx.bounds;
  const int32_t w = b.Right - b.Left, h = b.Bottom - b.Top;
  int32_t k = 4;
  while (k > 1 && int64_t(w) * h * k * k > (int64_t{1} << 22)) k /= 2;
  const double s = double(std::max(w, h) * k);
  const auto length = [s](double v) { return std::isfinite(v) ? v * s / 100.0 : 0.0; };
  const auto finite = [](float v) { return std::isfinite(v) ? double(v) : 0.0; };
  CInfinitePlane plane;
  if (!plane.init(w * k, h * k, f.FogDistance)) return false;
  plane.setParams(length(f.XPosition), length(finite(f.EyeDistance)), length(f.ZPosition), finite(f.Heading),
                  finite(f.Pitch), finite(f.Unused20));
  plane.buildTables(laid(floorImage, f.FloorTexWidth, f.FloorTexHeight),
                    laid(ceilingImage, f.CeilingTexWidth, f.CeilingTexHeight), length(f.CeilingHeight),
                    length(f.ProjectionDistance));
  TMTC big(w * k, h * k);
  for (int32_t y = 0; y < h * k; ++y)
    for (int32_t x = 0; x < w * k; ++x) *big.pixelAt(x, y) = ctx.workImage->getPixel(b.Left + x / k, b.Top + y / k);
  CInfinitePlane::SRender how;
  how.fogColour = f.FogColour;
  how.toInfinity = f.FogToInfinity != 0;
  how.keepLayer = f.KeepLayer != 0;
  how.protectAlpha = ctx.protectAlpha != 0;
  how.transparentFog = f.FogKind != 0;
  how.opacity = int32_t(std::clamp<int64_t>(int64_t(f.FogOpacity) * 255 / 100, -255, 255));
  if (!plane.render(big, how, nullptr, nullptr)) return false;
  return forEachSelectedPixel(ctx, ctx.region, [&](int32_t x, int32_t y, uint32_t* pixel, uint32_t m) {
    uint64_t a = 0, sums[3] = {0, 0, 0};
    for (int32_t j = 0; j < k; ++j)
      for (int32_t i = 0; i < k; ++i) {
        const uint32_t p = big.getPixel((x - b.Left) * k + i, (y - b.Top) * k + j);
        a += p >> 24;
        for (int c = 0; c < 3; ++c) sums[c] += (p >> (8 * c) & 0xFF) * (p >> 24);
      }
    uint32_t out = uint32_t(a / uint64_t(k * k)) << 24;
    if (a > 0)
      for (int c = 0; c < 3; ++c) out |= uint32_t(sums[c] / a) << (8 * c);
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) result |= lerp255(out >> shift & 0xFF, *pixel >> shift & 0xFF, m) << shift;
    *pixel = result;
  });
}

// The floor goes in bands of rows so that its memory follows the band, not
// the area (a 10,000 x 10,000 area took gigabytes at once): on seeded views
// and layers, every pixel is the whole-area drawing's, over areas that cross
// band edges at each supersampling (4, 2 and 1 samples a side), within
// selections and rectangles, under every write mode and fog kind.
TEST(LegacyFloor, BandsDrawWhatTheWholeAreaDrew) {
  struct Case {
    const char* what;
    int32_t w, h;
    int rounds;
  };
  const Case cases[] = {
      {"4 x 4 samples, a few bands", 150, 110, 10},
      {"4 x 4 samples, one pixel row a band", 9000, 3, 2},
      {"2 x 2 samples", 600, 450, 3},
      {"one sample a pixel", 1100, 960, 2},
  };
  std::mt19937 rng(2463);
  const auto pick = [&](int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo + 1)); };
  const auto texture = [&](int32_t w, int32_t h) {
    auto t = std::make_unique<TMTC>(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) *t->pixelAt(x, y) = rng();
    return t;
  };
  for (const Case& c : cases)
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
      const std::unique_ptr<TMTC> ceiling = texture(pick(1, 12), pick(1, 12)), floor = texture(pick(1, 12), pick(1, 12));
      SFltFloor rec;
      initFltFloor(rec);
      rec.EyeDistance = float(pick(5, 60));
      rec.ProjectionDistance = pick(20, 200);
      rec.CeilingHeight = pick(10, 80);
      rec.FogDistance = uint8_t(pick(1, 100));
      rec.FogColour = rng() & 0xFFFFFFu;
      rec.FogOpacity = pick(-120, 120);
      rec.Heading = float(pick(0, 628)) / 100.0f;
      rec.Pitch = float(pick(-40, 40)) / 100.0f;
      rec.XPosition = pick(-50, 50);
      rec.ZPosition = pick(-50, 50);
      rec.KeepLayer = uint8_t(round & 1);
      rec.FogKind = uint8_t(round >> 1 & 1);
      rec.FogToInfinity = uint8_t(pick(0, 1));
      if (pick(0, 2) == 0) {
        rec.Sampler = 1;
        rec.CeilingTexWidth = uint16_t(pick(1, 300));
        rec.CeilingTexHeight = uint16_t(pick(1, 300));
        rec.FloorTexWidth = uint16_t(pick(1, 300));
        rec.FloorTexHeight = uint16_t(pick(1, 300));
      }
      const bool protectAlpha = (round >> 2 & 1) != 0;
      const bool selected = round % 3 == 1;
      const uint32_t seed = rng();
      // A rectangle cut on every side, or the whole layer.
      const TRect region = round % 3 == 2 ? TRect{pick(0, c.w / 4), pick(0, c.h / 4), c.w - pick(0, c.w / 4),
                                                  c.h - pick(0, c.h / 4)}
                                          : TRect{0, 0, c.w, c.h};
      const auto make = [&]() {
        auto f = std::make_unique<FilterFixture>(c.w, c.h);
        f->fillRandom(seed);
        f->protectAlpha = protectAlpha;
        if (selected) f->randomSelection(seed);
        return f;
      };
      const std::unique_ptr<FilterFixture> banded = make(), whole = make();
      SFlt4Context ctx = banded->context(region);
      ASSERT_TRUE(legacyFloorRender(&ctx, rec, ceiling.get(), floor.get()));
      ctx = whole->context(region);
      ASSERT_TRUE(wholeAreaFloor(ctx, rec, *ceiling, *floor));
      ASSERT_FALSE(banded->unchanged());
      EXPECT_TRUE(banded->sameLayer(*whole));
    }
}

// Parameters that would divide by zero or read past the record: true with
// nothing changed where nothing is drawn, else false.
TEST(LegacyRenderKernels, EdgeCases) {
  struct Case {
    const char* what;
    FilterKernel kernel;
    std::vector<uint8_t> params;
    bool result;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"tiles of cell 0", &legacyTiles4Kernel, tiles(3, 0, 0), true, false},
      {"tiles of no colours", &legacyTiles4Kernel, tiles(0, 0, 4), false, false},
      {"tiles of more colours than the record holds", &legacyTiles4Kernel, tiles(4, 0, 4), false, false},
      {"tiles of an unknown shape", &legacyTiles4Kernel, tiles(3, 2, 4), false, false},
      {"triangles of cell 1", &legacyTiles4Kernel, tiles(3, 1, 1), true, true},
      {"square tiles wider than the layer", &legacyTiles4Kernel, tiles(2, 0, 255), true, false},
      {"tiles record of the wrong size", &legacyTiles4Kernel, words({3, 4 << 8, kRed, kGreen}), false, false},
      {"clouds of texture width 0", &legacyCloudsRocks4Kernel, clouds(-1, 10, true, 0, 8), true, false},
      {"clouds of texture height 0", &legacyCloudsRocks4Kernel, clouds(-1, 10, true, 8, 0), true, false},
      {"clouds texture beyond the layer", &legacyCloudsRocks4Kernel, clouds(-1, 10, true, 60000, 60000), true, true},
      {"rocks of mode 0", &legacyCloudsRocks4Kernel, clouds(0, 10, true, 8, 8), true, true},
      {"clouds record of the wrong size", &legacyCloudsRocks4Kernel, words({1, 2, 3, 4, 5}), false, false},
  };
  for (const Case& c : cases) {
    FilterFixture f(10, 10);
    f.fill(0xFF336699u);
    EXPECT_EQ(run(c.kernel, f, c.params), c.result) << c.what;
    EXPECT_EQ(!f.unchanged(), c.changes) << c.what;
  }
}

}  // namespace legacy_render_kernels_test
}  // namespace pg
