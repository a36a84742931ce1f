#include "platform/kept_signals.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>

namespace pg {

namespace {

using SigactionFn = int (*)(int, const struct sigaction*, struct sigaction*);
using SignalFn = sighandler_t (*)(int, sighandler_t);

// The functions these definitions stand in front of: a sanitizer's, when the
// program runs under one (it keeps its own handlers safe), else the C
// library's. Looked up once; a lookup is no async-signal-safe call, so it is
// made at start-up too, before any handler could call in.
template <class Fn>
Fn nextOf(std::atomic<void*>& cache, const char* interceptor, const char* name) {
  void* f = cache.load(std::memory_order_acquire);
  if (f == nullptr) {
    f = ::dlsym(RTLD_DEFAULT, interceptor);
    if (f == nullptr) f = ::dlsym(RTLD_NEXT, name);
    cache.store(f, std::memory_order_release);
  }
  return reinterpret_cast<Fn>(f);
}

std::atomic<void*> gNextSigaction{nullptr};
std::atomic<void*> gNextSignal{nullptr};

SigactionFn nextSigaction() { return nextOf<SigactionFn>(gNextSigaction, "__interceptor_sigaction", "sigaction"); }
SignalFn nextSignal() { return nextOf<SignalFn>(gNextSignal, "__interceptor_signal", "signal"); }

[[maybe_unused]] const bool gLookedUp = nextSigaction() != nullptr && nextSignal() != nullptr;

// How many keepers live, and in which process (a forked child is not held).
std::atomic<int> gKeepers{0};
std::atomic<pid_t> gKeeperProcess{0};

// Whether a disposition is the default or becomes it by itself: a handler
// that resets itself (SA_RESETHAND, as System V's signal installs it) gives
// the default back to the kernel as it is called. The kernel reads the
// handler's place alone (whatever SA_SIGINFO says): a null one is the
// default.
bool reachesDefault(sighandler_t disposition, int flags) {
  return disposition == SIG_DFL || (disposition != SIG_IGN && (flags & SA_RESETHAND) != 0);
}

// Whether a change of the signal to the disposition is not applied.
bool changeHeld(int signal, sighandler_t disposition, int flags) {
  if (gKeepers.load(std::memory_order_acquire) <= 0 || ::getpid() != gKeeperProcess.load(std::memory_order_acquire))
    return false;
  if (signal == SIGPIPE) return reachesDefault(disposition, flags);
  return std::find(CKeptSignals::kSignals.begin(), CKeptSignals::kSignals.end(), signal) != CKeptSignals::kSignals.end();
}

int realSigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  SigactionFn f = nextSigaction();
  if (f == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return f(signal, action, old);
}

}  // namespace

CKeptSignals::CKeptSignals() {
  for (size_t i = 0; i < kSignals.size(); ++i) noted_[i] = realSigaction(kSignals[i], nullptr, &actions_[i]) == 0;
  pipeNoted_ = realSigaction(SIGPIPE, nullptr, &pipe_) == 0 && !reachesDefault(pipe_.sa_handler, pipe_.sa_flags);
  maskNoted_ = ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked_) == 0;
  gKeeperProcess.store(::getpid(), std::memory_order_release);
  gKeepers.fetch_add(1, std::memory_order_acq_rel);
}

CKeptSignals::~CKeptSignals() {
  gKeepers.fetch_sub(1, std::memory_order_acq_rel);
  putBack();
}

void CKeptSignals::putBack() const {
  for (size_t i = 0; i < kSignals.size(); ++i)
    if (noted_[i]) (void)realSigaction(kSignals[i], &actions_[i], nullptr);  // refused: nothing more to do
  // SIGPIPE only when it was set (back) to its default: ignored or answered
  // otherwise, it stays as the library set it.
  struct sigaction pipeNow {};
  if (pipeNoted_ && realSigaction(SIGPIPE, nullptr, &pipeNow) == 0 &&
      reachesDefault(pipeNow.sa_handler, pipeNow.sa_flags))
    (void)realSigaction(SIGPIPE, &pipe_, nullptr);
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

// Every sigaction and signal of this process comes here first (the
// program's own definitions come before the C library's, for the libraries
// it loads later too), and so does each other name under which the C
// library sets a disposition (System V's sigset and sysv_signal, which
// installs a handler that resets itself, bsd_signal, and the internal
// names a library may link to). A change of a kept signal (or SIGPIPE set
// back to its default) is not applied while a keeper lives; everything else
// goes on unchanged.
extern "C" int sigaction(int signal, const struct sigaction* action, struct sigaction* old) noexcept {
  if (action != nullptr && pg::changeHeld(signal, action->sa_handler, action->sa_flags))
    return old != nullptr ? pg::realSigaction(signal, nullptr, old) : 0;
  return pg::realSigaction(signal, action, old);
}

extern "C" int __sigaction(int signal, const struct sigaction* action, struct sigaction* old) noexcept {
  return sigaction(signal, action, old);
}

namespace pg {
namespace {

// The handler in force, for a change that is not applied.
sighandler_t handlerInForce(int signal) {
  struct sigaction now {};
  if (realSigaction(signal, nullptr, &now) != 0) return SIG_ERR;
  return now.sa_handler;
}

// A setter of the C library under its own name: held, or passed on.
// flags: those the setter installs a handler with.
sighandler_t setThrough(std::atomic<void*>& cache, const char* interceptor, const char* name, int signal,
                        sighandler_t handler, int flags = 0) {
  if (changeHeld(signal, handler, flags)) return handlerInForce(signal);
  SignalFn f = nextOf<SignalFn>(cache, interceptor, name);
  if (f == nullptr) {
    errno = ENOSYS;
    return SIG_ERR;
  }
  return f(signal, handler);
}

std::atomic<void*> gNextBsdSignal{nullptr};
std::atomic<void*> gNextSysvSignal{nullptr};
std::atomic<void*> gNextInnerSysvSignal{nullptr};
std::atomic<void*> gNextSigset{nullptr};
std::atomic<void*> gNextSsignal{nullptr};
std::atomic<void*> gNextSigignore{nullptr};

// Looked up at start-up as well, as above.
[[maybe_unused]] const bool gOthersLookedUp =
    nextOf<SignalFn>(gNextBsdSignal, "__interceptor_bsd_signal", "bsd_signal") != nullptr &&
    nextOf<SignalFn>(gNextSysvSignal, "__interceptor_sysv_signal", "sysv_signal") != nullptr &&
    nextOf<SignalFn>(gNextInnerSysvSignal, "__interceptor___sysv_signal", "__sysv_signal") != nullptr &&
    nextOf<SignalFn>(gNextSigset, "__interceptor_sigset", "sigset") != nullptr &&
    nextOf<SignalFn>(gNextSsignal, "__interceptor_ssignal", "ssignal") != nullptr &&
    nextOf<int (*)(int)>(gNextSigignore, "__interceptor_sigignore", "sigignore") != nullptr;

}  // namespace
}  // namespace pg

extern "C" sighandler_t signal(int signal, sighandler_t handler) noexcept {
  return pg::setThrough(pg::gNextSignal, "__interceptor_signal", "signal", signal, handler);
}

extern "C" sighandler_t bsd_signal(int signal, sighandler_t handler) noexcept {
  return pg::setThrough(pg::gNextBsdSignal, "__interceptor_bsd_signal", "bsd_signal", signal, handler);
}

extern "C" sighandler_t sysv_signal(int signal, sighandler_t handler) noexcept {
  return pg::setThrough(pg::gNextSysvSignal, "__interceptor_sysv_signal", "sysv_signal", signal, handler,
                         SA_RESETHAND | SA_NODEFER);
}

extern "C" sighandler_t __sysv_signal(int signal, sighandler_t handler) noexcept {
  return pg::setThrough(pg::gNextInnerSysvSignal, "__interceptor___sysv_signal", "__sysv_signal", signal, handler,
                         SA_RESETHAND | SA_NODEFER);
}

extern "C" sighandler_t sigset(int signal, sighandler_t disposition) noexcept {
  return pg::setThrough(pg::gNextSigset, "__interceptor_sigset", "sigset", signal, disposition);
}

// The C library's own other name of signal.
extern "C" sighandler_t ssignal(int signal, sighandler_t handler) noexcept {
  return pg::setThrough(pg::gNextSsignal, "__interceptor_ssignal", "ssignal", signal, handler);
}

// System V's way to ignore a signal: a stop request ignored goes unheard,
// so it is held like any other change.
extern "C" int sigignore(int signal) noexcept {
  if (pg::changeHeld(signal, SIG_IGN, 0)) return 0;
  const auto f = pg::nextOf<int (*)(int)>(pg::gNextSigignore, "__interceptor_sigignore", "sigignore");
  if (f == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return f(signal);
}
