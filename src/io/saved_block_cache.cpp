#include "io/saved_block_cache.h"

#include <algorithm>
#include <new>
#include <utility>

#include "document/paper.h"

namespace pg {

void CSavedBlockCache::beginSave() {
  std::lock_guard<std::mutex> lk(m_);
  next_.clear();
  nextBytes_ = 0;
  found_ = 0;
}

std::shared_ptr<const SSavedBlock> CSavedBlockCache::find(const SSavedBlockKey& key) const {
  const auto it = last_.find(key);
  if (it == last_.end()) return nullptr;
  found_.fetch_add(1, std::memory_order_relaxed);
  return it->second;
}

bool CSavedBlockCache::keep(const SSavedBlockKey& key, std::shared_ptr<const SSavedBlock> block) {
  if (!block) return false;
  try {
    std::lock_guard<std::mutex> lk(m_);
    if (next_.count(key) != 0) return true;  // the same tiles twice: one block serves both
    if (block->size > limit_ - std::min(limit_, nextBytes_)) return false;
    next_.emplace(key, std::move(block));
    nextBytes_ += next_.at(key)->size;
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // not kept: the next save packs those tiles again
  }
}

void CSavedBlockCache::endSave(bool whole) {
  std::lock_guard<std::mutex> lk(m_);
  if (whole) {
    last_ = std::move(next_);
    lastBytes_ = nextBytes_;
  }
  next_ = Map();
  nextBytes_ = 0;
}

void CSavedBlockCache::clear() {
  std::lock_guard<std::mutex> lk(m_);
  last_ = Map();
  next_ = Map();
  lastBytes_ = nextBytes_ = 0;
}

uint64_t CSavedBlockCache::bytes() const {
  std::lock_guard<std::mutex> lk(m_);
  return lastBytes_ + nextBytes_;
}

CSavedBlockCache* savedBlockCacheOf(TPaper& doc) {
  std::shared_ptr<void>& slot = doc.savedBlocks();
  if (!slot) {
    try {
      slot = std::make_shared<CSavedBlockCache>();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return static_cast<CSavedBlockCache*>(slot.get());
}

uint64_t savedBlockBytes(const TPaper& doc) {
  const auto* cache = static_cast<const CSavedBlockCache*>(doc.savedBlocks().get());
  return cache != nullptr ? cache->bytes() : 0;
}

}  // namespace pg
