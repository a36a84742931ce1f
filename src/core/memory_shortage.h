#pragma once
// Memory that ran out, noted where it happened, so that the command it
// stopped can name the cause. Most steps turn a failed allocation into a
// plain false (a null block, a caught std::bad_alloc): by the time a
// command sees that false, the reason is gone. Every failed allocation of
// the process is counted here instead: operator new reaches the count
// through the new-handler installed at start, the block allocator of
// mem_utils.h and the tile pool count their own. A command compares the
// count before and after a step that failed; a shortage already shown to the
// user (markMemoryShortageTold) is not shown twice.
#include <cstdint>

namespace pg {

// Counts one failed allocation (any thread). Never allocates, never throws.
void noteMemoryShortage() noexcept;
// The failed allocations counted so far.
[[nodiscard]] uint64_t memoryShortageCount() noexcept;
// The out-of-memory message has been shown for every shortage counted so far.
void markMemoryShortageTold() noexcept;
// Whether an allocation failed since `mark` (a memoryShortageCount taken
// before the step) that no out-of-memory message has told of yet.
[[nodiscard]] bool untoldMemoryShortageSince(uint64_t mark) noexcept;

// Installs the new-handler that counts operator new's failures (then throws
// std::bad_alloc as the default does). Done once when the program starts;
// calling it again does no harm.
void watchOperatorNewShortage() noexcept;

}  // namespace pg
