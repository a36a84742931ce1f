#include "filters/kernel_loops.h"

#include <algorithm>
#include <new>
#include <vector>

#include "brush/plot_merge.h"
#include "core/colour.h"
#include "core/parallel.h"
#include "core/saturate.h"
#include "filters/band_runner.h"
#include "filters/conv_rows.h"

namespace pg {

namespace {

// Cuts srcRect to the plane and the window at (x, y) to it; false when empty.
[[nodiscard]] bool clipWindow(const TMTC& src, const TRect& srcRect, const SRectXYWH& window, int32_t x, int32_t y,
                TRect& source, TRect& clipped) {
  source = srcRect;
  if (!clipRectToSize(source, src.size())) return false;
  const int64_t l = int64_t{x} + window.X, t = int64_t{y} + window.Y;
  const int64_t r = l + window.Width, b = t + window.Height;
  const int64_t cl = std::max<int64_t>(l, source.Left), ct = std::max<int64_t>(t, source.Top);
  const int64_t cr = std::min<int64_t>(r, source.Right), cb = std::min<int64_t>(b, source.Bottom);
  if (cl >= cr || ct >= cb) return false;
  clipped = {static_cast<int32_t>(cl), static_cast<int32_t>(ct), static_cast<int32_t>(cr), static_cast<int32_t>(cb)};
  return true;
}

inline int32_t clampTo(int64_t v, int32_t lo, int32_t hiExclusive) {
  return v < lo ? lo : (v >= hiExclusive ? hiExclusive - 1 : static_cast<int32_t>(v));
}

template <class Op>
[[nodiscard]] bool lutLoop(const SFlt4Context* ctx, bool keepAlpha, Op&& colourOf) {
  if (!isValidContext(ctx)) return false;
  return forEachSelectedPixel(*ctx, ctx->region, [&](int32_t, int32_t, uint32_t* p, uint32_t weight) {
    writeWeighted(p, colourOf(*p), weight, keepAlpha);
  });
}

}  // namespace

TRect workSourceRect(const SFlt4Context& ctx) {
  return {0, 0, std::min(ctx.image->width(), ctx.workImage->Width), std::min(ctx.image->height(), ctx.workImage->Height)};
}

bool applyLutMasked(const SFlt4Context* ctx, const uint32_t lut[256], bool keepAlpha) {
  return lutLoop(ctx, keepAlpha, [lut](uint32_t p) {
    return (lut[pixelByte(p, 0)] & 0x000000FFu) | (lut[pixelByte(p, 1)] & 0x0000FF00u) |
           (lut[pixelByte(p, 2)] & 0x00FF0000u) | (lut[pixelByte(p, 3)] & 0xFF000000u);
  });
}

bool applyGreyMapMasked(const SFlt4Context* ctx, const uint32_t table[256], bool keepAlpha) {
  return lutLoop(ctx, keepAlpha, [table](uint32_t p) { return table[pixelGrey(p)]; });
}

bool applyGreyMapAlphaLut(const SFlt4Context* ctx, const uint32_t lut[256], bool keepAlpha) {
  return lutLoop(ctx, keepAlpha, [lut](uint32_t p) {
    return (lut[pixelGrey(p)] & 0x00FFFFFFu) | (lut[pixelAlpha(p)] & 0xFF000000u);
  });
}

bool clearRegionMasked(const SFlt4Context* ctx, bool protectedFlag) {
  if (!isValidContext(ctx) || protectedFlag) return false;
  return forEachSelectedPixel(*ctx, ctx->region,
                              [](int32_t, int32_t, uint32_t* p, uint32_t weight) { blendPixelOver(p, 0u, weight); });
}

bool copyWorkToLayerMasked(const SFlt4Context* ctx, bool protectedFlag) {
  if (!isValidContext(ctx) || protectedFlag) return false;
  const TMTC& work = *ctx->workImage;
  return forEachSelectedPixel(*ctx, ctx->region, [&work](int32_t x, int32_t y, uint32_t* p, uint32_t weight) {
    blendPixelOver(p, work.getPixel(x, y), weight);
  });
}

bool trimKernel(std::vector<int32_t>& outWeights, SRectXYWH& outWindow, const int32_t* weights,
                SRectXYWH window) {
  outWeights.clear();
  outWindow = {window.X, window.Y, 0, 0};
  if (window.Width < 0 || window.Height < 0 || weights == nullptr) return false;
  if (int64_t{window.Width} * window.Height > kMaxKernelWeights) return false;
  int32_t left = window.Width, top = window.Height, right = -1, bottom = -1;
  for (int32_t j = 0; j < window.Height; ++j)
    for (int32_t i = 0; i < window.Width; ++i)
      if (weights[static_cast<size_t>(j) * static_cast<size_t>(window.Width) + static_cast<size_t>(i)] != 0) {
        left = std::min(left, i);
        right = std::max(right, i);
        top = std::min(top, j);
        bottom = std::max(bottom, j);
      }
  if (right < 0) return true;  // every weight 0: the empty window
  outWindow = {window.X + left, window.Y + top, right - left + 1, bottom - top + 1};
  outWeights.reserve(static_cast<size_t>(outWindow.Width) * static_cast<size_t>(outWindow.Height));
  for (int32_t j = top; j <= bottom; ++j)
    for (int32_t i = left; i <= right; ++i)
      outWeights.push_back(weights[static_cast<size_t>(j) * static_cast<size_t>(window.Width) + static_cast<size_t>(i)]);
  return true;
}

bool convolveAt(uint32_t& out, const TMTC& src, const TRect& srcRect, int32_t offset, const int32_t* weights,
                const SRectXYWH& window, int32_t y, int32_t x) {
  TRect source, c;
  if (!clipWindow(src, srcRect, window, x, y, source, c)) return false;
  int64_t sB = 0, sG = 0, sR = 0, sAW = 0, sW = 0;
  const int64_t left = int64_t{x} + window.X, top = int64_t{y} + window.Y;
  const int32_t* w = weights;
  for (int32_t j = 0; j < window.Height; ++j) {
    const int32_t sy = clampTo(top + j, c.Top, c.Bottom);  // rows outside C replicate its edge rows
    for (int32_t i = 0; i < window.Width; ++i, ++w) {
      if (*w == 0) continue;
      const uint32_t p = src.getPixel(clampTo(left + i, c.Left, c.Right), sy);
      const int64_t aw = int64_t{pixelAlpha(p)} * *w;
      sB += pixelByte(p, 0) * aw;
      sG += pixelByte(p, 1) * aw;
      sR += pixelByte(p, 2) * aw;
      sAW += aw;
      sW += *w;
    }
  }
  const uint32_t own = src.getPixel(clampTo(x, c.Left, c.Right), clampTo(y, c.Top, c.Bottom));
  out = finishWeighted(sB, sG, sR, sAW, sW, offset, own);
  return true;
}

bool convolveAtPlain(uint32_t& out, const TMTC& src, const TRect& srcRect, int32_t offset, int32_t divisor,
                     const SRectXYWH& window, const int32_t* weights, int32_t y, int32_t x) {
  if (divisor == 0) return false;
  TRect source, c;
  if (!clipWindow(src, srcRect, window, x, y, source, c)) return false;
  int64_t sB = 0, sG = 0, sR = 0;
  const int64_t left = int64_t{x} + window.X, top = int64_t{y} + window.Y;
  const int32_t* w = weights;
  for (int32_t j = 0; j < window.Height; ++j) {
    const int32_t sy = clampTo(top + j, c.Top, c.Bottom);
    for (int32_t i = 0; i < window.Width; ++i, ++w) {
      if (*w == 0) continue;
      const uint32_t p = src.getPixel(clampTo(left + i, c.Left, c.Right), sy);
      sB += int64_t{pixelByte(p, 0)} * *w;
      sG += int64_t{pixelByte(p, 1)} * *w;
      sR += int64_t{pixelByte(p, 2)} * *w;
    }
  }
  out = finishPlain(sB, sG, sR, divisor, offset);
  return true;
}

namespace {

// The edge pixels of a grid convolution run like the inside ones over a
// patch of the plane: the window's rows and columns clamped into src, which
// is what the per-pixel walk reads wherever the window meets src. Used for
// windows that hold their target (they meet src wherever the target lies in
// it, and the fallback pixel is the target's own) and are small enough that
// the patch rows are a small copy.
constexpr int32_t kPatchWindowLimit = 8;
// A run of edge pixels is widened to this many (into pixels done already,
// which come out the same) so that the lanes take it.
constexpr int32_t kPatchLeast = 16;

// The most pixels a row of the region holds once clipped to the image.
int32_t rowWidth(const SFlt4Context& ctx) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{ctx.region.Right} - ctx.region.Left, 0, std::max(0, ctx.image->width())));
}

[[nodiscard]] bool patchable(const SRectXYWH& window) {
  return window.X <= 0 && window.X + window.Width > 0 && window.Y <= 0 && window.Y + window.Height > 0 &&
         window.Width <= kPatchWindowLimit && window.Height <= kPatchWindowLimit;
}

// Patches for every worker, each window.Height rows of step pixels (empty
// when the window is not patchable or the memory could not be had: the
// edge pixels then take the per-pixel walk).
struct SEdgePatches {
  int32_t step = 0;
  std::vector<std::vector<uint32_t>> rows;

  SEdgePatches(const SRectXYWH& window, int32_t width) {
    if (!patchable(window)) return;
    step = width + window.Width - 1;
    try {
      rows.assign(static_cast<size_t>(parallelWorkers()),
                  std::vector<uint32_t>(static_cast<size_t>(step) * static_cast<size_t>(window.Height)));
    } catch (const std::bad_alloc&) {
      rows.clear();
    }
  }
  [[nodiscard]] bool ready() const { return !rows.empty(); }

  // The patch of pixels x0 .. x0 + count - 1 of row y (count at most the
  // width given), answered as the centre of x0.
  const uint32_t* fill(int worker, const TMTC& work, const TRect& src, const SRectXYWH& window, int32_t y, int32_t x0,
                       int32_t count) {
    uint32_t* patch = rows[static_cast<size_t>(worker)].data();
    const int32_t columns = count + window.Width - 1;
    for (int32_t j = 0; j < window.Height; ++j) {
      const uint32_t* from = work.pixelAt(0, clampTo(int64_t{y} + window.Y + j, src.Top, src.Bottom));
      uint32_t* to = patch + static_cast<size_t>(j) * static_cast<size_t>(step);
      const int64_t first = int64_t{x0} + window.X;
      for (int32_t k = 0; k < columns; ++k) to[k] = from[clampTo(first + k, src.Left, src.Right)];
    }
    return patch + static_cast<ptrdiff_t>(-window.Y) * step - window.X;
  }
};

// A row of a grid convolution: the pixels whose taps read straight from the
// plane as one run through run(first, n, out), then the others (whose window
// reaches past src): through patches and runOn(centre, n, out) where they
// are ready, else one by one through edge(x, colour) (the replicating
// per-pixel walk).
template <typename Edge, typename Run, typename RunOn>
void convolveRow(const SRectXYWH& window, const TRect& src, int32_t y, int32_t left, int32_t n, uint32_t* colours,
                 uint8_t* has, SEdgePatches& patches, int worker, const TMTC& work, Edge&& edge, Run&& run,
                 RunOn&& runOn) {
  int64_t i0 = n, i1 = n;  // the inside columns, relative to left
  if (int64_t{y} + window.Y >= src.Top && int64_t{y} + window.Y + window.Height <= src.Bottom) {
    i0 = std::clamp<int64_t>(int64_t{src.Left} - window.X - left, 0, n);
    i1 = std::clamp<int64_t>(int64_t{src.Right} - window.X - window.Width + 1 - left, i0, n);
  }
  if (i0 < i1) {
    run(left + static_cast<int32_t>(i0), static_cast<int32_t>(i1 - i0), colours + i0);
    std::fill(has + i0, has + i1, uint8_t{1});
  } else {
    i0 = i1 = 0;  // one stretch of edge pixels: the whole row
  }
  // The pixels whose target lies in src, relative to left.
  int64_t t0 = 0, t1 = 0;
  if (patches.ready() && y >= src.Top && y < src.Bottom) {
    t0 = std::clamp<int64_t>(int64_t{src.Left} - left, 0, n);
    t1 = std::clamp<int64_t>(int64_t{src.Right} - left, t0, n);
  }
  const auto stretch = [&](int64_t a, int64_t b) {
    const int64_t pa = std::max(a, t0), pb = std::min(b, t1);
    if (pa < pb) {
      const int64_t wa = std::max(t0, std::min(pa, pb - kPatchLeast)), wb = std::min(t1, std::max(pb, wa + kPatchLeast));
      const int32_t count = static_cast<int32_t>(wb - wa);
      runOn(patches.fill(worker, work, src, window, y, left + static_cast<int32_t>(wa), count), count, colours + wa);
      std::fill(has + wa, has + wb, uint8_t{1});
    }
    for (int64_t i = a; i < b; ++i)
      if (i < pa || i >= pb) has[i] = edge(left + static_cast<int32_t>(i), colours[i]) ? 1 : 0;
  };
  stretch(0, i0);
  stretch(i1, n);
}

// The rows of a grid convolution: the plan of the grid on the work plane
// and on the edge patches from planOn(step), both run through
// runPlan(plan, centre, n, out); edge(src, y, x, colour) the per-pixel walk.
template <class PlanOn, class RunPlan, class Edge, class Write, class WriteFull>
[[nodiscard]] bool gridRows(const SFlt4Context& ctx, const SRectXYWH& window, PlanOn&& planOn, RunPlan runPlan,
                            Edge&& edge, Write&& write, WriteFull&& writeFull) {
  const TMTC& work = *ctx.workImage;
  const TRect src = workSourceRect(ctx);
  auto plan = planOn(work.RowStep());
  plan.rowStep = work.RowStep();
  SEdgePatches patches(window, rowWidth(ctx));
  const auto patchPlan = planOn(patches.step);
  const auto row = [&](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int worker) {
    convolveRow(
        window, src, y, left, n, colours, has, patches, worker, work,
        [&](int32_t x, uint32_t& colour) { return edge(src, y, x, colour); },
        [&](int32_t x, int32_t count, uint32_t* out) { runPlan(plan, work.pixelAt(x, y), count, out); },
        [&](const uint32_t* centre, int32_t count, uint32_t* out) { runPlan(patchPlan, centre, count, out); });
  };
  return filterRowsInBands(ctx, ctx.region, row, write, writeFull);
}

}  // namespace

bool convolveMasked(const SFlt4Context* ctx, const int32_t* weights, SRectXYWH window, bool keepAlpha,
                    int32_t offset) {
  if (!isValidContext(ctx)) return false;
  std::vector<int32_t> trimmed;
  SRectXYWH tw;
  if (!trimKernel(trimmed, tw, weights, window)) return false;
  if (trimmed.empty()) return true;
  const TMTC& work = *ctx->workImage;
  // The fallback pixel is the target moved into the window (a trimmed
  // window need not hold the target itself).
  const auto planOn = [&](ptrdiff_t step) {
    SConvWeighted plan;
    plan.taps = convTapsOf(trimmed.data(), tw, step);
    for (const SConvTap& t : plan.taps) plan.weightSum += t.w;
    plan.own = static_cast<ptrdiff_t>(std::clamp(0, tw.Y, tw.Y + tw.Height - 1)) * step +
               std::clamp(0, tw.X, tw.X + tw.Width - 1);
    plan.offset = offset;
    return plan;
  };
  return gridRows(
      *ctx, tw, planOn, &convolveWeightedRun,
      [&](const TRect& src, int32_t y, int32_t x, uint32_t& colour) {
        return convolveAt(colour, work, src, offset, trimmed.data(), tw, y, x);
      },
      [keepAlpha](uint32_t* p, uint32_t colour, uint32_t weight) { writeWeighted(p, colour, weight, keepAlpha); },
      [keepAlpha](uint32_t* p, const uint32_t* colours, int32_t n, const uint32_t* under) {
        writeFullWeight(p, colours, n, keepAlpha, under);
      });
}

bool convolve5x5Masked(const SFlt4Context* ctx, const int32_t weights[25], SRectXYWH window, int32_t offset,
                       int32_t divisor) {
  if (!isValidContext(ctx) || divisor == 0 || weights == nullptr) return false;
  if (window.Width < 0 || window.Height < 0 || int64_t{window.Width} * window.Height > 25) return false;
  const TMTC& work = *ctx->workImage;
  const auto planOn = [&](ptrdiff_t step) {
    SConvPlain plan;
    plan.taps = convTapsOf(weights, window, step);
    plan.divisor = divisor;
    plan.offset = offset;
    return plan;
  };
  // At full weight the colour blend is the colour with the pixel's own
  // alpha, as a write that keeps alpha makes it.
  return gridRows(
      *ctx, window, planOn, &convolvePlainRun,
      [&](const TRect& src, int32_t y, int32_t x, uint32_t& colour) {
        return convolveAtPlain(colour, work, src, offset, divisor, window, weights, y, x);
      },
      [](uint32_t* p, uint32_t colour, uint32_t weight) { lerpPixelRgb(p, colour, weight); },
      [](uint32_t* p, const uint32_t* colours, int32_t n, const uint32_t* under) {
        writeFullWeight(p, colours, n, true, under);
      });
}

}  // namespace pg
