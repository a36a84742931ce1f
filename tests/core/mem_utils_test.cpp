#include "core/mem_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/parallel.h"

namespace pg {
namespace {

TEST(MemUtils, CompareMemAnswersSignOfFirstDifferenceUnsigned) {
  struct Case {
    std::vector<uint8_t> a, b;
    size_t n;
    int expected;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, 3, 0},  {{1, 2, 3}, {1, 9, 0}, 3, -1}, {{1, 9, 0}, {1, 2, 3}, 3, 1},
      {{0x80}, {0x7F}, 1, 1},        // compared unsigned
      {{5}, {6}, 0, 0},              // nothing to compare
      {{1, 2, 3}, {1, 2, 4}, 2, 0},  // the difference lies past n
  };
  for (const Case& c : cases) EXPECT_EQ(compareMem(c.a.data(), c.b.data(), c.n), c.expected);
}

// A copy stored past the cache gives the bytes a plain copy gives, whether
// its destination starts on 16 bytes (the stores past the cache, then the
// tail) or not (a plain copy), and leaves the bytes around it alone.
TEST(MemUtils, ACopyPastTheCacheCopiesExactly) {
  for (const size_t bytes : {size_t{0}, size_t{1}, size_t{15}, size_t{63}, size_t{64}, size_t{65}, size_t{1000}})
    for (const size_t shift : {size_t{0}, size_t{4}, size_t{16}}) {
      SCOPED_TRACE(std::to_string(bytes) + " bytes at +" + std::to_string(shift));
      std::vector<uint8_t> from(bytes + 3);
      for (size_t i = 0; i < from.size(); ++i) from[i] = uint8_t(i * 37 + 11);
      alignas(64) uint8_t to[1100 + 64];
      std::memset(to, 0xA5, sizeof to);
      copyPastCache(to + shift, from.data() + 3, bytes);
      for (size_t i = 0; i < sizeof to; ++i) {
        const bool inside = i >= shift && i < shift + bytes;
        ASSERT_EQ(to[i], inside ? from[i - shift + 3] : 0xA5) << i;
      }
    }
}

TEST(MemUtils, FillsAndReverse) {
  uint8_t buf[11];
  std::memset(buf, 0xEE, sizeof buf);
  fillMem32(buf, 0x44332211u, 10);  // two dwords, then two bytes of the low byte
  const uint8_t expected[11] = {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44, 0x11, 0x11, 0xEE};
  EXPECT_EQ(std::memcmp(buf, expected, 11), 0);

  fillDWords(buf + 1, 0xAABBCCDDu, 3);  // unaligned, fewer than four bytes
  EXPECT_EQ(buf[1], 0xDD);
  EXPECT_EQ(buf[3], 0xDD);
  EXPECT_EQ(buf[4], 0x11);

  fillMemByte(buf, 7, 5);
  fillBytes(buf + 5, 9, 2);
  const uint8_t filled[8] = {7, 7, 7, 7, 7, 9, 9, 0x44};
  EXPECT_EQ(std::memcmp(buf, filled, 8), 0);

  uint8_t r[5] = {1, 2, 3, 4, 5};
  reverseBytes(r, 5);
  EXPECT_EQ(std::vector<uint8_t>(r, r + 5), (std::vector<uint8_t>{5, 4, 3, 2, 1}));
  reverseBytes(r, 4);
  EXPECT_EQ(std::vector<uint8_t>(r, r + 5), (std::vector<uint8_t>{2, 3, 4, 5, 1}));
  reverseBytes(r, 0);

  uint8_t dst[7] = {};
  const uint8_t src[7] = {1, 2, 3, 4, 5, 6, 7};
  copyMem(dst, src, 7);
  EXPECT_EQ(std::memcmp(dst, src, 7), 0);
  copyBytes(dst, src + 4, 3);
  EXPECT_EQ(dst[0], 5);
  copyMem(dst, src, 0);
  EXPECT_EQ(dst[0], 5);
}

TEST(MemUtils, BlocksAreZeroFilledAndFailuresAnswerNull) {
  auto* p = static_cast<uint8_t*>(allocBlock(64));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  std::memset(p, 0xAB, 64);
  p = static_cast<uint8_t*>(reallocBlock(p, 64, 128));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[63], 0xAB);  // kept
  for (int i = 64; i < 128; ++i) ASSERT_EQ(p[i], 0) << i;  // grown part zero

  std::vector<size_t> asked;
  AllocFailHook old = setAllocFailHook([&](size_t bytes) {
    asked.push_back(bytes);
    return true;
  });
  EXPECT_EQ(allocBlock(10), nullptr);
  EXPECT_EQ(reallocBlock(p, 128, 256), nullptr);  // p stays valid and owned by us
  setAllocFailHook(old);
  EXPECT_EQ(asked, (std::vector<size_t>{10, 256}));
  EXPECT_EQ(p[0], 0xAB);

  EXPECT_EQ(reallocBlock(p, 128, 0), nullptr);  // frees
  EXPECT_EQ(allocBlock(0), nullptr);
  freeBlock(nullptr);
}

bool allZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// The largest block kept for the next document: 1/32 of the process's
// memory, at most 1 GiB (a 10000 x 10000 composite from 16 GB on), 256 MiB
// when the memory is unknown.
TEST(MemUtils, TheKeptBlockLimitFollowsTheMemoryWithinBounds) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  struct Case {
    uint64_t memory;
    uint64_t limit;
  };
  for (const Case c : {Case{0, 256 * kMiB}, Case{64 * kGiB, kGiB}, Case{32 * kGiB, kGiB}, Case{16 * kGiB, 512 * kMiB},
                       Case{8 * kGiB, 256 * kMiB}, Case{2 * kGiB, 64 * kMiB}, Case{64 * kMiB, 2 * kMiB}}) {
    SCOPED_TRACE(c.memory);
    EXPECT_EQ(keptBlockLimitFor(c.memory), c.limit);
  }
  constexpr uint64_t kCompositeOf10000Square = uint64_t{10000} * 10000 * 4;
  EXPECT_LE(kCompositeOf10000Square, keptBlockLimitFor(16 * kGiB));
}

TEST(MemUtils, AKeptBlockComesBackZeroedForItsOwnSizeOnly) {
  constexpr size_t kBytes = kPopulateBlockBytes + 4096 + 3;  // not a whole number of pages
  releaseKeptBlock();
  auto* p = static_cast<uint8_t*>(allocBlock(kBytes));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xA5, kBytes);
  keepBlock(p, kBytes);
  EXPECT_EQ(keptBlockBytes(), kBytes);

  // Only one is kept; sizes outside the kept range are freed at once (the
  // address sanitizer would call any of them leaked).
  keepBlock(allocBlock(kBytes), kBytes);
  keepBlock(allocBlock(kPopulateBlockBytes - 1), kPopulateBlockBytes - 1);
  keepBlock(nullptr, kBytes);
  EXPECT_EQ(keptBlockBytes(), kBytes);

  void* small = allocBlock(4096);  // a small block leaves it kept
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(keptBlockBytes(), kBytes);
  freeBlock(small);

  // So does a large one under half its size (a new window's view buffers
  // come before the composite of the document read into it).
  constexpr size_t kViewBytes = 2 * kPopulateBlockBytes + 8192;
  constexpr size_t kCompositeBytes = 2 * kViewBytes + 2;
  releaseKeptBlock();
  keepBlock(allocBlock(kCompositeBytes), kCompositeBytes);
  void* view = allocBlock(kViewBytes);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(keptBlockBytes(), kCompositeBytes);
  freeBlock(view);
  void* half = allocBlock(kCompositeBytes / 2);  // half its size: most likely another document's
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(keptBlockBytes(), 0u);
  freeBlock(half);
  p = static_cast<uint8_t*>(allocBlock(kBytes));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xA5, kBytes);
  keepBlock(p, kBytes);

  auto* q = static_cast<uint8_t*>(allocBlock(kBytes));
  EXPECT_EQ(q, p);
  EXPECT_EQ(keptBlockBytes(), 0u);
  EXPECT_TRUE(allZero(q, kBytes));

  // A large block of another size gives the kept one back first: keeping it
  // must not add to the peak of a document of another size.
  keepBlock(q, kBytes);
  void* other = allocBlock(kBytes - 1);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(keptBlockBytes(), 0u);
  freeBlock(other);

  keepBlock(allocBlock(kBytes), kBytes);
  EXPECT_EQ(keptBlockBytes(), kBytes);
  releaseKeptBlock();
  EXPECT_EQ(keptBlockBytes(), 0u);
  auto* fresh = static_cast<uint8_t*>(allocBlock(kBytes));
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(allZero(fresh, kBytes));
  freeBlock(fresh);
}


// A large block is cleared by pieces on several threads, not by calloc: one
// that reuses memory this process wrote and freed must still come back all
// zero, its last short piece included, however many threads clear it.
TEST(MemUtils, LargeBlocksOverFreedDirtyMemoryComeBackZeroed) {
  releaseKeptBlock();
  const int before = parallelWorkers();
  for (const int workers : {1, 3}) {
    setParallelWorkers(workers);
    for (const size_t bytes : {kPopulateBlockBytes, kPopulateBlockBytes + 3, 3 * kPopulateBlockBytes + 4097}) {
      for (int round = 0; round < 3; ++round) {  // the allocator hands the freed memory back
        auto* p = static_cast<uint8_t*>(allocBlock(bytes));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(allZero(p, bytes)) << workers << " threads, " << bytes << " bytes, round " << round;
        std::memset(p, 0xA5, bytes);
        freeBlock(p);
      }
    }
  }
  setParallelWorkers(before);
}

}  // namespace
}  // namespace pg
