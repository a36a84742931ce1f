// The folder a file dialog starts in: File > Open starts in the last folder
// used, by an open or by a save (Save As) elsewhere, and so does the Save As
// of a document that has no folder of its own yet.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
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

// The next file dialogs answer with `file`, in that file's folder, as the
// real one does; the folder each started in is kept in `startedIn`.
void answerWith(const fs::path& file, std::vector<std::string>& startedIn) {
  (void)setFileDialogRunner([&startedIn, file](SFileDialogRequest& r) {
    startedIn.push_back(r.folder);
    r.fileName = file.string();
    r.folder = file.parent_path().string();
    return true;
  });
}

TEST(DialogFolders, OpenStartsInTheLastFolderUsed) {
  testing::ensureQtApp();
  RecordingMessageService messages;
  ScopedMessageService scope(messages);
  testing::TempFolder dir;
  const fs::path pictures = fs::path(dir.path()) / "pictures", saved = fs::path(dir.path()) / "saved";
  fs::create_directories(pictures);
  fs::create_directories(saved);
  TMTC picture(16, 12);
  ASSERT_EQ(pngSaveImage((pictures / "a.png").string(), picture, 0, false), kRcOk);
  appProfile().loadPath = dir.path().string();
  TMainForm form;
  form.show();
  std::vector<std::string> startedIn;
  const auto answer = [&startedIn](const fs::path& file) { answerWith(file, startedIn); };
  answer(pictures / "a.png");
  testing::runCommand(form, "ActFileOpen");
  ASSERT_EQ(form.drawWindows().size(), 1);
  answer(saved / "b.png");
  testing::runCommand(form, "ActFileSaveAs");
  ASSERT_TRUE(fs::exists(saved / "b.png"));
  answer(saved / "b.png");
  testing::runCommand(form, "ActFileOpen");
  (void)setFileDialogRunner(nullptr);
  ASSERT_EQ(startedIn.size(), 3u);
  EXPECT_EQ(startedIn[0], dir.path().string()) << "the first open where the preferences say";
  EXPECT_EQ(startedIn[2], saved.string()) << "the open after a Save As elsewhere";
  for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
}

TEST(DialogFolders, SaveAsOfANewDocumentStartsWhereTheLastOpenWas) {
  testing::ensureQtApp();
  RecordingMessageService messages;
  ScopedMessageService scope(messages);
  testing::TempFolder dir;
  const fs::path home = fs::path(dir.path()) / "home", pictures = fs::path(dir.path()) / "pictures";
  fs::create_directories(home);
  fs::create_directories(pictures);
  TMTC picture(16, 12);
  ASSERT_EQ(pngSaveImage((pictures / "a.png").string(), picture, 0, false), kRcOk);
  appProfile().loadPath = home.string();
  appProfile().savePath = home.string();
  TMainForm form;
  form.show();
  std::vector<std::string> startedIn;
  const auto answer = [&startedIn](const fs::path& file) { answerWith(file, startedIn); };
  answer(pictures / "a.png");
  testing::runCommand(form, "ActFileOpen");
  ASSERT_EQ(form.drawWindows().size(), 1);
  // A new document: it has no file, so its Save As has no folder of its own.
  ASSERT_NE(form.newDrawWindow(QStringLiteral("new"), 40, 30, 72), nullptr);
  answer(pictures / "new.png");
  testing::runCommand(form, "ActFileSaveAs");
  (void)setFileDialogRunner(nullptr);
  ASSERT_EQ(startedIn.size(), 2u);
  EXPECT_EQ(startedIn[1], pictures.string()) << "the Save As of the new document";
  EXPECT_TRUE(fs::exists(pictures / "new.png"));
  for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
}

}  // namespace dialog_folders_test
}  // namespace pg
