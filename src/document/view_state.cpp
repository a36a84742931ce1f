/*
 * Holds a document's view state and maps points between window and document with it. The state is
 * zoom ratio, angle with its sine and cosine, rotation centre, scroll origin and offset, grid and
 * two view buffers. Without rotation the mapping scales by the zoom around the scroll origin and
 * offset; with rotation it turns about center_ and the client centre, ignoring the scroll fields.
 * setAngle and setRadians keep angle, sine and cosine in step for the mappings and pan.
 */
#include "document/view_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/colour.h"
#include "core/det_math.h"
#include "core/zoom_steps.h"
#include "document/paper_view.h"

namespace pg {

namespace {
// Window coordinates after a mapping, truncated toward zero and kept inside
// the 32-bit range whatever the view.
int32_t truncToInt32(float v) { return saturateToInt32(std::trunc(static_cast<double>(v))); }
}  // namespace

// ---- zoom ----------------------------------------------------------------------------------

bool zoomFitsScale(SRatio zoom, int32_t side) {
  // A numerator that is not a multiple of the denominator is not a whole ratio, so it never fits.
  if (zoom.Num <= 0 || zoom.Den <= 0 || zoom.Num % zoom.Den != 0) return false;
  // Holds exactly when k x side < 32768: 4/1 on a side of 8000 gives 32000 >> 15 = 0 < 1, while a
  // side of 8192 gives 1 and fails.
  return ((int64_t{zoom.Num} * side) >> 15) < zoom.Den;
}

float CViewState::setZoom(int32_t num, int32_t den) {
  // A ratio that is not positive has no zoom value; the view keeps its own.
  if (num <= 0 || den <= 0) return zoomValue();
  const float v = ratioToFloat(SRatio{num, den});
  // An out-of-range ratio is replaced by the bound 1/16 or 16/1; the value returned is the one
  // stored.
  if (v < kMinZoom) {
    zoom_ = SRatio{1, 16};
  } else if (v > kMaxZoom) {
    zoom_ = SRatio{16, 1};
  } else {
    zoom_ = SRatio{num, den};
  }
  return zoomValue();
}

void CViewState::zoomIn() {
  if (canZoomIn()) zoomRatioUp(zoom_);
}

void CViewState::zoomOut() {
  if (canZoomOut()) zoomRatioDown(zoom_);
}

// ---- rotation and position ---------------------------------------------------------------------

void CViewState::setAngle(float degrees) {
  // normalizeViewAngle yields all four values together, so they never disagree.
  const SViewAngle a = normalizeViewAngle(degrees);
  angleDeg_ = a.degrees;
  angleRad_ = a.radians;
  sinA_ = a.sine;
  cosA_ = a.cosine;
}

void CViewState::setRadians(float radians) {
  // A NaN or infinite angle means no rotation; other radians are stored as given, not passed
  // through normalizeViewAngle.
  if (!std::isfinite(radians)) radians = 0.0f;
  angleRad_ = radians;
  angleDeg_ = static_cast<float>(static_cast<double>(radians) * 180.0 / std::numbers::pi);
  sinA_ = dmath::sin(radians);
  cosA_ = dmath::cos(radians);
}

void CViewState::pan(float dx, float dy) {
  // The drag is turned into document axes and subtracted from the centre: at 90 degrees (sine 1,
  // cosine 0), dx 10 moves center_.Y by -10.
  center_.X -= dx * cosA_ - dy * sinA_;
  center_.Y -= dx * sinA_ + dy * cosA_;
}

// ---- mapping -----------------------------------------------------------------------------------

TPoint CViewState::origin(SSize client) const {
  if (angleRad_ != 0.0f) return {truncToInt32(center_.X), truncToInt32(center_.Y)};
  const float z = zoomValue();
  const float hx = static_cast<float>(client.W / 2) / z;
  const float hy = static_cast<float>(client.H / 2) / z;
  // With client width 800, zoom 2, scroll origin 0 and offset 100: hx is 200 and x is 300.
  const float x = scrollOrigin_.X < 1 ? hx + static_cast<float>(scrollOffset_.X)
                                      : hx - static_cast<float>(scrollOrigin_.X) / z;
  const float y = scrollOrigin_.Y < 1 ? hy + static_cast<float>(scrollOffset_.Y)
                                      : hy - static_cast<float>(scrollOrigin_.Y) / z;
  return {truncToInt32(x), truncToInt32(y)};
}

void CViewState::windowToPaperF(SSize client, float& x, float& y) const {
  const float z = zoomValue();
  if (angleRad_ == 0.0f) {
    // The half-pixel terms map pixel centres to centres: at zoom 2 with no scroll, window x 0 and
    // 1 give -0.25 and 0.25, either side of document pixel 0.
    x = (x - static_cast<float>(scrollOrigin_.X) + 0.5f) / z + static_cast<float>(scrollOffset_.X) - 0.5f;
    y = (y - static_cast<float>(scrollOrigin_.Y) + 0.5f) / z + static_cast<float>(scrollOffset_.Y) - 0.5f;
    return;
  }
  const float dx = (x - static_cast<float>(client.W / 2)) / z;
  const float dy = (y - static_cast<float>(client.H / 2)) / z;
  x = cosA_ * dx - sinA_ * dy + center_.X;
  y = sinA_ * dx + cosA_ * dy + center_.Y;
}

void CViewState::paperToWindowF(SSize client, TPointF& p) const {
  const float z = zoomValue();
  if (angleRad_ == 0.0f) {
    p.X = (p.X - static_cast<float>(scrollOffset_.X)) * z + static_cast<float>(scrollOrigin_.X);
    p.Y = (p.Y - static_cast<float>(scrollOffset_.Y)) * z + static_cast<float>(scrollOrigin_.Y);
    return;
  }
  const float dx = p.X - center_.X;
  const float dy = p.Y - center_.Y;
  p.X = (cosA_ * dx + sinA_ * dy) * z + static_cast<float>(client.W / 2);
  p.Y = (-sinA_ * dx + cosA_ * dy) * z + static_cast<float>(client.H / 2);
}

void CViewState::paperToWindow(SSize client, TPoint& p) const {
  TPointF f = pointToFloat(p);
  paperToWindowF(client, f);
  // 0.01 lifts a result a rounding error below a whole number: 2.9999 becomes 3.0099 and truncates
  // to 3, not 2.
  p = {truncToInt32(f.X + 0.01f), truncToInt32(f.Y + 0.01f)};
}

// ---- grid and buffers ------------------------------------------------------------------------------

void CViewState::setGrid(bool show, int32_t gx, int32_t gy) {
  showGrid_ = show;
  // Zero or negative spacing is never stored.
  gridX_ = std::max(gx, kMinGridSpacing);
  gridY_ = std::max(gy, kMinGridSpacing);
}

void CViewState::freeBuffers() {
  viewBuffer_.FreeData();
  patternBuffer_.FreeData();
}

uint64_t CViewState::bufferBytes() const {
  // Each size is widened before the sum so two large buffers cannot wrap the total.
  return static_cast<uint64_t>(viewBuffer_.ByteSize()) + static_cast<uint64_t>(patternBuffer_.ByteSize());
}

}  // namespace pg
