#include "core/block_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "core/memory_shortage.h"
#include "platform/file_io.h"
#include "platform/memory_budget.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PG_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define PG_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
// Without the sanitizer the marks only use their arguments.
#define PG_POISON(p, n) ((void)(p), (void)(n))
#define PG_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pg {

namespace {
constexpr size_t kChunkBytes = CTilePool::kChunkBytes;

uint32_t defaultKeepChunks() { return static_cast<uint32_t>(tilePoolReserveFor(memoryForProcess()) / kChunkBytes); }

// A chunk is made present at once when populate is set (see mapAlignedPages
// for how it is mapped). nullptr when no memory could be had.
void* mapChunkMemory(bool populate) {
  uint8_t* p = mapAlignedPages(kChunkBytes);
  if (p != nullptr && populate) prefaultBlocks(p, kChunkBytes);
  return p;
}
}  // namespace

// A sixteenth of the memory the process may use, at most 2 GiB: the tiles of
// a 40-layer 4000 x 3000 document (about 970 MB) on a machine of 16 GB or
// more, of a 20-layer one (about 490 MB) on 8 GB, a quarter of that on 2 GB;
// 512 MiB when the memory is unknown. Past the reserve a reopened document's
// tiles are memory new to the process, whose first writes on a virtual
// machine cost many times those into memory written before, made present
// or not (the 40-layer document reopened at 0.34 of its floor with 512 MiB
// kept, 0.85-0.98 with its tiles kept). Unlike memory the system may take back, the
// reserve is the process's own until it is given back, so it is bounded by
// the machine; the window gives all but a small part back when the last
// document closes.
uint64_t tilePoolReserveFor(uint64_t memory) {
  constexpr uint64_t kMost = uint64_t{2} << 30;
  constexpr uint64_t kUnknown = uint64_t{512} << 20;
  const uint64_t bytes = memory == 0 ? kUnknown : std::min(kMost, memory / 16);
  return std::max<uint64_t>(kChunkBytes, bytes / kChunkBytes * kChunkBytes);
}

// Mapped on a boundary of the chunk size, so that the kernel can back each
// chunk with one huge page where large pages are asked for (see
// CTilePool::kLargePages for why the pool's chunks are not). Where the system has
// no large pages the memory is made of small ones.
uint8_t* mapAlignedPages(size_t bytes, bool largePages) {
  const size_t span = bytes + kChunkBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    noteMemoryShortage();
    return nullptr;
  }
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kChunkBytes - 1) & ~uintptr_t{kChunkBytes - 1};
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = aligned + bytes;
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
  auto* p = reinterpret_cast<uint8_t*>(aligned);
#if defined(MADV_HUGEPAGE)
  if (largePages) (void)madvise(p, bytes, MADV_HUGEPAGE);  // a hint: refused, the pages are smaller
#else
  (void)largePages;  // without the hint the pages are small
#endif
  return p;
}

void prefaultBlocks(uint8_t* p, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  // A hint: refused, the pages are had at first touch.
  (void)madvise(p, bytes, MADV_POPULATE_WRITE);
#else
  (void)p, (void)bytes;  // without the call the pages are had at first touch
#endif
}

// Under the address sanitizer, free blocks are poisoned: a pointer kept past
// the decommit of its tile is caught at its first use.

CTilePool::CTilePool() : keepChunks_(defaultKeepChunks()) {}

CTilePool::~CTilePool() {
  for (Chunk& c : chunks_)
    if (c.base) {
      PG_UNPOISON(c.base, kChunkBytes);
      munmap(c.base, kChunkBytes);
    }
}

bool CTilePool::mapChunk(uint32_t& index) {
  // Made present at once unless told otherwise: a chunk is soon filled
  // (blocks go to partly used chunks first).
  void* p = mapChunkMemory(populateOnMap_);
  if (p == nullptr) return false;
  try {
    if (vacant_.empty()) {
      chunks_.emplace_back();
      bases_.push_back(nullptr);
      index = static_cast<uint32_t>(chunks_.size() - 1);
    } else {
      index = vacant_.back();
      vacant_.pop_back();
    }
    Chunk& c = chunks_[index];
    c.freeSlots.resize(kBlocksPerChunk);
    freeAllSlots(c);
    c.pagesPresent = populateOnMap_;
    partial_.reserve(chunks_.size());
    vacant_.reserve(chunks_.size());
    kept_.reserve(chunks_.size());
  } catch (const std::bad_alloc&) {
    munmap(p, kChunkBytes);
    if (index < chunks_.size() && chunks_[index].base == nullptr) {
      std::vector<uint16_t>().swap(chunks_[index].freeSlots);
      if (vacant_.capacity() > vacant_.size()) vacant_.push_back(index);
    }
    return false;
  }
  PG_POISON(p, kChunkBytes);
  chunks_[index].base = static_cast<uint8_t*>(p);
  bases_[index] = chunks_[index].base;
  ++chunksMapped_;
  addPartial(index);
  return true;
}

// Low blocks first, in address order: blocks taken one after another lie one
// after another, so a run of tiles read or written together is one piece of
// memory (the reader unpacks a run straight into it, the writer packs it
// without gathering).
void CTilePool::freeAllSlots(Chunk& c) {
  for (uint32_t i = 0; i < kBlocksPerChunk; ++i) c.freeSlots[i] = static_cast<uint16_t>(kBlocksPerChunk - 1 - i);
}

void CTilePool::unmapChunk(uint32_t index) {
  Chunk& c = chunks_[index];
  PG_UNPOISON(c.base, kChunkBytes);
  munmap(c.base, kChunkBytes);
  c.base = nullptr;
  c.fileShared = false;
  bases_[index] = nullptr;
  std::vector<uint16_t>().swap(c.freeSlots);
  --chunksMapped_;
  vacant_.push_back(index);  // capacity reserved in mapChunk
}

void CTilePool::addPartial(uint32_t index) {
  chunks_[index].partialPos = static_cast<int32_t>(partial_.size());
  partial_.push_back(index);  // capacity reserved in mapChunk
}

void CTilePool::removePartial(uint32_t index) {
  int32_t pos = chunks_[index].partialPos;
  if (pos < 0) return;
  uint32_t last = partial_.back();
  partial_[static_cast<size_t>(pos)] = last;
  chunks_[last].partialPos = pos;
  partial_.pop_back();
  chunks_[index].partialPos = -1;
}

// An empty chunk is kept, its pages as they are, while the reserve allows;
// past it the chunk goes back to the system at once. Kept chunks are not
// marked as memory the system may take back (MADV_FREE): on a virtual machine
// the next write into such a page cost about half of a fresh page's first
// write, and until the system wanted them they counted in the process's size
// all the same. A bounded reserve of memory written and ready serves the next
// document at the pace of memory written before.
void CTilePool::keepOrUnmap(uint32_t index) {
  // A chunk mapped from a file would keep the file's pages alive with it.
  if (kept_.size() >= keepChunks_ || chunks_[index].fileShared) {
    unmapChunk(index);
    return;
  }
  // Its blocks were freed in whatever order the closed document let them go:
  // the next document gets them in address order, as from a new chunk.
  freeAllSlots(chunks_[index]);
  chunks_[index].pagesPresent = true;  // written while in use
  kept_.push_back(index);  // capacity reserved in mapChunk
}

uint32_t CTilePool::takeKept() {
  if (kept_.empty()) return kNone;
  const uint32_t index = kept_.back();
  kept_.pop_back();
  addPartial(index);
  return index;
}

void CTilePool::setKeepLimit(uint64_t bytes) {
  keepChunks_ = static_cast<uint32_t>(std::clamp<uint64_t>(bytes / kChunkBytes, 1, UINT32_MAX));
  releaseKeptBeyond(keepLimit());
}

void CTilePool::releaseKeptBeyond(uint64_t reserveBytes) {
  const uint64_t keep = reserveBytes / kChunkBytes;
  while (kept_.size() > keep) {
    unmapChunk(kept_.back());
    kept_.pop_back();
  }
}

void CTilePool::releaseKept() { releaseKeptBeyond(0); }

uint32_t CTilePool::allocBlock() {
  if (failAfter_ == 0) {
    noteMemoryShortage();  // as a pool out of chunks is
    return 0;
  }
  // Partly used chunks first, then kept ones, so that blocks gather in as few
  // chunks as they can.
  uint32_t index = kNone;
  if (!partial_.empty()) {
    index = partial_.back();
  } else if ((index = takeKept()) == kNone && !mapChunk(index)) {
    return 0;
  }
  Chunk& c = chunks_[index];
  uint32_t slot = c.freeSlots.back();
  c.freeSlots.pop_back();
  if (c.freeSlots.empty()) removePartial(index);
  ++blocksInUse_;
  highWater_ = std::max(highWater_, blocksInUse_);
  if (failAfter_ > 0) --failAfter_;
  const uint32_t handle = (index << kChunkShift) + slot + 1;
  PG_UNPOISON(address(handle), kBlockBytes);
  return handle;
}

void CTilePool::freeBlock(uint32_t handle) {
  if (handle == 0) return;
  uint32_t i = handle - 1;
  uint32_t index = i >> kChunkShift;
  Chunk& c = chunks_[index];
  PG_POISON(address(handle), kBlockBytes);
  c.freeSlots.push_back(static_cast<uint16_t>(i & (kBlocksPerChunk - 1)));  // capacity kept from mapChunk
  --blocksInUse_;
  if (c.freeSlots.size() == kBlocksPerChunk) {
    removePartial(index);
    keepOrUnmap(index);
  } else if (c.partialPos < 0) {
    addPartial(index);
  }
}

bool CTilePool::shareChunkWithFile(uint32_t index, int fd, uint64_t offset) {
  if (index >= chunks_.size() || chunks_[index].base == nullptr || offset % kChunkBytes != 0) return false;
  Chunk& c = chunks_[index];
  std::vector<bool> live(kBlocksPerChunk, true);
  for (const uint16_t slot : c.freeSlots) live[slot] = false;
  for (uint32_t s = 0; s < kBlocksPerChunk;) {
    if (!live[s]) {
      ++s;
      continue;
    }
    uint32_t e = s;
    while (e < kBlocksPerChunk && live[e]) ++e;
    const auto bytes = static_cast<int64_t>(size_t{e - s} * kBlockBytes);
    if (writeFullyAt(fd, c.base + size_t{s} * kBlockBytes, bytes, static_cast<int64_t>(offset + uint64_t{s} * kBlockBytes),
                     nullptr) != bytes)
      return false;
    s = e;
  }
  // Mapped apart first and then moved over the chunk in one call: a failure
  // on the way leaves the chunk's own memory in place.
  void* copy = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, static_cast<off_t>(offset));
  if (copy == MAP_FAILED) return false;
  if (mremap(copy, kChunkBytes, kChunkBytes, MREMAP_MAYMOVE | MREMAP_FIXED, c.base) == MAP_FAILED) {
    munmap(copy, kChunkBytes);
    return false;
  }
  // The file's pages read as the blocks were; a write copies its page.
  c.pagesPresent = true;
  c.fileShared = true;
  return true;
}

uint32_t CTilePool::sharedChunks() const {
  return static_cast<uint32_t>(std::count_if(chunks_.begin(), chunks_.end(), [](const Chunk& c) { return c.base != nullptr && c.fileShared; }));
}

CTilePool& tilePool() {
  static CTilePool* pool = new CTilePool;  // never destroyed: images may outlive static teardown order
  return *pool;
}

}  // namespace pg
