// A run of Normal layers composed at double precision, band by band of
// tile rows, each pixel rounded once.
//
// The reference copies each layer's rows of the band out of its tiles into a
// plane of the band and mixes them a pixel at a time into premultiplied sums.
// The fast path gives the same bits: it mixes row by row straight from the
// layers' tiles (a row's sums stay in the cache over the whole run), skips
// transparent uniform tiles and groups of pixels whose coverage is 0, and
// mixes the rest in double lanes (layer_run_rows.h) at the row kernels'
// level.
#include "document/layer_run_compose.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/blend_arith.h"
#include "core/blend_modes.h"
#include "core/blend_rows.h"
#include "core/block_image.h"
#include "core/parallel.h"
#include "core/planes.h"
#include "core/plane_ops.h"
#include "document/layer_data.h"
#include "document/layer_run_rows.h"

namespace pg {

namespace {

constexpr int32_t kBandRows = CBlockVMTC::kEdge;

// One pixel's sums: alpha and the premultiplied colour (blue, green, red),
// each 0..1 of full.
struct SSum {
  double a = 0, b = 0, g = 0, r = 0;
  double drift = 0;  // what the canvas's roundings take off each channel, 0..255
};

// ---- the reference

// The band's rows of the layer, where its image lies, copied into the band
// plane (transparent elsewhere); false when the layer misses the band.
bool layerBand(TMTC& band, CLayerData& layer, TPoint origin, int32_t bandTop, int32_t width, int32_t rows) {
  // The band in document coordinates, then in the layer image's.
  const int64_t x0 = int64_t{origin.X} + layer.offsetX, y0 = int64_t{origin.Y} + bandTop + layer.offsetY;
  const int64_t ix0 = std::max<int64_t>(x0, 0), iy0 = std::max<int64_t>(y0, 0);
  const int64_t ix1 = std::min<int64_t>(x0 + width, layer.imageWidth());
  const int64_t iy1 = std::min<int64_t>(y0 + rows, layer.imageHeight());
  if (ix0 >= ix1 || iy0 >= iy1) return false;
  fill(band, 0);
  const SRectXYWH src{int32_t(ix0), int32_t(iy0), int32_t(ix1 - ix0), int32_t(iy1 - iy0)};
  (void)layer.image->copyToPlaneRect(band, TPoint{int32_t(ix0 - x0), int32_t(iy0 - y0)}, false, 255, src);  // inside both
  return true;
}

// One thread's working rows of the reference: the band of a layer and the
// sums.
struct SBandScratch {
  TMTC band;
  std::vector<SSum> sums;
  [[nodiscard]] bool resize(int32_t width) {
    try {
      sums.resize(static_cast<size_t>(width) * kBandRows);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return band.Resize(width, kBandRows);
  }
};

// The rows from `top` (a band of kBandRows at most) of the run into the plane.
void composeNormalBand(TMTC& plane, const std::vector<SRunLayer>& layers, TPoint origin, int32_t top,
                       SBandScratch& scratch) {
  const int32_t width = plane.Width;
  const int32_t rows = std::min(kBandRows, plane.Height - top);
  std::vector<SSum>& sums = scratch.sums;
  std::fill(sums.begin(), sums.end(), SSum{});
  for (const SRunLayer& run : layers) {
    if (run.layer == nullptr || !run.layer->hasImage() || run.opacity == 0) continue;
    if (!layerBand(scratch.band, *run.layer, origin, top, width, rows)) continue;
    for (int32_t y = 0; y < rows; ++y) {
      const uint32_t* p = scratch.band.pixelAt(0, y);
      SSum* s = sums.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int32_t x = 0; x < width; ++x) {
        SSum& t = s[x];
        mixRunPixel(t.a, t.b, t.g, t.r, t.drift, p[x], run.opacity);
      }
    }
  }
  for (int32_t y = 0; y < rows; ++y) {
    uint32_t* out = plane.pixelAt(0, top + y);
    const SSum* s = sums.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) out[x] = roundedRunPixel(s[x].a, s[x].b, s[x].g, s[x].r, s[x].drift);
  }
}

// ---- the fast path

// One thread's working row of the fast path: the sums, a plane a channel,
// and a tile row of a uniform tile's colour.
struct SRowScratch {
  std::vector<double> sums;
  uint32_t uniform[CBlockVMTC::kEdge] = {};
  size_t width = 0;
  SRunRowKernels kernels;
  [[nodiscard]] bool resize(int32_t w) {
    width = static_cast<size_t>(w);
    try {
      sums.resize(width * 5);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  SRunRowSums row() {
    double* s = sums.data();
    return SRunRowSums{s, s + width, s + 2 * width, s + 3 * width, s + 4 * width};
  }
};

// Mixes src[0 .. n) at the opacity into the row's sums from column x: the
// kernel's lanes, then one pixel at a time.
void mixSpan(const SRunRowSums& s, RunMixRow mixRow, size_t x, const uint32_t* src, size_t n, uint32_t opacity) {
  const size_t done = mixRow != nullptr ? mixRow(s, x, src, n, opacity) : 0;
  for (size_t i = done; i < n; ++i) {
    const size_t at = x + i;
    mixRunPixel(s.a[at], s.b[at], s.g[at], s.r[at], s.drift[at], src[i], opacity);
  }
}

// The layer's image row iy, from image column ix0 to ix1, mixed into the
// row's sums from column x0: tile by tile, a transparent uniform tile's part
// left out as the reference leaves each of its pixels.
void mixLayerRow(SRowScratch& scratch, const SRunRowSums& s, const CBlockVMTC& image, int64_t iy, int64_t ix0,
                 int64_t ix1, size_t x0, uint32_t opacity) {
  constexpr int32_t kEdge = CBlockVMTC::kEdge, kShift = CBlockVMTC::kShift;
  const int32_t row = int32_t(iy >> kShift), inRow = int32_t(iy & (kEdge - 1));
  for (int64_t ix = ix0; ix < ix1;) {
    const int32_t column = int32_t(ix >> kShift), from = int32_t(ix & (kEdge - 1));
    const int64_t end = std::min<int64_t>((int64_t{column} + 1) << kShift, ix1);
    const size_t n = static_cast<size_t>(end - ix), x = x0 + static_cast<size_t>(ix - ix0);
    ix = end;
    const STileRec* t = image.tileAtIndex(column, row);
    if (t == nullptr) continue;  // outside the grid: not met inside the image
    if (const uint32_t* pixels = image.tilePixels(*t)) {
      mixSpan(s, scratch.kernels.mix, x, pixels + inRow * kEdge + from, n, opacity);
    } else if (mulDiv255(opacity, pixelAlpha(t->uniform)) != 0) {
      std::fill_n(scratch.uniform, n, t->uniform);
      mixSpan(s, scratch.kernels.mix, x, scratch.uniform, n, opacity);
    }
  }
}

// The rows from `top` (a band of kBandRows at most) of the run into the
// plane, each row mixed over every layer and rounded before the next.
void composeNormalBandFast(TMTC& plane, const std::vector<SRunLayer>& layers, TPoint origin, int32_t top,
                           SRowScratch& scratch) {
  const int32_t width = plane.Width;
  const int32_t rows = std::min(kBandRows, plane.Height - top);
  const SRunRowSums s = scratch.row();
  for (int32_t y = 0; y < rows; ++y) {
    std::fill(scratch.sums.begin(), scratch.sums.end(), 0.0);
    for (const SRunLayer& run : layers) {
      if (run.layer == nullptr || !run.layer->hasImage() || run.opacity == 0) continue;
      const CLayerData& layer = *run.layer;
      // The row in the layer image's coordinates, where the image lies.
      const int64_t iy = int64_t{origin.Y} + top + y + layer.offsetY;
      if (iy < 0 || iy >= layer.imageHeight()) continue;
      const int64_t x0 = int64_t{origin.X} + layer.offsetX;
      const int64_t ix0 = std::max<int64_t>(x0, 0), ix1 = std::min<int64_t>(x0 + width, layer.imageWidth());
      if (ix0 >= ix1) continue;
      mixLayerRow(scratch, s, *layer.image, iy, ix0, ix1, static_cast<size_t>(ix0 - x0), run.opacity);
    }
    uint32_t* out = plane.pixelAt(0, top + y);
    const RunRoundRow round = scratch.kernels.round;
    for (size_t x = round != nullptr ? round(s, out, scratch.width) : 0; x < scratch.width; ++x)
      out[x] = roundedRunPixel(s.a[x], s.b[x], s.g[x], s.r[x], s.drift[x]);
  }
}

// The bands of the plane on every core, each thread with its own working
// rows (Scratch, made by `make`): each band writes only its own rows, so the
// pixels are those of one thread.
template <class Scratch, class Band, class Make>
bool composeBands(TMTC& plane, Make make, Band band) {
  const int32_t width = plane.Width, height = plane.Height;
  if (width <= 0 || height <= 0) return true;
  const int64_t bands = (int64_t{height} + kBandRows - 1) / kBandRows;
  const int workers = bands > 1 ? parallelWorkers() : 1;
  std::vector<std::unique_ptr<Scratch>> scratch;
  try {
    for (int w = 0; w < workers; ++w) scratch.push_back(make());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (const std::unique_ptr<Scratch>& w : scratch)
    if (!w->resize(width)) return false;
  const auto composeBand = [&](int64_t k, int worker) {
    band(int32_t(k) * kBandRows, *scratch[static_cast<size_t>(worker)]);
  };
  if (workers > 1 && parallelFor(bands, composeBand)) return true;
  for (int64_t k = 0; k < bands; ++k) composeBand(k, 0);
  return true;
}

}  // namespace

bool composesAsNormalRun(const CLayerData& layer) { return layer.blendMode == lbmNormal && !layer.dissolve; }

bool composeNormalRun(TMTC& plane, const std::vector<SRunLayer>& layers, TPoint origin) {
  // The kernel is chosen here, by the level decided before the threads run.
  const SRunRowKernels kernels = runRowKernels();
  return composeBands<SRowScratch>(
      plane,
      [kernels] {
        auto s = std::make_unique<SRowScratch>();
        s->kernels = kernels;
        return s;
      },
      [&](int32_t top, SRowScratch& s) { composeNormalBandFast(plane, layers, origin, top, s); });
}

bool composeNormalRunReference(TMTC& plane, const std::vector<SRunLayer>& layers, TPoint origin) {
  return composeBands<SBandScratch>(
      plane, [] { return std::make_unique<SBandScratch>(); },
      [&](int32_t top, SBandScratch& s) { composeNormalBand(plane, layers, origin, top, s); });
}

}  // namespace pg
