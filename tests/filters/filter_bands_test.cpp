// The filters whose rows run on every core: the same bytes at any number of
// threads (replay of a recording depends on them), over more than one band
// of rows, with a partial selection, transparent pixels and protect-alpha.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "filters/band_runner.h"
#include "filters/put_back_kernels.h"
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

// A selection with blocks left out whole (spans an earlier preview never
// wrote) and random weights elsewhere.
void blockSelection(FilterFixture& f, uint32_t seed) {
  std::mt19937 rng(seed);
  f.setSelection([&rng](int32_t x, int32_t y) {
    if ((x / 40 + y / 25) % 3 == 0) return uint8_t{0};
    const uint32_t r = rng() % 3;
    return static_cast<uint8_t>(r == 0 ? 0 : (r == 1 ? 255 : 1 + rng() % 254));
  });
}

// The rows of stale that no walk put back, put back from the unfiltered
// copy, as the filter run does after the kernel.
void putBackRowsLeft(FilterFixture& f, const SStaleRows& stale) {
  const TRect& r = stale.rect;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    if (stale.rowDone(y)) continue;
    ASSERT_TRUE(f.layer->assignRect(*f.source, TPoint{r.Left, y}, SRectXYWH{r.Left, y, r.Right - r.Left, 1}));
  }
}

// A preview over an earlier one, its stale part put back by the walks as
// they write (and by the run for the rows none took), leaves the layer the
// plain way leaves it: the stale part put back first, then the kernel.
// A walk puts back each of its stale rows just before writing it, never a
// row an earlier walk of the same run wrote (the passes of a kernel), and a
// walk narrower than the stale part puts its stale rows back whole first.
TEST(FilterBands, WalksPutTheStalePartBackOnceAsTheyWrite) {
  constexpr int32_t kW = 130, kH = 80;
  struct SWalk {
    TRect region;
    uint32_t salt;
  };
  struct SCase {
    const char* name;
    std::vector<SWalk> walks;
  };
  const TRect stale{8, 5, 120, 70};
  const SCase cases[] = {
      {"two passes over the stale part", {{{8, 5, 120, 40}, 1}, {{8, 40, 120, 70}, 2}}},
      {"overlapping walks wider than it", {{{0, 0, 130, 50}, 1}, {{0, 30, 130, 80}, 2}}},
      {"a narrower walk before a whole one", {{{20, 10, 60, 30}, 1}, {{0, 0, 130, 80}, 2}}},
      {"rows no walk takes", {{{0, 20, 130, 40}, 1}}},
      {"no walk", {}},
  };
  // A colour of the work image alone; some pixels left as they are.
  const auto walk = [](FilterFixture& f, const TRect& region, uint32_t salt, SStaleRows* staleRows) {
    SFlt4Context ctx = f.context(region);
    ctx.stale = staleRows;
    const TMTC& work = f.work;
    return filterRowsWeighted(ctx, region, f.protectAlpha,
                              [&](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int) {
                                for (int32_t i = 0; i < n; ++i) {
                                  const int32_t x = left + i;
                                  colours[i] = work.getPixel(std::min(x + int32_t(salt), kW - 1), y) ^ (salt * 0x01030507u);
                                  has[i] = (x + y + int32_t(salt)) % 11 != 0;
                                }
                              });
  };
  for (const SCase& c : cases)
    for (int variant = 0; variant < 3; ++variant)
      for (const int workers : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", variant " << variant << ", " << workers << " threads");
        const int old = setParallelWorkers(workers);
        FilterFixture plain(kW, kH), asWritten(kW, kH);
        for (FilterFixture* f : {&plain, &asWritten}) {
          fillMixed(*f, 21u);
          f->protectAlpha = variant == 2;
          if (variant >= 1) blockSelection(*f, 8u);
          // The earlier preview, over more than the stale part.
          ASSERT_TRUE(walk(*f, TRect{0, 0, kW, 75}, 3, nullptr));
        }
        ASSERT_TRUE(plain.layer->assignRect(*plain.source, TPoint{stale.Left, stale.Top}, rectToXYWH(stale)));
        SStaleRows staleRows;
        ASSERT_TRUE(staleRows.start(stale));
        for (const SWalk& w : c.walks) {
          ASSERT_TRUE(walk(plain, w.region, w.salt, nullptr));
          ASSERT_TRUE(walk(asWritten, w.region, w.salt, &staleRows));
        }
        putBackRowsLeft(asWritten, staleRows);
        setParallelWorkers(old);
        for (int32_t y = 0; y < kH; ++y)
          for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(asWritten.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
      }
}

// Every kernel that puts the stale part back as it writes, over an earlier
// preview of another filter: the bytes of the same preview after the
// stale part was put back first.
TEST(FilterBands, KernelsThatPutBackAsTheyWriteMatchThePlainPreview) {
  constexpr int32_t kW = 150, kH = 90;
  const TRect earlier{0, 4, 110, 80}, part{12, 10, 140, 90};
  TRect stale = earlier;
  ASSERT_TRUE(intersectRect(stale, part));
  for (const SBandCase& c : kCases) {
    const SFilterEntry* entry = filterByCommand(c.command);
    ASSERT_NE(entry, nullptr) << c.command;
    if (!kernelPutsBackAsItWrites(entry->kernel)) continue;
    // What the earlier preview left: pixels unlike this kernel's.
    const SBandCase before{"filterMotionBlur"};
    for (int variant = 0; variant < 3; ++variant)
      for (const int workers : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << c.command << (c.valueIndex >= 0 ? " moved" : "") << ", variant "
                                          << variant << ", " << workers << " threads");
        const int old = setParallelWorkers(workers);
        FilterFixture plain(kW, kH), asWritten(kW, kH);
        for (FilterFixture* f : {&plain, &asWritten}) {
          fillMixed(*f, 31u + uint32_t(variant));
          f->protectAlpha = variant == 2;
          if (variant >= 1) blockSelection(*f, 9u);
          ASSERT_TRUE(runAsDialog(before, f->context(earlier), kW, kH));
        }
        ASSERT_TRUE(plain.layer->assignRect(*plain.source, TPoint{stale.Left, stale.Top}, rectToXYWH(stale)));
        ASSERT_TRUE(runAsDialog(c, plain.context(part), kW, kH));
        SStaleRows staleRows;
        ASSERT_TRUE(staleRows.start(stale));
        SFlt4Context ctx = asWritten.context(part);
        ctx.stale = &staleRows;
        ASSERT_TRUE(runAsDialog(c, ctx, kW, kH));
        putBackRowsLeft(asWritten, staleRows);
        setParallelWorkers(old);
        EXPECT_TRUE(asWritten.sameLayer(plain));
      }
  }
}

}  // namespace
}  // namespace pg
