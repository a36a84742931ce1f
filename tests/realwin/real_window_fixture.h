#pragma once
// A scenario of the real-window suite: the program's main window as the
// program makes it, shown in a real X server through Qt's xcb platform, and
// driven through the server by real key presses and mouse moves (CXDisplay).
// Each test has a main window of its own, made and shown as the program
// does at start-up; message boxes are the program's own (real, modal). The
// test body runs on a thread of its own: every look at a widget goes
// through `gui` (gui_thread.h).
//
// Nothing here waits a fixed time: `waitFor` polls its condition until it
// holds, and its bound only ends a broken scenario.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_profile.h"
#include "app/qt/event_report_dialog.h"
#include "app/qt/main_form.h"
#include "app/qt/startup.h"
#include "app/qt/status_panels.h"
#include "app/status_bar_model.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "document/doc_compose.h"
#include "document/paper.h"
#include "platform/message_service.h"
#include "platform/qt/message_box_qt.h"
#include "platform/settings_store.h"
#include "test_support/temp_folder.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/tool_target.h"
#include "toolwin/tool_window_model.h"
#include "gui_thread.h"
#include "x_display.h"

namespace pg::realwin {

// The one connection of the program to the X server, beside Qt's.
inline CXDisplay& xDisplay() {
  static CXDisplay display;
  return display;
}

// The composed pixels of a document, to tell whether a stroke reached it.
inline std::vector<uint32_t> pixelsOf(TPaper& doc) {
  CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, false);
  std::vector<uint32_t> out;
  out.reserve(size_t(doc.width()) * size_t(doc.height()));
  for (int32_t y = 0; y < doc.composite().Height; ++y)
    for (int32_t x = 0; x < doc.composite().Width; ++x) out.push_back(doc.composite().getPixel(x, y));
  return out;
}

inline std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RealWindow : public ::testing::Test {
 protected:
  static constexpr int kBoundMs = 30000;

  void SetUp() override {
    ASSERT_EQ(gui([] { return QGuiApplication::platformName(); }), QStringLiteral("xcb"))
        << "the real-window suite runs on an X server (tests/realwin/run_with_x.sh)";
    ASSERT_TRUE(x.connected()) << "no X server at DISPLAY";
    if (const char* wm = std::getenv("PIGMORA_REALWIN_WM"); wm != nullptr && *wm != 0) {
      ASSERT_TRUE(waitFor([this] { return x.windowManagerRuns(); }, std::string("the window manager ") + wm + " runs"));
    }
    // As the program starts: the main window, its message boxes, shown.
    gui([this] {
      appProfile().eventWait = 0;  // replays run at full speed
      // A save reports on the status bar, not in a box (the preference):
      // a scenario that saves checks the file.
      appProfile().silentFileIO = true;
      form_ = std::make_unique<TMainForm>();
      messages.setMainWindow(form_.get());
      form_->setGeometry(40, 40, 1100, 760);
      form_->show();
    });
    ASSERT_TRUE(waitFor([this] { return form_->windowHandle()->isExposed(); }, "the main window shows"));
    // The pointer rests where no window is: keys go where the focus is,
    // never to a window merely under the pointer.
    parkPointer();
  }

  void TearDown() override {
    // Whatever a failed scenario left open goes, without questions: the
    // modal dialogs and the windows that run a loop of their own.
    auto openDialog = [] {
      if (QWidget* modal = QApplication::activeModalWidget()) return qobject_cast<QDialog*>(modal);
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(top); d != nullptr && d->isVisible()) return d;
      return static_cast<QDialog*>(nullptr);
    };
    for (int i = 0; i < 8 && gui(openDialog) != nullptr; ++i)
      gui([&openDialog] {
        if (QDialog* d = openDialog()) d->reject();
      });
    gui([this] {
      if (form_)
        for (TDrawWindowWidget* w : form_->drawWindows()) w->window().exchangeModified(false);
      messages.setMainWindow(nullptr);
      form_.reset();
    });
  }

  // The main window; touched on the program's thread only (inside `gui`).
  TMainForm& form() { return *form_; }

  // Polls cond on the program's thread until it holds; a failure naming
  // `what` and what the user sees when it does not within the bound.
  bool waitFor(const std::function<bool()>& cond, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (!gui(cond)) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "never happened: " << what << "\n" << describe();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // What a user would see: the active window, the modal one, the front
  // document and where the X server has the focus.
  std::string describe() {
    std::string s = gui([this] {
      auto nameOf = [](QWidget* w) -> std::string {
        if (w == nullptr) return "none";
        return std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\"";
      };
      std::string d = "  active window: " + nameOf(QApplication::activeWindow()) + "\n";
      d += "  modal window: " + nameOf(QApplication::activeModalWidget()) + "\n";
      QWidget* focus = QApplication::focusWidget();
      d += std::string("  focus widget: ") + (focus ? focus->metaObject()->className() : "none") + " in " +
           nameOf(focus ? focus->window() : nullptr) + " (X window " +
           std::to_string(focus ? uint32_t(focus->window()->winId()) : 0u) + ")\n";
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        d += "  its text: " + box->text().toStdString() + "\n";
      if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          d += "  its name field: \"" + name->text().toStdString() + "\"\n";
      d += "  pop-up: " + nameOf(QApplication::activePopupWidget()) + "\n";
      if (form_) {
        TDrawWindowWidget* front = form_->activeDrawWindow();
        d += "  front document: " + (front ? front->window().paper().name() : std::string("none")) + "\n";
      }
      return d;
    });
    s += "  X focus window: " + std::to_string(x.focusWindow()) + "\n";
    return s;
  }

  void parkPointer() { x.moveTo(x.screenWidth() - 2, x.screenHeight() - 2); }

  // Whether the program has the window of `w` where the X server has it: a
  // window manager places and moves windows, and until the program has read
  // where, its screen points of a widget are not where the pointer meets
  // it. Called on the program's thread.
  std::string whereIs(QWidget* w) {
    int left = 0, top = 0;
    QWidget* window = w->window();
    const bool known = x.originOf(uint32_t(window->winId()), left, top);
    const QPoint qt = window->mapToGlobal(QPoint(0, 0));
    return std::string(window->metaObject()->className()) + " at " + std::to_string(qt.x()) + "," +
           std::to_string(qt.y()) + " for the program, " +
           (known ? std::to_string(left) + "," + std::to_string(top) : std::string("unknown")) + " for the server";
  }
  bool placedAsSeen(QWidget* w) {
    int left = 0, top = 0;
    QWidget* window = w->window();
    return x.originOf(uint32_t(window->winId()), left, top) && window->mapToGlobal(QPoint(0, 0)) == QPoint(left, top);
  }

  // Where `local` (a point of w, in its own coordinates) lies on the X
  // server's screen, once the server has w's window; false (a failure
  // added) when it never has. Called from the test's thread.
  [[nodiscard]] bool screenPointOf(QWidget* w, QPoint local, QPoint& at, const std::string& what) {
    return waitFor(
        [&] {
          int left = 0, top = 0;
          if (!x.originOf(uint32_t(w->window()->winId()), left, top)) return false;
          at = QPoint(left, top) + w->mapTo(w->window(), local);
          return true;
        },
        what);
  }

  // Clicks a widget as the mouse does, once the pointer is over it where
  // the X server shows it (a window manager may still be placing its
  // window, and the program may hold an old place of it); the press is held
  // until the widget has it. A window manager holds a press on a window
  // back while it hands that window the focus, and keys sent meanwhile
  // overtake it (a menu opened by a key would close on it).
  // `local` (the widget's own coordinates) is where, when not its middle.
  // `approach`, when given, is a point of the widget the pointer rests on
  // first, until the widget has it under the pointer: a widget that lights
  // a part up as the pointer comes onto it takes a click only there.
  void clickWidget(QWidget* widget, const std::string& what, std::optional<QPoint> local = std::nullopt,
                   std::optional<QPoint> approach = std::nullopt) {
    QPoint at;
    std::string seen;
    if (!waitFor(
            [&] {
              QWidget* window = widget->window();
              const auto id = uint32_t(window->winId());
              int left = 0, top = 0;
              if (!widget->isVisible() || !x.originOf(id, left, top)) {
                seen = "the widget is not shown";
                return false;
              }
              at = QPoint(left, top) + widget->mapTo(window, local.value_or(widget->rect().center()));
              x.moveTo(at.x(), at.y());
              if (!x.isInside(id, x.topWindowAt(at.x(), at.y()))) {
                seen = "another window lies over it";
                return false;
              }
              return true;
            },
            "the pointer over " + what)) {
      ADD_FAILURE() << seen << "; " << whereIs(widget);
      return;
    }
    if (approach) {
      const QPoint near = at - local.value_or(widget->rect().center()) + *approach;
      x.moveTo(near.x(), near.y());
      (void)waitFor([widget] { return widget->underMouse(); }, what + ": the pointer over it");
      x.moveTo(at.x(), at.y());
    }
    x.press();
    (void)waitFor([widget] { return QApplication::mouseButtons() != Qt::NoButton || !widget->isVisible(); }, what + " pressed");
    x.release();
    parkPointer();
  }

  // ---- documents ----
  // A stroke across the middle of the window's view, as the mouse draws it,
  // where the user sees the view (a floating panel may lie over its
  // centre); waits until it has changed the window's document (`what` on
  // failure).
  void strokeOn(TDrawWindowWidget* w, const std::string& what) {
    constexpr int kHalf = 40, kDrop = 10;
    const std::vector<uint32_t> was = gui([w] { return pixelsOf(w->window().paper()); });
    // The centre, else a spot near it, whose whole stroke the view shows.
    QPoint from;
    const auto findStart = [&] {
      QWidget* view = w->viewport();
      if (!placedAsSeen(view)) return false;
      const QPoint centre = view->mapToGlobal(view->rect().center());
      const auto seen = [view](QPoint start) {
        for (int i = 0; i <= 8; ++i)
          if (QApplication::widgetAt(start + QPoint(2 * kHalf * i / 8, kDrop * i / 8)) != view) return false;
        return true;
      };
      for (int dy : {0, -50, 50})
        for (int dx : {0, -60, 60})
          if (seen(centre + QPoint(dx - kHalf, dy))) {
            from = centre + QPoint(dx - kHalf, dy);
            return true;
          }
      return false;
    };
    if (!waitFor(findStart, what + ": the middle of the view, uncovered")) return;
    x.drag(from.x(), from.y(), from.x() + 2 * kHalf, from.y() + kDrop);
    parkPointer();
    (void)waitFor([&] { return !w->window().isStrokeOpen() && pixelsOf(w->window().paper()) != was; }, what);
  }

  // The document window whose document has this file name, or null.
  TDrawWindowWidget* documentNamed(const std::string& fileName) {
    for (TDrawWindowWidget* w : form_->drawWindows())
      if (std::filesystem::path(w->window().paper().name()).filename() == fileName) return w;
    return nullptr;
  }

  // The window the last command made: one not in `before`, once it is idle.
  TDrawWindowWidget* waitForNewWindow(const QList<TDrawWindowWidget*>& before) {
    TDrawWindowWidget* made = nullptr;
    (void)waitFor(
        [&] {
          for (TDrawWindowWidget* w : form_->drawWindows())
            if (!before.contains(w)) made = w;
          return made != nullptr && !made->window().isReplaying();
        },
        "a new document window");
    return made;
  }

  // Empty when `w` is the document the user works in: the main window active
  // (in Qt, at the X server and for the window manager), `w` the front
  // document window, the Layers panel and the status bar showing it.
  // Called on the program's thread.
  std::string whyNotInFront(TDrawWindowWidget* w) {
    if (w == nullptr) return "no such document window";
    if (QApplication::activeWindow() != form_.get()) return "the main window is not active";
    if (form_->activeDrawWindow() != w) return "another document window is active";
    const QList<QMdiSubWindow*> stack = form_->documentArea()->subWindowList(QMdiArea::StackingOrder);
    if (stack.isEmpty() || stack.last()->widget() != w) return "another document window lies on top";
    if (!x.isInside(x.focusWindow(), uint32_t(form_->winId()))) return "the X server has the focus elsewhere";
    if (x.windowManagerRuns() && x.activeWindow() != uint32_t(form_->winId()))
      return "the window manager calls another window active";
    const IToolTarget* panels = form_->toolWindow()->model().docWindow();
    if (panels == nullptr || const_cast<IToolTarget*>(panels)->drawWindow() != &w->window())
      return "the Layers panel and the tool window show another document";
    const TPaper& doc = w->window().paper();
    if (form_->statusPanels().panelText(2).toStdString() != formatImageSizeStatus(doc.width(), doc.height()))
      return "the status bar shows another size: " + form_->statusPanels().panelText(2).toStdString();
    return {};
  }
  // Waits until `w` is the document the user works in; a failure saying why
  // not when it never is.
  void expectInFront(TDrawWindowWidget* w, const std::string& what) {
    std::string why;
    if (!waitFor([&] { return (why = whyNotInFront(w)).empty(); }, what)) {
      ADD_FAILURE() << why;
    }
  }

  // Empty when `window` is the active window in Qt, at the X server (it
  // holds the keyboard focus) and for the window manager. Called on the
  // program's thread.
  std::string whyNotActive(QWidget* window) {
    if (QApplication::activeWindow() != window) return "it is not the active window";
    const auto id = uint32_t(window->winId());
    if (!x.isInside(x.focusWindow(), id)) return "the X server has the focus elsewhere";
    if (x.windowManagerRuns() && x.activeWindow() != id) return "the window manager calls another window active";
    return {};
  }

  // Waits until the window manager has handled everything done so far: a
  // focus it hands over late (a window shown or hidden a moment ago) would
  // otherwise land after the next keys, and close a menu they open.
  void syncWindowManager() {
    if (x.askWindowManager()) (void)waitFor([this] { return x.windowManagerAnswered(); }, "the window manager answers");
  }
  // Waits until `window` is active and stays so once the window manager has
  // caught up; a failure saying why not when it never is.
  void expectActive(QWidget* window, const std::string& what) {
    std::string why;
    syncWindowManager();
    if (!waitFor([&] { return (why = whyNotActive(window)).empty(); }, what)) ADD_FAILURE() << why;
  }

  // Empty when `window` (a dialog, a message box) is what the user faces:
  // active (`whyNotActive`) and stacked over every other shown window of the
  // program. Called on the program's thread.
  std::string whyNotOnTop(QWidget* window) {
    if (std::string why = whyNotActive(window); !why.empty()) return why;
    const auto id = uint32_t(window->winId());
    const std::vector<uint32_t> stack = x.stackingOrder();
    const auto place = [&stack](uint32_t w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
    if (place(id) == std::ssize(stack)) return "it is not in the stacking order";
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top == window || !top->isVisible() || top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) continue;
      const auto p = place(uint32_t(top->winId()));
      if (p != std::ssize(stack) && p > place(id))
        return std::string("the window ") + top->metaObject()->className() + " \"" + top->windowTitle().toStdString() +
               "\" lies over it";
    }
    return {};
  }

  // ---- dialogs ----
  // Waits for a modal window of type T to be up as the user sees it: on top
  // and holding the keys (`whyNotOnTop`), also for the window manager, which
  // hands the focus over a moment after the program shows the window; keys
  // sent before would go to the window behind. Null (and a failure saying
  // why) when none comes.
  template <typename T>
  T* waitForDialog(const std::string& what) {
    T* found = nullptr;
    std::string why = "none is up";
    const auto onTop = [&] {
      found = dynamic_cast<T*>(QApplication::activeModalWidget());
      why = found == nullptr || !found->isVisible() ? "none is up" : whyNotOnTop(found);
      return why.empty();
    };
    if (!waitFor(onTop, what)) ADD_FAILURE() << what << ": " << why;
    // Still so once the window manager has caught up.
    syncWindowManager();
    if (found != nullptr && !waitFor(onTop, what + ", once the window manager has caught up"))
      ADD_FAILURE() << what << ": " << why;
    return found;
  }

  // Types `text` into a one-line field that holds the keys, replacing what
  // it shows, a key at a time as a user watching it does: the next key once
  // the field shows the one before. A burst of keys outruns the program: a
  // completion list that one key opens takes the keyboard only after the
  // next keys were queued for the field, and the program, reading that grab
  // late, sends the keys after it into the hidden list, which picks a name
  // of its own. False (and a failure) when a key does not show.
  bool typeInto(QLineEdit* field, const std::string& text, const std::string& what) {
    if (!waitFor([field] { return field->hasFocus(); }, what + " takes the keys")) return false;
    x.key("ctrl+a");
    if (!waitFor([field] { return field->selectedText() == field->text(); }, what + " all selected")) return false;
    for (size_t i = 0; i < text.size(); ++i) {
      x.type(text.substr(i, 1));
      const QString shown = QString::fromStdString(text.substr(0, i + 1));
      if (!waitFor([&] { return field->text() == shown; }, what + " shows \"" + shown.toStdString() + "\""))
        return false;
    }
    return true;
  }

  // Answers the file dialog up now with a path, typed into its name field,
  // and Enter; waits until it is gone.
  void answerFileDialog(const std::string& path) {
    QFileDialog* dialog = waitForDialog<QFileDialog>("a file dialog");
    if (dialog == nullptr) return;
    auto* name = gui([dialog] { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); });
    if (name == nullptr) {
      ADD_FAILURE() << "the file dialog has no name field";
      return;
    }
    if (!typeInto(name, path, "the file dialog's name field")) return;
    x.key("return");
    (void)waitFor([dialog] { return QApplication::activeModalWidget() != dialog; }, "the file dialog closes");
  }

  // Answers the save dialog up now with `path`, a file that is there, and
  // Yes to the dialog's own question whether to replace it; the program's
  // question that follows (`what`) must then be on top and read as the
  // string `question` says of `path`, and takes No. False (and a failure)
  // when a question does not come, or something more is asked after the No.
  [[nodiscard]] bool refuseToSaveOver(const std::string& path, uint32_t question, const std::string& what) {
    answerFileDialog(path);
    QMessageBox* replace = waitForDialog<QMessageBox>("the dialog's replace question");
    if (replace == nullptr) return false;
    const QString replaceText = gui([replace] { return replace->text(); });
    clickWidget(gui([replace] { return static_cast<QWidget*>(replace->button(QMessageBox::Yes)); }), "Yes, replace");
    QMessageBox* asked = nullptr;
    if (!waitFor(
            [&] {
              auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
              if (box == nullptr || !box->isVisible() || box->text() == replaceText) return false;
              asked = box;
              return true;
            },
            what))
      return false;
    std::string why;
    EXPECT_TRUE(waitFor([&] { return (why = whyNotOnTop(asked)).empty(); }, what + " on top")) << why;
    // The box shows the string's line breaks as Qt writes them.
    QString expected = QString::fromStdString(formatRes(question, {path}));
    expected.replace(QChar('\r'), QChar('\n'));
    EXPECT_EQ(gui([&] { return asked->text().toStdString(); }), expected.toStdString());
    x.key("n");
    return waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "nothing more is asked");
  }

  // A replay that ran to its end reports in a box of its own: answered.
  void answerReplayReport() {
    if (waitForDialog<TFormEventReport>("the replay's report") != nullptr) x.key("return");
    (void)waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "the replay's report closes");
  }

  // ---- files ----
  // A picture file of the given size, written as the program writes it.
  std::string makePicture(const std::string& name, int width, int height) {
    const std::string path = dir.file(name);
    const bool saved = gui([&] {
      TDrawWindowWidget* w = form_->newDrawWindow(QStringLiteral("maker"), width, height, 72);
      if (w == nullptr) return false;
      const bool ok = form_->saveDrawWindow(*w, QString::fromStdString(path));
      w->window().exchangeModified(false);
      QWidget* frame = w->parentWidget();
      frame->close();
      delete frame;
      return ok;
    });
    return saved ? path : std::string();
  }

  // The program ended and started again: its exit writes the preferences
  // into store, the next start reads them and shows its main window as
  // start-up does. False when they could not be written or read.
  [[nodiscard]] bool restartProgram(CSettingsStore& store) {
    const bool ok = gui([&] {
      const bool saved = appProfile().save(store);
      messages.setMainWindow(nullptr);
      form_.reset();
      resetAppProfile();
      const bool loaded = appProfile().load(store);
      form_ = std::make_unique<TMainForm>();
      messages.setMainWindow(form_.get());
      form_->show();
      return saved && loaded;
    });
    return waitFor([this] { return form_->windowHandle()->isExposed(); }, "the main window shows again") && ok;
  }

  CXDisplay& x = xDisplay();
  testing::TempFolder dir;
  QtMessageService messages;
  ScopedMessageService scope{messages};

 private:
  std::unique_ptr<TMainForm> form_;
};

}  // namespace pg::realwin
