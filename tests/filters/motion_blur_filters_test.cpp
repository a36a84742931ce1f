/*
 * Checks the motion and zoom blur filters against a slow reference that runs the literal two-tap
 * passes. Each pass samples every pixel of a grown area at two points mirrored about it,
 * alternating between the work plane and a temporary plane. Only after the last pass is the result
 * blended into the layer through the selection mask. The run helpers pack a record into its wire
 * bytes and call the kernel, so record parsing is exercised with every run. Other tests cover
 * record layouts, pass counts, constant images, direction, protected alpha and refusals, and after
 * each run the work plane must again hold the unfiltered pixels.
 */
#include "filters/motion_blur_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/fixed_point.h"
#include "filters/filter_fixture.h"
#include "filters/record_bytes.h"
#include "filters/sampler_row_level_scope.h"
#include "filters/samplers.h"
#include "wire_bytes.h"

namespace pg {
namespace {

using testing::FilterFixture;
using testing::SamplerRowLevelScope;

// Serializes the record into exactly kMotionBlurRecordSize bytes so the kernel parses the same
// bytes a recording would hold; runZoom does the same for zoom records.
bool runMotion(const SFlt4Context& c, const SFltMotionBlur& rec) {
  uint8_t b[kMotionBlurRecordSize];
  writeMotionBlurRecord(rec, b);
  return motionBlurKernel(&c, b, kMotionBlurRecordSize);
}
bool runZoom(const SFlt4Context& c, const SFltZoomBlur& rec) {
  uint8_t b[kZoomBlurRecordSize];
  writeZoomBlurRecord(rec, b);
  return zoomBlurKernel(&c, b, kZoomBlurRecordSize);
}

// True only when every work-plane pixel equals the fixture's original, meaning the filter put back
// whatever it used the work plane for.
bool workRestored(const FilterFixture& f) {
  for (int32_t y = 0; y < f.height(); ++y)
    for (int32_t x = 0; x < f.width(); ++x)
      if (f.work.getPixel(x, y) != f.original(x, y)) return false;
  return true;
}

// The literal passes: a temporary plane as large as the layer holding the
// unfiltered pixels, passes alternating between it and the work plane.
void referencePasses(FilterFixture& f, const SFlt4Context& c, const std::vector<TRect>& areas,
                     const std::vector<std::function<void(int32_t, int32_t, int32_t*)>>& points, bool sat) {
  const int32_t w = f.width(), h = f.height();
  // The temporary plane starts as a copy of the work plane so that, under protected alpha, each
  // write keeps the alpha already in the destination, which is the original alpha in both planes.
  TMTC temp(w, h);
  ASSERT_TRUE(temp.copyPixelsFrom(f.work));
  TMTC* from = &f.work;
  TMTC* to = &temp;
  // Pass i reads from one plane and writes the other, then the roles swap; after the last pass,
  // from points at the plane holding the final result.
  for (size_t i = 0; i < areas.size(); ++i) {
    for (int32_t y = areas[i].Top; y < areas[i].Bottom; ++y)
      for (int32_t x = areas[i].Left; x < areas[i].Right; ++x) {
        int32_t p[4];
        points[i](x, y, p);
        // Each output is the pair sample of the points (p[0], p[1]) and (p[2], p[3]); sat picks
        // the saturating sampler.
        const uint32_t s = sat ? bilinearPairClampEdgeSat(*from, p[0], p[1], p[2], p[3])
                               : bilinearPairClampEdge(*from, p[0], p[1], p[2], p[3]);
        uint32_t* out = to->pixelAt(x, y);
        *out = f.protectAlpha ? (*out & 0xFF000000u) | (s & 0x00FFFFFFu) : s;
      }
    std::swap(from, to);
  }
  // Only the region is written to the layer, each pixel blended by its mask weight; weight 0
  // leaves the layer pixel untouched.
  for (int32_t y = c.region.Top; y < c.region.Bottom; ++y)
    for (int32_t x = c.region.Left; x < c.region.Right; ++x) {
      const uint32_t wt = c.maskValue(c, x, y);
      if (wt != 0) writeWeighted(f.layer->pixelPtr(x, y), from->getPixel(x, y), wt, f.protectAlpha);
    }
  // Puts the original pixels back into the work plane, as the filter itself is expected to do.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) *f.work.pixelAt(x, y) = f.original(x, y);
}

// Widens r by gx columns and gy rows on each side, cut to the layer: {5,5,8,8} grown by 3 in a 10
// by 10 layer gives {2,2,10,10}.
TRect grow(const TRect& r, int32_t gx, int32_t gy, int32_t w, int32_t h) {
  return {std::max(0, r.Left - gx), std::max(0, r.Top - gy), std::min(w, r.Right + gx), std::min(h, r.Bottom + gy)};
}
// Clamps a 16.16 coordinate to the layer, whose last valid value lies just under size pixels: size
// 10 gives 0..655359.
int32_t clampFix(int64_t v, int32_t size) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, int64_t{size} * 65536 - 1));
}

void referenceMotion(FilterFixture& f, const SFlt4Context& c, const SFltMotionBlur& rec) {
  // Degrees to radians with the sign flipped, so dy = sin(theta) runs opposite to the angle's
  // sign.
  const double theta = -rec.angle * std::numbers::pi / 180.0;
  const int32_t w = f.width(), h = f.height();
  std::vector<TRect> areas;
  std::vector<std::function<void(int32_t, int32_t, int32_t*)>> points;
  // The half-offset starts at half the distance and halves while at least 0.5: distance 100 gives
  // 50, 25, 12.5, 6.25, 3.125, 1.5625 and 0.78125, seven passes; distance 1 gives one pass at 0.5.
  for (double hh = rec.distance / 2.0; hh >= 0.5; hh /= 2) {
    // Pass offset in 16.16: angle 0 with hh 2 gives dx 131072 and dy 0.
    const int32_t dx = roundToInt32(std::cos(theta) * hh * 65536.0), dy = roundToInt32(std::sin(theta) * hh * 65536.0);
    // Each pass covers the region widened by its own offset rounded up to whole pixels, cut to the
    // layer.
    areas.push_back(grow(c.region, static_cast<int32_t>(std::ceil(std::abs(dx) / 65536.0)),
                         static_cast<int32_t>(std::ceil(std::abs(dy) / 65536.0)), w, h));
    // Captures dx, dy, w and h by value, since the lambda is called after this loop iteration
    // ends.
    points.push_back([=](int32_t x, int32_t y, int32_t* p) {
      p[0] = clampFix(int64_t{x} * 65536 + dx, w);
      p[1] = clampFix(int64_t{y} * 65536 + dy, h);
      p[2] = clampFix(int64_t{x} * 65536 - dx, w);
      p[3] = clampFix(int64_t{y} * 65536 - dy, h);
    });
  }
  // Only mode 2 uses the saturating pair sampler.
  referencePasses(f, c, areas, points, rec.mode == 2);
}

void referenceZoom(FilterFixture& f, const SFlt4Context& c, const SFltZoomBlur& rec) {
  const TRect& b = c.bounds;
  // Centre in 16.16 is the recorded offset plus the middle of the bounds in pixel-centre terms:
  // bounds 0..10 give (0+10-1)*32768, which is 4.5 pixels.
  const double cx = rec.centreX * 65536.0 + (b.Left + b.Right - 1) * 32768.0;
  const double cy = rec.centreY * 65536.0 + (b.Top + b.Bottom - 1) * 32768.0;
  // A point one diagonal of the bounds from the centre is moved by hh in a pass, and nearer points
  // proportionally less.
  const double diag = std::hypot(static_cast<double>(b.Right - b.Left), static_cast<double>(b.Bottom - b.Top));
  const int32_t w = f.width(), h = f.height();
  std::vector<TRect> areas;
  std::vector<std::function<void(int32_t, int32_t, int32_t*)>> points;
  for (double hh = rec.amount / 2.0; hh >= 0.5; hh /= 2) {
    // A 16.16 scale factor: a point's offset is its distance from the centre times k/65536, so hh
    // 8 with a diagonal of 50 gives k = round(524288/50) = 10486.
    const int64_t k = roundToInt32(hh * 65536.0 / diag);
    // Both axes of the area grow by hh rounded up.
    const int32_t m = static_cast<int32_t>(std::ceil(hh));
    areas.push_back(grow(c.region, m, m, w, h));
    points.push_back([=](int32_t x, int32_t y, int32_t* p) {
      const double px = x * 65536.0, py = y * 65536.0;
      // floor rather than truncation, so negative offsets round toward minus infinity.
      const int64_t dx = static_cast<int64_t>(std::floor((px - cx) * static_cast<double>(k) / 65536.0));
      const int64_t dy = static_cast<int64_t>(std::floor((py - cy) * static_cast<double>(k) / 65536.0));
      p[0] = clampFix(int64_t{x} * 65536 + dx, w);
      p[1] = clampFix(int64_t{y} * 65536 + dy, h);
      p[2] = clampFix(int64_t{x} * 65536 - dx, w);
      p[3] = clampFix(int64_t{y} * 65536 - dy, h);
    });
  }
  // Zoom saturates on mode 1, unlike motion.
  referencePasses(f, c, areas, points, rec.mode == 1);
}

TEST(MotionBlur, RecordsAndPassCounts) {
  uint8_t b[8];
  // Motion record: distance in byte 0, mode in byte 1, angle as a 16-bit value from byte 2.
  writeMotionBlurRecord({100, 2, -180, 0.0f}, b);
  EXPECT_EQ(b[0], 100);
  EXPECT_EQ(b[1], 2);
  EXPECT_EQ(readRecI16(b + 2), -180);
  // Zoom record: centre x and y as 16-bit values, then amount, mode and the last field in bytes 4
  // to 6, with byte 7 written as 0.
  writeZoomBlurRecord({-5, 7, 30, 1, 1}, b);
  EXPECT_EQ(readRecI16(b), -5);
  EXPECT_EQ(readRecI16(b + 2), 7);
  EXPECT_EQ(b[4], 30);
  EXPECT_EQ(b[5], 1);
  EXPECT_EQ(b[6], 1);
  EXPECT_EQ(b[7], 0);
  SFltZoomBlur z;
  // A length of 16 is refused even though the bytes are all there.
  EXPECT_FALSE(readZoomBlurRecord(b, 16, z));

  EXPECT_EQ(twoTapPassCount(0.5), 1);  // distance 1: one pass with offset 0.5
  EXPECT_EQ(twoTapPassCount(50), 7);   // distance 100: 50 down to 0.78
  EXPECT_EQ(twoTapPassCount(0.49), 0);
}

TEST(MotionBlur, ConstantImagesStayConstantAndTheWorkPlaneIsRestored) {
  struct Case {
    const char* name;
    bool (*run)(const SFlt4Context&);
  };
  // Mode 2 and mode 1 with an integer angle, mode 0 with the float angle field, and one zoom.
  const Case cases[] = {
      {"motion clamped", [](const SFlt4Context& c) { return runMotion(c, {40, 2, 33, 0.0f}); }},
      {"motion unclamped", [](const SFlt4Context& c) { return runMotion(c, {40, 1, -120, 0.0f}); }},
      {"motion older", [](const SFlt4Context& c) { return runMotion(c, {40, 0, 0, 0.7f}); }},
      {"zoom", [](const SFlt4Context& c) { return runZoom(c, {3, -4, 60, 0, 1}); }},
  };
  for (const Case& k : cases) {
    FilterFixture f(37, 23);
    // An opaque constant colour: any blend of samples drawn from it gives it back.
    f.fill(0xFF4080C0u);
    ASSERT_TRUE(k.run(f.context())) << k.name;
    EXPECT_TRUE(f.unchanged()) << k.name;  // edges sample clamped points: no darkening
    EXPECT_TRUE(workRestored(f)) << k.name;
  }
}

TEST(MotionBlur, TheAngleSetsTheDirection) {
  // Columns of one colour each: a vertical blur leaves them; a horizontal one does not.
  FilterFixture v(20, 12), hz(20, 12);
  // Blue equals 12x, so each column has its own colour while every row is the same.
  v.setPixels([](int32_t x, int32_t) { return 0xFF000000u | static_cast<uint32_t>(x * 12); });
  hz.setPixels([](int32_t x, int32_t) { return 0xFF000000u | static_cast<uint32_t>(x * 12); });
  ASSERT_TRUE(runMotion(v.context(), {30, 2, 90, 0.0f}));
  ASSERT_TRUE(runMotion(hz.context(), {30, 2, 0, 0.0f}));
  EXPECT_TRUE(v.unchanged());
  EXPECT_FALSE(hz.unchanged());
  EXPECT_TRUE(workRestored(hz));
}

TEST(MotionBlur, ProtectedAlphaStays) {
  // Every mode, with the float angle set too, must keep each pixel's alpha while still changing
  // colour.
  for (const uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
    FilterFixture f(16, 16);
    f.fillRandom(mode + 10u);
    f.protectAlpha = true;
    ASSERT_TRUE(runMotion(f.context(), {12, mode, 45, 45.0f}));
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(pixelAlpha(f.pixel(x, y)), pixelAlpha(f.original(x, y)));
    EXPECT_FALSE(f.unchanged());
  }
  FilterFixture z(16, 16);
  z.fillRandom(4);
  z.protectAlpha = true;
  ASSERT_TRUE(runZoom(z.context(), {0, 0, 40, 1, 1}));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(pixelAlpha(z.pixel(x, y)), pixelAlpha(z.original(x, y)));
}

TEST(MotionBlur, MatchesTheLiteralPasses) {
  // A fixed seed makes each failing round replay the same way.
  std::mt19937 rng(2024);
  for (int round = 0; round < 40; ++round) {
    // The zoom passes' gathered sampler rows (levels 2 and 3) and the points one by one.
    const SamplerRowLevelScope level(round / 2 % 4);
    // Layer sizes range over 4..53 by 4..43.
    const int32_t w = 4 + static_cast<int32_t>(rng() % 50), h = 4 + static_cast<int32_t>(rng() % 40);
    FilterFixture fast(w, h), ref(w, h);
    fast.fillRandom(round);
    ref.fillRandom(round);
    if (round % 3 == 0) {
      fast.randomSelection(round);
      ref.randomSelection(round);
    }
    fast.protectAlpha = ref.protectAlpha = (round % 5 == 4);
    // The region's top-left lies in the first half of the layer; its right and bottom edges are
    // pulled in by 0 to 2 pixels.
    const int32_t l = static_cast<int32_t>(rng() % static_cast<uint32_t>(w / 2));
    const int32_t t = static_cast<int32_t>(rng() % static_cast<uint32_t>(h / 2));
    const TRect region{l, t, w - static_cast<int32_t>(rng() % 3), h - static_cast<int32_t>(rng() % 3)};
    if (round % 2 == 0) {
      // Distance 1..100, mode 1 or 2, angle -180..180; the float angle field stays 0.
      const SFltMotionBlur rec{static_cast<uint8_t>(1 + rng() % 100), static_cast<uint8_t>(1 + rng() % 2),
                               static_cast<int16_t>(static_cast<int32_t>(rng() % 361) - 180), 0.0f};
      // Calls the filter directly with the record, without the byte packing.
      ASSERT_TRUE(motionBlur(fast.context(region), rec));
      referenceMotion(ref, ref.context(region), rec);
    } else {
      // Centres inside the layer and far outside it.
      const int32_t spread = round % 4 == 1 ? 20 : 3000;
      // Zoom centre offsets lie in -spread..spread-1, mode is 0 and the last field is 0..2.
      const SFltZoomBlur rec{static_cast<int16_t>(static_cast<int32_t>(rng() % (2 * spread)) - spread),
                             static_cast<int16_t>(static_cast<int32_t>(rng() % (2 * spread)) - spread),
                             static_cast<uint8_t>(1 + rng() % 100), 0, static_cast<uint8_t>(rng() % 3)};
      ASSERT_TRUE(zoomBlur(fast.context(region), rec));
      referenceZoom(ref, ref.context(region), rec);
    }
    // The layers must match exactly in every channel of every pixel.
    ASSERT_TRUE(fast.sameLayer(ref)) << "round " << round;
    ASSERT_TRUE(workRestored(fast)) << "round " << round;
  }
}

TEST(MotionBlur, NothingToDoAndRefusals) {
  FilterFixture f(10, 10);
  f.fillRandom(3);
  // Distance 0 gives a half-offset below 0.5, so no pass runs and the call still succeeds.
  EXPECT_TRUE(runMotion(f.context(), {0, 2, 10, 0.0f}));  // no pass
  EXPECT_TRUE(runZoom(f.context(), {0, 0, 0, 0, 1}));
  EXPECT_TRUE(runMotion(f.context(), {9, 0, 0, std::nanf("")}));  // an older angle that is not a number
  uint8_t b[8] = {};
  // A null context is refused, and so are lengths that do not match the record.
  EXPECT_FALSE(motionBlurKernel(nullptr, b, 8));
  const SFlt4Context c = f.context();
  EXPECT_FALSE(motionBlurKernel(&c, b, 7));
  EXPECT_FALSE(zoomBlurKernel(&c, b, 9));
  // Refused calls must leave the work plane as it was.
  EXPECT_TRUE(workRestored(f));
}

}  // namespace
}  // namespace pg
