// A library of the kind the program loads and never controls (a toolkit
// plugin, here one the toolkit loads as it starts): a thread of its own sets
// signals back to their defaults when told, long after the program set up
// its own handling. Told through the FIFO "reset" in the folder
// PIGMORA_TEST_STOP_RESET names, by one byte: 's' the stop requests
// (SIGTERM, SIGINT, SIGHUP) through the C library, 'r' the same by raw
// system calls around it; 'p' SIGPIPE, after which it writes to a pipe
// whose reader has gone, as a library's write to a connection the other end
// closed. It answers through the FIFO "done" there once that is done.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QGenericPlugin>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void resetWhenTold(const std::string& folder) {
  const int in = ::open((folder + "/reset").c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char byte = 0;
  const bool told = ::read(in, &byte, 1) == 1;
  ::close(in);
  if (!told) return;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  if (byte == 'p') {
    (void)::sigaction(SIGPIPE, &fallback, nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      ::close(ends[0]);
      (void)!::write(ends[1], &byte, 1);  // fails with EPIPE, unless the signal ends the process
      ::close(ends[1]);
    }
  } else if (byte == 'r') {
    // The kernel's record of a disposition: handler, flags, restorer, mask.
    struct {
      void (*handler)(int);
      unsigned long flags;
      void (*restorer)();
      unsigned long mask;
    } reset{SIG_DFL, 0, nullptr, 0};
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) (void)::syscall(SYS_rt_sigaction, s, &reset, nullptr, sizeof reset.mask);
  } else {
    // Both roads a library takes.
    (void)::signal(SIGTERM, SIG_DFL);
    (void)::signal(SIGINT, SIG_DFL);
    (void)::sigaction(SIGHUP, &fallback, nullptr);
  }
  const int out = ::open((folder + "/done").c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) return;
  (void)!::write(out, &byte, 1);
  ::close(out);
}

}  // namespace

class CStopResetPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "stop_reset_plugin.json")
 public:
  QObject* create(const QString&, const QString&) override {
    if (const char* folder = std::getenv("PIGMORA_TEST_STOP_RESET")) std::thread(resetWhenTold, std::string(folder)).detach();
    return nullptr;
  }
};

#include "stop_reset_plugin.moc"
