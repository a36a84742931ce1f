#pragma once
// A long operation that cannot be cut into steps (a filter over the largest
// layer) asks between its bands whether the one who started it wants it to
// stop. Whoever starts such work installs the question for its time
// (CStopCheck, on the thread that runs the work); the work asks stopAsked()
// on that thread at the points where it can give up and put back what it
// changed, and then fails as it fails on any other refusal. Helper threads
// never ask: no question is installed on them.
#include <cstdint>
#include <functional>

namespace pg {

class CStopCheck {
 public:
  // Installs asked on the calling thread until the scope ends; the scopes
  // around it stay installed (each of them may ask for a stop too).
  explicit CStopCheck(std::function<bool()> asked);
  ~CStopCheck();
  CStopCheck(const CStopCheck&) = delete;
  CStopCheck& operator=(const CStopCheck&) = delete;

 private:
  friend bool stopAsked();
  std::function<bool()> asked_;
  CStopCheck* outer_;
};

// For its scope no question installed before it on this thread is asked:
// work whose steps cannot be put back as a whole (many operations in one
// packet, each changing the document for good) runs to its end. Questions
// installed inside it are asked as usual.
class CStopHold {
 public:
  CStopHold();
  ~CStopHold();
  CStopHold(const CStopHold&) = delete;
  CStopHold& operator=(const CStopHold&) = delete;

 private:
  CStopCheck* held_;
};

// True when a question installed on this thread answers true, the innermost
// asked first; false without any.
[[nodiscard]] bool stopAsked();

// Rows a row-by-row operation over a whole layer (a fill) runs between two
// questions: at the widest layer a few tens of milliseconds.
inline constexpr int64_t kStopAskRowSpan = 256;

}  // namespace pg
