// Saves that take the packed blocks the last save kept: after every kind of
// edit the file is byte for byte what a save that packs every run writes,
// and unchanged runs are really taken from the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/parallel.h"

#include "../document/doc_ops_fixture.h"
#include "document/image_transform.h"
#include "document/layer_ops.h"
#include "io/native_file_writer.h"
#include "io/native_header.h"
#include "io/saved_block_cache.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace saved_block_cache_test {

using Bytes = std::vector<uint8_t>;

// The thumbnail is made anew by every save, and this document has no picture
// to make it from.
constexpr uint32_t kAll = kNativeLayers | kNativeMasks | kNativeEvents;

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class SavedBlocks : public ::testing::Test {
 protected:
  SavedBlocks() : f_(200, 150) {
    for (uint32_t seed = 1; seed <= 3; ++seed) f_.addLayer(f_.doc->layerCount(), seed);
    // A transparent stretch of the top layer, so that moves and merges meet
    // uniform tiles too.
    CBlockVMTC& top = *f_.layer(f_.doc->layerCount() - 1)->image;
    for (int32_t i = 0; i < top.tileCount(); i += 3) top.decommitTile(top.tileRef(i));
    f_.doc->masks()->insertMask(1, CMaskData::createSized(1, f_.doc->width(), f_.doc->height()));
    CMaskData& mask = *f_.doc->masks()->getMask(1);
    EXPECT_TRUE(mask.image->fillRect(SRectXYWH{20, 10, 100, 90}, 200));
    EXPECT_TRUE(mask.image->fillRect(SRectXYWH{40, 30, 7, 5}, 17));
  }

  CSavedBlockCache& cache() { return *static_cast<CSavedBlockCache*>(f_.doc->savedBlocks().get()); }

  // Saves through the document's cache, then with the cache set aside (every
  // run packed), and compares the two files.
  void expectSameAsFullSave() {
    std::string failure;
    ASSERT_TRUE(writeNativeFile(folder_.file("kept.kci"), *f_.doc, kAll, &failure)) << failure;
    std::shared_ptr<void> cache = std::move(f_.doc->savedBlocks());
    ASSERT_TRUE(writeNativeFile(folder_.file("full.kci"), *f_.doc, kAll));
    f_.doc->savedBlocks() = std::move(cache);
    const Bytes kept = readBytes(folder_.file("kept.kci")), full = readBytes(folder_.file("full.kci"));
    const auto at = std::mismatch(kept.begin(), kept.end(), full.begin(), full.end());
    EXPECT_TRUE(kept == full) << "sizes " << kept.size() << " and " << full.size() << ", first difference at "
                              << (at.first - kept.begin());
  }

  test::OpsFixture f_;
  testing::TempFolder folder_;
};

TEST_F(SavedBlocks, EveryEditSavesTheBytesOfAFullSave) {
  struct Step {
    const char* what;
    std::function<bool(test::OpsFixture&)> edit;
  };
  const std::vector<Step> steps = {
      {"nothing changed", [](test::OpsFixture&) { return true; }},
      {"pixels written",
       [](test::OpsFixture& f) {
         bool ok = true;
         for (int32_t x = 40; x < 70; ++x) ok = f.layer(1)->image->setPixel(x, 33, 0xFF123456u) && ok;
         return ok;
       }},
      {"a pixel written back as it was",
       [](test::OpsFixture& f) {
         const uint32_t was = f.layer(0)->image->getPixel(5, 5);
         return f.layer(0)->image->setPixel(5, 5, ~was) && f.layer(0)->image->setPixel(5, 5, was);
       }},
      {"inverted", [](test::OpsFixture& f) { return CImageTransform(*f.doc).invertLayer(*f.flow, 0, true); }},
      {"undone", [](test::OpsFixture& f) { return f.undo(); }},
      {"redone", [](test::OpsFixture& f) { return f.redo(); }},
      {"mirrored", [](test::OpsFixture& f) { return CImageTransform(*f.doc).mirrorLayer(*f.flow, 2, true); }},
      {"moved in the list", [](test::OpsFixture& f) { return CLayerOps(*f.doc).moveLayer(f.flow.get(), 0, 2, true); }},
      {"offset by part of a tile", [](test::OpsFixture& f) { return CLayerOps(*f.doc).offsetLayer(f.flow.get(), 1, {5, 3}, true); }},
      {"offset undone", [](test::OpsFixture& f) { return f.undo(); }},
      {"merged down", [](test::OpsFixture& f) { return CLayerOps(*f.doc).mergeDown(f.flow.get(), 2, true); }},
      {"deleted", [](test::OpsFixture& f) { return CLayerOps(*f.doc).deleteLayer(f.flow.get(), 0, true); }},
      {"delete undone", [](test::OpsFixture& f) { return f.undo(); }},
      {"deleted again", [](test::OpsFixture& f) { return f.redo(); }},
      {"a new layer in the freed memory", [](test::OpsFixture& f) {
         f.addLayer(0, 9);
         return true;
       }},
      {"mask changed", [](test::OpsFixture& f) {
         return f.doc->masks()->getMask(1)->image->fillRect(SRectXYWH{60, 60, 3, 3}, 99);
       }},
  };
  expectSameAsFullSave();  // the first save packs every run
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(s.edit(f_));
    expectSameAsFullSave();
    // Every save after an edit still finds the runs the edit left alone.
    EXPECT_GT(cache().blocksFound(), 0u);
    expectSameAsFullSave();  // saved twice
  }
}

// Random edits of every kind the fixed steps name and more (flat tiles made
// uniform, tiles given back, the same pattern in many runs, mask fills,
// inversions and offsets), each followed by a save compared with a full save,
// at one thread and at several. Seeded; with --gtest_shuffle every repetition
// also runs the seed gtest picked for it.
TEST_F(SavedBlocks, RandomEditsSaveTheBytesOfAFullSave) {
  std::vector<uint32_t> seeds = {11, 12};
  if (const int extra = ::testing::UnitTest::GetInstance()->random_seed(); extra != 0) seeds.push_back(uint32_t(extra));
  struct Workers {
    const int before = setParallelWorkers(0);
    ~Workers() { setParallelWorkers(before); }
  } workers;
  for (const int threads : {1, 3}) {
    for (const uint32_t seed : seeds) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", threads " << threads);
      setParallelWorkers(threads);
      std::mt19937 rng(seed);
      const auto pick = [&](int32_t n) { return int32_t(rng() % uint32_t(std::max(n, 1))); };
      const auto anyRect = [&](int32_t w, int32_t h) {
        const int32_t x = pick(w), y = pick(h);
        return SRectXYWH{x, y, 1 + pick(w - x), 1 + pick(h - y)};
      };
      for (int step = 0; step < 16; ++step) {
        const int32_t layers = f_.doc->layerCount();
        const int32_t li = pick(layers);
        CMaskData& mask = *f_.doc->masks()->getMask(1);
        const int what = pick(12);
        SCOPED_TRACE(::testing::Message() << "step " << step << ", edit " << what);
        bool ok = true;
        switch (what) {
          case 0: {  // a band of pixels
            CBlockVMTC& image = *f_.layer(li)->image;
            const SRectXYWH r = anyRect(image.width(), image.height());
            const uint32_t v = rng() | 0xFF000000u;
            for (int32_t x = r.X; x < r.X + r.Width; ++x) ok = image.setPixel(x, r.Y, v) && ok;
            break;
          }
          case 1: {  // flat tiles, then made uniform
            CBlockVMTC& image = *f_.layer(li)->image;
            ok = image.fillRGBRect(anyRect(image.width(), image.height()), rng() & 0xFFFFFFu);
            image.compact();
            break;
          }
          case 2: {  // tiles given back and others taken
            CBlockVMTC& image = *f_.layer(li)->image;
            for (int32_t k = pick(4); k >= 0; --k) image.decommitTile(image.tileRef(pick(image.tileCount())));
            break;
          }
          case 3: {  // the same pattern in every tile: many runs of one content
            CBlockVMTC& image = *f_.layer(li)->image;
            const uint32_t base = rng();
            for (int32_t y = 0; y < image.height(); ++y)
              for (int32_t x = 0; x < image.width(); ++x)
                ok = image.setPixel(x, y, (base + uint32_t((x & 31) * 3 + (y & 31))) | 0xFF000000u) && ok;
            break;
          }
          case 4:
            ok = mask.image->fillRect(anyRect(mask.image->width(), mask.image->height()), uint8_t(rng()));
            break;
          case 5: {
            CBlockVCH& image = *mask.image;
            image.decommitTile(image.tileRef(pick(image.tileCount())));
            image.compact();
            break;
          }
          case 6:
            ok = CImageTransform(*f_.doc).invertLayer(*f_.flow, li, true);
            break;
          case 7:
            ok = CLayerOps(*f_.doc).offsetLayer(f_.flow.get(), li, {pick(70) - 35, pick(70) - 35}, true);
            break;
          case 8:
            if (layers > 1) ok = CLayerOps(*f_.doc).moveLayer(f_.flow.get(), li, (li + 1 + pick(layers - 1)) % layers, true);
            break;
          case 9:
            (void)f_.undo();  // nothing to undo is no fault here
            break;
          case 10:
            (void)f_.redo();
            break;
          default:
            if (layers < 6) {
              f_.addLayer(pick(layers + 1), rng() % 4);  // patterns that other layers may hold too
            } else {
              ok = CLayerOps(*f_.doc).deleteLayer(f_.flow.get(), li, true);
            }
            break;
        }
        ASSERT_TRUE(ok);
        expectSameAsFullSave();
        if (HasFailure()) return;
      }
    }
  }
}

TEST_F(SavedBlocks, MemoryStaysWithinTheLimitAndTheBytesStayTheSame) {
  ASSERT_TRUE(writeNativeFile(folder_.file("a.kci"), *f_.doc, kAll));
  const uint64_t whole = cache().bytes();
  ASSERT_GT(whole, 0u);
  for (const uint64_t limit : {uint64_t{0}, whole / 3, whole}) {
    SCOPED_TRACE(limit);
    f_.doc->savedBlocks() = std::make_shared<CSavedBlockCache>(limit);
    expectSameAsFullSave();
    EXPECT_LE(cache().bytes(), limit);
    expectSameAsFullSave();
    EXPECT_LE(cache().bytes(), limit);
    if (limit == whole) {
      EXPECT_EQ(cache().bytes(), whole);
    }
  }
}

// Each save packs the runs an edit changed into slabs of its own and takes
// the other blocks where they lie: the slabs left mostly empty by the edits
// must not pile up from save to save.
TEST_F(SavedBlocks, SlabsLeftMostlyEmptyByEditsDoNotPileUp) {
  ASSERT_TRUE(writeNativeFile(folder_.file("a.kci"), *f_.doc, kAll));
  const uint64_t first = cache().bytes();
  ASSERT_GT(first, 0u);
  uint64_t most = 0;
  for (uint32_t round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    CBlockVMTC& image = *f_.layer(int32_t(round % 3))->image;
    for (int32_t x = 0; x < image.width(); ++x)
      ASSERT_TRUE(image.setPixel(x, int32_t(round * 7) % image.height(), 0xFF000000u | (round * 0x10307u)));
    expectSameAsFullSave();
    most = std::max(most, cache().bytes());
  }
  // Every run changed many times over: without moving the blocks out of
  // slabs mostly empty, each save would add a slab for good.
  EXPECT_LE(most, 4 * first);
}

// A block's worth of random bytes, and a key of its own for each i.
Bytes randomBlock(uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes block(60000);
  for (uint8_t& b : block) b = uint8_t(rng());
  return block;
}
SSavedBlockKey keyOf(uint32_t i) {
  SSavedBlockKey k;
  k.tag = 1;
  k.tiles = i;
  k.hash.lo = i * 0x9E3779B97F4A7C15ull;
  return k;
}

// The cache on its own: a block kept is a copy of the bytes given, the same
// key keeps one block, the limit counts the slabs, and the slabs of a cache
// let go wait for the next ones until given back.
TEST(SavedBlockSlabs, KeepCopiesWithinTheLimitAndSlabsAreReused) {
  Bytes block = randomBlock(5);
  releaseKeptSlabsBeyond(0);
  {
    CSavedBlockCache cache;
    cache.beginSave();
    std::vector<std::shared_ptr<const SSavedBlock>> kept;
    for (uint32_t i = 0; i < 120; ++i) {  // about 7 MB: slabs of every size
      block[0] = uint8_t(i);
      kept.push_back(cache.keepMade(keyOf(i), block.data(), block.size()));
      ASSERT_TRUE(kept.back());
      ASSERT_EQ(kept.back()->size, block.size());
      EXPECT_TRUE(std::equal(block.begin(), block.end(), kept.back()->bytes));
    }
    EXPECT_EQ(cache.keepMade(keyOf(3), block.data(), block.size()), kept[3]);
    cache.endSave(true);
    EXPECT_GE(cache.bytes(), 120 * block.size());
    EXPECT_LE(cache.bytes(), 2 * 120 * block.size());
    EXPECT_EQ(cache.find(keyOf(7)), kept[7]);

    // A limit below the first slab keeps nothing, and what is written stays
    // the block found.
    CSavedBlockCache tight(64 << 10);
    tight.beginSave();
    EXPECT_FALSE(tight.keepMade(keyOf(1), block.data(), block.size()));
    EXPECT_EQ(tight.keepFound(keyOf(7), kept[7]), kept[7]);
    tight.endSave(true);
    EXPECT_EQ(tight.bytes(), 0u);
  }
  const uint64_t stock = keptSlabStockBytes();
  EXPECT_GT(stock, 0u);
  {
    CSavedBlockCache cache;
    cache.beginSave();
    for (uint32_t i = 0; i < 120; ++i) ASSERT_TRUE(cache.keepMade(keyOf(i), block.data(), block.size()));
    EXPECT_LT(keptSlabStockBytes(), stock);  // taken again, not mapped anew
    cache.endSave(true);
  }
  releaseKeptSlabsBeyond(0);
  EXPECT_EQ(keptSlabStockBytes(), 0u);
}

// A document whose blocks fill the largest slabs, so that most are made
// straight in the cache's memory, on one and three threads: the files are a
// full save's, before and after an edit.
TEST_F(SavedBlocks, BlocksMadeInTheCacheSaveTheBytesOfAFullSave) {
  std::mt19937 rng(11);
  for (int l = 0; l < 2; ++l) {
    CLayerData& layer = *f_.layer(f_.addLayer(f_.doc->layerCount(), 7, 1024, 1024));
    for (int32_t y = 0; y < 1024; ++y)
      for (int32_t x = 0; x < 1024; ++x) ASSERT_TRUE(layer.image->setPixel(x, y, uint32_t(rng()) | 0xFF000000u));
  }
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    const int workers = setParallelWorkers(threads);
    f_.doc->savedBlocks().reset();
    expectSameAsFullSave();
    EXPECT_GE(savedBlockBytes(*f_.doc), uint64_t{8} << 20);  // slabs of every size, the last of the largest
    for (int32_t x = 0; x < 300; ++x) ASSERT_TRUE(f_.layer(f_.doc->layerCount() - 1)->image->setPixel(x * 3, x, 0xFF0000FFu));
    expectSameAsFullSave();
    EXPECT_GT(cache().blocksFound(), 0u);
    setParallelWorkers(workers);
  }
}

// Blocks made straight in the cache's memory: a room is the end of one of
// the largest slabs, held by one thread; keeping a block gives back the room
// it did not take, so slabs fill as with copies; the same key twice keeps
// the first block and gives the room back; rooms are declined in small
// slabs (a small document copies as before), beyond two at once, and past
// the limit.
TEST(SavedBlockSlabs, BlocksMadeInPlaceTakeOnlyTheirBytes) {
  Bytes block = randomBlock(9);
  constexpr uint64_t kRoom = 300000;  // more than a block takes
  const auto make = [&](SSavedBlockRoom room, uint32_t i) {
    block[0] = uint8_t(i);
    std::copy(block.begin(), block.end(), room.bytes);
    return std::pair(room.bytes, std::move(room));
  };
  CSavedBlockCache cache;
  cache.beginSave();
  EXPECT_FALSE(cache.reserve(kRoom)) << "a room in the first, small slab";
  uint32_t i = 0;
  for (; i < 120; ++i) ASSERT_TRUE(cache.keepMade(keyOf(i), block.data(), block.size()));  // up to the largest slabs

  uint32_t inPlace = 0;
  for (; i < 400; ++i) {
    SSavedBlockRoom room = cache.reserve(kRoom);
    if (!room) {
      ASSERT_TRUE(cache.keepMade(keyOf(i), block.data(), block.size()));
      continue;
    }
    ++inPlace;
    EXPECT_EQ(uintptr_t(room.bytes) % 64, 0u);
    auto [at, made] = make(std::move(room), i);
    const std::shared_ptr<const SSavedBlock> kept = cache.keepReserved(keyOf(i), std::move(made), block.size());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bytes, at);
    EXPECT_EQ(kept->size, block.size());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), kept->bytes));
  }
  EXPECT_GT(inPlace, 200u);

  // Two rooms at once, a third declined; a room given back, or made for a
  // key kept already, is the next room again.
  SSavedBlockRoom a = cache.reserve(kRoom), b = cache.reserve(kRoom);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE(a.block->slab, b.block->slab);
  EXPECT_FALSE(cache.reserve(kRoom));
  uint8_t* const aAt = a.bytes;
  cache.giveBack(std::move(a));
  SSavedBlockRoom again = cache.reserve(kRoom);
  EXPECT_EQ(again.bytes, aAt);
  auto [dupAt, dup] = make(std::move(again), 300);
  const std::shared_ptr<const SSavedBlock> kept300 = cache.keepReserved(keyOf(300), std::move(dup), block.size());
  ASSERT_TRUE(kept300);
  EXPECT_NE(kept300->bytes, dupAt);  // the block kept first
  SSavedBlockRoom c = cache.reserve(kRoom);
  EXPECT_EQ(c.bytes, dupAt);
  cache.giveBack(std::move(c));
  cache.giveBack(std::move(b));
  cache.endSave(true);
  EXPECT_GE(cache.bytes(), 400 * block.size());
  EXPECT_LE(cache.bytes(), 400 * block.size() + (uint64_t{12} << 20));

  // Past the limit no room is had, and nothing is kept.
  CSavedBlockCache tight(64 << 10);
  tight.beginSave();
  EXPECT_FALSE(tight.reserve(kRoom));
  tight.endSave(true);
  EXPECT_EQ(tight.bytes(), 0u);
}

TEST_F(SavedBlocks, AFailedSaveKeepsTheBlocksOfTheLastOne) {
  ASSERT_TRUE(writeNativeFile(folder_.file("a.kci"), *f_.doc, kAll));
  const uint64_t kept = cache().bytes();
  ASSERT_TRUE(f_.layer(1)->image->setPixel(0, 0, 0xFF010203u));
  // A folder that does not exist: nothing is written.
  EXPECT_FALSE(writeNativeFile(folder_.file("none/a.kci"), *f_.doc, kAll));
  EXPECT_EQ(cache().bytes(), kept);
  expectSameAsFullSave();
}


// The hash that once keyed the kept blocks had no secret and a lane step
// that can be undone: two tiles could be made to share a key by changing a
// word and the word a stripe (16 pixels) after it in the same lane. The
// second tile's save then wrote the first tile's block. The pair is built
// here against that step, and the second save must hold the second tile.
namespace unseeded {
constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull,
                   kP5 = 0x27D4EB2F165667C5ull;
uint64_t rotl(uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }
uint64_t step(uint64_t lane, uint64_t word) { return rotl(lane + word * kP2, 31) * kP1; }
uint64_t inverse(uint64_t odd) {
  uint64_t x = odd;
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}
uint64_t word(const uint8_t* p) {
  uint64_t w = 0;
  for (int k = 7; k >= 0; --k) w = w << 8 | p[k];
  return w;
}
void putWord(uint8_t* p, uint64_t w) {
  for (int k = 0; k < 8; ++k) p[k] = uint8_t(w >> (8 * k));
}
}  // namespace unseeded

TEST(SavedBlocksKey, TilesOfOtherPixelsNeverShareAKeptBlock) {
  using namespace unseeded;
  test::OpsFixture f(32, 32);  // one layer of one tile: the tile is a run of its own
  f.addLayer(0, 7);
  testing::TempFolder folder;
  CBlockVMTC& image = *f.layer(0)->image;
  ASSERT_EQ(image.tileCount(), 1);
  uint8_t* tile = image.tileMemory(image.tileRef(0));
  ASSERT_NE(tile, nullptr);
  ASSERT_TRUE(writeNativeFile(folder.file("first.kci"), *f.doc, kAll));

  // Lane 0 takes the first word of every 64-byte stripe.
  const uint64_t lane0 = kP5 + kP3;
  const uint64_t a0 = word(tile), a1 = word(tile + 64);
  const uint64_t target = step(step(lane0, a0), a1);
  const uint64_t b0 = a0 ^ 0x00FF00FF00FF00FFull;
  const uint64_t b1 = (rotl(target * inverse(kP1), 33) - step(lane0, b0)) * inverse(kP2);
  ASSERT_EQ(step(step(lane0, b0), b1), target);  // the old key could not tell the tiles apart
  putWord(tile, b0);
  putWord(tile + 64, b1);

  ASSERT_TRUE(writeNativeFile(folder.file("kept.kci"), *f.doc, kAll));
  f.doc->savedBlocks().reset();
  ASSERT_TRUE(writeNativeFile(folder.file("full.kci"), *f.doc, kAll));
  EXPECT_TRUE(readBytes(folder.file("kept.kci")) == readBytes(folder.file("full.kci")));
  EXPECT_FALSE(readBytes(folder.file("first.kci")) == readBytes(folder.file("full.kci")));
}

}  // namespace saved_block_cache_test
}  // namespace pg
