// A replay window closed during its replay, by its close button or by
// Ctrl+F4, or the program closed then (File > Exit by its key Ctrl+Q, or
// asked to stop by SIGTERM), asks whether to save the work replayed so far, the replay
// waiting where the close found it (one inside a long filter stops there,
// as Event > Stop does): the question is the top window and takes the
// keys, Cancel keeps the window and lets a waiting replay go on, No closes
// it, and nothing (the replay's report least of all) opens over the
// question; the recording keeps its bytes. A replay's Save As proposes a name of its own, and a
// save over a file another window of the program shows asks, naming it.
#include <QMdiSubWindow>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "app/qt/quit_signals.h"
#include "filter_recording.h"
#include "platform/res_ids.h"
#include "real_window_fixture.h"
#include "replaying_window.h"

namespace pg::realwin {
namespace replay_close_test {

enum class EClose { Button, CtrlF4, ExitKey, StopRequest };
enum class EAnswer { Cancel, No };
// Where the close finds the replay: inside a long filter, which lets the
// user in between its bands, or between two steps of a paced replay.
enum class EWhere { InsideAStep, BetweenSteps };

struct SCloseCase {
  const char* name;
  EClose close;
  EWhere where;
  EAnswer answer;
};

class ReplayClose : public RealWindow {
 protected:
  // The filters recorded on a square document of `edge` pixels, saved as `name`.
  std::string makeFilterRecording(const std::string& name, int edge, int blurs) {
    const std::string path = dir.file(name);
    return gui([&] { return recordFilters(form(), path, edge, blurs); }) ? path : std::string();
  }
};

class ClosingAReplay : public ReplayClose, public ::testing::WithParamInterface<SCloseCase> {
 protected:
  void TearDown() override {
    gui([this] { quitSignals.reset(); });
    ReplayClose::TearDown();
  }
  // The program's handling of the stop requests, as start-up installs it.
  std::unique_ptr<CQuitSignals> quitSignals;
};

TEST_P(ClosingAReplay, WaitsUnderItsQuestionOnTop) {
  const SCloseCase& c = GetParam();
  const bool inside = c.where == EWhere::InsideAStep;
  // A long filter on a large picture, or many quick ones at a pace.
  const std::string recording = inside ? makeFilterRecording("long.kci", 2400, 12) : makeFilterRecording("paced.kci", 240, 60);
  ASSERT_FALSE(recording.empty());
  const std::string bytes = bytesOf(recording);
  TDrawWindowWidget* replay = gui([&] {
    if (!inside) appProfile().eventWait = 100;  // a step each 100 ms
    TDrawWindowWidget* w = form().openRecording(QString::fromStdString(recording), false);
    // Every reading of the replay's clock is a slice later: every stop
    // question of a filter lets the user in, however fast this machine is.
    if (w != nullptr && inside)
      w->window().setReplayClock([ms = uint64_t{0}]() mutable { return ms += kReplaySliceMs; });
    return w;
  });
  ASSERT_NE(replay, nullptr);
  // Some work replayed (the document holds work to save), and, inside, a
  // blur running.
  ASSERT_TRUE(waitFor([replay, inside] { return replay->window().replayedEvents() >= 2 && (!inside || replay->window().insideReplayStep()); },
                      "the replay runs"));
  expectInFront(replay, "the replay in front");

  const uint32_t before = gui([replay] { return replay->window().replayedEvents(); });
  if (c.close == EClose::CtrlF4) {
    x.key("ctrl+f4");
  } else if (c.close == EClose::ExitKey) {
    x.key("ctrl+q");
  } else if (c.close == EClose::StopRequest) {
    ASSERT_TRUE(gui([this] {
      quitSignals = std::make_unique<CQuitSignals>([this] { form().requestStop({}); });
      return quitSignals->installed();
    }));
    ASSERT_EQ(std::raise(SIGTERM), 0);
  } else {
    QMdiSubWindow* frame = gui([replay] { return qobject_cast<QMdiSubWindow*>(replay->parentWidget()); });
    ASSERT_NE(frame, nullptr);
    // The frame lights a button up under the pointer, and takes a click
    // only on the button lit: the pointer comes over the frame first, as a
    // hand's does, and then onto the button.
    const QPoint button = gui([frame] { return closeButtonOf(frame); });
    clickWidget(frame, "the document's close button", button, button - QPoint(12, 0));
  }
  QMessageBox* box = waitForDialog<QMessageBox>("the save question");
  ASSERT_NE(box, nullptr);
  // The replay stands where the close found it: within the step it stood
  // in (a filter cut off counts none, and ends the replay), and it plays
  // no more under the question.
  const uint32_t atQuestion = gui([replay] { return replay->window().replayedEvents(); });
  EXPECT_EQ(gui([replay] { return replay->window().isReplaying() && replay->window().isReplayPaused(); }), !inside)
      << "the replay waiting under the question";
  EXPECT_LE(atQuestion, before + 1) << "the replay ran on after the close";
  const QString question = gui([box] { return box->text(); });
  EXPECT_TRUE(question.contains(QString::fromStdString(std::filesystem::path(recording).filename().string())))
      << "not the save question: " << question.toStdString();
  syncWindowManager();
  std::string why;
  EXPECT_TRUE(waitFor([&] { return (why = whyNotOnTop(box)).empty(); }, "the question on top")) << why;
  EXPECT_TRUE(gui([] { return noReport(); })) << "a report came with the question";
  EXPECT_EQ(gui([replay] { return replay->window().replayedEvents(); }), atQuestion) << "the replay goes on";

  QPointer<TDrawWindowWidget> alive(replay);
  x.key(c.answer == EAnswer::Cancel ? "escape" : "n");
  ASSERT_TRUE(waitFor([box] { return QApplication::activeModalWidget() != box; }, "the question takes the key"));
  if (c.answer == EAnswer::Cancel) {
    ASSERT_TRUE(gui([&] { return alive != nullptr; })) << "Cancel closed the window";
    expectInFront(replay, "the document in front again");
    if (inside) {
      EXPECT_FALSE(gui([replay] { return replay->window().isReplaying(); }));
    } else {
      // It goes on as it was; closed again, No ends it with the window.
      EXPECT_TRUE(waitFor([replay, atQuestion] { return replay->window().replayedEvents() > atQuestion; },
                          "the replay goes on after Cancel"));
      x.key("ctrl+f4");
      QMessageBox* again = waitForDialog<QMessageBox>("the save question again");
      ASSERT_NE(again, nullptr);
      x.key("n");
      EXPECT_TRUE(waitFor([&] { return alive == nullptr; }, "No closes the window"));
    }
  } else {
    EXPECT_TRUE(waitFor([&] { return alive == nullptr; }, "No closes the window"));
  }
  // Nothing comes after the answer: no report, no further question.
  EXPECT_TRUE(gui([] { return noReport() && QApplication::activeModalWidget() == nullptr; })) << describe();
  EXPECT_EQ(bytesOf(recording), bytes) << "the recording was written";
}

INSTANTIATE_TEST_SUITE_P(
    Closes, ClosingAReplay,
    ::testing::Values(SCloseCase{"ButtonInsideAFilterCancel", EClose::Button, EWhere::InsideAStep, EAnswer::Cancel},
                      SCloseCase{"CtrlF4InsideAFilterNo", EClose::CtrlF4, EWhere::InsideAStep, EAnswer::No},
                      SCloseCase{"ButtonBetweenStepsNo", EClose::Button, EWhere::BetweenSteps, EAnswer::No},
                      SCloseCase{"CtrlF4BetweenStepsCancel", EClose::CtrlF4, EWhere::BetweenSteps, EAnswer::Cancel},
                      SCloseCase{"ExitKeyBetweenStepsCancel", EClose::ExitKey, EWhere::BetweenSteps, EAnswer::Cancel},
                      SCloseCase{"ExitKeyInsideAFilterNo", EClose::ExitKey, EWhere::InsideAStep, EAnswer::No},
                      SCloseCase{"StopRequestBetweenStepsCancel", EClose::StopRequest, EWhere::BetweenSteps,
                                 EAnswer::Cancel}),
    [](const ::testing::TestParamInfo<SCloseCase>& info) { return std::string(info.param.name); });

// long.kci open in a window and replayed in another (Event > Open), the
// replay closed with Ctrl+F4: Yes to its question opens Save As, which
// proposes a name of the replay's own, not long.kci; the user who types
// long.kci anyway and agrees to replace it is asked again, told that the
// file is open in another window; No there saves nothing, and the window stays.
TEST_F(ReplayClose, SaveAsOfAReplayNeverProposesItsRecordingAndASaveOverAnOpenFileSaysSo) {
  const std::string source = makeFilterRecording("long.kci", 240, 8);
  ASSERT_FALSE(source.empty());
  const std::string bytes = bytesOf(source);
  TDrawWindowWidget* open = gui([&] { return form().openFile(QString::fromStdString(source)); });
  ASSERT_NE(open, nullptr);
  TDrawWindowWidget* replay = gui([&] { return form().openRecording(QString::fromStdString(source), false); });
  ASSERT_NE(replay, nullptr);
  answerReplayReport();
  expectInFront(replay, "the replay in front");
  strokeOn(replay, "a stroke on the replayed picture");

  x.key("ctrl+f4");
  QMessageBox* asked = waitForDialog<QMessageBox>("the save question");
  ASSERT_NE(asked, nullptr);
  x.key("y");
  QFileDialog* files = waitForDialog<QFileDialog>("Save As");
  ASSERT_NE(files, nullptr);
  const std::string proposed = gui([files] {
    const QStringList chosen = files->selectedFiles();
    return chosen.isEmpty() ? std::string() : chosen.first().toStdString();
  });
  EXPECT_NE(std::filesystem::path(proposed).filename().string(), "long.kci") << proposed;
  EXPECT_NE(proposed, source);
  // The dialog's own question first (the file exists); then the program's,
  // which names the file and says that another window shows it.
  ASSERT_TRUE(refuseToSaveOver(source, kResSaveOverOpenFile, "the question about the file open in another window"));
  EXPECT_EQ(bytesOf(source), bytes) << "the file open in another window was written";
  EXPECT_TRUE(gui([&] { return form().drawWindows().contains(replay); })) << "a close whose save was refused went on";
  EXPECT_TRUE(gui([replay] { return replay->window().isModified(); }));
}

// A paced replay of paced.kci stopped with Shift+Ctrl+Return (Yes), then
// saved with Shift+Ctrl+S under the recording's own name: after the
// dialog's own replace question, the program asks on top, naming the file,
// whether to write over the recording the stopped replay holds only part
// of; No saves nothing.
TEST_F(ReplayClose, ASaveOverTheRecordingAStoppedReplayHoldsOnlyPartOfAsksOnTop) {
  const std::string source = makeFilterRecording("paced.kci", 240, 60);
  ASSERT_FALSE(source.empty());
  const std::string bytes = bytesOf(source);
  TDrawWindowWidget* replay = gui([&] {
    appProfile().eventWait = 100;  // a step each 100 ms
    return form().openRecording(QString::fromStdString(source), false);
  });
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(waitFor([replay] { return replay->window().replayedEvents() >= 2; }, "the replay runs"));
  expectInFront(replay, "the replay in front");
  x.key("shift+ctrl+return");
  QMessageBox* stop = waitForDialog<QMessageBox>("the question whether to end the replay");
  ASSERT_NE(stop, nullptr);
  x.key("y");
  ASSERT_TRUE(waitFor([replay] { return !replay->window().isReplaying(); }, "the replay ends"));
  answerReplayReport();
  ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "the report answered"));
  expectInFront(replay, "the stopped replay in front");

  x.key("shift+ctrl+s");
  ASSERT_TRUE(
      refuseToSaveOver(source, kResSaveOverCutReplay, "the question about the recording the replay holds part of"));
  EXPECT_EQ(bytesOf(source), bytes) << "the recording was written";
}

}  // namespace replay_close_test
}  // namespace pg::realwin
