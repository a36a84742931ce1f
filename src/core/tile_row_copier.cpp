/*
 * Copies a tiled image's rows out by building one tile row at a time in band_ and copying from the
 * band. copyRowBytes cuts the byte range at band boundaries and calls loadBand for each band's
 * tile row. bandRow_ remembers which row band_ holds, so calls inside one band load it once. Where
 * band_'s memory cannot be had, that stretch comes from the image's own copyRowBytes.
 */
#include "core/tile_row_copier.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pg {

bool CTileRowCopier::loadBand(int32_t tileRow) {
  if (bandRow_ == tileRow) return true;
  constexpr int32_t kEdge = CBlockVMTC::kEdge;
  const auto width = static_cast<size_t>(image_.width());
  // The last tile row holds only what is left of the image's height.
  const int32_t rows = std::min(kEdge, image_.height() - tileRow * kEdge);
  // The band is marked unloaded before resizing, so a failed allocation cannot leave band_
  // claiming its old row.
  bandRow_ = -1;
  try {
    band_.resize(width * kEdge);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t column = 0; column < image_.columns(); ++column) {
    const STileRec& t = *image_.tileAtIndex(column, tileRow);
    const auto x = static_cast<size_t>(column) * kEdge;
    // Only the tile's part inside the image is copied; the band's rows are width pixels apart, so
    // a full edge in the last column would spill into the next row.
    const auto cut = static_cast<size_t>(image_.clippedWidth(t));
    uint32_t* to = band_.data() + x;
    if (const uint32_t* from = image_.tilePixels(t)) {
      for (int32_t r = 0; r < rows; ++r, to += width, from += kEdge) std::memcpy(to, from, cut * 4);
    } else {
      // A tile with no pixels is filled with its one colour.
      for (int32_t r = 0; r < rows; ++r, to += width) std::fill_n(to, cut, t.uniform);
    }
  }
  bandRow_ = tileRow;
  return true;
}

void CTileRowCopier::copyRowBytes(uint64_t at, uint32_t count, uint8_t* into) {
  const uint64_t bandBytes = 4 * uint64_t(image_.width()) * CBlockVMTC::kEdge;
  const uint64_t imageBytes = 4 * uint64_t(image_.width()) * uint64_t(image_.height());
  if (bandBytes == 0 || at >= imageBytes) return;
  // Clipped so the loop never reaches past the image's last row.
  count = static_cast<uint32_t>(std::min<uint64_t>(count, imageBytes - at));
  while (count > 0) {
    // A band holds exactly its rows laid end to end, 4 × width × kEdge bytes, so the quotient is
    // the tile row and the remainder is the offset into band_.
    const auto tileRow = static_cast<int32_t>(at / bandBytes);
    const uint64_t inBand = at % bandBytes;
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, bandBytes - inBand));
    if (loadBand(tileRow))
      std::memcpy(into, reinterpret_cast<const uint8_t*>(band_.data()) + inBand, n);
    else
      image_.copyRowBytes(at, n, into);
    at += n;
    count -= n;
    into += n;
  }
}

}  // namespace pg
