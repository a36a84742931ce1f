// What a save says: a box while the preferences ask to confirm saves, the
// status bar once "Confirm when saving" is unticked; a failure always in a
// box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>

#include "app/app_profile.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "app/qt/modal_dialog.h"
#include "app/qt/preference_dialog.h"
#include "app/qt/status_panels.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "io/qt/file_dialog.h"
#include "platform/message_service.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace save_message_test {

class SaveMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    resetAppProfile();
  }
  void TearDown() override {
    (void)setFileDialogRunner(nullptr);
    resetAppProfile();
  }
  // Save As to the path, through the menu and the save dialog.
  void saveAs(TMainForm& form, const std::string& path) {
    (void)setFileDialogRunner([path](SFileDialogRequest& r) {
      r.fileName = path;
      return true;
    });
    testing::runCommand(form, "ActFileSaveAs");
  }
  size_t shownOf(MessageKind kind) const {
    size_t n = 0;
    for (const auto& s : messages.shown()) n += s.kind == kind ? 1 : 0;
    return n;
  }

  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  testing::TempFolder dir;
};

TEST_F(SaveMessage, UntickingConfirmWhenSavingMovesTheMessageToTheStatusBar) {
  TMainForm form;
  form.show();
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("saved"), 64, 48, 72);
  ASSERT_NE(w, nullptr);
  const std::string kci = dir.file("saved.kci");

  saveAs(form, kci);
  ASSERT_EQ(shownOf(MessageKind::Information), 1u) << "confirmed in a box";
  const std::string said = messages.shown().back().text;
  messages.clear();

  // Preferences > Documents: untick "Confirm when saving", OK.
  testing::onDialog<TFormPreference>([](TFormPreference& d) {
    auto* confirm = d.findChild<QCheckBox*>(QStringLiteral("ChkSaveConfirm"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(confirm->isChecked());
    QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(6, confirm->height() / 2));
    EXPECT_FALSE(confirm->isChecked());
  });
  testing::runCommand(form, "ActEditOpt");
  ASSERT_TRUE(appProfile().silentFileIO);

  testing::runCommand(form, "ActFileSave");
  EXPECT_TRUE(messages.shown().empty()) << "no box";
  EXPECT_EQ(form.statusPanels().panelText(3).toStdString(), said);

  // A save that fails is still shown in a box.
  saveAs(form, (std::filesystem::path(dir.path()) / "missing" / "folder" / "x.kci").string());
  EXPECT_EQ(shownOf(MessageKind::Warning), 1u);
  EXPECT_EQ(shownOf(MessageKind::Information), 0u);
}

}  // namespace save_message_test
}  // namespace pg
