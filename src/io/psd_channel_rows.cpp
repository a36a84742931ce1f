#include "io/psd_channel_rows.h"

#include <zlib.h>

#include <cstring>

#include "io/picture_read.h"

namespace pg {

struct CPsdChannelRows::SInflater {
  z_stream z{};
  bool live = false;
  ~SInflater() {
    if (live) inflateEnd(&z);
  }
};

CPsdChannelRows::CPsdChannelRows() = default;
CPsdChannelRows::~CPsdChannelRows() = default;
CPsdChannelRows::CPsdChannelRows(CPsdChannelRows&&) noexcept = default;
CPsdChannelRows& CPsdChannelRows::operator=(CPsdChannelRows&&) noexcept = default;

namespace {

// Undoes the difference coding of one row: each sample was stored as its
// difference from the one before it (16-bit samples as 16-bit sums).
void undoPrediction(uint8_t* row, size_t rowBytes, uint32_t depth) {
  if (depth == 16) {
    uint32_t last = 0;
    for (size_t i = 0; i + 1 < rowBytes; i += 2) {
      last = (last + ((uint32_t{row[i]} << 8) | row[i + 1])) & 0xFFFFu;
      row[i] = static_cast<uint8_t>(last >> 8), row[i + 1] = static_cast<uint8_t>(last);
    }
    return;
  }
  for (size_t i = 1; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - 1]);
}

}  // namespace

bool CPsdChannelRows::restart() {
  if (!inflater_) {
    inflater_ = std::make_unique<SInflater>();
  } else if (inflater_->live) {
    inflateEnd(&inflater_->z);
    inflater_->live = false;
  }
  inflater_->z = z_stream{};
  if (inflateInit(&inflater_->z) != Z_OK) return false;
  inflater_->live = true;
  inflater_->z.next_in = const_cast<Bytef*>(data_);  // zlib's input is not written
  inflater_->z.avail_in = static_cast<uInt>(size_);
  nextRow_ = 0;
  return true;
}

bool CPsdChannelRows::inflateRow(uint8_t* out) {
  z_stream& z = inflater_->z;
  z.next_out = out;
  z.avail_out = static_cast<uInt>(rowBytes_);
  while (z.avail_out > 0) {
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK) return false;
  }
  if (z.avail_out != 0) return false;
  if (compression_ == kPsdZipPredicted) undoPrediction(out, rowBytes_, depth_);
  ++nextRow_;
  return true;
}

FileResult CPsdChannelRows::locate(const uint8_t* data, size_t size, uint32_t compression, size_t w, size_t h,
                                   uint32_t depth) {
  compression_ = compression;
  depth_ = depth;
  rowBytes_ = w * (depth / 8);
  data_ = data;
  size_ = size;
  CPsdCursor r(data, size);
  if (compression == kPsdRaw || compression == kPsdPackBits)
    return locatePsdRows(r, compression == kPsdPackBits, 1, h, rowBytes_, 1, rows_);
  // zlib counts its input in 32 bits; no channel of a picture within the limit needs more.
  if (size > 0xFFFFFFFFu) return kRcDataNotValid;
  // Every row must inflate, and the stream end with the last: a few bytes
  // of a stream that ends early would otherwise buy a plane.
  if (!restart()) return kRcOutOfMemory;
  std::vector<uint8_t> scratch(rowBytes_);
  for (size_t y = 0; y < h; ++y)
    if (!inflateRow(scratch.data())) return kRcDataNotValid;
  uint8_t beyond = 0;
  inflater_->z.next_out = &beyond;
  inflater_->z.avail_out = 1;
  const int rc = inflate(&inflater_->z, Z_FINISH);
  if (rc != Z_STREAM_END || inflater_->z.avail_out == 0) return kRcDataNotValid;
  release();
  return kRcOk;
}

bool CPsdChannelRows::row(size_t y, uint8_t* out) {
  if (compression_ == kPsdRaw || compression_ == kPsdPackBits) return rows_.row(0, y, out);
  if (!inflater_ || !inflater_->live || y < nextRow_) {
    if (!restart()) return false;
  }
  while (nextRow_ < y)
    if (!inflateRow(out)) return false;
  return inflateRow(out);
}

void CPsdChannelRows::release() { inflater_.reset(); }

}  // namespace pg
