// A clipboard picture's decode beside the interface: the work runs off the
// interface thread, the progress window shows how far it came, and Cancel
// stops it at its next question; a paste through the runner gives the
// picture a decode on the calling thread gives.
#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <thread>

#include "io/clipboard_image.h"
#include "io/image_codecs.h"
#include "io/qt/clipboard_decode_window.h"
#include "platform/clipboard.h"
#include "test_support/plane_pixels.h"
#include "test_support/qt_app.h"

namespace pg {
namespace {

class ClipboardDecodeWindow : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureQtApp(); }
};

TEST_F(ClipboardDecodeWindow, TheWindowFollowsTheRowsAndCancelStopsTheWork) {
  QWidget owner;
  owner.show();
  TQtClipboardDecodeRunner runner(&owner, 0);
  constexpr int64_t kRows = 1000;
  std::atomic<int64_t> asked{0};
  std::thread::id workThread;
  int barSeen = 0;
  bool shown = false;
  // Cancel is clicked once the window shows the bar past its start.
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = owner.findChild<QProgressDialog*>(QStringLiteral("ClipboardDecodeProgress"));
    if (dialog == nullptr || !dialog->isVisible() || dialog->value() <= 0) return;
    shown = true;
    barSeen = dialog->value();
    watch.stop();
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  watch.start();
  const bool ran = runner.run([&](const ClipRowQuestion& ask) {
    workThread = std::this_thread::get_id();
    // Rows short of the last, until told to stop.
    for (int64_t row = 1; ask(std::min(row, kRows - 1), kRows); ++row) asked.store(row);
  });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(shown);
  EXPECT_GT(barSeen, 0);
  EXPECT_LT(barSeen, 1000);
  EXPECT_NE(workThread, std::this_thread::get_id());
  const int64_t atStop = asked.load();
  EXPECT_GT(atStop, 0);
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
