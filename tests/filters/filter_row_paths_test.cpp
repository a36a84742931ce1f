// The row forms of emboss and wave against their per-pixel references: the
// same bytes for every setting that changes the path, over pictures with
// flat, transparent, half-transparent and alternating parts, regions at
// every edge, with and without a selection and protected alpha, on 1, 2 and
// 5 threads.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "filters/distort_filters.h"
#include "filters/filter_fixture.h"
#include "filters/stylize_filters.h"

namespace pg {
namespace {

using testing::FilterFixture;

struct SToggle {
  bool (*set)(bool);
  bool old;
  SToggle(bool (*s)(bool), bool on) : set(s), old(s(on)) {}
  ~SToggle() { set(old); }
  SToggle(const SToggle&) = delete;
  SToggle& operator=(const SToggle&) = delete;
};

struct SWorkers {
  int old;
  explicit SWorkers(int n) : old(setParallelWorkers(n)) {}
  ~SWorkers() { setParallelWorkers(old); }
  SWorkers(const SWorkers&) = delete;
  SWorkers& operator=(const SWorkers&) = delete;
};

constexpr int32_t kW = 53, kH = 41;

// Noise with a flat block, a transparent block, a half-transparent band, a
// row and a column of two alternating colours, and faint alpha.
void paint(FilterFixture& f, uint32_t seed) {
  std::mt19937 rng(seed);
  f.setPixels([&rng](int32_t x, int32_t y) {
    const uint32_t v = rng();
    if (x >= 4 && x < 17 && y >= 3 && y < 12) return 0xFF3A7F10u;
    if (x >= 30 && y >= 28) return 0x00FFFFFFu;
    if (y >= 20 && y < 23) return 0x80000000u | (v & 0x00FFFFFFu);
    if (y == 15 || x == 25) return ((x + y) & 1) != 0 ? 0xFF000000u : 0xFFFFFFFFu;
    if (v % 11 == 0) return (v % 3) << 24 | (v & 0x00FFFFFFu);
    return 0xFF000000u | (v & 0x00FFFFFFu);
  });
}

struct SRowCase {
  std::string name;
  bool (*toggle)(bool);
  std::function<bool(const SFlt4Context&)> run;
};

std::vector<SRowCase> rowCases() {
  std::vector<SRowCase> cases;
  // Emboss: angles on and between the axes (offsets of either sign, whole
  // and fractional), heights from a fraction of a pixel to past the layer
  // (no pixel unclamped), amounts that saturate.
  for (const int32_t angle : {0, 45, -120, 90, 180, 275, 359, 1000})
    for (const float height : {0.1f, 1.0f, 3.0f, 7.5f, 60.0f})
      for (const int32_t amount : {1, 100, 500}) {
        const SFltEmboss rec{angle, height, amount};
        cases.push_back({"emboss " + std::to_string(angle) + " " + std::to_string(height) + " " + std::to_string(amount),
                         &setEmbossRows, [rec](const SFlt4Context& c) {
                           uint8_t b[kEmbossRecordSize];
                           writeEmbossRecord(rec, b);
                           return embossKernel(&c, b, kEmbossRecordSize);
                         }});
      }
  // Wave: every type (the first two wrap their row table into the other
  // side), strengths from none to past the layer (points more than a side
  // away take the remainder), phases of either sign.
  using Kernel = bool (*)(const SFlt4Context*, const void*, int32_t);
  const Kernel kernels[] = {&wave4KernelType0, &wave4KernelType1, &wave4Kernel};
  const SFltWave waves[] = {{1, 1, 10, 10, 0.0f},  {3, 7, 1, 100, 1.3f}, {50, 2, 100, 0, -4.0f},
                            {0, 9, 0, 37, 2.0f},   {7, 0, 55, 0, 0.5f}};
  for (int type = 0; type < 3; ++type)
    for (const SFltWave& rec : waves) {
      const Kernel k = kernels[type];
      cases.push_back({"wave type " + std::to_string(type) + " " + std::to_string(rec.HCount) + "/" +
                           std::to_string(rec.HStrength) + " " + std::to_string(rec.VCount) + "/" +
                           std::to_string(rec.VStrength),
                       &setWaveRows, [k, rec](const SFlt4Context& c) {
                         uint8_t b[SFltWave::kSize];
                         rec.write(b);
                         return k(&c, b, int32_t(SFltWave::kSize));
                       }});
    }
  return cases;
}

TEST(FilterRowPaths, EmbossAndWaveRowsGiveTheReferenceBytes) {
  const TRect regions[] = {{0, 0, kW, kH}, {1, 2, 50, 39}, {0, 30, 20, kH}, {40, 0, kW, 9}, {26, 18, 27, 19}};
  int round = 0;
  for (const SRowCase& k : rowCases()) {
    for (const TRect& region : regions) {
      ++round;
      const bool selected = round % 3 == 0, kept = round % 4 == 1;
      const bool wider = round % 5 == 2;  // a work plane larger than the layer
      const auto prepare = [&](FilterFixture& f) {
        paint(f, static_cast<uint32_t>(round % 7));
        if (selected) f.randomSelection(static_cast<uint32_t>(round));
        f.protectAlpha = kept;
        if (wider) f.growWork(kW + 9, kH + 4, 0xFF123456u);
      };
      FilterFixture ref(kW, kH);
      prepare(ref);
      {
        const SToggle reference(k.toggle, false);
        ASSERT_TRUE(k.run(ref.context(region))) << k.name;
      }
      for (const int threads : {1, 2, 5}) {
        const SWorkers workers(threads);
        FilterFixture fast(kW, kH);
        prepare(fast);
        const SToggle rows(k.toggle, true);
        ASSERT_TRUE(k.run(fast.context(region))) << k.name;
        ASSERT_TRUE(fast.sameLayer(ref)) << k.name << " round " << round << " threads " << threads;
      }
    }
  }
}

}  // namespace
}  // namespace pg
