// PSD files in the modes and forms other programs write: 16 bits, CMYK,
// indexed, bitmap, a merged picture blended with white (as the writer rounds
// it), an extra channel that is not transparency, a file without merged
// picture opened from its layers (masks, blend modes, clipping, 16 bits);
// the modes not read are refused with their name, values the format does
// not define as damage naming the field, and layer sections made to cost
// before any row is made.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/chunk_head.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/picture_read.h"
#include "test_support/psd_layer_file.h"

namespace pg {
namespace psd_modes_test {

using namespace psd_file;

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

// Forms this version leaves out are named as such; values the format does
// not define at all are named as damage.
TEST(PsdModes, RefusalsNameTheModeOrTheMissingPicture) {
  struct Case {
    const char* what;
    SPsdSpec spec;
    FileResult code;
    uint32_t reason;
    std::string named;
  };
  const SLayer red{0, 0, 1, 1, 0xFFFF0000u, 255, "norm"};
  SPsdSpec version3{1, 1, 8, 3, {{0}, {0}, {0}}}, psb = version3, mergedZip = version3, merged48879 = version3;
  version3.version = 3, psb.version = 2, mergedZip.compression = 2, merged48879.compression = 48879;
  SPsdSpec layers48879 = fromLayers({red});
  layers48879.layerInfo = layerInfo({red}, 8, 48879);
  SLayer otherSignature = red;
  otherSignature.signature = "8BIN";
  const Case cases[] = {
      {"Lab", {1, 1, 8, 9, {{0}, {0}, {0}}}, kRcVersion, kResReasonStoredForm, "Lab"},
      {"duotone", {1, 1, 8, 8, {{0}}}, kRcVersion, kResReasonStoredForm, "Duotone"},
      {"multichannel", {1, 1, 8, 7, {{0}, {0}}}, kRcVersion, kResReasonStoredForm, "Multichannel"},
      {"32 bits", {1, 1, 32, 3, {Bytes(4), Bytes(4), Bytes(4)}}, kRcVersion, kResReasonStoredForm, "32-bit"},
      {"indexed of 16 bits", {1, 1, 16, 2, {Bytes(2)}, Bytes(768)}, kRcVersion, kResReasonStoredForm, "Indexed 16-bit"},
      {"PSB", psb, kRcVersion, kResReasonStoredForm, "PSB"},
      {"a merged picture deflated", mergedZip, kRcVersion, kResReasonStoredForm, "ZIP"},
      {"no merged picture, CMYK layers",
       {1, 1, 8, 4, {{255}, {255}, {255}, {255}}, {}, false, true, -1, layerInfo({{0, 0, 1, 1, 0xFFFF0000u, 255, "norm"}})},
       kRcVersion, kResReasonNoMerged, ""},
      {"version 3", version3, kRcWrongTag, kResPsdNoSuchField, "version 3"},
      {"7 bits", {1, 1, 7, 3, {{0}, {0}, {0}}}, kRcWrongTag, kResPsdNoSuchField, "depth of 7 bits"},
      {"colour mode 5", {1, 1, 8, 5, {{0}}}, kRcWrongTag, kResPsdNoSuchField, "colour mode 5"},
      {"Bitmap of 8 bits", {1, 1, 8, 0, {{0}}}, kRcWrongTag, kResPsdNoSuchField, "Bitmap picture of 8 bits"},
      {"grey of 1 bit", {8, 1, 1, 1, {{0}}}, kRcWrongTag, kResPsdNoSuchField, "1-bit picture in colour mode 1"},
      {"merged picture in compression 48879", merged48879, kRcDataNotValid, kResPsdNoSuchField, "compression 48879"},
      {"a layer in compression 48879", layers48879, kRcDataNotValid, kResPsdNoSuchField, "compression 48879"},
      {"a layer's blend signature of other bytes", fromLayers({otherSignature}), kRcDataNotValid, kResPsdNoSuchField,
       "layer blend signature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = makePsd(c.spec);
    TMTC out;
    int32_t dpi = 0;
    SPictureRead read;
    EXPECT_EQ(decodePsd(file.data(), file.size(), out, dpi, &read), c.code);
    EXPECT_EQ(read.reasonId, c.reason);
    const std::string text = fileResultReason(c.code, read.reasonId, read.reasonArg);
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    EXPECT_EQ(text.find("ZIP"), c.named == "ZIP" ? text.find("ZIP") : std::string::npos) << text;
    EXPECT_EQ(out.Width, 0);
  }
}

// Takes a picture's bands and counts the pixels that are not clear.
class CBandCount final : public IPictureBands {
 public:
  bool start(int32_t w, int32_t h) override {
    width = w, height = h;
    return true;
  }
  bool take(const TMTC& band, int32_t /*y*/, int32_t count) override {
    rows += count;
    for (int32_t y = 0; y < count; ++y)
      for (int32_t x = 0; x < band.Width; ++x) painted += band.getPixel(x, y) != 0;
    return true;
  }
  int32_t width = 0, height = 0, rows = 0;
  int64_t painted = 0;
};

// Layer sections made to cost: records without channels on the largest
// picture open clear (naming them) a row at a time into bands; groups nested
// past any writer's limit and fill layers that cover the picture more often
// than the file's bytes stand for are refused, before any row is made; made
// whole, a picture far larger than its section is refused before its plane.
TEST(PsdModes, LayerSectionsMadeToCostOpenClearOrAreRefused) {
  std::vector<SLayer> empty(300, SLayer{0, 0, 10000, 10000, 0, 255, "norm"});
  for (SLayer& l : empty) l.channels = false;
  SPsdSpec emptySpec = fromLayers(empty);
  emptySpec.w = emptySpec.h = 10000;
  const Bytes emptyFile = makePsd(emptySpec);
  CBandCount bands;
  SPictureRead read;
  read.bands = &bands;
  TMTC out;
  int32_t dpi = 0;
  ASSERT_EQ(decodePsd(emptyFile.data(), emptyFile.size(), out, dpi, &read), kRcOk);
  EXPECT_EQ(bands.rows, 10000);
  EXPECT_EQ(bands.painted, 0);
  EXPECT_NE(read.warning.find("\"#1\" (pixels missing"), std::string::npos) << read.warning;
  EXPECT_EQ(decodePsd(emptyFile.data(), emptyFile.size(), out, dpi), kRcShortRead);
  EXPECT_EQ(out.Width, 0);

  const Bytes groupEnd = block("lsct", {0, 0, 0, 3});
  std::vector<SLayer> nested(70, SLayer{0, 0, 0, 0, 0, 255, "norm", 0, std::nullopt, groupEnd, false});
  // A solid fill of red: the descriptor's colour keys, each a double.
  Bytes red;
  for (const char* key : {"Rd  ", "Grn ", "Bl  "}) {
    red.insert(red.end(), {0, 0, 0, 0});
    red.insert(red.end(), key, key + 4);
    red.insert(red.end(), {'d', 'o', 'u', 'b'});
    const Bytes value = std::string(key) == "Rd  " ? Bytes{0x40, 0x6F, 0xE0, 0, 0, 0, 0, 0} : Bytes(8, 0);
    red.insert(red.end(), value.begin(), value.end());
  }
  std::vector<SLayer> fills(40, SLayer{0, 0, 0, 0, 0, 255, "norm", 0, std::nullopt, block("SoCo", red), false});
  SPsdSpec fillSpec = fromLayers(fills);
  fillSpec.w = fillSpec.h = 4000;
  // Two of them on a small picture are drawn.
  SPsdSpec twoFills = fromLayers({fills[0], fills[1]});
  for (const auto& [what, spec, code] :
       {std::tuple{"nested 70 deep", fromLayers(nested), kRcDataNotValid},
        std::tuple{"40 fills over 4000 x 4000", fillSpec, kRcDataNotValid}, std::tuple{"two fills", twoFills, kRcOk}}) {
    SCOPED_TRACE(what);
    const Bytes file = makePsd(spec);
    CBandCount counted;
    SPictureRead r;
    r.bands = &counted;
    TMTC picture;
    EXPECT_EQ(decodePsd(file.data(), file.size(), picture, dpi, &r), code);
    if (code == kRcOk) {
      EXPECT_EQ(counted.painted, 2);
    } else {
      EXPECT_EQ(r.reasonId, kResPsdTooComplex);
      EXPECT_EQ(counted.rows, 0);
    }
  }
}

}  // namespace psd_modes_test
}  // namespace pg
