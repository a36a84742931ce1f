// The text window's OK refused for a text beside a layer smaller than the
// picture: the warning comes up over the text window and takes the keys;
// answered, the text window is in front again with its text and takes the
// keys; a click on the layer moves the text there and OK places it.
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "canvas/canvas_shared.h"
#include "canvas/qt/text_tool_window.h"
#include "core/block_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "io/thumbnail_document.h"
#include "record/event_store.h"
#include "platform/string_table.h"
#include "real_window_fixture.h"
#include "toolwin/qt/tool_button.h"
#include "test_support/small_layer.h"

namespace pg::realwin {
namespace text_window_outside_layer_test {

class TextWindowOutsideLayer : public RealWindow {
 protected:
  static TTextToolWindow* shownTextWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* t = dynamic_cast<TTextToolWindow*>(top); t != nullptr && t->isVisible()) return t;
    return nullptr;
  }
  // The viewport point where a picture point shows.
  static QPoint shownAt(TDrawWindowWidget* w, float x, float y) {
    const TPointF p = w->window().imageToClient({x, y});
    return QPoint(qRound(p.X), qRound(p.Y));
  }
};

TEST_F(TextWindowOutsideLayer, TheWarningTakesTheKeysAndTheTextWindowStaysToBeMoved) {
  TDrawWindowWidget* w = gui([this] { return form().newDrawWindow(QStringLiteral("small layer"), 360, 260, 72); });
  ASSERT_NE(w, nullptr);
  // The layer's image 120 x 80 at (220, 160), as a file may bring it.
  ASSERT_TRUE(gui([w] {
    TPaper& doc = w->window().paper();
    testing::giveLayerASmallImage(*doc.currentLayer(), 120, 80, 220, 160);
    w->viewport()->update();
    return doc.loadFlowImage(w->window().flow(), doc.currentLayerIndex(), true);
  }));
  // The text window opens away from the picture, where it leaves the layer
  // free for a click.
  gui([this] {
    STextToolSettings s = form().canvas().textSettings->load();
    s.left = 820;
    s.top = 560;
    s.text = "ab";
    form().canvas().textSettings->save(s);
  });
  clickWidget(gui([this] { return static_cast<QWidget*>(form().toolWindow()->toolButton(11)); }), "the text tool's button");
  ASSERT_TRUE(waitFor([this] { return form().toolWindow()->model().toolMode() == ToolMode::TextDraw; }, "the text tool"));
  clickWidget(gui([w] { return w->viewport(); }), "the picture beside the layer", gui([w] { return shownAt(w, 30, 60); }));
  TTextToolWindow* text = nullptr;
  ASSERT_TRUE(waitFor([&] { return (text = shownTextWindow()) != nullptr; }, "the text window"));
  const uint32_t events = gui([w] { return documentEventStore(w->window().paper())->committedCount(); });
  auto okButton = [text] {
    return static_cast<QWidget*>(text->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
  };

  clickWidget(gui(okButton), "OK");
  QMessageBox* box = waitForDialog<QMessageBox>("the warning");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(gui([box] { return box->text().toStdString(); }), resString(69310));
  x.key("return");
  ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "Return answers the warning"));
  ASSERT_EQ(gui([] { return shownTextWindow(); }), text) << "the refusal closed the text window";
  syncWindowManager();
  std::string why;
  EXPECT_TRUE(waitFor([&] { return (why = whyNotOnTop(text)).empty(); }, "the text window in front")) << why;
  clickWidget(gui([text] { return static_cast<QWidget*>(text->textEdit()->viewport()); }), "the text field");
  const QString was = gui([text] { return text->textEdit()->toPlainText(); });
  x.type("c");
  EXPECT_TRUE(waitFor([&] { return text->textEdit()->toPlainText() != was; }, "the text window takes the keys"));
  EXPECT_EQ(gui([w] { return documentEventStore(w->window().paper())->committedCount(); }), events);

  // A click on the layer moves the text there; OK places it.
  clickWidget(gui([w] { return w->viewport(); }), "the picture on the layer", gui([w] { return shownAt(w, 230, 200); }));
  EXPECT_TRUE(waitFor([text] { return text->canvasPoint().X >= 228 && text->canvasPoint().X <= 232; }, "the text moved"));
  clickWidget(gui(okButton), "OK, again");
  EXPECT_TRUE(waitFor([] { return shownTextWindow() == nullptr; }, "the text window closes"));
  EXPECT_EQ(gui([w] { return documentEventStore(w->window().paper())->committedCount(); }), events + 1);
}

}  // namespace text_window_outside_layer_test
}  // namespace pg::realwin
