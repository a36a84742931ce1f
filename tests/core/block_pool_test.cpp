#include "core/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace pg {
namespace {

constexpr uint64_t kChunkBytes = uint64_t{CTilePool::kBlocksPerChunk} * CTilePool::kBlockBytes;

// Takes n blocks, each filled with its own number, from the pool.
std::vector<uint32_t> takeBlocks(CTilePool& pool, uint32_t n) {
  std::vector<uint32_t> blocks;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t h = pool.allocBlock();
    if (h == 0) break;
    std::memset(pool.address(h), int(i & 0xFF), CTilePool::kBlockBytes);
    blocks.push_back(h);
  }
  return blocks;
}

// Every block still holds what takeBlocks wrote, and no two share memory.
void expectBlocksIntact(const CTilePool& pool, const std::vector<uint32_t>& blocks) {
  std::set<const uint8_t*> addresses;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const uint8_t* p = pool.address(blocks[i]);
    EXPECT_TRUE(addresses.insert(p).second);
    EXPECT_EQ(p[0], uint8_t(i & 0xFF));
    EXPECT_EQ(p[CTilePool::kBlockBytes - 1], uint8_t(i & 0xFF));
  }
}

// A closed document's chunks serve the next one, as far as the limit goes:
// the chunks past it are unmapped, and the kept ones hand out working blocks
// without a new mapping.
TEST(TilePoolKeep, EmptyChunksServeTheNextAllocationsUpToTheLimit) {
  struct Case {
    uint64_t limitChunks;
    uint32_t chunksUsed;
  };
  for (const Case c : {Case{8, 3}, Case{2, 5}, Case{1, 4}}) {
    SCOPED_TRACE(c.limitChunks);
    CTilePool pool;
    pool.setKeepLimit(c.limitChunks * kChunkBytes);
    const uint32_t n = c.chunksUsed * CTilePool::kBlocksPerChunk;
    std::vector<uint32_t> first = takeBlocks(pool, n);
    ASSERT_EQ(first.size(), n);
    EXPECT_EQ(pool.bytesKept(), 0u);
    for (uint32_t h : first) pool.freeBlock(h);
    const uint64_t kept = std::min<uint64_t>(c.limitChunks, c.chunksUsed) * kChunkBytes;
    EXPECT_EQ(pool.blocksInUse(), 0u);
    EXPECT_EQ(pool.bytesKept(), kept);
    EXPECT_EQ(pool.bytesMapped(), kept);

    const std::vector<uint32_t> again = takeBlocks(pool, uint32_t(kept / CTilePool::kBlockBytes));
    EXPECT_EQ(pool.bytesMapped(), kept);  // no chunk mapped anew
    EXPECT_EQ(pool.bytesKept(), 0u);
    expectBlocksIntact(pool, again);
  }
}

// A kept chunk hands out its blocks in address order whatever order the
// closed document freed them in, so that a run of tiles read next lies in
// one piece (the reader unpacks straight into it only then).
TEST(TilePoolKeep, KeptChunkHandsOutBlocksInAddressOrder) {
  CTilePool pool;
  pool.setKeepLimit(2 * kChunkBytes);
  std::vector<uint32_t> blocks = takeBlocks(pool, 2 * CTilePool::kBlocksPerChunk);
  ASSERT_EQ(blocks.size(), 2 * CTilePool::kBlocksPerChunk);
  std::mt19937 random(57);
  std::shuffle(blocks.begin(), blocks.end(), random);
  for (uint32_t h : blocks) pool.freeBlock(h);
  ASSERT_EQ(pool.bytesKept(), 2 * kChunkBytes);

  const std::vector<uint32_t> again = takeBlocks(pool, 2 * CTilePool::kBlocksPerChunk);
  ASSERT_EQ(again.size(), 2 * CTilePool::kBlocksPerChunk);
  for (uint32_t chunk = 0; chunk < 2; ++chunk) {
    const uint8_t* first = pool.address(again[chunk * CTilePool::kBlocksPerChunk]);
    for (uint32_t i = 1; i < CTilePool::kBlocksPerChunk; ++i)
      ASSERT_EQ(pool.address(again[chunk * CTilePool::kBlocksPerChunk + i]), first + size_t(i) * CTilePool::kBlockBytes)
          << "chunk " << chunk << ", block " << i;
  }
}

// Whether a block's pages are had already: a chunk mapped without making it
// present says no until it is kept after use; every other chunk says yes.
TEST(TilePoolKeep, PagesPresentOnlyOnceMadePresentOrKept) {
  for (const bool populate : {false, true}) {
    SCOPED_TRACE(populate);
    CTilePool pool;
    pool.setKeepLimit(kChunkBytes);
    pool.setPopulateOnMap(populate);
    const std::vector<uint32_t> blocks = takeBlocks(pool, CTilePool::kBlocksPerChunk);
    ASSERT_EQ(blocks.size(), CTilePool::kBlocksPerChunk);
    EXPECT_EQ(pool.pagesPresent(blocks.front()), populate);
    EXPECT_EQ(pool.pagesPresent(blocks.back()), populate);
    for (uint32_t h : blocks) pool.freeBlock(h);
    ASSERT_EQ(pool.bytesKept(), kChunkBytes);
    const uint32_t again = pool.allocBlock();
    ASSERT_NE(again, 0u);
    EXPECT_TRUE(pool.pagesPresent(again));
  }
}

// Blocks go to a partly used chunk before a kept one; lowering the limit
// and releasing the kept chunks unmap them, and the blocks in use keep their
// memory throughout.
TEST(TilePoolKeep, PartlyUsedChunksFirstAndKeptChunksReleased) {
  CTilePool pool;
  pool.setKeepLimit(4 * kChunkBytes);
  const uint32_t perChunk = CTilePool::kBlocksPerChunk;
  std::vector<uint32_t> blocks = takeBlocks(pool, 4 * perChunk);
  ASSERT_EQ(blocks.size(), 4 * perChunk);
  // Empty the first three chunks, and free one block of the last.
  for (uint32_t i = 0; i < 3 * perChunk; ++i) pool.freeBlock(blocks[i]);
  const uint32_t freed = blocks[3 * perChunk + 7];
  pool.freeBlock(freed);
  EXPECT_EQ(pool.bytesKept(), 3 * kChunkBytes);
  const uint32_t next = pool.allocBlock();
  EXPECT_EQ(next, freed);  // the partly used chunk's free block
  EXPECT_EQ(pool.bytesKept(), 3 * kChunkBytes);
  std::memset(pool.address(next), 7, CTilePool::kBlockBytes);

  const std::vector<uint32_t> live(blocks.begin() + 3 * perChunk, blocks.end());
  pool.setKeepLimit(kChunkBytes);
  EXPECT_EQ(pool.bytesKept(), kChunkBytes);
  EXPECT_EQ(pool.bytesMapped(), 2 * kChunkBytes);
  pool.releaseKept();
  EXPECT_EQ(pool.bytesKept(), 0u);
  EXPECT_EQ(pool.bytesMapped(), kChunkBytes);
  for (uint32_t i = 0; i < perChunk; ++i) {
    const uint8_t* p = pool.address(live[i]);
    ASSERT_EQ(p[0], uint8_t((3 * perChunk + i) & 0xFF));
  }
  // With nothing kept the next chunk is mapped afresh.
  const std::vector<uint32_t> more = takeBlocks(pool, 2);
  EXPECT_EQ(pool.bytesMapped(), 2 * kChunkBytes);
  expectBlocksIntact(pool, more);
}

// With every document closed the chunks kept past a small reserve are given
// back; the reserve still serves the next document without a new mapping,
// and so does the whole program's release of memory kept for reuse.
TEST(TilePoolKeep, KeptChunksPastAReserveAreGivenBack) {
  struct Case {
    uint64_t reserve;
    uint64_t keptAfter;
  };
  for (const Case c : {Case{0, 0}, Case{kChunkBytes / 2, 0}, Case{2 * kChunkBytes + 5, 2 * kChunkBytes},
                       Case{9 * kChunkBytes, 6 * kChunkBytes}}) {
    SCOPED_TRACE(c.reserve);
    CTilePool pool;
    pool.setKeepLimit(8 * kChunkBytes);
    std::vector<uint32_t> blocks = takeBlocks(pool, 6 * CTilePool::kBlocksPerChunk);
    ASSERT_EQ(blocks.size(), 6 * CTilePool::kBlocksPerChunk);
    for (uint32_t h : blocks) pool.freeBlock(h);
    ASSERT_EQ(pool.bytesKept(), 6 * kChunkBytes);
    pool.releaseKeptBeyond(c.reserve);
    EXPECT_EQ(pool.bytesKept(), c.keptAfter);
    EXPECT_EQ(pool.bytesMapped(), c.keptAfter);
    expectBlocksIntact(pool, takeBlocks(pool, CTilePool::kBlocksPerChunk + 3));
  }
}

// The reserve the pool keeps by default: a sixteenth of the process's
// memory in whole chunks, at most 2 GiB (the tiles of a 40-layer 4000 x 3000
// document from 16 GB on), one chunk at least, and 512 MiB when the memory
// is unknown.
TEST(TilePoolKeep, DefaultReserveFollowsTheMemoryWithinBounds) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  struct Case {
    uint64_t memory;
    uint64_t reserve;
  };
  for (const Case c : {Case{0, 512 * kMiB}, Case{64 * kGiB, 2 * kGiB}, Case{32 * kGiB, 2 * kGiB},
                       Case{24 * kGiB, 1536 * kMiB}, Case{16 * kGiB, kGiB}, Case{8 * kGiB, 512 * kMiB},
                       Case{4 * kGiB, 256 * kMiB}, Case{2 * kGiB, 128 * kMiB}, Case{100 * kMiB, 6 * kMiB},
                       Case{kMiB, kChunkBytes}}) {
    SCOPED_TRACE(c.memory);
    EXPECT_EQ(tilePoolReserveFor(c.memory), c.reserve);
  }
  // The tiles of that document (63 of each layer's 125 columns of tiles
  // painted, 94 rows) fit the
  // reserve of a 16 GB machine: reopened, none of them is memory new to the
  // process.
  constexpr uint64_t kTilesOf40Layers = uint64_t{40} * (63 * 94) * CTilePool::kBlockBytes;
  EXPECT_LE(kTilesOf40Layers, tilePoolReserveFor(16 * kGiB));
}

// A kept chunk keeps its pages as the closed document left them: the next
// document's blocks are the same memory with the same bytes, not pages the
// system may have taken back and cleared in the meantime.
TEST(TilePoolKeep, KeptChunksKeepTheirBytes) {
  CTilePool pool;
  pool.setKeepLimit(3 * kChunkBytes);
  const std::vector<uint32_t> blocks = takeBlocks(pool, 3 * CTilePool::kBlocksPerChunk);
  ASSERT_EQ(blocks.size(), 3 * CTilePool::kBlocksPerChunk);
  for (uint32_t h : blocks) pool.freeBlock(h);
  ASSERT_EQ(pool.bytesKept(), 3 * kChunkBytes);
  // A block's handle names its memory, so each block handed out again holds
  // what takeBlocks wrote into the block of that handle.
  std::map<uint32_t, uint8_t> written;
  for (size_t i = 0; i < blocks.size(); ++i) written[blocks[i]] = uint8_t(i & 0xFF);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const uint32_t h = pool.allocBlock();
    ASSERT_EQ(written.count(h), 1u) << i;
    const uint8_t* p = pool.address(h);
    ASSERT_TRUE(std::all_of(p, p + CTilePool::kBlockBytes, [&](uint8_t b) { return b == written[h]; })) << i;
  }
  EXPECT_EQ(pool.bytesMapped(), 3 * kChunkBytes);
}

}  // namespace
}  // namespace pg
