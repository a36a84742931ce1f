#pragma once
// The help pages in a window of the program: where the desktop has no browser
// to take them, F1 still shows the shipped pages, read by a text browser whose
// links stay inside the help folder.
#include <QString>

class QWidget;

namespace pg {

// The window's object name, by which a second F1 finds the open one.
inline constexpr const char* kHelpWindowName = "HelpWindow";

// Shows the page in the help window (one per owner, raised when already
// open); false when the page cannot be read.
[[nodiscard]] bool showHelpWindow(const QString& page, QWidget* owner);

}  // namespace pg
