/*
 * Keeps unmapped-on-demand pieces in a free list guarded by one mutex: give stores a piece while
 * fewer than keepPieces wait, take hands back the last one stored, and releaseBeyond trims the
 * list; every munmap runs after the lock is dropped.
 */
#include "io/mapped_stock.h"

#include <sys/mman.h>

#include <new>

namespace pg {

uint8_t* CMappedStock::take() {
  std::lock_guard<std::mutex> lk(m_);
  if (free_.empty()) return nullptr;
  uint8_t* const p = free_.back();
  free_.pop_back();
  return p;
}

void CMappedStock::give(uint8_t* piece) {
  {
    std::lock_guard<std::mutex> lk(m_);
    if (free_.size() < keepPieces_) {
      try {
        free_.push_back(piece);
        return;
      } catch (const std::bad_alloc&) {
        // no room to note it: unmapped below
      }
    }
  }
  // Reached when the list is full or noting the piece threw.
  munmap(piece, pieceBytes_);
}

void CMappedStock::releaseBeyond(uint64_t keepBytes) {
  std::vector<uint8_t*> release;
  {
    std::lock_guard<std::mutex> lk(m_);
    // With keepBytes 0 every waiting piece is released.
    while (!free_.empty() && uint64_t(free_.size()) * pieceBytes_ > keepBytes) {
      release.push_back(free_.back());
      free_.pop_back();
    }
  }
  for (uint8_t* p : release) munmap(p, pieceBytes_);
}

uint64_t CMappedStock::bytes() {
  std::lock_guard<std::mutex> lk(m_);
  return uint64_t(free_.size()) * pieceBytes_;
}

}  // namespace pg
