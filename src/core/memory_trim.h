#pragma once
// Gives the memory kept for reuse back to the system once no document is
// open: the tile pool's empty chunks past a small reserve, the kept large
// block, and the free memory the allocator holds at the top of its heaps.
// Kept memory speeds up the next document while one follows soon; with every
// document closed the program should not go on holding what the largest of
// them needed.
#include <cstdint>

namespace pg {

// What the tile pool keeps for the next document: eight empty chunks.
inline constexpr uint64_t kReusableReserveBytes = uint64_t{16} << 20;

void releaseReusableMemory();

}  // namespace pg
