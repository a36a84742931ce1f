#include "app/qt/shell_open.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QCoreApplication>
#include <QEvent>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QTextBrowser>
#include <QtTest/QTest>
#include <QUrl>

#include "app/app_profile.h"
#include "app/help_file.h"
#include "app/qt/help_window.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "app/qt/web_page_commands.h"
#include "app/dialog_texts.h"
#include "platform/settings_store.h"
#include "ui/qt/res_text.h"
#include "platform/message_service.h"
#include "test_support/qt_app.h"

namespace pg {
namespace shell_open_test {

// Takes the addresses the desktop would have opened.
class Catcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    for (const char* scheme : {"file", "https", "http", "javascript"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
  }
  void TearDown() override {
    for (const char* scheme : {"file", "https", "http", "javascript"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  Catcher catcher;
};

TEST_F(ShellOpenTest, PathsAndAddressesGoToTheirHandlers) {
  EXPECT_TRUE(shellOpen(QStringLiteral("/pics/a b.kci")));
  EXPECT_TRUE(shellOpen(QStringLiteral("notes.txt")));
  EXPECT_TRUE(shellOpen(QStringLiteral("https://example.org/help")));
  EXPECT_FALSE(shellOpen(QString()));
  ASSERT_EQ(catcher.urls.size(), 3);
  EXPECT_EQ(catcher.urls[0].toLocalFile(), QStringLiteral("/pics/a b.kci"));
  EXPECT_EQ(catcher.urls[1].toLocalFile(), QDir::current().absoluteFilePath(QStringLiteral("notes.txt")));
  EXPECT_EQ(catcher.urls[2].toString(), QStringLiteral("https://example.org/help"));
}

TEST_F(ShellOpenTest, TheBrowserTakesWebAddressesOnly) {
  EXPECT_TRUE(navigateUrl(QStringLiteral("http://example.org/")));
  EXPECT_FALSE(navigateUrl(QStringLiteral("javascript:alert(1)")));
  EXPECT_FALSE(navigateUrl(QStringLiteral("/no/scheme")));
  EXPECT_FALSE(navigateUrl(QString()));
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].host(), QStringLiteral("example.org"));
}

// The help the F1 command opens is built beside the program, and the
// command hands that page to the desktop's browser.
TEST_F(ShellOpenTest, HelpPageIsBuiltBesideTheProgramAndF1OpensIt) {
  const QString programFolder = QFileInfo(QStringLiteral(PIGMORA_PROGRAM)).absolutePath();
  const QString page = QString::fromStdString(helpFilePath(programFolder.toStdString()));
  EXPECT_EQ(page, programFolder + QStringLiteral("/help/index.html"));
  QFile file(page);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("<title>Pigmora Help</title>"));

  resetAppProfile();
  appProfile().programFolder = programFolder.toStdString();
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  {
    TMainForm form;
    form.actions().updateAll();
    form.actions().action("actOpenHtmlHelp")->trigger();
  }
  EXPECT_TRUE(messages.shown().empty());
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toLocalFile(), page);
  resetAppProfile();
}

// With no browser on the desktop (the offscreen platform opens nothing), F1
// shows the shipped page in a window of the program, once however often it is
// pressed; a page that is not there is still a warning naming it.
TEST_F(ShellOpenTest, WithoutABrowserF1ShowsTheHelpInAWindowOfItsOwn) {
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  const QString programFolder = QFileInfo(QStringLiteral(PIGMORA_PROGRAM)).absolutePath();
  resetAppProfile();
  appProfile().programFolder = programFolder.toStdString();
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  {
    TMainForm form;
    form.actions().updateAll();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F1);
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_TRUE(messages.shown().empty());
    const QList<QWidget*> windows = form.findChildren<QWidget*>(QString::fromLatin1(kHelpWindowName));
    ASSERT_EQ(windows.size(), 1);
    QPointer<QWidget> help = windows[0];
    EXPECT_TRUE(help->isWindow());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Pigmora Help"));
    auto* page = help->findChild<QTextBrowser*>();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->toPlainText().isEmpty());
    // Without a window manager's frame it closes by Escape and by its own button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&help] { return help.isNull(); }, 5000)) << "Escape closes the help";
    form.actions().action("actOpenHtmlHelp")->trigger();
    help = form.findChild<QWidget*>(QString::fromLatin1(kHelpWindowName));
    ASSERT_FALSE(help.isNull());
    QPushButton* close = nullptr;
    for (QPushButton* b : help->findChildren<QPushButton*>()) close = b->isVisible() ? b : close;
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&help] { return help.isNull(); }, 5000)) << "the close button closes the help";
  }
  appProfile().programFolder = QDir::tempPath().toStdString() + "/no-such-program-folder";
  {
    TMainForm form;
    form.actions().updateAll();
    form.actions().action("actOpenHtmlHelp")->trigger();
    EXPECT_TRUE(form.findChildren<QWidget*>(QString::fromLatin1(kHelpWindowName)).isEmpty());
  }
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_NE(messages.shown()[0].text.find("no-such-program-folder"), std::string::npos);
  resetAppProfile();
}

// Event > Upload events and Help > the home page open the addresses the
// settings file keeps under the program's key; without a usable one the item
// shows disabled and says why in its status tip.
TEST_F(ShellOpenTest, TheUploadAndHomePageItemsOpenTheAddressesTheSettingsKeep) {
  CSettingsStore& store = appSettingsStore();
  auto setAddress = [&store](std::string_view name, const char* address) {
    if (address == nullptr)
      (void)store.deleteValue(kProfileRoot, name);  // may not be there
    else
      ASSERT_TRUE(store.setValue(kProfileRoot, name, std::string(address)));
  };
  const QString noAddress = resText(kResNoWebAddress);
  TMainForm form;
  QAction* upload = form.actions().action("ActEventUpload");
  QAction* home = form.actions().action("actWebHomePage");
  // Both are menu items of their menus.
  auto inMenus = [&form](QAction* item) {
    for (QMenu* menu : form.menuBar()->findChildren<QMenu*>())
      if (menu->actions().contains(item)) return true;
    return false;
  };
  EXPECT_TRUE(inMenus(upload));
  EXPECT_TRUE(inMenus(home));
  struct Case {
    const char* address;  // of both pages
    bool opens;
  };
  const Case cases[] = {
      {nullptr, false},
      {"", false},
      {"javascript:alert(1)", false},  // not a page for the browser
      {"https://example.org/pigmora", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address != nullptr ? c.address : "(none)");
    setAddress(kHomePageValue, c.address);
    setAddress(kEventUploadPageValue, c.address);
    form.actions().updateAll();
    for (QAction* item : {upload, home}) {
      EXPECT_TRUE(item->isVisible());
      EXPECT_EQ(item->isEnabled(), c.opens);
      EXPECT_EQ(item->statusTip(), c.opens ? QString::fromLatin1(c.address) : noAddress);
    }
  }
  // A menu does not highlight a disabled item, so its status tip cannot
  // show there: resting the pointer on it shows the reason as a tool tip.
  setAddress(kHomePageValue, nullptr);
  form.actions().updateAll();
  QMenu* helpMenu = nullptr;
  for (QMenu* menu : form.menuBar()->findChildren<QMenu*>())
    if (menu->actions().contains(home)) helpMenu = menu;
  ASSERT_NE(helpMenu, nullptr);
  helpMenu->popup(QPoint(0, 0));
  const QPoint at = helpMenu->actionGeometry(home).center();
  QHelpEvent rest(QEvent::ToolTip, at, helpMenu->mapToGlobal(at));
  QApplication::sendEvent(helpMenu, &rest);
  EXPECT_EQ(QToolTip::text(), noAddress);
  helpMenu->hide();
  setAddress(kHomePageValue, "https://example.org/pigmora");
  // Each opens its own page, as a click on its item does.
  setAddress(kEventUploadPageValue, " https://example.org/upload ");
  catcher.urls.clear();
  testing::runCommand(form, "ActEventUpload");
  testing::runCommand(form, "actWebHomePage");
  ASSERT_EQ(catcher.urls.size(), 2);
  EXPECT_EQ(catcher.urls[0].toString(), QStringLiteral("https://example.org/upload"));
  EXPECT_EQ(catcher.urls[1].toString(), QStringLiteral("https://example.org/pigmora"));
  // With a document window open they run while it is idle.
  ASSERT_NE(form.newDrawWindow("web", 32, 32, 72), nullptr);
  EXPECT_TRUE(testing::commandEnabled(form, "actWebHomePage"));
  setAddress(kEventUploadPageValue, nullptr);
  setAddress(kHomePageValue, nullptr);
}

}  // namespace shell_open_test
}  // namespace pg

#include "shell_open_test.moc"
