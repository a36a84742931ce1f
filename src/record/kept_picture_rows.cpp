#include "record/kept_picture_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/blend_arith.h"

namespace pg {

bool CKeptPictureRows::start(int32_t width, int32_t height) {
  width_ = height_ = 0;
  bytes_ = 0;
  rowsPut_ = 0;
  opaque_ = true;
  blocks_.clear();
  filled_.clear();
  rowPut_.clear();
  if (width < 1 || height < 1) return false;
  const uint64_t bytes = 4 * uint64_t(width) * uint64_t(height);
  const uint64_t count = (bytes + kBlockBytes - 1) / kBlockBytes;
  // The blocks themselves are had as their first rows come, on the thread
  // that puts them (beside the decoder), not before the read begins.
  try {
    blocks_.resize(count);
    filled_.assign(count, 0);
    rowPut_.assign(static_cast<size_t>(height), false);
  } catch (const std::bad_alloc&) {
    blocks_.clear();
    return false;
  }
  width_ = width;
  height_ = height;
  bytes_ = bytes;
  return true;
}

bool CKeptPictureRows::putRows(const TMTC& band, int32_t y, int32_t count) {
  if (y < 0 || count < 1 || count > height_ - y || band.Width < width_ || band.Height < count) return false;
  const uint32_t rowBytes = 4 * uint32_t(width_);
  for (int32_t r = 0; r < count; ++r)
    if (rowPut_[static_cast<size_t>(y + r)]) return false;
  for (int32_t r = 0; r < count; ++r) {
    rowPut_[static_cast<size_t>(y + r)] = true;
    const auto* from = static_cast<const uint8_t*>(band.PixelAddress(0, r));
    // The AND of the row's pixels, without a branch a pixel: its alpha is
    // full only where every pixel's is.
    const uint32_t* pixels = band.pixelAt(0, r);
    uint32_t all = 0xFFFFFFFFu;
    for (int32_t x = 0; x < width_; ++x) all &= pixels[x];
    opaque_ = opaque_ && pixelAlpha(all) == 255;
    uint64_t at = uint64_t(y + r) * rowBytes;
    for (uint32_t done = 0; done < rowBytes;) {
      const auto index = static_cast<size_t>(at / kBlockBytes);
      const auto offset = static_cast<uint32_t>(at % kBlockBytes);
      const uint32_t n = std::min(rowBytes - done, kBlockBytes - offset);
      std::unique_ptr<CMemSeg>& slot = blocks_[index];
      if (!slot) {
        try {
          slot = std::make_unique<CMemSeg>();
        } catch (const std::bad_alloc&) {
          return false;
        }
        if (!slot->allocate(kBlockBytes, false)) return false;
      }
      CMemSeg& block = *slot;
      if (block.copyIn(offset, from + done, n) != n) return false;
      filled_[index] += n;
      // A full block of one pixel keeps the pixel alone (a flat picture's
      // rows then cost no memory); the last block is never full.
      if (filled_[index] == kBlockBytes) (void)block.packIfRepeating();
      done += n;
      at += n;
    }
  }
  rowsPut_ += count;
  return true;
}

bool CKeptPictureRows::read(uint64_t at, uint32_t count, uint8_t* into) const {
  if (at > bytes_ || count > bytes_ - at) return false;
  while (count > 0) {
    const auto index = static_cast<size_t>(at / kBlockBytes);
    const auto offset = static_cast<uint32_t>(at % kBlockBytes);
    const uint32_t n = std::min(count, kBlockBytes - offset);
    if (!blocks_[index] || blocks_[index]->copyOut(offset, into, n) != n) return false;
    into += n;
    at += n;
    count -= n;
  }
  return true;
}

bool CKeptPictureRows::repeats(uint64_t at, uint32_t count, uint8_t (&pattern)[4]) const {
  if (count == 0 || at > bytes_ || count > bytes_ - at) return false;
  uint8_t pixel[4] = {};
  for (size_t index = static_cast<size_t>(at / kBlockBytes); index <= static_cast<size_t>((at + count - 1) / kBlockBytes);
       ++index) {
    if (!blocks_[index]) return false;
    const CMemSeg& block = *blocks_[index];
    uint8_t first[4];
    // Blocks start on a pixel: a repeating one's first bytes are its pixel.
    if (!block.isRepeating() || block.copyOut(0, first, 4) != 4) return false;
    if (index > static_cast<size_t>(at / kBlockBytes) && std::memcmp(first, pixel, 4) != 0) return false;
    std::memcpy(pixel, first, 4);
  }
  for (uint32_t i = 0; i < 4; ++i) pattern[i] = pixel[(at + i) % 4];
  return true;
}

}  // namespace pg
