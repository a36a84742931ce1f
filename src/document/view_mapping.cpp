// Window points to document points and back, and the selection outline's
// view, which maps through them.
#include "document/view_mapping.h"

#include "document/paper.h"
#include "document/paper_view.h"

namespace pg {

// A document with no view surface gives a default SSize, which paperToWindow and paperToWindowF
// then pass on as the client size.
SSize CViewMapping::clientSize() const {
  const IViewSurface* surface = doc_.viewSurface();
  return surface != nullptr ? surface->clientSize() : SSize{};
}

// The window-to-paper direction takes the client size from the caller, while the paper-to-window
// direction below reads it from the surface.
TPoint CViewMapping::getViewOrigin(int32_t clientW, int32_t clientH) const {
  return doc_.view().origin(SSize{clientW, clientH});
}

void CViewMapping::windowToPaperF(int32_t clientW, int32_t clientH, float& x, float& y) const {
  doc_.view().windowToPaperF(SSize{clientW, clientH}, x, y);
}

void CViewMapping::paperToWindowF(TPointF& p) const { doc_.view().paperToWindowF(clientSize(), p); }

void CViewMapping::paperToWindow(TPoint& p) const { doc_.view().paperToWindow(clientSize(), p); }

// ---- the selection outline's view ------------------------------------------------------

float CPaperAntsView::zoom() const { return doc_.view().zoomValue(); }
float CPaperAntsView::sinA() const { return doc_.view().sinA(); }
float CPaperAntsView::cosA() const { return doc_.view().cosA(); }

void CPaperAntsView::paperToWindow(int32_t& x, int32_t& y) const {
  TPoint p{x, y};
  // A temporary CViewMapping over the same document reuses its integer mapping and client-size
  // lookup.
  CViewMapping(doc_).paperToWindow(p);
  x = p.X;
  y = p.Y;
}

}  // namespace pg
