#pragma once
// The signals that end the program (SIGTERM, SIGINT, SIGHUP, SIGQUIT) are
// the program's to answer: it asks about unsaved work before it ends. A
// library may set their dispositions for its own use, for the whole process
// and from a thread of its own (a scanner driver's reader thread sets
// SIGTERM back to its default as it starts, while the call that started it
// may long have returned), which leaves the next stop request ending the
// program at once, with nothing saved. A CKeptSignals is made once the
// program has set its own handling up, and lives until the program takes it
// down (a scanner session makes one of its own too). While one lives, a
// change of these dispositions made through the C library's sigaction or
// signal anywhere in this process is not applied (the caller is told it
// succeeded, and asked for the old one it gets the one in force): there is
// no moment at which a signal finds the program's handling gone, whichever
// thread the kernel hands it to. A child the library forks is its own: there
// the change applies (a reader run as a process is ended by SIGTERM). What a
// library changes around the C library (a raw system call), and the calling
// thread's mask, are put back after every call into the library and once
// more when the keeper ends.
// SIGPIPE is not among them: the print system ignores it for its own
// sockets, and putting its default back would let a later write of the
// library end the program.
#include <signal.h>

#include <array>

namespace pg {

class CKeptSignals {
 public:
  CKeptSignals();
  ~CKeptSignals();
  CKeptSignals(const CKeptSignals&) = delete;
  CKeptSignals& operator=(const CKeptSignals&) = delete;

  // Puts back what was noted.
  void putBack() const;

  // The signals kept, in order.
  static constexpr std::array<int, 4> kSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

 private:
  std::array<struct sigaction, kSignals.size()> actions_{};
  std::array<bool, kSignals.size()> noted_{};
  sigset_t blocked_{};
  bool maskNoted_ = false;
};

}  // namespace pg
