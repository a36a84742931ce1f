// Replay through the main window under the offscreen platform: a recording
// opened for replay in a new window is stepped by the 50 ms tick to the
// pixels of the work; the Event menu pauses, steps one event, stops after
// asking, and sets the interval; the user's own work beside a replay runs
// whole; a file that does not open is reported and leaves no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include <QAction>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include "app/app_profile.h"
#include "app/batch_fixture.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "core/planes.h"
#include "canvas/draw_window.h"
#include "core/block_image.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "canvas/qt/draw_window_widget.h"
#include "app/qt/modal_dialog.h"
#include "document/layer_ops.h"
#include "document/paper.h"
#include "io/qt/file_dialog.h"
#include "record/event_store.h"
#include "ui/qt/res_text.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "platform/message_service.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/main_form_replay_fixture.h"
#include "canvas/tablet_input.h"
#include "test_support/qt_app.h"
#include "test_support/qt_wait.h"
#include "app/qt/event_report_dialog.h"
#include "record/event_vocabulary.h"
#include "record/legacy_event_packet.h"
#include "record/legacy_stream_fixture.h"
#include "io/legacy_document.h"
#include "io/legacy_document_fixture.h"
#include "replay/replay_report.h"
#include "toolwin/qt/event_view.h"
#include "toolwin/qt/item_list_view.h"
#include "toolwin/qt/layer_panel_view.h"
#include "ui/qt/progress_bar.h"
#include "toolwin/qt/tool_button.h"
#include "toolwin/qt/tool_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QGuiApplication>
#include <QDialog>
#include <QKeySequence>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QToolButton>
#include <filesystem>

namespace pg::test {
namespace {

TEST_F(MainFormReplay, TheTickReplaysARecordingToThePixelsOfTheWork) {
  TMainForm form;
  form.show();
  TDrawWindowWidget* w = form.openEventsForReplay(QString::fromStdString(r.dir.file("strokes.ke4")));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->window().isReplaying());
  ASSERT_TRUE(replayEnds(w->window()));
  EXPECT_TRUE(samePixels(*r.f.x.doc, w->window().paper()));
  EXPECT_TRUE(w->window().canEdit(true, false, false));
  // The Layers panel shows the replayed layer's thumbnail at once, as it
  // shows once a click on its row draws the list again (it stayed white).
  TLayerPanelView* panel = form.toolWindow()->layerPanel();
  ASSERT_NE(panel, nullptr);
  TItemListView* list = panel->layerListView();
  ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible() && list->width() > 0; }, 5000));
  const QImage shown = list->grab().toImage();
  panel->layers().redraw();
  EXPECT_TRUE(list->grab().toImage() == shown) << "the list showed thumbnails of before the replay";
}

TEST_F(MainFormReplay, OpeningARecordingLikeAnyFileReplaysItAndListsItOnce) {
  TMainForm form;
  form.show();
  const QString path = QString::fromStdString(r.dir.file("strokes.ke4"));
  TDrawWindowWidget* w = form.openFile(path);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->window().isReplaying());
  ASSERT_TRUE(replayEnds(w->window()));
  EXPECT_TRUE(samePixels(*r.f.x.doc, w->window().paper()));
  EXPECT_EQ(form.openFile(path), w) << "the same file comes to the front";
  EXPECT_EQ(form.drawWindows().size(), 1);
}

TEST_F(MainFormReplay, TheEventMenuPausesStepsAndStops) {
  TMainForm form;
  TDrawWindowWidget* w = replayStrokesByHand(form);
  ASSERT_NE(w, nullptr);
  TDrawWindow& window = w->window();
  trigger(form, "ActEventPause");
  EXPECT_TRUE(window.isReplayPaused());
  form.actions().updateAll();
  EXPECT_TRUE(form.actions().action("ActEventPause")->isChecked());
  for (int i = 0; i < 3; ++i) emit form.ticked();
  EXPECT_EQ(window.replayedEvents(), 0u);
  trigger(form, "ActEventStep");
  EXPECT_EQ(window.replayedEvents(), 1u);
  EXPECT_TRUE(window.isReplayPaused());
  // The intervals: each sets its value and shows it checked.
  trigger(form, "ActEventWait3");
  EXPECT_EQ(appProfile().eventWait, 8);
  form.actions().updateAll();
  EXPECT_TRUE(form.actions().action("ActEventWait3")->isChecked());
  EXPECT_FALSE(form.actions().action("ActEventWait0")->isChecked());
  trigger(form, "ActEventWait0");
  // Stop: asked, and Yes ends the replay with the document usable.
  trigger(form, "ActEventPause");
  EXPECT_FALSE(window.isReplayPaused());
  messages.queueAnswer(kMrYes);
  trigger(form, "ActEventStop");
  emit form.ticked();
  EXPECT_FALSE(window.isReplaying());
  EXPECT_TRUE(window.canEdit(true, false, false));
  form.actions().updateAll();
  EXPECT_FALSE(form.actions().action("ActEventStop")->isEnabled());
}

// A replay gives the event loop its turn: a tick replays a slice of a
// stroke, the Event menu stays live between ticks, and its Stop ends the
// replay at the next tick, the stroke it stood in completed.
TEST_F(MainFormReplay, ATickReplaysASliceOfAStrokeAndStopEndsTheReplayAtTheNext) {
  TMainForm form;
  TDrawWindowWidget* w = replayStrokesByHand(form);
  ASSERT_NE(w, nullptr);
  TDrawWindow& window = w->window();
  uint64_t now = 0;
  window.setReplayClock([&now] { return now += 10; });  // every reading 10 ms later
  emit form.ticked();  // the reset point that began the recorded document
  ASSERT_EQ(window.replayedEvents(), 1u);
  now = 0;
  emit form.ticked();
  ASSERT_TRUE(window.isReplaying());
  EXPECT_EQ(window.replayedEvents(), 1u) << "the tick ended inside the first stroke";
  EXPECT_LE(now, 10u * (kReplaySliceMs / 10u + 3u)) << "the tick kept to its slice";
  form.actions().updateAll();
  EXPECT_TRUE(form.actions().action("ActEventStop")->isEnabled());
  messages.queueAnswer(kMrYes);
  trigger(form, "ActEventStop");
  emit form.ticked();
  EXPECT_FALSE(window.isReplaying());
  EXPECT_TRUE(window.canEdit(true, false, false));
  // The first stroke is there whole: the recording's first stroke replayed alone.
  ReplayFixture first;
  first.paint(ReplayFixture::line(4.0f, 5, 50, 40, 16));
  EXPECT_TRUE(samePixels(*first.x.doc, window.paper()));
}

// A filter over a layer taller than one stretch of tile rows is one packet:
// the tick lets the user in between its bands once its slice has passed,
// and the Event menu's Stop chosen there stops the filter at once and asks.
// Yes ends the replay with the work before the filter; No lets the next tick
// run the filter again whole, and the replay goes on to the work.
TEST_F(MainFormReplay, StopInsideALongFilterEndsTheReplayBeforeItOrRunsItAgain) {
  RecordedFilter f;
  // Its documents' fixtures install message services of their own.
  const ScopedMessageService questions{messages};
  for (const int answer : {kMrYes, kMrNo}) {
    SCOPED_TRACE(answer == kMrYes ? "yes" : "no");
    TMainForm form;
    form.show();
    form.timer().stop();
    TDrawWindowWidget* w = testing::replayByHandUpTo(form, f.path(), 2);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->window().replayedEvents(), 2u) << "the blur is next";
    TDrawWindow& window = w->window();
    ASSERT_TRUE(chooseStopInsideTheNextStep(form, answer)) << "the user was let in inside the blur";
    if (answer == kMrYes) {
      EXPECT_FALSE(window.isReplaying());
      EXPECT_TRUE(window.canEdit(true, false, false));
      EXPECT_TRUE(samePixels(*f.upToFilter.x.doc, window.paper()));
      continue;
    }
    EXPECT_TRUE(window.isReplaying());
    EXPECT_EQ(window.replayedEvents(), 2u) << "the blur counts once it ran whole";
    for (int tick = 0; tick < 100 && window.isReplaying(); ++tick) emit form.ticked();
    EXPECT_FALSE(window.isReplaying());
    EXPECT_TRUE(samePixels(*f.work.x.doc, window.paper()));
  }
}

// Work the user starts while a long replayed packet has let them in is the
// user's own, whatever the replay was asked meanwhile. After the replay's
// Stop, each piece of work on another document (a filter or a fill from the
// menus, the fill tool clicked on the document) comes out whole, as on a
// twin document beside no replay; a second replay of the recording, opened
// from the Event menu and brought to its end there by the main window's
// ticks, reaches the pixels of the work. The first replay then asks its
// question after its step (No) and goes on to the work.
TEST_F(MainFormReplay, TheUsersOwnWorkInsideALongReplayedPacketRunsWhole) {
  RecordedFilter f;
  const ScopedMessageService questions{messages};
  auto bringUp = [](TMainForm& form, TDrawWindowWidget* w) {
    form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    ASSERT_EQ(form.activeDrawWindow(), w);
  };
  auto command = [this](const char* name) {
    return [this, name](TMainForm& form, TDrawWindowWidget&) { trigger(form, name); };
  };
  struct Case {
    const char* what;
    // The work on the document, or nullptr for the second replay.
    std::function<void(TMainForm&, TDrawWindowWidget&)> work;
  };
  const Case cases[] = {
      {"Filter > Invert", command("actFilterNega")},
      {"Edit > Fill", command("ActEditFill")},
      {"the fill tool clicked on the document",
       [](TMainForm& form, TDrawWindowWidget& d) {
         form.toolWindow()->model().setToolMode(ToolMode::BucketFill);
         QTest::mouseClick(form.toolWindow()->toolButton(7), Qt::LeftButton, {}, QPoint(4, 4));
         ASSERT_EQ(form.toolWindow()->model().toolMode(), ToolMode::BucketFill);
         const TPointF at = d.window().imageToClient({30.0f, 40.0f});
         QTest::mouseClick(d.viewport(), Qt::LeftButton, {}, QPoint(int(at.X), int(at.Y)));
       }},
      {"Event > Open", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainForm form;
    form.show();
    form.timer().stop();
    // Two documents as tall as the replayed one, the work done on the
    // second with no replay.
    TDrawWindowWidget* own[2] = {};
    for (TDrawWindowWidget*& d : own) {
      d = form.newDrawWindow(QStringLiteral("own"), 64, 3200, 72);
      ASSERT_NE(d, nullptr);
    }
    if (c.work) {
      bringUp(form, own[1]);
      c.work(form, *own[1]);
      ASSERT_FALSE(samePixels(own[1]->window().paper(), own[0]->window().paper())) << "the work changed nothing";
    }
    TDrawWindowWidget* w = testing::replayByHandUpTo(form, f.path(), 2);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->window().replayedEvents(), 2u) << "the blur is next";
    TDrawWindow& window = w->window();
    bool chosen = false;
    TDrawWindowWidget* second = nullptr;
    QTimer::singleShot(0, &form, [&] {
      form.actions().updateAll();
      trigger(form, "ActEventStop");
      if (c.work) {
        bringUp(form, own[0]);
        c.work(form, *own[0]);
      } else {
        // A copy: the recording itself is shown already.
        const std::string copy = f.dir.file("copy.ke4");
        std::filesystem::copy_file(f.path(), copy, std::filesystem::copy_options::overwrite_existing);
        triggerWithFile(form, "ActEventOpen", copy);
        second = form.activeDrawWindow();
        ASSERT_NE(second, w);
        ASSERT_TRUE(second->window().isReplaying());
        uint64_t later = 0;
        second->window().setReplayClock([&later] { return later += 100; });
        for (int tick = 0; tick < 100 && second->window().isReplaying(); ++tick) emit form.ticked();
      }
      bringUp(form, w);
      chosen = true;
    });
    messages.queueAnswer(kMrNo);
    emit form.ticked();
    ASSERT_TRUE(chosen) << "the user was let in inside the blur";
    if (second != nullptr) {
      EXPECT_FALSE(second->window().isReplaying());
      EXPECT_TRUE(samePixels(*f.work.x.doc, second->window().paper())) << "the second replay";
    } else {
      EXPECT_TRUE(samePixels(own[1]->window().paper(), own[0]->window().paper())) << "the user's own work";
    }
    ASSERT_TRUE(window.isReplaying());
    for (int tick = 0; tick < 100 && window.isReplaying(); ++tick) emit form.ticked();
    EXPECT_FALSE(window.isReplaying());
    EXPECT_TRUE(samePixels(*f.work.x.doc, window.paper())) << "the replay";
    for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
  }
}

// The pen's eraser end, lifted over a document of the user's own, switched
// the tool window to its second tool. Taken away from the pad while the
// active window's replay stands inside a replayed stroke, the pen gives the
// first tool back at once, as it does between the replay's strokes: a
// replayed stroke is not one the user draws.
TEST_F(MainFormReplay, ThePenLeavingThePadGivesTheFirstToolBackAlsoInsideAReplayedStroke) {
  using Cap = QInputDevice::Capability;
  QPointingDevice eraser("test eraser", 4244, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
                         Cap::Position | Cap::Pressure, 1, 3);
  TMainForm::tabletDevices() = [&eraser] { return QList<const QInputDevice*>{&eraser}; };
  struct SDevicesBack {
    ~SDevicesBack() { TMainForm::tabletDevices() = nullptr; }
  } devicesBack;
  for (const bool insideAStroke : {false, true}) {
    SCOPED_TRACE(insideAStroke ? "inside a replayed stroke" : "between the replay's strokes");
    TMainForm form;
    form.show();
    form.timer().stop();
    ASSERT_NE(form.newDrawWindow(QStringLiteral("own"), 40, 30, 72), nullptr);
    ASSERT_TRUE(form.tablet().isOpen());
    auto send = [&form, &eraser](QEvent::Type type) {
      QTabletEvent e(type, &eraser, QPointF(5, 5), QPointF(5, 5), 0.0, 0.0f, 0.0f, 0.0f, 0.0, 0.0f, Qt::NoModifier,
                     Qt::NoButton, Qt::NoButton);
      QCoreApplication::sendEvent(form.windowHandle(), &e);
    };
    send(QEvent::TabletEnterProximity);
    send(QEvent::TabletMove);
    ASSERT_EQ(form.toolWindow()->model().buttonSlot(), 1) << "the eraser end over the user's document";
    TDrawWindowWidget* w = form.openEventsForReplay(QString::fromStdString(r.dir.file("strokes.ke4")));
    ASSERT_NE(w, nullptr);
    TDrawWindow& window = w->window();
    uint64_t now = 0;
    window.setReplayClock([&now] { return now += 10; });  // short slices: a stroke takes many ticks
    emit form.ticked();  // the reset point
    if (insideAStroke) emit form.ticked();
    ASSERT_EQ(window.isStrokeOpen(), insideAStroke);
    send(QEvent::TabletLeaveProximity);
    EXPECT_EQ(form.toolWindow()->model().buttonSlot(), 0);
    window.exchangeModified(false);
  }
}

// Only the document in front replays: while the user paints in another
// document brought to the front, the replay waits where it stands (idle
// time and ticks step nothing behind), the stroke comes out as it does with
// no replay beside it, and brought to the front again the replay goes on to
// the pixels of the work. The replay was in front first, so that the tool
// window showed its brushes before the other document was brought up.
TEST_F(MainFormReplay, AReplayBehindTheDocumentPaintedInWaitsAndTheStrokeIsAsWithoutIt) {
  for (int i = 0; i < 60; ++i) r.f.paint(ReplayFixture::line(4.0f + float(i % 30), 5 + i % 7, 50, 40 - i % 20, 16));
  {
    CPaperEventDocument events(*r.f.x.doc);
    ASSERT_TRUE(saveEventFile(r.dir.file("long.ke4"), events, false).saved());
  }
  std::vector<uint32_t> strokes[2];
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside a replay" : "alone");
    TMainForm form;
    form.show();
    TDrawWindowWidget* own = form.newDrawWindow(QStringLiteral("own"), 200, 160, 72);
    ASSERT_NE(own, nullptr);
    QMdiSubWindow* ownFrame = form.documentArea()->activeSubWindow();
    TDrawWindowWidget* replay = nullptr;
    uint64_t now = 0;
    if (beside) {
      replay = form.openEventsForReplay(QString::fromStdString(r.dir.file("long.ke4")));
      ASSERT_NE(replay, nullptr);
      replay->window().setReplayClock([&now] { return now += 10; });  // short slices: many steps
      for (int i = 0; i < 20; ++i) emit form.ticked();
      ASSERT_TRUE(form.toolWindow()->model().replayDisplay());
      form.documentArea()->setActiveSubWindow(ownFrame);
    }
    ASSERT_EQ(form.activeDrawWindow(), own);
    QTest::mouseClick(form.toolWindow()->toolButton(2), Qt::LeftButton, {}, QPoint(4, 4));  // the brush
    ASSERT_TRUE(testing::activateAndWait(form));
    QWidget* view = own->viewport();
    const TPointF a = own->window().imageToClient({20.0f, 20.0f}), b = own->window().imageToClient({160.0f, 120.0f});
    const QPoint from(int(a.X), int(a.Y)), to(int(b.X), int(b.Y));
    const uint32_t before = replay ? replay->window().replayedEvents() : 0;
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 40; ++i) {
      QTest::mouseMove(view, from + (to - from) * i / 40);
      QApplication::processEvents();  // the idle steps of the replay
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    for (int i = 0; i < 5; ++i) emit form.ticked();
    if (replay) {
      EXPECT_EQ(replay->window().replayedEvents(), before) << "the replay stepped behind the document in front";
      EXPECT_TRUE(replay->window().isReplaying());
    }
    strokes[beside] = testing::composedPicture(own->window().paper());
    if (replay) {
      form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(replay->parentWidget()));
      for (int i = 0; i < 100000 && replay->window().isReplaying(); ++i) emit form.ticked();
      ASSERT_FALSE(replay->window().isReplaying());
      EXPECT_TRUE(samePixels(*r.f.x.doc, replay->window().paper())) << "the replay";
    }
    for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
  }
  ASSERT_FALSE(strokes[0].empty());
  EXPECT_NE(std::count(strokes[0].begin(), strokes[0].end(), strokes[0].front()), std::ssize(strokes[0]))
      << "the stroke left marks";
  EXPECT_TRUE(strokes[1] == strokes[0]) << "the stroke beside the replay";
}

// A widget of the type among the application's windows, or nullptr.
template <class T>
T* findWidget(const char* objectName = nullptr) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = qobject_cast<T*>(w); t && (!objectName || w->objectName() == QLatin1String(objectName))) return t;
  return nullptr;
}

// The program closing (every question answered, or a stop request inside a
// long packet) ends a running replay where it stands: no question about
// ending it, no report after it, and the document usable as far as it came.
TEST_F(MainFormReplay, TheProgramsEndStopsARunningReplayWithoutAQuestionOrAReport) {
  TMainForm form;
  TDrawWindowWidget* w = replayStrokesByHand(form);
  ASSERT_NE(w, nullptr);
  TDrawWindow& window = w->window();
  emit form.ticked();
  ASSERT_TRUE(window.isReplaying());
  messages.clear();
  form.stopReplaysForQuit();
  EXPECT_FALSE(window.isReplaying());
  EXPECT_TRUE(messages.shown().empty()) << messages.shown().front().text;
  QCoreApplication::processEvents();
  EXPECT_EQ(findWidget<TFormEventReport>(), nullptr) << "no report of a replay the program ended";
  EXPECT_TRUE(window.canEdit(true, false, false));
}

// The program asked to stop (SIGTERM and SIGINT come this way) while a long
// filter has let the user in: the window cannot close then, so the filter
// stops at its next stop question, the replay ends with the work before
// it, asking nothing and reporting nothing, and once the step has returned
// the request goes on as it does without a replay: each modified document
// is asked about; No closes the program, Cancel keeps it and the documents.
TEST_F(MainFormReplay, AStopRequestInsideALongFilterStopsItThenClosesTheNormalWay) {
  RecordedFilter f;
  const ScopedMessageService questions{messages};
  for (const int answer : {kMrNo, kMrCancel}) {
    SCOPED_TRACE(answer == kMrNo ? "no" : "cancel");
    TMainForm form;
    form.show();
    form.timer().stop();
    TDrawWindowWidget* other = form.newDrawWindow("other", 40, 30, 72);
    ASSERT_NE(other, nullptr);
    other->window().setModified(true);
    TDrawWindowWidget* w = testing::replayByHandUpTo(form, f.path(), 2);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->window().replayedEvents(), 2u) << "the blur is next";
    TDrawWindow& window = w->window();
    messages.clear();
    messages.setDefaultAnswer(answer);
    bool asked = false;
    bool closed = false;
    QTimer::singleShot(0, &form, [&] {
      form.requestStop([&closed] { closed = true; });
      asked = true;
      EXPECT_TRUE(window.isReplaying()) << "the blur's step still runs";
    });
    emit form.ticked();
    ASSERT_TRUE(asked) << "the user was let in inside the blur";
    EXPECT_FALSE(window.isReplaying());
    EXPECT_EQ(window.replayedEvents(), 2u) << "the stopped blur counts no event";
    EXPECT_TRUE(samePixels(*f.upToFilter.x.doc, window.paper()));
    EXPECT_FALSE(closed) << "nothing closes inside the step";
    QCoreApplication::processEvents();
    const std::string endQuestion = resString(kResAskEndReplay);
    bool savedAsked = false;
    for (const RecordingMessageService::Shown& m : messages.shown()) {
      EXPECT_NE(m.text, endQuestion) << "a stop request asks nothing about the replay";
      savedAsked = savedAsked || (m.kind == MessageKind::Question && m.text.find("other") != std::string::npos);
    }
    EXPECT_TRUE(savedAsked) << "the modified document was not asked about";
    EXPECT_EQ(findWidget<TFormEventReport>(), nullptr) << "no report of a replay the program ended";
    EXPECT_EQ(closed, answer == kMrNo);
    EXPECT_EQ(form.isVisible(), answer == kMrCancel);
    if (answer == kMrCancel) {
      EXPECT_TRUE(other->window().isModified());
      EXPECT_TRUE(window.canEdit(true, false, false));
    }
    messages.setDefaultAnswer(0);
  }
}

TEST_F(MainFormReplay, TheEventViewFollowsTheReplayAndTheReportClosesIt) {
  TMainForm form;
  TDrawWindowWidget* w = replayStrokesByHand(form);
  ASSERT_NE(w, nullptr);
  auto* view = findWidget<TEventView>("EventView");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(form.toolWindow()->model().replayDisplay());
  EXPECT_TRUE(view->model().replaying());
  EXPECT_TRUE(view->pauseButton()->isEnabled());
  for (int i = 0; i < 1000 && w->window().isReplaying(); ++i) emit form.ticked();
  ASSERT_FALSE(w->window().isReplaying());
  // The strokes in the log (five rows at most while the preferences hold no
  // length), and the display back to normal.
  ASSERT_GE(view->logList().getCount(), 1);
  EXPECT_LE(view->logList().getCount(), 5);
  bool strokes = false;
  for (int32_t i = 0; i < view->logList().getCount(); ++i)
    strokes = strokes || view->logList().getItemName(i).rfind(eventDisplayName(70), 0) == 0;
  EXPECT_TRUE(strokes);
  EXPECT_FALSE(form.toolWindow()->model().replayDisplay());
  EXPECT_FALSE(view->model().replaying());
  // The report comes once the step has returned.
  ASSERT_TRUE(testing::eventually([] { return findWidget<TFormEventReport>() != nullptr; }));
  auto* report = findWidget<TFormEventReport>();
  EXPECT_EQ(report->LblState->text().toStdString(), reportStateText(0));
  EXPECT_EQ(report->LblStep->text().toStdString(), reportStepText(w->window().replayedEvents()));
  EXPECT_EQ(report->LblFileName->text().toStdString(), "strokes.ke4");
  report->close();
  EXPECT_TRUE(testing::eventually([] { return findWidget<TFormEventReport>() == nullptr; }));
}

// A version 1.1 recording opened like any file replays as a recording of
// ours does: the tool window switches to its replay display (tools locked,
// the replayed brush), the event view shows the replay with its stop button
// (pause and step belong to the current format), the steps run back to back
// in idle time without the 50 ms tick, every record is logged, and the
// report comes at the end.
TEST_F(MainFormReplay, AVersion11RecordingReplaysInTheReplayDisplay) {
  LegacyStream s(80, 60);
  for (int16_t i = 0; i < 100; ++i)
    s.stroke(0, 0, 0x102030u * uint32_t(1 + i % 5), 2 * 256, {{int16_t(i % 70), 5, 1024}, {int16_t(i % 70 + 5), 50, 800}});
  s.end();
  ASSERT_TRUE(s.ok());
  TEventPacket packet;
  SLegacyStreamInfo info;
  ASSERT_TRUE(packet.adopt(s.bytes().data(), s.bytes().size(), info));
  const std::string path = r.dir.file("work.lge");
  ASSERT_TRUE(packet.saveToFile(path));

  TMainForm form;
  form.show();
  form.timer().stop();  // no tick: only idle time steps the replay
  auto* view = findWidget<TEventView>("EventView");
  ASSERT_NE(view, nullptr);
  view->setLogCapacity(200);
  TDrawWindowWidget* w = form.openFile(QString::fromStdString(path));
  ASSERT_NE(w, nullptr);
  TDrawWindow& window = w->window();
  ASSERT_TRUE(window.isLegacyReplay());
  EXPECT_TRUE(form.toolWindow()->model().replayDisplay());
  EXPECT_TRUE(view->model().replaying());
  EXPECT_TRUE(view->stopButton()->isEnabled());
  EXPECT_FALSE(view->pauseButton()->isEnabled());
  // Pause and step apply to the current event format only: the Event menu
  // (and the event view's menu, which holds the same items) offers Stop.
  form.actions().updateAll();
  EXPECT_FALSE(form.actions().action("ActEventPause")->isEnabled());
  EXPECT_FALSE(form.actions().action("ActEventStep")->isEnabled());
  EXPECT_TRUE(form.actions().action("ActEventStop")->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isReplaying(); }, 60000));
  EXPECT_EQ(window.replayedEvents(), 101u);
  // A run of the same event is one row of the log.
  ASSERT_GE(view->logList().getCount(), 1);
  EXPECT_EQ(view->logList().getItemName(0).rfind(eventDisplayName(legacyCodeKind(0)), 0), 0u);
  EXPECT_FALSE(form.toolWindow()->model().replayDisplay());
  EXPECT_FALSE(view->model().replaying());
  ASSERT_TRUE(QTest::qWaitFor([] { return findWidget<TFormEventReport>() != nullptr; }, 10000));
  auto* report = findWidget<TFormEventReport>();
  EXPECT_EQ(report->LblStep->text().toStdString(), reportStepText(window.replayedEvents()));
  report->close();
  ASSERT_TRUE(QTest::qWaitFor([] { return findWidget<TFormEventReport>() == nullptr; }, 10000));

  // The same recording carried by a version 1.1 document: Event > Open
  // replays it from its start in the replay display.
  LegacyDocLayerData layer;
  layer.pixels.assign(80 * 60, 0xFFFFFFu);
  const std::vector<uint8_t> file = writeLegacyDocument(legacyHeader(80, 60), {layer}, s.bytes());
  const std::string docPath = r.dir.file("work.lgb");
  FILE* f = std::fopen(docPath.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
  std::fclose(f);
  TDrawWindowWidget* watched = form.openRecording(QString::fromStdString(docPath), false);
  ASSERT_NE(watched, nullptr);
  ASSERT_TRUE(watched->window().isLegacyReplay());
  EXPECT_TRUE(form.toolWindow()->model().replayDisplay());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watched->window().isReplaying(); }, 60000));
  EXPECT_EQ(watched->window().replayedEvents(), 101u);
  EXPECT_EQ(watched->window().paper().width(), 80);
  ASSERT_TRUE(QTest::qWaitFor([] { return findWidget<TFormEventReport>() != nullptr; }, 10000));
  findWidget<TFormEventReport>()->close();
}

// The recording a version 1.1 document carries goes on after its replay:
// Event > Open replays it, the work painted afterwards is recorded after it,
// File > Save As keeps both in the native file, and Event > Open on that
// file replays the whole (the older records as one event) to the pixels the
// window shows. File > Open of the same document shows its layers, says
// that its recording is dropped, and records nothing.
TEST_F(MainFormReplay, AVersion11DocumentsRecordingGoesOnAndTheSavedWorkReplaysWhole) {
  LegacyStream s(80, 60);
  const uint32_t blue = 0x2040C0;
  s.record(513, {250, 240, 200})
      .stroke(0, 0, 0x203040, 3 * 256, {{5, 5, 1024}, {20, 9, 700}, {40, 30, 300}})
      .record(256, {3})
      .record(273, {1})
      .polygon(1, &blue, {{30, 10}, {70, 12}, {60, 50}})
      .record(275, {1, 128})
      .end();
  ASSERT_TRUE(s.ok());
  LegacyDocLayerData layer;
  layer.pixels.assign(80 * 60, 0xFFFFFFu);
  const std::vector<uint8_t> file = writeLegacyDocument(legacyHeader(80, 60), {layer}, s.bytes());
  const std::string docPath = r.dir.file("goes_on.lgb");
  ASSERT_TRUE(saveLegacyDocument(docPath, file));

  TMainForm form;
  form.resize(900, 700);
  form.show();
  const auto openEvents = [&](const std::string& path) {
    (void)setFileDialogRunner([&](SFileDialogRequest& request) {
      request.fileName = path;
      return true;
    });
    trigger(form, "ActEventOpen");
    (void)setFileDialogRunner(nullptr);
    return form.activeDrawWindow();
  };
  const auto closeReport = [] {
    ASSERT_TRUE(testing::eventually([] { return findWidget<TFormEventReport>() != nullptr; }));
    findWidget<TFormEventReport>()->close();
    ASSERT_TRUE(testing::eventually([] { return findWidget<TFormEventReport>() == nullptr; }));
  };

  TDrawWindowWidget* w = openEvents(docPath);
  ASSERT_NE(w, nullptr);
  TDrawWindow& window = w->window();
  ASSERT_TRUE(window.isLegacyReplay());
  ASSERT_TRUE(replayEnds(window));
  closeReport();
  ASSERT_TRUE(window.isRecording());

  // A pencil stroke across both layers' work.
  form.toolWindow()->model().setToolMode(ToolMode::Pencil);
  QWidget* view = w->viewport();
  const auto at = [&](float x, float y) {
    const TPointF p = window.imageToClient({x, y});
    return QPoint(int(p.X), int(p.Y));
  };
  QTest::mousePress(view, Qt::LeftButton, {}, at(10, 50));
  for (int i = 1; i <= 8; ++i) QTest::mouseMove(view, at(10.0f + 7.0f * float(i), 50.0f - 5.0f * float(i)));
  QTest::mouseRelease(view, Qt::LeftButton, {}, at(66, 10));
  const CLayerData& painted = *window.paper().getLayer(window.paper().currentLayerIndex());
  EXPECT_NE(painted.image->getPixel(38 + painted.offsetX, 30 + painted.offsetY) & 0xFFFFFF, 0xFFFFFFu)
      << "the stroke was painted";
  CDocCompose(window.paper()).composeRect(SRectXYWH{0, 0, 80, 60}, false);


  const std::string kci = r.dir.file("goes_on.kci");
  triggerWithFile(form, "ActFileSaveAs", kci);
  ASSERT_TRUE(std::filesystem::exists(kci));

  TDrawWindowWidget* again = openEvents(kci);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, w);
  ASSERT_TRUE(replayEnds(again->window()));
  closeReport();
  // Every layer, pixel for pixel.
  TPaper& live = window.paper();
  TPaper& replayed = again->window().paper();
  ASSERT_EQ(replayed.layerCount(), live.layerCount());
  for (int32_t i = 0; i < live.layerCount(); ++i) {
    const CLayerData& a = *live.getLayer(i);
    const CLayerData& b = *replayed.getLayer(i);
    EXPECT_EQ(a.opacity, b.opacity) << i;
    int32_t differing = 0;
    for (int32_t y = 0; y < live.height(); ++y)
      for (int32_t x = 0; x < live.width(); ++x)
        differing += a.image->getPixel(x + a.offsetX, y + a.offsetY) != b.image->getPixel(x + b.offsetX, y + b.offsetY);
    EXPECT_EQ(differing, 0) << "layer " << i;
  }

  TDrawWindowWidget* opened = form.openFile(QString::fromStdString(docPath));
  ASSERT_NE(opened, nullptr);
  ASSERT_FALSE(messages.shown().empty());
  EXPECT_EQ(messages.shown().back().text, resString(kResLegacyEventsIgnored));
  EXPECT_FALSE(opened->window().isRecording());
}

// The recording of work that went on from a version 1.1 document carries
// its older records as one packet, which sets the image up: replayed from
// the saved file, that stream lets the user in between its records once a
// slice has passed, and the Event menu's Stop chosen there stops it at once
// and asks. Yes ends the replay where the stream stood, with no stroke left
// open; No lets the ticks play on to the pixels of the document it was
// recorded from.
TEST_F(MainFormReplay, AVersion11StreamInASavedRecordingLetsTheUserInAndStops) {
  LegacyStream s(80, 60);
  for (int16_t i = 0; i < 40; ++i) {
    std::vector<std::array<int16_t, 3>> points;
    for (int16_t k = 0; k < 8; ++k) points.push_back({int16_t(i + k * 5), int16_t(5 + k * 6), int16_t(400 + k * 70)});
    s.stroke(1, 0, 0x102030u * uint32_t(1 + i % 5), 3 * 256, points);
  }
  s.end();
  ASSERT_TRUE(s.ok());
  const std::string docPath = whiteLegacyDocument("many.lgb", 80, 60, s);

  TMainForm form;
  form.show();
  const auto closeReport = [] {
    ASSERT_TRUE(testing::eventually([] { return findWidget<TFormEventReport>() != nullptr; }));
    findWidget<TFormEventReport>()->close();
    ASSERT_TRUE(testing::eventually([] { return findWidget<TFormEventReport>() == nullptr; }));
  };
  triggerWithFile(form, "ActEventOpen", docPath);
  TDrawWindowWidget* source = form.activeDrawWindow();
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->window().isLegacyReplay());
  ASSERT_TRUE(replayEnds(source->window()));
  closeReport();
  ASSERT_TRUE(source->window().isRecording()) << "the work goes on from the version 1.1 document";
  const std::string kci = r.dir.file("many.kci");
  triggerWithFile(form, "ActFileSaveAs", kci);
  ASSERT_TRUE(std::filesystem::exists(kci));

  form.timer().stop();
  for (const int answer : {kMrYes, kMrNo}) {
    SCOPED_TRACE(answer == kMrYes ? "yes" : "no");
    TDrawWindowWidget* w = form.openEventsForReplay(QString::fromStdString(kci));
    ASSERT_NE(w, nullptr);
    TDrawWindow& window = w->window();
    uint64_t now = 0;
    window.setReplayClock([&now] { return now += 100; });  // every reading a slice later
    ASSERT_TRUE(chooseStopInsideTheNextStep(form, answer)) << "the user was let in inside the stream";
    if (answer == kMrYes) {
      EXPECT_FALSE(window.isReplaying());
      EXPECT_FALSE(window.paper().strokeState().isOpen());
      EXPECT_TRUE(window.canEdit(true, false, false));
      EXPECT_FALSE(samePixels(source->window().paper(), window.paper())) << "stopped short of the stream's end";
      closeReport();
      // The recording that goes on from here holds the part of the stream
      // the document shows: saved and replayed, it gives the same picture.
      const std::string saved = r.dir.file("stopped.ke4");
      w->eventFileDialog = [&](TDrawWindowWidget&, const std::string&) { return saved; };
      trigger(form, "ActEventSaveAs");
      ASSERT_TRUE(std::filesystem::exists(saved));
      TDrawWindowWidget* again = form.openEventsForReplay(QString::fromStdString(saved));
      ASSERT_NE(again, nullptr);
      for (int tick = 0; tick < 100 && again->window().isReplaying(); ++tick) emit form.ticked();
      EXPECT_FALSE(again->window().isReplaying());
      EXPECT_TRUE(samePixels(window.paper(), again->window().paper()));
      closeReport();
      continue;
    }
    EXPECT_TRUE(window.isReplaying());
    for (int tick = 0; tick < 100 && window.isReplaying(); ++tick) emit form.ticked();
    EXPECT_FALSE(window.isReplaying());
    EXPECT_TRUE(samePixels(source->window().paper(), window.paper()));
    closeReport();
  }
}

TEST_F(MainFormReplay, TheRecordingIsSavedAndEndedFromTheEventMenu) {
  TMainForm form;
  form.show();
  TDrawWindowWidget* w = form.newDrawWindow("sketch", 64, 48, 72);
  ASSERT_NE(w, nullptr);
  form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
  // Edits reach the event log on the tick after them.
  emit form.ticked();
  ASSERT_TRUE(CLayerOps(w->window().paper()).setLayerOpacity(0, 90, true));
  emit form.ticked();
  auto* view = findWidget<TEventView>("EventView");
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->logList().getCount(), 1);
  EXPECT_EQ(view->logList().getItemName(0), eventDisplayName(eventNameIndex(4, 17)));
  std::string proposed;
  w->eventFileDialog = [&](TDrawWindowWidget&, const std::string& name) {
    proposed = name;
    return r.dir.file("saved.ke4");
  };
  trigger(form, "ActEventSaveAs");
  EXPECT_EQ(proposed, "sketch");
  EXPECT_TRUE(std::filesystem::exists(r.dir.file("saved.ke4")));
  // Stop: OK to the warning, Yes to saving first, and a save that fails:
  // told, and the recording kept.
  w->eventFileDialog = [&](TDrawWindowWidget&, const std::string&) { return r.dir.file("missing/saved.ke4"); };
  messages.clear();
  messages.queueAnswer(kMrOk);
  messages.queueAnswer(kMrYes);
  trigger(form, "ActEventRecStop");
  ASSERT_FALSE(messages.shown().empty());
  EXPECT_EQ(messages.shown().back().kind, MessageKind::Warning);
  EXPECT_TRUE(w->window().isRecording());
  form.actions().updateAll();
  EXPECT_TRUE(form.actions().action("ActEventRecStop")->isEnabled());
  EXPECT_TRUE(form.actions().action("ActEventSaveAs")->isEnabled());
  // Stop: OK to the warning, No to saving first.
  messages.queueAnswer(kMrOk);
  messages.queueAnswer(kMrNo);
  trigger(form, "ActEventRecStop");
  EXPECT_FALSE(w->window().isRecording());
  form.actions().updateAll();
  EXPECT_FALSE(form.actions().action("ActEventRecStop")->isEnabled());
  EXPECT_FALSE(form.actions().action("ActEventSaveAs")->isEnabled());
}

TEST_F(MainFormReplay, OpenEventsReplaysTheRecordingOfANativeFileOrAnEventFileAndHonoursOpenPaused) {
  struct SCase {
    const char* file;
    bool paused;
    bool keepsName;  // an event file names its window; a native file's replay does not
  };
  const SCase cases[] = {{"work.kci", true, false}, {"work.kci", false, false}, {"strokes.ke4", true, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.paused ? " paused" : ""));
    TMainForm form;
    form.show();
    const std::string path = r.dir.file(c.file);
    (void)setFileDialogRunner([&](SFileDialogRequest& request) {
      EXPECT_EQ(request.kind, 2);
      request.fileName = path;
      request.folder = r.dir.path().string();
      request.openPaused = c.paused;
      return true;
    });
    trigger(form, "ActEventOpen");
    (void)setFileDialogRunner(nullptr);
    ASSERT_EQ(form.drawWindows().size(), 1);
    TDrawWindow& window = form.drawWindows().first()->window();
    ASSERT_TRUE(window.isReplaying()) << "the drawing process replays, not the finished picture";
    EXPECT_EQ(window.hasFileName(), c.keepsName);
    // The window opens around the picture at 100 %, not around the empty
    // start the replay was made in.
    EXPECT_EQ(window.paper().view().zoomValue(), 1.0f);
    const QSize view = form.drawWindows().first()->viewport()->size();
    EXPECT_GE(view.width(), window.paper().width());
    EXPECT_GE(view.height(), window.paper().height());
    if (c.paused) {
      for (int tick = 0; tick < 3; ++tick) emit form.ticked();  // ticks come and go
      EXPECT_TRUE(window.isReplayPaused());
      EXPECT_EQ(window.replayedEvents(), 0u);
      // Nothing replayed yet, and the progress bar says so.
      auto* view = findWidget<TEventView>("EventView");
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(view->progressBar()->label().toStdString(), "0.00%");
      form.actions().updateAll();
      EXPECT_TRUE(form.actions().action("ActEventPause")->isChecked());
      trigger(form, "ActEventStep");
      EXPECT_EQ(window.replayedEvents(), 1u);
      trigger(form, "ActEventPause");
    }
    ASSERT_TRUE(replayEnds(window));
    EXPECT_TRUE(samePixels(*r.f.x.doc, window.paper()));
  }
}

// Event > Open of a version 1.1 document replays its recording in a window
// that opens around the picture at 100 %, as for a native file: the replay
// was made in an empty window before the document's size was read.
TEST_F(MainFormReplay, OpenEventsOfAVersion11DocumentOpensItsWindowAroundThePicture) {
  LegacyStream s(300, 200);
  s.stroke(0, 0, 0x203040, 3 * 256, {{5, 5, 1024}, {200, 150, 700}}).end();
  ASSERT_TRUE(s.ok());
  const std::string docPath = whiteLegacyDocument("size.lgb", 300, 200, s);
  TMainForm form;
  form.resize(1200, 900);
  form.show();
  (void)setFileDialogRunner([&](SFileDialogRequest& request) {
    request.fileName = docPath;
    request.folder = r.dir.path().string();
    request.openPaused = true;
    return true;
  });
  trigger(form, "ActEventOpen");
  (void)setFileDialogRunner(nullptr);
  ASSERT_EQ(form.drawWindows().size(), 1);
  TDrawWindowWidget& w = *form.drawWindows().first();
  ASSERT_TRUE(w.window().isLegacyReplay());
  EXPECT_EQ(w.window().paper().width(), 300);
  EXPECT_EQ(w.window().paper().view().zoomValue(), 1.0f);
  EXPECT_GE(w.viewport()->width(), 300);
  EXPECT_GE(w.viewport()->height(), 200);
  // An older stream is neither paused nor stepped from the menu; the
  // document window's own key lets it go on, and its steps keep the window
  // and the zoom.
  EXPECT_FALSE(testing::commandEnabled(form, "ActEventStep"));
  EXPECT_FALSE(testing::commandEnabled(form, "ActEventPause"));
  w.window().setReplayPause(false);
  ASSERT_TRUE(replayEnds(w.window()));
  EXPECT_EQ(w.window().paper().view().zoomValue(), 1.0f);
  EXPECT_GE(w.viewport()->width(), 300);
}

// The same through the real dialog: the native file is among its filters,
// and its check box starts the replay paused.
TEST_F(MainFormReplay, TheOpenEventsDialogOffersTheNativeFileAndItsPausedStart) {
  TMainForm form;
  form.show();
  const QString path = QString::fromStdString(r.dir.file("work.kci"));
  pg::testing::onDialog<QDialog>([&](QDialog& d) {
    auto& dialog = dynamic_cast<QFileDialog&>(d);
    const QStringList filters = dialog.nameFilters();
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.last().contains(QStringLiteral("*.kci")));
    dialog.selectNameFilter(filters.last());
    dialog.selectFile(path);
    bool ticked = false;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
      if (box->text() != resText(66550)) continue;
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
      ticked = box->isChecked();
    }
    EXPECT_TRUE(ticked);
  });
  trigger(form, "ActEventOpen");
  ASSERT_EQ(form.drawWindows().size(), 1);
  TDrawWindow& window = form.drawWindows().first()->window();
  EXPECT_TRUE(window.isReplaying());
  EXPECT_TRUE(window.isReplayPaused());
  EXPECT_EQ(window.replayedEvents(), 0u);
}

TEST_F(MainFormReplay, OpenEventsRefusesAFileThatCarriesNoRecording) {
  TMainForm form;
  (void)setFileDialogRunner([&](SFileDialogRequest& request) {
    request.fileName = r.dir.file("expected.bmp");
    return true;
  });
  trigger(form, "ActEventOpen");
  (void)setFileDialogRunner(nullptr);
  EXPECT_TRUE(form.drawWindows().isEmpty());
  ASSERT_FALSE(messages.shown().empty());
  EXPECT_EQ(messages.shown().back().text, resString(66545));
}

TEST_F(MainFormReplay, AFileThatDoesNotOpenIsReportedAndLeavesNoWindow) {
  TMainForm form;
  EXPECT_EQ(form.openEventsForReplay(QString::fromStdString(r.dir.file("missing.ke4"))), nullptr);
  ASSERT_FALSE(messages.shown().empty());
  EXPECT_EQ(messages.shown().back().text, replayMessage(ReplayStart::FileError));
  EXPECT_TRUE(form.drawWindows().isEmpty());
}

}  // namespace
}  // namespace pg::test
