#pragma once
// A print that goes to a file (a PDF under a name) is one more file the
// program writes: it replaces the file as every save does, whole or not at
// all, and durably.
#include <functional>

class QPrinter;

namespace pg {

// Whether painting on printer writes a file of its own: PDF output under a
// name, and not the page a print preview draws.
[[nodiscard]] bool printerWritesFile(QPrinter& printer);

// Runs paint, which paints every page on printer and answers whether it
// could. When the printer writes a file, paint writes it into a temporary
// beside it, and the file is replaced only when paint succeeded and the
// temporary holds a whole PDF; otherwise the file stays as it was and the
// temporary goes. Answers whether the print succeeded.
[[nodiscard]] bool printThroughFile(QPrinter& printer, const std::function<bool()>& paint);

}  // namespace pg
