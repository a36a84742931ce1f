// Select > Colour range while a replay runs in a window: on the replaying
// document the menu item is disabled and the command does nothing, running,
// paused or inside a long replayed filter; on the user's own document
// beside it the dialog picks, recomputes and applies what it would with no
// replay at all, whatever the replay's steps do meanwhile (they run in their
// own window with its own working image), and the replay then plays on to
// the recording's picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "app/app_profile.h"
#include "app/qt/color_mask_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/menu_command.h"
#include "app/qt/recorded_replay_work.h"
#include "canvas/qt/draw_window_widget.h"
#include "document/layer_fill.h"
#include "modal_dialog.h"
#include "platform/message_service.h"
#include "test_support/qt_app.h"
#include "test_support/qt_wait.h"
#include "filters/qt/preview_filter.h"

namespace pg::test {
namespace {

enum class EWhen { Running, Paused, InsideAFilter };

const char* nameOf(EWhen when) {
  return when == EWhen::Running ? "running" : when == EWhen::Paused ? "paused" : "inside a replayed filter";
}

class ColourRangeDuringReplay : public ReplayAtFullSpeed {
 protected:
  // A document of the user's own: red and blue halves, recorded.
  static TDrawWindowWidget* ownDocument(TMainForm& form) {
    TDrawWindowWidget* own = form.newDrawWindow(QStringLiteral("own"), 200, 100, 72);
    if (own == nullptr) return nullptr;
    TDrawWindow& w = own->window();
    TPaper& doc = w.paper();
    if (!CLayerFill(doc).fillLayerColor(w.flow(), 0, 0xFF0000u, w.shared().toolStroke(), true, true) ||
        !CMaskOps(doc).maskFigureRect(w.flow(), 0, {100, 0}, {200, 100}, 0, w.shared().toolStroke(), true) ||
        !CLayerFill(doc).fillLayerColor(w.flow(), 0, 0x0000FFu, w.shared().toolStroke(), true, true) ||
        !CMaskOps(doc).maskFillNone(w.flow(), 0, true))
      return nullptr;
    return own;
  }

  static void activate(TMainForm& form, TDrawWindowWidget& w) {
    form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w.parentWidget()));
  }

  // The user's work in the dialog: a pick in the result preview, a click in
  // the source's view, then (between the two, `meanwhile`) the range
  // widened and recomputed by its timer, and a pick added; then OK.
  static void pickInTheDialog(std::function<void()> meanwhile) {
    testing::onDialog<TFormColorMask>([meanwhile](TFormColorMask& d) {
      const QSize size = d.previewSize();
      d.pickAt(QPoint(size.width() / 4, size.height() / 2), Qt::NoModifier);
      meanwhile();
      QWidget* source = d.sourceFrame();
      QTest::mouseClick(source, Qt::LeftButton, {}, QPoint(source->width() / 4, source->height() / 2));
      // Through another value: the range the last OK left is remembered.
      d.rangeSlider()->setValue(30);
      d.rangeSlider()->setValue(90);
      meanwhile();
      EXPECT_TRUE(testing::fireTimer(d.timer()));
      d.pickAt(QPoint(3 * size.width() / 4, size.height() / 2), Qt::ShiftModifier);
      meanwhile();
    });
  }

  RecordingMessageService messages;
  ScopedMessageService scope{messages};
};

TEST_F(ColourRangeDuringReplay, TheCommandDoesNothingOnTheReplayingDocument) {
  RecordedLayers r;
  for (const EWhen when : {EWhen::Running, EWhen::Paused, EWhen::InsideAFilter}) {
    SCOPED_TRACE(nameOf(when));
    TMainForm form;
    form.resize(1200, 800);
    form.show();
    TDrawWindowWidget* w = replayUpToTheBlur(form, r);
    ASSERT_NE(w, nullptr);
    TDrawWindow& window = w->window();
    ASSERT_TRUE(window.isReplaying());
    bool dialog = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog = true;
        d->reject();
      }
    });
    watch.start(1);
    const auto tryIt = [&] {
      const SReplayedState before = stateOf(window);
      EXPECT_FALSE(testing::commandEnabled(form, "ActSelColorRange"));
      form.actions().action("ActSelColorRange")->trigger();
      QApplication::processEvents();
      EXPECT_FALSE(dialog) << "the dialog opened on the replaying document";
      EXPECT_EQ(stateOf(window), before);
      EXPECT_TRUE(window.isReplaying());
    };
    appProfile().eventWait = 1000000;
    if (when == EWhen::InsideAFilter) {
      appProfile().eventWait = 0;
      ASSERT_TRUE(insideTheNextStep(form, window, tryIt)) << "the user was let in inside the blur";
    } else {
      if (when == EWhen::Paused) testing::runCommand(form, "ActEventPause");
      tryIt();
    }
    ASSERT_TRUE(playOnToTheEnd(form, window));
    EXPECT_EQ(picture(window.paper()), picture(*r.work.x.doc)) << "the replay";
    window.exchangeModified(false);
  }
}

TEST_F(ColourRangeDuringReplay, TheDialogOnAnotherDocumentSelectsAsWithNoReplay) {
  RecordedLayers r;
  // The same picks on the same document with no replay anywhere.
  std::string expected;
  {
    TMainForm form;
    form.resize(1200, 800);
    form.show();
    TDrawWindowWidget* own = ownDocument(form);
    ASSERT_NE(own, nullptr);
    pickInTheDialog([] {});
    testing::runCommand(form, "ActSelColorRange");
    ASSERT_TRUE(own->window().paper().hasSelection());
    expected = picture(own->window().paper());
    own->window().exchangeModified(false);
  }
  for (const EWhen when : {EWhen::Running, EWhen::Paused, EWhen::InsideAFilter}) {
    SCOPED_TRACE(nameOf(when));
    TMainForm form;
    form.resize(1200, 800);
    form.show();
    TDrawWindowWidget* own = ownDocument(form);
    ASSERT_NE(own, nullptr);
    // Running or paused past the blur (strokes follow), or with the blur next.
    TDrawWindowWidget* w = testing::replayByHandUpTo(form, r.path(), when == EWhen::InsideAFilter ? 4 : 5);
    ASSERT_NE(w, nullptr);
    TDrawWindow& window = w->window();
    ASSERT_TRUE(window.isReplaying());
    if (when == EWhen::Paused) testing::runCommand(form, "ActEventPause");
    // The replay's steps while the dialog is up, driven by hand (the main
    // window's timer steps only the document in front): running, or the
    // Step of the paused replay.
    uint32_t clock = 1u << 30;
    const auto replaySteps = [&] {
      if (when == EWhen::InsideAFilter || !window.isReplaying()) return;
      for (int i = 0; i < 2; ++i)
        (void)(when == EWhen::Paused ? window.replaySingleStep(clock += 100000) : window.replayStep(clock += 100000));
    };
    const uint32_t replayedBefore = window.replayedEvents();
    const auto useTheDialog = [&] {
      activate(form, *own);
      ASSERT_TRUE(testing::commandEnabled(form, "ActSelColorRange"));
      pickInTheDialog(replaySteps);
      testing::runCommand(form, "ActSelColorRange");
    };
    if (when == EWhen::InsideAFilter) {
      ASSERT_TRUE(insideTheNextStep(form, window, useTheDialog)) << "the user was let in inside the blur";
    } else {
      useTheDialog();
      EXPECT_GT(window.replayedEvents(), replayedBefore) << "the replay stood still";
    }
    EXPECT_EQ(picture(own->window().paper()), expected);
    activate(form, *w);
    ASSERT_TRUE(playOnToTheEnd(form, window));
    EXPECT_EQ(picture(window.paper()), picture(*r.work.x.doc)) << "the replay";
    for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
  }
}

}  // namespace
}  // namespace pg::test
