// Replay of layer attribute and rename packets as the recorder writes them.
#include <gtest/gtest.h>

#include "core/block_image.h"
#include "core/mem_utils.h"
#include "core/planes.h"
#include "core/transform_codes.h"
#include "document/color_range.h"
#include "document/color_range_selection.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/image_transform.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/paper_ops.h"
#include "document/mask_data.h"
#include "document/mask_ops.h"
#include "document/region_tools.h"
#include "document/select_extent.h"
#include "replay_fixture.h"
#include "core/little_endian.h"

namespace pg::test {
namespace {

// The pictures of X after each event recorded, replayed into Y event by
// event and compared.
struct EventPictures {
  explicit EventPictures(ReplayFixture& fixture) : f(fixture), expected{picture(*fixture.x.doc)} {}
  void step(const char* what, bool ok) {
    ASSERT_TRUE(ok) << what;
    expected.push_back(picture(*f.x.doc));
  }
  void replayEach() {
    ASSERT_EQ(f.startReplay(), ReplayStart::Started);
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(f.session->engine().replayNext(), ReplayStep::EventDone)
          << "event " << i << " " << int(f.session->engine().lastHeader().type) << "/"
          << int(f.session->engine().lastHeader().subcode) << " reason " << int(f.session->engine().lastError());
      ASSERT_EQ(picture(*f.y.doc), expected[i]) << "after event " << i;
    }
    EXPECT_EQ(f.session->engine().replayNext(), ReplayStep::End);
  }
  ReplayFixture& f;
  std::vector<std::string> expected;
};

TEST(ReplayLayers, AttributesAndNamesReplayAsRecorded) {
  ReplayFixture f;
  f.paint(ReplayFixture::line(5, 5, 50, 30, 20));
  IDocEventRecorder& rec = *eventRecorderOf(f.x.doc->events());
  CLayerData& layer = *f.x.doc->getLayer(0);
  // Each change as the document's operation makes it: the event, then the value.
  ASSERT_TRUE(rec.recordLayerAttribute(0, 5, 16));
  layer.blendMode = 5;
  ASSERT_TRUE(rec.recordLayerAttribute(0, 120, 17));
  layer.opacity = 120;
  ASSERT_TRUE(rec.recordLayerAttribute(0, 1, 20));
  layer.protectAlpha = true;
  ASSERT_TRUE(rec.recordLayerEffect(0, true, 77, 90));
  layer.dissolve = true;
  layer.dissolveAmount = 90;
  layer.seedRandom(77);
  ASSERT_TRUE(rec.recordLayerName(0, "背景 layer"));
  layer.name = "背景 layer";
  ASSERT_TRUE(rec.recordMaskName(0, "選択"));
  f.x.doc->masks()->getMask(0)->name = "選択";
  CDocCompose(*f.x.doc).redraw(true);
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  EXPECT_EQ(f.replayAll(), ReplayStep::End);
  EXPECT_EQ(picture(*f.y.doc), picture(*f.x.doc));
  EXPECT_TRUE(f.y.doc->getLayer(0)->protectAlpha);
}

// The replayed attribute changes leave the layer's thumbnail to be drawn
// when it is shown: read then, it is the layer drawn whole, as it is on the
// recording document, also for a layer that lies off the canvas' origin.
TEST(ReplayLayers, AttributeChangesLeaveTheThumbnailOfTheWholeLayerWhenShown) {
  ReplayFixture f(96, 64);
  TPaper& d = *f.x.doc;
  ASSERT_TRUE(CLayerOps(d).newLayerEx(f.x.flow.get(), 1, true, 255, 3, 64, 96, true));
  f.tool.layerIndex = 1;
  f.paint(ReplayFixture::line(5, 5, 90, 60, 20));
  ASSERT_TRUE(CLayerOps(d).offsetLayer(f.x.flow.get(), 1, TPoint{7, 3}, true));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(CLayerOps(d).setLayerVisible(1, !d.getLayer(1)->visible, true));
  ASSERT_TRUE(CLayerOps(d).setLayerOpacity(1, 90, true));
  ASSERT_TRUE(CLayerOps(d).setLayerBlendMode(1, 2, true));
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  EXPECT_EQ(f.replayAll(), ReplayStep::End);
  EXPECT_EQ(picture(*f.y.doc), picture(d));
  for (int32_t layer : {0, 1}) {
    CLayerData& drawn = *d.getLayer(layer);
    ASSERT_TRUE(drawn.updateThumbnail());
    const TMTC* shown = f.y.doc->getLayer(layer)->freshThumbnail();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->size(), drawn.thumbnail->size()) << "layer " << layer;
    for (int32_t y = 0; y < shown->Height; ++y)
      for (int32_t x = 0; x < shown->Width; ++x)
        ASSERT_EQ(*shown->pixelAt(x, y), *drawn.thumbnail->pixelAt(x, y)) << "layer " << layer << " at " << x << "," << y;
  }
}

// Every operation of the document recorded on X, with its picture kept
// after each event, then replayed into Y event by event.
TEST(ReplayLayers, DocumentOperationsReplayEventByEvent) {
  ReplayFixture f;
  TPaper& d = *f.x.doc;
  TFlowImage& flow = *f.x.flow;
  EventPictures e(f);
  std::vector<std::string>& expected = e.expected;
  auto step = [&](const char* what, bool ok) { e.step(what, ok); };
  f.paint(ReplayFixture::line(5, 5, 50, 30, 20));
  expected.push_back(picture(d));
  step("bucket fill",
       CRegionTools(d).bucketFillLayer(flow, 0, TPoint{60, 45}, true, false, f.tool, SRegionFillSettings{}, true));
  step("bucket erase",
       CRegionTools(d).bucketFillLayer(flow, 0, TPoint{2, 45}, false, true, f.tool, SRegionFillSettings{}, true));
  step("magic wand", CRegionTools(d).magicWandSelect(flow, 0, TPoint{60, 2}, 0, true, SRegionFillSettings{}, true));
  step("new layer", CLayerOps(d).newLayerEx(&flow, 1, true, 200, 3, 48, 64, true));
  f.tool.setColor(0x00FF8000u);
  f.paint(ReplayFixture::line(60, 2, 3, 45, 30));
  expected.push_back(picture(d));
  step("named layer", CLayerOps(d).newLayer(&flow, 2, true, "紙", 0x8040A0C0u, 255, 3, 40, 50, true));
  step("blend mode", CLayerOps(d).setLayerBlendMode(2, 5, true));
  step("opacity", CLayerOps(d).setLayerOpacity(2, 128, true));
  step("protect alpha", CLayerOps(d).setProtectAlpha(1, 1, true));
  step("rename", CLayerOps(d).setLayerName(0, "下地", true));
  step("duplicate", CLayerOps(d).duplicateLayer(&flow, 1, true));
  step("move", CLayerOps(d).moveLayer(&flow, 3, 0, true));
  step("show only", CLayerOps(d).showOnlyLayer(1, true));
  step("show all", CLayerOps(d).showAllLayers(1, true, true));
  step("mirror layer", CImageTransform(d).layerCommand(flow, 1, true, kTransformMirror));
  step("rectangle selection", CMaskOps(d).maskFigureRect(flow, 1, TPointF{8, 6}, TPointF{40, 30}, 0, f.tool, true));
  step("invert selection", CMaskOps(d).maskInvert(flow, 1, true));
  step("fill colour", CLayerFill(d).fillLayerColor(flow, 1, 0x00336699u, f.tool, true, true));
  step("select all", CMaskOps(d).maskFillAll(flow, 1, true));
  step("new mask", CMaskOps(d).newMask(flow, 1, 0, true));
  step("ellipse selection",
       CMaskOps(d).maskFigureEllipse(flow, 1, TPointF{10, 10}, TPointF{50, 40}, 0.0, 0, f.tool, true));
  {
    SColorRangeEntry picked;
    picked.color = d.getLayer(1)->image->getPixel(30, 20);
    picked.range = 40;
    SColorRangeSettings settings;
    settings.count = 1;
    step("colour range", CColorRangeSelection(d).applyColorRangeSelection(flow, 1, true, &picked, settings, -1));
  }
  step("grow selection", CSelectExtent(d).applySelectExpand(-1, true, 0, 2));
  step("shrink selection", CSelectExtent(d).applySelectContract(-1, true, 0, 1));
  step("layer from selection", CLayerFill(d).newLayerFromSelection(flow, 1, 1, true, -1, true));
  step("magic wand, adding",
       CRegionTools(d).magicWandSelect(flow, 1, TPoint{30, 20}, 1, false, SRegionFillSettings{}, true));
  step("link", CLayerOps(d).linkLayer(&flow, 2, true, true));
  step("group visibility", CLayerOps(d).setLayerGroupVisible(1, 2, false, true));
  step("group offset", CLayerOps(d).offsetLinkGroup(&flow, 1, TPoint{3, 2}, 2, true));
  step("group offset with the selection", CLayerOps(d).offsetLinkGroupMask(&flow, 1, TPoint{-2, 1}, 2, -1, true));
  step("unlink", CLayerOps(d).linkLayer(&flow, 2, false, true));
  {
    TMTC image(12, 9);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 12; ++x) *image.pixelAt(x, y) = 0xFF000000u | uint32_t(x * 20) << 8 | uint32_t(y * 25);
    step("paste as a layer", CLayerOps(d).pasteLayerImage(&flow, image, "貼り付け", nullptr, true));
    step("paste into a layer", CLayerOps(d).pasteIntoLayer(&flow, 0, "", nullptr, image, true));
  }
  step("merge down", CLayerOps(d).mergeDown(&flow, 2, true));
  step("delete layer", CLayerOps(d).deleteLayer(&flow, 0, true));
  step("layer quarter turn", CImageTransform(d).rotateLayer90(flow, 0, true, false));
  step("rotate image", CImageTransform(d).rotateImage90(flow, true, true));
  step("canvas size", CImageTransform(d).resizeCanvas(flow, 60, 70, 4, true));
  step("layers zoom", CImageTransform(d).zoomLayers(flow, 66, 63, 2, true));
  // An undo in the middle drops its event from the recording.
  ASSERT_TRUE(CLayerFill(d).invertLayerAlpha(flow, 0, true));
  int32_t index = 0;
  TRect rect{};
  ASSERT_TRUE(d.undo(flow, index, rect));
  step("merge visible", CLayerOps(d).mergeVisible(&flow, true, false, true));
  e.replayEach();
}

// Canvas sizes on and off the tile grid, growing and shrinking, between
// strokes and fills on two layers (the working image of the first given back
// at each size) with a selection: the replay gives the picture of each event.
TEST(ReplayLayers, CanvasSizesBetweenStrokesReplayEventByEvent) {
  ReplayFixture f;
  TPaper& d = *f.x.doc;
  TFlowImage& flow = *f.x.flow;
  EventPictures e(f);
  auto step = [&](const char* what, bool ok) { e.step(what, ok); };
  auto stroke = [&](float x0, float y0, float x1, float y1) {
    f.paint(ReplayFixture::line(x0, y0, x1, y1, 12));
    e.expected.push_back(picture(d));
  };
  stroke(5, 5, 50, 30);
  step("bucket fill",
       CRegionTools(d).bucketFillLayer(flow, 0, TPoint{60, 45}, true, false, f.tool, SRegionFillSettings{}, true));
  step("grown on the grid", CImageTransform(d).resizeCanvas(flow, d.width() + 64, d.height() + 64, 8, true));
  stroke(70, 70, 20, 100);
  step("grown off the grid", CImageTransform(d).resizeCanvas(flow, d.width() + 5, d.height() + 3, 4, true));
  step("new layer", CLayerOps(d).newLayerEx(&flow, 1, true, 200, 3, 48, 64, true));
  f.tool.setColor(0x00FF8000u);
  stroke(10, 60, 40, 2);
  step("selection", CMaskOps(d).maskFigureRect(flow, 0, {30, 30}, {90, 80}, 0, f.tool, true));
  step("shrunk off the grid", CImageTransform(d).resizeCanvas(flow, d.width() - 7, d.height() - 33, 5, true));
  stroke(3, 3, 30, 40);
  step("shrunk on the grid", CImageTransform(d).resizeCanvas(flow, d.width() - 32, d.height() - 32, 8, true));
  step("selection again", CMaskOps(d).maskFigureRect(flow, 0, {4, 6}, {40, 30}, 0, f.tool, true));
  for (int32_t i = 0; i < 4; ++i)
    step("a pixel up and back", CImageTransform(d).resizeCanvas(flow, d.width() + (i % 2 ? 1 : -1),
                                                                d.height() + (i % 2 ? 3 : -3), 4, true));
  step("bucket fill after", CRegionTools(d).bucketFillLayer(flow, 0, TPoint{10, 12}, true, false, f.tool,
                                                            SRegionFillSettings{}, true));
  stroke(25, 5, 5, 25);
  e.replayEach();
}

// A layer moved far off the picture grows past the largest image (10,000
// pixels a side): the selections found over its whole image, a colour range
// with the layer as its source and a wand click on its empty part, are
// regions that wide, and they replay as they were made.
TEST(ReplayLayers, SelectionsOverALayerGrownPastTheLargestImageReplay) {
  ReplayFixture f(200, 40);
  TPaper& d = *f.x.doc;
  TFlowImage& flow = *f.x.flow;
  EventPictures e(f);
  f.paint(ReplayFixture::line(5, 5, 150, 30, 20));
  e.expected.push_back(picture(d));
  e.step("moved far right", CLayerOps(d).offsetLayer(&flow, 0, TPoint{10100, 0}, true));
  e.step("moved back", CLayerOps(d).offsetLayer(&flow, 0, TPoint{-10050, 0}, true));
  ASSERT_GT(d.getLayer(0)->imageWidth(), 10000);
  SColorRangeEntry picked;
  picked.color = f.tool.color;
  picked.range = 60;
  SColorRangeSettings settings;
  settings.count = 1;
  e.step("colour range of the layer",
         CColorRangeSelection(d).applyColorRangeSelection(flow, 0, true, &picked, settings, -1));
  ASSERT_GT(d.masks()->currentMask()->image->width(), 10000);
  e.step("no selection", CMaskOps(d).maskFillNone(flow, 0, true));
  e.step("wand on the empty part",
         CRegionTools(d).magicWandSelect(flow, 0, TPoint{190, 35}, 0, true, SRegionFillSettings{}, true));
  ASSERT_GT(d.masks()->currentMask()->image->width(), 10000);
  e.replayEach();
}

TEST(ReplayLayers, LinkGroupsMergeAndLeaveAsRecorded) {
  ReplayFixture f;
  TPaper& d = *f.x.doc;
  TFlowImage& flow = *f.x.flow;
  f.paint(ReplayFixture::line(5, 5, 50, 30, 20));
  for (int32_t i = 1; i <= 4; ++i) {
    ASSERT_TRUE(CLayerOps(d).newLayerEx(&flow, i, true, 200, i == 2 ? 0 : 3, 48, 64, true));
    f.tool.setColor(0x00102030u * static_cast<uint32_t>(i));
    f.paint(ReplayFixture::line(60 - 10 * i, 2, 3 + 5 * i, 45, 10));
  }
  ASSERT_TRUE(CLayerOps(d).linkLayer(&flow, 2, true, true));
  ASSERT_TRUE(CLayerOps(d).linkLayer(&flow, 4, true, true));
  ASSERT_TRUE(CLayerOps(d).mergeLinkGroup(&flow, 1, 2, true));
  ASSERT_TRUE(CLayerOps(d).removeLinkGroup(&flow, 2, 2, true));
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  EXPECT_EQ(f.replayAll(), ReplayStep::End);
  EXPECT_EQ(d.layerCount(), 2);
  EXPECT_EQ(picture(*f.y.doc), picture(d));
}

// The colour range's data block: its u32 length, the 20-byte settings with
// the count of colours, then `entries` colours of 8 bytes.
std::vector<uint8_t> colourRangeBlock(uint32_t count, uint32_t entries) {
  std::vector<uint8_t> b(4 + 20 + size_t(entries) * 8, 0);
  writeLE32(b.data(), uint32_t(b.size() - 4));
  writeLE32(b.data() + 4, count);
  for (uint32_t i = 0; i < entries; ++i) {
    writeLE32(b.data() + 24 + i * 8, 0x00FF0000u + i);
    b[24 + i * 8 + 4] = 1;
    b[24 + i * 8 + 5] = 50;
  }
  return b;
}

TEST(ReplayLayers, RegionFills) {
  {
    RawReplay r(StreamBuilder().imageCreate().packet(kPktRegionFill, 0, regionFill(4)).seal());
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    const uint64_t before = imageHash(*r.y.doc->getLayer(0)->image);
    EXPECT_EQ(r.engine->replayNext(), ReplayStep::EventDone);
    EXPECT_NE(imageHash(*r.y.doc->getLayer(0)->image), before);
  }
  const std::vector<StopCase> cases = {
      {"colour range without its data block", StreamBuilder().imageCreate().packet(kPktRegionFill, 32, regionFill(4)),
       ReplayError::BadField},
      {"colour range of more colours than its block holds",
       StreamBuilder().imageCreate().packet(kPktState, kStateColorRange, colourRangeBlock(3, 2)).packet(
           kPktRegionFill, 32, regionFill(4)),
       ReplayError::BadField},
      {"colour range of more colours than the table takes",
       StreamBuilder().imageCreate().packet(kPktState, kStateColorRange, colourRangeBlock(257, 257)).packet(
           kPktRegionFill, 32, regionFill(4)),
       ReplayError::BadField},
      {"region larger than its grid", StreamBuilder().imageCreate().packet(kPktRegionFill, 0, regionFill(5)),
       ReplayError::BadField},
      {"region of a different length", StreamBuilder().imageCreate().packet(kPktRegionFill, 0, regionFill(3)),
       ReplayError::BadField},
  };
  expectStops(cases);
  // A placed text paints its coverage into the current layer; the text
  // selection makes it the selection and leaves the pixels.
  for (const uint8_t subcode : {uint8_t(16), uint8_t(17)}) {
    RawReplay r(StreamBuilder().imageCreate().packet(kPktRegionFill, subcode, regionFill(4)).seal());
    ASSERT_EQ(r.engine->startLoaded(), ReplayStart::Started);
    const uint64_t before = imageHash(*r.y.doc->getLayer(0)->image);
    EXPECT_FALSE(r.y.doc->hasSelection());
    EXPECT_EQ(r.engine->replayNext(), ReplayStep::EventDone) << int(subcode);
    EXPECT_EQ(imageHash(*r.y.doc->getLayer(0)->image) != before, subcode == 16) << int(subcode);
    EXPECT_EQ(r.y.doc->hasSelection(), subcode == 17) << int(subcode);
  }
}

// A mirror or flip of the visible layers while none is visible changes
// nothing and is recorded; its undo and redo change nothing either, on the
// recording document and in the replay.
TEST(ReplayLayers, ATransformOfNoVisibleLayerUndoesToNothing) {
  for (const int code : {kTransformMirrorAll, kTransformFlipAll}) {
    SCOPED_TRACE(code);
    ReplayFixture f(70, 50);
    TPaper& d = *f.x.doc;
    TFlowImage& flow = *f.x.flow;
    f.tool.setColor(0);
    ASSERT_TRUE(CLayerFill(d).layerFigureRect(flow, 0, TPointF{4, 6}, TPointF{30, 40}, f.tool, true, true));
    ASSERT_TRUE(CLayerOps(d).newLayerEx(&flow, 1, true, 255, 3, 50, 70, true));
    ASSERT_TRUE(CLayerOps(d).newLayerEx(&flow, 2, true, 255, 3, 50, 70, true));
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(CLayerOps(d).setLayerVisible(i, false, true));
    const std::string before = picture(d);
    ASSERT_TRUE(CImageTransform(d).transformVisibleInPlace(flow, code, true));
    EXPECT_EQ(picture(d), before);
    ASSERT_TRUE(f.undo());
    EXPECT_EQ(picture(d), before) << "undone";
    ASSERT_TRUE(f.redo());
    EXPECT_EQ(picture(d), before) << "redone";
    ASSERT_TRUE(f.undo());
    ASSERT_EQ(f.startReplay(), ReplayStart::Started);
    EXPECT_EQ(f.replayAll(), ReplayStep::End);
    EXPECT_EQ(picture(*f.y.doc), before);
  }
}

TEST(ReplayLayers, BadFieldsAndMissingLayersStopTheReplay) {
  const std::vector<StopCase> cases = {
      {"blend mode out of range", StreamBuilder().imageCreate().packet(kPktLayer, 16, {0, 0, 200, 255, 1, 0}),
       ReplayError::BadField},
      {"no such layer", StreamBuilder().imageCreate().packet(kPktLayer, 17, {3, 0, 0, 255, 1, 0}),
       ReplayError::OperationFailed},
      {"link data not twice the count",
       StreamBuilder().imageCreate().packet(kPktLayerList, 0,
                                            {0, 0, 2, 0, 0, 0, 1, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2}),
       ReplayError::BadField},
      {"rename of no such mask", StreamBuilder().imageCreate().packet(kPktMask, 12, {9, 0, 2, 0, 'a', 0}),
       ReplayError::OperationFailed},
  };
  expectStops(cases);
}

// Default names count the layers and masks made; an undone one gives its
// number back, since its event leaves the recording and a replay never
// makes it. Redo takes the number again.
TEST(ReplayLayers, UndoneLayersAndMasksGiveTheirDefaultNamesBack) {
  ReplayFixture f;
  TPaper& d = *f.x.doc;
  TFlowImage& flow = *f.x.flow;
  int32_t index = 0;
  TRect rect{};
  ASSERT_TRUE(CLayerOps(d).newLayerCmd(&flow, 0, true));
  ASSERT_TRUE(CMaskOps(d).newMask(flow, d.currentLayerIndex(), d.masks()->current(), true));
  const std::string layerName = d.currentLayer()->name;
  const std::string maskName = d.masks()->currentMask()->name;
  ASSERT_TRUE(d.undo(flow, index, rect));
  ASSERT_TRUE(d.undo(flow, index, rect));
  ASSERT_TRUE(d.redo(flow, index, rect));
  EXPECT_EQ(d.currentLayer()->name, layerName);
  ASSERT_TRUE(d.undo(flow, index, rect));
  ASSERT_TRUE(CLayerOps(d).newLayerCmd(&flow, 2, true));
  ASSERT_TRUE(CMaskOps(d).duplicateMask(flow, d.currentLayerIndex(), 0, true));
  // The numbers of the undone layer and mask again.
  EXPECT_EQ(d.currentLayer()->name, layerName);
  EXPECT_EQ(d.masks()->currentMask()->name, maskName);
  ASSERT_EQ(f.startReplay(), ReplayStart::Started);
  EXPECT_EQ(f.replayAll(), ReplayStep::End);
  EXPECT_EQ(picture(*f.y.doc), picture(d));
}

// A recorded picture replays into the layer's tiles a band at a time: never
// a plane of its size (a replay with no memory for one still gives the
// picture), and its rows of one colour stay uniform tiles as in the layer
// it was recorded from. As a new layer, and into a layer (cut to it).
TEST(ReplayLayers, ARecordedPictureReplaysIntoTilesNeverWhole) {
  constexpr int32_t kW = 1024, kH = 512;  // flat above row 256, varied below
  TMTC image(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      *image.pixelAt(x, y) = y < 256 ? 0xFF336699u : 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y)) >> 8);
  const struct {
    const char* name;
    std::function<bool(ReplayFixture&)> paste;
    int32_t layer;  // the layer the picture went to
  } cases[] = {
      {"as a layer",
       [&image](ReplayFixture& f) { return CLayerOps(*f.x.doc).pasteLayerImage(f.x.flow.get(), image, "p", nullptr, true); },
       1},
      {"into a layer",
       [&image](ReplayFixture& f) { return CLayerOps(*f.x.doc).pasteIntoLayer(f.x.flow.get(), 0, "", nullptr, image, true); },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplayFixture f;
    ASSERT_TRUE(c.paste(f));
    ASSERT_EQ(f.startReplay(), ReplayStart::Started);
    constexpr size_t kPlaneBytes = size_t(kW) * kH * 4;
    const AllocFailHook before = setAllocFailHook([](size_t bytes) { return bytes >= kPlaneBytes; });
    const ReplayStep end = f.replayAll();
    (void)setAllocFailHook(before);
    EXPECT_EQ(end, ReplayStep::End);
    EXPECT_EQ(picture(*f.y.doc), picture(*f.x.doc));
    const CBlockVMTC& recorded = *f.x.doc->getLayer(c.layer)->image;
    const CBlockVMTC& replayed = *f.y.doc->getLayer(c.layer)->image;
    // (A flat tile cut by the layer's edge may turn uniform where the
    // recorded layer, filled from a plane, kept it committed.)
    EXPECT_LE(replayed.committedTiles(), recorded.committedTiles());
    EXPECT_LT(replayed.committedTiles(), replayed.tileCount() / 2 + 1);
  }
}

}  // namespace
}  // namespace pg::test
