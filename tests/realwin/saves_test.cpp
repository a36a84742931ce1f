// Save and Save As write the file the user meant, through the real save
// dialog: a document without a file it may be written to (new, recovered
// from a damaged file, a replayed recording) asks for a name on Ctrl+S, and
// the file it came from keeps its bytes.
#include <filesystem>

#include <QAction>
#include <QMessageBox>

#include "app/qt/main_actions.h"
#include "app/qt/new_document_dialog.h"
#include "platform/res_ids.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace saves_test {

class Saves : public RealWindow {};

TEST_F(Saves, SaveAndSaveAsWriteTheFileTheUserNames) {
  const std::string picture = makePicture("picture.png", 280, 200);
  const std::string recording = makePicture("recording.kci", 300, 220);
  const std::string damaged = makePicture("damaged.kci", 320, 240);
  ASSERT_FALSE(picture.empty() || recording.empty() || damaged.empty());
  std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) * 2 / 3);
  struct Case {
    const char* what;
    const char* openKeys;
    std::string source;  // empty: the new-document dialog
    bool warns;          // a message box comes first
    const char* saveKeys;
    std::string target;
    bool replays = false;  // its report comes once the replay has run
  };
  const Case cases[] = {
      {"a recovered document, Save", "ctrl+o", damaged, true, "ctrl+s", dir.file("recovered.kci")},
      {"a replayed recording, Save", "alt+ctrl+o", recording, false, "ctrl+s", dir.file("replayed.kci"), true},
      {"a new document, Save", "ctrl+n", "", false, "ctrl+s", dir.file("new.png")},
      {"an opened picture, Save As", "ctrl+o", picture, false, "shift+ctrl+s", dir.file("picture2.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sourceBytes = c.source.empty() ? std::string() : bytesOf(c.source);
    const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
    x.key(c.openKeys);
    if (c.source.empty()) {
      ASSERT_NE(waitForDialog<TFormNew>("the new-document dialog"), nullptr);
      x.key("return");
    } else {
      answerFileDialog(c.source);
    }
    if (c.warns) {
      ASSERT_NE(waitForDialog<QMessageBox>("the warning"), nullptr);
      x.key("return");
    }
    TDrawWindowWidget* made = waitForNewWindow(before);
    ASSERT_NE(made, nullptr);
    if (c.replays) answerReplayReport();
    expectInFront(made, "the opened document in front");
    strokeOn(made, "a stroke on it");
    x.key(c.saveKeys);
    answerFileDialog(c.target);  // the dialog asks for the name
    EXPECT_TRUE(waitFor([&] { return made->window().fileName() == c.target && std::filesystem::exists(c.target); },
                        "the document saved under the name given"));
    if (!c.source.empty()) {
      EXPECT_EQ(bytesOf(c.source), sourceBytes) << "the file it came from was written";
    }
  }
}

// Event > Save events (Ctrl+Alt+S) and File > Save layer onto the file
// another window holds: after the dialog's own replace question comes the
// one that says another window shows the file, on top, naming it; No
// writes nothing.
TEST_F(Saves, SavingOverAFileAnotherWindowHoldsAsksFirst) {
  struct Case {
    const char* what;
    const char* held;
    const char* keys;    // the save's key, or
    const char* action;  // its menu command
  };
  const Case cases[] = {
      {"the events", "held.kci", "alt+ctrl+s", nullptr},
      {"the layer", "held.png", nullptr, "ActLyrSaveAs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string held = makePicture(c.held, 240, 180);
    ASSERT_FALSE(held.empty());
    const std::string bytes = bytesOf(held);
    ASSERT_NE(gui([&] { return form().openFile(QString::fromStdString(held)); }), nullptr);
    const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
    x.key("ctrl+n");
    ASSERT_NE(waitForDialog<TFormNew>("the new-document dialog"), nullptr);
    x.key("return");
    TDrawWindowWidget* made = waitForNewWindow(before);
    ASSERT_NE(made, nullptr);
    expectInFront(made, "the new document in front");
    strokeOn(made, "a stroke on it");

    if (c.keys != nullptr) {
      x.key(c.keys);
    } else {
      // As its menu item runs it: the dialog's loop is the event loop's own.
      QMetaObject::invokeMethod(qApp, [this, &c] { form().actions().action(c.action)->trigger(); }, Qt::QueuedConnection);
    }
    ASSERT_TRUE(refuseToSaveOver(held, kResSaveOverOpenFile, "the question about the file open in another window"));
    EXPECT_EQ(bytesOf(held), bytes) << "the file another window holds was written";
  }
}

}  // namespace saves_test
}  // namespace pg::realwin
