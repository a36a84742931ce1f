// While a scanner reads its page the program's events go on: the main
// window's tick, a replay in another window, and a second File > Scanner
// Input, which finds the first under way and starts nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QProgressDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/batch_fixture.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/scanner.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/planes.h"
#include "document/paper.h"
#include "fake_scanner.h"
#include "main_form_fixture.h"
#include "platform/message_service.h"
#include "test_support/qt_app.h"

namespace pg {
namespace {

// A scanner whose read goes on, telling how far it came, until `done` holds
// (or, failing that, for half a minute), and then gives its page. Each
// session it starts is counted.
class CLongRead final : public IScanSource {
 public:
  static constexpr int kReads = 1000;
  CLongRead(int& sessions, std::function<bool()> done) : sessions_(sessions), done_(std::move(done)) {}
  bool start(std::string&) override {
    ++sessions_;
    return true;
  }
  std::vector<SDevice> devices() override { return {{"long", "A long read"}}; }
  std::unique_ptr<TMTC> scanPage(const std::string&, const ScanSettingsFn& settings, const ScanProgressFn& progress,
                                 int32_t& resolution, std::string&) override {
    SScanOptions options;
    if (settings && !settings(options, [](const std::string&) { return SScanOptions{}; })) return nullptr;
    const QDeadlineTimer deadline(30000);
    for (int i = 0; !done_() && !deadline.hasExpired(); ++i)
      if (progress && !progress(i % kReads, kReads)) return nullptr;
    resolution = 150;
    return testing::photoPage(90, 70);
  }

 private:
  int& sessions_;
  std::function<bool()> done_;
};

class ScanWhileReading : public testing::PaintingFormFixture {
 protected:
  // File > Scanner Input over a read that lasts until `done`; the sessions started.
  int scanUntil(std::function<bool()> done) {
    int sessions = 0;
    form.chooseScanSettings = [](SScanOptions&, const ScanOptionsForMode&) { return true; };
    form.makeScanSource = [&sessions, done] { return std::make_unique<CLongRead>(sessions, done); };
    testing::runCommand(form, "ActFileNewFromTwain32");
    return sessions;
  }
  // The scanned documents: those of the page's size.
  int scannedDocuments() {
    int n = 0;
    for (TDrawWindowWidget* w : form.drawWindows()) n += w->window().paper().width() == 90 ? 1 : 0;
    return n;
  }
};

// The command again while the page is read, as its menu item or its key
// would run it: the item shows disabled, a run of it starts no second
// session, and the one page becomes one document.
TEST_F(ScanWhileReading, ASecondScanCommandStartsNoSecondSession) {
  bool offered = true, tried = false;
  const int sessions = scanUntil([&] {
    if (tried) return true;
    auto* progress = form.findChild<QProgressDialog*>(QStringLiteral("ScanProgress"));
    if (progress == nullptr || !progress->isVisible()) return false;
    tried = true;
    offered = testing::commandEnabled(form, "ActFileNewFromTwain32");
    form.actions().action("ActFileNewFromTwain32")->trigger();
    return true;
  });
  EXPECT_TRUE(tried);
  EXPECT_FALSE(offered) << "the item stayed enabled during the read";
  EXPECT_EQ(sessions, 1);
  EXPECT_EQ(scannedDocuments(), 1);
  EXPECT_TRUE(messages.shown().empty());
  // Afterwards the command is there again.
  EXPECT_TRUE(testing::commandEnabled(form, "ActFileNewFromTwain32"));
}

// The main window's tick goes on through the read, and with it a replay in
// the window in front, which ends at the picture of the work while the scan
// still reads; the page then becomes a document of its own.
TEST_F(ScanWhileReading, TheTickAndAReplayGoOn) {
  test::Recorded work;
  TDrawWindowWidget* replay = form.openEventsForReplay(QString::fromStdString(work.dir.file("strokes.ke4")));
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(replay->window().isReplaying());
  int ticks = 0;
  QObject::connect(&form, &TMainForm::ticked, [&ticks] { ++ticks; });
  bool endedInRead = false;
  const int sessions = scanUntil([&] {
    endedInRead = !replay->window().isReplaying();
    return endedInRead && ticks >= 3;
  });
  EXPECT_EQ(sessions, 1);
  EXPECT_GE(ticks, 3);
  EXPECT_TRUE(endedInRead) << "the replay stood still during the read";
  EXPECT_TRUE(testing::sameComposite(*work.f.x.doc, replay->window().paper()));
  EXPECT_EQ(scannedDocuments(), 1);
}

}  // namespace
}  // namespace pg
