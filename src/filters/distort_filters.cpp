#include "filters/distort_filters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/area_scale.h"
#include "core/det_math.h"
#include "core/fixed_point.h"
#include "core/parallel.h"
#include "filters/band_runner.h"
#include "filters/filter_params.h"
#include "filters/kernel_context.h"
#include "filters/record_bytes.h"
#include "filters/sampler_rows.h"
#include "filters/samplers.h"

namespace pg {

void SFltPolar::fields(CByteCursor& c, SFltPolar& r) {
  c.field(r.Mode).field(r.ProtectAlpha).bytes(r.Reserved.data(), r.Reserved.size());
}

SFltPolar SFltPolar::read(const uint8_t* p) { return readSizedRecord<SFltPolar>(p); }

void SFltPolar::write(uint8_t* out) const { writeSizedRecord(*this, out); }

void SFltWave::fields(CByteCursor& c, SFltWave& r) {
  c.field(r.HCount).field(r.VCount).field(r.HStrength).field(r.VStrength).field(r.Phase);
}

SFltWave SFltWave::read(const uint8_t* p) { return readSizedRecord<SFltWave>(p); }

void SFltWave::write(uint8_t* out) const { writeSizedRecord(*this, out); }

void SFltTwirl::fields(CByteCursor& c, SFltTwirl& r) {
  c.field(r.Angle).field(r.Clamp).bytes(r.Reserved.data(), r.Reserved.size());
}

SFltTwirl SFltTwirl::read(const uint8_t* p) { return readSizedRecord<SFltTwirl>(p); }

void SFltTwirl::write(uint8_t* out) const { writeSizedRecord(*this, out); }

namespace {

constexpr double kPi = std::numbers::pi;

int32_t toFix(double v) { return floatToFix(static_cast<float>(v)); }

// Whether polar coordinates and twirl take their fast paths: the
// trigonometry of mirrored columns shared, the samplers read inline (off:
// every pixel computes its own and calls the samplers, the reference).
std::atomic<bool> gMirrorReuse{true};
// Whether wave computes its rows with the inline sampler (off: every pixel
// through the sampler's call, the reference).
std::atomic<bool> gWaveRows{true};

// A worker's row scratch for polar coordinates and twirl, kept from row to
// row (a row writes every entry it reads): angles and distances, or twirl's
// turns (a cosine and a sine a pixel, in the same room), the source points,
// and which of them the gathered sampler rows took.
struct SRowScratch {
  std::vector<double> angles, distances;
  std::vector<int32_t> xs, ys;
  std::vector<uint8_t> done;
  struct SRow {
    double* first;
    double* second;
    int32_t* xs;
    int32_t* ys;
    uint8_t* done;
  };
  // Room for a row of n pixels.
  SRow forRow(int32_t n) {
    const size_t k = static_cast<size_t>(std::max(n, 0));
    if (xs.size() < k) {
      angles.resize(k);
      distances.resize(k);
      xs.resize(k);
      ys.resize(k);
      done.resize(k);
    }
    return {angles.data(), distances.data(), xs.data(), ys.data(), done.data()};
  }
};

}  // namespace

bool setDistortMirrorReuse(bool on) { return gMirrorReuse.exchange(on); }
bool setWaveRows(bool on) { return gWaveRows.exchange(on); }

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PG_DISTORT_POINTS_AVX2 1
// The twirl's source points of n pixels of a row, four at a time: x = clamp(
// roundF(float(dx c - a s)) + cx, 0, maxX), y = clamp(roundF(float(b s + dy
// c)) + cy, 0, maxY), with a = fixMul(dy, kx) and b = fixMul(dx, ky) given as
// doubles: the same products, sums and roundings in double lanes (float
// rounding to nearest, the conversion to integers by the rounding mode, as
// roundToInt32 converts). Answers how many it did, stopping before four
// whose float lies beyond int32 or is no number (roundToInt32 saturates
// those), which the caller then finds one by one.
__attribute__((target("avx2"))) int32_t twirlPointsAvx2(const double* dxs, const double* bs, const double* cs,
                                                        const double* ss, double dy, double a, int32_t cx,
                                                        int32_t cy, int32_t maxX, int32_t maxY, int32_t n,
                                                        int32_t* xs, int32_t* ys) {
  const __m256d dyV = _mm256_set1_pd(dy), aV = _mm256_set1_pd(a);
  const __m256d lo = _mm256_set1_pd(-2147483648.0), hi = _mm256_set1_pd(2147483647.0);
  const __m128i cxV = _mm_set1_epi32(cx), cyV = _mm_set1_epi32(cy), zero = _mm_setzero_si128();
  const __m128i mx = _mm_set1_epi32(maxX), my = _mm_set1_epi32(maxY);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d c = _mm256_loadu_pd(cs + i), s = _mm256_loadu_pd(ss + i);
    const __m256d u = _mm256_cvtps_pd(_mm256_cvtpd_ps(
        _mm256_sub_pd(_mm256_mul_pd(_mm256_loadu_pd(dxs + i), c), _mm256_mul_pd(aV, s))));
    const __m256d v = _mm256_cvtps_pd(_mm256_cvtpd_ps(
        _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(bs + i), s), _mm256_mul_pd(dyV, c))));
    const __m256d ok = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(u, lo, _CMP_GT_OQ), _mm256_cmp_pd(u, hi, _CMP_LT_OQ)),
                                     _mm256_and_pd(_mm256_cmp_pd(v, lo, _CMP_GT_OQ), _mm256_cmp_pd(v, hi, _CMP_LT_OQ)));
    if (_mm256_movemask_pd(ok) != 0xF) break;
    const __m128i x = _mm_add_epi32(_mm256_cvtpd_epi32(u), cxV), y = _mm_add_epi32(_mm256_cvtpd_epi32(v), cyV);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + i), _mm_min_epi32(_mm_max_epi32(x, zero), mx));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + i), _mm_min_epi32(_mm_max_epi32(y, zero), my));
  }
  return i;
}
// Polar coordinates' source points of n pixels of a row, four at a time:
// x = toFix(angle hw / pi) + midX, y = toFix(h distance) + top, toFix(v)
// being roundToInt32(double(float(v)) * 65536): the same product, quotient
// and roundings in double lanes. Answers how many it did, stopping before
// four of which one is no number or beyond int32 (where roundToInt32
// answers 0 or saturates), which the caller then finds one by one.
__attribute__((target("avx2"))) int32_t polarPointsAvx2(const double* angles, const double* distances, double hw,
                                                        double h, int32_t midX, int32_t top, int32_t n, int32_t* xs,
                                                        int32_t* ys) {
  const __m256d hwV = _mm256_set1_pd(hw), hV = _mm256_set1_pd(h), pi = _mm256_set1_pd(kPi);
  const __m256d fix = _mm256_set1_pd(65536.0);
  const __m256d lo = _mm256_set1_pd(-2147483648.0), hi = _mm256_set1_pd(2147483647.0);
  const __m128i midV = _mm_set1_epi32(midX), topV = _mm_set1_epi32(top);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d u = _mm256_mul_pd(
        _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_div_pd(_mm256_mul_pd(_mm256_loadu_pd(angles + i), hwV), pi))), fix);
    const __m256d v =
        _mm256_mul_pd(_mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(hV, _mm256_loadu_pd(distances + i)))), fix);
    const __m256d ok = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(u, lo, _CMP_GT_OQ), _mm256_cmp_pd(u, hi, _CMP_LT_OQ)),
                                     _mm256_and_pd(_mm256_cmp_pd(v, lo, _CMP_GT_OQ), _mm256_cmp_pd(v, hi, _CMP_LT_OQ)));
    if (_mm256_movemask_pd(ok) != 0xF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + i), _mm_add_epi32(_mm256_cvtpd_epi32(u), midV));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + i), _mm_add_epi32(_mm256_cvtpd_epi32(v), topV));
  }
  return i;
}
#else
#define PG_DISTORT_POINTS_AVX2 0
#endif

}  // namespace

// ---- polar coordinates ---------------------------------------------------------

bool polar4Kernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  SFltPolar rec;
  if (!isValidContext(ctx) || !readFltRecord(param, size, rec)) return false;
  if ((rec.ProtectAlpha != 0) != (ctx->protectAlpha != 0)) return false;
  if (rec.Mode > 1) return true;

  const TRect& b = ctx->bounds;
  const float hw = static_cast<float>(b.Right - b.Left) / 2.0f;
  const float hh = static_cast<float>(b.Bottom - b.Top) / 2.0f;
  const float h = static_cast<float>(b.Bottom - b.Top);
  const CScaleImageTMTC sampler(*ctx->workImage, nullptr);
  const TRect bounds{b.Left << 16, b.Top << 16, b.Right << 16, b.Bottom << 16};
  const bool keepAlpha = ctx->protectAlpha != 0;
  const int32_t midX = floatToFix(static_cast<float>(b.Left) + hw);
  const bool fast = gMirrorReuse.load(std::memory_order_relaxed);
  const TMTC& work = *ctx->workImage;

  auto sample = [&](uint32_t& colour, int32_t sx, int32_t sy) {
    if (fast)
      colour = samplePointEdgeOf(work, sampler, &mixColours, bounds, sx, sy);
    else
      samplePointEdge(colour, sampler, &mixColours, bounds, sx, sy);
    return true;
  };

  if (rec.Mode == 0) {
    // Rectangular to polar: the angle about the centre (0 pointing down)
    // becomes x, the distance y.
    const float cx = static_cast<float>(b.Left) + hw - 0.5f, cy = static_cast<float>(b.Top) + hh - 0.5f;
    const auto sourceX = [&](double angle) { return toFix(angle * hw / kPi) + midX; };
    const auto sourceY = [&](double distance) { return toFix(h * distance) + (b.Top << 16); };
    const auto sampleAt = [&](uint32_t& colour, double angle, double distance) {
      return sample(colour, sourceX(angle), sourceY(distance));
    };
    const auto nxAt = [&](int32_t x) { return (static_cast<float>(x) - cx) / hw; };
    const auto nyAt = [&](int32_t y) { return (static_cast<float>(y) - cy) / hh; };
    if (!fast) {
      return filterPixelsInBands(*ctx, ctx->region, keepAlpha, [&](int32_t x, int32_t y, uint32_t& colour) {
        const float nx = nxAt(x), ny = nyAt(y);
        return sampleAt(colour, dmath::atan2(double{nx}, double{ny}), std::sqrt(double{nx} * nx + double{ny} * ny));
      });
    }
    // Column x and its mirror 2 cx - x have exactly opposite nx (cx, a
    // multiple of 1/2 below 2^22, and x - cx are exact in float, and so is a
    // negated quotient), so they share the distance, and their angles are
    // exact negatives of each other: atan2 is odd in its first argument
    // (its quadrant choices negate exactly, and atan itself is odd). A row
    // computes the pair once.
    // A row then samples its points, asking for the rows of the point a few
    // pixels on ahead of time (the points wander across source rows).
    const int32_t mirrorSum = 2 * b.Left + (b.Right - b.Left) - 1;
    constexpr int32_t kAhead = 8;
    const int32_t lastX = work.Width - 1, lastY = work.Height - 1;
    const SGatherPlane gathered = gatherPlaneOf(work);
    std::vector<SRowScratch> scratch(static_cast<size_t>(parallelWorkers()));
#if PG_DISTORT_POINTS_AVX2
    const bool vectorPoints = samplerRowLevel() >= 2 && __builtin_cpu_supports("avx2");
#endif
    return filterRowsWeighted(*ctx, ctx->region, keepAlpha,
                              [&](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int worker) {
                                const auto [angles, distances, xs, ys, done] =
                                    scratch[static_cast<size_t>(worker)].forRow(n);
                                const float ny = nyAt(y);
                                for (int32_t i = 0; i < n; ++i) {
                                  const int32_t x = left + i, m = mirrorSum - x;
                                  double& angle = angles[i];
                                  double& distance = distances[i];
                                  if (m >= left && m < x) {
                                    angle = -angles[m - left];
                                    distance = distances[m - left];
                                  } else {
                                    const float nx = nxAt(x);
                                    angle = dmath::atan2(double{nx}, double{ny});
                                    distance = std::sqrt(double{nx} * nx + double{ny} * ny);
                                  }
                                }
                                // The points four at a time where the processor has AVX2, the
                                // rest one by one.
                                int32_t first = 0;
#if PG_DISTORT_POINTS_AVX2
                                if (vectorPoints)
                                  first = polarPointsAvx2(angles, distances, hw, h, midX, b.Top << 16, n, xs, ys);
#endif
                                for (int32_t i = first; i < n; ++i) {
                                  xs[i] = sourceX(angles[i]);
                                  ys[i] = sourceY(distances[i]);
                                }
                                // Eight points at a time where the processor gathers, the
                                // rest (and those the resampler takes) one by one.
                                samplePointEdgeRow(gathered, bounds, xs, ys, n, colours, done);
                                for (int32_t i = 0; i < n; ++i) {
                                  has[i] = 1;
                                  if (done[i] != 0) continue;
                                  if (i + kAhead < n && done[i + kAhead] == 0) {
                                    const int32_t px = std::clamp((xs[i + kAhead] >> 16) - 1, 0, lastX);
                                    const int32_t py = std::clamp((ys[i + kAhead] >> 16) - 1, 0, lastY);
                                    __builtin_prefetch(work.pixelAt(px, py));
                                    __builtin_prefetch(work.pixelAt(px, std::min(py + 1, lastY)));
                                  }
                                  has[i] = sample(colours[i], xs[i], ys[i]) ? 1 : 0;
                                }
                              });
  }
  // Polar to rectangular: x is the angle, the distance from the top edge's
  // centre the radius.
  const float cxo = static_cast<float>(b.Left) - 0.5f + hw, cyo = static_cast<float>(b.Top) - 0.5f;
  const double k = kPi / hw;
  const int32_t midY = floatToFix(static_cast<float>(b.Top) + hh);
  return filterPixelsInBands(*ctx, ctx->region, keepAlpha, [&](int32_t x, int32_t y, uint32_t& colour) {
    const double d = static_cast<float>(y) - cyo;
    const double theta = (static_cast<float>(x) - cxo) * k;
    const int32_t sx = toFix(dmath::sin(theta) * d * hw / h) + midX;
    const int32_t sy = toFix(dmath::cos(theta) * d * hh / h) + midY;
    return sample(colour, sx, sy);
  });
}

// ---- wave ------------------------------------------------------------------------

namespace {

// v - trunc(v / m) * m, brought into 0 .. m.
double wrapMod(double v, double m) {
  double r = v - std::trunc(v / m) * m;
  if (r < 0.0) r += m;
  if (r >= m) r -= m;
  return r;
}

// One displacement table of n entries: entry i from t = fmod(count * 2 pi
// i / (n - 1) + phase, 2 pi); first = strength * sin t, second = strength *
// cos t, each wrapped into its modulus. A span of one entry has no step: t is
// the phase alone.
void waveTable(std::vector<int32_t>& first, std::vector<int32_t>& second, int32_t n, uint32_t count,
               uint32_t strength, double phase, double m1, double m2, bool sineFirst) {
  for (int32_t i = 0; i < n; ++i) {
    const double step = n > 1 ? 2.0 * kPi * i / (n - 1) : 0.0;
    const double t = wrapMod(count * step + phase, 2.0 * kPi);
    const double s = strength * dmath::sin(t), c = strength * dmath::cos(t);
    first[static_cast<size_t>(i)] = toFix(wrapMod(sineFirst ? s : c, m1));
    second[static_cast<size_t>(i)] = toFix(wrapMod(sineFirst ? c : s, m2));
  }
}

int64_t modPositive(int64_t v, int64_t m) {
  v %= m;
  return v < 0 ? v + m : v;
}

[[nodiscard]] bool waveKernel(const SFlt4Context* ctx, const void* param, int32_t size, int type) {
  SFltWave rec;
  if (!isValidContext(ctx) || !readFltRecord(param, size, rec)) return false;
  if (!((rec.HCount != 0 && rec.HStrength != 0) || (rec.VCount != 0 && rec.VStrength != 0))) return true;
  TRect r = ctx->region;
  if (!intersectRect(r, ctx->bounds)) return true;

  const TRect& b = ctx->bounds;
  const int32_t W = ctx->image->width(), H = ctx->image->height();
  const int32_t bw = b.Right - b.Left, bh = b.Bottom - b.Top;
  const double m1 = W, m2 = type == 0 ? W : H, m3 = type == 0 ? H : W, m4 = H;
  // A phase that is not a number shifts nothing.
  const double phase = std::isfinite(rec.Phase) ? rec.Phase : 0.0;
  std::vector<int32_t> colX, colY, rowX, rowY;
  try {
    colX.resize(static_cast<size_t>(bw));
    colY.resize(static_cast<size_t>(bw));
    rowX.resize(static_cast<size_t>(bh));
    rowY.resize(static_cast<size_t>(bh));
  } catch (const std::bad_alloc&) {
    return false;
  }
  waveTable(colX, colY, bw, rec.HCount, rec.HStrength, phase, m1, m2, true);
  waveTable(rowX, rowY, bh, rec.VCount, rec.VStrength, phase, m3, m4, false);

  const TMTC& work = *ctx->workImage;
  // The wrap is the layer image's, whatever the working plane's size: its
  // pixels beyond the image are left from other layers.
  const auto sample = type == 2 ? &bilinearWrapWithinSat : &bilinearWrapWithin;
  const SSize imageSize{W, H};
  const bool keepAlpha = ctx->protectAlpha != 0;
  const int64_t wFix = int64_t{W} << 16, hFix = int64_t{H} << 16;
  if (!gWaveRows.load(std::memory_order_relaxed) || !bilinearSamplable(work) || work.Width < W || work.Height < H ||
      W > 65536 || H > 65536) {
    return filterPixelsInBands(*ctx, r, keepAlpha, [&](int32_t x, int32_t y, uint32_t& colour) {
      const size_t i = static_cast<size_t>(x - b.Left), j = static_cast<size_t>(y - b.Top);
      const int64_t sx = modPositive((int64_t{x} << 16) + rowX[j] + colX[i], wFix);
      const int64_t sy = modPositive((int64_t{y} << 16) + rowY[j] + colY[i], hFix);
      colour = sample(work, imageSize, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
      return true;
    });
  }
  // The rows: the table entries are wrapped into their moduli already, so a
  // point is mostly a subtraction or two of the size away from its
  // remainder (the division only past three sizes), and the sampler is read
  // inline (the image lies within the plane and its sides within the 16
  // bits the wrap keeps, so the call's clamps and remainders change nothing).
  // The points of a row first, then eight at a time sampled through gathers
  // where the processor has them (the rest one by one), into each worker's
  // scratch.
  const auto wrapped = [](int64_t v, int64_t m) {
    if (v < 0 || v >= 3 * m) return modPositive(v, m);
    if (v >= m) v -= m;
    return v >= m ? v - m : v;
  };
  const size_t stride = lineRounded(static_cast<size_t>(r.Right - r.Left));
  std::vector<int32_t> points;
  std::vector<uint8_t> gatheredDone;
  try {
    points.resize(2 * stride * static_cast<size_t>(parallelWorkers()));
    gatheredDone.resize(stride * static_cast<size_t>(parallelWorkers()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const SGatherPlane gathered = gatherPlaneOf(work);
  return filterRowsWeighted(*ctx, r, keepAlpha,
                            [&](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int worker) {
                              const size_t j = static_cast<size_t>(y - b.Top);
                              const int64_t ry = (int64_t{y} << 16) + rowY[j], rx = rowX[j];
                              const int32_t* cx = colX.data() + (left - b.Left);
                              const int32_t* cy = colY.data() + (left - b.Left);
                              int32_t* xs = points.data() + 2 * stride * static_cast<size_t>(worker);
                              int32_t* ys = xs + stride;
                              uint8_t* done = gatheredDone.data() + stride * static_cast<size_t>(worker);
                              for (int32_t i = 0; i < n; ++i) {
                                xs[i] = static_cast<int32_t>(wrapped((int64_t{left + i} << 16) + rx + cx[i], wFix));
                                ys[i] = static_cast<int32_t>(wrapped(ry + cy[i], hFix));
                              }
                              bilinearWrapWithinRow(gathered, W, H, type == 2, xs, ys, n, colours, done);
                              for (int32_t i = 0; i < n; ++i) {
                                has[i] = 1;
                                if (done[i] != 0) continue;
                                colours[i] = type == 2 ? bilinearWrapWithinOf<true>(work, imageSize, xs[i], ys[i])
                                                       : bilinearWrapWithinOf<false>(work, imageSize, xs[i], ys[i]);
                              }
                            });
}

}  // namespace

bool wave4KernelType0(const SFlt4Context* ctx, const void* param, int32_t size) {
  return waveKernel(ctx, param, size, 0);
}
bool wave4KernelType1(const SFlt4Context* ctx, const void* param, int32_t size) {
  return waveKernel(ctx, param, size, 1);
}
bool wave4Kernel(const SFlt4Context* ctx, const void* param, int32_t size) { return waveKernel(ctx, param, size, 2); }

// ---- twirl -----------------------------------------------------------------------

bool twirl4Kernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  SFltTwirl rec;
  if (!isValidContext(ctx) || !readFltRecord(param, size, rec)) return false;
  const double phi0 = -(rec.Angle * kPi / 180.0);
  if (phi0 == 0.0) return true;

  const TRect& b = ctx->bounds;
  const int32_t cx = floatToFix(static_cast<float>(b.Left + b.Right) / 2.0f) - 0x8000;
  const int32_t cy = floatToFix(static_cast<float>(b.Top + b.Bottom) / 2.0f) - 0x8000;
  const int32_t rx = floatToFix(static_cast<float>(b.Right - b.Left) / 2.0f);
  const int32_t ry = floatToFix(static_cast<float>(b.Bottom - b.Top) / 2.0f);
  const int32_t maxX = (ctx->image->width() - 1) << 16, maxY = (ctx->image->height() - 1) << 16;
  const int32_t kx = floatToFix(static_cast<float>(rx) / static_cast<float>(ry));
  const int32_t ky = floatToFix(static_cast<float>(ry) / static_cast<float>(rx));
  const TMTC& work = *ctx->workImage;
  const bool keepAlpha = ctx->protectAlpha != 0;
  const bool sat = rec.Clamp != 0;
  // The fast path reads the plane inline: the bytes of the sampler's call.
  const bool inlineSampler = gMirrorReuse.load(std::memory_order_relaxed) && bilinearSamplable(work);
  const SGatherPlane gathered = inlineSampler ? gatherPlaneOf(work) : SGatherPlane{};

  // The turn of the offset (dx, dy): false outside the ellipse.
  const auto turnAt = [&](int32_t dx, int32_t dy, double& c, double& s) {
    if (std::abs(dy) >= ry || std::abs(dx) >= rx) return false;
    const double ux = static_cast<double>(dx) / rx, uy = static_cast<double>(dy) / ry;
    const double r = std::sqrt(ux * ux + uy * uy);
    if (r <= 0.0 || r >= 1.0) return false;
    const double phi = (1.0 - r) * (1.0 - r) * phi0;
    c = dmath::cos(phi);
    s = dmath::sin(phi);
    return true;
  };
  // The 16.16 source point of the offset (dx, dy) turned by (c, s).
  const auto sourceOf = [&](int32_t dx, int32_t dy, double c, double s, int32_t& sx, int32_t& sy) {
    sx = std::clamp(roundF(static_cast<float>(dx * c - fixMul(dy, kx) * s)) + cx, 0, maxX);
    sy = std::clamp(roundF(static_cast<float>(fixMul(dx, ky) * s + dy * c)) + cy, 0, maxY);
  };
  const auto sampleAt = [&](int32_t dx, int32_t dy, double c, double s) {
    int32_t sx = 0, sy = 0;
    sourceOf(dx, dy, c, s, sx, sy);
    return sat ? bilinearClampEdgeSat(work, sx, sy) : bilinearClampEdge(work, sx, sy);
  };
  // Column m lies at exactly -dx from the centre where x does at dx when
  // (m << 16) = 2 cx - (x << 16): the ellipse test, the radius (ux squared
  // is the same, a negated quotient being exact) and so the turn are the
  // same for both, so a row computes the pair's turn once.
  const int64_t twoCx = 2 * int64_t{cx};
  const bool mirrored = gMirrorReuse.load(std::memory_order_relaxed) && (twoCx & 0xFFFF) == 0;
  if (!mirrored) {
    return filterPixelsInBands(*ctx, ctx->region, keepAlpha, [&](int32_t x, int32_t y, uint32_t& colour) {
      const int32_t dy = (y << 16) - cy, dx = (x << 16) - cx;
      double c = 0, s = 0;
      if (!turnAt(dx, dy, c, s)) return false;
      colour = sampleAt(dx, dy, c, s);
      return true;
    });
  }
  const int64_t mirrorSum = twoCx >> 16;
  // A row first finds every pixel's source point, then samples them, asking
  // for the rows of the point a few pixels on ahead of time: the turned
  // points wander across source rows, which no hardware prefetch follows.
  constexpr int32_t kAhead = 8;
  const int32_t lastRow = ctx->image->height() - 1;
  std::vector<SRowScratch> scratch(static_cast<size_t>(parallelWorkers()));
  // Where the processor has AVX2 (and the sampler rows' level allows it),
  // a row finds its points four at a time
  // from its turns and the columns' offsets (dx and fixMul(dx, ky), the same
  // for every row).
  const TRect& region = ctx->region;
  std::vector<double> columnDx, columnB;
  bool vectorPoints = false;
#if PG_DISTORT_POINTS_AVX2
  if (inlineSampler && samplerRowLevel() >= 2 && region.Left < region.Right && __builtin_cpu_supports("avx2")) {
    try {
      columnDx.resize(static_cast<size_t>(region.Right - region.Left));
      columnB.resize(columnDx.size());
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (int32_t x = region.Left; x < region.Right; ++x) {
      const int32_t dx = (x << 16) - cx;
      columnDx[static_cast<size_t>(x - region.Left)] = dx;
      columnB[static_cast<size_t>(x - region.Left)] = fixMul(dx, ky);
    }
    vectorPoints = true;
  }
#endif
  return filterRowsWeighted(*ctx, ctx->region, keepAlpha,
                            [&](int32_t y, int32_t left, int32_t n, uint32_t* colours, uint8_t* has, int worker) {
                              const auto [cosines, sines, xs, ys, done] = scratch[static_cast<size_t>(worker)].forRow(n);
                              const int32_t dy = (y << 16) - cy;
                              for (int32_t i = 0; i < n; ++i) {
                                const int32_t x = left + i, dx = (x << 16) - cx;
                                const int64_t m = mirrorSum - x;
                                double& c = cosines[i];
                                double& s = sines[i];
                                if (m >= left && m < x) {
                                  has[i] = has[m - left];
                                  c = cosines[m - left];
                                  s = sines[m - left];
                                } else {
                                  has[i] = turnAt(dx, dy, c, s) ? 1 : 0;
                                }
                                if (has[i] == 0 || vectorPoints) continue;
                                if (inlineSampler)
                                  sourceOf(dx, dy, c, s, xs[i], ys[i]);
                                else
                                  colours[i] = sampleAt(dx, dy, c, s);
                              }
                              if (!inlineSampler) return;
                              if (vectorPoints) {
                                // Every pixel's point, those outside the ellipse too (their
                                // turns are a neighbour's or older ones, never used).
                                const size_t at = static_cast<size_t>(left - region.Left);
                                int32_t i = 0;
#if PG_DISTORT_POINTS_AVX2
                                i = twirlPointsAvx2(columnDx.data() + at, columnB.data() + at, cosines, sines, dy,
                                                    fixMul(dy, kx), cx, cy, maxX, maxY, n, xs, ys);
#endif
                                for (; i < n; ++i)
                                  if (has[i] != 0) sourceOf(((left + i) << 16) - cx, dy, cosines[i], sines[i], xs[i], ys[i]);
                              }
                              // Eight points at a time where the processor gathers (the
                              // points outside the ellipse, 0 or a neighbour's, are
                              // sampled too and left unused), the rest one by one.
                              bilinearClampEdgeRow(gathered, work.Width, work.Height, sat, xs, ys, n, colours, done);
                              for (int32_t i = 0; i < n; ++i) {
                                const int32_t ahead = i + kAhead;
                                if (ahead < n && has[ahead] != 0 && done[ahead] == 0) {
                                  const int32_t py = ys[ahead] >> 16;
                                  __builtin_prefetch(work.pixelAt(xs[ahead] >> 16, py));
                                  __builtin_prefetch(work.pixelAt(xs[ahead] >> 16, std::min(py + 1, lastRow)));
                                }
                                if (has[i] == 0 || done[i] != 0) continue;
                                const int32_t sx = xs[i], sy = ys[i];
                                colours[i] = sat ? bilinearClampEdgeOf<true>(work, sx, sy)
                                                 : bilinearClampEdgeOf<false>(work, sx, sy);
                              }
                            });
}

}  // namespace pg
