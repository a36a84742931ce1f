#pragma once
// Where a decoder writes the rows it makes: the whole plane, or a band of
// kPictureBandRows rows handed to the read's bands taker each time it is
// full (io/picture_read.h). The decoder asks for a row, fills it and says it
// is done; it never learns which of the two it writes to. Bands take turns
// in a ring of up to kPictureBandsHeld, so that the taker may still be
// reading the ones before while the decoder fills the next, and a taker held
// up a moment does not hold the decoder up. The ring is one plane, kept for
// the next read while it is no larger than a kept band (a 4,000-pixel-wide
// photo's four bands are): memory new to the process costs a fault on every
// page.
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/kept_band.h"
#include "core/planes.h"
#include "io/picture_read.h"

namespace pg {

// Rows of another plane seen as a plane of their own: it owns nothing.
class CPlaneRowsView final : public TMTC {
 public:
  CPlaneRowsView() = default;
  ~CPlaneRowsView() override { CPlaneRowsView::FreeData(); }
  CPlaneRowsView(const CPlaneRowsView&) = delete;
  CPlaneRowsView& operator=(const CPlaneRowsView&) = delete;

  // Rows [first, first + rows) of the plane, rows at most kPictureBandRows.
  void over(const TMTC& plane, int32_t first, int32_t rows) {
    Width = plane.Width;
    Height = rows;
    Bits = plane.rowAddress(first);
    for (int32_t r = 0; r < rows; ++r) offsets_[size_t(r)] = int32_t(plane.rowAddress(first + r) - Bits);
    RowOffsets = offsets_.data();
  }
  void FreeData() override {
    Bits = nullptr;
    RowOffsets = nullptr;
    Width = 0;
    Height = 0;
  }
  // A view is never resized: its rows are the other plane's.
  [[nodiscard]] bool Resize(int32_t /*w*/, int32_t /*h*/) override { return false; }

 private:
  std::array<int32_t, kPictureBandRows> offsets_{};
};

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

  // Sizes the plane, or the bands and the taker; false without the memory.
  [[nodiscard]] bool start(int32_t width, int32_t height) {
    height_ = height;
    if (bands_ == nullptr) return out_.Resize(width, height) && isPlaneReady(&out_);
    // As many bands as a kept band's memory holds, two at least, and no more
    // than the picture has.
    const int32_t rows = std::min(kPictureBandRows, height);
    const int64_t bandBytes = int64_t{4} * width * rows;
    const int64_t fit = std::clamp<int64_t>(kKeptBandBytes / std::max<int64_t>(bandBytes, 1), 2, kPictureBandsHeld);
    count_ = int32_t(std::min<int64_t>(fit, (int64_t{height} + kPictureBandRows - 1) / kPictureBandRows));
    if (!ring_.resize(width, rows * count_)) return false;
    for (int32_t i = 0; i < count_; ++i) band_[size_t(i)].over(ring_.plane(), i * rows, rows);
    if (read_ != nullptr) read_->banded = true;
    bands_->holdBands(count_);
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
  // The plane of row y's band: the bands take their turns in the ring.
  TMTC& bandOf(int32_t y) { return band_[size_t(y / kPictureBandRows % count_)]; }

  CKeptBand ring_;
  std::array<CPlaneRowsView, kPictureBandsHeld> band_;
  int32_t count_ = 1;
  int32_t height_ = 0;
};

}  // namespace pg
