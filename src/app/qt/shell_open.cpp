/*
 * Decides whether text is an address with a scheme or a file path, then hands the resulting URL to
 * the desktop. Browser use is limited to a few schemes.
 */
#include "app/qt/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace pg {

namespace {

// "C:" or "/home": not an address. Schemes have two letters or more.
bool looksLikeAddress(const QString& text) {
  // A one-letter scheme, such as a drive letter, is not taken as an address, and a plain path has
  // no scheme at all.
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && url.scheme().size() > 1;
}

}  // namespace

bool shellOpen(const QString& pathOrAddress) {
  if (pathOrAddress.isEmpty()) return false;
  // A path becomes a file URL made from its absolute form.
  const QUrl url = looksLikeAddress(pathOrAddress)
                       ? QUrl(pathOrAddress, QUrl::StrictMode)
                       : QUrl::fromLocalFile(QFileInfo(pathOrAddress).absoluteFilePath());
  return QDesktopServices::openUrl(url);
}

bool isBrowserAddress(const QString& address) {
  if (!looksLikeAddress(address)) return false;
  static const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                       QStringLiteral("mailto")};
  // The scheme is compared in lower case, so "HTTP:" passes too.
  return kSchemes.contains(QUrl(address, QUrl::StrictMode).scheme().toLower());
}

bool navigateUrl(const QString& address) {
  // A refused address never reaches the desktop.
  return isBrowserAddress(address) && QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

}  // namespace pg
