/*
 * Puts the program's formats on Qt's clipboard as a custom QMimeData and reads back whatever the
 * clipboard holds. Each write rebuilds a fresh data object from entries_ and hands it to the
 * clipboard. Entries are shared pointers, so a delayed format renders once and keeps its bytes in
 * every object that holds it. owned compares the clipboard's current object with the last one
 * published; when another program holds the clipboard, entries_ is dropped before a format is
 * added. Reads convert the toolkit image to BMP bytes, and on X11 a fetcher is offered for other
 * programs' data.
 */
#include "platform/qt/qt_clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringList>

#include <new>

namespace pg {

// One format: its data, or the renderer that makes it on the first request.
struct CQtClipboard::Entry {
  QByteArray data;
  ClipboardRenderer render;
  bool rendered = false;

  // rendered is set before the renderer runs, so a request made while it runs gets the current
  // (empty) bytes rather than a second render. A renderer that returns nothing, or throws, leaves
  // the entry empty for good. Clearing render frees whatever it captured.
  const QByteArray& get() {
    if (!rendered && render) {
      rendered = true;
      try {
        if (auto bytes = render()) data = QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                                     static_cast<qsizetype>(bytes->size()));
      } catch (...) {
        data.clear();
      }
      render = nullptr;
    }
    return data;
  }
};

namespace {

QString mimeOf(std::string_view format) {
  return QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()));
}

// The data object on Qt's clipboard; it shares the entries, so a delayed
// format is rendered once whichever object asks.
class PigmoraMimeData final : public QMimeData {
 public:
  explicit PigmoraMimeData(std::map<std::string, std::shared_ptr<CQtClipboard::Entry>, std::less<>> entries)
      : entries_(std::move(entries)) {}

  QStringList formats() const override {
    QStringList list;
    for (const auto& [format, entry] : entries_) list << mimeOf(format);
    return list;
  }
  // Names are matched as UTF-8 strings exactly as they were announced.
  bool hasFormat(const QString& mime) const override { return entries_.count(mime.toStdString()) != 0; }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType) const override {
    auto it = entries_.find(mime.toStdString());
    if (it == entries_.end()) return {};
    const QByteArray& data = it->second->get();
    // Empty bytes become an invalid QVariant, so a failed render reads as no data.
    return data.isEmpty() ? QVariant() : QVariant(data);
  }

 private:
  std::map<std::string, std::shared_ptr<CQtClipboard::Entry>, std::less<>> entries_;
};

// The toolkit's own picture, which carries no bytes of its own: offered as
// a 32-bit BMP file, top-down, with a V4 header naming the alpha mask.
constexpr std::string_view kToolkitImage = "application/x-qt-image";

QByteArray bmpOfImage(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return {};
  // The 14-byte file header plus the 108-byte V4 info header.
  constexpr int kHeader = 14 + 108;
  const qsizetype rowBytes = qsizetype{image.width()} * 4;
  // For example, a 2×3 image has rowBytes 8, so total is 122 + 24 = 146.
  const qsizetype total = kHeader + rowBytes * image.height();
  QByteArray b(total, '\0');
  auto* p = reinterpret_cast<uint8_t*>(b.data());
  const auto put = [p](qsizetype at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  p[0] = 'B', p[1] = 'M';
  put(2, static_cast<uint32_t>(total), 4);
  put(10, kHeader, 4);
  put(14, 108, 4);
  put(18, static_cast<uint32_t>(image.width()), 4);
  // A negative height marks the rows as stored top-down, matching scan-line order.
  put(22, static_cast<uint32_t>(-image.height()), 4);
  put(26, 1, 2);
  put(28, 32, 2);
  put(30, 3, 4);  // bit fields
  put(54, 0x00FF0000u, 4), put(58, 0x0000FF00u, 4), put(62, 0x000000FFu, 4), put(66, 0xFF000000u, 4);
  for (int y = 0; y < image.height(); ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    // ARGB32 pixels are 0xAARRGGBB words, and put writes them low byte first: blue, green, red,
    // alpha, which matches the masks above.
    for (int x = 0; x < image.width(); ++x) put(kHeader + y * rowBytes + qsizetype{4} * x, row[x], 4);
  }
  return b;
}

// This is null when the application is not a QGuiApplication, and every method then fails without
// touching Qt.
QClipboard* systemClipboard() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

}  // namespace

CQtClipboard::CQtClipboard() = default;
CQtClipboard::~CQtClipboard() = default;

bool CQtClipboard::owned() const {
  QClipboard* cb = systemClipboard();
  return cb && current_ && cb->mimeData() == current_.data();
}

bool CQtClipboard::publish() {
  QClipboard* cb = systemClipboard();
  if (!cb) return false;
  // Qt's clipboard deletes the object it held before, which nulls current_'s old target; the
  // shared entries stay alive in the new object.
  auto* data = new (std::nothrow) PigmoraMimeData(entries_);
  if (!data) return false;
  current_ = data;
  cb->setMimeData(data);  // the clipboard owns it now
  return true;
}

bool CQtClipboard::hasFormat(std::string_view format) {
  QClipboard* cb = systemClipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  if (format == kToolkitImage) return data && data->hasImage();
  QString mime = mimeOf(format);
  // For this program's own delayed format, data(mime) triggers its render; a format whose bytes
  // are empty counts as absent.
  return !format.empty() && data && data->hasFormat(mime) && !data->data(mime).isEmpty();
}

bool CQtClipboard::offersFormat(std::string_view format) {
  QClipboard* cb = systemClipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  if (format.empty() || !data) return false;
  if (format == kToolkitImage) return data->hasImage();
  // Only the listed formats are checked, so nothing is rendered.
  return data->formats().contains(mimeOf(format));
}

bool CQtClipboard::empty(bool force) {
  QClipboard* cb = systemClipboard();
  // Without force, the clipboard is left alone while this program holds it, and the call returns
  // false.
  if (!cb || (!force && owned())) return false;
  entries_.clear();
  return publish();
}

bool CQtClipboard::announceFormat(std::string_view format, ClipboardRenderer render) {
  if (format.empty() || !render) return false;
  if (!owned()) entries_.clear();  // someone else's data is not added to
  try {
    auto entry = std::make_shared<Entry>();
    entry->render = std::move(render);
    // A format of the same name is replaced. While the clipboard is owned, other formats stay, so
    // calls accumulate into one published object.
    entries_.insert_or_assign(std::string(format), std::move(entry));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return publish();
}

bool CQtClipboard::setData(std::string_view format, std::vector<uint8_t> block) {
  if (format.empty() || block.empty()) return false;
  if (!owned()) entries_.clear();
  try {
    auto entry = std::make_shared<Entry>();
    entry->data = QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
    // Marked as rendered, so get returns these bytes without looking for a renderer.
    entry->rendered = true;
    entries_.insert_or_assign(std::string(format), std::move(entry));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return publish();
}

bool CQtClipboard::readFormat(std::string_view format, const ClipboardReader& reader) {
  QClipboard* cb = systemClipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  if (format.empty() || !reader || !data) return false;
  QString mime = mimeOf(format);
  if (format != kToolkitImage && !data->hasFormat(mime)) return false;
  const QByteArray bytes = format == kToolkitImage ? (data->hasImage() ? bmpOfImage(qvariant_cast<QImage>(data->imageData()))
                                                                       : QByteArray())
                                                   : data->data(mime);
  if (bytes.isEmpty()) return false;
  // The result is the reader's own; empty data never reaches it.
  return reader(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

ClipboardFetch CQtClipboard::fetcherFor(std::string_view format, uint64_t limit) {
  // The toolkit's own picture is made by the toolkit from whatever kind the
  // owner offers: it stays the toolkit's read.
  if (format.empty() || format == kToolkitImage || systemClipboard() == nullptr ||
      QGuiApplication::platformName() != QLatin1String("xcb") || owned())
    return {};
  SSelectionRequest request;
  request.display = qEnvironmentVariable("DISPLAY").toStdString();
  request.target = std::string(format);
  request.limit = limit;
  // The request is captured by value, so the fetcher stays valid after this object changes.
  return [request](const SelectionQuestion& ask) { return fetchSelection(request, ask); };
}

}  // namespace pg
