#pragma once
// A driver the program calls into may leave the calling thread's
// floating-point environment changed: another rounding mode (every later
// lround and conversion goes the other way), an exception trap enabled (a
// later division by zero in a filter, harmless with the traps off, then ends
// the program with SIGFPE), or the SSE unit's flush-to-zero and
// denormals-are-zero bits set (tiny values become 0, and pictures change).
// A CKeptFloatEnvironment notes the thread's environment when it is made and
// puts it back, whole, when it ends, whichever way the work between ended.
// On x86 the SSE control and status word is noted and put back on its own
// too: that the C library's environment carries all of it is not promised.
#include <cfenv>
#include <cstdint>

namespace pg {

class CKeptFloatEnvironment {
 public:
  CKeptFloatEnvironment();
  ~CKeptFloatEnvironment();
  CKeptFloatEnvironment(const CKeptFloatEnvironment&) = delete;
  CKeptFloatEnvironment& operator=(const CKeptFloatEnvironment&) = delete;

  // Puts back what was noted (the program's own code called back from the
  // driver runs under it).
  void putBack() const;

 private:
  std::fenv_t env_{};
  bool noted_ = false;
  uint32_t sseControl_ = 0;
};

}  // namespace pg
