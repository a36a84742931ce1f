/*
 * One process-wide atomic flag: setting exchanges it and returns the old value, and reading is
 * relaxed.
 */
#include "filters/reference_paths.h"

#include <atomic>

namespace pg {

namespace {

std::atomic<bool> gReference{false};

}  // namespace

bool setFilterReferencePaths(bool on) { return gReference.exchange(on); }

bool filterReferencePaths() { return gReference.load(std::memory_order_relaxed); }

}  // namespace pg
