/*
 * Builds and applies the levels mapping and the histogram behind the levels and threshold dialogs.
 * Record bytes are turned into 16.16 values, and each colour channel runs through its own curve
 * and output range and then the composite's. The result is baked into one 256-entry table that
 * applyLutMasked applies. computeHistogram weights each pixel by selection coverage times alpha,
 * and its lowest and highest bins feed the two automatic range rules.
 */
#include "filters/levels_filter.h"

#include <algorithm>
#include <cmath>

#include "core/block_image.h"
#include "core/colour.h"
#include "core/det_math.h"
#include "core/fixed_point.h"
#include "document/mask_data.h"
#include "filters/filter_params.h"
#include "filters/kernel_context.h"
#include "filters/record_bytes.h"
#include "filters/kernel_loops.h"

namespace pg {

// The order is the five bounds of four bytes each, then Linear, then three reserved bytes: 5 x 4 +
// 1 + 3 = 24, which is kSize.
void SFltLevels::fields(CByteCursor& c, SFltLevels& r) {
  // The five bounds, each for its four channels.
  for (auto* bound : {&r.InLow, &r.Mid, &r.InHigh, &r.OutLow, &r.OutHigh}) c.bytes(bound->data(), bound->size());
  c.field(r.Linear).bytes(r.Reserved.data(), r.Reserved.size());
}

SFltLevels SFltLevels::read(const uint8_t* p) { return readSizedRecord<SFltLevels>(p); }

void SFltLevels::write(uint8_t* out) const { writeSizedRecord(*this, out); }

int32_t levelToFix(uint32_t v) {
  // The factor is 65536 / 255, so 255 lands exactly on 65536 and 128 gives 32897. Only the low
  // byte of v is used.
  const auto f = static_cast<int32_t>(static_cast<double>(v & 0xFFu) * 257.00392156862745 + 0.5);
  return std::min(65536, f);
}

int32_t levelMidToFix(uint32_t p) {
  const uint32_t m = std::clamp(p, 1u, 199u);
  // A mid-point of 100 gives 65536, which is an exponent of 1 in the power curve and a half of
  // 32768 in the linear curve: both are then the identity.
  return static_cast<int32_t>(static_cast<double>(m) * 655.36 + 0.5);
}

uint32_t levelFixToByte(int32_t x) {
  if (x <= 0) return 0;
  // The factor is about 255 / 65536, so 65536 rounds back to 255.
  const auto b = static_cast<uint32_t>(static_cast<double>(x) * 0.0038909912 + 0.5);
  return std::min(255u, b);
}

int32_t levelsCurve(int32_t x, int32_t lo, int32_t mid, int32_t hi, bool linear) {
  // An empty input range has no slope: a step at the level.
  if (hi == lo) return x < lo ? 0 : 65536;
  // x below lo gives a negative t, which the final clamp turns into 0.
  const int32_t t = fixDiv(x - lo, hi - lo);
  int64_t r;
  if (linear) {
    // The mid-point bends the line at t = half, which maps to 32768. With mid 65536, half is 32768
    // and both pieces have slope 1.
    const int32_t half = (mid + 1) / 2;
    if (t > half)
      r = int64_t{fixDiv(fixMul(t - half, 32768), 65536 - half)} + 32768;
    else
      r = fixDiv(fixMul(t, 32768), half);
  } else {
    const int32_t tc = std::clamp(t, 0, 65536);
    if (mid <= 65536) {
      const float base = static_cast<float>(tc) / 65536.0f;
      const float e = static_cast<float>(mid) / 65536.0f;
      r = static_cast<int64_t>(dmath::pow(static_cast<double>(base), static_cast<double>(e)) * 65536.0);
    } else {
      // Mids above 65536 mirror the curve: 1 - (1 - t)^(2 - mid), so 199 bends toward bright as 1
      // bends toward dark.
      const float base = static_cast<float>(65536 - tc) / 65536.0f;
      const float e = static_cast<float>(131072 - mid) / 65536.0f;
      r = 65536 - static_cast<int64_t>(dmath::pow(static_cast<double>(base), static_cast<double>(e)) * 65536.0);
    }
  }
  return static_cast<int32_t>(std::clamp<int64_t>(r, 0, 65536));
}

int32_t levelsOutput(int32_t t, int32_t lo, int32_t hi) {
  // An OutHigh below OutLow makes hi - lo negative, so the output runs downward.
  return std::clamp(fixMul(t, hi - lo) + lo, 0, 65536);
}

namespace {

// One channel's settings in 16.16.
struct SLevelsChannel {
  int32_t inLow, mid, inHigh, outLow, outHigh;
  int32_t map(int32_t x, bool linear) const {
    return levelsOutput(levelsCurve(x, inLow, mid, inHigh, linear), outLow, outHigh);
  }
};

}  // namespace

void buildLevelsTable(const SFltLevels& rec, std::array<uint32_t, 256>& table) {
  SLevelsChannel ch[4];
  for (size_t c = 0; c < 4; ++c)
    ch[c] = {levelToFix(rec.InLow[c]), levelMidToFix(rec.Mid[c]), levelToFix(rec.InHigh[c]),
             levelToFix(rec.OutLow[c]), levelToFix(rec.OutHigh[c])};
  const bool linear = rec.Linear != 0;
  for (uint32_t i = 0; i < 256; ++i) {
    const int32_t x = levelToFix(i);
    // The composite channel 0 is applied after the colour's own channel. Red goes to bits 16..23
    // and blue to bits 0..7.
    const uint32_t r = levelFixToByte(ch[0].map(ch[1].map(x, linear), linear));
    const uint32_t g = levelFixToByte(ch[0].map(ch[2].map(x, linear), linear));
    const uint32_t b = levelFixToByte(ch[0].map(ch[3].map(x, linear), linear));
    table[i] = b | (g << 8) | (r << 16) | (i << 24);
  }
}

bool levels4Kernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  SFltLevels rec;
  if (!isValidContext(ctx) || !readFltRecord(param, size, rec)) return false;
  std::array<uint32_t, 256> table;
  buildLevelsTable(rec, table);
  return applyLutMasked(ctx, table.data(), true);
}

// ---- histogram ---------------------------------------------------------------

bool computeHistogram(SHistogramData& h, const CBlockVMTC* image, TPoint offset, const CMaskData* selection,
                      TRect bounds) {
  if (image == nullptr || selection == nullptr || !image->clipRect(bounds)) return false;
  h = SHistogramData{};
  h.Lowest.fill(255);
  h.Highest.fill(0);
  // The selection weight as the filter run reads it.
  SFlt4Context at;
  at.selection = selection;
  at.offsetX = offset.X;
  at.offsetY = offset.Y;
  const MaskValueProc coverage = maskValueFor(selection);
  // coverage x alpha / 65025, in single precision as the bins are.
  constexpr float kWeight = 1.5378e-05f;
  for (int32_t y = bounds.Top; y < bounds.Bottom; ++y) {
    for (int32_t x = bounds.Left; x < bounds.Right; ++x) {
      const uint32_t p = image->getPixel(x, y);
      // Full coverage and full alpha give 65025 x kWeight, about 1.0 per pixel.
      const float w = static_cast<float>(coverage(at, x, y) * pixelAlpha(p)) * kWeight;
      if (w == 0.0f) continue;
      h.Bins[kHistRed][pixelByte(p, 2)] += w;
      h.Bins[kHistGreen][pixelByte(p, 1)] += w;
      h.Bins[kHistBlue][pixelByte(p, 0)] += w;
      h.Bins[kHistGrey][pixelGrey(p)] += w;
      h.Total += w;
    }
  }
  for (size_t c = 0; c < 4; ++c) {
    const std::array<float, 256>& bins = h.Bins[c];
    h.Largest[c] = *std::max_element(bins.begin(), bins.end());
    // The downward scan leaves the smallest non-empty index as the last one assigned.
    for (int32_t b = 255; b >= 0; --b)
      if (bins[static_cast<size_t>(b)] != 0.0f) h.Lowest[c] = b;
    for (int32_t b = 0; b < 256; ++b) {
      if (bins[static_cast<size_t>(b)] == 0.0f) continue;
      h.Highest[c] = b;
      ++h.NonEmpty[c];
    }
  }
  return true;
}

void levelsAutoRange(int32_t lo, int32_t hi, int32_t& low, int32_t& high) {
  // An empty channel (lo 255, hi 0) gives low = min(255, 127) = 127 and high = min(256, 255) =
  // 255.
  low = std::max(std::min(lo, (lo + hi - 1) / 2), 0);
  high = std::min(std::max(hi, lo + 1), 255);
}

// For an empty channel, (255 + 0 - 1) / 2 + 1 = 128. For lo = hi = 0, -1 / 2 truncates to 0, which
// gives 1.
int32_t thresholdAutoLevel(int32_t lo, int32_t hi) { return (lo + hi - 1) / 2 + 1; }

}  // namespace pg
