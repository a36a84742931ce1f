#pragma once
// CDocCompose: the document's picture made from its layers. The composite
// recomposed (all of it or a rectangle), the grid drawn over it, the
// background display (the paper colour, or the transparent display checked
// or plain) it is composed over, the preview and the layer thumbnails that
// follow it, and the window told to show it. A light object made where it is
// used, on the document (CDocCompose(doc).redraw(true)); the pixel kernels
// it uses are in paper_compose.h.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/rect.h"

namespace pg {

class CBlockVMTC;
class TMTC;
class TPaper;
class TSharedRowTTC;
struct SComposeSettings;

// For a reader of the whole composite as one plane (a print, a save, a
// thumbnail): where the layer is the picture the composite is made whole for
// the scope's life, and gives its rows back again after it.
class CWholeCompositeScope {
 public:
  explicit CWholeCompositeScope(TPaper& doc);
  ~CWholeCompositeScope();
  CWholeCompositeScope(const CWholeCompositeScope&) = delete;
  CWholeCompositeScope& operator=(const CWholeCompositeScope&) = delete;

 private:
  TPaper& doc_;
  bool made_ = false;
};

// How the layers of the document are composed now: over the paper colour or
// transparent, in the standard or the older-format mode.
SComposeSettings composeSettingsOf(const TPaper& doc);

// Whether every pixel of rect (clipped to the image) is opaque but those of
// uniform tiles wholly see-through, read on the calling thread: where the
// only layer may be the picture (CDocCompose::opaqueLayerIsComposite), it
// is the picture there.
[[nodiscard]] bool opaqueOrClearTilesIn(const CBlockVMTC& image, SRectXYWH rect);

class CDocCompose {
 public:
  explicit CDocCompose(TPaper& doc) : doc_(doc) {}

  // ---- composition ----
  SComposeSettings composeSettings() const;
  // Rebuilds a rectangle of the composite from the layers (and the grid).
  // Never throws: without memory for its bands the rectangle keeps what it
  // showed, and the user is told (the change itself was made).
  void composeRect(const SRectXYWH& rect, bool withGrid);
  // The same pixels made in another plane of the document's size (plane
  // coordinates are document coordinates), held composition or not: the
  // picture of a document that keeps no composite, made a band at a time.
  // False when the rectangle misses the plane or there are no layers.
  [[nodiscard]] bool composeInto(TMTC& plane, const SRectXYWH& rect, bool withGrid) const;
  // Where the layer is the picture (TPaper::pictureInLayer), the composite
  // is composed whole again and kept so until a whole composition finds the
  // layer the picture again: for a writer into the composite's rows (a
  // stroke's stand-in composition) or a reader of the whole plane.
  void keepCompositeWhole();
  // Where the picture waits for the window's first paint to have its
  // composite (TPaper::compositeAfterPaint), the composite is made whole
  // now, as keepCompositeWhole makes it; else nothing. The same pixels:
  // the window needs no repaint.
  void composeAfterFirstPaint();
  // The whole composite, as composeRect composes it, for a document just
  // opened: the bands its read already composed (TPaper::composedAtRead)
  // are taken as they are where the document is still as it was read, and
  // only the others composed.
  void composeOpened(bool withGrid);
  // The whole composite, then the window is invalidated.
  void redraw(bool withGrid);
  // The grid over the whole composite and an invalidation; no recomposition.
  void redrawFull();
  // Invalidates the window.
  void invalidate();
  // Holds recomposition back (on) or ends the hold (off), composing then
  // what waits. A replay nobody watches step by step holds it: fifty
  // thousand layer toggles need no picture between them, only the last.
  void holdComposition(bool on);
  // A piece among many that changed (the tiles a stroke painted, document
  // coordinates): held, it is marked by its tiles, so that what is composed
  // later is those tiles and not the rectangle around every piece marked
  // (a stroke corner to corner would hold the whole canvas); otherwise
  // composed now as composeRect composes it.
  void composePiece(const SRectXYWH& piece, bool withGrid);
  // Composes what a hold has marked (the rectangle and the pieces, with the
  // grid, and the preview reduced from it); the hold goes on.
  void composePending();
  // The same with each rectangle marked composed by compose (the hold off
  // meanwhile): a window composes a stroke that is open with its flow image.
  void composePendingWith(const std::function<void(const TRect&)>& compose);
  // The whole composite composed now, held or not (what was marked for it
  // is done with it); the hold goes on.
  void composeAllNow(bool withGrid);
  // The same, with the grid, for a document whose only layer is known to be
  // opaque (every pixel of its image at full alpha), its rows given by
  // rowOf(y, row) (4 bytes a pixel, the document's width): where that layer
  // is a Normal one at full opacity over the shown paper, covering the
  // document, and no grid shows, the composite is its pixels themselves and
  // the rows are copied in instead of composed. False where that does not
  // hold or a row could not be given (nothing is then done with the hold:
  // composeAllNow composes).
  [[nodiscard]] bool composeAllNowFromOpaqueRows(const std::function<bool(int32_t y, uint8_t* row)>& rowOf);
  // The same with those rows already made into a plane of the composite's
  // size (an opened picture's, copied in band by band as it was read): the
  // plane becomes the composite, given the composite's block in exchange,
  // with nothing copied. False where that does not hold (the plane is left
  // as it is).
  [[nodiscard]] bool composeAllNowFromOpaquePlane(TSharedRowTTC& made);

  // ---- grid ----
  // Spacing at least 2; redraw recomposes; the window is invalidated.
  void setGridSize(bool show, int32_t gx, int32_t gy, bool redrawNow);
  // The grid lines inside a rectangle of the composite (document
  // coordinates), or over all of it.
  void drawGrid(const SRectXYWH& rect);
  void drawGridAll();

  // ---- background display ----
  // The transparent display's flags, changed only while the paper is white.
  [[nodiscard]] bool setBackgroundDisplay(bool canvasColor, bool bgPattern, bool repaint);
  [[nodiscard]] bool toggleCanvasColor(bool value);
  [[nodiscard]] bool toggleBgPattern(bool value);

  // ---- thumbnails and preview ----
  void updateThumbnails(bool skipLayer, int32_t layerIndex);
  void updateLayerRect(bool skipLayer, int32_t layerIndex, int32_t x, int32_t y, int32_t w, int32_t h);
  // A rectangle of the document changed: the layer's thumbnail (unless
  // skipLayer) and the preview follow.
  void updateLayerPreview(bool skipLayer, int32_t layerIndex, const TRect& rect);
  // Reduces a rectangle of the composite into the preview (preview coordinates).
  void updatePreviewRect(const TRect& previewRect);
  void updateAllThumbnails();
  void updateLayerThumbnail(int32_t layerIndex);
  // The layer's whole thumbnail is drawn again when it is next shown
  // (CLayerData::freshThumbnail), not now: a run of changes nobody watches
  // (fifty thousand replayed toggles) pays for one drawing at most.
  void markLayerThumbnail(int32_t layerIndex);

 private:
  // mayTakeLayer: a whole composition where the layer is the picture
  // releases the composite's rows instead (see TPaper::pictureInLayer).
  void composeRectNow(const SRectXYWH& rect, bool withGrid, bool mayTakeLayer);
  // composePending (compose null) or composePendingWith.
  void composeHeldMarks(const std::function<void(const TRect&)>* compose);
  // Composes runs of marked tiles (in order, none taller than a tile row)
  // with the grid, the tile rows on every core. False when it could not
  // (memory, a run across the whole width): then none or some were composed,
  // and composing each again gives the same pixels.
  [[nodiscard]] bool composeRunsNow(const std::vector<SRectXYWH>& runs);
  // The grid lines (when the document shows a grid) inside rect of a plane
  // of the document's size.
  void drawGridInto(TMTC& plane, const SRectXYWH& rect) const;
  // The document's only layer, known to be opaque, is its composite as it
  // is (see composeAllNowFromOpaqueRows).
  [[nodiscard]] bool opaqueLayerIsComposite();
  // The same, with every pixel of the layer in rect (grown to whole tiles)
  // opaque or in a uniform tile wholly see-through.
  [[nodiscard]] bool layerIsPictureIn(const SRectXYWH& rect);
  // While the layer is the picture, after a change in rect: whether it still
  // is. Its image notes the tiles written since the check that made it the
  // picture (CLayerPictureTiles looks at them); the marks of the tiles
  // checked now are dropped, and an image that notes nothing (put in the
  // layer's place since) is checked whole and noted from here.
  [[nodiscard]] bool layerStaysPictureIn(const SRectXYWH& rect);
  // The layer, just checked whole, becomes the picture: its image notes the
  // tiles written from now on, and the composite gives its rows back. False
  // (nothing changed) without memory for the notes.
  [[nodiscard]] bool becomePicture();
  // The layer is no longer the picture: its image stops noting.
  void leavePicture();
  // The layer, known opaque, becomes the picture: the composite gives its
  // rows back. False where the document keeps no composite.
  [[nodiscard]] bool takeLayerAsPicture();
  // The composite was made whole without composing: the hold's marks are
  // done with and the preview follows.
  void endWholeComposition(const TRect& preview);

  TPaper& doc_;
};

}  // namespace pg
