// The clipboard's long transfers as the user meets them in the main window,
// under the offscreen platform. Edit > Copy, Copy Whole Image and Cut of a
// picture past the clipboard file's limit write the file beside the
// interface with the progress window saying so; its Cancel leaves nothing
// on the clipboard and no message (a cut leaves the layer as it was). The
// PNG another program asks for of such a copy is made the same way, and its
// Cancel gives that program nothing. The work is held at a gate on its
// thread and the show delay is run out by the test: nothing waits a fixed
// time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "document/undo_mngr_ex.h"
#include "io/clipboard_image.h"
#include "io/image_codecs.h"
#include "io/qt/clipboard_decode_window.h"
#include "platform/message_service.h"
#include "test_support/qt_app.h"
#include "test_support/row_gate.h"
#include "test_support/temp_folder.h"
#include "ui/qt/res_text.h"

namespace pg {
namespace {

// 2048 x 2048 pixels: 16 MB, past the clipboard file's limit.
constexpr int32_t kSide = 2048;

class ClipboardTransferWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    form_ = std::make_unique<TMainForm>();
    form_->show();
    setClipboardFile(dir_.file("pgClip.bmp"));
    // The program's runner, held where the test looks.
    IClipboardDecodeRunner* installed = setClipboardDecodeRunner(nullptr);
    (void)setClipboardDecodeRunner(installed);  // put back: it answers the null just set
    runner_ = dynamic_cast<TQtClipboardDecodeRunner*>(installed);
    ASSERT_NE(runner_, nullptr) << "the main window runs clipboard transfers beside the interface";
    runner_->holdShowDelay(true);
    runner_->setRowGate(gate_.asFunction());
    gate_.open();  // shut only where the test looks
  }
  void TearDown() override {
    gate_.open();
    form_.reset();
    QGuiApplication::clipboard()->clear();
  }

  // What the user saw of the transfer start began, held at its first row.
  struct SSeen {
    bool held = false;              // the work came to the gate
    bool hiddenBeforeDelay = false;  // no window before the show delay ran out
    bool shown = false;
    QString text;
  };
  // Runs start with the gate shut; once the work waits at it, runs the show
  // delay out, looks at the window, presses its Cancel when asked to and
  // lets the work go on.
  SSeen holdAndLook(bool cancel, const std::function<void()>& start) {
    gate_.close();
    SSeen seen;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (gate_.reached() == 0) return;
      watch.stop();
      seen.held = true;
      if (auto* window = form_->findChild<QDialog*>(QStringLiteral("ClipboardDecodeProgress"))) {
        seen.hiddenBeforeDelay = !window->isVisible();
        runner_->showWindowNow();
        seen.shown = window->isVisible();
        if (auto* label = window->findChild<QLabel*>(QStringLiteral("Label1"))) seen.text = label->text();
        if (auto* button = window->findChild<QPushButton*>(QStringLiteral("ButtonCancel")); cancel && button != nullptr)
          button->click();
      }
      gate_.open();
    });
    watch.start();
    start();
    watch.stop();
    gate_.open();
    return seen;
  }
  void expectWindow(const SSeen& seen, uint32_t textId, const char* what) {
    EXPECT_TRUE(seen.held) << what;
    EXPECT_TRUE(seen.hiddenBeforeDelay) << what;
    EXPECT_TRUE(seen.shown) << what;
    EXPECT_EQ(seen.text, resText(textId)) << what;
  }

  // A document of the large size, its layer half opaque, active.
  TDrawWindowWidget* largeDocument() {
    TDrawWindowWidget* w = form_->newDrawWindow(QStringLiteral("large"), kSide, kSide, 72);
    if (w != nullptr) (void)CLayerFill(w->window().paper()).fillLayerAlpha(w->window().flow(), 0, 128, true);
    return w;
  }
  static void closeQuietly(TDrawWindowWidget& w) {
    w.window().exchangeModified(false);
    delete w.parentWidget();
  }

  RecordingMessageService messages_;
  ScopedMessageService scope_{messages_};
  testing::TempFolder dir_;
  testing::CRowGate gate_;
  std::unique_ptr<TMainForm> form_;
  TQtClipboardDecodeRunner* runner_ = nullptr;
};

// Each copy command, stopped or let through: the window says the picture is
// being copied; Cancel leaves no file, no picture to paste, no message and
// the layer as it was; let through, the file is there whole and a paste
// gives a layer.
TEST_F(ClipboardTransferWindow, CopiesWriteTheFileBesideTheInterfaceAndCancelLeavesNothing) {
  struct SCase {
    const char* what;
    const char* command;
    bool select;  // a selection first (Cut cuts only a selection)
    bool cancel;
  };
  const SCase cases[] = {
      {"copy whole image, cancelled", "ActEditCopyImage", false, true},
      {"copy whole image", "ActEditCopyImage", false, false},
      {"copy the layer, cancelled", "ActEditCopyLayer", false, true},
      {"cut, cancelled", "ActEditCut", true, true},
      {"cut", "ActEditCut", true, false},
  };
  for (const SCase& c : cases) {
    messages_.clear();
    TDrawWindowWidget* w = largeDocument();
    ASSERT_NE(w, nullptr) << c.what;
    TPaper& doc = w->window().paper();
    if (c.select) {
      ASSERT_TRUE(CMaskOps(doc).maskFigureEllipse(w->window().flow(), 0, TPointF{4, 4}, TPointF{kSide - 4, kSide - 4}, 0.0, 0,
                                                  w->window().shared().toolStroke(), true))
          << c.what;
    }
    const uint32_t middle = doc.getLayer(0)->image->getPixel(kSide / 2, kSide / 2);
    const int32_t undos = doc.undoMngr()->undoCount();
    const SSeen seen = holdAndLook(c.cancel, [&] { testing::runCommand(*form_, c.command); });
    expectWindow(seen, kResClipWriting, c.what);
    EXPECT_EQ(form_->findChild<QDialog*>(QStringLiteral("ClipboardDecodeProgress")), nullptr) << c.what;
    EXPECT_TRUE(messages_.shown().empty()) << c.what;
    const bool cut = c.select && !c.cancel;
    EXPECT_EQ(doc.getLayer(0)->image->getPixel(kSide / 2, kSide / 2) == middle, !cut) << c.what;
    EXPECT_EQ(doc.undoMngr()->undoCount(), undos + (cut ? 1 : 0)) << c.what;
    if (c.cancel) {
      EXPECT_FALSE(std::filesystem::exists(clipboardFile())) << c.what;
      EXPECT_FALSE(testing::commandEnabled(*form_, "ActEditPasteNew")) << c.what;
    } else {
      ASSERT_TRUE(std::filesystem::exists(clipboardFile())) << c.what;
      EXPECT_GE(std::filesystem::file_size(clipboardFile()), uint64_t{kClipFileThreshold}) << c.what;
      testing::runCommand(*form_, "ActEditPasteNew");
      EXPECT_EQ(doc.layerCount(), 2) << c.what;
    }
    closeQuietly(*w);
  }
}

// Another program asks for our large copy as a PNG: it is made beside the
// interface with the window saying so; Cancel gives that program nothing,
// and let through it gets the copied picture.
TEST_F(ClipboardTransferWindow, APngAskedForByAnotherProgramIsMadeBesideTheInterface) {
  for (const bool cancel : {true, false}) {
    const char* what = cancel ? "cancelled" : "let through";
    TDrawWindowWidget* w = largeDocument();
    ASSERT_NE(w, nullptr) << what;
    testing::runCommand(*form_, "ActEditCopyLayer");
    ASSERT_TRUE(std::filesystem::exists(clipboardFile())) << what;
    QByteArray png;
    const SSeen seen = holdAndLook(cancel, [&] {
      const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
      if (offered != nullptr) png = offered->data(QStringLiteral("image/png"));
    });
    expectWindow(seen, kResClipRendering, what);
    if (cancel) {
      EXPECT_TRUE(png.isEmpty()) << what;
    } else {
      TMTC seenByThem;
      int32_t dpi = 0;
      ASSERT_EQ(decodePng(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()), seenByThem, dpi), kRcOk)
          << what;
      EXPECT_EQ(seenByThem.Width, kSide);
      EXPECT_EQ(seenByThem.getPixel(kSide / 2, kSide / 2), w->window().paper().getLayer(0)->image->getPixel(kSide / 2, kSide / 2));
    }
    closeQuietly(*w);
  }
}

}  // namespace
}  // namespace pg
