#pragma once
// The blend keys of PSD layers and what each does to a colour: B(Cb, Cs),
// the colour a source colour Cs makes over a backdrop colour Cb, channels
// from 0 to 1. How a blended colour is then mixed by the two alphas is the
// caller's (psd_layers.cpp). A key the format does not define, and
// Dissolve (whose speckle depends on the writer's own random numbers),
// blend as Normal; `known` says so.
#include <cstdint>

namespace pg {

struct SPsdRgb {
  float r, g, b;
};

using PsdBlend = SPsdRgb (*)(SPsdRgb cb, SPsdRgb cs);

// A key as the four bytes stored, most significant first ("norm" is 0x6E6F726D).
constexpr uint32_t psdKey(const char (&k)[5]) {
  return (uint32_t(uint8_t(k[0])) << 24) | (uint32_t(uint8_t(k[1])) << 16) | (uint32_t(uint8_t(k[2])) << 8) |
         uint8_t(k[3]);
}

inline constexpr uint32_t kPsdNormal = psdKey("norm");
inline constexpr uint32_t kPsdPassThrough = psdKey("pass");
inline constexpr uint32_t kPsdDissolve = psdKey("diss");

// The blend of a key; nullptr for Normal (the source colour as it is), and
// for a key that blends as Normal with known false.
[[nodiscard]] PsdBlend psdBlendOf(uint32_t key, bool& known);

}  // namespace pg
