// The pen's coverage turned into colour only where the working channel holds
// something: seeded channels (thin diagonal lines, wide blots, nothing) on a
// patterned layer, through every plot the pen reaches cheaply (the opacity
// merge, the opaque merge, a selection, a gradient), must leave the flow
// exactly as the plain form that plots every pixel of the rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "brush/gradient.h"
#include "brush/plot_callbacks.h"
#include "brush/stroke_settings.h"
#include "document/paper_stroke_util.h"
#include "doc_fixture.h"

namespace pg::test {
namespace {

constexpr int32_t kW = 150, kH = 101;  // edge tiles cut short

enum class Channel : uint8_t { Lines, Blots, Clear };

// The channel of a seed: thin anti-aliased-looking diagonals, wide blots, or nothing.
void fillChannel(TChannel& ch, Channel kind, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < ch.Height; ++y) std::fill_n(ch.pixelAt(0, y), ch.Width, uint8_t{0});
  if (kind == Channel::Clear) return;
  for (int n = 0; n < 3; ++n) {
    const int32_t x0 = int32_t(rng() % kW), y0 = int32_t(rng() % kH);
    const int32_t reach = kind == Channel::Lines ? 1 : 12;
    for (int32_t t = 0; t < kW; ++t) {
      const int32_t cx = x0 + t * (kind == Channel::Lines ? 1 : 0), cy = y0 + t;
      if (kind == Channel::Blots && t > 0) break;
      for (int32_t dy = -reach; dy <= reach; ++dy)
        for (int32_t dx = -reach; dx <= reach; ++dx) {
          const int32_t x = cx + dx, y = cy + dy;
          if (x >= 0 && y >= 0 && x < kW && y < kH) *ch.pixelAt(x, y) = uint8_t(1 + rng() % 255);
        }
    }
  }
}

// A flow loaded from the layer, its channel of the seed, and a stale patch
// of pixels that the copy of the layer must overwrite.
std::unique_ptr<TFlowImage> preparedFlow(DocFixture& f, int32_t at, Channel kind, uint32_t seed) {
  auto flow = std::make_unique<TFlowImage>(f.doc.get());
  CLayerData* layer = f.layer(at);
  EXPECT_TRUE(flow->loadLayer(at, *layer->image, true, layer->id));
  fillChannel(flow->coverage, kind, seed);
  for (int32_t y = 40; y < 60; ++y)
    for (int32_t x = 70; x < 110; ++x) *flow->pixels.pixelAt(x, y) = 0x12345678u + uint32_t(x * y);
  return flow;
}

TEST(CoverageToColor, PlotsOnlyWhereTheChannelHoldsSomethingWithThePlainFormsPixels) {
  enum class Plot : uint8_t { Opacity, Opaque, Selection, Gradient };
  const SRectXYWH rects[] = {{0, 0, kW, kH}, {13, 7, 101, 77}, {33, 31, 1, 1}, {-5, 10, 40, 20}, {0, 0, 0, 0}};
  CColorSlotGroup stops;
  CGradation gradient{&stops};
  for (const Plot plotKind : {Plot::Opacity, Plot::Opaque, Plot::Selection, Plot::Gradient})
    for (const Channel kind : {Channel::Lines, Channel::Blots, Channel::Clear})
      for (uint32_t seed = 1; seed <= 3; ++seed)
        for (const SRectXYWH& rect : rects) {
          SCOPED_TRACE(testing::Message() << "plot " << int(plotKind) << " channel " << int(kind) << " seed " << seed
                                          << " rect " << rect.X << "," << rect.Y << " " << rect.Width << "x"
                                          << rect.Height);
          DocFixture f(8, kW, kH);
          const int32_t at = f.addLayer(0, seed);
          if (plotKind == Plot::Selection) {
            CMaskMngr& masks = *f.doc->masks();
            masks.setCurrent(masks.count());
            CMaskData* mask = masks.currentMask();
            ASSERT_TRUE(mask->createImage(kW, kH));
            for (int32_t y = 0; y < kH; ++y)
              for (int32_t x = 0; x < kW / 2; ++x) ASSERT_TRUE(mask->image->setPixel(x, y, uint8_t(x * 5)));
            f.doc->undoSetSelectionFlags(true, f.doc->antsShown());
          }
          TStroke stroke;
          stroke.opaque = plotKind == Plot::Opaque ? 1 : 0;
          SPlotState plot;
          updatePlotCallbacks(plot, stroke, f.doc.get());
          const CGradation* g = plotKind == Plot::Gradient ? &gradient : nullptr;
          auto plain = preparedFlow(f, at, kind, seed);
          auto fast = preparedFlow(f, at, kind, seed);
          const CLayerData& layer = *f.layer(at);
          stroke_detail::reference::coverageToColor(plot.plotter, *plain, layer, rect, 0x00C07020u, 200, g);
          stroke_detail::coverageToColor(plot.plotter, *fast, layer, rect, 0x00C07020u, 200, g);
          int32_t differing = 0;
          for (int32_t y = 0; y < plain->pixels.Height; ++y)
            for (int32_t x = 0; x < plain->pixels.Width; ++x)
              differing += plain->pixels.getPixel(x, y) != fast->pixels.getPixel(x, y);
          EXPECT_EQ(differing, 0);
        }
}

}  // namespace
}  // namespace pg::test
