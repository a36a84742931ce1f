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
    clickWidget(gui([this] { return static_cast<QWidget*>(form().toolWindow()->toolButton(11)); }), "the text tool's button");
    ASSERT_TRUE(waitFor([this] { return form().toolWindow()->model().toolMode() == ToolMode::TextDraw; }, "the text tool"));
    clickWidget(gui([w] { return w->viewport(); }), "the picture");
    TTextToolWindow* text = nullptr;
    ASSERT_TRUE(waitFor([&] { return (text = shownTextWindow()) != nullptr; }, "the text window"));
    // Into its text field (a click, as a user makes sure of it), some text,
    // then Cancel (Escape) or OK (its button).
    clickWidget(gui([text] { return static_cast<QWidget*>(text->textEdit()->viewport()); }), "the text field");
    const QString was = gui([text] { return text->textEdit()->toPlainText(); });
    x.type("ab");
    ASSERT_TRUE(waitFor([&] { return text->textEdit()->toPlainText() != was; }, "the text typed"));
    if (ok)
      clickWidget(gui([text] { return static_cast<QWidget*>(text->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)); }),
                  "OK");
    else
      x.key("escape");
    ASSERT_TRUE(waitFor([] { return shownTextWindow() == nullptr; }, "the text window closes"));
    // The document shows active again, with no click; then the keys reach it.
    expectInFront(w, "the document active again");
    x.key("ctrl+a");
    EXPECT_TRUE(waitFor([w] { return selects(w); }, "Ctrl+A selects the whole picture"));
  }
}

}  // namespace keys_test
}  // namespace pg::realwin
