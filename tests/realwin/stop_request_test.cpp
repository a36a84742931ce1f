// The program asked to stop (SIGTERM, as a session's end sends it) with a
// modified document asks whether to save it; that question stays on top of
// the main window and its panels, holds the keys, and each answer does what
// it says: Cancel keeps the program and the document, in front; No closes
// without writing; Yes writes the document's file, then closes. Asked while
// a replay runs a long filter, the program stops the filter and then goes
// the same way; asked while a filter's dialog is up, it closes the dialog
// as Cancel first.
#include <QAction>
#include <QCheckBox>
#include <QPushButton>

#include <csignal>
#include <cstring>
#include <memory>

#include "app/qt/main_actions.h"
#include "app/qt/quit_signals.h"
#include "filters/qt/filter_form.h"
#include "io/native_file_reader.h"
#include "filter_recording.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace stop_request_test {

enum class EAnswer { Cancel, No, Yes };

struct SStopCase {
  const char* name;
  EAnswer answer;
};

// The program's handling of the signal, as it is installed at start-up;
// the suite's loop runs on once the window has closed.
class WithQuitSignals : public RealWindow {
 protected:
  void TearDown() override {
    gui([this] { quitSignals.reset(); });
    RealWindow::TearDown();
  }
  std::unique_ptr<CQuitSignals> quitSignals;
};

class StopRequest : public WithQuitSignals, public ::testing::WithParamInterface<SStopCase> {};

TEST_P(StopRequest, TheSaveQuestionStaysOnTopAndIsAnswered) {
  const SStopCase& c = GetParam();
  const std::string path = makePicture("painted.png", 300, 220);
  ASSERT_FALSE(path.empty());
  TDrawWindowWidget* doc = gui([&] { return form().openFile(QString::fromStdString(path)); });
  ASSERT_NE(doc, nullptr);
  strokeOn(doc, "a stroke on the document");
  const std::string bytes = bytesOf(path);
  ASSERT_TRUE(gui([&] {
    quitSignals = std::make_unique<CQuitSignals>([this] { form().requestStop({}); });
    return quitSignals->installed();
  }));

  ASSERT_EQ(std::raise(SIGTERM), 0);
  QMessageBox* box = waitForDialog<QMessageBox>("the save question");
  ASSERT_NE(box, nullptr);
  std::string why;
  EXPECT_TRUE(waitFor([&] { return (why = whyNotOnTop(box)).empty(); }, "the question on top")) << why;

  switch (c.answer) {
    case EAnswer::Cancel:
      x.key("escape");
      break;
    case EAnswer::No:
    case EAnswer::Yes: {
      const QMessageBox::StandardButton which = c.answer == EAnswer::Yes ? QMessageBox::Yes : QMessageBox::No;
      clickWidget(gui([&] { return static_cast<QWidget*>(box->button(which)); }), c.name);
      break;
    }
  }
  ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "the question closes"));
  if (c.answer == EAnswer::Cancel) {
    expectInFront(doc, "the document in front again");
    EXPECT_TRUE(gui([&] { return doc->window().isModified(); })) << "Cancel gave the changes up";
    EXPECT_EQ(bytesOf(path), bytes) << "Cancel wrote the file";
  } else {
    EXPECT_TRUE(waitFor([this] { return !form().isVisible(); }, "the main window closes"));
    const bool written = bytesOf(path) != bytes;
    EXPECT_EQ(written, c.answer == EAnswer::Yes) << (written ? "No wrote the document" : "Yes did not write it");
  }
}

// Asked to stop while a filter's dialog shows its preview in the layer, the
// program closes the dialog as Cancel closes it; the save question comes on
// top, and Yes writes the document as it was before the dialog (never the
// preview), then the program closes.
TEST_F(WithQuitSignals, AFilterDialogUpClosesAsCancelBeforeTheSaveQuestion) {
  const std::string picture = makePicture("painted.png", 300, 220);
  ASSERT_FALSE(picture.empty());
  TDrawWindowWidget* doc = gui([&] { return form().openFile(QString::fromStdString(picture)); });
  ASSERT_NE(doc, nullptr);
  const std::string path = dir.file("painted.kci");
  ASSERT_TRUE(gui([&] { return form().saveDrawWindow(*doc, QString::fromStdString(path)); }));
  strokeOn(doc, "a stroke after the save");
  const std::vector<uint32_t> painted = gui([doc] { return pixelsOf(doc->window().paper()); });
  ASSERT_TRUE(gui([this] {
    quitSignals = std::make_unique<CQuitSignals>([this] { form().requestStop({}); });
    return quitSignals->installed();
  }));
  QMetaObject::invokeMethod(qApp, [this] { form().actions().action("actFilterGauss")->trigger(); },
                            Qt::QueuedConnection);
  auto* dialog = waitForDialog<TFormFilterValues>("the filter dialog");
  ASSERT_NE(dialog, nullptr);
  gui([dialog] {
    if (!dialog->CheckBoxPreview->isChecked()) dialog->CheckBoxPreview->click();
    dialog->model().num(0).setValue(dialog->model().num(0).valueMax());
  });
  ASSERT_TRUE(waitFor([&] { return pixelsOf(doc->window().paper()) != painted; }, "the preview in the layer"));

  ASSERT_EQ(std::raise(SIGTERM), 0);
  QMessageBox* box = waitForDialog<QMessageBox>("the save question");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(gui([] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && dynamic_cast<TFormFilter*>(top) != nullptr) return false;
    return true;
  })) << "the filter dialog stayed up";
  EXPECT_EQ(gui([doc] { return pixelsOf(doc->window().paper()); }), painted) << "the preview stayed in the layer";
  clickWidget(gui([box] { return static_cast<QWidget*>(box->button(QMessageBox::Yes)); }), "Yes");
  ASSERT_TRUE(waitFor([this] { return !form().isVisible(); }, "the main window closes"));
  // Read without a recorder (its recording is not asked about here), and
  // so without words about it.
  const std::vector<uint32_t> saved = gui([&] {
    RecordingMessageService quiet;
    ScopedMessageService scope(quiet);
    TPaper back(nullptr, DocServices{});
    return readNativeFile(path, back) == kRcOk ? pixelsOf(back) : std::vector<uint32_t>{};
  });
  EXPECT_EQ(saved, painted) << "the file holds a preview, or does not read";
}

// A recording whose replay is long filters back to back (noise, then
// blurs): the program's own window records them on a large document and
// saves it with its recording; open, it replays, each filter letting the
// user in between its bands. The program's handling of the signal is installed as at
// start-up. With a modified document beside it, the save question comes
// too (answered No).
struct SBeside {
  const char* name;
  bool modified;  // a modified document beside the replay
};

class StopDuringReplay : public WithQuitSignals, public ::testing::WithParamInterface<SBeside> {
 protected:
  static constexpr int kBlurs = 12;
  std::string makeLongRecording() {
    const std::string path = dir.file("filters.kci");
    return gui([&] { return recordFilters(form(), path, 2400, kBlurs); }) ? path : std::string();
  }
};

TEST_P(StopDuringReplay, TheReplayStopsAndTheProgramClosesAsItWouldWithout) {
  const bool withModified = GetParam().modified;
  const std::string recording = makeLongRecording();
  ASSERT_FALSE(recording.empty());
  if (withModified) {
    const std::string path = makePicture("painted.png", 300, 220);
    ASSERT_FALSE(path.empty());
    TDrawWindowWidget* doc = gui([&] { return form().openFile(QString::fromStdString(path)); });
    ASSERT_NE(doc, nullptr);
    strokeOn(doc, "a stroke on the document");
  }
  ASSERT_TRUE(gui([this] {
    quitSignals = std::make_unique<CQuitSignals>([this] { form().requestStop({}); });
    return quitSignals->installed();
  }));
  TDrawWindowWidget* replay = gui([&] {
    TDrawWindowWidget* w = form().openRecording(QString::fromStdString(recording), false);
    // Every reading of the replay's clock is a slice later, so every question
    // a filter asks lets the user in, however fast this machine blurs.
    if (w != nullptr) w->window().setReplayClock([ms = uint64_t{0}]() mutable { return ms += kReplaySliceMs; });
    return w;
  });
  ASSERT_NE(replay, nullptr);
  // The program answers only between the filter's bands now.
  ASSERT_TRUE(waitFor([replay] { return replay->window().insideReplayStep(); }, "a filter of the replay runs"));

  ASSERT_EQ(std::raise(SIGTERM), 0);
  // Each modified document is asked about, the replayed one too (it holds
  // the work replayed so far), and each question is answered No; nothing
  // asks about the replay itself, and no report of it comes.
  QStringList asked;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(waitFor(
        [this] { return !form().isVisible() || qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
        "a save question or the main window closed"));
    auto* box = gui([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); });
    if (box == nullptr) break;
    if (i == 0) {
      // The replay stopped in the filter it stood in, far from its end.
      EXPECT_FALSE(gui([replay] { return replay->window().isReplaying(); }));
      EXPECT_LT(gui([replay] { return replay->window().replayedEvents(); }), uint32_t(kBlurs)) << "the replay ran on";
    }
    asked.push_back(gui([box] { return box->text(); }));
    clickWidget(gui([&] { return static_cast<QWidget*>(box->button(QMessageBox::No)); }), "No");
    ASSERT_TRUE(waitFor([box] { return QApplication::activeModalWidget() != box; }, "the question closes"));
  }
  EXPECT_TRUE(waitFor([this] { return !form().isVisible(); }, "the main window closes"));
  EXPECT_EQ(asked.filter(QStringLiteral("painted")).size(), withModified ? 1 : 0) << asked.join('|').toStdString();
  EXPECT_EQ(asked.filter(QStringLiteral("filters")).size(), asked.size() - (withModified ? 1 : 0))
      << "a question other than a save question: " << asked.join('|').toStdString();
  EXPECT_TRUE(gui([] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && (qobject_cast<QMessageBox*>(top) || qobject_cast<TFormEventReport*>(top))) return false;
    return true;
  })) << "a question or a report of the replay was left open\n"
      << describe();
}

INSTANTIATE_TEST_SUITE_P(Beside, StopDuringReplay,
                         ::testing::Values(SBeside{"Alone", false}, SBeside{"AModifiedDocument", true}),
                         [](const ::testing::TestParamInfo<SBeside>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Answers, StopRequest,
                         ::testing::Values(SStopCase{"Cancel", EAnswer::Cancel}, SStopCase{"No", EAnswer::No},
                                           SStopCase{"Yes", EAnswer::Yes}),
                         [](const ::testing::TestParamInfo<SStopCase>& info) { return std::string(info.param.name); });

}  // namespace stop_request_test
}  // namespace pg::realwin
