// Filters over a tall layer of one colour but for a painted patch that
// crosses the seam of two stretches of tile rows (the filters take a large
// region a stretch at a time and turn the tiles that ended of one colour
// back into uniform ones): every filter of the table gives the pixels it
// gave when it committed the whole area at once, at any thread count and
// vector form, with
// a selection and without; it undoes, redoes and replays to them; and
// memory running short half way leaves the layer as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "brush/gradient.h"
#include "core/block_pool.h"
#include "core/blend_rows.h"
#include "core/parallel.h"
#include "document/mask_ops.h"
#include "document/undo_mngr_ex.h"
#include "filter_entry_run.h"
#include "filters/filter_repeat.h"
#include "filters/conv_rows.h"
#include "filters/filter_run.h"
#include "filters/gaussian_rows.h"
#include "filters/median_filter.h"
#include "filters/sampler_rows.h"
#include "replay_fixture.h"

namespace pg::test {
namespace filter_stretches_test {

// Two tiles wide, a hundred tall: three whole stretches and part of a fourth.
constexpr int32_t kW = 64, kH = 3200;

// A thread count and, with portable, the narrowest vector form of every row
// kernel, for one scope.
struct ScopedRun {
  ScopedRun(int workers, bool portable)
      : workers_(setParallelWorkers(workers)),
        conv_(portable ? setConvolutionVectorLevel(0) : -1),
        gauss_(portable ? setGaussianVectorLevel(0) : -1),
        median_(portable ? setMedianVectorLevel(0) : -1),
        sampler_(portable ? setSamplerRowLevel(0) : -1),
        rows_(portable ? setRowKernelLevel(0) : -1) {}
  ~ScopedRun() {
    setParallelWorkers(workers_);
    if (conv_ < 0) return;
    setConvolutionVectorLevel(conv_);
    setGaussianVectorLevel(gauss_);
    setMedianVectorLevel(median_);
    setSamplerRowLevel(sampler_);
    setRowKernelLevel(rows_);
  }
  ScopedRun(const ScopedRun&) = delete;
  ScopedRun& operator=(const ScopedRun&) = delete;

 private:
  int workers_, conv_, gauss_, median_, sampler_, rows_;
};

struct TallLayer : ReplayFixture {
  // selected: a rectangle over most of the layer, cut inside tiles, around the patch.
  explicit TallLayer(bool selected) : ReplayFixture(kW, kH) {
    resetFilterRepeat();
    resetFilterDialogMemory();
    gradients.active = CGradObj::CreateTwoColor(0x0000FF, "a", 0xFF8000);
    paint(line(8, 1000, 56, 1050, 30));
    if (selected) {
      EXPECT_TRUE(CMaskOps(*x.doc).maskFigureRect(*x.flow, x.doc->currentLayerIndex(), TPointF{5, 500},
                                                  TPointF{59, 2900}, 0, tool, true));
    }
  }
  ~TallLayer() {
    resetFilterRepeat();
    resetFilterDialogMemory();
  }
  const CBlockVMTC& image() const { return *x.doc->getLayer(x.doc->currentLayerIndex())->image; }
};

std::string name(const SFilterEntry& e) {
  return e.command != nullptr ? e.command : "op " + std::to_string(e.packetType) + "." + std::to_string(e.op);
}

// Committed tiles whose every pixel is equal.
int32_t flatCommittedTiles(const CBlockVMTC& image) {
  int32_t n = 0;
  for (int32_t i = 0; i < image.tileCount(); ++i) {
    const uint32_t* p = image.tilePixels(image.tileRef(i));
    n += p != nullptr && tileWordsEqual(p) ? 1 : 0;
  }
  return n;
}

// The layer's pixels after each filter (no selection, then the rectangle),
// as the filters gave them when they committed every tile of the region
// before writing and left the tiles as they were.
// clang-format off
const std::map<std::string, std::pair<uint64_t, uint64_t>> kPixels = {
    {"filterBrightnessContrast", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"filterColorBalance", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"filterGradientMap", {0x54309fb53bc20e66ull, 0xa8670f450c33c80aull}},
    {"filterHueSaturation", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"filterInvert", {0x3c3220a90dadfcf7ull, 0xc2ecdfcaab439257ull}},
    {"filterFlipHorizontal", {0xd6d546f1278e5643ull, 0xa390a427a9777eb3ull}},
    {"filterFlipVertical", {0xf052f92c581c3e7ull, 0x73499fb787801a7bull}},
    {"filterRotate180", {0x6cbad57db2ec9c7bull, 0x6f49dd8940e420cbull}},
    {"filterLevels", {0xa765bd445b16af03ull, 0xa5fba7b48ede2531ull}},
    {"filterPosterize", {0xe4644d78f9446a03ull, 0xd85d33f13d9a0231ull}},
    {"filterThreshold", {0x5b8c809efc7c8456ull, 0xd7423b286aaff264ull}},
    {"filterBlur", {0x5fcda5634133c5bbull, 0xfad3d479b9842bdbull}},
    {"filterBlurMore", {0x7df6f123765ca9ull, 0xa859208d4cada88full}},
    {"filterRadialBlur", {0xc491302c357c754full, 0xace8df3eb0802a4full}},
    {"filterMotionBlur", {0x33de5c7b9565c11bull, 0x50f6349332360ull}},
    {"filterGaussianBlur", {0x52dfc43b8e6b4e36ull, 0xce3d28a85e1d2a1cull}},
    {"filterPolarCoordinates", {0x7bf017ff9db8d9adull, 0x283ebc418fee4e7aull}},
    {"filterRotate", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"filterScale", {0xa573ae7e13a288cull, 0xc4615442c82ec55eull}},
    {"filterNoise", {0x8157bd1610261399ull, 0x6b9c999f218bbfdbull}},
    {"filterColorHalftone", {0x2caf9afcb466ce53ull, 0xfeb001f83b077a8dull}},
    {"filterMosaic", {0xb6104e07f22e8103ull, 0xbcf2ee96a4989939ull}},
    {"filterMedian", {0xf32731bd812951baull, 0x7d54718d9b446498ull}},
    {"filterSharpen", {0x9c3ce0fd26788caeull, 0xa7dd8d85b6836c4ull}},
    {"filterSharpenMore", {0x9f313ca8fe03022full, 0x119823adca584f79ull}},
    {"filterSharpenCustom", {0xeb2796509e616301ull, 0x8305fb753e4b7a4cull}},
    {"filterDiffuse", {0x1aa0013ec9c280d8ull, 0x80c7c55e69e5cf7bull}},
    {"filterEmboss", {0xbcfa7af3fd7f9841ull, 0xf64044ada40ff54aull}},
    {"filterFindEdges", {0x22c112f5a12f9a85ull, 0xd59081b738918bd7ull}},
    {"filterSolarize", {0x433036d17eb321f7ull, 0xbf1229187a1b6b57ull}},
    {"filterTiles", {0x40c77356c396ff03ull, 0xf623db6a60018279ull}},
    {"filterClouds", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"filterClouds2", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"filterPlasma", {0xfd6c83800650ab8dull, 0x776319c2f3209aa3ull}},
    {"filterCloudsRock", {0x65d0ffc178fcc65bull, 0x7fab406bbaa0fdd9ull}},
    {"filterWave", {0x2f952e9b2ddd9beeull, 0x4d0fd5ec4b04795cull}},
    {"filterTwirl", {0x27b217dec79f2f75ull, 0xec0bdb436142424full}},
    {"filterCustom5x5", {0xaf841c80642cfbefull, 0x1ad8321d537218e2ull}},
    {"filterLighting", {0x3c3b569b7b7b883ull, 0x6f30a870895e6b78ull}},
    {"filterFloor", {0x48c488bf50416113ull, 0x9691c85dc4919e17ull}},
    {"filterLumaToAlpha", {0xc8e6bfeb06a77c77ull, 0xa94f8d95d6d82badull}},
    {"op 32.0", {0xee0fcb163391a84dull, 0x475ab6d4b682ebcbull}},
    {"op 32.1", {0x9f523fb85e2155e5ull, 0x6f0b4fdd545fb81cull}},
    {"op 33.69", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"op 33.80", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"op 34.17", {0x7242420d51c6ae43ull, 0x23d70742bb73b93dull}},
    {"op 32.8", {0x16746a54975681b2ull, 0x552ed81a3e3b9c70ull}},
    {"op 32.9", {0x5d886edc5a37a6dcull, 0xe57f58d7aadc7264ull}},
    {"filterGrayscale", {0xe3c7319211074666ull, 0x432aaf655cba280aull}},
    {"op 33.2", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"op 33.10", {0x9fad1f039969181bull, 0xb3ca240125458b88ull}},
    {"op 33.18", {0x184ce2ba010467ddull, 0x4188a50008a7db4cull}},
    {"op 33.21", {0x40d48e5f02ed6c03ull, 0x5bd8b52ffcabde31ull}},
    {"op 33.22", {0x53cda06222b06efcull, 0xf6145a0f5b9fe032ull}},
    {"op 33.23", {0x1acd7df2a4ac4b88ull, 0xea11a0edca70f058ull}},
    {"op 33.32", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"op 33.34", {0x2ffc37b41c328f03ull, 0x7750ee2eb08f93f9ull}},
    {"op 34.3", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"op 34.19", {0xb73fb948f391658eull, 0x9c1b3468f05a5cb2ull}},
    {"op 34.33", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"op 34.36", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"op 35.16", {0x85272cc51a6f1706ull, 0xffdae2761d89d7fcull}},
    {"op 35.35", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"op 35.37", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"op 35.38", {0x12ba46ec7e89e34full, 0x12ba46ec7e89e34full}},
    {"op 38.39", {0x152d2a28cee28f03ull, 0x510041100086ff9ull}},
};
// clang-format on

// The filters that matter most on a large layer: their run holds blocks for
// one stretch of tile rows (two tiles by 32) and the patch (its tiles and
// their copy), never for the whole area.
bool holdsAStretchAtMost(const std::string& n) {
  static const char* const kNamed[] = {"filterBlur",       "filterBlurMore",     "filterGaussianBlur", "filterMotionBlur",
                                       "filterSharpen",    "filterSharpenMore",  "filterSharpenCustom", "filterCustom5x5",
                                       "filterEmboss",     "filterFindEdges",    "filterInvert",        "filterLevels",
                                       "filterMedian",     "filterRotate180",    "filterBrightnessContrast",
                                       "filterMosaic",     "filterTiles"};
  for (const char* k : kNamed)
    if (n == k) return true;
  return false;
}
constexpr uint64_t kStretchBlocks = 2 * 32, kPatchBlocks = 8;

// The filters of the table, each a test of its own: together they take the
// longest of the replay tests, and one test over all of them would end a
// test run alone on one core.
std::vector<const SFilterEntry*> tableFilters() {
  std::vector<const SFilterEntry*> out;
  for (const SFilterEntry& e : filterTable()) {
    // The luminance to transparency of a stroke is replayed with the pen's
    // colour as another filter and never run on its own.
    if (e.op == 52 && e.command == nullptr) continue;
    out.push_back(&e);
  }
  return out;
}

struct FilterStretchesEach : testing::TestWithParam<const SFilterEntry*> {};

TEST_P(FilterStretchesEach, GivesTheWholeAreaPixelsAndUndoesRedoesAndReplays) {
  const SFilterEntry& e = *GetParam();
  for (const bool selected : {false, true}) {
    uint64_t hashes[3] = {};
    for (const int run : {0, 1, 2}) {
      const int workers = run == 0 ? 1 : (run == 1 ? 4 : 3);
      SCOPED_TRACE(name(e) + (selected ? ", selected" : "") + ", " + std::to_string(workers) + " workers" +
                   (run == 2 ? ", portable" : ""));
      const ScopedRun scoped(workers, run == 2);
      TallLayer f(selected);
      if (!filterCanRunNow(e, f.x.doc->services())) continue;
      const std::string before = picture(*f.x.doc);
      tilePool().resetHighWater();
      const uint64_t inUse = tilePool().blocksInUse();
      ASSERT_EQ(runFilterEntry(*f.x.doc, *f.x.flow, e), FilterResult::Done);
      const uint64_t peak = tilePool().highWater() - inUse;
      const std::string after = picture(*f.x.doc);
      hashes[run] = imageHash(f.image());
      EXPECT_EQ(flatCommittedTiles(f.image()), 0);
      // (Under the selection's edge most tiles really hold two colours.)
      if (!selected && holdsAStretchAtMost(name(e))) {
        EXPECT_LE(peak, kStretchBlocks + kPatchBlocks);
      }
      ASSERT_TRUE(f.undo());
      EXPECT_EQ(picture(*f.x.doc), before);
      ASSERT_TRUE(f.redo());
      EXPECT_EQ(picture(*f.x.doc), after);
      ASSERT_EQ(f.startReplay(), ReplayStart::Started);
      EXPECT_EQ(f.replayAll(), ReplayStep::End);
      EXPECT_EQ(imageHash(*f.y.doc->getLayer(f.y.doc->currentLayerIndex())->image), imageHash(f.image()));
    }
    EXPECT_EQ(hashes[0], hashes[1]) << name(e);
    EXPECT_EQ(hashes[0], hashes[2]) << name(e);
    const auto known = kPixels.find(name(e));
    if (known == kPixels.end()) {
      ADD_FAILURE() << "no pixels known: {\"" << name(e) << "\", " << (selected ? "sel" : "all") << " 0x" << std::hex
                    << hashes[0] << "ull}";
      continue;
    }
    EXPECT_EQ(hashes[0], selected ? known->second.second : known->second.first) << name(e);
  }
}

// Named by position and name ("op 32.0" as op_32_0): both stay unique and valid.
INSTANTIATE_TEST_SUITE_P(Table, FilterStretchesEach, testing::ValuesIn(tableFilters()),
                         [](const testing::TestParamInfo<const SFilterEntry*>& info) {
                           std::string n = std::to_string(info.index) + "_" + name(*info.param);
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// The tile pool refusing half way, after stretches whose tiles ended of one
// colour were made uniform again (the patch's tiles too, where the filter
// moves the patch away): the filter is refused, records nothing, keeps no
// undo step, and the layer holds its unfiltered pixels; the next filter runs.
TEST(FilterStretches, MemoryShortHalfWayChangesNothing) {
  const char* const filters[] = {"filterBlur", "filterGaussianBlur", "filterSharpen", "filterMotionBlur",
                                 "filterInvert", "filterRotate180", "filterFlipVertical"};
  for (const char* command : filters)
    for (const int64_t blocks : {0, 5, 40, 100, 150}) {
      SCOPED_TRACE(std::string(command) + ", " + std::to_string(blocks) + " blocks");
      TallLayer f(false);
      const std::string before = picture(*f.x.doc);
      const uint32_t events = f.x.store().committedCount();
      const int32_t undoCount = f.x.doc->undoMngr()->undoCount();
      {
        CTilePoolFailScope failing(blocks);
        EXPECT_EQ(runFilterEntry(*f.x.doc, *f.x.flow, *filterByCommand(command)), FilterResult::Refused);
      }
      EXPECT_EQ(picture(*f.x.doc), before);
      EXPECT_EQ(f.x.store().committedCount(), events);
      EXPECT_EQ(f.x.doc->undoMngr()->undoCount(), undoCount);
      // The view was read back from the layer: what a reader of the flow
      // image sees (tiles the stroke's load left unloaded come from the
      // layer when asked for).
      f.x.flow->ensureLoaded(TRect{0, 990, kW, 1110});
      for (int32_t y = 990; y < 1110; ++y)
        for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(f.x.flow->pixels.getPixel(x, y), f.image().getPixel(x, y));
      ASSERT_EQ(runFilterEntry(*f.x.doc, *f.x.flow, *filterByCommand("filterBlur")), FilterResult::Done);
      EXPECT_NE(picture(*f.x.doc), before);
    }
}

// A preview that moved the patch away made its tiles uniform: putting the
// unfiltered pixels back for the next preview needs blocks. Without them
// the preview fails, and the layer holds its unfiltered pixels.
TEST(FilterStretches, APreviewThatCannotPutThePixelsBackFailsWholly) {
  TallLayer f(false);
  const std::string before = picture(*f.x.doc);
  const SFilterEntry& flip = *filterByCommand("filterFlipVertical");
  CFlt4Core core(*f.x.doc, *f.x.flow, false, flip.kernel, f.x.doc->currentLayerIndex());
  ASSERT_TRUE(core.isValid());
  ASSERT_TRUE(core.preview(nullptr, 0));
  EXPECT_NE(picture(*f.x.doc), before);
  {
    CTilePoolFailScope failing(0);
    EXPECT_FALSE(core.preview(nullptr, 0));
  }
  EXPECT_FALSE(core.previewed());
  EXPECT_EQ(picture(*f.x.doc), before);
  EXPECT_FALSE(core.endPreview());
}

}  // namespace filter_stretches_test
}  // namespace pg::test
