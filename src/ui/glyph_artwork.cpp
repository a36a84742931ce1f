// The pictures of the tool and option glyphs. Tools that are held in the hand
// (pencil, brush, eraser, pipette, ...) lie along the diagonal with their tip
// at the lower left; the two variants of a brush tool differ by a dab at the
// lower right: soft for the one, hard for the other.
#include "ui/glyph_artwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>

#include "ui/glyph_pen.h"
#include "ui/glyph_types.h"

namespace pg {

namespace {

using P = TPointF;
using Pts = std::vector<TPointF>;
// Both components of a unit vector at 45 degrees, 1/sqrt(2); `diagonal` uses them so that a tool's
// axis rises to the upper right at exactly 45 degrees.
constexpr float kDiag = 0.70710678f;

// A tool's own axes: u along the tool from its tip, v across it.
struct Axis {
  // The tip of the tool in glyph coordinates; (ux, uy) is the unit direction along the tool and
  // (-uy, ux) the direction across it.
  P o;
  float ux, uy;
  // Maps tool coordinates to glyph coordinates. For diagonal(4.5, 19.5), at(18, 0) gives (4.5 +
  // 12.73, 19.5 - 12.73) = (17.23, 6.77). A positive v moves down and to the right, so a tool's
  // shape is given once in (u, v) and placed by the axis.
  P at(float u, float v) const { return {o.X + u * ux - v * uy, o.Y + u * uy + v * ux}; }
};
// Tip at the lower left, the tool rising toward the upper right.
Axis diagonal(float x, float y) { return {{x, y}, kDiag, -kDiag}; }

// Turns the offset `local` by `deg` degrees about `centre`. Because y grows downward, a positive
// angle turns clockwise on screen: rotated({0, -r}, c, 90) gives (c.X + r, c.Y), so the point
// above the centre moves to its right.
P rotated(P local, P centre, float deg) {
  // Degrees to radians (pi / 180).
  const float a = deg * 0.017453292519943295f;
  return {centre.X + local.X * std::cos(a) - local.Y * std::sin(a),
          centre.Y + local.X * std::sin(a) + local.Y * std::cos(a)};
}

// Catmull-Rom curve through the points.
Pts smooth(const Pts& pts, bool closed, int steps = 8) {
  // Each segment from point s to s + 1 is sampled at t = 0, 1/steps, ..., (steps - 1)/steps. An
  // open curve of 4 points with 8 steps gives 3 * 8 + 1 = 25 points; a closed one of 8 points
  // gives 8 * 8 = 64.
  Pts out;
  const size_t n = pts.size();
  const size_t segs = closed ? n : n - 1;
  auto pt = [&](int64_t i) {
    // A closed curve wraps its neighbours; the double modulo keeps negative indices in range, so i
    // = -1 with n = 8 gives (-1 % 8 + 8) % 8 = 7.
    if (closed) return pts[static_cast<size_t>((i % static_cast<int64_t>(n) + static_cast<int64_t>(n)) % n)];
    // An open curve repeats its first and last point as their own outer neighbours, so the curve
    // still starts and ends on them.
    return pts[static_cast<size_t>(std::clamp<int64_t>(i, 0, static_cast<int64_t>(n) - 1))];
  };
  for (size_t s = 0; s < segs; ++s) {
    const auto i = static_cast<int64_t>(s);
    const P p0 = pt(i - 1), p1 = pt(i), p2 = pt(i + 1), p3 = pt(i + 2);
    for (int k = 0; k < steps; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(steps);
      const float t2 = t * t, t3 = t2 * t;
      auto cr = [&](float a, float b, float c, float d) {
        // Uniform Catmull-Rom for one coordinate. At t = 0 it returns b, so the curve passes
        // through every given point.
        return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
      };
      out.push_back({cr(p0.X, p1.X, p2.X, p3.X), cr(p0.Y, p1.Y, p2.Y, p3.Y)});
    }
  }
  // The loop stops short of t = 1 on each segment, so an open curve needs its last point added to
  // reach it.
  if (!closed) out.push_back(pts.back());
  return out;
}

// Corners clockwise on screen from the top-left. Callers fill the result as a polygon or stroke it
// as a closed polyline.
Pts rectPts(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }
Pts ellipsePts(P c, float rx, float ry) { return TGlyphPen::arcPoints(c, rx, ry, 0, 360, 64); }
Pts pentagon(P c, float r) {
  Pts pts;
  // Five vertices 72 degrees apart, the first straight above the centre.
  for (int i = 0; i < 5; ++i) pts.push_back(rotated({0, -r}, c, 72.0f * static_cast<float>(i)));
  return pts;
}
Pts star(P c, float outer, float inner) {
  Pts pts;
  // Ten points 36 degrees apart, alternating the outer and inner radius and starting with an outer
  // tip pointing straight up.
  for (int i = 0; i < 10; ++i) pts.push_back(rotated({0, -(i % 2 == 0 ? outer : inner)}, c, 36.0f * static_cast<float>(i)));
  return pts;
}
// Eight control points closed through `smooth`, giving 64 points of an irregular rounded shape.
Pts blob() { return smooth({{5, 8}, {10, 3.5f}, {17, 4.5f}, {20.5f, 10}, {17, 15}, {12, 14}, {8, 19.5f}, {3.5f, 16}}, true); }
// A drop with its point at the top.
Pts drop(P centre, float r, float pointUp) {
  // The tip comes first and the arc points follow, so the shape closes from the arc's last point
  // back to the tip.
  Pts pts{{centre.X, centre.Y - pointUp}};
  const Pts round = TGlyphPen::arcPoints(centre, r, r, 60, -240, 30);
  pts.insert(pts.end(), round.begin(), round.end());
  return pts;
}

uint8_t mix(float from, float to, float t) {
  // Linear blend from `from` to `to`, with t held to [0, 1] and the result held to 0..255 and
  // truncated. For example, mix(20, 235, 0.5) = 127.5, which becomes 127.
  return static_cast<uint8_t>(std::clamp(from + (to - from) * std::clamp(t, 0.0f, 1.0f), 0.0f, 255.0f));
}

// A line with a paper halo, so that it reads on any background.
void haloLine(TGlyphPen& p, const Pts& pts, float width) {
  // The paper stroke is 2 px wider and is drawn first, so a 1 px paper border remains on each side
  // of the ink.
  p.polyline(pts, width + 2.0f, kPaper);
  p.polyline(pts, width, kInk);
}

// The dab that tells the two variants of a brush tool apart.
void variantDab(TGlyphPen& p, bool soft) {
  // Centred at the lower right, where no tool art reaches.
  const P c{19.0f, 19.0f};
  if (soft) {
    // Four discs, each smaller one drawn over the larger and with a lower shade value, so the dab
    // grows darker toward its centre and fades at its edge. The hard variant is one solid ink
    // disc.
    p.disc(c, 4.0f, 200);
    p.disc(c, 3.0f, 140);
    p.disc(c, 2.0f, 80);
    p.disc(c, 1.0f, 20);
  } else {
    p.disc(c, 2.8f, kInk);
  }
}

// ---- hand tools ---------------------------------------------------------------

void pencil(TGlyphPen& p) {
  // Tip at (4.5, 19.5). The body runs along u from 5 to 18, the end cap from 18 to 21, and the
  // sharpened cone from 0 to 5 with an ink lead at its point.
  const Axis a = diagonal(4.5f, 19.5f);
  p.outlined({a.at(5, -2.6f), a.at(18, -2.6f), a.at(18, 2.6f), a.at(5, 2.6f)}, kPaper, 1.1f);
  p.line(a.at(5.8f, 0), a.at(17.2f, 0), 0.8f, 150);
  p.outlined({a.at(18, -2.6f), a.at(21, -2.6f), a.at(21, 2.6f), a.at(18, 2.6f)}, 110, 1.1f);
  p.outlined({a.at(0, 0), a.at(5, -2.6f), a.at(5, 2.6f)}, 215, 1.0f);
  p.polygon({a.at(-0.3f, 0), a.at(2.2f, -1.2f), a.at(2.2f, 1.2f)}, kInk);
}

void eraser(TGlyphPen& p, float length) {
  // `length` sets how far the body reaches along the tool: 13 for the plain erasers and 11 for the
  // seed eraser.
  const Axis a = diagonal(5.0f, 19.0f);
  p.outlined({a.at(0, -4.2f), a.at(length, -4.2f), a.at(length, 4.2f), a.at(0, 4.2f)}, kPaper, 1.2f);
  // A darker band at the working end, cut off by the line at u = 4.5.
  p.polygon({a.at(0.6f, -3.6f), a.at(4.5f, -3.6f), a.at(4.5f, 3.6f), a.at(0.6f, 3.6f)}, 110);
  p.line(a.at(4.5f, -4.2f), a.at(4.5f, 4.2f), 1.1f);
}

void brush(TGlyphPen& p) {
  // Along u: the bristle tuft up to 6.5, the ferrule from 6.5 to 9.5, then a 3 px handle. The drop
  // sits at the upper left, beside the tool.
  const Axis a = diagonal(4.0f, 20.0f);
  p.polygon({a.at(0, 0), a.at(2, -1.4f), a.at(4.5f, -2.3f), a.at(6.5f, -2.3f), a.at(6.5f, 2.3f), a.at(4.5f, 2.3f),
             a.at(2, 1.4f)},
            40);
  p.outlined({a.at(6.5f, -2.4f), a.at(9.5f, -2.4f), a.at(9.5f, 2.4f), a.at(6.5f, 2.4f)}, 170, 1.0f);
  p.line(a.at(9.5f, 0), a.at(20.5f, 0), 3.0f);
  p.outlined(drop({6.0f, 7.5f}, 3.0f, 5.5f), 215, 1.0f);
}

void airbrush(TGlyphPen& p) {
  // Nozzle triangle at the tip and the body from u = 3 to 16.5. The stem at negative v stands out
  // to the upper left of the tool.
  const Axis a = diagonal(6.5f, 17.5f);
  p.polygon({a.at(0, 0), a.at(3.2f, -1.6f), a.at(3.2f, 1.6f)}, kInk);
  p.outlined({a.at(3, -3), a.at(15, -3), a.at(16.5f, 0), a.at(15, 3), a.at(3, 3)}, kPaper, 1.2f);
  p.line(a.at(8.5f, -3.2f), a.at(8.5f, -6), 2.0f);
  p.disc(a.at(8.5f, -6.2f), 1.4f);
  // A fixed scatter of spray dots around and below the nozzle.
  for (const auto& [x, y, r] : {std::tuple{2.5f, 21.5f, 0.8f}, {1.5f, 19.0f, 0.7f}, {4.2f, 22.6f, 0.6f},
                                {3.6f, 19.6f, 0.9f}, {1.2f, 22.3f, 0.6f}, {5.4f, 20.8f, 0.5f}})
    p.disc({x, y}, r, kInk);
}

void blurDrop(TGlyphPen& p) {
  const P c{9.5f, 11.5f};
  // Shade rises with the distance from c and reaches its light end at 8 px. A point 4 px away gets
  // mix(20, 235, 0.5) = 127.
  p.polygon(drop(c, 6.5f, 9.5f), [c](float x, float y) { return mix(20, 235, std::hypot(x - c.X, y - c.Y) / 8.0f); });
}

// A fingertip seen from behind, its nail at the tip, over a smear.
void fingertip(TGlyphPen& p) {
  // The smear is drawn first so that the finger covers its right end.
  p.polyline(smooth({{2.0f, 21.0f}, {6.0f, 19.2f}, {10.0f, 20.4f}, {14.0f, 19.0f}}, false), 2.6f, 150);
  // A wide ink stroke with a narrower paper stroke over it leaves a 1.1 px outline on each side.
  // It starts above y = 0 so the finger runs off the top edge.
  p.line({11.5f, -1.0f}, {11.5f, 12.5f}, 9.0f, kInk);
  p.line({11.5f, -1.0f}, {11.5f, 12.5f}, 6.8f, kPaper);
  p.outlined(smooth({{9.4f, 11.0f}, {13.6f, 11.0f}, {13.8f, 14.0f}, {11.5f, 15.4f}, {9.2f, 14.0f}}, true, 6), 225,
             0.8f, 90);
  for (float y : {4.5f, 6.3f}) p.line({9.8f, y}, {13.2f, y}, 0.9f, 110);
}

void paletteKnife(TGlyphPen& p) {
  const Axis a = diagonal(3.5f, 20.5f);
  // The blade is a closed curve with only 4 steps per segment; u = 11 is its rounded end, where
  // the neck joins it.
  p.outlined(smooth({a.at(0.3f, 0), a.at(1.5f, -3.0f), a.at(10, -3.3f), a.at(11, 0), a.at(10, 3.3f),
                     a.at(1.5f, 3.0f)},
                    true, 4),
             235, 1.1f);
  p.line(a.at(11, 0), a.at(14, 0), 1.2f);
  p.line(a.at(14, 0), a.at(21.5f, 0), 3.6f);
}

void flame(TGlyphPen& p) {
  const Pts outer = smooth({{10, 2}, {14, 8}, {15.5f, 13}, {14, 17.5f}, {10.5f, 20}, {6.5f, 18}, {4.5f, 13.5f},
                            {6, 9.5f}, {7.5f, 11}, {8.5f, 6}},
                           true, 6);
  // The dark outer flame is drawn first, then the light inner core on top of it.
  p.outlined(outer, 60, 1.2f);
  p.polygon(smooth({{10, 9.5f}, {12.5f, 14}, {11.5f, 17.8f}, {9, 18}, {7.8f, 15.5f}}, true, 6), 230);
}

void sun(TGlyphPen& p) {
  const P c{10.5f, 10.5f};
  // The paper disc clears the area under the ring.
  p.disc(c, 4.2f, kPaper);
  p.ring(c, 4.2f, 1.3f);
  for (int i = 0; i < 8; ++i) {
    const float deg = 45.0f * static_cast<float>(i);
    // Eight rays, 45 degrees apart, each running from radius 6.3 to radius 9.
    p.line(rotated({6.3f, 0}, c, deg), rotated({9.0f, 0}, c, deg), 1.5f);
  }
}

// ---- shapes and selections -------------------------------------------------------

void locus(TGlyphPen& p) {
  // Nine points smoothed as an open curve give 8 * 8 + 1 = 65 points.
  p.polyline(smooth({{3, 18}, {5, 10}, {8, 6}, {11, 8}, {12, 13}, {14, 17}, {17, 17}, {19, 12}, {21, 6}}, false), 1.8f);
}

// A 3.2 px square centred on c, used to mark line ends and vertices.
void endSquare(TGlyphPen& p, P c) { p.rect(c.X - 1.6f, c.Y - 1.6f, c.X + 1.6f, c.Y + 1.6f); }

void straightLine(TGlyphPen& p) {
  p.line({4.5f, 19.5f}, {19.5f, 4.5f}, 1.8f);
  endSquare(p, {4.5f, 19.5f});
  endSquare(p, {19.5f, 4.5f});
}

void multiLine(TGlyphPen& p) {
  const Pts pts{{3.5f, 19.5f}, {7.5f, 5.5f}, {13.5f, 15.5f}, {20.5f, 4.5f}};
  p.polyline(pts, 1.6f);
  for (const P& v : pts) endSquare(p, v);
}

// Shared by the outline, filled and selection rectangle glyphs, so all three show the same
// rectangle.
const Pts kRectShape = rectPts(3.5f, 5.5f, 20.5f, 18.5f);

void shapeOutline(TGlyphPen& p, const Pts& shape) { p.polyline(shape, 1.8f, kInk, true); }
void shapeFilled(TGlyphPen& p, const Pts& shape) { p.outlined(shape, 70, 1.4f); }
void shapeSelected(TGlyphPen& p, const Pts& shape) { p.dashed(shape, 1.4f, 2.6f, 1.6f); }

// The pail is built in its own coordinates around c and then turned 28 degrees counter-clockwise
// on screen by `r`.
void bucket(TGlyphPen& p) {
  const P c{10.0f, 13.0f};
  const float tilt = -28.0f;
  auto r = [&](float x, float y) { return rotated({x, y}, c, tilt); };
  p.outlined({r(-6, -5), r(6, -5), r(4.5f, 6), r(-4.5f, 6)}, kPaper, 1.4f);
  Pts handle;
  // The handle is a half circle of radius 6 around the middle of the rim (local (0, -5)), turned
  // with the pail.
  for (const P& q : TGlyphPen::arcPoints({0, -5}, 6, 6, 180, 0, 24)) handle.push_back(r(q.X, q.Y));
  p.polyline(handle, 1.2f);
  const P lip = r(6, -5);
  // The pour runs from the pail's raised lip down to the drop below it.
  p.line(lip, {19.5f, 14.5f}, 1.8f);
  p.outlined(drop({19.5f, 18.5f}, 2.4f, 4.2f), kInk, 0.8f);
}

void ramp(TGlyphPen& p, float x0, float y0, float x1, float y1, const std::function<uint8_t(float, float)>& shade) {
  // The shaded fill goes first so that the ink outline stays on top.
  p.polygon(rectPts(x0, y0, x1, y1), shade);
  p.polyline(rectPts(x0, y0, x1, y1), 1.1f, kInk, true);
}

void linearRamp(TGlyphPen& p, float x0, float y0, float x1, float y1, float light) {
  // With light 0, the shade runs from 0 at x0 to 235 at x1; halfway across it is 117.
  ramp(p, x0, y0, x1, y1, [=](float x, float) { return mix(light == 0 ? 0 : light - 60, light == 0 ? 235 : 250, (x - x0) / (x1 - x0)); });
}

void lasso(TGlyphPen& p) {
  // A loop of rope, a tail hanging to the lower left, and a knot where the two meet.
  p.polyline(ellipsePts({13.0f, 8.5f}, 8.0f, 5.5f), 1.6f, kInk, true);
  p.polyline(smooth({{7.0f, 12.0f}, {5.5f, 16.5f}, {3.0f, 19.5f}, {4.5f, 22.0f}, {7.0f, 20.5f}}, false), 1.4f);
  p.disc({7.0f, 12.2f}, 1.5f);
}

void magicWand(TGlyphPen& p) {
  p.line({3.5f, 20.5f}, {14.0f, 10.0f}, 3.0f);
  // A short paper line over the upper end of the wand lightens its tip.
  p.line({12.0f, 12.0f}, {14.0f, 10.0f}, 1.2f, kPaper);
  p.polygon(star({17.5f, 6.5f}, 5.2f, 2.2f), kInk);
  // The two small crossed pairs of lines are sparkles to the right and above the star.
  p.line({21.5f, 11.5f}, {21.5f, 14.5f}, 0.9f);
  p.line({20.0f, 13.0f}, {23.0f, 13.0f}, 0.9f);
  p.line({10.0f, 2.0f}, {10.0f, 5.0f}, 0.9f);
  p.line({8.5f, 3.5f}, {11.5f, 3.5f}, 0.9f);
}

void fourArrows(TGlyphPen& p, float reach, float head, float width) {
  const P c{12, 12};
  // The shafts stop `head` short of `reach`, where the arrow heads are placed, so that the heads
  // are not covered.
  p.line({c.X, c.Y - reach + head}, {c.X, c.Y + reach - head}, width);
  p.line({c.X - reach + head, c.Y}, {c.X + reach - head, c.Y}, width);
  p.arrowHead({c.X, c.Y - reach}, 0, -1, head, head * 0.7f);
  p.arrowHead({c.X, c.Y + reach}, 0, 1, head, head * 0.7f);
  p.arrowHead({c.X - reach, c.Y}, -1, 0, head, head * 0.7f);
  p.arrowHead({c.X + reach, c.Y}, 1, 0, head, head * 0.7f);
}

const Pts kLetterA{{3, 21}, {10, 3}, {14, 3}, {21, 21}, {17, 21}, {15.2f, 16}, {8.8f, 16}, {7, 21}};
// The triangular hole of the A, painted in paper over the filled letter.
const Pts kLetterACounter{{10, 12.8f}, {12, 7}, {14, 12.8f}};

void cropMarks(TGlyphPen& p) {
  // Two L-shaped bars crossing at right angles, like a pair of crop marks.
  p.polyline({{6.5f, 2}, {6.5f, 17.5f}, {22, 17.5f}}, 2.2f);
  p.polyline({{2, 6.5f}, {17.5f, 6.5f}, {17.5f, 22}}, 2.2f);
}

void pipette(TGlyphPen& p, float x, float y, float scale) {
  // `scale` multiplies the axis vectors, so every u and v offset grows with it, as do the widths
  // that multiply `scale`. The outline widths stay fixed.
  const Axis a{{x, y}, kDiag * scale, -kDiag * scale};
  p.line(a.at(0, 0), a.at(2.5f, 0), 1.2f * scale);
  p.outlined({a.at(2.5f, -1.9f), a.at(11, -1.9f), a.at(11, 1.9f), a.at(2.5f, 1.9f)}, kPaper, 1.0f);
  p.polygon({a.at(3, -1.4f), a.at(6.5f, -1.4f), a.at(6.5f, 1.4f), a.at(3, 1.4f)}, 60);
  p.polygon({a.at(11, -3.4f), a.at(13, -3.4f), a.at(13, 3.4f), a.at(11, 3.4f)}, kInk);
  p.line(a.at(13, 0), a.at(18.5f, 0), 5.2f * scale);
}

void hand(TGlyphPen& p) {
  struct Stroke {
    P a, b;
    float w;
  };
  const Stroke parts[] = {{{7.5f, 13}, {7.5f, 6.5f}, 2.4f},   {{10.5f, 13}, {10.5f, 4.2f}, 2.4f},
                          {{13.5f, 13}, {13.5f, 4.2f}, 2.4f}, {{16.5f, 13}, {16.5f, 6.5f}, 2.4f},
                          {{6.5f, 15.5f}, {3.2f, 11.5f}, 2.4f}, {{9.5f, 16.5f}, {14.5f, 16.5f}, 8.0f}};
  // All ink strokes are drawn before any paper stroke. The paper interiors then merge where the
  // fingers and palm overlap, leaving one outline around the whole hand.
  for (const Stroke& s : parts) p.line(s.a, s.b, s.w + 1.8f, kInk);
  for (const Stroke& s : parts) p.line(s.a, s.b, s.w, kPaper);
}

void circularArrow(TGlyphPen& p) {
  const P c{12, 12};
  // The arc covers 290 degrees, from 100 to 390, which ends at 30 degrees.
  p.arc(c, 7.5f, 100, 390, 2.0f);
  const float t = 30.0f * 0.017453292519943295f;
  // The point at 30 degrees, with y subtracted so the angle turns counter-clockwise on screen:
  // (18.50, 8.25).
  const P end{c.X + 7.5f * std::cos(t), c.Y - 7.5f * std::sin(t)};
  // The head sits 1.6 px past that point along (-sin t, -cos t), the tangent there for a
  // counter-clockwise run: (17.70, 6.86).
  p.arrowHead({end.X - 1.6f * std::sin(t), end.Y - 1.6f * std::cos(t)}, -std::sin(t), -std::cos(t), 4.5f, 3.2f);
  p.disc(c, 1.3f);
}

void magnifier(TGlyphPen& p) {
  const P c{9.5f, 9.5f};
  // A light lens fill, then the rim ring drawn over its edge.
  p.disc(c, 5.6f, 235);
  p.ring(c, 6.5f, 2.2f);
  p.line({14.6f, 14.6f}, {20.5f, 20.5f}, 3.8f);
}

void padlock(TGlyphPen& p, P c, float scale) {
  // The shackle is a half ring above the body, with two legs reaching down to it. Every offset and
  // width scales with `scale`.
  p.arc({c.X, c.Y - 3.0f * scale}, 3.6f * scale, 0, 180, 2.0f * scale);
  p.line({c.X - 3.6f * scale, c.Y - 3.0f * scale}, {c.X - 3.6f * scale, c.Y - 1.0f * scale}, 2.0f * scale);
  p.line({c.X + 3.6f * scale, c.Y - 3.0f * scale}, {c.X + 3.6f * scale, c.Y - 1.0f * scale}, 2.0f * scale);
  p.rect(c.X - 5.5f * scale, c.Y - 1.0f * scale, c.X + 5.5f * scale, c.Y + 7.0f * scale);
}

void singleLayer(TGlyphPen& p) { p.outlined(rectPts(6, 8, 19, 21), 215, 1.1f); }
void stackedLayers(TGlyphPen& p) {
  // The back sheet is drawn first and lighter, so the front sheet overlaps it.
  p.outlined(rectPts(8.5f, 4.5f, 21.5f, 17.5f), 240, 1.1f);
  p.outlined(rectPts(3.5f, 8.5f, 16.5f, 21.5f), 215, 1.1f);
}
void circleMarker(TGlyphPen& p, P c) {
  // A ring with a small cross marking a sample point.
  p.ring(c, 5.0f, 1.6f);
  p.line({c.X - 2, c.Y}, {c.X + 2, c.Y}, 1.0f);
  p.line({c.X, c.Y - 2}, {c.X, c.Y + 2}, 1.0f);
}

// A small pipette sampling at the point.
void samplerPipette(TGlyphPen& p, P at) {
  const Axis a{at, kDiag, -kDiag};
  // A 4.2 px paper stroke under the whole pipette keeps it readable over the layer art drawn
  // first.
  p.line(a.at(0, 0), a.at(11.5f, 0), 4.2f, kPaper);
  p.line(a.at(0, 0), a.at(2, 0), 1.0f);
  p.outlined({a.at(2, -1.3f), a.at(7, -1.3f), a.at(7, 1.3f), a.at(2, 1.3f)}, kPaper, 0.9f);
  p.line(a.at(7.5f, 0), a.at(11, 0), 3.2f);
}

// ---- option indicators ---------------------------------------------------------

enum class Look { None, Use, UnUse };

void indicator(TGlyphPen& p, Look look, bool tone) {
  // Both None and UnUse use the light palette; only Use draws dark.
  const bool light = look != Look::Use;
  const float x0 = 4, y0 = 4, x1 = 20, y1 = 20;
  if (tone) {
    // A 4x4 dot screen whose radius grows from 0.7 in the left column to 1.75 in the right one.
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        p.disc({6.0f + 4.0f * static_cast<float>(i), 6.0f + 4.0f * static_cast<float>(j)},
               0.7f + 0.35f * static_cast<float>(i), light ? 180 : kInk);
  } else {
    // A left-to-right ramp: 0 to 235 for Use, 170 to 250 for the others.
    p.polygon(rectPts(x0, y0, x1, y1),
              [=](float x, float) { return mix(light ? 170 : 0, light ? 250 : 235, (x - x0) / (x1 - x0)); });
  }
  if (look == Look::None)
    p.dashed(rectPts(3.5f, 3.5f, 20.5f, 20.5f), 1.1f, 2.2f, 1.6f);
  else
    p.polyline(rectPts(3.5f, 3.5f, 20.5f, 20.5f), 1.2f, kInk, true);
  // UnUse adds a haloed diagonal strike across the frame.
  if (look == Look::UnUse) haloLine(p, {{3.5f, 20.5f}, {20.5f, 3.5f}}, 1.8f);
}

void pressArrow(TGlyphPen& p) {
  // A short downward arrow in the upper part of the glyph; the glyphs that use it draw a ramp or a
  // wedge below it.
  p.line({12, 2}, {12, 8}, 2.0f);
  p.arrowHead({12, 11.5f}, 0, 1, 4.0f, 3.5f);
}

using Art = void (*)(TGlyphPen&);

// Entry i draws glyph type i, and drawGlyphArt indexes this table directly by type, so inserting
// or reordering entries changes which picture each type gets. Lambdas without captures convert to
// `Art`; the comma operator chains two calls in one statement.
const Art kArt[kGlyphTypeCount] = {
    [](TGlyphPen& p) { pencil(p), variantDab(p, true); },
    [](TGlyphPen& p) { pencil(p), variantDab(p, false); },
    [](TGlyphPen& p) { eraser(p, 13), variantDab(p, true); },
    [](TGlyphPen& p) {  // seed eraser: the eraser over a flooded area
      // The flooded area is drawn first, so the shorter eraser lies over its corner.
      p.polygon(rectPts(13.5f, 13.5f, 21.5f, 21.5f), 200);
      p.dashed(rectPts(13.5f, 13.5f, 21.5f, 21.5f), 1.1f, 2.0f, 1.4f);
      eraser(p, 11);
    },
    [](TGlyphPen& p) { eraser(p, 13), variantDab(p, false); },
    [](TGlyphPen& p) { brush(p), variantDab(p, true); },
    [](TGlyphPen& p) { brush(p), variantDab(p, false); },
    [](TGlyphPen& p) { airbrush(p), variantDab(p, true); },
    [](TGlyphPen& p) { airbrush(p), variantDab(p, false); },
    [](TGlyphPen& p) { blurDrop(p), variantDab(p, true); },
    [](TGlyphPen& p) { blurDrop(p), variantDab(p, false); },
    [](TGlyphPen& p) { fingertip(p), variantDab(p, true); },
    [](TGlyphPen& p) { fingertip(p), variantDab(p, false); },
    [](TGlyphPen& p) { paletteKnife(p), variantDab(p, true); },
    [](TGlyphPen& p) { flame(p), variantDab(p, true); },
    [](TGlyphPen& p) { flame(p), variantDab(p, false); },
    [](TGlyphPen& p) { sun(p), variantDab(p, true); },
    [](TGlyphPen& p) { sun(p), variantDab(p, false); },
    locus,
    straightLine,
    multiLine,
    [](TGlyphPen& p) { shapeOutline(p, kRectShape); },
    [](TGlyphPen& p) { shapeOutline(p, ellipsePts({12, 12}, 9, 7)); },
    [](TGlyphPen& p) { shapeOutline(p, pentagon({12, 12.8f}, 9)); },
    [](TGlyphPen& p) { shapeFilled(p, kRectShape); },
    [](TGlyphPen& p) { shapeFilled(p, ellipsePts({12, 12}, 9, 7)); },
    [](TGlyphPen& p) { shapeFilled(p, pentagon({12, 12.8f}, 9)); },
    [](TGlyphPen& p) { shapeFilled(p, blob()); },
    bucket,
    [](TGlyphPen& p) {  // gradient: a ramp and the drag that makes it
      linearRamp(p, 3, 5, 21, 19, 0);
      // The drag line from its start dot toward the arrow.
      haloLine(p, {{6, 15.5f}, {16, 9.5f}}, 1.3f);
      p.disc({6, 15.5f}, 1.8f, kPaper);
      p.disc({6, 15.5f}, 1.1f);
      // A larger paper head drawn under a smaller ink head, set slightly back, gives the arrow a
      // halo.
      p.arrowHead({19, 7.7f}, 10, -6, 4.0f, 2.6f, kPaper);
      p.arrowHead({18.6f, 8.0f}, 10, -6, 3.0f, 1.8f);
    },
    [](TGlyphPen& p) { shapeSelected(p, kRectShape); },
    [](TGlyphPen& p) { shapeSelected(p, ellipsePts({12, 12}, 9, 7)); },
    [](TGlyphPen& p) { shapeSelected(p, pentagon({12, 12.8f}, 9)); },
    lasso,
    magicWand,
    [](TGlyphPen& p) { fourArrows(p, 10.5f, 4.5f, 1.8f); },
    [](TGlyphPen& p) {
      // A dashed frame around smaller arrows.
      p.dashed(rectPts(1.5f, 1.5f, 22.5f, 22.5f), 1.1f, 2.4f, 1.6f);
      fourArrows(p, 8.0f, 3.6f, 1.6f);
    },
    [](TGlyphPen& p) { p.polygon(kLetterA), p.polygon(kLetterACounter, kPaper); },
    [](TGlyphPen& p) {
      // The letter outline dashed, in the same way as the other selection glyphs.
      p.dashed(kLetterA, 1.1f, 2.0f, 1.3f);
      p.dashed(kLetterACounter, 1.1f, 2.0f, 1.3f);
    },
    cropMarks,
    [](TGlyphPen& p) { pipette(p, 3.0f, 21.0f, 1.0f); },
    hand,
    circularArrow,
    magnifier,
    [](TGlyphPen& p) {  // density: a drop filling from light to dark
      const Pts d = drop({12, 14}, 6.5f, 11);
      // Shade falls from 245 at y = 4 to 20 at y = 20. At y = 12 it is mix(245, 20, 0.5) = 132.
      p.polygon(d, [](float, float y) { return mix(245, 20, (y - 4) / 16); });
      p.polyline(d, 1.2f, kInk, true);
    },
    [](TGlyphPen& p) {  // create: a new page
      p.outlined({{5, 2.5f}, {14, 2.5f}, {18.5f, 7}, {18.5f, 21.5f}, {5, 21.5f}}, kPaper, 1.2f);
      p.polyline({{14, 2.5f}, {14, 7}, {18.5f, 7}}, 1.1f);
      // Both bars of the plus are haloed, but the horizontal bar's paper halo cuts into the
      // vertical bar's ink where they cross.
      haloLine(p, {{17.5f, 14}, {17.5f, 21}}, 2.2f);
      haloLine(p, {{14, 17.5f}, {21, 17.5f}}, 2.2f);
      // The vertical ink is drawn again to close those gaps.
      p.line({17.5f, 14}, {17.5f, 21}, 2.2f);
    },
    [](TGlyphPen& p) {  // delete: a waste bin
      p.line({4, 6.5f}, {20, 6.5f}, 2.0f);
      p.polyline({{9.5f, 6}, {9.5f, 3.5f}, {14.5f, 3.5f}, {14.5f, 6}}, 1.4f);
      p.outlined({{6, 8}, {18, 8}, {17, 21.5f}, {7, 21.5f}}, kPaper, 1.4f);
      // Three slats inside the bin.
      for (float x : {9.8f, 12.0f, 14.2f}) p.line({x, 10.5f}, {x, 19.5f}, 1.1f, 60);
    },
    [](TGlyphPen& p) {  // save: a disk
      p.outlined({{3, 3}, {18, 3}, {21, 6}, {21, 21}, {3, 21}}, kInk, 1.0f);
      // The shutter is a paper rectangle with an ink slot. The label area below it carries two
      // grey lines.
      p.rect(7, 3, 16, 9.5f, kPaper);
      p.rect(12.8f, 4.5f, 14.8f, 8, kInk);
      p.rect(6, 13, 18, 21, kPaper);
      p.line({8, 16}, {16, 16}, 1.0f, 150);
      p.line({8, 18.5f}, {16, 18.5f}, 1.0f, 150);
    },
    [](TGlyphPen& p) {  // anti-aliasing: a circle, in coarse steps on the left and smooth on the right
      const P c{12, 12};
      p.paint(1, 1, 12, 23,
              [c](float x, float y) {
                // Snaps each position to the centre of its 2x2 cell; x = 5.3 gives floor(2.65) * 2
                // + 1 = 5. Whole cells are therefore inked or left blank, and the steps show.
                const float bx = std::floor(x / 2) * 2 + 1.0f, by = std::floor(y / 2) * 2 + 1.0f;
                const float d = std::hypot(bx - c.X, by - c.Y);
                // A cell is inked when its centre lies left of the circle's centre and within 1.2
                // of radius 8. The right half comes from the smooth arc that follows.
                return bx < c.X && std::fabs(d - 8.0f) < 1.2f ? 1.0f : 0.0f;
              },
              [](float, float) { return kInk; });
      p.arc(c, 8.0f, -90, 90, 2.2f);
    },
    [](TGlyphPen& p) {  // brush spacing: dabs and the distance between them
      // Three dabs 7 px apart, with a dimension line and ticks marking the distance between the
      // first two.
      for (float x : {5.0f, 12.0f, 19.0f}) p.disc({x, 9}, 2.8f);
      p.line({5, 17}, {12, 17}, 1.2f);
      p.line({5, 14.5f}, {5, 19.5f}, 1.0f);
      p.line({12, 14.5f}, {12, 19.5f}, 1.0f);
    },
    [](TGlyphPen& p) {
      pressArrow(p);
      linearRamp(p, 3, 14.5f, 21, 20.5f, 0);
    },
    [](TGlyphPen& p) {
      pressArrow(p);
      // A wedge that widens to the right, under the arrow.
      p.polygon({{3, 17.5f}, {21, 13.5f}, {21, 21.5f}});
    },
    [](TGlyphPen& p) {  // nib radius
      // A ring with an arrow from its centre along the radius.
      p.ring({11, 12}, 8.0f, 1.4f);
      p.disc({11, 12}, 1.4f);
      p.line({11, 12}, {16.5f, 12}, 1.3f);
      p.arrowHead({19.2f, 12}, 1, 0, 3.2f, 2.2f);
    },
    [](TGlyphPen& p) {  // smallest nib radius
      // A dashed outer circle, a small solid disc, and an arrow pointing inward at the disc.
      p.dashed(ellipsePts({12, 12}, 8.5f, 8.5f), 1.2f, 2.2f, 1.6f, 90);
      p.disc({12, 12}, 3.4f);
      p.line({15.4f, 12}, {18, 12}, 1.2f);
      p.arrowHead({15.6f, 12}, -1, 0, 2.4f, 1.8f);
    },
    [](TGlyphPen& p) { indicator(p, Look::None, false); },
    [](TGlyphPen& p) { indicator(p, Look::Use, false); },
    [](TGlyphPen& p) { indicator(p, Look::UnUse, false); },
    [](TGlyphPen& p) { indicator(p, Look::None, true); },
    [](TGlyphPen& p) { indicator(p, Look::Use, true); },
    [](TGlyphPen& p) { indicator(p, Look::UnUse, true); },
    [](TGlyphPen& p) {  // linear
      linearRamp(p, 3.5f, 3.5f, 20.5f, 20.5f, 0);
      // A haloed shaft ending in a paper head under an ink head, as in the gradient glyph.
      haloLine(p, {{5.5f, 12}, {16, 12}}, 1.3f);
      p.arrowHead({19.5f, 12}, 1, 0, 4.0f, 3.0f, kPaper);
      p.arrowHead({19, 12}, 1, 0, 3.0f, 2.0f);
    },
    [](TGlyphPen& p) {  // radial: the colours sweep round the start point (gradient shape 1)
      // Clockwise from the drag's direction (to the right), where the last
      // colour meets the first.
      ramp(p, 3.5f, 3.5f, 20.5f, 20.5f, [](float x, float y) {
        // atan2 gives -pi..pi, so t runs from -0.5 to 0.5, and the negative half is shifted up by
        // 1. Starting to the right, t then grows clockwise on screen: straight down gives 0.25,
        // which is mix 61. The seam where 245 meets 0 lies just above the rightward direction.
        float t = std::atan2(y - 12, x - 12) / 6.2831853f;
        if (t < 0) t += 1;
        return mix(0, 245, t);
      });
      p.disc({12, 12}, 1.6f);
    },
    [](TGlyphPen& p) {  // circular: rings round the start point (gradient shape 2)
      // Dark at the start point, reaching 255 at distance 11; the corners, farther out, stay
      // clamped at 255.
      ramp(p, 3.5f, 3.5f, 20.5f, 20.5f, [](float x, float y) { return mix(0, 255, std::hypot(x - 12, y - 12) / 11); });
    },
    [](TGlyphPen& p) {  // round trip
      // Brightest in the middle column (245), falling to 0 at x = 3.5 and x = 20.5.
      ramp(p, 3.5f, 3.5f, 20.5f, 20.5f, [](float x, float) { return mix(0, 245, 1 - std::fabs(x - 12) / 8.5f); });
    },
    [](TGlyphPen& p) {  // repeat
      ramp(p, 3.5f, 3.5f, 20.5f, 20.5f, [](float x, float) {
        // t runs from 0 to 3 across the width; its fractional part gives three sawtooth bands,
        // each resetting to dark at x of about 9.17 and 14.83.
        const float t = (x - 3.5f) / 17 * 3;
        return mix(0, 245, t - std::floor(t));
      });
    },
    [](TGlyphPen& p) {  // endless
      Pts pts;
      for (int i = 0; i <= 64; ++i) {
        const float t = static_cast<float>(i) / 64 * 6.2831853f;
        // A lemniscate of Bernoulli with a = 9. The 65 points run t from 0 to 2 pi, so the first
        // and last points coincide.
        const float d = 1 + std::sin(t) * std::sin(t);
        pts.push_back({12 + 9 * std::cos(t) / d, 12 + 9 * std::sin(t) * std::cos(t) / d});
      }
      p.polyline(pts, 2.2f, kInk, true);
    },
    [](TGlyphPen& p) {  // own settings: a ramp with a bookmark
      linearRamp(p, 3.5f, 6, 15, 18, 0);
      // The bookmark: a tall strip with a notch cut into its foot, beside the ramp.
      p.outlined({{15.5f, 3}, {21, 3}, {21, 21}, {18.25f, 17.5f}, {15.5f, 21}}, kInk, 0.8f);
    },
    [](TGlyphPen& p) {
      magnifier(p);
      // The magnifier with a plus inside the lens; the next entry draws only the horizontal bar.
      p.line({6.5f, 9.5f}, {12.5f, 9.5f}, 1.8f);
      p.line({9.5f, 6.5f}, {9.5f, 12.5f}, 1.8f);
    },
    [](TGlyphPen& p) {
      magnifier(p);
      p.line({6.5f, 9.5f}, {12.5f, 9.5f}, 1.8f);
    },
    [](TGlyphPen& p) {  // grid
      p.polyline(rectPts(3.5f, 3.5f, 20.5f, 20.5f), 1.2f, kInk, true);
      // The positions 9.17 and 14.83 split the 17 px span from 3.5 to 20.5 into thirds, giving a
      // 3x3 grid.
      for (float v : {9.17f, 14.83f}) {
        p.line({v, 3.5f}, {v, 20.5f}, 1.1f);
        p.line({3.5f, v}, {20.5f, v}, 1.1f);
      }
    },
    [](TGlyphPen& p) {  // sample an area of one layer
      singleLayer(p);
      // The sampled area framed inside the layer, with the pipette at its centre.
      p.polyline(rectPts(8, 10, 17, 19), 1.6f, kInk, true);
      samplerPipette(p, {12.5f, 14.5f});
    },
    [](TGlyphPen& p) { stackedLayers(p), circleMarker(p, {10, 15}), samplerPipette(p, {10, 15}); },
    [](TGlyphPen& p) { singleLayer(p), circleMarker(p, {12.5f, 14.5f}), samplerPipette(p, {12.5f, 14.5f}); },
    [](TGlyphPen& p) {  // sampler slider
      p.line({3, 15}, {21, 15}, 2.0f, 90);
      // Five ticks 4.5 px apart under the track, with a pentagonal thumb above it.
      for (float x : {3.0f, 7.5f, 12.0f, 16.5f, 21.0f}) p.line({x, 18}, {x, 20.5f}, 1.0f);
      p.outlined({{11.5f, 5}, {16.5f, 5}, {16.5f, 11}, {14, 13.8f}, {11.5f, 11}}, kPaper, 1.2f);
    },
    [](TGlyphPen& p) {  // flat: a plateau
      p.outlined({{2, 20}, {6.5f, 8}, {17.5f, 8}, {22, 20}}, 150, 1.1f);
      // A heavy line marks the flat top.
      p.line({6.5f, 8}, {17.5f, 8}, 2.4f);
    },
    [](TGlyphPen& p) {  // add
      p.line({12, 4}, {12, 20}, 3.0f);
      p.line({4, 12}, {20, 12}, 3.0f);
    },
    [](TGlyphPen& p) {  // offset along x
      p.line({3.5f, 6}, {3.5f, 18}, 1.6f);
      // A short bar at the start, then a shaft ending in an arrow pointing right.
      p.line({6, 12}, {18, 12}, 1.8f);
      p.arrowHead({21.5f, 12}, 1, 0, 4.5f, 3.2f);
    },
    [](TGlyphPen& p) {  // offset along y
      p.line({6, 3.5f}, {18, 3.5f}, 1.6f);
      // The same as the previous entry, turned to point downward.
      p.line({12, 6}, {12, 18}, 1.8f);
      p.arrowHead({12, 21.5f}, 0, 1, 4.5f, 3.2f);
    },
    [](TGlyphPen& p) {  // invert: half dark, half light
      p.disc({12, 12}, 8.5f, kPaper);
      // The paper disc lights the whole circle; the ink half polygon then darkens one side before
      // the ring outlines both.
      Pts half = TGlyphPen::arcPoints({12, 12}, 8.5f, 8.5f, 90, 270, 32);
      p.polygon(half, kInk);
      p.ring({12, 12}, 8.5f, 1.4f);
    },
    [](TGlyphPen& p) {  // protect transparency: a lock over a checkerboard
      // The coverage function is 1 over the rectangle from (3, 9) to (21, 21). The shade
      // alternates 150 and 245 on 3 px squares by the parity of x / 3 + y / 3; at (4, 10) that is
      // 1 + 3 = 4, even, so 245.
      p.paint(3, 9, 21, 21, [](float x, float y) { return x >= 3 && x < 21 && y >= 9 && y < 21 ? 1.0f : 0.0f; },
              [](float x, float y) { return (static_cast<int>(x / 3) + static_cast<int>(y / 3)) % 2 ? 150 : 245; });
      padlock(p, {12, 9.5f}, 1.0f);
      // A paper keyhole on the lock body.
      p.disc({12, 13}, 1.3f, kPaper);
    },
    [](TGlyphPen& p) {  // extend: arrows out of a square
      p.polyline(rectPts(8, 8, 16, 16), 1.4f, kInk, true);
      // The four diagonal directions are left at length sqrt(2), so the shaft spans about 7.1 to
      // 10.6 px from the centre and the head sits near 14.8 px.
      for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
        p.line({12 + 5 * x, 12 + 5 * y}, {12 + 7.5f * x, 12 + 7.5f * y}, 1.5f);
        p.arrowHead({12 + 10.5f * x, 12 + 10.5f * y}, x, y, 3.8f, 2.6f);
      }
    },
    [](TGlyphPen& p) {  // event lock: a lock with a recording dot
      padlock(p, {12, 11}, 1.25f);
      // A large paper dot on the scaled lock body.
      p.disc({12, 15.5f}, 2.6f, kPaper);
    },
    [](TGlyphPen& p) { p.polygon({{7, 4}, {19.5f, 12}, {7, 20}}); },
    [](TGlyphPen& p) { p.rect(6, 5, 10.5f, 19), p.rect(13.5f, 5, 18, 19); },
    [](TGlyphPen& p) { p.polygon({{5, 4}, {15.5f, 12}, {5, 20}}), p.rect(16.5f, 4.5f, 19.5f, 19.5f); },
    [](TGlyphPen& p) { p.rect(6, 6, 18, 18); },
    [](TGlyphPen& p) {  // menu
      // Three horizontal bars.
      for (float y : {7.0f, 12.0f, 17.0f}) p.line({4.5f, y}, {19.5f, y}, 2.2f);
    },
};

}  // namespace

void drawGlyphArt(uint8_t type, TMemoryGraphic& g) {
  // Types at or past kGlyphTypeCount are ignored and g is left untouched.
  if (type >= kGlyphTypeCount) return;
  TGlyphPen pen(g);
  kArt[type](pen);
}

bool buildGlyphSheet(TMTC& sheet, const std::atomic<bool>* stop) {
  // The sheet is one glyph wide, with the types stacked from top to bottom; type t fills rows t *
  // kGlyphSize to t * kGlyphSize + kGlyphSize - 1. If Resize fails, nothing is drawn.
  if (!sheet.Resize(kGlyphSize, kGlyphSize * kGlyphTypeCount)) return false;
  TMemoryGraphic cell(kGlyphSize, kGlyphSize, uiClearWhite);
  if (!cell.isValid()) return false;
  for (uint8_t type = 0; type < kGlyphTypeCount; ++type) {
    // Checked before each glyph with a relaxed load, so a stop set from another thread takes
    // effect at the next glyph. The call then returns false and leaves the sheet only partly
    // filled.
    if (stop && stop->load(std::memory_order_relaxed)) return false;
    // Each glyph is drawn into a freshly cleared cell, so nothing carries over from the previous
    // picture.
    cell.clear();
    drawGlyphArt(type, cell);
    for (int32_t y = 0; y < kGlyphSize; ++y)
      for (int32_t x = 0; x < kGlyphSize; ++x) {
        const uint32_t px = cell.getPixel(x, y);
        // The rendered pixel's alpha is taken as the glyph's coverage at that point.
        const uint8_t coverage = uiAlpha(px);
        // The shade is read from the green channel. Pixels with no coverage get kPaper instead, so
        // the sheet holds no shade left over from the clear colour.
        const uint8_t shade = coverage == 0 ? kPaper : uiGreen(px);
        *sheet.pixelAt(x, type * kGlyphSize + y) = packRgba(0, shade, coverage, 255);
      }
  }
  // Every type was drawn and copied into the sheet.
  return true;
}

}  // namespace pg
