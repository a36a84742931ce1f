// The layer commands of the menus (link groups, the opaque merge of the
// visible layers, new layers of a kind) and the canvas size that keeps what
// lies outside the canvas: each undoes exactly and replays to the same
// pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/block_image.h"
#include "document/doc_compose.h"
#include "document/image_transform.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"
#include "replay_fixture.h"

namespace pg::test {
namespace {

// The document's picture without the current layer and mask (which an
// undo leaves where the user last was).
std::string contents(const TPaper& doc) {
  std::string s = picture(doc);
  const size_t at = s.find(" current ");
  if (at != std::string::npos) s.erase(at, s.find('\n', at) - at);
  return s;
}

// Every pixel of the document's composite, row by row.
std::vector<uint32_t> compositePixels(const TPaper& doc) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < doc.height(); ++y)
    for (int32_t x = 0; x < doc.width(); ++x) out.push_back(doc.composite().getPixel(x, y));
  return out;
}

// The channels of two pictures of one size that differ by more than two
// steps.
int32_t channelsOffByMoreThanTwo(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int32_t off = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k)
    for (int shift = 0; shift < 32; shift += 8) off += std::abs(int32_t(a[k] >> shift & 0xFF) - int32_t(b[k] >> shift & 0xFF)) > 2 ? 1 : 0;
  return off;
}

// Three painted layers over the background; layer 2 is linked to layer 1,
// whose opacity dims it inside the group.
struct GroupFixture : ReplayFixture {
  GroupFixture() {
    TPaper& d = *x.doc;
    paint(line(5, 5, 50, 30, 20));
    for (int32_t i = 1; i <= 3; ++i) {
      EXPECT_TRUE(CLayerOps(d).newLayerEx(&flow(), i, true, 255, 3, 48, 64, true));
      tool.setColor(0x00304050u * static_cast<uint32_t>(i));
      paint(line(60 - 12 * i, 3, 4 + 6 * i, 44, 12));
    }
    EXPECT_TRUE(CLayerOps(d).setLayerOpacity(1, 128, true));
    EXPECT_TRUE(CLayerOps(d).linkLayer(&flow(), 2, true, true));
  }
  TFlowImage& flow() { return *x.flow; }
};

TEST(ReplayLayerGroups, EachCommandUndoesExactlyAndReplays) {
  struct Case {
    const char* what;
    std::function<bool(TPaper&, TFlowImage&)> op;
  };
  const Case cases[] = {
      {"link", [](TPaper& d, TFlowImage& f) { return CLayerOps(d).linkLayer(&f, 3, true, true); }},
      {"unlink", [](TPaper& d, TFlowImage& f) { return CLayerOps(d).linkLayer(&f, 2, false, true); }},
      {"merge the link group", [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeLinkGroup(&f, 1, 2, true); }},
      {"delete the link group", [](TPaper& d, TFlowImage& f) { return CLayerOps(d).deleteLayerGroup(&f, 1, true); }},
      {"merge visible, opaque", [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeVisible(&f, false, false, true); }},
      {"new multiply layer", [](TPaper& d, TFlowImage& f) { return CLayerOps(d).newLayerCmd(&f, 0, true); }},
      {"new subtract layer", [](TPaper& d, TFlowImage& f) { return CLayerOps(d).newLayerCmd(&f, 2, true); }},
      {"shrink the canvas", [](TPaper& d, TFlowImage& f) { return CImageTransform(d).resizeCanvas(f, 30, 20, 8, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupFixture g;
    TPaper& d = *g.x.doc;
    const std::string before = contents(d);
    ASSERT_TRUE(c.op(d, g.flow()));
    const std::string after = contents(d);
    const std::string whole = picture(d);
    EXPECT_NE(after, before);
    int32_t index = 0;
    TRect rect{};
    ASSERT_TRUE(d.undo(g.flow(), index, rect));
    EXPECT_EQ(contents(d), before);
    ASSERT_TRUE(d.redo(g.flow(), index, rect));
    EXPECT_EQ(contents(d), after);
    // The recording of the command, replayed, gives the same document.
    GroupFixture r;
    ASSERT_TRUE(c.op(*r.x.doc, r.flow()));
    ASSERT_EQ(r.startReplay(), ReplayStart::Started);
    EXPECT_EQ(r.replayAll(), ReplayStep::End);
    EXPECT_EQ(picture(*r.y.doc), whole);
  }
}

// The canvas composes a linked layer with its own opacity, whatever the
// opacity of its base or of the layer it is linked to: every merge over a
// link group gives each pixel that was shown (to the rounding a merge of
// part-transparent pixels takes), where the linked layers cover the
// base and where they do not, over an opaque and a half-transparent base and
// a group two levels deep; and its recording replays to the same layers.
TEST(ReplayLayerGroups, MergesOverALinkGroupKeepEveryPixelShown) {
  struct Case {
    const char* what;
    bool transparent;  // the picture is shown without the canvas colour
    bool deeper;       // layer 3 is linked to layer 2, one level deeper
    std::function<bool(TPaper&, TFlowImage&)> op;
  };
  const Case cases[] = {
      {"merge visible, opaque", false, true,
       [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeVisible(&f, false, false, true); }},
      {"merge visible, transparent", true, true,
       [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeVisible(&f, true, false, true); }},
      {"merge the link group", false, true, [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeLinkGroup(&f, 1, 3, true); }},
      {"merge down onto the base", false, false, [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeDown(&f, 2, true); }},
      {"merge down onto a linked layer", false, true, [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeDown(&f, 3, true); }},
      {"merge linked onto the base", false, false,
       [](TPaper& d, TFlowImage& f) { return CLayerOps(d).mergeLinked(&f, 2, 0, true); }},
  };
  // The base's opacity and a half-transparent layer 2; layer 3 linked to it
  // one level deeper when asked.
  const auto setUp = [](GroupFixture& g, uint8_t baseOpacity, bool deeper) {
    TPaper& d = *g.x.doc;
    if (baseOpacity != d.getLayer(1)->opacity) {
      EXPECT_TRUE(CLayerOps(d).setLayerOpacity(1, baseOpacity, true));
    }
    EXPECT_TRUE(CLayerOps(d).setLayerOpacity(2, 160, true));
    for (int i = 0; deeper && i < 2 && d.getLayer(3)->linkLevel < 2; ++i) EXPECT_TRUE(CLayerOps(d).linkLayer(&g.flow(), 3, true, true));
    EXPECT_EQ(d.getLayer(3)->linkLevel, deeper ? 2 : 0);
  };
  for (const uint8_t baseOpacity : {uint8_t{255}, uint8_t{128}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", base opacity " + std::to_string(baseOpacity));
      GroupFixture g;
      setUp(g, baseOpacity, c.deeper);
      TPaper& d = *g.x.doc;
      d.setBackgroundFlags(!c.transparent, d.showBgPattern());
      CDocCompose(d).redraw(false);
      const std::vector<uint32_t> shown = compositePixels(d);
      const int32_t before = d.layerCount();
      if (!c.op(d, g.flow())) {
        ADD_FAILURE() << "refused";
        continue;
      }
      EXPECT_LT(d.layerCount(), before);
      CDocCompose(d).redraw(false);
      // Composing part-transparent layers into one rounds each pixel once
      // more for every layer than composing them one after another: two
      // steps in a channel are all these merges may differ by (a base's
      // opacity multiplied in differs by a quarter of the range and more).
      const std::vector<uint32_t> merged = compositePixels(d);
      ASSERT_EQ(merged.size(), shown.size());
      EXPECT_EQ(channelsOffByMoreThanTwo(merged, shown), 0);
      const std::string whole = picture(d);

      GroupFixture r;
      setUp(r, baseOpacity, c.deeper);
      ASSERT_TRUE(c.op(*r.x.doc, r.flow()));
      ASSERT_EQ(r.startReplay(), ReplayStart::Started);
      EXPECT_EQ(r.replayAll(), ReplayStep::End);
      EXPECT_EQ(picture(*r.y.doc), whole);
    }
  }
}

// A hidden base adds nothing to the picture, whatever its dissolve: the
// layer its group merges into takes the base's name, link level and mode,
// not its dissolve, which would dither the picture the linked layers made.
TEST(ReplayLayerGroups, MergingAGroupOverAHiddenDissolvingBaseKeepsThePicture) {
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent picture" : "over the canvas colour");
    const auto setUp = [](GroupFixture& g) {
      TPaper& d = *g.x.doc;
      EXPECT_TRUE(CLayerOps(d).setLayerOpacity(2, 128, true));
      EXPECT_TRUE(CLayerOps(d).setLayerEffect(1, true, 58, true));
      EXPECT_TRUE(CLayerOps(d).setLayerVisible(1, false, true));
    };
    GroupFixture g;
    setUp(g);
    TPaper& d = *g.x.doc;
    d.setBackgroundFlags(!transparent, d.showBgPattern());
    CDocCompose(d).redraw(false);
    const std::vector<uint32_t> shown = compositePixels(d);
    const std::string baseName = d.getLayer(1)->name;
    ASSERT_TRUE(CLayerOps(d).mergeLinkGroup(&g.flow(), 1, 2, true));
    const CLayerData& merged = *d.getLayer(1);
    EXPECT_EQ(merged.name, baseName);
    EXPECT_FALSE(merged.dissolve);
    EXPECT_TRUE(merged.visible);
    CDocCompose(d).redraw(false);
    const std::vector<uint32_t> after = compositePixels(d);
    ASSERT_EQ(after.size(), shown.size());
    EXPECT_EQ(channelsOffByMoreThanTwo(after, shown), 0);

    GroupFixture r;
    setUp(r);
    ASSERT_TRUE(CLayerOps(*r.x.doc).mergeLinkGroup(&r.flow(), 1, 2, true));
    ASSERT_EQ(r.startReplay(), ReplayStart::Started);
    EXPECT_EQ(r.replayAll(), ReplayStep::End);
    EXPECT_EQ(picture(*r.y.doc), picture(*r.x.doc));
  }
}

TEST(ReplayLayerGroups, ShrinkingTheCanvasAndGrowingItBackKeepsEveryPixel) {
  GroupFixture g;
  TPaper& d = *g.x.doc;
  // Both anchored at the bottom right: the shrink keeps that corner on the
  // canvas, the growth puts the old canvas back there, and the pixels that
  // lay outside the small canvas come back with it.
  ASSERT_TRUE(CImageTransform(d).resizeCanvas(g.flow(), 30, 20, 8, true));
  EXPECT_EQ(d.width(), 30);
  ASSERT_TRUE(CImageTransform(d).resizeCanvas(g.flow(), 64, 48, 8, true));
  std::vector<uint32_t> kept;
  for (int32_t i = 0; i < d.layerCount(); ++i) {
    const CLayerData& l = *d.getLayer(i);
    for (int32_t y = 0; y < 48; y += 3)
      for (int32_t x = 0; x < 64; x += 3) kept.push_back(l.image->getPixelOrBackground(x + l.offsetX, y + l.offsetY));
  }
  GroupFixture fresh;
  std::vector<uint32_t> original;
  for (int32_t i = 0; i < fresh.x.doc->layerCount(); ++i) {
    const CLayerData& l = *fresh.x.doc->getLayer(i);
    for (int32_t y = 0; y < 48; y += 3)
      for (int32_t x = 0; x < 64; x += 3) original.push_back(l.image->getPixelOrBackground(x + l.offsetX, y + l.offsetY));
  }
  EXPECT_EQ(kept, original);
  CDocCompose(d).redraw(false);
  CDocCompose(*fresh.x.doc).redraw(false);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(d.composite().getPixel(x, y), fresh.x.doc->composite().getPixel(x, y));
  ASSERT_EQ(g.startReplay(), ReplayStart::Started);
  EXPECT_EQ(g.replayAll(), ReplayStep::End);
  EXPECT_EQ(picture(*g.y.doc), picture(d));
}

}  // namespace
}  // namespace pg::test
