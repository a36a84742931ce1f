/*
 * Rotation and scaling kernels over BGRA8 layers, each reading its record through its field list
 * and failing on an invalid context or a protect-alpha byte that differs from the layer's. Angles
 * and sizes that reduce to no change, a flip or a half turn go to the copy, flip and 180° kernels.
 * Otherwise forEachSelectedPixel maps each pixel back into the source in 16.16 fixed point about
 * the bounds' centre. It samples through the filter resampler when Method is nonzero, or through
 * the work image with a background fallback, and writes the result by selection weight.
 */
#include "filters/rotate_scale_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/area_scale.h"
#include "core/det_math.h"
#include "core/fixed_point.h"
#include "core/saturate.h"
#include "filters/filter_params.h"
#include "filters/filter_resampler.h"
#include "filters/flip_filters.h"
#include "filters/kernel_context.h"
#include "filters/record_bytes.h"
#include "filters/kernel_loops.h"
#include "filters/samplers.h"

namespace pg {

// The field order is the byte order: 4 + 1 + 1 + 2 reserved bytes make kSize 8.
void SFltRotate::fields(CByteCursor& c, SFltRotate& r) {
  c.field(r.Angle).field(r.ProtectAlpha).field(r.Method).bytes(r.Reserved.data(), r.Reserved.size());
}

SFltRotate SFltRotate::read(const uint8_t* p) { return readSizedRecord<SFltRotate>(p); }

void SFltRotate::write(uint8_t* out) const { writeSizedRecord(*this, out); }

// 4 + 4 + 1 + 1 + 6 reserved bytes make kSize 16.
void SFltScale::fields(CByteCursor& c, SFltScale& r) {
  c.field(r.NewWidth).field(r.NewHeight).field(r.ProtectAlpha).field(r.Method);
  c.bytes(r.Reserved.data(), r.Reserved.size());
}

SFltScale SFltScale::read(const uint8_t* p) { return readSizedRecord<SFltScale>(p); }

void SFltScale::write(uint8_t* out) const { writeSizedRecord(*this, out); }

namespace {

// (a * b) >> 16 without narrowing.
int64_t mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

// Whole-pixel bounds shifted into 16.16 for the fallback samplers' clipping.
TRect fixRect(const TRect& r) { return {r.Left << 16, r.Top << 16, r.Right << 16, r.Bottom << 16}; }

// The centre of the bounds in 16.16: left + (right - left) / 2 rounded.
int32_t centreFix(int32_t lo, int32_t hi) {
  // Example: lo 0, hi 101 gives 50.5, which is 0x328000.
  return floatToFix(static_cast<float>(lo) + static_cast<float>(hi - lo) / 2.0f);
}

// Only whether each flag is nonzero matters, so 1 and 255 agree.
[[nodiscard]] bool sameProtect(const SFlt4Context& ctx, uint8_t recorded) { return (recorded != 0) == (ctx.protectAlpha != 0); }

// How a sample is mixed with the background by the part of its box that lies
// inside: the colour bytes where alpha is protected, the alpha otherwise.
PartialProc partialFor(const SFlt4Context& ctx) { return ctx.protectAlpha != 0 ? &mixColours : &scaleAlpha; }

}  // namespace

bool rotate4Kernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  SFltRotate rec;
  if (!isValidContext(ctx) || !readFltRecord(param, size, rec)) return false;
  // An angle that is not a number turns nothing.
  const float angle = std::isfinite(rec.Angle) ? rec.Angle : 0.0f;
  // The remainder truncates toward zero and keeps the sign: 450 gives 90 and -540 gives -180.
  const float a = angle - std::trunc(angle / 360.0f) * 360.0f;
  if (a == 0.0f) return copyWorkToLayerMasked(ctx, false);
  // Half turns either way go to the 180° kernel, ahead of the protect-alpha check.
  if (std::fabs(a) == 180.0f) return rotate1804Kernel(ctx, nullptr, 0);
  if (!sameProtect(*ctx, rec.ProtectAlpha)) return false;

  // Each destination pixel looks up its source through the opposite turn.
  const double theta = -(static_cast<double>(a) * std::numbers::pi / 180.0);
  const int32_t c = floatToFix(static_cast<float>(dmath::cos(theta)));
  const int32_t s = floatToFix(static_cast<float>(dmath::sin(theta)));
  const TRect& b = ctx->bounds;
  const int32_t cx = centreFix(b.Left, b.Right), cy = centreFix(b.Top, b.Bottom);
  const bool keepAlpha = ctx->protectAlpha != 0;

  // Method nonzero is the current resampler path.
  if (rec.Method != 0) {
    const CScaleImageFilter sampler(*ctx, 0, 0);
    return forEachSelectedPixel(*ctx, ctx->region, [&](int32_t x, int32_t y, uint32_t* pixel, uint32_t weight) {
      // Pixel centres sit at x + 0.5. Example at 90°: c = 0 and s = -65536, so the source is (cx +
      // dy, cy - dx).
      const int64_t dx = (int64_t{x} << 16) + 0x8000 - cx, dy = (int64_t{y} << 16) + 0x8000 - cy;
      uint32_t colour;
      sampler.samplePoint(colour, saturateTo<int32_t>(mul16(dx, c) - mul16(dy, s) + cx), saturateTo<int32_t>(mul16(dx, s) + mul16(dy, c) + cy));
      writeWeighted(pixel, colour, weight, keepAlpha);
    });
  }
  // The earlier method samples the work image; samplePointFallback gets the background, the
  // partial mix and the bounds in 16.16.
  const CScaleImageTMTC sampler(*ctx->workImage, nullptr);
  const uint32_t background = filterBackground(*ctx);
  const PartialProc partial = partialFor(*ctx);
  const TRect bounds = fixRect(b);
  return forEachSelectedPixel(*ctx, ctx->region, [&](int32_t x, int32_t y, uint32_t* pixel, uint32_t weight) {
    const int64_t dx = (int64_t{x} << 16) + 0x8000 - cx, dy = (int64_t{y} << 16) + 0x8000 - cy;
    uint32_t colour;
    samplePointFallback(colour, background, sampler, partial, bounds, saturateTo<int32_t>(mul16(dx, c) - mul16(dy, s) + cx),
                        saturateTo<int32_t>(mul16(dx, s) + mul16(dy, c) + cy));
    writeWeighted(pixel, colour, weight, keepAlpha);
  });
}

namespace {

// One axis of the scale: the source span [lo, hi) of destination pixel
// offset d (16.16, from the centre), factor f, centre c.
void scaleSpan(int64_t d, int32_t f, int32_t c, int64_t& lo, int64_t& hi) {
  // A factor below 0x10000 (1.0) means enlarging. Example: f = 0x8000 (2x) and d = 0 give lo = c -
  // 0x4000 and hi = c + 0xC000, one source pixel wide.
  if (std::abs(int64_t{f}) < 0x10000) {  // enlarging: one source pixel around the mapped centre
    lo = mul16(d + 0x8000, f) + c - 0x8000;
    hi = lo + 0x10000;
  } else {
    // Shrinking covers the whole mapped box. Example: f = 0x20000 (half size) and d = 0 span c to
    // c + 0x20000, two source pixels.
    lo = mul16(d, f) + c;
    hi = mul16(d + 0x10000, f) + c;
  }
  // A negative factor maps d + 1 before d, so the ends swap.
  if (lo > hi) std::swap(lo, hi);  // a negative factor mirrors
}

}  // namespace

bool scale4Kernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  SFltScale rec;
  if (!isValidContext(ctx) || !readFltRecord(param, size, rec)) return false;
  if (!sameProtect(*ctx, rec.ProtectAlpha)) return false;
  const TRect& b = ctx->bounds;
  const int32_t nw = rec.NewWidth, nh = rec.NewHeight;
  // A zero width or height clears the selection, after the protect-alpha check.
  if (nw == 0 || nh == 0) return clearRegionMasked(ctx, false);

  const bool current = rec.Method != 0;
  // The earlier method compares with the whole layer image.
  const int32_t w = current ? b.Right - b.Left : ctx->image->width();
  const int32_t h = current ? b.Bottom - b.Top : ctx->image->height();
  if (nh == h && nw == w) return copyWorkToLayerMasked(ctx, false);
  // Example: bounds 100 x 50 with nw = -100 and nh = 50 is a plain horizontal flip.
  if (nh == h && nw == -w) return flipHorizontal4Kernel(ctx, nullptr, 0);
  if (nh == -h && nw == w) return flipVertical4Kernel(ctx, nullptr, 0);
  if (nh == -h && nw == -w) return rotate1804Kernel(ctx, nullptr, 0);

  // The earlier method's factors use the bounds' right and bottom edges.
  const float spanX = current ? static_cast<float>(b.Right - b.Left) : static_cast<float>(b.Right);
  const float spanY = current ? static_cast<float>(b.Bottom - b.Top) : static_cast<float>(b.Bottom);
  // Each factor is source span over new size in 16.16: span 100 to width 50 gives 0x20000, and a
  // negative size gives a negative, mirroring factor.
  const int32_t fx = floatToFix(spanX / static_cast<float>(nw)), fy = floatToFix(spanY / static_cast<float>(nh));
  // Half the new size plus half a pixel; destination offsets from -hx up to hx lie inside the
  // scaled rectangle.
  const int64_t hx = int64_t{floatToFix(std::fabs(static_cast<float>(nw) / 2.0f))} + 0x8000;
  const int64_t hy = int64_t{floatToFix(std::fabs(static_cast<float>(nh) / 2.0f))} + 0x8000;
  const int32_t cx = centreFix(b.Left, b.Right), cy = centreFix(b.Top, b.Bottom);
  const bool keepAlpha = ctx->protectAlpha != 0;
  const uint32_t background = filterBackground(*ctx);
  const TMTC& work = *ctx->workImage;

  const CScaleImageFilter sampler(*ctx, 0, 0);
  const CScaleImageTMTC earlier(work, nullptr);
  const PartialProc partial = partialFor(*ctx);
  const TRect bounds = fixRect(b);

  // The row's inside test and y span are recomputed only when y changes, so a row visited pixel by
  // pixel computes them once.
  int32_t rowY = INT32_MIN;
  bool rowInside = false;
  int64_t y0 = 0, y1 = 0;
  return forEachSelectedPixel(*ctx, ctx->region, [&](int32_t x, int32_t y, uint32_t* pixel, uint32_t weight) {
    if (y != rowY) {
      rowY = y;
      const int64_t dy = (int64_t{y} << 16) - cy;
      rowInside = dy >= -hy && dy < hy;
      if (rowInside) scaleSpan(dy, fy, cy, y0, y1);
    }
    const int64_t dx = (int64_t{x} << 16) - cx;
    uint32_t colour;
    if (!rowInside || dx < -hx || dx >= hx) {
      // Outside the scaled rectangle: the pixel mixed with the background at
      // fraction 0, which leaves the background colour where alpha is
      // protected and the pixel's colour at alpha 0 otherwise.
      colour = work.getPixel(x, y);
      partial(colour, background, 0.0);
    } else {
      int64_t x0, x1;
      scaleSpan(dx, fx, cx, x0, x1);
      // The current method averages the box through the resampler; the earlier one samples the
      // work image, clipped to the bounds with the background fallback.
      if (current)
        sampler.sampleBox(colour, saturateTo<int32_t>(x0), saturateTo<int32_t>(y0), saturateTo<int32_t>(x1), saturateTo<int32_t>(y1));
      else
        sampleBoxFallback(colour, background, earlier, partial, bounds,
                          TRect{saturateTo<int32_t>(x0), saturateTo<int32_t>(y0), saturateTo<int32_t>(x1), saturateTo<int32_t>(y1)});
    }
    // Written by selection weight, only the colour bytes when alpha is protected.
    writeWeighted(pixel, colour, weight, keepAlpha);
  });
}

}  // namespace pg
