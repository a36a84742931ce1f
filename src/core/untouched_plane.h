#pragma once
// A large plane on memory the system gives only where it is first written
// (allocUntouchedBlock): making it costs nothing up front, and its pages are
// had by whoever writes them first, piece by piece. For a plane that a use
// may write only in part (the flow image), or one that long work writes in
// bands between which it may be asked to stop.
#include <cstddef>
#include <cstdint>

#include "core/limits.h"
#include "core/mem_utils.h"

namespace pg {

// How much of a plane its use writes: a part (the flow image, where a
// stroke's tiles are loaded) or the whole of it in bands (a filter's plane),
// which takes large pages (allocUntouchedWholeBlock).
enum class PlaneWrites : uint8_t { Part, Whole };

// Makes plane (TMTC or TChannel) w x h of zero pixels, bytesPerPixel each,
// rows bottom-up when bottomUp; false (the plane empty) for a refused size or
// when the memory cannot be had.
template <class Plane>
[[nodiscard]] bool untouchedPlane(Plane& plane, int32_t w, int32_t h, int32_t bytesPerPixel, bool bottomUp,
                                  PlaneWrites writes = PlaneWrites::Part) {
  plane.FreeData();
  if (!planeSizeAllowed(w, h) || w <= 0 || h <= 0) return false;
  const int64_t rowBytes = int64_t{bytesPerPixel} * w;
  const auto bytes = static_cast<size_t>(rowBytes * h);
  auto* bits = static_cast<uint8_t*>(writes == PlaneWrites::Whole ? allocUntouchedWholeBlock(bytes)
                                                                  : allocUntouchedBlock(bytes));
  auto* rows = static_cast<int32_t*>(allocBlock(static_cast<size_t>(h) * sizeof(int32_t)));
  if (bits == nullptr || rows == nullptr) {
    freeBlock(bits);
    freeBlock(rows);
    return false;
  }
  for (int32_t y = 0; y < h; ++y) rows[y] = static_cast<int32_t>(rowBytes * (bottomUp ? h - 1 - y : y));
  plane.Bits = bits;
  plane.RowOffsets = rows;
  plane.Width = w;
  plane.Height = h;
  return true;
}

}  // namespace pg
