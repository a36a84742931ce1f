#pragma once
// A 128-bit hash of memory contents, for telling whether bytes are the same
// as bytes seen before without keeping them: the native writer keys the
// packed blocks it keeps from one save to the next by the hash of the tiles
// they hold, so that a tile whose pixels are unchanged (however they were
// reached: painting, undo, a layer moved back) reuses its block, and any
// change at all makes a new one.
//
// The hash is XXH3-128 under a secret drawn at random once per process. The
// pixels hashed may come from anyone (an opened file, a pasted picture), and
// two tiles whose hashes agreed would share one kept block, so the second
// would be saved with the first one's pixels: without the secret nobody can
// choose bytes that collide. Hashes are therefore comparable only within one
// process, which is all the kept blocks need (they live in memory).
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pg {

struct SContentHash {
  uint64_t lo = 0;
  uint64_t hi = 0;
  friend bool operator==(const SContentHash&, const SContentHash&) = default;
};

class CContentHasher {
 public:
  CContentHasher();
  ~CContentHasher();
  CContentHasher(const CContentHasher&) = delete;
  CContentHasher& operator=(const CContentHasher&) = delete;

  // Adds bytes after those added before: pieces hash as their whole.
  void add(const void* data, size_t bytes);
  // The hash of every byte added.
  [[nodiscard]] SContentHash finish() const;

 private:
  struct State;
  std::unique_ptr<State> state_;  // the library's streaming state (large, aligned)
};

}  // namespace pg
