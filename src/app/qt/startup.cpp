#include "app/qt/startup.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>

#include "app/app_profile.h"
#include "app/batch_render.h"
#include "app/command_line.h"
#include "app/command_usage.h"
#include "app/picture_read_ahead.h"
#include "app/qt/batch_run.h"
#include "app/qt/guarded_application.h"
#include "app/qt/main_form.h"
#include "ui/qt/dock_float_manager.h"
#include "app/qt/quit_signals.h"
#include "app/qt/single_instance.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/qt/text_tool_window.h"
#include "platform/broken_pipe.h"
#include "platform/debug_output.h"
#include "platform/kept_signals.h"
#include "platform/message_service.h"
#include "platform/qt/message_box_qt.h"
#include "platform/settings_store.h"
#include "platform/string_table.h"
#include "toolwin/layer_lists.h"
#include "ui/glyph_sheet_ahead.h"
#include "ui/qt/num_fields.h"
#include "ui/qt/qt_appearance.h"

namespace pg {

namespace {

// Resource id of the colour-depth question.
constexpr uint32_t kResPaletteModeQuestion = 65226;
// How long a second start waits for the running instance: to connect, and
// for each file to be taken (the running instance may be showing a box).
constexpr int kConnectTimeoutMs = 3000;
// How often the program's handling of the stop requests is put back (as the
// main window's tick).
constexpr int kKeptStopsTickMs = 50;
constexpr int kHandOverTimeoutMs = 60000;

bool tracing() {
  const char* v = std::getenv("PIGMORA_TRACE");
  return v && *v;
}

void trace(const std::string& line) {
  if (!tracing()) return;
  std::fprintf(stderr, "pigmora: %s\n", line.c_str());
  std::fflush(stderr);
}

enum class PreStart : uint8_t { Continue, EndNow, HandOverFailed };

// The checks before anything else; ends the process (nothing saved) when
// the user declines the colour depth or the files went to a running instance.
PreStart preStart(const CommandLine& cl, CSingleInstance& instance) {
  const StartupState& state = cl.state;
  // The display's colour depth, where the platform knows it; an unattended
  // run never asks.
  if (!state.batchMode) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->depth() > 0 && screen->depth() < 15 &&
        askConfirm(formatRes(kResPaletteModeQuestion, {kProductName}), MessageButtons::YesNo) != kMrYes)
      return PreStart::EndNow;
  }
  for (const std::string& arg : cl.unknownSwitches) showWarning(unknownSwitchText(arg));
  for (const std::string& arg : cl.droppedFiles) debugOutput("command line: a path too long was left out: " + arg);

  // Batch processes neither take the lock nor look for an instance, so
  // that several may run beside a normal one.
  if (state.batchMode) return PreStart::Continue;
  switch (instance.acquire()) {
    case InstanceLock::Acquired: return PreStart::Continue;
    case InstanceLock::Failed:
      debugOutput("instance: the lock file " + instanceLockPath().toStdString() + " cannot be made");
      return PreStart::Continue;
    case InstanceLock::Held: break;
  }
  switch (handOverToRunningInstance(instanceServerName(), cl.files, kConnectTimeoutMs, kHandOverTimeoutMs)) {
    case HandOver::NoInstance: return PreStart::Continue;  // a further instance
    case HandOver::Done: return PreStart::EndNow;
    case HandOver::Failed: return PreStart::HandOverFailed;
  }
  return PreStart::Continue;
}

// The language module beside the program replaces the built-in texts.
bool loadLanguageModule(const std::string& programPath, CAppProfile& profile) {
  const std::string path = resourceModulePath(programPath);
  profile.interfaceLanguage = 2;
  if (installResourceModule(path) == ResourceModuleResult::Ok) return true;
  showWarning(formatText("Failed to load \"%s\"!", {path}));
  return false;
}

void bringToFront(TMainForm* window) {
  if (!window) return;
  if (window->isMinimized()) window->showNormal();
  window->dockManager().bringToFront();
  // The text window stays over what came forward and keeps the keys: its
  // loop takes the input of every other window, and buried under them (no
  // window manager keeps it on top) the program would look frozen.
  // A modal box up over it stays over it.
  if (TTextToolWindow* text = runningTextWindow()) {
    text->raise();
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->raise();
      modal->activateWindow();
    } else {
      text->activateWindow();
    }
  }
}

// While tracing: "shown <path>" once a document window's picture has been
// painted the first time, so that a script can time an open from outside,
// from the start of the process to the picture on the screen.
class CShownTrace final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* widget = dynamic_cast<TDrawWindowWidget*>(watched->parent());
    if (widget == nullptr || watched != widget->viewport() || widget->window().fileName().empty()) return false;
    if (!told_.insert(widget).second) return false;
    // Said once the paint has ended.
    QTimer::singleShot(0, this, [path = widget->window().fileName()] { trace("shown " + path); });
    return false;
  }

 private:
  std::set<const QObject*> told_;
};

[[nodiscard]] bool handOver(TMainForm* form, const QString& path) {
  if (!form) return false;
  trace("hand-over " + path.toStdString());
  form->handOverFile(path);
  return true;
}

// The usage on standard error and the status of a file that did not replay.
int batchWithoutFile() {
  std::fputs("pigmora: a batch mode needs a file to replay\n\n", stderr);
  std::fputs(commandLineUsage(), stderr);
  std::fflush(stderr);
  return int(BatchCode::OpenFailed);
}

}  // namespace

void serveHandOvers(CInstanceServer& server, TMainForm* form) {
  QPointer<TMainForm> window(form);
  server.onFile = [window](const QString& path) {
    if (!handOver(window, path)) return false;
    bringToFront(window);
    return true;
  };
  server.onRaise = [window] { bringToFront(window); };
}

int runPigmora(int argc, char** argv) {
  // Before anything is written: a reader that has gone costs the writes
  // made to it, never the program.
  if (!answerBrokenPipesWithErrors()) debugOutput("a write to a pipe nobody reads may end the program");
  // Before the application object: the usage needs no window system.
  if (asksForUsage(argc, argv)) {
    std::fputs(commandLineUsage(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // The glyph sheet is drawn beside the toolkit's start; a run that makes no
  // window stops it at its next glyph.
  std::optional<CGlyphSheetAhead> glyphSheet(std::in_place);
  TGuardedApplication app(argc, argv);  // takes Qt's own switches out of argv

  QtMessageService messages;
  ScopedMessageService scopedMessages(messages);

  const std::string workingFolder = QDir::currentPath().toStdString();
  const CommandLine commandLine = parseCommandLine(argc, argv, workingFolder);
  setStartupState(commandLine.state);
  setMessageBatchMode(commandLine.state.batchMode);
  if (commandLine.state.batchMode) glyphSheet.reset();  // a batch run shows no glyph

  CSingleInstance instance;
  switch (preStart(commandLine, instance)) {
    case PreStart::Continue: break;
    case PreStart::EndNow: return 0;
    case PreStart::HandOverFailed: return kExitHandOverFailed;
  }

  CPictureReadAhead readAhead;

  // appInit: the preferences, then the language module.
  const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
  CFileSettingsStore store(CFileSettingsStore::defaultFileName());
  setAppSettingsStore(&store);
  CAppProfile& profile = appProfile();
  profile.readSystemInfo(programPath);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    profile.screenWidth = screen->size().width();
    profile.screenHeight = screen->size().height();
  }
  (void)profile.load(store);  // always true: a section that cannot be read keeps its defaults
  // The first file, when it is a picture, is read while the program starts:
  // nothing before its window needs it, and its read is most of what the
  // user waits for. It starts once the preferences say the layer panel's
  // style, so that the thumbnail it gathers is the one the panel shows
  // (another would be made again from the tiles as the window opens).
  if (!commandLine.state.batchMode && !commandLine.files.empty())
    (void)readAhead.start(commandLine.files.front(),
                          CLayerList::panelThumbHeight(profile.LayerListType));  // else read when opened
  if (!loadLanguageModule(programPath, profile)) {
    // Nothing is saved: the preferences were never in use.
    setAppSettingsStore(nullptr);
    return kExitLanguageModule;
  }
  QGuiApplication::setApplicationDisplayName(QString());
  // A batch with a file to replay needs no main window; its result is the
  // exit status. It changes no preference and writes none, so that batch
  // runs beside each other and beside a normal instance never race on them.
  if (commandLine.state.batchMode) {
    // A batch without a file (its argument missing or empty) has nothing to
    // replay and nobody to wait for: a script must not hang on a window.
    const int status = commandLine.files.empty() ? batchWithoutFile() : runBatch(commandLine);
    setAppSettingsStore(nullptr);
    return status;
  }

  // The appearance and the glyphs, made from the palette, before any window.
  createQtUiManagers(glyphSheet ? &*glyphSheet : nullptr);
  auto form = std::make_unique<TMainForm>();
  form->setBatchMode(commandLine.state.batchMode);
  form->setPictureReadAhead(&readAhead);
  messages.setMainWindow(form.get());
  QPointer<TMainForm> window(form.get());

  CShownTrace shownTrace;
  if (tracing()) app.installEventFilter(&shownTrace);

  CInstanceServer server;
  server.setModes(commandLine.state.batchMode, commandLine.state.viewerMode);
  serveHandOvers(server, window);

  CQuitSignals quitSignals([window] {
    // As File > Exit: the normal close path asks what it must ask, the
    // replays waiting under its questions, and saves nothing itself; the
    // loop ends once the window is closed.
    if (window) window->requestStop([] { QCoreApplication::quit(); });
  });
  // From here to the end, no library changes how the stop requests are
  // answered: one loaded later (the print system's, an input method's, a
  // scanner driver's) or a thread of one may set them back to their default
  // at any time. Made after the handlers above and gone before they are
  // put back.
  const CKeptSignals keptStops;
  // One that goes around the C library (a raw system call, from a thread of
  // its own) is not seen as it changes them: its change is put back on the
  // next tick, so that it stands for a tick at most, not for the rest of the
  // program's life.
  QTimer keptStopsTick;
  keptStopsTick.setTimerType(Qt::CoarseTimer);
  QObject::connect(&keptStopsTick, &QTimer::timeout, [&keptStops] { keptStops.putBack(); });
  keptStopsTick.start(kKeptStopsTickMs);

  form->show();
  if (instance.holdsLock() && !server.listen(instanceServerName(), true))
    debugOutput("single instance: not listening; a second start opens its own window");
  // The files of the command line open once the loop runs, as on the
  // window's first activation.
  QTimer::singleShot(0, form.get(), [window, files = commandLine.files] {
    // A window closed before the loop ran has nobody left to open them.
    for (const std::string& file : files) (void)handOver(window, QString::fromStdString(file));
  });
  trace("ready");

  const int status = app.exec();

  server.close();
  if (!profile.save(store)) debugOutput("preferences: not every value could be saved");
  messages.setMainWindow(nullptr);
  form.reset();
  freeSharedCaptureEdits();
  resetUiManagers();
  setAppSettingsStore(nullptr);
  instance.release();
  return status;
}

}  // namespace pg
