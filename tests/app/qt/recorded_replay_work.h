#pragma once
// A recording that replays in a window for tests of what the user does
// meanwhile: strokes on two layers, a second mask, a long replayed filter
// that lets the user in between its bands; and what a replay must leave
// alone of the document it replays into; the steps of a test that uses
// them: the user let in inside a replayed step, the replay played on to its
// end.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include <QTimer>

#include "app/app_profile.h"
#include "app/batch_fixture.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "document/layer_ops.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "record/event_store.h"

namespace pg::test {

// Strokes on two layers, a second mask, a Gaussian blur over a layer tall
// enough that it lets the user in between its bands, and strokes after it;
// saved as "layers.ke4". The blur is the fifth event.
struct RecordedLayers : BatchFolder {
  RecordedLayers() {
    TPaper& doc = *work.x.doc;
    work.paint(ReplayFixture::line(8, 1000, 56, 1050, 30));
    EXPECT_TRUE(CLayerOps(doc).newLayerCmd(work.x.flow.get(), 0, true));
    work.paint(ReplayFixture::line(4, 900, 60, 1100, 20));
    std::vector<uint8_t> amount(SFltAmount::kSize, 0);
    writeLE32(amount.data(), std::bit_cast<uint32_t>(4.0f));
    EXPECT_EQ(runFilter(doc, *work.x.flow, doc.currentLayerIndex(), *filterByCommand("filterGaussianBlur"),
                        amount.data(), uint32_t(amount.size()), nullptr, true),
              FilterResult::Done);
    EXPECT_TRUE(CMaskOps(doc).newMask(*work.x.flow, doc.currentLayerIndex(), doc.masks()->count() - 1, true));
    for (int i = 0; i < 40; ++i) work.paint(ReplayFixture::line(4.0f + float(i % 30), 800 + 20 * i, 50, 1200 - 9 * i, 16));
    CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.composite().Width, doc.composite().Height}, false);
    CPaperEventDocument events(doc);
    EXPECT_TRUE(saveEventFile(path(), events, false).saved());
  }
  std::string path() const { return dir.file("layers.ke4"); }

  ReplayFixture work{64, 3200};
};

// What a replay must leave alone: the document's layers, masks, pixels and
// current items, its recording and its modified flag.
struct SReplayedState {
  std::string picture;
  uint32_t events = 0;
  bool modified = false;
  friend bool operator==(const SReplayedState&, const SReplayedState&) = default;
};

inline SReplayedState stateOf(TDrawWindow& w) {
  const CEventMngr* store = documentEventStore(w.paper());
  return {picture(w.paper()), store ? store->committedCount() : 0u, w.isModified()};
}

// The recording replayed by hand in form (testing::replayByHandUpTo) until
// the blur is its next event; null where it did not get there.
inline TDrawWindowWidget* replayUpToTheBlur(TMainForm& form, const RecordedLayers& r) {
  TDrawWindowWidget* w = testing::replayByHandUpTo(form, r.path(), 4);
  return w != nullptr && w->window().replayedEvents() == 4u ? w : nullptr;
}

// Tests of replays through the main window: the application up, and the
// pace the user sets (the profile's wait between steps) at full speed
// before and after each test, whatever the test set it to.
class ReplayAtFullSpeed : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    appProfile().eventWait = 0;
  }
  void TearDown() override { appProfile().eventWait = 0; }
};

// One tick of form with `use` run where the replaying window's step lets the
// user in (a long replayed filter between its bands); whether it ran there.
// A step that never lets the user in leaves `use` unrun, also afterwards.
[[nodiscard]] inline bool insideTheNextStep(TMainForm& form, TDrawWindow& window, const std::function<void()>& use) {
  bool ran = false;
  QTimer letIn;
  letIn.setSingleShot(true);
  QObject::connect(&letIn, &QTimer::timeout, [&] {
    ASSERT_TRUE(window.insideReplayStep());
    use();
    ran = true;
  });
  letIn.start(0);
  emit form.ticked();
  return ran;
}

// The replay in window, paused or not, played on at full speed by form's
// tick; whether it reached its end.
[[nodiscard]] inline bool playOnToTheEnd(TMainForm& form, TDrawWindow& window) {
  appProfile().eventWait = 0;
  if (window.isReplayPaused()) testing::runCommand(form, "ActEventPause");
  for (int i = 0; i < 100000 && window.isReplaying(); ++i) emit form.ticked();
  return !window.isReplaying();
}

}  // namespace pg::test
