// While a keeper lives (a scanner session), a thread that asks to be
// cancelled asynchronously is cancelled only where the C library holds no
// lock: at its next cancellation point. Asked through the name a library
// loaded later binds to, as SANE's backends ask it.
#include "platform/deferred_cancel.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace pg {
namespace {

using SetCancelTypeFn = int (*)(int, int*);

// What a library's call reaches.
SetCancelTypeFn libraryBinding() {
  return reinterpret_cast<SetCancelTypeFn>(::dlsym(RTLD_DEFAULT, "pthread_setcanceltype"));
}

// While a keeper lives the request is granted as deferred; with none it is
// applied as asked.
TEST(DeferredCancel, AnAsynchronousRequestIsGrantedAsDeferredWhileAKeeperLives) {
  SetCancelTypeFn set = libraryBinding();
  ASSERT_NE(set, nullptr);
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "a keeper lives" : "no keeper");
    std::optional<CDeferredCancels> keeper;
    if (kept) keeper.emplace();
    struct SRun {
      SetCancelTypeFn set;
      int result = -1;
      int typeAfter = -1;
    } run{set};
    const uint64_t before = CDeferredCancels::deferred();
    pthread_t t;
    ASSERT_EQ(::pthread_create(
                  &t, nullptr,
                  [](void* p) -> void* {
                    auto* r = static_cast<SRun*>(p);
                    int old = -1;
                    r->result = r->set(PTHREAD_CANCEL_ASYNCHRONOUS, &old);
                    (void)r->set(PTHREAD_CANCEL_DEFERRED, &r->typeAfter);  // reads back what the first call left
                    return nullptr;
                  },
                  &run),
              0);
    ASSERT_EQ(::pthread_join(t, nullptr), 0);
    EXPECT_EQ(run.result, 0) << "the library is told it succeeded";
    EXPECT_EQ(run.typeAfter, kept ? PTHREAD_CANCEL_DEFERRED : PTHREAD_CANCEL_ASYNCHRONOUS);
    EXPECT_EQ(CDeferredCancels::deferred(), before + (kept ? 1 : 0));
  }
}

// A reader that allocates and frees between the writes of its blocks, as a
// backend's reader does, cancelled while it runs: the cancel finds it at a
// cancellation point, never inside the allocator (where it would leave the
// allocator's lock taken and the next allocation of the program waiting for
// ever), and the program allocates on afterwards. Cancelled many times over.
TEST(DeferredCancel, ACancelledReaderEndsOnlyAtACancellationPoint) {
  SetCancelTypeFn set = libraryBinding();
  ASSERT_NE(set, nullptr);
  struct SReader {
    SetCancelTypeFn set;
    std::atomic<bool> running{false};
    std::atomic<bool> insideAllocator{false};
    std::atomic<int> endedInside{-1};
  };
  const CDeferredCancels keeper;
  for (int round = 0; round < 50; ++round) {
    SReader reader{set};
    pthread_t t;
    ASSERT_EQ(::pthread_create(
                  &t, nullptr,
                  [](void* p) -> void* {
                    auto* r = static_cast<SReader*>(p);
                    (void)r->set(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);  // granted as deferred, as tested above
                    pthread_cleanup_push(
                        [](void* q) {
                          auto* rr = static_cast<SReader*>(q);
                          rr->endedInside.store(rr->insideAllocator.load() ? 1 : 0);
                        },
                        r);
                    r->running.store(true);
                    for (size_t n = 1;; n = n % 100000 + 4093) {
                      r->insideAllocator.store(true);
                      void* block = std::malloc(n);
                      if (block != nullptr) std::memset(block, 1, n);
                      std::free(block);
                      r->insideAllocator.store(false);
                      ::pthread_testcancel();
                    }
                    pthread_cleanup_pop(0);
                    return nullptr;
                  },
                  &reader),
              0);
    while (!reader.running.load()) {
    }
    ASSERT_EQ(::pthread_cancel(t), 0);
    ASSERT_EQ(::pthread_join(t, nullptr), 0);
    ASSERT_EQ(reader.endedInside.load(), 0) << "round " << round;
    std::vector<char> after(1 << 20, 1);  // the allocator is free
    ASSERT_EQ(after[12345], 1);
  }
}

}  // namespace
}  // namespace pg
