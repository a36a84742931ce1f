// The document window's view arithmetic.
#include "canvas/view_layout.h"

#include <algorithm>
#include <cmath>

#include "document/view_mapping.h"
#include "document/view_state.h"

namespace pg {

namespace {

// Saturates instead of wrapping, so any 64-bit intermediate lands on INT32_MIN or INT32_MAX.
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Non-finite input gives 0. The ±4e18 clamp keeps the int64 cast defined. Halves go up: 2.5 gives
// 3 and -2.5 gives -2.
int64_t roundHalfUp(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int64_t>(std::floor(std::clamp(v, -4.0e18, 4.0e18) + 0.5));
}

// NaN, infinite, zero and negative zooms become 1, so the divisions by z below never divide by
// zero.
float saneZoom(float z) { return std::isfinite(z) && z > 0.0f ? z : 1.0f; }

}  // namespace

SScrollAxis scrollAxisLayout(int32_t imageSize, float z, int32_t margin, int32_t client) {
  z = saneZoom(z);
  SScrollAxis a;
  // The margins are added in 64 bits before saturating. For example, 1000 px at z 0.5 with margin
  // 20 gives 500 + 40 = 540.
  a.maximum = clamp32(roundHalfUp(static_cast<double>(imageSize) * z) + 2 * int64_t{margin});
  a.page = std::max(client, 0);
  // Truncated, and never below 1. For example, client 816 at z 2 gives 400, and a client of 16 or
  // less gives 1.
  a.largeChange = std::max(1, clamp32(static_cast<int64_t>(static_cast<double>(client - 16) / z)));
  a.smallChange = std::max(1, clamp32(roundHalfUp(10.0 * z)));
  return a;
}

int32_t clampScrollPosition(const SScrollAxis& axis, int64_t position) {
  // maxPosition is never below 0, so the clamp bounds stay ordered.
  return static_cast<int32_t>(std::clamp<int64_t>(position, 0, axis.maxPosition()));
}

SAxisPlacement axisPlacement(int32_t position, int32_t margin, float z) {
  z = saneZoom(z);
  SAxisPlacement p;
  // For example, with margin 20, position 5 gives origin 15 and offset 0, while position 120 at z
  // 2 gives origin 0 and offset 50.
  if (position < margin) {
    p.origin = margin - position;
    p.offset = 0;
  } else {
    p.origin = 0;
    p.offset = clamp32(static_cast<int64_t>(static_cast<double>(position - margin) / z));
  }
  return p;
}

int64_t scrollPositionShowing(float p, float w, float z, int32_t margin) {
  z = saneZoom(z);
  // The pixel centre is scaled and then shifted so it sits on window pixel centre w. For example,
  // p 10, w 0, z 2 gives 21 - 0.5 = 20.5.
  const double exact = (static_cast<double>(p) + 0.5) * z - w - 0.5;
  if (!std::isfinite(exact)) return margin;
  const double clamped = std::clamp(exact, -4.0e9, 4.0e9);
  // Inside the margin, or at zoom 1 or below, the exact value is simply rounded half up.
  if (clamped < 0.0 || z <= 1.0f) return static_cast<int64_t>(std::floor(clamped + 0.5)) + margin;
  const double offset = std::floor(clamped / z + 0.5);
  // The smallest position whose truncated offset in axisPlacement gives back this offset. The 1e-6
  // stops an exact product from ceiling one step too far. For example, 20.5 at z 2 gives offset 10
  // and position 20 + margin.
  return static_cast<int64_t>(std::ceil(offset * z - 1e-6)) + margin;
}

bool scrollBarsWanted(bool preference, SSize image, SSize client) {
  if (preference) return true;
  // For example, a 4000 px side at 1/16 is 250, so a 200 px client wants bars.
  const auto atSmallest = [](int32_t side) { return roundHalfUp(static_cast<double>(side) * kViewZoomMin); };
  return atSmallest(image.W) > client.W || atSmallest(image.H) > client.H;
}

SRatio fitRatio(SSize image, SSize client, float sinA, float cosA, bool allowEnlarge) {
  const int64_t availW = int64_t{client.W} - kFitBorder;
  const int64_t availH = int64_t{client.H} - kFitBorder;
  // 1/16 is kViewZoomMin.
  if (availW <= 0 || availH <= 0 || image.W <= 0 || image.H <= 0) return SRatio{1, 16};
  const double c = std::fabs(static_cast<double>(cosA));
  const double s = std::fabs(static_cast<double>(sinA));
  // This is the bounding box of the turned image. At 90°, w is the image height and h is the
  // width.
  const double w = image.W * c + image.H * s;
  const double h = image.W * s + image.H * c;
  // The extent rounded up: an exact size stays as it is, a turned one takes
  // the pixel it reaches into.
  const auto up = [](double v) { return clamp32(std::max<int64_t>(1, static_cast<int64_t>(std::ceil(v - 1e-6)))); };
  SRatio r;
  // Cross-multiplied comparison of availW/w with availH/h; the tighter axis wins. For example,
  // 1000x500 into 800x500 available: 500000 > 400000, so the ratio is 800/1000.
  if (static_cast<double>(availH) * w > static_cast<double>(availW) * h) {
    r = SRatio{clamp32(availW), up(w)};
  } else {
    r = SRatio{clamp32(availH), up(h)};
  }
  // Den < Num means the ratio would enlarge.
  if (!allowEnlarge && r.Den < r.Num) return SRatio{1, 1};
  return r;
}

TPoint windowDeltaToImage(int32_t dx, int32_t dy, float z, float sinA, float cosA, bool rotated) {
  z = saneZoom(z);
  const double x = dx, y = dy;
  // Truncation is toward zero, so dx 5 at z 2 gives 2 and -5 gives -2.
  if (!rotated) return {clamp32(static_cast<int64_t>(x / z)), clamp32(static_cast<int64_t>(y / z))};
  return {clamp32(static_cast<int64_t>((x * cosA - y * sinA) / z)),
          clamp32(static_cast<int64_t>((x * sinA + y * cosA) / z))};
}

TPoint autoScrollStep(TPoint pointer, SSize client, int32_t barWidth, int32_t barHeight) {
  const int32_t left = kAutoScrollInset;
  const int32_t top = kAutoScrollInset;
  // The max keeps right ≥ left, so the clamp stays ordered in a tiny client.
  const int32_t right = std::max(left, client.W - barWidth - kAutoScrollInset);
  const int32_t bottom = std::max(top, client.H - barHeight - kAutoScrollInset);
  const int32_t cx = std::clamp(pointer.X, left, right);
  const int32_t cy = std::clamp(pointer.Y, top, bottom);
  const auto step = [](int64_t d) {
    return static_cast<int32_t>(std::clamp<int64_t>(d, -kAutoScrollStepMax, kAutoScrollStepMax)) * kAutoScrollFactor;
  };
  // Left of the area the step is positive. For example, pointer.X 5 gives (16 - 5) x 4 = 44, and
  // -100 saturates at 16 x 4 = 64.
  return {step(int64_t{cx} - pointer.X), step(int64_t{cy} - pointer.Y)};
}

TRect visibleImageRect(const CViewMapping& mapping, SSize image, SSize client) {
  const float corners[4][2] = {{0.0f, 0.0f},
                               {static_cast<float>(client.W), 0.0f},
                               {0.0f, static_cast<float>(client.H)},
                               {static_cast<float>(client.W), static_cast<float>(client.H)}};
  double l = 1e30, t = 1e30, r = -1e30, b = -1e30;
  for (const auto& c : corners) {
    float x = c[0], y = c[1];
    // Each corner is converted in place to image coordinates.
    mapping.windowToPaperF(client.W, client.H, x, y);
    l = std::min<double>(l, std::round(x));
    t = std::min<double>(t, std::round(y));
    r = std::max<double>(r, std::round(x));
    b = std::max<double>(b, std::round(y));
  }
  // The +1 makes right and bottom exclusive, so the last touched pixel is included.
  TRect rect{clamp32(static_cast<int64_t>(std::clamp(l, -4e9, 4e9))), clamp32(static_cast<int64_t>(std::clamp(t, -4e9, 4e9))),
             clamp32(static_cast<int64_t>(std::clamp(r, -4e9, 4e9)) + 1),
             clamp32(static_cast<int64_t>(std::clamp(b, -4e9, 4e9)) + 1)};
  // If intersectRect reports no overlap, an empty rectangle is returned.
  if (!intersectRect(rect, TRect{0, 0, image.W, image.H})) return TRect{};
  return rect;
}

TRect imageWindowRect(const CViewState& view, SSize image) {
  const double z = view.zoomValue();
  // The image's window edge is its origin less the offset scaled back to window pixels. floor and
  // ceil widen outward.
  const double left = view.scrollOrigin().X - static_cast<double>(view.scrollOffset().X) * z;
  const double top = view.scrollOrigin().Y - static_cast<double>(view.scrollOffset().Y) * z;
  return TRect{clamp32(static_cast<int64_t>(std::floor(left))), clamp32(static_cast<int64_t>(std::floor(top))),
               clamp32(static_cast<int64_t>(std::ceil(left + image.W * z))),
               clamp32(static_cast<int64_t>(std::ceil(top + image.H * z)))};
}

float clampWindowCoordinate(float v) {
  constexpr float kLimit = 1.0e6f;
  // Non-finite input becomes 0, and finite input is held to ±1e6.
  if (!std::isfinite(v)) return 0.0f;
  return std::clamp(v, -kLimit, kLimit);
}

}  // namespace pg
