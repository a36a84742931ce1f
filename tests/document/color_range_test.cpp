// Colour range selection: the weight curve, the coverage of picked colours
// and the document operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/block_image.h"
#include "core/colour.h"
#include "core/plane_ops.h"
#include "doc_ops_fixture.h"
#include "document/color_range.h"
#include "document/color_range_selection.h"

namespace pg::test {
namespace {

TEST(ColorRange, WeightCurve) {
  const uint32_t r2 = 50 * 50 * 2;
  EXPECT_EQ(colorRangeWeight(0, r2), 255u);
  EXPECT_EQ(colorRangeWeight(r2, r2), 255u);
  EXPECT_EQ(colorRangeWeight(r2 + r2 / 4, r2), 128u);  // 1.25 x r2
  EXPECT_EQ(colorRangeWeight(r2 + r2 / 2, r2), 0u);
  // Range 0: only exact matches.
  EXPECT_EQ(colorRangeWeight(0, 0), 255u);
  EXPECT_EQ(colorRangeWeight(1, 0), 0u);
}

// The weight as the curve states it, in floating point: t = 1.5 - d / r2,
// nothing at or below 0, full from 0.5, else trunc(t x 512).
uint32_t floatingWeight(uint32_t d, uint32_t r2) {
  if (r2 < 1) return d <= r2 ? 255 : 0;
  const double t = 1.5 - static_cast<double>(d) / static_cast<double>(r2);
  if (t <= 0.0) return 0;
  if (t >= 0.5) return 255;
  return static_cast<uint32_t>(t * 512.0);
}

// For every range a picked colour can have and every distance around its
// falling edge (from just inside the full part to past its end), the
// weight is the floating form's.
TEST(ColorRange, TheWeightIsTheCurvesFloatingFormEverywhere) {
  for (uint32_t range = 0; range <= 255; ++range) {
    const uint32_t r2 = range * range * 2;
    for (uint32_t d = r2 > 2 ? r2 - 2 : 0; d <= r2 + r2 / 2 + 2; ++d)
      ASSERT_EQ(colorRangeWeight(d, r2), floatingWeight(d, r2)) << "range " << range << " d " << d;
    // The largest distance three colour bytes can have.
    ASSERT_EQ(colorRangeWeight(3 * 255 * 255, r2), floatingWeight(3 * 255 * 255, r2)) << "range " << range;
  }
}

uint8_t coverageOf(uint32_t pixel, const std::vector<SColorRangeEntry>& entries) {
  CBlockVMTC src(1, 1);
  EXPECT_TRUE(src.setPixel(0, 0, pixel));
  TChannel ch(1, 1);
  fill(ch, 0);
  CColorMask cm;
  SColorRangeSettings s;
  EXPECT_TRUE(cm.init(s, src, {0, 0}, nullptr, ch));
  cm.compute(entries.data(), static_cast<uint32_t>(entries.size()));
  return ch.getPixel(0, 0);
}

// The coverage as the steps state it, pixel by pixel with the floating
// weight: the reference the computation must give exactly.
void plainCoverage(const CBlockVMTC& source, const CBlockVCH* mask, TPoint offset,
                   const std::vector<SColorRangeEntry>& entries, TChannel& channel) {
  for (int32_t y = 0; y < source.height(); ++y)
    for (int32_t x = 0; x < source.width(); ++x) {
      if (mask != nullptr && mask->getPixelOr0(x + offset.X, y + offset.Y) == 0) continue;
      const uint32_t p = source.getPixel(x, y);
      const uint32_t alpha = p >> 24;
      if (alpha < 2) continue;
      int32_t v = channel.getPixel(x, y);
      for (const SColorRangeEntry& e : entries) {
        int32_t w = int32_t(floatingWeight(colorDistanceSq(e.color, p), uint32_t(e.range) * e.range * 2));
        if (w > 0 && w < 255 && alpha <= 254) w = std::min(255, w + w * int32_t(255 - alpha) / 255);
        v = e.add != 0 ? std::min(v + w, 255) : std::max(v - w, 0);
      }
      *channel.pixelAt(x, y) = uint8_t(v);
    }
}

// Seeded pictures of colours clustered around a few (so that every part of
// the curve is met), with every kind of alpha, over a channel that already
// holds values, with and without a selection that limits the work: the
// coverage is the reference's, pixel for pixel.
TEST(ColorRange, TheCoverageIsThePlainStepsOnSeededPictures) {
  std::mt19937 rng(20261215);
  const uint32_t centres[] = {0x00804020u, 0x0010E0F0u, 0x00FFFFFFu, 0x00000000u};
  const uint32_t alphas[] = {0, 1, 2, 100, 200, 254, 255, 255};
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "limited" : "whole");
    CBlockVMTC source(150, 110);
    for (int32_t y = 0; y < 110; ++y)
      for (int32_t x = 0; x < 150; ++x) {
        uint32_t c = centres[rng() % 4];
        uint32_t p = alphas[rng() % 8] << 24;
        for (int shift = 0; shift < 24; shift += 8) {
          const int32_t byte = std::clamp(int32_t((c >> shift) & 0xFF) + int32_t(rng() % 121) - 60, 0, 255);
          p |= uint32_t(byte) << shift;
        }
        ASSERT_TRUE(source.setPixel(x, y, p));
      }
    std::vector<SColorRangeEntry> entries;
    for (int i = 0; i < 24; ++i) {
      SColorRangeEntry e;
      e.color = (centres[rng() % 4] ^ (rng() & 0x1F1F1Fu)) & 0xFFFFFFu;
      e.add = rng() % 3 == 0 ? 0 : 1;
      e.range = uint8_t(i == 0 ? 0 : i == 1 ? 255 : rng() % 90);
      entries.push_back(e);
    }
    CBlockVCH mask(120, 90);
    for (int32_t y = 0; y < 90; ++y)
      for (int32_t x = 0; x < 120; ++x) ASSERT_TRUE(mask.setPixel(x, y, uint8_t(rng() % 3 == 0 ? 0 : rng() % 256)));
    const TPoint offset{-20, 7};
    TChannel computed(150, 110), expected(150, 110);
    for (int32_t y = 0; y < 110; ++y)
      for (int32_t x = 0; x < 150; ++x) *computed.pixelAt(x, y) = *expected.pixelAt(x, y) = uint8_t(rng() % 256);
    CColorMask cm;
    SColorRangeSettings settings;
    settings.count = uint32_t(entries.size());
    ASSERT_TRUE(cm.init(settings, source, offset, limited ? &mask : nullptr, computed));
    cm.compute(entries.data(), settings.count);
    plainCoverage(source, limited ? &mask : nullptr, offset, entries, expected);
    for (int32_t y = 0; y < 110; ++y)
      for (int32_t x = 0; x < 150; ++x) ASSERT_EQ(computed.getPixel(x, y), expected.getPixel(x, y)) << x << "," << y;
  }
}

TEST(ColorRange, CoverageOfPickedColours) {
  const SColorRangeEntry red{0x00FF0000, 1, 10, {0, 0}};
  EXPECT_EQ(coverageOf(0xFFFF0000, {red}), 255);
  // r2 = 200: a distance of 250 (1.25 x r2) is half covered.
  const uint32_t near = 0xFFFF0000 | 0x0000000F;  // blue 15: d = 225
  const uint8_t opaque = coverageOf(near, {red});
  const uint8_t translucent = coverageOf((near & 0xFFFFFF) | 0x80000000, {red});
  EXPECT_GT(opaque, 0);
  EXPECT_LT(opaque, 255);
  EXPECT_GT(translucent, opaque);
  // Removing the same colour again takes the coverage away; transparent
  // pixels are never covered.
  SColorRangeEntry off = red;
  off.add = 0;
  EXPECT_EQ(coverageOf(0xFFFF0000, {red, off}), 0);
  EXPECT_EQ(coverageOf(0x01FF0000, {red}), 0);
  // Range 0 selects only the exact colour.
  const SColorRangeEntry exact{0x00FF0000, 1, 0, {0, 0}};
  EXPECT_EQ(coverageOf(0xFFFF0001, {exact}), 0);
  EXPECT_EQ(coverageOf(0xFFFF0000, {exact}), 255);
}

TEST(ColorRange, TheDocumentOperation) {
  OpsFixture f;
  f.addLayer(0, 1);
  f.layer(0)->image->fill(0xFF0000FF);
  for (int32_t y = 5; y < 15; ++y)
    for (int32_t x = 5; x < 25; ++x) EXPECT_TRUE(f.layer(0)->image->setPixel(x, y, 0xFFFF0000));
  f.doc->undoSetSelectionFlags(true, true);  // undo of a mask's content keeps the flags
  const SColorRangeEntry red{0x00FF0000, 1, 10, {0, 0}};
  SColorRangeSettings s;
  s.count = 1;
  for (uint32_t source : {0u, 1u}) {
    s.source = source;
    f.roundTrip([&] { return CColorRangeSelection(*f.doc).applyColorRangeSelection(*f.flow, 0, true, &red, s, -1); },
                (13 << 8) | 32, "colour range");
    const CMaskData* m = f.doc->masks()->currentMask();
    EXPECT_EQ(m->valueAtPaper(6, 6), 255);
    EXPECT_EQ(m->valueAtPaper(30, 30), 0);
  }
  // No pixel selected: success, nothing written, nothing changed.
  const SColorRangeEntry green{0x0000FF00, 1, 5, {0, 0}};
  const std::string before = snapshot(*f.doc);
  const uint32_t from = f.position();
  ASSERT_TRUE(CColorRangeSelection(*f.doc).applyColorRangeSelection(*f.flow, 0, true, &green, s, -1));
  EXPECT_EQ(snapshot(*f.doc), before);
  EXPECT_TRUE(f.packetsSince(from).empty());
  // A count beyond the table is refused.
  s.count = 300;
  EXPECT_FALSE(CColorRangeSelection(*f.doc).applyColorRangeSelection(*f.flow, 0, true, &green, s, -1));
}

TEST(ColorRange, PreviewModes) {
  TMTC src(2, 1), out(2, 1);
  *src.pixelAt(0, 0) = 0xFF102030;
  *src.pixelAt(1, 0) = 0xFF102030;
  TChannel cov(2, 1);
  *cov.pixelAt(0, 0) = 255;
  *cov.pixelAt(1, 0) = 0;
  ASSERT_TRUE(renderColorRangePreview(src, cov, ColorRangeView::Grey, out));
  EXPECT_EQ(*out.pixelAt(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(*out.pixelAt(1, 0), 0xFF000000u);
  ASSERT_TRUE(renderColorRangePreview(src, cov, ColorRangeView::OverWhite, out));
  EXPECT_EQ(*out.pixelAt(0, 0) & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(*out.pixelAt(1, 0), 0xFFFFFFFFu);
  TMTC wrong(3, 1);
  EXPECT_FALSE(renderColorRangePreview(src, cov, ColorRangeView::OverBlack, wrong));
}

}  // namespace
}  // namespace pg::test
