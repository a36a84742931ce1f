/*
 * Tests the noise, diffuse and mosaic filters. Records are packed into little-endian wire bytes,
 * and the run helpers hand those bytes to each kernel, so every run also exercises parsing.
 * Expected pixels are rebuilt by reseeding the shared filter generator with setFilterRandomState
 * and drawing the same values in the same order. This pins down how many draws each pixel takes
 * and in which order. Further tests check alpha, replay from a seed, previews of a part against a
 * full run, refusals, and mosaic cells aligned to the layer grid.
 */
#include "filters/noise_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/random.h"
#include "filters/filter_fixture.h"
#include "filters/filter_random.h"
#include "filters/record_bytes.h"
#include "filters/samplers.h"
#include "record/packet_catalogue.h"
#include "wire_bytes.h"
#include "core/little_endian.h"

namespace pg {
namespace {

using testing::FilterFixture;

// Packs the record into its exact size and runs the kernel on those bytes; runDiffuse and
// runMosaic do the same.
bool runNoise(const SFlt4Context& c, const SFltNoise& rec) {
  uint8_t bytes[kNoiseRecordSize];
  writeNoiseRecord(rec, bytes);
  return noiseKernel(&c, bytes, kNoiseRecordSize);
}
bool runDiffuse(const SFlt4Context& c, const SFltDiffuse& rec) {
  uint8_t bytes[kDiffuseRecordSize];
  writeDiffuseRecord(rec, bytes);
  return diffuseKernel(&c, bytes, kDiffuseRecordSize);
}
bool runMosaic(const SFlt4Context& c, const SFltMosaic& rec) {
  uint8_t bytes[kMosaicRecordSize];
  writeMosaicRecord(rec, bytes);
  return mosaicKernel(&c, bytes, kMosaicRecordSize);
}

// The state after n steps of the generator from seed.
uint32_t stepped(uint32_t seed, uint64_t n) {
  // Tests compare the generator state after a run with this to count how many draws the run made.
  for (uint64_t i = 0; i < n; ++i) seed = lcgNext(seed);
  return seed;
}

TEST(NoiseFilters, RecordLayouts) {
  uint8_t b[16];
  // Noise record: amount and mono as 32-bit values, then the seed, then four zero bytes.
  writeNoiseRecord({300, 1, 0xA1B2C3D4u}, b);
  EXPECT_EQ(readRecI32(b), 300);
  EXPECT_EQ(readRecI32(b + 4), 1);
  EXPECT_EQ(readLE32(b + 8), 0xA1B2C3D4u);
  EXPECT_EQ(readLE32(b + 12), 0u);
  // Diffuse record: range, mode and seed, then radial and protect in bytes 12 and 14, each
  // followed by a zero byte.
  writeDiffuseRecord({17, 2, 99u, 1, 1}, b);
  EXPECT_EQ(readRecI32(b), 17);
  EXPECT_EQ(readRecI32(b + 4), 2);
  EXPECT_EQ(readLE32(b + 8), 99u);
  EXPECT_EQ(b[12], 1);
  EXPECT_EQ(b[13], 0);
  EXPECT_EQ(b[14], 1);
  EXPECT_EQ(b[15], 0);
  SFltDiffuse d;
  ASSERT_TRUE(readDiffuseRecord(b, 16, d));
  EXPECT_EQ(d.range, 17);
  EXPECT_EQ(d.radial, 1);
  EXPECT_EQ(d.protect, 1);
  // A length of 8 is too short for a diffuse record.
  EXPECT_FALSE(readDiffuseRecord(b, 8, d));
  SFltMosaic m;
  // Sixteen bytes are refused as a mosaic record, whose writer fills only eight.
  EXPECT_FALSE(readMosaicRecord(b, 16, m));
}

// Every byte of each record, written over a buffer of 0xEE so that a byte the
// writer skips shows, and the fields read back from those bytes.
TEST(NoiseFilters, RecordsHaveTheirBytesAndReadBackWhole) {
  using Bytes = std::vector<uint8_t>;
  uint8_t b[16];
  std::fill(std::begin(b), std::end(b), uint8_t{0xEE});
  // -2 shows as FE FF FF FF and 0x01020304 as 4 3 2 1, so every field is little-endian; the
  // padding is written as zero.
  writeNoiseRecord({-2, 0x01020304, 0xA1B2C3D4u}, b);
  EXPECT_EQ(Bytes(b, b + 16), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0xD4, 0xC3, 0xB2, 0xA1, 0, 0, 0, 0}));
  SFltNoise n;
  ASSERT_TRUE(readNoiseRecord(b, kNoiseRecordSize, n));
  EXPECT_EQ(n.amount, -2);
  EXPECT_EQ(n.mono, 0x01020304);
  EXPECT_EQ(n.seed, 0xA1B2C3D4u);

  std::fill(std::begin(b), std::end(b), uint8_t{0xEE});
  writeDiffuseRecord({0x0102, -1, 0x0A0B0C0Du, 7, 9}, b);
  // The diffuse writer zeroes bytes 13 and 15 even over 0xEE.
  EXPECT_EQ(Bytes(b, b + 16), (Bytes{2, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D, 0x0C, 0x0B, 0x0A, 7, 0, 9, 0}));
  b[13] = 0x55;  // the reserved bytes are not read
  b[15] = 0x66;
  SFltDiffuse d;
  ASSERT_TRUE(readDiffuseRecord(b, kDiffuseRecordSize, d));
  EXPECT_EQ(d.range, 0x0102);
  EXPECT_EQ(d.mode, -1);
  EXPECT_EQ(d.seed, 0x0A0B0C0Du);
  EXPECT_EQ(d.radial, 7);
  EXPECT_EQ(d.protect, 9);

  std::fill(std::begin(b), std::end(b), uint8_t{0xEE});
  writeMosaicRecord({0x01020304, -3}, b);
  // Only eight bytes are written, and the rest keep 0xEE.
  EXPECT_EQ(Bytes(b, b + 16), (Bytes{4, 3, 2, 1, 0xFD, 0xFF, 0xFF, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  SFltMosaic m;
  ASSERT_TRUE(readMosaicRecord(b, kMosaicRecordSize, m));
  EXPECT_EQ(m.size, 0x01020304);
  EXPECT_EQ(m.protect, -3);
}

TEST(NoiseFilters, NoiseMovesColourByTheDrawnValues) {
  FilterFixture f(1, 1);
  // Alpha 0x80 and each colour channel 100.
  f.fill(0x80646464u);
  // Amount 50 takes three draws per pixel in red, green, blue order, each filterRandom(100) - 50,
  // an offset of -50..49 that keeps 100 within 0..255 with no clamping.
  ASSERT_TRUE(runNoise(f.context(), {50, 0, 1234u}));
  setFilterRandomState(1234u);
  const int32_t r = static_cast<int32_t>(filterRandom(100)) - 50;
  const int32_t g = static_cast<int32_t>(filterRandom(100)) - 50;
  const int32_t b = static_cast<int32_t>(filterRandom(100)) - 50;
  EXPECT_EQ(f.pixel(0, 0), 0x80000000u | static_cast<uint32_t>((100 + r) << 16 | (100 + g) << 8 | (100 + b)));

  FilterFixture m(1, 1);
  m.fill(0x80FF0000u);
  // Mono amount 512 takes one draw, filterRandom(1024) - 512, added to every colour channel and
  // clamped; red starts at 255, green and blue at 0.
  ASSERT_TRUE(runNoise(m.context(), {512, 1, 7u}));
  setFilterRandomState(7u);
  const int32_t v = static_cast<int32_t>(filterRandom(1024)) - 512;
  const auto clamp = [](int32_t c) { return static_cast<uint32_t>(std::clamp(c, 0, 255)); };
  EXPECT_EQ(m.pixel(0, 0), 0x80000000u | clamp(255 + v) << 16 | clamp(v) << 8 | clamp(v));
}

TEST(NoiseFilters, NoiseOfAmountZeroStillAdvancesTheGenerator) {
  FilterFixture f(9, 7);
  f.fillRandom(3);
  ASSERT_TRUE(runNoise(f.context(), {0, 0, 55u}));
  EXPECT_TRUE(f.unchanged());
  // Amount 0 changes no pixel but still makes three draws per pixel, 3*9*7 = 189 steps; mono makes
  // one per pixel, 63.
  EXPECT_EQ(filterRandomState(), stepped(55u, 3 * 9 * 7));
  ASSERT_TRUE(runNoise(f.context(), {0, 1, 55u}));
  EXPECT_EQ(filterRandomState(), stepped(55u, 9 * 7));
  // A recorded amount past the range is clamped, not trusted.
  ASSERT_TRUE(runNoise(f.context(), {1 << 30, 0, 55u}));
}

TEST(NoiseFilters, NoiseKeepsAlphaAndReplays) {
  FilterFixture a(30, 20), b(30, 20);
  a.fillRandom(8);
  b.fillRandom(8);
  a.randomSelection(1);
  b.randomSelection(1);
  // The same seed and the same selection must give identical layers.
  ASSERT_TRUE(runNoise(a.context(), {200, 0, 31337u}));
  ASSERT_TRUE(runNoise(b.context(), {200, 0, 31337u}));
  EXPECT_TRUE(a.sameLayer(b));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(pixelAlpha(a.pixel(x, y)), pixelAlpha(a.original(x, y)));
  EXPECT_FALSE(a.unchanged());
}

// Each random filter: a preview of a part writes there what the whole run writes.
TEST(NoiseFilters, PreviewOfAPartMatchesTheFullRun) {
  struct Case {
    const char* name;
    bool (*run)(const SFlt4Context&);
  };
  const Case cases[] = {
      {"noise", [](const SFlt4Context& c) { return runNoise(c, {90, 0, 4242u}); }},
      {"noise mono", [](const SFlt4Context& c) { return runNoise(c, {90, 1, 4242u}); }},
      {"diffuse square", [](const SFlt4Context& c) { return runDiffuse(c, {5, 0, 4242u, 0, 0}); }},
      {"diffuse radial", [](const SFlt4Context& c) { return runDiffuse(c, {5, 1, 4242u, 1, 0}); }},
      {"mosaic", [](const SFlt4Context& c) { return runMosaic(c, {7, 0}); }},
  };
  for (const Case& k : cases) {
    FilterFixture full(45, 33), part(45, 33);
    full.fillRandom(12);
    part.fillRandom(12);
    // Both runs get the same bounds, and only their regions differ: the full run covers all of the
    // bounds, the part only the 15 by 11 rectangle at (10,9).
    const TRect bounds{3, 2, 41, 30};
    SFlt4Context cf = full.context(bounds), cp = part.context({10, 9, 25, 20});
    cf.bounds = cp.bounds = bounds;
    ASSERT_TRUE(k.run(cf)) << k.name;
    ASSERT_TRUE(k.run(cp)) << k.name;
    for (int32_t y = 0; y < 33; ++y)
      for (int32_t x = 0; x < 45; ++x) {
        const bool inside = x >= 10 && x < 25 && y >= 9 && y < 20;
        // Inside the part's region each pixel must equal the full run's, and outside it keeps the
        // original.
        ASSERT_EQ(part.pixel(x, y), inside ? full.pixel(x, y) : part.original(x, y)) << k.name << " " << x << "," << y;
      }
  }
}

TEST(NoiseFilters, DiffuseDarkerAndLighterNeverCrossThePixel) {
  for (const uint8_t radial : {uint8_t{0}, uint8_t{1}}) {
    FilterFixture dark(25, 25), light(25, 25);
    dark.fillRandom(5);
    light.fillRandom(5);
    // Mode 1 darkens and mode 2 lightens, and every byte, alpha included, may only fall or only
    // rise.
    ASSERT_TRUE(runDiffuse(dark.context(), {4, 1, 9u, radial, 0}));
    ASSERT_TRUE(runDiffuse(light.context(), {4, 2, 9u, radial, 0}));
    EXPECT_FALSE(dark.unchanged());
    for (int32_t y = 0; y < 25; ++y)
      for (int32_t x = 0; x < 25; ++x)
        for (int i = 0; i < 4; ++i) {
          ASSERT_LE(pixelByte(dark.pixel(x, y), i), pixelByte(dark.original(x, y), i));
          ASSERT_GE(pixelByte(light.pixel(x, y), i), pixelByte(light.original(x, y), i));
        }
  }
}

TEST(NoiseFilters, DiffuseSquareTakesAPixelFromTheWindow) {
  FilterFixture f(12, 9);
  // Green holds x and blue holds y, so each result pixel names the source it was taken from.
  f.setPixels([](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(x << 8 | y); });
  ASSERT_TRUE(runDiffuse(f.context(), {2, 0, 77u, 0, 0}));
  setFilterRandomState(77u);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      // Two draws per pixel in row-major order, x then y, each filterRandom(5) - 2 for range 2, a
      // 5 by 5 window; a source past the layer clamps to its edge, so (0,0) with offset (-2,1)
      // reads (0,1).
      const int32_t ox = static_cast<int32_t>(filterRandom(5)) - 2, oy = static_cast<int32_t>(filterRandom(5)) - 2;
      const int32_t sx = std::clamp(x + ox, 0, 11), sy = std::clamp(y + oy, 0, 8);
      ASSERT_EQ(f.pixel(x, y), 0xFF000000u | static_cast<uint32_t>(sx << 8 | sy)) << x << "," << y;
    }
}

TEST(NoiseFilters, DiffuseRefusals) {
  FilterFixture f(6, 6);
  f.fillRandom(1);
  EXPECT_FALSE(runDiffuse(f.context(), {3, 3, 1u, 0, 0}));   // mode outside 0..2
  EXPECT_FALSE(runDiffuse(f.context(), {3, -1, 1u, 0, 0}));
  EXPECT_FALSE(runDiffuse(f.context(), {3, 0, 1u, 0, 1}));   // made under protected alpha
  f.protectAlpha = true;
  // The reverse is refused too: protected alpha with a record not made under it.
  EXPECT_FALSE(runDiffuse(f.context(), {3, 0, 1u, 0, 0}));
  // Refused runs leave the layer untouched.
  EXPECT_TRUE(f.unchanged());
  EXPECT_TRUE(runDiffuse(f.context(), {0, 0, 1u, 1, 1}));  // a range of 0 is taken as 1
  // A very large range is accepted as well.
  EXPECT_TRUE(runDiffuse(f.context(), {1 << 30, 0, 1u, 1, 1}));
  // With protected alpha on both sides, every alpha byte is kept.
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(pixelAlpha(f.pixel(x, y)), pixelAlpha(f.original(x, y)));
}

TEST(NoiseFilters, ConstantImagesStayConstantUnderDiffuse) {
  for (const uint8_t radial : {uint8_t{0}, uint8_t{1}}) {
    FilterFixture f(10, 10);
    f.fill(0xFF204060u);
    // Each window holds only the one colour, whatever the draws.
    ASSERT_TRUE(runDiffuse(f.context(), {6, 0, 3u, radial, 0}));
    EXPECT_TRUE(f.unchanged()) << int{radial};
  }
}

TEST(NoiseFilters, MosaicCellsFollowTheLayerGrid) {
  FilterFixture f(7, 5);
  // Blue is 10x + y.
  f.setPixels([](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(10 * x + y); });
  // Work rectangle from (1, 1): the cells stay on multiples of 3 of the
  // layer, so the first cell spans columns 0..2 and rows 0..2, and the
  // right and bottom cells are cut at the work rectangle (column 6, row 4).
  SFlt4Context c = f.context({1, 1, 6, 4});
  c.bounds = {1, 1, 6, 4};
  ASSERT_TRUE(runMosaic(c, {3, 0}));
  // Averages are taken from the work plane rather than the filtered layer.
  const TMTC& src = f.work;
  // The top and left cells reach past the work rectangle to the grid line at 0, and the bottom
  // cells hold only row 3.
  const uint32_t a = averageColour(src, {0, 0, 3, 3}), b = averageColour(src, {3, 0, 6, 3});
  const uint32_t d = averageColour(src, {0, 3, 3, 4}), e = averageColour(src, {3, 3, 6, 4});
  EXPECT_EQ(a, 0xFF00000Bu);  // blue (0+10+20)/3 + 1 = 11
  EXPECT_EQ(b, 0xFF000029u);  // (30+40+50)/3 + 1 = 41
  EXPECT_EQ(d, 0xFF00000Du);  // the cut bottom row only: 10 + 3
  EXPECT_EQ(e, 0xFF00002Bu);  // 40 + 3
  struct Case {
    int32_t x, y;
    uint32_t expected;
  };
  const Case cases[] = {{1, 1, a}, {2, 2, a}, {3, 1, b}, {5, 2, b}, {1, 3, d}, {5, 3, e},
                        {0, 0, f.original(0, 0)}, {6, 1, f.original(6, 1)}, {2, 4, f.original(2, 4)}};
  for (const Case& k : cases) EXPECT_EQ(f.pixel(k.x, k.y), k.expected) << k.x << "," << k.y;
}

TEST(NoiseFilters, MosaicRefusesCellsBelowTwoAndWeighsTheSelection) {
  FilterFixture f(8, 8);
  f.fillRandom(6);
  // Cell sizes 1, 0 and -4 are all refused and leave the layer as it was.
  for (const int32_t n : {1, 0, -4}) EXPECT_FALSE(runMosaic(f.context(), {n, 0})) << n;
  EXPECT_TRUE(f.unchanged());
  // Selection is 0 left of column 4 and 255 from column 4 on.
  f.setSelection([](int32_t x, int32_t) { return static_cast<uint8_t>(x < 4 ? 0 : 255); });
  f.protectAlpha = true;
  // Unlike diffuse, a protect field of 0 is accepted under protected alpha.
  ASSERT_TRUE(runMosaic(f.context(), {4, 0}));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      if (x < 4) {
        // Unselected pixels stay exactly as they were.
        ASSERT_EQ(f.pixel(x, y), f.original(x, y));
      }
      ASSERT_EQ(pixelAlpha(f.pixel(x, y)), pixelAlpha(f.original(x, y)));  // alpha protected
    }
  // The selected half must have changed.
  EXPECT_FALSE(f.unchanged());
}

}  // namespace
}  // namespace pg
