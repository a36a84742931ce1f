// The composition with the flow image standing in for its layer while a
// stroke is open: where the stroke loaded nothing the layer itself is read
// (over the canvas colour), to the pixels a flow loaded whole gives, and
// nothing more is loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "canvas/flow_compose.h"
#include "canvas_fixture.h"
#include "core/blend_modes.h"
#include "core/block_image.h"
#include "document/doc_compose.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"

namespace pg::test {
namespace {

std::vector<uint32_t> pixelsOf(const TPaper& doc, const TRect& r) {
  std::vector<uint32_t> p;
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    for (int32_t x = r.Left; x < r.Right; ++x) p.push_back(doc.composite().getPixel(x, y));
  return p;
}

TEST(FlowCompose, AStrokesLayerIsReadWhereItsFlowLoadedNothing) {
  struct SCase {
    uint8_t mode, opacity;
    bool canvasColor;
    const char* name;
  };
  const SCase cases[] = {
      {lbmNormal, 255, true, "normal"},         {lbmNormal, 128, true, "normal at half"},
      {lbmMultiply, 200, true, "multiply"},     {lbmScreen, 255, true, "screen"},
      {lbmOverlay, 90, true, "overlay"},        {lbmNormal, 255, false, "normal, no canvas colour"},
      {lbmMultiply, 160, false, "multiply, no canvas colour"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CanvasFixture w(300, 200);
    TPaper& doc = w.doc();
    // Three layers of varied pixels; the stroke's is the middle one.
    for (int32_t i = 1; i < 3; ++i) {
      const int32_t at = CLayerOps(doc).insertLayer(i, 300, 200, true, i == 1 ? c.opacity : 180,
                                                    i == 1 ? int32_t(c.mode) : int32_t(lbmNormal));
      ASSERT_GE(at, 0);
      CBlockVMTC& image = *doc.getLayer(at)->image;
      for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = (y * 7 + i * 40) % 60; x < 300; x += 3)
          (void)image.setPixel(x, y, (0x40u + uint32_t((x * i + y) & 0xBF)) << 24 | uint32_t(x * 2654435761u >> (8 + i)));
    }
    if (!c.canvasColor) (void)CDocCompose(doc).setBackgroundDisplay(false, false, false);
    CLayerData& layer = *doc.getLayer(1);
    TFlowImage flow(&doc);
    ASSERT_TRUE(flow.loadLayerByTile(1, *layer.image, layer.id));
    // The stroke loaded a few tiles and painted there.
    const TRect stroke{70, 40, 140, 90};
    flow.ensureLoaded(stroke);
    for (int32_t y = stroke.Top; y < stroke.Bottom; ++y)
      for (int32_t x = stroke.Left; x < stroke.Right; ++x) *flow.pixels.pixelAt(x, y) = 0xC0306090u;
    const TRect whole{0, 0, 300, 200};
    for (const TRect part : {whole, TRect{13, 7, 251, 163}}) {
      composeWithFlow(doc, flow, part);
      // Without the canvas colour the flow is blended otherwise than the
      // layer: it is read (and loaded) throughout there.
      EXPECT_EQ(flow.allLoaded(), !c.canvasColor) << "tiles the stroke never reached";
      const std::vector<uint32_t> shown = pixelsOf(doc, part);
      TFlowImage loaded(&doc);
      ASSERT_TRUE(loaded.loadLayer(1, *layer.image, true, layer.id));
      for (int32_t y = stroke.Top; y < stroke.Bottom; ++y)
        for (int32_t x = stroke.Left; x < stroke.Right; ++x) *loaded.pixels.pixelAt(x, y) = 0xC0306090u;
      composeWithFlow(doc, loaded, part);
      EXPECT_EQ(shown, pixelsOf(doc, part));
    }
  }
}

}  // namespace
}  // namespace pg::test
