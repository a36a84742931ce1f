/*
 * Stores points in order in blocks of kBlockPoints, each held by its own unique_ptr, so that a
 * full block never moves as more are added. Only the last block may be partly used, and free_
 * counts its empty slots. Every add goes through roomInLastBlock, which appends a block when free_
 * is 0. Readers walk the blocks by index and take blockPoints(i) from each.
 */
#include "document/point_list.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pg {

CPointList::CPointList(int capacity) {
  if (capacity > 0) {
    try {
      blocks_.reserve(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
      // The reservation is only a hint; add() grows the list as needed.
    }
  }
}

void CPointList::clear() {
  blocks_.clear();
  free_ = 0;
}

bool CPointList::reset() {
  clear();
  return roomInLastBlock();
}

bool CPointList::roomInLastBlock() {
  if (!blocks_.empty() && free_ > 0) return true;
  try {
    // make_unique value-initialises: a new block is zero-filled.
    blocks_.push_back(std::make_unique<TPoint[]>(kBlockPoints));
  } catch (const std::bad_alloc&) {
    return false;
  }
  free_ = kBlockPoints;
  return true;
}

bool CPointList::add(TPoint p) {
  if (!roomInLastBlock()) return false;
  blocks_.back()[static_cast<size_t>(kBlockPoints - free_)] = p;
  --free_;
  return true;
}

bool CPointList::add(const TPoint* points, int64_t n) {
  while (n > 0) {
    if (!roomInLastBlock()) return false;
    // No more is copied than the last block has room for: with free_ 24 and n 100, 24 go here and
    // the other 76 go into a new block.
    const int take = static_cast<int>(std::min<int64_t>(n, free_));
    std::memcpy(blocks_.back().get() + (kBlockPoints - free_), points, static_cast<size_t>(take) * sizeof(TPoint));
    free_ -= take;
    points += take;
    n -= take;
  }
  return true;
}

int64_t CPointList::count() const {
  if (blocks_.empty()) return 0;
  // Full blocks plus the used part of the last one: 3 blocks with free_ 1000 give 2 * 1024 + 24 =
  // 2072.
  return static_cast<int64_t>(blocks_.size() - 1) * kBlockPoints + (kBlockPoints - free_);
}

const TPoint* CPointList::block(int i) const {
  if (i < 0 || i >= blockCount()) return nullptr;
  return blocks_[static_cast<size_t>(i)].get();
}

int CPointList::blockPoints(int i) const {
  if (i < 0 || i >= blockCount()) return 0;
  return i == blockCount() - 1 ? lastBlockCount() : kBlockPoints;
}

}  // namespace pg
