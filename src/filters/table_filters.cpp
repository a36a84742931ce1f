/*
 * Builds 256-entry grey tables for posterize, threshold, invert and solarize and hands each one to
 * a shared table loop. It also turns each pixel's grey into alpha. Each kernel checks the context
 * and its record first (or requires size 0), then builds its table on the stack. Every table entry
 * carries its own index in the alpha byte, through greyLutEntry.
 */
#include "filters/table_filters.h"

#include <algorithm>

#include "core/blend_arith.h"
#include "core/byte_cursor.h"
#include "core/colour.h"
#include "filters/filter_params.h"
#include "filters/kernel_context.h"
#include "filters/record_bytes.h"
#include "filters/kernel_loops.h"

namespace pg {

// Levels comes first, then the four reserved bytes. Read and write both go through this list, so
// reordering it changes the stored record.
void SFltPosterize::fields(CByteCursor& c, SFltPosterize& r) {
  c.field(r.Levels).bytes(r.Reserved.data(), r.Reserved.size());
}

SFltPosterize SFltPosterize::read(const uint8_t* p) { return readSizedRecord<SFltPosterize>(p); }

void SFltPosterize::write(uint8_t* out) const { writeSizedRecord(*this, out); }

void SFltThreshold::fields(CByteCursor& c, SFltThreshold& r) {
  c.field(r.Threshold).field(r.DialogFlag).bytes(r.Reserved.data(), r.Reserved.size());
}

SFltThreshold SFltThreshold::read(const uint8_t* p) { return readSizedRecord<SFltThreshold>(p); }

void SFltThreshold::write(uint8_t* out) const { writeSizedRecord(*this, out); }

namespace {

void lumaToAlphaFields(CByteCursor& c, SFltLumaToAlpha& r) { c.field(r.Colour).field(r.Tint); }

}  // namespace

// Both take the record's own size of bytes (readFltRecord checks it), so the
// fields always fit.
SFltLumaToAlpha SFltLumaToAlpha::read(const uint8_t* p) {
  return recordFromBytes<SFltLumaToAlpha>(p, kSize, lumaToAlphaFields);
}

// See above.
void SFltLumaToAlpha::write(uint8_t* out) const { (void)writeRecord(out, kSize, *this, lumaToAlphaFields); }

void buildPosterizeTable(int32_t levels, std::array<uint32_t, 256>& table) {
  const int32_t n = std::clamp(levels, 2, 255);
  for (int32_t i = 0; i < 256; ++i) {
    // Integer division first quantises i into steps, then spreads the steps over 0..255. With n =
    // 4, i = 128 gives 512 div 255 = 2, and 510 div 3 = 170. At i = 255 the result is 1020 div 3 =
    // 340, which the clamp brings to 255.
    const int32_t v = std::clamp(((i * n) / 255 * 255) / (n - 1), 0, 255);
    table[static_cast<size_t>(i)] = greyLutEntry(static_cast<uint32_t>(i), static_cast<uint32_t>(v));
  }
}

void buildThresholdTable(uint32_t threshold, std::array<uint32_t, 256>& table) {
  // k is the last input that maps to black. Thresholds 0 and 1 both give k = 0, so only input 0
  // turns black.
  const int32_t k = std::clamp(static_cast<int32_t>(threshold) - 1, 0, 254);
  for (int32_t i = 0; i < 256; ++i) {
    // The expression equals 255 * (i - k): it is zero or negative up to k and at least 255 from k
    // + 1 on. Threshold 128 therefore makes entry 127 black and entry 128 white.
    const int32_t v = std::clamp(256 * (i - k) - (i - k), 0, 255);
    table[static_cast<size_t>(i)] = greyLutEntry(static_cast<uint32_t>(i), static_cast<uint32_t>(v));
  }
}

void buildInvertTable(std::array<uint32_t, 256>& table) {
  for (uint32_t i = 0; i < 256; ++i) table[i] = greyLutEntry(i, 255 - i);
}

void buildSolarizeTable(std::array<uint32_t, 256>& table) {
  // Both ends fold toward black, and the curve peaks at 127: i = 200 gives 55.
  for (uint32_t i = 0; i < 256; ++i) table[i] = greyLutEntry(i, std::min(i, 255 - i));
}

bool posterize4Kernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  SFltPosterize rec;
  if (!isValidContext(ctx) || !readFltRecord(param, size, rec)) return false;
  std::array<uint32_t, 256> table;
  buildPosterizeTable(rec.Levels, table);
  return applyLutMasked(ctx, table.data(), true);
}

bool threshold4Kernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  SFltThreshold rec;
  if (!isValidContext(ctx) || !readFltRecord(param, size, rec)) return false;
  std::array<uint32_t, 256> table;
  buildThresholdTable(rec.Threshold, table);
  // Both loops give the same pixels: the colour is written with alpha kept.
  return rec.DialogFlag != 0 ? applyGreyMapAlphaLut(ctx, table.data(), true)
                             : applyGreyMapMasked(ctx, table.data(), true);
}

bool invert4Kernel(const SFlt4Context* ctx, const void* /*param*/, int32_t size) {
  if (!isValidContext(ctx) || size != 0) return false;
  std::array<uint32_t, 256> table;
  buildInvertTable(table);
  return applyLutMasked(ctx, table.data(), true);
}

bool solarize4Kernel(const SFlt4Context* ctx, const void* /*param*/, int32_t size) {
  if (!isValidContext(ctx) || size != 0) return false;
  std::array<uint32_t, 256> table;
  buildSolarizeTable(table);
  return applyLutMasked(ctx, table.data(), true);
}

uint32_t lumaToAlphaColour(uint32_t s, uint32_t colour, bool tint, uint32_t m) {
  const uint32_t g = pixelGrey(s);
  uint32_t c;
  if (!tint) {
    c = colour & 0x00FFFFFFu;
  } else if (g < 255) {
    c = 0;
    for (int i = 0; i < 3; ++i) c |= lerp255(pixelByte(colour, i), pixelByte(s, i), m) << (8 * i);
  } else {
    c = s & 0x00FFFFFFu;
  }
  // The source's alpha is scaled by its darkness: grey 0 keeps it whole and grey 255 clears it.
  return c | (mulDiv255(255 - g, pixelAlpha(s)) << 24);
}

bool lumaToAlpha4Kernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  SFltLumaToAlpha rec;
  if (!isValidContext(ctx) || !readFltRecord(param, size, rec)) return false;
  // A layer that protects alpha leaves this filter nothing to change, so the call succeeds without
  // touching a pixel.
  if (ctx->protectAlpha != 0) return true;
  // Source pixels come from the work image rather than from the pixel being written, so each
  // result depends on the unfiltered layer.
  const TMTC& work = *ctx->workImage;
  const bool tint = rec.Tint != 0;
  return forEachSelectedPixel(*ctx, ctx->region, [&](int32_t x, int32_t y, uint32_t* pixel, uint32_t m) {
    blendPixelOver(pixel, lumaToAlphaColour(work.getPixel(x, y), rec.Colour, tint, m), m);
  });
}

}  // namespace pg
