/*
 * Maps the four-byte blend keys of PSD layers to functions that blend a source colour over a
 * backdrop colour. Per-channel formulas are lifted to whole colours by the separable template.
 * Hue, saturation, colour and luminosity instead move a colour's luminance and saturation as a
 * whole through lum, setLum and setSat. psdBlendOf searches the kBlends table for a key.
 */
#include "io/psd_blend.h"

#include <algorithm>
#include <cmath>

namespace pg {
namespace {

using Channel = float (*)(float cb, float cs);

float multiply(float cb, float cs) { return cb * cs; }
float screen(float cb, float cs) { return cb + cs - cb * cs; }
float darken(float cb, float cs) { return std::min(cb, cs); }
float lighten(float cb, float cs) { return std::max(cb, cs); }
float colourBurn(float cb, float cs) {
  // A full backdrop stays full. A source of 0 would divide by zero, so it gives 0. Example: cb
  // 0.5, cs 0.25 gives 1 - min(1, 0.5 / 0.25) = 0.
  if (cb >= 1.0f) return 1.0f;
  if (cs <= 0.0f) return 0.0f;
  return 1.0f - std::min(1.0f, (1.0f - cb) / cs);
}
float colourDodge(float cb, float cs) {
  // A black backdrop stays black, and a source of 1 would divide by zero, so it gives 1. Example:
  // cb 0.5, cs 0.75 gives min(1, 0.5 / 0.25) = 1.
  if (cb <= 0.0f) return 0.0f;
  if (cs >= 1.0f) return 1.0f;
  return std::min(1.0f, cb / (1.0f - cs));
}
float linearBurn(float cb, float cs) { return std::max(0.0f, cb + cs - 1.0f); }
float linearDodge(float cb, float cs) { return std::min(1.0f, cb + cs); }
float hardLight(float cb, float cs) {
  return cs <= 0.5f ? multiply(cb, 2.0f * cs) : screen(cb, 2.0f * cs - 1.0f);
}
// Hard light with its operands swapped, so the backdrop, not the source, decides between multiply
// and screen.
float overlay(float cb, float cs) { return hardLight(cs, cb); }
// The soft light of the program that made the format, not the web's.
float softLight(float cb, float cs) {
  if (cs <= 0.5f) return 2.0f * cb * cs + cb * cb * (1.0f - 2.0f * cs);
  return std::sqrt(cb) * (2.0f * cs - 1.0f) + 2.0f * cb * (1.0f - cs);
}
float vividLight(float cb, float cs) {
  return cs <= 0.5f ? colourBurn(cb, 2.0f * cs) : colourDodge(cb, 2.0f * cs - 1.0f);
}
float linearLight(float cb, float cs) { return std::clamp(cb + 2.0f * cs - 1.0f, 0.0f, 1.0f); }
float pinLight(float cb, float cs) {
  return cs <= 0.5f ? std::min(cb, 2.0f * cs) : std::max(cb, 2.0f * cs - 1.0f);
}
// A sum of 255 levels is full (the channels' sum in floats may fall a hair short of it).
float hardMix(float cb, float cs) { return cb + cs >= 1.0f - 1e-5f ? 1.0f : 0.0f; }
float difference(float cb, float cs) { return std::fabs(cb - cs); }
float exclusion(float cb, float cs) { return cb + cs - 2.0f * cb * cs; }
float subtract(float cb, float cs) { return std::max(0.0f, cb - cs); }
float divide(float cb, float cs) {
  // A zero source would divide by zero: a black backdrop stays 0 and anything else goes full.
  if (cs <= 0.0f) return cb <= 0.0f ? 0.0f : 1.0f;
  return std::min(1.0f, cb / cs);
}

// Lifts a channel formula to a whole colour, giving a plain function that fits PsdBlend and can
// sit in the table.
template <Channel F>
SPsdRgb separable(SPsdRgb cb, SPsdRgb cs) {
  return {F(cb.r, cs.r), F(cb.g, cs.g), F(cb.b, cs.b)};
}

// The colour blends work on lightness and saturation.
float lum(SPsdRgb c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
SPsdRgb clipColour(SPsdRgb c) {
  const float l = lum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  auto fit = [&](float v) {
    // Pulls every channel toward the luminance l by one factor, so l is kept while the lowest
    // channel reaches 0 or the highest reaches 1. Example: (1.2, 0.5, 0.5) has l 0.71; 1.2 becomes
    // 1.0 and 0.5 becomes about 0.586.
    if (n < 0.0f) v = l + (v - l) * l / (l - n);
    if (x > 1.0f) v = l + (v - l) * (1.0f - l) / (x - l);
    return v;
  };
  return {fit(c.r), fit(c.g), fit(c.b)};
}
SPsdRgb setLum(SPsdRgb c, float l) {
  const float d = l - lum(c);
  return clipColour({c.r + d, c.g + d, c.b + d});
}
float sat(SPsdRgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
SPsdRgb setSat(SPsdRgb c, float s) {
  float* v[3] = {&c.r, &c.g, &c.b};
  // Pointers are sorted so the lowest, middle and highest channels are written in place in c.
  std::sort(v, v + 3, [](const float* a, const float* b) { return *a < *b; });
  // A grey colour has no hue to stretch, so it becomes black. Example: setSat((0.2, 0.6, 0.4),
  // 0.5) gives (0, 0.5, 0.25).
  if (*v[2] > *v[0]) {
    *v[1] = (*v[1] - *v[0]) * s / (*v[2] - *v[0]);
    *v[2] = s;
  } else {
    *v[1] = *v[2] = 0.0f;
  }
  *v[0] = 0.0f;
  return c;
}
// The source's hue, with the backdrop's saturation and then its luminance.
SPsdRgb hue(SPsdRgb cb, SPsdRgb cs) { return setLum(setSat(cs, sat(cb)), lum(cb)); }
SPsdRgb saturation(SPsdRgb cb, SPsdRgb cs) { return setLum(setSat(cb, sat(cs)), lum(cb)); }
SPsdRgb colour(SPsdRgb cb, SPsdRgb cs) { return setLum(cs, lum(cb)); }
SPsdRgb luminosity(SPsdRgb cb, SPsdRgb cs) { return setLum(cb, lum(cs)); }
// Compares whole colours by luminance; on a tie the backdrop is kept.
SPsdRgb darkerColour(SPsdRgb cb, SPsdRgb cs) { return lum(cs) < lum(cb) ? cs : cb; }
SPsdRgb lighterColour(SPsdRgb cb, SPsdRgb cs) { return lum(cs) > lum(cb) ? cs : cb; }

struct SKeyBlend {
  uint32_t key;
  PsdBlend blend;
};
constexpr SKeyBlend kBlends[] = {
    {psdKey("dark"), separable<darken>},       {psdKey("mul "), separable<multiply>},
    {psdKey("idiv"), separable<colourBurn>},   {psdKey("lbrn"), separable<linearBurn>},
    {psdKey("dkCl"), darkerColour},            {psdKey("lite"), separable<lighten>},
    {psdKey("scrn"), separable<screen>},       {psdKey("div "), separable<colourDodge>},
    {psdKey("lddg"), separable<linearDodge>},  {psdKey("lgCl"), lighterColour},
    {psdKey("over"), separable<overlay>},      {psdKey("sLit"), separable<softLight>},
    {psdKey("hLit"), separable<hardLight>},    {psdKey("vLit"), separable<vividLight>},
    {psdKey("lLit"), separable<linearLight>},  {psdKey("pLit"), separable<pinLight>},
    {psdKey("hMix"), separable<hardMix>},      {psdKey("diff"), separable<difference>},
    {psdKey("smud"), separable<exclusion>},    {psdKey("fsub"), separable<subtract>},
    {psdKey("fdiv"), separable<divide>},       {psdKey("hue "), hue},
    {psdKey("sat "), saturation},              {psdKey("colr"), colour},
    {psdKey("lum "), luminosity},
};

}  // namespace

// Normal and pass-through give nullptr with known true. Any key not in kBlends, Dissolve among
// them, gives nullptr with known false.
PsdBlend psdBlendOf(uint32_t key, bool& known) {
  known = true;
  if (key == kPsdNormal || key == kPsdPassThrough) return nullptr;
  for (const SKeyBlend& b : kBlends)
    if (b.key == key) return b.blend;
  known = false;
  return nullptr;
}

}  // namespace pg
