#include "app/window_cascade.h"

#include <algorithm>

namespace pg {

namespace {

// Narrower than this, the free part is no place for a document.
constexpr int32_t kMinFreeWidth = 200;
// The smallest window a cascade makes (before a third of the area).
constexpr int32_t kMinCascadeWidth = 200;
constexpr int32_t kMinCascadeHeight = 150;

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

std::vector<TRect> cascadeWindows(const TRect& free, int32_t count, int32_t step) {
  std::vector<TRect> places;
  if (count <= 0) return places;
  step = std::max<int32_t>(1, step);
  const int64_t areaW = std::max<int64_t>(1, int64_t{free.Right} - free.Left);
  const int64_t areaH = std::max<int64_t>(1, int64_t{free.Bottom} - free.Top);
  // As many places as leave a window of the smallest size.
  const int64_t minW = std::min<int64_t>(areaW, std::max<int64_t>(kMinCascadeWidth, areaW / 3));
  const int64_t minH = std::min<int64_t>(areaH, std::max<int64_t>(kMinCascadeHeight, areaH / 3));
  // The captions need the steps down; the steps to the right shrink where
  // the area is narrow.
  const int64_t placeCount = std::min<int64_t>(count, (areaH - minH) / step + 1);
  const int64_t across = placeCount > 1 ? std::min<int64_t>(step, (areaW - minW) / (placeCount - 1)) : 0;
  const int64_t width = areaW - (placeCount - 1) * across, height = areaH - (placeCount - 1) * step;
  places.reserve(size_t(count));
  for (int64_t i = 0; i < count; ++i) {
    // Counted back from the front window, which takes the last place.
    const int64_t place = placeCount - 1 - (count - 1 - i) % placeCount;
    const int64_t left = free.Left + place * across, top = free.Top + place * step;
    places.push_back(TRect{int32_t(left), int32_t(top), int32_t(left + width), int32_t(top + height)});
  }
  return places;
}

std::vector<TRect> tileWindows(const TRect& free, int32_t count, bool horizontal) {
  std::vector<TRect> places;
  if (count <= 0) return places;
  places.reserve(size_t(count));
  int32_t columns = 1;
  while (int64_t{columns + 1} * (columns + 1) <= count) ++columns;
  // In "across" and "down" terms: across are the columns when the windows
  // are wide, the rows when they are tall.
  const int64_t across0 = horizontal ? free.Left : free.Top, acrossSpan = horizontal ? free.Right - free.Left : free.Bottom - free.Top;
  const int64_t down0 = horizontal ? free.Top : free.Left, downSpan = horizontal ? free.Bottom - free.Top : free.Right - free.Left;
  for (int32_t c = 0; c < columns; ++c) {
    // The later columns take one more each of what does not divide evenly.
    const int32_t inColumn = count / columns + (c >= columns - count % columns ? 1 : 0);
    const int32_t a0 = int32_t(across0 + acrossSpan * c / columns), a1 = int32_t(across0 + acrossSpan * (c + 1) / columns);
    for (int32_t r = 0; r < inColumn; ++r) {
      const int32_t d0 = int32_t(down0 + downSpan * r / inColumn), d1 = int32_t(down0 + downSpan * (r + 1) / inColumn);
      places.push_back(horizontal ? TRect{a0, d0, a1, d1} : TRect{d0, a0, d1, a1});
    }
  }
  return places;
}

TPoint CWindowCascade::next(int32_t windows, const TRect& free) {
  if (windows % 6 == 1) counter_ = 0;
  const TPoint at{free.Left + kStep * counter_, free.Top + kStep * counter_};
  counter_ = (counter_ + 1) % kPlaces;
  return at;
}

}  // namespace pg
