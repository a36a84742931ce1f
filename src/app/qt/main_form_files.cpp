// The main window's file and clipboard commands: every road by which a
// document comes in (the open command, the recent-files list, dropped files,
// the command line and a second instance, revert, new from the clipboard)
// and the save, export and copy-and-paste commands.
#include <QApplication>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/app_profile.h"
#include "app/clipboard_commands.h"
#include "app/command_gates.h"
#include "app/dialog_texts.h"
#include "app/document_dialogs.h"
#include "app/document_files.h"
#include "app/file_open.h"
#include "app/known_file.h"
#include "app/mru_file_list.h"
#include "app/picture_read_ahead.h"
#include "app/qt/clipboard_picture_state.h"
#include "app/qt/command_gate_inputs.h"
#include "app/qt/jpeg_option_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "ui/qt/dock_float_manager.h"
#include "app/qt/mru_menu.h"
#include "app/save_leftovers.h"
#include "app/save_name_proposal.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/chunk_head.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "io/clipboard_image.h"
#include "io/file_kinds.h"
#include "io/image_codecs.h"
#include "io/qt/clipboard_decode_window.h"
#include "io/qt/progress_dialog.h"
#include "platform/clipboard.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/message_service.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/res_ids.h"
#include "platform/settings_store.h"
#include "platform/string_table.h"
#include "record/legacy_event_packet.h"
#include "toolwin/qt/tool_form.h"

namespace pg {
namespace {

std::string std8(const QString& s) { return s.toStdString(); }

// The wait cursor for the duration of a file operation.
class CBusyCursor {
 public:
  CBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CBusyCursor() { QApplication::restoreOverrideCursor(); }
  CBusyCursor(const CBusyCursor&) = delete;
  CBusyCursor& operator=(const CBusyCursor&) = delete;
};

void reportClip(const SClipOutcome& outcome) {
  if (!outcome.warning.empty()) showWarning(outcome.warning);
}

// The status panel that says what a save did when no box may.
constexpr int kSaveStatusPanel = 3;

// A failure is always shown in a box; a success only while the preferences
// ask to confirm saves, else it is said in the status bar.
void reportSave(TMainForm& form, const SSaveOutcome& outcome) {
  if (outcome.message.empty()) return;
  if (!outcome.ok)
    showWarning(outcome.message);
  else if (appProfile().silentFileIO)
    form.setStatusText(kSaveStatusPanel, QString::fromStdString(outcome.message));
  else
    showInfo(outcome.message);
}

bool runSaveDialog(IDocumentDialogs& dialogs, int32_t kind, const std::string& proposed, const std::string& folder,
                   std::string& chosen) {
  SFileDialogRequest request;
  request.kind = kind;
  request.initialName = proposed;
  request.folder = folder;
  request.showPreview = appProfile().useFilePreview;
  if (!dialogs.chooseFile(request)) return false;
  appProfile().savePath = request.folder;
  // The next Open starts in the last folder used, this one.
  appProfile().loadPath = request.folder;
  appProfile().useFilePreview = request.showPreview;
  chosen = request.fileName;
  return true;
}

// Qt's clipboard, the clipboard file beside the preferences, the progress
// window and the clipboard pictures' decode beside the interface are the
// program's while the main window lives.
class CFileServices final : public QObject {
 public:
  explicit CFileServices(QWidget* owner) : QObject(owner), progress_(owner), clipDecode_(owner) {
    previousClipboard_ = setClipboard(&clipboard_);
    previousProgress_ = setProgressService(&progress_);
    previousClipDecode_ = setClipboardDecodeRunner(&clipDecode_);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Made as the settings' folders are (each new one synced in its parent):
    // it may be the first to make the configuration folder they share.
    if (!folder.isEmpty() && makeFolderPath(std8(folder))) setClipboardFile(std8(folder + QStringLiteral("/pgClip.bmp")));
  }
  ~CFileServices() override {
    setClipboard(previousClipboard_);
    setProgressService(previousProgress_);
    setClipboardDecodeRunner(previousClipDecode_);
    setClipboardFile({});
  }
  CFileServices(const CFileServices&) = delete;
  CFileServices& operator=(const CFileServices&) = delete;

 private:
  CQtClipboard clipboard_;
  TQtProgressService progress_;
  TQtClipboardDecodeRunner clipDecode_;
  IClipboard* previousClipboard_ = nullptr;
  ProgressService* previousProgress_ = nullptr;
  IClipboardDecodeRunner* previousClipDecode_ = nullptr;
};

}  // namespace

std::string TMainForm::saveFolderFor(const TDrawWindowWidget& w) {
  const CAppProfile& prefs = appProfile();
  if ((prefs.FileIODir & 1) != 0 && w.window().hasFileName()) {
    const QFileInfo info(QString::fromStdString(w.window().fileName()));
    if (info.dir().exists()) return std8(info.absolutePath());
  }
  return prefs.savePath;
}

// ---- opening -------------------------------------------------------------------------------

namespace {
// File names differ by case on this system: the same file is the same
// canonical path (links resolved), compared exactly.
QString canonicalPath(const QString& p) {
  const QFileInfo info(p);
  const QString c = info.canonicalFilePath();
  return c.isEmpty() ? info.absoluteFilePath() : c;
}
}  // namespace

TDrawWindowWidget* TMainForm::findDrawWindow(const QString& path) const {
  const QString wanted = canonicalPath(path);
  for (TDrawWindowWidget* w : drawWindows())
    if (w->window().hasFileName() && canonicalPath(QString::fromStdString(w->window().fileName())) == wanted) return w;
  return nullptr;
}

TDrawWindowWidget* TMainForm::otherWindowWithFile(const QString& path, const TDrawWindowWidget& except) const {
  const QString wanted = canonicalPath(path);
  auto same = [&wanted](const std::string& p) { return !p.empty() && canonicalPath(QString::fromStdString(p)) == wanted; };
  // A replay's window shows what the file it replays held until it is saved
  // under a name of its own; from then on it shows that file.
  for (TDrawWindowWidget* w : drawWindows())
    if (w != &except && (same(w->window().fileName()) ||
                         (!w->window().hasFileName() && same(w->window().replaySource()))))
      return w;
  return nullptr;
}

bool TMainForm::confirmSaveOverOpenFile(const TDrawWindowWidget& window, const std::string& path) const {
  // A replay stopped short holds only part of the recording it replayed:
  // written over that recording, the save would lose the end of the drawing.
  const TDrawWindow& w = window.window();
  if (w.replayEndedShort() && !w.replaySource().empty() &&
      canonicalPath(QString::fromStdString(path)) == canonicalPath(QString::fromStdString(w.replaySource())))
    return askConfirm(formatRes(kResSaveOverCutReplay, {path}), MessageButtons::YesNo) == kMrYes;
  // The other window keeps showing what the file held: the user decides
  // knowing so.
  if (otherWindowWithFile(QString::fromStdString(path), window) == nullptr) return true;
  return askConfirm(formatRes(kResSaveOverOpenFile, {path}), MessageButtons::YesNo) == kMrYes;
}

void TMainForm::discardNewWindow(TDrawWindowWidget& window) {
  window.window().exchangeModified(false);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
    sub->close();
    delete sub;
  }
}

void TMainForm::fileOpened(TDrawWindowWidget& window, const QString& path) {
  // The window was named as it was filled: after its file, as a recovered
  // copy or as a replay.
  window.window().updateTitle();
  window.window().exchangeModified(false);
  // Readers that fill a window made before the picture's size was known
  // leave it at its first size: it opens around the document it now shows.
  fitDrawWindow(window, window.window().paper().width(), window.window().paper().height());
  // A damaged file opens as a recovered copy that keeps no file: the damaged
  // one is no recent document to open again.
  if (window.window().paper().name() == recoveredCopyName(std8(path)))
    (void)recentFiles().removeItem(std8(path));  // not listed: nothing to remove
  else
    recentFiles().addItem(0, std8(path));
  recentFilesChanged();
  actions().updateAll();
}

void TMainForm::recentFilesChanged() {
  fileMruMenu_->rebuild();
  if (batchMode_) return;
  // Written as the exit writes it (the section replaced whole, the file
  // replaced by a rename), so the next start reads one list or the other.
  CSettingsStore& store = appSettingsStore();
  if (!fileMru_->save(store) || !store.flush()) debugOutput("recent files: the list could not be written yet");
}

bool TMainForm::openingAllowed() const {
  return batchMode_ ? drawWindows().isEmpty() : (activeDrawWindow() == nullptr || !activeDrawWindow()->window().isBusy());
}

bool TMainForm::fileOpenable(const QString& path) const {
  const std::string p = std8(path);
  if (!QFileInfo::exists(path) || QFileInfo(path).isDir()) {
    showWarning(formatRes(66540, {p}));
    return false;
  }
  if (const std::string refusal = notRegularFileRefusal(p); !refusal.empty()) {
    showWarning(refusal);
    return false;
  }
  return openingAllowed();
}

TDrawWindowWidget* TMainForm::openRecording(const QString& path, bool paused) {
  const std::string p = std8(path);
  TDrawWindowWidget* window = nullptr;
  switch (fileKindFromExt(p)) {
    case FileKind::Native:
      // File > Open shows the finished picture; here the drawing process the
      // file carries replays from its start in a window of its own.
      if (!fileOpenable(path)) return nullptr;
      window = openEventsForReplay(path);  // a recording that does not start was reported by its window
      if (window == nullptr) return nullptr;
      break;
    case FileKind::LegacyDocument:
      // The recording a version 1.1 document carries, watched from its start.
      if (!openingAllowed()) return nullptr;
      window = openEventsForReplay(path);
      if (window == nullptr) {
        showWarning(legacyOpenFailure());
        return nullptr;
      }
      break;
    case FileKind::EventsV1:
    case FileKind::EventsV3:
    case FileKind::EventsV4:
    case FileKind::LegacyRecording:
      window = openFile(path);  // reports its own failures
      if (window == nullptr) return nullptr;
      break;
    default:
      showWarning(resString(66545));
      return nullptr;
  }
  // Paused before its first step: the replay waits for the Event menu.
  if (paused && window->window().isReplaying()) window->window().setReplayPause(true);
  actions().updateAll();
  return window;
}

TDrawWindowWidget* TMainForm::openFile(const QString& path) {
  const std::string p = std8(path);
  // What a save of this file that was cut off left beside it is offered
  // before the file is read (even where the file itself is gone), unless a
  // window shows the file already; never in a batch run, which asks nobody.
  if (!batchMode_ && findDrawWindow(path) == nullptr && openingAllowed()) {
    for (const std::string& warning : offerSaveLeftovers(p, [](const std::string& text) {
           return askConfirm(text, MessageButtons::YesNo);
         }))
      showWarning(warning);
  }
  if (!fileOpenable(path)) return nullptr;
  // What saves killed half-way left in the file's folder goes at the next
  // open there too, not only when the same file is saved again.
  removeStaleTemporariesBeside(p);
  // A modified window of the same file is replaced only once the file has
  // been read again: a read that fails keeps the document as it was.
  TDrawWindowWidget* replaced = nullptr;
  if (TDrawWindowWidget* open = findDrawWindow(path)) {
    // A window whose file another program changed (or put in its place)
    // since the window read or wrote it shows what the file held then: one
    // with nothing unsaved is read again, as a new open would, without a
    // question (the user asked to see the file).
    const bool changedOnDisk = fileChangedSince(p, open->window().knownStamp(), open->window().knownContent());
    // A window that replays the file is brought up and goes on: what its
    // document holds is the recording's so far, not changes of the user's,
    // and closing it under its replay (inside a long step, where the open
    // may come) would free the window its step runs in. Once the replay has
    // ended, an open reads the file again as for any other window.
    if ((!open->isModified() && !changedOnDisk) || open->window().isReplaying()) {
      recentFiles().addItem(0, p);
      recentFilesChanged();
      if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) mdi_->setActiveSubWindow(sub);
      return open;
    }
    if (open->isModified() && askConfirm(formatRes(66541, {p}), MessageButtons::YesNo) != kMrYes) return open;
    replaced = open;
  }
  CBusyCursor wait;
  TDrawWindowWidget* window = nullptr;
  std::vector<std::string> warnings;
  const OpenRoute route = openRouteOf(fileKindFromExt(p));
  switch (route) {
    case OpenRoute::Document:
    case OpenRoute::Picture:
    case OpenRoute::LegacyDocument: {
      // A picture is read first: its window is made at its size, and a
      // picture that cannot be read makes no window.
      SPictureLoad picture;
      if (route == OpenRoute::Picture) {
        const int32_t edge = toolForm_ != nullptr ? toolForm_->documentLink().layerThumbHeight() : 0;
        std::optional<SPictureLoad> early = readAhead_ != nullptr ? readAhead_->take(p, edge) : std::nullopt;
        picture = early ? std::move(*early) : loadPictureForOpen(p, edge);
        if (!picture.picture) {
          showWarning(picture.failure);
          return nullptr;
        }
        window = newDrawWindow(path, picture.picture->width(), picture.picture->height(), picture.resolution, false,
                               FirstComposite::FromPicture);
      } else {
        window = newDrawWindow(QString(), 1, 1, 72);
      }
      if (window == nullptr) {
        showWarning(resString(66542));
        return nullptr;
      }
      // The window stays out of sight while the file is read: one that fails
      // leaves nothing behind, not even while its messages are up.
      auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
      if (sub != nullptr) sub->hide();
      const SOpenOutcome outcome = route == OpenRoute::Picture
                                       ? fillWindowFromFile(window->window(), p, picture)
                                       : fillWindowFromFile(window->window(), p, route, picture.picture, picture.warning);
      if (!outcome.ok) {
        discardNewWindow(*window);
        for (const std::string& warning : outcome.warnings) showWarning(warning);
        return nullptr;
      }
      if (sub != nullptr) {
        sub->show();
        mdi_->setActiveSubWindow(sub);
      }
      // Told once the panels show the document they are about.
      warnings.insert(warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
      break;
    }
    case OpenRoute::Recording:
      // A recording opens into a new window that replays it.
      window = openEventsForReplay(path);
      if (window == nullptr) return nullptr;
      break;
    case OpenRoute::LegacyRecording:
      window = openEventsForReplay(path);
      if (window == nullptr) {
        showWarning(legacyOpenFailure());
        return nullptr;
      }
      break;
    case OpenRoute::Unsupported:
      showWarning(formatRes(kResUnsupportedFormat, {p}));
      return nullptr;
  }
  // The user agreed to drop its changes, or it had none. One read again
  // only because its file changed stays when the file now opens as a
  // recovered copy: the version it shows may be on the disk no more.
  if (replaced != nullptr &&
      (replaced->isModified() || window->window().paper().name() != recoveredCopyName(p)))
    discardNewWindow(*replaced);
  fileOpened(*window, path);
  for (const std::string& warning : warnings) showWarning(warning);
  return window;
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!QFileInfo::exists(path)) {
      showWarning(formatRes(66540, {std8(path)}));
      continue;
    }
    if (openFile(path) == nullptr) showWarning(formatRes(66546, {std8(path)}));
  }
  dock_->bringToFront();
}

// ---- saving --------------------------------------------------------------------------------

bool TMainForm::saveDrawWindow(TDrawWindowWidget& window, const QString& path) {
  TDrawWindow& w = window.window();
  if (w.isStrokeOpen()) return false;
  CBusyCursor wait;
  const std::string p = std8(path);
  const SSaveOutcome outcome = saveDocumentToFile(w.paper(), p, [this](SJpegSaveOptions& options) {
    return execJpegOptionDialog(*this, options);
  });
  if (!outcome.ok) {
    reportSave(*this, outcome);
    return false;
  }
  // The window is the saved document's before "saved" is said: the message
  // waits for the user, and meanwhile the file may change under another
  // program (which the next save must then ask about) and the window must
  // not show the old name or offer to save again what is on the disk.
  const bool native = fileKindFromExt(p) == FileKind::Native;
  if (native) w.exchangeModified(false);
  w.recordingWrittenTo(p);
  // A flat picture written from a document kept in the native format is an
  // export: the document stays with its own file, so that the next save
  // does not flatten its layers into the picture.
  const bool exported = !native && w.hasFileName() && fileKindFromExt(w.fileName()) == FileKind::Native;
  if (!exported) {
    w.setFileName(p);
    w.paper().setName(p);
    w.setKnownStamp(outcome.stamp);
  }
  w.updateTitle();
  recentFiles().addItem(0, p);
  recentFilesChanged();
  actions().updateAll();
  reportSave(*this, outcome);
  return true;
}

bool TMainForm::saveDrawWindowAs(TDrawWindowWidget& window) {
  const TDrawWindow& w = window.window();
  if (w.isStrokeOpen()) return false;
  std::string chosen;
  // A replay proposes a name of its own, never its recording's.
  const std::string proposed = proposedSaveName(w.paper().name(), w.fileName(), w.replaySource());
  if (!runSaveDialog(*dialogs_, 8, proposed, saveFolderFor(window), chosen)) return false;
  if (!confirmSaveOverOpenFile(window, chosen)) return false;
  return saveDrawWindow(window, QString::fromStdString(chosen));
}

bool TMainForm::saveDrawWindowInPlace(TDrawWindowWidget& window) {
  const TDrawWindow& w = window.window();
  // A document with no file it may be written to (a new one, one recovered
  // from a damaged file, a replayed recording) is saved under a name the
  // user gives.
  if (!w.hasFileName() || !documentKindSavable(fileKindFromExt(w.fileName()))) return saveDrawWindowAs(window);
  // A file another program changed (or put in its place) since this window
  // read or wrote it is written over only when the user says so.
  if (fileChangedSince(w.fileName(), w.knownStamp(), w.knownContent())) {
    const int answer = askYesNoCancel(formatRes(kResFileChangedOnDisk, {w.fileName()}));
    if (answer == kMrNo) return saveDrawWindowAs(window);
    if (answer != kMrYes) return false;
  }
  if (!confirmSaveOverOpenFile(window, w.fileName())) return false;
  return saveDrawWindow(window, QString::fromStdString(w.fileName()));
}

// ---- commands ------------------------------------------------------------------------------

void TMainForm::bindFileCommands() {
  setAcceptDrops(true);
  new CFileServices(this);
  TMainActions& a = *actions_;
  // A recent file that cannot be opened leaves the list.
  disconnect(fileMruMenu_, &TMRUMenu::mruItemClicked, this, &TMainForm::handOverFile);
  connect(fileMruMenu_, &TMRUMenu::mruItemClicked, this, [this](const QString& path) {
    if (openFile(path) != nullptr) return;
    (void)recentFiles().removeItem(std8(path));  // openFile said why; a path not listed has nothing to remove
    recentFilesChanged();
  });

  // A command on the active document window, enabled by a test of it.
  auto window = [this](auto act) {
    return [this, act] {
      TDrawWindowWidget* active = activeDrawWindow();
      if (active != nullptr) act(*active);
    };
  };
  auto when = [this](auto test) {
    return [this, test] {
      TDrawWindowWidget* active = activeDrawWindow();
      return SActionState{active != nullptr ? bool(test(*active)) : false};
    };
  };
  // The saves: not during a replay (a paused one included), nor while the
  // window is busy or a stroke is open; asked again when the command runs.
  auto canSave = [](TDrawWindowWidget& w) { return w.window().canSave(); };
  auto whenSavable = [window](auto act) {
    return window([act](TDrawWindowWidget& w) {
      if (w.window().canSave()) act(w);
    });
  };
  // The edit gates of the document commands: an edit, one whatever the play
  // state, and a copy, which a paused replay allows.
  auto gate = [this](ECommandGate g) {
    return [this, g](TDrawWindowWidget& w) { return commandGateOpen(g, gateInputs(w.window(), batchMode_)); };
  };
  const auto edit = gate(ECommandGate::Edit);
  const auto editAnyPlayState = gate(ECommandGate::EditAnyPlayState);
  const auto editOrPausedReplay = gate(ECommandGate::EditOrPausedReplay);
  auto noneOrIdle = [this] {
    TDrawWindowWidget* w = activeDrawWindow();
    return SActionState{w == nullptr || w->window().isIdle()};
  };

  a.bind(EAction::ActFileOpen, [this] {
    SFileDialogRequest request;
    request.kind = 0;
    request.folder = appProfile().loadPath;
    request.filterIndex = appProfile().pictLoadExtIdx;
    request.showPreview = appProfile().useFilePreview;
    if (!dialogs_->chooseFile(request)) return;
    appProfile().loadPath = request.folder;
    // A save of a new document then starts where the painter last was.
    appProfile().savePath = request.folder;
    appProfile().pictLoadExtIdx = request.filterIndex;
    appProfile().useFilePreview = request.showPreview;
    (void)openFile(QString::fromStdString(request.fileName));  // a failure was reported by openFile
  }, noneOrIdle);
  a.bind(EAction::ActEventOpen, [this] {
    SFileDialogRequest request;
    request.kind = 2;  // the recordings
    // The recordings have a folder of their own when the preferences keep one.
    CAppProfile& prefs = appProfile();
    std::string& folder = (prefs.FileIODir & 2) != 0 ? prefs.eventPath : prefs.loadPath;
    request.folder = folder;
    request.filterIndex = prefs.eventLoadExtIdx;
    if (!dialogs_->chooseFile(request)) return;
    folder = request.folder;
    if (&folder == &prefs.loadPath) prefs.savePath = request.folder;  // as File > Open
    appProfile().eventLoadExtIdx = request.filterIndex;
    (void)openRecording(QString::fromStdString(request.fileName), request.openPaused);  // a failure was reported
  }, noneOrIdle);
  a.bind(EAction::ActFileRevert, window([this](TDrawWindowWidget& w) {
           // A file that cannot be opened again is reported by openFile.
           if (w.window().hasFileName()) (void)openFile(QString::fromStdString(w.window().fileName()));
         }),
         when([canSave](TDrawWindowWidget& w) { return canSave(w) && w.window().hasFileName() && w.isModified(); }));
  // The saves report their own failures.
  // Save on a document without a file opens Save As.
  a.bind(EAction::ActFileSave, whenSavable([this](TDrawWindowWidget& w) { (void)saveDrawWindowInPlace(w); }),
         when(canSave));
  a.bind(EAction::ActFileSaveAs, whenSavable([this](TDrawWindowWidget& w) { (void)saveDrawWindowAs(w); }),
         when(canSave));
  a.bind(EAction::ActLyrSaveAs, window([this, editAnyPlayState](TDrawWindowWidget& w) {
           if (!editAnyPlayState(w)) return;
           TPaper& doc = w.window().paper();
           const CLayerData* layer = doc.currentLayer();
           if (layer == nullptr) return;
           const std::string title = QFileInfo(QString::fromStdString(doc.name())).completeBaseName().toStdString();
           std::string chosen;
           if (!runSaveDialog(*dialogs_, 17, layerExportName(title, doc.currentLayerIndex(), layer->name),
                              saveFolderFor(w), chosen))
             return;
           if (!confirmSaveOverOpenFile(w, chosen)) return;
           CBusyCursor wait;
           reportSave(*this, saveLayerToFile(doc, doc.currentLayerIndex(), chosen));
         }),
         when(editAnyPlayState));
  a.bind(EAction::ActFileSaveAuto, whenSavable([this](TDrawWindowWidget& w) {
           const std::time_t now = std::time(nullptr);
           std::tm local{};
           localtime_r(&now, &local);
           const std::string name = datedBmpName(saveFolderFor(w), local, [](const std::string& n) {
             std::error_code ec;
             return std::filesystem::exists(n, ec);
           });
           CBusyCursor wait;
           // A BMP save like any other: the same writer and the same messages.
           const SSaveOutcome outcome = saveDocumentToFile(w.window().paper(), name, {});
           if (outcome.ok) {
             recentFiles().addItem(0, name);
             recentFilesChanged();
           }
           reportSave(*this, outcome);
         }),
         when(canSave));

  // ---- clipboard ----
  a.bind(EAction::ActEditCopyLayer, window([editOrPausedReplay](TDrawWindowWidget& w) {
           if (editOrPausedReplay(w)) reportClip(copyLayerToClipboard(w.window().paper()));
         }),
         when(editOrPausedReplay));
  a.bind(EAction::ActEditCopyImage, window([](TDrawWindowWidget& w) { reportClip(copyImageToClipboard(w.window().paper())); }),
         when([](TDrawWindowWidget& w) { return w.window().canEdit(true, true, false); }));
  a.bind(EAction::ActEditCut, window([edit](TDrawWindowWidget& w) {
           if (!edit(w)) return;
           const SClipOutcome cut = cutToClipboard(w.window().paper(), w.window().flow());
           reportClip(cut);
           if (cut.done) w.window().setModified(true);
         }),
         when([edit](TDrawWindowWidget& w) {
           SRectXYWH box;
           return edit(w) && selectionBox(w.window().paper(), box);
         }));
  a.bind(EAction::ActEditPasteNew, window([edit](TDrawWindowWidget& w) {
           if (!edit(w)) return;
           const SClipOutcome paste = pasteAsNewLayer(w.window().paper(), w.window().flow());
           reportClip(paste);
           if (!paste.done) return;
           w.window().setModified(true);
           w.window().documentLayoutChanged(false);
         }),
         when([edit](TDrawWindowWidget& w) { return edit(w) && clipboardOffersPicture(); }));
  a.bind(EAction::ActFileNewFromCB, [this] {
    std::string refusal, notice;
    bool stopped = false;
    std::unique_ptr<TMTC> picture = getClipboardImage(&refusal, &stopped, &notice);
    if (stopped) return;  // the user stopped the decode
    if (!picture) {
      showWarning(refusal.empty() ? resString(kResNoClipboardBitmap) : refusal);
      return;
    }
    static int32_t counter = 0;
    const QString name = QStringLiteral("PASTE%1").arg(++counter);
    TDrawWindowWidget* w = newDrawWindow(name, picture->Width, picture->Height, 72);
    if (w == nullptr) {
      showWarning(resString(66542));
      return;
    }
    if (!takePictureIntoDocument(w->window().paper(), *picture)) {
      showWarning(resString(kResNoMemory));
      discardNewWindow(*w);
      return;
    }
    w->window().documentLayoutChanged(true);
    // The picture lives nowhere but on the clipboard, which the next copy
    // anywhere replaces: closing it, or the program, asks first, as for a
    // scanned page.
    w->window().setModified(true);
    if (!notice.empty()) showWarning(notice);  // the picture was cut
  }, [] { return SActionState{clipboardOffersPicture()}; });
}

}  // namespace pg
