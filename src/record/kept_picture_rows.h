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
//
// Rows that can be made again (the picture's file kept in memory, decoded
// anew: see makeAgainBy) are not copied past the blocks at either end: the
// rest is decoded again when it is read (the first save, a replay), so that
// an opened photo costs its file's bytes instead of a second full copy of
// its pixels in memory new to the process. The decode runs on a thread of
// its own that waits inside it for the next read: reads in order (a save's)
// decode the picture once, holding nothing but the decoder's bands, and a
// read behind it starts it again. Whether a block repeats one pixel is still
// learned as the rows come.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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
  CKeptPictureRows();
  ~CKeptPictureRows() override;
  CKeptPictureRows(const CKeptPictureRows&) = delete;
  CKeptPictureRows& operator=(const CKeptPictureRows&) = delete;

  // Makes the picture's bands again, handing each to take (rows [0, count)
  // of the band are the picture's rows [y, y + count), top first, each band
  // following the one before); stops when take answers false. False when
  // it could not make them.
  using BandTake = std::function<bool(const TMTC& band, int32_t y, int32_t count)>;
  using BandSource = std::function<bool(const BandTake& take)>;
  // Said after start, before any rows are put: the rows will be made again
  // by a source given to makeAgainBy, and only the blocks at either end are
  // copied as they come. Rows put meanwhile are complete only once the
  // source is given.
  void copyEndsOnly();
  // The source of the rows (after copyEndsOnly): the rows then read through
  // it.
  void makeAgainBy(BandSource source);
  // Rows [0, count) of the band (at least as wide as the picture) are the
  // picture's rows [y, y + count); each row comes once. False for rows
  // outside the picture, or when a block could not be had.
  [[nodiscard]] bool putRows(const TMTC& band, int32_t y, int32_t count);
  // Every row of the picture came.
  [[nodiscard]] bool complete() const {
    return height_ > 0 && rowsPut_ == int64_t{height_} && (!endsOnly_ || source_ != nullptr);
  }
  // The rows past the blocks at either end are read through their source.
  [[nodiscard]] bool madeAgain() const { return endsOnly_ && source_ != nullptr; }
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

  // Rows made again (copyEndsOnly): the blocks kept are those at either end,
  // the others noted as they come (whether they repeat their first pixel).
  [[nodiscard]] bool keptBlock(size_t index) const { return index < kEndBlocks || index + kEndBlocks >= blocks_.size(); }
  void noteRun(size_t index, uint32_t offset, const uint8_t* from, uint32_t n);
  // Bytes [at, at + count) of rows not kept, through the source.
  [[nodiscard]] bool readMadeAgain(uint64_t at, uint32_t count, uint8_t* into) const;
  static constexpr size_t kEndBlocks = 2;  // a packet's partial ends lie there
  bool endsOnly_ = false;
  BandSource source_;
  std::vector<uint32_t> firstPixel_;  // per block not kept: its first pixel
  std::vector<bool> uniform_;         // per block not kept: every pixel so far is its first
  // The source's run under way, waiting for the next read.
  class CSourceRun;
  mutable std::mutex runLock_;
  mutable std::unique_ptr<CSourceRun> run_;
};

}  // namespace pg
