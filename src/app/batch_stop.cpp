#include "app/batch_stop.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace pg {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
struct sigaction gPreviousTerm {};
struct sigaction gPreviousInt {};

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
  installed_ = ::sigaction(SIGTERM, &action, &gPreviousTerm) == 0 && ::sigaction(SIGINT, &action, &gPreviousInt) == 0;
}

CBatchStopSignals::~CBatchStopSignals() {
  ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
  ::sigaction(SIGINT, &gPreviousInt, nullptr);
  gStopSignal = 0;
}

int batchStopSignal() { return gStopSignal; }

}  // namespace pg
