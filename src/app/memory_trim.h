#pragma once
// Gives the memory kept for reuse back to the system once no document is
// open: the tile pool's empty chunks and the recordings' freed segments past
// a small reserve each, the slabs saves kept packed blocks in past the same
// reserve, the kept large block, the last picture file's bytes and the
// decoders' band kept for the next picture, and the free memory the
// allocator still holds.
// Kept memory speeds up the next document while one follows soon; with every
// document closed the program should not go on holding what the largest of
// them needed.
#include <cstdint>

namespace pg {

// What the tile pool and the recordings' segment cache each keep for the
// next document.
inline constexpr uint64_t kReusableReserveBytes = uint64_t{16} << 20;

void releaseReusableMemory();

}  // namespace pg
