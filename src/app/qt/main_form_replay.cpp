// The main window's side of replay: the Event menu's pause, step, stop,
// interval, save and stop-recording commands, the 50 ms tick that steps
// the replay of the document in front (one behind it waits), opening a recording for replay in a new window,
// the event view that shows the replay of the active window, and the report
// at the end of a replay.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <utility>

#include "app/app_profile.h"
#include "app/event_wait.h"
#include "app/qt/event_report_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/when_input_free.h"
#include "app/qt/web_page_commands.h"
#include "app/qt/widget_dock_view.h"
#include "brush/stroke_settings.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/qt/text_tool_window.h"
#include "canvas/replay_display.h"
#include "document/paper.h"
#include "io/qt/file_dialog.h"
#include "replay/replay_types.h"
#include "toolwin/qt/event_view.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/tool_options.h"
#include "ui/qt/dock_float_manager.h"
#include "io/file_kinds.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"

namespace pg {

namespace {

uint32_t replayClockMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The event log's rows while the preferences hold no length.
constexpr int32_t kDefaultEventLogRows = 5;
// The dialog kind of saving a recording (".ke4").
constexpr int32_t kEventSaveDialogKind = 10;

}  // namespace

// What replaying windows report, handed to the tool window and the event
// view when it concerns the active window.
class TReplayDisplayBridge final : public QObject, public IReplayDisplay, public IReplayToolWindow {
 public:
  TReplayDisplayBridge(TMainForm& form, TEventView* view, TWidgetDockView* panel)
      : QObject(&form), form_(form), view_(view), panel_(panel) {
    // While a replay runs, idle time steps it as well as the tick.
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, &TReplayDisplayBridge::idleSteps);
  }
  // The bridge goes with the main window's children, after the window's
  // own members (the shared canvas state that points here among them): it
  // touches the window no more. The panel outlives the floating forms that
  // showed it.
  ~TReplayDisplayBridge() override { delete panel_.data(); }
  TEventView* view() const { return view_; }
  TWidgetDockView* panel() const { return panel_; }

  // The active window changed: the view shows its replay, or none, and a
  // replay of the document now in front goes on.
  void follow() {
    TDrawWindow* w = active();
    if (TDrawWindowWidget* front = form_.frontDrawWindow(); front != nullptr && front->window().isReplaying())
      idle_.start();
    if (!view_) return;
    // With every document closed the log shows none of their events.
    if (form_.drawWindows().isEmpty()) {
      view_->MenuClearLogClick();
      logged_ = nullptr;
    }
    // The log tells the events of the document in front: another document
    // starts it afresh, so that it never lists one document's events beside
    // another.
    if (TDrawWindowWidget* shown = form_.activeDrawWindow(); shown != nullptr && shown != logged_) {
      view_->MenuClearLogClick();
      logged_ = shown;
    }
    view_->setReplaying(w != nullptr && w->isReplaying(), w != nullptr && w->isNewEventFormat());
    tick();
  }
  // After every tick: the pause shown follows the window's, and the log
  // takes the events the window recorded since.
  void tick() {
    TDrawWindow* w = active();
    if (!view_ || !w) return;
    view_->setPaused(w->isReplayPaused());
    if (w->isReplaying()) return;
    names_.clear();
    w->takeRecordedEventNames(names_);
    for (uint8_t n : names_) view_->addEvent(n);
  }

  void replayDisplay(TDrawWindow& window, bool on) override {
    if (on) idle_.start();
    if (!isActive(window)) return;
    if (TToolForm* tools = form_.toolWindow()) {
      tools->model().updateEventPanel(on);
      if (!on) {
        // The user's own brush shows again and paints the next stroke.
        tools->toolOptions().clearReplayBrush();
        tools->model().pushStrokeParams();
      }
    }
    if (view_) view_->setReplaying(on, window.isNewEventFormat());
  }
  void eventReplayed(TDrawWindow& window, uint8_t nameIndex) override {
    if (view_ && isActive(window)) view_->addEvent(nameIndex);
  }
  void replayProgress(TDrawWindow& window, uint32_t done, uint32_t total) override {
    if (view_ && isActive(window)) view_->setProgress(done, total);
  }
  void replayStrokeChanged(TDrawWindow& window, const TStroke& stroke) override {
    if (!isActive(window)) return;
    // A stroke of the dab walker: the options show its settings.
    if (TToolForm* tools = form_.toolWindow())
      (void)tools->toolOptions().loadReplayStroke(stroke, window.strokeEngineMode());
    if (!view_) return;
    SReplayedBrush b = view_->model().brush();
    b.strokeKind = uint8_t(stroke.kind);
    b.tone = stroke.useTone != 0;
    b.gradation = stroke.useGradation != 0;
    view_->setBrush(b);
  }
  void replayColors(TDrawWindow& window, uint32_t foreground, uint32_t background) override {
    if (!view_ || !isActive(window)) return;
    SReplayedBrush b = view_->model().brush();
    b.foreground = foreground;
    b.background = background;
    view_->setBrush(b);
  }
  // IReplayToolWindow: the replayed pen-method brush, shown by the options
  // while the active window replays.
  void loadPaintParamFields(const SReplayPenState& state) override {
    TDrawWindow* w = active();
    TToolForm* tools = form_.toolWindow();
    if (w == nullptr || !w->isReplaying() || tools == nullptr) return;
    (void)tools->toolOptions().loadReplayParts(state);  // a brush it cannot build leaves the shown one
  }
  void replayPenState(TDrawWindow& window, const SReplayPenState& state) override {
    if (!view_ || !isActive(window)) return;
    SReplayedBrush b = view_->model().brush();
    b.tone = state.useTone;
    b.gradation = state.useGradation;
    view_->setBrush(b);
  }

 private:
  // The document the panels show: the one in front, also while a floating
  // panel or another program has the focus (the replay in front goes on
  // then, and may end).
  TDrawWindow* active() const {
    TDrawWindowWidget* w = form_.frontDrawWindow();
    return w ? &w->window() : nullptr;
  }
  bool isActive(const TDrawWindow& window) const { return active() == &window; }
  // Idle time steps the replay of the document in front once (one behind
  // the others waits until it comes to the front again); the pace of the
  // preferences still holds, so a paced replay takes only its due steps.
  // One step and back to the loop: a click or a key that came meanwhile is
  // handled before the next step, so that a close or a stop finds the
  // replay where the user saw it.
  void idleSteps() {
    TDrawWindowWidget* w = form_.frontDrawWindow();
    if (w == nullptr || !w->window().isReplaying()) {
      idle_.stop();  // the front document's replay starts it again
      return;
    }
    w->window().setReplayWaitMs(appProfile().eventWait);
    (void)w->window().replayStep(replayClockMs());  // the window ends its replay itself
  }

  TMainForm& form_;
  QTimer idle_;
  std::vector<uint8_t> names_;
  QPointer<TEventView> view_;
  QPointer<TWidgetDockView> panel_;
  // The window whose events the log shows.
  QPointer<TDrawWindowWidget> logged_;
};

TDrawWindow* TMainForm::replayingWindow() const {
  TDrawWindowWidget* w = activeDrawWindow();
  return w && w->window().isReplaying() ? &w->window() : nullptr;
}

void TMainForm::bindReplayCommands() {
  connect(this, &TMainForm::ticked, this, &TMainForm::replayTick);
  TMainActions& a = actions();
  // The event view: a panel of the tool window that shows the replay of the
  // active window.
  auto* view = new TEventView();
  auto* panel = new TWidgetDockView(QStringLiteral("EventView"), plainCaption(actionCaption(EAction::ActShowEventView)), view);
  panel->resize(230, 260);
  panel->setPopupMenu(view->contextMenu());
  if (!dock_->registerPanel(panel, 2)) {
    delete panel;
    panel = nullptr;
    view = nullptr;
  }
  replayBridge_ = new TReplayDisplayBridge(*this, view, panel);
  connect(this, &TMainForm::lastDocumentClosed, replayBridge_, [this] { replayBridge_->follow(); });
  canvas().replayDisplay = replayBridge_;
  canvas().replayToolWindow = replayBridge_;
  connect(documentArea(), &QMdiArea::subWindowActivated, replayBridge_, [this] { replayBridge_->follow(); });
  if (panel) {
    bindPanelCommand(EAction::ActShowEventView, panel);
    QList<QAction*> menu{a.action(EAction::ActEventPause), a.action(EAction::ActEventStep), a.action(EAction::ActEventStop), nullptr};
    for (const SEventWaitCommand& c : kEventWaitCommands) menu.push_back(a.action(c.action));
    view->setCommands(a.action(EAction::ActEventPause), a.action(EAction::ActEventStep), a.action(EAction::ActEventStop), menu);
    connect(view->contextMenu(), &QMenu::aboutToShow, &a, &TMainActions::updateAll);
    // The log's length from the preferences; never stored, five rows.
    const int32_t capacity = appProfile().EventCapacity;
    view->setLogCapacity(capacity < 0 ? kDefaultEventLogRows : capacity);
    view->OnLogCapacity = [](int32_t rows) { appProfile().EventCapacity = rows; };
  }
  // The recording of the active window: saved as an event file, or ended.
  auto activeWindow = [this]() -> TDrawWindow* {
    TDrawWindowWidget* w = activeDrawWindow();
    return w ? &w->window() : nullptr;
  };
  a.bind(
      EAction::ActEventSaveAs,
      [activeWindow] {
        if (TDrawWindow* w = activeWindow()) (void)w->saveEvents();  // failures are reported by the window
      },
      [activeWindow] {
        TDrawWindow* w = activeWindow();
        return SActionState{w != nullptr && w->canSaveEvents(), false};
      });
  a.bind(
      EAction::ActEventRecStop,
      [activeWindow] {
        // False only when the person chose to keep recording.
        if (TDrawWindow* w = activeWindow()) (void)w->stopEventRecording(true);
      },
      [activeWindow] {
        TDrawWindow* w = activeWindow();
        return SActionState{w != nullptr && w->isRecording() && w->isIdle(), false};
      });
  auto whileReplaying = [this] { return SActionState{replayingWindow() != nullptr, false}; };
  a.bind(
      EAction::ActEventPause,
      [this] {
        TDrawWindow* w = replayingWindow();
        if (w && w->isNewEventFormat()) w->setReplayPause(!w->isReplayPaused());
      },
      [this] {
        // Pause and step apply to a replay of the current event format.
        TDrawWindow* w = replayingWindow();
        const bool current = w != nullptr && w->isNewEventFormat();
        return SActionState{current, current && w->isReplayPaused()};
      },
      true);
  a.bind(
      EAction::ActEventStep,
      [this] {
        TDrawWindow* w = replayingWindow();
        if (!w || !w->isNewEventFormat()) return;
        // A running replay pauses first, so that the step is one step.
        if (!w->isReplayPaused()) w->setReplayPause(true);
        (void)w->replaySingleStep(replayClockMs());
      },
      [this] {
        TDrawWindow* w = replayingWindow();
        return SActionState{w != nullptr && w->isNewEventFormat(), false};
      });
  a.bind(
      EAction::ActEventStop,
      [this] {
        if (TDrawWindow* w = replayingWindow()) w->requestReplayStop();
      },
      whileReplaying);
  for (const SEventWaitCommand& c : kEventWaitCommands)
    a.bind(
        c.action, [this, wait = c.wait] { setEventWait(wait); },
        [&c] { return SActionState{true, eventWaitChecked(c, appProfile().eventWait)}; }, true);
  // The upload page and the home page: enabled as the open command is.
  bindWebPageCommands(a, [this] {
    TDrawWindowWidget* w = activeDrawWindow();
    return w == nullptr || w->window().isIdle();
  });
}

void TMainForm::stopReplaysForQuit() {
  // Their ends report nothing while the flag is up.
  quitting_ = true;
  const uint32_t now = replayClockMs();
  for (TDrawWindowWidget* w : drawWindows()) w->window().stopReplayNow(now);
  quitting_ = false;
  if (replayBridge_) replayBridge_->tick();
}

void TMainForm::requestStop(std::function<void()> closed) {
  // The text window's loop takes the input of every other window, the save
  // questions' too: it closes first, as Cancel closes it (its text is kept
  // for the next time), and the request goes on once its loop has returned.
  if (runningTextWindow() != nullptr) {
    cancelTextWindow();
    afterTextWindowLoop(this, [this, closed = std::move(closed)]() mutable { requestStop(std::move(closed)); });
    return;
  }
  stopClosed_ = std::move(closed);
  stopWaiting_ = false;
  // A replay inside its step holds the window open: the step ends it at its
  // next stop question, and its end brings the request back here.
  for (TDrawWindowWidget* w : drawWindows()) stopWaiting_ = stopWaiting_ || w->window().insideReplayStep();
  if (stopWaiting_) {
    stopReplaysForQuit();
    return;
  }
  // A scan's read lets events through: closing under it would lose the page
  // it reads, which becomes a document of its own once read.
  stopWaiting_ = scanning_;
  if (stopWaiting_) return;
  // A dialog or message box runs its own loop, and what opened it waits
  // for its answer with the document in hand (a filter's preview stands in
  // its layer, a save question is inside its window's close): closing
  // under it would save the preview as the picture and free the window
  // that waits. It closes first, as Cancel closes it, and the request goes
  // on once its loop has returned (asking again what it must ask).
  if (QWidget* modal = QApplication::activeModalWidget()) {
    stopAfterModalLoop(*modal);
    return;
  }
  // As File > Exit: the replays wait under the questions, a Cancel lets
  // each go on as it was, and they end once every question is answered.
  if (!close()) return;  // a question was cancelled: the program goes on
  if (std::function<void()> done = std::exchange(stopClosed_, nullptr)) done();
}

namespace {
// The turns of the event loop a stop request waits for a closed modal's
// loop to return.
constexpr int kModalLoopTurns = 64;
}  // namespace

void TMainForm::stopAfterModalLoop(QWidget& modal) {
  // The request came through the modal's own loop, the innermost one.
  const int level = QThread::currentThread()->loopLevel();
  if (auto* dialog = qobject_cast<QDialog*>(&modal))
    dialog->reject();
  else
    (void)modal.close();  // a refusal is seen below
  // A dialog that refuses to close keeps the program: the request is
  // dropped as a cancelled question drops it.
  if (QApplication::activeModalWidget() == &modal && modal.isVisible()) {
    stopClosed_ = nullptr;
    return;
  }
  waitForLoopBelow(level, kModalLoopTurns);
}

void TMainForm::waitForLoopBelow(int level, int turns) {
  QTimer::singleShot(0, this, [this, level, turns] {
    // A rejected dialog's loop returns within a turn or two; one shown
    // modal without a loop of its own leaves none to wait for.
    if (QThread::currentThread()->loopLevel() >= level && turns > 0) return waitForLoopBelow(level, turns - 1);
    requestStop(std::exchange(stopClosed_, nullptr));
  });
}

void TMainForm::replayTick() {
  // Only the document in front replays: one behind the others waits where
  // it stands until the user brings it to the front.
  if (TDrawWindowWidget* w = frontDrawWindow(); w != nullptr && w->window().isReplaying()) {
    w->window().setReplayWaitMs(appProfile().eventWait);
    (void)w->window().replayStep(replayClockMs());  // the window ends its replay itself on the end or an error
  }
  if (replayBridge_) replayBridge_->tick();
}

void TMainForm::bindReplayHost(TDrawWindowWidget& window) {
  window.eventFileDialog = [this](TDrawWindowWidget& w, const std::string& proposed) -> std::string {
    CAppProfile& prefs = appProfile();
    // The document's folder when the preferences ask for it, else the
    // remembered folder of the two that the preferences choose.
    const bool second = (prefs.FileIODir & 2) != 0;
    SFileDialogRequest request;
    request.kind = kEventSaveDialogKind;
    request.initialName = proposed;
    request.folder = second ? prefs.eventPath : prefs.savePath;
    if ((prefs.FileIODir & 1) != 0 && w.window().hasFileName()) {
      const QFileInfo info(QString::fromStdString(w.window().fileName()));
      if (info.dir().exists()) request.folder = info.absolutePath().toStdString();
    }
    request.showPreview = prefs.useFilePreview;
    if (!executeFileDialog(&w, request)) return {};
    (second ? prefs.eventPath : prefs.savePath) = request.folder;
    prefs.useFilePreview = request.showPreview;
    // Over a file another window shows, or the recording this window's
    // stopped replay holds only part of, only when the user says so; No
    // saves nothing.
    if (!confirmSaveOverOpenFile(w, request.fileName)) return {};
    return request.fileName;
  };
  window.onReplayEnded = [this](TDrawWindowWidget&, const SReplaySummary& summary) {
    // Never in a batch run, nor when the program is asked to stop; and not
    // inside the replay step that ended.
    if (stopWaiting_) {
      // The stop request goes on once the step has returned.
      QTimer::singleShot(0, this, [this] {
        if (stopWaiting_) requestStop(std::exchange(stopClosed_, nullptr));
      });
      return;
    }
    if (batchMode_ || quitting_) return;
    // The commands a replay held off (the saves) are open again: a key
    // reaches only an enabled command.
    actions_->updateAll();
    // A replay ended by its window's close is not reported: the window asks
    // its own question and goes.
    if (summary.byClose) return;
    // Never over a question or another modal window, nor while the text
    // window's loop holds the input: the report waits for them.
    QTimer::singleShot(0, this, [this, summary] { whenInputFree(this, [this, summary] { showReplayReport(summary); }); });
  };
}

void TMainForm::showReplayReport(const SReplaySummary& summary) {
  TEventReportParam param;
  param.outcome = reportOutcomeOfEndKind(uint8_t(summary.kind));
  param.name = summary.documentName;
  param.elapsed = summary.elapsedMs;
  param.steps = summary.events;
  for (int i = 0; i < kReportImages; ++i) param.images[size_t(i)] = summary.thumbnails[size_t(i)].get();
  (void)showEventReport(param, this);  // the report only informs: how it closed changes nothing
}

std::string TMainForm::legacyOpenFailure() const {
  const std::string message = resString(66545);
  return legacyRefusal_.empty() ? message : message + "\r" + formatRes(kResSaveCause, {legacyRefusal_});
}

TDrawWindowWidget* TMainForm::openEventsForReplay(const QString& path) {
  legacyRefusal_.clear();
  TDrawWindowWidget* w = newDrawWindow(QFileInfo(path).fileName(), 1, 1, 72);
  if (!w) return nullptr;
  const std::string p = path.toStdString();
  const FileKind kind = fileKindFromExt(p);
  const bool legacy = kind == FileKind::LegacyRecording || kind == FileKind::LegacyDocument;
  const uint32_t now = replayClockMs();
  const bool opened = kind == FileKind::LegacyRecording  ? w->window().openLegacyEvents(p, now)
                      : kind == FileKind::LegacyDocument ? w->window().openLegacyDocumentEvents(p, now)
                                                         : w->window().openEventFile(p, now);
  if (opened) {
    // A native file keeps its name off the replaying window: no save goes
    // over the file that is being replayed. The document is named as a
    // replay of the file, so that neither window passes for the other.
    if (!legacy && kind != FileKind::Native) w->window().setFileName(p);
    // The window was made before the document's size was read: it opens
    // around the picture now, whichever command opened the recording.
    fitDrawWindow(*w, w->window().paper().width(), w->window().paper().height());
    w->window().paper().setName(formatRes(kResReplayName, {QFileInfo(path).fileName().toStdString()}));
    // The windows numbered while the replay still had the file's name get
    // their own names back.
    for (TDrawWindowWidget* other : drawWindows()) other->window().updateTitle();
    return w;
  }
  // The reason was shown, or is kept for the caller's message; the window
  // that was made for it goes.
  legacyRefusal_ = w->window().legacyRefusal();
  discardNewWindow(*w);
  return nullptr;
}

}  // namespace pg
