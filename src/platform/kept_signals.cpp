#include "platform/kept_signals.h"

#include <pthread.h>

namespace pg {

CKeptSignals::CKeptSignals() {
  for (size_t i = 0; i < kSignals.size(); ++i) noted_[i] = ::sigaction(kSignals[i], nullptr, &actions_[i]) == 0;
  maskNoted_ = ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked_) == 0;
}

CKeptSignals::~CKeptSignals() { putBack(); }

void CKeptSignals::putBack() const {
  for (size_t i = 0; i < kSignals.size(); ++i)
    if (noted_[i]) (void)::sigaction(kSignals[i], &actions_[i], nullptr);  // refused: nothing more to do
  if (!maskNoted_) return;
  // Only these signals' places in the mask: the rest of it is the thread's.
  sigset_t block, unblock;
  sigemptyset(&block);
  sigemptyset(&unblock);
  for (const int s : kSignals) (void)sigaddset(sigismember(&blocked_, s) == 1 ? &block : &unblock, s);
  (void)::pthread_sigmask(SIG_BLOCK, &block, nullptr);
  (void)::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

}  // namespace pg
