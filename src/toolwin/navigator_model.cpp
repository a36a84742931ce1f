/*
 * Maps between zoom and rotation values and their slider positions, and keeps the navigator panel,
 * its grabber and the bound drawing window in step. Each navSet method clamps or wraps its value,
 * updates the panel's fields, and passes the value on to the window only when the change did not
 * come from the window or the tool window. Per-setter lock flags stop the calls from feeding back
 * into themselves. CInfoModel turns pointer and selection positions and the colour under the
 * pointer into the info panel's texts.
 */
#include "toolwin/navigator_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "canvas/draw_window.h"
#include "core/zoom_steps.h"
#include "document/view_state.h"
#include "ui/grabber_logic.h"

namespace pg {

namespace {

constexpr double kZoomMin = 1.0 / 16.0, kZoomMax = 16.0;

// Integer ratio to double, for example 3/2 to 1.5.
double stepValue(const SRatio& r) { return static_cast<double>(r.Num) / r.Den; }

// Degrees brought into (-180, 180].
double wrapDegrees(double d) {
  if (!std::isfinite(d)) return 0.0;
  d = std::fmod(d, 360.0);
  // fmod keeps the sign: -190 becomes 170, 190 becomes -170, -180 becomes 180, and 180 stays.
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d;
}

std::string fixed1(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%0.1f", v);
  return b;
}

std::string integer(int32_t v) { return std::to_string(v); }

}  // namespace

// ---- mappings ------------------------------------------------------------------------------

double zoomSliderOfZoom(double zoom) {
  double z = std::clamp(zoom, kZoomMin, kZoomMax);
  // Maps zoom 1/16..16 onto 0..1: 1/16 gives 0, 1 gives 15/30 = 0.5, and 16 gives 255/255 = 1.
  return std::clamp((16.0 * z - 1.0) / (15.0 * z + 15.0), 0.0, 1.0);
}

double zoomOfZoomSlider(double position, bool snap) {
  double p = std::clamp(position, 0.0, 1.0);
  // The inverse of zoomSliderOfZoom: 0.5 gives 8.5 / 8.5 = 1, 0 gives 1/16, and 1 gives 16.
  double z = (15.0 * p + 1.0) / (16.0 - 15.0 * p);
  if (!snap) return z;
  double below = kZoomSteps.front().Num / static_cast<double>(kZoomSteps.front().Den), above = kZoomMax;
  // Keeps the last step not above z and stops at the first step not below it. A z past every step
  // leaves "above" at kZoomMax.
  for (const SRatio& s : kZoomSteps) {
    double v = stepValue(s);
    if (v <= z) below = v;
    if (v >= z) {
      above = v;
      break;
    }
  }
  // A tie goes to the larger step.
  return (z - below) < (above - z) ? below : above;
}

double snapRotationSlider(double position) {
  // Snaps to the nearest of 25 positions, k/24 for k from 0 to 24: 0.51 gives 12.24 + 0.5,
  // truncated to 12, that is 0.5.
  return std::trunc(std::clamp(position, 0.0, 1.0) * 24.0 + 0.5) / 24.0;
}

double dispScaleInFilter(double fraction) {
  double v = std::clamp(fraction, 0.0, 1.0);
  // A linear fraction of the zoom range, turned into a slider position: 0 gives 0 and 1 gives 1,
  // since the ends are kZoomMin and kZoomMax.
  return zoomSliderOfZoom(kZoomMin + (kZoomMax - kZoomMin) * v);
}

double dispScaleOutFilter(double position, bool snap) {
  double z = zoomOfZoomSlider(position, snap);
  return std::clamp((z - kZoomMin) / (kZoomMax - kZoomMin), 0.0, 1.0);
}

double zoomPercentStepUp(double percent) {
  // The percentage becomes a ratio over 10000, with hundredths of a per cent kept: 33.333 is
  // rounded up to 3334/10000, so a value between steps moves on from above it.
  SRatio r{static_cast<int32_t>(std::ceil(percent * 100.0)), 10000};
  zoomRatioUp(r);
  return stepValue(r) * 100.0;
}

double zoomPercentStepDown(double percent) {
  // Rounded down here, so that a value between steps moves on from below it.
  SRatio r{static_cast<int32_t>(std::floor(percent * 100.0)), 10000};
  zoomRatioDown(r);
  return stepValue(r) * 100.0;
}

bool viewGrabberShown(bool useGrabCtrl, ToolMode mode, bool replayDisplay, bool haveWindow) {
  return useGrabCtrl && haveWindow && !replayDisplay && mode == ToolMode::Hand;
}

// Centres the grabber in the client area. The place goes negative when the client is smaller than
// the grabber.
TPoint viewGrabberPlace(SSize client) { return {(client.W - kGrabberWidth) / 2, (client.H - kGrabberHeight) / 2}; }

// ---- navigator -------------------------------------------------------------------------------

void CNavigatorModel::shown() {
  if (OnShow) OnShow();
}

bool CNavigatorModel::enabled() const { return window_ && window_->documentReady() && window_->isIdle(); }

// Unbinding only tells the controls to refresh. Binding reads the whole view from the window.
void CNavigatorModel::bind(TDrawWindow* window) {
  window_ = window;
  if (!window_) {
    shown();
    return;
  }
  windowViewChanged();
}

void CNavigatorModel::windowViewChanged() {
  if (!window_) return;
  const CViewState& view = window_->viewState();
  // Sent as from the window, so none of the setters writes the values back to it.
  navSetZoom(NavSender::Window, view.zoomValue());
  navSetRotation(NavSender::Window, view.angleDeg() * kPi / 180.0);
  SSize c = window_->clientSize();
  TPointF mid = window_->clientToImage({c.W / 2.0f, c.H / 2.0f});
  // The image point at the client's centre, truncated to whole pixels.
  navSetCentre(NavSender::Window, static_cast<int32_t>(mid.X), static_cast<int32_t>(mid.Y));
}

void CNavigatorModel::navSetZoom(NavSender sender, double zoom) {
  // A re-entrant call is dropped. That happens when setZoomRatio makes the window report its view
  // again while this call is running.
  if (zoomLock_ || !std::isfinite(zoom)) return;
  zoomLock_ = true;
  double z = std::min(kZoomMax, std::max(kZoomMin, zoom));
  scale_ = z * 100.0;
  // A change from the grabber leaves the grabber's own value alone, so its drag is not
  // overwritten.
  if (sender != NavSender::Grabber) grabberScale_ = static_cast<float>(z);
  if (sender != NavSender::ToolWindow && sender != NavSender::Window && window_) {
    SSize c = window_->clientSize();
    TPointF mid = window_->clientToImage({c.W / 2.0f, c.H / 2.0f});
    // Zoom is sent as a ratio over 10000 (1.5 becomes 15000/10000), about the image point at the
    // client's centre, which keeps that point in place.
    window_->setZoomRatio(static_cast<int32_t>(std::trunc(z * 10000.0 + 0.5)), 10000, mid);
  }
  previewZoom_ = static_cast<float>(z);
  zoomLock_ = false;
  shown();
}

void CNavigatorModel::navSetRotation(NavSender sender, double radians) {
  if (rotationLock_ || !std::isfinite(radians)) return;
  rotationLock_ = true;
  // The window's angle has the opposite sign to the panel's. Window 30 degrees gives rotation_
  // -30, and the window is sent -rotation_, its own 30 again.
  double a = sender == NavSender::Window ? -radians : radians;
  rotation_ = wrapDegrees(a * 180.0 / kPi);
  if (sender != NavSender::Grabber) grabberRotation_ = normalizeRotation(static_cast<float>(rotation_));
  if (sender != NavSender::ToolWindow && sender != NavSender::Window && window_)
    window_->setViewRotation(true, static_cast<float>(-rotation_));
  previewRotation_ = static_cast<float>(-rotation_ * kPi / 180.0);
  rotationLock_ = false;
  shown();
}

void CNavigatorModel::navSetCentre(NavSender sender, int32_t x, int32_t y) {
  if (centreLock_) return;
  centreLock_ = true;
  // A click in the preview moves the window there, then the centre is read back from what the
  // window actually shows.
  if (sender == NavSender::Preview && window_) {
    window_->relayoutAt({static_cast<float>(x), static_cast<float>(y)});
    SSize c = window_->clientSize();
    TPointF mid = window_->clientToImage({c.W / 2.0f, c.H / 2.0f});
    centre_ = TPoint{static_cast<int32_t>(mid.X), static_cast<int32_t>(mid.Y)};
  } else {
    centre_ = TPoint{x, y};
  }
  centreLock_ = false;
  shown();
}

void CNavigatorModel::grabberChange(float scale, float degrees) {
  if (grabberLock_ || !std::isfinite(scale) || !std::isfinite(degrees)) return;
  grabberLock_ = true;
  grabberScale_ = scale;
  grabberRotation_ = normalizeRotation(degrees);
  // Zoom or rotation is passed on only when it differs from the panel's. The calls carry the
  // Grabber sender, so grabberScale_ and grabberRotation_ stay as just set.
  if (static_cast<double>(scale) * 100.0 != scale_) navSetZoom(NavSender::Grabber, scale);
  // Both ends of the circle are one angle: -180 from the grabber is the
  // panel's 180.
  if (normalizeRotation(static_cast<float>(rotation_)) != grabberRotation_)
    navSetRotation(NavSender::Grabber, grabberRotation_ * kPi / 180.0);
  grabberLock_ = false;
}

// One zoom step up from the current percentage.
void CNavigatorModel::zoomIn() { navSetZoom(NavSender::Panel, zoomPercentStepUp(scale_) / 100.0); }

void CNavigatorModel::zoomOut() { navSetZoom(NavSender::Panel, zoomPercentStepDown(scale_) / 100.0); }

// ---- info ------------------------------------------------------------------------------------

void CInfoModel::clearColor() {
  colorValid_ = false;
  texts_.r.clear();
  texts_.g.clear();
  texts_.b.clear();
  if (OnColorChanged) OnColorChanged();
}

bool CInfoModel::showColor(uint32_t pixel) {
  // Alpha is dropped, so the same colour with another alpha counts as unchanged and sends no
  // notification.
  pixel &= 0x00FFFFFFu;
  if (colorValid_ && pixel == color_) return false;
  color_ = pixel;
  colorValid_ = true;
  texts_.r = integer((pixel >> 16) & 0xFF);
  texts_.g = integer((pixel >> 8) & 0xFF);
  texts_.b = integer(pixel & 0xFF);
  if (OnColorChanged) OnColorChanged();
  return true;
}

void CInfoModel::updateInfo(TDrawWindow* window, int32_t mode, float x, float y) {
  // Mode 0, or no window, clears every text, then the colour, which notifies the listener.
  if (mode == 0 || window == nullptr) {
    texts_ = SInfoTexts{};
    clearColor();
    return;
  }
  switch (mode) {
    // Mode 1, the pointer: the client position is converted to image coordinates and kept as
    // pointer_ for modes 3 and 4. The colour is updated only when the nearest pixel lies inside a
    // ready picture; otherwise the last colour stays shown.
    case 1: {
      TPointF p = window->clientToImage({x, y});
      pointer_ = p;
      texts_.x = fixed1(p.X);
      texts_.y = fixed1(p.Y);
      const CPictureReader picture = window->picture();
      int32_t px = static_cast<int32_t>(std::trunc(p.X + 0.5f)), py = static_cast<int32_t>(std::trunc(p.Y + 0.5f));
      if (picture.ready() && px >= 0 && py >= 0 && px < picture.size().W && py < picture.size().H)
        showColor(picture.pixel(px, py));
      break;
    }
    // Mode 2: the given position is shown both as the position and as the selection origin,
    // without conversion.
    case 2:
      texts_.x = texts_.selX = fixed1(x);
      texts_.y = texts_.selY = fixed1(y);
      break;
    // Mode 3: the values are a size, and the position shown is pointer_ offset by it.
    case 3:
      texts_.selW = fixed1(x);
      texts_.selH = fixed1(y);
      texts_.x = fixed1(pointer_.X + x);
      texts_.y = fixed1(pointer_.Y + y);
      break;
    // Mode 4: shows the values as U and V, with the position shown as pointer_ offset by them.
    case 4:
      texts_.opt1Caption = "U";
      texts_.opt2Caption = "V";
      texts_.opt1 = fixed1(x);
      texts_.opt2 = fixed1(y);
      texts_.x = fixed1(pointer_.X + x);
      texts_.y = fixed1(pointer_.Y + y);
      break;
    // Any other mode clears the optional fields and shows the values as the position, unconverted.
    default:
      texts_.opt1Caption.clear();
      texts_.opt2Caption.clear();
      texts_.opt1.clear();
      texts_.opt2.clear();
      texts_.x = fixed1(x);
      texts_.y = fixed1(y);
      break;
  }
}

}  // namespace pg
