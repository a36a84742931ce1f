// Every merge of Normal layers without dissolve keeps the picture shown
// before it, within two steps a channel, whatever the number of layers,
// their opacities and alphas and where they lie; and each merge replays to
// the same pixels. At every row kernel level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/blend_modes.h"
#include "core/blend_rows.h"
#include "core/block_image.h"
#include "core/parallel.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"
#include "replay_fixture.h"

namespace pg::test {
namespace {

// The picture shown: the composite over the paper.
std::vector<uint32_t> shownPixels(TPaper& doc) {
  CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, false);
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < doc.height(); ++y)
    for (int32_t x = 0; x < doc.width(); ++x) out.push_back(doc.composite().getPixel(x, y));
  return out;
}

// The largest difference of a channel between two pictures, and where.
std::string largestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t width,
                              int32_t& largest) {
  largest = 0;
  std::ostringstream o;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k)
    for (int shift = 0; shift < 32; shift += 8) {
      const int32_t d = std::abs(int32_t(a[k] >> shift & 0xFF) - int32_t(b[k] >> shift & 0xFF));
      if (d <= largest) continue;
      largest = d;
      o.str({});
      o << std::hex << "pixel " << std::dec << int32_t(k) % width << "," << int32_t(k) / width << std::hex << ": "
        << a[k] << " then " << b[k];
    }
  return o.str();
}

using Build = std::function<void(ReplayFixture&)>;
using Merge = std::function<bool(TPaper&, TFlowImage&)>;

// Builds the layers (recorded), merges, and checks the picture and the
// replay of the whole recording.
void expectMergeKeepsThePicture(int32_t w, int32_t h, const Build& build, const Merge& merge) {
  ReplayFixture f(w, h);
  TPaper& d = *f.x.doc;
  build(f);
  const std::vector<uint32_t> before = shownPixels(d);
  ASSERT_TRUE(merge(d, *f.x.flow));
  int32_t largest = 0;
  const std::string where = largestDifference(before, shownPixels(d), w, largest);
  EXPECT_LE(largest, 2) << where;
  const std::string merged = picture(d);
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  EXPECT_EQ(f.replayAll(), ReplayStep::End);
  EXPECT_EQ(picture(*f.y.doc), merged);
}

class MergePicture : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { oldLevel_ = setRowKernelLevel(GetParam()); }
  void TearDown() override { setRowKernelLevel(oldLevel_); }

 private:
  int oldLevel_ = 0;
};

// An upper layer at opacity 0 adds nothing: the lower layer stays shown at
// its own opacity.
TEST_P(MergePicture, MergingDownALayerAtOpacityZeroKeepsTheLowerOpacity) {
  for (const int32_t lowerOpacity : {1, 32, 128}) {
    SCOPED_TRACE(lowerOpacity);
    expectMergeKeepsThePicture(
        64, 48,
        [&](ReplayFixture& f) {
          TPaper& d = *f.x.doc;
          ASSERT_TRUE(CLayerOps(d).newLayer(f.x.flow.get(), 1, true, "lower", 0xFF2050E0u, lowerOpacity, lbmNormal, 48, 64, true));
          ASSERT_TRUE(CLayerOps(d).newLayer(f.x.flow.get(), 2, true, "upper", 0xFFE04010u, 0, lbmNormal, 48, 64, true));
        },
        [](TPaper& d, TFlowImage& flow) { return CLayerOps(d).mergeDown(&flow, 2, true); });
  }
}

// Three partly transparent layers merged: the composition rounds once.
TEST_P(MergePicture, MergingThreePartlyTransparentLayersRoundsOnce) {
  expectMergeKeepsThePicture(
      4, 4,
      [](ReplayFixture& f) {
        TPaper& d = *f.x.doc;
        ASSERT_TRUE(CLayerFill(d).fillLayerAlpha(*f.x.flow, 0, 0, true));
        ASSERT_TRUE(CLayerOps(d).newLayer(f.x.flow.get(), 1, true, "a", 0xC82050E0u, 255, lbmNormal, 4, 4, true));
        ASSERT_TRUE(CLayerOps(d).newLayer(f.x.flow.get(), 2, true, "b", 0xC8E04010u, 255, lbmNormal, 4, 4, true));
        ASSERT_TRUE(CLayerOps(d).newLayer(f.x.flow.get(), 3, true, "c", 0x0D30C060u, 54, lbmNormal, 4, 4, true));
      },
      [](TPaper& d, TFlowImage& flow) { return CLayerOps(d).mergeVisible(&flow, true, false, true); });
}

// Runs of 2 to 16 Normal layers of random colours, alphas (0 and 255 among
// them) and opacities (0 among them), some moved off the canvas and some
// painted, merged every way.
TEST_P(MergePicture, AnyRunOfNormalLayersMergesWithinTwoSteps) {
  struct Kind {
    const char* what;
    bool linkAll;  // the layers above the bottom one are linked to it
    std::function<bool(TPaper&, TFlowImage&)> merge;
  };
  const Kind kinds[] = {
      {"merge visible, transparent", false, [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeVisible(&f, true, false, true); }},
      {"merge visible, opaque", false, [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeVisible(&f, false, false, true); }},
      {"merge down", false, [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeDown(&f, d.layerCount() - 1, true); }},
      {"merge linked", true, [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeLinked(&f, d.layerCount() - 1, 3, true); }},
      {"merge the link group", true,
       [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeLinkGroup(&f, 0, d.layerCount(), true); }},
  };
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(k.what) + ", seed " + std::to_string(seed));
      uint32_t state = seed * 2654435761u;
      const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
      };
      const auto byteOf = [&](std::initializer_list<uint32_t> special) {
        const uint32_t r = next() % 8;
        return r < special.size() ? *(special.begin() + r) : next() & 0xFFu;
      };
      expectMergeKeepsThePicture(
          40, 30,
          [&](ReplayFixture& f) {
            TPaper& d = *f.x.doc;
            ASSERT_TRUE(CLayerFill(d).fillLayerAlpha(*f.x.flow, 0, byteOf({0, 255}), true));
            const int32_t n = 2 + int32_t(seed % 15);
            for (int32_t i = 1; i < n; ++i) {
              const uint32_t argb = byteOf({0, 255}) << 24 | (next() & 0xFFFFFFu);
              const int32_t opacity = int32_t(byteOf({0, 255, 255}));
              ASSERT_TRUE(CLayerOps(d).newLayer(f.x.flow.get(), i, true, "l", argb, opacity, lbmNormal, 30, 40, true));
              if (next() % 3 == 0) {
                f.tool.setColor(next() & 0xFFFFFFu);
                f.paint(ReplayFixture::line(float(next() % 40), float(next() % 30), float(next() % 40), float(next() % 30), 8));
              }
              if (next() % 3 == 0) {
                const TPoint by{int32_t(next() % 10) + 1, int32_t(next() % 17) - 8};
                ASSERT_TRUE(CLayerOps(d).offsetLayer(f.x.flow.get(), i, by, true));
              }
              if (k.linkAll) {
                ASSERT_TRUE(CLayerOps(d).linkLayer(f.x.flow.get(), i, true, true));
              }
            }
          },
          k.merge);
    }
  }
}

// The run is composed band by band on every core: the merged layer is the
// same on one thread and on several.
TEST_P(MergePicture, TheMergedLayerIsTheSameOnAnyNumberOfThreads) {
  std::vector<std::string> merged;
  for (const int workers : {1, 3, 8}) {
    const int old = setParallelWorkers(workers);
    ReplayFixture f(48, 200);
    TPaper& d = *f.x.doc;
    for (int32_t i = 1; i <= 4; ++i) {
      ASSERT_TRUE(CLayerOps(d).newLayer(f.x.flow.get(), i, true, "l", 0x60000000u * uint32_t(i % 3) + 0x305070u * uint32_t(i),
                                        60 + 40 * i, lbmNormal, 200, 48, true));
      f.tool.setColor(0x00C02040u + 0x101010u * uint32_t(i));
      f.paint(ReplayFixture::line(float(3 * i), 5.0f, 40.0f, float(190 - 20 * i), 12));
    }
    ASSERT_TRUE(CLayerOps(d).mergeVisible(f.x.flow.get(), true, false, true));
    merged.push_back(picture(d));
    setParallelWorkers(old);
  }
  EXPECT_EQ(merged[1], merged[0]);
  EXPECT_EQ(merged[2], merged[0]);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, MergePicture, ::testing::Range(0, kRowKernelTopLevel + 1));

}  // namespace
}  // namespace pg::test
