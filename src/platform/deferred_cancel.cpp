#include "platform/deferred_cancel.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace pg {

namespace {

using SetCancelTypeFn = int (*)(int, int*);

std::atomic<int> gHolders{0};
std::atomic<uint64_t> gDeferred{0};

// The C library's own, looked up once at start-up: a lookup in the middle of
// a thread's start would take the loader's lock there.
SetCancelTypeFn nextSetCancelType() {
  static const SetCancelTypeFn next =
      reinterpret_cast<SetCancelTypeFn>(::dlsym(RTLD_NEXT, "pthread_setcanceltype"));
  return next;
}

[[maybe_unused]] const bool gLookedUp = nextSetCancelType() != nullptr;

}  // namespace

CDeferredCancels::CDeferredCancels() { gHolders.fetch_add(1, std::memory_order_acq_rel); }

CDeferredCancels::~CDeferredCancels() { gHolders.fetch_sub(1, std::memory_order_acq_rel); }

uint64_t CDeferredCancels::deferred() { return gDeferred.load(std::memory_order_relaxed); }

}  // namespace pg

extern "C" int pthread_setcanceltype(int type, int* oldType) {
  const pg::SetCancelTypeFn next = pg::nextSetCancelType();
  if (next == nullptr) return ENOSYS;
  if (type == PTHREAD_CANCEL_ASYNCHRONOUS && pg::gHolders.load(std::memory_order_acquire) > 0) {
    type = PTHREAD_CANCEL_DEFERRED;
    pg::gDeferred.fetch_add(1, std::memory_order_relaxed);
  }
  return next(type, oldType);
}
