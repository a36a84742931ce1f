// Keys work without a click: the first shortcut after start-up, and the
// first after the text window closes (it is not modal), reach the document
// in front, with no window manager to give the focus back.
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/document_files.h"
#include "app/qt/new_document_dialog.h"
#include "canvas/qt/text_tool_window.h"
#include "real_window_fixture.h"
#include "toolwin/qt/tool_button.h"

namespace pg::realwin {
namespace keys_test {

class Keys : public RealWindow {
 protected:
  // Whether the document has a selection (what Ctrl+A, Select All, makes).
  static bool selects(TDrawWindowWidget* w) {
    SRectXYWH box;
    return selectionBox(w->window().paper(), box);
  }
  static TTextToolWindow* shownTextWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* t = dynamic_cast<TTextToolWindow*>(top); t != nullptr && t->isVisible()) return t;
    return nullptr;
  }
};

// Started without a file, the first shortcut reaches the main window.
TEST_F(Keys, TheFirstShortcutAfterStartUpWorks) {
  x.key("ctrl+n");
  EXPECT_NE(waitForDialog<TFormNew>("Ctrl+N opens the new-document dialog"), nullptr);
  x.key("escape");
}

// The file of the command line opens at start-up; the user's first key
// reaches it without a click.
TEST_F(Keys, TheFirstShortcutAfterStartUpReachesTheDocument) {
  const std::string path = makePicture("start.png", 320, 240);
  ASSERT_FALSE(path.empty());
  gui([&] { form().handOverFile(QString::fromStdString(path)); });  // as the command line's files open
  TDrawWindowWidget* w = nullptr;
  ASSERT_TRUE(waitFor([&] { return (w = documentNamed("start.png")) != nullptr; }, "the file opens"));
  x.key("ctrl+a");
  EXPECT_TRUE(waitFor([w] { return selects(w); }, "Ctrl+A selects the whole picture"));
}

// The text window closed by Cancel (Escape) or by its OK button leaves the
// keys to the document: Ctrl+A selects at once.
TEST_F(Keys, AfterTheTextWindowClosesTheNextShortcutReachesTheDocument) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TDrawWindowWidget* w = gui([this] { return form().newDrawWindow(QStringLiteral("text"), 360, 260, 72); });
    ASSERT_NE(w, nullptr);
    // The text tool, by its button on the tool panel; then a click on the picture.
    const QPoint button = gui([this] {
      QWidget* b = form().toolWindow()->toolButton(11);
      return b->mapToGlobal(b->rect().center());
    });
    x.click(button.x(), button.y());
    ASSERT_TRUE(waitFor([this] { return form().toolWindow()->model().toolMode() == ToolMode::TextDraw; }, "the text tool"));
    const QPoint at = gui([w] { return w->viewport()->mapToGlobal(w->viewport()->rect().center()); });
    x.click(at.x(), at.y());
    parkPointer();
    TTextToolWindow* text = nullptr;
    ASSERT_TRUE(waitFor([&] { return (text = shownTextWindow()) != nullptr && QApplication::activeWindow() == text; },
                        "the text window, active"));
    const QString was = gui([text] { return text->textEdit()->toPlainText(); });
    x.type("ab");
    ASSERT_TRUE(waitFor([&] { return text->textEdit()->toPlainText() != was; }, "the text typed"));
    if (ok) {
      QPushButton* b = gui([text] { return text->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); });
      QPoint okAt;
      // Clicked once the pointer is over it (a window manager may still be
      // placing the window).
      ASSERT_TRUE(waitFor(
          [&] {
            okAt = b->mapToGlobal(b->rect().center());
            x.moveTo(okAt.x(), okAt.y());
            return QApplication::widgetAt(okAt) == b && b->underMouse();
          },
          "the pointer over OK"));
      x.press();
      ASSERT_TRUE(waitFor([b] { return b->isDown(); }, "OK pressed"));
      x.release();
      parkPointer();
    } else {
      x.key("escape");
    }
    ASSERT_TRUE(waitFor([] { return shownTextWindow() == nullptr; }, "the text window closes"));
    // The document shows active again, with no click; then the keys reach it.
    expectInFront(w, "the document active again");
    x.key("ctrl+a");
    EXPECT_TRUE(waitFor([w] { return selects(w); }, "Ctrl+A selects the whole picture"));
  }
}

}  // namespace keys_test
}  // namespace pg::realwin
