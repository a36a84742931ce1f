// The marching ants' frame of a document window.
#include "canvas/ants_overlay.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "document/ant_points.h"
#include "document/mask_ops.h"
#include "platform/debug_output.h"

namespace pg {

namespace {
// Opaque black and opaque white as 32-bit plane pixels. A cleared pixel is 0, so every pixel that
// is not a dash stays transparent.
constexpr uint32_t kDashBlack = 0xFF000000u;
constexpr uint32_t kDashWhite = 0xFFFFFFFFu;
}  // namespace

void CAntsOverlay::resize(SSize client) {
  // The old plane is freed, so the old dash rectangle no longer means anything. The next refresh
  // redraws, and havePlane makes a new plane at the new size only when there are ants to draw.
  due_ = true;
  drawn_ = {};
  client_ = client;
  plane_.FreeData();
}

bool CAntsOverlay::havePlane() {
  if (plane_.IsAllocated()) return true;
  if (client_.W <= 0 || client_.H <= 0) return false;
  if (!plane_.Resize(client_.W, client_.H) || !plane_.IsAllocated()) {
    plane_.FreeData();
    debugOutput("document window: no frame for the selection outline");
    return false;
  }
  // A new plane starts at all zeros. clearDrawn relies on this, because it wipes only the
  // rectangle in drawn_.
  std::memset(plane_.Bits, 0, static_cast<size_t>(plane_.ByteSize()));
  return true;
}

void CAntsOverlay::clearDrawn() {
  if (!hasDashes() || !plane_.IsAllocated()) {
    drawn_ = {};
    return;
  }
  // Only the rows of the last dash rectangle are cleared, clipped to the plane, at 4 bytes a
  // pixel. For example, drawn_ {10, 5, 30, 8} clears 3 rows of 80 bytes.
  TRect r = drawn_;
  if (clipRectToSize(r, SSize{plane_.Width, plane_.Height})) {
    const size_t bytes = static_cast<size_t>(r.Right - r.Left) * 4;
    for (int32_t y = r.Top; y < r.Bottom; ++y) std::memset(plane_.pixelAt(r.Left, y), 0, bytes);
  }
  drawn_ = {};
}

TRect CAntsOverlay::refresh(TPaper& doc) {
  const CAntPoints* ants = CMaskOps(doc).antsOutline();
  const uint32_t generation = ants != nullptr ? ants->generation() : 0;
  const void* outline = ants;
  const bool visible = CMaskOps(doc).antsVisible() && client_.W > 0 && client_.H > 0;
  // Nothing to do when no redraw is due, the generation and outline object are unchanged, and the
  // ants are either still shown or have no dashes left. Ants that just became hidden still fall
  // through, so their dashes get wiped.
  if (!due_ && generation == generation_ && outline == outline_ && (visible || !hasDashes())) return {};
  due_ = false;
  generation_ = generation;
  outline_ = outline;
  // The old dash rectangle is taken before clearDrawn empties it. The caller then repaints where
  // the dashes were, even when nothing new is drawn.
  TRect changed = drawn_;
  clearDrawn();
  if (!visible || !havePlane()) return changed;
  const int32_t w = plane_.Width;
  const int32_t h = plane_.Height;
  // The bounds start inverted, so the first dash pixel sets all four edges. Right > Left holds
  // only once a pixel has been written.
  TRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const bool drew = CMaskOps(doc).drawAnts(SAntsClip{0, 0, w, h}, [&](int32_t x, int32_t y, bool black) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    *plane_.pixelAt(x, y) = black ? kDashBlack : kDashWhite;
    bounds.Left = std::min(bounds.Left, x);
    bounds.Top = std::min(bounds.Top, y);
    bounds.Right = std::max(bounds.Right, x + 1);
    bounds.Bottom = std::max(bounds.Bottom, y + 1);
  });
  if (drew && bounds.Right > bounds.Left) {
    drawn_ = bounds;
    // An empty old rectangle is replaced by the new bounds rather than merged with them.
    if (changed.Right > changed.Left && changed.Bottom > changed.Top)
      unionRect(changed, bounds);
    else
      changed = bounds;
  }
  return changed;
}

}  // namespace pg
