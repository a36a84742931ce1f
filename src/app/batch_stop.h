#pragma once
// A batch run is its user's to stop: SIGTERM, SIGINT or SIGHUP (the terminal
// it runs in closed; one the run was started to ignore stays ignored) raise a flag that
// the run reads between the slices of its replay (a tenth of a second at
// most where the recording can be cut, between the points of a stroke and
// between events). The run then ends without writing its picture, and the
// process's exit status says why: 128 + the signal's number, as a shell
// reports a process the signal ended (143 for SIGTERM, 130 for SIGINT, 129 for SIGHUP). A
// second signal ends the process at once with that status.
namespace pg {

class CBatchStopSignals {
 public:
  // Installs the handlers and forgets any stop asked before.
  CBatchStopSignals();
  // Puts the previous handlers back.
  ~CBatchStopSignals();
  CBatchStopSignals(const CBatchStopSignals&) = delete;
  CBatchStopSignals& operator=(const CBatchStopSignals&) = delete;
  // False when the system refused a handler.
  bool installed() const { return installed_; }

 private:
  bool installed_ = false;
};

// The signal that asked the run to stop; 0 while none did.
int batchStopSignal();
// The exit status of a run a signal stopped.
int batchStoppedStatus(int signal);

}  // namespace pg
