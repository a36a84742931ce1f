// The allocation counter of alloc_failure.h: the program's replacement of the
// global allocation functions. Not armed, they are malloc and free.
#include "alloc_failure.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "core/mem_utils.h"

namespace pg::testing {
namespace alloc_failure {

// Set last by arm() with release order, so a thread that reads it armed with acquire order also
// sees the count, index and flags written before it.
std::atomic<bool> gArmed{false};
std::atomic<int64_t> gCount{0};
std::atomic<int64_t> gFailAt{-1};
std::atomic<bool> gOnward{false};
std::atomic<bool> gHit{false};
std::atomic<bool> gBlocksOnly{false};

// Counts one allocation (a block of mem_utils.h, or any other); answers
// whether it is to fail.
bool failNow(bool block = false) noexcept {
  // Not armed, nothing is counted, so counted() starts from the allocations made after arm().
  if (!gArmed.load(std::memory_order_acquire)) return false;
  // With blocksOnly, operator new goes uncounted and never fails; only the hook's calls, with
  // block set, reach the count.
  if (!block && gBlocksOnly.load(std::memory_order_relaxed)) return false;
  // fetch_add returns the count before this allocation, so the first allocation after arm() is
  // index 0. Example: with index 2 the third allocation fails; with onward, the third and every
  // one after it fail.
  const int64_t n = gCount.fetch_add(1, std::memory_order_relaxed);
  const int64_t at = gFailAt.load(std::memory_order_relaxed);
  if (n == at || (gOnward.load(std::memory_order_relaxed) && n > at)) {
    gHit.store(true, std::memory_order_relaxed);
    return true;
  }
  return false;
}

// A failed allocation calls the new-handler, as the library's operator new
// does before it gives up (the program's handler counts the shortage, then
// throws std::bad_alloc, which is caught here: the caller decides whether
// the failure throws).
void callNewHandler() noexcept {
  if (const std::new_handler handler = std::get_new_handler()) {
    try {
      handler();
    } catch (...) {
    }
  }
}

// Backs the unaligned forms of operator new; null means the allocation failed, and each caller
// decides whether that throws.
void* take(std::size_t n) noexcept {
  if (failNow()) {
    callNewHandler();
    return nullptr;
  }
  // A zero-byte request asks for one byte, so that a null from malloc(0) cannot pass for a failed
  // allocation.
  return std::malloc(n == 0 ? 1 : n);
}

void* takeAligned(std::size_t n, std::align_val_t align) noexcept {
  if (failNow()) {
    callNewHandler();
    return nullptr;
  }
  void* p = nullptr;
  // posix_memalign takes only alignments that are multiples of sizeof(void*), so smaller
  // alignments are raised to it; every allocation from operator new is then at least
  // pointer-aligned.
  const std::size_t a = std::max(static_cast<std::size_t>(align), sizeof(void*));
  return ::posix_memalign(&p, a, n == 0 ? 1 : n) == 0 ? p : nullptr;
}

}  // namespace alloc_failure

namespace alloc_failure {

void arm(int64_t index, bool onward, bool blocksOnly) {
  // The fields are reset while gArmed is still false, so failNow() never sees a half-set state.
  gCount = 0;
  gFailAt = index;
  gOnward = onward;
  gHit = false;
  gBlocksOnly = blocksOnly;
  (void)setAllocFailHook([](size_t /*bytes*/) { return failNow(true); });
  gArmed.store(true, std::memory_order_release);
}

}  // namespace alloc_failure

CAllocFailure::CAllocFailure(int64_t index, bool onward) { alloc_failure::arm(index, onward, false); }

CAllocFailure::CAllocFailure(int64_t index, Scope scope) { alloc_failure::arm(index, false, scope == Scope::Blocks); }

CAllocFailure::~CAllocFailure() { disarm(); }

void CAllocFailure::disarm() {
  // A second call does nothing, so the destructor's disarm after an explicit one is harmless.
  if (!armed_) return;
  armed_ = false;
  alloc_failure::gArmed.store(false, std::memory_order_release);
  (void)setAllocFailHook({});
}

// Both still answer after disarm(), with the values from the armed span.
bool CAllocFailure::hit() const { return alloc_failure::gHit.load(); }
int64_t CAllocFailure::counted() const { return alloc_failure::gCount.load(); }

}  // namespace pg::testing

// ---- The replaceable allocation functions -------------------------------------

void* operator new(std::size_t n) {
  // The throwing forms turn a null from take() into std::bad_alloc; the nothrow forms return the
  // null.
  if (void* p = pg::testing::alloc_failure::take(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = pg::testing::alloc_failure::take(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return pg::testing::alloc_failure::take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return pg::testing::alloc_failure::take(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = pg::testing::alloc_failure::takeAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = pg::testing::alloc_failure::takeAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return pg::testing::alloc_failure::takeAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return pg::testing::alloc_failure::takeAligned(n, a);
}
// Both malloc and posix_memalign memory go back through free, so every delete form, sized or
// aligned, ends the same way.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
