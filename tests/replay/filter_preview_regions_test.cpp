// Previews of a part of the layer (the part the window shows) and of the
// whole, in any order: each preview puts back only what it is about to
// filter, so every dialog's kernel must write its region alone and give
// there exactly the pixels of the whole run, and ending the preview must
// leave the unfiltered layer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "brush/gradient.h"
#include "core/block_image.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_run.h"
#include "filters/filter_table.h"
#include "filters/floor_command.h"
#include "filters/floor_filter.h"
#include "filters/blur_filters.h"
#include "filters/gradient_map_filter.h"
#include "filters/table_filters.h"
#include "replay_fixture.h"

namespace pg::test {
namespace filter_preview_regions_test {

constexpr int32_t kW = 90, kH = 70;

struct Fixture : ReplayFixture {
  Fixture() : ReplayFixture(kW, kH) {
    CBlockVMTC& img = layer();
    std::mt19937 rng(41);
    // Random colours, mostly opaque, some partly and some wholly transparent.
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const uint32_t r = rng();
        const uint32_t a = (r >> 24) < 40 ? 0u : (r >> 24) < 80 ? (r >> 16 & 0xFF) : 255u;
        EXPECT_TRUE(img.setPixel(x, y, a << 24 | (rng() & 0xFFFFFF)));
      }
  }
  CBlockVMTC& layer() { return *x.doc->getLayer(x.doc->currentLayerIndex())->image; }
  std::vector<uint32_t> pixels() {
    std::vector<uint32_t> p;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t xx = 0; xx < kW; ++xx) p.push_back(layer().getPixel(xx, y));
    return p;
  }
};

// Runs the dialog's preview at its opening values, the way the dialog hands
// its record to the core (floor and gradient map over their own records).
bool previewAtDefaults(const SFilterDialogDef& def, CFlt4Core& core, CFloorDialogTextures& floor,
                       const TRect* clip) {
  const SFilterEntry& entry = *filterByCommand(def.command);
  SFilterOpenInfo info;
  info.width = kW;
  info.height = kH;
  info.areaWidth = kW;
  info.areaHeight = kH;
  CFilterDialogModel model(def, 0, 12345u, info);
  std::vector<uint8_t> bytes = model.record();
  const std::string_view command = def.command;
  if (command == "filterFloor") {
    SFltFloorW rec;
    return floor.build(bytes, rec) && core.preview(&rec, kFloorRecordSize, clip);
  }
  if (command == "filterGradientMap") {
    CColorSlotGroup chosen(4);
    if (!chosen.putColor(0, 0x02000000u, 255, kGradOne) || !chosen.putColor(1, 0x02FFFFFFu, 255, kGradOne))
      return false;
    chosen.normalize();
    CColorSlotGroup stops(16);
    SFltGradientMap rec;
    return gradientMapRecord(bytes, 0, stops, rec, &chosen) &&
           core.preview(&rec, int32_t(SFltGradientMap::kSize), clip);
  }
  if (entry.bytes == 50) {
    SFltRecord record;
    return fltRecordFromBytes(bytes, record) && core.preview(&record, int32_t(SFltRecord::kWireSize), clip);
  }
  return core.preview(bytes.data(), int32_t(bytes.size()), clip);
}

// base with the pixels of part inside rect.
std::vector<uint32_t> overlay(std::vector<uint32_t> base, const std::vector<uint32_t>& part, const TRect& rect) {
  for (int32_t y = rect.Top; y < rect.Bottom; ++y)
    for (int32_t x = rect.Left; x < rect.Right; ++x) base[size_t(y) * kW + size_t(x)] = part[size_t(y) * kW + size_t(x)];
  return base;
}

// The layer after one preview (of clip, or of the whole) on a fresh core.
std::vector<uint32_t> firstPreview(const SFilterDialogDef& def, const TRect* clip) {
  Fixture f;
  CFlt4Core core(*f.x.doc, *f.x.flow, false, filterByCommand(def.command)->kernel, f.x.doc->currentLayerIndex());
  CFloorDialogTextures floor;
  if (!core.isValid() || (std::string_view(def.command) == "filterFloor" && !floor.open(core)) ||
      !previewAtDefaults(def, core, floor, clip))
    return {};
  return f.pixels();
}

TEST(FilterPreviewRegions, EveryDialogFiltersItsRegionAloneAndEndsUnfiltered) {
  const TRect first{10, 12, 50, 40}, second{35, 30, 80, 66};
  for (const SFilterDialogDef& def : filterDialogTable()) {
    SCOPED_TRACE(def.command);
    // What each preview gives from the unfiltered layer.
    const std::vector<uint32_t> whole = firstPreview(def, nullptr);
    const std::vector<uint32_t> firstPart = firstPreview(def, &first);
    const std::vector<uint32_t> secondPart = firstPreview(def, &second);
    ASSERT_FALSE(whole.empty() || firstPart.empty() || secondPart.empty());
    Fixture f;
    const std::vector<uint32_t> before = f.pixels();
    CFlt4Core core(*f.x.doc, *f.x.flow, false, filterByCommand(def.command)->kernel, f.x.doc->currentLayerIndex());
    ASSERT_TRUE(core.isValid());
    CFloorDialogTextures floor;
    if (std::string_view(def.command) == "filterFloor") {
      ASSERT_TRUE(floor.open(core));
    }
    // Parts over parts, the whole over them, a part over the whole.
    ASSERT_TRUE(previewAtDefaults(def, core, floor, &first));
    EXPECT_EQ(f.pixels(), firstPart);
    ASSERT_TRUE(previewAtDefaults(def, core, floor, &second));
    EXPECT_EQ(f.pixels(), overlay(firstPart, secondPart, second));
    ASSERT_TRUE(previewAtDefaults(def, core, floor, nullptr));
    EXPECT_EQ(f.pixels(), whole);
    ASSERT_TRUE(previewAtDefaults(def, core, floor, &first));
    EXPECT_EQ(f.pixels(), overlay(whole, firstPart, first));
    ASSERT_TRUE(previewAtDefaults(def, core, floor, nullptr));
    EXPECT_EQ(f.pixels(), whole);
    EXPECT_TRUE(core.endPreview());
    EXPECT_EQ(f.pixels(), before);
  }
}

// A part previewed with new settings over the whole with older ones: the
// part shows the new settings, the rest the older until the whole follows.
TEST(FilterPreviewRegions, APartOverAnOlderWholeKeepsTheOlderPixelsOutsideIt) {
  Fixture f;
  const std::vector<uint32_t> before = f.pixels();
  CFlt4Core core(*f.x.doc, *f.x.flow, false, &posterize4Kernel, f.x.doc->currentLayerIndex());
  ASSERT_TRUE(core.isValid());
  const uint8_t four[8] = {4, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t two[8] = {2, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(core.preview(two, 8));
  const std::vector<uint32_t> wholeTwo = f.pixels();
  ASSERT_TRUE(core.preview(four, 8));
  const std::vector<uint32_t> wholeFour = f.pixels();
  ASSERT_NE(wholeFour, wholeTwo);
  const TRect part{20, 10, 70, 50};
  ASSERT_TRUE(core.preview(two, 8, &part));
  const std::vector<uint32_t> now = f.pixels();
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const bool in = x >= part.Left && x < part.Right && y >= part.Top && y < part.Bottom;
      const size_t i = size_t(y) * kW + size_t(x);
      ASSERT_EQ(now[i], in ? wholeTwo[i] : wholeFour[i]) << x << "," << y;
    }
  ASSERT_TRUE(core.preview(two, 8));
  EXPECT_EQ(f.pixels(), wholeTwo);
  // A part that misses the layer refuses and leaves the layer unfiltered.
  const TRect outside{kW + 5, 0, kW + 20, 10};
  EXPECT_FALSE(core.preview(four, 8, &outside));
  EXPECT_EQ(f.pixels(), before);
  EXPECT_FALSE(core.endPreview());
}

// The grids put the pixels an earlier preview left back themselves as they
// write (the others are put back before the kernel runs). Under a soft
// selection a pixel's new value mixes the filtered colour into the pixel
// found there, so a pixel not put back shows at once: every preview over
// earlier ones at other amounts and over other parts, with the layer's
// alpha protected and not, must give what one preview from the unfiltered
// layer gives.
struct SoftSelection : Fixture {
  // Without soft, no selection: every span is written whole, over the
  // stale pixels read from the work image instead of put back first.
  explicit SoftSelection(bool protect, bool soft = true) {
    x.doc->getLayer(x.doc->currentLayerIndex())->protectAlpha = protect;
    if (!soft) return;
    EXPECT_TRUE(CMaskOps(*x.doc).maskFigureRect(*x.flow, x.doc->currentLayerIndex(), TPointF{0, 0},
                                                TPointF{kW, kH}, 0, tool, false));
    CMaskData* mask = x.doc->masks()->currentMask();
    EXPECT_TRUE(CMaskData::hasImage(mask));
    if (!CMaskData::hasImage(mask)) return;
    std::mt19937 rng(43);
    // Unselected, partly and wholly selected pixels, mixed.
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t xx = 0; xx < kW; ++xx) {
        const uint32_t r = rng() % 4;
        EXPECT_TRUE(mask->image->setPixel(xx, y, r == 0 ? 0 : r == 1 ? uint8_t(1 + rng() % 254) : 255));
      }
  }
};

std::vector<uint8_t> amountRecord(float amount) {
  std::vector<uint8_t> bytes(kSharpenCustomRecordSize, 0);
  std::memcpy(bytes.data(), &amount, sizeof amount);
  return bytes;
}

// The layer after one preview from the unfiltered layer.
std::vector<uint32_t> onePreview(bool protect, bool soft, FilterKernel kernel, const std::vector<uint8_t>& record,
                                 const TRect* clip) {
  SoftSelection f(protect, soft);
  CFlt4Core core(*f.x.doc, *f.x.flow, false, kernel, f.x.doc->currentLayerIndex());
  if (!core.isValid() || !core.preview(record.data(), int32_t(record.size()), clip)) return {};
  return f.pixels();
}

TEST(FilterPreviewRegions, GridPreviewsOverEarlierOnesGiveWhatOneFromTheUnfilteredLayerGives) {
  const TRect first{10, 12, 50, 40}, second{35, 30, 80, 66};
  struct SStep {
    float amount;  // sharpen custom's; the fixed grids take no record
    const TRect* clip;
  };
  const SStep steps[] = {{0.5f, &first}, {0.05f, &second}, {1.0f, nullptr}, {0.3f, &first}, {0.8f, nullptr}};
  struct SGrid {
    const char* name;
    FilterKernel kernel;
  };
  const SGrid grids[] = {{"sharpen custom", &sharpenCustomKernel},
                         {"sharpen more", &sharpenMoreKernel},
                         {"blur more box", &blurMoreBoxKernel}};
  for (const SGrid& grid : grids)
    for (const bool soft : {true, false})
      for (const bool protect : {false, true}) {
        SCOPED_TRACE(::testing::Message() << grid.name << (protect ? ", alpha protected" : "")
                                          << (soft ? ", soft selection" : ", no selection"));
        const auto recordOf = [&](float amount) {
          return grid.kernel == &sharpenCustomKernel ? amountRecord(amount) : std::vector<uint8_t>{};
        };
        SoftSelection f(protect, soft);
        const std::vector<uint32_t> before = f.pixels();
        CFlt4Core core(*f.x.doc, *f.x.flow, false, grid.kernel, f.x.doc->currentLayerIndex());
        ASSERT_TRUE(core.isValid());
        std::vector<uint32_t> expected = before;
        for (const SStep& step : steps) {
          const std::vector<uint8_t> record = recordOf(step.amount);
          const std::vector<uint32_t> alone = onePreview(protect, soft, grid.kernel, record, step.clip);
          ASSERT_FALSE(alone.empty());
          expected = step.clip != nullptr ? overlay(expected, alone, *step.clip) : alone;
          ASSERT_TRUE(core.preview(record.data(), int32_t(record.size()), step.clip));
          EXPECT_EQ(f.pixels(), expected) << "amount " << step.amount;
        }
        EXPECT_TRUE(core.endPreview());
        EXPECT_EQ(f.pixels(), before);
      }
}

}  // namespace filter_preview_regions_test
}  // namespace pg::test
