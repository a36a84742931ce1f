// The colour halftone, lighting, plasma and floor kernels: their fast rows
// give the bytes of the plain per-pixel forms kept beside them, over seeded
// noise, a flat layer, transparent pixels and alternating columns, at 1, 2
// and 5 threads, over the whole layer, a part and a part at the layer's
// edges under a partial selection, across the settings that choose their
// paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "filters/cloud_filters.h"
#include "filters/filter_fixture.h"
#include "filters/filter_params.h"
#include "filters/floor_filter.h"
#include "filters/fractal_noise.h"
#include "filters/lighting_filter.h"
#include "filters/reference_paths.h"
#include "filters/stylize_filters.h"

namespace pg {
namespace reference_paths_test {

using testing::FilterFixture;

struct ReferenceScope {
  explicit ReferenceScope(bool on) : old(setFilterReferencePaths(on)) {}
  ~ReferenceScope() { setFilterReferencePaths(old); }
  bool old;
};
struct WorkersScope {
  explicit WorkersScope(int n) : old(setParallelWorkers(n)) {}
  ~WorkersScope() { setParallelWorkers(old); }
  int old;
};

enum class EFill { Noise, Flat, Transparent, Alternating };

// Noise; one colour; noise with a transparent block and transparent pixels
// of every colour; columns of two colours in turn (one of them half clear).
void fillLayer(FilterFixture& f, EFill fill, uint32_t seed) {
  std::mt19937 rng(seed);
  switch (fill) {
    case EFill::Noise:
      f.fillRandom(seed);
      break;
    case EFill::Flat:
      f.fill(0xFF3C8AD2u);
      break;
    case EFill::Transparent:
      f.setPixels([&rng, &f](int32_t x, int32_t y) {
        const uint32_t c = static_cast<uint32_t>(rng());
        const bool block = x >= f.width() / 3 && x < f.width() / 2 + 5 && y >= 4 && y < f.height() / 2;
        return block || c % 5 == 0 ? c & 0x00FFFFFFu : c;
      });
      break;
    case EFill::Alternating:
      f.setPixels([](int32_t x, int32_t) { return x % 2 == 0 ? 0xFFF0F0F0u : 0x80102030u; });
      break;
  }
}

// One layout of a run: the bounds (what the filter takes as its area) and
// the region it computes, with or without a selection and protected alpha.
struct SLayout {
  const char* name;
  TRect bounds, region;
  bool selection, protect;
};

constexpr int32_t kW = 75, kH = 58;
const SLayout kLayouts[] = {
    {"whole", {0, 0, kW, kH}, {0, 0, kW, kH}, false, false},
    {"part", {0, 0, kW, kH}, {13, 9, 52, 41}, false, false},
    {"edges in bounds, selected", {3, 2, kW - 1, kH - 4}, {3, 30, kW - 1, kH - 4}, true, true},
};

using KernelRun = std::function<bool(const SFlt4Context&)>;

// Runs the kernel with its fast rows and as the reference on equal layers,
// every fill, thread count and layout; each must change something somewhere.
void expectReferenceBytes(const std::string& name, const KernelRun& run) {
  bool changed = false;
  uint32_t seed = 1;
  for (const EFill fill : {EFill::Noise, EFill::Flat, EFill::Transparent, EFill::Alternating})
    for (const int workers : {1, 2, 5})
      for (const SLayout& layout : kLayouts) {
        const WorkersScope scope(workers);
        ++seed;
        const std::string what = name + ", fill " + std::to_string(int(fill)) + ", " + std::to_string(workers) +
                                 " threads, " + layout.name;
        FilterFixture fast(kW, kH), ref(kW, kH);
        for (FilterFixture* f : {&fast, &ref}) {
          fillLayer(*f, fill, seed);
          if (layout.selection) f->randomSelection(seed + 100);
          f->protectAlpha = layout.protect;
        }
        SFlt4Context cf = fast.context(layout.region), cr = ref.context(layout.region);
        cf.bounds = cr.bounds = layout.bounds;
        bool ranFast = false, ranRef = false;
        {
          const ReferenceScope reference(false);
          ranFast = run(cf);
        }
        {
          const ReferenceScope reference(true);
          ranRef = run(cr);
        }
        ASSERT_EQ(ranFast, ranRef) << what;
        changed = changed || !ref.unchanged();
        for (int32_t y = 0; y < kH; ++y)
          for (int32_t x = 0; x < kW; ++x)
            if (fast.pixel(x, y) != ref.pixel(x, y))
              FAIL() << what << " at " << x << "," << y << ": " << fast.pixel(x, y) << " for " << ref.pixel(x, y);
      }
  EXPECT_TRUE(changed) << name;
}

bool runHalftone(const SFlt4Context& c, const SFltColorHalftone& rec) {
  uint8_t b[kColorHalftoneRecordSize];
  writeColorHalftoneRecord(rec, b);
  return colorHalftoneKernel(&c, b, kColorHalftoneRecordSize);
}

// Diameters from the least to dots larger than the layer, angles of every
// sign and past a turn: the reach, and with it the rows and columns a dot
// inks, changes with each.
TEST(ReferencePaths, HalftoneDotsGiveTheReferenceBytes) {
  const SFltColorHalftone cases[] = {
      {8, 18, 72, 0},  {3, 18, 72, 0},     {5, -200, 400, 33}, {17, 45, 45, 45}, {40, 0, 90, -90}, {255, 10, 20, 30},
      {4, 7, 61, 133}, {11, -33, 2, 77},
  };
  for (const SFltColorHalftone& rec : cases)
    expectReferenceBytes("halftone " + std::to_string(rec.diameter) + " " + std::to_string(rec.angleR),
                         [rec](const SFlt4Context& c) { return runHalftone(c, rec); });
}

struct SLampCase {
  const char* name;
  SLight4 light;
  SFltLightingHeader header;
  int32_t offsetX = 0, offsetY = 0;
};

// Point lamps on a pixel line, between two, on neither, in one axis only,
// outside the area, beyond their range and bright enough to clamp; directed
// lamps (which take no table); a layer offset.
TEST(ReferencePaths, LightingTableGivesTheReferenceBytes) {
  const auto point = [](float x, float y, int32_t height, int32_t range, int32_t intensity) {
    SLight4 l = defaultLight();
    l.X = x;
    l.Y = y;
    l.Height = height;
    l.Range = range;
    l.Intensity = intensity;
    return l;
  };
  SLight4 spot = lightKindDefaults(lkSpot);
  SLight4 warm = lightKindDefaults(lkWarm);
  warm.X = 0.5f;
  const std::vector<SLampCase> cases = {
      {"point centred", defaultLight(), {}},
      {"point on pixel lines", point(0.4f, 0.5f, 20, 60, 300), {0xFF8090A0u, 30}},
      {"point between in x only", point(0.5f, 0.3721f, 10, 40, 500), {}},
      {"point between in y only", point(0.3721f, 0.5f, 10, 40, 500), {}},
      {"point on neither", point(0.3721f, 0.6137f, 35, 150, 250), {}},
      {"point outside", point(-0.6f, 1.5f, 0, 400, 900), {0xFFFFFFFFu, -40}},
      {"point out of range", point(0.5f, 0.5f, 100, 1, 300), {0xFF808080u, 100}},
      {"point clamping", point(0.5f, 0.5f, 0, 100, 30000), {}},
      {"point with an offset", point(0.5f, 0.5f, 5, 80, 300), {}, 7, -4},
      {"spot", spot, {}},
      {"warm", warm, {0xFF203040u, 80}},
  };
  for (const SLampCase& k : cases)
    expectReferenceBytes(k.name, [&k](const SFlt4Context& c) {
      const SLightingRecord rec(k.header, k.light);
      SFlt4Context shifted = c;
      shifted.offsetX = k.offsetX;
      shifted.offsetY = k.offsetY;
      return lightingKernel(&shifted, &rec.record, int32_t(SFltRecord::kWireSize));
    });
}

// Regions so tall that the light table goes in slabs of rows: the same bytes
// as one table.
TEST(ReferencePaths, LightingSlabsGiveTheReferenceBytes) {
  const int64_t old = setLightTableLimit(100);  // slabs of one or two rows at this width
  expectReferenceBytes("point in slabs", [](const SFlt4Context& c) {
    const SLightingRecord rec({}, defaultLight());
    return lightingKernel(&c, &rec.record, int32_t(SFltRecord::kWireSize));
  });
  setLightTableLimit(old);
}

bool runPlasma(const SFlt4Context& c, const SFltPlasma& r) {
  uint8_t b[kPlasmaRecordSize];
  writePlasmaRecord(r, b);
  return plasmaKernel(&c, b, kPlasmaRecordSize);
}

// Colour and monochrome, strengths from none to far past a byte, blend
// modes (the standard one by its own path) and opacities.
TEST(ReferencePaths, PlasmaGivesTheReferenceBytes) {
  const SFltPlasma cases[] = {
      {0u, 0, 256, 0, 255},   {77u, 0, 700, 0, 255}, {9u, 1, 300, 6, 180}, {123u, 0, 0, 0, 255},
      {5u, 0, 4000, 16, 90},  {42u, 0, 256, 21, 255}, {1u, 1, 256, 0, 255}, {31u, 0, 512, 0, 1},
  };
  for (const SFltPlasma& rec : cases)
    expectReferenceBytes("plasma seed " + std::to_string(rec.seed),
                         [rec](const SFlt4Context& c) { return runPlasma(c, rec); });
}

// The generator alone: planes of every shape (one pixel high or wide, where
// no pass has cells, square, and far wider than high or higher than wide,
// where the first pass's lattice holds points no pass writes), whole and in
// parts (some reaching the plane's last column, where the last pass's blocks
// of cells give way to single cells), give the planes of the reference fill.
TEST(ReferencePaths, PlasmaPlanesGiveTheReferenceBytes) {
  struct SPlaneCase {
    int32_t w, h;
    TRect part;
  };
  const SPlaneCase cases[] = {
      {1, 1, {0, 0, 1, 1}},       {1, 37, {0, 5, 1, 20}},    {40, 1, {3, 0, 30, 1}},     {2, 2, {0, 0, 2, 2}},
      {64, 64, {10, 10, 30, 20}}, {300, 9, {0, 0, 300, 9}}, {5, 130, {1, 60, 4, 129}},  {300, 200, {37, 41, 77, 66}},
      {300, 200, {290, 0, 300, 200}}, {130, 6, {0, 0, 130, 6}},   {64, 300, {50, 100, 64, 290}},
  };
  for (const SPlaneCase& k : cases)
    for (const bool limited : {false, true})
      for (const int workers : {1, 2, 5}) {
        const WorkersScope scope(workers);
        TPlasma3 fast, ref;
        const TRect* part = limited ? &k.part : nullptr;
        {
          const ReferenceScope reference(false);
          ASSERT_NE(fast.generate(k.w, k.h, 30.0f, 99u, part), nullptr);
        }
        {
          const ReferenceScope reference(true);
          ASSERT_NE(ref.generate(k.w, k.h, 30.0f, 99u, part), nullptr);
        }
        const TRect shown = limited ? k.part : TRect{0, 0, k.w, k.h};
        for (int32_t y = shown.Top; y < shown.Bottom; ++y)
          for (int32_t x = shown.Left; x < shown.Right; ++x)
            if (fast.plane.getPixel(x, y) != ref.plane.getPixel(x, y) ||
                fast.plane2.getPixel(x, y) != ref.plane2.getPixel(x, y) ||
                fast.plane3.getPixel(x, y) != ref.plane3.getPixel(x, y))
              FAIL() << k.w << " x " << k.h << (limited ? " part" : "") << " at " << x << "," << y;
        EXPECT_EQ(fast.random, ref.random);
      }
}

// Headings and pitches that turn the walk across the texture both ways,
// both fog kinds with and without fog to infinity, each plane alone, the
// clamping and the wrapping sampler, a texture of odd size stretched to
// another nominal size, and positions that move it.
TEST(ReferencePaths, FloorWalkGivesTheReferenceBytes) {
  TMTC odd(37, 23);
  std::mt19937 rng(5);
  for (int32_t y = 0; y < odd.Height; ++y)
    for (int32_t x = 0; x < odd.Width; ++x) *odd.pixelAt(x, y) = static_cast<uint32_t>(rng()) | (x % 7 == 0 ? 0u : 0x40000000u);
  struct SFloorCase {
    const char* name;
    std::function<void(SFltFloor&)> set;
    bool oddTexture = false;
  };
  const std::vector<SFloorCase> cases = {
      {"design values", [](SFltFloor&) {}},
      {"start values", [](SFltFloor& f) { f = floorStartValues(); }},
      {"turned", [](SFltFloor& f) { f.Heading = 0.7f; f.Pitch = -0.3f; }},
      {"turned back", [](SFltFloor& f) { f.Heading = -2.9f; f.Pitch = 0.45f; f.XPosition = 80; f.ZPosition = -30; }},
      {"ceiling alone, transparent fog", [](SFltFloor& f) { f.PlanesShown = 1; f.FogKind = 1; f.FogToInfinity = 0; }},
      {"floor alone, replace", [](SFltFloor& f) { f.PlanesShown = 2; f.KeepLayer = 0; f.FogDistance = 5; }},
      {"wrapping sampler", [](SFltFloor& f) { f.Sampler = 0; f.Heading = 1.2f; }},
      {"odd texture", [](SFltFloor& f) { f.Heading = 0.3f; f.CeilingTexWidth = 50; f.FloorTexHeight = 0; }, true},
  };
  for (const SFloorCase& k : cases)
    expectReferenceBytes(k.name, [&k, &odd](const SFlt4Context& c) {
      const std::unique_ptr<TMTC> texture = floorAreaTexture(*c.workImage, TRect{0, 0, kW, kH});
      SFltFloorW rec;
      initFltFloorW(rec);
      rec.Floor = floorDesignValues();
      rec.Floor.CeilingTexWidth = rec.Floor.FloorTexWidth = uint16_t(kW);
      rec.Floor.CeilingTexHeight = rec.Floor.FloorTexHeight = uint16_t(kH);
      k.set(rec.Floor);
      rec.Textures[0].Image = k.oddTexture ? &odd : texture.get();
      rec.Textures[1].Image = texture.get();
      return floorKernel(&c, &rec, kFloorRecordSize);
    });
}

}  // namespace reference_paths_test
}  // namespace pg
