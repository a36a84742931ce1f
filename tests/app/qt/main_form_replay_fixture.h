#pragma once
// Replays through a main window the test steps by hand: the strokes of the
// work recorded, a longer recording of many strokes, and the steps these
// tests take with them (the Event menu's Stop inside a step, a file chosen
// in a command's dialog, the replay's own recording saved and replayed).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <QTimer>

#include "app/batch_fixture.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/menu_command.h"
#include "app/qt/recorded_replay_work.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "io/legacy_document.h"
#include "io/legacy_document_fixture.h"
#include "io/qt/file_dialog.h"
#include "platform/message_service.h"
#include "record/event_store.h"
#include "record/legacy_stream_fixture.h"
#include "test_support/qt_wait.h"

namespace pg::test {

class MainFormReplay : public ReplayAtFullSpeed {
 protected:
  void trigger(TMainForm& form, const char* name) { testing::runCommand(form, name); }
  // Lets the 50 ms timer tick until the window's replay ends.
  static bool replayEnds(TDrawWindow& w) {
    return testing::eventually([&] { return !w.isReplaying(); });
  }
  static bool samePixels(TPaper& a, TPaper& b) { return testing::sameComposite(a, b); }
  // A version 1.1 document of one white layer of w x h that carries the
  // stream s, saved under name; its path.
  std::string whiteLegacyDocument(const char* name, int32_t w, int32_t h, const LegacyStream& s) {
    LegacyDocLayerData layer;
    layer.pixels.assign(size_t(w) * size_t(h), 0xFFFFFFu);
    const std::string path = r.dir.file(name);
    EXPECT_TRUE(saveLegacyDocument(path, writeLegacyDocument(legacyHeader(w, h), {layer}, s.bytes())));
    return path;
  }
  // Chooses the command with its file dialog answering path.
  void triggerWithFile(TMainForm& form, const char* command, const std::string& path) {
    (void)setFileDialogRunner([path](SFileDialogRequest& request) {
      request.fileName = path;
      return true;
    });
    trigger(form, command);
    (void)setFileDialogRunner(nullptr);
  }
  // Ticks once; where the step lets the user in, chooses the Event menu's
  // Stop (enabled) with the answer queued for its question. Answers whether
  // the user was let in.
  bool chooseStopInsideTheNextStep(TMainForm& form, int answer) {
    bool chosen = false;
    QTimer::singleShot(0, &form, [&] {
      form.actions().updateAll();
      EXPECT_TRUE(form.actions().action("ActEventStop")->isEnabled());
      messages.queueAnswer(answer);
      trigger(form, "ActEventStop");
      chosen = true;
    });
    emit form.ticked();
    return chosen;
  }
  // The form shown with its tick stopped (the test steps by hand), replaying
  // the strokes.
  TDrawWindowWidget* replayStrokesByHand(TMainForm& form) {
    form.show();
    form.timer().stop();
    return form.openEventsForReplay(QString::fromStdString(r.dir.file("strokes.ke4")));
  }
  // The same with every reading of the replay's clock 10 ms later: short
  // slices, a tick ends inside a stroke.
  TDrawWindowWidget* replayStrokesInShortSlices(TMainForm& form) {
    TDrawWindowWidget* w = replayStrokesByHand(form);
    if (w != nullptr) w->window().setReplayClock([now = uint64_t{0}]() mutable { return now += 10; });
    return w;
  }
  // Sixty strokes more on the work, enough that a replay is far from its
  // end after any one command; its recording saved as "long.ke4". Whether
  // it was saved.
  [[nodiscard]] bool recordLongWork() {
    for (int i = 0; i < 60; ++i) r.f.paint(ReplayFixture::line(4.0f + float(i % 30), 5 + i % 7, 50, 40 - i % 20, 16));
    CPaperEventDocument events(*r.f.x.doc);
    return saveEventFile(r.dir.file("long.ke4"), events, false).saved();
  }
  // The form shown with its tick stopped, replaying "long.ke4" in short
  // slices (many ticks to the end), ticked to inside its first stroke; null
  // where the window did not open.
  TDrawWindowWidget* replayLongWorkIntoItsFirstStroke(TMainForm& form) {
    form.show();
    form.timer().stop();
    TDrawWindowWidget* w = form.openEventsForReplay(QString::fromStdString(r.dir.file("long.ke4")));
    if (w == nullptr) return nullptr;
    w->window().setReplayClock([now = uint64_t{0}]() mutable { return now += 10; });
    for (int i = 0; i < 2; ++i) emit form.ticked();  // the reset point, then a slice of the first stroke
    return w;
  }
  // w's recording saved through Event > Save As under `name` in the folder,
  // opened for replay and ticked to its end; that replay's window, or null.
  TDrawWindowWidget* replayItsSavedRecording(TMainForm& form, TDrawWindowWidget& w, const std::string& name) {
    const std::string saved = r.dir.file(name);
    w.eventFileDialog = [saved](TDrawWindowWidget&, const std::string&) { return saved; };
    trigger(form, "ActEventSaveAs");
    TDrawWindowWidget* again = form.openEventsForReplay(QString::fromStdString(saved));
    for (int i = 0; again != nullptr && i < 100000 && again->window().isReplaying(); ++i) emit form.ticked();
    return again;
  }

  // The recording's own fixture installs a message service of its own;
  // this one comes after it.
  Recorded r;
  RecordingMessageService messages;
  ScopedMessageService scope{messages};
};

}  // namespace pg::test
