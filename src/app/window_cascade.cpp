#include "app/window_cascade.h"

#include <algorithm>

namespace pg {

namespace {

// Narrower than this, the free part is no place for a document.
constexpr int32_t kMinFreeWidth = 200;

}  // namespace

TRect freeDocumentArea(const TRect& area, const std::vector<TRect>& panels) {
  TRect free = area;
  const int64_t middle2 = int64_t{area.Left} + area.Right;
  for (const TRect& p : panels) {
    const bool overlaps = p.Left < area.Right && p.Right > area.Left && p.Top < area.Bottom && p.Bottom > area.Top;
    if (!overlaps) continue;
    if (int64_t{p.Left} + p.Right > middle2)
      free.Right = std::min(free.Right, p.Left);
    else
      free.Left = std::max(free.Left, p.Right);
  }
  if (int64_t{free.Right} - free.Left < kMinFreeWidth) return area;
  return free;
}

TPoint CWindowCascade::next(int32_t windows, const TRect& free) {
  if (windows % 6 == 1) counter_ = 0;
  const TPoint at{free.Left + kStep * counter_, free.Top + kStep * counter_};
  counter_ = (counter_ + 1) % kPlaces;
  return at;
}

}  // namespace pg
