// A file handed over by a second start while the text window is open:
// the program comes forward with the text window still on top and taking
// the keys (its loop takes every other window's input, so buried it would
// leave the program looking frozen), and the file opens once the text
// window is closed. The program asked to stop (SIGTERM) then closes the
// text window first, as Cancel does, and its save question takes the keys:
// Escape keeps the program; a second request, answered N, ends it.
#include <unistd.h>

#include <csignal>
#include <memory>

#include <QPlainTextEdit>

#include "app/qt/quit_signals.h"
#include "app/qt/single_instance.h"
#include "canvas/qt/text_tool_window.h"
#include "real_window_fixture.h"
#include "toolwin/qt/tool_button.h"

namespace pg::realwin {
namespace text_window_hand_over_test {

class TextWindowHandOver : public RealWindow {
 protected:
  void TearDown() override {
    gui([this] {
      quitSignals.reset();
      server.reset();
    });
    RealWindow::TearDown();
  }
  static TTextToolWindow* shownTextWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* t = dynamic_cast<TTextToolWindow*>(top); t != nullptr && t->isVisible()) return t;
    return nullptr;
  }
  std::unique_ptr<CInstanceServer> server;
  std::unique_ptr<CQuitSignals> quitSignals;
};

TEST_F(TextWindowHandOver, TheTextWindowStaysOnTopAndTheStopQuestionTakesKeys) {
  const std::string handed = makePicture("handed.png", 240, 160);
  ASSERT_FALSE(handed.empty());
  const QString name = QStringLiteral("pigmora-realwin-text-%1").arg(::getpid());
  ASSERT_TRUE(gui([&] {
    server = std::make_unique<CInstanceServer>();
    serveHandOvers(*server, &form());
    quitSignals = std::make_unique<CQuitSignals>([this] { form().requestStop({}); });
    return server->listen(name, true) && quitSignals->installed();
  }));
  TDrawWindowWidget* doc = gui([this] { return form().newDrawWindow(QStringLiteral("written"), 360, 260, 72); });
  ASSERT_NE(doc, nullptr);
  strokeOn(doc, "a stroke on the document");

  // The text tool, by its button; a click on the picture; some text.
  clickWidget(gui([this] { return static_cast<QWidget*>(form().toolWindow()->toolButton(11)); }), "the text tool's button");
  ASSERT_TRUE(waitFor([this] { return form().toolWindow()->model().toolMode() == ToolMode::TextDraw; }, "the text tool"));
  clickWidget(gui([doc] { return doc->viewport(); }), "the picture");
  TTextToolWindow* text = nullptr;
  ASSERT_TRUE(waitFor([&] { return (text = shownTextWindow()) != nullptr; }, "the text window"));
  clickWidget(gui([text] { return static_cast<QWidget*>(text->textEdit()->viewport()); }), "the text field");
  const QString was = gui([text] { return text->textEdit()->toPlainText(); });
  x.type("a");
  ASSERT_TRUE(waitFor([&] { return text->textEdit()->toPlainText() == was + "a"; }, "the text typed"));

  // A second start hands its file over and asks for the front.
  EXPECT_EQ(handOverToRunningInstance(name, {handed}, 10000, 10000), HandOver::Done);
  syncWindowManager();
  std::string why;
  EXPECT_TRUE(waitFor([&] { return (why = whyNotOnTop(text)).empty(); }, "the text window on top")) << why;
  x.type("b");
  EXPECT_TRUE(waitFor([&] { return text->textEdit()->toPlainText() == was + "ab"; }, "the text window takes the keys"));
  EXPECT_EQ(gui([this] { return documentNamed("handed.png"); }), nullptr) << "the file opened under the text window";

  // The program is asked to stop: the text window goes, the handed file
  // opens, and the question about the written document takes Escape.
  ASSERT_EQ(std::raise(SIGTERM), 0);
  QMessageBox* box = waitForDialog<QMessageBox>("the save question");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(gui([] { return shownTextWindow(); }), nullptr) << "the text window stayed open under the question";
  EXPECT_TRUE(gui([box] { return box->text().contains(QStringLiteral("written")); }))
      << gui([box] { return box->text().toStdString(); });
  x.key("escape");
  ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "Escape answers the question"));
  EXPECT_TRUE(gui([this] { return form().isVisible(); })) << "Cancel ended the program";
  EXPECT_NE(gui([this] { return documentNamed("handed.png"); }), nullptr) << "the handed file never opened";
  EXPECT_TRUE(gui([doc] { return doc->window().isModified(); }));

  // Asked again, N gives the changes up and the program ends.
  ASSERT_EQ(std::raise(SIGTERM), 0);
  box = waitForDialog<QMessageBox>("the save question, again");
  ASSERT_NE(box, nullptr);
  x.key("n");
  EXPECT_TRUE(waitFor([this] { return !form().isVisible(); }, "N closes the program"));
}

}  // namespace text_window_hand_over_test
}  // namespace pg::realwin
