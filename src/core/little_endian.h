#pragma once
// Little-endian integers and floats at a byte address, unchecked. The
// program reads and writes its records through their field lists
// (core/byte_cursor.h); these are for code that builds or inspects bytes
// by hand on purpose: tests that hold a layout to its documented offsets,
// independently of the field list that writes it, and fuzz drivers that
// forge packets.
#include <bit>
#include <cstdint>

namespace pg {

inline uint16_t readLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t readLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void writeLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void writeLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline float readF32(const uint8_t* p) { return std::bit_cast<float>(readLE32(p)); }
inline void writeF32(uint8_t* p, float v) { writeLE32(p, std::bit_cast<uint32_t>(v)); }

}  // namespace pg
