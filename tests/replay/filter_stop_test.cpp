// A filter packet over a layer taller than one stretch of tile rows is
// stopped between its bands when the replay's interrupt asks so: the step
// answers Interrupted with nothing failed, the document is as it was before
// the packet, and the steps after it run the packet again from its start,
// so that the whole replay gives the pixels of the work.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "document/flow_image.h"
#include "filters/cloud_filters.h"
#include "filter_entry_run.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_repeat.h"
#include "filters/filter_table.h"
#include "filters/median_filter.h"
#include "filters/motion_blur_filters.h"
#include "replay_fixture.h"

namespace pg::test {
namespace filter_stop_test {

// Two tiles wide and three stretches of tile rows and a part tall.
constexpr int32_t kW = 64, kH = 3200;
// The copy of the layer before the kernel asks between its bands.
constexpr int kCopyQuestions = (kH - 1) / kFlowLoadBandRows;

struct FilteredTallLayer : ReplayFixture {
  explicit FilteredTallLayer(const SFilterEntry& e) : FilteredTallLayer(e, kW, kH, {}) {}
  // A layer of w x h with a stroke across it, filtered by e through its
  // command with the record given (its opening values when empty), and
  // stroked again.
  FilteredTallLayer(const SFilterEntry& e, int32_t w, int32_t h, const std::vector<uint8_t>& record)
      : ReplayFixture(w, h) {
    resetFilterRepeat();
    resetFilterDialogMemory();
    gradients.active = CGradObj::CreateTwoColor(0x0000FF, "a", 0xFF8000);
    const float fx = float(w) / float(kW), fy = float(h) / float(kH);
    paint(line(8 * fx, 1000 * fy, 56 * fx, 1050 * fy, 30));
    // A filter that cannot run, or that leaves this layer as it was (the
    // fixed words of an older filter), has no bands to stop between.
    if (!filterCanRunNow(e, x.doc->services())) return;
    const std::string before = picture(*x.doc);
    if (record.empty()) {
      EXPECT_EQ(runFilterEntry(*x.doc, *x.flow, e), FilterResult::Done);
    } else {
      const FilterDialog dialog = [&](const SFilterEntry&, CFlt4Core&, std::vector<uint8_t>& out) {
        out = record;
        return true;
      };
      EXPECT_EQ(filterCommand(*x.doc, *x.flow, x.doc->currentLayerIndex(), e, false, dialog), FilterResult::Done);
    }
    changes = picture(*x.doc) != before;
    // A stroke after the filter reads the flow image the filter left.
    paint(line(4 * fx, 2000 * fy, 60 * fx, 1020 * fy, 40));
  }
  ~FilteredTallLayer() {
    resetFilterRepeat();
    resetFilterDialogMemory();
  }
  bool changes = false;
};

std::string name(const SFilterEntry& e) {
  return e.command != nullptr ? e.command : "op " + std::to_string(e.packetType) + "." + std::to_string(e.op);
}

// Stopped at the first question (in the copy of the layer that comes before
// the kernel) and at the last (after the kernel wrote all but its last
// band).
TEST(FilterStop, EveryFilterStopsBetweenItsBandsAndRunsAgainWhole) {
  std::set<std::string> stopped;
  for (const SFilterEntry& e : filterTable()) {
    if (e.op == 52 && e.command == nullptr) continue;  // replayed as another filter, never on its own
    int questions = 0;
    {
      FilteredTallLayer f(e);
      if (!f.changes) continue;
      std::string before;
      ASSERT_EQ(f.stepPastTheStrokeWith(before, [&] { return ++questions < 0; }), ReplayStep::EventDone) << name(e);
    }
    for (const int stopAt : {1, questions}) {
      SCOPED_TRACE(name(e) + " stopped at question " + std::to_string(stopAt) + " of " + std::to_string(questions));
      FilteredTallLayer f(e);
      std::string before;
      int asked = 0;
      EXPECT_EQ(f.stepPastTheStrokeWith(before, [&] { return ++asked == stopAt; }), ReplayStep::Interrupted);
      EXPECT_EQ(asked, stopAt);
      CReplayEngine& engine = f.session->engine();
      EXPECT_EQ(engine.lastError(), ReplayError::None);
      EXPECT_EQ(picture(*f.y.doc), before);
      EXPECT_TRUE(f.session->isRunning());
      EXPECT_EQ(engine.completedEvents(), 3u) << "the image set-up, the reset point and the stroke";
      // Asked again, and answered no: the packet runs whole, then the rest.
      EXPECT_EQ(f.replayAll(), ReplayStep::End);
      EXPECT_GT(asked, stopAt);
      EXPECT_EQ(picture(*f.y.doc), picture(*f.x.doc));
    }
    if (questions > kCopyQuestions) stopped.insert(name(e));
  }
  // Filters of each kind of walk (rows in bands, two passes, cells, tiles)
  // ask past the copy of the layer.
  for (const char* walk : {"filterGaussianBlur", "filterMotionBlur", "filterMedian", "filterMosaic", "filterTiles",
                           "filterInvert", "filterFlipVertical"})
    EXPECT_EQ(stopped.count(walk), 1u) << walk;
}

// Kernels that ask on their own past the copy of the layer, stopped at
// questions of their own: the median between its passes, whose medians of
// a pass are computed before its rows are written (on a layer so wide that
// a pass is one part of rows, its writing asks nothing), and the older
// motion blur in its passes, which write the working copy the next pass
// reads (a stop must put it back, or the packet run again reads blurred
// pixels); the colour halftone between the parts of rows its dots are
// drawn in, and the plasma and clouds between the parts of a pass's rows
// of cells of their noise, and the flips and the half turn while they
// copy the layer they read, all before they write the layer.
TEST(FilterStop, KernelsStopAtTheirOwnQuestionsAndRunAgainWhole) {
  std::vector<uint8_t> median(kMedianRecordSize), older(kMotionBlurRecordSize);
  writeMedianRecord(SFltMedian{8, 0}, median.data());
  writeMotionBlurRecord(SFltMotionBlur{6, 0, 0, 30.0f}, older.data());
  std::vector<uint8_t> clouds(kCloudsRecordSize);
  writeCloudsRecord(SFltClouds{0xFF102030u, 0xFFF0E0D0u, 7, 256, 0, 255}, clouds.data());
  struct Case {
    const char* command;
    int32_t w, h;
    std::vector<uint8_t> record;
  };
  const Case cases[] = {
      {"filterMedian", 8200, 700, median},
      {"filterMotionBlur", kW, kH, older},
      {"filterColorHalftone", kW, kH, {}},
      {"filterPlasma", kW, kH, {}},
      {"filterClouds", kW, kH, clouds},
      {"filterClouds2", kW, kH, clouds},
      {"filterFlipVertical", kW, kH, {}},
      {"filterFlipHorizontal", kW, kH, {}},
      {"filterRotate180", kW, kH, {}},
  };
  for (const Case& c : cases) {
    const SFilterEntry* e = filterByCommand(c.command);
    ASSERT_NE(e, nullptr) << c.command;
    const int copyQuestions = (c.h - 1) / kFlowLoadBandRows;
    int questions = 0;
    {
      FilteredTallLayer f(*e, c.w, c.h, c.record);
      ASSERT_TRUE(f.changes) << c.command;
      std::string before;
      ASSERT_EQ(f.stepPastTheStrokeWith(before, [&] { return ++questions < 0; }), ReplayStep::EventDone) << c.command;
    }
    ASSERT_GT(questions, copyQuestions) << c.command << " asks nothing past the copy of the layer";
    // The kernel's first question, its last, and a few between.
    std::vector<int> stops;
    for (int k = copyQuestions + 1; k < questions; k += std::max(1, (questions - copyQuestions) / 4)) stops.push_back(k);
    stops.push_back(questions);
    for (const int stopAt : stops) {
      SCOPED_TRACE(std::string(c.command) + " stopped at question " + std::to_string(stopAt) + " of " +
                   std::to_string(questions));
      FilteredTallLayer f(*e, c.w, c.h, c.record);
      std::string before;
      int asked = 0;
      EXPECT_EQ(f.stepPastTheStrokeWith(before, [&] { return ++asked == stopAt; }), ReplayStep::Interrupted);
      EXPECT_EQ(asked, stopAt);
      EXPECT_EQ(f.session->engine().lastError(), ReplayError::None);
      EXPECT_EQ(picture(*f.y.doc), before);
      EXPECT_EQ(f.replayAll(), ReplayStep::End);
      EXPECT_EQ(picture(*f.y.doc), picture(*f.x.doc));
    }
  }
}

}  // namespace filter_stop_test
}  // namespace pg::test
