#include <gtest/gtest.h>

#include <memory>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/blend_rows.h"
#include "core/block_image.h"
#include "core/parallel.h"
#include "core/planes.h"
#include "document/layer_data.h"
#include "document/layer_run_compose.h"
#include "document/layer_run_rows.h"

namespace pg {
namespace layer_run_compose_test {

// A byte of alpha from the values the fast path treats apart: none, full,
// and the ones between (some so faint that a low opacity covers nothing).
uint32_t randomAlpha(std::mt19937& rng) {
  switch (rng() % 5) {
    case 0: return 0;
    case 1: return 255;
    case 2: return 1 + rng() % 3;
    default: return rng() % 256;
  }
}

// A layer of w x h at the offset, its tiles chosen one by one: left
// transparent, uniform in a colour of any alpha, or painted pixel by pixel
// in runs of one colour (so that whole groups of lanes are transparent,
// opaque or mixed).
std::unique_ptr<CLayerData> randomLayer(std::mt19937& rng, int32_t w, int32_t h, int32_t offsetX, int32_t offsetY) {
  auto layer = std::make_unique<CLayerData>();
  EXPECT_TRUE(layer->createImage(w, h, 3));
  layer->offsetX = offsetX;
  layer->offsetY = offsetY;
  CBlockVMTC& image = *layer->image;
  for (int32_t row = 0; row < image.rows(); ++row)
    for (int32_t column = 0; column < image.columns(); ++column) {
      const uint32_t kind = rng() % 4;
      if (kind == 0) continue;
      if (kind == 1) {
        image.tileAtIndex(column, row, false)->uniform = (rng() & 0xFFFFFFu) | randomAlpha(rng) << 24;
        continue;
      }
      uint32_t colour = 0;
      int32_t left = 0;
      for (int32_t y = row * 32; y < std::min(h, row * 32 + 32); ++y)
        for (int32_t x = column * 32; x < std::min(w, column * 32 + 32); ++x) {
          if (left-- <= 0) {
            colour = (rng() & 0xFFFFFFu) | randomAlpha(rng) << 24;
            left = int32_t(rng() % 12);
          }
          EXPECT_TRUE(image.setPixel(x, y, colour));
        }
    }
  return layer;
}

// A layer whose pixels run through every alpha, row after row, in random
// colours: each coverage an opacity gives, next to every other.
std::unique_ptr<CLayerData> everyAlphaLayer(std::mt19937& rng, int32_t w, int32_t h) {
  auto layer = std::make_unique<CLayerData>();
  EXPECT_TRUE(layer->createImage(w, h, 3));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      EXPECT_TRUE(layer->image->setPixel(x, y, (rng() & 0xFFFFFFu) | uint32_t((y * w + x) % 256) << 24));
  return layer;
}

// The fast path against the reference on seeded runs: layers larger and
// smaller than the plane, moved either way (spans starting and ending inside
// the lanes' groups and the tiles), a layer without an image, opacities of
// 0, 1 (faint pixels cover nothing), 255 and between, and a layer of every
// alpha; at every kernel level
// and on one and several threads, every byte equal.
TEST(LayerRunCompose, FastPathGivesTheReferencesPixels) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    const int32_t width = 40 + int32_t(rng() % 90), height = 30 + int32_t(rng() % 80);
    const TPoint origin{int32_t(rng() % 21) - 10, int32_t(rng() % 21) - 10};
    std::vector<std::unique_ptr<CLayerData>> owned;
    std::vector<SRunLayer> run;
    const int count = 3 + int(rng() % 8);
    for (int k = 0; k < count; ++k) {
      const int32_t w = 1 + int32_t(rng() % uint32_t(width + 40)), h = 1 + int32_t(rng() % uint32_t(height + 40));
      owned.push_back(k == 1 ? std::make_unique<CLayerData>()
                             : randomLayer(rng, w, h, int32_t(rng() % 61) - 30, int32_t(rng() % 61) - 30));
      const uint32_t opacities[] = {0, 1, 255, 255, uint32_t(1 + rng() % 254), uint32_t(1 + rng() % 254)};
      run.push_back(SRunLayer{owned.back().get(), opacities[rng() % 6]});
    }
    owned.push_back(everyAlphaLayer(rng, width, height));
    run.insert(run.begin() + int(rng() % run.size()), SRunLayer{owned.back().get(), uint32_t(1 + rng() % 255)});
    const int oldWorkers = setParallelWorkers(1);
    TMTC reference(width, height);
    ASSERT_TRUE(composeNormalRunReference(reference, run, origin));
    for (int level = 0; level <= kRowKernelTopLevel; ++level)
      for (const int workers : {1, 2, 5}) {
        const int oldLevel = setRowKernelLevel(level);
        setParallelWorkers(workers);
        const std::string kernel = runRowKernelsName();
        TMTC fast(width, height);
        const bool composed = composeNormalRun(fast, run, origin);
        setRowKernelLevel(oldLevel);
        ASSERT_TRUE(composed);
        for (int32_t y = 0; y < height; ++y)
          for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(*fast.pixelAt(x, y), *reference.pixelAt(x, y))
                << x << "," << y << " seed " << seed << " level " << level << " (" << kernel << ") on " << workers;
      }
    setParallelWorkers(oldWorkers);
  }
}

// A level's kernels and the SSE2 ones, with the level's name.
struct SNamedKernels {
  SRunRowKernels kernels;
  std::string name;
};
std::vector<SNamedKernels> everyLevelsKernels() {
  std::vector<SNamedKernels> all{{sse2RunRowKernels(), "SSE2"}};
  for (int level = 0; level <= kRowKernelTopLevel; ++level) {
    const int oldLevel = setRowKernelLevel(level);
    all.push_back({runRowKernels(), "level " + std::to_string(level) + " (" + runRowKernelsName() + ")"});
    setRowKernelLevel(oldLevel);
  }
  return all;
}

// Sums of n pixels, a plane a channel.
struct SSumRow {
  explicit SSumRow(size_t n) : n(n), v(n * 5) {}
  SRunRowSums row() { return {v.data(), v.data() + n, v.data() + 2 * n, v.data() + 3 * n, v.data() + 4 * n}; }
  size_t n;
  std::vector<double> v;
};

// The lanes mix as one pixel does: every alpha at each of a few opacities
// (every coverage, 0 and 255 among them) over sums left by earlier mixes,
// so that the drift's reset at full coverage and its keeping at none show.
TEST(LayerRunCompose, LanesMixEveryCoverageAsOnePixel) {
  std::mt19937 rng(7);
  std::vector<uint32_t> src(256 * 2);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(rng() & 0xFFFFFFu) | uint32_t(i % 256) << 24;
  for (const SNamedKernels& k : everyLevelsKernels()) {
    if (k.kernels.mix == nullptr) continue;
    for (const uint32_t opacity : {1u, 2u, 128u, 254u, 255u}) {
      SSumRow lanes(src.size() + 1);
      for (double& v : lanes.v) v = double(rng() % 1000) / 999.0;
      SSumRow plain = lanes;
      // From column 1, so the lanes' loads start off the row's alignment.
      const size_t done = k.kernels.mix(lanes.row(), 1, src.data(), src.size(), opacity);
      ASSERT_EQ(done, src.size());
      const SRunRowSums p = plain.row();
      for (size_t i = 0; i < src.size(); ++i)
        mixRunPixel(p.a[i + 1], p.b[i + 1], p.g[i + 1], p.r[i + 1], p.drift[i + 1], src[i], opacity);
      for (size_t i = 0; i < lanes.v.size(); ++i)
        ASSERT_EQ(lanes.v[i], plain.v[i]) << "sum " << i / lanes.n << " of pixel " << i % lanes.n << " at opacity "
                                          << opacity << ", " << k.name;
    }
  }
}

// The lanes round as one pixel does, on the sums where rounding turns:
// alphas a hair either side of half a step and of a whole one, the bounds
// 0 and 1, colours at and beyond both ends (below 0 once the drift is off,
// above full), drifts from none to the largest a faint run leaves, and the
// halves of every step of a colour shown at an alpha.
TEST(LayerRunCompose, LanesRoundAsOnePixel) {
  std::mt19937 rng(11);
  std::vector<double> alphas{0.0, 1.0, 0.5 / 255, std::nextafter(0.5 / 255, 0.0), std::nextafter(0.5 / 255, 1.0),
                             254.5 / 255, std::nextafter(254.5 / 255, 0.0), 1.0 / 255, 128.0 / 255};
  for (int i = 0; i < 40; ++i) alphas.push_back(double(rng() % 100000) / 99999.0);
  std::vector<double> colours{0.0, -0.01, 1.2, 0.5 / 255, 127.5 / 255};
  for (int i = 0; i < 20; ++i) colours.push_back(double(rng() % 100000) / 99999.0);
  const double drifts[] = {0.0, kRunMixDrift, 0.3, 60.0, 127.0};
  SSumRow sums(alphas.size() * colours.size() * std::size(drifts) + 3);
  SRunRowSums s = sums.row();
  size_t at = 0;
  for (const double a : alphas)
    for (const double c : colours)
      for (const double d : drifts) {
        s.a[at] = a;
        // A colour the alpha shows at an exact half of a step, and others.
        s.b[at] = a * c;
        s.g[at] = (std::floor(c * 255) + 0.5) / 65025.0 * std::round(a * 255) + d / 255;
        s.r[at] = c;
        s.drift[at++] = d;
      }
  for (const SNamedKernels& k : everyLevelsKernels()) {
    if (k.kernels.round == nullptr) continue;
    std::vector<uint32_t> out(sums.n);
    const size_t done = k.kernels.round(s, out.data(), sums.n);
    ASSERT_GE(done + 4, sums.n);
    for (size_t i = 0; i < done; ++i)
      ASSERT_EQ(out[i], roundedRunPixel(s.a[i], s.b[i], s.g[i], s.r[i], s.drift[i]))
          << "pixel " << i << " (alpha " << s.a[i] << ", drift " << s.drift[i] << "), " << k.name;
  }
}

}  // namespace layer_run_compose_test
}  // namespace pg
