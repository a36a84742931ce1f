#pragma once
// The byte-level reading PSD files share: a big-endian cursor checked
// against its data, PackBits rows, and the rows of a block of channels
// (raw, or PackBits with a table of row lengths) proven whole before any
// picture is made from them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/chunk_head.h"

namespace pg {

class CPsdCursor {
 public:
  CPsdCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool has(size_t n) const { return n <= size_ - pos_; }
  size_t remaining() const { return size_ - pos_; }
  [[nodiscard]] const uint8_t* here() const { return data_ + pos_; }
  [[nodiscard]] bool skip(size_t n) {
    if (!has(n)) return false;
    pos_ += n;
    return true;
  }
  [[nodiscard]] bool u8(uint32_t& v) {
    if (!has(1)) return false;
    v = data_[pos_++];
    return true;
  }
  [[nodiscard]] bool u16(uint32_t& v) {
    if (!has(2)) return false;
    v = (uint32_t{data_[pos_]} << 8) | data_[pos_ + 1];
    pos_ += 2;
    return true;
  }
  [[nodiscard]] bool u32(uint32_t& v) {
    if (!has(4)) return false;
    v = (uint32_t{data_[pos_]} << 24) | (uint32_t{data_[pos_ + 1]} << 16) | (uint32_t{data_[pos_ + 2]} << 8) |
        data_[pos_ + 3];
    pos_ += 4;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// One stored row of w samples as 8-bit samples: 16-bit samples rounded to
// 8 bits, 1-bit samples (1 = black) widened to 0 and 255.
void psdSamplesTo8(const uint8_t* in, uint32_t depth, size_t w, uint8_t* out);

// Unpacks one PackBits row of exactly `width` bytes from `in` (n bytes).
[[nodiscard]] bool unpackPsdRow(const uint8_t* in, size_t n, uint8_t* out, size_t width);

// The rows of a block of channels, each rowBytes long once unpacked (made
// by locatePsdRows).
struct SPsdRows {
  // Row y of channel ch, unpacked into out (rowBytes); false when it does not unpack.
  [[nodiscard]] bool row(uint32_t ch, size_t y, uint8_t* out) const;

  const uint8_t* base_ = nullptr;
  bool packed_ = false;
  size_t height_ = 0, rowBytes_ = 0;
  std::vector<size_t> start_, length_;  // packed rows: where each starts and its length
};

// Finds the rows of the first `used` of `channels` channels of h rows at
// the cursor (a table of every channel's row lengths first when packed),
// checking that they are all there and, when packed, that each unpacks to
// its length. Moves the cursor past what it used.
[[nodiscard]] FileResult locatePsdRows(CPsdCursor& r, bool packed, uint32_t channels, size_t h, size_t rowBytes,
                                       uint32_t used, SPsdRows& rows);

}  // namespace pg
