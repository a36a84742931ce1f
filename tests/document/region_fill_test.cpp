// The magic wand, the bucket fill and the lasso: regions into the mask or
// painted on a layer, each recorded and undoable.
#include <gtest/gtest.h>

#include <climits>

#include "brush/tone_list.h"
#include "core/plane_ops.h"
#include "doc_ops_fixture.h"
#include "document/doc_recorder.h"
#include "document/paper_ops.h"
#include "document/region_tools.h"
#include "document/stroke_modes.h"
#include "document/undo_mngr_ex.h"
#include "platform/string_table.h"

namespace pg::test {
namespace {

// The code family of this file's recorded packets; the low byte tells the kind apart, and the
// tests below expect 3 for a wand selection, 0 for a bucket paint, 4 for an erase and 2 for a fill
// that grows its layer.
constexpr int kFillRegion = 13 << 8;

// Layer 0: white, with a dark 10 x 8 block at (20, 10) and a dark single
// pixel at (50, 40).
struct RegionFixture : OpsFixture {
  // The block covers x 20 to 29 and y 10 to 17, so (29, 17) is its last pixel and (30, 17) is
  // already white; the lone pixel at (50, 40) touches nothing dark, so it forms a region of its
  // own.
  RegionFixture() {
    addLayer(0, 1);
    CLayerData* l = layer(0);
    l->image->fill(0xFFFFFFFF);
    for (int32_t y = 10; y < 18; ++y)
      for (int32_t x = 20; x < 30; ++x) EXPECT_TRUE(l->image->setPixel(x, y, 0xFF101010));
    EXPECT_TRUE(l->image->setPixel(50, 40, 0xFF101010));
    // The outline is on, as after any earlier selection: undo of a mask's
    // content keeps the flags.
    doc->undoSetSelectionFlags(true, true);
  }
  // Reads the current mask in document coordinates: 255 where a pixel is fully selected, 0 where
  // it is not.
  int32_t selected(int32_t x, int32_t y) const { return doc->masks()->currentMask()->valueAtPaper(x, y); }
};

TEST(SelectMode, KeysAndShortcutModes) {
  struct Case {
    bool sel, shift, ctrl, alt;
    int32_t mode, want;
  };
  // The table shows that without a selection the answer is 0 whatever the keys; with one and mode
  // 0, shift gives 1, alt 2 and both 3; with mode 1 ctrl takes the place of alt and alt alone
  // gives 0; with mode 5 shift gives 1 and alt 0.
  const Case cases[] = {
      {false, true, false, false, 0, 0}, {true, false, false, false, 0, 0}, {true, true, false, false, 0, 1},
      {true, false, false, true, 0, 2},  {true, true, false, true, 0, 3},   {true, false, true, false, 1, 2},
      {true, true, true, false, 1, 3},   {true, false, false, true, 1, 0},  {true, true, false, false, 5, 1},
      {true, false, false, true, 5, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(selectModeFromKeys(c.sel, SModifierKeys{c.shift, c.ctrl, c.alt}, c.mode), c.want)
        << c.sel << c.shift << c.ctrl << c.alt << " mode " << c.mode;
}

TEST(MagicWand, SelectsTheConnectedRegionAndUndoes) {
  RegionFixture f;
  SRegionFillSettings s;
  f.roundTrip(
      [&] {
        // Seeded inside the block with mode 0 and the record flag on, so roundTrip can check the
        // packet, its undo and its redo.
        return CRegionTools(*f.doc).magicWandSelect(*f.flow, 0, {22, 12}, 0, false, s, true);
      },
      kFillRegion | 3, "wand on a block");
  EXPECT_EQ(f.selected(20, 10), 255);
  EXPECT_EQ(f.selected(29, 17), 255);
  // One column past the block's right edge, on white: outside the region even though it shares the
  // row.
  EXPECT_EQ(f.selected(30, 17), 0);
  EXPECT_EQ(f.selected(50, 40), 0);
  // The flags set in the fixture survive the wand and its undo and redo.
  EXPECT_TRUE(f.doc->selectionEnabled() && f.doc->antsShown());

  // Adding the single pixel (a region of one pixel), then the composite
  // target finds the same.
  f.roundTrip(
      [&] {
        // Mode 1 adds the new region to the earlier one, so the block stays selected beside the
        // single pixel.
        return CRegionTools(*f.doc).magicWandSelect(*f.flow, 0, {50, 40}, 1, false, s, true);
      },
      kFillRegion | 3, "add one pixel");
  EXPECT_EQ(f.selected(50, 40), 255);
  EXPECT_EQ(f.selected(22, 12), 255);
  s.target = 1;
  f.roundTrip(
      [&] {
        // Mode 2 seeded on white at (0, 0) takes the white area away from the selection, while the
        // block selected earlier remains.
        return CRegionTools(*f.doc).magicWandSelect(*f.flow, 0, {0, 0}, 2, false, s, true);
      },
      kFillRegion | 3, "subtract the white around, on the composite");
  EXPECT_EQ(f.selected(22, 12), 255);
  EXPECT_EQ(f.selected(0, 0), 0);
}

TEST(MagicWand, WithoutTheRecordFlagNothingIsWrittenAndASeedOutsideFails) {
  RegionFixture f;
  SRegionFillSettings s;
  const uint32_t from = f.position();
  // The last argument false still builds the selection, as the check at (25, 15) shows, but writes
  // no packet and leaves the undo list empty.
  ASSERT_TRUE(CRegionTools(*f.doc).magicWandSelect(*f.flow, 0, {22, 12}, 0, false, s, false));
  EXPECT_TRUE(f.packetsSince(from).empty());
  EXPECT_EQ(f.doc->undoMngr()->undoCount(), 0);
  EXPECT_EQ(f.selected(25, 15), 255);
  // Seeds left of and past the 64-pixel width, and a layer index with no layer, are refused before
  // anything is recorded.
  EXPECT_FALSE(CRegionTools(*f.doc).magicWandSelect(*f.flow, 0, {-1, 5}, 0, false, s, true));
  EXPECT_FALSE(CRegionTools(*f.doc).magicWandSelect(*f.flow, 0, {64, 5}, 0, false, s, true));
  EXPECT_FALSE(CRegionTools(*f.doc).magicWandSelect(*f.flow, 7, {2, 5}, 0, false, s, true));
  EXPECT_TRUE(f.packetsSince(from).empty());
}

TEST(MagicWand, ATransparentSeedSelectsTheTransparentArea) {
  OpsFixture f;
  f.addLayer(0, 3);
  CLayerData* l = f.layer(0);
  l->image->fill(0x00FFFFFF);
  // A full-width opaque row at y = 20 splits the transparent layer into an upper and a lower part
  // that do not touch.
  for (int32_t x = 0; x < 64; ++x) EXPECT_TRUE(l->image->setPixel(x, 20, 0xFF000000));  // an opaque line cuts the layer
  SRegionFillSettings s;
  ASSERT_TRUE(CRegionTools(*f.doc).magicWandSelect(*f.flow, 0, {5, 5}, 0, false, s, false));
  const CMaskData* m = f.doc->masks()->currentMask();
  // The whole upper part is selected up to its far corner, while the opaque row and everything
  // under it are not.
  EXPECT_EQ(m->valueAtPaper(63, 19), 255);
  EXPECT_EQ(m->valueAtPaper(5, 20), 0);
  EXPECT_EQ(m->valueAtPaper(5, 30), 0);
}

TEST(BucketFill, PaintsTheRegionAndUndoesExactly) {
  RegionFixture f;
  SRegionFillSettings s;
  // The colour has zero alpha, yet the painted pixels come out opaque, as the check below expects.
  f.stroke.color = 0x00FF0000;
  f.roundTrip(
      [&] {
        return CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, {22, 12}, false, false, f.stroke, s, true);
      },
      kFillRegion | 0, "bucket");
  EXPECT_EQ(f.layer(0)->image->getPixel(25, 15), 0xFFFF0000u);
  // Just right of the block the white stays: only the seed's region is painted.
  EXPECT_EQ(f.layer(0)->image->getPixel(30, 15), 0xFFFFFFFFu);
  // Erasing the region makes it transparent.
  f.roundTrip(
      [&] {
        // The erase switch set makes the region transparent, and it is recorded as kind 4.
        return CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, {22, 12}, false, true, f.stroke, s, true);
      },
      kFillRegion | 4, "erase");
  EXPECT_EQ(f.layer(0)->image->getPixel(25, 15) >> 24, 0u);
}

TEST(BucketFill, WithTheToneSwitchOnThePaintFollowsTheScreenTone) {
  // Two tone sets of a 2 x 2 checker, one the other's negative: the tool
  // window's and the replay's.
  const auto checker = [](bool open00) {
    // A 2 x 2 tile open (255) where x + y is even when open00 is true, and the negative otherwise.
    TChannel tile(2, 2);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 2; ++x) *tile.pixelAt(x, y) = ((x + y) % 2 == 0) == open00 ? 255 : 0;
    auto tones = std::make_unique<CToneMngr>();
    EXPECT_EQ(tones->addTone(tile, 100, false, 0, 0), 0);
    tones->setCurrentIndex(0);
    return tones;
  };
  const auto tools = checker(true), replay = checker(false);
  struct Case {
    const char* what;
    bool tone, replaying;
    uint32_t at2010, at2110;  // the pixels at (20, 10) and (21, 10) after the fill
  };
  // (20, 10) has an even x + y and (21, 10) an odd one, so the tool tone paints the first and
  // keeps the block's dark colour on the second, the replay tone the reverse, and with the switch
  // off both are painted.
  const Case cases[] = {
      {"tone switch off", false, false, 0xFFFF0000u, 0xFFFF0000u},
      {"the tool window's tone", true, false, 0xFFFF0000u, 0xFF101010u},
      {"the replay's tone", true, true, 0xFF101010u, 0xFFFF0000u},
  };
  for (const Case& c : cases) {
    RegionFixture f;
    CStrokeModes(*f.doc).setToolTools(tools.get(), nullptr);
    CStrokeModes(*f.doc).setReplayTools(replay.get(), nullptr);
    // The replaying flag chooses which tone set the fill uses.
    f.window.replaying = c.replaying;
    f.stroke.color = 0x00FF0000;
    f.stroke.useTone = c.tone ? 1 : 0;
    ASSERT_TRUE(CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, {22, 12}, false, false, f.stroke,
                                                     SRegionFillSettings{}, false));
    EXPECT_EQ(f.layer(0)->image->getPixel(20, 10), c.at2010) << c.what;
    EXPECT_EQ(f.layer(0)->image->getPixel(21, 10), c.at2110) << c.what;
  }
}

TEST(BucketFill, NeverEntersWhereTheSelectionIsZero) {
  RegionFixture f;
  SRegionFillSettings s;
  // Select the left half of the document, then fill the white around.
  fill(f.flow->coverage, 0);
  ASSERT_TRUE(f.flow->coverage.IsAllocated() || f.doc->loadFlowImage(*f.flow, 0, true));
  f.doc->loadFlowImage(*f.flow, 0, true);
  // The left 32 columns of the full height are made the coverage, which the lasso then turns into
  // the selection.
  fillRectBytes(f.flow->coverage, SRectXYWH{0, 0, 32, 48}, 255);
  ASSERT_TRUE(CRegionTools(*f.doc).lassoSelect(*f.flow, 0, 0, true));
  f.stroke.color = 0x000000FF;
  ASSERT_TRUE(CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, {0, 0}, false, false, f.stroke, s, true));
  EXPECT_EQ(f.layer(0)->image->getPixel(5, 5), 0xFF0000FFu);
  // The white region around the block reaches the right half, but the fill stops where the
  // selection is zero.
  EXPECT_EQ(f.layer(0)->image->getPixel(40, 5), 0xFFFFFFFFu);
}

TEST(BucketFill, OnTheCompositeItPaintsTheCurrentLayerOnly) {
  RegionFixture f;
  f.addLayer(1, 9);
  f.layer(1)->image->fill(0x00FFFFFF);  // transparent upper layer
  SRegionFillSettings s;
  // Target 1 finds the region on the composite: the block seen through the transparent upper
  // layer.
  s.target = 1;
  f.stroke.color = 0x0000FF00;
  ASSERT_TRUE(CRegionTools(*f.doc).bucketFillLayer(*f.flow, 1, {22, 12}, false, false, f.stroke, s, true));
  EXPECT_EQ(f.layer(1)->image->getPixel(22, 12), 0xFF00FF00u);
  EXPECT_EQ(f.layer(1)->image->getPixel(40, 12) >> 24, 0u);
  // Layer 0 keeps its dark block, as only the current layer, index 1, is painted.
  EXPECT_EQ(f.layer(0)->image->getPixel(22, 12), 0xFF101010u);
}

TEST(BucketFill, ARegionBeyondASmallLayerGrowsItInOneUndoStep) {
  OpsFixture f;
  f.addLayer(0, 5, 32, 32);  // smaller than the 64 x 48 canvas
  f.layer(0)->image->fill(0xFFFFFFFF);
  const uint32_t from = f.position();
  // The region: the whole canvas, in document coordinates (offset 0).
  f.doc->loadFlowImage(*f.flow, 0, true);
  TChannel& c = f.flow->coverage;
  // The coverage spans the whole canvas, larger than the 32 x 32 layer, so the region reaches past
  // the layer's edges.
  ASSERT_TRUE(c.Resize(64, 48));
  fill(c, 255);
  f.stroke.color = 0x00112233;
  SRegionFillSettings s;
  const std::string before = snapshot(*f.doc);
  ASSERT_TRUE(CRegionTools(*f.doc).fillRegionOnLayerGrow(*f.flow, 0, {1, 1}, {0, 0}, {64, 48}, false, false, f.stroke,
                                                         s, true));
  // The grow and the paint are one packet of kind 2, so a single undo restores the old size and
  // pixels.
  EXPECT_TRUE(f.wrote(from, kFillRegion | 2));
  EXPECT_EQ(f.layer(0)->imageWidth(), 64);
  EXPECT_EQ(f.layer(0)->imageHeight(), 48);
  // (60, 40) lies outside the layer's old 32 x 32 area; it is painted once the layer has grown to
  // the canvas.
  EXPECT_EQ(f.layer(0)->image->getPixel(60, 40), 0xFF112233u);
  const std::string after = snapshot(*f.doc);
  ASSERT_TRUE(f.undo());
  EXPECT_EQ(snapshot(*f.doc), before);
  ASSERT_TRUE(f.redo());
  EXPECT_EQ(snapshot(*f.doc), after);
}

TEST(BucketFill, OutOfTileMemoryLeavesTheLayerAsItWas) {
  RegionFixture f;
  SRegionFillSettings s;
  const std::string before = snapshot(*f.doc);
  const uint32_t from = f.position();
  {
    // The layer's tiles are committed already; a fresh image is needed to
    // see a refusal: make the fill area's tiles uniform first.
    f.layer(0)->image->compact();
    CTilePoolFailScope failing(0);
    EXPECT_FALSE(CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, {0, 0}, false, false, f.stroke, s, true));
  }
  EXPECT_EQ(snapshot(*f.doc), before);
  EXPECT_FALSE(f.wrote(from, kFillRegion | 0));
  // A refused fill leaves a warning for the user on top of the unchanged document and the absent
  // packet.
  EXPECT_FALSE(f.messages.warnings().empty());
}

// A region the seed fill cannot finish (its queue fills up, or gets no
// memory) is never used: the layer and the selection stay as they were,
// nothing is recorded, and the message says why.
TEST(RegionFill, AnUnfinishedRegionChangesNothing) {
  struct Case {
    const char* what;
    int32_t capacity;
    bool wand;
    // Whether the warning must be the too-complex text: a queue of capacity 1 overflows, while
    // capacity 0 fails with another message.
    bool tooComplex;
  };
  const Case cases[] = {
      {"wand, queue full", 1, true, true},
      {"bucket, queue full", 1, false, true},
      {"wand, no queue", 0, true, false},
      {"bucket, no queue", 0, false, false},
  };
  for (const Case& c : cases) {
    RegionFixture f;
    SRegionFillSettings s;
    // The seed at (0, 0) is on the large white region, far more than a one-entry queue can hold.
    f.doc->setSeedFillCapacity(c.capacity);
    const std::string before = snapshot(*f.doc);
    const uint32_t from = f.position();
    const bool done = c.wand
                          ? CRegionTools(*f.doc).magicWandSelect(*f.flow, 0, {0, 0}, 0, false, s, true)
                          : CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, {0, 0}, false, false, f.stroke, s, true);
    EXPECT_FALSE(done) << c.what;
    EXPECT_EQ(snapshot(*f.doc), before) << c.what;
    EXPECT_TRUE(f.packetsSince(from).empty()) << c.what;
    const auto shown = f.messages.warnings();
    ASSERT_EQ(shown.size(), 1u) << c.what;
    // Exactly one warning each time, and only the overflowing queue shows the too-complex text.
    EXPECT_EQ(shown[0] == resString(kStrRegionTooComplex), c.tooComplex) << c.what;
  }
  // The default queue holds this region whole.
  RegionFixture f;
  SRegionFillSettings s;
  ASSERT_TRUE(CRegionTools(*f.doc).bucketFillLayer(*f.flow, 0, {0, 0}, false, false, f.stroke, s, true));
  EXPECT_TRUE(f.messages.warnings().empty());
}

TEST(RegionEndings, ShapesFromARecordingAreChecked) {
  RegionFixture f;
  SRegionFillSettings s;
  f.doc->loadFlowImage(*f.flow, 0, true);
  fill(f.flow->coverage, 255);
  const std::string before = snapshot(*f.doc);
  struct Case {
    TPoint offset;
    SSize size;
  };
  // A zero width, a width one past the 64-pixel canvas, and offsets at INT32_MIN or 1 << 30 on y,
  // each to be refused.
  const Case bad[] = {{{0, 0}, {0, 10}}, {{0, 0}, {65, 48}}, {{INT32_MIN, 0}, {10, 10}}, {{0, 1 << 30}, {10, 10}}};
  for (const Case& c : bad) {
    EXPECT_FALSE(CRegionTools(*f.doc).wandRegionToMaskEx(*f.flow, 0, {1, 1}, c.offset, c.size, 0, false, s, false));
    // Refilled after each call, so every call starts from a full coverage whatever the one before
    // did with it.
    fill(f.flow->coverage, 255);
    EXPECT_FALSE(CRegionTools(*f.doc).fillRegionOnLayerGrow(*f.flow, 0, {1, 1}, c.offset, c.size, false, false,
                                                            f.stroke, s, false));
    fill(f.flow->coverage, 255);
  }
  EXPECT_EQ(snapshot(*f.doc), before);
}

TEST(Lasso, CombinesTheDrawnRegionAndClearsIt) {
  RegionFixture f;
  f.doc->loadFlowImage(*f.flow, 0, true);
  // The coverage rectangle spans x 2 to 5 and y 3 to 7.
  fillRectBytes(f.flow->coverage, SRectXYWH{2, 3, 4, 5}, 255);
  const std::string before = snapshot(*f.doc);
  // The window records the lasso's shape before it hands the region over.
  const TPointF shape[3] = {{2, 3}, {6, 3}, {6, 8}};
  // The shape is recorded before the lasso call, in the order the window keeps.
  ASSERT_TRUE(eventRecorderOf(f.doc->events())->recordMaskPolygon(0, 0, 0, shape, 3));
  ASSERT_TRUE(CRegionTools(*f.doc).lassoSelect(*f.flow, 0, 0, true));
  EXPECT_EQ(f.selected(2, 3), 255);
  EXPECT_EQ(f.selected(6, 3), 0);
  TRect r{};
  // After the lasso the coverage holds no nonzero pixel.
  EXPECT_FALSE(boundsOfNonZero(f.flow->coverage, r));
  const std::string after = snapshot(*f.doc);
  ASSERT_TRUE(f.undo());
  EXPECT_EQ(snapshot(*f.doc), before);
  ASSERT_TRUE(f.redo());
  EXPECT_EQ(snapshot(*f.doc), after);
}

}  // namespace
}  // namespace pg::test
