// The folder a file dialog starts in: File > Open starts in the last folder
// used, by an open or by a save (Save As) elsewhere, and so does the Save As
// of a document that has no folder of its own yet.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_profile.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "io/file_dialog_kinds.h"
#include "io/image_codecs.h"
#include "io/qt/file_dialog.h"
#include "platform/message_service.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace dialog_folders_test {

namespace fs = std::filesystem;

// A main window over a folder of the test's own; the file dialogs answer as
// the real one does, with the file asked for, in that file's folder, and the
// folder each started in is kept.
class DialogFolders : public ::testing::Test {
 protected:
  DialogFolders() { testing::ensureQtApp(); }
  ~DialogFolders() override {
    (void)setFileDialogRunner(nullptr);
    if (form_)
      for (TDrawWindowWidget* w : form_->drawWindows()) w->window().exchangeModified(false);
  }
  // A folder of that name in the test's folder, made now.
  fs::path folder(const char* name) const {
    const fs::path f = fs::path(dir_.path()) / name;
    fs::create_directories(f);
    return f;
  }
  // A small picture saved as a PNG there.
  static void putPicture(const fs::path& file) {
    TMTC picture(16, 12);
    ASSERT_EQ(pngSaveImage(file.string(), picture, 0, false), kRcOk);
  }
  // The window, made once the preferences are set.
  TMainForm& form() {
    if (!form_) {
      form_ = std::make_unique<TMainForm>();
      form_->show();
    }
    return *form_;
  }
  // The next file dialogs answer with `file`.
  void answer(const fs::path& file) {
    (void)setFileDialogRunner([this, file](SFileDialogRequest& r) {
      startedIn.push_back(r.folder);
      r.fileName = file.string();
      r.folder = file.parent_path().string();
      return true;
    });
  }

  RecordingMessageService messages_;
  ScopedMessageService scope_{messages_};
  testing::TempFolder dir_;
  std::unique_ptr<TMainForm> form_;
  std::vector<std::string> startedIn;
};

TEST_F(DialogFolders, OpenStartsInTheLastFolderUsed) {
  const fs::path pictures = folder("pictures"), saved = folder("saved");
  putPicture(pictures / "a.png");
  appProfile().loadPath = dir_.path().string();
  answer(pictures / "a.png");
  testing::runCommand(form(), "ActFileOpen");
  ASSERT_EQ(form().drawWindows().size(), 1);
  answer(saved / "b.png");
  testing::runCommand(form(), "ActFileSaveAs");
  ASSERT_TRUE(fs::exists(saved / "b.png"));
  answer(saved / "b.png");
  testing::runCommand(form(), "ActFileOpen");
  ASSERT_EQ(startedIn.size(), 3u);
  EXPECT_EQ(startedIn[0], dir_.path().string()) << "the first open where the preferences say";
  EXPECT_EQ(startedIn[2], saved.string()) << "the open after a Save As elsewhere";
}

TEST_F(DialogFolders, SaveAsOfANewDocumentStartsWhereTheLastOpenWas) {
  const fs::path home = folder("home"), pictures = folder("pictures");
  putPicture(pictures / "a.png");
  appProfile().loadPath = home.string();
  appProfile().savePath = home.string();
  answer(pictures / "a.png");
  testing::runCommand(form(), "ActFileOpen");
  ASSERT_EQ(form().drawWindows().size(), 1);
  // A new document: it has no file, so its Save As has no folder of its own.
  ASSERT_NE(form().newDrawWindow(QStringLiteral("new"), 40, 30, 72), nullptr);
  answer(pictures / "new.png");
  testing::runCommand(form(), "ActFileSaveAs");
  ASSERT_EQ(startedIn.size(), 2u);
  EXPECT_EQ(startedIn[1], pictures.string()) << "the Save As of the new document";
  EXPECT_TRUE(fs::exists(pictures / "new.png"));
}

}  // namespace dialog_folders_test
}  // namespace pg
