#pragma once
// CKeptPictureRows: an opened picture's rows (top-down, 4 bytes a pixel, as the
// recording of a layer's image holds them) kept while the picture is read,
// each band copied in as it is placed into tiles, still in the cache, on
// the thread beside the decoder. The recording of the opened picture then
// borrows these bytes (a CSegmentLender) rather than copying the layer's
// tiles again after the read: the copy costs the open nothing once it runs
// beside the decoder.
//
// The bytes live in blocks of the recording's segment size, taken from (and
// given back to) the store's kept blocks, so that an open writes into memory
// it had before; a block whose bytes repeat one pixel keeps that pixel alone,
// as the store keeps such a segment.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/planes.h"
#include "record/event_store.h"

namespace pg {

class CKeptPictureRows final : public CSegmentLender {
 public:
  // Room for a picture of this size; false without the memory or for an
  // empty picture. Its blocks are had as their first rows come (on the
  // thread that puts them, not before the read begins).
  [[nodiscard]] bool start(int32_t width, int32_t height);
  // Rows [0, count) of the band (at least as wide as the picture) are the
  // picture's rows [y, y + count); each row comes once. False for rows
  // outside the picture, or when a block could not be had.
  [[nodiscard]] bool putRows(const TMTC& band, int32_t y, int32_t count);
  // Every row of the picture came.
  [[nodiscard]] bool complete() const { return height_ > 0 && rowsPut_ == int64_t{height_}; }
  // Every pixel of the rows put so far is at full alpha.
  [[nodiscard]] bool opaque() const { return opaque_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  [[nodiscard]] bool read(uint64_t at, uint32_t count, uint8_t* into) const override;
  [[nodiscard]] bool repeats(uint64_t at, uint32_t count, uint8_t (&pattern)[4]) const override;

 private:
  static constexpr uint32_t kBlockBytes = CEventMngr::kSegmentSize;

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint64_t bytes_ = 0;
  int64_t rowsPut_ = 0;
  bool opaque_ = true;
  std::vector<bool> rowPut_;  // a row put twice ends the rows' use
  std::vector<std::unique_ptr<CMemSeg>> blocks_;
  std::vector<uint32_t> filled_;  // per block: its bytes written so far
};

}  // namespace pg
