#pragma once
// CViewMapping: window points to document points and back, through the
// document's view state (zoom, rotation, position) and the client size of
// the window the document is attached to. A light object made where it is
// used, on the document.
#include <cstdint>

#include "core/rect.h"

namespace pg {

class TPaper;

class CViewMapping {
 public:
  explicit CViewMapping(const TPaper& doc) : doc_(doc) {}

  // The client size of the attached window, (0, 0) without one.
  SSize clientSize() const;
  // The document point at the centre of a client area (truncated).
  TPoint getViewOrigin(int32_t clientW, int32_t clientH) const;
  // Window point to document point, in floats.
  void windowToPaperF(int32_t clientW, int32_t clientH, float& x, float& y) const;
  // Document point to window point (the rotated view with the window's
  // client size); the integer form truncates after adding 0.01.
  void paperToWindowF(TPointF& p) const;
  void paperToWindow(TPoint& p) const;

 private:
  const TPaper& doc_;
};

}  // namespace pg
