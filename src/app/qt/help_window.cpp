#include "app/qt/help_window.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace pg {

namespace {
constexpr int kHelpWidth = 720, kHelpHeight = 560;
}  // namespace

bool showHelpWindow(const QString& page, QWidget* owner) {
  const QFileInfo file(page);
  if (!file.isFile() || !file.isReadable()) return false;
  QWidget* window = owner != nullptr ? owner->findChild<QWidget*>(QString::fromLatin1(kHelpWindowName)) : nullptr;
  QTextBrowser* browser = window != nullptr ? window->findChild<QTextBrowser*>() : nullptr;
  if (browser == nullptr) {
    // A dialog that is not modal: Escape and its Close button both close it.
    auto* dialog = new QDialog(owner, Qt::Window);
    window = dialog;
    window->setObjectName(QString::fromLatin1(kHelpWindowName));
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // Closed, it gives the focus back to where it was when the help opened,
    // where no window manager would.
    if (owner != nullptr) {
      QPointer<QWidget> back = QApplication::focusWidget();
      QObject::connect(dialog, &QDialog::finished, owner, [owner, back] {
        QWidget* to = back != nullptr && back->isVisible() ? back.data() : owner;
        to->window()->activateWindow();
        to->setFocus(Qt::ActiveWindowFocusReason);
      });
    }
    browser = new QTextBrowser(window);
    // Links to other sites would need the browser that is missing.
    browser->setOpenExternalLinks(false);
    browser->setSearchPaths({file.absolutePath()});
    // Where no window manager draws a frame with a close box, the window
    // closes by its own button (and by Escape, as a dialog does).
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    window->resize(kHelpWidth, kHelpHeight);
    QObject::connect(browser, &QTextBrowser::sourceChanged, window,
                     [window, browser] { window->setWindowTitle(browser->documentTitle()); });
  }
  browser->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
  window->setWindowTitle(browser->documentTitle());
  window->show();
  window->raise();
  window->activateWindow();
  browser->setFocus();
  return true;
}

}  // namespace pg
