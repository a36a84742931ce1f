// Closing a replay, and what waits for the user's input (offscreen): a
// replay window closed mid-replay waits under its save question, going on
// as it was on Cancel and stopping on Yes or No; closed while a long packet
// lets the user in, it stops at that packet's next stop question and asks
// once the step is over. No report of a replay a close ended comes. A replay's Save As proposes a name of its
// own, and a save over a file another window shows asks, naming it, Event > Save As too; so does a
// save over the recording a stopped replay holds only part of. A
// replay's report waits for the modal window up. The text window's loop,
// which takes every other window's input, closes before a stop request
// asks anything, and a file handed over meanwhile opens after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/batch_fixture.h"
#include "app/qt/event_report_dialog.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/menu_command.h"
#include "app/qt/recorded_replay_work.h"
#include "app/qt/quit_signals.h"
#include "canvas/canvas_host.h"
#include "canvas/canvas_shared.h"
#include "canvas/qt/text_tool_window.h"
#include "document/layer_ops.h"
#include "io/qt/file_dialog.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"

namespace pg::test {
namespace {

namespace fs = std::filesystem;

template <class T>
T* findShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible()) return t;
  return nullptr;
}

class ReplayClose : public ::testing::Test {
 protected:
  void SetUp() override { appProfile().eventWait = 0; }
  void TearDown() override {
    (void)setFileDialogRunner(nullptr);
    for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
  }
  // The file opened in a window of its own and replayed whole in another,
  // the replay's report closed.
  void openWithItsFinishedReplay(const std::string& kci, TDrawWindowWidget*& open, TDrawWindowWidget*& replay) {
    form.show();
    open = form.openFile(QString::fromStdString(kci));
    ASSERT_NE(open, nullptr);
    replay = form.openRecording(QString::fromStdString(kci), false);
    ASSERT_NE(replay, nullptr);
    TDrawWindowWidget* const r = replay;
    ASSERT_TRUE(testing::eventually([r] { return !r->window().isReplaying(); }));
    closeTheReport();
  }
  // The report of a replay that ended, once it is up, closed.
  static void closeTheReport() {
    testing::deliverPosted();
    if (auto* report = findShown<TFormEventReport>()) report->close();
  }
  // Every window closed without its save question, the report of a replay
  // that ended first: the next case starts with none.
  void closeEveryWindow() {
    closeTheReport();
    for (TDrawWindowWidget* x : form.drawWindows()) {
      x->window().exchangeModified(false);
      delete x->parentWidget();
    }
  }
  // The questions asked since the last clear: their texts.
  std::vector<std::string> questions() const {
    std::vector<std::string> out;
    for (const RecordingMessageService::Shown& m : messages.shown())
      if (m.kind == MessageKind::Question) out.push_back(m.text);
    return out;
  }
  // The recording replayed by hand up to the blur (the reset point and the
  // first stroke replayed).
  TDrawWindowWidget* replayUpToTheBlur() { return testing::replayByHandUpTo(form, f.path(), 2); }

  RecordedFilter f;
  // The recording's fixture installs a message service of its own; this
  // one comes after it.
  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  // The application exists before the window.
  static TMainForm* makeForm() {
    pg::testing::ensureQtApp();
    return new TMainForm;
  }
  std::unique_ptr<TMainForm> owned{makeForm()};
  TMainForm& form = *owned;
};

enum class EWhere { BetweenSteps, InsideALongPacket };
enum class EAnswer { Cancel, No, Yes };

TEST_F(ReplayClose, AClosedReplayWaitsUnderItsQuestionAndReportsNothing) {
  struct Case {
    const char* what;
    EWhere where;
    EAnswer answer;
  };
  const Case cases[] = {{"between steps, Cancel", EWhere::BetweenSteps, EAnswer::Cancel},
                        {"between steps, No", EWhere::BetweenSteps, EAnswer::No},
                        {"between steps, Yes", EWhere::BetweenSteps, EAnswer::Yes},
                        {"inside the blur, Cancel", EWhere::InsideALongPacket, EAnswer::Cancel},
                        {"inside the blur, No", EWhere::InsideALongPacket, EAnswer::No}};
  const std::string source = f.path();
  const std::string sourceBytes = slurp(source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDrawWindowWidget* w = replayUpToTheBlur();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->window().replayedEvents(), 2u) << "the blur is next";
    QPointer<TDrawWindowWidget> alive(w);
    messages.clear();
    messages.setDefaultAnswer(c.answer == EAnswer::Cancel ? kMrCancel : c.answer == EAnswer::No ? kMrNo : kMrYes);
    std::string proposed;
    (void)setFileDialogRunner([&](SFileDialogRequest& request) {
      proposed = (fs::path(request.folder) / request.initialName).string();
      request.fileName = f.dir.file("kept.kci");
      return true;
    });
    if (c.where == EWhere::BetweenSteps) {
      testing::runCommand(form, "ActFileClose");
      // Nothing replayed under the question.
      if (alive) {
        EXPECT_EQ(alive->window().replayedEvents(), 2u);
      }
    } else {
      bool refused = false;
      QTimer::singleShot(0, &form, [&] {
        testing::runCommand(form, "ActFileClose");
        // The document is in use until the step ends: the close waits.
        refused = alive != nullptr && questions().empty();
      });
      emit form.ticked();
      EXPECT_TRUE(refused) << "the user was let in inside the blur, and the close waited";
      EXPECT_TRUE(questions().empty()) << "asked inside the step";
      testing::deliverPosted();  // the close comes again
    }
    // One question, the save question; the replay waited under it where it
    // stood (the blur not run), and nothing reports a replay the close ended.
    const std::vector<std::string> asked = questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("filtered.ke4"), std::string::npos) << asked[0];
    testing::deliverPosted();
    EXPECT_EQ(findShown<TFormEventReport>(), nullptr) << "a report of a replay its window's close ended";
    EXPECT_EQ(alive != nullptr, c.answer == EAnswer::Cancel);
    if (alive) {
      // Cancel between steps leaves the replay as it was, running, and it
      // goes on to the recording's end; a close heard inside a long packet
      // has stopped it there before anything could be asked.
      const bool goesOn = c.where == EWhere::BetweenSteps;
      EXPECT_EQ(alive->window().isReplaying() || alive->window().replayedEvents() > 2, goesOn);
      if (!goesOn) {
        EXPECT_EQ(alive->window().replayedEvents(), 2u);
        EXPECT_TRUE(testing::sameComposite(*f.upToFilter.x.doc, alive->window().paper()));
      } else {
        EXPECT_FALSE(alive->window().isReplaying() && alive->window().isReplayPaused())
            << "it was running when the close was asked";
        EXPECT_TRUE(playOnToTheEnd(form, alive->window()));
        EXPECT_TRUE(testing::sameComposite(*f.work.x.doc, alive->window().paper())) << "the replay's end";
        closeTheReport();
      }
      alive->window().exchangeModified(false);
      delete alive->parentWidget();
    }
    if (c.answer == EAnswer::Yes) {
      EXPECT_NE(proposed, source) << "Save As proposed the recording itself";
      EXPECT_EQ(fs::path(proposed).filename().string(), formatRes(kResReplayName, {std::string("filtered")}) + ".kci");
      EXPECT_TRUE(fs::exists(f.dir.file("kept.kci")));
    }
    EXPECT_EQ(slurp(source), sourceBytes) << "the recording was written";
    (void)setFileDialogRunner(nullptr);
  }
}

// File > Exit, or a stop request sent to the program (SIGTERM), with two
// replays, one running and one the user paused: the first document's
// question answered No, the second's Cancel. The program stays, and so does
// each replay as it was: nothing replayed under the questions, the running
// one goes on to its end, the paused one waits.
enum class EExitBy { Menu, StopSignal };
class ReplayExit : public ReplayClose, public ::testing::WithParamInterface<EExitBy> {};
INSTANTIATE_TEST_SUITE_P(ReplayClose, ReplayExit, ::testing::Values(EExitBy::Menu, EExitBy::StopSignal),
                         [](const ::testing::TestParamInfo<EExitBy>& p) {
                           return std::string(p.param == EExitBy::Menu ? "FileExit" : "Sigterm");
                         });

TEST_P(ReplayExit, CancelledLeavesEachReplayAsItWas) {
  TDrawWindowWidget* running = replayUpToTheBlur();
  ASSERT_NE(running, nullptr);
  TDrawWindowWidget* paused = form.openEventsForReplay(QString::fromStdString(f.path()));
  ASSERT_NE(paused, nullptr);
  paused->window().setReplayPause(true);
  (void)paused->window().exchangeModified(true);  // asked about as the other
  const uint32_t pausedAt = paused->window().replayedEvents();
  messages.clear();
  messages.queueAnswer(kMrNo);
  messages.queueAnswer(kMrCancel);
  if (GetParam() == EExitBy::Menu) {
    testing::runCommand(form, "ActFileExit");
  } else {
    bool closed = false;
    CQuitSignals stops([this, &closed] { form.requestStop([&closed] { closed = true; }); });
    ASSERT_TRUE(stops.installed());
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return questions().size() >= 2; }, 10000));
    EXPECT_FALSE(closed);
  }
  EXPECT_EQ(questions().size(), 2u);
  ASSERT_TRUE(form.isVisible()) << "Cancel keeps the program";
  ASSERT_EQ(form.drawWindows().size(), 2);
  EXPECT_EQ(running->window().replayedEvents(), 2u) << "replayed under the questions";
  EXPECT_TRUE(running->window().isReplaying());
  EXPECT_FALSE(running->window().isReplayPaused());
  EXPECT_TRUE(paused->window().isReplaying());
  EXPECT_TRUE(paused->window().isReplayPaused());
  // The last question brought the paused one to the front; the running one
  // replays once the user brings it there.
  form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(running->parentWidget()));
  EXPECT_TRUE(playOnToTheEnd(form, running->window()));
  EXPECT_TRUE(testing::sameComposite(*f.work.x.doc, running->window().paper())) << "the replay's end";
  EXPECT_TRUE(paused->window().isReplaying());
  EXPECT_EQ(paused->window().replayedEvents(), pausedAt);
  closeTheReport();
}

// Long.kci open in a window and replayed in another: the replay's Save As
// proposes a name of its own; the user who types the file's name anyway is
// asked, naming it, after the dialog's own question; No keeps the file.
// A file only replayed in another window is asked about the same way.
TEST_F(ReplayClose, ASaveOverAFileAnotherWindowShowsAsksNamingIt) {
  Recorded r;
  const ScopedMessageService mine{messages};  // after the recording's own
  const std::string kci = r.dir.file("work.kci");
  const std::string bytes = slurp(kci);
  TDrawWindowWidget* open = nullptr;
  TDrawWindowWidget* replay = nullptr;
  ASSERT_NO_FATAL_FAILURE(openWithItsFinishedReplay(kci, open, replay));
  std::string proposed;
  (void)setFileDialogRunner([&](SFileDialogRequest& request) {
    proposed = request.initialName;
    request.fileName = kci;
    return true;
  });
  const std::string question = formatRes(kResSaveOverOpenFile, {kci});
  for (const int answer : {kMrNo, kMrYes}) {
    messages.clear();
    messages.queueAnswer(answer);
    EXPECT_EQ(form.saveDrawWindowAs(*replay), answer == kMrYes);
    EXPECT_EQ(questions(), std::vector<std::string>{question});
    EXPECT_EQ(proposed, formatRes(kResReplayName, {std::string("work")}) + ".kci");
    EXPECT_EQ(slurp(kci) == bytes, answer == kMrNo);
  }
  // The window that showed the file goes; the replay's window still shows it
  // (saved there, and its recording). A new document saved there asks too.
  open->window().exchangeModified(false);
  delete open->parentWidget();
  TDrawWindowWidget* fresh = form.newDrawWindow(QStringLiteral("fresh"), 30, 20, 72);
  ASSERT_NE(fresh, nullptr);
  messages.clear();
  messages.queueAnswer(kMrNo);
  EXPECT_FALSE(form.saveDrawWindowAs(*fresh));
  EXPECT_EQ(questions(), std::vector<std::string>{question});
}

// Saved under a name of its own, the replay's window shows that file and no
// longer the one it replayed: File > Save in the replayed file's own window
// then asks nothing about the other.
TEST_F(ReplayClose, AReplaySavedUnderANameOfItsOwnNoLongerHoldsTheFileItReplayed) {
  Recorded r;
  const ScopedMessageService mine{messages};  // after the recording's own
  const std::string kci = r.dir.file("work.kci");
  TDrawWindowWidget* open = nullptr;
  TDrawWindowWidget* replay = nullptr;
  ASSERT_NO_FATAL_FAILURE(openWithItsFinishedReplay(kci, open, replay));
  const std::string own = r.dir.file("replayed.kci");
  (void)setFileDialogRunner([&](SFileDialogRequest& request) {
    request.fileName = own;
    return true;
  });
  messages.clear();
  ASSERT_TRUE(form.saveDrawWindowAs(*replay));
  (void)setFileDialogRunner(nullptr);
  EXPECT_TRUE(questions().empty());

  ASSERT_TRUE(CLayerOps(open->window().paper()).setLayerOpacity(0, 90, true));
  open->window().setModified(true);
  form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(open->parentWidget()));
  ASSERT_EQ(form.activeDrawWindow(), open);
  const std::string before = slurp(kci);
  messages.clear();
  testing::runCommand(form, "ActFileSave");
  EXPECT_TRUE(questions().empty()) << (questions().empty() ? std::string() : questions().front());
  EXPECT_FALSE(open->isModified());
  EXPECT_NE(slurp(kci), before);
}

// A replay the user stopped short holds only part of the recording it
// replayed: saved over that recording's own file (the native file with
// File > Save As, the event file with Event > Save As) it would lose the
// end of the drawing, so the save asks first, naming the file; No keeps the
// file as it was, Yes writes it (and the next save there asks nothing). A
// replay that reached its end holds the whole recording: saved over its
// file it asks nothing, and the file written replays to the whole picture
// again.
TEST_F(ReplayClose, ASaveOverTheRecordingAStoppedReplayHoldsOnlyPartOfAsksFirst) {
  Recorded r;
  const ScopedMessageService mine{messages};  // after the recording's own
  enum class ERoad { SaveAs, EventSaveAs };
  const struct {
    const char* what;
    const char* source;
    ERoad road;
    bool stopped;
  } cases[] = {
      {"the native file, File > Save As, stopped", "work.kci", ERoad::SaveAs, true},
      {"the event file, Event > Save As, stopped", "strokes.ke4", ERoad::EventSaveAs, true},
      {"the native file, File > Save As, at its end", "work.kci", ERoad::SaveAs, false},
      {"the event file, Event > Save As, at its end", "strokes.ke4", ERoad::EventSaveAs, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of its own: a case that writes over it leaves the next whole.
    const std::string source = r.dir.file(std::to_string(++n) + "-" + c.source);
    fs::copy_file(r.dir.file(c.source), source);
    TDrawWindowWidget* w = testing::replayByHandUpTo(form, source, c.stopped ? 2 : 1000);
    ASSERT_NE(w, nullptr);
    if (c.stopped) {
      ASSERT_TRUE(w->window().isReplaying());
      messages.queueAnswer(kMrYes);
      testing::runCommand(form, "ActEventStop");
      emit form.ticked();
    }
    ASSERT_TRUE(playOnToTheEnd(form, w->window()));
    closeTheReport();
    (void)setFileDialogRunner([source](SFileDialogRequest& request) {
      request.fileName = source;
      return true;
    });
    if (!c.stopped) {
      ASSERT_TRUE(testing::sameComposite(*r.f.x.doc, w->window().paper())) << "the replay";
    }
    const std::string bytes = slurp(source);
    const std::string question = formatRes(kResSaveOverCutReplay, {source});
    for (const int answer : c.stopped ? std::vector<int>{kMrNo, kMrYes} : std::vector<int>{kMrYes}) {
      messages.clear();
      messages.queueAnswer(answer);
      testing::runCommand(form, c.road == ERoad::SaveAs ? "ActFileSaveAs" : "ActEventSaveAs");
      EXPECT_EQ(questions(), c.stopped ? std::vector<std::string>{question} : std::vector<std::string>{});
      EXPECT_EQ(slurp(source) == bytes, answer == kMrNo) << "the file";
    }
    // Written over, the file holds what the window holds: saved there again,
    // nothing is asked.
    messages.clear();
    testing::runCommand(form, c.road == ERoad::SaveAs ? "ActFileSaveAs" : "ActEventSaveAs");
    EXPECT_TRUE(questions().empty()) << "asked again after the file was written over";
    (void)setFileDialogRunner(nullptr);
    if (!c.stopped) {
      TDrawWindowWidget* again = testing::replayByHandUpTo(form, source, 1000);
      ASSERT_NE(again, nullptr);
      ASSERT_TRUE(playOnToTheEnd(form, again->window()));
      EXPECT_TRUE(testing::sameComposite(*r.f.x.doc, again->window().paper())) << "the file written replays whole";
    }
    closeEveryWindow();
  }
}

// Event > Save As of the user's own document over a file another window
// shows (the recording it replays, running behind, or the file it has
// open) asks first, naming it, as the document's saves do; No keeps the
// file, and the replay behind then reaches the recording's picture.
TEST_F(ReplayClose, AnEventSaveOverAFileAnotherWindowShowsAsksNamingIt) {
  Recorded r;
  const ScopedMessageService mine{messages};  // after the recording's own
  for (const bool replaying : {true, false}) {
    SCOPED_TRACE(replaying ? "replayed behind" : "open");
    const std::string file = r.dir.file(replaying ? "strokes.ke4" : "work.kci");
    TDrawWindowWidget* other = replaying ? testing::replayByHandUpTo(form, file, 2) : form.openFile(QString::fromStdString(file));
    ASSERT_NE(other, nullptr);
    TDrawWindowWidget* own = form.newDrawWindow(QStringLiteral("own"), 40, 30, 72);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(CLayerOps(own->window().paper()).setLayerOpacity(0, 100, true));
    ASSERT_EQ(form.activeDrawWindow(), own);
    (void)setFileDialogRunner([file](SFileDialogRequest& request) {
      request.fileName = file;
      return true;
    });
    const std::string bytes = slurp(file);
    messages.clear();
    messages.queueAnswer(kMrNo);
    testing::runCommand(form, "ActEventSaveAs");
    (void)setFileDialogRunner(nullptr);
    EXPECT_EQ(questions(), std::vector<std::string>{formatRes(kResSaveOverOpenFile, {file})});
    EXPECT_EQ(slurp(file), bytes);
    if (replaying) {
      form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
      ASSERT_TRUE(playOnToTheEnd(form, other->window()));
      EXPECT_TRUE(testing::sameComposite(*r.f.x.doc, other->window().paper())) << "the replay";
    }
    closeEveryWindow();
  }
}

// A replay that ends while a modal window is up reports once it is gone,
// never over it.
TEST_F(ReplayClose, AReplaysReportWaitsForTheModalWindowUp) {
  form.show();
  form.timer().stop();
  Recorded r;
  const ScopedMessageService mine{messages};  // after the recording's own
  TDrawWindowWidget* w = form.openEventsForReplay(QString::fromStdString(r.dir.file("strokes.ke4")));
  ASSERT_NE(w, nullptr);
  QDialog modal(&form);
  modal.setWindowModality(Qt::ApplicationModal);
  modal.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  for (int i = 0; i < 1000 && w->window().isReplaying(); ++i) emit form.ticked();
  ASSERT_FALSE(w->window().isReplaying());
  testing::deliverPosted();
  EXPECT_EQ(findShown<TFormEventReport>(), nullptr) << "the report came over the modal window";
  modal.hide();
  EXPECT_TRUE(testing::eventually([] { return findShown<TFormEventReport>() != nullptr; }));
  if (auto* report = findShown<TFormEventReport>()) report->close();
}

// A stop request (SIGTERM) while the text window runs its loop: the text
// window closes as Cancel closes it, and only then is the modified document
// asked about; a file handed over meanwhile opens once the loop is over.
// Cancel keeps the program; No ends it, and the request hears of it.
TEST_F(ReplayClose, TheTextWindowClosesBeforeAStopRequestAsks) {
  form.show();
  TDrawWindowWidget* handedMaker = form.newDrawWindow(QStringLiteral("handed"), 30, 20, 72);
  ASSERT_NE(handedMaker, nullptr);
  const std::string handed = f.dir.file("handed.png");
  ASSERT_TRUE(form.saveDrawWindow(*handedMaker, QString::fromStdString(handed)));
  delete handedMaker->parentWidget();
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("written"), 200, 150, 72);
  ASSERT_NE(w, nullptr);
  for (const int answer : {kMrCancel, kMrNo}) {
    SCOPED_TRACE(answer == kMrNo ? "No" : "Cancel");
    const bool handOver = answer == kMrCancel;
    w->window().setModified(true);
    messages.clear();
    messages.setDefaultAnswer(answer);
    bool inside = false;
    bool closed = false;
    QTimer::singleShot(0, &form, [&] {
      inside = runningTextWindow() != nullptr;
      if (handOver) {
        form.handOverFile(QString::fromStdString(handed));
        testing::deliverPosted();
        EXPECT_EQ(form.drawWindows().size(), 1) << "the handed file opened inside the text window's loop";
      }
      form.requestStop([&closed] { closed = true; });
      EXPECT_TRUE(questions().empty()) << "asked while the text window's loop takes the input";
    });
    form.canvas().host().runTextTool(w->window(), {20, 20}, false);  // returns once its loop has ended
    EXPECT_TRUE(inside) << "the text window did not run its loop";
    EXPECT_EQ(runningTextWindow(), nullptr);
    testing::deliverPosted();
    testing::deliverPosted();
    if (handOver) {
      EXPECT_EQ(form.drawWindows().size(), 2) << "the handed file did not open after the text window";
    }
    const std::vector<std::string> asked = questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("written"), std::string::npos) << asked[0];
    EXPECT_EQ(closed, answer == kMrNo);
    EXPECT_EQ(form.isVisible(), answer == kMrCancel);
  }
}

}  // namespace
}  // namespace pg::test
