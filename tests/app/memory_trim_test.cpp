// With every document closed the memory kept for a next one goes back to the
// system but for a small reserve: the tile pool's empty chunks, the freed
// recording segments, the slabs of kept packed blocks, the kept large block,
// the output stages of saves and the last picture read's file bytes and
// band, each told by its own count.
#include "app/memory_trim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/block_pool.h"
#include "core/kept_band.h"
#include "core/mem_utils.h"
#include "io/image_codecs.h"
#include "io/picture_tiles.h"
#include "io/native_output_file.h"
#include "io/saved_block_cache.h"
#include "record/event_store.h"
#include "test_support/plane_pixels.h"

namespace pg {
namespace memory_trim_test {

TEST(MemoryTrim, WhatIsKeptForReuseShrinksToTheReserve) {
  constexpr uint64_t kChunkBytes = uint64_t{CTilePool::kBlocksPerChunk} * CTilePool::kBlockBytes;
  CTilePool& pool = tilePool();
  const uint64_t limit = pool.keepLimit();
  pool.setKeepLimit(64 * kChunkBytes);
  const uint32_t blocks = uint32_t(2 * kReusableReserveBytes / CTilePool::kBlockBytes);
  std::vector<uint32_t> taken;
  for (uint32_t i = 0; i < blocks; ++i) taken.push_back(pool.allocBlock());
  for (uint32_t h : taken) pool.freeBlock(h);
  ASSERT_GE(pool.bytesKept(), 2 * kReusableReserveBytes);

  // A closed document's recording: its segments wait for the next one.
  releaseCachedSegments();
  {
    std::vector<std::unique_ptr<CMemSeg>> segments;
    for (uint64_t n = 0; n < 2 * kReusableReserveBytes / CEventMngr::kSegmentSize; ++n) {
      segments.push_back(std::make_unique<CMemSeg>());
      ASSERT_TRUE(segments.back()->allocate(CEventMngr::kSegmentSize));
    }
  }
  ASSERT_EQ(cachedSegmentBlocks(), 2 * kReusableReserveBytes / CEventMngr::kSegmentSize);

  // And the composite's large block, kept for one of the same size.
  const size_t composite = 2 * kPopulateBlockBytes;
  keepBlock(allocBlock(composite), composite);
  ASSERT_EQ(keptBlockBytes(), composite);

  // And the slabs of packed blocks a closed document's saves kept.
  {
    CSavedBlockCache blocks;
    blocks.beginSave();
    const std::vector<uint8_t> block(60000, 7);
    for (uint32_t i = 0; uint64_t{i} * block.size() < 2 * kReusableReserveBytes; ++i) {
      SSavedBlockKey key;
      key.tiles = i;
      ASSERT_TRUE(blocks.keepMade(key, block.data(), block.size()));
    }
    blocks.endSave(true);
  }
  ASSERT_GT(keptSlabStockBytes(), kReusableReserveBytes);

  // And the output stages a save wrote its file through.
  const std::filesystem::path saved = std::filesystem::temp_directory_path() / "pigmora_memory_trim_stages.bin";
  {
    auto file = CNativeOutputFile::create(saved.string());
    ASSERT_NE(file, nullptr);
    const std::vector<uint8_t> bytes(size_t(3 * CNativeOutputFile::kStageBytes), 5);
    ASSERT_EQ(file->write(bytes.data(), int64_t(bytes.size())), int64_t(bytes.size()));
    ASSERT_TRUE(file->finish(true));
  }
  std::filesystem::remove(saved);
  ASSERT_GT(keptStageBytes(), 0u);

  // And the last picture file's bytes and the decoders' band, kept for the
  // next picture (a PNG read into tiles uses both).
  {
    TMTC picture(300, 70);
    pg::testing::fillWith(picture, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 7919 + y); });
    const std::filesystem::path png = std::filesystem::temp_directory_path() / "pigmora_memory_trim_picture.png";
    ASSERT_EQ(pngSaveImage(png.string(), picture, 72, false), kRcOk);
    int32_t dpi = 0;
    FileResult code = kRcOk;
    SPictureRead read;
    ASSERT_TRUE(loadImageTiles(png.string(), dpi, code, read));
    std::filesystem::remove(png);
  }
  ASSERT_GT(keptFileBytesCapacity(), 0u);
  ASSERT_GT(keptBandBytes(), 0);

  releaseReusableMemory();
  EXPECT_EQ(keptFileBytesCapacity(), 0u);
  EXPECT_EQ(keptBandBytes(), 0);
  EXPECT_EQ(keptStageBytes(), 0u);
  EXPECT_LE(keptSlabStockBytes(), kReusableReserveBytes);
  EXPECT_EQ(pool.bytesKept(), kReusableReserveBytes);
  EXPECT_EQ(cachedSegmentBlocks(), kReusableReserveBytes / CEventMngr::kSegmentSize);
  EXPECT_EQ(keptBlockBytes(), 0u);
  releaseCachedSegments();
  pool.setKeepLimit(limit);
}

}  // namespace memory_trim_test
}  // namespace pg
