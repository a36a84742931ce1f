#include "record/stroke_cost.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pg {

namespace {

// What one step along a segment costs per pixel of the dab's width, by
// stroke kind (pen, watercolour, blur, eraser, soft blur, airbrush, finger,
// darken, lighten), measured against the unit: a dab falls every few steps
// but covers the brush's area, and the watercolour and blur dabs read and
// mix what they cover.
constexpr std::array<uint64_t, 9> kStepWeight = {16, 20, 36, 4, 14, 16, 16, 16, 16};
// What a pixel of the stroke's rectangle costs at its end: the soft blur
// blends its coverage there as well as merging it.
constexpr std::array<uint64_t, 9> kEndWeight = {1, 1, 1, 1, 3, 1, 1, 1, 1};
constexpr double kWidestBrush = 200.0;

// The dirty rectangle reaches the width and 2 pixels beyond each point.
uint64_t acrossOf(double radius, double most) {
  return 2 * (uint64_t(std::ceil(std::clamp(radius, 0.0, most))) + 2);
}

}  // namespace

CStrokeCost::CStrokeCost(uint32_t kind, double width, uint64_t layerWidth, uint64_t layerHeight)
    : kind_(kind < kStepWeight.size() ? kind : 2),
      across_(acrossOf(width, kWidestBrush)),
      stepCost_(across_ * kStepWeight[kind_]),
      layerWidth_(layerWidth),
      layerHeight_(layerHeight) {}

void CStrokeCost::point(double x, double y) {
  // A segment takes a step per pixel of its longer side and one more.
  if (any_) {
    stepPixels_ += (uint64_t(std::floor(std::max(std::fabs(x - x_), std::fabs(y - y_)))) + 1) * stepCost_;
  } else {
    left_ = right_ = x;
    top_ = bottom_ = y;
  }
  any_ = true;
  x_ = x;
  y_ = y;
  left_ = std::min(left_, x);
  right_ = std::max(right_, x);
  top_ = std::min(top_, y);
  bottom_ = std::max(bottom_, y);
}

uint64_t CStrokeCost::pixels() const {
  if (!any_) return 0;
  // The rectangle's sides are held to the layer's: it merges no more.
  const uint64_t w = std::min(uint64_t(std::ceil(right_ - left_)) + across_, layerWidth_);
  const uint64_t h = std::min(uint64_t(std::ceil(bottom_ - top_)) + across_, layerHeight_);
  return stepPixels_ + w * h * kEndWeight[kind_];
}

}  // namespace pg
