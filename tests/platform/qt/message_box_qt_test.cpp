/*
 * Tests the Qt message service. Answers map to modal results, and built boxes get the kind's icon,
 * buttons, caption and text. A captioned warning is shown modally and answered from inside its own
 * loop, and the owner window is chosen. Each test makes sure a QApplication exists in SetUp before
 * it uses the fixture's service.
 */
#include "platform/qt/message_box_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include "platform/string_table.h"
#include "test_support/qt_app.h"

namespace pg {
namespace {

class QtMessageServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureQtApp(); }
  QtMessageService service;
};

TEST_F(QtMessageServiceTest, AnswersMapToModalResults) {
  EXPECT_EQ(modalResultOf(QMessageBox::Ok), kMrOk);
  EXPECT_EQ(modalResultOf(QMessageBox::Cancel), kMrCancel);
  EXPECT_EQ(modalResultOf(QMessageBox::Yes), kMrYes);
  EXPECT_EQ(modalResultOf(QMessageBox::No), kMrNo);
  EXPECT_EQ(modalResultOf(QMessageBox::NoButton), kMrCancel);  // closed with Escape
}

TEST_F(QtMessageServiceTest, ButtonSets) {
  EXPECT_EQ(standardButtons(MessageButtons::YesNo), QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(standardButtons(MessageButtons::OkCancel), QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(standardButtons(MessageButtons::YesNoCancel), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  for (MessageButtons set : {MessageButtons::YesNo, MessageButtons::OkCancel, MessageButtons::YesNoCancel}) {
    // Each button set builds a question box whose standard buttons must equal the mapped set, so
    // no button is added or dropped.
    auto box = service.buildBox(MessageKind::Question, "q", set);
    EXPECT_EQ(box->standardButtons(), standardButtons(set));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    // Each button of the box answers its own modal result.
    for (QAbstractButton* b : box->buttons())
      EXPECT_NE(modalResultOf(box->standardButton(b)), 0);
  }
}

TEST_F(QtMessageServiceTest, WarningBoxHasTheCaptionIconAndOk) {
  auto box = service.buildBox(MessageKind::Warning, "一行目\r二行目");
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  // The caption is the kind's word followed by the program name in parentheses.
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("警告 (Pigmora)"));
  // A bare carriage return in the message becomes a newline in the box text.
  EXPECT_EQ(box->text(), QString::fromUtf8("一行目\n二行目"));
  auto info = service.buildBox(MessageKind::Information, "i");
  EXPECT_EQ(info->icon(), QMessageBox::Information);
  EXPECT_EQ(info->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
}

// A module that names its messages itself: its caption, the warning's icon
// and button.
TEST_F(QtMessageServiceTest, AWarningUnderItsOwnCaption) {
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QTimer answer;
  // captionedWarning returns only after its box closes. This zero-interval timer fires from inside
  // that modal loop, records the active modal box's caption, icon and buttons, and accepts it.
  // Without the timer the call would block the test.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      icon = box->icon();
      buttons = box->standardButtons();
      box->accept();
    }
  });
  answer.start(0);
  service.captionedWarning("x", "SANE Error");
  EXPECT_EQ(title, QStringLiteral("SANE Error"));
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(QtMessageServiceTest, CaptionFollowsTheLanguageModule) {
  // The override is read when the box is built, so resetting the strings before the check does not
  // change the caption already set.
  overrideResStrings("65314\tWarning\n");
  auto box = service.buildBox(MessageKind::Warning, "x");
  resetResStrings();
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Warning (Pigmora)"));
}

TEST_F(QtMessageServiceTest, OwnerIsTheActiveWindowElseTheMainWindowElseNone) {
  EXPECT_EQ(service.ownerWindow(), nullptr);  // before the main window exists: the desktop
  auto box = service.buildBox(MessageKind::Warning, "x");
  EXPECT_EQ(box->parentWidget(), nullptr);
  {
    QWidget mainWindow;
    service.setMainWindow(&mainWindow);
    // An active window would be chosen before the main window, so these checks run only when none
    // is active.
    if (!QApplication::activeWindow()) {
      EXPECT_EQ(service.ownerWindow(), &mainWindow);
      EXPECT_EQ(service.buildBox(MessageKind::Information, "y")->parentWidget(), &mainWindow);
    }
  }
  EXPECT_EQ(service.ownerWindow(), nullptr);  // the main window is gone
}

}  // namespace
}  // namespace pg
