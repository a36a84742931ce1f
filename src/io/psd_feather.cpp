#include "io/psd_feather.h"

#include <algorithm>
#include <cmath>

namespace pg {
namespace {

// Up to this standard deviation the kernel itself is applied (at most 31
// taps a sample); above it the running means, whose step response stays
// within one and a half levels of 255 of the Gaussian's across (two over a
// mask's corners).
constexpr double kLargestKernelSigma = 5.0;
constexpr int kMeans = 6;

}  // namespace

CPsdFeather::CPsdFeather(double sigma) {
  if (sigma <= kLargestKernelSigma) {
    // Cut at three standard deviations and made to sum to one.
    reach_ = static_cast<int32_t>(std::ceil(3 * sigma));
    kernel_.resize(static_cast<size_t>(2 * reach_ + 1));
    double sum = 0;
    for (int32_t d = -reach_; d <= reach_; ++d) sum += std::exp(-0.5 * d * d / (sigma * sigma));
    for (int32_t d = -reach_; d <= reach_; ++d)
      kernel_[static_cast<size_t>(d + reach_)] = static_cast<float>(std::exp(-0.5 * d * d / (sigma * sigma)) / sum);
    return;
  }
  // Odd widths w (variance (w * w - 1) / 12 each), the narrower for the
  // first m of the means, chosen so that the variances add up to sigma's.
  const double variance = sigma * sigma;
  auto narrow = static_cast<int32_t>(std::floor(std::sqrt(12 * variance / kMeans + 1)));
  if (narrow % 2 == 0) --narrow;
  const int32_t wide = narrow + 2;
  const double n = narrow;
  const double m = (12 * variance - kMeans * n * n - 4.0 * kMeans * n - 3.0 * kMeans) /
                   (-4.0 * narrow - 4.0);
  const auto narrowCount = static_cast<int>(std::clamp(std::lround(m), 0L, long{kMeans}));
  for (int k = 0; k < kMeans; ++k) {
    radii_.push_back(((k < narrowCount ? narrow : wide) - 1) / 2);
    reach_ += radii_.back();
  }
}

void CPsdFeather::line(const float* in, int64_t n, float fill, int64_t start, size_t count, float* out) {
  const auto end = start + static_cast<int64_t>(count);
  n = std::max<int64_t>(n, 0);
  if (!kernel_.empty()) {
    for (int64_t x = start; x < end; ++x) {
      float v = 0;
      for (int32_t d = -reach_; d <= reach_; ++d) {
        const int64_t i = x + d;
        v += kernel_[static_cast<size_t>(d + reach_)] * (i >= 0 && i < n ? in[i] : fill);
      }
      out[x - start] = v;
    }
    return;
  }
  // Each mean is kept over the span where it is needed and may differ from
  // the fill: [lo, hi). Outside its span a mean is the fill, or not needed.
  const float* prev = in;
  int64_t prevLo = 0, prevHi = n;
  int64_t done = 0;  // the reach of the means taken so far
  for (size_t k = 0; k < radii_.size(); ++k) {
    const int64_t r = radii_[k];
    done += r;
    const int64_t after = reach_ - done;  // what the means still to come reach
    const int64_t lo = std::max(start - after, -done), hi = std::max(lo, std::min(end + after, n + done));
    // Sums of the previous mean over its span, from which any window's sum
    // is taken; what lies outside the span counts as the fill.
    sums_.assign(static_cast<size_t>(prevHi - prevLo) + 1, 0.0);
    for (int64_t i = prevLo; i < prevHi; ++i)
      sums_[static_cast<size_t>(i - prevLo + 1)] = sums_[static_cast<size_t>(i - prevLo)] + prev[i - prevLo];
    std::vector<float>& cur = passes_[k % 2];
    cur.assign(static_cast<size_t>(hi - lo), fill);
    const double width = static_cast<double>(2 * r + 1);
    for (int64_t x = lo; x < hi; ++x) {
      const int64_t a = x - r, b = x + r + 1;  // the window [a, b)
      const int64_t ia = std::clamp(a, prevLo, prevHi), ib = std::clamp(b, prevLo, prevHi);
      const double inside = sums_[static_cast<size_t>(ib - prevLo)] - sums_[static_cast<size_t>(ia - prevLo)];
      const auto outside = static_cast<double>((b - a) - (ib - ia));
      cur[static_cast<size_t>(x - lo)] = static_cast<float>((inside + outside * fill) / width);
    }
    prev = cur.data();
    prevLo = lo, prevHi = hi;
  }
  for (int64_t x = start; x < end; ++x)
    out[x - start] = x >= prevLo && x < prevHi ? prev[x - prevLo] : fill;
}

}  // namespace pg
