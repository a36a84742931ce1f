#pragma once
// The painting of a document's view: the composite brought into the window's
// back buffer, magnified at whole zoom ratios, turned and scaled through the
// view buffer otherwise, and flattened onto white or the check pattern when
// the transparent display is on. The document window owns one and hands it
// the document at each call; the view state it paints through (zoom,
// rotation, scroll, view buffers) stays the document's (CViewState).
#include "core/planes.h"
#include "core/rect.h"

namespace pg {

class CPictureReader;
class IViewSurface;
class TPaper;

class CViewPainter {
 public:
  // The whole zoom ratio k with k x the larger side below 32768: the view is
  // the composite magnified, without a view buffer.
  bool viewFitsScale(const TPaper& doc) const;
  // Paints a rectangle of the document (clamped to it) into the window's
  // back buffer and presents it; only for the attached window.
  [[nodiscard]] bool paintWindowRect(TPaper& doc, const IViewSurface* window, const TRect& rect);
  // Rotated or scaled view of a rectangle through the view buffer into the
  // target; answers the window rectangle painted.
  [[nodiscard]] bool paintView(TPaper& doc, TMTC& target, const SRectXYWH& rect, TRect& painted);
  // Whole zoom straight from the picture into the target.
  [[nodiscard]] bool paintViewScaled(TPaper& doc, TMTC& target, const CPictureReader& source, const SRectXYWH& rect,
                                     TRect& painted);
  // Before a full paint: the pattern view buffer or the view buffer.
  void buildViewBuffer(TPaper& doc);
  // A full paint: buildViewBuffer, then paintWindow; a turned view's rows go
  // to the target as they are made, in the same pass.
  void paintWindowRebuilt(TPaper& doc, TMTC& target);
  // buildViewBuffer, a turned view's rows also copied to mirror when given;
  // true when mirror holds the view so.
  [[nodiscard]] bool buildViewBufferMirrored(TPaper& doc, TMTC* mirror);
  void refreshWindow(TPaper& doc, bool rebuild);
  void refreshView(TPaper& doc) { refreshWindow(doc, true); }
  // The window's paint: the whole view into the target (the back buffer).
  void paintWindow(TPaper& doc, TMTC& target);
  [[nodiscard]] bool preparePatternBuffer(TPaper& doc);
  [[nodiscard]] bool fillViewBackground(const TPaper& doc, TMTC& target, const TRect& rect, const TRect& canvasRect) const;
  // The source rectangle magnified into the target (with the background of
  // the transparent display), then copied to dc when given.
  [[nodiscard]] bool stretchViewRect(TPaper& doc, TMTC* dc, TMTC& target, const SRectXYWH& srcRect, const TMTC& source,
                                     TRect* painted = nullptr);
  [[nodiscard]] bool renderRotatedView(const TPaper& doc, TMTC& target, const TMTC& source, const TRect& rect,
                                       TPoint origin, TMTC* mirror = nullptr) const;
};

}  // namespace pg
