// A filter packet over a layer taller than one stretch of tile rows is
// stopped between its bands when the replay's interrupt asks so: the step
// answers Interrupted with nothing failed, the document is as it was before
// the packet, and the steps after it run the packet again from its start,
// so that the whole replay gives the pixels of the work.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "document/flow_image.h"
#include "filter_entry_run.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_repeat.h"
#include "filters/filter_table.h"
#include "replay_fixture.h"

namespace pg::test {
namespace filter_stop_test {

// Two tiles wide and three stretches of tile rows and a part tall.
constexpr int32_t kW = 64, kH = 3200;
// The copy of the layer before the kernel asks between its bands.
constexpr int kCopyQuestions = (kH - 1) / kFlowLoadBandRows;

struct FilteredTallLayer : ReplayFixture {
  explicit FilteredTallLayer(const SFilterEntry& e) : ReplayFixture(kW, kH) {
    resetFilterRepeat();
    resetFilterDialogMemory();
    gradients.active = CGradObj::CreateTwoColor(0x0000FF, "a", 0xFF8000);
    paint(line(8, 1000, 56, 1050, 30));
    // A filter that cannot run, or that leaves this layer as it was (the
    // fixed words of an older filter), has no bands to stop between.
    if (!filterCanRunNow(e, x.doc->services())) return;
    const std::string before = picture(*x.doc);
    EXPECT_EQ(runFilterEntry(*x.doc, *x.flow, e), FilterResult::Done);
    changes = picture(*x.doc) != before;
    // A stroke after the filter reads the flow image the filter left.
    paint(line(4, 2000, 60, 1020, 40));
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

// Replays X into Y up to the filter (the reset point and the stroke), then
// steps once with the interrupt given.
ReplayStep stepToTheFilter(FilteredTallLayer& f, std::string& before, std::function<bool()> interrupt) {
  EXPECT_EQ(f.startReplay(), ReplayStart::Started);
  f.replayResetPoint();
  EXPECT_EQ(f.session->engine().replayNext(), ReplayStep::EventDone);  // the stroke
  before = picture(*f.y.doc);
  f.session->setInterrupt(std::move(interrupt));
  return f.session->step(1);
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
      ASSERT_EQ(stepToTheFilter(f, before, [&] { return ++questions < 0; }), ReplayStep::EventDone) << name(e);
    }
    for (const int stopAt : {1, questions}) {
      SCOPED_TRACE(name(e) + " stopped at question " + std::to_string(stopAt) + " of " + std::to_string(questions));
      FilteredTallLayer f(e);
      std::string before;
      int asked = 0;
      EXPECT_EQ(stepToTheFilter(f, before, [&] { return ++asked == stopAt; }), ReplayStep::Interrupted);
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

}  // namespace filter_stop_test
}  // namespace pg::test
