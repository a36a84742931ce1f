#include "app/qt/help_window.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

namespace pg {

namespace {
constexpr int kHelpWidth = 720, kHelpHeight = 560;
}  // namespace

bool showHelpWindow(const QString& page, QWidget* owner) {
  const QFileInfo file(page);
  if (!file.isFile() || !file.isReadable()) return false;
  auto* browser = owner != nullptr ? owner->findChild<QTextBrowser*>(QString::fromLatin1(kHelpWindowName)) : nullptr;
  if (browser == nullptr) {
    browser = new QTextBrowser(owner);
    browser->setObjectName(QString::fromLatin1(kHelpWindowName));
    browser->setWindowFlag(Qt::Window);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    // Links to other sites would need the browser that is missing.
    browser->setOpenExternalLinks(false);
    browser->setSearchPaths({file.absolutePath()});
    browser->resize(kHelpWidth, kHelpHeight);
    QObject::connect(browser, &QTextBrowser::sourceChanged, browser,
                     [browser] { browser->setWindowTitle(browser->documentTitle()); });
  }
  browser->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
  browser->setWindowTitle(browser->documentTitle());
  browser->show();
  browser->raise();
  browser->activateWindow();
  return true;
}

}  // namespace pg
