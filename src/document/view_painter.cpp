/*
 * Paints a document's view into a window's back buffer along one of two paths, chosen by the same
 * test everywhere. When viewFitsScale holds and there is no rotation, the picture (canvas colour
 * on) or the composite (canvas colour off) is magnified straight into the target. With the canvas
 * colour off, the pattern buffer sits in between and is flattened onto white or the checker.
 * Otherwise the view is rotated and scaled into a view buffer the size of the client area, and the
 * painted part is copied to the target at the same place. A full paint builds the buffers first,
 * then paintWindow copies them; paintWindowRect repaints and presents one document rectangle.
 */
#include "document/view_painter.h"

#include <algorithm>
#include <cmath>

#include "core/fixed_point.h"
#include "core/plane_ops.h"
#include "core/resample.h"
#include "core/saturate.h"
#include "document/doc_compose.h"
#include "document/layer_thumbnail.h"
#include "document/paper.h"
#include "document/paper_compose.h"
#include "document/paper_view.h"
#include "document/picture_reader.h"
#include "document/view_mapping.h"

namespace pg {

namespace {

// rect clipped to the plane, false when nothing of it lies there.
bool clipToPlane(const CDibCore& plane, TRect& rect) { return plane.IsAllocated() && plane.clipRect(rect); }

// Copies rect (the same place in both planes) from src to dst.
void copySamePlace(TMTC& dst, const TMTC& src, TRect rect) {
  if (clipToPlane(src, rect) && clipToPlane(dst, rect)) {
    copyPlaneRect32(dst, src, TPoint{rect.Left, rect.Top}, rectToXYWH(rect));
  }
}

}  // namespace

// Example: zoom 4/1 on a 5000-pixel side gives 20000 >> 15 = 0 < 1, so it fits; 8/1 gives 40000 >>
// 15 = 1, which does not.
bool CViewPainter::viewFitsScale(const TPaper& doc) const { return zoomFitsScale(doc.view().zoom(), std::max(doc.width(), doc.height())); }

bool CViewPainter::paintWindowRect(TPaper& doc, const IViewSurface* window, const TRect& rect) {
  // Only the document's own surface is painted; any other window, or none, answers false with
  // nothing drawn.
  if (window == nullptr || window != doc.viewSurface()) return false;
  TMTC* target = doc.viewSurface()->backBuffer();
  if (target == nullptr || !target->IsAllocated() || !doc.composite().IsAllocated()) return false;
  TRect r = rect;
  // The rectangle is in document coordinates, clamped to the smaller of the document and the
  // composite so neither is read past its edge.
  if (!intersectRect(r, TRect{0, 0, std::min(doc.width(), doc.composite().Width), std::min(doc.height(), doc.composite().Height)})) {
    return false;
  }
  TRect painted{};
  bool ok = false;
  // The same branch test as buildViewBufferMirrored and paintWindow, so a partial repaint takes
  // the path of the full paint it patches.
  if (viewFitsScale(doc) && doc.view().angleRad() == 0.0f) {
    if (doc.showCanvasColor()) {
      ok = paintViewScaled(doc, *target, CPictureReader(doc), rectToXYWH(r), painted);
    } else if (preparePatternBuffer(doc) && doc.view().patternBuffer().IsAllocated()) {
      // The pattern buffer is drawn into and the back buffer receives the copy, so the buffer
      // stays current for later full paints.
      ok = stretchViewRect(doc, target, doc.view().patternBuffer(), rectToXYWH(r), doc.composite(), &painted);
    }
  } else {
    ok = paintView(doc, *target, rectToXYWH(r), painted);
  }
  // Only the part actually drawn, already clipped to the back buffer, is presented.
  if (ok) doc.viewSurface()->presentRect(painted);
  return ok;
}

bool CViewPainter::paintViewScaled(TPaper& doc, TMTC& target, const CPictureReader& source, const SRectXYWH& rect,
                                   TRect& painted) {
  if (!isPlaneReady(&target) || !source.ready() || doc.view().zoom().Den <= 0 || doc.view().zoom().Num <= 0) return false;
  SRectXYWH src = rect;
  if (!clipXYWHToSize(src, source.size())) return false;
  if (doc.view().zoom().Num == doc.view().zoom().Den) {
    // At 1:1 document point d lands on scrollOrigin + d - scrollOffset: src.X 10 with origin 20
    // and offset 5 starts at window x 25. The 64-bit sums are saturated so huge offsets cannot
    // wrap.
    const TPoint at{saturateTo<int32_t>(int64_t{src.X} + doc.view().scrollOrigin().X - doc.view().scrollOffset().X),
                    saturateTo<int32_t>(int64_t{src.Y} + doc.view().scrollOrigin().Y - doc.view().scrollOffset().Y)};
    TRect dest{at.X, at.Y, saturateTo<int32_t>(int64_t{at.X} + src.Width), saturateTo<int32_t>(int64_t{at.Y} + src.Height)};
    if (!clipToPlane(target, dest)) return false;
    (void)source.copyRect(target, at, src);  // the rectangle was clipped to both above
    painted = dest;
    return true;
  }
  // A fractional ratio such as 3/2 cannot be magnified by pixel repetition, so this path paints
  // nothing.
  if (!ratioIsWhole(doc.view().zoom())) return false;
  const int32_t k = doc.view().zoom().Num / doc.view().zoom().Den;
  // The whole-zoom mapping: document point d lands on scrollOrigin + (d - scrollOffset) x k.
  const TPoint origin{saturateTo<int32_t>(int64_t{doc.view().scrollOrigin().X} - int64_t{doc.view().scrollOffset().X} * k),
                      saturateTo<int32_t>(int64_t{doc.view().scrollOrigin().Y} - int64_t{doc.view().scrollOffset().Y} * k)};
  // Example: k 3, scrollOrigin.X 0 and scrollOffset.X 10 give origin.X -30, so src.X 20 with width
  // 5 covers window x 30 to 45.
  TRect dest{saturateTo<int32_t>(origin.X + int64_t{src.X} * k), saturateTo<int32_t>(origin.Y + int64_t{src.Y} * k),
             saturateTo<int32_t>(origin.X + (int64_t{src.X} + src.Width) * k),
             saturateTo<int32_t>(origin.Y + (int64_t{src.Y} + src.Height) * k)};
  if (!clipToPlane(target, dest) || !source.magnifyInto(target, src, origin, k)) return false;
  painted = dest;
  return true;
}

bool CViewPainter::paintView(TPaper& doc, TMTC& target, const SRectXYWH& rect, TRect& painted) {
  if (!isPlaneReady(&target) || !doc.composite().IsAllocated()) return false;
  const SSize client = doc.viewSurface() != nullptr ? doc.viewSurface()->clientSize() : target.size();
  if (client.W <= 0 || client.H <= 0) return false;
  // The view buffer is kept at the client size; a failed resize answers false before any pixel is
  // written.
  if (doc.view().viewBuffer().size() != client && !doc.view().viewBuffer().Resize(client.W, client.H)) return false;
  const float z = doc.view().zoomValue();
  // The square around the rectangle's window centre that holds the
  // rectangle at any rotation.
  const float cx = static_cast<float>(rect.X + rect.Width / 2);
  const float cy = static_cast<float>(rect.Y + rect.Height / 2);
  // Half the diagonal of the larger side in window pixels, plus one for truncation: a 100 x 40
  // rectangle at zoom 2 gives trunc(1.4142 x 100 x 2 / 2) + 1 = 142.
  const int64_t r = static_cast<int64_t>(std::sqrt(2.0) * std::max(rect.Width, rect.Height) * z / 2.0) + 1;
  const TPoint o = CViewMapping(doc).getViewOrigin(client.W, client.H);
  const float dx = (cx - static_cast<float>(o.X)) * z;
  const float dy = (cy - static_cast<float>(o.Y)) * z;
  const int64_t wx = saturateToInt32(std::trunc(static_cast<double>(doc.view().cosA() * dx + doc.view().sinA() * dy))) + client.W / 2;
  const int64_t wy = saturateToInt32(std::trunc(static_cast<double>(-doc.view().sinA() * dx + doc.view().cosA() * dy))) + client.H / 2;
  TRect square{saturateTo<int32_t>(wx - r), saturateTo<int32_t>(wy - r), saturateTo<int32_t>(wx + r), saturateTo<int32_t>(wy + r)};
  // Only the clipped square is rendered and copied, so painted can exceed the requested rectangle
  // but never leaves the view buffer.
  if (!clipToPlane(doc.view().viewBuffer(), square)) return false;
  if (doc.showCanvasColor()) {
    (void)CPictureReader(doc).rotateScaleInto(doc.view().viewBuffer(), o, 1.0f / z, doc.view().angleRad(), square);  // the square was clipped above
  } else {
    (void)renderRotatedView(doc, doc.view().viewBuffer(), doc.composite(), square, o);  // display only: nothing to undo
  }
  copySamePlace(target, doc.view().viewBuffer(), square);
  painted = square;
  return true;
}

void CViewPainter::buildViewBuffer(TPaper& doc) {
  // Nothing to mirror: the answer is always false.
  (void)buildViewBufferMirrored(doc, nullptr);
}

void CViewPainter::paintWindowRebuilt(TPaper& doc, TMTC& target) {
  // The target is the mirror only when ready; when the build wrote every row into it, the copy is
  // skipped, otherwise paintWindow copies from the buffers.
  if (!buildViewBufferMirrored(doc, isPlaneReady(&target) ? &target : nullptr)) paintWindow(doc, target);
}

bool CViewPainter::buildViewBufferMirrored(TPaper& doc, TMTC* mirror) {
  if (viewFitsScale(doc) && doc.view().angleRad() == 0.0f) {
    if (doc.showCanvasColor()) return false;  // the paint magnifies the composite itself
    if (preparePatternBuffer(doc) && doc.view().patternBuffer().IsAllocated()) {
      // Refilled on every build, not only on resize, so areas the stretched composite no longer
      // covers after a scroll or zoom show the background instead of an earlier frame.
      fillPlane(doc.view().patternBuffer(), doc.viewSurface() != nullptr ? doc.viewSurface()->backgroundColor() : kWorkspaceColor);
      (void)stretchViewRect(doc, nullptr, doc.view().patternBuffer(), SRectXYWH{0, 0, doc.composite().Width, doc.composite().Height}, doc.composite());  // display only: nothing to undo
    }
    // This path never mirrors, so the caller must still run paintWindow.
    return false;
  }
  const SSize client = CViewMapping(doc).clientSize();
  if (client.W <= 0 || client.H <= 0) return false;
  if (doc.view().viewBuffer().size() != client && !doc.view().viewBuffer().Resize(client.W, client.H)) return false;
  const TPoint o = CViewMapping(doc).getViewOrigin(client.W, client.H);
  // The whole buffer is built, so where it succeeds the mirror holds what
  // paintWindow would copy.
  if (doc.showCanvasColor()) {
    return CPictureReader(doc).rotateScaleInto(doc.view().viewBuffer(), o, 1.0f / doc.view().zoomValue(),
                                               doc.view().angleRad(), rectFromSize(doc.view().viewBuffer().size()), mirror) &&
           mirror != nullptr;
  }
  // Both answers need a mirror: without one the buffer is built, and false tells the caller to
  // copy it.
  return renderRotatedView(doc, doc.view().viewBuffer(), doc.composite(), TRect{0, 0, client.W, client.H}, o, mirror) &&
         mirror != nullptr;
}

void CViewPainter::refreshWindow(TPaper& doc, bool rebuild) {
  if (rebuild) buildViewBuffer(doc);
  // During replay the surface is updated at once; otherwise the repaint is left to CDocCompose's
  // invalidation.
  if (doc.ownerWindow() != nullptr && doc.ownerWindow()->isReplaying() && doc.viewSurface() != nullptr) {
    doc.viewSurface()->updateNow();
  } else {
    CDocCompose(doc).invalidate();
  }
}

void CViewPainter::paintWindow(TPaper& doc, TMTC& target) {
  if (!isPlaneReady(&target)) return;
  // Must match buildViewBufferMirrored's branch, since each reads the buffer the other filled.
  if (viewFitsScale(doc) && doc.view().angleRad() == 0.0f) {
    if (doc.showCanvasColor()) {
      TRect painted;
      (void)paintViewScaled(doc, target, CPictureReader(doc), SRectXYWH{0, 0, doc.composite().Width, doc.composite().Height}, painted);  // display only: nothing to undo
    } else {
      copySamePlace(target, doc.view().patternBuffer(), TRect{0, 0, target.Width, target.Height});
    }
    return;
  }
  copySamePlace(target, doc.view().viewBuffer(), TRect{0, 0, target.Width, target.Height});
}

bool CViewPainter::preparePatternBuffer(TPaper& doc) {
  if (doc.showCanvasColor()) return true;
  const SSize client = CViewMapping(doc).clientSize();
  if (client.W <= 0 || client.H <= 0) return false;
  // A buffer of the client size keeps its contents; only a new or resized buffer is filled with
  // the background.
  if (doc.view().patternBuffer().IsAllocated() && doc.view().patternBuffer().size() == client) return true;
  if (!doc.view().patternBuffer().Resize(client.W, client.H)) return false;
  fillPlane(doc.view().patternBuffer(), doc.viewSurface() != nullptr ? doc.viewSurface()->backgroundColor() : kWorkspaceColor);
  return true;
}

bool CViewPainter::fillViewBackground(const TPaper& doc, TMTC& target, const TRect& rect, const TRect& canvasRect) const {
  if (doc.showCanvasColor()) return false;
  if (doc.showBgPattern()) {
    // The checker is anchored at the canvas's top-left so its cells scroll with the canvas; the
    // alpha bits are forced opaque.
    compositeOnChecker(target, rect, TPoint{canvasRect.Left, canvasRect.Top}, SSize{kCheckCell, kCheckCell},
                       0xFF000000u | kCheckOddColor, 0xFF000000u | kCheckEvenColor);
  } else {
    compositeOnColor(target, rect, 0xFFFFFFFFu);
  }
  return true;
}

bool CViewPainter::stretchViewRect(TPaper& doc, TMTC* dc, TMTC& target, const SRectXYWH& srcRect, const TMTC& source,
                             TRect* painted) {
  if (!isPlaneReady(&target) || !isPlaneReady(&source)) return false;
  // 64-bit products: at 16/1 a 16.16 zoom times a coordinate of a large
  // document no longer fits 32 bits.
  const int64_t s = floatToFix(doc.view().zoomValue());
  if (s <= 0) return false;
  // ox, oy is where document (0, 0) lands. Example: zoom 1.5 is 98304 in 16.16, so scrollOffset.X
  // 10 shifts by 15; with scrollOrigin.X 0, ox is -15 and srcRect.X 20 maps to 15.
  const int64_t ox = int64_t{doc.view().scrollOrigin().X} - ((int64_t{doc.view().scrollOffset().X} * s) >> 16);
  const int64_t oy = int64_t{doc.view().scrollOrigin().Y} - ((int64_t{doc.view().scrollOffset().Y} * s) >> 16);
  const int64_t left = ((int64_t{srcRect.X} * s) >> 16) + ox;
  const int64_t top = ((int64_t{srcRect.Y} * s) >> 16) + oy;
  TRect dest{saturateTo<int32_t>(left), saturateTo<int32_t>(top), saturateTo<int32_t>(left + ((int64_t{srcRect.Width} * s) >> 16)),
             saturateTo<int32_t>(top + ((int64_t{srcRect.Height} * s) >> 16))};
  // A zero fraction is a whole zoom, magnified with k = s >> 16; any fraction, zooms below 1
  // included, is stretched into dest.
  if ((s & 0xFFFF) == 0) {
    if (!magnifyInto(target, source, srcRect, TPoint{saturateTo<int32_t>(ox), saturateTo<int32_t>(oy)}, static_cast<int32_t>(s >> 16)))
      return false;
  } else if (!stretchCopyRect(target, source, rectToXYWH(dest), srcRect)) {
    return false;
  }
  // The whole source at zoom; parts of dest outside it are not flattened.
  const TRect canvas{saturateTo<int32_t>(ox), saturateTo<int32_t>(oy), saturateTo<int32_t>(ox + ((int64_t{source.Width} * s) >> 16)),
                     saturateTo<int32_t>(oy + ((int64_t{source.Height} * s) >> 16))};
  TRect shown = dest;
  if (intersectRect(shown, canvas)) (void)fillViewBackground(doc, target, shown, canvas);  // display only: nothing to undo
  // dest is clipped only after drawing, so painted and the copy to dc cover just the part inside
  // the target.
  if (!clipToPlane(target, dest)) return false;
  if (dc != nullptr) copySamePlace(*dc, target, dest);
  if (painted != nullptr) *painted = dest;
  return true;
}

bool CViewPainter::renderRotatedView(const TPaper& doc, TMTC& target, const TMTC& source, const TRect& rect, TPoint origin,
                                     TMTC* mirror) const {
  SRotatedView v;
  v.zoom = doc.view().zoomValue();
  v.sinA = doc.view().sinA();
  v.cosA = doc.view().cosA();
  v.origin = origin;
  v.checker = doc.showBgPattern();
  v.surround = doc.viewSurface() != nullptr ? doc.viewSurface()->surroundColor() : kCanvasSurroundColor;
  return renderRotatedInto(target, source, rect, v, mirror);
}

}  // namespace pg
