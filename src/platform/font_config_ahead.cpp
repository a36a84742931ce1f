// Loading the font configuration beside the start-up.
#include "platform/font_config_ahead.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace pg {

CFontConfigAhead::CFontConfigAhead() {
  try {
    // A configuration that cannot be loaded is left to the first lookup,
    // which answers for it as it would have without this thread.
    thread_ = std::thread([] { (void)FcInit(); });
  } catch (const std::system_error&) {
    // No thread: the first lookup loads it.
  }
}

CFontConfigAhead::~CFontConfigAhead() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace pg
