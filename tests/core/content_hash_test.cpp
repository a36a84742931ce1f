// The content hash: equal bytes give equal hashes however they are added,
// and any change of one bit, of order or of length gives another.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/content_hash.h"

namespace pg {
namespace content_hash_test {

using Bytes = std::vector<uint8_t>;

SContentHash hashOf(const Bytes& b) {
  CContentHasher h;
  h.add(b.data(), b.size());
  return h.finish();
}

Bytes seeded(size_t n, uint32_t seed) {
  Bytes b(n);
  std::mt19937 rng(seed);
  for (uint8_t& v : b) v = uint8_t(rng());
  return b;
}

TEST(ContentHash, AddedInPiecesOrAtOnceIsTheSame) {
  const Bytes b = seeded(16 * 4096, 3);
  CContentHasher pieces;
  for (size_t at = 0; at < b.size(); at += 4096) pieces.add(b.data() + at, 4096);
  EXPECT_EQ(pieces.finish(), hashOf(b));
  EXPECT_EQ(hashOf(seeded(16 * 4096, 3)), hashOf(b));
}

TEST(ContentHash, EveryChangeGivesAnotherHash) {
  const Bytes base = seeded(16 * 4096, 5);
  const Bytes zeros(16 * 4096, 0);
  std::set<std::pair<uint64_t, uint64_t>> seen;
  const auto distinct = [&](const Bytes& b) {
    const SContentHash h = hashOf(b);
    return seen.insert({h.lo, h.hi}).second;
  };
  ASSERT_TRUE(distinct(base));
  ASSERT_TRUE(distinct(zeros));
  // One bit at the start, in every lane of a stripe, in both halves of the
  // 32-bit values, and at the end.
  for (const size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{31}, size_t{56}, size_t{63}, size_t{4096},
                          size_t{40000}, base.size() - 1})
    for (const uint8_t bit : {uint8_t{1}, uint8_t{0x80}})
      for (const Bytes* from : {&base, &zeros}) {
        Bytes b = *from;
        b[at] ^= bit;
        EXPECT_TRUE(distinct(b)) << at << " " << int(bit);
      }
  // Two words swapped: across lanes, and within a lane (a stripe apart).
  for (const size_t other : {size_t{8}, size_t{64}}) {
    Bytes b = base;
    for (size_t k = 0; k < 8; ++k) std::swap(b[k], b[other + k]);
    EXPECT_TRUE(distinct(b)) << other;
  }
  // The same zeros, longer or shorter.
  for (const size_t n : {size_t{64}, size_t{128}, size_t{4096}})
    EXPECT_TRUE(distinct(Bytes(n, 0))) << n;
}

}  // namespace content_hash_test
}  // namespace pg
