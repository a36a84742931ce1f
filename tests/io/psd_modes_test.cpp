// PSD files in the modes and forms other programs write: 16 bits, CMYK,
// indexed, bitmap, a merged picture blended with white (as the writer rounds
// it), an extra channel that is not transparency, a file without merged
// picture opened from its layers (masks, blend modes, clipping, 16 bits);
// the modes not read are refused with their name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/chunk_head.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"

namespace pg {
namespace psd_modes_test {

using Bytes = std::vector<uint8_t>;

void be(Bytes& b, uint32_t v, int n) {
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
};

void resource(Bytes& b, uint16_t id, const Bytes& data) {
  b.insert(b.end(), {'8', 'B', 'I', 'M'});
  be(b, id, 2);
  be(b, 0, 2);  // empty name, padded
  be(b, uint32_t(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) b.push_back(0);
}

Bytes makePsd(const SPsdSpec& s) {
  Bytes b = {'8', 'B', 'P', 'S'};
  be(b, 1, 2);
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
  be(b, 0, 2);  // raw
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
};

// A channel of n samples of one value v (or the given values), raw.
void channel(Bytes& records, Bytes& data, int id, const Bytes& values, int depth) {
  be(records, uint32_t(id) & 0xFFFF, 2);
  be(records, uint32_t(2 + values.size() * size_t(depth / 8)), 4);
  be(data, 0, 2);
  for (uint8_t v : values) be(data, depth == 16 ? v * 257u : v, depth / 8);
}

Bytes layerInfo(const std::vector<SLayer>& layers, int depth = 8) {
  Bytes records, data;
  be(records, uint32_t(layers.size()), 2);
  for (const SLayer& l : layers) {
    const size_t n = size_t((l.bottom - l.top) * (l.right - l.left));
    for (int32_t v : {l.top, l.left, l.bottom, l.right}) be(records, uint32_t(v), 4);
    be(records, l.mask ? 5 : 4, 2);
    for (int id : {0, 1, 2, -1}) {
      const int shift = id == -1 ? 24 : 16 - 8 * id;
      channel(records, data, id, Bytes(n, uint8_t(l.rgba >> shift)), depth);
    }
    if (l.mask) channel(records, data, -2, l.mask->values, depth);
    records.insert(records.end(), {'8', 'B', 'I', 'M'});
    records.insert(records.end(), l.blend, l.blend + 4);
    records.insert(records.end(), {l.opacity, l.clipping, 0, 0});
    Bytes extra;
    if (l.mask) {
      be(extra, 20, 4);
      for (int32_t v : {l.mask->top, l.mask->left, l.mask->bottom, l.mask->right}) be(extra, uint32_t(v), 4);
      extra.insert(extra.end(), {l.mask->fill, l.mask->flags, 0, 0});
    } else {
      be(extra, 0, 4);
    }
    be(extra, 0, 4);                               // no blending ranges
    extra.insert(extra.end(), {0, 0, 0, 0});       // empty name, padded
    be(records, uint32_t(extra.size()), 4);
    records.insert(records.end(), extra.begin(), extra.end());
  }
  records.insert(records.end(), data.begin(), data.end());
  return records;
}

// The merged picture of a file without one: the blank stand-in.
SPsdSpec fromLayers(const std::vector<SLayer>& layers, int depth = 8, bool in16Block = false) {
  SPsdSpec s;
  s.depth = uint32_t(depth);
  s.channels = {Bytes(size_t(2 * depth / 8), 255), Bytes(size_t(2 * depth / 8), 255), Bytes(size_t(2 * depth / 8), 255)};
  s.transparency = true, s.noMergedPicture = true;
  s.layerInfo = layerInfo(layers, depth);
  s.layersIn16Block = in16Block;
  return s;
}

Bytes row16(std::initializer_list<uint32_t> v) {
  Bytes b;
  for (uint32_t x : v) be(b, x, 2);
  return b;
}

// Blended with white as the merged picture of a transparent file stores it.
uint8_t matted(uint32_t c, uint32_t a) { return uint8_t((c * a + 255 * (255 - a) + 127) / 255); }

int channelGap(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
  return worst;
}

TEST(PsdModes, EachModeOpensAsItLooks) {
  const SLayer white{0, 0, 1, 2, 0xFFFFFFFFu, 255, "norm"}, grey{0, 0, 1, 2, 0xFF808080u, 255, "norm"};
  Bytes indexedTable(768, 0);
  indexedTable[5] = 0x12, indexedTable[256 + 5] = 0x34, indexedTable[512 + 5] = 0x56;
  indexedTable[9] = 0xFF;
  struct Case {
    const char* what;
    SPsdSpec spec;
    uint32_t pixels[2];  // 0xAARRGGBB
  };
  const Case cases[] = {
      {"RGB 16 bits", {2, 1, 16, 3, {row16({0xFFFF, 0x8080}), row16({0, 0x1234}), row16({0x7FFF, 0xFF00})}},
       {0xFFFF0080u, 0xFF8012FEu}},
      {"grey 16 bits", {2, 1, 16, 1, {row16({0x0101, 0xFEFE})}}, {0xFF010101u, 0xFFFEFEFEu}},
      {"CMYK: cyan, and half black", {2, 1, 8, 4, {{0, 255}, {255, 255}, {255, 255}, {255, 128}}},
       {0xFF00FFFFu, 0xFF808080u}},
      {"indexed with a transparent entry", {2, 1, 8, 2, {{5, 9}}, indexedTable, false, false, 9},
       {0xFF123456u, 0x00FF0000u}},
      {"bitmap: 1 is black", {2, 1, 1, 0, {{0x80}}}, {0xFF000000u, 0xFFFFFFFFu}},
      {"RGB with a fourth channel that is not transparency", {2, 1, 8, 3, {{1, 2}, {3, 4}, {5, 6}, {0, 0}}},
       {0xFF010305u, 0xFF020406u}},
      {"RGB with transparency, not blended", {2, 1, 8, 3, {{0x33, 0}, {0x66, 0}, {0x99, 0}, {0x80, 0}}, {}, true},
       {0x80336699u, 0x00000000u}},
      {"RGB with transparency blended with white",
       {2, 1, 8, 3,
        {{matted(0x33, 0x80), 255}, {matted(0x66, 0x80), 255}, {matted(0x99, 0x80), 255}, {0x80, 0}}, {}, true},
       {0x80336699u, 0x00000000u}},
      {"no merged picture: the layers",
       {4, 1, 8, 3, {Bytes(4, 255), Bytes(4, 255), Bytes(4, 255)}, {}, true, true, -1,
        layerInfo({{0, 0, 1, 4, 0xFFFF0000u, 255, "norm"}, {0, 1, 1, 3, 0xFF0000FFu, 128, "norm"}})},
       {0xFFFF0000u, 0xFF7F0080u}},
      {"blended with white, a pixel the writer rounded one short",
       {2, 1, 8, 3, {{154, matted(0x33, 0x80)}, {154, matted(0x66, 0x80)}, {154, matted(0x99, 0x80)}, {100, 0x80}}, {},
        true},
       {0x64000000u, 0x80336699u}},
      // Layers over white: a user mask of 0x80 at the left, its fill 0 elsewhere.
      {"layers: a user mask", fromLayers({white, {0, 0, 1, 2, 0xFFFF0000u, 255, "norm", 0, SMask{0, 0, 1, 1, 0, 0, {0x80}}}}),
       {0xFFFF7F7Fu, 0xFFFFFFFFu}},
      {"layers: a mask placed from the layer's corner",
       fromLayers({white, {0, 1, 1, 2, 0xFFFF0000u, 255, "norm", 0, SMask{0, 0, 1, 1, 255, 1, {0}}}}),
       {0xFFFFFFFFu, 0xFFFFFFFFu}},
      {"layers: a disabled mask", fromLayers({white, {0, 0, 1, 2, 0xFFFF0000u, 255, "norm", 0, SMask{0, 0, 1, 2, 0, 2, {0, 0}}}}),
       {0xFFFF0000u, 0xFFFF0000u}},
      {"layers: an inverted mask", fromLayers({white, {0, 0, 1, 2, 0xFFFF0000u, 255, "norm", 0, SMask{0, 0, 1, 1, 255, 4, {0}}}}),
       {0xFFFF0000u, 0xFFFFFFFFu}},
      {"layers: a mask without rows hides all", fromLayers({white, {0, 0, 1, 2, 0xFFFF0000u, 255, "norm", 0, SMask{0, 0, 0, 0, 0, 0, {}}}}),
       {0xFFFFFFFFu, 0xFFFFFFFFu}},
      {"layers: Multiply", fromLayers({grey, {0, 0, 1, 2, 0xFF808080u, 255, "mul "}}), {0xFF404040u, 0xFF404040u}},
      {"layers: Screen at half opacity", fromLayers({grey, {0, 0, 1, 2, 0xFF808080u, 128, "scrn"}}),
       {0xFFA0A0A0u, 0xFFA0A0A0u}},
      {"layers: Linear Dodge is Add", fromLayers({grey, {0, 0, 1, 2, 0xFF202020u, 255, "lddg"}}), {0xFFA0A0A0u, 0xFFA0A0A0u}},
      {"layers: Difference", fromLayers({grey, {0, 0, 1, 2, 0xFFFF0080u, 255, "diff"}}), {0xFF7F8000u, 0xFF7F8000u}},
      {"layers: a key the format does not define is Normal", fromLayers({grey, {0, 0, 1, 2, 0xFF102030u, 255, "xxxx"}}),
       {0xFF102030u, 0xFF102030u}},
      {"layers: clipped to a layer at the left",
       fromLayers({white, {0, 0, 1, 1, 0xFF0000FFu, 255, "norm"}, {0, 0, 1, 2, 0xFFFF0000u, 255, "norm", 1}}),
       {0xFFFF0000u, 0xFFFFFFFFu}},
      {"layers: clipped to a half-transparent base",
       fromLayers({white, {0, 0, 1, 2, 0x800000FFu, 255, "norm"}, {0, 0, 1, 2, 0xFFFF0000u, 255, "norm", 1}}),
       {0xFFFF7F7Fu, 0xFFFF7F7Fu}},
      {"layers: Multiply clipped to its base",
       fromLayers({white, {0, 0, 1, 1, 0xFF808080u, 255, "norm"}, {0, 0, 1, 2, 0xFF808080u, 255, "mul ", 1}}),
       {0xFF404040u, 0xFFFFFFFFu}},
      {"layers: a base at no opacity hides what is clipped to it",
       fromLayers({white, {0, 0, 1, 2, 0xFF0000FFu, 0, "norm"}, {0, 0, 1, 2, 0xFFFF0000u, 255, "norm", 1}}),
       {0xFFFFFFFFu, 0xFFFFFFFFu}},
      {"layers: 16 bits", fromLayers({white, {0, 0, 1, 2, 0x80123456u, 255, "norm", 0, SMask{0, 1, 1, 2, 255, 0, {0}}}}, 16),
       {0xFF8899AAu, 0xFFFFFFFFu}},
      {"layers: 16 bits, in their own block", fromLayers({grey, {0, 0, 1, 2, 0xFF808080u, 255, "mul "}}, 16, true),
       {0xFF404040u, 0xFF404040u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = makePsd(c.spec);
    TMTC out;
    int32_t dpi = 0;
    ASSERT_EQ(decodePsd(file.data(), file.size(), out, dpi), kRcOk);
    ASSERT_EQ(out.Width, int32_t(c.spec.w));
    for (int x = 0; x < 2; ++x) EXPECT_LE(channelGap(out.getPixel(x, 0), c.pixels[x]), 1) << x;
  }
}

TEST(PsdModes, RefusalsNameTheModeOrTheMissingPicture) {
  struct Case {
    const char* what;
    SPsdSpec spec;
    uint32_t reason;
    std::string named;
  };
  const Case cases[] = {
      {"Lab", {1, 1, 8, 9, {{0}, {0}, {0}}}, kResReasonStoredForm, "Lab"},
      {"duotone", {1, 1, 8, 8, {{0}}}, kResReasonStoredForm, "Duotone"},
      {"multichannel", {1, 1, 8, 7, {{0}, {0}}}, kResReasonStoredForm, "Multichannel"},
      {"32 bits", {1, 1, 32, 3, {Bytes(4), Bytes(4), Bytes(4)}}, kResReasonStoredForm, "32-bit"},
      {"no merged picture, CMYK layers",
       {1, 1, 8, 4, {{255}, {255}, {255}, {255}}, {}, false, true, -1, layerInfo({{0, 0, 1, 1, 0xFFFF0000u, 255, "norm"}})},
       kResReasonNoMerged, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = makePsd(c.spec);
    TMTC out;
    int32_t dpi = 0;
    SPictureRead read;
    EXPECT_EQ(decodePsd(file.data(), file.size(), out, dpi, &read), kRcVersion);
    EXPECT_EQ(read.reasonId, c.reason);
    EXPECT_NE(fileResultReason(kRcVersion, read.reasonId, read.reasonArg).find(c.named), std::string::npos);
    EXPECT_EQ(out.Width, 0);
  }
}

}  // namespace psd_modes_test
}  // namespace pg
