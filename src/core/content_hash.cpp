#include "core/content_hash.h"

#include <bit>
#include <cstring>

namespace pg {

namespace {

// Odd 64-bit constants of well-mixed bits (multiplication by an odd number is
// a bijection modulo 2^64).
constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kP3 = 0x165667B19E3779F9ull;
constexpr uint64_t kP4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kP5 = 0x27D4EB2F165667C5ull;

uint64_t step(uint64_t lane, uint64_t word) { return std::rotl(lane + word * kP2, 31) * kP1; }

uint64_t avalanche(uint64_t h) {
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
}

uint64_t loadWord(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

}  // namespace

CContentHasher::CContentHasher() {
  for (int i = 0; i < 8; ++i) lanes_[i] = kP5 * uint64_t(i + 1) + kP3;
}

void CContentHasher::add(const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  const size_t stripes = bytes / kStripeBytes;
  uint64_t l[8];
  std::memcpy(l, lanes_, sizeof l);
  for (size_t s = 0; s < stripes; ++s, p += kStripeBytes)
    for (int i = 0; i < 8; ++i) l[i] = step(l[i], loadWord(p + 8 * i));
  std::memcpy(lanes_, l, sizeof l);
  bytes_ += stripes * kStripeBytes;
}

SContentHash CContentHasher::finish() const {
  // Two different foldings of the lanes, each lane passed through a step
  // first so that no lane's bits reach the halves unmixed.
  uint64_t a = bytes_ * kP5;
  uint64_t b = bytes_ ^ kP4;
  for (int i = 0; i < 8; ++i) {
    a = (a ^ step(0, lanes_[i])) * kP1 + kP4;
    b = (b ^ step(kP3, lanes_[7 - i])) * kP2 + kP5;
    b = std::rotl(b, 27);
  }
  return SContentHash{avalanche(a), avalanche(b ^ a)};
}

}  // namespace pg
