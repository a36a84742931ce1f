#pragma once
// PNG files put together chunk by chunk in tests, with their check values,
// for the headers and data the program's own writer never makes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pg::testing {

// The PNG check value (CRC-32) of n bytes.
inline uint32_t pngCrc(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

inline void putBe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// One chunk (length, type, data, check value) at the end of b.
inline void appendPngChunk(std::vector<uint8_t>& b, std::string_view type, const std::vector<uint8_t>& data) {
  putBe32(b, uint32_t(data.size()));
  const size_t start = b.size();
  b.insert(b.end(), type.begin(), type.end());
  b.insert(b.end(), data.begin(), data.end());
  putBe32(b, pngCrc(b.data() + start, b.size() - start));
}

// The signature and a header chunk: w x h, bit depth, colour type, interlace.
inline std::vector<uint8_t> pngHead(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, bool interlaced) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  putBe32(ihdr, w);
  putBe32(ihdr, h);
  ihdr.insert(ihdr.end(), {depth, colour, 0, 0, uint8_t(interlaced ? 1 : 0)});
  appendPngChunk(b, "IHDR", ihdr);
  return b;
}

}  // namespace pg::testing
