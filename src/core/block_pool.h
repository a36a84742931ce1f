#pragma once
// The memory of committed tiles: 4096-byte blocks handed out from large
// chunks (512 blocks, one mapping each) with a free list per chunk.
//
// A tiled image never maps or protects memory per tile: the kernel allows a
// process about 65,530 mappings, which a few large layers would exhaust. A
// block keeps its address until it is freed.
//
// A chunk whose blocks are all free is kept mapped, its pages written and
// ready, up to keepLimit() bytes of such chunks (a bounded reserve, see
// tilePoolReserveFor), for the next document: memory new to the process
// costs far more than the writes into it (every chunk's first touch clears
// 2 MiB, and on a virtual machine the host backs it anew as well), so a
// document opened after another was closed takes the closed one's chunks
// instead. Chunks past the reserve are unmapped, so that what the process
// holds after closing every document stays within it.
//
// Blocks are named by a 32-bit handle (0 = none) so that a tile record stays
// eight bytes: an empty 10,000 x 10,000 image then costs under 1 MB of records.
//
// One user-interface thread uses the pool; it has no locks.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pg {

class CTilePool {
 public:
  static constexpr size_t kBlockBytes = 4096;
  static constexpr uint32_t kBlocksPerChunk = 512;  // 2 MiB: one large page
  static constexpr uint32_t kChunkShift = 9;         // log2(kBlocksPerChunk)
  // Whether a new chunk asks for a large page. It does not: a large page can
  // only come from a free 2 MiB block, and a virtual machine with free page
  // reporting hands such blocks back to its host, so the first write into a
  // chunk of memory new to the process waits for the host to back and clear
  // it anew. Small pages come first from the broken-up free memory the host
  // still backs: 486 MB of new chunks written on two threads took 0.12-0.19 s
  // in small pages against 0.49-1.1 s in large ones (BM_FreshChunkPages).
  // Memory the process reuses soon is another matter (large blocks, see
  // allocBlock), and a closed document's chunks are kept as they are.
  static constexpr bool kLargePages = false;

  CTilePool();
  ~CTilePool();
  CTilePool(const CTilePool&) = delete;
  CTilePool& operator=(const CTilePool&) = delete;

  // A new block (contents undefined), or 0 when no memory could be had.
  uint32_t allocBlock();
  // Gives a block back; 0 is ignored.
  void freeBlock(uint32_t handle);

  // The block's first byte; the handle must be live.
  uint8_t* address(uint32_t handle) const {
    uint32_t i = handle - 1;
    return bases_[i >> kChunkShift] + (static_cast<size_t>(i & (kBlocksPerChunk - 1)) * kBlockBytes);
  }

  uint64_t blocksInUse() const { return blocksInUse_; }
  // The most blocks in use at once since the last reset (what an operation
  // needed at its peak).
  uint64_t highWater() const { return highWater_; }
  void resetHighWater() { highWater_ = blocksInUse_; }
  uint64_t bytesMapped() const { return static_cast<uint64_t>(chunksMapped_) * kBlocksPerChunk * kBlockBytes; }
  // The mapped chunks none of whose blocks is in use (part of bytesMapped).
  uint64_t bytesKept() const { return static_cast<uint64_t>(kept_.size()) * kBlocksPerChunk * kBlockBytes; }

  // The most bytes of empty chunks kept for later allocations (rounded down
  // to whole chunks, one at least). The default is
  // tilePoolReserveFor(memoryForProcess()). Lowering it unmaps the kept
  // chunks past it.
  void setKeepLimit(uint64_t bytes);
  uint64_t keepLimit() const { return static_cast<uint64_t>(keepChunks_) * kBlocksPerChunk * kBlockBytes; }
  // Unmaps every kept chunk (the next allocations map new ones).
  void releaseKept();
  // Unmaps the kept chunks past `reserveBytes` (rounded down to whole chunks),
  // those kept first staying longest.
  void releaseKeptBeyond(uint64_t reserveBytes);

  // Whether a newly mapped chunk is made present at once (the default: its
  // blocks are soon written; kept chunks are reused as they are). Off, its
  // pages come when asked for (prefaultBlocks) or at the first write into
  // each, on whichever thread writes: a reader that hands fresh blocks to
  // several threads to fill spreads the clearing of the pages over them
  // instead of doing it all itself first.
  void setPopulateOnMap(bool on) { populateOnMap_ = on; }
  bool populateOnMap() const { return populateOnMap_; }
  // Whether the live block's pages are had already: its chunk was made
  // present when mapped, or was kept after use. Only a chunk mapped with
  // populateOnMap off answers false (until it is kept): a thread about to fill
  // such a block makes its pages present first, and skips that system call for
  // memory that has them.
  bool pagesPresent(uint32_t handle) const { return chunks_[(handle - 1) >> kChunkShift].pagesPresent; }

  // ---- sharing blocks with a file
  // The chunk a live block lies in, and the block's place in it.
  static uint32_t chunkOf(uint32_t handle) { return (handle - 1) >> kChunkShift; }
  static uint32_t slotOf(uint32_t handle) { return (handle - 1) & (kBlocksPerChunk - 1); }
  static constexpr size_t kChunkBytes = kBlockBytes * kBlocksPerChunk;
  // Writes the live blocks of chunk `index` into the file fd from `offset` on
  // (a block at offset + its slot's bytes; free blocks are left out, their
  // contents being nobody's) and maps the chunk again as a private copy of
  // that part of the file: its blocks keep their addresses and bytes, and
  // their memory is the file's until a block is written, when the system
  // gives the writer a copy of that page. The file then keeps the bytes the
  // blocks had, as a copy would, without holding them twice. False (the
  // chunk as it was) when the file or the mapping cannot be had. A chunk so
  // shared goes back to the system when its last block is freed, never kept.
  [[nodiscard]] bool shareChunkWithFile(uint32_t index, int fd, uint64_t offset);
  // Chunks mapped from a file (shareChunkWithFile) now.
  uint32_t sharedChunks() const;

  // Test hook: after `successes` more successful allocations every allocation
  // fails until the hook is cleared with a negative count.
  void setFailAfter(int64_t successes) { failAfter_ = successes; }

 private:
  struct Chunk {
    uint8_t* base = nullptr;            // nullptr: the slot is vacant
    std::vector<uint16_t> freeSlots;    // stack of free block numbers
    bool pagesPresent = false;          // see pagesPresent()
    int32_t partialPos = -1;            // position in partial_, -1 when full or empty
    bool fileShared = false;            // mapped from a file (shareChunkWithFile)
  };

  [[nodiscard]] bool mapChunk(uint32_t& index);
  void unmapChunk(uint32_t index);
  void addPartial(uint32_t index);
  void removePartial(uint32_t index);
  void keepOrUnmap(uint32_t index);
  static void freeAllSlots(Chunk& c);
  [[nodiscard]] uint32_t takeKept();

  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  std::vector<Chunk> chunks_;
  std::vector<uint8_t*> bases_;         // chunk base by chunk index (hot lookup)
  std::vector<uint32_t> partial_;       // chunks with some blocks in use and some free
  std::vector<uint32_t> vacant_;        // chunk slots without a mapping
  std::vector<uint32_t> kept_;          // mapped chunks with every block free
  uint32_t keepChunks_ = 1;             // the most chunks kept_ holds
  uint64_t blocksInUse_ = 0;
  uint64_t highWater_ = 0;
  uint32_t chunksMapped_ = 0;
  int64_t failAfter_ = -1;
  bool populateOnMap_ = true;
};

// The bytes of empty chunks the pool keeps written for the next document
// (its default keepLimit) for a process that may use `memory` bytes (0:
// unknown): a sixteenth of it, at most 2 GiB (512 MiB when unknown), whole
// chunks, one at least.
[[nodiscard]] uint64_t tilePoolReserveFor(uint64_t memory);

// Makes the pages of [p, p + bytes) present in one call where the system
// allows it (a chunk mapped without its pages, see setPopulateOnMap, or other
// memory fresh from the system; pages already present keep their bytes):
// what their first writes would otherwise fault in a page at a time. p and
// bytes are multiples of kBlockBytes, the size of a page.
void prefaultBlocks(uint8_t* p, size_t bytes);

// bytes (a multiple of kBlockBytes) of new memory aligned to a chunk's size,
// as the pool maps its chunks: large pages asked for when largePages is set
// (for the pool's chunks: CTilePool::kLargePages), nothing made present yet.
// nullptr when no memory could be had; given back with munmap.
[[nodiscard]] uint8_t* mapAlignedPages(size_t bytes, bool largePages = CTilePool::kLargePages);

// The process-wide pool that every tiled image takes its tiles from.
CTilePool& tilePool();

// New chunks come without their pages while it lives (see
// setPopulateOnMap); the previous setting comes back when it is destroyed.
class CTilePoolFirstWriteScope {
 public:
  CTilePoolFirstWriteScope() : was_(tilePool().populateOnMap()) { tilePool().setPopulateOnMap(false); }
  ~CTilePoolFirstWriteScope() { tilePool().setPopulateOnMap(was_); }
  CTilePoolFirstWriteScope(const CTilePoolFirstWriteScope&) = delete;
  CTilePoolFirstWriteScope& operator=(const CTilePoolFirstWriteScope&) = delete;

 private:
  bool was_;
};

// Makes the pool refuse allocations after `successes` more of them while it
// lives (tests of commit failures); restores normal service when destroyed.
class CTilePoolFailScope {
 public:
  explicit CTilePoolFailScope(int64_t successes) { tilePool().setFailAfter(successes); }
  ~CTilePoolFailScope() { tilePool().setFailAfter(-1); }
  CTilePoolFailScope(const CTilePoolFailScope&) = delete;
  CTilePoolFailScope& operator=(const CTilePoolFailScope&) = delete;
};

}  // namespace pg
