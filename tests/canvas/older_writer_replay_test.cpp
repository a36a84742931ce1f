// Recordings whose version or flags only other writers give, opened from
// their event files into a window: showing all layers by the rule of the
// writer's version, the one-pixel growth of a selection that keeps the
// mask's image size, and the watercolour pen's pressure switch by the
// writer's version.
#include <gtest/gtest.h>

#include <string>

#include "brush/paint_param_kinds.h"
#include "brush/pen_render.h"
#include "brush/stroke_mngr.h"
#include "canvas_fixture.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"
#include "document/mask_ops.h"
#include "io/thumbnail_document.h"
#include "record/event_file.h"
#include "replay/replay_fixture.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace older_writer_replay_test {

// Work recorded on a document; its recording saved as an event file of a
// given stream version and replayed in a window.
struct OlderWriter {
  // The recording as an event file stamped with the version, replayed to
  // its end in the window; the last tick.
  ReplayTick replayAs(int32_t version) {
    CPaperEventDocument events(*rec.x.doc);
    const std::string path = dir.file("v" + std::to_string(version) + ".ke4");
    EXPECT_TRUE(saveEventFile(path, events, false, -1, version).saved());
    if (!w.window->openEventFile(path, now)) return kReplayError;
    ReplayTick r = kReplayNothing;
    for (int guard = 0; guard < 100000 && w.window->isReplaying(); ++guard) r = w.window->replayStep(now += 1);
    return r;
  }
  TPaper& work() { return *rec.x.doc; }
  TFlowImage& flow() { return *rec.x.flow; }

  pg::testing::TempFolder dir;
  ReplayFixture rec;
  CanvasFixture w;
  uint32_t now = 1000;
};

// Writers before version 37 showed all layers only while two or more were
// hidden: a recording of theirs replays by that rule (with one hidden the
// command shows nothing), ours by our own.
TEST(OlderWriterReplay, ShowingAllLayersFollowsTheRuleOfTheWritersVersion) {
  struct Case {
    int32_t version;
    int32_t hidden;
    bool shows;
  };
  const Case cases[] = {{43, 1, true}, {37, 1, true}, {36, 1, false}, {36, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + ", hidden " + std::to_string(c.hidden));
    OlderWriter t;
    TPaper& d = t.work();
    for (int32_t i = 1; i <= 2; ++i) ASSERT_TRUE(CLayerOps(d).newLayerEx(&t.flow(), i, true, 255, 3, 48, 64, true));
    for (int32_t i = 0; i < c.hidden; ++i) ASSERT_TRUE(CLayerOps(d).setLayerVisible(1 + i, false, true));
    ASSERT_TRUE(CLayerOps(d).showAllLayers(0, true, true));
    EXPECT_EQ(t.replayAs(c.version), kReplayEnd);
    EXPECT_EQ(t.w.doc().layers()->visibleCount(), c.shows ? 3 : 3 - c.hidden);
  }
}

// The one-pixel growth and shrinking of a selection carries whether the
// mask's image grows with it: the menu's form grows the image where the
// selection touches its edge, the other keeps its size. Either replays as
// it was done.
TEST(OlderWriterReplay, GrowingTheSelectionByOnePixelKeepsTheImageSizeItWasDoneWith) {
  for (const bool inPlace : {false, true})
    for (const bool grow : {true, false}) {
      SCOPED_TRACE(std::string(inPlace ? "in place, " : "growing the image, ") + (grow ? "grow" : "shrink"));
      OlderWriter t;
      TPaper& d = t.work();
      // Everything selected: the selection touches every edge of its image.
      ASSERT_TRUE(CMaskOps(d).maskFillAll(t.flow(), 0, true));
      const int32_t mask = d.masks()->current();
      ASSERT_TRUE(inPlace ? CMaskOps(d).inflateMaskInPlace(0, grow, mask, true)
                          : CMaskOps(d).inflateMask(0, grow, mask, true));
      const std::string done = picture(d);
      ASSERT_EQ(t.replayAs(43), kReplayEnd);
      EXPECT_EQ(picture(t.w.doc()), done);
    }
}

// A watercolour pen stroke takes the pen's pressure-to-opacity switch from
// the stroke values from version 34 on; a recording of an older writer keeps
// the switch of its stroke settings. Ours replays to the pixels of the work.
TEST(OlderWriterReplay, TheWatercolourPenTakesThePressureSwitchByTheWritersVersion) {
  std::string replayed[2];
  for (const int32_t version : {43, 33}) {
    SCOPED_TRACE("version " + std::to_string(version));
    OlderWriter t;
    TPaper& d = t.work();
    t.rec.paint(ReplayFixture::line(4, 20, 60, 26, 10));
    t.rec.usePenEngine();
    SPenRenderParam method;
    ASSERT_TRUE(penRenderParamOfKind(method, 11));
    ASSERT_TRUE(t.rec.penTool.setRenderParam(method, 7));
    SStrokeParam values = d.penEngine()->getParam();
    values.pressureOpacity = 1;
    d.penEngine()->setParam(values);
    t.rec.tool.ifTRANSPARENCY = 0;  // the stroke settings say otherwise
    t.rec.paintEngine(ReplayFixture::line(30, 4, 34, 44, 12, 0.2f, 1.0f));
    const std::string done = picture(d);
    ASSERT_EQ(t.replayAs(version), kReplayEnd);
    replayed[version == 43 ? 0 : 1] = picture(t.w.doc());
    if (version == 43) {
      EXPECT_EQ(replayed[0], done);
    }
  }
  EXPECT_NE(replayed[1], replayed[0]) << "an older writer's stroke keeps its own switch";
}

}  // namespace older_writer_replay_test
}  // namespace pg::test
