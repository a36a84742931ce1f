#pragma once
// The packed tile blocks a document's last native save wrote, kept for the
// next save: most saves follow small edits, and a run of tiles whose bytes
// are what they were then needs no packing again. A block is found by what
// it is made from (the block's tag, tile edge and tile count, the
// compressor's settings and the content hash of the bytes packed), never by
// where it was: nothing that changes a tile has to tell the cache, and a
// tile painted, undone, filtered, moved with its layer
// or given back to the pool and taken again is simply looked up by its new
// bytes. The block kept is the one packing those bytes makes, so the file is
// byte for byte what a save that packs every run writes.
//
// A save looks blocks up (from every packing thread at once) in what the last
// save kept and keeps, for the next one, the blocks it writes, found or made;
// blocks the save did not write are let go when it ends.
//
// The blocks are carved one after another out of slabs of a few megabytes,
// mapped so that the system can back them with large pages and made present
// in one call each: a block of its own from the allocator cost a fault for
// every fresh page and, on every core at once, the allocator growing and
// shrinking its heaps. A slab is given back when the last block in it goes.
// What counts against the limit is the slabs' memory, not the blocks': a
// save keeps a block only while the slabs its kept blocks lie in (new ones,
// and the last save's whose blocks it takes again) fit in the limit, so the
// memory held after a save is at most the limit (during a save, with the
// last save's slabs as well: at most twice the limit). A slab of the last
// save that is less than half full of blocks still kept is not taken again
// whole: the blocks found in it are copied into this save's slabs, so holes
// left by edits do not pile up from save to save. Large slabs let go wait,
// their pages present, for the next ones (up to the default limit in all,
// process-wide: keptSlabStockBytes); releaseKeptSlabsBeyond gives them back.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/content_hash.h"

namespace pg {

class TPaper;

// Everything a packed block's bytes are made from: its head's fields (the
// kind's tag and tile edge, the tile count, the unpacked length), the
// compressor's settings, and the hash of exactly the bytes handed to the
// compressor. Equal keys make equal blocks.
struct SSavedBlockKey {
  uint32_t tag = 0;
  uint32_t edge = 0;
  uint32_t tiles = 0;
  uint64_t rawBytes = 0;
  uint64_t packing = 0;  // packingSettings()
  SContentHash hash;
  friend bool operator==(const SSavedBlockKey&, const SSavedBlockKey&) = default;
};

struct SKeptSlab;

// A whole block as written: head, packed bytes, padding; its bytes lie in
// the slab it holds.
struct SSavedBlock {
  const uint8_t* bytes = nullptr;
  uint64_t size = 0;
  std::shared_ptr<SKeptSlab> slab;
};

// Room in the cache's memory for a block to be made in place (bytes, size
// of them), held by the thread that makes it until keepReserved or
// giveBack; block is the block it becomes.
struct SSavedBlockRoom {
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
  std::shared_ptr<SSavedBlock> block;
  explicit operator bool() const { return bytes != nullptr; }
};

class CSavedBlockCache {
 public:
  // What a document keeps at most unless told otherwise.
  static constexpr uint64_t kDefaultLimitBytes = uint64_t{512} << 20;

  explicit CSavedBlockCache(uint64_t limitBytes = kDefaultLimitBytes) : limit_(limitBytes) {}

  // Starts a save: what is kept from now on is for the next one.
  void beginSave();
  // The block the last save kept for the key, or none. Safe from many
  // threads during a save.
  [[nodiscard]] std::shared_ptr<const SSavedBlock> find(const SSavedBlockKey& key) const;
  // Whether find() may answer a block: the last save kept any.
  [[nodiscard]] bool mayFind() const { return !last_.empty(); }
  // Keeps a copy of a block the save made (bytes, size of them), while the
  // limit allows: answers the block kept (equal bytes), or none. Safe from
  // many threads.
  [[nodiscard]] std::shared_ptr<const SSavedBlock> keepMade(const SSavedBlockKey& key, const uint8_t* bytes,
                                                            uint64_t size);
  // Room of size bytes to make a block in, so that keeping it needs no
  // copy; none when the limit or the memory does not allow it, or when the
  // room left in the slabs is better filled by blocks made elsewhere and
  // kept by keepMade. Safe from many threads.
  [[nodiscard]] SSavedBlockRoom reserve(uint64_t size);
  // Keeps the block made in room, its first size bytes (the rest of the
  // room goes back): answers the block to write, the one kept (equal bytes)
  // or else room's own, which lives as long as it is held. Safe from many
  // threads.
  [[nodiscard]] std::shared_ptr<const SSavedBlock> keepReserved(const SSavedBlockKey& key, SSavedBlockRoom room,
                                                                uint64_t size);
  // Gives back room when no block was made in it.
  void giveBack(SSavedBlockRoom room);
  // Keeps a block find() gave, while the limit allows (shared, or copied out
  // of a slab mostly left empty): answers the block to write, the one kept
  // or else found itself. Safe from many threads.
  [[nodiscard]] std::shared_ptr<const SSavedBlock> keepFound(const SSavedBlockKey& key,
                                                             std::shared_ptr<const SSavedBlock> found);
  // Ends the save: when it wrote the whole file, what it kept replaces what
  // the last one kept; otherwise the last save's blocks stay.
  void endSave(bool whole);
  // Lets every block go.
  void clear();

  // The memory held: the slabs the last save's blocks lie in, and during a
  // save the slabs taken for it so far as well.
  [[nodiscard]] uint64_t bytes() const;
  [[nodiscard]] uint64_t limitBytes() const { return limit_; }
  // The blocks the current or last save found here.
  [[nodiscard]] uint64_t blocksFound() const { return found_.load(); }

 private:
  struct KeyHash {
    size_t operator()(const SSavedBlockKey& k) const { return size_t(k.hash.lo ^ (uint64_t{k.tiles} << 32) ^ k.tag); }
  };
  using Map = std::unordered_map<SSavedBlockKey, std::shared_ptr<const SSavedBlock>, KeyHash>;

  // Room for size bytes in an open slab (a new one mapped when none has
  // room and the limit allows), or nullptr; the slab is set to hold it. A
  // room reserved is the end of its slab, which nothing else is carved from
  // until it is kept or given back (endReserved). A reservation is declined
  // while an open slab has room too small for it: the blocks made elsewhere
  // fill that first, as before.
  [[nodiscard]] uint8_t* carve(uint64_t size, std::shared_ptr<SKeptSlab>& slab, bool reserved = false);
  // Ends the reservation of room, of which the first size bytes stay used.
  void endReserved(const SSavedBlockRoom& room, uint64_t size);
  // Keeps block under key unless the key is kept already; answers the one kept.
  [[nodiscard]] std::shared_ptr<const SSavedBlock> keepCarved(const SSavedBlockKey& key,
                                                              std::shared_ptr<const SSavedBlock> block);
  // The memory of the slabs the blocks of map lie in, each counted once;
  // each slab's live bytes are set to what its blocks in map take.
  static uint64_t slabBytesOf(const Map& map);

  const uint64_t limit_;
  mutable std::atomic<uint64_t> found_{0};
  Map last_;           // read-only while a save runs
  uint64_t lastBytes_ = 0;
  mutable std::mutex m_;
  Map next_;           // guarded by m_
  uint64_t nextBytes_ = 0;  // slabs counted against the limit (guarded by m_)
  uint64_t newBytes_ = 0;   // of which mapped for this save (guarded by m_)
  uint64_t save_ = 0;       // the current save's number (guarded by m_)
  std::vector<std::shared_ptr<SKeptSlab>> open_;  // the slabs blocks are carved from (guarded by m_)
  std::mutex mapM_;  // held by the one thread mapping a slab (before m_)
};

// The cache of a document, made on first use (none when no memory could be
// had); it lives as long as the document.
[[nodiscard]] CSavedBlockCache* savedBlockCacheOf(TPaper& doc);
// The memory of the slabs let go that waits for the next ones (shared by
// every document), and giving back all of it beyond keepBytes.
[[nodiscard]] uint64_t keptSlabStockBytes();
void releaseKeptSlabsBeyond(uint64_t keepBytes);
// The bytes held by a document's cache (0 without one).
[[nodiscard]] uint64_t savedBlockBytes(const TPaper& doc);

}  // namespace pg
