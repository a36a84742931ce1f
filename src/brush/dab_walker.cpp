// The dab-table walker and its nine dab routines. Each routine paints one
// dab onto the surface through the surface's plotter, or a copy of it with
// the kind's own merge.
#include "brush/dab_walker.h"

#include <algorithm>
#include <cmath>

#include "brush/dab_blur.h"
#include "brush/dab_plane.h"
#include "brush/dab_round.h"
#include "brush/dab_span.h"
#include "brush/plot_callbacks.h"
#include "brush/plot_merge.h"
#include "brush/plot_state.h"
#include "brush/segment_walker.h"
#include "brush/stroke_settings.h"
#include "core/aa_draw.h"
#include "core/blend_arith.h"
#include "core/block_image.h"
#include "core/det_math.h"
#include "core/tile_marks.h"

namespace pg {

namespace {

// Indexed by stroke kind, in the same order as kDabRoutines. The walker reads three things from a
// row. The first is its minimum-size ratio, used only when it is above zero and the stroke's
// creationCode is below 1. The second is the dab size under which every step dabs. The third is
// the size under which the steps are halved.
constexpr SStrokeKindRow kKindRows[kStrokeKindCount] = {
    {-1.0f, 8, 2, true},    // pen
    {0.333f, 0, 0, false},  // watercolour
    {1.0f, 0, 0, false},    // blur
    {1.0f, 4, 3, false},    // eraser
    {1.0f, 0, 0, true},     // blur2
    {-1.0f, 0, 0, false},   // airbrush
    {-1.0f, 0, 0, false},   // finger
    {-1.0f, 0, 0, false},   // darken
    {-1.0f, 0, 0, false},   // lighten
};

// A stroke segment longer than this many steps comes from no real input (a
// damaged recording or a wild coordinate); its walk stops there.
constexpr double kMaxWalkSteps = 1 << 20;

// ---- dab routines (size is the dab's radius in pixels) ----

struct SDabContext {
  // Both members are references, so a context must not outlive the surface and stroke it was built
  // from.
  SDabSurface& s;
  TStroke& stroke;
  const SPlotter& plotter() const { return s.plot.plotter; }
  // The surface's plotter, or with `op` as its merge unless the stroke keeps alpha.
  SPlotter unlessOpaque(PixelOp32 op) const { return stroke.opaque ? plotter() : plotter().withMerge(op); }
};

void penDab(SDabContext& c, float size, float factor, float x, float y) {
  const float opacity = c.stroke.getOpacity() * factor;
  // Dabs under 3 pixels paint both the row and the column pass. The stroke's first five dabs
  // (dabCount 0..4) draw a filled anti-aliased disc. Later dabs paint only the pass that matches
  // stepAxis: rows when the walk steps mostly vertically (axis 0), columns otherwise.
  if (size < 3.0f) {
    paintPenDabRows(c.plotter(), c.s.coverage, 255, opacity, size, y, x);
    paintPenDabColumns(c.plotter(), c.s.coverage, 255, opacity, size, y, x);
  } else if (c.stroke.dabCount < 5) {
    fillDiscAA(c.s.coverage, 255, true, x, y, size, opacity, true, planePlot8(c.plotter()));
  } else if (c.s.stepAxis == 0) {
    paintPenDabRows(c.plotter(), c.s.coverage, 255, opacity, size, y, x);
  } else {
    paintPenDabColumns(c.plotter(), c.s.coverage, 255, opacity, size, y, x);
  }
}

// Asks for the tiles of the plane's pixels in x0..x1 x y0..y1 (inclusive)
// as the clamped reads take them: a dab off the plane reads its edge, where
// the dab marks nothing.
void readClamped(SDabContext& c, float x0, float y0, float x1, float y1) {
  // Without tile marks, nothing asks for tiles. Each coordinate is clamped to 0..size-1, and a
  // non-finite one becomes 0. The rectangle's right and bottom are exclusive, hence the +1: on a
  // plane 100 wide, x from -5 to 120 asks for columns 0..99.
  if (c.s.marks == nullptr) return;
  const TMTC& plane = c.s.pixels;
  const auto at = [](float v, int32_t size) {
    return static_cast<int32_t>(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, float(std::max(size - 1, 0))));
  };
  c.s.marks->readRect(TRect{at(x0, plane.Width), at(y0, plane.Height), at(x1, plane.Width) + 1, at(y1, plane.Height) + 1});
}

void watercolorDab(SDabContext& c, float size, float factor, float x, float y) {
  TStroke& s = c.stroke;
  const float reach = s.SPEED * s.WIDTH * 2.0f;
  // The paint colour starts each dab from the picked colour and moves toward the stroke colour as
  // the stroke travels. With SPEED 2 and WIDTH 10, reach is 40, so a travel of 10 gives t = 0.25
  // and a blend weight of 63.
  const float t = reach > 0.0f ? std::min(s.travel / reach, 1.0f) : 1.0f;
  SWatercolorState& wc = s.watercolor;
  wc.paintColor = wc.pickedColor;
  lerpPixelRgbTab(&wc.paintColor, s.color, static_cast<uint32_t>(t * 255.0f));
  int32_t b = 0, g = 0, r = 0;
  const TMTC& plane = c.s.pixels;
  // Clamping to ±1e9 keeps the float-to-int conversion defined for wild coordinates.
  const auto at = [](float v) { return static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f)); };
  readClamped(c, float(at(x - size + 1.0f)), float(at(y - size + 1.0f)), float(at(x + size + 1.0f)),
              float(at(y + size + 1.0f)));
  // Four pixels around the dab are summed, and each sum is shifted right by 2 to average them
  // before it is packed as red, green and blue bytes.
  plane.accumulateRgb(at(x), at(y + size + 1.0f), b, g, r);
  plane.accumulateRgb(at(x), at(y - size + 1.0f), b, g, r);
  plane.accumulateRgb(at(x + size + 1.0f), at(y), b, g, r);
  plane.accumulateRgb(at(x - size + 1.0f), at(y), b, g, r);
  mixWatercolor(s, static_cast<uint32_t>(r >> 2) << 16 | static_cast<uint32_t>(g >> 2) << 8 |
                       static_cast<uint32_t>(b >> 2));
  const float f = s.ifTRANSPARENCY ? kWatercolorDabOpacity * factor : kWatercolorDabOpacity;
  plotDiscAA(c.s.pixels, wc.paintColor, true, x, y, size, s.getOpacity() * f, s.ifEDGE != 0, planePlot32(c.plotter()));
}

void blurDab(SDabContext& c, float size, float, float x, float y) {
  if (c.s.layerImage == nullptr) return;
  // The blur's reach is the radius scaled by EFFECT percent: size 10 with EFFECT 50 gives 5. A
  // negative, not-a-number or huge value paints nothing.
  const float k = size * c.stroke.EFFECT / 100.0f;
  if (!(k >= 0.0f && k < 1.0e6f)) return;
  // The older walker's blur blends on its own; the plotter plays no part.
  paintStrokeDab(c.s.pixels, *c.s.layerImage, static_cast<int32_t>(k), size, y, x);
}

void eraserDab(SDabContext& c, float size, float factor, float x, float y) {
  // Paints the surface's neutral colour through the erase merge, or through the plain plotter when
  // the stroke is opaque.
  const SPlotter plot = c.unlessOpaque(erasePixel);
  plotDiscAA(c.s.pixels, c.s.neutral, true, x, y, size, c.stroke.getOpacity() * factor, c.stroke.ifEDGE != 0,
             planePlot32(plot));
}

void blur2Dab(SDabContext&, float, float, float, float) {}

void airbrushDab(SDabContext& c, float size, float factor, float x, float y) {
  paintRoundDab(c.plotter(), c.s.pixels, c.stroke.color, c.stroke.getOpacity() * factor, size, y, x);
}

void rubpenDab(SDabContext& c, float size, float factor, float x, float y) {
  // The patch: Ceil(WIDTH) + 3 around the truncated point (CPenTC::setDab).
  const float reach = std::ceil(std::clamp(c.stroke.WIDTH, 0.0f, 1.0e6f)) + 3.0f;
  readClamped(c, std::trunc(x) - reach, std::trunc(y) - reach, std::trunc(x) + reach, std::trunc(y) + reach);
  c.stroke.pickSmudgeHere(c.s.pixels, x, y);
  const CPenTC* sample = c.stroke.getCurrentSample();
  // No smudge sample yet means no paint for this dab.
  if (sample == nullptr) return;
  paintTileDab(c.unlessOpaque(blendPixelOver), c.s.pixels, c.s.neutral, *sample, c.stroke.getOpacity() * factor,
               size, y, x);
}

void toneDab(SDabContext& c, float size, float factor, float x, float y) {
  // Darken and lighten share this routine; only the surface's tone curve table, applied as a
  // lightness curve, tells them apart.
  paintRoundDab(c.plotter().withLightnessCurve(c.s.plot.toneCurveTable), c.s.pixels, c.stroke.color, c.stroke.getOpacity() * factor, size, y, x);
}

using DabRoutine = void (*)(SDabContext&, float size, float factor, float x, float y);
// Indexed by the same kind as kKindRows. walkDabSegment indexes it only after strokeKindRow has
// accepted the kind.
constexpr DabRoutine kDabRoutines[kStrokeKindCount] = {penDab,      watercolorDab, blurDab, eraserDab, blur2Dab,
                                                       airbrushDab, rubpenDab,     toneDab, toneDab};

// Shapes pressure by the stroke's GAMMA: pressure 0.5 with gamma 2 gives 0.25.
float mapPressure(float p, float gamma) { return dmath::pow(p, gamma); }

}  // namespace

// Only the rubpen reads pixels beyond its dab, as far as its WIDTH.
float dabSampleReach(const TStroke& stroke) { return stroke.kind == skRubpen ? stroke.WIDTH : 0.0f; }

const SStrokeKindRow* strokeKindRow(uint32_t kind) { return kind < kStrokeKindCount ? &kKindRows[kind] : nullptr; }

// Walks from point 2 to point 1 of the stroke, shifted by the layer offset, in steps of one pixel
// along the longer axis. The stroke's step counter and the spacing decide which steps paint a dab.
void walkDabSegment(TStroke& stroke, SDabSurface& surface) {
  SDabContext c{surface, stroke};
  TStroke& s = c.stroke;
  s.updateDirty();
  const SStrokeKindRow* row = strokeKindRow(s.kind);
  if (row == nullptr) return;
  const SStrokePoint e = s.getPoint(1), st = s.getPoint(2);
  const float ex = e.x + static_cast<float>(c.s.layerOffset.X), ey = e.y + static_cast<float>(c.s.layerOffset.Y);
  const float sx = st.x + static_cast<float>(c.s.layerOffset.X), sy = st.y + static_cast<float>(c.s.layerOffset.Y);
  const float ep = mapPressure(e.pressure, s.GAMMA), sp = mapPressure(st.pressure, s.GAMMA);
  const float dx = ex - sx, dy = ey - sy, dp = ep - sp;
  const float m = std::max(std::fabs(dx), std::fabs(dy));
  // Not a number anywhere: nothing to walk.
  if (!(m > 0.0f) || !std::isfinite(m) || !std::isfinite(sx + sy + sp + dp)) return;
  float stepX = dx, stepY = dy, stepP = dp;
  // A segment shorter than one pixel takes one step of its whole length.
  if (m < 1.0f) {
    c.s.stepAxis = std::fabs(dx) >= std::fabs(dy) ? 1 : 0;
  } else if (std::fabs(dx) < std::fabs(dy)) {
    const float d = std::fabs(dy);
    // Example: dx = 10 and dy = -4 step by (1, -0.4) along x, ten times, with stepAxis 1.
    stepX = dx / d, stepY = dy / d, stepP = dp / d;
    c.s.stepAxis = 0;
  } else {
    const float d = std::fabs(dx);
    stepX = dx / d, stepY = dy / d, stepP = dp / d;
    c.s.stepAxis = 1;
  }
  // The half pixel puts the dab at the pixel's centre.
  float px = sx + 0.5f, py = sy + 0.5f, pressure = sp;
  double steps = std::ceil(static_cast<double>(m));
  // This is the travel for each step before pressure: dx = 10 and dy = -4 give about 10.77 / 10 ×
  // 4 ≈ 4.31. addTravel then scales it by the pressure, and watercolorDab reads the total.
  const float travelPerUnit = dmath::hypot(dx, dy) / m * 4.0f;

  const float size = s.WIDTH;
  float minSize = size, range = 0.0f, size0 = size, size1 = size;
  if (s.ifSIZE) {
    // With WIDTH 20 and MIN 25, minSize is 5 and range is 15, so a pressure of 0.2 gives a dab of
    // 8. Without ifSIZE the range is 0 and every dab is WIDTH.
    const float ratio =
        (s.creationCode < 1 && row->minSizeRatio > 0.0f) ? row->minSizeRatio : s.MIN / 100.0f;
    minSize = size * ratio;
    range = size - minSize;
    size0 = range * sp + minSize;
    size1 = range * ep + minSize;
  }
  // The spacing scales the full WIDTH, not the pressure size: spacing 0.25 with WIDTH 20 paints on
  // every fifth step. Small dabs override this and paint on every step, and the floor of 1 keeps
  // the modulo below from dividing by zero.
  int64_t interval = static_cast<int64_t>(std::ceil(s.getSpacing() * size));
  const float smallest = std::min(size0, size1);
  if (smallest < static_cast<float>(row->singleStepBelow)) interval = 1;
  interval = std::max<int64_t>(interval, 1);
  // Halving the deltas and doubling the count covers the same length in half-pixel steps.
  if (smallest < static_cast<float>(row->halfStepBelow)) {
    stepX *= 0.5f, stepY *= 0.5f, stepP *= 0.5f;
    steps *= 2.0;
  }
  if (steps < 1.0) return;
  // The cap bounds the loop for segments with coordinates that no real input gives.
  steps = std::min(steps, kMaxWalkSteps);
  const DabRoutine dab = kDabRoutines[s.kind];
  for (int64_t i = 0; i < static_cast<int64_t>(steps); ++i) {
    const float factor = s.ifTRANSPARENCY ? pressure : 1.0f;
    const float dabSize = range * pressure + minSize;
    // The count is a stroke member, so the dab rhythm carries on from one segment into the next.
    if (s.stepCount % static_cast<uint64_t>(interval) == 0) {
      // The tiles are marked with a margin before the dab paints, so that everything the dab
      // touches is recorded.
      if (c.s.marks != nullptr) c.s.marks->markAround(px, py, dabSize + kDabReachMargin);
      dab(c, dabSize, factor, px, py);
      ++s.dabCount;
    }
    px += stepX, py += stepY;
    // Clamping keeps float drift across many steps from pushing the pressure outside 0..1.
    pressure = std::clamp(pressure + stepP, 0.0f, 1.0f);
    s.incDabCount();
    s.addTravel(travelPerUnit * pressure);
  }
}

}  // namespace pg
