#include "io/psd_layers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/blend_modes.h"
#include "document/layer_blend.h"
#include "io/psd_packbits.h"

namespace pg {
namespace {

constexpr uint32_t kModeRgb = 3;
// A layer larger than this a side is not a layer of a picture within the limit.
constexpr int64_t kMaxLayerSide = 30000;
// The pixels a file's layer data may stand for, per byte of it: PackBits
// gives at most 64 samples a byte, layers may leave the rest see-through.
constexpr uint64_t kPixelsPerLayerByte = 4096;

// Layer flags: bit 1 hides the layer.
constexpr uint32_t kLayerHidden = 2;
// Layer mask flags.
constexpr uint32_t kMaskRelative = 1;  // the mask's rectangle is given from the layer's corner
constexpr uint32_t kMaskDisabled = 2;
constexpr uint32_t kMaskInverted = 4;

// Where a channel's rows go: red, green, blue, transparency, the user mask
// (id -2) and, beside a vector mask, the real user mask (id -3).
enum ESlot : int { kSlotRed, kSlotGreen, kSlotBlue, kSlotAlpha, kSlotMask, kSlotRealMask, kSlotCount };
int slotOf(int32_t id) {
  if (id >= 0 && id <= 2) return id;
  if (id >= -3 && id <= -1) return kSlotAlpha - 1 - id;
  return -1;
}

// The blend keys of PSD layers and the layer modes that blend alike. A key
// without an equal here (dissolve, darker and lighter colour, hard mix,
// divide) composes as Normal.
struct SBlendKey {
  char key[5];
  uint32_t mode;
};
constexpr SBlendKey kBlendKeys[] = {
    {"norm", lbmNormal},     {"pass", lbmNormal},       {"mul ", lbmMultiply},     {"lddg", lbmAdd},
    {"fsub", lbmSubtract},   {"scrn", lbmScreen},       {"over", lbmOverlay},      {"hLit", lbmHardLight},
    {"sLit", lbmSoftLight},  {"diff", lbmDifference},   {"smud", lbmExclusion},    {"dark", lbmDarken},
    {"lite", lbmLighten},    {"idiv", lbmBurn},         {"div ", lbmDodge},        {"hue ", lbmHue},
    {"sat ", lbmSaturation}, {"colr", lbmColor},        {"lum ", lbmLuminosity},   {"lbrn", lbmSubtractNega},
    {"lLit", lbmLinearLight}, {"vLit", lbmVividLight},  {"pLit", lbmPinLight},
};

uint32_t modeOfKey(const uint8_t* key) {
  for (const SBlendKey& k : kBlendKeys)
    if (std::memcmp(key, k.key, 4) == 0) return k.mode;
  return lbmNormal;
}

struct SPsdRect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  int64_t width() const { return int64_t{right} - left; }
  int64_t height() const { return int64_t{bottom} - top; }
  bool sane() const { return width() >= 0 && height() >= 0 && width() <= kMaxLayerSide && height() <= kMaxLayerSide; }
  bool empty() const { return width() <= 0 || height() <= 0; }
};

// A layer's mask: the rectangle its rows cover, the value everywhere else
// (0 or 255) and its flags.
struct SPsdMask {
  SPsdRect rect;
  uint32_t fill = 255, flags = 0;
  bool stated = false;
};

struct SPsdChannel {
  int32_t id = 0;
  uint32_t length = 0;
};

struct SPsdLayer {
  SPsdRect rect;
  std::vector<SPsdChannel> channels;
  uint32_t opacity = 255, flags = 0, mode = lbmNormal;
  bool clipped = false;        // composes within the alpha of the nearest unclipped layer below
  SPsdMask masks[2];           // the user mask and the real user mask
  SPsdRows rows[kSlotCount];   // the channels' rows, where present
  bool has[kSlotCount] = {};
};

[[nodiscard]] bool readRect(CPsdCursor& r, SPsdRect& rect) {
  uint32_t v[4] = {0, 0, 0, 0};
  for (uint32_t& x : v)
    if (!r.u32(x)) return false;
  rect.top = static_cast<int32_t>(v[0]), rect.left = static_cast<int32_t>(v[1]);
  rect.bottom = static_cast<int32_t>(v[2]), rect.right = static_cast<int32_t>(v[3]);
  return true;
}

// The layer mask data at the start of a layer record's extra data: 0, 20 or
// at least 36 bytes; the longer form adds the real user mask that stands
// beside a vector mask (its flags, its fill, then its rectangle).
[[nodiscard]] bool readMasks(CPsdCursor& extra, SPsdLayer& layer) {
  uint32_t length = 0;
  if (!extra.has(4)) return true;  // no extra data at all: no mask
  (void)extra.u32(length);        // has(4) checked above
  if (!extra.has(length)) return false;
  CPsdCursor m(extra.here(), length);
  (void)extra.skip(length);  // has() checked above
  if (length < 18) return true;
  SPsdMask& user = layer.masks[0];
  if (!readRect(m, user.rect) || !m.u8(user.fill) || !m.u8(user.flags)) return false;
  user.stated = true;
  if (length < 36) return true;
  SPsdMask& real = layer.masks[1];
  if (!m.u8(real.flags) || !m.u8(real.fill) || !readRect(m, real.rect)) return false;
  real.stated = true;
  return true;
}

[[nodiscard]] bool readRecord(CPsdCursor& r, SPsdLayer& layer) {
  uint32_t count = 0;
  if (!readRect(r, layer.rect)) return false;
  if (!r.u16(count) || count > 56) return false;
  layer.channels.resize(count);
  for (SPsdChannel& c : layer.channels) {
    uint32_t id = 0;
    if (!r.u16(id) || !r.u32(c.length)) return false;
    c.id = static_cast<int16_t>(id);
  }
  if (!r.has(12) || std::memcmp(r.here(), "8BIM", 4) != 0) return false;
  layer.mode = modeOfKey(r.here() + 4);
  (void)r.skip(8);  // has(12) checked above
  uint32_t clipping = 0, filler = 0, extraLength = 0;
  if (!r.u8(layer.opacity) || !r.u8(clipping) || !r.u8(layer.flags) || !r.u8(filler) || !r.u32(extraLength) ||
      !r.has(extraLength))
    return false;
  layer.clipped = clipping != 0;
  CPsdCursor extra(r.here(), extraLength);
  (void)r.skip(extraLength);  // has() checked above
  return readMasks(extra, layer);
}

// The layer records and their channel data: the layer info block, or in a
// file of 16 bits a channel whose layer info is empty, the "Lr16" block
// among the section's tagged blocks after the global mask info.
[[nodiscard]] bool findLayerInfo(CPsdCursor r, CPsdCursor& info, FileResult& rc) {
  uint32_t infoLength = 0;
  rc = kRcShortRead;
  if (!r.u32(infoLength)) return false;
  if (infoLength != 0) {
    if (!r.has(infoLength)) return false;
    info = CPsdCursor(r.here(), infoLength);
    return true;
  }
  uint32_t globalMask = 0;
  rc = kRcVersion;  // no layers either
  if (!r.u32(globalMask) || !r.skip(globalMask)) return false;
  while (r.has(12)) {
    // Blocks are padded, to 2 or 4 bytes depending on the writer.
    for (int pad = 0; pad < 4 && r.has(12) && std::memcmp(r.here(), "8B", 2) != 0; ++pad) (void)r.skip(1);
    if (!r.has(12) || (std::memcmp(r.here(), "8BIM", 4) != 0 && std::memcmp(r.here(), "8B64", 4) != 0)) return false;
    const bool layers16 = std::memcmp(r.here() + 4, "Lr16", 4) == 0;
    uint32_t length = 0;
    (void)r.skip(8);     // has(12) checked above
    (void)r.u32(length);  // as above
    if (!r.has(length)) {
      rc = kRcShortRead;
      return false;
    }
    if (layers16) {
      info = CPsdCursor(r.here(), length);
      return true;
    }
    (void)r.skip(length);  // has() checked above
  }
  return false;
}

// Row y of one channel as 8-bit samples.
[[nodiscard]] bool channelRow(const SPsdRows& rows, size_t y, uint32_t depth, size_t w, std::vector<uint8_t>& packed,
                              std::vector<uint8_t>& samples) {
  packed.resize(w * (depth / 8));
  samples.resize(w);
  if (!rows.row(0, y, packed.data())) return false;
  psdSamplesTo8(packed.data(), depth, w, samples.data());
  return true;
}

struct SRowScratch {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> samples[kSlotCount];
};

// Takes a mask's value at every pixel of out (columns x0 ..) into its alpha:
// the mask's row where its rectangle lies, its fill elsewhere.
[[nodiscard]] bool applyMask(const SPsdLayer& layer, int slot, int64_t py, int64_t x0, int64_t from, int64_t to,
                             uint32_t depth, uint32_t* out, SRowScratch& s) {
  const SPsdMask& mask = layer.masks[slot - kSlotMask];
  const bool relative = (mask.flags & kMaskRelative) != 0;
  const int64_t top = int64_t{mask.rect.top} + (relative ? layer.rect.top : 0);
  const int64_t left = int64_t{mask.rect.left} + (relative ? layer.rect.left : 0);
  const bool rowInside = layer.has[slot] && !mask.rect.empty() && py >= top && py < top + mask.rect.height();
  std::vector<uint8_t>& values = s.samples[slot];
  const auto mw = static_cast<size_t>(std::max<int64_t>(mask.rect.width(), 0));
  if (rowInside && !channelRow(layer.rows[slot], static_cast<size_t>(py - top), depth, mw, s.packed, values))
    return false;
  const uint32_t invert = (mask.flags & kMaskInverted) != 0 ? 255 : 0;
  for (int64_t x = from; x < to; ++x) {
    const bool inside = rowInside && x >= left && x < left + mask.rect.width();
    const uint32_t v = (inside ? values[static_cast<size_t>(x - left)] : mask.fill) ^ invert;
    uint32_t& p = out[x - x0];
    p = (p & 0x00FFFFFFu) | ((((p >> 24) * v + 127) / 255) << 24);
  }
  return true;
}

// The layer's pixels of picture row py, columns x0 .. x0 + n, as B, G, R, A
// (not premultiplied) with its masks in the alpha; 0 outside the layer.
[[nodiscard]] bool layerRow(const SPsdLayer& layer, int64_t py, int64_t x0, size_t n, uint32_t depth, uint32_t* out,
                            SRowScratch& s) {
  std::fill(out, out + n, 0u);
  if (!layer.has[kSlotRed] || !layer.has[kSlotGreen] || !layer.has[kSlotBlue]) return true;
  if (py < layer.rect.top || py >= layer.rect.bottom) return true;
  const int64_t from = std::max<int64_t>(x0, layer.rect.left);
  const int64_t to = std::min<int64_t>(x0 + static_cast<int64_t>(n), layer.rect.right);
  if (from >= to) return true;
  const auto lw = static_cast<size_t>(layer.rect.width()), y = static_cast<size_t>(py - layer.rect.top);
  for (int k = kSlotRed; k <= kSlotAlpha; ++k) {
    if (layer.has[k]) {
      if (!channelRow(layer.rows[k], y, depth, lw, s.packed, s.samples[k])) return false;
    } else {
      s.samples[k].assign(lw, 255);
    }
  }
  for (int64_t x = from; x < to; ++x) {
    const auto i = static_cast<size_t>(x - layer.rect.left);
    out[x - x0] = uint32_t{s.samples[kSlotAlpha][i]} << 24 | uint32_t{s.samples[kSlotRed][i]} << 16 |
                  uint32_t{s.samples[kSlotGreen][i]} << 8 | s.samples[kSlotBlue][i];
  }
  for (int slot : {kSlotMask, kSlotRealMask}) {
    const SPsdMask& mask = layer.masks[slot - kSlotMask];
    // A mask whose rows are missing counts only when it has no rectangle (its fill is the whole mask).
    if (!mask.stated || (mask.flags & kMaskDisabled) != 0 || (!layer.has[slot] && !mask.rect.empty())) continue;
    if (!applyMask(layer, slot, py, x0, from, to, depth, out, s)) return false;
  }
  return true;
}

bool shown(const SPsdLayer& layer) { return (layer.flags & kLayerHidden) == 0 && layer.opacity != 0; }

// Lays a base layer and the layers clipped to it (first .. last) on the
// picture: the clipped layers blend, each with its mode and opacity, into the
// base's colour within the base's alpha; that group then goes onto the
// picture with the base's mode and opacity.
[[nodiscard]] bool composeGroup(const SPsdLayer* first, const SPsdLayer* last, uint32_t depth, TMTC& out) {
  const SPsdLayer& base = *first;
  if (!shown(base)) return true;
  const int64_t x0 = std::max<int64_t>(base.rect.left, 0), x1 = std::min<int64_t>(base.rect.right, out.Width);
  const int64_t y0 = std::max<int64_t>(base.rect.top, 0), y1 = std::min<int64_t>(base.rect.bottom, out.Height);
  if (x1 <= x0 || y1 <= y0) return true;
  const auto n = static_cast<size_t>(x1 - x0);
  std::vector<uint32_t> group(n), clipped(n);
  SRowScratch scratch;
  const PixelOp32 over = mergeOperator(layerOverOp(base.mode), lbmNormal, base.mode);
  for (int64_t py = y0; py < y1; ++py) {
    if (!layerRow(base, py, x0, n, depth, group.data(), scratch)) return false;
    for (const SPsdLayer* c = first + 1; c <= last; ++c) {
      if (!shown(*c)) continue;
      if (!layerRow(*c, py, x0, n, depth, clipped.data(), scratch)) return false;
      const PixelOp32 within = layerBlendInfo(c->mode)->SrcAlphaOp;  // keeps the base's alpha
      for (size_t x = 0; x < n; ++x)
        if ((group[x] >> 24) != 0 && (clipped[x] >> 24) != 0) within(&group[x], clipped[x], c->opacity);
    }
    uint32_t* dst = out.pixelAt(static_cast<int32_t>(x0), static_cast<int32_t>(py));
    for (size_t x = 0; x < n; ++x)
      if ((group[x] >> 24) != 0) over(dst + x, group[x], base.opacity);
  }
  return true;
}

}  // namespace

FileResult compositePsdLayers(const uint8_t* section, size_t size, uint32_t width, uint32_t height, uint32_t depth,
                              uint32_t mode, TMTC& out) {
  if ((depth != 8 && depth != 16) || mode != kModeRgb) return kRcVersion;
  // The picture is made whole before the layers are laid on it: a file far
  // too small for its size is refused before that.
  if (uint64_t{width} * height > kPixelsPerLayerByte * uint64_t{size}) return kRcShortRead;
  CPsdCursor info(nullptr, 0);
  if (FileResult rc = kRcOk; !findLayerInfo(CPsdCursor(section, size), info, rc)) return rc;
  uint32_t rawCount = 0;
  if (!info.u16(rawCount)) return kRcShortRead;
  const auto count = static_cast<uint32_t>(std::abs(static_cast<int16_t>(rawCount)));
  if (count == 0) return kRcVersion;
  std::vector<SPsdLayer> layers(count);
  for (SPsdLayer& layer : layers) {
    if (!readRecord(info, layer)) return kRcShortRead;
    if (!layer.rect.sane() || !layer.masks[0].rect.sane() || !layer.masks[1].rect.sane()) return kRcShortRead;
  }
  // Every layer's channel data is proven before the picture is made.
  for (SPsdLayer& layer : layers) {
    for (const SPsdChannel& c : layer.channels) {
      if (c.length < 2 || !info.has(c.length)) return kRcShortRead;
      CPsdCursor channel(info.here(), c.length);
      (void)info.skip(c.length);  // has() checked above
      uint32_t compression = 0;
      (void)channel.u16(compression);  // length >= 2 checked above
      const int slot = slotOf(c.id);
      if (slot < 0) continue;  // channels that are not part of the picture
      const SPsdRect& rect = slot < kSlotMask ? layer.rect : layer.masks[slot - kSlotMask].rect;
      if (rect.empty() || (slot >= kSlotMask && !layer.masks[slot - kSlotMask].stated)) continue;
      if (compression > 1) return kRcVersion;
      const auto w = static_cast<size_t>(rect.width()), h = static_cast<size_t>(rect.height());
      if (const FileResult rc = locatePsdRows(channel, compression == 1, 1, h, w * (depth / 8), 1, layer.rows[slot]);
          rc != kRcOk)
        return rc;
      layer.has[slot] = true;
    }
  }
  if (!out.Resize(static_cast<int32_t>(width), static_cast<int32_t>(height)) || !isPlaneReady(&out))
    return kRcOutOfMemory;
  // Bottom to top, each unclipped layer with the clipped ones right above
  // it (a clipped bottom layer has nothing to clip to and stands alone).
  for (size_t i = 0; i < count;) {
    size_t end = i + 1;
    while (end < count && layers[end].clipped) ++end;
    if (!composeGroup(&layers[i], &layers[end - 1], depth, out)) return kRcShortRead;
    i = end;
  }
  return kRcOk;
}

}  // namespace pg
