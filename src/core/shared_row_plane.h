#pragma once
// A screen plane (TTC: rows bottom-up) whose rows of one colour can share one
// row of memory. A document's composite is one: a picture of large flat
// areas (a 10,000 x 10,000 page of one colour) then holds a few rows of
// pixels instead of all of them.
//
// Readers need nothing new: every row is reached through RowOffsets, and a
// shared row's offset points at a flat row of its colour, kept in the same
// block after the plane's own rows. Writers must own the rows they write
// first (ownRows): a shared row gets its own memory back, filled with its
// colour. shareFlatRows turns own rows of one colour into shared ones and
// gives their pages back to the system; takeRows takes rows made elsewhere
// (a band composed apart), sharing those of one colour and copying the rest,
// so that a flat row never touches its own memory.
//
// The block holds Height own rows, allocated without touching their pages,
// and kFlatRows flat rows; ByteSize stays the own rows' bytes, the picture's
// size. A new plane's rows are all shared (every pixel 0): an own row's
// pages are had only when it is owned again, a run of rows in a few calls
// rather than a fault per page (a first paint of 10,000 x 10,000 took most
// of a second in faults). Stretches of a large page wholly inside such a
// run are had as large pages; a row of one of them given back later gives
// back the whole large page (the rest of it is written again in small
// pages), so a shared row never holds memory.
#include <array>
#include <cstdint>
#include <vector>

#include "core/planes.h"

namespace pg {

class TSharedRowTTC final : public TTC {
 public:
  // Distinct colours shared at once; a row of a further colour stays its own.
  static constexpr int32_t kFlatRows = 8;

  TSharedRowTTC() = default;
  ~TSharedRowTTC() override { TSharedRowTTC::FreeData(); }

  // As TTC::Resize: True at once for the current size; otherwise a new
  // block, every pixel 0 (every row shared, where flat rows fit).
  [[nodiscard]] bool Resize(int32_t w, int32_t h) override;
  void FreeData() override;

  // Every shared row among rows y .. y + count - 1 (clipped) gets its own
  // memory again, filled with its colour. Call before writing any pixel of
  // those rows.
  void ownRows(int32_t y, int32_t count);
  // The same for a writer that sets every pixel of those rows: their bytes
  // are left as they are (whatever the block held), not filled first. Not
  // spread, their pages are made present on the calling thread alone (a
  // writer beside the thread that waits for it, as a picture's reader is).
  void ownRowsToOverwrite(int32_t y, int32_t count, bool spread = true);
  // Own rows among y .. y + count - 1 whose pixels are all one colour are
  // shared with the flat row of that colour (while a flat row is free for a
  // new colour) and their pages given back. Answers the rows shared.
  int32_t shareFlatRows(int32_t y, int32_t count);
  // Rows y .. y + count - 1 (clipped) become those of from, a plane of this
  // width whose rows have the same numbers (a TBandPlane laid over them):
  // rows of one colour shared where a flat row is free, the others copied.
  void takeRows(const TMTC& from, int32_t y, int32_t count);
  // Some row among y .. y + count - 1 is shared.
  [[nodiscard]] bool anyShared(int32_t y, int32_t count) const;
  // Gives the pages of every own row back (they read as 0 afterwards, and
  // share the flat row of 0 where one is free) while the block stays; shared
  // rows keep their colour.
  void releaseOwnRows();

  // The row's memory is a flat row shared with others.
  [[nodiscard]] bool isShared(int32_t y) const {
    return y >= 0 && y < static_cast<int32_t>(rowSlot_.size()) && rowSlot_[static_cast<size_t>(y)] >= 0;
  }
  int32_t sharedRows() const { return sharedRows_; }
  // The whole block: own rows and flat rows.
  int64_t blockBytes() const { return rowBytes() * (int64_t{Height} + flatRows_); }
  // Hands the block to keepBlock (for the next composite of this size) and
  // empties the plane.
  void keepBlockForNext();
  // The two planes exchange their pixels, sizes and sharing (a composite
  // made elsewhere, as an opened picture's is while it is read, becomes the
  // document's without a copy); each keeps its OwnDC.
  void swapPixels(TSharedRowTTC& other) noexcept;

 private:
  int64_t rowBytes() const { return 4 * static_cast<int64_t>(Width); }
  int32_t ownOffset(int32_t y) const { return static_cast<int32_t>(rowBytes() * (Height - 1 - y)); }
  int32_t flatOffset(int32_t slot) const { return static_cast<int32_t>(rowBytes() * (int64_t{Height} + slot)); }
  // The flat row holding colour (taking a free one and filling it); -1 when
  // every flat row holds another colour.
  int32_t slotFor(uint32_t colour);
  // Gives back the pages wholly inside own rows first .. first + count - 1.
  void releaseRowPages(int32_t first, int32_t count);
  // Gives back the pages wholly inside bytes [offset, offset + count) of the
  // block; a large page partly inside goes back whole, the bytes of it
  // outside the range kept.
  void releaseBlockPages(size_t offset, size_t count);
  // Own rows first .. first + count - 1, shared until now, are about to be
  // written: their pages are made present (on every core when spread).
  void makeRowsPresent(int32_t first, int32_t count, bool spread = true);
  // Calls run(first, count) for each run of shared rows among rows
  // y .. y + count - 1 (clipped), in order.
  template <class F>
  void forSharedRuns(int32_t y, int32_t count, F&& run);
  // The row shares the flat row of colour: True, else (no flat row free)
  // False and the row is left as it was.
  [[nodiscard]] bool shareRow(int32_t row, uint32_t colour);
  // The row gets its own memory back, its bytes left as they are.
  void unshareRow(int32_t row);
  // Calls released(row) for rows y .. y + count - 1 (clipped); the rows for
  // which it answers True (own rows that became shared) give their pages back.
  template <class F>
  void releaseWhere(int32_t y, int32_t count, F&& released);
  void clearSharing();

  std::vector<int8_t> rowSlot_;                  // per row: the flat row it shares, -1 its own
  std::array<int32_t, kFlatRows> slotUsers_{};   // rows sharing each flat row
  std::array<uint32_t, kFlatRows> slotColour_{};  // each flat row's colour while it has users
  int32_t sharedRows_ = 0;
  int32_t flatRows_ = 0;  // kFlatRows, or 0 where their offsets would not fit 32 bits
  // Per stretch of kLargePageBytes from largeBase_ (an address on a multiple
  // of it): 1 where a large page may back the stretch.
  std::vector<uint8_t> largeStretch_;
  uintptr_t largeBase_ = 0;
};

}  // namespace pg
