#pragma once
// Recomposition held back: while on, what would be recomposed (and the
// preview reduced from it) is only marked, and done once when the picture is
// shown or read (CDocCompose::holdComposition).
#include "core/rect.h"
#include "core/tile_marks.h"

namespace pg {

struct SHeldComposition {
  bool on = false;
  TRect pending{};         // of the composite; empty when nothing waits
  TRect pendingPreview{};  // of the preview, besides what follows from pending
  // Pieces of the composite marked by their tiles (what a stroke painted,
  // which its rectangle would hold many times over), and the rectangle
  // around them for the preview.
  CTileMarks pendingTiles;
  TRect tilesAround{};
};

}  // namespace pg
