// File > Scanner Input through the real device chooser and settings dialog,
// a stop request during a scan's read and after a scan, and the File and Window menus' enabled items on a paused replay and on a
// busy window, Select > Colour range through its keys, as a user meets them in a real X server.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/qt/color_mask_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/new_document_dialog.h"
#include "app/qt/quit_signals.h"
#include "app/dialog_texts.h"
#include "app/qt/scan_options_dialog.h"
#include "canvas/qt/text_tool_window.h"
#include "canvas/view_layout.h"
#include "core/block_image.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "filters/preview_frame_model.h"
#include "filters/qt/preview_filter.h"
#include "toolwin/qt/tool_button.h"
#include "real_window_fixture.h"
#include "ui/qt/res_text.h"

namespace pg::realwin {
namespace shell_commands_test {

// The letter a text's "&" marks, in lower case; empty without one.
std::string letterOf(const QString& text) {
  const QKeySequence mnemonic = QKeySequence::mnemonic(text);
  return mnemonic.isEmpty() ? std::string() : QKeySequence(mnemonic[0].key()).toString().toLower().toStdString();
}

// The "open paused" box of the open-events dialog.
QCheckBox* pausedBox(QFileDialog* dialog) {
  for (QCheckBox* b : dialog->findChildren<QCheckBox*>())
    if (b->text() == resText(66550)) return b;
  return nullptr;
}

class ShellCommands : public RealWindow {
 protected:
  // The quit signals handled as the program handles them, a stop request to
  // the main window; removed on the interface thread when the test ends.
  struct SHeldQuitSignals {
    std::unique_ptr<CQuitSignals> held;
    ~SHeldQuitSignals() {
      if (held) gui([this] { held.reset(); });
    }
  };
  [[nodiscard]] bool installQuitSignals(SHeldQuitSignals& kept) {
    return gui([&] {
      kept.held = std::make_unique<CQuitSignals>([this] { form().requestStop({}); });
      return kept.held->installed();
    });
  }
  // Makes the main window the active one by a click on its status bar,
  // where no panel lies and a click does nothing else.
  void activateMainWindow() {
    QStatusBar* bar = gui([this] { return form().statusBar(); });
    clickWidget(bar, "the status bar", gui([bar] { return QPoint(bar->width() / 3, bar->height() / 2); }));
    expectActive(&form(), "the main window active");
  }
  // Opens the menu that holds the command by its key (Alt and the menu's
  // letter) and waits until it shows, its items brought up to date as it
  // opened.
  void openMenuAt(const char* command) {
    QMenu* menu = nullptr;
    const std::string letter = gui([&] {
      QAction* item = form().actions().action(command);
      for (QAction* top : form().menuBar()->actions())
        if (item != nullptr && top->menu() != nullptr && top->menu()->actions().contains(item)) menu = top->menu();
      return menu ? letterOf(menu->title()) : std::string();
    });
    if (menu == nullptr || letter.empty()) {
      ADD_FAILURE() << command << " is in no menu of the menu bar with a key";
      return;
    }
    activateMainWindow();
    x.key("alt+" + letter);
    (void)waitFor([menu] { return menu->isVisible() && QApplication::activePopupWidget() == menu; },
                  std::string("the menu of ") + command);
  }
  // Opens the command's menu and chooses the command by its letter, as the
  // keyboard does (a floating panel may lie over a menu, never over the keys).
  void chooseMenuItem(const char* command) {
    openMenuAt(command);
    const std::string letter = gui([&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      const std::string mine = letterOf(form().actions().action(command)->text());
      int same = 0;
      if (menu != nullptr && !mine.empty())
        for (QAction* a : menu->actions()) same += a->isVisible() && letterOf(a->text()) == mine ? 1 : 0;
      return same == 1 ? mine : std::string();
    });
    if (letter.empty()) {
      ADD_FAILURE() << command << " has no letter of its own in its menu";
      return;
    }
    x.key(letter);
  }
  void closeMenu() {
    x.key("escape");
    (void)waitFor([] { return QApplication::activePopupWidget() == nullptr; }, "the menu closes");
  }
  // The commands among `names` that are enabled now.
  std::vector<std::string> enabled(const std::vector<const char*>& names) {
    return gui([&] {
      std::vector<std::string> on;
      for (const char* n : names)
        if (form().actions().action(n)->isEnabled()) on.emplace_back(n);
      return on;
    });
  }
  // A click on the document's caption: the main window and the document
  // take the keys, and nothing is painted.
  void clickCaption(TDrawWindowWidget* w) {
    QWidget* frame = gui([w] { return w->parentWidget(); });
    clickWidget(frame, "the document's caption", gui([frame] {
                  return QPoint(frame->width() / 2, frame->style()->pixelMetric(QStyle::PM_TitleBarHeight) / 2);
                }));
  }
  // The class of the next modal window once everything done so far was
  // handled: Edit > Preferences opens its dialog unless another modal window
  // (a message, a file dialog) is up and holds the clicks. The window is
  // closed again.
  std::string nextModalAfterPreferences() {
    chooseMenuItem("ActEditOpt");
    QWidget* modal = nullptr;
    (void)waitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr && modal->isVisible(); },
                  "a modal window");
    const std::string name = gui([&] { return modal ? std::string(modal->metaObject()->className()) : ""; });
    gui([] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    (void)waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "the window closes");
    return name;
  }
};

// Select > Colour range chosen by its keys: the dialog comes up in front and
// takes the keys; a click in the picture's view picks the red there, and
// Return selects the red block (OK). Chosen again, Escape closes it and the
// selection stays as it was.
TEST_F(ShellCommands, TheColourRangeDialogTakesTheKeysAndReturnSelects) {
  TDrawWindowWidget* w = gui([this] { return form().newDrawWindow(QStringLiteral("red block"), 360, 260, 72); });
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(gui([w] {
    TPaper& doc = w->window().paper();
    CLayerData& layer = *doc.currentLayer();
    for (int32_t y = 100; y < 180; ++y)
      for (int32_t x = 150; x < 260; ++x)
        if (!layer.image->setPixel(x + layer.offsetX, y + layer.offsetY, 0xFFFF0000u)) return false;
    CDocCompose(doc).redraw(false);
    return true;
  }));
  // The selection at a picture point (on the interface thread, as the
  // conditions waited for run).
  const auto selectedAt = [w](int32_t x, int32_t y) {
    const CMaskData* m = w->window().paper().masks()->currentMask();
    return m != nullptr && m->hasImage() ? m->valueAtPaper(x, y) : 0;
  };
  const auto selected = [&selectedAt](int32_t x, int32_t y) { return gui([&] { return selectedAt(x, y); }); };
  chooseMenuItem("ActSelColorRange");
  TFormColorMask* dialog = waitForDialog<TFormColorMask>("the colour range dialog");
  ASSERT_NE(dialog, nullptr);
  // The picture's view at 100 %: a picture point shows at its offset from
  // the view's corner.
  TPreviewFilter* frame = gui([dialog] { return dialog->sourceFrame(); });
  const QPoint red = gui([frame] {
    const CPreviewFrameModel& m = frame->model();
    return QPoint(m.viewOriginX() + 200 - m.scrollX(), m.viewOriginY() + 140 - m.scrollY());
  });
  clickWidget(frame, "the red in the picture's view", red);
  ASSERT_TRUE(waitFor([dialog] { return dialog->entries().size() == 1 && dialog->entries()[0].color == 0xFF0000u; },
                      "the red picked"));
  EXPECT_EQ(gui([&] { return whyNotOnTop(dialog); }), "") << "the dialog after the click";
  x.key("return");
  EXPECT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "Return closes the dialog"));
  EXPECT_TRUE(waitFor([&] { return selectedAt(200, 140) == 255; }, "the red block selected"));
  EXPECT_EQ(selected(100, 50), 0);

  chooseMenuItem("ActSelColorRange");
  dialog = waitForDialog<TFormColorMask>("the colour range dialog, again");
  ASSERT_NE(dialog, nullptr);
  x.key("escape");
  EXPECT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "Escape closes the dialog"));
  EXPECT_EQ(selected(200, 140), 255);
  EXPECT_EQ(selected(100, 50), 0);
}

// SANE's test backend, its devices as a case wants them. SANE finds its
// configuration folder once a process, so the one folder serves every case,
// each writing the count of devices it needs.
const std::string& saneFolder() {
  static testing::TempFolder folder;
  static const bool made = [] {
    std::ofstream(folder.file("dll.conf")) << "test\n";
    return setenv("SANE_CONFIG_DIR", folder.path().c_str(), 1) == 0;
  }();
  (void)made;  // a failed setenv shows as a scan without the test devices
  static const std::string path = folder.path().string();
  return path;
}
// Without `resolution`, the device keeps its own default, which it reports
// as a fraction of a dot per inch.
// `slowly`: a page of 200 mm square handed over 4 KB a read, each read
// 2 ms after the one before, so that the read lasts about a second.
void saneDevices(int count, bool resolution = true, bool slowly = false) {
  std::ofstream(std::filesystem::path(saneFolder()) / "test.conf")
      << "number_of_devices " << count << "\nmode Color\ndepth 8\n"
      << (resolution ? "resolution 100.0\n" : "") << "test-picture \"Color pattern\"\ntl_x 0.0\ntl_y 0.0\n"
      << (slowly ? "br_x 200.0\nbr_y 200.0\nread-limit true\nread-limit-size 4096\nread-delay true\n"
                   "read-delay-duration 2000\n"
                 : "br_x 50.8\nbr_y 25.4\n");
}

// A scan from SANE's test device through the real chooser and settings
// dialog, each in front and taking the keys: OK in each ends in a new
// document of the scanned size in front; Cancel in either leaves no document
// and says nothing.
TEST_F(ShellCommands, AScanGoesThroughTheRealDialogsToANewDocument) {
  struct Case {
    const char* what;
    int devices;
    bool chooserOk;
    bool settingsOk;
    int dpi = 100;  // the resolution set in the device, 0 for its own default
  };
  const Case cases[] = {
      {"one device, OK", 1, true, true},
      {"two devices, the second chosen, OK", 2, true, true},
      {"two devices, Cancel in the chooser", 2, false, true},
      {"one device, Cancel in the settings", 1, true, false},
      {"one device at its own resolution, OK", 1, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saneDevices(c.devices, c.dpi != 0);
    const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
    chooseMenuItem("ActFileNewFromTwain32");
    if (c.devices > 1) {
      auto* chooser = waitForDialog<QInputDialog>("the device chooser");
      ASSERT_NE(chooser, nullptr);
      EXPECT_EQ(gui([&] { return whyNotOnTop(chooser); }), "") << "the device chooser";
      EXPECT_EQ(gui([&] { return chooser->labelText(); }), resText(kResScanDevice)) << "the chooser's label, in the interface's language";
      EXPECT_EQ(gui([&] { return chooser->comboBoxItems().size(); }), c.devices);
      x.key("down");  // the second device
      EXPECT_TRUE(waitFor([&] { return chooser->textValue() == chooser->comboBoxItems().value(1); },
                          "the second device chosen"));
      x.key(c.chooserOk ? "return" : "escape");
    }
    if (c.chooserOk) {
      auto* settings = waitForDialog<TFormScanOptions>("the scanner's settings");
      ASSERT_NE(settings, nullptr);
      EXPECT_EQ(gui([&] { return whyNotOnTop(settings); }), "") << "the settings dialog";
      // The resolution offered: the device's, or for a device that reports
      // none it accepts, 300 dpi of the range it accepts.
      auto* dpi = gui([&] { return settings->findChild<QSpinBox*>(QStringLiteral("NumScanResolution")); });
      ASSERT_NE(dpi, nullptr);
      EXPECT_TRUE(gui([&] { return dpi->isVisible(); })) << "the resolution is offered";
      EXPECT_EQ(gui([&] { return dpi->value(); }), c.dpi != 0 ? c.dpi : 300);
      x.key(c.settingsOk ? "return" : "escape");
    }
    if (c.chooserOk && c.settingsOk) {
      TDrawWindowWidget* scanned = waitForNewWindow(before);
      ASSERT_NE(scanned, nullptr);
      // Two inches by one at 100 dpi; at 300 dpi three times that.
      const int scale = c.dpi != 0 ? 1 : 3;
      EXPECT_NEAR(gui([&] { return scanned->window().paper().width(); }), 199 * scale, scale);
      EXPECT_NEAR(gui([&] { return scanned->window().paper().height(); }), 99 * scale, scale);
      EXPECT_TRUE(waitFor([&] { return form().activeDrawWindow() == scanned; }, "the scanned document in front"));
    } else {
      // Nothing said, nothing opened: the next window up is the preferences.
      EXPECT_EQ(nextModalAfterPreferences(), "pg::TFormPreference");
      EXPECT_EQ(gui([this] { return form().drawWindows(); }), before);
    }
  }
}

// The scanner's messages are its own: without a scanner the command says so
// in a warning under the scanner interface's caption, in front and taking
// the keys; Return answers it and nothing opens.
TEST_F(ShellCommands, WithoutAScannerTheScannersWarningComesUnderItsCaption) {
  // No backend at all (the test backend cannot be told to have no device).
  const std::filesystem::path backends = std::filesystem::path(saneFolder()) / "dll.conf";
  std::ofstream(backends) << "";
  struct SBackAgain {
    std::filesystem::path file;
    ~SBackAgain() { std::ofstream(file) << "test\n"; }
  } backAgain{backends};
  const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
  chooseMenuItem("ActFileNewFromTwain32");
  QMessageBox* box = waitForDialog<QMessageBox>("the scanner's warning");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(gui([&] { return box->windowTitle(); }), QStringLiteral("SANE Error"));
  EXPECT_EQ(gui([&] { return box->text(); }), resText(kResScanNoScanner));
  EXPECT_EQ(gui([&] { return whyNotOnTop(box); }), "") << "the scanner's warning";
  x.key("return");
  EXPECT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "Return answers the warning"));
  EXPECT_EQ(gui([this] { return form().drawWindows(); }), before);
}

// SANE's reader thread (a thread in our process) sets SIGTERM back to its
// default for the whole process as a page is read. After a scan through the
// test device, with the program's handling installed as at start-up, a
// stop request still asks about the scanned document, which was never
// saved, also with the text window up over it (which closes first, as
// Cancel closes it): Escape keeps the program and the document; asked
// again, N ends it.
class AfterAScan : public ShellCommands, public ::testing::WithParamInterface<bool> {};

TEST_P(AfterAScan, AStopRequestAsksAboutTheScannedDocument) {
  const bool withText = GetParam();
  SHeldQuitSignals quitSignals;
  ASSERT_TRUE(installQuitSignals(quitSignals));
  saneDevices(1);
  const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
  chooseMenuItem("ActFileNewFromTwain32");
  auto* settings = waitForDialog<TFormScanOptions>("the scanner's settings");
  ASSERT_NE(settings, nullptr);
  x.key("return");
  TDrawWindowWidget* scanned = waitForNewWindow(before);
  ASSERT_NE(scanned, nullptr);
  ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "the scan's windows gone"));
  if (withText) {
    clickWidget(gui([this] { return static_cast<QWidget*>(form().toolWindow()->toolButton(11)); }), "the text tool's button");
    ASSERT_TRUE(waitFor([this] { return form().toolWindow()->model().toolMode() == ToolMode::TextDraw; }, "the text tool"));
    clickWidget(gui([scanned] { return scanned->viewport(); }), "the scanned picture");
    TTextToolWindow* text = nullptr;
    ASSERT_TRUE(waitFor([&] { return (text = runningTextWindow()) != nullptr && text->isVisible(); }, "the text window"));
  }

  // As /proc/<pid>/status shows it: caught, not ended at once (which would
  // end this suite too).
  struct sigaction term {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &term), 0);
  ASSERT_NE(term.sa_handler, SIG_DFL) << "SIGTERM would end the program at once, with nothing saved";
  ASSERT_EQ(std::raise(SIGTERM), 0);
  QMessageBox* box = waitForDialog<QMessageBox>("the save question");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(gui([] { return runningTextWindow(); }), nullptr) << "the text window stayed open under the question";
  EXPECT_EQ(gui([&] { return whyNotOnTop(box); }), "") << "the save question";
  const QString caption = gui([&] { return scanned->windowTitle(); });
  EXPECT_TRUE(gui([&] { return box->text().contains(caption); })) << gui([&] { return box->text().toStdString(); });
  x.key("escape");
  ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "Escape answers the question"));
  EXPECT_TRUE(gui([this] { return form().isVisible(); })) << "Cancel ended the program";
  EXPECT_TRUE(gui([&] { return form().drawWindows().contains(scanned); })) << "Cancel closed the scanned document";

  ASSERT_EQ(std::raise(SIGTERM), 0);
  box = waitForDialog<QMessageBox>("the save question, again");
  ASSERT_NE(box, nullptr);
  x.key("n");
  EXPECT_TRUE(waitFor([this] { return !form().isVisible(); }, "N closes the program"));
}

INSTANTIATE_TEST_SUITE_P(InFrontOrUnderTheTextWindow, AfterAScan, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "TheTextWindowUp" : "TheScannedDocumentInFront");
                         });

// SIGTERM sent again and again while a scan reads its page, as a session
// that ends sends it: SANE's reader thread sets the signal's default for the
// whole process as it starts, and a signal that came before the program
// took its handling back ended it at once (exit 143, this suite with it).
// The sender sends the moment it sees the default, besides sending all the
// time. The program stays; the stop waits for the page, which becomes a
// document, and then asks about it; N ends the program.
TEST_F(ShellCommands, StopRequestsDuringAScansReadAskAboutThePageOnceRead) {
  SHeldQuitSignals quitSignals;
  ASSERT_TRUE(installQuitSignals(quitSignals));
  saneDevices(1, true, true);
  const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
  chooseMenuItem("ActFileNewFromTwain32");
  auto* settings = waitForDialog<TFormScanOptions>("the scanner's settings");
  ASSERT_NE(settings, nullptr);
  // On the program's thread (inside `gui` or `waitFor`).
  const auto reading = [this] {
    auto* p = form().findChild<QProgressDialog*>(QStringLiteral("ScanProgress"));
    return p != nullptr && p->isVisible();
  };
  std::atomic<bool> sending{true};
  std::atomic<int> sent{0}, atDefault{0};
  std::thread sender([&] {
    while (sending.load()) {
      struct sigaction now {};
      if (::sigaction(SIGTERM, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) ++atDefault;
      if (::kill(::getpid(), SIGTERM) == 0) ++sent;
      std::this_thread::yield();
    }
  });
  struct SJoin {
    std::atomic<bool>& sending;
    std::thread& sender;
    ~SJoin() {
      sending = false;
      sender.join();
    }
  } join{sending, sender};
  x.key("return");
  EXPECT_TRUE(waitFor(reading, "the page being read"));
  TDrawWindowWidget* scanned = waitForNewWindow(before);
  ASSERT_NE(scanned, nullptr) << "the page read";
  ASSERT_TRUE(waitFor([&] { return !reading(); }, "the read's end"));
  sending = false;
  EXPECT_GT(sent.load(), 0);
  EXPECT_EQ(atDefault.load(), 0) << "SIGTERM would have ended the program at once";
  QMessageBox* box = waitForDialog<QMessageBox>("the save question");
  ASSERT_NE(box, nullptr);
  const QString caption = gui([&] { return scanned->windowTitle(); });
  EXPECT_TRUE(gui([&] { return box->text().contains(caption); })) << gui([&] { return box->text().toStdString(); });
  EXPECT_NEAR(gui([&] { return scanned->window().paper().width(); }), 787, 1) << "the whole page";
  x.key("n");
  EXPECT_TRUE(waitFor([this] { return !form().isVisible(); }, "N closes the program"));
}

// A replay opened paused cannot be saved: Save, Save As and Save BMP by
// Date show disabled in the File menu and their keys do nothing. The
// arrangements of the Window menu wait while the document in front is busy
// (a layer moved by the arrow keys) and work once it is idle again.
TEST_F(ShellCommands, TheMenusFollowAPausedReplayAndABusyWindow) {
  const std::string recording = makePicture("recording.kci", 300, 220);
  ASSERT_FALSE(recording.empty());
  // Event > Open with its "paused" box ticked by a click.
  const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
  chooseMenuItem("ActEventOpen");
  QFileDialog* open = waitForDialog<QFileDialog>("the open-events dialog");
  ASSERT_NE(open, nullptr);
  // Its "paused" box by the box's letter, then back to the name field by its
  // label's letter.
  const std::string boxLetter = gui([&] { return pausedBox(open) ? letterOf(pausedBox(open)->text()) : std::string(); });
  ASSERT_FALSE(boxLetter.empty()) << "the paused start's box";
  x.key("alt+" + boxLetter);
  ASSERT_TRUE(waitFor([&] { return pausedBox(open)->isChecked(); }, "the paused start's box ticked"));
  x.key("alt+n");
  ASSERT_TRUE(waitFor([&] {
    auto* edit = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return edit != nullptr && edit->hasFocus();
  }, "the name field"));
  answerFileDialog(recording);
  TDrawWindowWidget* replay = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (TDrawWindowWidget* w : form().drawWindows())
      if (!before.contains(w)) replay = w;
    return replay != nullptr && replay->window().isReplayPaused();
  }, "the replay, paused"));
  clickCaption(replay);
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &form() && form().activeDrawWindow() == replay; },
                      "the replay in front"));

  const std::vector<const char*> saves = {"ActFileSave", "ActFileSaveAs", "ActFileSaveAuto"};
  openMenuAt("ActFileSave");
  EXPECT_EQ(enabled(saves), std::vector<std::string>{}) << "the saves of a paused replay";
  closeMenu();
  x.key("ctrl+s");
  x.key("shift+ctrl+s");
  EXPECT_EQ(nextModalAfterPreferences(), "pg::TFormPreference") << "a save's key opened a window";
  EXPECT_TRUE(gui([&] { return replay->window().isReplayPaused(); }));

  // A second document, and in it a layer moved by the arrow keys.
  const std::vector<const char*> arrangements = {"WindowCascade1", "WindowTileHorizontal1", "WindowTileVertical1",
                                                 "WindowArrange1", "WindowMinimizeAll1"};
  const QList<TDrawWindowWidget*> one = gui([this] { return form().drawWindows(); });
  chooseMenuItem("ActFileNew");
  ASSERT_NE(waitForDialog<TFormNew>("the new-document dialog"), nullptr);
  x.key("return");
  TDrawWindowWidget* busy = waitForNewWindow(one);
  ASSERT_NE(busy, nullptr);
  clickCaption(busy);
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &form() && form().activeDrawWindow() == busy; },
                      "the new document in front"));
  x.key("v");  // the layer move tool
  x.key("right");
  ASSERT_TRUE(waitFor([&] { return busy->window().isBusy(); }, "the layer moving by the keys"));
  // Shut once the program is idle. (A menu cannot show them so: opening it
  // takes the keys from the document, which ends the move.)
  EXPECT_TRUE(waitFor([&] {
    for (const char* n : arrangements)
      if (form().actions().action(n)->isEnabled()) return false;
    return true;
  }, "the arrangements of a busy window shut"));
  x.key("return");  // the move ends
  ASSERT_TRUE(waitFor([&] { return !busy->window().isBusy(); }, "the move ended"));
  openMenuAt("WindowTileVertical1");
  EXPECT_EQ(enabled(arrangements).size(), arrangements.size()) << "the arrangements of an idle window";
  closeMenu();
  chooseMenuItem("WindowTileVertical1");
  EXPECT_TRUE(waitFor([&] {
    const QList<QMdiSubWindow*> subs = form().documentArea()->subWindowList();
    return subs.size() == 2 && !subs[0]->geometry().intersects(subs[1]->geometry());
  }, "the two windows side by side"));
}

// Empty when the whole picture of `w` is in its view, where the user sees
// it: the view's size is the one the window lays out for, and the picture
// lies inside it. Called on the program's thread.
std::string whyPictureNotInSight(TDrawWindowWidget* w) {
  const SSize client = w->window().clientSize();
  const QSize view = w->viewport()->size();
  if (view != QSize(client.W, client.H))
    return "the view is " + std::to_string(view.width()) + "x" + std::to_string(view.height()) + ", laid out for " +
           std::to_string(client.W) + "x" + std::to_string(client.H);
  const TRect r = imageWindowRect(w->window().viewState(), w->window().imageSize());
  if (r.Left < 0 || r.Top < 0 || r.Right > client.W || r.Bottom > client.H)
    return "the picture lies at " + std::to_string(r.Left) + "," + std::to_string(r.Top) + " - " +
           std::to_string(r.Right) + "," + std::to_string(r.Bottom) + " in a view of " + std::to_string(client.W) +
           "x" + std::to_string(client.H);
  return {};
}

// The picture stays in sight as a user handles the windows: a document
// window maximised and restored again; a picture moved out of the view and
// brought back by F8 (View > Fit to Window) even at the zoom that fits; an
// 8000 x 8000 document opened whole in its window.
TEST_F(ShellCommands, ThePictureStaysInSightWhenTheWindowChangesAndF8BringsItBack) {
  const std::string path = makePicture("picture.png", 400, 300);
  ASSERT_FALSE(path.empty());
  TDrawWindowWidget* w = gui([&] { return form().openFile(QString::fromStdString(path)); });
  ASSERT_NE(w, nullptr);
  std::string why;
  const auto expectInSight = [&](TDrawWindowWidget* doc, const std::string& what) {
    if (!waitFor([&] { return (why = whyPictureNotInSight(doc)).empty(); }, what)) ADD_FAILURE() << what << ": " << why;
  };
  expectInSight(w, "the opened picture in sight");
  auto* sub = gui([w] { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); });
  ASSERT_NE(sub, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first maximise" : "second maximise");
    gui([sub] { sub->showMaximized(); });
    ASSERT_TRUE(waitFor([sub] { return sub->isMaximized(); }, "the window maximised"));
    expectInSight(w, "the picture in sight, maximised");
    gui([sub] { sub->showNormal(); });
    ASSERT_TRUE(waitFor([sub] { return !sub->isMaximized(); }, "the window restored"));
    expectInSight(w, "the picture in sight, restored");
  }
  // Fitted by F8, then moved away as the hand tool moves it: F8 brings it
  // back at the zoom it has.
  clickCaption(w);
  expectInFront(w, "the picture's window in front");
  x.key("f8");
  ASSERT_TRUE(waitFor([w] { return !w->window().canFitWindow(); }, "F8 fits the picture"));
  const float zoom = gui([w] { return w->window().zoomValue(); });
  gui([this, w] {
    w->window().scrollBy(-w->window().clientSize().W, 0);
    form().actions().updateAll();  // the commands follow the view, as when the program is idle
  });
  ASSERT_FALSE(gui([w] { return whyPictureNotInSight(w).empty(); })) << "the picture moved out of the view";
  x.key("f8");
  expectInSight(w, "F8 brings the picture back");
  EXPECT_EQ(gui([w] { return w->window().zoomValue(); }), zoom) << "it fitted already";

  // A picture larger than its window shows at the smallest zoom, 1/16: whole
  // when the window has room for it, else with the scroll bars (whatever the
  // preference) that reach the rest.
  for (const int side : {8000, 10000}) {
    SCOPED_TRACE(side);
    TDrawWindowWidget* large = gui([this, side] { return form().newDrawWindow(QStringLiteral("large"), side, side, 72); });
    ASSERT_NE(large, nullptr);
    const auto wholeOrBars = [&] {
      why = whyPictureNotInSight(large);
      if (why.empty() || why.rfind("the view is", 0) == 0) return why.empty();
      return large->horizontalScrollBar()->isVisible() && large->verticalScrollBar()->isVisible();
    };
    if (!waitFor(wholeOrBars, "the large document whole or with its scroll bars")) ADD_FAILURE() << why;
    EXPECT_LT(gui([large] { return large->window().zoomValue(); }), 0.1f);
  }
}

// Window > Cascade with ten windows: the active one stays active, in front
// and in the last place, and no window lies over the caption of one behind it.
TEST_F(ShellCommands, CascadeLeavesEveryCaptionInSightAndTheActiveWindowInFront) {
  QList<TDrawWindowWidget*> windows;
  for (int i = 0; i < 10; ++i) {
    TDrawWindowWidget* w = gui([this, i] { return form().newDrawWindow(QStringLiteral("doc %1").arg(i), 200, 150, 72); });
    ASSERT_NE(w, nullptr);
    windows << w;
  }
  // The user works in the fourth one (chosen as the Window menu's list of
  // documents does: its caption may lie under a later window).
  gui([&] { form().documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(windows[3]->parentWidget())); });
  expectInFront(windows[3], "the fourth document in front");
  // Its letter is the Colour panel's too: the item is clicked.
  openMenuAt("WindowCascade1");
  QMenu* menu = gui([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); });
  ASSERT_NE(menu, nullptr);
  clickWidget(menu, "Window > Cascade", gui([&] { return menu->actionGeometry(form().actions().action("WindowCascade1")).center(); }));
  const auto captionsCovered = [this] {
    std::string covered;
    const QList<QMdiSubWindow*> stack = form().documentArea()->subWindowList(QMdiArea::StackingOrder);
    for (int i = 0; i < stack.size(); ++i) {
      const QRect caption(stack[i]->geometry().topLeft(),
                          QSize(stack[i]->width(), stack[i]->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, stack[i])));
      for (int j = i + 1; j < stack.size(); ++j)
        if (stack[j]->geometry().intersects(caption))
          covered += " " + stack[i]->windowTitle().toStdString() + " at " + std::to_string(stack[i]->y()) + " under " +
                     stack[j]->windowTitle().toStdString() + " at " + std::to_string(stack[j]->y()) + ";";
    }
    return covered;
  };
  std::string covered;
  EXPECT_TRUE(waitFor([&] { return (covered = captionsCovered()).empty(); }, "every caption in sight")) << covered;
  expectInFront(windows[3], "the fourth document still in front");
  EXPECT_TRUE(gui([&] {
    const QRect area = form().documentArea()->viewport()->rect();
    const QRect front = windows[3]->parentWidget()->geometry();
    int lowest = 0;
    for (QMdiSubWindow* s : form().documentArea()->subWindowList()) lowest = std::max(lowest, s->geometry().top());
    return front.top() == lowest && area.contains(front);
  })) << "the front window in the last place of the cascade, inside the area";
}

}  // namespace shell_commands_test
}  // namespace pg::realwin
