#include "io/saved_block_cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/block_pool.h"
#include "document/paper_parts.h"
#include "io/mapped_stock.h"

namespace pg {

namespace {

// A save's first slab is small (a small document's blocks take little), each
// next one as large as all before it, up to a few large pages.
constexpr uint64_t kFirstSlabBytes = uint64_t{256} << 10;
constexpr uint64_t kMaxSlabBytes = uint64_t{4} << 20;
constexpr uint64_t kLargePageBytes = uint64_t{2} << 20;
// Blocks are made in place only in the largest slabs, and in no more of
// them at once than this: each one open for a block being made may be left
// with room unused when the save ends, so a small document's blocks, and
// the memory of a save on many threads, stay as they were with one open
// slab (a save packs on two threads or more; the others copy their blocks).
constexpr std::ptrdiff_t kMostReservedSlabs = 2;
// Blocks start on a cache line.
constexpr uint64_t kBlockAlign = 64;
// The most memory of slabs let go that waits for the next ones: as much as
// one document keeps by default.
constexpr uint64_t kStockLimitBytes = CSavedBlockCache::kDefaultLimitBytes;

// Large slabs let go, their pages still present, for the next ones: a save
// that keeps every block of a large document would otherwise have the system
// clear hundreds of megabytes of fresh pages, and the blocks a document lets
// go are soon needed by its next full save or another document's. Made on first use and
// never destroyed: slabs are let go until the end.
CMappedStock& slabStock() {
  static CMappedStock* const stock = new CMappedStock(size_t(kMaxSlabBytes), size_t(kStockLimitBytes / kMaxSlabBytes));
  return *stock;
}

}  // namespace

// A slab of kept blocks: memory of its own, given back (to the stock, for a
// large one) when the last block in it goes.
struct SKeptSlab {
  uint8_t* base = nullptr;
  uint64_t bytes = 0;
  uint64_t used = 0;     // carved so far (guarded by the cache's lock)
  uint64_t counted = 0;  // the save whose limit counts it (guarded by the cache's lock)
  uint64_t live = 0;     // what its blocks kept by the last save take (set when it ended)
  bool reserved = false;  // a block is being made at its end (guarded by the cache's lock)

  SKeptSlab() = default;
  SKeptSlab(const SKeptSlab&) = delete;
  SKeptSlab& operator=(const SKeptSlab&) = delete;
  ~SKeptSlab() {
    if (base == nullptr) return;
    if (bytes == kMaxSlabBytes) {
      slabStock().give(base);
    } else {
      munmap(base, size_t(bytes));
    }
  }
};

namespace {

// A slab of the given bytes (a multiple of the page size), its pages
// present: from the stock, or mapped and made present in one call; nullptr
// when no memory could be had.
std::shared_ptr<SKeptSlab> mapSlab(uint64_t bytes) {
  if (bytes > SIZE_MAX) return nullptr;
  auto slab = std::make_shared<SKeptSlab>();
  if (bytes == kMaxSlabBytes) slab->base = slabStock().take();
  if (slab->base == nullptr) {
    slab->base = mapAlignedPages(size_t(bytes), bytes >= kLargePageBytes);
    if (slab->base == nullptr) return nullptr;
    prefaultBlocks(slab->base, size_t(bytes));
  }
  slab->bytes = bytes;
  return slab;
}

}  // namespace

void CSavedBlockCache::beginSave() {
  std::lock_guard<std::mutex> lk(m_);
  next_.clear();
  nextBytes_ = newBytes_ = 0;
  // Numbered across every cache: a slab's mark names one save of one cache.
  static std::atomic<uint64_t> saves{0};
  save_ = ++saves;
  open_.clear();
  found_ = 0;
}

std::shared_ptr<const SSavedBlock> CSavedBlockCache::find(const SSavedBlockKey& key) const {
  const auto it = last_.find(key);
  if (it == last_.end()) return nullptr;
  found_.fetch_add(1, std::memory_order_relaxed);
  return it->second;
}

uint8_t* CSavedBlockCache::carve(uint64_t size, std::shared_ptr<SKeptSlab>& slab, bool reserved) {
  if (size > kMaxSlabBytes) return nullptr;  // no block is this large
  const uint64_t need = (size + kBlockAlign - 1) & ~(kBlockAlign - 1);
  // The open slab with the least room that holds size (none while another
  // thread makes a block at its end). A reservation is declined while an
  // open slab has some room but too little, or is not of the largest size:
  // the blocks made elsewhere fill it first. A block that one does not hold
  // leaves its room unused, as a single open slab's would be.
  bool declined = false;
  const auto carveOpen = [&]() -> uint8_t* {
    if (!reserved)
      std::erase_if(open_, [&](const std::shared_ptr<SKeptSlab>& s) { return !s->reserved && s->bytes - s->used < need; });
    if (reserved && std::count_if(open_.begin(), open_.end(), [](const auto& s) { return s->reserved; }) >=
                        kMostReservedSlabs) {
      declined = true;
      return nullptr;
    }
    SKeptSlab* best = nullptr;
    for (const auto& s : open_) {
      if (s->reserved) continue;
      const uint64_t room = s->bytes - s->used;
      if (reserved && (room < need || s->bytes < kMaxSlabBytes)) {
        if (room >= kBlockAlign) declined = true;  // room the blocks made elsewhere fill first
        continue;
      }
      if (room >= need && (best == nullptr || room < best->bytes - best->used)) best = s.get();
    }
    if (declined || best == nullptr) return nullptr;
    uint8_t* const p = best->base + best->used;
    best->used += need;
    best->reserved = reserved;
    for (const auto& s : open_)
      if (s.get() == best) slab = s;
    return p;
  };
  {
    std::lock_guard<std::mutex> lk(m_);
    if (uint8_t* p = carveOpen()) return p;
    if (declined) return nullptr;
  }
  // One thread maps the next slab while the others wait for it: threads
  // mapping at once would each take a slab (and size the next ones by all).
  std::lock_guard<std::mutex> mapping(mapM_);
  uint64_t bytes = 0;
  {
    std::lock_guard<std::mutex> lk(m_);
    if (uint8_t* p = carveOpen()) return p;  // another thread mapped one meanwhile
    if (declined) return nullptr;
    bytes = std::clamp(newBytes_, kFirstSlabBytes, kMaxSlabBytes);
    if (reserved && bytes < kMaxSlabBytes) return nullptr;  // made elsewhere and copied
    if (bytes > limit_ - std::min(limit_, nextBytes_)) return nullptr;
    open_.reserve(open_.size() + 1);  // only the thread mapping adds one
    nextBytes_ += bytes;
    newBytes_ += bytes;
  }
  std::shared_ptr<SKeptSlab> fresh = mapSlab(bytes);
  std::lock_guard<std::mutex> lk(m_);
  if (!fresh) {
    nextBytes_ -= bytes;
    newBytes_ -= bytes;
    return nullptr;
  }
  fresh->counted = save_;
  // What room the slabs open so far have left goes unused, but for those
  // another thread makes a block in or has given room back to meanwhile.
  std::erase_if(open_, [&](const std::shared_ptr<SKeptSlab>& s) { return !s->reserved && s->bytes - s->used < need; });
  open_.push_back(std::move(fresh));  // room kept beforehand: never throws
  return carveOpen();
}

void CSavedBlockCache::endReserved(const SSavedBlockRoom& room, uint64_t size) {
  std::lock_guard<std::mutex> lk(m_);
  SKeptSlab& slab = *room.block->slab;
  slab.used = uint64_t(room.bytes - slab.base) + ((size + kBlockAlign - 1) & ~(kBlockAlign - 1));
  slab.reserved = false;
}

std::shared_ptr<const SSavedBlock> CSavedBlockCache::keepCarved(const SSavedBlockKey& key,
                                                               std::shared_ptr<const SSavedBlock> block) {
  std::lock_guard<std::mutex> lk(m_);
  // The same tiles twice: one block serves both (its room in the slab is left).
  return next_.emplace(key, std::move(block)).first->second;
}

std::shared_ptr<const SSavedBlock> CSavedBlockCache::keepMade(const SSavedBlockKey& key, const uint8_t* bytes,
                                                              uint64_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  try {
    {
      std::lock_guard<std::mutex> lk(m_);
      if (const auto it = next_.find(key); it != next_.end()) return it->second;
    }
    auto block = std::make_shared<SSavedBlock>();
    uint8_t* const p = carve(size, block->slab);
    if (p == nullptr) return nullptr;  // not kept: the next save packs those tiles again
    // Copied before it is kept: from then on another thread may write it.
    std::memcpy(p, bytes, size_t(size));
    block->bytes = p;
    block->size = size;
    return keepCarved(key, std::move(block));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

SSavedBlockRoom CSavedBlockCache::reserve(uint64_t size) {
  if (size == 0) return {};
  try {
    SSavedBlockRoom room;
    room.block = std::make_shared<SSavedBlock>();
    room.bytes = carve(size, room.block->slab, true);
    if (room.bytes == nullptr) return {};
    room.size = size;
    room.block->bytes = room.bytes;
    return room;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::shared_ptr<const SSavedBlock> CSavedBlockCache::keepReserved(const SSavedBlockKey& key, SSavedBlockRoom room,
                                                                  uint64_t size) {
  room.block->size = size;
  try {
    std::lock_guard<std::mutex> lk(m_);
    const auto [it, kept] = next_.emplace(key, room.block);
    SKeptSlab& slab = *room.block->slab;
    // The same tiles twice: the block kept first serves both, and this
    // one's room goes back.
    slab.used = uint64_t(room.bytes - slab.base) + (kept ? (size + kBlockAlign - 1) & ~(kBlockAlign - 1) : 0);
    slab.reserved = false;
    return it->second;
  } catch (const std::bad_alloc&) {
    // Not kept (the next save packs those tiles again), but written.
    endReserved(room, size);
    return room.block;
  }
}

void CSavedBlockCache::giveBack(SSavedBlockRoom room) {
  if (room) endReserved(room, 0);
}

std::shared_ptr<const SSavedBlock> CSavedBlockCache::keepFound(const SSavedBlockKey& key,
                                                               std::shared_ptr<const SSavedBlock> found) {
  if (!found || !found->slab) return found;
  SKeptSlab& slab = *found->slab;
  if (slab.live * 2 < slab.bytes) {
    // Mostly holes: the block moves to this save's slabs and the old slab
    // goes once its last block is written.
    std::shared_ptr<const SSavedBlock> copy = keepMade(key, found->bytes, found->size);
    return copy ? copy : found;
  }
  try {
    std::lock_guard<std::mutex> lk(m_);
    if (const auto it = next_.find(key); it != next_.end()) return it->second;
    if (slab.counted != save_) {
      if (slab.bytes > limit_ - std::min(limit_, nextBytes_)) return found;  // written, not kept
      nextBytes_ += slab.bytes;
      slab.counted = save_;
    }
    next_.emplace(key, found);
  } catch (const std::bad_alloc&) {
    // not kept: the next save packs those tiles again
  }
  return found;
}

uint64_t CSavedBlockCache::slabBytesOf(const Map& map) {
  for (const auto& kept : map) kept.second->slab->live = 0;
  uint64_t bytes = 0;
  for (const auto& kept : map) {
    SKeptSlab& slab = *kept.second->slab;
    if (slab.live == 0) bytes += slab.bytes;  // every block has bytes: the slab is met first here
    slab.live += kept.second->size;
  }
  return bytes;
}

void CSavedBlockCache::endSave(bool whole) {
  std::lock_guard<std::mutex> lk(m_);
  open_.clear();
  if (whole) {
    last_ = std::move(next_);
    lastBytes_ = slabBytesOf(last_);
  }
  next_ = Map();
  nextBytes_ = newBytes_ = 0;
}

void CSavedBlockCache::clear() {
  std::lock_guard<std::mutex> lk(m_);
  open_.clear();
  last_ = Map();
  next_ = Map();
  lastBytes_ = nextBytes_ = newBytes_ = 0;
}

uint64_t CSavedBlockCache::bytes() const {
  std::lock_guard<std::mutex> lk(m_);
  return lastBytes_ + newBytes_;
}

CSavedBlockCache* savedBlockCacheOf(TPaper& doc) {
  std::shared_ptr<void>& slot = paperSavedBlocks(doc);
  if (!slot) {
    try {
      slot = std::make_shared<CSavedBlockCache>();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return static_cast<CSavedBlockCache*>(slot.get());
}

uint64_t keptSlabStockBytes() { return slabStock().bytes(); }

void releaseKeptSlabsBeyond(uint64_t keepBytes) { slabStock().releaseBeyond(keepBytes); }

uint64_t savedBlockBytes(const TPaper& doc) {
  const auto* cache = static_cast<const CSavedBlockCache*>(paperSavedBlocks(doc).get());
  return cache != nullptr ? cache->bytes() : 0;
}

}  // namespace pg
