#include "io/native_tile_blocks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/block_compress.h"
#include "core/block_image.h"
#include "core/block_pool.h"
#include "core/byte_cursor.h"
#include "core/chunk_head.h"
#include "core/content_hash.h"
#include "core/mem_utils.h"
#include "core/parallel.h"
#include "document/layer_thumbnail.h"
#include "io/saved_block_cache.h"

namespace pg {

const STileBlockKind kLayerTileBlocks{kTagLayerTiles, 32,          0xFFFFFFFFu,    kRcTileFormat,
                                      kRcNoTiles,     kRcTileEncoding, kRcTileSizes, kRcTileOutside};
const STileBlockKind kMaskTileBlocks{kTagMaskTiles,  64,
                                     0xFFu,          kRcMaskTileFormat,
                                     kRcMaskNoTiles, kRcMaskTileEncoding,
                                     kRcMaskTileSizes, kRcMaskTileOutside};

namespace {

// Room for the packed bytes of the longest run and their padding.
uint64_t packedRoom() { return paddedTo4(packedBound(uint64_t{kMaxPackedRun} * kTileBytes)); }

}  // namespace

namespace {

// A packed run's whole block: its head and the packed bytes' room.
uint64_t blockBufferBytes() { return uint64_t(kTileBlockHeadBytes) + packedRoom(); }

}  // namespace

namespace {

struct BlockFree {
  void operator()(uint8_t* p) const { freeBlock(p); }
};
using WorkBlock = std::unique_ptr<uint8_t, BlockFree>;

WorkBlock workBlock(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  return WorkBlock(static_cast<uint8_t*>(allocBlock(size_t(bytes))));
}

// The 40-byte head of a tile block ("KBIM" or "KBMK"); the data follows.
struct STileBlockHead {
  uint32_t tag = 0;
  uint32_t size = 0;
  uint32_t tileWidth = 0, tileHeight = 0;
  uint32_t encoding = 0;
  uint32_t tiles = 0;
  uint32_t packed = 0;  // packed bytes (encoding 1)
  uint32_t raw = 0;     // bytes of the tiles, or of the values (encoding 2)
};

void tileBlockHeadFields(CByteCursor& c, STileBlockHead& r) {
  c.field(r.tag).field(r.size).field(r.tileWidth).field(r.tileHeight).field(r.encoding).field(r.tiles);
  c.field(r.packed).field(r.raw).zeros(kTileBlockHeadBytes - 32);
}

void storeBlockHead(uint8_t* head, const STileBlockKind& kind, uint32_t size, uint32_t encoding, uint32_t n,
                    uint32_t packed, uint32_t raw) {
  const STileBlockHead h{kind.tag, size, uint32_t(kind.edge), uint32_t(kind.edge), encoding, n, packed, raw};
  // The buffer holds kTileBlockHeadBytes, exactly what the fields take.
  (void)writeRecord(head, kTileBlockHeadBytes, h, tileBlockHeadFields);
}

// The memory of tiles [first, first + n) when it is one piece (the pool
// hands out the blocks of a fresh chunk in address order, so a run of tiles
// committed together usually is), else nullptr: such runs are packed from and
// expanded into the tiles themselves, without a copy through a buffer.
[[nodiscard]] uint8_t* contiguousTiles(const CBlockImage& image, int64_t first, int64_t n) {
  uint8_t* const start = image.tileMemory(image.tileRef(int32_t(first)));
  if (start == nullptr) return nullptr;
  for (int64_t k = 1; k < n; ++k)
    if (image.tileMemory(image.tileRef(int32_t(first + k))) != start + size_t(k) * kTileBytes) return nullptr;
  return start;
}

// The buffers that blocks are made in, taken in slabs and handed back for
// the next block instead of to the allocator: memory handed back to the
// system costs a page-table flush that interrupts every core the process
// runs on, and memory taken anew a fault for every fresh page. A writer of a
// whole file shares one stock between its images (CTileBlockBufferScope).
}  // namespace

class PackedBuffers {
 public:
  // Buffers of the given size.
  explicit PackedBuffers(uint64_t bytes) : bytes_(bytes) {}

  uint64_t bytes() const { return bytes_; }
  // The memory of one slab.
  static uint64_t slabBytes(uint64_t bytes) { return bytes * kSlabBuffers; }

  // A buffer (contents undefined), or nullptr when no memory could be had.
  uint8_t* take() {
    std::lock_guard<std::mutex> lk(m_);
    if (free_.empty() && !grow()) return nullptr;
    uint8_t* p = free_.back();
    free_.pop_back();
    return p;
  }
  // Gives back a buffer from take(); never fails (room is kept for all).
  void give(uint8_t* p) {
    std::lock_guard<std::mutex> lk(m_);
    free_.push_back(p);
  }

 private:
  // Enough for the blocks the threads that pack hold at once, in one slab
  // large enough to be made present with large pages.
  static constexpr size_t kSlabBuffers = 80;
  static constexpr size_t kSecondSlab = 16;

  bool grow() {
    try {
      // A file of a few more blocks takes a small slab next; one that
      // keeps the packing threads busy takes the large ones.
      const size_t n = slabs_.size() == 1 ? kSecondSlab : kSlabBuffers;
      free_.reserve(count_ + n);
      slabs_.reserve(slabs_.size() + 1);
      WorkBlock slab = workBlock(bytes_ * n);
      if (!slab) return false;
      // Neither grows past the room reserved above: nothing throws from here.
      for (size_t k = 0; k < n; ++k) free_.push_back(slab.get() + k * bytes_);
      slabs_.push_back(std::move(slab));
      count_ += n;
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  const uint64_t bytes_;
  std::mutex m_;
  std::vector<uint8_t*> free_;    // guarded by m_; room for count_
  std::vector<WorkBlock> slabs_;  // guarded by m_
  size_t count_ = 0;              // buffers in all slabs (guarded by m_)
};

namespace {

thread_local PackedBuffers* tScopeWriteBuffers = nullptr;
thread_local RunQueue* tScopeRuns = nullptr;
thread_local CSavedBlockCache* tScopeSaved = nullptr;

// A block's packed bytes: a buffer of the stock, given back when done with,
// or, for more bytes than a writer makes, a block of its own.
class PackedBytes {
 public:
  PackedBytes() = default;
  PackedBytes(PackedBuffers& stock, uint32_t bytes) {
    if (bytes > stock.bytes()) {
      own_ = workBlock(bytes);
      p_ = own_.get();
    } else {
      p_ = stock.take();
      if (p_ != nullptr) stock_ = &stock;
    }
  }
  PackedBytes(PackedBytes&& o) noexcept
      : stock_(std::exchange(o.stock_, nullptr)), p_(std::exchange(o.p_, nullptr)), own_(std::move(o.own_)) {}
  PackedBytes& operator=(PackedBytes&& o) noexcept {
    if (this != &o) {
      release();
      stock_ = std::exchange(o.stock_, nullptr);
      p_ = std::exchange(o.p_, nullptr);
      own_ = std::move(o.own_);
    }
    return *this;
  }
  PackedBytes(const PackedBytes&) = delete;
  PackedBytes& operator=(const PackedBytes&) = delete;
  ~PackedBytes() { release(); }

  uint8_t* get() const { return p_; }

 private:
  void release() {
    if (stock_ != nullptr) stock_->give(p_);
    stock_ = nullptr;
    p_ = nullptr;
    own_.reset();
  }

  PackedBuffers* stock_ = nullptr;
  uint8_t* p_ = nullptr;
  WorkBlock own_;
};

// One block to write: a run of tiles [first, first + n), committed (packed)
// or uniform. A packed run's block is made before it is written.
struct STileRun {
  int32_t first = 0;
  int32_t n = 0;
  bool packed = false;
  PackedBytes block;        // packed runs: the whole block, head, packed tiles and padding
  uint64_t blockBytes = 0;  // of which this many are made
  std::shared_ptr<const SSavedBlock> saved;  // or the block as the cache keeps it
  bool failed = false;      // packed runs: compression failed
};

// The key of a packed run's block in the cache: the head's fields, the
// compressor's settings and the hash of the bytes handed to it.
SSavedBlockKey savedBlockKey(const STileBlockKind& kind, const STileRun& run, const uint8_t* source, uint64_t rawBytes) {
  CContentHasher hasher;
  hasher.add(source, size_t(rawBytes));
  return SSavedBlockKey{kind.tag, uint32_t(kind.edge), uint32_t(run.n), rawBytes, packingSettings(), hasher.finish()};
}

// Whether a kept block's head is the one a block of the key has: a second
// guard beside the key, read from the bytes that would be written.
bool savedBlockFits(const SSavedBlock& block, const SSavedBlockKey& key) {
  STileBlockHead h;
  if (block.bytes == nullptr || block.size < kTileBlockHeadBytes ||
      !readRecord(block.bytes, kTileBlockHeadBytes, h, tileBlockHeadFields))
    return false;
  return h.tag == key.tag && uint64_t{h.size} + uint64_t(kChunkHeadBytes) == block.size && h.tileWidth == key.edge &&
         h.tileHeight == key.edge && h.encoding == kTileEncodingPacked && h.tiles == key.tiles && h.raw == key.rawBytes &&
         uint64_t{h.packed} + kTileBlockHeadBytes <= block.size;
}

// Moves a block just made into the cache when it has room, so that the next
// save finds it (the buffer goes back to the stock at once).
void keepMadeBlock(CSavedBlockCache& cache, const SSavedBlockKey& key, STileRun& run) {
  std::shared_ptr<const SSavedBlock> saved = cache.keepMade(key, run.block.get(), run.blockBytes);
  if (!saved) return;
  run.saved = std::move(saved);
  run.block = PackedBytes();
}

// Makes a packed run's block in a buffer of blocks (a head, the packed
// bytes' room): the tiles are packed where they lie when their memory is one
// piece, else gathered first into gather, the caller's buffer for this
// thread (kMaxPackedRun tiles, taken on first use). With a cache, a block
// the last save made of the same bytes (hashed as the compressor takes them)
// is taken instead, and a block made here is kept for the next save.
void packRun(const CBlockImage& image, const STileBlockKind& kind, STileRun& run, WorkBlock& gather,
             PackedBuffers& blocks, CSavedBlockCache* cache) {
  try {
    const uint64_t rawBytes = uint64_t(run.n) * kTileBytes;
    const uint8_t* source = contiguousTiles(image, run.first, run.n);
    if (source == nullptr) {
      if (!gather) gather = workBlock(uint64_t{kMaxPackedRun} * kTileBytes);
      if (!gather) {
        run.failed = true;
        return;
      }
      for (int32_t k = 0; k < run.n; ++k)
        std::memcpy(gather.get() + size_t(k) * kTileBytes, image.tileMemory(image.tileRef(run.first + k)), kTileBytes);
      source = gather.get();
    }
    // With blocks to look in, the run is hashed before it is packed; with
    // none (the first save of a document) after, while its bytes are still
    // in the cache from the packing: hashed first, they came from memory
    // for the hash, which the compressor's slower reading would have
    // overlapped.
    const bool findFirst = cache != nullptr && cache->mayFind();
    SSavedBlockKey key;
    if (findFirst) {
      key = savedBlockKey(kind, run, source, rawBytes);
      std::shared_ptr<const SSavedBlock> found = cache->find(key);
      if (found && savedBlockFits(*found, key)) {
        // Not kept past the limit (the next save packs it again), but written.
        run.saved = cache->keepFound(key, std::move(found));
        return;
      }
    }
    // Made straight in the cache's memory when it has room there (no copy
    // of the finished block), else in a buffer of the stock.
    SSavedBlockRoom room = cache != nullptr ? cache->reserve(blocks.bytes()) : SSavedBlockRoom();
    if (!room) run.block = PackedBytes(blocks, uint32_t(blocks.bytes()));
    uint8_t* const block = room ? room.bytes : run.block.get();
    if (block == nullptr) {
      run.failed = true;
      return;
    }
    uint8_t* const out = block + kTileBlockHeadBytes;
    const uint64_t p = compressToMemory(source, rawBytes, out, packedRoom());
    if (p == 0) {
      if (cache != nullptr) cache->giveBack(std::move(room));
      run.failed = true;
      return;
    }
    const uint64_t body = paddedTo4(p);
    std::memset(out + p, 0, size_t(body - p));
    storeBlockHead(block, kind, uint32_t(kTileBlockRest + body), kTileEncodingPacked, uint32_t(run.n), uint32_t(p),
                   uint32_t(rawBytes));
    run.blockBytes = kTileBlockHeadBytes + body;
    if (cache != nullptr && !findFirst) key = savedBlockKey(kind, run, source, rawBytes);
    if (room) {
      run.saved = cache->keepReserved(key, std::move(room), run.blockBytes);
    } else if (cache != nullptr) {
      keepMadeBlock(*cache, key, run);
    }
  } catch (const std::bad_alloc&) {
    run.failed = true;
  }
}

// Writes the blocks in one piece each: head, data, padding.
class BlockWriter {
 public:
  BlockWriter(CStream& stream, const STileBlockKind& kind) : stream_(stream), kind_(kind) {}

  // A packed run, its block made, as encoding 1.
  [[nodiscard]] FileResult packed(const STileRun& run) {
    if (run.failed) return kRcOutOfMemory;
    if (run.saved) {
      const SSavedBlock& b = *run.saved;
      return stream_.writeExact(b.bytes, int64_t(b.size)) ? kRcOk : kRcShortWrite;
    }
    return stream_.writeExact(run.block.get(), int64_t(run.blockBytes)) ? kRcOk : kRcShortWrite;
  }

  // Tiles [first, first + n), all uniform, as encoding 2.
  [[nodiscard]] FileResult uniform(const CBlockImage& image, int32_t first, int32_t n) {
    const uint64_t body = uint64_t(n) * 4;
    block_.assign(size_t(kTileBlockHeadBytes + body), 0);
    storeBlockHead(block_.data(), kind_, uint32_t(kTileBlockRest + body), kTileEncodingUniform, uint32_t(n), 0,
                   uint32_t(body));
    for (int32_t k = 0; k < n; ++k)
      putChunkU32(block_.data() + kTileBlockHeadBytes + size_t(k) * 4, image.tileRef(first + k).uniform & kind_.uniformMask);
    return stream_.writeExact(block_.data(), int64_t(block_.size())) ? kRcOk : kRcShortWrite;
  }

  const STileBlockKind& kind() const { return kind_; }

 private:
  CStream& stream_;
  const STileBlockKind& kind_;
  std::vector<uint8_t> block_;
};

// The image's runs in tile order: committed tiles cut at kMaxPackedRun,
// uniform tiles as long as they go.
std::vector<STileRun> tileRuns(const CBlockImage& image) {
  std::vector<STileRun> runs;
  const int32_t count = image.tileCount();
  for (int32_t i = 0; i < count;) {
    int32_t j = i + 1;
    const bool packed = image.tileRef(i).committed();
    if (packed)
      while (j < count && j - i < kMaxPackedRun && image.tileRef(j).committed()) ++j;
    else
      while (j < count && !image.tileRef(j).committed()) ++j;
    STileRun run;
    run.first = i;
    run.n = j - i;
    run.packed = packed;
    runs.push_back(std::move(run));
    i = j;
  }
  return runs;
}

}  // namespace

// The runs of the images a save writes one after another, compressed on
// every core while the writer puts the finished ones into the stream in
// order (and compresses too whenever the run it waits for is not yet taken).
// While the writer finishes an image, the other threads go on with the runs
// of the images announced after it, so that no core idles at each image's end
// (their blocks wait until that image is written). Each run compresses on its
// own, so the bytes are those of one thread; at most kRunsAhead runs beyond
// the last one written are taken, so the memory held stays bounded whatever
// the images' sizes.
class RunQueue {
 public:
  RunQueue(const std::vector<STileBlockImage>& images, PackedBuffers& blocks, CSavedBlockCache* cache)
      : blocks_(blocks), cache_(cache) {
    for (const STileBlockImage& i : images) {
      const size_t first = runs_.size();
      for (STileRun& run : tileRuns(*i.image)) {
        runs_.push_back(std::move(run));
        imageOf_.push_back(uint32_t(images_.size()));
      }
      images_.push_back(SImage{i.image, i.kind, i.image->tileCount(), first, runs_.size()});
    }
    ready_.reset(new std::atomic<bool>[runs_.size()]);
    for (size_t k = 0; k < runs_.size(); ++k) ready_[k].store(!runs_[k].packed, std::memory_order_relaxed);
  }

  // Makes the image (written with the kind) the next one to write: the blocks
  // made for announced images passed over are given back. False when it was
  // not announced after the last one written.
  [[nodiscard]] bool begin(const CBlockImage& image, const STileBlockKind& kind) {
    size_t i = nextImage_;
    while (i < images_.size() && (images_[i].image != &image || images_[i].kind != &kind)) ++i;
    // The runs were cut over the image's grid as it was announced.
    if (i < images_.size() && images_[i].tiles != image.tileCount()) return false;
    if (i == images_.size()) return false;
    // No thread runs between two writes: every run taken is made.
    for (size_t g = written_; g < images_[i].first; ++g) {
      runs_[g].block = PackedBytes();
      runs_[g].saved.reset();
    }
    written_.store(images_[i].first);
    if (next_.load() < images_[i].first) next_.store(images_[i].first);
    current_ = i;
    nextImage_ = i + 1;
    return true;
  }

  // Writes the runs of the image begin() chose.
  [[nodiscard]] FileResult write(BlockWriter& writer) {
    const SImage& image = images_[current_];
    if (image.first == image.end) return kRcOk;
    stop_.store(false);
    code_ = kRcOk;
    const int workers = parallelWorkers();
    if (scratch_.size() < size_t(workers)) scratch_.resize(size_t(workers));
    const bool ran = parallelFor(workers, [&](int64_t role, int worker) {
      if (role == 0) {
        writerRole(writer, image, worker);
      } else {
        compressorRole(worker);
      }
    });
    return !ran && code_ == kRcOk ? kRcOutOfMemory : code_;
  }

 private:
  struct SImage {
    const CBlockImage* image;
    const STileBlockKind* kind;
    int32_t tiles;      // its grid's tiles when announced
    size_t first, end;  // its runs
  };
  static constexpr size_t kRunsAhead = 256;
  static constexpr size_t kRefill = kRunsAhead / 4;

  // Whether run j is left to pack and within the window of a writer at run k.
  [[nodiscard]] bool takeable(size_t j, size_t k) const { return j < runs_.size() && j < k + kRunsAhead; }

  void compress(size_t j, int worker) {
    STileRun& run = runs_[j];
    const SImage& image = images_[imageOf_[j]];
    if (run.packed) packRun(*image.image, *image.kind, run, scratch_[size_t(worker)], blocks_, cache_);
    ready_[j].store(true);
    // Only a writer asleep on this very run is woken: a wake-up for every
    // run made would cost two thread switches a run, more than a run whose
    // block is kept costs to find.
    if (writerWaitsFor_.load() == j) {
      { std::lock_guard<std::mutex> lk(m_); }  // a writer between its test and its wait sees the store
      writerCv_.notify_one();
    }
  }

  // Whether a packing thread asleep at a full window may go on: the window
  // has room for kRefill more runs (or the image is done). Waking it for
  // every run written would have it pack one run and sleep again.
  [[nodiscard]] bool packersMayGo() const {
    const size_t j = next_.load();
    return stop_.load() || j >= runs_.size() || j + kRefill <= written_.load() + kRunsAhead;
  }

  void compressorRole(int worker) {
    for (;;) {
      size_t j = next_.load();
      if (stop_.load() || j >= runs_.size()) return;
      if (!takeable(j, written_.load())) {
        std::unique_lock<std::mutex> lk(m_);
        ++packersAsleep_;
        packerCv_.wait(lk, [&] { return packersMayGo(); });
        --packersAsleep_;
        continue;
      }
      if (next_.compare_exchange_strong(j, j + 1)) compress(j, worker);
    }
  }

  // After the writer moved written_ or stop_: wakes the packing threads
  // asleep at the window once they may go on.
  void wakePackers() {
    if (packersAsleep_.load() == 0 || !packersMayGo()) return;
    { std::lock_guard<std::mutex> lk(m_); }
    packerCv_.notify_all();
  }

  void writerRole(BlockWriter& writer, const SImage& image, int worker) {
    FileResult code = kRcOk;
    try {
      for (size_t k = image.first; k < image.end && code == kRcOk; ++k) {
        // While the run to write is not made, the writer packs the next run
        // not yet taken (within the window) rather than wait: a writer that
        // only waited would leave its core idle, and on two cores the save
        // would run on one.
        while (!ready_[k].load(std::memory_order_acquire)) {
          if (size_t j = next_.load(); takeable(j, k)) {
            if (next_.compare_exchange_strong(j, j + 1)) compress(j, worker);
            continue;  // else another thread took j first
          }
          std::unique_lock<std::mutex> lk(m_);
          writerWaitsFor_.store(k);
          writerCv_.wait(lk, [&] { return ready_[k].load() || takeable(next_.load(), k); });
          writerWaitsFor_.store(kNoRun);
        }
        STileRun& run = runs_[k];
        code = run.packed ? writer.packed(run) : writer.uniform(*image.image, run.first, run.n);
        run.block = PackedBytes();  // back to the stock for the runs still to make
        run.saved.reset();          // the cache holds it for the next save
        written_.store(k + 1);
        wakePackers();
      }
    } catch (const std::bad_alloc&) {
      code = kRcOutOfMemory;
    }
    code_ = code;
    stop_.store(true);
    { std::lock_guard<std::mutex> lk(m_); }
    packerCv_.notify_all();
  }

  PackedBuffers& blocks_;
  CSavedBlockCache* const cache_;  // or none
  std::vector<SImage> images_;
  std::vector<STileRun> runs_;      // of every image, in the order they are written
  std::vector<uint32_t> imageOf_;   // each run's image
  std::unique_ptr<std::atomic<bool>[]> ready_;
  std::vector<WorkBlock> scratch_;  // one gathering buffer a worker, taken on first need
  std::atomic<size_t> next_{0};     // the next run to take
  // The sleeps below are announced (writerWaitsFor_, packersAsleep_) before
  // their condition is tested under m_, and the stores that end them are
  // sequentially consistent and made before the announcement is read: a
  // thread that would miss a change is always seen asleep, and woken.
  std::mutex m_;
  std::condition_variable writerCv_;     // the writer waits for its run
  std::condition_variable packerCv_;     // packing threads wait at a full window
  static constexpr size_t kNoRun = SIZE_MAX;
  std::atomic<size_t> writerWaitsFor_{kNoRun};
  std::atomic<int> packersAsleep_{0};
  std::atomic<size_t> written_{0};  // runs written or passed over
  std::atomic<bool> stop_{false};   // the writer is done with its image
  FileResult code_ = kRcOk;         // read after the threads joined
  size_t current_ = 0;    // the image being written
  size_t nextImage_ = 0;  // the first image begin() may choose
};

namespace {

// The grid position where the next block goes on, and its end.
struct GridCursor {
  int64_t placed = 0;
  int64_t total = 0;
  int64_t left() const { return total - placed; }
};

constexpr size_t kNoFrame = SIZE_MAX;

}  // namespace

// What a walk keeps for run(): each packed block (a frame) with the memory
// its tiles were committed in, and each image with what its finish needs.
struct CTileUnpacking::SState {
  struct SFrame {
    int64_t at = 0;  // the packed bytes' place in the stream
    uint32_t packedBytes = 0;
    uint32_t n = 0;
    uint8_t* direct = nullptr;  // the tiles' memory when it is one piece
    size_t tiles = 0;           // else: where their n pointers start in tileMemory
    int64_t firstTile = 0;      // the first tile's number in the grid
    uint32_t image = 0;         // in images
    bool freshPages = false;    // direct's pages are not had yet
  };
  struct SImage {
    CBlockImage* image = nullptr;
    const STileBlockKind* kind = nullptr;
    int64_t columns = 0;
    CThumbnailBoxSums* sums = nullptr;  // nullptr: no thumbnail is gathered
    std::vector<uint8_t> flat;          // empty: no tile is checked for one colour
    FileResult walked = kRcOk;
    std::function<void(FileResult)> then;
  };
  // A thread's buffers, taken on first need: the packed bytes of the frame
  // it unpacks, and its tiles when their memory is not one piece.
  struct SScratch {
    WorkBlock packed, raw;
  };

  std::vector<SFrame> frames;
  std::vector<uint8_t*> tileMemory;
  std::vector<SImage> images;
  CTileUnpacking::SFollower follower;
  // Per band of the follower: its blocks not yet unpacked.
  std::unique_ptr<std::atomic<int32_t>[]> waiting;

  // Per image: the plane row of its row 0 where the follower follows it,
  // else kNotFollowed.
  std::vector<int64_t> tops;

  [[nodiscard]] bool following() const {
    return follower.band && follower.bandRows > 0 && follower.height > 0;
  }
  // tops for the images walked; false without the memory.
  [[nodiscard]] bool findTops(std::vector<int64_t>& into) const;
  // The follower's bands the frame meets, first .. last; false when none.
  [[nodiscard]] bool bandsOf(const std::vector<int64_t>& top, const SFrame& f, int32_t& first, int32_t& last) const;
  // Counts each band's frames into waiting; false without the memory.
  [[nodiscard]] bool countFollowed();

  // Unpacks frames [first, end) on every core; answers the code of the first
  // (in walk order) that failed, else Ok. Frames after one that failed may be
  // left undone.
  [[nodiscard]] FileResult unpack(const CStream& stream, size_t first, size_t end);
  // An image whose every frame was unpacked: its one-colour tiles left
  // uniform, its uniform tiles added to its sums.
  void finish(SImage& image) const;

 private:
  [[nodiscard]] FileResult unpackFrame(const CStream& stream, const SFrame& f, SScratch& scratch, int worker);
};

FileResult CTileUnpacking::SState::unpackFrame(const CStream& stream, const SFrame& f, SScratch& scratch, int worker) {
  SImage& image = images[f.image];
  // A block of more packed bytes than a writer makes has a buffer of its own.
  WorkBlock own;
  uint8_t* packed = nullptr;
  if (uint64_t{f.packedBytes} > packedRoom()) {
    own = workBlock(f.packedBytes);
    packed = own.get();
  } else {
    if (!scratch.packed) scratch.packed = workBlock(packedRoom());
    packed = scratch.packed.get();
  }
  if (packed == nullptr) return kRcOutOfMemory;
  // The bytes were in the stream when the walk passed them.
  if (!stream.readAt(f.at, packed, f.packedBytes)) return kRcShortRead;
  const uint64_t rawBytes = uint64_t{f.n} * kTileBytes;
  if (f.direct != nullptr) {
    // The tiles' fresh pages made present in one call on this thread, not
    // faulted in one at a time as the frame is unpacked into them. Memory a
    // closed document left has its pages: the call would cost a system call
    // a block for nothing.
    if (f.freshPages) prefaultBlocks(f.direct, size_t(rawBytes));
    if (!expandExact(packed, f.packedBytes, f.direct, rawBytes)) return image.kind->rcSizes;
  } else {
    if (!scratch.raw) scratch.raw = workBlock(uint64_t{kMaxPackedRun} * kTileBytes);
    if (!scratch.raw) return kRcOutOfMemory;
    if (!expandExact(packed, f.packedBytes, scratch.raw.get(), rawBytes)) return image.kind->rcSizes;
    for (uint32_t k = 0; k < f.n; ++k)
      std::memcpy(tileMemory[f.tiles + k], scratch.raw.get() + size_t(k) * kTileBytes, kTileBytes);
  }
  // The tiles into the thumbnail sums and checked for one colour, each while
  // it is still in this core's cache. Each tile's byte of flat is written by
  // the one thread that unpacked it.
  if (image.sums == nullptr && image.flat.empty()) return kRcOk;
  for (uint32_t k = 0; k < f.n; ++k) {
    const int64_t tile = f.firstTile + k;
    const auto* pixels = reinterpret_cast<const uint32_t*>(f.direct != nullptr ? f.direct + size_t(k) * kTileBytes
                                                                               : tileMemory[f.tiles + k]);
    if (image.sums != nullptr)
      image.sums->addTile(worker, int32_t(tile % image.columns), int32_t(tile / image.columns), pixels);
    if (!image.flat.empty()) image.flat[size_t(tile)] = tileWordsEqual(pixels) ? 1 : 0;
  }
  return kRcOk;
}

constexpr int64_t kNotFollowed = INT64_MIN;

bool CTileUnpacking::SState::findTops(std::vector<int64_t>& into) const {
  try {
    std::unordered_map<const CBlockImage*, int64_t> followed;
    for (const SFollowedImage& i : follower.images) followed[i.image] = i.top;
    into.assign(images.size(), kNotFollowed);
    for (size_t i = 0; i < images.size(); ++i)
      if (const auto at = followed.find(images[i].image); at != followed.end()) into[i] = at->second;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CTileUnpacking::SState::bandsOf(const std::vector<int64_t>& top, const SFrame& f, int32_t& first,
                                     int32_t& last) const {
  if (f.image >= top.size() || top[f.image] == kNotFollowed || images[f.image].columns <= 0 || f.n == 0) return false;
  const CBlockImage& image = *images[f.image].image;
  // In 64 bits: the rows are a checked grid's, the top a layer offset from a file.
  const int64_t edge = image.tileEdge(), columns = images[f.image].columns, at = top[f.image];
  const int64_t firstRow = f.firstTile / columns, lastRow = (f.firstTile + f.n - 1) / columns;
  const int64_t from = std::max<int64_t>(0, at + firstRow * edge);
  const int64_t to = std::min<int64_t>({at + (lastRow + 1) * edge, at + int64_t{image.height()}, follower.height});
  if (to <= from) return false;
  first = int32_t(from / follower.bandRows);
  last = int32_t((to - 1) / follower.bandRows);
  return true;
}

bool CTileUnpacking::SState::countFollowed() {
  waiting.reset();
  tops.clear();
  if (!following()) return true;
  const int64_t bands = (int64_t{follower.height} + follower.bandRows - 1) / follower.bandRows;
  waiting.reset(new (std::nothrow) std::atomic<int32_t>[size_t(bands)]);
  if (!waiting || !findTops(tops)) return false;
  for (int64_t k = 0; k < bands; ++k) waiting[size_t(k)].store(0, std::memory_order_relaxed);
  for (const SFrame& f : frames) {
    int32_t first = 0, last = -1;
    if (bandsOf(tops, f, first, last))
      for (int32_t k = first; k <= last; ++k) waiting[size_t(k)].fetch_add(1, std::memory_order_relaxed);
  }
  return true;
}

FileResult CTileUnpacking::SState::unpack(const CStream& stream, size_t first, size_t end) {
  if (first >= end) return kRcOk;
  std::vector<SScratch> scratch(static_cast<size_t>(parallelWorkers()));
  std::mutex m;
  std::atomic<size_t> failed{kNoFrame};  // the first frame that failed
  FileResult failCode = kRcOk;           // its code (guarded by m)
  // One job for every frame, taken one at a time from a shared counter: each
  // thread reads the bytes of the frames it takes and unpacks them, so no
  // thread waits on another until the last frame is taken.
  const bool ran = parallelFor(int64_t(end - first), [&](int64_t i, int worker) {
    const size_t frame = first + size_t(i);
    if (frame > failed.load(std::memory_order_relaxed)) return;  // the answer is already an earlier frame's
    const FileResult code = unpackFrame(stream, frames[frame], scratch[size_t(worker)], worker);
    if (code == kRcOk) {
      // The band whose last frame this was follows on this thread, over
      // tiles still in its cache.
      int32_t firstBand = 0, lastBand = -1;
      if (waiting && bandsOf(tops, frames[frame], firstBand, lastBand))
        for (int32_t k = firstBand; k <= lastBand; ++k)
          if (waiting[size_t(k)].fetch_sub(1, std::memory_order_acq_rel) == 1) follower.band(k);
      return;
    }
    std::lock_guard<std::mutex> lk(m);
    if (frame < failed.load()) {
      failed.store(frame);
      failCode = code;
    }
  });
  if (!ran) return kRcOutOfMemory;
  return failed.load() == kNoFrame ? kRcOk : failCode;
}

void CTileUnpacking::SState::finish(SImage& s) const {
  CBlockImage& image = *s.image;
  // Every tile is placed once: the packed ones were checked and summed, the
  // others are uniform (worker 0's sums take them).
  for (int32_t row = 0, i = 0; row < image.rows(); ++row)
    for (int32_t column = 0; column < image.columns(); ++column, ++i) {
      STileRec& t = image.tileRef(i);
      if (!s.flat.empty() && s.flat[size_t(i)] != 0 && t.committed()) {
        std::memcpy(&t.uniform, image.tileMemory(t), 4);  // the colour every word of the tile holds
        image.decommitTile(t);
      } else if (s.sums != nullptr && !t.committed()) {
        s.sums->addUniform(0, column, row, t.uniform);
      }
    }
  // A stream cut short leaves tiles unplaced: the sums are not the image's.
  if (s.sums != nullptr && s.walked == kRcOk) s.sums->markComplete();
}

namespace {

// Encoding 1: n packed tiles into the image's tiles from the cursor on; the
// tiles are committed here and filled when their frame is unpacked.
[[nodiscard]] FileResult readPacked(CStream& stream, CBlockImage& image, const STileBlockKind& kind,
                                    const STileBlockHead& head, uint32_t body, GridCursor& at,
                                    CTileUnpacking::SState& state) {
  const uint32_t n = head.tiles;
  const uint32_t packedBytes = head.packed;
  const uint64_t rawBytes = head.raw;
  if (n == 0) return kind.rcNoTiles;
  // Writers pack at most kMaxPackedRun tiles a block; more would let a few
  // packed bytes demand a huge buffer.
  if (n > uint32_t(kMaxPackedRun) || rawBytes != uint64_t{n} * kTileBytes || packedBytes < 1 || packedBytes > body)
    return kind.rcSizes;
  if (int64_t{n} > at.left()) return kind.rcOutside;
  if (int64_t{body} > stream.remaining()) return kRcShortRead;
  const int64_t packedAt = stream.position();
  for (uint32_t k = 0; k < n; ++k) {
    if (image.commitTileForOverwrite(image.tileRef(int32_t(at.placed + k)))) continue;
    // Out of memory: but a block whose data is broken answers that first.
    WorkBlock packed = workBlock(packedBytes);
    if (!packed) return kRcOutOfMemory;
    if (!stream.readExact(packed.get(), packedBytes)) return kRcShortRead;
    WorkBlock raw = workBlock(rawBytes);
    if (raw && !expandExact(packed.get(), packedBytes, raw.get(), rawBytes)) return kind.rcSizes;
    return kRcOutOfMemory;
  }
  CTileUnpacking::SState::SFrame f;
  f.at = packedAt;
  f.packedBytes = packedBytes;
  f.n = n;
  f.firstTile = at.placed;
  f.image = uint32_t(state.images.size() - 1);
  f.direct = contiguousTiles(image, at.placed, n);
  if (f.direct != nullptr) {
    // Asked here, on the thread that takes the pool's blocks.
    f.freshPages = !tilePool().pagesPresent(image.tileRef(int32_t(at.placed)).block);
  } else {
    f.tiles = state.tileMemory.size();
    for (uint32_t k = 0; k < n; ++k) state.tileMemory.push_back(image.tileMemory(image.tileRef(int32_t(at.placed + k))));
  }
  state.frames.push_back(f);
  at.placed += n;
  return kRcOk;
}

// Encoding 2: one uniform value per tile. A tile that holds pixels takes the
// value as well: it becomes uniform, which shows the same pixels.
[[nodiscard]] FileResult readUniform(CStream& stream, CBlockImage& image, const STileBlockKind& kind, const STileBlockHead& head,
                    uint32_t body, GridCursor& at) {
  const uint32_t n = head.tiles;
  if (n == 0) return kind.rcNoTiles;
  const uint64_t bytes = uint64_t{n} * 4;
  if (bytes > body) return kind.rcSizes;
  if (int64_t{n} > at.left()) return kind.rcOutside;
  if (int64_t{body} > stream.remaining()) return kRcShortRead;
  WorkBlock values = workBlock(bytes);
  if (!values) return kRcOutOfMemory;
  if (!stream.readAt(stream.position(), values.get(), int64_t(bytes))) return kRcShortRead;
  for (uint32_t k = 0; k < n; ++k) {
    STileRec& t = image.tileRef(int32_t(at.placed + k));
    image.decommitTile(t);
    t.uniform = chunkU32(values.get() + size_t(k) * 4) & kind.uniformMask;
  }
  at.placed += n;
  return kRcOk;
}

[[nodiscard]] FileResult readBlock(CStream& stream, CBlockImage& image, const STileBlockKind& kind, GridCursor& at,
                                   CTileUnpacking::SState& state) {
  // The head and a uniform block's values are read where they lie, not
  // through the stream's read-ahead: the walk passes over the packed bytes,
  // which a read-ahead would copy for nothing.
  const int64_t start = stream.position();
  uint8_t bytes[kTileBlockHeadBytes];
  STileBlockHead head;
  if (!stream.readAt(start, bytes, kTileBlockHeadBytes) ||
      !readRecord(bytes, kTileBlockHeadBytes, head, tileBlockHeadFields))
    return kRcShortRead;
  if (stream.seek(start + kTileBlockHeadBytes, SeekOrigin::Begin) != start + kTileBlockHeadBytes) return kRcSeekFailed;
  if (head.tag != kind.tag) return kRcWrongTag;
  if (head.tileWidth != uint32_t(kind.edge) || head.tileHeight != uint32_t(kind.edge)) return kind.rcFormat;
  if (image.tileEdge() != kind.edge) return kind.rcFormat;
  if (head.size < kTileBlockRest) return kind.rcSizes;
  const uint32_t body = head.size - kTileBlockRest;
  FileResult code = kind.rcEncoding;
  switch (head.encoding) {
    case kTileEncodingPacked:
      code = readPacked(stream, image, kind, head, body, at, state);
      break;
    case kTileEncodingUniform:
      code = readUniform(stream, image, kind, head, body, at);
      break;
    default:
      break;
  }
  if (code != kRcOk) return code;
  // Whatever the data left of the block (the packed bytes, read when the
  // frame is unpacked, and the padding) is passed over.
  const int64_t end = start + kChunkHeadBytes + int64_t{head.size};
  return stream.seek(end, SeekOrigin::Begin) == end ? kRcOk : kRcSeekFailed;
}

}  // namespace

FileResult writeTileBlocks(CStream& stream, const CBlockImage& image, const STileBlockKind& kind) {
  if (!image.isValid() || image.tileEdge() != kind.edge || image.tileBytes() != int32_t(kTileBytes))
    return kind.rcFormat;
  try {
    BlockWriter writer(stream, kind);
    std::unique_ptr<PackedBuffers> own;
    PackedBuffers* blocks = tScopeWriteBuffers;
    if (blocks == nullptr) {
      own = std::make_unique<PackedBuffers>(blockBufferBytes());
      blocks = own.get();
    }
    RunQueue* queue = tScopeRuns;
    std::unique_ptr<RunQueue> ownQueue;
    if (queue == nullptr || !queue->begin(image, kind)) {
      ownQueue = std::make_unique<RunQueue>(std::vector<STileBlockImage>{{&image, &kind}}, *blocks, tScopeSaved);
      queue = ownQueue.get();
      (void)queue->begin(image, kind);  // the one image announced
    }
    return queue->write(writer);
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  }
}

bool tileBlocksEndTheStream(CStream& stream, uint64_t skip, uint32_t tag) {
  const int64_t start = stream.position();
  const int64_t end = stream.size();
  if (start < 0 || skip > uint64_t(end - start)) return false;
  int64_t at = start + int64_t(skip);
  bool ends = false;
  for (;;) {
    if (end - at < int64_t{kChunkHeadBytes}) {
      ends = true;  // the end, or a head cut short
      break;
    }
    SChunkHead head;
    if (stream.seek(at, SeekOrigin::Begin) != at || readChunkHead(stream, head) != kRcOk || head.tag != tag) break;
    if (int64_t{head.size} > end - at - int64_t{kChunkHeadBytes}) {
      ends = true;  // a block cut short
      break;
    }
    at += int64_t{kChunkHeadBytes} + int64_t{head.size};
  }
  return stream.seek(start, SeekOrigin::Begin) == start && ends;
}

CTileUnpacking::CTileUnpacking() : state_(std::make_unique<SState>()) {}

CTileUnpacking::~CTileUnpacking() = default;

FileResult CTileUnpacking::walk(CStream& stream, CBlockImage& image, const STileBlockKind& kind,
                                const STileReadExtras& extras, std::function<void(FileResult)> then) {
  SState& s = *state_;
  const size_t firstImage = s.images.size();
  const size_t firstFrame = s.frames.size();
  const size_t firstTileMemory = s.tileMemory.size();
  FileResult code = kRcOk;
  try {
    SState::SImage entry;
    entry.image = &image;
    entry.kind = &kind;
    entry.columns = image.columns();
    // Both extras read tiles of 32 x 32 pixels of four bytes.
    const bool layerTiles = image.tileEdge() == CBlockVMTC::kEdge && image.tileBytes() == int32_t(kTileBytes) &&
                            image.bytesPerPixel() == 4;
    if (layerTiles) {
      entry.sums = extras.sums;
      if (extras.compact) entry.flat.assign(size_t(image.tileCount()), 0);
    }
    entry.then = std::move(then);
    s.images.push_back(std::move(entry));
    GridCursor at;
    at.total = image.tileCount();
    // The tiles' fresh pages are cleared by the threads that unpack into
    // them, not all by the walk before it hands them over.
    const CTilePoolFirstWriteScope firstWrite;
    while (at.left() > 0 && code == kRcOk) code = readBlock(stream, image, kind, at, s);
  } catch (const std::bad_alloc&) {
    code = kRcOutOfMemory;
  }
  // A stream cut short ends the blocks: those walked before the cut are
  // unpacked whole, and the tiles not reached keep the image's first,
  // uniform state.
  if (s.images.size() > firstImage && (code == kRcOk || code == kRcShortRead)) {
    s.images.back().walked = code;
    return code;
  }
  // The image is not read: a block walked before the failure whose data is
  // broken answers its own code, as it would have been met first. Nothing of
  // the image is left for run().
  if (s.images.size() > firstImage) {
    s.images.back().sums = nullptr;
    s.images.back().flat.clear();
  }
  const FileResult unpacked = s.unpack(stream, firstFrame, s.frames.size());
  s.frames.resize(firstFrame);
  s.tileMemory.resize(firstTileMemory);
  s.images.resize(firstImage);
  return unpacked != kRcOk ? unpacked : code;
}

FileResult CTileUnpacking::run(CStream& stream) {
  SState& s = *state_;
  FileResult code = kRcOk;
  try {
    const int workers = parallelWorkers();
    // Every image's sums are alive until the unpacking ends, and they take
    // the thumbnail's size for every worker whatever the image holds: an
    // image whose packed tiles take less memory than its sums (many small
    // layers, or one mostly uniform) gets its thumbnail from its pixels
    // afterwards instead, the same pixels at a cost that follows the image.
    // So the sums never take more than the unpacked tiles do.
    std::vector<uint64_t> packedTiles(s.images.size(), 0);
    for (const SState::SFrame& f : s.frames) packedTiles[f.image] += f.n;
    for (size_t i = 0; i < s.images.size(); ++i) {
      SState::SImage& image = s.images[i];
      if (image.sums != nullptr && (packedTiles[i] * kTileBytes < image.sums->sumsBytes(workers) ||
                                    !image.sums->begin(workers)))
        image.sums = nullptr;
    }
    code = s.countFollowed() ? s.unpack(stream, 0, s.frames.size()) : kRcOutOfMemory;
    if (code == kRcOk)
      for (SState::SImage& image : s.images) {
        s.finish(image);
        if (image.then) image.then(image.walked);
        // What the finish held (the thumbnail's sums among it) goes now,
        // not after the last image.
        image.then = nullptr;
        image.sums = nullptr;
        image.flat = {};
      }
  } catch (const std::bad_alloc&) {
    code = kRcOutOfMemory;
  }
  s.frames.clear();
  s.tileMemory.clear();
  s.images.clear();
  s.follower = {};
  s.waiting.reset();
  s.tops.clear();
  return code;
}

void CTileUnpacking::follow(SFollower follower) { state_->follower = std::move(follower); }

std::vector<uint8_t> CTileUnpacking::followedBands() const {
  const SState& s = *state_;
  std::vector<int64_t> tops;
  if (!s.following() || !s.findTops(tops)) return {};
  std::vector<uint8_t> met(size_t((int64_t{s.follower.height} + s.follower.bandRows - 1) / s.follower.bandRows), 0);
  for (const SState::SFrame& f : s.frames) {
    int32_t first = 0, last = -1;
    if (s.bandsOf(tops, f, first, last)) std::fill(met.begin() + first, met.begin() + last + 1, uint8_t{1});
  }
  return met;
}

FileResult readTileBlocks(CStream& stream, CBlockImage& image, const STileBlockKind& kind,
                          const STileReadExtras& extras) {
  CTileUnpacking tiles;
  const FileResult walked = tiles.walk(stream, image, kind, extras);
  if (walked != kRcOk && walked != kRcShortRead) return walked;
  const FileResult unpacked = tiles.run(stream);
  return unpacked != kRcOk ? unpacked : walked;
}

uint64_t leastTileBlockBytes(int64_t tiles) {
  if (tiles <= 0) return 0;
  const uint64_t blocks = (uint64_t(tiles) + kMaxPackedRun - 1) / kMaxPackedRun;
  return blocks * uint64_t(kTileBlockHeadBytes + 4);
}

bool tileBlocksCanFollow(const CStream& stream, uint64_t skip, uint32_t columns, uint32_t rows) {
  const int64_t left = stream.remaining();
  if (left < 0) return false;
  // Both factors come from a checked record (10,000 pixels a side at most),
  // so neither the product nor the sum can overflow.
  return skip + leastTileBlockBytes(int64_t{columns} * rows) <= uint64_t(left);
}

bool CTileBlockBufferScope::announceWrites(const std::vector<STileBlockImage>& images) {
  try {
    std::vector<STileBlockImage> valid;
    for (const STileBlockImage& i : images)
      if (i.image != nullptr && i.image->isValid() && i.image->tileEdge() == i.kind->edge &&
          i.image->tileBytes() == int32_t(kTileBytes))
        valid.push_back(i);
    auto queue = std::make_unique<RunQueue>(valid, *writeBuffers_, tScopeSaved);
    delete runs_;
    runs_ = queue.release();
    tScopeRuns = runs_;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void CTileBlockBufferScope::useSavedBlocks(CSavedBlockCache* cache) { tScopeSaved = cache; }

uint64_t packBufferBytes() { return PackedBuffers::slabBytes(blockBufferBytes()); }

// A stock takes no memory before its first buffer is asked for.
CTileBlockBufferScope::CTileBlockBufferScope()
    : writeBuffers_(new PackedBuffers(blockBufferBytes())), outerWrite_(tScopeWriteBuffers), outerRuns_(tScopeRuns),
      outerSaved_(tScopeSaved) {
  tScopeWriteBuffers = writeBuffers_;
}

CTileBlockBufferScope::~CTileBlockBufferScope() {
  tScopeWriteBuffers = outerWrite_;
  tScopeRuns = outerRuns_;
  tScopeSaved = outerSaved_;
  delete runs_;  // before the buffers its blocks came from
  delete writeBuffers_;
}

}  // namespace pg
