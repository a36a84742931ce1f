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
// save kept and keeps, for the next one, the blocks it writes, found or made,
// up to the limit in bytes; blocks the save did not write are let go when it
// ends, so the memory held is at most the limit and about the packed tiles
// of one file (during a save, the blocks of the last save that this one has
// not met yet as well: at most twice the limit).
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

// A whole block as written: head, packed bytes, padding.
struct SSavedBlock {
  std::unique_ptr<uint8_t[]> bytes;
  uint64_t size = 0;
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
  // Keeps a block the save writes, while the limit allows; answers whether
  // it is kept. Safe from many threads.
  [[nodiscard]] bool keep(const SSavedBlockKey& key, std::shared_ptr<const SSavedBlock> block);
  // Ends the save: when it wrote the whole file, what it kept replaces what
  // the last one kept; otherwise the last save's blocks stay.
  void endSave(bool whole);
  // Lets every block go.
  void clear();

  // The bytes of the blocks held (kept by the last save, and during a save
  // those kept so far as well).
  [[nodiscard]] uint64_t bytes() const;
  [[nodiscard]] uint64_t limitBytes() const { return limit_; }
  // The blocks the current or last save found here.
  [[nodiscard]] uint64_t blocksFound() const { return found_.load(); }

 private:
  struct KeyHash {
    size_t operator()(const SSavedBlockKey& k) const { return size_t(k.hash.lo ^ (uint64_t{k.tiles} << 32) ^ k.tag); }
  };
  using Map = std::unordered_map<SSavedBlockKey, std::shared_ptr<const SSavedBlock>, KeyHash>;

  const uint64_t limit_;
  mutable std::atomic<uint64_t> found_{0};
  Map last_;           // read-only while a save runs
  uint64_t lastBytes_ = 0;
  mutable std::mutex m_;
  Map next_;           // guarded by m_
  uint64_t nextBytes_ = 0;  // guarded by m_
};

// The cache of a document, made on first use (none when no memory could be
// had); it lives as long as the document.
[[nodiscard]] CSavedBlockCache* savedBlockCacheOf(TPaper& doc);
// The bytes held by a document's cache (0 without one).
[[nodiscard]] uint64_t savedBlockBytes(const TPaper& doc);

}  // namespace pg
