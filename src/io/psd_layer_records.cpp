#include "io/psd_layer_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "io/picture_read.h"
#include "io/psd_blend.h"

namespace pg {
namespace {

// A layer larger than this a side is not a layer of a picture within the limit.
constexpr int64_t kMaxLayerSide = 30000;
// The most channels a record may have.
constexpr uint32_t kMaxChannels = 56;

bool sane(const SPsdRect& r) {
  return r.width() >= 0 && r.height() >= 0 && r.width() <= kMaxLayerSide && r.height() <= kMaxLayerSide;
}

int slotOf(int32_t id) {
  if (id >= 0 && id <= 2) return id;
  if (id >= -3 && id <= -1) return kPsdAlpha - 1 - id;
  return -1;
}

[[nodiscard]] bool readRect(CPsdCursor& r, SPsdRect& rect) {
  uint32_t v[4] = {0, 0, 0, 0};
  for (uint32_t& x : v)
    if (!r.u32(x)) return false;
  rect.top = static_cast<int32_t>(v[0]), rect.left = static_cast<int32_t>(v[1]);
  rect.bottom = static_cast<int32_t>(v[2]), rect.right = static_cast<int32_t>(v[3]);
  return true;
}

[[nodiscard]] bool readDouble(CPsdCursor& r, double& v) {
  uint32_t hi = 0, lo = 0;
  if (!r.u32(hi) || !r.u32(lo)) return false;
  const uint64_t bits = (uint64_t{hi} << 32) | lo;
  std::memcpy(&v, &bits, sizeof v);
  return true;
}

// Mask parameters: bit 0 the pixel mask's density (a byte), bit 1 its
// feather (a double), bits 2 and 3 the same of the vector mask.
size_t paramsSize(uint32_t params) {
  return 1 + ((params & 1) ? 1 : 0) + ((params & 2) ? 8 : 0) + ((params & 4) ? 1 : 0) + ((params & 8) ? 8 : 0);
}

// Whether the bytes at the cursor are mask parameters and nothing else but
// padding: writers put them before or after the real user mask.
bool paramsOnly(const CPsdCursor& m) {
  if (!m.has(1)) return false;
  const uint32_t params = *m.here();
  if (params == 0 || (params & ~0x0Fu) != 0) return false;
  const size_t n = paramsSize(params);
  if (!m.has(n) || m.remaining() - n > 3) return false;
  for (size_t i = n; i < m.remaining(); ++i)
    if (m.here()[i] != 0) return false;
  return true;
}

[[nodiscard]] bool readParams(CPsdCursor& m, SPsdLayerRecord& layer) {
  uint32_t params = 0, density = 255;
  double feather = 0;
  if (!m.u8(params)) return false;
  // The vector mask's rows are the user mask's slot when the writer drew
  // them; the pixel mask then sits in the real user mask's.
  // The vector mask's own parameters are for nothing else: without its
  // rows they are read and dropped.
  const bool fromVector = (layer.masks[0].flags & kPsdMaskFromVector) != 0;
  SPsdMask unused;
  SPsdMask& vector = fromVector ? layer.masks[0] : unused;
  SPsdMask& pixels = fromVector ? layer.masks[1] : layer.masks[0];
  for (int bit = 0; bit < 4; ++bit) {
    if ((params & (1u << bit)) == 0) continue;
    SPsdMask& mask = bit < 2 ? pixels : vector;
    if ((bit & 1) == 0) {
      if (!m.u8(density)) return false;
      mask.density = static_cast<float>(density) / 255.0f;
    } else {
      if (!readDouble(m, feather)) return false;
      mask.feather = std::isfinite(feather) && feather > 0 ? feather : 0.0;
    }
  }
  return true;
}

// Whether the bytes at the cursor can be a real user mask: flags of the
// five defined bits, a fill of 0 or 255, a rectangle of a layer.
bool realMaskAt(CPsdCursor m) {
  uint32_t flags = 0, fill = 0;
  SPsdRect rect;
  return m.u8(flags) && m.u8(fill) && readRect(m, rect) && flags < 32 && (fill == 0 || fill == 255) && sane(rect);
}

[[nodiscard]] bool readRealMask(CPsdCursor& m, SPsdLayerRecord& layer) {
  SPsdMask& real = layer.masks[1];
  if (!m.u8(real.flags) || !m.u8(real.fill) || !readRect(m, real.rect)) return false;
  real.stated = true;
  return true;
}

// The layer mask data: none, 20 bytes (one mask), or longer with the real
// user mask beside a vector mask, and the mask parameters.
[[nodiscard]] bool readMasks(CPsdCursor& extra, SPsdLayerRecord& layer) {
  uint32_t length = 0;
  if (!extra.u32(length) || !extra.has(length)) return false;
  CPsdCursor m(extra.here(), length);
  (void)extra.skip(length);  // has() checked above
  if (length < 18) return true;
  SPsdMask& user = layer.masks[0];
  if (!readRect(m, user.rect) || !m.u8(user.fill) || !m.u8(user.flags)) return false;
  user.stated = true;
  const bool withParams = (user.flags & kPsdMaskHasParams) != 0;
  if (withParams && paramsOnly(m)) return readParams(m, layer);
  // Writers put the parameters after the real user mask, or (as the
  // format's description orders them) before it: the order whose fields
  // hold values a mask can have is taken, the first when both do.
  if (withParams && m.remaining() >= 18 && !realMaskAt(m) && m.has(1) && paramsSize(*m.here()) + 18 <= m.remaining()) {
    CPsdCursor after(m.here() + paramsSize(*m.here()), m.remaining() - paramsSize(*m.here()));
    if ((*m.here() & ~0x0Fu) == 0 && realMaskAt(after)) {
      if (!readParams(m, layer)) return false;
      return readRealMask(m, layer);
    }
  }
  if (m.remaining() >= 18 && !readRealMask(m, layer)) return false;
  return !withParams || !m.has(1) || readParams(m, layer);
}

// Blend-if ranges: four bytes (black low and high, white low and high) for
// the source and the backdrop of the composite and of each channel; all of
// 0, 0, 255, 255 shows every pixel.
[[nodiscard]] bool readRanges(CPsdCursor& extra, SPsdLayerRecord& layer) {
  uint32_t length = 0;
  if (!extra.u32(length) || !extra.has(length)) return false;
  const uint8_t* p = extra.here();
  for (size_t i = 0; i + 4 <= length; i += 4)
    if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 255 || p[i + 3] != 255) layer.blendRanges = true;
  return extra.skip(length);
}

void appendUtf8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6)), s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12)), s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18)), s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The Unicode name: a count of UTF-16 units, big-endian.
std::string unicodeName(CPsdCursor r) {
  uint32_t count = 0;
  std::string s;
  if (!r.u32(count)) return s;
  for (uint32_t i = 0; i < count && s.size() < 256; ++i) {
    uint32_t c = 0, low = 0;
    if (!r.u16(c)) break;
    if (c >= 0xD800 && c < 0xDC00 && r.has(2) && ((r.here()[0] << 8) | r.here()[1]) >= 0xDC00 &&
        ((r.here()[0] << 8) | r.here()[1]) < 0xE000) {
      (void)r.u16(low);  // has(2) checked above
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c == 0) break;
    appendUtf8(s, c);
  }
  return s;
}

// A solid fill's colour: the descriptor's red, green and blue doubles
// ("Rd  ", "Grn ", "Bl  "), 0 to 255.
void solidColour(const uint8_t* p, size_t n, SPsdLayerRecord& layer) {
  static const char* const kKeys[3] = {"Rd  ", "Grn ", "Bl  "};
  int found = 0;
  for (int c = 0; c < 3; ++c) {
    for (size_t i = 0; i + 20 <= n; ++i) {
      if (std::memcmp(p + i, "\0\0\0\0", 4) != 0 || std::memcmp(p + i + 4, kKeys[c], 4) != 0 ||
          std::memcmp(p + i + 8, "doub", 4) != 0)
        continue;
      CPsdCursor v(p + i + 12, 8);
      double d = 0;
      if (!readDouble(v, d) || !std::isfinite(d)) return;
      layer.fillColour[c] = static_cast<float>(std::clamp(d, 0.0, 255.0) / 255.0);
      ++found;
      break;
    }
  }
  layer.fillColourKnown = found == 3;
}

bool isAdjustment(const uint8_t* key) {
  static const char* const kAdjustments[] = {"levl", "curv", "brit", "blnc", "hue2", "hue ", "selc", "mixr", "grdm",
                                             "phfl", "expA", "vibA", "thrs", "nvrt", "post", "clrL", "blwh", "CgEd"};
  for (const char* k : kAdjustments)
    if (std::memcmp(key, k, 4) == 0) return true;
  return false;
}

// The tagged blocks after the name.
void readBlocks(CPsdCursor r, SPsdLayerRecord& layer) {
  while (r.has(12)) {
    // Blocks are padded, to 2 or 4 bytes depending on the writer.
    for (int pad = 0; pad < 3 && r.has(12) && std::memcmp(r.here(), "8B", 2) != 0; ++pad) (void)r.skip(1);
    if (!r.has(12) || (std::memcmp(r.here(), "8BIM", 4) != 0 && std::memcmp(r.here(), "8B64", 4) != 0)) return;
    const uint8_t* key = r.here() + 4;
    uint32_t length = 0;
    (void)r.skip(8);      // has(12) checked above
    (void)r.u32(length);  // as above
    if (!r.has(length)) return;
    const uint8_t* d = r.here();
    CPsdCursor block(d, length);
    uint32_t type = 0;
    if ((std::memcmp(key, "lsct", 4) == 0 || std::memcmp(key, "lsdk", 4) == 0) && block.u32(type)) {
      if (type == 1 || type == 2) layer.kind = PsdRecordKind::GroupHead;
      if (type == 3) layer.kind = PsdRecordKind::GroupEnd;
      if (length >= 12 && std::memcmp(d + 4, "8BIM", 4) == 0)
        layer.groupKey = (uint32_t{d[8]} << 24) | (uint32_t{d[9]} << 16) | (uint32_t{d[10]} << 8) | d[11];
    } else if (std::memcmp(key, "luni", 4) == 0) {
      if (std::string name = unicodeName(block); !name.empty()) layer.name = std::move(name);
    } else if (std::memcmp(key, "iOpa", 4) == 0 && length >= 1) {
      layer.fillOpacity = d[0];
    } else if (std::memcmp(key, "SoCo", 4) == 0) {
      layer.kind = PsdRecordKind::SolidFill;
      solidColour(d, length, layer);
    } else if (std::memcmp(key, "GdFl", 4) == 0) {
      layer.kind = PsdRecordKind::GradientFill;
    } else if (std::memcmp(key, "PtFl", 4) == 0) {
      layer.kind = PsdRecordKind::PatternFill;
    } else if (std::memcmp(key, "vmsk", 4) == 0 || std::memcmp(key, "vsms", 4) == 0) {
      layer.vectorMask = true;
    } else if (std::memcmp(key, "artb", 4) == 0 || std::memcmp(key, "artd", 4) == 0 ||
               std::memcmp(key, "abdd", 4) == 0) {
      layer.artboard = true;
    } else if (std::memcmp(key, "lfx2", 4) == 0 || std::memcmp(key, "lmfx", 4) == 0) {
      layer.effects = true;
    } else if (isAdjustment(key)) {
      layer.kind = PsdRecordKind::Adjustment;
    }
    (void)r.skip(length);  // has() checked above
  }
}

struct SChannelHead {
  int32_t id = 0;
  uint32_t length = 0;
};

// A record: kRcShortRead when the block ends inside it, kRcDataNotValid
// with `invalid` naming the field that holds what the format does not define.
[[nodiscard]] FileResult readRecord(CPsdCursor& r, SPsdLayerRecord& layer, std::vector<SChannelHead>& channels,
                                    std::string& invalid) {
  uint32_t count = 0;
  if (!readRect(r, layer.rect) || !r.u16(count)) return kRcShortRead;
  if (count > kMaxChannels) {
    invalid = "layer channel count " + std::to_string(count);
    return kRcDataNotValid;
  }
  if (!sane(layer.rect)) {
    invalid = "layer rectangle";
    return kRcDataNotValid;
  }
  channels.resize(count);
  for (SChannelHead& c : channels) {
    uint32_t id = 0;
    if (!r.u16(id) || !r.u32(c.length)) return kRcShortRead;
    c.id = static_cast<int16_t>(id);
  }
  if (!r.has(12)) return kRcShortRead;
  if (std::memcmp(r.here(), "8BIM", 4) != 0) {
    invalid = "layer blend signature";
    return kRcDataNotValid;
  }
  const uint8_t* key = r.here() + 4;
  layer.blendKey = (uint32_t{key[0]} << 24) | (uint32_t{key[1]} << 16) | (uint32_t{key[2]} << 8) | key[3];
  (void)r.skip(8);  // has(12) checked above
  uint32_t clipping = 0, filler = 0, extraLength = 0;
  if (!r.u8(layer.opacity) || !r.u8(clipping) || !r.u8(layer.flags) || !r.u8(filler) || !r.u32(extraLength) ||
      !r.has(extraLength))
    return kRcShortRead;
  layer.clipped = clipping != 0;
  CPsdCursor extra(r.here(), extraLength);
  (void)r.skip(extraLength);  // has() checked above
  if (extraLength == 0) return kRcOk;
  if (!readMasks(extra, layer) || !readRanges(extra, layer)) return kRcShortRead;
  // A mask whose rectangle no picture can have is left out (and named),
  // the layer drawn without it.
  for (SPsdMask& mask : layer.masks) {
    if (mask.stated && !sane(mask.rect)) {
      mask = SPsdMask{};
      layer.maskLeftOut = true;
    }
  }
  uint32_t nameLength = 0;
  if (!extra.u8(nameLength) || !extra.has(nameLength)) return kRcShortRead;
  for (uint32_t i = 0; i < nameLength; ++i) {
    const uint8_t c = extra.here()[i];
    layer.name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  // The name is padded so that it and its length byte fill whole four bytes.
  if (!extra.skip(((nameLength + 4) & ~3u) - 1)) return kRcShortRead;
  readBlocks(extra, layer);
  return kRcOk;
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
    for (int pad = 0; pad < 4 && r.has(12) && std::memcmp(r.here(), "8B", 2) != 0; ++pad) (void)r.skip(1);
    if (!r.has(12) || (std::memcmp(r.here(), "8BIM", 4) != 0 && std::memcmp(r.here(), "8B64", 4) != 0)) return false;
    const bool layers16 = std::memcmp(r.here() + 4, "Lr16", 4) == 0;
    uint32_t length = 0;
    (void)r.skip(8);      // has(12) checked above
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

}  // namespace

FileResult readPsdLayerRecords(const uint8_t* section, size_t size, uint32_t depth,
                               std::vector<SPsdLayerRecord>& layers, std::string& invalid) {
  invalid.clear();
  CPsdCursor info(nullptr, 0);
  if (FileResult rc = kRcOk; !findLayerInfo(CPsdCursor(section, size), info, rc)) return rc;
  uint32_t rawCount = 0;
  if (!info.u16(rawCount)) return kRcShortRead;
  const auto count = static_cast<uint32_t>(std::abs(static_cast<int16_t>(rawCount)));
  if (count == 0) return kRcVersion;
  // A record takes at least 34 bytes: a count past what the block holds is refused before the list is made.
  if (count > info.remaining() / 34) return kRcShortRead;
  layers.clear();
  layers.resize(count);
  std::vector<std::vector<SChannelHead>> channels(count);
  for (uint32_t i = 0; i < count; ++i) {
    SPsdLayerRecord& layer = layers[i];
    if (const FileResult rc = readRecord(info, layer, channels[i], invalid); rc != kRcOk) return rc;
  }
  // Every layer's channel data is proven before the picture is made.
  for (uint32_t i = 0; i < count; ++i) {
    SPsdLayerRecord& layer = layers[i];
    for (const SChannelHead& c : channels[i]) {
      if (c.length < 2 || !info.has(c.length)) return kRcShortRead;
      CPsdCursor channel(info.here(), c.length);
      (void)info.skip(c.length);  // has() checked above
      uint32_t compression = 0;
      (void)channel.u16(compression);  // length >= 2 checked above
      const int slot = slotOf(c.id);
      if (slot < 0) continue;  // channels that are not part of the picture
      const SPsdMask* mask = slot >= kPsdMask ? &layer.masks[slot - kPsdMask] : nullptr;
      const SPsdRect& rect = mask != nullptr ? mask->rect : layer.rect;
      if (rect.empty() || (mask != nullptr && !mask->stated)) continue;
      if (compression > kPsdZipPredicted) {
        invalid = "compression " + std::to_string(compression);
        return kRcDataNotValid;
      }
      const auto w = static_cast<size_t>(rect.width()), h = static_cast<size_t>(rect.height());
      if (const FileResult rc =
              layer.rows[slot].locate(channel.here(), channel.remaining(), compression, w, h, depth);
          rc != kRcOk)
        return rc;
      layer.has[slot] = true;
    }
  }
  return kRcOk;
}

}  // namespace pg
