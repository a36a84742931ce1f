// The window of a clipboard picture's decode, as the user meets it: another
// program (a second X client) holds a picture on the clipboard and the user
// presses Ctrl+V in a document. The work (the picture's transfer, then its
// decode) is held at its first question (a gate on its thread) and the show
// delay is run out by the scenario, so nothing
// hangs on how fast the picture reads: the window comes up active over the
// main window and takes the keys; Escape, Return on its Cancel button or a
// click on it stop the paste and leave the document as it was, with the
// keys back in the main window; a decode let through closes the window by
// itself and pastes the picture; keys typed before the window shows act
// once the paste is done. A large Ctrl+C writes the clipboard file the same
// way, its window saying so, and Escape stops it, leaving nothing to paste.
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/undo_mngr_ex.h"
#include "io/clipboard_image.h"
#include "io/qt/clipboard_decode_window.h"
#include "platform/message_service.h"
#include "test_support/row_gate.h"
#include "ui/qt/res_text.h"
#include "foreign_clipboard.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace clipboard_decode_window_test {

constexpr int kPictureWidth = 200, kPictureHeight = 150;
constexpr uint32_t kResCancel = 66507;

// An opaque picture whose pixels all differ from their neighbours'.
QImage pastedPicture() {
  QImage picture(kPictureWidth, kPictureHeight, QImage::Format_ARGB32);
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x)
      picture.setPixel(x, y, 0xFF000000u | uint32_t(x * 1237 + y * 40503) % 0xFFFFFFu);
  return picture;
}

class ClipboardDecodeWindowShows : public RealWindow {
 protected:
  void SetUp() override {
    RealWindow::SetUp();
    if (HasFatalFailure()) return;
    // The program's runner, held where the scenario looks.
    runner_ = gui([this] {
      IClipboardDecodeRunner* installed = setClipboardDecodeRunner(nullptr);
      (void)setClipboardDecodeRunner(installed);  // put back: it answers the null just set
      auto* runner = dynamic_cast<TQtClipboardDecodeRunner*>(installed);
      if (runner != nullptr) {
        runner->holdShowDelay(true);
        runner->setRowGate(gate.asFunction());
      }
      return runner;
    });
    ASSERT_NE(runner_, nullptr) << "the main window runs clipboard decodes beside the interface";
    png_ = gui([] {
      QByteArray bytes;
      QBuffer out(&bytes);
      out.open(QIODevice::WriteOnly);
      return pastedPicture().save(&out, "PNG") ? bytes : QByteArray();
    });
    ASSERT_FALSE(png_.isEmpty());
    doc_ = gui([this] { return form().newDrawWindow(QStringLiteral("paste"), 360, 260, 72); });
    ASSERT_NE(doc_, nullptr);
    expectInFront(doc_, "the new document in front");
  }
  void TearDown() override {
    // A decode a failed scenario left held ends before the window goes.
    gate.open();
    (void)waitFor([this] { return decodeWindow() == nullptr; }, "the decode ends");
    RealWindow::TearDown();
  }

  // The window of the decode going on (shown or not), or null.
  QDialog* decodeWindow() { return form().findChild<QDialog*>(QStringLiteral("ClipboardDecodeProgress")); }

  // Ctrl+V with another program's picture on the clipboard; the decode
  // waits at the gate, its window not yet shown.
  void pasteHeld(CForeignClipboard& other) {
    ASSERT_TRUE(other.owns()) << "the other program holds the clipboard";
    gate.close();
    x.key("ctrl+v");
    ASSERT_TRUE(waitFor([this] { return gate.reached() > 0; }, "Ctrl+V starts the decode, held at its first row"));
    EXPECT_TRUE(gui([this] { return decodeWindow() != nullptr && !decodeWindow()->isVisible(); }))
        << "no window before the show delay runs out";
  }
  // Runs the show delay out; the window the user then faces, checked.
  QDialog* facedWindow(uint32_t textId = kResClipDecoding) {
    gui([this] { runner_->showWindowNow(); });
    QDialog* window = waitForDialog<QDialog>("the decode's window, active over the main window");
    if (window == nullptr) return nullptr;
    EXPECT_EQ(gui([window] { return window->objectName(); }), QStringLiteral("ClipboardDecodeProgress"));
    EXPECT_EQ(gui([window] { return window->windowTitle().toStdString(); }), kProductName);
    EXPECT_EQ(gui([window] {
                auto* text = window->findChild<QLabel*>(QStringLiteral("Label1"));
                return text != nullptr ? text->text() : QString();
              }),
              resText(textId));
    EXPECT_EQ(gui([this] { return cancelOf(decodeWindow())->text(); }), resText(kResCancel));
    EXPECT_TRUE(gui([this, window] { return form().frameGeometry().contains(window->frameGeometry()); }))
        << "the window lies over the main window";
    return window;
  }
  static QPushButton* cancelOf(QDialog* window) {
    return window->findChild<QPushButton*>(QStringLiteral("ButtonCancel"));
  }

  struct SState {
    int32_t layers = 0, undos = 0, redos = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const SState&) const = default;
  };
  // On the program's thread (inside `gui` or a `waitFor` condition).
  SState stateNow() {
    TPaper& doc = doc_->window().paper();
    return SState{doc.layerCount(), doc.undoMngr()->undoCount(), doc.undoMngr()->redoCount(), pixelsOf(doc)};
  }
  SState state() {
    return gui([this] { return stateNow(); });
  }

  testing::CRowGate gate;
  TQtClipboardDecodeRunner* runner_ = nullptr;
  QByteArray png_;
  TDrawWindowWidget* doc_ = nullptr;
};

// Each way of cancelling, the window up: it goes at once, the decode stops
// at its next row and the document keeps its layers, pixels and undo steps;
// the main window is active again and the next Ctrl+V (the next case) and
// Ctrl+Z at the end reach it.
TEST_F(ClipboardDecodeWindowShows, CancelLeavesTheDocumentAsItWasAndGivesTheKeysBack) {
  struct SCase {
    const char* what;
    const char* key;  // none: Cancel clicked
  };
  const SCase cases[] = {
      {"Escape", "escape"},
      {"Return on the Cancel button", "return"},
      {"a click on Cancel", nullptr},
  };
  const std::vector<uint32_t> blank = state().pixels;
  strokeOn(doc_, "a stroke before the pastes");
  const SState before = state();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CForeignClipboard other(png_);
    ASSERT_NO_FATAL_FAILURE(pasteHeld(other));
    QDialog* window = facedWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(gui([window] { return cancelOf(window)->hasFocus(); })) << "Cancel holds the keys";
    if (c.key != nullptr)
      x.key(c.key);
    else
      clickWidget(gui([window] { return static_cast<QWidget*>(cancelOf(window)); }), "Cancel");
    EXPECT_TRUE(waitFor([window] { return !window->isVisible(); }, "the window goes at once, the decode still held"));
    gate.open();
    ASSERT_TRUE(waitFor([this] { return decodeWindow() == nullptr; }, "the decode stops"));
    EXPECT_EQ(gate.reached(), 1) << "the question held at the gate stopped the decode";
    EXPECT_TRUE(state() == before) << "the document keeps its layers, pixels and undo steps";
    expectInFront(doc_, "the document in front again");
  }
  x.key("ctrl+z");
  EXPECT_TRUE(waitFor([&] { return stateNow().pixels == blank; }, "Ctrl+Z takes the stroke back, not a paste"));
}

// The decode let through: the window closes by itself and the picture is the
// new layer, at the top left of the document; Ctrl+Z then takes it back.
TEST_F(ClipboardDecodeWindowShows, TheWindowClosesByItselfAndThePastedPictureLands) {
  const SState before = state();
  CForeignClipboard other(png_);
  ASSERT_NO_FATAL_FAILURE(pasteHeld(other));
  ASSERT_NE(facedWindow(), nullptr);
  gate.open();
  ASSERT_TRUE(waitFor([this] { return decodeWindow() == nullptr; }, "the window closes by itself"));
  const SState after = state();
  ASSERT_EQ(after.layers, before.layers + 1) << "the picture pasted as a new layer";
  const QImage picture = pastedPicture();
  const int32_t docWidth = gui([this] { return doc_->window().paper().width(); });
  int64_t wrong = 0;
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) wrong += after.pixels[size_t(y * docWidth + x)] != picture.pixel(x, y);
  EXPECT_EQ(wrong, 0) << "the document shows the picture's pixels where it was pasted";
  expectInFront(doc_, "the document in front again");
  x.key("ctrl+z");
  SState undone = before;
  ++undone.redos;  // the paste, to be put back
  EXPECT_TRUE(waitFor([&] { return stateNow() == undone; }, "Ctrl+Z takes the paste back"));
}

// Ctrl+Z typed while the picture is read, before the window shows, waits for
// the paste (the program has read it, and the stroke is still there) and
// then takes the paste back: the stroke before it stays.
TEST_F(ClipboardDecodeWindowShows, KeysTypedBeforeTheWindowShowsActAfterThePaste) {
  strokeOn(doc_, "a stroke before the paste");
  const SState stroked = state();
  CForeignClipboard other(png_);
  ASSERT_NO_FATAL_FAILURE(pasteHeld(other));
  x.key("ctrl+z");
  const uint32_t mark = x.ping(uint32_t(gui([this] { return form().winId(); })));
  ASSERT_TRUE(waitFor([&] { return x.pingReturned(mark); }, "the program has read the key"));
  EXPECT_TRUE(state() == stroked) << "Ctrl+Z waits while the picture is read";
  gate.open();
  ASSERT_TRUE(waitFor([this] { return decodeWindow() == nullptr; }, "the decode ends"));
  SState undone = stroked;
  ++undone.redos;  // the paste, to be put back
  EXPECT_TRUE(waitFor([&] { return stateNow() == undone; }, "the paste, then Ctrl+Z taking it back"));
  expectInFront(doc_, "the document in front");
}

// Ctrl+C on a layer past the clipboard file's limit writes the file beside
// the interface: held at its first row, the window comes up saying the
// picture is being copied; Escape stops it, leaving no file and nothing to
// paste; the next Ctrl+C let through closes the window by itself and leaves
// the file.
TEST_F(ClipboardDecodeWindowShows, ALargeCopyShowsTheWindowAndEscapeStopsIt) {
  TDrawWindowWidget* large = gui([this] { return form().newDrawWindow(QStringLiteral("large"), 2048, 2048, 72); });
  ASSERT_NE(large, nullptr);
  expectInFront(large, "the large document in front");
  const std::string file = gui([] { return clipboardFile(); });
  ASSERT_FALSE(file.empty()) << "the program keeps a clipboard file";
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "let through");
    gate.close();
    x.key("ctrl+c");
    ASSERT_TRUE(waitFor([this] { return gate.reached() > 0; }, "Ctrl+C starts the write, held at its first row"));
    QDialog* window = facedWindow(kResClipWriting);
    ASSERT_NE(window, nullptr);
    if (escape) {
      x.key("escape");
      EXPECT_TRUE(waitFor([window] { return !window->isVisible(); }, "the window goes at once, the write still held"));
    }
    gate.open();
    ASSERT_TRUE(waitFor([this] { return decodeWindow() == nullptr; }, "the write ends"));
    EXPECT_EQ(std::filesystem::exists(file), !escape);
    EXPECT_EQ(gui([] { return canPasteImage(); }), !escape);
    expectInFront(large, "the large document in front again");
  }
}

}  // namespace clipboard_decode_window_test
}  // namespace pg::realwin
