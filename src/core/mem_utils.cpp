#include "core/mem_utils.h"

#include <emmintrin.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/memory_shortage.h"
#include "core/parallel.h"
#include "platform/memory_budget.h"

namespace pg {

namespace {

AllocFailHook& failHook() {
  static AllocFailHook hook;
  return hook;
}

bool refusedByHook(size_t bytes) {
  const AllocFailHook& hook = failHook();
  return hook && hook(bytes);
}

// A block that could not be had is counted as memory that ran out, so that
// the command it stops can say so (memory_shortage.h).
void* counted(void* p, size_t bytes) noexcept {
  if (p == nullptr && bytes != 0) noteMemoryShortage();
  return p;
}

// The whole pages inside [p, p + bytes), empty when there are none.
bool wholePages(void* p, size_t bytes, uintptr_t& start, uintptr_t& end) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  start = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
  return end > start;
}

// A large block is nearly always written whole soon (a plane, a composite):
// its pages are made present a piece at a time, large pages where the system has
// them, since a fault per small page on first touch costs far more, on
// virtual machines above all (even for pages already made present). Where
// the system cannot, the pages come on first touch as before.
constexpr size_t kPopulateBytes = kPopulateBlockBytes;

void hugePageHint(void* p, size_t bytes) {
#if defined(MADV_HUGEPAGE)
  uintptr_t start = 0, end = 0;
  if (!wholePages(p, bytes, start, end)) return;
  // A hint: refused, the pages are smaller.
  (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  // Without madvise there is nothing to hint.
  (void)p;
  (void)bytes;
#endif
}

void populatePages(void* p, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  uintptr_t start = 0, end = 0;
  if (!wholePages(p, bytes, start, end)) return;
  // A hint: refused, the pages are had at first touch.
  (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

// Whether the system gives large pages to memory that asks for them: not
// where they are switched off ("[never]"), nor where the kernel has none.
bool largePagesOffered() {
  static const bool offered = [] {
#if defined(MADV_HUGEPAGE)
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (f == nullptr) return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    (void)std::fclose(f);  // read only: nothing to lose
    return read && std::strstr(line, "[never]") == nullptr;
#else
    return false;
#endif
  }();
  return offered;
}

// The stretch [start, end) of whole large pages inside [p, p + bytes), empty
// when there is none.
bool wholeLargePages(void* p, size_t bytes, uintptr_t& start, uintptr_t& end) {
  constexpr uintptr_t large = kLargePageBytes;
  start = (reinterpret_cast<uintptr_t>(p) + large - 1) & ~(large - 1);
  end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(large - 1);
  return end > start;
}

// The one kept block (see keepBlock); blocks are had and freed on any thread.
struct SKeptBlock {
  std::mutex lock;
  void* block = nullptr;
  size_t bytes = 0;
};

SKeptBlock& kept() {
  static SKeptBlock k;
  return k;
}

// Takes the kept block out of the slot for a large allocation: answers it
// when it has exactly `bytes`. A block of another size at least half as large
// is most likely the next document's composite or one of its planes: the
// kept one is freed first, so that it never adds to the peak of a document
// of another size. A smaller one (a new window's view buffers, made before
// its document is read) leaves it kept for the composite that follows.
void* takeKept(size_t bytes) {
  void* p = nullptr;
  {
    SKeptBlock& k = kept();
    const std::lock_guard<std::mutex> guard(k.lock);
    if (k.block == nullptr || bytes < k.bytes / 2) return nullptr;
    const bool fits = k.bytes == bytes;
    k.bytes = 0;
    p = std::exchange(k.block, nullptr);
    if (fits) return p;
  }
  std::free(p);
  return nullptr;
}

// The largest block kept, for this process (see keptBlockLimitFor).
size_t keptBlockLimit() {
  static const size_t limit = keptBlockLimitFor(memoryForProcess());
  return limit;
}

// A large block is cleared here rather than by calloc: calloc clears a block
// it serves from freed heap memory on the calling thread, after the pages
// were already made present (and cleared) by the system, while the other
// cores idle. Here the pages are made present and cleared a piece at a time
// on every core: a 48 MB composite costs half the time on two cores.
constexpr size_t kClearPieceBytes = size_t{2} << 20;

void populateAndClear(void* p, size_t bytes) noexcept {
  hugePageHint(p, bytes);
  auto* bytesAt = static_cast<uint8_t*>(p);
  const auto clearPiece = [&](int64_t i, int) {
    const size_t at = size_t(i) * kClearPieceBytes;
    const size_t n = std::min(kClearPieceBytes, bytes - at);
    populatePages(bytesAt + at, n);
    std::memset(bytesAt + at, 0, n);
  };
  const auto pieces = static_cast<int64_t>((bytes + kClearPieceBytes - 1) / kClearPieceBytes);
  bool cleared = false;
  try {
    cleared = parallelFor(pieces, clearPiece);
  } catch (...) {  // no threads to be had: the caller's thread clears it alone
  }
  if (!cleared) std::memset(p, 0, bytes);
}

void* allocLargeBlock(size_t bytes) noexcept {
  if (void* k = takeKept(bytes)) return k;  // zero-filled when kept
  void* p = std::malloc(bytes);
  if (p == nullptr && keptBlockBytes() != 0) {
    releaseKeptBlock();  // memory wanted here rather than kept
    p = std::malloc(bytes);
  }
  if (p != nullptr) populateAndClear(p, bytes);
  return p;
}

}  // namespace

void* allocBlock(size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  if (refusedByHook(bytes)) return counted(nullptr, bytes);
  if (bytes >= kPopulateBytes) return counted(allocLargeBlock(bytes), bytes);
  return counted(std::calloc(bytes, 1), bytes);
}

void* allocUntouchedBlock(size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  if (refusedByHook(bytes)) return counted(nullptr, bytes);
  // A large calloc is a fresh mapping, whose pages read as zero untouched.
  return counted(std::calloc(bytes, 1), bytes);
}

void* allocUntouchedWholeBlock(size_t bytes) noexcept {
  void* p = allocUntouchedBlock(bytes);
  if (p != nullptr) hugePageHint(p, bytes);
  return p;
}

void* allocKeptOrUntouchedBlock(size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  if (refusedByHook(bytes)) return counted(nullptr, bytes);
  if (bytes >= kPopulateBytes)
    if (void* k = takeKept(bytes)) return k;  // zero-filled when kept
  return counted(std::calloc(bytes, 1), bytes);
}

// A composite past the limit is made anew in the next open: memory new to
// the process, whose first writes on a virtual machine cost many times those
// into memory written before (the 10000 x 10000 document reopened at
// 0.22 of its floor while its 400 MB composite was not kept).
size_t keptBlockLimitFor(uint64_t memory) noexcept {
  constexpr size_t kUnknown = size_t{256} << 20;
  if (memory == 0) return kUnknown;
  return static_cast<size_t>(std::min<uint64_t>(kKeptBlockMaxBytes, memory / 32));
}

void keepBlock(void* p, size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < kPopulateBytes || bytes > keptBlockLimit()) {
    std::free(p);
    return;
  }
  SKeptBlock& k = kept();
  {
    const std::lock_guard<std::mutex> guard(k.lock);
    if (k.block != nullptr) {
      std::free(p);
      return;
    }
  }
  // Zeroed outside the lock: allocations of other sizes need not wait. The
  // pages are not marked free (MADV_FREE): the first writes into such pages
  // in the next composition cost about half of what making them present
  // again does, which is the saving this block is kept for.
  populateAndClear(p, bytes);  // its pages are present: this only clears them
  const std::lock_guard<std::mutex> guard(k.lock);
  if (k.block != nullptr) {  // another thread kept one meanwhile
    std::free(p);
    return;
  }
  k.block = p;
  k.bytes = bytes;
}

void releaseKeptBlock() noexcept {
  SKeptBlock& k = kept();
  void* p = nullptr;
  {
    const std::lock_guard<std::mutex> guard(k.lock);
    p = std::exchange(k.block, nullptr);
    k.bytes = 0;
  }
  std::free(p);
}

size_t keptBlockBytes() noexcept {
  SKeptBlock& k = kept();
  const std::lock_guard<std::mutex> guard(k.lock);
  return k.bytes;
}

void* reallocBlock(void* p, size_t oldBytes, size_t newBytes) noexcept {
  if (newBytes == 0) {
    std::free(p);
    return nullptr;
  }
  if (p == nullptr) return allocBlock(newBytes);
  if (refusedByHook(newBytes)) return counted(nullptr, newBytes);
  void* q = std::realloc(p, newBytes);
  if (q == nullptr) return counted(nullptr, newBytes);
  if (newBytes > oldBytes) std::memset(static_cast<uint8_t*>(q) + oldBytes, 0, newBytes - oldBytes);
  return q;
}

void freeBlock(void* p) noexcept { std::free(p); }

void releasePages(void* block, size_t blockBytes, size_t offset, size_t count) noexcept {
  // Only pages wholly inside the range, which lies inside the block: the
  // allocator's own records around the block are never touched.
  if (block == nullptr || blockBytes < kPopulateBytes || offset >= blockBytes) return;
  count = std::min(count, blockBytes - offset);
  uintptr_t start = 0, end = 0;
  if (!wholePages(static_cast<uint8_t*>(block) + offset, count, start, end)) return;
  // A hint: refused, the memory stays until the block is freed.
  (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

void copyPastCache(void* to, const void* from, size_t bytes) noexcept {
  auto* out = static_cast<uint8_t*>(to);
  const auto* in = static_cast<const uint8_t*>(from);
  size_t done = 0;
  if ((reinterpret_cast<uintptr_t>(out) & 15) == 0) {
    for (; done + 64 <= bytes; done += 64)
      for (size_t i = 0; i < 64; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + i)));
    _mm_sfence();  // the stores are seen before whatever the caller does next
  }
  std::memcpy(out + done, in + done, bytes - done);
}

void smallPagesOnly(void* p, size_t bytes) noexcept {
#if defined(MADV_NOHUGEPAGE)
  uintptr_t start = 0, end = 0;
  // Only pages wholly inside: the allocator's own records are left alone.
  if (p == nullptr || !wholePages(p, bytes, start, end)) return;
  // A hint: refused, the system's default stays.
  (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_NOHUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

bool populateForWrite(void* p, size_t bytes, bool largePages, bool spread) noexcept {
  if (p == nullptr || bytes == 0) return false;
  uintptr_t largeStart = 0, largeEnd = 0;
  bool large = false;
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  // The stretches are marked only while they are made present: a page had
  // later in them (a row given back and written again) is a small one, and
  // the system never gathers small pages there into a large one.
  large = largePages && largePagesOffered() && wholeLargePages(p, bytes, largeStart, largeEnd) &&
          ::madvise(reinterpret_cast<void*>(largeStart), largeEnd - largeStart, MADV_HUGEPAGE) == 0;
#else
  (void)largePages;
#endif
  // Pieces end on large-page boundaries, so that no two threads share one.
  auto* first = static_cast<uint8_t*>(p);
  const uintptr_t base = reinterpret_cast<uintptr_t>(p) & ~uintptr_t{kLargePageBytes - 1};
  const uintptr_t stop = reinterpret_cast<uintptr_t>(p) + bytes;
  const auto pieces = static_cast<int64_t>((stop - base + kLargePageBytes - 1) / kLargePageBytes);
  const auto populatePiece = [&](int64_t i, int) {
    const uintptr_t from = std::max(base + uintptr_t(i) * kLargePageBytes, reinterpret_cast<uintptr_t>(p));
    const uintptr_t to = std::min(base + uintptr_t(i + 1) * kLargePageBytes, stop);
    populatePages(first + (from - reinterpret_cast<uintptr_t>(p)), to - from);
  };
  bool populated = false;
  if (pieces > 1 && spread) {
    try {
      populated = parallelFor(pieces, populatePiece);
    } catch (...) {  // no threads to be had: this thread makes them present
    }
  }
  if (!populated)
    for (int64_t i = 0; i < pieces; ++i) populatePiece(i, 0);
#if defined(MADV_NOHUGEPAGE)
  if (large) (void)::madvise(reinterpret_cast<void*>(largeStart), largeEnd - largeStart, MADV_NOHUGEPAGE);  // a hint
#endif
  return large;
}

AllocFailHook setAllocFailHook(AllocFailHook hook) { return std::exchange(failHook(), std::move(hook)); }

}  // namespace pg
