#include "app/batch_stop.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <iterator>

namespace pg {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
// The stop requests of a batch run: a session's end, Ctrl+C, and the
// terminal it runs in closed.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction gPrevious[std::size(kStopSignals)] {};
bool gReplaced[std::size(kStopSignals)] = {};

// Async-signal-safe: a flag, or the end of the process when one was raised already.
void onBatchStop(int signal) {
  if (gStopSignal != 0) _exit(batchStoppedStatus(signal));
  gStopSignal = signal;
}

}  // namespace

int batchStoppedStatus(int signal) { return 128 + signal; }

CBatchStopSignals::CBatchStopSignals() {
  gStopSignal = 0;
  struct sigaction action {};
  action.sa_handler = onBatchStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  installed_ = true;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    gReplaced[i] = false;
    // One the run was started to ignore (nohup, a background job) stays
    // ignored: whoever started it so asked not to be stopped by it.
    struct sigaction now {};
    if (::sigaction(kStopSignals[i], nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN)
      continue;
    gReplaced[i] = ::sigaction(kStopSignals[i], &action, &gPrevious[i]) == 0;
    installed_ = installed_ && gReplaced[i];
  }
}

CBatchStopSignals::~CBatchStopSignals() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i)
    if (gReplaced[i]) ::sigaction(kStopSignals[i], &gPrevious[i], nullptr);
  gStopSignal = 0;
}

int batchStopSignal() { return gStopSignal; }

}  // namespace pg
