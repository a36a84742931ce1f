#pragma once
// Event > Upload events and Help > the home page: each opens a web page in
// the desktop's browser. The program ships no address of its own (and no
// upload service): whoever installs it sets them in the settings file, as
// strings under the program's key. Without a usable address the item is
// shown disabled and its status tip says that no address is set; with one,
// the status tip shows it.
#include <functional>
#include <string_view>

namespace pg {

class TMainActions;

// The names of the two addresses under the program's key.
inline constexpr std::string_view kHomePageValue = "HomePage";
inline constexpr std::string_view kEventUploadPageValue = "EventUploadPage";

// Binds both commands; `mayRun` answers whether they may run now (as the
// open command: no document window, or the active one idle).
void bindWebPageCommands(TMainActions& actions, const std::function<bool()>& mayRun);

}  // namespace pg
