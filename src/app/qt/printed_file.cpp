#include "app/qt/printed_file.h"

#include <QFile>
#include <QPaintEngine>
#include <QPrinter>

#include <unistd.h>

#include <string>

#include "app/whole_pdf.h"
#include "platform/file_io.h"

namespace pg {

bool printerWritesFile(QPrinter& printer) {
  // A print preview draws its pages on a recording engine of its own,
  // whatever file the printer names.
  const QPaintEngine* engine = printer.paintEngine();
  return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
         (engine == nullptr || engine->type() != QPaintEngine::Picture);
}

bool printThroughFile(QPrinter& printer, const std::function<bool()>& paint) {
  if (!printerWritesFile(printer)) return paint();
  const QString name = printer.outputFileName();
  const std::string target = QFile::encodeName(name).toStdString();
  std::string temporary;
  const int fd = openReplacement(target, temporary);
  if (fd < 0) return false;
  // The toolkit opens the temporary by its name: the same file the
  // replacement holds open, locked, and syncs before the rename.
  printer.setOutputFileName(QFile::decodeName(QByteArray::fromStdString(temporary)));
  bool ok = paint();
  printer.setOutputFileName(name);
  // The toolkit's PDF output keeps quiet about a write that failed: what
  // reached the file is read back (the replacement's descriptor only writes).
  if (ok) {
    ReadOpen why = ReadOpen::Missing;
    const int written = openRegularForRead(temporary, why);
    ok = written >= 0 && isWholePdf(written);
    if (written >= 0) ::close(written);
  }
  return finishReplacement(fd, temporary, target, ok);
}

}  // namespace pg
