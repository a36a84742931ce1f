// A command's key works right after the change that enables it, with no menu
// opened in between: Ctrl+Z after the first stroke of a new and of a
// just-opened document, Ctrl+Y after an undo, Ctrl+X, Ctrl+C and Ctrl+J after
// a rectangle selection, Ctrl+V and Ctrl+Shift+V right after another program
// (a second X client) puts a picture on the clipboard.
#include <xcb/xcb.h>

#include <QBuffer>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QClipboard>
#include <QImage>

#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "app/document_files.h"
#include "app/qt/new_document_dialog.h"
#include "io/clipboard_image.h"
#include "canvas/canvas_shared.h"
#include "document/layer_data.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace command_keys_test {

// Another program holding the clipboard: an X client of its own (a
// connection beside the program's and the suite's) that owns CLIPBOARD and
// hands over a PNG picture to whoever asks, until it goes, which leaves the
// clipboard without an owner.
class CForeignClipboard {
 public:
  explicit CForeignClipboard(QByteArray png) : png_(std::move(png)) {
    int screenIndex = 0;
    conn_ = xcb_connect(nullptr, &screenIndex);
    if (xcb_connection_has_error(conn_) != 0) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenIndex && it.rem > 0; ++i) xcb_screen_next(&it);
    window_ = xcb_generate_id(conn_);
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    clipboard_ = atom("CLIPBOARD");
    targets_ = atom("TARGETS");
    pngType_ = atom("image/png");
    xcb_set_selection_owner(conn_, window_, clipboard_, XCB_CURRENT_TIME);
    // Once the server has made it the owner (a round trip), the program's
    // connection has been told before any key sent after this.
    std::free(xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, clipboard_), nullptr));
    serving_ = std::thread([this] { serve(); });
  }
  ~CForeignClipboard() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    if (conn_ != nullptr) xcb_disconnect(conn_);
  }
  CForeignClipboard(const CForeignClipboard&) = delete;
  CForeignClipboard& operator=(const CForeignClipboard&) = delete;

  [[nodiscard]] bool owns() {
    if (conn_ == nullptr || xcb_connection_has_error(conn_) != 0) return false;
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, clipboard_), nullptr);
    const bool mine = r != nullptr && r->owner == window_;
    std::free(r);
    return mine;
  }

 private:
  uint32_t atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const uint32_t a = r != nullptr ? r->atom : uint32_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  }
  // Answers each request for the clipboard: its kinds, or the picture.
  void serve() {
    pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
    while (!stop_ && xcb_connection_has_error(conn_) == 0) {
      xcb_generic_event_t* e = xcb_poll_for_event(conn_);
      if (e == nullptr) {
        (void)poll(&fd, 1, 20);  // the bound only lets `stop_` be seen
        continue;
      }
      if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
      std::free(e);
    }
  }
  void answer(const xcb_selection_request_event_t& r) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r.time;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.property = XCB_ATOM_NONE;
    const uint32_t property = r.property != XCB_ATOM_NONE ? r.property : r.target;
    if (r.selection == clipboard_ && r.target == targets_) {
      const uint32_t kinds[] = {targets_, pngType_};
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32, 2, kinds);
      n.property = property;
    } else if (r.selection == clipboard_ && r.target == pngType_) {
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, r.requestor, property, pngType_, 8, uint32_t(png_.size()),
                          png_.constData());
      n.property = property;
    }
    xcb_send_event(conn_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(conn_);
  }

  QByteArray png_;
  xcb_connection_t* conn_ = nullptr;
  uint32_t window_ = 0, clipboard_ = 0, targets_ = 0, pngType_ = 0;
  std::atomic<bool> stop_{false};
  std::thread serving_;
};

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
