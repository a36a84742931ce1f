// A clipboard picture's decode beside the interface: the work runs off the
// interface thread, the progress window shows how far it came, and Cancel
// stops it at its next question; a paste through the runner gives the
// picture a decode on the calling thread gives.
#include <gtest/gtest.h>

#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <thread>

#include "io/clipboard_image.h"
#include "io/image_codecs.h"
#include "io/qt/clipboard_decode_window.h"
#include "platform/clipboard.h"
#include "test_support/plane_pixels.h"
#include "test_support/qt_app.h"
#include "test_support/row_gate.h"

namespace pg {
namespace {

class ClipboardDecodeWindow : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureQtApp(); }
};

// The work held at its 250th row: no window before the show delay runs out;
// then the window with the bar a quarter along, and Cancel stops the work at
// the question after the gate.
TEST_F(ClipboardDecodeWindow, TheWindowFollowsTheRowsAndCancelStopsTheWork) {
  QWidget owner;
  owner.show();
  TQtClipboardDecodeRunner runner(&owner);
  runner.holdShowDelay(true);
  testing::CRowGate gate;
  constexpr int64_t kRows = 1000, kHeldAt = 250;
  // Only the question at that row waits (the rows in all do not matter).
  runner.setRowGate([&gate](int64_t done, int64_t /*total*/) {
    if (done == kHeldAt) gate.pass();
  });
  std::atomic<int64_t> asked{0};
  std::thread::id workThread;
  bool hiddenBeforeTheDelay = false, shown = false;
  int barSeen = -1;
  // Looks once the work waits at the gate, from inside the runner's loop.
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (gate.reached() == 0) return;
    watch.stop();
    auto* window = owner.findChild<QDialog*>(QStringLiteral("ClipboardDecodeProgress"));
    ASSERT_NE(window, nullptr);
    hiddenBeforeTheDelay = !window->isVisible();
    runner.showWindowNow();
    shown = window->isVisible();
    if (auto* bar = window->findChild<QProgressBar*>()) barSeen = bar->value();
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("ButtonCancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    gate.open();
  });
  watch.start();
  const bool ran = runner.run([&](const ClipRowQuestion& ask) {
    workThread = std::this_thread::get_id();
    // Row after row until told to stop.
    for (int64_t row = 1; row <= kRows && ask(row, kRows); ++row) asked.store(row);
  });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(hiddenBeforeTheDelay);
  EXPECT_TRUE(shown);
  EXPECT_EQ(barSeen, 250);
  EXPECT_NE(workThread, std::this_thread::get_id());
  // The question held at the gate was the one Cancel answered.
  EXPECT_EQ(asked.load(), kHeldAt - 1);
  EXPECT_EQ(owner.findChild<QDialog*>(QStringLiteral("ClipboardDecodeProgress")), nullptr);
}

TEST_F(ClipboardDecodeWindow, APasteThroughTheRunnerGivesThePicture) {
  CMemoryClipboard clipboard;
  IClipboard* previous = setClipboard(&clipboard);
  TMTC picture(70, 40);
  testing::fillRandom(picture, 7);
  ASSERT_TRUE(clipboard.empty(true));
  ASSERT_TRUE(clipboard.setData(kClipPng, encodePng(picture, 0, true)));
  QWidget owner;
  TQtClipboardDecodeRunner runner(&owner);
  IClipboardDecodeRunner* before = setClipboardDecodeRunner(&runner);
  std::string refusal;
  bool stopped = true;
  std::unique_ptr<TMTC> pasted = getClipboardImage(&refusal, &stopped);
  setClipboardDecodeRunner(before);
  setClipboard(previous);
  ASSERT_TRUE(pasted);
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(refusal.empty());
  EXPECT_EQ(testing::pixels(*pasted), testing::pixels(picture));
}

}  // namespace
}  // namespace pg
