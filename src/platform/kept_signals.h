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
// change of these dispositions made through the C library (sigaction or
// signal, or under another of its names: sigset, sigignore, ssignal,
// sysv_signal, bsd_signal, __sigaction, __sysv_signal) anywhere in this process is not applied (the caller is told it
// succeeded, and asked for the old one it gets the one in force): there is
// no moment at which a signal finds the program's handling gone, whichever
// thread the kernel hands it to. A child the library forks is its own: there
// the change applies (a reader run as a process is ended by SIGTERM). What a
// library changes around the C library (a raw system call), and the calling
// thread's mask, are put back after every call into the library and once
// more when the keeper ends.
// SIGPIPE is held in one way only: a library may ignore it or answer it
// with a handler of its own (the print system ignores it for its sockets),
// but not set it back to its default, nor to a handler that resets itself
// to the default as it is called (SA_RESETHAND, System V's signal), with
// which a write to a pipe or socket whose other end has gone would end the
// program instead of failing. Set so around the C library, it is put back
// with the rest.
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
  struct sigaction pipe_ {};
  bool pipeNoted_ = false;
  sigset_t blocked_{};
  bool maskNoted_ = false;
};

}  // namespace pg
