// PSD pictures built from their layers, on files made here: feathered masks
// against the Gaussian of their feather at every width, the blends whose
// formulas the format publishes, mask parameters wherever writers put them,
// and whatever is not drawn as the file describes it named in the warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/chunk_head.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/picture_read.h"
#include "test_support/psd_layer_file.h"

namespace pg {
namespace psd_layer_build_test {

using namespace psd_file;

struct SBuilt {
  FileResult rc = kRcOk;
  TMTC picture;
  SPictureRead read;
};

void build(SBuilt& b, const std::vector<SLayer>& layers, uint32_t w, uint32_t h) {
  SPsdSpec spec = fromLayers(layers);
  spec.w = w, spec.h = h;
  const Bytes file = makePsd(spec);
  int32_t dpi = 0;
  b.rc = decodePsd(file.data(), file.size(), b.picture, dpi, &b.read);
}

Bytes section(uint32_t type, const char* key = nullptr) {
  Bytes d;
  be(d, type, 4);
  if (key != nullptr)
    d.insert(d.end(), {'8', 'B', 'I', 'M', uint8_t(key[0]), uint8_t(key[1]), uint8_t(key[2]), uint8_t(key[3])});
  return block("lsct", d);
}

// The Gaussian of standard deviation sigma, cut at three of them and made
// to sum to one, at distance d.
std::vector<double> gaussian(double sigma) {
  const int reach = int(std::ceil(3 * sigma));
  std::vector<double> k(size_t(2 * reach + 1));
  double sum = 0;
  for (int d = -reach; d <= reach; ++d) sum += k[size_t(d + reach)] = std::exp(-0.5 * d * d / (sigma * sigma));
  for (double& v : k) v /= sum;
  return k;
}

// A white layer seen through a feathered mask: its alpha is the mask
// blurred by the Gaussian of the feather, the mask's fill all around it,
// over the whole picture or the part of it a smaller layer covers (clear
// elsewhere). Wide feathers (up to the largest the format's writers offer,
// over a picture far smaller than their reach) are drawn, within two levels
// of the Gaussian, never sharp.
TEST(PsdLayerBuild, AFeatherOfAnyWidthIsTheGaussianOfIt) {
  constexpr uint32_t kW = 90, kH = 60;
  constexpr int32_t kTop = 17, kLeft = 23, kMh = 26, kMw = 37;
  Bytes values(size_t(kMh * kMw));
  for (int32_t y = 0; y < kMh; ++y)
    for (int32_t x = 0; x < kMw; ++x)
      values[size_t(y * kMw + x)] = uint8_t((x / 5 + y / 4) % 2 ? 255 : (x * 7 + y * 13) % 256);
  for (const double sigma : {0.7, 3.0, 5.0, 5.5, 9.0, 24.0, 130.0, 1000.0}) {
    for (const uint8_t fill : {uint8_t(0), uint8_t(255)}) {
      for (const bool whole : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "feather " << sigma << ", fill " << int(fill)
                                          << (whole ? "" : ", small layer"));
        // The small layer: part of the mask's rows, and past them to the right.
        const int32_t top = whole ? 0 : 20, left = whole ? 0 : 50, bottom = whole ? int32_t(kH) : 31,
                      right = whole ? int32_t(kW) : 80;
        SLayer layer{top, left, bottom, right, 0xFFFFFFFFu, 255, "norm", 0,
                     SMask{kTop, kLeft, kTop + kMh, kLeft + kMw, fill, 16, values}};
        layer.pixels.assign(size_t((bottom - top) * (right - left)), 0xFFFFFFFFu);
        layer.maskParams = featherParams(sigma);
        SBuilt b;
        build(b, {layer}, kW, kH);
        ASSERT_EQ(b.rc, kRcOk);
        EXPECT_EQ(b.read.warning, "");
        // The reference, separably: across the mask's rows, then down.
        const std::vector<double> g = gaussian(sigma);
        const int reach = int(g.size() / 2);
        const double f = fill / 255.0;
        auto weight = [&](int64_t d) { return std::llabs(d) > reach ? 0.0 : g[size_t(d + reach)]; };
        std::vector<double> across(size_t(kMh) * kW);
        for (int32_t my = 0; my < kMh; ++my)
          for (uint32_t x = 0; x < kW; ++x) {
            double v = f;
            for (int32_t mx = 0; mx < kMw; ++mx)
              v += weight(int64_t(x) - kLeft - mx) * (values[size_t(my * kMw + mx)] / 255.0 - f);
            across[size_t(my) * kW + x] = v;
          }
        int worst = 0;
        for (uint32_t y = 0; y < kH; ++y)
          for (uint32_t x = 0; x < kW; ++x) {
            double v = f;
            for (int32_t my = 0; my < kMh; ++my)
              v += weight(int64_t(y) - kTop - my) * (across[size_t(my) * kW + x] - f);
            const bool inside = int32_t(x) >= left && int32_t(x) < right && int32_t(y) >= top && int32_t(y) < bottom;
            const int expected = inside ? int(std::lround(std::clamp(v, 0.0, 1.0) * 255)) : 0;
            worst = std::max(worst, std::abs(int(b.picture.getPixel(int32_t(x), int32_t(y)) >> 24) - expected));
          }
        // Up to a deviation of 5 the Gaussian's own kernel; wider, running
        // means of its variance, within two levels of it.
        EXPECT_LE(worst, sigma <= 5 ? 1 : 2);
      }
    }
  }
}

// Colour Burn, Vivid Light and Hard Mix of an opaque layer over an opaque
// backdrop, every pair of a set of levels (the edges and the middle of each
// formula's cases), against the formulas the format's maker publishes.
TEST(PsdLayerBuild, BurnVividLightAndHardMixFollowTheirFormulas) {
  const std::vector<int> levels = {0, 1, 2, 17, 64, 100, 127, 128, 129, 155, 200, 253, 254, 255};
  auto burn = [](double b, double s) { return b >= 1 ? 1.0 : s <= 0 ? 0.0 : 1 - std::min(1.0, (1 - b) / s); };
  auto dodge = [](double b, double s) { return b <= 0 ? 0.0 : s >= 1 ? 1.0 : std::min(1.0, b / (1 - s)); };
  struct Mode {
    const char* key;
    double (*formula)(double b, double s, decltype(burn)&, decltype(dodge)&);
  };
  const Mode modes[] = {
      {"idiv", [](double b, double s, decltype(burn)& bu, decltype(dodge)&) { return bu(b, s); }},
      {"vLit", [](double b, double s, decltype(burn)& bu, decltype(dodge)& d) {
         return s <= 0.5 ? bu(b, 2 * s) : d(b, 2 * s - 1);
       }},
      // The channels' sum of 255 levels or more is full, less is none.
      {"hMix", [](double b, double s, decltype(burn)&, decltype(dodge)&) {
         return std::lround(b * 255) + std::lround(s * 255) >= 255 ? 1.0 : 0.0;
       }},
  };
  const auto n = uint32_t(levels.size());
  std::vector<uint32_t> backdrop, source;
  for (int b : levels)
    for (int s : levels) {
      backdrop.push_back(0xFF000000u | uint32_t(b) * 0x010101u);
      source.push_back(0xFF000000u | uint32_t(s) * 0x010101u);
    }
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.key);
    SLayer below{0, 0, int32_t(n), int32_t(n), 0, 255, "norm"};
    below.pixels = backdrop;
    SLayer above{0, 0, int32_t(n), int32_t(n), 0, 255, m.key};
    above.pixels = source;
    SBuilt b;
    build(b, {below, above}, n, n);
    ASSERT_EQ(b.rc, kRcOk);
    EXPECT_EQ(b.read.warning, "");
    for (uint32_t i = 0; i < n * n; ++i) {
      const double cb = (backdrop[i] & 255) / 255.0, cs = (source[i] & 255) / 255.0;
      const int expected = int(std::lround(m.formula(cb, cs, burn, dodge) * 255));
      const uint32_t got = b.picture.getPixel(int32_t(i % n), int32_t(i / n));
      EXPECT_LE(std::abs(int(got & 255) - expected), 1)
          << "backdrop " << (backdrop[i] & 255) << ", source " << (source[i] & 255) << ": " << std::hex << got;
      EXPECT_EQ(got >> 24, 255u);
    }
  }
}

// What is not drawn as the file describes it is named in the warning, the
// rest drawn: effects and artboards of groups, layers clipped inside a group
// passing through, a vector mask whose rows the writer did not store, a mask
// whose rectangle no picture has, and the blends whose partly see-through
// result is not known to follow coverage; nothing is named where all is
// drawn as described.
TEST(PsdLayerBuild, WhatIsNotDrawnAsDescribedIsNamed) {
  const SLayer back{0, 0, 8, 8, 0xFF808080u, 255, "norm"};
  const SLayer groupEnd{0, 0, 0, 0, 0, 255, "norm", 0, std::nullopt, section(3), false};
  auto head = [](const char* key, Bytes extra) {
    Bytes tagged = section(1, key);
    tagged.insert(tagged.end(), extra.begin(), extra.end());
    SLayer l{0, 0, 0, 0, 0, 255, key, 0, std::nullopt, tagged, false};
    return l;
  };
  const SLayer inside{0, 0, 8, 8, 0xFF2040C0u, 255, "norm"};
  const SLayer clipped{2, 2, 6, 6, 0xFFC04020u, 255, "mul ", 1};
  SLayer vectorOnly = inside;
  vectorOnly.tagged = block("vmsk", Bytes(8, 0));
  SLayer wideMask = inside;
  wideMask.mask = SMask{0, 0, 1, 40000, 0, 0, {}};
  const SLayer halfBurn{0, 0, 8, 8, 0x80FF8000u, 255, "idiv"};
  const SLayer halfVivid{0, 0, 8, 8, 0x80FF8000u, 255, "vLit"};
  const SLayer halfHardMix{0, 0, 8, 8, 0x80FF8000u, 255, "hMix"};
  const SLayer halfMultiply{0, 0, 8, 8, 0x80FF8000u, 255, "mul "};
  SLayer fullBurnHalfFill{0, 0, 8, 8, 0xFFFF8000u, 255, "idiv"};
  fullBurnHalfFill.tagged = block("iOpa", {128, 0, 0, 0});
  const SLayer fullBurn{0, 0, 8, 8, 0xFFFF8000u, 255, "idiv"};
  struct Case {
    const char* what;
    std::vector<SLayer> layers;
    std::string named;  // empty: no warning
  };
  const Case cases[] = {
      {"a group's drop shadow", {back, groupEnd, inside, head("norm", block("lfx2", Bytes(4, 0)))}, "(layer effects"},
      {"an artboard", {back, groupEnd, inside, head("pass", block("artb", Bytes(4, 0)))}, "(artboard"},
      {"clipped in a group passing through", {back, groupEnd, inside, clipped, head("pass", {})},
       "(clipped inside a group passing through"},
      {"clipped in an isolated group", {back, groupEnd, inside, clipped, head("norm", {})}, ""},
      {"a vector mask without rows", {back, vectorOnly}, "(vector mask, left out"},
      {"a mask 40,000 wide", {back, wideMask}, "(mask, left out"},
      {"Colour Burn partly see-through", {back, halfBurn}, "(blend where partly see-through"},
      {"Vivid Light partly see-through", {back, halfVivid}, "(blend where partly see-through"},
      {"Hard Mix partly see-through", {back, halfHardMix}, "(blend where partly see-through"},
      {"Colour Burn at half fill", {back, fullBurnHalfFill}, "(blend where partly see-through"},
      {"Colour Burn opaque", {back, fullBurn}, ""},
      {"Multiply partly see-through", {back, halfMultiply}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SBuilt b;
    build(b, c.layers, 8, 8);
    ASSERT_EQ(b.rc, kRcOk) << fileResultReason(b.rc, b.read.reasonId, b.read.reasonArg);
    if (c.named.empty()) {
      EXPECT_EQ(b.read.warning, "");
    } else {
      EXPECT_NE(b.read.warning.find(c.named), std::string::npos) << b.read.warning;
    }
    // What is drawn is drawn: the layer over the grey backdrop shows.
    EXPECT_NE(b.picture.getPixel(4, 4), 0xFF808080u);
  }
}

// Mask parameters after the real user mask or before it (as the format's
// description orders them) read alike; the density of a pixel mask beside a
// vector mask is its own, not the vector mask's: a vector mask drawn from
// rows meets the real mask at that density, and a vector mask stored without
// rows leaves the pixel mask's density alone.
TEST(PsdLayerBuild, MaskParametersReadWhereverWritersPutThem) {
  // Vector rows: the left half shown; real mask: the top half shown.
  Bytes vectorRows(64, 0), realRows(64, 0);
  for (int i = 0; i < 64; ++i) vectorRows[size_t(i)] = i % 8 < 4 ? 255 : 0, realRows[size_t(i)] = i < 32 ? 255 : 0;
  const Bytes densities = {1 | 4, 128, 255};  // pixel mask density 128, vector mask density 255
  auto vectorAndPixels = [&](bool paramsFirst) {
    SLayer l{0, 0, 8, 8, 0xFFFFFFFFu, 255, "norm", 0, SMask{0, 0, 8, 8, 0, 8 | 16, vectorRows}};
    l.realMask = SMask{0, 0, 8, 8, 0, 0, realRows};
    l.maskParams = densities;
    l.paramsFirst = paramsFirst;
    l.tagged = block("vmsk", Bytes(8, 0));
    return l;
  };
  // A pixel mask (the top half) at full density, the vector mask's density 0.
  SLayer pixelsBesideVector{0, 0, 8, 8, 0xFFFFFFFFu, 255, "norm", 0, SMask{0, 0, 8, 8, 0, 16, realRows}};
  pixelsBesideVector.maskParams = {1 | 4, 255, 0};
  pixelsBesideVector.tagged = block("vmsk", Bytes(8, 0));
  struct Case {
    const char* what;
    SLayer layer;
    uint32_t alpha[2][2];  // [top, bottom][left, right]
  };
  const Case cases[] = {
      {"parameters after the real mask", vectorAndPixels(false), {{255, 0}, {127, 0}}},
      {"parameters before the real mask", vectorAndPixels(true), {{255, 0}, {127, 0}}},
      {"a pixel mask beside a vector mask without rows", pixelsBesideVector, {{255, 255}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SBuilt b;
    build(b, {c.layer}, 8, 8);
    ASSERT_EQ(b.rc, kRcOk) << fileResultReason(b.rc, b.read.reasonId, b.read.reasonArg);
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 2; ++col)
        EXPECT_NEAR(double(b.picture.getPixel(1 + 4 * col, 1 + 4 * row) >> 24), double(c.alpha[row][col]), 1.0)
            << "row " << row << ", column " << col;
  }
}

// A file whose layers are whole but which stores no merged picture after
// them (the file ends with its layers) is built from its layers: nothing of
// it is cut off. Without layers, or with the merged picture cut part way,
// what ended is the file.
TEST(PsdLayerBuild, AFileThatEndsWithItsLayersIsBuiltFromThem) {
  const SLayer red{0, 0, 2, 2, 0xFFFF0000u, 255, "norm"};
  SPsdSpec withLayers = fromLayers({red});
  withLayers.w = withLayers.h = 2;
  withLayers.noMergedPicture = false;
  withLayers.channels = {Bytes(4, 9), Bytes(4, 9), Bytes(4, 9)};
  Bytes endsWithLayers = makePsd(withLayers);
  endsWithLayers.resize(endsWithLayers.size() - 14);  // no compression field, no channels
  SPsdSpec noLayers{2, 2, 8, 3, {Bytes(4, 9), Bytes(4, 9), Bytes(4, 9)}};
  Bytes endsWithoutLayers = makePsd(noLayers);
  endsWithoutLayers.resize(endsWithoutLayers.size() - 14);  // the compression field and the channels
  SPsdSpec merged = withLayers;
  merged.channels = {Bytes(4, 9), Bytes(4, 9), Bytes(4, 9)};
  Bytes mergedCut = makePsd(merged);
  mergedCut.resize(mergedCut.size() - 5);
  const struct {
    const char* what;
    Bytes file;
    FileResult rc;
  } cases[] = {
      {"ends with its layers", endsWithLayers, kRcOk},
      {"ends with no layers", endsWithoutLayers, kRcShortRead},
      {"merged picture cut part way", mergedCut, kRcShortRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMTC out;
    int32_t dpi = 0;
    SPictureRead read;
    ASSERT_EQ(decodePsd(c.file.data(), c.file.size(), out, dpi, &read), c.rc);
    if (c.rc == kRcOk) {
      EXPECT_EQ(out.getPixel(1, 1), 0xFFFF0000u);
    }
  }
}

}  // namespace psd_layer_build_test
}  // namespace pg
