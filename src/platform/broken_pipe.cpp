#include "platform/broken_pipe.h"

#include <signal.h>

namespace pg {

namespace {
// The write that raised it fails with EPIPE once this returns.
void onBrokenPipe(int) {}
}  // namespace

bool answerBrokenPipesWithErrors() {
  struct sigaction now {};
  if (::sigaction(SIGPIPE, nullptr, &now) != 0) return false;
  if ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN) return true;
  struct sigaction action {};
  action.sa_handler = onBrokenPipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGPIPE, &action, nullptr) == 0;
}

}  // namespace pg
