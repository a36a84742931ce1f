#pragma once
// The blur a feathered PSD mask is seen through: a Gaussian whose standard
// deviation is the feather. A narrow one is applied as its kernel; a wider
// one as six running means whose variances add up to its own (within two
// levels of 255 of the kernel's result on a mask's sharpest edges), so that
// a line costs its length and the blur's reach, never their product.
// Both are separable: a mask is blurred across its rows, then down.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pg {

class CPsdFeather {
 public:
  explicit CPsdFeather(double sigma);
  // How far from a mask's edge its blur reaches (0 outside it).
  int32_t reach() const { return reach_; }
  // out[j] = the blur at position start + j (j < count) of the line that is
  // in[i] at 0 <= i < n and fill everywhere else.
  void line(const float* in, int64_t n, float fill, int64_t start, size_t count, float* out);

 private:
  std::vector<float> kernel_;    // a narrow blur's taps, reach_ either side
  std::vector<int32_t> radii_;   // a wide blur's running means, each over 2r + 1
  int32_t reach_ = 0;
  std::vector<float> passes_[2];
  std::vector<double> sums_;
};

}  // namespace pg
