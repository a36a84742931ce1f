// What a painter, or another program, meets in the seconds after the program
// said a document was saved: a save asked for while a stroke, a shape or a
// selection is still under way writes nothing half-made, and the rest of it
// makes the document modified and reaches the next save whole; the file's
// recording replays to the file's picture in a window and in the batch
// replay, across sessions; nothing that is not a change marks the saved
// document modified, every change does; a stop request after it asks
// nothing; a save onto the file another window holds asks, whichever save
// it is; and what the save leaves beside the file (the recent list) is on
// the disk when "saved" is said.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_profile.h"
#include "app/batch_render.h"
#include "app/command_line.h"
#include "app/mru_file_list.h"
#include "app/qt/event_report_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/quit_signals.h"
#include "app/qt/menu_command.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/planes.h"
#include "document/layer_data.h"
#include "document/layer_ops.h"
#include "document/paper.h"
#include "io/native_file_reader.h"
#include "io/qt/file_dialog.h"
#include "io/thumbnail_document.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"
#include "platform/settings_store.h"
#include "test_support/qt_wait.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace saved_document_test {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

using testing::bytesOf;

// The first pixel where two pictures differ, or a size that does not
// match; empty when they are the same.
std::string difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return "pixel " + std::to_string(i);
  return {};
}

TFormEventReport* findReport() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* report = qobject_cast<TFormEventReport*>(w); report != nullptr && report->isVisible()) return report;
  return nullptr;
}

class SavedDocument : public testing::ActiveMainForm<testing::AnsweringMessages> {
  bool closed_ = false;  // the program closed at a stop request

 public:
  // The cases' steps take the test as a SavedDocument, from outside.
  using ActiveMainForm::dir;
  using ActiveMainForm::form;

  // A new document in front, the keys in its view.
  TDrawWindowWidget* newDocument() {
    TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("saved"), 96, 72, 72);
    if (w == nullptr || !testing::activateAndWait(form)) return nullptr;
    form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    w->viewport()->setFocus();
    return w;
  }
  static QPoint at(TDrawWindowWidget* w, float x, float y) {
    const TPointF p = w->window().imageToClient({x, y});
    return QPoint(qRound(p.X), qRound(p.Y));
  }
  // The first half of a drag: pressed and moved, the button still down.
  static void dragStart(TDrawWindowWidget* w, TPointF from, TPointF to) {
    QWidget* view = w->viewport();
    const QPoint a = at(w, from.X, from.Y), b = at(w, to.X, to.Y);
    QTest::mousePress(view, Qt::LeftButton, {}, a);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(view, a + (b - a) * i / 8);
  }
  // The rest of it, released at `to`.
  static void dragEnd(TDrawWindowWidget* w, TPointF from, TPointF to) {
    QWidget* view = w->viewport();
    const QPoint a = at(w, from.X, from.Y), b = at(w, to.X, to.Y);
    for (int i = 5; i <= 8; ++i) QTest::mouseMove(view, a + (b - a) * i / 8);
    QTest::mouseRelease(view, Qt::LeftButton, {}, b);
  }
  void stroke(TDrawWindowWidget* w, TPointF from, TPointF to) {
    ASSERT_TRUE(form.canvas().selectTool(ToolId::Brush));
    dragStart(w, from, to);
    dragEnd(w, from, to);
  }
  // A key as the user presses it, in the document's view.
  void press(TDrawWindowWidget* w, const QKeySequence& key) {
    ASSERT_TRUE(testing::activateAndWait(form));
    w->viewport()->setFocus();
    // The menu's states as the idle pass after the activation leaves them.
    form.actions().updateAll();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keySequence(QApplication::focusWidget(), key);
  }
  // A menu command on the window, as the user chooses it there.
  void run(TDrawWindowWidget* w, const char* name) {
    ASSERT_TRUE(testing::activateAndWait(form));
    form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    testing::runCommand(form, name);
  }
  // The save dialogs answer with this name.
  static void dialogsAnswer(const std::string& chosen) {
    (void)setFileDialogRunner([chosen](SFileDialogRequest& r) {
      r.fileName = chosen;
      return true;
    });
  }
  // A new document with a stroke on it, saved by Ctrl+S under `path` (the
  // dialog answering it); null when it did not open.
  TDrawWindowWidget* newSavedDocument(const std::string& path) {
    TDrawWindowWidget* w = newDocument();
    if (w == nullptr) return nullptr;
    stroke(w, {10, 60}, {80, 10});
    dialogsAnswer(path);
    press(w, QKeySequence(Qt::CTRL | Qt::Key_S));
    return w;
  }
  // A stop request (the signal sent to the program), `answer` ready for the
  // save question it may ask; once the question was answered Cancel or the
  // program closed, whether it closed.
  bool stopRequest(int signal, int answer) {
    closed_ = false;
    CQuitSignals stops([this] { form.requestStop([this] { closed_ = true; }); });
    messages.questions.clear();
    messages.answers = {answer};
    if (!stops.installed() || ::kill(::getpid(), signal) != 0) return false;
    (void)testing::eventually(
        [this, answer] { return closed_ || (answer == kMrCancel && !messages.questions.empty()); });
    return closed_;
  }
  // The file's recording replayed in a fresh window as Event > Open does,
  // to its end; null when it did not open or end.
  TDrawWindowWidget* replayInWindow(const std::string& path) {
    TDrawWindowWidget* replay = form.openEventsForReplay(QString::fromStdString(path));
    if (replay == nullptr || !testing::eventually([replay] { return !replay->window().isReplaying(); })) return nullptr;
    // The report of the ended replay comes up; the user closes it.
    TFormEventReport* report = nullptr;
    if (!testing::eventually([&report] { return (report = findReport()) != nullptr; })) return nullptr;
    report->close();
    if (!testing::eventually([] { return findReport() == nullptr; })) return nullptr;
    return replay;
  }
  // The file's recording replayed by the batch replay (as `-viewer` runs it);
  // the picture, empty when it did not replay to its end.
  std::vector<uint32_t> replayInBatch(const std::string& path) {
    StartupState s;
    s.batchMode = true;
    s.viewerMode = true;
    s.batchOutputFolder = dir.path().string();
    TMTC picture;
    if (runBatchReplay(path, s, &picture).code != BatchCode::Viewed || !hasPixels(picture)) return {};
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < picture.Height; ++y)
      for (int32_t x = 0; x < picture.Width; ++x) out.push_back(picture.getPixel(x, y));
    return out;
  }
  // The file as File > Open reads it, its picture; the window closed again.
  std::vector<uint32_t> pictureOfFile(const std::string& path) {
    TDrawWindowWidget* w = form.openFile(QString::fromStdString(path));
    if (w == nullptr) return {};
    std::vector<uint32_t> picture = testing::composedPicture(w->window().paper());
    close(*w);
    return picture;
  }
  // What the file holds replays to what it shows, in a window and in batch.
  void expectReplaysToItsPicture(const std::string& path, const std::vector<uint32_t>& picture) {
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(difference(pictureOfFile(path), picture), "") << "the file's picture";
    TDrawWindowWidget* replay = replayInWindow(path);
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(difference(testing::composedPicture(replay->window().paper()), picture), "") << "replayed in a window";
    close(*replay);
    EXPECT_EQ(difference(replayInBatch(path), picture), "") << "replayed in batch";
  }
  static void close(TDrawWindowWidget& w) {
    w.window().exchangeModified(false);
    auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_TRUE(sub->close());
    testing::deliverPosted();
  }
};

// ---- a save asked for while the user's hand is still on the picture --------------------------

struct SUnderWay {
  const char* what;
  ToolId tool;
  bool selected;  // the whole picture selected before
};
struct SSaveKey {
  const char* what;
  QKeySequence key;
};

// Ctrl+S, Save As and the event file's save pressed with the button still
// down on a stroke, a shape or a selection write nothing; the rest of the
// gesture makes the document modified, and the next save holds it whole:
// the file's recording replays to the file's picture.
TEST_F(SavedDocument, ASaveAskedForWhileTheHandIsOnThePictureWaitsForTheGestureToEnd) {
  const SUnderWay gestures[] = {
      {"a brush stroke", ToolId::Brush, false},
      {"a rectangle being filled", ToolId::FillRectangle, false},
      {"a selection being dragged", ToolId::SelectRectangle, false},
      {"a gradation being dragged", ToolId::Gradation, false},
      {"a freehand fill being drawn", ToolId::FillFreehand, false},
      {"a brush line being drawn", ToolId::BrushLine, false},
      {"the layer being moved", ToolId::LayerMove, false},
      {"the layer being moved with the selection", ToolId::LayerMoveWithSelection, true},
      {"the selection being moved", ToolId::SelectionMove, true},
  };
  const SSaveKey keys[] = {
      {"Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"Save As", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {"Save events", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
  };
  int n = 0;
  for (const SUnderWay& g : gestures)
    for (const SSaveKey& k : keys) {
      SCOPED_TRACE(std::string(g.what) + ", " + k.what);
      TDrawWindowWidget* w = newDocument();
      ASSERT_NE(w, nullptr);
      const std::string path = dir.file("under_way" + std::to_string(n++) + ".kci");
      stroke(w, {10, 60}, {80, 10});
      if (g.selected) press(w, QKeySequence(Qt::CTRL | Qt::Key_A));
      dialogsAnswer(path);
      ASSERT_TRUE(form.saveDrawWindow(*w, QString::fromStdString(path)));
      const Bytes before = bytesOf(path);
      const std::string events = path + ".ke4";
      dialogsAnswer(events);

      ASSERT_TRUE(form.canvas().selectTool(g.tool));
      dragStart(w, {20, 20}, {70, 50});
      press(w, k.key);
      QApplication::processEvents();
      EXPECT_EQ(bytesOf(path), before) << "written with the gesture half-made";
      EXPECT_FALSE(fs::exists(events));
      dragEnd(w, {20, 20}, {70, 50});
      QApplication::processEvents();
      if (g.tool != ToolId::SelectRectangle) {
        EXPECT_TRUE(w->window().isModified());
      }

      press(w, QKeySequence(Qt::CTRL | Qt::Key_S));
      QApplication::processEvents();
      EXPECT_FALSE(w->window().isModified()) << (messages.questions.empty() ? "" : messages.questions.back())
                                             << (messages.warnings.empty() ? "" : messages.warnings.back());
      const std::vector<uint32_t> picture = testing::composedPicture(w->window().paper());
      close(*w);
      expectReplaysToItsPicture(path, picture);
    }
  (void)setFileDialogRunner(nullptr);
}

// ---- the modified flag after "saved" ------------------------------------------------------------

// The ticks of the main window, the deferred panel, navigator and thumbnail
// refreshes, the known-file check and what only changes the view or the
// tools leave a saved document unmodified, and closing it asks nothing; a
// stroke, a layer attribute, the selection switched off or on, undo past the
// save and redo each make it modified, and closing it then asks.
TEST_F(SavedDocument, OnlyAChangeMakesASavedDocumentModified) {
  using Step = std::function<void(SavedDocument&, TDrawWindowWidget*)>;
  const auto key = [](QKeySequence k) { return [k](SavedDocument& t, TDrawWindowWidget* w) { t.press(w, k); }; };
  const auto command = [](const char* name) {
    return [name](SavedDocument& t, TDrawWindowWidget* w) { t.run(w, name); };
  };
  const Step nothing = [](SavedDocument&, TDrawWindowWidget*) {};
  const auto drag = [](ToolId tool) {
    return [tool](SavedDocument& t, TDrawWindowWidget* w) {
      ASSERT_TRUE(t.form.canvas().selectTool(tool));
      dragStart(w, {20, 20}, {70, 50});
      dragEnd(w, {20, 20}, {70, 50});
    };
  };
  struct SChange {
    const char* what;
    Step before;  // before the save
    Step make;    // after it
    bool change = true;
  };
  const SChange changes[] = {
      {"the view zoomed", nothing, key(QKeySequence(Qt::CTRL | Qt::Key_Plus)), false},
      {"the grid shown", nothing, key(QKeySequence(Qt::CTRL | Qt::Key_H)), false},
      {"the view scrolled by hand", nothing, drag(ToolId::HandScroll), false},
      {"the view turned", nothing, drag(ToolId::ViewRotation), false},
      {"a colour picked", nothing, drag(ToolId::Eyedropper), false},
      {"a stroke", nothing, [](SavedDocument& t, TDrawWindowWidget* w) { t.stroke(w, {5, 5}, {60, 60}); }},
      {"the layer's opacity", nothing,
       [](SavedDocument&, TDrawWindowWidget* w) {
         ASSERT_TRUE(CLayerOps(w->window().paper()).setLayerOpacity(0, 100, true));
       }},
      {"the selection switched off", key(QKeySequence(Qt::CTRL | Qt::Key_A)), command("ActSelEnable")},
      {"the selection switched on",
       [](SavedDocument& t, TDrawWindowWidget* w) {
         t.press(w, QKeySequence(Qt::CTRL | Qt::Key_A));
         t.run(w, "ActSelEnable");
       },
       command("ActSelEnable")},
      {"undo past the save", nothing, key(QKeySequence(Qt::CTRL | Qt::Key_Z))},
      {"redo", key(QKeySequence(Qt::CTRL | Qt::Key_Z)), key(QKeySequence(Qt::CTRL | Qt::Key_Y))},
  };
  int n = 0;
  for (const SChange& c : changes) {
    SCOPED_TRACE(c.what);
    TDrawWindowWidget* w = newDocument();
    ASSERT_NE(w, nullptr);
    stroke(w, {10, 60}, {80, 10});
    c.before(*this, w);
    const std::string path = dir.file("flag" + std::to_string(n++) + ".kci");
    dialogsAnswer(path);
    press(w, QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_FALSE(w->window().isModified());
    for (int i = 0; i < 40; ++i) emit form.ticked();
    testing::deliverPosted();
    EXPECT_FALSE(w->window().isModified()) << "after the ticks";
    c.make(*this, w);
    QApplication::processEvents();
    EXPECT_EQ(w->window().isModified(), c.change);
    if (!c.change) {
      auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
      sub->setAttribute(Qt::WA_DeleteOnClose);
      messages.questions.clear();
      EXPECT_TRUE(sub->close());
      testing::deliverPosted();
      EXPECT_TRUE(messages.questions.empty());
      continue;
    }
    messages.questions.clear();
    messages.answers = {kMrCancel};
    EXPECT_FALSE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->close());
    EXPECT_EQ(messages.questions.size(), 1u);
    close(*w);
  }
}

// A stop request (the session's end, the terminal closed) moments after
// "saved" closes the program without a question; one after a change asks,
// and Cancel keeps the program and the change.
TEST_F(SavedDocument, AStopRequestAfterTheSaveAsksNothingAndLosesNothing) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    form.show();
    const std::string path = dir.file("stop" + std::to_string(signal) + ".kci");
    TDrawWindowWidget* w = newSavedDocument(path);
    ASSERT_NE(w, nullptr);
    stroke(w, {5, 5}, {60, 60});
    EXPECT_FALSE(stopRequest(signal, kMrCancel));
    ASSERT_FALSE(messages.questions.empty());
    ASSERT_TRUE(form.isVisible()) << "Cancel keeps the program";
    EXPECT_TRUE(w->window().isModified());

    press(w, QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_FALSE(w->window().isModified());
    const std::vector<uint32_t> picture = testing::composedPicture(w->window().paper());
    ASSERT_TRUE(stopRequest(signal, kMrCancel));
    EXPECT_TRUE(messages.questions.empty());
    EXPECT_TRUE(form.drawWindows().isEmpty());
    expectReplaysToItsPicture(path, picture);
  }
}

// A stop request with the button still down on a gesture of a modified
// document: the gesture ends as if the button came up, and Yes to the
// question saves the document with it finished, its recording replaying to
// the file's picture (the layer moved half way was written with the move
// missing from its recording).
TEST_F(SavedDocument, AStopRequestDuringAGestureSavesItFinished) {
  const SUnderWay gestures[] = {
      {"a brush stroke", ToolId::Brush, false},
      {"a rectangle being filled", ToolId::FillRectangle, false},
      {"the layer being moved", ToolId::LayerMove, false},
      {"the layer being moved with the selection", ToolId::LayerMoveWithSelection, true},
  };
  int n = 0;
  for (const SUnderWay& g : gestures) {
    SCOPED_TRACE(g.what);
    form.show();
    const std::string path = dir.file("stop_under_way" + std::to_string(n++) + ".kci");
    TDrawWindowWidget* w = newSavedDocument(path);
    ASSERT_NE(w, nullptr);
    stroke(w, {5, 5}, {60, 60});
    if (g.selected) press(w, QKeySequence(Qt::CTRL | Qt::Key_A));
    const std::vector<uint32_t> before = testing::composedPicture(w->window().paper());
    ASSERT_TRUE(form.canvas().selectTool(g.tool));
    dragStart(w, {20, 20}, {70, 50});
    ASSERT_TRUE(stopRequest(SIGTERM, kMrYes));
    EXPECT_EQ(messages.questions.size(), 1u);
    EXPECT_TRUE(form.drawWindows().isEmpty());
    // The hand comes off the mouse (a replay waits for the buttons to be up).
    QTest::mouseRelease(form.documentArea(), Qt::LeftButton);
    const std::vector<uint32_t> saved = pictureOfFile(path);
    EXPECT_NE(difference(saved, before), "") << "the gesture is in the file";
    expectReplaysToItsPicture(path, saved);
  }
}

// ---- sessions -----------------------------------------------------------------------------------

// Save, paint, save again, close, open again, paint, save: the recording of
// both sessions replays to the last save's picture; also with a Save As to a
// second name, an event file saved, a stroke undone past a save (and
// redone) between, and with a save at once after the open (the reset point
// the open writes).
TEST_F(SavedDocument, TheRecordingOfEverySessionReplaysToTheLastSavesPicture) {
  struct SBetween {
    const char* what;
    std::function<void(SavedDocument&, TDrawWindowWidget*, std::string&)> act;
  };
  const SBetween betweens[] = {
      {"nothing", [](SavedDocument&, TDrawWindowWidget*, std::string&) {}},
      {"a save at once after the open",
       [](SavedDocument& t, TDrawWindowWidget* w, std::string&) { t.press(w, QKeySequence(Qt::CTRL | Qt::Key_S)); }},
      {"a Save As to a second name",
       [](SavedDocument& t, TDrawWindowWidget* w, std::string& path) {
         path = t.dir.file("second.kci");
         dialogsAnswer(path);
         t.press(w, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
       }},
      {"an event file saved", [](SavedDocument& t, TDrawWindowWidget* w, std::string&) {
         dialogsAnswer(t.dir.file("between.ke4"));
         t.press(w, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
       }},
      {"a stroke undone past a save, saved, redone",
       [](SavedDocument& t, TDrawWindowWidget* w, std::string&) {
         t.stroke(w, {70, 5}, {5, 70});
         t.press(w, QKeySequence(Qt::CTRL | Qt::Key_S));
         t.press(w, QKeySequence(Qt::CTRL | Qt::Key_Z));
         t.press(w, QKeySequence(Qt::CTRL | Qt::Key_S));
         t.press(w, QKeySequence(Qt::CTRL | Qt::Key_Y));
       }},
      {"a stroke undone past a save", [](SavedDocument& t, TDrawWindowWidget* w, std::string&) {
         t.stroke(w, {70, 5}, {5, 70});
         t.press(w, QKeySequence(Qt::CTRL | Qt::Key_S));
         t.press(w, QKeySequence(Qt::CTRL | Qt::Key_Z));
       }},
  };
  int n = 0;
  for (const SBetween& b : betweens) {
    SCOPED_TRACE(b.what);
    std::string path = dir.file("sessions" + std::to_string(n++) + ".kci");
    TDrawWindowWidget* w = newSavedDocument(path);
    ASSERT_NE(w, nullptr);
    stroke(w, {10, 10}, {80, 60});
    press(w, QKeySequence(Qt::CTRL | Qt::Key_S));
    close(*w);

    w = form.openFile(QString::fromStdString(path));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(testing::activateAndWait(form));
    b.act(*this, w, path);
    stroke(w, {40, 5}, {40, 70});
    press(w, QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_FALSE(w->window().isModified());
    const std::vector<uint32_t> picture = testing::composedPicture(w->window().paper());
    close(*w);
    expectReplaysToItsPicture(path, picture);
  }
}

// The thumbnail the file carries is the saved picture's, even when the save
// comes straight after the last stroke.
TEST_F(SavedDocument, TheFilesThumbnailIsTheSavedPictures) {
  const std::string path = dir.file("thumb.kci");
  TDrawWindowWidget* w = newSavedDocument(path);
  ASSERT_NE(w, nullptr);
  stroke(w, {5, 5}, {90, 70});
  press(w, QKeySequence(Qt::CTRL | Qt::Key_S));
  ASSERT_FALSE(w->window().isModified());
  TMTC expected;
  ASSERT_TRUE(makeDocumentThumbnail(w->window().paper(), expected));
  TMTC stored;
  uint32_t width = 0, height = 0;
  ASSERT_EQ(readNativeThumbnail(path, stored, width, height), kRcOk);
  ASSERT_EQ(stored.size(), expected.size());
  for (int32_t y = 0; y < stored.Height; ++y)
    for (int32_t x = 0; x < stored.Width; ++x) ASSERT_EQ(stored.getPixel(x, y), expected.getPixel(x, y)) << x << "," << y;
}

// ---- what else reaches the disk -----------------------------------------------------------------

// The saved file is in the recent list on the disk as soon as "saved" is
// said: a crash a moment later does not lose the entry.
TEST_F(SavedDocument, TheRecentListOnTheDiskHoldsTheSavedFile) {
  const std::string settings = dir.file("settings");
  CFileSettingsStore store(settings);
  // The program's store is this file for the test, whatever it meets.
  struct SStoreInstalled {
    explicit SStoreInstalled(CSettingsStore& s) : previous(&appSettingsStore()) { setAppSettingsStore(&s); }
    ~SStoreInstalled() { setAppSettingsStore(previous); }
    CSettingsStore* previous;
  } installed(store);
  const std::string path = dir.file("listed.kci");
  TDrawWindowWidget* w = newSavedDocument(path);
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(w->window().isModified());
  CFileSettingsStore onDisk(settings);
  TMRUFileList list = makeFileMRUList();
  EXPECT_TRUE(list.load(onDisk));
  EXPECT_EQ(list.indexOf(path), 0);
}

// ---- two windows on one file --------------------------------------------------------------------

// A save onto the file another window holds (its document's file, or the
// recording it replays) asks, naming it, whichever save it is (the
// document's, its events', its layer's); No leaves the
// file as it was. Once written, a save in the other window asks too.
TEST_F(SavedDocument, TwoWindowsOnOneFileNeverWriteOverEachOtherUnasked) {
  using Save = std::function<void(SavedDocument&, TDrawWindowWidget*)>;
  const auto key = [](QKeySequence k) { return [k](SavedDocument& t, TDrawWindowWidget* w) { t.press(w, k); }; };
  const Save saveAs = key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  const Save saveEvents = key(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
  const Save saveLayer = [](SavedDocument& t, TDrawWindowWidget* w) { t.run(w, "ActLyrSaveAs"); };
  struct SCase {
    const char* what;
    const char* held;  // the name the other window holds
    bool replayed;     // it holds it as the recording it replayed
    Save save;
  };
  const SCase cases[] = {
      {"Save As onto its document's file", "a.kci", false, saveAs},
      {"the events saved onto its document's file", "b.kci", false, saveEvents},
      {"the layer saved onto its document's file", "e.png", false, saveLayer},
      {"Save As onto the recording it replayed", "c.kci", true, saveAs},
      {"the events saved onto the recording it replayed", "d.ke4", true, saveEvents},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(c.held);
    TDrawWindowWidget* first = newDocument();
    ASSERT_NE(first, nullptr);
    stroke(first, {10, 60}, {80, 10});
    dialogsAnswer(path);
    press(first, fs::path(path).extension() == ".ke4" ? QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)
                                                     : QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_TRUE(fs::exists(path));
    if (c.replayed) {
      close(*first);
      first = replayInWindow(path);
      ASSERT_NE(first, nullptr);
    }
    const Bytes theirs = bytesOf(path);

    TDrawWindowWidget* second = newDocument();
    ASSERT_NE(second, nullptr);
    stroke(second, {5, 5}, {90, 70});
    messages.questions.clear();
    messages.answers = {kMrNo};
    c.save(*this, second);
    ASSERT_EQ(messages.questions.size(), 1u);
    EXPECT_EQ(messages.questions[0], formatRes(kResSaveOverOpenFile, {path}));
    EXPECT_EQ(bytesOf(path), theirs) << "written over after No";

    messages.questions.clear();
    messages.answers = {kMrYes};
    c.save(*this, second);
    ASSERT_EQ(messages.questions.size(), 1u);
    const Bytes written = bytesOf(path);
    EXPECT_NE(written, theirs);
    if (!c.replayed) {
      // The first window's next save asks before it writes over the second's.
      form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
      stroke(first, {40, 5}, {40, 70});
      messages.questions.clear();
      messages.answers = {kMrCancel};
      press(first, QKeySequence(Qt::CTRL | Qt::Key_S));
      ASSERT_EQ(messages.questions.size(), 1u);
      EXPECT_EQ(messages.questions[0], formatRes(kResFileChangedOnDisk, {path}));
      EXPECT_EQ(bytesOf(path), written);
    }
    close(*first);
    close(*second);
  }
}

}  // namespace saved_document_test
}  // namespace pg
