#pragma once
// Where a decoder writes the rows it makes: the whole plane, or a band of
// kPictureBandRows rows handed to the read's bands taker each time it is
// full (io/picture_read.h). The decoder asks for a row, fills it and says it
// is done; it never learns which of the two it writes to. Bands alternate
// between two planes, so that the taker may still be reading one while the
// decoder fills the other.
#include <algorithm>
#include <cstdint>

#include "core/kept_band.h"
#include "core/planes.h"
#include "io/picture_read.h"

namespace pg {

class CPictureRows {
 public:
  // Bands when the read has a taker, else the plane.
  CPictureRows(TMTC& out, SPictureRead* read)
      : out_(out), bands_(read != nullptr ? read->bands : nullptr), read_(read) {}
  // The taker is done with the bands before they go.
  ~CPictureRows() {
    if (bands_ != nullptr) bands_->settle();
  }
  CPictureRows(const CPictureRows&) = delete;
  CPictureRows& operator=(const CPictureRows&) = delete;

  // Sizes the plane, or the band and the taker; false without the memory.
  [[nodiscard]] bool start(int32_t width, int32_t height) {
    height_ = height;
    if (bands_ == nullptr) return out_.Resize(width, height) && isPlaneReady(&out_);
    for (CKeptBand& band : band_)
      if (!band.resize(width, std::min(kPictureBandRows, height))) return false;
    if (read_ != nullptr) read_->banded = true;
    return bands_->start(width, height);
  }
  uint8_t* row(int32_t y) {
    return bands_ == nullptr ? out_.PixelAddress(0, y) : bandOf(y).PixelAddress(0, y % kPictureBandRows);
  }
  // Row y is written; a full band (or the last rows) goes to the taker.
  [[nodiscard]] bool rowDone(int32_t y) {
    if (bands_ == nullptr || ((y + 1) % kPictureBandRows != 0 && y + 1 != height_)) return true;
    const int32_t first = y - y % kPictureBandRows;
    return bands_->take(bandOf(y), first, y + 1 - first);
  }
  bool banded() const { return bands_ != nullptr; }

 private:
  TMTC& out_;
  IPictureBands* bands_;
  SPictureRead* read_;
  // The plane of row y's band: the bands of even and odd numbers alternate.
  TMTC& bandOf(int32_t y) { return band_[size_t(y / kPictureBandRows % 2)].plane(); }

  CKeptBand band_[2];
  int32_t height_ = 0;
};

}  // namespace pg
