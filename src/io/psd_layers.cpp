#include "io/psd_layers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "io/psd_packbits.h"

namespace pg {
namespace {

constexpr uint32_t kModeRgb = 3;
// A layer larger than this a side is not a layer of a picture within the limit.
constexpr int64_t kMaxLayerSide = 30000;
// The pixels a file's layer data may stand for, per byte of it: PackBits
// gives at most 64 samples a byte, layers may leave the rest see-through.
constexpr uint64_t kPixelsPerLayerByte = 4096;

struct SPsdChannel {
  int32_t id = 0;
  uint32_t length = 0;
};

struct SPsdLayer {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<SPsdChannel> channels;
  uint32_t opacity = 255, flags = 0;
  bool normal = true;
};

[[nodiscard]] bool readRecord(CPsdCursor& r, SPsdLayer& layer) {
  uint32_t v[4] = {0, 0, 0, 0}, count = 0;
  for (uint32_t& x : v)
    if (!r.u32(x)) return false;
  layer.top = static_cast<int32_t>(v[0]), layer.left = static_cast<int32_t>(v[1]);
  layer.bottom = static_cast<int32_t>(v[2]), layer.right = static_cast<int32_t>(v[3]);
  if (!r.u16(count) || count > 56) return false;
  layer.channels.resize(count);
  for (SPsdChannel& c : layer.channels) {
    uint32_t id = 0;
    if (!r.u16(id) || !r.u32(c.length)) return false;
    c.id = static_cast<int16_t>(id);
  }
  if (!r.has(12) || std::memcmp(r.here(), "8BIM", 4) != 0) return false;
  const bool norm = std::memcmp(r.here() + 4, "norm", 4) == 0 || std::memcmp(r.here() + 4, "pass", 4) == 0;
  layer.normal = norm;
  (void)r.skip(8);  // has(12) checked above
  uint32_t clipping = 0, filler = 0, extra = 0;
  if (!r.u8(layer.opacity) || !r.u8(clipping) || !r.u8(layer.flags) || !r.u8(filler) || !r.u32(extra)) return false;
  if (clipping != 0) layer.normal = false;  // clipped to the layer below: not plain Normal
  return r.skip(extra);
}

// Blends a layer's row over the picture's (both B, G, R, A, not premultiplied).
void blendOver(uint8_t* dst, const uint8_t* const src[4], size_t from, size_t n, uint32_t opacity, bool hasAlpha) {
  for (size_t x = 0; x < n; ++x) {
    uint8_t* d = dst + 4 * x;
    const uint32_t a = (hasAlpha ? src[3][from + x] : 255u) * opacity;  // of 255 * 255
    if (a == 0) continue;
    const uint32_t da = d[3] * (65025u - a) / 255u;  // of 255 * 255
    const uint32_t oa = a + da;
    const uint8_t colour[3] = {src[2][from + x], src[1][from + x], src[0][from + x]};  // B, G, R
    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((colour[k] * a + d[k] * da + oa / 2) / oa);
    d[3] = static_cast<uint8_t>((oa + 127) / 255);
  }
}

}  // namespace

FileResult compositePsdLayers(const uint8_t* section, size_t size, uint32_t width, uint32_t height, uint32_t depth,
                              uint32_t mode, TMTC& out) {
  if (depth != 8 || mode != kModeRgb) return kRcVersion;
  // The picture is made whole before the layers are laid on it: a file far
  // too small for its size is refused before that.
  if (uint64_t{width} * height > kPixelsPerLayerByte * uint64_t{size}) return kRcShortRead;
  CPsdCursor r(section, size);
  uint32_t infoLength = 0, rawCount = 0;
  if (!r.u32(infoLength) || infoLength == 0) return kRcVersion;  // no layers either
  if (!r.has(infoLength)) return kRcShortRead;
  CPsdCursor info(r.here(), infoLength);
  if (!info.u16(rawCount)) return kRcShortRead;
  const auto count = static_cast<uint32_t>(std::abs(static_cast<int16_t>(rawCount)));
  if (count == 0) return kRcVersion;
  std::vector<SPsdLayer> layers(count);
  for (SPsdLayer& layer : layers) {
    if (!readRecord(info, layer)) return kRcShortRead;
    if (!layer.normal) return kRcVersion;
    const int64_t lw = int64_t{layer.right} - layer.left, lh = int64_t{layer.bottom} - layer.top;
    if (lw < 0 || lh < 0 || lw > kMaxLayerSide || lh > kMaxLayerSide) return kRcShortRead;
  }
  // Every layer's channel data is proven before the picture is made.
  struct SChannelRows {
    int32_t id;
    SPsdRows rows;
  };
  std::vector<std::vector<SChannelRows>> data(count);
  for (uint32_t i = 0; i < count; ++i) {
    const SPsdLayer& layer = layers[i];
    const size_t lw = static_cast<size_t>(layer.right - layer.left), lh = static_cast<size_t>(layer.bottom - layer.top);
    for (const SPsdChannel& c : layer.channels) {
      if (c.length < 2 || !info.has(c.length)) return kRcShortRead;
      CPsdCursor channel(info.here(), c.length);
      (void)info.skip(c.length);  // has() checked above
      uint32_t compression = 0;
      (void)channel.u16(compression);  // length >= 2 checked above
      if (c.id < -1 || c.id > 2 || lw == 0 || lh == 0) continue;  // masks and empty layers
      if (compression > 1) return kRcVersion;
      SChannelRows rows{c.id, {}};
      if (const FileResult rc = locatePsdRows(channel, compression == 1, 1, lh, lw, 1, rows.rows); rc != kRcOk)
        return rc;
      data[i].push_back(std::move(rows));
    }
  }
  if (!out.Resize(static_cast<int32_t>(width), static_cast<int32_t>(height)) || !isPlaneReady(&out))
    return kRcOutOfMemory;
  for (uint32_t i = 0; i < count; ++i) {
    const SPsdLayer& layer = layers[i];
    if ((layer.flags & 2) != 0 || layer.opacity == 0) continue;  // hidden
    const SChannelRows* byId[4] = {nullptr, nullptr, nullptr, nullptr};  // R, G, B, transparency
    for (const SChannelRows& c : data[i]) byId[c.id < 0 ? 3 : c.id] = &c;
    if (byId[0] == nullptr || byId[1] == nullptr || byId[2] == nullptr) continue;
    const size_t lw = static_cast<size_t>(layer.right - layer.left), lh = static_cast<size_t>(layer.bottom - layer.top);
    const int64_t x0 = std::max<int64_t>(layer.left, 0), x1 = std::min<int64_t>(layer.right, width);
    if (x1 <= x0) continue;
    std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>(lw));
    const uint8_t* const src[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
    for (size_t y = 0; y < lh; ++y) {
      const int64_t py = int64_t{layer.top} + static_cast<int64_t>(y);
      if (py < 0 || py >= static_cast<int64_t>(height)) continue;
      for (int k = 0; k < 4; ++k)
        if (byId[k] != nullptr && !byId[k]->rows.row(0, y, rows[static_cast<size_t>(k)].data())) return kRcShortRead;
      blendOver(out.PixelAddress(static_cast<int32_t>(x0), static_cast<int32_t>(py)), src,
                static_cast<size_t>(x0 - layer.left), static_cast<size_t>(x1 - x0), layer.opacity, byId[3] != nullptr);
    }
  }
  return kRcOk;
}

}  // namespace pg
