#pragma once
// Where a new document window opens: seven places 24 pixels apart, down and
// to the right from the top-left of the part of the document area that the
// floating panels leave free, so that a new window is neither hidden under a
// panel nor pushed to the area's bottom edge.
#include <cstdint>
#include <vector>

#include "core/rect.h"

namespace pg {

// The document area less the columns the floating panels cover along its
// left and right sides (a panel over the area's left half takes from the
// left, one over its right half from the right). When too little would be
// left, the whole area.
TRect freeDocumentArea(const TRect& area, const std::vector<TRect>& panels);

// Window > Cascade: `count` windows, from the back one to the front one, each
// `step` pixels (at least its caption's height, so that every caption shows)
// down and as far to the right (less in a narrow area) of the one before, all
// of one size that leaves the last of them inside `free`. The windows shrink
// as far as a third of the area (and 200 x 150 pixels); when more windows
// than that allows remain, the back ones start over at the first place, and
// the front ones still take the last places, the front window the very last.
std::vector<TRect> cascadeWindows(const TRect& free, int32_t count, int32_t step = 24);

// Window > Tile: `count` windows share `free` in a grid of as many columns
// as the square root of the count allows (whole columns, rounded down) and
// the rest in rows, the later columns taking the extra windows. Tiled
// horizontally the windows are wide (the columns above hold the rows);
// tiled vertically they are tall (rows and columns exchange places).
std::vector<TRect> tileWindows(const TRect& free, int32_t count, bool horizontal);

class CWindowCascade {
 public:
  static constexpr int32_t kStep = 24;
  static constexpr int32_t kPlaces = 7;
  // The top-left of a new window; `windows` counts the document windows with
  // the new one. Every sixth window starts the cascade again at its first
  // place.
  TPoint next(int32_t windows, const TRect& free);
  int32_t counter() const { return counter_; }

 private:
  int32_t counter_ = 0;
};

}  // namespace pg
