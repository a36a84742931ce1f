#pragma once
// A shown main window, for tests that drive it as a user does.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app_profile.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "document/doc_compose.h"
#include "document/paper.h"
#include "io/qt/file_dialog.h"
#include "platform/message_service.h"
#include "test_support/qt_app.h"
#include "test_support/qt_wait.h"
#include "test_support/temp_folder.h"
#include "toolwin/qt/event_view.h"
#include "ui/qt/dock_float_manager.h"
#include "ui/qt/dock_view.h"

namespace pg::testing {

// The composed picture, every pixel, rows from the top.
inline std::vector<uint32_t> composedPicture(TPaper& doc) {
  CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, false);
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < doc.composite().Height; ++y)
    for (int32_t x = 0; x < doc.composite().Width; ++x) out.push_back(doc.composite().getPixel(x, y));
  return out;
}

// Whether two documents compose to the same pixels (a live document and its
// replay, say).
inline bool sameComposite(TPaper& a, TPaper& b) {
  return a.width() == b.width() && a.height() == b.height() && composedPicture(a) == composedPicture(b);
}

class MainFormFixture : public ::testing::Test {
 protected:
  static TMainForm& makeForm() {
    ensureQtApp();
    return *new TMainForm;
  }
  void SetUp() override {
    form.resize(900, 700);
    form.show();
  }
  void TearDown() override { delete &form; }

  TMainForm& form = makeForm();
};

// A file's bytes (none when it cannot be read), to tell whether a save
// wrote it.
inline std::vector<char> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}

// Messages kept, questions answered from a queue (then refused), and a
// look at the screen as each warning or information comes up.
class AnsweringMessages final : public MessageService {
 public:
  void warning(const std::string& text) override {
    warnings.push_back(text);
    if (atWarning) atWarning();
  }
  void information(const std::string& text) override {
    infos.push_back(text);
    if (atInformation) atInformation();
  }
  int question(const std::string& text, MessageButtons buttons) override {
    questions.push_back(text);
    if (answers.empty()) return refusingAnswer(buttons);
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<std::string> warnings, infos, questions;
  std::deque<int> answers;
  std::function<void()> atWarning;
  std::function<void()> atInformation;
};

// A shown main window the test owns: replays run at full speed, `Messages`
// takes the messages instead of boxes showing them, files go to a temporary
// folder, and the windows are closed without the save question. `Base` is
// the kind of test (a parameterised one, say).
template <typename Messages, typename Base = ::testing::Test>
class ShownMainForm : public Base {
 protected:
  void SetUp() override {
    appProfile().eventWait = 0;
    form.resize(1200, 800);
    form.show();
  }
  void TearDown() override {
    for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
  }

  Messages messages;
  ScopedMessageService scope{messages};
  TempFolder dir;
  // The application exists before the window.
  static TMainForm* makeForm() {
    ensureQtApp();
    return new TMainForm;
  }
  std::unique_ptr<TMainForm> owned{makeForm()};
  TMainForm& form = *owned;
};

// The same, active once set up (the document area answers its active window
// only while the main window is active), for tests that drive the window's
// commands and its file dialogs; a dialog answered by the test is the real
// one again after it.
template <typename Messages, typename Base = ::testing::Test>
class ActiveMainForm : public ShownMainForm<Messages, Base> {
 protected:
  void SetUp() override {
    ShownMainForm<Messages, Base>::SetUp();
    ASSERT_TRUE(activateAndWait(this->form));
  }
  void TearDown() override {
    (void)setFileDialogRunner(nullptr);
    ShownMainForm<Messages, Base>::TearDown();
  }
};

// A shown main window for tests that paint, record and replay through it,
// its messages recorded.
class PaintingFormFixture : public ShownMainForm<RecordingMessageService> {
 protected:
  // Saves w's recording through Event > Save events as an event file named
  // `name` in the folder, opens it for replay in a new window as Event >
  // Open does and waits until the replay ends; null when it did not open.
  TDrawWindowWidget* replayThroughEventFile(TDrawWindowWidget& w, const std::string& name) {
    const std::string saved = dir.file(name);
    w.eventFileDialog = [saved](TDrawWindowWidget&, const std::string&) { return saved; };
    if (!commandEnabled(form, "ActEventSaveAs")) return nullptr;
    form.actions().action("ActEventSaveAs")->trigger();
    TDrawWindowWidget* replay = form.openEventsForReplay(QString::fromStdString(saved));
    if (replay == nullptr || !eventually([replay] { return !replay->window().isReplaying(); })) return nullptr;
    return replay;
  }
};

// A shown main window made afresh for one case of a table, with replays at
// full speed and messages recorded instead of shown (the application made
// first, by ensureQtApp).
struct PaintingForm {
  explicit PaintingForm(int width = 1200, int height = 800) {
    appProfile().eventWait = 0;
    form.resize(width, height);
    form.show();
  }
  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  TMainForm form;
};

// The names of the rows the form's event log shows; none, failing the test,
// where the form has no event log.
inline std::vector<std::string> eventLogRows(TMainForm& form) {
  TCustomDockView* panel = form.dockManager().panel(QStringLiteral("EventView"));
  auto* log = panel != nullptr ? panel->findChild<TEventView*>() : nullptr;
  if (log == nullptr) {
    ADD_FAILURE() << "no event log";
    return {};
  }
  std::vector<std::string> names;
  for (int32_t i = 0; i < log->logList().getCount(); ++i) names.push_back(log->logList().getItemName(i));
  return names;
}

// The recording at path opened in form for a replay the test steps (the
// form shown, its tick stopped), every reading of the replay's clock a
// slice later (a long packet lets the user in at each of its stop
// questions), ticked until it has replayed `events` events; null when the
// window did not open. The caller checks how far it got.
inline TDrawWindowWidget* replayByHandUpTo(TMainForm& form, const std::string& path, uint32_t events) {
  form.show();
  form.timer().stop();
  TDrawWindowWidget* w = form.openEventsForReplay(QString::fromStdString(path));
  if (w == nullptr) return nullptr;
  w->window().setReplayClock([now = uint64_t{0}]() mutable { return now += kReplaySliceMs; });
  for (int tick = 0; tick < 100 && w->window().replayedEvents() < events; ++tick) emit form.ticked();
  return w;
}

}  // namespace pg::testing
