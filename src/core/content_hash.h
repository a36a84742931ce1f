#pragma once
// A 128-bit hash of memory contents, for telling whether bytes are the same
// as bytes seen before without keeping them: the native writer keys the
// packed blocks it keeps from one save to the next by the hash of the tiles
// they hold, so that a tile whose pixels are unchanged (however they were
// reached: painting, undo, a layer moved back) reuses its block, and any
// change at all makes a new one.
//
// Eight lanes of 64 bits each take every eighth word; each step of a lane is
// a bijection of the lane for a given word and of the word for a given lane,
// so a change of one word always changes its lane, and the end mixes the 512
// bits of the lanes into two 64-bit halves with full avalanche. Not a
// cryptographic hash: the contents are a user's pixels, not an adversary's.
#include <cstddef>
#include <cstdint>

namespace pg {

struct SContentHash {
  uint64_t lo = 0;
  uint64_t hi = 0;
  friend bool operator==(const SContentHash&, const SContentHash&) = default;
};

class CContentHasher {
 public:
  // Bytes are taken this many at a time.
  static constexpr size_t kStripeBytes = 64;

  CContentHasher();
  // Adds bytes (a multiple of kStripeBytes) after those added before.
  void add(const void* data, size_t bytes);
  // The hash of every byte added, and of their count.
  [[nodiscard]] SContentHash finish() const;

 private:
  uint64_t lanes_[8];
  uint64_t bytes_ = 0;
};

}  // namespace pg
