#include "document/color_range.h"

#include "record/packet_bodies.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/blend_arith.h"
#include "core/block_image.h"
#include "core/colour.h"

namespace pg {

std::array<uint8_t, 20> SColorRangeSettings::bytes() const {
  std::array<uint8_t, 20> out{};
  // Five words always fit the twenty bytes.
  (void)writeRecord(out.data(), out.size(), SColorRangeHead{count, source, third, fourth, fifth},
                    SColorRangeHead::fields);
  return out;
}

uint32_t colorRangeWeight(uint32_t d, uint32_t r2) {
  if (r2 < 1) return d <= r2 ? 255 : 0;
  // t = 1.5 - d / r2: full up to r2, nothing from 1.5 x r2 on, and between
  // them trunc(t x 512) = 256 x (3 r2 - 2 d) div r2, computed in integers.
  // It is the floating form's value: where the quotient is whole the
  // floating steps are exact, and elsewhere it lies at least 1 / r2 from a
  // whole number, far beyond their rounding. Most pixels lie far from a
  // picked colour and take no division at all.
  if (d <= r2) return 255;
  if (uint64_t{2} * d >= uint64_t{3} * r2) return 0;
  return static_cast<uint32_t>(uint64_t{256} * (uint64_t{3} * r2 - uint64_t{2} * d) / r2);
}

bool CColorMask::init(const SColorRangeSettings& settings, const CBlockVMTC& source, TPoint maskOffset,
                      const CBlockVCH* mask, TChannel& channel) {
  if (!source.isValid() || channel.Bits == nullptr || channel.Width < source.width() ||
      channel.Height < source.height())
    return false;
  third = settings.third;
  source_ = &source;
  mask_ = mask != nullptr && mask->isValid() ? mask : nullptr;
  maskOffset_ = maskOffset;
  channel_ = &channel;
  return true;
}

namespace {

// A picked colour as the pixel loop reads it: its bytes, its squared range
// and where its weight ends (2 d >= 3 r2 gives nothing).
struct SPickedColour {
  int32_t b, g, r;
  uint32_t r2, end2;
  bool add;
};

}  // namespace

void CColorMask::compute(const SColorRangeEntry* entries, uint32_t count) {
  selected = empty = full = 0;
  if (source_ == nullptr || (count > 0 && entries == nullptr)) return;
  count = std::min(count, kColorRangeMaxEntries);
  std::vector<SPickedColour> picked(count);
  for (uint32_t i = 0; i < count; ++i) {
    const SColorRangeEntry& e = entries[i];
    const uint32_t r2 = uint32_t{e.range} * e.range * 2;
    picked[i] = SPickedColour{int32_t(e.color & 0xFFu), int32_t((e.color >> 8) & 0xFFu),
                              int32_t((e.color >> 16) & 0xFFu), r2, 3 * r2, e.add != 0};
  }
  // Each source row is read out of the tiles at once: a pixel fetched from
  // its tile one by one costs as much as a picked colour's weight.
  std::vector<uint32_t> sourceRow;
  try {
    sourceRow.resize(size_t(source_->width()));
  } catch (const std::bad_alloc&) {
    sourceRow.clear();
  }
  const uint32_t rowBytes = 4 * uint32_t(source_->width());
  for (int32_t y = 0; y < source_->height(); ++y) {
    uint8_t* row = channel_->pixelAt(0, y);
    if (!sourceRow.empty())
      source_->copyRowBytes(uint64_t(y) * rowBytes, rowBytes, reinterpret_cast<uint8_t*>(sourceRow.data()));
    for (int32_t x = 0; x < source_->width(); ++x) {
      if (mask_ != nullptr && mask_->getPixelOr0(x + maskOffset_.X, y + maskOffset_.Y) == 0) continue;
      const uint32_t p = sourceRow.empty() ? source_->getPixel(x, y) : sourceRow[size_t(x)];
      const uint32_t alpha = pixelAlpha(p);
      if (alpha < 2) {
        ++empty;
        continue;
      }
      const int32_t blue = int32_t(p & 0xFFu), green = int32_t((p >> 8) & 0xFFu), red = int32_t((p >> 16) & 0xFFu);
      uint32_t v = row[x];
      for (const SPickedColour& e : picked) {
        const int32_t db = blue - e.b, dg = green - e.g, dr = red - e.r;
        const auto d = uint32_t(db * db + dg * dg + dr * dr);
        // Past the end of its weight a colour changes nothing.
        if (e.r2 > 0 ? 2 * d >= e.end2 : d > 0) continue;
        uint32_t w = colorRangeWeight(d, e.r2);
        // A translucent pixel near a picked colour counts more.
        if (w > 0 && w < 255 && alpha <= 254) w = std::min<uint32_t>(255, w + w * (255 - alpha) / 255);
        v = e.add ? std::min<uint32_t>(v + w, 255) : (v > w ? v - w : 0);
      }
      row[x] = static_cast<uint8_t>(v);
      if (v > 1) ++selected;
      if (v < 2) ++empty;
      if (v > 254) ++full;
    }
  }
}

bool renderColorRangePreview(const TMTC& source, const TChannel& coverage, ColorRangeView view, TMTC& out) {
  if (source.Bits == nullptr || coverage.Bits == nullptr || out.Bits == nullptr || source.Width != coverage.Width ||
      source.Height != coverage.Height || out.Width != source.Width || out.Height != source.Height)
    return false;
  for (int32_t y = 0; y < source.Height; ++y)
    for (int32_t x = 0; x < source.Width; ++x) {
      const uint32_t c = coverage.getPixel(x, y);
      uint32_t p;
      if (view == ColorRangeView::Grey) {
        p = 0xFF000000u | c << 16 | c << 8 | c;
      } else {
        p = view == ColorRangeView::OverWhite ? 0xFFFFFFFFu : 0xFF000000u;
        lerpPixelRgb(&p, source.getPixel(x, y), c);
      }
      *out.pixelAt(x, y) = p;
    }
  return true;
}

}  // namespace pg
