#pragma once
// The little-endian values at given offsets of a record's bytes: the tests
// hold the field lists to the byte layouts the recordings carry.
#include <bit>
#include <cstdint>

namespace pg {

inline int16_t readRecI16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8)); }
inline int32_t readRecI32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
inline float readRecF32(const uint8_t* p) { return std::bit_cast<float>(readRecI32(p)); }
inline void writeRecF32(uint8_t* p, float v) {
  const uint32_t u = std::bit_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

}  // namespace pg
