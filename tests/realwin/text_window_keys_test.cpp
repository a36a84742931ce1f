// The text window as a user closes it: from the keyboard alone, as it opens
// over a click with the text tool (the keys go into the text at once, Tab
// leaves the text for the next control, the text taking no tab, Alt with a
// caption's letter reaches that control, and Return outside the text places
// the text), and by the close box on its title bar.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "canvas/qt/text_tool_window.h"
#include "document/paper.h"
#include "io/thumbnail_document.h"
#include "real_window_fixture.h"
#include "record/event_store.h"
#include "toolwin/qt/tool_button.h"

namespace pg::realwin {
namespace text_window_keys_test {

class TextWindowKeys : public RealWindow {
 protected:
  static TTextToolWindow* shownTextWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* t = dynamic_cast<TTextToolWindow*>(top); t != nullptr && t->isVisible()) return t;
    return nullptr;
  }
  static QWidget* focused() { return QApplication::focusWidget(); }
  // A new document, with the text tool chosen by its button; null (and a
  // failure) when either did not come.
  TDrawWindowWidget* documentWithTheTextTool(const char* name) {
    TDrawWindowWidget* w = gui([this, name] { return form().newDrawWindow(QString::fromUtf8(name), 360, 260, 72); });
    if (w == nullptr) return nullptr;
    clickWidget(gui([this] { return static_cast<QWidget*>(form().toolWindow()->toolButton(11)); }), "the text tool's button");
    const bool chosen =
        waitFor([this] { return form().toolWindow()->model().toolMode() == ToolMode::TextDraw; }, "the text tool");
    EXPECT_TRUE(chosen);
    return chosen ? w : nullptr;
  }
};

TEST_F(TextWindowKeys, EveryControlIsReachedFromTheKeyboardAndReturnPlacesTheText) {
  TDrawWindowWidget* w = documentWithTheTextTool("keys");
  ASSERT_NE(w, nullptr);
  const std::vector<uint32_t> blank = gui([w] { return pixelsOf(w->window().paper()); });
  const uint32_t events = gui([w] { return documentEventStore(w->window().paper())->committedCount(); });
  clickWidget(gui([w] { return w->viewport(); }), "the picture");
  TTextToolWindow* text = nullptr;
  ASSERT_TRUE(waitFor([&] { return (text = shownTextWindow()) != nullptr; }, "the text window"));

  // The text has the keys as the window opens (once it is what the user
  // faces: a window manager hands the focus over a moment later).
  expectActive(text, "the text window takes the keys");
  x.key("ctrl+a");
  x.type("Ab");
  ASSERT_TRUE(waitFor([&] { return text->textEdit()->toPlainText() == QStringLiteral("Ab"); }, "the text typed, no click"));
  x.key("tab");
  EXPECT_TRUE(waitFor([&] { return focused() != nullptr && focused() != text->textEdit(); }, "Tab leaves the text"));
  EXPECT_EQ(gui([&] { return text->textEdit()->toPlainText(); }), QStringLiteral("Ab")) << "Tab went into the text";

  // Alt with the letters of the captions.
  x.key("alt+s");
  ASSERT_TRUE(waitFor([&] { return focused() == text->sizeBox(); }, "Alt+S: the size"));
  x.key("ctrl+a");
  x.type("40");
  EXPECT_TRUE(waitFor([&] { return text->sizeBox()->value() == 40; }, "the size typed"));
  // (The settings live on from earlier tests of the program: each box is
  // turned from what it shows.)
  const bool bold = gui([&] { return text->settings().bold; });
  x.key("alt+b");
  EXPECT_TRUE(waitFor([&] { return text->settings().bold != bold; }, "Alt+B: bold"));
  const auto previewShown = [w] { return w->window().toolState().textPreview.shown(); };
  const bool preview = gui([&] { return text->settings().preview; });
  ASSERT_EQ(gui(previewShown), preview);
  for (const bool on : {!preview, preview}) {
    x.key("alt+p");
    EXPECT_TRUE(waitFor([&] { return text->settings().preview == on && previewShown() == on; }, "Alt+P: the preview"));
  }
  x.key("alt+f");
  EXPECT_TRUE(waitFor([&] { return focused() == text->faceBox(); }, "Alt+F: the face"));

  // Return outside the text is OK: the text goes into the layer, one event.
  x.key("return");
  ASSERT_TRUE(waitFor([] { return shownTextWindow() == nullptr; }, "Return closes the window"));
  EXPECT_NE(gui([w] { return pixelsOf(w->window().paper()); }), blank) << "no text placed";
  EXPECT_EQ(gui([w] { return documentEventStore(w->window().paper())->committedCount(); }), events + 1);
  EXPECT_TRUE(gui([w] { return w->window().isModified(); }));
}

// The close box on the text window's title bar closes it as Cancel does:
// the layer stays as it was, nothing is recorded, the text typed is there at
// the next opening, and the document takes the keys again.
TEST_F(TextWindowKeys, TheCloseBoxLeavesTheLayerAndKeepsTheText) {
  TDrawWindowWidget* w = documentWithTheTextTool("close");
  ASSERT_NE(w, nullptr);
  const std::vector<uint32_t> blank = gui([w] { return pixelsOf(w->window().paper()); });
  const uint32_t events = gui([w] { return documentEventStore(w->window().paper())->committedCount(); });
  for (const bool again : {false, true}) {
    // Two clicks at one place in quick succession would be a double click.
    const QPoint at = gui([w, again] { return w->viewport()->rect().center() + QPoint(again ? 40 : 0, 0); });
    clickWidget(gui([w] { return w->viewport(); }), "the picture", at);
    TTextToolWindow* text = nullptr;
    ASSERT_TRUE(waitFor([&] { return (text = shownTextWindow()) != nullptr; }, "the text window"));
    expectActive(text, "the text window takes the keys");
    if (again) {
      EXPECT_EQ(gui([&] { return text->textEdit()->toPlainText(); }), QStringLiteral("Kept")) << "the text typed before";
      x.key("escape");
      ASSERT_TRUE(waitFor([] { return shownTextWindow() == nullptr; }, "Escape closes the window"));
      break;
    }
    x.key("ctrl+a");
    x.type("Kept");
    ASSERT_TRUE(waitFor([&] { return text->textEdit()->toPlainText() == QStringLiteral("Kept"); }, "the text typed"));
    ASSERT_TRUE(waitFor([w] { return w->window().toolState().textPreview.shown(); }, "the preview"));
    x.closeFromTitleBar(gui([text] { return uint32_t(text->winId()); }));
    ASSERT_TRUE(waitFor([] { return shownTextWindow() == nullptr; }, "the close box closes the window"));
    EXPECT_FALSE(gui([w] { return w->window().toolState().textPreview.shown(); })) << "the preview stayed";
    EXPECT_EQ(gui([w] { return pixelsOf(w->window().paper()); }), blank);
    EXPECT_EQ(gui([w] { return documentEventStore(w->window().paper())->committedCount(); }), events);
    expectInFront(w, "the document in front again");
  }
}

}  // namespace text_window_keys_test
}  // namespace pg::realwin
