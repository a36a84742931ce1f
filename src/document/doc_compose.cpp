// The document's picture: composition, grid, background display, preview and
// thumbnails.
#include "document/doc_compose.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/blend_modes.h"
#include "core/block_image.h"
#include "core/colour.h"
#include "core/parallel.h"
#include "core/plane_ops.h"
#include "core/resample.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/paper_compose.h"
#include "document/paper_view.h"
#include "document/picture_reader.h"
#include "document/read_composition.h"
#include "document/tool_window_link.h"
#include "platform/debug_output.h"

namespace pg {

// ---- composition ---------------------------------------------------------------------------------

SComposeSettings composeSettingsOf(const TPaper& doc) {
  SComposeSettings s;
  s.canvasColor = doc.showCanvasColor();
  s.standardMode = doc.isStandardMode();
  s.paperPixel = doc.paperColor().pixel();
  return s;
}

SComposeSettings CDocCompose::composeSettings() const { return composeSettingsOf(doc_); }

namespace {

[[nodiscard]] bool isEmptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

void markPending(TRect& pending, const TRect& r) {
  if (isEmptyRect(pending)) {
    pending = r;
  } else {
    unionRect(pending, r);
  }
}

// The preview's part of what a hold has marked: its own rectangle and the
// reduction of the composite's.
TRect pendingPreviewOf(TPaper& doc) {
  const SHeldComposition& held = doc.heldComposition();
  TRect p = held.pendingPreview;
  const TMTC& preview = doc.preview();
  for (const TRect& marked : {held.pending, held.tilesAround}) {
    TRect fromComposite;
    if (!isEmptyRect(marked) && preview.IsAllocated() &&
        mapRectToPlane(marked, doc.composite().size(), preview.size(), fromComposite))
      markPending(p, fromComposite);
  }
  return p;
}

// Everything a hold has marked is done with; the hold stays as it is.
void forgetMarked(SHeldComposition& held) {
  held.pending = TRect{};
  held.pendingPreview = TRect{};
  held.tilesAround = TRect{};
  // Costs the rows marked, not the grid.
  if (held.pendingTiles.valid()) held.pendingTiles.reset(held.pendingTiles.imageSize(), held.pendingTiles.tileShift());
}

// The tiles of the marked pieces: those of the composite's blocks.
constexpr int32_t kPieceTileShift = 5;

// A composition across the whole width goes over shared rows a band of
// about this many bytes at a time, composed apart and taken in, so that a
// flat row never touches memory of its own: a flat picture never holds more
// than a band of pixels. Own rows are composed in place and their rows of
// one colour shared afterwards.
constexpr int64_t kShareBandBytes = int64_t{4} << 20;
// Once a band over shared rows shared none of them (a photograph's), the
// bands after it over shared rows are composed in place this many at a
// time: rows shared until then get their memory a run at a time, mostly in
// large pages, which a band alone holds few of whole. A picture that turns
// flat again holds the pages of this many bands at most before its flat
// rows give them back.
constexpr int32_t kInPlaceSharedBands = 4;

}  // namespace

// Uniform tiles wholly see-through compose to the paper alone; the first
// tile of any other alpha ends the read.
bool opaqueOrClearTilesIn(const CBlockVMTC& image, SRectXYWH rect) {
  bool opaque = true;
  // Reading never commits: the image stays as it is.
  (void)const_cast<CBlockVMTC&>(image).forEachTileRect(rect, [&](STileRec& t, const SRectXYWH& piece) {
    if (!t.committed()) {
      const uint32_t alpha = t.uniform >> 24;
      opaque = alpha == 0xFFu || alpha == 0;
      return opaque;
    }
    const uint32_t* p = image.tilePixels(t) + ((piece.Y & (CBlockVMTC::kEdge - 1)) << CBlockVMTC::kShift) +
                        (piece.X & (CBlockVMTC::kEdge - 1));
    uint32_t all = 0xFFFFFFFFu;
    if (piece.Width == CBlockVMTC::kEdge) {
      // Whole tile lines lie one after another: the AND of them all, eight
      // pixels a step in two vector lanes (the build's level leaves a loop
      // of unknown length scalar), no branch a pixel. An opened picture's
      // check reads every tile of it.
      using V4 = uint32_t __attribute__((vector_size(16)));
      V4 a = ~V4{}, b = ~V4{};
      const int32_t words = piece.Height * CBlockVMTC::kEdge;
      for (int32_t i = 0; i < words; i += 8) {
        V4 v, w;
        std::memcpy(&v, p + i, sizeof v);
        std::memcpy(&w, p + i + 4, sizeof w);
        a &= v;
        b &= w;
      }
      a &= b;
      all = a[0] & a[1] & a[2] & a[3];
    } else {
      for (int32_t y = 0; y < piece.Height; ++y, p += CBlockVMTC::kEdge)
        for (int32_t x = 0; x < piece.Width; ++x) all &= p[x];
    }
    opaque = (all >> 24) == 0xFFu;
    return opaque;
  });
  return opaque;
}

namespace {

// A rectangle of this many pixels or more is read a row of tiles at a time
// over the cores: a whole large picture's check (every composition of it
// asks) reads all of its pixels.
constexpr int64_t kOpaqueScanParallelPixels = int64_t{1} << 22;

[[nodiscard]] bool opaqueIn(const CBlockVMTC& image, SRectXYWH rect) {
  if (!image.isValid() || !image.clipXYWH(rect)) return true;
  if (int64_t{rect.Width} * rect.Height < kOpaqueScanParallelPixels) return opaqueOrClearTilesIn(image, rect);
  const int32_t firstRow = rect.Y >> CBlockVMTC::kShift;
  const int32_t lastRow = (rect.Y + rect.Height - 1) >> CBlockVMTC::kShift;
  std::atomic<bool> opaque{true};
  const bool ran = parallelFor(int64_t{lastRow} - firstRow + 1, [&](int64_t i, int) {
    // Another row found a see-through pixel: the answer is known.
    if (!opaque.load(std::memory_order_relaxed)) return;
    const int32_t top = std::max(rect.Y, int32_t((firstRow + i) << CBlockVMTC::kShift));
    const int32_t bottom = std::min(rect.Y + rect.Height, int32_t((firstRow + i + 1) << CBlockVMTC::kShift));
    if (!opaqueOrClearTilesIn(image, SRectXYWH{rect.X, top, rect.Width, bottom - top}))
      opaque.store(false, std::memory_order_relaxed);
  });
  // Nothing here throws; were it to, the read is made again whole here.
  return ran ? opaque.load() : opaqueOrClearTilesIn(image, rect);
}

int32_t shareBandRows(const TSharedRowTTC& composite) {
  return static_cast<int32_t>(std::max<int64_t>(16, kShareBandBytes / (4 * int64_t{composite.Width})));
}

}  // namespace

void CDocCompose::composeRect(const SRectXYWH& rect, bool withGrid) {
  // Whatever changed the picture since an open composed it leaves the
  // window's composition of the opened document to compose it whole.
  doc_.composedAtRead().reset();
  try {
    composeRectNow(rect, withGrid, true);
  } catch (const std::bad_alloc&) {
    // Called after a change was made: the change stands, the view of the
    // rectangle is behind it until it is composed again.
    debugOutput("CDocCompose::composeRect: caught an exception!\\n");
    doc_.showOutOfMemoryMessage();
  }
}

void CDocCompose::composeRectNow(const SRectXYWH& rect, bool withGrid, bool mayTakeLayer) {
  SRectXYWH r = rect;
  TSharedRowTTC& composite = doc_.composite();
  if (doc_.layers() == nullptr || !composite.IsAllocated() || !composite.clipRectWH(r)) return;
  const SRectXYWH all{0, 0, composite.Width, composite.Height};
  if (SHeldComposition& held = doc_.heldComposition(); held.on) {
    // Composed later with the grid: every composition of a replay draws it
    // (the grid is drawn only where the document shows one). A layer that
    // stops being the picture leaves the whole composite to be made.
    if (doc_.pictureInLayer() && !layerStaysPictureIn(r)) {
      leavePicture();
      r = all;
    }
    markPending(held.pending, xywhToRect(r));
    return;
  }
  if (doc_.pictureInLayer()) {
    // The layer still is the picture while the change left it opaque:
    // there is nothing to compose but the zoomed-out view's samples of the
    // rectangle. Otherwise the composite is made whole again, once.
    if (layerStaysPictureIn(r)) {
      // The samples are those of the picture: its see-through tiles the paper.
      const CPictureReader picture(doc_);
      if (picture.layerTiles() != nullptr)
        doc_.reducedView().update(*picture.layerTiles(), r);
      else
        doc_.reducedView().drop();
      return;
    }
    leavePicture();
    r = all;
  } else if (mayTakeLayer && r.Width == all.Width && r.Height == all.Height &&
             mayReadPictureFromLayer(composite.size()) && layerIsPictureIn(all) && becomePicture()) {
    // The whole picture is the layer's pixels as they are: the composite's
    // rows would be a second copy of them.
    return;
  }
  const SComposeSettings settings = composeSettings();
  // Every pixel of a part is composed: rows shared before are not filled
  // with their colour first unless the part is narrower than the plane.
  const auto inPlace = [&](const SRectXYWH& part) {
    if (part.Width < composite.Width)
      composite.ownRows(part.Y, part.Height);
    else
      composite.ownRowsToOverwrite(part.Y, part.Height);
    (void)composeLayers(composite, *doc_.layers(), settings, part);  // a clip result only
    if (withGrid) drawGrid(part);
  };
  if (r.Width < composite.Width) {
    // Part of a row never makes it flat: the rows become their own.
    inPlace(r);
    return;
  }
  const int32_t rows = shareBandRows(composite), bottom = r.Y + r.Height;
  TBandPlane apart;  // made for the first band over shared rows
  // Bands over shared rows are composed apart while the bands before shared
  // some of their rows: a picture of flat areas never touches memory for
  // its flat rows. Once a band shares none (a photograph's), the next are
  // composed in place, sparing a copy of every row, until one shares again.
  bool flatSoFar = true;
  for (int32_t y = r.Y; y < bottom;) {
    const SRectXYWH band{r.X, y, r.Width, std::min(rows, bottom - y)};
    const bool overShared = composite.anyShared(band.Y, band.Height);
    if (overShared && flatSoFar && (apart.IsAllocated() || apart.make(composite.Width, composite.Height, rows))) {
      (void)apart.layBand(band.Y);  // the band's rows, inside the picture
      (void)composeLayers(apart, *doc_.layers(), settings, band);  // a clip result only
      if (withGrid) drawGridInto(apart, band);
      composite.takeRows(apart, band.Y, band.Height);
      flatSoFar = composite.anyShared(band.Y, band.Height);
      y += band.Height;
      continue;
    }
    // Bands of own rows are composed in place in one go, as a composite
    // without shared rows always was; bands over shared rows a few at a time.
    int32_t end = y + band.Height;
    if (overShared)
      end = std::min(bottom, y + rows * kInPlaceSharedBands);
    else
      while (end < bottom && !composite.anyShared(end, std::min(rows, bottom - end))) end += std::min(rows, bottom - end);
    const SRectXYWH run{r.X, y, r.Width, end - y};
    inPlace(run);
    const int32_t shared = composite.shareFlatRows(run.Y, run.Height);
    if (overShared) flatSoFar = shared > 0;
    y = end;
  }
}

bool CDocCompose::layerIsPictureIn(const SRectXYWH& rect) {
  if (!opaqueLayerIsComposite()) return false;
  // Whole tiles: a write into part of a see-through tile commits all of it,
  // its other pixels see-through too, which only a uniform tile may be.
  const CBlockVMTC& image = *doc_.getLayer(0)->image;
  SRectXYWH tiles = rect;
  image.alignToTiles(tiles);
  return opaqueIn(image, tiles);
}

bool CDocCompose::layerStaysPictureIn(const SRectXYWH& rect) {
  if (!opaqueLayerIsComposite()) return false;
  CBlockVMTC& image = *doc_.getLayer(0)->image;
  if (!image.notingWrites())
    return layerIsPictureIn(SRectXYWH{0, 0, image.width(), image.height()}) && image.noteWrites();
  if (!layerIsPictureIn(rect)) return false;
  // Every tile the check read is opaque, or uniform and opaque or wholly
  // see-through: what was written there since is seen as it is now.
  SRectXYWH tiles = rect;
  image.alignToTiles(tiles);
  image.forgetWriteMarks(tiles);
  return true;
}

bool CDocCompose::becomePicture() {
  CBlockVMTC& image = *doc_.getLayer(0)->image;
  image.stopNotingWrites();  // marks from before the check say nothing now
  if (!image.noteWrites()) return false;
  doc_.composite().releaseOwnRows();
  doc_.setPictureInLayer(true);
  return true;
}

void CDocCompose::leavePicture() {
  const CLayerData* layer = doc_.getLayer(0);
  if (layer != nullptr && layer->hasImage()) layer->image->stopNotingWrites();
  doc_.setPictureInLayer(false);
}

void CDocCompose::keepCompositeWhole() {
  if (!doc_.pictureInLayer()) return;
  leavePicture();
  const SHeldComposition held = doc_.heldComposition();
  doc_.heldComposition() = {};
  try {
    composeRectNow(SRectXYWH{0, 0, doc_.composite().Width, doc_.composite().Height}, true, false);
  } catch (const std::bad_alloc&) {
    // As composeRect: the picture shows what the composite holds until it
    // is composed again.
    debugOutput("CDocCompose::keepCompositeWhole: caught an exception!\\n");
    doc_.showOutOfMemoryMessage();
  }
  doc_.heldComposition() = held;
}

void CDocCompose::composeAfterFirstPaint() {
  if (doc_.compositeAfterPaint()) keepCompositeWhole();
}

bool CDocCompose::composeInto(TMTC& plane, const SRectXYWH& rect, bool withGrid) const {
  SRectXYWH r = rect;
  if (doc_.layers() == nullptr || !isPlaneReady(&plane) || !plane.clipRectWH(r)) return false;
  if (!composeLayers(plane, *doc_.layers(), composeSettings(), r)) return false;
  if (withGrid) drawGridInto(plane, r);
  return true;
}

void CDocCompose::composeOpened(bool withGrid) {
  const std::unique_ptr<SComposedAtRead> read = std::move(doc_.composedAtRead());
  TSharedRowTTC& composite = doc_.composite();
  const SRectXYWH all{0, 0, composite.Width, composite.Height};
  const SComposeSettings now = composeSettings();
  const bool asRead = read != nullptr && composite.IsAllocated() && read->size == composite.size() &&
                      doc_.layers() != nullptr && read->layers == doc_.layers() &&
                      read->layerCount == doc_.layers()->count() && read->settings.canvasColor == now.canvasColor &&
                      read->settings.standardMode == now.standardMode &&
                      read->settings.paperPixel == now.paperPixel && !doc_.view().showGrid() &&
                      !doc_.heldComposition().on && !doc_.pictureInLayer();
  if (!asRead) {
    composeRect(all, withGrid);
    return;
  }
  if (read->layerIsPicture) {
    // The read found every tile of the only layer opaque or wholly
    // see-through: the whole composition would find the layer the picture
    // (its attributes are asked again), and nothing is read again for it.
    // Its image notes the tiles written since the check.
    if (mayReadPictureFromLayer(composite.size()) && opaqueLayerIsComposite() &&
        doc_.getLayer(0)->image->notingWrites()) {
      composite.releaseOwnRows();
      doc_.setPictureInLayer(true);
    } else {
      composeRect(all, withGrid);
    }
    return;
  }
  // The runs of bands the read left, each as composeRect composes it: the
  // bands of a run are cut as a whole composition cuts them.
  const int32_t rows = kComposeBandRows;
  forEachBandRun(read->bands, false, [&](size_t first, size_t end) {
    const int32_t y = int32_t(first) * rows;
    const int32_t bottom = std::min(composite.Height, int32_t(end) * rows);
    // A run over the whole plane is the whole composition, which may still
    // find the layer the picture.
    composeRect(SRectXYWH{0, y, composite.Width, bottom - y}, withGrid);
  });
}

void CDocCompose::redraw(bool withGrid) {
  composeRect(SRectXYWH{0, 0, doc_.composite().Width, doc_.composite().Height}, withGrid);
  invalidate();
}

void CDocCompose::redrawFull() {
  drawGridAll();
  invalidate();
}

void CDocCompose::invalidate() {
  if (IDocWindow* owner = doc_.ownerWindow()) owner->invalidateView();
}

void CDocCompose::holdComposition(bool on) {
  if (!on) composePending();
  doc_.heldComposition().on = on;
}

void CDocCompose::composePiece(const SRectXYWH& piece, bool withGrid) {
  doc_.composedAtRead().reset();  // as composeRect
  SHeldComposition& held = doc_.heldComposition();
  TSharedRowTTC& composite = doc_.composite();
  SRectXYWH r = piece;
  if (!held.on || doc_.layers() == nullptr || !composite.IsAllocated() || !composite.clipRectWH(r)) {
    composeRect(piece, withGrid);
    return;
  }
  CTileMarks& tiles = held.pendingTiles;
  if (!tiles.valid() || tiles.imageSize() != composite.size()) {
    // Marks over a composite of another size stand as the rectangle around them.
    if (!isEmptyRect(held.tilesAround)) markPending(held.pending, held.tilesAround);
    held.tilesAround = TRect{};
    tiles.reset(composite.size(), kPieceTileShift);
    if (!tiles.valid()) {
      markPending(held.pending, xywhToRect(r));
      return;
    }
  }
  tiles.markBox(r.X, r.Y, int64_t{r.X} + r.Width, int64_t{r.Y} + r.Height);
  markPending(held.tilesAround, xywhToRect(r));
}

void CDocCompose::composePending() { composeHeldMarks(nullptr); }

void CDocCompose::composePendingWith(const std::function<void(const TRect&)>& compose) { composeHeldMarks(&compose); }

void CDocCompose::composeHeldMarks(const std::function<void(const TRect&)>* compose) {
  SHeldComposition& held = doc_.heldComposition();
  const TRect pending = held.pending, preview = pendingPreviewOf(doc_);
  const bool wasOn = held.on;
  // Composing with the hold off marks nothing more: the pieces stay as
  // they are while they are walked.
  held.on = false;
  held.pending = TRect{};
  const auto composeOne = [&](const TRect& r) {
    if (compose != nullptr)
      (*compose)(r);
    else
      composeRect(rectToXYWH(r), true);
  };
  if (!isEmptyRect(pending)) composeOne(pending);
  const CTileMarks& tiles = held.pendingTiles;
  if (!tiles.empty()) {
    std::vector<SRectXYWH> runs;
    bool listed = true;
    try {
      runs = tiles.runs(SRectXYWH{0, 0, tiles.imageSize().W, tiles.imageSize().H});
    } catch (const std::bad_alloc&) {
      listed = false;
    }
    // A run the rectangle held is composed already.
    const auto done = [&](const SRectXYWH& run) {
      TRect r = xywhToRect(run), common = r;
      return intersectRect(common, pending) && common == r;
    };
    if (listed) std::erase_if(runs, done);
    if (!listed || compose != nullptr || !composeRunsNow(runs)) {
      tiles.forEachRun(SRectXYWH{0, 0, tiles.imageSize().W, tiles.imageSize().H}, [&](const SRectXYWH& run) {
        if (!done(run)) composeOne(xywhToRect(run));
      });
    }
  }
  forgetMarked(held);
  if (!isEmptyRect(preview)) updatePreviewRect(preview);
  held.on = wasOn;
}

bool CDocCompose::composeRunsNow(const std::vector<SRectXYWH>& runs) {
  TSharedRowTTC& composite = doc_.composite();
  if (runs.empty() || doc_.layers() == nullptr || !composite.IsAllocated()) return true;
  // Where the layer is the picture the composite holds no rows to compose
  // into: each run is asked of composeRect, which keeps the layer as the
  // picture while the run left it opaque.
  if (doc_.pictureInLayer()) return false;
  // Runs of a tile row at most tall: each lies in one band of the
  // composition, so that composing one alone gives the pixels composing
  // a larger rectangle gives (composeLayers cuts its bands alike).
  std::vector<SRectXYWH> parts;
  std::vector<size_t> rowStarts;  // where each tile row's runs begin in parts
  try {
    for (SRectXYWH r : runs) {
      if (!composite.clipRectWH(r)) continue;
      // A run across the whole width goes apart, where its rows may stay shared.
      if (r.Width >= composite.Width || r.Height > kComposeBandRows ||
          r.Y / kComposeBandRows != (r.Y + r.Height - 1) / kComposeBandRows)
        return false;
      if (parts.empty() || parts.back().Y != r.Y) rowStarts.push_back(parts.size());
      parts.push_back(r);
    }
    // The rows are owned first, one tile row at a time, on this thread: the
    // sharing of rows is the plane's own state.
    for (const size_t start : rowStarts) composite.ownRows(parts[start].Y, parts[start].Height);
  } catch (const std::bad_alloc&) {
    return false;  // the plain walk composes them, telling of a shortage
  }
  rowStarts.push_back(parts.size());
  const SComposeSettings settings = composeSettings();
  const CLayerMngr& layers = *doc_.layers();
  // Each tile row writes only its own rows and reads the layers alone: the
  // same pixels on any number of cores.
  return parallelFor(int64_t(rowStarts.size()) - 1, [&](int64_t k, int) {
    for (size_t i = rowStarts[size_t(k)]; i < rowStarts[size_t(k) + 1]; ++i) {
      (void)composeLayers(composite, layers, settings, parts[i]);  // a clip result only
      drawGridInto(composite, parts[i]);
    }
  });
}

void CDocCompose::composeAllNow(bool withGrid) {
  SHeldComposition& held = doc_.heldComposition();
  const TRect preview = pendingPreviewOf(doc_);
  const bool wasOn = held.on;
  held.on = false;
  forgetMarked(held);
  composeRect(SRectXYWH{0, 0, doc_.composite().Width, doc_.composite().Height}, withGrid);
  held.on = wasOn;
  // The preview follows when the hold lets it.
  if (!isEmptyRect(preview)) updatePreviewRect(preview);
}

bool CDocCompose::opaqueLayerIsComposite() {
  // An opaque Normal layer at full opacity over the shown paper gives every
  // pixel it covers its own colour exactly (see paper_compose.cpp, on layers
  // hidden under opaque ones): the composite of such a layer covering the
  // document alone is a copy of its rows.
  const TSharedRowTTC& composite = doc_.composite();
  const CLayerData* layer = doc_.layerCount() == 1 ? doc_.getLayer(0) : nullptr;
  const SComposeSettings settings = composeSettings();
  return layer != nullptr && layer->hasImage() && layer->visible && layer->opacity == 255 && !layer->dissolve &&
         layer->blendMode == lbmNormal && layer->offsetX == 0 && layer->offsetY == 0 &&
         layer->width == composite.Width && layer->height == composite.Height &&
         layer->imageWidth() == composite.Width && layer->imageHeight() == composite.Height &&
         settings.canvasColor && settings.standardMode && !doc_.view().showGrid() && composite.IsAllocated();
}

bool CDocCompose::takeLayerAsPicture() {
  // Known opaque by the caller: the layer is the picture, read from its
  // tiles, while the document keeps its composite (a document that does not
  // composes a band at a time and reads nothing of it).
  // A picture under the size read from its layer for good is so read only
  // until the window's first paint, which then waits for no composite.
  if (!doc_.keepsComposite()) return false;
  const SSize size = doc_.composite().size();
  const bool untilPainted = mayComposeAfterFirstPaint(size);
  if (!untilPainted && !mayReadPictureFromLayer(size)) return false;
  if (!becomePicture()) return false;
  if (untilPainted) doc_.setCompositeAfterPaint();
  return true;
}

void CDocCompose::endWholeComposition(const TRect& preview) {
  SHeldComposition& held = doc_.heldComposition();
  const bool wasOn = held.on;
  held.on = false;
  forgetMarked(held);
  held.on = wasOn;
  if (!isEmptyRect(preview)) updatePreviewRect(preview);
}

bool CDocCompose::composeAllNowFromOpaqueRows(const std::function<bool(int32_t y, uint8_t* row)>& rowOf) {
  if (!opaqueLayerIsComposite()) return false;
  TSharedRowTTC& composite = doc_.composite();
  const TRect preview = pendingPreviewOf(doc_);
  if (takeLayerAsPicture()) {
    endWholeComposition(preview);
    return true;
  }
  // A band at a time, its flat rows shared once it is in, as composing it
  // would: a flat picture never holds all of its rows.
  const int32_t rows = shareBandRows(composite);
  for (int32_t y = 0; y < composite.Height; y += rows) {
    const int32_t count = std::min(rows, composite.Height - y);
    composite.ownRowsToOverwrite(y, count);
    for (int32_t r = y; r < y + count; ++r)
      if (!rowOf(r, composite.PixelAddress(0, r))) return false;
    (void)composite.shareFlatRows(y, count);
  }
  endWholeComposition(preview);
  return true;
}

bool CDocCompose::composeAllNowFromOpaquePlane(TSharedRowTTC& made) {
  TSharedRowTTC& composite = doc_.composite();
  if (!made.IsAllocated() || made.Width != composite.Width || made.Height != composite.Height ||
      !opaqueLayerIsComposite())
    return false;
  const TRect preview = pendingPreviewOf(doc_);
  if (!takeLayerAsPicture()) composite.swapPixels(made);
  endWholeComposition(preview);
  return true;
}

CWholeCompositeScope::CWholeCompositeScope(TPaper& doc) : doc_(doc), made_(doc.pictureInLayer()) {
  CDocCompose(doc_).keepCompositeWhole();
}

CWholeCompositeScope::~CWholeCompositeScope() {
  // A whole composition finds the layer the picture again, unless the
  // reader changed the document meanwhile.
  if (made_ && !doc_.pictureInLayer()) CDocCompose(doc_).composeRect(SRectXYWH{0, 0, doc_.composite().Width, doc_.composite().Height}, true);
}

// ---- grid ----------------------------------------------------------------------------------------

void CDocCompose::setGridSize(bool show, int32_t gx, int32_t gy, bool redrawNow) {
  doc_.view().setGrid(show, gx, gy);
  if (redrawNow) redraw(true);
  invalidate();
}

void CDocCompose::drawGrid(const SRectXYWH& rect) {
  const CViewState& view = doc_.view();
  if (!view.showGrid()) return;
  if (SHeldComposition& held = doc_.heldComposition(); held.on) {
    // Composing the rectangle again draws its grid as well.
    SRectXYWH r = rect;
    if (doc_.composite().IsAllocated() && doc_.composite().clipRectWH(r)) markPending(held.pending, xywhToRect(r));
    return;
  }
  if (doc_.pictureInLayer()) {
    // Made whole again with the grid it now shows.
    keepCompositeWhole();
    return;
  }
  doc_.composite().ownRows(rect.Y, rect.Height);
  drawGridInto(doc_.composite(), rect);
}

void CDocCompose::drawGridInto(TMTC& plane, const SRectXYWH& rect) const {
  const CViewState& view = doc_.view();
  if (!view.showGrid()) return;
  const uint32_t setting = doc_.services().viewPrefs().gridColor();
  // The preference holds a colour value (red low) with the opacity on top.
  const uint32_t colour = colorToPixel(setting & 0x00FFFFFFu);
  (void)drawGridLines(plane, xywhToRect(rect), view.gridX(), view.gridY(), colour, setting >> 24,
                      doc_.showCanvasColor());  // display only: nothing to undo
}

void CDocCompose::drawGridAll() { drawGrid(SRectXYWH{0, 0, doc_.composite().Width, doc_.composite().Height}); }

// ---- background display --------------------------------------------------------------------------

bool CDocCompose::setBackgroundDisplay(bool canvasColor, bool bgPattern, bool repaint) {
  if (!doc_.paperColor().isWhite()) return false;
  if (canvasColor == doc_.showCanvasColor() && bgPattern == doc_.showBgPattern()) return false;
  doc_.setBackgroundFlags(canvasColor, bgPattern);
  if (repaint) doc_.repaintLayer(doc_.currentLayerIndex());
  return true;
}

bool CDocCompose::toggleCanvasColor(bool value) { return setBackgroundDisplay(value, doc_.showBgPattern(), true); }

bool CDocCompose::toggleBgPattern(bool value) { return setBackgroundDisplay(doc_.showCanvasColor(), value, true); }

// ---- thumbnails and preview ----------------------------------------------------------------------

void CDocCompose::updateThumbnails(bool skipLayer, int32_t layerIndex) {
  updateLayerPreview(skipLayer, layerIndex, TRect{0, 0, doc_.composite().Width, doc_.composite().Height});
}

void CDocCompose::updateLayerRect(bool skipLayer, int32_t layerIndex, int32_t x, int32_t y, int32_t w, int32_t h) {
  updateLayerPreview(skipLayer, layerIndex, xywhToRect(SRectXYWH{x, y, w, h}));
}

void CDocCompose::updateLayerPreview(bool skipLayer, int32_t layerIndex, const TRect& rect) {
  if (!skipLayer) {
    CLayerData* layer = doc_.getLayer(layerIndex);
    if (layer != nullptr && layer->thumbnail && layer->thumbnail->IsAllocated()) {
      // Drawn when the layer list shows it (or a copy takes it), not here:
      // a replay or a preview then spends nothing on thumbnails nobody sees.
      TRect r = rect;
      offsetRect(r, layer->offsetX, layer->offsetY);
      layer->markThumbnailChanged(rectToXYWH(r));
      const IDocWindow* owner = doc_.ownerWindow();
      if (owner == nullptr || !owner->isReplaying()) doc_.services().toolWindowLink().refreshLayerList();
    }
  }
  TRect p;
  const TMTC& preview = doc_.preview();
  if (preview.IsAllocated() && mapRectToPlane(rect, doc_.composite().size(), preview.size(), p)) updatePreviewRect(p);
}

void CDocCompose::updatePreviewRect(const TRect& previewRect) {
  if (SHeldComposition& held = doc_.heldComposition(); held.on) {
    markPending(held.pendingPreview, previewRect);
    return;
  }
  const SRectXYWH r = rectToXYWH(previewRect);
  TMTC& preview = doc_.preview();
  // The preview is reduced from the composite's rows.
  if (preview.IsAllocated()) keepCompositeWhole();
  if (!downsampleRect4x4(doc_.composite(), preview, r.X, r.Y, r.Width, r.Height)) return;
  if (doc_.showCanvasColor()) return;
  if (doc_.showBgPattern()) {
    compositeOnChecker(preview, previewRect, TPoint{0, 0}, SSize{kCheckCell, kCheckCell},
                       0xFF000000u | kCheckOddColor, 0xFF000000u | kCheckEvenColor);
  } else {
    compositeOnColor(preview, previewRect, 0xFFFFFFFFu);
  }
}

void CDocCompose::updateAllThumbnails() {
  for (int32_t i = 0; i < doc_.layerCount(); ++i) updateLayerThumbnail(i);
  // The layer list shows them now, not at its next click: after a replay
  // its rows would show the thumbnails of the empty start.
  const IDocWindow* owner = doc_.ownerWindow();
  if (owner == nullptr || !owner->isReplaying()) doc_.services().toolWindowLink().refreshLayerList();
}

void CDocCompose::markLayerThumbnail(int32_t layerIndex) {
  CLayerData* layer = doc_.getLayer(layerIndex);
  if (layer == nullptr || !layer->thumbnail || !layer->thumbnail->IsAllocated()) return;
  layer->markThumbnailChanged(SRectXYWH{layer->offsetX, layer->offsetY, layer->width, layer->height});
}

void CDocCompose::updateLayerThumbnail(int32_t layerIndex) {
  // A thumbnail that fails stays stale.
  if (CLayerData* layer = doc_.getLayer(layerIndex)) (void)layer->updateThumbnail();
}

// ---- links ---------------------------------------------------------------------------------------

uint32_t linkedOpacity(const TPaper& doc, int32_t layerIndex, LinkOpacityTable& table) {
  const CLayerData* layer = doc.getLayer(layerIndex);
  return layer != nullptr ? linkedOpacityOf(*layer, table) : 0;
}

}  // namespace pg
