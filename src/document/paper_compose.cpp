// The layers composed into the composite, the grid, the transparent display
// and the view resampling kernels. The document's composition built on them
// is CDocCompose (doc_compose.cpp).
#include "core/saturate.h"
#include "document/paper_compose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/blend_modes.h"
#include "core/blend_rows.h"
#include "core/block_image.h"
#include "core/composite_core.h"
#include "core/fixed_point.h"
#include "core/limits.h"
#include "core/parallel.h"
#include "core/plane_ops.h"
#include "document/layer_blend.h"
#include "document/layer_mngr.h"
#include "document/layer_render.h"
#include "document/paper_view.h"

namespace pg {

namespace {

// The part of a layer's image under rect of the document, and where it lands
// in the plane; false when the layer's image lies elsewhere. Worked out in 64
// bits, so that no offset read from a file can wrap a coordinate.
bool layerSource(const CLayerData& layer, const SRectXYWH& rect, SRectXYWH& src, TPoint& at) {
  const int64_t x0 = std::max<int64_t>(int64_t{rect.X} + layer.offsetX, 0);
  const int64_t y0 = std::max<int64_t>(int64_t{rect.Y} + layer.offsetY, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{rect.X} + rect.Width + layer.offsetX, layer.imageWidth());
  const int64_t y1 = std::min<int64_t>(int64_t{rect.Y} + rect.Height + layer.offsetY, layer.imageHeight());
  if (x0 >= x1 || y0 >= y1) return false;
  src = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
         static_cast<int32_t>(y1 - y0)};
  at = {static_cast<int32_t>(x0 - layer.offsetX), static_cast<int32_t>(y0 - layer.offsetY)};
  return true;
}

// Calls f with the runs of rect (inside the image) that are not whole tiles
// of uniform transparent pixels: per row of tiles, the spans between them.
template <class F>
void forEachShownRun(const CBlockVMTC& image, const SRectXYWH& rect, F&& f) {
  const int32_t shift = CBlockVMTC::kShift, edge = CBlockVMTC::kEdge;
  const int32_t right = rect.X + rect.Width, bottom = rect.Y + rect.Height;
  const int32_t firstColumn = rect.X >> shift, lastColumn = (right - 1) >> shift;
  for (int32_t row = rect.Y >> shift; row <= (bottom - 1) >> shift; ++row) {
    const int32_t y0 = std::max(rect.Y, row * edge), y1 = std::min(bottom, (row + 1) * edge);
    int32_t start = -1;
    for (int32_t column = firstColumn; column <= lastColumn + 1; ++column) {
      bool clear = true;  // past the last column: ends the run
      if (column <= lastColumn) {
        const STileRec* t = image.tileAtIndex(column, row);
        clear = t != nullptr && !t->committed() && pixelAlpha(t->uniform) == 0;
      }
      if (!clear && start < 0) start = column;
      if (clear && start >= 0) {
        const int32_t x0 = std::max(rect.X, start * edge), x1 = std::min(right, column * edge);
        f(SRectXYWH{x0, y0, x1 - x0, y1 - y0});
        start = -1;
      }
    }
  }
}

bool takesPart(const CLayerData& layer) { return layer.visible && layer.opacity > 0 && layer.hasImage(); }

// ---- layers hidden under opaque ones ----
//
// Over the paper, a Normal layer at full opacity whose pixels are all opaque
// gives every pixel it covers its own colour: the lerp at alpha 255 is the
// source exactly (floor(255 s / 255) = s), and the alpha stays the
// background's, 255, which every operator of this display keeps: the result
// is the layer's pixel itself. What the layers under it and the background
// did there is overwritten, so they are not composed there at all, and the
// layer's pixels are copied as they are checked. This is worked out for
// cells of kCellEdge x kCellEdge document pixels.

constexpr int32_t kCellEdge = CBlockVMTC::kEdge;
// The cells of one band: its rows of cells (a band of kComposeBandRows rows
// starting at a multiple of it) and the columns of the widest document.
constexpr int32_t kBandCellRows = kComposeBandRows / kCellEdge;
constexpr int32_t kMaxCellColumns = kMaxImageWidth / kCellEdge + 2;
static_assert(kComposeBandRows % kCellEdge == 0, "bands hold whole rows of cells");

// Whether the layer can hide the layers under it at all: a Normal layer at
// full opacity, or a Multiply one as the lowest layer that meets the band
// with nothing under it but white paper (a new layer's mode over the usual
// paper): white times s is s (floor(255 s / 255) = s, the screen of s at
// full alpha is s), and the alpha stays 255, so its opaque pixels are given
// exactly as a Normal layer's.
bool mayCover(const CLayerData& layer, const SComposeSettings& s, bool lowest) {
  if (!s.canvasColor || !s.standardMode || !takesPart(layer) || layer.opacity != 255 || layer.dissolve) return false;
  return layer.blendMode == lbmNormal ||
         (lowest && layer.blendMode == lbmMultiply && composeBackground(s) == 0xFFFFFFFFu);
}

// Copies rect of the image (inside it) to at in the plane as long as its
// pixels are opaque; answers whether all were (else the plane holds a part
// of them there).
bool copyIfOpaque(TMTC& plane, const CBlockVMTC& image, const SRectXYWH& rect, TPoint at) {
  const int32_t shift = CBlockVMTC::kShift, edge = CBlockVMTC::kEdge;
  const int32_t right = rect.X + rect.Width, bottom = rect.Y + rect.Height;
  for (int32_t row = rect.Y >> shift; row <= (bottom - 1) >> shift; ++row)
    for (int32_t column = rect.X >> shift; column <= (right - 1) >> shift; ++column) {
      const STileRec* t = image.tileAtIndex(column, row);
      if (t == nullptr) return false;
      const int32_t x0 = std::max(rect.X, column * edge), x1 = std::min(right, (column + 1) * edge);
      const int32_t y0 = std::max(rect.Y, row * edge), y1 = std::min(bottom, (row + 1) * edge);
      const SRectXYWH to{at.X + (x0 - rect.X), at.Y + (y0 - rect.Y), x1 - x0, y1 - y0};
      const uint32_t* px = image.tilePixels(*t);
      if (px == nullptr) {
        if (pixelAlpha(t->uniform) != 255) return false;
        fillRectNoClip(plane, to, t->uniform);
        continue;
      }
      for (int32_t y = y0; y < y1; ++y) {
        const uint32_t* p = px + size_t(y & (edge - 1)) * size_t(edge) + size_t(x0 & (edge - 1));
        uint32_t* out = plane.pixelAt(to.X, to.Y + (y - y0));
        // The AND of a row, four pixels at a time in vector lanes (the
        // compiler at the build's level does not vectorise a loop whose
        // source and target might overlap), no branch a pixel.
        using V4 = uint32_t __attribute__((vector_size(16)));
        V4 all4 = ~V4{};
        int32_t x = 0;
        for (; x + 4 <= to.Width; x += 4) {
          V4 v;
          std::memcpy(&v, p + x, sizeof v);
          all4 &= v;
          std::memcpy(out + x, &v, sizeof v);
        }
        uint32_t all = all4[0] & all4[1] & all4[2] & all4[3];
        for (; x < to.Width; ++x) {
          all &= p[x];
          out[x] = p[x];
        }
        if (pixelAlpha(all) != 255) return false;
      }
    }
  return true;
}

// Whether the layer covers the whole of cell (document coordinates) with
// opaque pixels; if so they are now the plane's there.
bool coverCell(TMTC& plane, const CLayerData& layer, const SRectXYWH& cell) {
  SRectXYWH src;
  TPoint at;
  if (!layerSource(layer, cell, src, at)) return false;
  if (src.Width != cell.Width || src.Height != cell.Height) return false;
  return copyIfOpaque(plane, *layer.image, src, TPoint{cell.X, cell.Y});
}

// Below this many pixels a rectangle (a stroke's dirty part) is composed on
// the calling thread: waking the others would cost more than it saves.
constexpr int64_t kParallelComposePixels = int64_t{1} << 18;

}  // namespace

// ---- composition ------------------------------------------------------------------------

uint32_t composeBackground(const SComposeSettings& s) {
  return s.canvasColor ? (0xFF000000u | (s.paperPixel & 0x00FFFFFFu)) : 0x00FFFFFFu;
}

namespace {

// src of the layer's image (inside it) blended onto the plane at `at`, as
// composeLayer blends it.
bool blendLayerPiece(TMTC& plane, const CLayerData& layer, const SComposeSettings& s, const SRectXYWH& src, TPoint at) {
  CBlockVMTC& image = *layer.image;
  if (s.canvasColor) {
    if (s.standardMode) return image.blendLayerToPlane(plane, layerBlendAttr(layer), src, at);
    return image.blendLayerToPlane2(plane, layerBlendAttr(layer), src, at);
  }
  // The transparent composite is a merge of every layer into a Normal base
  // that keeps its alpha: link kind 3, transparent sources skipped. These
  // operators work pixel by pixel, so the runs of tiles that are uniform and
  // transparent, which leave the base as it is, are not walked at all.
  PixelOp32 op = mergeOperator(findLinkPair(lbmNormal, layer.blendMode, 3), lbmNormal, layer.blendMode);
  SPixelBlendOps ops{};
  if (op == nullptr && !linkMergeOps(lbmNormal, layer.blendMode, true, ops)) return false;
  bool any = false;
  forEachShownRun(image, src, [&](const SRectXYWH& run) {
    const TPoint to{at.X + (run.X - src.X), at.Y + (run.Y - src.Y)};
    any |= op != nullptr ? image.blendPlane(plane, to, op, layer.opacity, 255, run)
                         : image.blendPlaneMasked(plane, to, ops, layer.opacity, 255, run);
  });
  return any;
}

}  // namespace

bool composeLayer(TMTC& plane, const CLayerData& layer, const SComposeSettings& s, SRectXYWH rect) {
  if (!layer.hasImage() || !isPlaneReady(&plane) || !plane.clipRectWH(rect)) return false;
  SRectXYWH src;
  TPoint at;
  if (!layerSource(layer, rect, src, at)) return false;
  return blendLayerPiece(plane, layer, s, src, at);
}

bool composeLonePieceInto(TMTC& plane, TPoint at, const CLayerData& layer, const SComposeSettings& s, SRectXYWH src) {
  if (!layer.hasImage() || !isPlaneReady(&plane) || !layer.image->clipXYWH(src) || at.X < 0 || at.Y < 0 ||
      int64_t{at.X} + src.Width > plane.Width || int64_t{at.Y} + src.Height > plane.Height)
    return false;
  fillRectNoClip(plane, SRectXYWH{at.X, at.Y, src.Width, src.Height}, composeBackground(s));
  (void)blendLayerPiece(plane, layer, s, src, at);  // false only where nothing was blended
  return true;
}

namespace {

// The layers that take part in the picture and whose image meets the band,
// bottom first: a layer elsewhere adds nothing there, so neither the check
// for covered cells nor the composition walks it. Ten thousand small layers
// cost each band a pass over the list, not a test in every cell.
void layersMeeting(const CLayerMngr& layers, const SRectXYWH& band, std::vector<int32_t>& meeting) {
  meeting.clear();
  SRectXYWH src;
  TPoint at;
  for (int32_t i = 0; i < layers.count(); ++i) {
    const CLayerData& layer = *layers.getLayer(i);
    if (takesPart(layer) && layerSource(layer, band, src, at)) meeting.push_back(i);
  }
}

// For each cell of the band, the highest layer that covers it (see
// mayCover), whose pixels are then the plane's there, else -1 (the bottom
// layer covers too: its copy replaces the background's fill and its blend).
// Only the layers of meeting (those that meet the band, bottom first) are
// asked, and of those only the ones whose image holds the whole cell.
// Answers whether
// any cell is covered. first[r * kMaxCellColumns + c] is the cell of row r
// and column c of the band (cells counted from the band's first row and
// rect's first column, clipped to both).
bool coverCells(TMTC& plane, const CLayerMngr& layers, const std::vector<int32_t>& meeting, const SComposeSettings& s,
                const SRectXYWH& band, int32_t* first) {
  if (band.Width > kMaxImageWidth) return false;  // wider than any document: more cells than first holds
  // The layers that may cover a cell, top first, with their images'
  // rectangles on the document (64 bits: offsets come from files).
  struct SCoverer {
    int32_t index;
    int64_t left, top, right, bottom;
  };
  std::vector<SCoverer> coverers;
  try {
    for (auto it = meeting.rbegin(); it != meeting.rend(); ++it) {
      const CLayerData& layer = *layers.getLayer(*it);
      if (!mayCover(layer, s, *it == meeting.front())) continue;
      const int64_t left = -int64_t{layer.offsetX}, top = -int64_t{layer.offsetY};
      coverers.push_back({*it, left, top, left + layer.imageWidth(), top + layer.imageHeight()});
    }
  } catch (const std::bad_alloc&) {
    return false;  // no memory for the list: the plain way composes the band
  }
  if (coverers.empty()) return false;
  bool any = false;
  const int32_t right = band.X + band.Width, bottom = band.Y + band.Height;
  int32_t r = 0;
  for (int32_t y = band.Y; y < bottom; y = (y / kCellEdge + 1) * kCellEdge, ++r) {
    const int32_t h = std::min(bottom, (y / kCellEdge + 1) * kCellEdge) - y;
    int32_t c = 0;
    for (int32_t x = band.X; x < right; x = (x / kCellEdge + 1) * kCellEdge, ++c) {
      const SRectXYWH cell{x, y, std::min(right, (x / kCellEdge + 1) * kCellEdge) - x, h};
      int32_t from = -1;
      for (const SCoverer& k : coverers) {
        // A layer whose image leaves part of the cell out cannot cover it.
        if (k.left > cell.X || k.top > cell.Y || k.right < int64_t{cell.X} + cell.Width ||
            k.bottom < int64_t{cell.Y} + cell.Height)
          continue;
        if (coverCell(plane, *layers.getLayer(k.index), cell)) {
          from = k.index;
          break;
        }
      }
      first[r * kMaxCellColumns + c] = from;
      any |= from >= 0;
    }
  }
  return any;
}

// Calls f with each run of cells of a row of the band in which want(first
// of the cell) holds, as a rectangle of the plane.
template <class Want, class F>
void forEachCellRun(const SRectXYWH& band, const int32_t* first, Want&& want, F&& f) {
  const int32_t right = band.X + band.Width, bottom = band.Y + band.Height;
  int32_t r = 0;
  for (int32_t y = band.Y; y < bottom; y = (y / kCellEdge + 1) * kCellEdge, ++r) {
    const int32_t h = std::min(bottom, (y / kCellEdge + 1) * kCellEdge) - y;
    int32_t c = 0, runStart = -1;
    for (int32_t x = band.X;; x = (x / kCellEdge + 1) * kCellEdge, ++c) {
      const bool in = x < right && want(first[r * kMaxCellColumns + c]);
      if (in && runStart < 0) runStart = x;
      if (!in && runStart >= 0) {
        f(SRectXYWH{runStart, y, std::min(x, right) - runStart, h});
        runStart = -1;
      }
      if (x >= right) break;
    }
  }
}

}  // namespace

bool composeLayers(TMTC& plane, const CLayerMngr& layers, const SComposeSettings& s, SRectXYWH rect) {
  if (!isPlaneReady(&plane) || !plane.clipRectWH(rect)) return false;
  const uint32_t background = composeBackground(s);
  const int32_t bottom = rect.Y + rect.Height;
  // Bands end on multiples of the band height, so that the bands of a small
  // rectangle and of the whole picture cut the tiles alike.
  const int32_t firstBand = rect.Y / kComposeBandRows;
  const int32_t bands = (bottom - 1) / kComposeBandRows - firstBand + 1;
  auto composeBand = [&](int64_t k, int) {
    const int32_t y = std::max(rect.Y, (firstBand + int32_t(k)) * kComposeBandRows);
    const int32_t end = std::min(bottom, (firstBand + int32_t(k) + 1) * kComposeBandRows);
    const SRectXYWH band{rect.X, y, rect.Width, end - y};
    int32_t first[kBandCellRows * kMaxCellColumns];
    std::vector<int32_t> meeting;
    bool listed = true;
    try {
      layersMeeting(layers, band, meeting);
    } catch (const std::bad_alloc&) {
      listed = false;
    }
    if (!listed) {
      // No memory for the list: every layer that takes part is laid over the
      // background in turn (one that misses the band is clipped away), which
      // gives the same pixels, only slower. A composition never fails.
      fillRectNoClip(plane, band, background);
      for (int32_t i = 0; i < layers.count(); ++i)
        if (takesPart(*layers.getLayer(i))) (void)composeLayer(plane, *layers.getLayer(i), s, band);  // a clip result only
      return;
    }
    if (coverCells(plane, layers, meeting, s, band, first)) {
      // The cells no layer covers start from the background and take every
      // layer; a covered cell holds its layer's pixels and takes those above.
      forEachCellRun(band, first, [](int32_t f) { return f < 0; },
                     [&](const SRectXYWH& run) { fillRectNoClip(plane, run, background); });
      for (const int32_t i : meeting) {
        const CLayerData& layer = *layers.getLayer(i);
        forEachCellRun(band, first, [i](int32_t f) { return i > f; }, [&](const SRectXYWH& run) {
          (void)composeLayer(plane, layer, s, run);  // a clip result only
        });
      }
      return;
    }
    fillRectNoClip(plane, band, background);
    for (const int32_t i : meeting) (void)composeLayer(plane, *layers.getLayer(i), s, band);  // a clip result only
  };
  // A large rectangle's bands are composed on every core: each band writes
  // only its own rows and reads the layers alone, so the pixels are those of
  // one thread (a dissolve layer's dither depends on the pixel's place only).
  const bool parallel = bands > 1 && int64_t{rect.Width} * rect.Height >= kParallelComposePixels;
  if (parallel) {
    // The row kernels' level is decided on first use: here, before the other
    // threads read it.
    (void)rowKernelsUseAvx2();
    if (parallelFor(bands, composeBand)) return true;
  }
  for (int32_t k = 0; k < bands; ++k) composeBand(k, 0);
  return true;
}

// ---- grid ----------------------------------------------------------------------------------

void gridPixelOverWhite(uint32_t* dst, uint32_t colour, uint32_t alpha) {
  uint32_t p = *dst;
  const uint32_t a = pixelAlpha(p);
  if (a == 0) {
    p = 0xFFFFFFFFu;
  } else if (a < 255) {
    uint32_t white = 0xFFFFFFFFu;
    lerpPixelRgb(&white, p, a);
    p = white;
  }
  lerpPixelRgb(&p, colour, alpha);
  *dst = p;
}

bool drawGridLines(TMTC& plane, TRect rect, int32_t gridX, int32_t gridY, uint32_t colour, uint32_t alpha,
                   bool opaqueDisplay) {
  if (gridX < 1 || gridY < 1 || !plane.IsAllocated() || !plane.clipRect(rect)) return false;
  const PixelOp32 op = opaqueDisplay ? PixelOp32{&lerpPixelRgb} : PixelOp32{&gridPixelOverWhite};
  const int32_t a = static_cast<int32_t>(alpha & 0xFFu);
  // The clipped rectangle starts at 0 or more, so rounding up to the next
  // multiple is a plain division.
  for (int64_t x = (int64_t{rect.Left} + gridX - 1) / gridX * gridX; x < rect.Right; x += gridX) {
    const int32_t cx = static_cast<int32_t>(x);
    drawLine(plane, cx, rect.Top, a, cx, rect.Bottom - 1, a, colour, op);
  }
  for (int64_t y = (int64_t{rect.Top} + gridY - 1) / gridY * gridY; y < rect.Bottom; y += gridY) {
    const int32_t cy = static_cast<int32_t>(y);
    drawLine(plane, rect.Left, cy, a, rect.Right - 1, cy, a, colour, op);
  }
  return true;
}

// ---- the transparent display ---------------------------------------------------------------

uint32_t checkColorAt(int32_t x, int32_t y) {
  // Arithmetic shifts: the cells go on to the left of and above (0, 0).
  return (((x >> 3) + (y >> 3)) & 1) != 0 ? kCheckOddColor : kCheckEvenColor;
}

// ---- view resampling -----------------------------------------------------------------------

namespace {

// The destination rectangle of a magnification, clipped to dst; false when empty.
bool magnifiedRect(const TMTC& dst, const TMTC& src, SRectXYWH& srcRect, TPoint origin, int32_t k, TRect& out) {
  if (k < 1 || !isPlaneReady(&src) || !isPlaneReady(&dst) || !clipXYWHToSize(srcRect, src.size())) return false;
  const int64_t x0 = origin.X + int64_t{srcRect.X} * k, y0 = origin.Y + int64_t{srcRect.Y} * k;
  const int64_t x1 = x0 + int64_t{srcRect.Width} * k, y1 = y0 + int64_t{srcRect.Height} * k;
  const int64_t l = std::max<int64_t>(x0, 0), t = std::max<int64_t>(y0, 0);
  const int64_t r = std::min<int64_t>(x1, dst.Width), b = std::min<int64_t>(y1, dst.Height);
  if (l >= r || t >= b) return false;
  out = {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b)};
  return true;
}

}  // namespace

bool magnifyInto(TMTC& dst, const TMTC& src, SRectXYWH srcRect, TPoint origin, int32_t k) {
  TRect d;
  if (!magnifiedRect(dst, src, srcRect, origin, k, d)) return false;
  const size_t width = static_cast<size_t>(d.Right - d.Left);
  int64_t lastRow = -1;
  for (int32_t y = d.Top; y < d.Bottom; ++y) {
    uint32_t* out = dst.pixelAt(d.Left, y);
    const int64_t sy = (int64_t{y} - origin.Y) / k;
    if (sy == lastRow) {
      // The rows of one block are equal: copy the one above.
      std::memcpy(out, dst.pixelAt(d.Left, y - 1), width * 4);
      continue;
    }
    lastRow = sy;
    const uint32_t* in = src.pixelAt(0, static_cast<int32_t>(sy));
    for (int32_t x = d.Left; x < d.Right;) {
      const int64_t sx = (int64_t{x} - origin.X) / k;
      const int32_t runEnd = static_cast<int32_t>(std::min<int64_t>(d.Right, origin.X + (sx + 1) * k));
      std::fill(out + (x - d.Left), out + (runEnd - d.Left), in[sx]);
      x = runEnd;
    }
  }
  return true;
}

bool reference::magnifyInto(TMTC& dst, const TMTC& src, SRectXYWH srcRect, TPoint origin, int32_t k) {
  if (k < 1 || !isPlaneReady(&src) || !isPlaneReady(&dst) || !clipXYWHToSize(srcRect, src.size())) return false;
  bool any = false;
  for (int32_t sy = srcRect.Y; sy < srcRect.Y + srcRect.Height; ++sy)
    for (int32_t sx = srcRect.X; sx < srcRect.X + srcRect.Width; ++sx)
      for (int64_t j = 0; j < k; ++j)
        for (int64_t i = 0; i < k; ++i) {
          const int64_t x = origin.X + int64_t{sx} * k + i, y = origin.Y + int64_t{sy} * k + j;
          if (x < 0 || y < 0 || x >= dst.Width || y >= dst.Height) continue;
          *dst.pixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y)) = src.getPixel(sx, sy);
          any = true;
        }
  return any;
}

bool renderRotatedInto(TMTC& target, const TMTC& source, TRect rect, const SRotatedView& v, TMTC* mirror) {
  if (!(v.zoom > 0.0f) || !target.IsAllocated() || !target.clipRect(rect)) return false;
  const int32_t cx = target.Width / 2, cy = target.Height / 2;
  const float inv = 1.0f / v.zoom;
  // Per-pixel steps and row starts in 16.16, as single floats.
  const int64_t stepX = floatToFix(v.cosA * inv);
  const int64_t stepY = floatToFix(v.sinA * inv);
  const float left = static_cast<float>(rect.Left);
  const float baseX = left * v.cosA * inv + static_cast<float>(v.origin.X);
  const float baseY = left * v.sinA * inv + static_cast<float>(v.origin.Y);
  const float fx = static_cast<float>(-cx) * inv;
  const bool ready = isPlaneReady(&source);
  const int64_t w16 = ready ? int64_t{source.Width} << 16 : 0;
  const int64_t h16 = ready ? int64_t{source.Height} << 16 : 0;
  // Negative positions fail too: the window's test compares unsigned.
  const auto inside = [&](int64_t x16, int64_t y16) { return x16 >= 0 && y16 >= 0 && x16 < w16 && y16 < h16; };
  const auto row = [&](int32_t y) {
    const float fy = static_cast<float>(y - cy) * inv;
    int64_t sx = floatToFix(v.cosA * fx - v.sinA * fy + baseX);
    int64_t sy = floatToFix(v.sinA * fx + v.cosA * fy + baseY);
    // Along a turned row nearly every sample lies on another source row, a
    // pattern no hardware prefetch follows: the row's first kPrefetchAhead
    // positions are asked for together before it starts, then each step asks
    // for the position kPrefetchAhead samples on.
    constexpr int64_t kPrefetchAhead = 256;
    int64_t ax = sx, ay = sy;
    for (int64_t k = 0; k < std::min<int64_t>(kPrefetchAhead, int64_t{rect.Right} - rect.Left); ++k) {
      if (inside(ax, ay)) __builtin_prefetch(source.pixelAt(static_cast<int32_t>(ax >> 16), static_cast<int32_t>(ay >> 16)));
      ax += stepX;
      ay += stepY;
    }
    uint32_t* out = target.pixelAt(0, y);
    for (int32_t x = rect.Left; x < rect.Right; ++x) {
      if (inside(ax, ay)) __builtin_prefetch(source.pixelAt(static_cast<int32_t>(ax >> 16), static_cast<int32_t>(ay >> 16)));
      if (inside(sx, sy)) {
        const int32_t px = static_cast<int32_t>(sx >> 16), py = static_cast<int32_t>(sy >> 16);
        out[x] = flattenPixel(source.getPixel(px, py), v.checker ? checkColorAt(px, py) : 0xFFFFFFu);
      } else {
        out[x] = v.surround;
      }
      sx += stepX;
      sy += stepY;
      ax += stepX;
      ay += stepY;
    }
    if (mirror != nullptr) copyRowSamePlace32(*mirror, target, y, rect.Left, rect.Right);
  };
  // Rows are independent: bands of them go to the cores (the same pixels at
  // any number of threads).
  return parallelRows(rect.Top, rect.Bottom, int64_t{rect.Right} - rect.Left, row);
}

// ---- thumbnails and links ----------------------------------------------------------------------

bool mapRectToPlane(const TRect& rect, SSize pictureSize, SSize planeSize, TRect& out) {
  if (pictureSize.W <= 0 || pictureSize.H <= 0 || planeSize.W <= 0 || planeSize.H <= 0) return false;
  // A plane pixel averages a box a little wider than its step, so a changed
  // picture pixel may also reach the plane pixel before the one it maps to,
  // and the one after: the rectangle is widened by those.
  const double sx = static_cast<double>(planeSize.W) / pictureSize.W;
  const double sy = static_cast<double>(planeSize.H) / pictureSize.H;
  const auto at = saturateToInt32;
  TRect r{at(std::floor((rect.Left - 1.0) * sx) - 1.0), at(std::floor((rect.Top - 1.0) * sy) - 1.0),
          at(std::floor((rect.Right + 1.0) * sx) + 2.0), at(std::floor((rect.Bottom + 1.0) * sy) + 2.0)};
  if (!clipRectToSize(r, planeSize)) return false;
  out = r;
  return true;
}

uint32_t linkedOpacityOf(const CLayerData& layer, LinkOpacityTable& table) {
  const int32_t level = std::clamp(layer.linkLevel, 0, kMaxLinkLevel);
  table[static_cast<size_t>(level)] = {layer.index, level, layer.opacity};
  if (!layer.visible) return 0;
  uint32_t o = layer.opacity;
  for (int32_t l = level - 1; l >= 0; --l) o = mulDiv255(o, table[static_cast<size_t>(l)].opacity);
  return o;
}

}  // namespace pg
