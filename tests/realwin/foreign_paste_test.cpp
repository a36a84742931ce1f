// A large picture another program holds on the clipboard, pasted with
// Ctrl+V: the other program hands it over incrementally, as large pictures
// go, and is held after a few chunks (a slow owner). The transfer runs beside
// the interface: the program keeps answering, its progress window comes up
// (the show delay is run out by the scenario), and Escape ends the transfer
// though the owner still holds the rest, the document as it was. Let
// through, the transfer ends by itself and the picture lands whole.
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

#include <cstdint>
#include <vector>

#include "app/qt/main_actions.h"
#include "document/undo_mngr_ex.h"
#include "io/clipboard_image.h"
#include "io/qt/clipboard_decode_window.h"
#include "foreign_clipboard.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace foreign_paste_test {

// Noise, so that the PNG is about as large as its pixels (1.2 MB) and
// takes many chunks.
constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kChunk = 64 * 1024;

QImage noisePicture() {
  QImage picture(kWidth, kHeight, QImage::Format_ARGB32);
  uint32_t state = 2463534242u;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      picture.setPixel(x, y, 0xFF000000u | (state & 0xFFFFFFu));
    }
  return picture;
}

class ForeignPicturePaste : public RealWindow {
 protected:
  void SetUp() override {
    RealWindow::SetUp();
    if (HasFatalFailure()) return;
    runner_ = gui([] {
      IClipboardDecodeRunner* installed = setClipboardDecodeRunner(nullptr);
      (void)setClipboardDecodeRunner(installed);  // put back: it answers the null just set
      auto* runner = dynamic_cast<TQtClipboardDecodeRunner*>(installed);
      if (runner != nullptr) runner->holdShowDelay(true);
      return runner;
    });
    ASSERT_NE(runner_, nullptr);
    picture_ = noisePicture();
    png_ = gui([this] {
      QByteArray bytes;
      QBuffer out(&bytes);
      out.open(QIODevice::WriteOnly);
      return picture_.save(&out, "PNG", 0) ? bytes : QByteArray();
    });
    ASSERT_GT(png_.size(), qsizetype{16} * kChunk) << "a picture of many chunks";
    doc_ = gui([this] { return form().newDrawWindow(QStringLiteral("paste"), 800, 600, 72); });
    ASSERT_NE(doc_, nullptr);
    expectInFront(doc_, "the new document in front");
  }

  QDialog* transferWindow() { return form().findChild<QDialog*>(QStringLiteral("ClipboardDecodeProgress")); }

  struct SState {
    int32_t layers = 0, undos = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const SState&) const = default;
  };
  // On the program's thread (inside `gui` or a `waitFor` condition).
  int32_t layersNow() { return doc_->window().paper().layerCount(); }
  SState state() {
    return gui([this] {
      TPaper& doc = doc_->window().paper();
      return SState{doc.layerCount(), doc.undoMngr()->undoCount(), pixelsOf(doc)};
    });
  }

  TQtClipboardDecodeRunner* runner_ = nullptr;
  QImage picture_;
  QByteArray png_;
  TDrawWindowWidget* doc_ = nullptr;
};

TEST_F(ForeignPicturePaste, TheTransferRunsBesideTheInterfaceAndEscapeEndsIt) {
  // Each command that takes another program's picture, as the user reaches
  // it: Ctrl+V into the document, File > New from clipboard by its menu.
  struct SCase {
    const char* what;
    bool newDocument;
  };
  const SCase cases[] = {{"Ctrl+V", false}, {"File > New from clipboard", true}};
  strokeOn(doc_, "a stroke before the pastes");
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SState before = state();
    const int windowsBefore = gui([this] { return int(form().drawWindows().size()); });
    const auto command = [&] {
      if (!c.newDocument) {
        x.key("ctrl+v");
        return;
      }
      QMenu* menu = gui([this] {
        QAction* item = form().actions().action("ActFileNewFromCB");
        for (QAction* top : form().menuBar()->actions())
          if (item != nullptr && top->menu() != nullptr && top->menu()->actions().contains(item)) return top->menu();
        return static_cast<QMenu*>(nullptr);
      });
      ASSERT_NE(menu, nullptr) << "the command is in a menu of the menu bar";
      x.key("alt+f");
      ASSERT_TRUE(waitFor([menu] { return menu->isVisible(); }, "the File menu opens"));
      clickWidget(menu, "the menu item",
                  gui([&] { return menu->actionGeometry(form().actions().action("ActFileNewFromCB")).center(); }));
    };
    {
      SCOPED_TRACE("held after three chunks, then Escape");
      CForeignClipboard other(png_, kChunk);
      other.holdAfter(3);
      ASSERT_TRUE(other.owns());
      ASSERT_NO_FATAL_FAILURE(command());
      // The program answers while the owner holds the rest: its transfer is
      // under way, beside the interface.
      ASSERT_TRUE(waitFor([&] { return other.chunksSent() == 3 && transferWindow() != nullptr; },
                          "the transfer under way, the owner holding the rest, the interface answering"));
      EXPECT_FALSE(gui([this] { return transferWindow()->isVisible(); })) << "no window before the show delay";
      gui([this] { runner_->showWindowNow(); });
      QDialog* window = waitForDialog<QDialog>("the transfer's window, active over the main window");
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(gui([window] { return window->objectName(); }), QStringLiteral("ClipboardDecodeProgress"));
      x.key("escape");
      ASSERT_TRUE(waitFor([this] { return transferWindow() == nullptr; },
                          "Escape ends the transfer, though the owner still holds the rest"));
      EXPECT_EQ(other.transfersEnded(), 0);
      EXPECT_TRUE(state() == before) << "the document keeps its layers, pixels and undo steps";
      EXPECT_EQ(gui([this] { return int(form().drawWindows().size()); }), windowsBefore) << "no new document";
      expectInFront(doc_, "the document in front again");
    }
    {
      SCOPED_TRACE("let through");
      CForeignClipboard other(png_, kChunk);
      ASSERT_TRUE(other.owns());
      ASSERT_NO_FATAL_FAILURE(command());
      TDrawWindowWidget* target = doc_;
      if (c.newDocument) {
        ASSERT_TRUE(waitFor([&] { return form().drawWindows().size() == windowsBefore + 1 && transferWindow() == nullptr; },
                            "the picture opened as a new document"));
        target = gui([&] {
          for (TDrawWindowWidget* w : form().drawWindows())
            if (w != doc_) return w;
          return static_cast<TDrawWindowWidget*>(nullptr);
        });
        ASSERT_NE(target, nullptr);
      } else {
        ASSERT_TRUE(waitFor([&] { return layersNow() == before.layers + 1 && transferWindow() == nullptr; },
                            "the picture pasted as a new layer"));
      }
      EXPECT_EQ(other.transfersEnded(), 1) << "handed over incrementally to its end";
      const std::vector<uint32_t> pixels = gui([target] { return pixelsOf(target->window().paper()); });
      const int32_t docWidth = gui([target] { return target->window().paper().width(); });
      int64_t wrong = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) wrong += pixels[size_t(y * docWidth + x)] != picture_.pixel(x, y);
      EXPECT_EQ(wrong, 0) << "the document shows the picture's pixels where it was pasted";
    }
  }
}

}  // namespace foreign_paste_test
}  // namespace pg::realwin
