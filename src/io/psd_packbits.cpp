#include "io/psd_packbits.h"

#include <cstring>

namespace pg {

void psdSamplesTo8(const uint8_t* in, uint32_t depth, size_t w, uint8_t* out) {
  if (depth == 8) {
    std::memcpy(out, in, w);
  } else if (depth == 16) {
    for (size_t x = 0; x < w; ++x) out[x] = static_cast<uint8_t>((((in[2 * x] << 8) | in[2 * x + 1]) * 255u + 32767u) / 65535u);
  } else {
    for (size_t x = 0; x < w; ++x) out[x] = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
  }
}

bool unpackPsdRow(const uint8_t* in, size_t n, uint8_t* out, size_t width) {
  size_t i = 0, o = 0;
  while (o < width) {
    if (i >= n) return false;
    const auto c = static_cast<int8_t>(in[i++]);
    if (c >= 0) {
      const size_t count = static_cast<size_t>(c) + 1;
      if (count > n - i || count > width - o) return false;
      std::memcpy(out + o, in + i, count);
      i += count;
      o += count;
    } else if (c != -128) {
      const size_t count = static_cast<size_t>(1 - c);
      if (i >= n || count > width - o) return false;
      std::memset(out + o, in[i++], count);
      o += count;
    }
  }
  return true;
}

bool SPsdRows::row(uint32_t ch, size_t y, uint8_t* out) const {
  const size_t i = size_t{ch} * height_ + y;
  if (!packed_) {
    std::memcpy(out, base_ + i * rowBytes_, rowBytes_);
    return true;
  }
  return unpackPsdRow(base_ + start_[i], length_[i], out, rowBytes_);
}

FileResult locatePsdRows(CPsdCursor& r, bool packed, uint32_t channels, size_t h, size_t rowBytes, uint32_t used,
                         SPsdRows& rows) {
  rows.packed_ = packed;
  rows.height_ = h;
  rows.rowBytes_ = rowBytes;
  const size_t usedRows = size_t{used} * h;
  if (!packed) {
    if (rowBytes != 0 && usedRows > r.remaining() / rowBytes) return kRcShortRead;
    rows.base_ = r.here();
    (void)r.skip(usedRows * rowBytes);  // checked just above
    return kRcOk;
  }
  const size_t tableRows = size_t{channels} * h;
  if (!r.has(tableRows * 2)) return kRcShortRead;
  const uint8_t* counts = r.here();
  (void)r.skip(tableRows * 2);  // has() checked above
  // A PackBits packet of two bytes gives at most 128: a row shorter than
  // that allows cannot fill the width, and is refused before the picture is
  // made (a few bytes of counts would otherwise claim the largest picture).
  const size_t leastRow = 2 * ((rowBytes + 127) / 128);
  rows.start_.resize(usedRows);
  rows.length_.resize(usedRows);
  size_t total = 0;
  for (size_t i = 0; i < usedRows; ++i) {
    const size_t n = (size_t{counts[2 * i]} << 8) | counts[2 * i + 1];
    if (n < leastRow) return kRcShortRead;
    rows.start_[i] = total;
    rows.length_[i] = n;
    total += n;
  }
  if (total > r.remaining()) return kRcShortRead;
  rows.base_ = r.here();
  // Every row must unpack to its length before the picture is made: counts
  // alone would buy the largest picture with rows that do not decode.
  std::vector<uint8_t> scratch(rowBytes);
  for (size_t i = 0; i < usedRows; ++i)
    if (!unpackPsdRow(rows.base_ + rows.start_[i], rows.length_[i], scratch.data(), rowBytes)) return kRcShortRead;
  (void)r.skip(total);  // checked above
  return kRcOk;
}

}  // namespace pg
