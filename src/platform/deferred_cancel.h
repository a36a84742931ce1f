#pragma once
// A library's worker thread may ask to be cancelled asynchronously: SANE's
// reader threads do as they start, and a backend cancels its reader at the
// end of every page and at every cancel. Such a cancel lands wherever the
// thread happens to be, inside the C library's allocator or its stdio as
// well, and whatever lock the thread held there stays taken for good: the
// next allocation or write of the program that needs that lock waits for
// ever (a scan, or anything after it, hangs). While a CDeferredCancels
// lives (a scanner session makes one), a request for asynchronous
// cancellation from any thread of this process is granted as deferred
// cancellation, and the caller told it succeeded: the thread ends at its
// next cancellation point (a read, write, poll or sleep; a reader writing
// its pipe reaches one at every block), where the C library holds no lock.
// The program's pthread_setcanceltype stands in front of the C library's for
// every library it loads, later ones too (the link exports it).
#include <cstdint>

namespace pg {

class CDeferredCancels {
 public:
  CDeferredCancels();
  ~CDeferredCancels();
  CDeferredCancels(const CDeferredCancels&) = delete;
  CDeferredCancels& operator=(const CDeferredCancels&) = delete;

  // How many requests for asynchronous cancellation this process has turned
  // into deferred ones.
  [[nodiscard]] static uint64_t deferred();
};

}  // namespace pg
