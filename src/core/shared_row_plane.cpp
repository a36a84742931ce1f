#include "core/shared_row_plane.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "core/limits.h"
#include "core/mem_utils.h"
#include "core/parallel.h"
#include "platform/debug_output.h"

namespace pg {

namespace {

// The last two characters of this line are a backslash and the letter n.
constexpr const char kResizeFailed[] = "TTC::Resize: caught an exception!\\n";

// Every pixel of the row equals its neighbour: one colour. memcmp stops at
// the first difference, which in a picture row comes early.
bool rowIsFlat(const uint8_t* row, size_t bytes) { return bytes <= 4 || std::memcmp(row, row + 4, bytes - 4) == 0; }

void fillRow(uint8_t* row, int32_t width, uint32_t colour) {
  std::fill_n(reinterpret_cast<uint32_t*>(row), static_cast<size_t>(width), colour);
}

}  // namespace

bool TSharedRowTTC::Resize(int32_t w, int32_t h) {
  // Compared with the request as given, before the sides are raised to 1.
  if (w == Width && h == Height) return true;
  FreeData();
  if (!planeSizeAllowed(w, h)) {
    failResize(kResizeFailed);
    return false;
  }
  Width = std::max(w, 1);
  Height = std::max(h, 1);
  // The area limit keeps the own rows' offsets within 32 bits; the flat
  // rows after them must fit as well, or the plane shares nothing.
  flatRows_ = rowBytes() * (int64_t{Height} + kFlatRows) <= INT32_MAX ? kFlatRows : 0;
  Bits = static_cast<uint8_t*>(allocKeptOrUntouchedBlock(static_cast<size_t>(blockBytes())));
  RowOffsets = static_cast<int32_t*>(allocBlock(static_cast<size_t>(Height) * sizeof(int32_t)));
  try {
    rowSlot_.assign(static_cast<size_t>(Height), int8_t{-1});
  } catch (...) {
    FreeData();
  }
  if (Bits == nullptr || RowOffsets == nullptr) {
    failResize(kResizeFailed);
    return false;
  }
  for (int32_t y = 0; y < Height; ++y) {
    RowOffsets[y] = ownOffset(y);
    (void)shareRow(y, 0);  // no flat rows: the row stays its own, also 0
  }
  return true;
}

void TSharedRowTTC::FreeData() {
  TTC::FreeData();
  clearSharing();
}

void TSharedRowTTC::clearSharing() {
  rowSlot_.clear();
  slotUsers_.fill(0);
  sharedRows_ = 0;
}

bool TSharedRowTTC::anyShared(int32_t y, int32_t count) const {
  if (sharedRows_ == 0) return false;
  const int32_t end = std::min(Height, y + std::max(count, 0));
  for (int32_t row = std::max(y, 0); row < end; ++row)
    if (rowSlot_[static_cast<size_t>(row)] >= 0) return true;
  return false;
}

int32_t TSharedRowTTC::slotFor(uint32_t colour) {
  int32_t free = -1;
  for (int32_t s = 0; s < flatRows_; ++s) {
    const auto i = static_cast<size_t>(s);
    if (slotUsers_[i] > 0 && slotColour_[i] == colour) return s;
    if (slotUsers_[i] == 0 && free < 0) free = s;
  }
  if (free >= 0) {
    slotColour_[static_cast<size_t>(free)] = colour;
    fillRow(Bits + flatOffset(free), Width, colour);
  }
  return free;
}

bool TSharedRowTTC::shareRow(int32_t row, uint32_t colour) {
  int8_t& slot = rowSlot_[static_cast<size_t>(row)];
  if (slot >= 0 && slotColour_[static_cast<size_t>(slot)] == colour) return true;
  const int32_t s = slotFor(colour);
  if (s < 0) return false;
  if (slot >= 0) {
    --slotUsers_[static_cast<size_t>(slot)];
    --sharedRows_;
  }
  slot = static_cast<int8_t>(s);
  ++slotUsers_[static_cast<size_t>(s)];
  ++sharedRows_;
  RowOffsets[row] = flatOffset(s);
  return true;
}

void TSharedRowTTC::unshareRow(int32_t row) {
  int8_t& slot = rowSlot_[static_cast<size_t>(row)];
  if (slot < 0) return;
  --slotUsers_[static_cast<size_t>(slot)];
  --sharedRows_;
  slot = -1;
  RowOffsets[row] = ownOffset(row);
}

void TSharedRowTTC::ownRows(int32_t y, int32_t count) {
  if (sharedRows_ == 0 || !IsAllocated()) return;
  const int32_t end = std::min(Height, y + std::max(count, 0));
  for (int32_t row = std::max(y, 0); row < end; ++row) {
    const int8_t slot = rowSlot_[static_cast<size_t>(row)];
    if (slot < 0) continue;
    unshareRow(row);
    fillRow(rowAddress(row), Width, slotColour_[static_cast<size_t>(slot)]);
  }
}

void TSharedRowTTC::ownRowsToOverwrite(int32_t y, int32_t count) {
  if (sharedRows_ == 0 || !IsAllocated()) return;
  const int32_t end = std::min(Height, y + std::max(count, 0));
  for (int32_t row = std::max(y, 0); row < end; ++row) unshareRow(row);
}

void TSharedRowTTC::releaseRowPages(int32_t first, int32_t count) {
  if (count <= 0) return;
  // Rows lie bottom-up: the last row of the run is lowest in memory.
  const auto offset = static_cast<size_t>(ownOffset(first + count - 1));
  releasePages(Bits, static_cast<size_t>(blockBytes()), offset, static_cast<size_t>(rowBytes() * count));
}

template <class F>
void TSharedRowTTC::releaseWhere(int32_t y, int32_t count, F&& released) {
  const int32_t end = std::min(Height, y + std::max(count, 0));
  int32_t runStart = -1;
  for (int32_t row = std::max(y, 0); row < end; ++row) {
    if (released(row)) {
      if (runStart < 0) runStart = row;
    } else if (runStart >= 0) {
      releaseRowPages(runStart, row - runStart);
      runStart = -1;
    }
  }
  if (runStart >= 0) releaseRowPages(runStart, end - runStart);
}

int32_t TSharedRowTTC::shareFlatRows(int32_t y, int32_t count) {
  if (!IsAllocated() || flatRows_ == 0) return 0;
  const auto bytes = static_cast<size_t>(rowBytes());
  int32_t shared = 0;
  releaseWhere(y, count, [&](int32_t row) {
    if (isShared(row) || !rowIsFlat(rowAddress(row), bytes) || !shareRow(row, getPixel(0, row))) return false;
    ++shared;
    return true;
  });
  return shared;
}

void TSharedRowTTC::takeRows(const TMTC& from, int32_t y, int32_t count) {
  if (!IsAllocated() || !from.IsAllocated() || from.Width != Width || from.Height < Height) return;
  const auto bytes = static_cast<size_t>(rowBytes());
  std::vector<int32_t> copies;
  releaseWhere(y, count, [&](int32_t row) {
    const bool wasOwn = !isShared(row);
    if (flatRows_ > 0 && rowIsFlat(from.rowAddress(row), bytes) && shareRow(row, from.getPixel(0, row))) return wasOwn;
    unshareRow(row);
    copies.push_back(row);
    return false;
  });
  // The copies (into pages an own row may be getting for the first time)
  // on every core, as a plane's first pages are had.
  constexpr int64_t kRowsAPiece = 8;
  const int64_t rows = static_cast<int64_t>(copies.size());
  const auto copyPiece = [&](int64_t piece, int) {
    for (int64_t i = piece * kRowsAPiece; i < std::min(rows, (piece + 1) * kRowsAPiece); ++i) {
      const int32_t row = copies[static_cast<size_t>(i)];
      std::memcpy(rowAddress(row), from.rowAddress(row), bytes);
    }
  };
  const int64_t pieces = (rows + kRowsAPiece - 1) / kRowsAPiece;
  bool copied = false;
  try {
    copied = parallelFor(pieces, copyPiece);
  } catch (...) {  // no threads to be had: this thread copies them all
  }
  if (!copied)
    for (int64_t piece = 0; piece < pieces; ++piece) copyPiece(piece, 0);
}

void TSharedRowTTC::releaseOwnRows() {
  if (IsAllocated()) releasePages(Bits, static_cast<size_t>(blockBytes()), 0, static_cast<size_t>(ByteSize()));
}

void TSharedRowTTC::keepBlockForNext() {
  // A block of shared rows has pages that were never made present: keeping
  // it would make them present only to clear them.
  if (IsAllocated() && sharedRows_ == 0) keepBlock(std::exchange(Bits, nullptr), static_cast<size_t>(blockBytes()));
  FreeData();
}

}  // namespace pg
