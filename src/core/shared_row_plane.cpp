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
  const auto bytes = static_cast<size_t>(blockBytes());
  Bits = static_cast<uint8_t*>(allocKeptOrUntouchedBlock(bytes));
  RowOffsets = static_cast<int32_t*>(allocBlock(static_cast<size_t>(Height) * sizeof(int32_t)));
  try {
    rowSlot_.assign(static_cast<size_t>(Height), int8_t{-1});
    if (Bits != nullptr && bytes >= kPopulateBlockBytes) {
      // Large pages only where makeRowsPresent asks for them: a row written
      // alone must not take a large page.
      smallPagesOnly(Bits, bytes);
      largeBase_ = reinterpret_cast<uintptr_t>(Bits) & ~uintptr_t{kLargePageBytes - 1};
      largeStretch_.assign((reinterpret_cast<uintptr_t>(Bits) + bytes - largeBase_ + kLargePageBytes - 1) / kLargePageBytes,
                           uint8_t{0});
    }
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
  largeStretch_.clear();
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

template <class F>
void TSharedRowTTC::forSharedRuns(int32_t y, int32_t count, F&& run) {
  const int32_t end = std::min(Height, y + std::max(count, 0));
  for (int32_t row = std::max(y, 0); row < end;) {
    if (!isShared(row)) {
      ++row;
      continue;
    }
    int32_t last = row + 1;
    while (last < end && isShared(last)) ++last;
    run(row, last - row);
    row = last;
  }
}

void TSharedRowTTC::ownRows(int32_t y, int32_t count) {
  if (sharedRows_ == 0 || !IsAllocated()) return;
  forSharedRuns(y, count, [&](int32_t first, int32_t n) {
    makeRowsPresent(first, n);
    for (int32_t row = first; row < first + n; ++row) {
      const auto slot = static_cast<size_t>(rowSlot_[static_cast<size_t>(row)]);
      unshareRow(row);
      fillRow(rowAddress(row), Width, slotColour_[slot]);
    }
  });
}

void TSharedRowTTC::ownRowsToOverwrite(int32_t y, int32_t count, bool spread) {
  if (sharedRows_ == 0 || !IsAllocated()) return;
  forSharedRuns(y, count, [&](int32_t first, int32_t n) {
    makeRowsPresent(first, n, spread);
    for (int32_t row = first; row < first + n; ++row) unshareRow(row);
  });
}

void TSharedRowTTC::makeRowsPresent(int32_t first, int32_t count, bool spread) {
  // A small block's few pages are had as cheaply by the writes themselves.
  if (largeStretch_.empty() || count <= 0) return;
  // Rows lie bottom-up: the last row of the run is lowest in memory.
  uint8_t* const at = Bits + ownOffset(first + count - 1);
  const auto bytes = static_cast<size_t>(rowBytes() * count);
  if (!populateForWrite(at, bytes, true, spread)) return;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(at) + bytes) & ~uintptr_t{kLargePageBytes - 1};
  for (uintptr_t s = (reinterpret_cast<uintptr_t>(at) + kLargePageBytes - 1) & ~uintptr_t{kLargePageBytes - 1}; s < end;
       s += kLargePageBytes)
    largeStretch_[(s - largeBase_) / kLargePageBytes] = 1;
}

void TSharedRowTTC::releaseRowPages(int32_t first, int32_t count) {
  if (count <= 0) return;
  // Rows lie bottom-up: the last row of the run is lowest in memory.
  releaseBlockPages(static_cast<size_t>(ownOffset(first + count - 1)), static_cast<size_t>(rowBytes() * count));
}

void TSharedRowTTC::releaseBlockPages(size_t offset, size_t count) {
  const auto blockSize = static_cast<size_t>(blockBytes());
  if (count == 0 || offset >= blockSize) return;
  count = std::min(count, blockSize - offset);
  // A large page partly given back would be split by the system only when
  // it runs short of memory, the part given back held meanwhile: the whole
  // page goes back now, the bytes outside the range copied aside and back
  // (into small pages). Without memory for the copy, the system's way holds.
  const uintptr_t from = reinterpret_cast<uintptr_t>(Bits) + offset, to = from + count;
  const size_t firstStretch = largeStretch_.empty() ? 0 : (from - largeBase_) / kLargePageBytes;
  for (size_t i = firstStretch; i < largeStretch_.size() && largeBase_ + i * kLargePageBytes < to; ++i) {
    if (largeStretch_[i] == 0) continue;
    const uintptr_t start = largeBase_ + i * kLargePageBytes, end = start + kLargePageBytes;
    largeStretch_[i] = 0;
    if (from <= start && end <= to) continue;  // wholly inside: given back whole below
    const size_t before = from > start ? from - start : 0, after = to < end ? end - to : 0;
    auto* kept = static_cast<uint8_t*>(allocBlock(before + after));
    if (kept == nullptr) continue;
    auto* stretch = reinterpret_cast<uint8_t*>(start);
    std::memcpy(kept, stretch, before);
    std::memcpy(kept + before, stretch + kLargePageBytes - after, after);
    releasePages(Bits, blockSize, start - reinterpret_cast<uintptr_t>(Bits), kLargePageBytes);
    std::memcpy(stretch, kept, before);
    std::memcpy(stretch + kLargePageBytes - after, kept + before, after);
    freeBlock(kept);
  }
  releasePages(Bits, blockSize, offset, count);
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
  std::vector<int32_t> copies, wereShared;
  releaseWhere(y, count, [&](int32_t row) {
    const bool wasOwn = !isShared(row);
    if (flatRows_ > 0 && rowIsFlat(from.rowAddress(row), bytes) && shareRow(row, from.getPixel(0, row))) return wasOwn;
    unshareRow(row);
    copies.push_back(row);
    if (!wasOwn) wereShared.push_back(row);
    return false;
  });
  // The rows that get their own memory back, a run at a time.
  for (size_t i = 0, j = 0; i < wereShared.size(); i = j) {
    for (j = i + 1; j < wereShared.size() && wereShared[j] == wereShared[j - 1] + 1;) ++j;
    makeRowsPresent(wereShared[i], static_cast<int32_t>(j - i));
  }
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
  if (!IsAllocated()) return;
  releaseBlockPages(0, static_cast<size_t>(ByteSize()));
  // The rows read 0 now, as a new plane's do: they share the flat row of 0
  // (where one is free), so that the writes after get their memory a run of
  // rows at a time, as into a new plane.
  for (int32_t y = 0; y < Height && flatRows_ > 0; ++y)
    if (!isShared(y) && !shareRow(y, 0)) break;  // no flat row free for 0: the rest stay their own
}

void TSharedRowTTC::keepBlockForNext() {
  // A block of shared rows has pages that were never made present: keeping
  // it would make them present only to clear them.
  if (IsAllocated() && sharedRows_ == 0) keepBlock(std::exchange(Bits, nullptr), static_cast<size_t>(blockBytes()));
  FreeData();
}

void TSharedRowTTC::swapPixels(TSharedRowTTC& other) noexcept {
  std::swap(Width, other.Width);
  std::swap(Height, other.Height);
  std::swap(Bits, other.Bits);
  std::swap(RowOffsets, other.RowOffsets);
  rowSlot_.swap(other.rowSlot_);
  std::swap(slotUsers_, other.slotUsers_);
  std::swap(slotColour_, other.slotColour_);
  std::swap(sharedRows_, other.sharedRows_);
  std::swap(flatRows_, other.flatRows_);
  largeStretch_.swap(other.largeStretch_);
  std::swap(largeBase_, other.largeBase_);
}

}  // namespace pg
