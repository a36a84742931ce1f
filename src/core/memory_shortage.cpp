#include "core/memory_shortage.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace pg {

namespace {

std::atomic<uint64_t> gShortages{0};
std::atomic<uint64_t> gTold{0};

void countingNewHandler() {
  noteMemoryShortage();
  throw std::bad_alloc();
}

// Installed before main runs, so that no allocation of the program escapes
// the count (the library links this file through mem_utils).
const bool kWatching = [] {
  watchOperatorNewShortage();
  return true;
}();

}  // namespace

void noteMemoryShortage() noexcept { gShortages.fetch_add(1, std::memory_order_relaxed); }

uint64_t memoryShortageCount() noexcept { return gShortages.load(std::memory_order_relaxed); }

void markMemoryShortageTold() noexcept {
  const uint64_t now = gShortages.load(std::memory_order_relaxed);
  uint64_t told = gTold.load(std::memory_order_relaxed);
  while (told < now && !gTold.compare_exchange_weak(told, now, std::memory_order_relaxed)) {
  }
}

bool untoldMemoryShortageSince(uint64_t mark) noexcept {
  return memoryShortageCount() > std::max(mark, gTold.load(std::memory_order_relaxed));
}

void watchOperatorNewShortage() noexcept {
  std::set_new_handler(countingNewHandler);
}

}  // namespace pg
