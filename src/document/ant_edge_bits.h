#pragma once
// The selection outline's unit edges found a machine word at a time: each row
// becomes a bit mask of its selected pixels, edges are masks combined with
// their neighbours, and the column-ordered lists come from 64 x 64 bit
// transposes, so that no step branches per pixel. Bands of rows, then the
// four lists, are spread over the cores.
#include <cstdint>
#include <functional>

#include "document/point_list.h"

namespace pg {

// Appends the edges of a w x h plane (w, h > 0; row(y) is row y's first byte,
// a pixel is selected when non-zero) to the four lists: left and right edges
// row by row, top and bottom edges column by column, each column from the
// top, in the order the per-pixel walk of CAntPoints gives them. False as soon
// as memory for a point or a working buffer cannot be had.
[[nodiscard]] bool traceEdgeBits(int32_t w, int32_t h, const std::function<const uint8_t*(int32_t)>& row,
                                 CPointList& left, CPointList& right, CPointList& top, CPointList& bottom);

}  // namespace pg
