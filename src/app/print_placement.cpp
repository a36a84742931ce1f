/*
 * Places an image on a printer page in device pixels: its top-left x, y and one copy's size w, h,
 * tiled repeatX_ by repeatY_. Size edits go through setWidth or setHeight, which keep the image's
 * aspect and then call apply, so fitting and centring follow every change. record turns the
 * placement back into millimetres and a scale factor for saving. preview scales the paper and
 * image into a box for drawing, and startsDrag and dragBy move the image from that box while it is
 * neither fitted nor centred. sampleImageInto averages an image into a target rectangle.
 */
#include "app/print_placement.h"

#include <algorithm>
#include <cmath>

#include "core/planes.h"
#include "core/units.h"

namespace pg {

// Counts below 1 become 1, and a scale of 0 or less becomes 1. The scale is applied last, so the
// apply it triggers sees the fit and centre switches.
CPrintPlacement::CPrintPlacement(const SPrinterInfo& printer, const SPrintImage& image, const SPrintRecord& settings)
    : printer_(printer), image_(image) {
  repeatX_ = std::max(1, settings.repeatX);
  repeatY_ = std::max(1, settings.repeatY);
  repeat_ = repeatX_ > 1 || repeatY_ > 1;
  fit_ = settings.fit;
  centre_ = settings.fitOrCentre;
  x = convertUnit(kUnitMm, kUnitPixel, static_cast<float>(printer_.dpiX), settings.xMm);
  y = convertUnit(kUnitMm, kUnitPixel, static_cast<float>(printer_.dpiY), settings.yMm);
  setScaleFactor(settings.scale > 0 ? settings.scale : 1.0f);
}

// Keeps the scale across a change of printer, so the printed size in inches stays the same while w
// and h follow the new dpi.
void CPrintPlacement::setPrinter(const SPrinterInfo& printer) {
  float factor = scaleFactor();
  printer_ = printer;
  setScaleFactor(factor);
}

// Printed inches over the image's inches: a 1200-pixel image at 300 dpi is 4 in, and w = 2400 at
// 600 dpi is 4 in, so the factor is 2400·300 / (1200·600) = 1.
float CPrintPlacement::scaleFactor() const {
  if (!image_.valid() || printer_.dpiX <= 0) return 1.0f;
  if (logical_) return w / static_cast<float>(image_.width);
  return w * static_cast<float>(image_.resolution) / (static_cast<float>(image_.width) * printer_.dpiX);
}

// The inverse of scaleFactor; !(factor > 0) also turns away NaN.
void CPrintPlacement::setScaleFactor(float factor) {
  if (!image_.valid() || !(factor > 0)) return;
  float width = logical_ ? factor * image_.width
                         : factor * image_.width * static_cast<float>(printer_.dpiX) / image_.resolution;
  setWidth(width);
}

// Height follows the aspect: a 1200×800 image at width 2400 gets height 1600.
void CPrintPlacement::setWidth(float width) {
  if (!image_.valid() || !(width > 0)) return;
  w = width;
  h = width * image_.height / static_cast<float>(image_.width);
  apply();
}

void CPrintPlacement::setHeight(float height) {
  if (!image_.valid() || !(height > 0)) return;
  h = height;
  w = height * image_.width / static_cast<float>(image_.height);
  apply();
}

// Each repeated copy gets an equal share of the printable area. With 4800×6600 printable and a
// 1200×800 image, the width ratio 4 is below the height ratio 8.25, so h becomes 3200.
void CPrintPlacement::fitNow() {
  if (!image_.valid()) return;
  w = printer_.printableW / repeatX_;
  h = printer_.printableH / repeatY_;
  // The side with the larger ratio to the image gives way, keeping the aspect.
  if (w / image_.width < h / image_.height)
    h = image_.height * w / image_.width;
  else
    w = image_.width * h / image_.height;
}

// Centres the whole tiled block on the paper, not on the printable area, which withinPrintableArea
// checks.
void CPrintPlacement::centreNow() {
  x = (printer_.paperW - repeatX_ * w) / 2;
  y = (printer_.paperH - repeatY_ * h) / 2;
}

bool CPrintPlacement::withinPrintableArea() const {
  // Half a device pixel of slack: a fitted image may round past the edge.
  constexpr float kSlack = 0.5f;
  const float right = printer_.printableX + printer_.printableW, bottom = printer_.printableY + printer_.printableH;
  return x >= printer_.printableX - kSlack && y >= printer_.printableY - kSlack &&
         x + repeatX_ * w <= right + kSlack && y + repeatY_ * h <= bottom + kSlack;
}

// Fitting always centres as well.
void CPrintPlacement::apply() {
  if (fit_) fitNow();
  if (fit_ || centre_) centreNow();
}

// Turning fit on turns centring on; turning it off leaves centring on.
void CPrintPlacement::setFit(bool on) {
  fit_ = on;
  if (on) centre_ = true;
  apply();
}

// Centring cannot be turned off while fit is on.
void CPrintPlacement::setCentre(bool on) {
  centre_ = on || fit_;
  apply();
}

// Turning repeat off resets both counts to 1; turning it on keeps them at 1 until setRepeatCounts.
void CPrintPlacement::setRepeat(bool on) {
  repeat_ = on;
  if (!on) repeatX_ = repeatY_ = 1;
  apply();
}

// Ignored while repeat is off; each count is held to 1..100.
void CPrintPlacement::setRepeatCounts(int32_t rx, int32_t ry) {
  if (!repeat_) return;
  repeatX_ = std::clamp(rx, 1, 100);
  repeatY_ = std::clamp(ry, 1, 100);
  apply();
}

void CPrintPlacement::setPosition(float px, float py) {
  if (!positionEditable()) return;
  x = std::clamp(px, -25000.0f, 25000.0f);
  y = std::clamp(py, -25000.0f, 25000.0f);
}

// fitOrCentre is saved true whenever fit is on, matching setFit.
SPrintRecord CPrintPlacement::record() const {
  SPrintRecord r;
  r.repeatX = repeatX_;
  r.repeatY = repeatY_;
  r.fit = fit_;
  r.fitOrCentre = fit_ || centre_;
  r.xMm = convertUnit(kUnitPixel, kUnitMm, static_cast<float>(printer_.dpiX), x);
  r.yMm = convertUnit(kUnitPixel, kUnitMm, static_cast<float>(printer_.dpiY), y);
  r.scale = scaleFactor();
  return r;
}

// Leaves 4 pixels of margin on each side and scales the paper to fit, keeping its aspect. A
// 208×308 box and 4800×6600 paper give k = 200/4800 and a 200×275 paper at left 4, top 16.5. The
// image is never drawn smaller than 1 pixel.
CPrintPlacement::SPreview CPrintPlacement::preview(int32_t boxW, int32_t boxH) const {
  SPreview p;
  float roomW = static_cast<float>(boxW - 8), roomH = static_cast<float>(boxH - 8);
  if (roomW <= 0 || roomH <= 0 || !printer_.usable()) return p;
  float k = std::min(roomW / printer_.paperW, roomH / printer_.paperH);
  float pw = printer_.paperW * k, ph = printer_.paperH * k;
  float left = (boxW - pw) / 2, top = (boxH - ph) / 2;
  p.paper = TRectF{left, top, left + pw, top + ph};
  float il = left + x * k, it = top + y * k;
  p.image = TRectF{il, it, il + std::max(1.0f, w * repeatX_ * k), it + std::max(1.0f, h * repeatY_ * k)};
  return p;
}

// A corner within 5.5 preview pixels starts a drag even when centred, though dragBy then moves
// nothing; the interior does only when not centred.
bool CPrintPlacement::startsDrag(const SPreview& p, float px, float py) const {
  const float corners[4][2] = {{p.image.Left, p.image.Top},
                               {p.image.Right, p.image.Top},
                               {p.image.Left, p.image.Bottom},
                               {p.image.Right, p.image.Bottom}};
  for (const auto& c : corners)
    if (std::fabs(px - c[0]) <= 5.5f && std::fabs(py - c[1]) <= 5.5f) return true;
  return !centre_ && px >= p.image.Left && px < p.image.Right && py >= p.image.Top && py < p.image.Bottom;
}

// Turns preview pixels into device pixels by the paper's width over its shown width.
void CPrintPlacement::dragBy(const SPreview& p, float dx, float dy) {
  float shown = p.paper.Right - p.paper.Left;
  if (fit_ || centre_ || shown <= 0) return;
  float k = printer_.paperW / shown;
  setPosition(x + dx * k, y + dy * k);
}

// For each target pixel inside both targetRect and the target, n×n sample points at steps of 1/n
// are rounded to the nearest image pixel, summed and divided by n²; n = 2 averages 4 samples.
// Clipping does not change the scale, which uses the whole rectangle, and each pixel is written
// fully opaque.
void sampleImageInto(const TMTC& image, TMTC& target, const TRect& targetRect, int32_t n) {
  const int32_t tw = targetRect.Right - targetRect.Left, th = targetRect.Bottom - targetRect.Top;
  if (tw <= 0 || th <= 0 || image.Width <= 0 || image.Height <= 0 || n <= 0) return;
  const int32_t x0 = std::max(targetRect.Left, 0), x1 = std::min(targetRect.Right, target.Width);
  const int32_t y0 = std::max(targetRect.Top, 0), y1 = std::min(targetRect.Bottom, target.Height);
  const double sx = static_cast<double>(image.Width) / tw, sy = static_cast<double>(image.Height) / th;
  const int32_t count = n * n;
  for (int32_t ty = y0; ty < y1; ++ty) {
    uint32_t* out = target.pixelAt(0, ty);
    for (int32_t tx = x0; tx < x1; ++tx) {
      int32_t b = 0, g = 0, r = 0;
      for (int32_t ky = 0; ky < n; ++ky) {
        int32_t iy = static_cast<int32_t>(std::floor((ty - targetRect.Top + double(ky) / n) * sy + 0.5));
        for (int32_t kx = 0; kx < n; ++kx) {
          int32_t ix = static_cast<int32_t>(std::floor((tx - targetRect.Left + double(kx) / n) * sx + 0.5));
          image.accumulateRgb(ix, iy, b, g, r);
        }
      }
      out[tx] = 0xFF000000u | (uint32_t(r / count) << 16) | (uint32_t(g / count) << 8) | uint32_t(b / count);
    }
  }
}

}  // namespace pg
