#include "core/frozen_tiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/block_test_util.h"

namespace pg {
namespace {

using testing::fillSparse;

// Whether the page holding p is, once read, a page of a file (shared with
// it) rather than the process's own copy: bit 61 of its entry in
// /proc/self/pagemap (the flags are readable without privileges).
bool pageIsFiles(const uint8_t* p) {
  const volatile uint8_t touched = *p;  // a page never read has no entry yet
  (void)touched;
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint64_t entry = 0;
  const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const ssize_t n = pread(fd, &entry, sizeof entry, static_cast<off_t>(reinterpret_cast<uintptr_t>(p) / page * sizeof entry));
  close(fd);
  return n == sizeof entry && (entry >> 63 & 1) != 0 && (entry >> 61 & 1) != 0;
}

std::vector<uint8_t> rowBytes(const CBlockVMTC& image) {
  std::vector<uint8_t> bytes(size_t(image.width()) * size_t(image.height()) * 4);
  image.copyRowBytes(0, uint32_t(bytes.size()), bytes.data());
  return bytes;
}

std::vector<uint8_t> rowBytes(const CFrozenTiles& frozen) {
  std::vector<uint8_t> bytes(size_t(frozen.width()) * size_t(frozen.height()) * 4);
  EXPECT_TRUE(frozen.copyRowBytes(0, uint32_t(bytes.size()), bytes.data()));
  return bytes;
}

const STileRec* firstCommitted(const CBlockVMTC& image) {
  for (int32_t i = 0; i < image.tileCount(); ++i)
    if (image.tileRef(i).committed()) return &image.tileRef(i);
  return nullptr;
}

// Frozen tiles read what the image held, its tiles' pages becoming the
// file's; a write into the image gives that tile a page of its own and
// leaves the frozen pixels as they were, on every size off the tile edge.
TEST(FrozenTiles, ShareTheImagesMemoryUntilTheImageWritesIt) {
  const uint32_t sharedBefore = tilePool().sharedChunks();
  for (const SSize size : {SSize{100, 70}, SSize{333, 65}, SSize{32, 32}}) {
    SCOPED_TRACE(size.W);
    std::mt19937 rng(uint32_t(size.W));
    CBlockVMTC image(size.W, size.H);
    ASSERT_TRUE(image.isValid());
    fillSparse(image, rng);
    const STileRec* tile = firstCommitted(image);
    ASSERT_NE(tile, nullptr);
    const std::vector<uint8_t> before = rowBytes(image);
    EXPECT_FALSE(pageIsFiles(image.tileMemory(*tile)));

    const std::shared_ptr<const CFrozenTiles> frozen = CFrozenTiles::freeze(image);
    ASSERT_TRUE(frozen);
    EXPECT_EQ(rowBytes(*frozen), before);
    EXPECT_EQ(rowBytes(image), before);  // the image's tiles are as they were
    EXPECT_TRUE(pageIsFiles(image.tileMemory(*tile)));
    EXPECT_GT(tilePool().sharedChunks(), sharedBefore);

    // Every pixel written: the image changes, the frozen pixels do not.
    for (int32_t y = 0; y < size.H; ++y)
      for (int32_t x = 0; x < size.W; ++x) ASSERT_TRUE(image.setPixel(x, y, 0xFF000000u + uint32_t(x * 7 + y)));
    EXPECT_FALSE(pageIsFiles(image.tileMemory(*tile)));
    EXPECT_EQ(image.getPixel(size.W - 1, size.H - 1), 0xFF000000u + uint32_t((size.W - 1) * 7 + size.H - 1));
    EXPECT_EQ(rowBytes(*frozen), before);
    // Reads from any place, in pieces that start inside a pixel.
    std::vector<uint8_t> piece(before.size() - 5);
    ASSERT_TRUE(frozen->copyRowBytes(3, uint32_t(piece.size()), piece.data()));
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), before.begin() + 3));
    EXPECT_FALSE(frozen->copyRowBytes(1, uint32_t(before.size()), piece.data()));
  }
  // The images went: their chunks were given back, not kept with the files.
  EXPECT_EQ(tilePool().sharedChunks(), sharedBefore);
}

// The frozen pixels outlive the image, and a second freeze of the same
// tiles keeps the first one's pixels.
TEST(FrozenTiles, OutliveTheImageAndEachOther) {
  std::mt19937 rng(7);
  auto image = std::make_unique<CBlockVMTC>(130, 90);
  fillSparse(*image, rng);
  const std::vector<uint8_t> first = rowBytes(*image);
  const std::shared_ptr<const CFrozenTiles> a = CFrozenTiles::freeze(*image);
  ASSERT_TRUE(a);
  for (int32_t y = 10; y < 50; ++y)
    for (int32_t x = 10; x < 60; ++x) ASSERT_TRUE(image->setPixel(x, y, 0xFF123456u));
  const std::vector<uint8_t> second = rowBytes(*image);
  ASSERT_NE(second, first);
  const std::shared_ptr<const CFrozenTiles> b = CFrozenTiles::freeze(*image);
  ASSERT_TRUE(b);
  image.reset();
  EXPECT_EQ(rowBytes(*a), first);
  EXPECT_EQ(rowBytes(*b), second);
  EXPECT_GT(a->fileBytes(), 0u);
}

// A run of uniform tiles of one colour repeats that colour's bytes, turned
// by where the run starts; a committed tile or a second colour does not.
TEST(FrozenTiles, RepeatsOnlyOverUniformTilesOfOneColour) {
  CBlockVMTC image(96, 64);
  for (int32_t i = 0; i < image.tileCount(); ++i) image.tileRef(i).uniform = 0x44332211u;
  image.tileRef(4).uniform = 0x01020304u;  // second tile row, middle
  ASSERT_TRUE(image.commitTile(image.tileRef(2)));  // first tile row, last
  const std::shared_ptr<const CFrozenTiles> frozen = CFrozenTiles::freeze(image);
  ASSERT_TRUE(frozen);
  const uint32_t row = 96 * 4;
  struct Case {
    uint64_t at;
    uint32_t count;
    bool repeats;
    uint8_t first;
  };
  for (const Case c : {Case{0, 256, true, 0x11}, Case{1, 200, true, 0x22}, Case{0, 257, false, 0},
                       Case{32 * row, 128, true, 0x11}, Case{32 * row, 129, false, 0}, Case{2 * row + 3, 100, true, 0x44}}) {
    SCOPED_TRACE(c.at);
    uint8_t pattern[4] = {};
    ASSERT_EQ(frozen->repeats(c.at, c.count, pattern), c.repeats);
    if (c.repeats) {
      EXPECT_EQ(pattern[0], c.first);
    }
  }
}

}  // namespace
}  // namespace pg
