/*
 * Walks one stroke segment a pixel at a time along its longer axis and, at the steps picked by the
 * stroke's running step counter, draws one dab of the stroke's kind into the coverage or the
 * colour plane. segmentDabInterval sets the dab spacing from the kind and the pressure width.
 * mixWatercolor updates the watercolour record before each watercolour dab. The step counter and
 * the travel in the stroke move on every step, drawn or not, so spacing and the watercolour fade
 * carry over from one segment to the next.
 */
#include "brush/segment_walker.h"

#include <algorithm>
#include <cmath>

#include "brush/dab_blur.h"
#include "brush/dab_walker.h"
#include "core/aa_draw.h"
#include "core/blend_arith.h"
#include "core/blend_modes.h"
#include "core/det_math.h"
#include "core/stop_check.h"
#include "core/tile_marks.h"

namespace pg {

namespace {

// trunc(v) + 1 as the interval of a size, at least 1; saturating.
int64_t intervalOf(float v) {
  // Also catches NaN, since every comparison with NaN is false; zero or negative sizes give 1, a
  // dab slot every step. E.g. 2.5 gives 3.
  if (!(v > 0.0f)) return 1;
  // Keeps the conversion to int64 in range for huge or infinite sizes.
  if (v >= 1e15f) return static_cast<int64_t>(1e15);
  return static_cast<int64_t>(v) + 1;
}

// A float coordinate as an int32 pixel index (trunc), saturating.
int32_t truncPixel(float v) {
  // v != v holds only for NaN, which becomes pixel 0.
  if (!(v == v)) return 0;
  const double t = std::trunc(static_cast<double>(v));
  // Clamped in double so the int32 cast never sees an out-of-range value; trunc, not floor: -3.7
  // gives -3.
  return static_cast<int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}

// trunc(v) as a byte, v limited to 0..255.
uint32_t byteOf(float v) { return v > 0.0f ? (v >= 255.0f ? 255u : static_cast<uint32_t>(v)) : 0u; }

// One non-finite field at either end makes drawSegment skip the whole segment.
bool finite(const SStrokePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.pressure); }

}  // namespace

int64_t segmentDabInterval(const TStroke& stroke, float p0, float p1) {
  switch (stroke.kind) {
    case skPen:
      // The smaller interval of the two ends sets the spacing: pressure widths 20 and 40 give 20/8
      // -> 3 and 40/8 -> 6, so 3.
      return std::min(intervalOf(stroke.pressureWidth(p0) / 8.0f), intervalOf(stroke.pressureWidth(p1) / 8.0f));
    case skWatercolor:
      return intervalOf(stroke.WIDTH / 12.0f);
    case skBlur:
    case skBlur2:
      return intervalOf(stroke.WIDTH / 4.0f);
    case skEraser:
      return std::min(intervalOf(stroke.pressureWidth(p0) / 4.0f), intervalOf(stroke.pressureWidth(p1) / 4.0f));
    // Other kinds get a slot every step; drawSegment draws nothing for them.
    default:
      return 1;
  }
}

void mixWatercolor(TStroke& stroke, uint32_t canvas) {
  SWatercolorState& wc = stroke.watercolor;
  // The pick-up fades out along the travel: the paint starts from the start
  // colour and moves toward the stroke colour.
  const float span = stroke.SPEED * stroke.WIDTH * 2.0f;
  // m is travel over 2 x SPEED x WIDTH, clamped to 0..1; a zero span counts as fully moved. E.g.
  // SPEED 1, WIDTH 10, travel 5 gives 0.25, a weight of byteOf(63.75) = 63.
  float m = span != 0.0f ? stroke.travel / span : 1.0f;
  // NaN fails the > test and becomes 0.
  m = m > 0.0f ? std::min(m, 1.0f) : 0.0f;
  // Rebuilt from the start colour on every call, so only the travel decides how far the paint has
  // moved toward the stroke colour.
  wc.paintColor = wc.startColor;
  lerpPixelRgbTab(&wc.paintColor, stroke.color, byteOf(m * 255.0f));
  // The carried colour (red, green, blue) follows the canvas by at most ENV/10 a dab.
  const float step = std::max(stroke.ENV / 10.0f, 0.0f);
  // Taken in the order the carried colour is packed back below, carried[0] going to bits 16..23.
  const float sample[3] = {static_cast<float>(pixelByte(canvas, 2)), static_cast<float>(pixelByte(canvas, 1)),
                           static_cast<float>(pixelByte(canvas, 0))};
  for (int i = 0; i < 3; ++i) {
    float& c = wc.carried[i];
    const float diff = sample[i] - c;
    // E.g. carried 100, sample 130, step 5 gives 105; within one step it snaps to the sample. With
    // ENV 0 the step is 0 and this branch always runs with a zero move, so carried stays put.
    if (std::fabs(diff) >= step)
      c += diff > 0.0f ? step : -step;
    else
      c = sample[i];
  }
  const uint32_t carried = byteOf(wc.carried[0]) << 16 | byteOf(wc.carried[1]) << 8 | byteOf(wc.carried[2]);
  // ENV read as a percentage of 255: ENV 50 gives byteOf(127.5) = 127.
  lerpPixelRgbTab(&wc.paintColor, carried, byteOf(stroke.ENV * 255.0f / 100.0f));
}

void drawSegment(TStroke& stroke, TChannel& coverage, TMTC& colour, const SStrokePoint& start,
                 const SStrokePoint& end, const SSegmentLayer& layer, CTileMarks* marks, bool* stopped,
                 int64_t workPerQuestion) {
  // Checked before updateDirty and any counter moves, so a rejected segment leaves the stroke as
  // it was.
  if (!finite(start) || !finite(end)) return;
  stroke.updateDirty();
  // The eraser paints the neutral colour of the layer's blend mode.
  const uint32_t neutral = layerBlendNeutral(layer.blendMode);
  const int64_t interval = segmentDabInterval(stroke, start.pressure, end.pressure);

  const float dx = end.x - start.x, dy = end.y - start.y;
  // Ties go to x. The minor coordinate and the pressure advance by their share per major pixel.
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const float D = std::fabs(xMajor ? dx : dy);
  const float d = xMajor ? dy : dx;
  float major = xMajor ? start.x : start.y;
  float minor = xMajor ? start.y : start.x;
  float pressure = start.pressure;
  const double wholeSteps = std::trunc(static_cast<double>(D));
  // trunc(D) + 1 steps so both ends get one: dx 5.7, dy 2 gives 6 steps and minorStep 2 / 5.7.
  int64_t steps = static_cast<int64_t>(std::min(wholeSteps, static_cast<double>(kMaxSegmentSteps))) + 1;
  float unit = (xMajor ? dx : dy) < 0.0f ? -1.0f : 1.0f;
  // A zero-length segment still takes its one step at the start point.
  float minorStep = D != 0.0f ? d / D : 0.0f;
  float pressureStep = D != 0.0f ? (end.pressure - start.pressure) / D : 0.0f;
  // Segment length over trunc(D) + 1, times 4; halving leaves it unchanged, so a halved walk adds
  // it on twice as many steps.
  const float travelStep = static_cast<float>(dmath::hypot(double(dx), double(dy)) / (wholeSteps + 1.0)) * 4.0f;

  const bool usesSize = stroke.ifSIZE != 0;
  // Thin pens (under 2 wide, at either end when pressure sizes them) and erasers under 3 wide get
  // twice the steps, each moving half as far, so dab slots come every half pixel.
  const bool half = (stroke.kind == skPen && !usesSize && stroke.WIDTH < 2.0f) ||
                    (stroke.kind == skPen && usesSize &&
                     (stroke.pressureWidth(start.pressure) < 2.0f || stroke.pressureWidth(end.pressure) < 2.0f)) ||
                    (stroke.kind == skEraser && stroke.WIDTH < 3.0f);
  if (half) {
    steps *= 2;
    unit *= 0.5f;
    minorStep *= 0.5f;
    pressureStep *= 0.5f;
  }

  // The work since the last question: the dabs' boxes, and a pixel a step.
  int64_t work = 0;
  for (int64_t i = 0; i < steps; ++i) {
    // Each step counts one unit; each dab adds its box below.
    if (stopped != nullptr && ++work >= workPerQuestion) {
      work = 0;
      if (stopAsked()) {
        *stopped = true;
        return;
      }
    }
    // stepCount lives in the stroke, not the segment, so dabs fall where the stroke-wide count is
    // a multiple of the interval.
    if (static_cast<int64_t>(stroke.stepCount % static_cast<uint64_t>(interval)) == 0) {
      // Clamped for drawing only; the walk keeps the unclamped pressure.
      const float p = std::clamp(pressure, 0.0f, 1.0f);
      // The + 0.5 puts the dab centre in the middle of its pixel.
      const float cMajor = major + 0.5f, cMinor = minor + 0.5f;
      const float cx = xMajor ? cMajor : cMinor, cy = xMajor ? cMinor : cMajor;
      // Every dab lies within the larger of the stroke width and the pen's
      // pressure width of its centre, its rim within the dabs' margin.
      const float reach = std::max(stroke.WIDTH, stroke.pressureWidth(p)) + kDabReachMargin;
      if (marks != nullptr) marks->markAround(cx, cy, reach);
      // The box (2 x reach) squared, capped so the cast stays in range: reach 10 adds 400.
      if (reach > 0.0f) work += static_cast<int64_t>(std::min(4.0f * reach * reach, 1e12f));
      switch (stroke.kind) {
        case skPen: {
          const float opacity = stroke.ifTRANSPARENCY ? p : 1.0f;
          const float w = stroke.pressureWidth(p);
          // Pens over 1 and under 8 wide get both the disc and the span; 1 or narrower only the
          // span.
          if (w > 1.0f) fillDiscSoftAA(coverage, 255, true, cx, cy, w, opacity, false);
          if (w < 8.0f) {
            // Across the stroke at the dab's pixel on the major axis.
            const int32_t at = truncPixel(std::floor(cMajor));
            if (xMajor)
              spanAAV(coverage, at, 255, cMinor - w, cMinor + w, opacity, true);
            else
              spanAAH(coverage, at, 255, cMinor - w, cMinor + w, opacity, true);
          }
          break;
        }
        case skWatercolor: {
          // With size on, width runs from WIDTH/3 at pressure 0 to WIDTH at pressure 1: WIDTH 30,
          // p 0.5 gives 10 + 10 = 20.
          const float w = usesSize ? stroke.WIDTH / 3.0f * 2.0f * p + stroke.WIDTH / 3.0f : stroke.WIDTH;
          const float opacity = stroke.ifTRANSPARENCY ? kWatercolorDabOpacity * p : kWatercolorDabOpacity;
          int32_t b = 0, g = 0, r = 0;
          const float reach = w + 1.0f;
          // Four samples at w + 1 to the left, right, above and below; the >> 2 below divides the
          // sums by four before packing red, green, blue high to low.
          colour.accumulateRgb(truncPixel(cx - reach), truncPixel(cy), b, g, r);
          colour.accumulateRgb(truncPixel(cx + reach), truncPixel(cy), b, g, r);
          colour.accumulateRgb(truncPixel(cx), truncPixel(cy - reach), b, g, r);
          colour.accumulateRgb(truncPixel(cx), truncPixel(cy + reach), b, g, r);
          mixWatercolor(stroke, static_cast<uint32_t>(r >> 2) << 16 | static_cast<uint32_t>(g >> 2) << 8 |
                                    static_cast<uint32_t>(b >> 2));
          fillDiscAA(colour, stroke.watercolor.paintColor, true, cx, cy, w, opacity, stroke.ifEDGE != 0);
          break;
        }
        case skBlur:
          if (layer.image != nullptr)
            paintStrokeDab(colour, *layer.image, truncPixel(stroke.WIDTH * stroke.EFFECT / 100.0f), stroke.WIDTH,
                           cy, cx);
          break;
        case skEraser:
          fillDiscAA(colour, neutral, true, cx, cy, stroke.WIDTH, stroke.ifTRANSPARENCY ? p : 1.0f,
                     stroke.ifEDGE != 0);
          break;
        case skBlur2:
          // Coverage level 32 x pressure as a byte.
          fillDiscSoftAA(coverage, byteOf(32.0f * p), true, cx, cy, stroke.WIDTH, 1.0f, true);
          break;
        default:
          break;  // counted, not drawn
      }
    }
    // Advanced after the dab, so the first dab sits on the start point.
    minor += minorStep;
    pressure += pressureStep;
    major += unit;
    stroke.incDabCount();
    // Weighted by the pressure already advanced for the next step, unclamped.
    stroke.addTravel(travelStep * pressure);
  }
}

}  // namespace pg
