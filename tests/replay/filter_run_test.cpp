// The filter run and the command routine: apply with its event and undo
// record, previews, repeat-last, and the floor, which runs by its own path.
#include <gtest/gtest.h>

#include "filters/cloud_filters.h"
#include "filters/filter_run.h"
#include "filters/filter_table.h"
#include "filters/median_filter.h"
#include "filters/stylize_filters.h"
#include "document/undo_mngr_ex.h"
#include "filters/table_filters.h"
#include "record/packet_catalogue.h"
#include "replay_fixture.h"

namespace pg::test {
namespace {

struct FilterFixture : ReplayFixture {
  explicit FilterFixture(int32_t w = 64, int32_t h = 48) : ReplayFixture(w, h) {
    resetFilterRepeat();
    paint(line(5, 5, 50, 30, 30));
  }
  ~FilterFixture() { resetFilterRepeat(); }
  const SFilterEntry& entry(const char* command) { return *filterByCommand(command); }
  FilterResult command(const char* name, std::vector<uint8_t> params, bool reuse = false, bool* asked = nullptr) {
    const FilterDialog dialog = [&](const SFilterEntry&, CFlt4Core&, std::vector<uint8_t>& out) {
      if (asked != nullptr) *asked = true;
      if (params.empty() && !out.empty()) return false;  // cancelled
      out = params;
      return true;
    };
    return filterCommand(*x.doc, *x.flow, x.doc->currentLayerIndex(), entry(name), reuse, dialog);
  }
};

TEST(FilterRun, ApplyRecordsOneEventAndUndoesToTheUnfilteredPixels) {
  FilterFixture f;
  const std::string before = picture(*f.x.doc);
  const uint32_t events = f.x.store().committedCount();
  ASSERT_EQ(f.command("filterMosaic", {4, 0, 0, 0, 0, 0, 0, 0}), FilterResult::Done);
  const std::string after = picture(*f.x.doc);
  EXPECT_NE(after, before);
  EXPECT_EQ(f.x.store().committedCount(), events + 1);
  EXPECT_EQ(f.x.store().firstCommandOfLastEvent(), (SPacketHeader{kPktFilter2, 26}));
  ASSERT_TRUE(f.undo());
  EXPECT_EQ(picture(*f.x.doc), before);
  ASSERT_TRUE(f.redo());
  EXPECT_EQ(picture(*f.x.doc), after);
}

// The grayscale command runs the older kernel with its own event, undoes,
// and is never the filter that Repeat runs again.
TEST(FilterRun, GrayscaleCommand) {
  FilterFixture f;
  const std::string before = picture(*f.x.doc);
  ASSERT_EQ(f.command("filterGrayscale", {}), FilterResult::Done);
  EXPECT_NE(picture(*f.x.doc), before);
  EXPECT_EQ(f.x.store().firstCommandOfLastEvent(), (SPacketHeader{kPktFilter0, 20}));
  EXPECT_FALSE(hasLastFilter());
  ASSERT_TRUE(f.undo());
  EXPECT_EQ(picture(*f.x.doc), before);
  ASSERT_EQ(f.command("filterInvert", {}), FilterResult::Done);
  ASSERT_EQ(f.command("filterGrayscale", {}), FilterResult::Done);
  EXPECT_EQ(lastFilterAction(), filterByCommand("filterInvert")->action);
}

TEST(FilterRun, WithoutTheRecordFlagNothingIsWrittenOrKept) {
  FilterFixture f;
  const uint32_t end = f.x.store().committedEnd();
  const int32_t undoCount = f.x.doc->undoMngr()->undoCount();
  const std::string before = picture(*f.x.doc);
  ASSERT_EQ(runFilter(*f.x.doc, *f.x.flow, 0, f.entry("filterInvert"), nullptr, 0, nullptr, false),
            FilterResult::Done);
  EXPECT_NE(picture(*f.x.doc), before);
  EXPECT_EQ(f.x.store().committedEnd(), end);
  EXPECT_EQ(f.x.doc->undoMngr()->undoCount(), undoCount);
}

TEST(FilterRun, PreviewsStartFromTheUnfilteredPixelsAndEndRestoresThem) {
  FilterFixture f;
  const std::string before = picture(*f.x.doc);
  std::string onlySecond;
  {
    CFlt4Core core(*f.x.doc, *f.x.flow, false, &posterize4Kernel, 0);
    ASSERT_TRUE(core.isValid());
    const uint8_t four[8] = {4, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t two[8] = {2, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(core.preview(two, 8));
    onlySecond = picture(*f.x.doc);
    ASSERT_TRUE(core.preview(four, 8));
    ASSERT_TRUE(core.preview(two, 8));
    EXPECT_EQ(picture(*f.x.doc), onlySecond);
    EXPECT_TRUE(core.endPreview());
    EXPECT_FALSE(core.endPreview());
  }
  EXPECT_NE(onlySecond, before);
  EXPECT_EQ(picture(*f.x.doc), before);
}

// A dialog's kernel keeps its work planes from one preview to the next and
// into the apply: what an earlier preview left there never shows. Each
// preview of a part equals that preview on a fresh core, the apply equals a
// fresh run of its values, and the recording replays to the same pixels.
TEST(FilterRun, WorkKeptBetweenPreviewsLeavesNoTrace) {
  const auto plasma = [](uint32_t seed, uint8_t mono, uint16_t strength, uint8_t mode) {
    std::vector<uint8_t> b(kPlasmaRecordSize);
    writePlasmaRecord({seed, mono, strength, mode, 255}, b.data());
    return b;
  };
  const auto clouds = [](uint32_t seed, uint16_t strength, uint8_t opacity) {
    std::vector<uint8_t> b(kCloudsRecordSize);
    writeCloudsRecord({0xFF203040u, 0xFFE0D0C0u, seed, strength, 0, opacity}, b.data());
    return b;
  };
  const auto median = [](uint8_t radius) {
    std::vector<uint8_t> b(kMedianRecordSize);
    writeMedianRecord({radius, 0}, b.data());
    return b;
  };
  const auto halftone = [](int32_t diameter, int32_t angle) {
    std::vector<uint8_t> b(kColorHalftoneRecordSize);
    writeColorHalftoneRecord({diameter, angle, 72, 0}, b.data());
    return b;
  };
  struct Case {
    const char* name;
    const char* command;
    std::vector<uint8_t> first, second, applied;
  };
  const Case cases[] = {
      {"colour", "filterPlasma", plasma(3, 0, 900, 0), plasma(11, 0, 256, 0), plasma(5, 0, 500, 0)},
      {"colour, mono, colour", "filterPlasma", plasma(3, 0, 900, 0), plasma(11, 1, 256, 0), plasma(5, 0, 40, 0)},
      {"mono", "filterPlasma", plasma(3, 1, 900, 0), plasma(11, 1, 256, 0), plasma(5, 1, 500, 0)},
      {"clouds", "filterClouds", clouds(8, 700, 255), clouds(9, 256, 200), clouds(21, 300, 255)},
      // Planes of results kept from the whole to the parts and the apply.
      {"median", "filterMedian", median(9), median(14), median(7)},
      // The halftone's screen, the same way.
      {"colour halftone", "filterColorHalftone", halftone(8, 18), halftone(5, 40), halftone(11, 30)},
  };
  // A wide layer: its noise planes hold points that no starting draw sets.
  constexpr int32_t kW = 260, kH = 40;
  const TRect firstPart{2, 3, 90, 30}, secondPart{150, 9, 250, 40};
  const auto layerPixels = [](FilterFixture& f, const TRect& r) {
    const CBlockVMTC& image = *f.x.doc->getLayer(f.x.doc->currentLayerIndex())->image;
    std::vector<uint32_t> p;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x) p.push_back(image.getPixel(x, y));
    return p;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second preview and the apply, each on a core of its own.
    std::vector<uint32_t> secondAlone;
    FilterFixture fresh(kW, kH);
    {
      CFlt4Core core(*fresh.x.doc, *fresh.x.flow, false, fresh.entry(c.command).kernel, 0);
      ASSERT_TRUE(core.preview(c.second.data(), int32_t(c.second.size()), &secondPart));
      secondAlone = layerPixels(fresh, secondPart);
      EXPECT_TRUE(core.endPreview());
    }
    ASSERT_EQ(fresh.command(c.command, c.applied), FilterResult::Done);

    FilterFixture f(kW, kH);
    std::vector<uint32_t> secondAfterOthers;
    const FilterDialog dialog = [&](const SFilterEntry&, CFlt4Core& core, std::vector<uint8_t>& out) {
      const bool shown = core.preview(c.first.data(), int32_t(c.first.size())) &&
                         core.preview(c.second.data(), int32_t(c.second.size()), &firstPart) &&
                         core.preview(c.first.data(), int32_t(c.first.size()), &firstPart) &&
                         core.preview(c.second.data(), int32_t(c.second.size()), &secondPart);
      secondAfterOthers = layerPixels(f, secondPart);
      out = c.applied;
      return shown;
    };
    ASSERT_EQ(filterCommand(*f.x.doc, *f.x.flow, 0, f.entry(c.command), false, dialog), FilterResult::Done);
    EXPECT_EQ(secondAfterOthers, secondAlone);
    EXPECT_EQ(picture(*f.x.doc), picture(*fresh.x.doc));
    ASSERT_EQ(f.startReplay(), ReplayStart::Started);
    EXPECT_EQ(f.replayAll(), ReplayStep::End);
    EXPECT_EQ(picture(*f.y.doc), picture(*f.x.doc));
  }
}

TEST(FilterRun, NoLayerMeansNoCore) {
  FilterFixture f;
  CFlt4Core core(*f.x.doc, *f.x.flow, true, &invert4Kernel, 5);
  EXPECT_FALSE(core.isValid());
  EXPECT_EQ(runFilter(*f.x.doc, *f.x.flow, 5, f.entry("filterInvert"), nullptr, 0, nullptr, true),
            FilterResult::Refused);
}

TEST(FilterRun, RepeatLast) {
  FilterFixture f;
  EXPECT_FALSE(hasLastFilter());
  EXPECT_EQ(repeatLastFilter(*f.x.doc, *f.x.flow, 0, true, {}), FilterResult::Refused);
  ASSERT_EQ(f.command("filterMosaic", {6, 0, 0, 0, 0, 0, 0, 0}), FilterResult::Done);
  EXPECT_EQ(lastFilterAction(), "actFilterMosaic4");
  // A cancelled dialog keeps the repeat target.
  bool asked = false;
  EXPECT_EQ(f.command("filterTwirl", {}, false, &asked), FilterResult::Cancelled);
  EXPECT_TRUE(asked);
  EXPECT_EQ(lastFilterAction(), "actFilterMosaic4");
  // Luminance to transparency and greyscale are never the repeat target.
  ASSERT_EQ(f.command("filterLumaToAlpha", {0, 0, 0, 0, 1, 0, 0, 0}), FilterResult::Done);
  EXPECT_EQ(lastFilterAction(), "actFilterMosaic4");
  ASSERT_EQ(f.command("filterGrayscale", {}), FilterResult::Done);
  EXPECT_EQ(f.x.store().firstCommandOfLastEvent(), (SPacketHeader{kPktFilter0, 20}));
  EXPECT_EQ(lastFilterAction(), "actFilterMosaic4");
  // Repeating reuses the remembered parameters without asking.
  asked = false;
  const uint32_t events = f.x.store().committedCount();
  const FilterDialog dialog = [&](const SFilterEntry&, CFlt4Core&, std::vector<uint8_t>&) { return asked = true; };
  EXPECT_EQ(repeatLastFilter(*f.x.doc, *f.x.flow, 0, true, dialog), FilterResult::Done);
  EXPECT_FALSE(asked);
  EXPECT_EQ(f.x.store().committedCount(), events + 1);
  // Without reuse the dialog opens again.
  EXPECT_EQ(repeatLastFilter(*f.x.doc, *f.x.flow, 0, false, dialog), FilterResult::Done);
  EXPECT_TRUE(asked);
}

// Every entry runs a kernel (the run takes it unchecked); the floor needs
// textures from its own path, so the plain run refuses it and records
// nothing.
TEST(FilterRun, EveryEntryHasAKernelAndThePlainRunRefusesTheFloor) {
  for (const SFilterEntry& e : filterTable()) EXPECT_NE(e.kernel, nullptr) << int(e.op);
  FilterFixture f;
  const SFilterEntry& floor = f.entry("filterFloor");
  const uint32_t events = f.x.store().committedCount();
  std::vector<uint8_t> params(floor.bytes, 0);
  EXPECT_EQ(runFilter(*f.x.doc, *f.x.flow, 0, floor, params.data(), floor.bytes, nullptr, false),
            FilterResult::Refused);
  EXPECT_EQ(f.x.store().committedCount(), events);
}

// The Repeat item names the last filter by its menu text.
TEST(FilterRun, RepeatCaptionNamesTheLastFilter) {
  struct Case {
    const char* menu;
    const char* caption;
  };
  const Case cases[] = {
      {"ぼかし(ガウス)(&G)...", "ぼかし(ガウス)(&L)"},
      {"モザイク(&M)...", "モザイク(&L)"},
      {"&Blur", "Blur(&L)"},
      {"R&&D", "R&D(&L)"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(repeatCaption(c.menu), c.caption) << c.menu;
}

}  // namespace
}  // namespace pg::test
