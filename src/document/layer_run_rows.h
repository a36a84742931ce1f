#pragma once
// The mix of a Normal run's layer into double sums, several pixels at a
// time: the operations of one pixel's mix (layer_run_compose.cpp) in the
// same order, each an IEEE operation of its own (no fused multiply-add), so
// that every lane gives the bits of the one-pixel mix. The quotients by 255
// come from a table of exactly those quotients, not from a reciprocal.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/blend_arith.h"

namespace pg {

// One row's sums, a plane a channel: alpha, premultiplied blue, green, red
// (0..1 of full) and the drift the canvas's roundings take off (0..255).
struct SRunRowSums {
  double* a = nullptr;
  double* b = nullptr;
  double* g = nullptr;
  double* r = nullptr;
  double* drift = nullptr;
};

// The mean a canvas mix at a coverage strictly between 0 and 255 rounds
// down by: floor(n / 255) leaves k / 255 for every remainder k of 0..254.
inline constexpr double kRunMixDrift = 127.0 / 255.0;

// The one-pixel forms, which the lanes match and which mix and round what
// they leave.
// Mixes pixel p at the opacity into one pixel's sums.
inline void mixRunPixel(double& a, double& b, double& g, double& r, double& drift, uint32_t p, uint32_t opacity) {
  // The canvas's coverage of the pixel, a byte.
  const uint32_t c = mulDiv255(opacity, pixelAlpha(p));
  if (c == 0) return;
  const double k = c / 255.0, keep = 1.0 - k;
  a = a * keep + k;
  b = b * keep + k * (pixelByte(p, 0) / 255.0);
  g = g * keep + k * (pixelByte(p, 1) / 255.0);
  r = r * keep + k * (pixelByte(p, 2) / 255.0);
  drift = c == 255 ? 0.0 : drift * keep + kRunMixDrift;
}

// The byte nearest to v (0..255).
inline uint32_t nearestRunByte(double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The one rounding of a pixel's sums: the alpha to a byte, then the colour
// that alpha shows the sums by.
inline uint32_t roundedRunPixel(double sa, double sb, double sg, double sr, double drift) {
  const uint32_t a = nearestRunByte(sa * 255.0);
  if (a == 0) return 0x00FFFFFFu;
  // The merged pixel is shown with one rounding of its own (none when
  // opaque); the colour makes up the rest of what the canvas took off.
  const double off = (drift - (a < 255 ? kRunMixDrift : 0.0)) / 255.0;
  const double scale = 255.0 * 255.0 / a;
  return a << 24 | nearestRunByte((sr - off) * scale) << 16 | nearestRunByte((sg - off) * scale) << 8 |
         nearestRunByte((sb - off) * scale);
}

// Mixes src[0 .. n) at the opacity into the sums from column x, a whole
// group of lanes at a time; answers how many pixels it mixed (a multiple of
// its lanes): the caller mixes the rest one at a time. Groups whose every
// coverage is 0 are left as they are.
using RunMixRow = size_t (*)(const SRunRowSums& sums, size_t x, const uint32_t* src, size_t n, uint32_t opacity);

// Rounds the sums of columns 0 .. n into out as the one-pixel rounding does
// (the byte nearest, halves away from zero, of alpha and of each colour
// shown by that alpha, transparent white where the alpha rounds to 0), a
// whole group of lanes at a time; answers how many pixels it wrote.
using RunRoundRow = size_t (*)(const SRunRowSums& sums, uint32_t* out, size_t n);

// A level's kernels (nullptr: one pixel at a time).
struct SRunRowKernels {
  RunMixRow mix = nullptr;
  RunRoundRow round = nullptr;
};

// The versions with SSE2, two pixels at a time; none where SSE2 is not
// compiled in.
[[nodiscard]] SRunRowKernels sse2RunRowKernels();
// The versions with AVX2, four pixels at a time; none unless the row kernels
// are at the AVX2 level now (rowKernelsUseAvx2).
[[nodiscard]] SRunRowKernels avx2RunRowKernels();
// The widest of the above the row kernels' level allows now, and its name
// for benchmark labels.
[[nodiscard]] SRunRowKernels runRowKernels();
[[nodiscard]] const char* runRowKernelsName();

}  // namespace pg
