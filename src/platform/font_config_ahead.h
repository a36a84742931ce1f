#pragma once
// CFontConfigAhead: the font configuration (the system's font settings and
// its cache of the installed fonts) loaded on a thread of its own while the
// program starts. Whatever looks a font up first loads it, on the thread it
// runs on: at start-up that is the toolkit, at the main window's first
// widget with text, a fifth of the instructions the main window's making
// took. Loaded beside the toolkit's own start, the lookup finds it there.
//
// A lookup that comes while the load is still running loads a configuration
// of its own; the library keeps the first one made and drops the other, so
// the two never disagree (and the lookup is no slower than without).
#include <thread>

namespace pg {

class CFontConfigAhead {
 public:
  // Starts the load; where no thread can be had, nothing is loaded ahead.
  CFontConfigAhead();
  // Waits for the load.
  ~CFontConfigAhead();
  CFontConfigAhead(const CFontConfigAhead&) = delete;
  CFontConfigAhead& operator=(const CFontConfigAhead&) = delete;

 private:
  std::thread thread_;
};

}  // namespace pg
