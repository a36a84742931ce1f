// The main window's commands and keys while a replay runs in a window
// (offscreen): the saves wait for its end, a digit sets its pace and the
// copies it allows are offered also inside a replayed stroke; whatever the
// user chooses meanwhile, cancelled or carried through (the scanner's
// dialogs among them), leaves the replay and its recording whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "app/action_table.h"
#include "app/app_profile.h"
#include "app/qt/event_report_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_replay_fixture.h"
#include "app/qt/menu_command.h"
#include "app/qt/status_panels.h"
#include "app/scanner.h"
#include "app/status_bar_model.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/planes.h"
#include "io/clipboard_image.h"
#include "io/file_dialog_kinds.h"
#include "io/native_file_writer.h"
#include "io/qt/file_dialog.h"
#include "platform/message_service.h"
#include "record/event_store.h"
#include "test_support/qt_wait.h"

namespace pg::test {
namespace {

// A scanner of one device whose page (8 x 6, one colour) is read while the
// main window's tick goes on: a tick after the settings, another after the
// first progress report.
class CTickingScanner final : public IScanSource {
 public:
  explicit CTickingScanner(TMainForm& form) : form_(form) {}
  bool start(std::string&) override { return true; }
  std::vector<SDevice> devices() override { return {{"a", "A"}}; }
  std::unique_ptr<TMTC> scanPage(const std::string&, const ScanSettingsFn& settings, const ScanProgressFn& progress,
                                 int32_t&, std::string&) override {
    SScanOptions options;
    if (settings && !settings(options, [](const std::string&) { return SScanOptions{}; })) return nullptr;
    emit form_.ticked();
    if (progress && !progress(0, 0)) return nullptr;
    emit form_.ticked();
    auto page = std::make_unique<TMTC>(8, 6);
    for (int32_t y = 0; y < page->Height; ++y)
      for (int32_t x = 0; x < page->Width; ++x) *page->pixelAt(x, y) = 0xFF204060u;
    return page;
  }

 private:
  TMainForm& form_;
};

// While it lives, every file dialog a command opens is answered by `files`
// and every other dialog closed as soon as it is up, with OK or Cancel.
class CEveryDialogAnswered {
 public:
  CEveryDialogAnswered(bool ok, FileDialogRunner files) {
    (void)setFileDialogRunner(std::move(files));
    QObject::connect(&close_, &QTimer::timeout, [ok] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) ok ? d->accept() : d->reject();
    });
    close_.start(1);
  }
  CEveryDialogAnswered(const CEveryDialogAnswered&) = delete;
  CEveryDialogAnswered& operator=(const CEveryDialogAnswered&) = delete;
  ~CEveryDialogAnswered() { (void)setFileDialogRunner(nullptr); }

 private:
  QTimer close_;
};

// A replay cannot be saved, running or paused: Save, Save As and the dated
// BMP stay off (and so their keys) until it ends; then they are on.
TEST_F(MainFormReplay, TheSavesWaitForTheEndOfTheReplay) {
  TMainForm form;
  TDrawWindowWidget* w = replayStrokesByHand(form);
  ASSERT_NE(w, nullptr);
  const char* const saves[] = {"ActFileSave", "ActFileSaveAs", "ActFileSaveAuto"};
  auto savesOff = [&](const char* when) {
    for (const char* name : saves) EXPECT_FALSE(testing::commandEnabled(form, name)) << name << " " << when;
  };
  savesOff("while the replay runs");
  trigger(form, "ActEventPause");
  ASSERT_TRUE(w->window().isReplayPaused());
  savesOff("while the replay is paused");
  trigger(form, "ActEventStep");
  savesOff("after a step of the paused replay");
  trigger(form, "ActEventPause");
  messages.queueAnswer(kMrYes);
  trigger(form, "ActEventStop");
  emit form.ticked();
  ASSERT_FALSE(w->window().isReplaying());
  for (const char* name : saves) EXPECT_TRUE(testing::commandEnabled(form, name)) << name << " after the replay";
}

// During a replay a digit typed over its window sets the pace, also while
// the replay stands inside a stroke, as it does most of the time a replay
// of strokes runs: a stroke replayed is not one the user draws, and the keys
// are not held back for it as they are for the user's own.
TEST_F(MainFormReplay, ADigitSetsThePaceAlsoWhileTheReplayStandsInsideAStroke) {
  TMainForm form;
  TDrawWindowWidget* w = replayStrokesInShortSlices(form);
  ASSERT_NE(w, nullptr);
  TDrawWindow& window = w->window();
  ASSERT_TRUE(testing::activateAndWait(form));
  w->viewport()->setFocus();
  for (int i = 0; i < 2; ++i) emit form.ticked();  // the reset point, then a slice of the first stroke
  ASSERT_TRUE(window.isReplaying());
  ASSERT_TRUE(window.isStrokeOpen()) << "the tick ended inside the first stroke";
  const struct {
    Qt::Key key;
    int32_t wait;
  } digits[] = {{Qt::Key_3, 8}, {Qt::Key_1, 1}, {Qt::Key_0, 0}};
  for (const auto& d : digits) {
    QTest::keyClick(w->viewport(), d.key);
    EXPECT_EQ(appProfile().eventWait, d.wait) << QKeySequence(d.key).toString().toStdString();
  }
  EXPECT_TRUE(window.isStrokeOpen()) << "the keys came inside the stroke";
}

// The copies a replay allows are offered also while it stands inside a
// stroke: the whole picture during any replay, the layer while it is paused;
// cut stays off. Each copies, and the replay then reaches the pixels of the
// work.
TEST_F(MainFormReplay, TheCopiesAreOfferedAlsoWhileTheReplayStandsInsideAStroke) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "running");
    TMainForm form;  // its clipboard is the toolkit's
    TDrawWindowWidget* w = replayStrokesInShortSlices(form);
    ASSERT_NE(w, nullptr);
    TDrawWindow& window = w->window();
    for (int i = 0; i < 2; ++i) emit form.ticked();  // the reset point, then a slice of the first stroke
    ASSERT_TRUE(window.isStrokeOpen()) << "the tick ended inside the first stroke";
    if (paused) trigger(form, "ActEventPause");
    EXPECT_FALSE(testing::commandEnabled(form, "ActEditCut"));
    EXPECT_EQ(testing::commandEnabled(form, "ActEditCopyLayer"), paused);
    for (const char* copy : {"ActEditCopyImage", "ActEditCopyLayer"}) {
      if (!paused && std::string_view(copy) == "ActEditCopyLayer") continue;
      QGuiApplication::clipboard()->clear();
      ASSERT_FALSE(canPasteImage());
      ASSERT_TRUE(testing::commandEnabled(form, copy)) << copy;
      trigger(form, copy);
      EXPECT_TRUE(canPasteImage()) << copy;
    }
    ASSERT_TRUE(window.isStrokeOpen()) << "the copies came inside the stroke";
    ASSERT_TRUE(playOnToTheEnd(form, window));
    EXPECT_TRUE(samePixels(*r.f.x.doc, window.paper()));
    EXPECT_TRUE(messages.shown().empty()) << messages.shown().front().text;
  }
}

// Whatever the user chooses while a replay runs or is paused leaves the
// replay whole: every command its menu item offers then (a dialog it opens
// cancelled, a file dialog cancelled, a question answered Cancel), every
// entry of the status bar's pop-ups and a click on its tablet panel, each
// followed by a tick (and the replay brought to the front again after one
// that opened another document). The running replay stands inside a stroke
// at a slow pace, so that the idle time of the dialogs does not play it to
// its end. The replay then plays on to the pixels of the work, and its own
// recording, saved from the Event menu, replays to them again. The scanner
// is one that gives a small page, the main window's tick coming while it is
// read. Left out: Close and Exit (they end the replay: ReplayClose), Pause
// (the replay stays as it was started), the paces and the commands that
// open a browser.
TEST_F(MainFormReplay, TheCommandsOfferedDuringAReplayLeaveItAndItsRecordingWhole) {
  ASSERT_TRUE(recordLongWork());
  const std::set<std::string_view> leftOut = {"ActFileClose",  "ActFileExit",
                                              "actWebHomePage", "actOpenHtmlHelp", "ActEventUpload",
                                              "ActEventPause", "ActEventWait0", "ActEventWait1", "ActEventWait2",
                                              "ActEventWait3", "ActEventWait4", "ActEventWait5"};
  messages.setDefaultAnswer(kMrCancel);
  const CEveryDialogAnswered cancelled(false, [](SFileDialogRequest&) { return false; });
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "running");
    TMainForm form;
    form.makeScanSource = [&form] { return std::make_unique<CTickingScanner>(form); };
    form.chooseScanSettings = [](SScanOptions&, const ScanOptionsForMode&) { return true; };
    TDrawWindowWidget* w = replayLongWorkIntoItsFirstStroke(form);
    ASSERT_NE(w, nullptr);
    TDrawWindow& window = w->window();
    ASSERT_TRUE(window.isStrokeOpen()) << "the replay stands inside its first stroke";
    if (paused) trigger(form, "ActEventPause");
    appProfile().eventWait = 1000000;  // a step every quarter of an hour
    std::vector<std::string> chosen;
    for (const SActionDef& d : actionTable()) {
      if (leftOut.count(d.name) != 0 || !testing::commandEnabled(form, std::string(d.name).c_str())) continue;
      ASSERT_TRUE(window.isReplaying()) << "ended before " << d.name;
      chosen.emplace_back(d.name);
      form.actions().action(d.name)->trigger();
      emit form.ticked();
      // A command that brought another document up (new from the
      // clipboard): the user clicks the replay again.
      for (QMdiSubWindow* frame : form.documentArea()->subWindowList())
        if (frame->widget() == w) form.documentArea()->setActiveSubWindow(frame);
      ASSERT_EQ(form.activeDrawWindow(), w);
    }
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), "ActEventStop"), 1) << "the replay's own commands were offered";
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), "ActFileNewFromTwain32"), 1);
    TStatusPanels& bar = form.statusPanels();
    int offered = 0;  // pop-up entries chosen
    for (int panel = 0; panel <= 6; ++panel) {
      QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(statusPanelCentre(panel, bar.width()), bar.height() / 2));
      if (QMenu* popup = form.statusPopup(panel); popup != nullptr && popup->isVisible()) {
        const QList<QAction*> entries = popup->actions();
        popup->close();
        for (QAction* entry : entries) {
          if (!entry->isEnabled()) continue;
          ++offered;
          entry->trigger();
          emit form.ticked();
        }
      }
      emit form.ticked();
    }
    EXPECT_GE(offered, 4) << "the rotations at least";
    ASSERT_TRUE(window.isReplaying());
    // Step leaves a replay paused, a running one too.
    ASSERT_TRUE(playOnToTheEnd(form, window));
    EXPECT_TRUE(samePixels(*r.f.x.doc, window.paper())) << "the replay";
    TDrawWindowWidget* second = replayItsSavedRecording(form, *w, paused ? "again-paused.ke4" : "again.ke4");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(samePixels(*r.f.x.doc, second->window().paper())) << "the replay's recording";
    for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
  }
}

// The same commands carried through while a replay runs or is paused: each
// dialog answered OK, a question Yes, a file chosen (another picture to
// open, the recording copied to open as a recording, a new name to save
// under), the scan read. None changes the replayed document (pixels,
// layers, masks, selection, recording, modified flag); the replay then
// plays on to the pixels of the work, and its recording replays to them
// again. Left out besides Close, Exit, Pause and the paces: Stop (Yes ends
// the replay), printing (a printer), and the commands that open a browser.
TEST_F(MainFormReplay, TheCommandsOfferedDuringAReplayCarriedThroughLeaveItWhole) {
  ASSERT_TRUE(recordLongWork());
  // Another picture, and a copy of the recording, to be chosen.
  const std::string picturePath = r.dir.file("other.kci");
  {
    ReplayFixture other(24, 16);
    other.paint(ReplayFixture::line(3, 2, 2, 20, 12));
    ASSERT_TRUE(writeNativeFile(picturePath, *other.x.doc, kNativeLayers | kNativeEvents));
  }
  const std::set<std::string_view> leftOut = {"ActFileClose",     "ActFileExit",   "ActEventStop",     "ActEventPause", "ActEventStep",
                                              "ActFilePrint",     "ActFilePrintPreview", "ActFilePrinterSetup",
                                              "actWebHomePage",   "actOpenHtmlHelp", "ActEventUpload",
                                              "ActEventWait0",    "ActEventWait1", "ActEventWait2",    "ActEventWait3",
                                              "ActEventWait4",    "ActEventWait5"};
  messages.setDefaultAnswer(kMrYes);
  int saved = 0;
  const CEveryDialogAnswered answered(true, [&](SFileDialogRequest& request) {
    if (fileDialogKind(request.kind).mode == FileDialogMode::Save) {
      request.fileName = r.dir.file("saved" + std::to_string(++saved) + defaultExtForKind(request.kind));
      return true;
    }
    if (request.kind == 0) {
      request.fileName = picturePath;
      return true;
    }
    if (request.kind == 2) {
      const std::string copy = r.dir.file("copy" + std::to_string(++saved) + ".ke4");
      std::filesystem::copy_file(r.dir.file("long.ke4"), copy, std::filesystem::copy_options::overwrite_existing);
      request.fileName = copy;
      return true;
    }
    return false;  // the presets' files
  });
  RecordedFilter filtered;
  enum class EWhen { Running, Paused, InsideAFilter };
  for (const EWhen when : {EWhen::Running, EWhen::Paused, EWhen::InsideAFilter}) {
    SCOPED_TRACE(when == EWhen::Running ? "running" : when == EWhen::Paused ? "paused" : "inside a replayed filter");
    TMainForm form;
    form.show();
    form.timer().stop();
    form.makeScanSource = [&form] { return std::make_unique<CTickingScanner>(form); };
    form.chooseScanSettings = [](SScanOptions&, const ScanOptionsForMode&) { return true; };
    QGuiApplication::clipboard()->setImage(QImage(6, 4, QImage::Format_RGB32));
    const bool inside = when == EWhen::InsideAFilter;
    TPaper& work = inside ? *filtered.work.x.doc : *r.f.x.doc;
    TDrawWindowWidget* w = nullptr;
    if (inside) {
      w = testing::replayByHandUpTo(form, filtered.path(), 2);
      ASSERT_NE(w, nullptr);
      ASSERT_EQ(w->window().replayedEvents(), 2u) << "the blur is next";
    } else {
      w = replayLongWorkIntoItsFirstStroke(form);
      ASSERT_NE(w, nullptr);
      ASSERT_TRUE(w->window().isStrokeOpen()) << "the replay stands inside its first stroke";
      if (when == EWhen::Paused) trigger(form, "ActEventPause");
      appProfile().eventWait = 1000000;  // a step every quarter of an hour
    }
    TDrawWindow& window = w->window();
    std::vector<std::string> chosen;
    auto chooseEach = [&] {
      for (const SActionDef& d : actionTable()) {
        if (leftOut.count(d.name) != 0 || !testing::commandEnabled(form, std::string(d.name).c_str())) continue;
        ASSERT_TRUE(window.isReplaying()) << "ended before " << d.name;
        chosen.emplace_back(d.name);
        const std::string before = picture(window.paper());
        const uint32_t events = documentEventStore(window.paper())->committedCount();
        const bool modified = window.isModified();
        form.actions().action(d.name)->trigger();
        if (!inside) emit form.ticked();
        EXPECT_EQ(picture(window.paper()), before) << d.name;
        EXPECT_EQ(documentEventStore(window.paper())->committedCount(), events) << d.name;
        EXPECT_EQ(window.isModified(), modified) << d.name;
        EXPECT_TRUE(window.isReplaying()) << d.name;
        // A command that brought another document up: the user clicks the
        // replay again.
        for (QMdiSubWindow* frame : form.documentArea()->subWindowList())
          if (frame->widget() == w) form.documentArea()->setActiveSubWindow(frame);
        ASSERT_EQ(form.activeDrawWindow(), w);
      }
    };
    if (inside) {
      ASSERT_TRUE(insideTheNextStep(form, window, chooseEach)) << "the user was let in inside the blur";
    } else {
      chooseEach();
    }
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), "ActFileNewFromTwain32"), 1);
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), "ActFileOpen"), 1);
    ASSERT_TRUE(playOnToTheEnd(form, window));
    EXPECT_TRUE(samePixels(work, window.paper())) << "the replay";
    TDrawWindowWidget* second = replayItsSavedRecording(form, *w, "again" + std::to_string(int(when)) + ".ke4");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(samePixels(work, second->window().paper())) << "the replay's recording";
    for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
  }
}

// File > Acquire chosen while a replay runs in front: the scanner's device
// chooser and settings dialog run their loops, in which the main window's
// tick goes on and the replay reaches its end. Its report waits until the
// scanner has finished (never over its dialogs); the page scanned opens in
// a document of its own, which no replay touches; the replayed document is
// the work's picture and its recording replays to it again.
TEST_F(MainFormReplay, AReplayThatEndsInsideTheScannersDialogsReportsAfterTheScan) {
  class CTwoDevices final : public IScanSource {
   public:
    bool start(std::string&) override { return true; }
    std::vector<SDevice> devices() override { return {{"a", "A"}, {"b", "B"}}; }
    std::unique_ptr<TMTC> scanPage(const std::string&, const ScanSettingsFn& settings, const ScanProgressFn& progress,
                                   int32_t&, std::string&) override {
      SScanOptions options;
      if (settings && !settings(options, [](const std::string&) { return SScanOptions{}; })) return nullptr;
      if (progress && !progress(0, 0)) return nullptr;
      auto page = std::make_unique<TMTC>(8, 6);
      for (int32_t y = 0; y < page->Height; ++y)
        for (int32_t x = 0; x < page->Width; ++x) *page->pixelAt(x, y) = 0xFF204060u;
      return page;
    }
  };
  auto findShownReport = [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* report = qobject_cast<TFormEventReport*>(top); report != nullptr && report->isVisible()) return report;
    return static_cast<TFormEventReport*>(nullptr);
  };
  TMainForm form;
  TDrawWindowWidget* w = replayStrokesByHand(form);
  ASSERT_NE(w, nullptr);
  TDrawWindow& window = w->window();
  form.makeScanSource = [] { return std::make_unique<CTwoDevices>(); };
  // The settings dialog: up, the tick plays the replay to its end; then OK.
  bool endedInside = false;
  bool reportOverTheScanner = false;
  form.chooseScanSettings = [&](SScanOptions&, const ScanOptionsForMode&) {
    QDialog settings(&form);
    QTimer::singleShot(0, &settings, [&] {
      for (int i = 0; i < 100000 && window.isReplaying(); ++i) emit form.ticked();
      endedInside = !window.isReplaying();
      testing::deliverPosted();
      reportOverTheScanner = reportOverTheScanner || findShownReport() != nullptr;
      settings.accept();
    });
    return form.showModalDialog(settings) == kMrOk;
  };
  // The device chooser: a tick under it too, then OK.
  QTimer chooser;
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (d == nullptr) return;
    emit form.ticked();
    testing::deliverPosted();
    reportOverTheScanner = reportOverTheScanner || findShownReport() != nullptr;
    d->accept();
  });
  chooser.start(1);
  ASSERT_TRUE(window.isReplaying());
  const int before = int(form.drawWindows().size());
  trigger(form, "ActFileNewFromTwain32");
  chooser.stop();
  EXPECT_TRUE(endedInside) << "the replay ended inside the scanner's dialogs";
  EXPECT_FALSE(reportOverTheScanner) << "the report came over the scanner's dialogs";
  ASSERT_EQ(int(form.drawWindows().size()), before + 1);
  TDrawWindowWidget* scanned = form.activeDrawWindow();
  ASSERT_NE(scanned, w);
  EXPECT_FALSE(scanned->window().isReplaying());
  EXPECT_EQ(scanned->window().paper().width(), 8);
  EXPECT_EQ(testing::composedPicture(scanned->window().paper()).front(), 0xFF204060u) << "the page scanned";
  EXPECT_TRUE(testing::eventually([&] { return findShownReport() != nullptr; })) << "the report after the scan";
  if (auto* report = findShownReport()) report->close();
  EXPECT_TRUE(samePixels(*r.f.x.doc, window.paper())) << "the replay";
  form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
  TDrawWindowWidget* second = replayItsSavedRecording(form, *w, "again.ke4");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(samePixels(*r.f.x.doc, second->window().paper())) << "the replay's recording";
  testing::deliverPosted();
  if (auto* report = findShownReport()) report->close();
  for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
}

}  // namespace
}  // namespace pg::test
