// A run of Normal layers composed at double precision, band by band of
// tile rows: each layer's rows are copied out of its tiles into a plane of
// the band, then mixed into premultiplied sums, and each pixel is rounded
// once.
#include "document/layer_run_compose.h"

#include <algorithm>
#include <cmath>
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

namespace pg {

namespace {

constexpr int32_t kBandRows = CBlockVMTC::kEdge;

// The byte nearest to v (0..255).
uint32_t nearestByte(double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); }

// One pixel's sums: alpha and the premultiplied colour (blue, green, red),
// each 0..1 of full.
struct SSum {
  double a = 0, b = 0, g = 0, r = 0;
  double drift = 0;  // what the canvas's roundings take off each channel, 0..255
};

// The mean a canvas mix at a coverage strictly between 0 and 255 rounds
// down by: floor(n / 255) leaves k / 255 for every remainder k of 0..254.
constexpr double kMixDrift = 127.0 / 255.0;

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

// One thread's working rows: the band of a layer and the sums.
struct SBandScratch {
  TMTC band;
  std::vector<SSum> sums;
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
        // The canvas's coverage of the pixel, a byte.
        const uint32_t c = mulDiv255(run.opacity, pixelAlpha(p[x]));
        if (c == 0) continue;
        const double k = c / 255.0, keep = 1.0 - k;
        SSum& t = s[x];
        t.a = t.a * keep + k;
        t.b = t.b * keep + k * (pixelByte(p[x], 0) / 255.0);
        t.g = t.g * keep + k * (pixelByte(p[x], 1) / 255.0);
        t.r = t.r * keep + k * (pixelByte(p[x], 2) / 255.0);
        t.drift = c == 255 ? 0.0 : t.drift * keep + kMixDrift;
      }
    }
  }
  // The one rounding: the alpha to a byte, then the colour that alpha shows
  // the sums by.
  for (int32_t y = 0; y < rows; ++y) {
    uint32_t* out = plane.pixelAt(0, top + y);
    const SSum* s = sums.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t a = nearestByte(s[x].a * 255.0);
      if (a == 0) {
        out[x] = 0x00FFFFFFu;
        continue;
      }
      // The merged pixel is shown with one rounding of its own (none when
      // opaque); the colour makes up the rest of what the canvas took off.
      const double off = (s[x].drift - (a < 255 ? kMixDrift : 0.0)) / 255.0;
      const double scale = 255.0 * 255.0 / a;
      out[x] = a << 24 | nearestByte((s[x].r - off) * scale) << 16 | nearestByte((s[x].g - off) * scale) << 8 |
               nearestByte((s[x].b - off) * scale);
    }
  }
}

}  // namespace

bool composesAsNormalRun(const CLayerData& layer) { return layer.blendMode == lbmNormal && !layer.dissolve; }

bool composeNormalRun(TMTC& plane, const std::vector<SRunLayer>& layers, TPoint origin) {
  const int32_t width = plane.Width, height = plane.Height;
  if (width <= 0 || height <= 0) return true;
  // Each band writes only its own rows of the plane: the bands run on every
  // core, each thread with its own working rows, and give the pixels of one.
  const int64_t bands = (int64_t{height} + kBandRows - 1) / kBandRows;
  const int workers = bands > 1 ? parallelWorkers() : 1;
  std::vector<std::unique_ptr<SBandScratch>> scratch;
  try {
    for (int w = 0; w < workers; ++w) {
      scratch.push_back(std::make_unique<SBandScratch>());
      scratch.back()->sums.resize(static_cast<size_t>(width) * kBandRows);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (const std::unique_ptr<SBandScratch>& w : scratch)
    if (!w->band.Resize(width, kBandRows)) return false;
  const auto composeBand = [&](int64_t k, int worker) {
    composeNormalBand(plane, layers, origin, int32_t(k) * kBandRows, *scratch[static_cast<size_t>(worker)]);
  };
  if (workers > 1) {
    // The row kernels' level is decided on first use: here, before the other
    // threads read it.
    (void)rowKernelsUseAvx2();
    if (parallelFor(bands, composeBand)) return true;
  }
  for (int64_t k = 0; k < bands; ++k) composeBand(k, 0);
  return true;
}

}  // namespace pg
