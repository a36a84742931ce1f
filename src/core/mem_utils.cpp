#include "core/mem_utils.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "core/block_pool.h"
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

// The whole pages inside [p, p + bytes), empty when there are none.
bool wholePages(void* p, size_t bytes, uintptr_t& start, uintptr_t& end) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  start = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
  return end > start;
}

// A large block is nearly always written whole soon (a plane, a composite):
// its pages are made present in one call, large pages where the system has
// them, since a fault per small page on first touch costs far more, on
// virtual machines above all (even for pages already made present). Where
// the system cannot, the pages come on first touch as before.
constexpr size_t kPopulateBytes = kPopulateBlockBytes;

void populate(void* p, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  uintptr_t start = 0, end = 0;
  if (!wholePages(p, bytes, start, end)) return;
#if defined(MADV_HUGEPAGE)
  // A hint: refused, the pages are smaller.
  (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
  // A hint: refused, the pages are had at first touch.
  (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  // Without madvise there is nothing to hint.
  (void)p;
  (void)bytes;
#endif
}

// Blocks of kMappedBlockBytes and more are mapped on their own instead of
// taken from the allocator. The allocator maps such a block itself only while
// no freed memory in its heap can hold it; served from the heap, the block is
// cleared byte by byte on one thread after the system has cleared its fresh
// pages, which is twice the work (a 4000 x 3000 composite: 85 ms). A mapping
// of our own is zero already, and its pages are made present on every core.
// What a block of that size is made present in, a piece to each thread.
constexpr size_t kPopulatePieceBytes = size_t{4} << 20;

// The blocks mapped on their own, with their mapped sizes: freeBlock must
// tell them from the allocator's. A handful at most (documents' composites).
struct SMappedBlocks {
  std::mutex lock;
  std::vector<std::pair<void*, size_t>> blocks;
};

SMappedBlocks& mapped() {
  static SMappedBlocks m;
  return m;
}

size_t wholePagesOf(size_t bytes) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

// A zero-filled mapping of bytes with its pages present, or nullptr.
void* mapBlock(size_t bytes) {
  const size_t span = wholePagesOf(bytes);
  uint8_t* p = mapAlignedPages(span);
  if (p == nullptr) return nullptr;
  SMappedBlocks& m = mapped();
  try {
    const std::lock_guard<std::mutex> guard(m.lock);
    m.blocks.emplace_back(p, span);
  } catch (const std::bad_alloc&) {
    ::munmap(p, span);
    return nullptr;
  }
  const auto pieces = static_cast<int64_t>((span + kPopulatePieceBytes - 1) / kPopulatePieceBytes);
  (void)parallelFor(pieces, [&](int64_t i, int) {  // a hint: pages not had now come at the first touch
    const size_t at = size_t(i) * kPopulatePieceBytes;
    populate(p + at, std::min(kPopulatePieceBytes, span - at));
  });
  return p;
}

// Unmaps p when it is a block mapped on its own; false when it is not one.
bool unmapBlock(void* p) {
  // The mappings start on a large page's boundary; the allocator's blocks
  // lie just past a header and almost never do, so most frees skip the lock.
  constexpr uintptr_t kBoundary = uintptr_t{CTilePool::kBlocksPerChunk} * CTilePool::kBlockBytes - 1;
  if ((reinterpret_cast<uintptr_t>(p) & kBoundary) != 0) return false;
  size_t span = 0;
  {
    SMappedBlocks& m = mapped();
    const std::lock_guard<std::mutex> guard(m.lock);
    const auto it = std::find_if(m.blocks.begin(), m.blocks.end(), [p](const auto& b) { return b.first == p; });
    if (it == m.blocks.end()) return false;
    span = it->second;
    *it = m.blocks.back();
    m.blocks.pop_back();
  }
  ::munmap(p, span);
  return true;
}

// The size a block was mapped with, 0 when p is not one.
size_t mappedSize(const void* p) {
  SMappedBlocks& m = mapped();
  const std::lock_guard<std::mutex> guard(m.lock);
  for (const auto& b : m.blocks)
    if (b.first == p) return b.second;
  return 0;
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
// when it has exactly `bytes`; one of another size is freed, so that keeping
// it never raises the peak of a document of another size.
void* takeKept(size_t bytes) {
  void* p = nullptr;
  {
    SKeptBlock& k = kept();
    const std::lock_guard<std::mutex> guard(k.lock);
    if (k.block == nullptr) return nullptr;
    const bool fits = k.bytes == bytes;
    k.bytes = 0;
    p = std::exchange(k.block, nullptr);
    if (fits) return p;
  }
  freeBlock(p);
  return nullptr;
}

// The largest block kept: kKeptBlockMaxBytes, and no more than 1/32 of the
// memory the process may use.
size_t keptBlockLimit() {
  static const size_t limit = [] {
    const uint64_t memory = memoryForProcess();
    if (memory == 0) return kKeptBlockMaxBytes;
    return static_cast<size_t>(std::min<uint64_t>(kKeptBlockMaxBytes, memory / 32));
  }();
  return limit;
}

}  // namespace

void* allocBlock(size_t bytes) noexcept {
  if (bytes == 0 || refusedByHook(bytes)) return nullptr;
  if (bytes >= kPopulateBytes) {
    if (void* k = takeKept(bytes)) return k;  // zero-filled when kept
  }
  if (bytes >= kMappedBlockBytes) {
    if (void* p = mapBlock(bytes)) return p;
    if (keptBlockBytes() == 0) return nullptr;
    releaseKeptBlock();  // memory wanted here rather than kept
    return mapBlock(bytes);
  }
  void* p = std::calloc(bytes, 1);
  if (p == nullptr && keptBlockBytes() != 0) {
    releaseKeptBlock();  // memory wanted here rather than kept
    p = std::calloc(bytes, 1);
  }
  if (p != nullptr && bytes >= kPopulateBytes) populate(p, bytes);
  return p;
}

void keepBlock(void* p, size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < kPopulateBytes || bytes > keptBlockLimit()) {
    freeBlock(p);
    return;
  }
  SKeptBlock& k = kept();
  {
    const std::lock_guard<std::mutex> guard(k.lock);
    if (k.block != nullptr) {
      freeBlock(p);
      return;
    }
  }
  // Zeroed outside the lock: allocations of other sizes need not wait. The
  // pages are not marked free (MADV_FREE): the first writes into such pages
  // in the next composition cost about half of what making them present
  // again does, which is the saving this block is kept for.
  std::memset(p, 0, bytes);
  const std::lock_guard<std::mutex> guard(k.lock);
  if (k.block != nullptr) {  // another thread kept one meanwhile
    freeBlock(p);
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
  freeBlock(p);
}

size_t keptBlockBytes() noexcept {
  SKeptBlock& k = kept();
  const std::lock_guard<std::mutex> guard(k.lock);
  return k.bytes;
}

void* reallocBlock(void* p, size_t oldBytes, size_t newBytes) noexcept {
  if (newBytes == 0) {
    freeBlock(p);
    return nullptr;
  }
  if (p == nullptr) return allocBlock(newBytes);
  if (mappedSize(p) != 0) {  // not the allocator's to resize
    void* q = allocBlock(newBytes);
    if (q == nullptr) return nullptr;
    std::memcpy(q, p, std::min(oldBytes, newBytes));
    freeBlock(p);
    return q;
  }
  if (refusedByHook(newBytes)) return nullptr;
  void* q = std::realloc(p, newBytes);
  if (q == nullptr) return nullptr;
  if (newBytes > oldBytes) std::memset(static_cast<uint8_t*>(q) + oldBytes, 0, newBytes - oldBytes);
  return q;
}

void freeBlock(void* p) noexcept {
  if (p != nullptr && unmapBlock(p)) return;
  std::free(p);
}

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

AllocFailHook setAllocFailHook(AllocFailHook hook) { return std::exchange(failHook(), std::move(hook)); }

}  // namespace pg
