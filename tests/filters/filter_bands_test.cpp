// The filters whose rows run on every core: the same bytes at any number of
// threads (replay of a recording depends on them), over more than one band
// of rows, with a partial selection, transparent pixels and protect-alpha.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_params.h"
#include "filters/filter_random.h"
#include "filters/filter_table.h"
#include "filters/floor_filter.h"
#include "filters/filter_fixture.h"

namespace pg {
namespace {

using testing::FilterFixture;

// A filter at its dialog's opening values, or with one value moved, one box
// checked and another choice.
struct SBandCase {
  const char* command;
  int32_t valueIndex = -1;
  float value = 0.0f;
  int32_t checkIndex = -1;
  int32_t choice = 0;
};

// The record the dialog would hand the kernel, run over the context.
[[nodiscard]] bool runAsDialog(const SBandCase& c, const SFlt4Context& ctx, int32_t w, int32_t h) {
  const SFilterEntry* entry = filterByCommand(c.command);
  const SFilterDialogDef* def = filterDialogFor(c.command);
  if (entry == nullptr || def == nullptr) return false;
  SFilterOpenInfo info;
  info.width = info.areaWidth = w;
  info.height = info.areaHeight = h;
  CFilterDialogModel model(*def, ctx.protectAlpha, 4321u, info);
  if (c.valueIndex >= 0) model.num(size_t(c.valueIndex)).setValue(c.value);
  if (c.checkIndex >= 0) model.setCheck(size_t(c.checkIndex), true);
  if (c.choice != 0) model.setChoice(c.choice);
  const std::vector<uint8_t> bytes = model.record();
  if (entry->bytes == kFloorRecordSize) {
    // The floor's textures: the dialog's reduced copy of the area for both planes.
    if (bytes.size() != SFltFloor::kSize) return false;
    const std::unique_ptr<TMTC> texture = floorAreaTexture(*ctx.workImage, TRect{0, 0, w, h});
    SFltFloorW rec;
    initFltFloorW(rec);
    rec.Floor = SFltFloor::read(bytes.data());
    rec.Floor.CeilingTexWidth = rec.Floor.FloorTexWidth = uint16_t(w);
    rec.Floor.CeilingTexHeight = rec.Floor.FloorTexHeight = uint16_t(h);
    rec.Textures[0].Image = rec.Textures[1].Image = texture.get();
    return floorKernel(&ctx, &rec, kFloorRecordSize);
  }
  if (entry->bytes == 50) {
    SFltRecord record;
    return fltRecordFromBytes(bytes, record) && entry->kernel(&ctx, &record, int32_t(SFltRecord::kWireSize));
  }
  return entry->kernel(&ctx, bytes.data(), int32_t(bytes.size()));
}

// Random colours; alpha in runs of transparent, opaque and partial pixels.
void fillMixed(FilterFixture& f, uint32_t seed) {
  std::mt19937 rng(seed);
  uint32_t alpha = 255;
  f.setPixels([&](int32_t, int32_t) {
    if (rng() % 7 == 0) alpha = rng() % 3 == 0 ? 0u : (rng() % 2 != 0 ? 255u : rng() % 256);
    return (static_cast<uint32_t>(rng()) & 0x00FFFFFFu) | (alpha << 24);
  });
}

const std::vector<SBandCase> kCases = {
    {"filterMedian"},        {"filterMedian", 0, 2.0f}, {"filterPolarCoordinates"}, {"filterTwirl"},
    {"filterWave"},          {"filterEmboss"},          {"filterLighting"},         {"filterRadialBlur"},
    {"filterMotionBlur"},    {"filterNoise", 0, 40.0f}, {"filterNoise", 0, 40.0f, 0},
    {"filterDiffuse", 0, 5.0f}, {"filterDiffuse", 0, 5.0f, 0}, {"filterColorHalftone"},
    {"filterColorHalftone", 0, 3.0f}, {"filterPlasma"}, {"filterPlasma", 1, 60.0f, -1, 1},
    {"filterFloor"},         {"filterFloor", -1, 0.0f, -1, 1},
};

TEST(FilterBands, EveryThreadCountGivesTheBytesOfOne) {
  // 150 rows: three bands of rows, the last one short; 70 columns: three
  // tiles across, the region starting inside the first.
  constexpr int32_t kW = 70, kH = 150;
  for (const SBandCase& c : kCases)
    for (int variant = 0; variant < 2; ++variant) {
      const std::string name = std::string(c.command) + (c.valueIndex >= 0 ? " moved" : "") +
                               (c.checkIndex >= 0 ? " checked" : "") + (c.choice != 0 ? " choice" : "") +
                               " variant " + std::to_string(variant);
      // The pixels, and where the filters' generator is left: the draws of a
      // later filter in a recording follow on from it.
      std::vector<uint64_t> hashes;
      std::vector<uint32_t> randomStates;
      bool changed = false;
      for (const int workers : {1, 2, 8}) {
        const int old = setParallelWorkers(workers);
        FilterFixture f(kW, kH);
        fillMixed(f, 11u + uint32_t(variant));
        f.protectAlpha = variant == 1;
        if (variant == 1) f.randomSelection(5);
        const TRect region = variant == 0 ? TRect{0, 0, kW, kH} : TRect{3, 2, kW - 1, kH - 5};
        setFilterRandomState(99u);
        const bool ran = runAsDialog(c, f.context(region), kW, kH);
        setParallelWorkers(old);
        ASSERT_TRUE(ran) << name;
        hashes.push_back(f.hash());
        randomStates.push_back(filterRandomState());
        changed = changed || !f.unchanged();
      }
      EXPECT_TRUE(changed) << name;  // the filter did something
      EXPECT_EQ(hashes[1], hashes[0]) << name << " at 2 threads";
      EXPECT_EQ(hashes[2], hashes[0]) << name << " at 8 threads";
      EXPECT_EQ(randomStates[1], randomStates[0]) << name;
      EXPECT_EQ(randomStates[2], randomStates[0]) << name;
    }
}

}  // namespace
}  // namespace pg
