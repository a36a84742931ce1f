#pragma once
// The rows of one layer channel of a PSD file, stored raw, in PackBits or
// deflated (with or without the per-row difference coding), proven whole
// before any picture is made from them. Deflated rows come from a stream
// that is inflated as the rows are asked for, top to bottom: the channel
// costs the stream's state, never its unpacked plane.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/chunk_head.h"
#include "io/psd_packbits.h"

namespace pg {

// The compression values of a PSD channel.
inline constexpr uint32_t kPsdRaw = 0;
inline constexpr uint32_t kPsdPackBits = 1;
inline constexpr uint32_t kPsdZip = 2;
inline constexpr uint32_t kPsdZipPredicted = 3;

class CPsdChannelRows {
 public:
  CPsdChannelRows();
  ~CPsdChannelRows();
  CPsdChannelRows(CPsdChannelRows&&) noexcept;
  CPsdChannelRows& operator=(CPsdChannelRows&&) noexcept;

  // The channel's data after its compression word: h rows of w samples of
  // depth bits. Checks that every row is there and unpacks (a deflated
  // stream is inflated once to its end for that); kRcDataNotValid for a
  // stream that does not inflate to exactly the plane.
  [[nodiscard]] FileResult locate(const uint8_t* data, size_t size, uint32_t compression, size_t w, size_t h,
                                  uint32_t depth);
  // Row y as stored samples (w * depth / 8 bytes). Deflated rows are cheapest
  // asked for in order; an earlier row starts the stream again.
  [[nodiscard]] bool row(size_t y, uint8_t* out);
  // Lets go of the inflater's state (the next row starts it again).
  void release();
  size_t rowBytes() const { return rowBytes_; }

 private:
  struct SInflater;
  [[nodiscard]] bool inflateRow(uint8_t* out);
  [[nodiscard]] bool restart();

  SPsdRows rows_;
  uint32_t compression_ = kPsdRaw, depth_ = 8;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0, rowBytes_ = 0, nextRow_ = 0;
  std::unique_ptr<SInflater> inflater_;
};

}  // namespace pg
