#pragma once
// PSD files for tests and benchmarks: a header, the resources that say
// whether the merged picture is real, raw merged channels, and layer records
// of one colour each (raw channels, 8 or 16 bits) with a user mask, tagged
// blocks, or no channels at all.
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace pg::psd_file {

using Bytes = std::vector<uint8_t>;

inline void be(Bytes& b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

struct SPsdSpec {
  uint32_t w = 2, h = 1, depth = 8, mode = 3;
  std::vector<Bytes> channels;  // raw rows of each channel, as stored
  Bytes colourData = {};
  bool transparency = false;       // a negative layer count
  bool noMergedPicture = false;    // version info says the merged picture is a stand-in
  int transparentIndex = -1;
  Bytes layerInfo = {};            // the layer info block (after its length), when given
  bool layersIn16Block = false;    // the layer info empty, the layers in an "Lr16" block after it
  uint32_t version = 1, compression = 0;  // of the file, of its merged picture
};

inline void resource(Bytes& b, uint16_t id, const Bytes& data) {
  b.insert(b.end(), {'8', 'B', 'I', 'M'});
  be(b, id, 2);
  be(b, 0, 2);  // empty name, padded
  be(b, uint32_t(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) b.push_back(0);
}

inline Bytes makePsd(const SPsdSpec& s) {
  Bytes b = {'8', 'B', 'P', 'S'};
  be(b, s.version, 2);
  b.insert(b.end(), 6, 0);
  be(b, uint32_t(s.channels.size()), 2);
  be(b, s.h, 4), be(b, s.w, 4), be(b, s.depth, 2), be(b, s.mode, 2);
  be(b, uint32_t(s.colourData.size()), 4);
  b.insert(b.end(), s.colourData.begin(), s.colourData.end());
  Bytes res;
  if (s.noMergedPicture) resource(res, 0x0421, {0, 0, 0, 1, 0});
  if (s.transparentIndex >= 0) resource(res, 0x0417, {0, uint8_t(s.transparentIndex)});
  be(b, uint32_t(res.size()), 4);
  b.insert(b.end(), res.begin(), res.end());
  if (s.layersIn16Block) {
    be(b, uint32_t(s.layerInfo.size() + 20), 4);
    be(b, 0, 4), be(b, 0, 4);  // no layer info, no global mask info
    b.insert(b.end(), {'8', 'B', 'I', 'M', 'L', 'r', '1', '6'});
    be(b, uint32_t(s.layerInfo.size()), 4);
    b.insert(b.end(), s.layerInfo.begin(), s.layerInfo.end());
  } else if (!s.layerInfo.empty()) {
    be(b, uint32_t(s.layerInfo.size() + 4), 4);
    be(b, uint32_t(s.layerInfo.size()), 4);
    b.insert(b.end(), s.layerInfo.begin(), s.layerInfo.end());
  } else if (s.transparency) {
    be(b, 6, 4), be(b, 2, 4), be(b, 0xFFFF, 2);
  } else {
    be(b, 0, 4);
  }
  be(b, s.compression, 2);
  for (const Bytes& c : s.channels) b.insert(b.end(), c.begin(), c.end());
  return b;
}

// A layer's user mask: its rectangle, its value outside it, its flags (1
// rectangle from the layer's corner, 2 disabled, 4 inverted) and its rows.
struct SMask {
  int32_t top, left, bottom, right;
  uint8_t fill, flags;
  Bytes values;
};

// A layer record and its raw channel data, R, G, B and transparency (and
// the user mask, id -2), 8 or 16 bits a sample.
struct SLayer {
  int32_t top, left, bottom, right;
  uint32_t rgba;  // one colour, 0xAARRGGBB
  uint8_t opacity;
  const char* blend;
  uint8_t clipping = 0;
  std::optional<SMask> mask = std::nullopt;
  Bytes tagged = {};        // tagged blocks after the name
  bool channels = true;     // false: a record that stores no colour channels (its masks' only)
  // The real user mask beside a mask drawn from a vector (id -3; flags
  // without the rectangle's corner bit), and the mask parameters (their
  // flags byte first), stored after the real user mask or before it.
  std::optional<SMask> realMask = std::nullopt;
  Bytes maskParams = {};
  bool paramsFirst = false;
  const char* signature = "8BIM";  // of the blend key
  std::vector<uint32_t> pixels = {};  // when given, the layer's pixels (0xAARRGGBB, rows top-down) for rgba
};

// A tagged block of a layer record.
inline Bytes block(const char* key, const Bytes& data) {
  Bytes b = {'8', 'B', 'I', 'M', uint8_t(key[0]), uint8_t(key[1]), uint8_t(key[2]), uint8_t(key[3])};
  be(b, uint32_t(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A solid colour fill's block: the descriptor's red, green and blue
// doubles (0 to 255).
inline Bytes solidFill(double r, double g, double b) {
  Bytes d;
  const double rgb[3] = {r, g, b};
  const char* const keys[3] = {"Rd  ", "Grn ", "Bl  "};
  for (int c = 0; c < 3; ++c) {
    d.insert(d.end(), {0, 0, 0, 0});
    d.insert(d.end(), keys[c], keys[c] + 4);
    d.insert(d.end(), {'d', 'o', 'u', 'b'});
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof rgb[c]);
    std::memcpy(&bits, &rgb[c], 8);
    be(d, uint32_t(bits >> 32), 4), be(d, uint32_t(bits), 4);
  }
  return block("SoCo", d);
}

// Mask parameters giving the pixel mask's feather (a double).
inline Bytes featherParams(double feather) {
  Bytes p = {2};
  uint64_t bits = 0;
  std::memcpy(&bits, &feather, 8);
  be(p, uint32_t(bits >> 32), 4), be(p, uint32_t(bits), 4);
  return p;
}

// A channel of n samples of one value v (or the given values), raw.
inline void channel(Bytes& records, Bytes& data, int id, const Bytes& values, int depth, uint32_t compression = 0) {
  be(records, uint32_t(id) & 0xFFFF, 2);
  be(records, uint32_t(2 + values.size() * size_t(depth / 8)), 4);
  be(data, compression, 2);
  for (uint8_t v : values) be(data, depth == 16 ? v * 257u : v, depth / 8);
}

inline Bytes layerInfo(const std::vector<SLayer>& layers, int depth = 8, uint32_t compression = 0) {
  Bytes records, data;
  be(records, uint32_t(layers.size()), 2);
  for (const SLayer& l : layers) {
    const size_t n = size_t((l.bottom - l.top) * (l.right - l.left));
    for (int32_t v : {l.top, l.left, l.bottom, l.right}) be(records, uint32_t(v), 4);
    be(records, (l.channels ? 4 : 0) + (l.mask ? 1 : 0) + (l.realMask ? 1 : 0), 2);
    for (int id : {0, 1, 2, -1}) {
      if (!l.channels) break;
      const int shift = id == -1 ? 24 : 16 - 8 * id;
      Bytes values(n, uint8_t(l.rgba >> shift));
      for (size_t i = 0; i < l.pixels.size() && i < n; ++i) values[i] = uint8_t(l.pixels[i] >> shift);
      channel(records, data, id, values, depth, compression);
    }
    if (l.mask) channel(records, data, -2, l.mask->values, depth);
    if (l.realMask) channel(records, data, -3, l.realMask->values, depth);
    records.insert(records.end(), l.signature, l.signature + 4);
    records.insert(records.end(), l.blend, l.blend + 4);
    records.insert(records.end(), {l.opacity, l.clipping, 0, 0});
    Bytes extra;
    if (l.mask) {
      Bytes m;
      for (int32_t v : {l.mask->top, l.mask->left, l.mask->bottom, l.mask->right}) be(m, uint32_t(v), 4);
      m.insert(m.end(), {l.mask->fill, l.mask->flags});
      if (l.paramsFirst) m.insert(m.end(), l.maskParams.begin(), l.maskParams.end());
      if (l.realMask) {
        m.insert(m.end(), {l.realMask->flags, l.realMask->fill});
        for (int32_t v : {l.realMask->top, l.realMask->left, l.realMask->bottom, l.realMask->right})
          be(m, uint32_t(v), 4);
      }
      if (!l.paramsFirst) m.insert(m.end(), l.maskParams.begin(), l.maskParams.end());
      while (m.size() < 20 || m.size() % 2 != 0) m.push_back(0);
      be(extra, uint32_t(m.size()), 4);
      extra.insert(extra.end(), m.begin(), m.end());
    } else {
      be(extra, 0, 4);
    }
    be(extra, 0, 4);                               // no blending ranges
    extra.insert(extra.end(), {0, 0, 0, 0});       // empty name, padded
    extra.insert(extra.end(), l.tagged.begin(), l.tagged.end());
    be(records, uint32_t(extra.size()), 4);
    records.insert(records.end(), extra.begin(), extra.end());
  }
  records.insert(records.end(), data.begin(), data.end());
  return records;
}

// The merged picture of a file without one: the blank stand-in.
inline SPsdSpec fromLayers(const std::vector<SLayer>& layers, int depth = 8, bool in16Block = false) {
  SPsdSpec s;
  s.depth = uint32_t(depth);
  s.channels = {Bytes(size_t(2 * depth / 8), 255), Bytes(size_t(2 * depth / 8), 255), Bytes(size_t(2 * depth / 8), 255)};
  s.transparency = true, s.noMergedPicture = true;
  s.layerInfo = layerInfo(layers, depth);
  s.layersIn16Block = in16Block;
  return s;
}

}  // namespace pg::psd_file
