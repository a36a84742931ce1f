// A command's key works right after the change that enables it, with no menu
// opened in between: Ctrl+Z after the first stroke of a new and of a
// just-opened document, Ctrl+Y after an undo, Ctrl+X, Ctrl+C and Ctrl+J after
// a rectangle selection, Ctrl+V and Ctrl+Shift+V right after another program
// (a second X client) puts a picture on the clipboard.
#include <QBuffer>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QClipboard>
#include <QImage>

#include <functional>

#include "app/document_files.h"
#include "app/qt/new_document_dialog.h"
#include "io/clipboard_image.h"
#include "canvas/canvas_shared.h"
#include "document/layer_data.h"
#include "foreign_clipboard.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace command_keys_test {

class CommandKeysRightAfter : public RealWindow {
 protected:
  static bool selects(TDrawWindowWidget* w) {
    SRectXYWH box;
    return selectionBox(w->window().paper(), box);
  }
  TDrawWindowWidget* newDocument(const char* name) {
    TDrawWindowWidget* w = gui([this, name] { return form().newDrawWindow(QString::fromUtf8(name), 360, 260, 72); });
    if (w != nullptr) expectInFront(w, std::string("the new document ") + name + " in front");
    return w;
  }
  // A rectangle dragged over the middle of the view with the rectangle
  // selection tool, where the user sees the view; waits until it selects.
  void selectRectangle(TDrawWindowWidget* w) {
    ASSERT_TRUE(gui([this] { return form().canvas().selectTool(ToolId::SelectRectangle); }));
    QPoint from;
    const auto uncovered = [&] {
      QWidget* view = w->viewport();
      if (!placedAsSeen(view)) return false;
      from = view->mapToGlobal(view->rect().center() - QPoint(60, 40));
      for (int i = 0; i <= 8; ++i)
        if (QApplication::widgetAt(from + QPoint(120 * i / 8, 80 * i / 8)) != view) return false;
      return true;
    };
    ASSERT_TRUE(waitFor(uncovered, "the middle of the view, uncovered"));
    x.drag(from.x(), from.y(), from.x() + 120, from.y() + 80);
    parkPointer();
    ASSERT_TRUE(waitFor([w] { return selects(w); }, "the rectangle selected"));
  }
  static int32_t layersOf(TDrawWindowWidget* w) { return w->window().paper().layerCount(); }
};

// Ctrl+Z right after the first stroke of a new document (Ctrl+N) takes the
// stroke back, and Ctrl+Y right after puts it back.
TEST_F(CommandKeysRightAfter, UndoAfterTheFirstStrokeOfANewDocumentAndRedoAfterTheUndo) {
  const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
  x.key("ctrl+n");
  TFormNew* dialog = waitForDialog<TFormNew>("Ctrl+N opens the new-document dialog");
  ASSERT_NE(dialog, nullptr);
  clickWidget(gui([dialog] { return static_cast<QWidget*>(dialog->buttons()->button(QDialogButtonBox::Ok)); }), "OK");
  TDrawWindowWidget* w = waitForNewWindow(before);
  ASSERT_NE(w, nullptr);
  expectInFront(w, "the new document in front");
  const std::vector<uint32_t> blank = gui([w] { return pixelsOf(w->window().paper()); });
  strokeOn(w, "the first stroke");
  const std::vector<uint32_t> stroked = gui([w] { return pixelsOf(w->window().paper()); });
  x.key("ctrl+z");
  EXPECT_TRUE(waitFor([&] { return pixelsOf(w->window().paper()) == blank; }, "Ctrl+Z takes the first stroke back"));
  x.key("ctrl+y");
  EXPECT_TRUE(waitFor([&] { return pixelsOf(w->window().paper()) == stroked; }, "Ctrl+Y puts the stroke back"));
}

// Ctrl+Z right after the first stroke of a document just opened (Ctrl+O).
TEST_F(CommandKeysRightAfter, UndoAfterTheFirstStrokeOfAJustOpenedDocument) {
  const std::string path = makePicture("opened.png", 320, 240);
  ASSERT_FALSE(path.empty());
  x.key("ctrl+o");
  answerFileDialog(path);
  TDrawWindowWidget* w = nullptr;
  ASSERT_TRUE(waitFor([&] { return (w = documentNamed("opened.png")) != nullptr; }, "the file opens"));
  expectInFront(w, "the opened document in front");
  const std::vector<uint32_t> opened = gui([w] { return pixelsOf(w->window().paper()); });
  strokeOn(w, "the first stroke");
  x.key("ctrl+z");
  EXPECT_TRUE(waitFor([&] { return pixelsOf(w->window().paper()) == opened; }, "Ctrl+Z takes the first stroke back"));
}

// Ctrl+X, Ctrl+C and Ctrl+J right after a rectangle selection: the selected
// part leaves the picture, goes to the clipboard, or becomes a new layer.
TEST_F(CommandKeysRightAfter, CutCopyAndNewLayerKeysAfterARectangleSelection) {
  struct SCase {
    const char* key;
    const char* what;
    std::function<bool(TDrawWindowWidget*, const std::vector<uint32_t>&)> done;
  };
  const SCase cases[] = {
      {"ctrl+x", "Ctrl+X cuts the selected part of the stroke",
       [](TDrawWindowWidget* w, const std::vector<uint32_t>& was) { return pixelsOf(w->window().paper()) != was; }},
      {"ctrl+c", "Ctrl+C puts the layer on the clipboard",
       [](TDrawWindowWidget*, const std::vector<uint32_t>&) { return canPasteImage(); }},
      {"ctrl+j", "Ctrl+J makes a layer of the selected part",
       [](TDrawWindowWidget* w, const std::vector<uint32_t>&) { return layersOf(w) == 2; }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.key);
    gui([] { QGuiApplication::clipboard()->clear(); });
    TDrawWindowWidget* w = newDocument(c.key);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(gui([this] { return form().canvas().selectTool(ToolId::Brush); }));
    strokeOn(w, "a stroke to select from");
    selectRectangle(w);
    const std::vector<uint32_t> was = gui([w] { return pixelsOf(w->window().paper()); });
    x.key(c.key);
    EXPECT_TRUE(waitFor([&] { return c.done(w, was); }, c.what));
  }
}

// Ctrl+V and Ctrl+Shift+V right after another program copies a picture:
// a new layer, a new document of the picture's size.
TEST_F(CommandKeysRightAfter, PasteKeysRightAfterAnotherProgramCopiesAPicture) {
  const QByteArray png = gui([] {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    return picture.save(&out, "PNG") ? bytes : QByteArray();
  });
  ASSERT_FALSE(png.isEmpty());
  TDrawWindowWidget* w = newDocument("paste");
  ASSERT_NE(w, nullptr);
  {
    CForeignClipboard other(png);
    ASSERT_TRUE(other.owns()) << "the other program holds the clipboard";
    x.key("ctrl+v");
    EXPECT_TRUE(waitFor([w] { return layersOf(w) == 2; }, "Ctrl+V pastes the picture as a new layer"));
  }
  // The clipboard empties as the other program ends; then it copies again.
  const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
  {
    CForeignClipboard other(png);
    ASSERT_TRUE(other.owns());
    x.key("ctrl+shift+v");
    TDrawWindowWidget* made = waitForNewWindow(before);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gui([made] { return made->window().paper().width(); }), 40);
    expectInFront(made, "the new document of the picture in front");
  }
}

}  // namespace command_keys_test
}  // namespace pg::realwin
