// The window's working image (the flow image) is a full-size copy made only
// when painting first needs it: a new document has none, and each tool that
// paints, fills, selects or places text works on a window whose working
// image was never made, to the pixels it gives where it was made first, and
// its recording replays to them in a window whose working image was never
// made either.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "brush/stroke_settings.h"
#include "canvas/draw_window.h"
#include "canvas/text_tool.h"
#include "canvas/tool_numbering.h"
#include "canvas_fixture.h"
#include "document/layer_ops.h"
#include "replay_saved_events.h"
#include "core/block_image.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "io/thumbnail_document.h"
#include "record/event_file.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace working_image_test {

// Every layer's pixels and every mask's values, with their offsets.
struct SPicture {
  std::vector<uint32_t> layers;
  std::vector<uint8_t> masks;
  bool operator==(const SPicture&) const = default;
};

SPicture pictureOf(TPaper& doc) {
  SPicture p;
  for (int32_t i = 0; i < doc.layers()->count(); ++i) {
    const CLayerData& l = *doc.layers()->getLayer(i);
    p.layers.insert(p.layers.end(), {uint32_t(l.offsetX), uint32_t(l.offsetY), uint32_t(l.imageWidth())});
    for (int32_t y = 0; y < l.imageHeight(); ++y)
      for (int32_t x = 0; x < l.imageWidth(); ++x) p.layers.push_back(l.image->getPixel(x, y));
  }
  for (int32_t i = 0; i < doc.masks()->count(); ++i) {
    const CMaskData& m = *doc.masks()->getMask(i);
    if (!m.hasImage()) continue;
    p.masks.insert(p.masks.end(), {uint8_t(m.offsetX), uint8_t(m.offsetY), uint8_t(m.imageWidth())});
    for (int32_t y = 0; y < m.imageHeight(); ++y)
      for (int32_t x = 0; x < m.imageWidth(); ++x) p.masks.push_back(m.image->getPixel(x, y));
  }
  return p;
}

TPoint at(CanvasFixture& f, float x, float y) { return toPointRounded(f.shown({x, y})); }

void click(CanvasFixture& f, TPoint p) {
  f.window->mouseDown(PointerButton::Left, kLeftBit, p, false);
  f.window->mouseUp(PointerButton::Left, 0, p);
}

STextToolSettings someText() {
  STextToolSettings s;
  s.faceName = "IPAGothic";
  s.charSet = kShiftJisCharSet;
  s.size = 28;
  s.text = "Abc\nかな";
  return s;
}

TEST(WorkingImage, EachToolWorksWhereItWasNeverMadeAndReplaysAlike) {
  struct Step {
    const char* what;
    std::function<void(CanvasFixture&)> run;
  };
  const Step steps[] = {
      {"stroke",
       [](CanvasFixture& f) {
         ASSERT_TRUE(f.shared.selectTool(ToolId::Brush));
         f.drag({at(f, 20, 30), at(f, 80, 60), at(f, 150, 40), at(f, 220, 120)});
       }},
      {"bucket fill over a stroke",
       [](CanvasFixture& f) {
         ASSERT_TRUE(f.shared.selectTool(ToolId::Brush));
         f.drag({at(f, 10, 150), at(f, 390, 150)});
         f.shared.useDocumentSeedFill();
         f.shared.setMainColor(0x30A050);
         ASSERT_TRUE(f.shared.selectTool(ToolId::BucketFill));
         click(f, at(f, 200, 40));
       }},
      {"rectangle selection, then fill all and invert",
       [](CanvasFixture& f) {
         ASSERT_TRUE(f.shared.selectTool(ToolId::SelectRectangle));
         f.drag({at(f, 30, 40), at(f, 120, 90)});
         TFlowImage& flow = f.window->flow();
         ASSERT_TRUE(CMaskOps(f.doc()).maskInvert(flow, f.doc().currentLayerIndex(), true));
       }},
      {"fill of the whole mask",
       [](CanvasFixture& f) {
         ASSERT_TRUE(CMaskOps(f.doc()).maskFillAll(f.window->flow(), f.doc().currentLayerIndex(), true));
       }},
      {"text",
       [](CanvasFixture& f) {
         CTextToolSession session(*f.window, {60, 50}, false);
         ASSERT_TRUE(session.commit(someText()));
       }},
      {"text as a selection",
       [](CanvasFixture& f) {
         CTextToolSession session(*f.window, {60, 50}, true);
         ASSERT_TRUE(session.commit(someText()));
       }},
  };
  pg::testing::TempFolder dir;
  for (const Step& s : steps) {
    CanvasFixture never;
    CanvasFixture made;
    ASSERT_FALSE(never.window->flow().isMade()) << s.what;
    ASSERT_TRUE(made.window->flow().make()) << s.what;
    const SPicture blank = pictureOf(never.doc());
    for (CanvasFixture* f : {&never, &made}) {
      f->shared.setMainColor(0x2040C0);
      s.run(*f);
    }
    const SPicture done = pictureOf(never.doc());
    EXPECT_NE(done, blank) << s.what;
    EXPECT_TRUE(done == pictureOf(made.doc())) << s.what;
    CanvasFixture replayed;
    ASSERT_FALSE(replayed.window->flow().isMade()) << s.what;
    replaySavedEvents(never, dir.file("steps.ke4"), replayed);
    EXPECT_TRUE(pictureOf(replayed.doc()) == done) << s.what;
  }
}

// Looking at a document, switching layers and undoing what did not paint
// leave the working image unmade; the first stroke makes it.
TEST(WorkingImage, OnlyPaintingMakesIt) {
  CanvasFixture f;
  TFlowImage& flow = f.window->flow();
  EXPECT_FALSE(flow.isMade());
  ASSERT_TRUE(CLayerOps(f.doc()).newLayerCmd(&flow, 3, true));
  ASSERT_TRUE(CLayerOps(f.doc()).setCurrentLayer(&flow, 0));
  ASSERT_TRUE(f.window->undo());
  f.window->paintPending();
  EXPECT_FALSE(flow.isMade());
  ASSERT_TRUE(f.shared.selectTool(ToolId::Brush));
  f.drag({at(f, 20, 30), at(f, 80, 60)});
  EXPECT_TRUE(flow.isMade());
}

}  // namespace working_image_test
}  // namespace pg::test
