#include "filters/gaussian_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filters/blur_filters.h"
#include "filters/filter_fixture.h"

namespace pg {
namespace {

using testing::FilterFixture;

// Checks the run's quotients against integer division over the pairs added
// so far, then starts a new batch.
struct SQuotientBatch {
  std::vector<uint32_t> n, d;
  void add(uint32_t num, uint32_t den) {
    n.push_back(num);
    d.push_back(den);
  }
  void check() {
    std::vector<uint32_t> q(n.size());
    gaussQuotients(n.data(), d.data(), q.data(), static_cast<int32_t>(n.size()));
    for (size_t i = 0; i < n.size(); ++i)
      if (q[i] != n[i] / d[i]) {
        ADD_FAILURE() << n[i] << " / " << d[i] << " gave " << q[i];
        break;  // one report a batch
      }
    n.clear();
    d.clear();
  }
};

// The alpha sums divide by the tap count (at most 71 taps): every numerator
// they can have. The colour sums divide by W (below 2^20) with quotients up
// to 255: every divisor at the quotients' ends and middle, and every
// quotient for the smaller divisors, each exactly at and just below a
// multiple, where a rounding fault would show.
// Every vector form in turn (a form the processor lacks falls back to the next).
class GaussianRows : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { old_ = setGaussianVectorLevel(GetParam()); }
  void TearDown() override { setGaussianVectorLevel(old_); }

 private:
  int old_ = 3;
};

INSTANTIATE_TEST_SUITE_P(VectorLevels, GaussianRows, ::testing::Values(0, 1, 2, 3));

TEST_P(GaussianRows, QuotientsEqualIntegerDivisionOverTheirRange) {
  SQuotientBatch batch;
  for (uint32_t d = 1; d <= 71; ++d) {
    for (uint32_t n = 0; n < 256 * d; ++n) batch.add(n, d);
    batch.check();
  }
  for (uint32_t d = 1; d < (1u << 20); ++d) {
    for (uint32_t q : {0u, 1u, 2u, 127u, 128u, 254u, 255u}) {
      batch.add(q * d, d);
      batch.add(q * d + d - 1, d);
      if (q > 0) batch.add(q * d - 1, d);
    }
    if (d < 4096)
      for (uint32_t q = 3; q < 256; ++q) {
        batch.add(q * d, d);
        batch.add(q * d - 1, d);
      }
    if (batch.n.size() > (1u << 20)) batch.check();
  }
  std::mt19937 rng(15);
  for (int i = 0; i < 1000000; ++i) {
    const uint32_t d = 1 + rng() % (1u << 20);
    batch.add(static_cast<uint32_t>((uint64_t{rng()} * (256u * d)) >> 32), d);
  }
  batch.check();
}

// The fast blur against the plain per-pixel one on larger layers than the
// blur tests use: wide rows run eight pixels at a time, transparent patches
// give columns and rows without weight, opaque layers and layers of one
// alpha take the path for taps of alike alphas, selections and protected
// alpha.
TEST_P(GaussianRows, BlurOfWideLayersEqualsThePlainLoop) {
  std::mt19937 rng(1515);
  for (int round = 0; round < 12; ++round) {
    const int32_t w = 8 + static_cast<int32_t>(rng() % 260), h = 1 + static_cast<int32_t>(rng() % 90);
    const float amount = 0.3f + static_cast<float>(rng() % 1000) / 95.0f;
    FilterFixture fast(w, h), ref(w, h);
    std::mt19937 fill(static_cast<uint32_t>(round));
    const int32_t clearFrom = static_cast<int32_t>(rng() % static_cast<uint32_t>(w));
    const auto pixel = [&](int32_t x, int32_t y) {
      const uint32_t p = static_cast<uint32_t>(fill());
      if (round % 2 == 0 && x >= clearFrom && x < clearFrom + 25) return p & 0x00FFFFFFu;  // a clear band
      if (round % 3 == 0) return p | 0xFF000000u;                                         // opaque
      if (round % 6 == 1) return (p & 0x00FFFFFFu) | (77u << 24);                         // one alpha, not opaque
      return y % 7 == 3 ? p & 0x00FFFFFFu : p;
    };
    fast.setPixels(pixel);
    fill.seed(static_cast<uint32_t>(round));
    ref.setPixels(pixel);
    if (round % 4 == 1) {
      fast.randomSelection(static_cast<uint32_t>(round));
      ref.randomSelection(static_cast<uint32_t>(round));
    }
    fast.protectAlpha = ref.protectAlpha = (round % 5 == 2);
    const int32_t l = static_cast<int32_t>(rng() % static_cast<uint32_t>(w));
    const int32_t t = static_cast<int32_t>(rng() % static_cast<uint32_t>(h));
    const TRect region = round % 2 == 0 ? TRect{0, 0, w, h}
                                        : TRect{l, t, l + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(w - l)),
                                                t + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(h - t))};
    ASSERT_TRUE(gaussianBlur(fast.context(region), amount));
    ASSERT_TRUE(gaussianBlurReference(ref.context(region), amount));
    ASSERT_TRUE(fast.sameLayer(ref)) << "round " << round << " amount " << amount;
  }
}

// The blocks of sixteen pixels found wholly opaque, over widths that end
// inside a block, on a block's end and past a word of bits, with one pixel
// of each block in turn a little translucent.
TEST_P(GaussianRows, OpaqueBlocksOfARow) {
  for (const int32_t n : {1, 15, 16, 17, 100, 1024, 1025, 1041}) {
    const auto words = static_cast<size_t>(n / (64 * kGaussOpaqueBlock) + 1);
    for (int32_t off = -1; off < n; off += 1 + n / 37) {
      std::vector<uint32_t> row(static_cast<size_t>(n), 0xFF123456u);
      if (off >= 0) row[static_cast<size_t>(off)] = 0xFE123456u;
      std::vector<uint64_t> bits(words, ~uint64_t{0});
      gaussOpaqueBits(row.data(), n, bits.data(), words);
      for (int32_t j = 0; j < static_cast<int32_t>(words) * 64; ++j) {
        const bool opaque = j * kGaussOpaqueBlock < n && (off < 0 || off / kGaussOpaqueBlock != j);
        const bool bit = ((bits[static_cast<size_t>(j / 64)] >> (j % 64)) & 1u) != 0;
        ASSERT_EQ(bit, opaque) << n << " " << off << " block " << j;
      }
    }
  }
}

// Opaque layers with a clear stripe: the runs are told which blocks of
// sixteen columns are wholly opaque, and a clear pixel counted in the wrong
// block would give its neighbours the sums of opaque taps. The stripes lie
// at the sides, in a last block of fewer than sixteen columns and on block
// borders; some regions start inside the layer, which moves the blocks.
// Each at several radii, so that the runs end at every place in a block.
TEST_P(GaussianRows, ClearStripesInOpaqueLayers) {
  struct SCase {
    int32_t w, h;
    TRect clear, region;
  };
  const SCase cases[] = {
      {100, 40, {97, 0, 100, 40}, {0, 0, 100, 40}},    {100, 40, {0, 0, 1, 40}, {0, 0, 100, 40}},
      {70, 50, {0, 49, 70, 50}, {0, 0, 70, 50}},       {70, 50, {0, 0, 70, 1}, {0, 0, 70, 50}},
      {131, 30, {128, 0, 131, 30}, {0, 0, 131, 30}},   {131, 30, {127, 0, 128, 30}, {0, 0, 131, 30}},
      {48, 48, {16, 0, 17, 48}, {0, 0, 48, 48}},       {48, 48, {0, 16, 48, 17}, {0, 0, 48, 48}},
      {200, 20, {199, 0, 200, 20}, {0, 0, 200, 20}},   {150, 40, {37, 0, 38, 40}, {21, 3, 140, 37}},
      {150, 40, {139, 0, 140, 40}, {21, 3, 140, 37}},
  };
  for (const SCase& c : cases)
    for (const float amount : {1.0f, 1.6f, 2.3f, 3.0f, 3.8f, 4.5f, 5.5f, 7.0f, 9.0f}) {
      FilterFixture fast(c.w, c.h), ref(c.w, c.h);
      for (FilterFixture* f : {&fast, &ref}) {
        std::mt19937 fill(static_cast<uint32_t>(c.w * 1000 + c.clear.Left));
        f->setPixels([&](int32_t x, int32_t y) {
          const uint32_t p = static_cast<uint32_t>(fill());
          const bool clear = x >= c.clear.Left && x < c.clear.Right && y >= c.clear.Top && y < c.clear.Bottom;
          return clear ? p & 0x00FFFFFFu : p | 0xFF000000u;
        });
      }
      ASSERT_TRUE(gaussianBlur(fast.context(c.region), amount));
      ASSERT_TRUE(gaussianBlurReference(ref.context(c.region), amount));
      ASSERT_TRUE(fast.sameLayer(ref)) << c.w << "x" << c.h << " clear from " << c.clear.Left << "," << c.clear.Top
                                       << " amount " << amount;
    }
}

}  // namespace
}  // namespace pg
