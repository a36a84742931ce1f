// Every close and stop that reaches a replaying window is taken at once, in
// the order it came, whatever the replay stands in: a stroke replayed at
// full speed or point by point at a pace, or a long filter or fill. The close
// button, Ctrl+F4, Shift+Ctrl+Return (with either Enter key) and Event > Stop
// each bring their question up before the replay takes one more step: the replay's counter
// when the question shows is the one it had when the program read the
// click or the key; nothing of the replay's report comes, and the answer
// does what it says. Beside them: the replay's own Pause clicked in the
// event view's floating window, and the replayed recording opened again
// from File > Open, leave the panels and the replaying window to the user.
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app_profile.h"
#include "app/qt/main_actions.h"
#include "app/qt/menu_command.h"
#include "canvas/qt/text_tool_window.h"
#include "canvas/text_tool.h"
#include "io/thumbnail_document.h"
#include "record/event_store.h"
#include "filter_recording.h"
#include "toolwin/qt/event_view.h"
#include "toolwin/qt/layer_panel_view.h"
#include "toolwin/qt/tool_button.h"
#include "toolwin/qt/tool_form.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "real_window_fixture.h"
#include "replaying_window.h"

namespace pg::realwin {
namespace replay_input_test {

enum class EInput { CloseButton, MaximisedCloseButton, CtrlF4, StopKey, StopKeypad, StopMenu };
enum class EWork { Strokes, Filter, Fills, Texts };

struct SInputCase {
  const char* name;
  EInput input;
  EWork work;
  int32_t waitMs;  // the replay's pace (Event > Speed): 0 none, 32 the slowest
};

// Strokes of many points each, drawn by the program's own window on a
// document of its own and saved as a recording: at a pace every point is a
// step, at full speed a stroke is cut into slices.
inline bool recordStrokes(TMainForm& form, const std::string& path, int strokes, int points) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("strokes"), 320, 240, 72);
  if (w == nullptr) return false;
  TDrawWindow& window = w->window();
  window.activate();
  window.selectToolHandlers(false);
  const auto at = [&window](int i, int s) {
    const float x = 12.0f + float((i * 5) % 290);
    const float y = 12.0f + float(s * 40 % 200) + float((i * 5) / 290 * 6 % 30);
    const TPointF p = window.imageToClient({x, y});
    return TPoint{int32_t(p.X), int32_t(p.Y)};
  };
  for (int s = 0; s < strokes; ++s) {
    window.mouseDown(PointerButton::Left, kLeftBit, at(0, s), false);
    for (int i = 1; i < points; ++i) window.mouseMove(kLeftBit, at(i, s));
    window.mouseUp(PointerButton::Left, 0, at(points - 1, s));
  }
  const bool ok = window.saveEventsTo(path);
  window.exchangeModified(false);
  QWidget* frame = w->parentWidget();
  frame->close();
  delete frame;
  return ok;
}

// Texts placed by the program's own text tool on a document of its own,
// saved as a recording: each text is one event of the replay.
inline bool recordTexts(TMainForm& form, const std::string& path, int texts) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("texts"), 320, 240, 72);
  if (w == nullptr) return false;
  TDrawWindow& window = w->window();
  window.activate();
  STextToolSettings s;
  s.faceName = "IPAGothic";
  s.charSet = kShiftJisCharSet;
  s.size = 24;
  s.text = "Pigmora";
  bool ok = true;
  for (int i = 0; i < texts && ok; ++i) {
    CTextToolSession session(window, {int32_t(10 + i * 7 % 200), int32_t(20 + i * 13 % 180)}, false);
    ok = session.commit(s);
  }
  ok = ok && window.saveEventsTo(path);
  window.exchangeModified(false);
  QWidget* frame = w->parentWidget();
  frame->close();
  delete frame;
  return ok;
}

// The recording of a case's work, its file named after it. At full speed
// many strokes, so that the replay is far from its end when the click or the
// key comes.
inline std::string recordWork(TMainForm& form, const testing::TempFolder& dir, EWork work, int32_t waitMs) {
  switch (work) {
    case EWork::Filter: {
      const std::string path = dir.file("filters.kci");
      return recordFilters(form, path, 2400, 12) ? path : std::string();
    }
    case EWork::Fills: {
      const std::string path = dir.file("fills.kci");
      return recordFills(form, path, 3000, 12) ? path : std::string();
    }
    case EWork::Texts: {
      const std::string path = dir.file("texts.ke4");
      return recordTexts(form, path, 164) ? path : std::string();
    }
    case EWork::Strokes: break;
  }
  const std::string path = dir.file("strokes.ke4");
  return recordStrokes(form, path, waitMs > 0 ? 40 : 200, 300) ? path : std::string();
}

// The replay's counter each time the program reads a click or a key while
// no modal window is up (the question's own keys are not counted); and, for
// a failure to tell, what the program read of the pointer and of closes:
// which object, at which replayed event, with which modal window up.
class CInputWitness : public QObject {
 public:
  explicit CInputWitness(TDrawWindowWidget* replay) : replay_(replay) { qApp->installEventFilter(this); }
  ~CInputWitness() override { qApp->removeEventFilter(this); }
  std::optional<uint32_t> atLastInput() const { return last_; }
  std::string readings() const { return readings_; }

 protected:
  bool eventFilter(QObject* to, QEvent* e) override {
    const QEvent::Type t = e->type();
    note(to, e);
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride && t != QEvent::MouseButtonPress &&
        t != QEvent::MouseButtonRelease)
      return false;
    if (QApplication::activeModalWidget() != nullptr || replay_ == nullptr) return false;
    last_ = replay_->window().replayedEvents();
    return false;
  }

 private:
  void note(QObject* to, QEvent* e) {
    const QEvent::Type t = e->type();
    const char* what = t == QEvent::MouseButtonPress     ? "press"
                       : t == QEvent::MouseButtonRelease ? "release"
                       : t == QEvent::MouseMove          ? "move"
                       : t == QEvent::Close              ? "close"
                       : t == QEvent::Enter              ? "enter"
                       : t == QEvent::Leave              ? "leave"
                                                         : nullptr;
    if (what == nullptr || !to->isWidgetType() || readings_.size() > 6000) return;
    // The pointer's coming, going and moving is told for the document frames only.
    auto* frame = qobject_cast<QMdiSubWindow*>(to);
    if ((t == QEvent::Enter || t == QEvent::Leave || t == QEvent::MouseMove) && frame == nullptr) return;
    const QWidget* modal = QApplication::activeModalWidget();
    readings_ += std::string("  ") + what + " to " + to->metaObject()->className();
    // On a frame, where, against its close button, and whether the frame
    // has set a cursor of its own: it does so while the pointer stands where
    // a press moves or resizes it instead of clicking a button.
    if (frame != nullptr && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseMove)) {
      const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
      const QPoint button = closeButtonOf(frame);
      readings_ += " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " (close button " +
                   std::to_string(button.x()) + "," + std::to_string(button.y()) + ", frame " +
                   std::to_string(frame->width()) + "x" + std::to_string(frame->height()) +
                   (frame->testAttribute(Qt::WA_SetCursor) ? ", its own cursor" : "") +
                   (static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton ? ", a button held" : "") + ")";
    }
    if (replay_ != nullptr)
      readings_ += " at event " + std::to_string(replay_->window().replayedEvents()) +
                   (replay_->window().isReplaying() ? (replay_->window().insideReplayStep() ? ", in a step" : ", between steps")
                                                    : ", replay ended");
    readings_ += std::string(", modal ") + (modal != nullptr ? modal->metaObject()->className() : "none") + "\n";
  }

  QPointer<TDrawWindowWidget> replay_;
  std::optional<uint32_t> last_;
  std::string readings_;
};

// A long packet (a filter, a fill) held where it lets the user in, once
// armed, until the replay is asked to end: the click or the key comes
// inside the packet however late a loaded machine delivers it, never after
// the replay's end, so that what the case sees follows the events replayed
// and not the machine's speed. Everything else goes on meanwhile (the
// program reads its input and draws as it does between two bands). Armed
// on the interface thread while the packet lets the user in; one hold.
struct SPacketHold {
  // As long as a scenario waits for anything: a broken one fails, it never hangs.
  static constexpr int kBoundMs = 30000;
  bool armed = false;

  void holdWhileRunning(const QPointer<TDrawWindowWidget>& replay) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (armed && replay != nullptr && replay->window().insideReplayStep() && !replay->window().replayEndAsked() &&
           std::chrono::steady_clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    armed = false;
  }
};

// Opens the recording's replay at the pace asked, its input witnessed (on
// the interface thread). With `sliced`, every reading of the replay's clock
// is a slice later: a filter lets the user in at every band, however fast
// this machine blurs; and the hold, once armed, keeps the packet at the
// band it stands at (the clock is read there as the program comes back
// from letting the user in).
TDrawWindowWidget* openWitnessed(TMainForm& form, const std::string& recording, int32_t waitMs, bool sliced,
                                 std::unique_ptr<CInputWitness>& witness, const std::shared_ptr<SPacketHold>& hold) {
  appProfile().eventWait = waitMs;
  TDrawWindowWidget* w = form.openRecording(QString::fromStdString(recording), false);
  if (w != nullptr && sliced)
    w->window().setReplayClock([ms = uint64_t{0}, hold, replay = QPointer<TDrawWindowWidget>(w)]() mutable {
      if (hold->armed) hold->holdWhileRunning(replay);
      return ms += kReplaySliceMs;
    });
  if (w != nullptr) witness = std::make_unique<CInputWitness>(w);
  return w;
}

// A main window that opens a recording's replay at the slowest pace and
// sees it running in front.
class PacedReplayWindow : public RealWindow {
 protected:
  // The replay's window once two events are replayed; null (a failure
  // added) when it does not come to that.
  TDrawWindowWidget* openPacedReplay(const std::string& recording) {
    TDrawWindowWidget* replay = gui([&] {
      appProfile().eventWait = 32;
      return form().openRecording(QString::fromStdString(recording), false);
    });
    if (replay == nullptr) return nullptr;
    if (!waitFor([replay] { return replay->window().replayedEvents() >= 2; }, "the replay runs")) return nullptr;
    expectInFront(replay, "the replay in front");
    return replay;
  }

  // Long strokes recorded into `recording` and replayed at the slowest pace
  // (a point a step) in front, beside another document window.
  void strokesReplayBesideAnother(const std::string& recording, TDrawWindowWidget*& other,
                                  TDrawWindowWidget*& replay) {
    ASSERT_TRUE(gui([&] { return recordStrokes(form(), recording, 12, 300); }));
    other = gui([this] { return form().newDrawWindow(QStringLiteral("other"), 120, 90, 72); });
    ASSERT_NE(other, nullptr);
    replay = openPacedReplay(recording);
    ASSERT_NE(replay, nullptr);
  }

  // The stop key ends the replay once its question is answered Yes; its
  // report follows.
  void stopThroughItsKey(TDrawWindowWidget* replay) {
    x.key("shift+ctrl+return");
    QMessageBox* box = waitForDialog<QMessageBox>("the question whether to end the replay");
    ASSERT_NE(box, nullptr);
    x.key("y");
    ASSERT_TRUE(waitFor([replay] { return !replay->window().isReplaying(); }, "the replay ends"));
    answerReplayReport();
  }

  // Two document windows one above the other in the middle of the area,
  // clear of each other and of the floating panels at its sides.
  void placeOneAboveTheOther(TDrawWindowWidget* upper, TDrawWindowWidget* lower) {
    gui([this, upper, lower] {
      const QPoint centre = form().documentArea()->viewport()->rect().center();
      upper->parentWidget()->setGeometry(centre.x() - 250, centre.y() - 170, 240, 160);
      lower->parentWidget()->setGeometry(centre.x() - 250, centre.y() + 10, 240, 160);
    });
  }
};

class ReplayInput : public PacedReplayWindow, public ::testing::WithParamInterface<SInputCase> {
 protected:
  void TearDown() override {
    gui([this] {
      hold_->armed = false;
      witness_.reset();
    });
    RealWindow::TearDown();
  }

  // Twelve long strokes recorded into `recording` and replayed at the
  // slowest pace, running in front: the replay's window and its frame (null,
  // a failure added, when it does not come to that).
  QMdiSubWindow* pacedStrokesReplay(const std::string& recording, TDrawWindowWidget*& replay) {
    if (!gui([&] { return recordStrokes(form(), recording, 12, 300); })) {
      ADD_FAILURE() << "the strokes were not recorded";
      return nullptr;
    }
    replay = openPacedReplay(recording);
    if (replay == nullptr) return nullptr;
    return gui([r = replay] { return qobject_cast<QMdiSubWindow*>(r->parentWidget()); });
  }
  // The letter a text's "&" marks, in lower case; empty without one.
  static std::string letterOf(const QString& text) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    return mnemonic.isEmpty() ? std::string() : QKeySequence(mnemonic[0].key()).toString().toLower().toStdString();
  }
  // Event > Stop as the keyboard chooses it: Alt and the menu's letter, then
  // the item's letter once the menu shows.
  void chooseStopFromTheMenu() {
    QMenu* menu = nullptr;
    const std::string menuLetter = gui([&] {
      QAction* item = form().actions().action("ActEventStop");
      for (QAction* top : form().menuBar()->actions())
        if (top->menu() != nullptr && top->menu()->actions().contains(item)) menu = top->menu();
      return menu ? letterOf(menu->title()) : std::string();
    });
    const std::string itemLetter = gui([&] { return letterOf(form().actions().action("ActEventStop")->text()); });
    ASSERT_FALSE(menuLetter.empty() || itemLetter.empty()) << "Event > Stop has no keys";
    x.key("alt+" + menuLetter);
    ASSERT_TRUE(waitFor([menu] { return menu->isVisible() && QApplication::activePopupWidget() == menu; }, "the Event menu"));
    x.key(itemLetter);
  }

  std::unique_ptr<CInputWitness> witness_;
  std::shared_ptr<SPacketHold> hold_ = std::make_shared<SPacketHold>();
};

TEST_P(ReplayInput, IsTakenBeforeTheNextStep) {
  const SInputCase& c = GetParam();
  // A filter or a fill: one long packet that lets the user in between its bands.
  const bool filter = c.work != EWork::Strokes;
  const std::string recording = gui([&] { return recordWork(form(), dir, c.work, c.waitMs); });
  ASSERT_FALSE(recording.empty());
  const std::string bytes = bytesOf(recording);
  TDrawWindowWidget* replay = gui([&] { return openWitnessed(form(), recording, c.waitMs, filter, witness_, hold_); });
  ASSERT_NE(replay, nullptr);
  // Work replayed already (there is something to save), and the replay
  // inside what this case is about: a filter running (held there until
  // the input is taken), or, at a pace, a stroke open between its points
  // (at full speed a stroke may take one step whole).
  ASSERT_TRUE(waitFor(
      [replay, filter, paced = c.waitMs > 0, this] {
        TDrawWindow& w = replay->window();
        if (w.replayedEvents() < 2) return false;
        if (filter) {
          hold_->armed = w.insideReplayStep();
          return hold_->armed;
        }
        return !paced || w.paper().strokeState().isOpen();
      },
      "the replay inside its work"));
  expectInFront(replay, "the replay in front");

  const bool close =
      c.input == EInput::CloseButton || c.input == EInput::MaximisedCloseButton || c.input == EInput::CtrlF4;
  switch (c.input) {
    case EInput::CloseButton: {
      QMdiSubWindow* frame = gui([replay] { return qobject_cast<QMdiSubWindow*>(replay->parentWidget()); });
      ASSERT_NE(frame, nullptr);
      // The frame takes a click only on the button it lit up: the pointer
      // comes over the frame first, as a hand's does.
      const QPoint button = gui([frame] { return closeButtonOf(frame); });
      clickWidget(frame, "the document's close button", button, button - QPoint(12, 0));
      break;
    }
    case EInput::MaximisedCloseButton: {
      // A maximised document has no frame of its own: its buttons stand at
      // the right of the menu bar, the close button rightmost.
      QMdiSubWindow* frame = gui([replay] { return qobject_cast<QMdiSubWindow*>(replay->parentWidget()); });
      ASSERT_NE(frame, nullptr);
      gui([frame] { frame->showMaximized(); });
      QWidget* controls = nullptr;
      ASSERT_TRUE(waitFor(
          [&] {
            controls = form().menuBar()->cornerWidget(Qt::TopRightCorner);
            return frame->isMaximized() && controls != nullptr && controls->isVisible();
          },
          "the maximised document's buttons in the menu bar"));
      const QPoint button = gui([controls] { return QPoint(controls->width() - controls->height() / 2, controls->height() / 2); });
      clickWidget(controls, "the maximised document's close button", button, button - QPoint(4, 0));
      break;
    }
    case EInput::CtrlF4: x.key("ctrl+f4"); break;
    case EInput::StopKey: x.key("shift+ctrl+return"); break;
    case EInput::StopKeypad: x.key("shift+ctrl+kp_enter"); break;
    case EInput::StopMenu: chooseStopFromTheMenu(); break;
  }
  QMessageBox* box = waitForDialog<QMessageBox>(close ? "the save question" : "the question whether to end the replay");
  ASSERT_NE(box, nullptr) << "what the program read:\n" << gui([this] { return witness_->readings(); });
  const uint32_t atQuestion = gui([replay] { return replay->window().replayedEvents(); });
  const std::optional<uint32_t> atInput = gui([this] { return witness_->atLastInput(); });
  ASSERT_TRUE(atInput.has_value()) << "the program read no input";
  EXPECT_EQ(atQuestion, *atInput) << "the replay took steps between the input and its question";
  const QString question = gui([box] { return box->text(); });
  if (close) {
    EXPECT_TRUE(question.contains(QString::fromStdString(std::filesystem::path(recording).filename().string())))
        << "not the save question: " << question.toStdString();
    // Inside a filter the close stops the replay there; between steps the
    // replay waits under the question.
    EXPECT_EQ(gui([replay] { return replay->window().isReplaying() && replay->window().isReplayPaused(); }), !filter)
        << "the replay waiting under the question";
  } else {
    EXPECT_EQ(question.toStdString(), resString(kResAskEndReplay));
  }
  EXPECT_TRUE(gui([] { return noReport(); })) << "a report came with the question";
  EXPECT_EQ(gui([replay] { return replay->window().replayedEvents(); }), atQuestion) << "the replay goes on under the question";

  QPointer<TDrawWindowWidget> alive(replay);
  if (close) {
    // Cancel keeps the window; a replay the close found inside a filter
    // ended there, one between steps goes on to its end (hurried here).
    x.key("escape");
    ASSERT_TRUE(waitFor([box] { return QApplication::activeModalWidget() != box; }, "the question takes the key"));
    ASSERT_TRUE(gui([&] { return alive != nullptr; })) << "Cancel closed the window";
    if (filter) {
      EXPECT_FALSE(gui([replay] { return replay->window().isReplaying(); }));
    } else {
      gui([] { appProfile().eventWait = 0; });
      ASSERT_TRUE(waitFor([replay] { return !replay->window().isReplaying(); }, "the replay goes on to its end"));
      EXPECT_GT(gui([replay] { return replay->window().replayedEvents(); }), atQuestion) << "the replay went no further";
      answerReplayReport();
    }
    EXPECT_TRUE(gui([] { return noReport() && QApplication::activeModalWidget() == nullptr; })) << describe();
  } else {
    // Yes ends the replay; its report says so.
    x.key("y");
    ASSERT_TRUE(waitFor([box] { return QApplication::activeModalWidget() != box; }, "the question takes the key"));
    ASSERT_TRUE(waitFor([replay] { return !replay->window().isReplaying(); }, "the replay ends"));
    EXPECT_LE(gui([replay] { return replay->window().replayedEvents(); }), atQuestion + 1) << "the replay ran on after Yes";
    answerReplayReport();
  }
  EXPECT_EQ(bytesOf(recording), bytes) << "the recording was written";
}

// The close button pressed while the replay runs and released after it has
// come to its end: the click closes the window (its save question first),
// and the replay's report waits for the question and comes after it; it
// never comes between the press and the release, where it would take the
// release and leave the click doing nothing.
TEST_F(ReplayInput, AClickThatOutlastsTheReplayStillCloses) {
  const std::string recording = dir.file("strokes.ke4");
  TDrawWindowWidget* replay = nullptr;
  QMdiSubWindow* frame = pacedStrokesReplay(recording, replay);
  ASSERT_NE(frame, nullptr);
  // The pointer comes over the frame, then onto its close button (lit up),
  // and the button goes down there.
  const QPoint button = gui([frame] { return closeButtonOf(frame); });
  QPoint at;
  ASSERT_TRUE(screenPointOf(frame, button, at, "where the close button is"));
  x.moveTo(at.x() - 12, at.y());
  ASSERT_TRUE(waitFor([frame] { return frame->underMouse(); }, "the pointer over the frame"));
  x.moveTo(at.x(), at.y());
  x.press();
  ASSERT_TRUE(waitFor([] { return QApplication::mouseButtons() != Qt::NoButton; }, "the button down"));
  // The replay runs to its end while the button is held.
  ASSERT_TRUE(gui([replay] {
    TDrawWindow& w = replay->window();
    w.setReplayWaitMs(0);
    for (int i = 0; i < 1000000 && w.isReplaying(); ++i) (void)w.replayStep(uint32_t(i));
    return !w.isReplaying();
  }));
  x.release();
  parkPointer();
  QMessageBox* box = waitForDialog<QMessageBox>("the save question");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(gui([] { return noReport(); })) << "the report came with the question";
  x.key("escape");
  ASSERT_TRUE(waitFor([box] { return QApplication::activeModalWidget() != box; }, "the question takes the key"));
  // The replay ended whole: its report comes now.
  answerReplayReport();
}

// The pointer resting where a replaying window's close button comes to
// stand (the window opened, cascaded or moved under it) and clicked there
// without moving: the program is told of no move before the press, and the
// click is still the close button's: the save question comes, the replay
// waiting where it stood, and No closes the window.
TEST_F(ReplayInput, AClickOnTheCloseButtonUnderTheRestingPointerCloses) {
  const std::string recording = dir.file("strokes.ke4");
  TDrawWindowWidget* replay = nullptr;
  QMdiSubWindow* frame = pacedStrokesReplay(recording, replay);
  ASSERT_NE(frame, nullptr);
  const QPoint home = gui([frame] { return frame->pos(); });
  const QPoint button = gui([frame] { return closeButtonOf(frame); });
  QPoint at;
  ASSERT_TRUE(screenPointOf(frame, button, at, "where the close button is"));
  // The frame out of the way, the pointer where its close button stood,
  // then the frame back under the pointer, which does not move again.
  gui([frame] { frame->move(frame->pos() + QPoint(160, 120)); });
  x.moveTo(at.x(), at.y());
  QWidget* area = gui([this] { return static_cast<QWidget*>(form().documentArea()->viewport()); });
  ASSERT_TRUE(waitFor([area] { return area->underMouse(); }, "the pointer where the close button stood"));
  gui([frame, home] { frame->move(home); });
  ASSERT_TRUE(waitFor([frame, home] { return frame->pos() == home && frame->isVisible(); }, "the frame back"));
  ASSERT_TRUE(gui([replay] { return replay->window().isReplaying(); })) << "the replay ended before the click";
  witness_ = gui([replay] { return std::make_unique<CInputWitness>(replay); });
  x.press();
  x.release();
  QMessageBox* box = waitForDialog<QMessageBox>("the save question");
  ASSERT_NE(box, nullptr) << "what the program read:\n" << gui([this] { return witness_->readings(); });
  EXPECT_TRUE(gui([box] { return box->text(); }).contains(QString::fromStdString(std::filesystem::path(recording).filename().string())));
  EXPECT_TRUE(gui([replay] { return replay->window().isReplaying() && replay->window().isReplayPaused(); }))
      << "the replay waiting under the question";
  EXPECT_TRUE(gui([] { return noReport(); })) << "a report came with the question";
  x.key("n");
  ASSERT_TRUE(waitFor([box] { return QApplication::activeModalWidget() != box; }, "the question takes the key"));
  parkPointer();
}

// Shift+Ctrl+Return, with the main Enter key or the keypad's, wherever the
// keyboard focus is (the replaying document, the main window, the tool
// window), at any pace and right after the replay
// starts, asks before the replay takes one more step; Yes ends it, and its
// report then comes in front and takes the keys, also when the focus went
// back to the tool window after the question.
// Where the focus is: the replaying document, the main window (its status
// bar clicked), or the tool window (its hand tool's button clicked, which a
// replay leaves usable).
enum class EFocus { Replay, MainWindow, ToolWindow };

struct SStopKeyCase {
  const char* name;
  EWork work;
  int32_t waitMs;
  EFocus focus;
  bool atStart;  // the key right after the replay starts
  const char* key = "shift+ctrl+return";
};

class ReplayStopKey : public RealWindow, public ::testing::WithParamInterface<SStopKeyCase> {
 protected:
  void TearDown() override {
    gui([this] {
      hold_->armed = false;
      witness_.reset();
    });
    RealWindow::TearDown();
  }
  std::unique_ptr<CInputWitness> witness_;
  std::shared_ptr<SPacketHold> hold_ = std::make_shared<SPacketHold>();
};

TEST_P(ReplayStopKey, AsksBeforeTheNextStepWhereverTheFocusIs) {
  const SStopKeyCase& c = GetParam();
  const bool filter = c.work == EWork::Filter || c.work == EWork::Fills;
  const std::string recording = gui([&] { return recordWork(form(), dir, c.work, c.waitMs); });
  ASSERT_FALSE(recording.empty());
  TDrawWindowWidget* replay = gui([&] { return openWitnessed(form(), recording, c.waitMs, filter, witness_, hold_); });
  ASSERT_NE(replay, nullptr);
  if (!c.atStart) {
    // A filter or a fill is held where it stands until the key is taken.
    ASSERT_TRUE(waitFor(
        [replay, work = c.work, paced = c.waitMs > 0, this] {
          TDrawWindow& w = replay->window();
          if (w.replayedEvents() < 2) return false;
          if (work == EWork::Filter || work == EWork::Fills) {
            hold_->armed = w.insideReplayStep();
            return hold_->armed;
          }
          return !paced || work == EWork::Texts || w.paper().strokeState().isOpen();
        },
        "the replay inside its work"));
  }
  switch (c.focus) {
    case EFocus::Replay: break;
    case EFocus::MainWindow: {
      QStatusBar* bar = gui([this] { return form().statusBar(); });
      clickWidget(bar, "the status bar", gui([bar] { return QPoint(bar->width() / 3, bar->height() / 2); }));
      break;
    }
    case EFocus::ToolWindow:
      clickWidget(gui([this] { return static_cast<QWidget*>(form().toolWindow()->toolButton(14)); }), "the hand tool's button");
      break;
  }
  ASSERT_TRUE(gui([replay] { return replay->window().isReplaying(); })) << "the replay ended before the key";
  x.key(c.key);
  QMessageBox* box = waitForDialog<QMessageBox>("the question whether to end the replay");
  ASSERT_NE(box, nullptr);
  const uint32_t atQuestion = gui([replay] { return replay->window().replayedEvents(); });
  const std::optional<uint32_t> atInput = gui([this] { return witness_->atLastInput(); });
  ASSERT_TRUE(atInput.has_value()) << "the program read no input";
  EXPECT_EQ(atQuestion, *atInput) << "the replay took steps between the key and its question";
  EXPECT_EQ(gui([box] { return box->text().toStdString(); }), resString(kResAskEndReplay));
  x.key("y");
  ASSERT_TRUE(waitFor([box] { return QApplication::activeModalWidget() != box; }, "the question takes the key"));
  ASSERT_TRUE(waitFor([replay] { return !replay->window().isReplaying(); }, "the replay ends"));
  EXPECT_LE(gui([replay] { return replay->window().replayedEvents(); }), atQuestion + 1) << "the replay ran on after Yes";
  // The report comes in front and takes the keys, also when the focus went
  // back to the tool window after the question.
  answerReplayReport();
}

// Ctrl+Return, with the main Enter key or the keypad's, pauses a running
// replay where it stands and then replays one event at each press.
struct SStepKeyCase {
  const char* name;
  const char* key;
};

class ReplayStepKey : public PacedReplayWindow, public ::testing::WithParamInterface<SStepKeyCase> {};

TEST_P(ReplayStepKey, PausesTheReplayThenStepsOneEventAtEachPress) {
  const SStepKeyCase& c = GetParam();
  // Texts at the slowest pace: each is one event, replayed whole in a step.
  const std::string recording = gui([&] { return recordWork(form(), dir, EWork::Texts, 32); });
  ASSERT_FALSE(recording.empty());
  TDrawWindowWidget* replay = openPacedReplay(recording);
  ASSERT_NE(replay, nullptr);
  x.key(c.key);
  ASSERT_TRUE(waitFor([replay] { return replay->window().isReplayPaused(); }, "the step key pauses the replay"));
  for (int press = 0; press < 2; ++press) {
    const uint32_t before = gui([replay] { return replay->window().replayedEvents(); });
    x.key(c.key);
    ASSERT_TRUE(waitFor([replay, before] { return replay->window().replayedEvents() == before + 1; }, "one event replayed"));
    EXPECT_TRUE(gui([replay] { return replay->window().isReplayPaused(); })) << "the replay runs on after its step";
  }
  ASSERT_NO_FATAL_FAILURE(stopThroughItsKey(replay));
}

// Only the document in front replays: a click on another document's view
// brings that document to the front, and the replay behind it waits where
// it stands however many ticks go by; a click on the replay's view brings
// it back, and it goes on.
TEST_F(PacedReplayWindow, AClickOnAnotherDocumentHoldsTheReplayBehindIt) {
  const std::string recording = dir.file("strokes.ke4");
  TDrawWindowWidget* other = nullptr;
  TDrawWindowWidget* replay = nullptr;
  ASSERT_NO_FATAL_FAILURE(strokesReplayBesideAnother(recording, other, replay));
  placeOneAboveTheOther(other, replay);
  std::atomic<int> ticks{0};
  const QMetaObject::Connection counting =
      gui([this, &ticks] { return QObject::connect(&form(), &TMainForm::ticked, [&ticks] { ++ticks; }); });
  clickWidget(other->viewport(), "the other document's view");
  expectInFront(other, "the other document in front");
  // Where the replay stands: its events and the points of the stroke it is in.
  const auto progress = [replay] {
    return std::pair(replay->window().replayedEvents(), replay->window().paper().strokeState().pointCount());
  };
  const auto held = gui(progress);
  const int from = ticks;
  ASSERT_TRUE(waitFor([&] { return ticks >= from + 10; }, "ten ticks of the main window"));
  EXPECT_EQ(gui(progress), held) << "the replay behind went on";
  EXPECT_TRUE(gui([replay] { return replay->window().isReplaying(); }));
  gui([&counting] { QObject::disconnect(counting); });
  clickWidget(replay->viewport(), "the replay's view");
  expectInFront(replay, "the replay in front again");
  EXPECT_TRUE(waitFor([&] { return progress() != held; }, "the replay goes on"));
  ASSERT_NO_FATAL_FAILURE(stopThroughItsKey(replay));
}

// The text tool clicked on another document while a replay runs in front:
// that document comes to the front and the text window opens over it with
// the keys; the replay behind waits where it stands under the window
// however many ticks go by. The text typed and OK place it in that
// document alone (one event of its recording); the replayed document is
// left as it was, and brought back with a click it goes on.
TEST_F(PacedReplayWindow, TheTextWindowOnAnotherDocumentWritesThereWhileTheReplayWaits) {
  // The text tool chosen on the other document, before the replay (a replay
  // in front takes no tool it refuses).
  const std::string recording = dir.file("strokes.ke4");
  ASSERT_TRUE(gui([&] { return recordStrokes(form(), recording, 12, 300); }));
  TDrawWindowWidget* other = gui([this] { return form().newDrawWindow(QStringLiteral("other"), 120, 90, 72); });
  ASSERT_NE(other, nullptr);
  clickWidget(gui([this] { return static_cast<QWidget*>(form().toolWindow()->toolButton(11)); }), "the text tool's button");
  ASSERT_TRUE(waitFor([this] { return form().toolWindow()->model().toolMode() == ToolMode::TextDraw; }, "the text tool"));
  QStatusBar* bar = gui([this] { return form().statusBar(); });
  clickWidget(bar, "the status bar", gui([bar] { return QPoint(bar->width() / 3, bar->height() / 2); }));
  TDrawWindowWidget* replay = openPacedReplay(recording);
  ASSERT_NE(replay, nullptr);
  placeOneAboveTheOther(other, replay);
  const std::vector<uint32_t> blank = gui([other] { return pixelsOf(other->window().paper()); });
  const uint32_t otherEvents = gui([other] { return documentEventStore(other->window().paper())->committedCount(); });
  std::atomic<int> ticks{0};
  const QMetaObject::Connection counting =
      gui([this, &ticks] { return QObject::connect(&form(), &TMainForm::ticked, [&ticks] { ++ticks; }); });
  const QPoint onPicture = gui([other] {
    const TPointF at = other->window().imageToClient({20.0f, 20.0f});
    return QPoint(int(at.X), int(at.Y));
  });
  clickWidget(gui([other] { return other->viewport(); }), "the other document's picture", onPicture);
  TTextToolWindow* text = nullptr;
  ASSERT_TRUE(waitFor([&] { return (text = runningTextWindow()) != nullptr && text->isVisible(); }, "the text window"));
  expectActive(text, "the text window takes the keys");
  EXPECT_EQ(gui([this] { return form().activeDrawWindow(); }), other) << "the other document in front";
  const auto progress = [replay] {
    return std::pair(replay->window().replayedEvents(), replay->window().paper().strokeState().pointCount());
  };
  const auto held = gui(progress);
  const std::vector<uint32_t> replayed = gui([replay] { return pixelsOf(replay->window().paper()); });
  const uint32_t replayEvents = gui([replay] { return documentEventStore(replay->window().paper())->committedCount(); });
  const int from = ticks;
  ASSERT_TRUE(waitFor([&] { return ticks >= from + 10; }, "ten ticks of the main window"));
  EXPECT_EQ(gui(progress), held) << "the replay behind went on under the text window";
  gui([&counting] { QObject::disconnect(counting); });
  x.key("ctrl+a");
  x.type("Pg");
  ASSERT_TRUE(waitFor([&] { return text->textEdit()->toPlainText() == QStringLiteral("Pg"); }, "the text typed"));
  QPushButton* ok = gui([text] {
    for (QPushButton* b : text->findChildren<QPushButton*>())
      if (b->isDefault() || b->text().contains(QStringLiteral("OK"))) return b;
    return static_cast<QPushButton*>(nullptr);
  });
  ASSERT_NE(ok, nullptr);
  clickWidget(ok, "the text window's OK");
  ASSERT_TRUE(waitFor([] { return runningTextWindow() == nullptr; }, "OK closes the window"));
  EXPECT_NE(gui([other] { return pixelsOf(other->window().paper()); }), blank) << "no text placed";
  EXPECT_EQ(gui([other] { return documentEventStore(other->window().paper())->committedCount(); }), otherEvents + 1);
  EXPECT_EQ(gui([replay] { return pixelsOf(replay->window().paper()); }), replayed) << "the replayed document";
  EXPECT_EQ(gui([replay] { return documentEventStore(replay->window().paper())->committedCount(); }), replayEvents);
  EXPECT_TRUE(gui([replay] { return replay->window().isReplaying(); }));
  clickWidget(gui([replay] { return replay->viewport(); }), "the replay's view");
  expectInFront(replay, "the replay in front again");
  EXPECT_EQ(gui([] { return runningTextWindow(); }), nullptr) << "the text tool opened its window over the replay";
  EXPECT_TRUE(waitFor([&] { return progress() != held; }, "the replay goes on"));
  ASSERT_NO_FATAL_FAILURE(stopThroughItsKey(replay));
  gui([other, replay] {
    (void)other->window().exchangeModified(false);
    (void)replay->window().exchangeModified(false);
  });
}

// The replay's own Pause in the floating event view clicked twice while it
// runs: the replay pauses and goes on, and when it then ends the panels are
// the document's again (the tool buttons, the options and the layer panel
// take input), though the clicks in the panel's window took the main
// window's focus meanwhile. Then the document takes a stroke of the user's.
TEST_F(PacedReplayWindow, TheEventViewsPauseClickedTwiceLeavesThePanelsToTheDocumentAtTheEnd) {
  const std::string recording = dir.file("strokes.ke4");
  ASSERT_TRUE(gui([&] { return recordStrokes(form(), recording, 6, 120); }));
  TDrawWindowWidget* replay = openPacedReplay(recording);
  ASSERT_NE(replay, nullptr);
  TEventView* view = gui([this] {
    TEventView* found = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* v = qobject_cast<TEventView*>(w)) found = v;
    if (found != nullptr && !found->isVisible()) testing::runCommand(form(), "ActShowEventView");
    return found;
  });
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitFor([view] { return view->isVisible() && view->pauseButton()->isEnabled(); }, "the event view's Pause"));
  clickWidget(view->pauseButton(), "the event view's Pause");
  ASSERT_TRUE(waitFor([replay] { return replay->window().isReplayPaused(); }, "the replay pauses"));
  clickWidget(view->pauseButton(), "the event view's Pause again");
  ASSERT_TRUE(waitFor([replay] { return !replay->window().isReplayPaused(); }, "the replay goes on"));
  gui([] { appProfile().eventWait = 0; });
  ASSERT_TRUE(waitFor([replay] { return !replay->window().isReplaying(); }, "the replay ends"));
  answerReplayReport();
  EXPECT_TRUE(waitFor(
      [this] {
        TToolForm* tools = form().toolWindow();
        return !tools->model().replayDisplay() && tools->toolButton(0)->isEnabled() &&
               tools->layerPanel()->blendMode()->isEnabled();
      },
      "the panels are the document's again"));
  strokeOn(replay, "a stroke of the user's on the replayed document");
  gui([replay] { replay->window().exchangeModified(false); });
}

// The replayed recording opened again with File > Open (its keys and the
// file dialog) while its replay runs behind another document, a replayed
// operation having marked its document modified: the replay's window comes
// to the front with no question, and its replay goes on.
TEST_F(PacedReplayWindow, TheRecordingOpenedAgainBringsItsReplayingWindowToTheFront) {
  const std::string recording = dir.file("strokes.ke4");
  TDrawWindowWidget* other = nullptr;
  TDrawWindowWidget* replay = nullptr;
  ASSERT_NO_FATAL_FAILURE(strokesReplayBesideAnother(recording, other, replay));
  gui([replay] { (void)replay->window().exchangeModified(true); });
  placeOneAboveTheOther(other, replay);
  clickWidget(other->viewport(), "the other document's view");
  expectInFront(other, "the other document in front");
  const QPointer<TDrawWindowWidget> kept(replay);
  const int windows = gui([this] { return int(form().drawWindows().size()); });
  x.key("ctrl+o");
  answerFileDialog(recording);
  expectInFront(replay, "the replay's window in front");
  ASSERT_FALSE(gui([&kept] { return kept.isNull(); })) << "the replaying window was closed";
  EXPECT_EQ(gui([this] { return int(form().drawWindows().size()); }), windows);
  EXPECT_EQ(gui([] { return QApplication::activeModalWidget(); }), nullptr) << "a question came up";
  const uint32_t events = gui([replay] { return replay->window().replayedEvents(); });
  EXPECT_TRUE(waitFor([replay, events] { return replay->window().replayedEvents() > events; }, "the replay goes on"));
  ASSERT_NO_FATAL_FAILURE(stopThroughItsKey(replay));
  gui([other, replay] {
    (void)other->window().exchangeModified(false);
    (void)replay->window().exchangeModified(false);
  });
}

INSTANTIATE_TEST_SUITE_P(Keys, ReplayStepKey,
                         ::testing::Values(SStepKeyCase{"Return", "ctrl+return"}, SStepKeyCase{"KeypadEnter", "ctrl+kp_enter"}),
                         [](const ::testing::TestParamInfo<SStepKeyCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Focus, ReplayStopKey,
    ::testing::Values(SStopKeyCase{"FromTheToolWindowInAStrokeAtSpeed5", EWork::Strokes, 32, EFocus::ToolWindow, false},
                      SStopKeyCase{"FromTheToolWindowAtTheStartAtFullSpeed", EWork::Strokes, 0, EFocus::ToolWindow, true},
                      SStopKeyCase{"FromTheToolWindowInAFilter", EWork::Filter, 0, EFocus::ToolWindow, false},
                      SStopKeyCase{"FromTheMainWindowAtTheStartAtFirstSpeed", EWork::Strokes, 1, EFocus::MainWindow, true},
                      SStopKeyCase{"FromTheMainWindowInAFill", EWork::Fills, 32, EFocus::MainWindow, false},
                      SStopKeyCase{"FromTheReplayAtTheStartAtSpeed3", EWork::Strokes, 8, EFocus::Replay, true},
                      SStopKeyCase{"FromTheReplayInTextsAtSpeed5", EWork::Texts, 32, EFocus::Replay, false},
                      SStopKeyCase{"FromTheToolWindowInTextsAtFullSpeed", EWork::Texts, 0, EFocus::ToolWindow, false},
                      SStopKeyCase{"KeypadFromTheReplayInTextsAtSpeed5", EWork::Texts, 32, EFocus::Replay, false, "shift+ctrl+kp_enter"},
                      SStopKeyCase{"KeypadFromTheMainWindowAtTheStartAtFirstSpeed", EWork::Strokes, 1, EFocus::MainWindow, true,
                                   "shift+ctrl+kp_enter"},
                      SStopKeyCase{"KeypadFromTheToolWindowInAStrokeAtSpeed5", EWork::Strokes, 32, EFocus::ToolWindow, false,
                                   "shift+ctrl+kp_enter"}),
    [](const ::testing::TestParamInfo<SStopKeyCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReplayInput,
    ::testing::Values(SInputCase{"CloseButtonInAPacedStroke", EInput::CloseButton, EWork::Strokes, 32},
                      SInputCase{"CtrlF4InAPacedStroke", EInput::CtrlF4, EWork::Strokes, 32},
                      SInputCase{"StopKeyInAPacedStroke", EInput::StopKey, EWork::Strokes, 32},
                      SInputCase{"StopMenuInAPacedStroke", EInput::StopMenu, EWork::Strokes, 32},
                      SInputCase{"CloseButtonInAStroke", EInput::CloseButton, EWork::Strokes, 0},
                      SInputCase{"CtrlF4InAStrokeAtFirstSpeed", EInput::CtrlF4, EWork::Strokes, 1},
                      SInputCase{"StopKeyInAStroke", EInput::StopKey, EWork::Strokes, 0},
                      SInputCase{"StopMenuInAStrokeAtFirstSpeed", EInput::StopMenu, EWork::Strokes, 1},
                      SInputCase{"CloseButtonInAFilter", EInput::CloseButton, EWork::Filter, 0},
                      SInputCase{"MaximisedCloseButtonInAPacedStroke", EInput::MaximisedCloseButton, EWork::Strokes, 5},
                      SInputCase{"MaximisedCloseButtonInAFilter", EInput::MaximisedCloseButton, EWork::Filter, 0},
                      SInputCase{"CtrlF4InAFilter", EInput::CtrlF4, EWork::Filter, 0},
                      SInputCase{"StopKeyInAFilter", EInput::StopKey, EWork::Filter, 0},
                      SInputCase{"StopMenuInAFilter", EInput::StopMenu, EWork::Filter, 0},
                      SInputCase{"CloseButtonInAFill", EInput::CloseButton, EWork::Fills, 0},
                      SInputCase{"StopKeyInAFill", EInput::StopKey, EWork::Fills, 32},
                      SInputCase{"StopKeyOnTheKeypadInAPacedStroke", EInput::StopKeypad, EWork::Strokes, 32},
                      SInputCase{"StopKeyOnTheKeypadInAFilter", EInput::StopKeypad, EWork::Filter, 0}),
    [](const ::testing::TestParamInfo<SInputCase>& info) { return std::string(info.param.name); });

}  // namespace replay_input_test
}  // namespace pg::realwin
