// Layer list operations and layer attributes through the edit protocol.
#include <gtest/gtest.h>

#include <functional>

#include "core/blend_modes.h"
#include "core/block_pool.h"
#include "core/plane_ops.h"
#include "doc_ops_fixture.h"
#include "document/doc_compose.h"
#include "document/layer_coords.h"
#include "document/layer_ops.h"
#include "document/mask_ops.h"
#include "document/undo_mngr_ex.h"

namespace pg::test {
namespace layer_ops_test {

// Header group values: the group sits in the byte above the command number, which the cases OR
// into the low byte.
constexpr int kDoc = 2 << 8;
constexpr int kLayer = 4 << 8;

// Three layers; the top one is larger than the canvas and offset into it.
struct LayerFixture : OpsFixture {
  // Layers 0 and 1 have the fixture's default size. Layer 2 is 80 x 60 at offset (8, 6), so it
  // overhangs the canvas. Layer 1 is named so that moves can be traced by name.
  LayerFixture() {
    addLayer(0, 1);
    addLayer(1, 2);
    addLayer(2, 3, 80, 60);
    layer(2)->offsetX = 8;
    layer(2)->offsetY = 6;
    layer(1)->name = "middle";
  }
};

TEST(LayerOps, EachRecordsUndoesAndRedoes) {
  struct Case {
    const char* what;
    int header;
    // Each operation takes a flag saying whether it should be recorded.
    std::function<bool(LayerFixture&, bool)> op;
  };
  const Case cases[] = {
      {"opacity", kLayer | 17, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).setLayerOpacity(1, 100, r); }},
      {"blend mode", kLayer | 16, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).setLayerBlendMode(1, 0, r); }},
      {"visible", kLayer | 18, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).setLayerVisible(1, false, r); }},
      {"protect alpha", kLayer | 20, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).setProtectAlpha(1, -1, r); }},
      {"dissolve", kLayer | 21, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).setLayerEffect(1, true, 90, r); }},
      {"rename", kLayer | 19, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).setLayerName(1, "sky", r); }},
      {"new", kLayer | 0, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).newLayerEx(f.flow.get(), 1, true, 200, 5, 30, 40, r); }},
      {"new named", kLayer | 11,
       [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).newLayer(f.flow.get(), 1, true, "paper", 0x80FF0000, 255, 3, 48, 64, r); }},
      {"new above current", kLayer | 0, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).newLayerCmd(f.flow.get(), 3, r); }},
      {"delete", kLayer | 1, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).deleteLayer(f.flow.get(), 1, r); }},
      {"duplicate", kLayer | 3, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).duplicateLayer(f.flow.get(), 1, r); }},
      {"move up", kLayer | 4, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).moveLayer(f.flow.get(), 0, 2, r); }},
      {"move down", kLayer | 4, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).moveLayer(f.flow.get(), 2, 0, r); }},
      {"merge down", kLayer | 5, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).mergeDown(f.flow.get(), 2, r); }},
      {"crop", kLayer | 8, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).cropLayer(f.flow.get(), 2, r); }},
      {"offset within", kLayer | 6, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).offsetLayer(f.flow.get(), 2, {3, 2}, r); }},
      {"offset rebuilt", kLayer | 7, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).offsetLayer(f.flow.get(), 1, {5, -4}, r); }},
      {"paste as layer", (12 << 8) | 1,
       [](LayerFixture& f, bool r) {
         TMTC img(20, 10);
         fill(img, 0xFF112233);
         return CLayerOps(*f.doc).pasteLayerImage(f.flow.get(), img, "", nullptr, r);
       }},
      {"paste into layer", (12 << 8) | 0,
       [](LayerFixture& f, bool r) {
         TMTC img(20, 10);
         fill(img, 0xFF112233);
         return CLayerOps(*f.doc).pasteIntoLayer(f.flow.get(), 1, "", nullptr, img, r);
       }},
      {"link", (5 << 8) | 0, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).linkLayer(f.flow.get(), 1, true, r); }},
      {"group visibility", (5 << 8) | 16,
       [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).setLayerGroupVisible(1, 2, false, r); }},
      {"merge visible", kDoc | 10, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).mergeVisible(f.flow.get(), false, false, r); }},
      {"show only", kDoc | 25, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).showOnlyLayer(1, r); }},
      {"hide all", kDoc | 24, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).showAllLayers(1, false, r); }},
      {"flip visibility", kDoc | 26, [](LayerFixture& f, bool r) { return CLayerOps(*f.doc).flipLayerVisibility(1, r); }},
  };
  // Each case runs twice on fresh fixtures. The first run records, and roundTrip is given the
  // header the recorded step should carry. The second run does not record, so no packets may
  // appear and the undo count must stay 0.
  for (const Case& c : cases) {
    LayerFixture f;
    f.roundTrip([&] { return c.op(f, true); }, c.header, c.what);
    LayerFixture g;
    const uint32_t from = g.position();
    EXPECT_TRUE(c.op(g, false)) << c.what;
    EXPECT_TRUE(g.packetsSince(from).empty()) << c.what;
    EXPECT_EQ(g.doc->undoMngr()->undoCount(), 0) << c.what;
  }
}

TEST(LayerOps, Refusals) {
  LayerFixture f;
  const std::string before = snapshot(*f.doc);
  const uint32_t from = f.position();
  // Mode 22 is one past the last mode and opacity 256 one past 255; index 7 names no layer. The
  // snapshot and packet checks then confirm that none of these refused calls changed the document
  // or emitted anything.
  EXPECT_FALSE(CLayerOps(*f.doc).setLayerBlendMode(1, 22, true));
  EXPECT_FALSE(CLayerOps(*f.doc).setLayerOpacity(1, 256, true));
  EXPECT_FALSE(CLayerOps(*f.doc).setLayerOpacity(7, 10, true));
  EXPECT_FALSE(CLayerOps(*f.doc).newLayerEx(f.flow.get(), 1, true, 255, 22, 10, 10, true));
  EXPECT_FALSE(CLayerOps(*f.doc).newLayer(f.flow.get(), 1, true, "x", 0, 255, 22, 10, 10, true));
  EXPECT_FALSE(CLayerOps(*f.doc).newLayerEx(f.flow.get(), 9, true, 255, 3, 10, 10, true));
  EXPECT_FALSE(CLayerOps(*f.doc).moveLayer(f.flow.get(), 1, 1, true));
  EXPECT_FALSE(CLayerOps(*f.doc).mergeDown(f.flow.get(), 0, true));
  EXPECT_FALSE(CLayerOps(*f.doc).setLayerVisible(1, true, true));  // already visible
  EXPECT_EQ(snapshot(*f.doc), before);
  EXPECT_TRUE(f.packetsSince(from).empty());
  // The last layer cannot be deleted.
  ASSERT_TRUE(CLayerOps(*f.doc).deleteLayer(f.flow.get(), 0, false));
  ASSERT_TRUE(CLayerOps(*f.doc).deleteLayer(f.flow.get(), 0, false));
  EXPECT_FALSE(CLayerOps(*f.doc).deleteLayer(f.flow.get(), 0, true));
  // Sizes from a recording are clamped, never allocated as given.
  ASSERT_TRUE(CLayerOps(*f.doc).newLayerEx(f.flow.get(), 1, true, 255, 3, -5, 1 << 30, false));
  EXPECT_EQ(f.layer(1)->imageWidth(), 10000);
  EXPECT_EQ(f.layer(1)->imageHeight(), 1);
}

TEST(LayerOps, OffsetAndCropKeepThePictureInPlace) {
  LayerFixture f;
  // With offset (8, 6), image pixel (20, 16) shows document point (12, 10).
  const uint32_t p = f.layer(2)->image->getPixel(20, 16);  // document (12, 10)
  // A move that keeps the canvas covered changes only the offset.
  ASSERT_TRUE(CLayerOps(*f.doc).offsetLayer(f.flow.get(), 2, {3, 2}, true));
  EXPECT_EQ(f.layer(2)->imageWidth(), 80);
  EXPECT_EQ(f.layer(2)->offsetX, 5);
  EXPECT_EQ(f.layer(2)->image->getPixel(15 + f.layer(2)->offsetX, 12 + f.layer(2)->offsetY), p);
  // One that uncovers it grows the layer.
  ASSERT_TRUE(CLayerOps(*f.doc).offsetLayer(f.flow.get(), 1, {5, -4}, true));
  // The image grows by the move on each axis: 69 and 52 are the canvas's 64 and 48 plus 5 and 4.
  EXPECT_EQ(f.layer(1)->imageWidth(), 69);
  EXPECT_EQ(f.layer(1)->imageHeight(), 52);
  // Crop: the part over the document, the rest gone.
  ASSERT_TRUE(CLayerOps(*f.doc).cropLayer(f.flow.get(), 2, true));
  // After the crop, the image matches the canvas with no offset, so document (15, 12) is image
  // (15, 12).
  EXPECT_EQ(f.layer(2)->imageWidth(), 64);
  EXPECT_EQ(f.layer(2)->offsetX, 0);
  EXPECT_EQ(f.layer(2)->image->getPixel(15, 12), p);
  EXPECT_FALSE(CLayerOps(*f.doc).cropLayer(f.flow.get(), 2, true));  // nothing exceeds now
  EXPECT_FALSE(CLayerOps(*f.doc).offsetLayer(f.flow.get(), 2, {0, 0}, true));
  // A zero move and a move of 1 << 30 are both refused.
  EXPECT_FALSE(CLayerOps(*f.doc).offsetLayer(f.flow.get(), 2, {1 << 30, 0}, true));
}

TEST(LayerOps, DeletingALinkBaseTakesItsGroupInOneStep) {
  LayerFixture f;
  f.layer(2)->setLinkLevel(1);  // layer 2 is linked to base layer 1
  // With layer 2 linked, deleting layer 1 removes both in one recorded step, leaving one layer.
  f.roundTrip([&] { return CLayerOps(*f.doc).deleteLayerCmd(f.flow.get(), 1, true); }, (5 << 8) | 8, "delete group");
  EXPECT_EQ(f.doc->layerCount(), 1);
  // A layer without linked layers above is deleted alone.
  LayerFixture g;
  ASSERT_TRUE(CLayerOps(*g.doc).deleteLayerCmd(g.flow.get(), 1, true));
  EXPECT_EQ(g.doc->layerCount(), 2);
}

TEST(LayerOps, LinkedMergeAndGroupMove) {
  LayerFixture f;
  f.layer(2)->setLinkLevel(1);
  f.roundTrip([&] { return CLayerOps(*f.doc).mergeLinked(f.flow.get(), 2, 0, true); }, kLayer | 10, "merge linked");
  LayerFixture g;
  g.layer(2)->setLinkLevel(1);
  // Layer 2 is linked to layer 1, so layers 1 and 2 move together; afterwards the layer named
  // middle is at the bottom.
  g.roundTrip([&] { return CLayerOps(*g.doc).moveLayerGroup(g.flow.get(), 1, 0, 2, true); }, (5 << 8) | 11, "group move");
  EXPECT_EQ(g.layer(0)->name, "middle");
  EXPECT_FALSE(CLayerOps(*g.doc).moveLayerGroup(g.flow.get(), 0, 1, 2, true));  // into itself
  // 7 names no layer.
  EXPECT_FALSE(CLayerOps(*g.doc).mergeLinked(g.flow.get(), 1, 7, true));
}

// Layer 1 heads a link group with layer 2 above it.
struct GroupFixture : LayerFixture {
  GroupFixture() { layer(2)->setLinkLevel(1); }
};

TEST(LayerOps, LinkGroupsMergeRemoveAndMoveAsOneStep) {
  struct Case {
    const char* what;
    int header;
    std::function<bool(GroupFixture&)> op;
    bool withSelection = false;
  };
  // The offset of the base moves its linked layer too, so it records under the same group header
  // as the explicit group offset.
  const Case cases[] = {
      {"merge", (5 << 8) | 12, [](GroupFixture& f) { return CLayerOps(*f.doc).mergeLinkGroup(f.flow.get(), 1, 2, true); }},
      {"remove", (5 << 8) | 13, [](GroupFixture& f) { return CLayerOps(*f.doc).removeLinkGroup(f.flow.get(), 1, 2, true); }},
      // Layer 1 must be rebuilt to keep the canvas covered; layer 2 only moves.
      {"offset", (5 << 8) | 9, [](GroupFixture& f) { return CLayerOps(*f.doc).offsetLinkGroup(f.flow.get(), 1, {3, 2}, 2, true); }},
      {"offset of the base", (5 << 8) | 9, [](GroupFixture& f) { return CLayerOps(*f.doc).offsetLayer(f.flow.get(), 1, {-4, 1}, true); }},
      {"offset with the selection", (5 << 8) | 10,
       [](GroupFixture& f) { return CLayerOps(*f.doc).offsetLayerGroup(f.flow.get(), 1, {2, -3}, -1, true); }, true},
  };
  for (const Case& c : cases) {
    GroupFixture f;
    if (c.withSelection) {
      // A rectangle selection is drawn, and both selection flags are set so the offset carries the
      // mask along.
      ASSERT_TRUE(CMaskOps(*f.doc).maskFigureRect(*f.flow, 0, {10, 10}, {20, 20}, 0, f.stroke, false));
      f.doc->undoSetSelectionFlags(true, true);
    }
    f.roundTrip([&] { return c.op(f); }, c.header, c.what);
  }
}

TEST(LayerOps, LinkGroupOperationsRefuse) {
  GroupFixture f;
  EXPECT_FALSE(CLayerOps(*f.doc).mergeLinkGroup(f.flow.get(), 1, 1, true));   // one layer is no group
  EXPECT_FALSE(CLayerOps(*f.doc).mergeLinkGroup(f.flow.get(), 2, 2, true));   // past the top
  // Removing layers 0 through 2 would leave none, so it is refused.
  EXPECT_FALSE(CLayerOps(*f.doc).removeLinkGroup(f.flow.get(), 0, 3, true));  // every layer
  EXPECT_FALSE(CLayerOps(*f.doc).offsetLinkGroup(f.flow.get(), 1, {0, 0}, 2, true));
  EXPECT_EQ(f.doc->undoMngr()->undoCount(), 0);
}

TEST(LayerOps, LinkGroupOperationsShortOfTileMemoryChangeNothing) {
  GroupFixture f;
  const std::string before = snapshot(*f.doc);
  const uint32_t from = f.position();
  {
    // While this scope is alive, tile allocation fails.
    CTilePoolFailScope failing(0);
    EXPECT_FALSE(CLayerOps(*f.doc).mergeLinkGroup(f.flow.get(), 1, 2, true));
    // Layer 1 has to be rebuilt to keep the canvas covered.
    EXPECT_FALSE(CLayerOps(*f.doc).offsetLinkGroup(f.flow.get(), 1, {3, 2}, 2, true));
  }
  EXPECT_EQ(snapshot(*f.doc), before);
  EXPECT_TRUE(f.packetsSince(from).empty());
  // Each refused operation leaves one warning, and neither touches the document or emits a packet.
  EXPECT_EQ(f.messages.warnings().size(), 2u);
}

TEST(LayerOps, AMovedGroupAndItsSelectionKeepTheirPlaces) {
  GroupFixture f;
  ASSERT_TRUE(CMaskOps(*f.doc).maskFigureRect(*f.flow, 0, {10, 10}, {20, 20}, 0, f.stroke, false));
  f.doc->undoSetSelectionFlags(true, true);
  // Layer 1's image pixel (10, 10) and layer 2's pixel (18, 16) both show document point (10, 10),
  // since layer 2 sits at offset (8, 6).
  const uint32_t lower = f.layer(1)->image->getPixel(10, 10), upper = f.layer(2)->image->getPixel(18, 16);
  ASSERT_TRUE(CLayerOps(*f.doc).offsetLayerGroup(f.flow.get(), 1, {5, 3}, -1, true));
  TPoint o1, o2;
  ASSERT_TRUE(CLayerCoords(*f.doc).layerOffset(1, o1) && CLayerCoords(*f.doc).layerOffset(2, o2));
  // The pixel once at document point (10, 10) of each layer now lies at (15, 13).
  EXPECT_EQ(f.layer(1)->image->getPixel(15 + o1.X, 13 + o1.Y), lower);
  EXPECT_EQ(f.layer(2)->image->getPixel(15 + o2.X, 13 + o2.Y), upper);
  // The selection moves too: its left edge now starts at column 15, so column 14 stays outside.
  EXPECT_EQ(f.doc->masks()->currentMask()->valueAtPaper(15, 13), 255);
  EXPECT_EQ(f.doc->masks()->currentMask()->valueAtPaper(14, 13), 0);
}

TEST(LayerOps, ALayerMovesWithTheSelection) {
  for (const TPoint delta : {TPoint{3, 2}, TPoint{-9, 4}}) {
    LayerFixture f;
    ASSERT_TRUE(CMaskOps(*f.doc).maskFigureRect(*f.flow, 0, {10, 10}, {20, 20}, 0, f.stroke, false));
    f.doc->undoSetSelectionFlags(true, true);
    f.roundTrip([&] { return CLayerOps(*f.doc).offsetLayerGroup(f.flow.get(), 2, delta, -1, true); },
                (4 << 8) | (delta.X > 0 ? 12 : 13), "layer and mask");
    EXPECT_EQ(f.doc->masks()->currentMask()->valueAtPaper(10 + delta.X, 10 + delta.Y), 255);
    EXPECT_EQ(f.doc->masks()->currentMask()->valueAtPaper(9 + delta.X, 10 + delta.Y), 0);
  }
}

TEST(LayerOps, ANamedNewLayerHoldsItsColour) {
  LayerFixture f;
  ASSERT_TRUE(CLayerOps(*f.doc).newLayer(f.flow.get(), 3, true, "paper", 0x80FF0000, 200, 3, 48, 64, true));
  EXPECT_EQ(f.layer(3)->name, "paper");
  EXPECT_EQ(f.layer(3)->opacity, 200);
  // The given colour is stored as is, alpha included, and the opacity is kept separately.
  EXPECT_EQ(f.layer(3)->image->getPixel(10, 10), 0x80FF0000u);
}

TEST(LayerOps, ANewLayerInsideALinkGroupJoinsIt) {
  LayerFixture f;
  f.layer(2)->setLinkLevel(1);  // layer 2 is linked to base layer 1
  ASSERT_TRUE(CLayerOps(*f.doc).newLayerEx(f.flow.get(), 2, true, 255, 3, 48, 64, true));
  // The new layer lands where the linked layer stood and takes its level, 1. Its image is cleared
  // to alpha 0.
  EXPECT_EQ(f.layer(2)->linkLevel, 1);
  EXPECT_EQ(f.layer(2)->image->getPixel(3, 3) >> 24, 0u);  // cleared, transparent
}

// A normal, opaque bottom layer and above it a layer of the given mode with
// translucent and transparent columns; a third, hidden layer on top.
struct MergeModeFixture : OpsFixture {
  // Layer 1 takes the mode under test at opacity 200. Every third column gets its alpha replaced:
  // 0x80 on odd columns (3, 9, 15...) and 0 on even ones (0, 6, 12...). This gives both
  // translucent and transparent pixels.
  explicit MergeModeFixture(uint32_t mode) {
    addLayer(0, 11);
    layer(0)->blendMode = lbmNormal;
    addLayer(1, 12);
    addLayer(2, 13);
    layer(2)->visible = false;  // a hidden layer stays as it is
    CLayerData* up = layer(1);
    up->blendMode = static_cast<uint8_t>(mode);
    up->opacity = 200;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; x += 3)
        EXPECT_TRUE(up->image->setPixel(x, y, (up->image->getPixel(x, y) & 0xFFFFFF) | (x % 2 ? 0x80000000u : 0u)));
    // The composite must match the 64 x 48 rectangle that composed() builds and copies out.
    EXPECT_TRUE(doc->composite().Resize(64, 48));
  }
  void composed(TMTC& out) {
    // Composes the whole canvas, then copies the result into out for pixel comparison.
    CDocCompose(*doc).composeRect(SRectXYWH{0, 0, 64, 48}, false);
    copyPlane32(out, doc->composite(), 0, 0);
  }
  // The merge leaves the composed picture as it was, and undo the document.
  void expectSamePicture(const std::function<bool()>& merge, int32_t layersAfter) {
    TMTC before(64, 48), after(64, 48);
    composed(before);
    const std::string state = snapshot(*doc);
    ASSERT_TRUE(merge());
    ASSERT_EQ(doc->layerCount(), layersAfter);
    composed(after);
    // Counts every pixel that differs, so a failure shows how much of the picture changed.
    int32_t diffs = 0;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x)
        if (*before.pixelAt(x, y) != *after.pixelAt(x, y)) ++diffs;
    EXPECT_EQ(diffs, 0);
    // Undo must bring back the document exactly as snapshotted before the merge.
    ASSERT_TRUE(undo());
    EXPECT_EQ(snapshot(*doc), state);
  }
};

TEST(LayerOps, MergingTheVisibleLayersInEveryBlendModeKeepsTheComposedPicture) {
  for (uint32_t mode = 0; mode < 22; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    MergeModeFixture f(mode);
    // The hidden top layer is left out of the merge, so two layers remain.
    f.expectSamePicture([&] { return CLayerOps(*f.doc).mergeVisible(f.flow.get(), false, false, true); }, 2);
  }
}

TEST(LayerOps, MergingDownInEveryBlendModeKeepsTheComposedPicture) {
  // Multiply over opaque pixels must round as the composition does, and a
  // subtract layer must darken what it is merged into.
  for (uint32_t mode = 0; mode < 22; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    MergeModeFixture f(mode);
    f.expectSamePicture([&] { return CLayerOps(*f.doc).mergeDown(f.flow.get(), 1, true); }, 2);
    MergeModeFixture g(mode);
    g.layer(1)->setLinkLevel(1);
    // Linking layer 1 to layer 0 lets mergeLinked cover the same pair through the link path.
    g.expectSamePicture([&] { return CLayerOps(*g.doc).mergeLinked(g.flow.get(), 1, 2, true); }, 2);
  }
}

TEST(LayerOps, ASubtractLayerMergedDownDarkens) {
  OpsFixture f;
  f.addLayer(0, 1);
  f.layer(0)->image->fill(0xFFC8C8C8u);
  f.addLayer(1, 2);
  f.layer(1)->blendMode = lbmSubtract;
  f.layer(1)->image->fill(0xFF323232u);
  ASSERT_TRUE(CLayerOps(*f.doc).mergeDown(f.flow.get(), 1, true));
  // 0xC8 minus 0x32 per channel is 200 - 50 = 150, which is 0x96.
  EXPECT_EQ(f.layer(0)->image->getPixel(5, 5), 0xFF969696u);
}

TEST(LayerOps, MergeVisibleNeedsTheBottomLayerShown) {
  LayerFixture f;
  f.layer(0)->visible = false;
  // A hidden bottom layer is refused.
  EXPECT_FALSE(CLayerOps(*f.doc).mergeVisible(f.flow.get(), false, false, true));
  f.layer(0)->visible = true;
  f.layer(0)->blendMode = lbmAdd;
  // An add-mode bottom layer is refused unless the first flag is set.
  EXPECT_FALSE(CLayerOps(*f.doc).mergeVisible(f.flow.get(), false, false, true));
  EXPECT_TRUE(CLayerOps(*f.doc).mergeVisible(f.flow.get(), true, false, true));
}

TEST(LayerOps, MergingALinkGroupKeepsTheComposedPicture) {
  for (uint32_t mode = 0; mode < 22; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    MergeModeFixture f(mode);
    f.layer(2)->visible = true;
    f.layer(2)->opacity = 0;  // in the group, contributing nothing
    f.layer(1)->setLinkLevel(1);
    f.layer(2)->setLinkLevel(1);
    // All three layers are merged into one, and the result sits at level 0.
    f.expectSamePicture([&] { return CLayerOps(*f.doc).mergeLinkGroup(f.flow.get(), 0, 3, true); }, 1);
    EXPECT_EQ(f.layer(0)->linkLevel, 0);
  }
}

}  // namespace layer_ops_test
}  // namespace pg::test
