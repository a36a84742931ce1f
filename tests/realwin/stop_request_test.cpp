// The program asked to stop (SIGTERM, as a session's end sends it) with a
// modified document asks whether to save it; that question stays on top of
// the main window and its panels, holds the keys, and each answer does what
// it says: Cancel keeps the program and the document, in front; No closes
// without writing; Yes writes the document's file, then closes.
#include <QPushButton>

#include <csignal>
#include <memory>

#include "app/qt/quit_signals.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace stop_request_test {

enum class EAnswer { Cancel, No, Yes };

struct SStopCase {
  const char* name;
  EAnswer answer;
};

class StopRequest : public RealWindow, public ::testing::WithParamInterface<SStopCase> {
 protected:
  void TearDown() override {
    gui([this] { quitSignals.reset(); });
    RealWindow::TearDown();
  }
  // The program's handling of the signal, as it is installed at start-up;
  // the suite's loop runs on once the window has closed.
  std::unique_ptr<CQuitSignals> quitSignals;
};

TEST_P(StopRequest, TheSaveQuestionStaysOnTopAndIsAnswered) {
  const SStopCase& c = GetParam();
  const std::string path = makePicture("painted.png", 300, 220);
  ASSERT_FALSE(path.empty());
  TDrawWindowWidget* doc = gui([&] { return form().openFile(QString::fromStdString(path)); });
  ASSERT_NE(doc, nullptr);
  strokeOn(doc, "a stroke on the document");
  const std::string bytes = bytesOf(path);
  ASSERT_TRUE(gui([&] {
    quitSignals = std::make_unique<CQuitSignals>([this] {
      form().stopReplaysForQuit();
      (void)form().close();
    });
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

INSTANTIATE_TEST_SUITE_P(Answers, StopRequest,
                         ::testing::Values(SStopCase{"Cancel", EAnswer::Cancel}, SStopCase{"No", EAnswer::No},
                                           SStopCase{"Yes", EAnswer::Yes}),
                         [](const ::testing::TestParamInfo<SStopCase>& info) { return std::string(info.param.name); });

}  // namespace stop_request_test
}  // namespace pg::realwin
