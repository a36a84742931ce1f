// The drag tools: moving the layer, the selection or both by drag and by the
// cursor keys, the gradient line and the crop box.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "brush/stroke_settings.h"
#include "canvas/draw_window.h"
#include "canvas/tool_scratch.h"
#include "canvas_fixture.h"
#include "core/block_image.h"
#include "document/doc_recorder.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "record/event_store.h"
#include "test_support/fake_canvas_host.h"

namespace pg::test {
namespace drag_tools_test {

// Counts committed events, so a before and after difference is the number of recorded steps. The
// cast assumes the document's recorder is a CDocEventRecorder.
uint32_t eventsOf(TPaper& doc) { return static_cast<CDocEventRecorder*>(doc.events())->store().committedCount(); }

// A layer pixel at a document point (0 outside the layer's image).
uint32_t layerPixel(TPaper& doc, int32_t x, int32_t y) {
  const CLayerData* l = doc.currentLayer();
  // Document to layer image coordinates: with offsetX of 5, document x 100 reads image x 105.
  const int32_t lx = x + l->offsetX, ly = y + l->offsetY;
  if (lx < 0 || ly < 0 || lx >= l->imageWidth() || ly >= l->imageHeight()) return 0;
  return l->image->getPixel(lx, ly);
}

uint8_t selectionAt(TPaper& doc, int32_t x, int32_t y) {
  TPoint off{};
  const CBlockVCH* m = doc.selectionImage(off);
  // No selection image reads as 0; the returned offset shifts the document point into the mask's
  // own coordinates.
  return m == nullptr ? 0 : m->getPixelOr0(x + off.X, y + off.Y);
}

// Maps an image point to the rounded client point, so drags can be written in image coordinates at
// any zoom.
TPoint at(CanvasFixture& f, float x, float y) { return toPointRounded(f.shown({x, y})); }

// A fixture whose layer holds one red marker pixel at (100, 100).
struct MoveFixture : CanvasFixture {
  MoveFixture() {
    CLayerData* l = doc().currentLayer();
    // Written through the same offset that layerPixel adds, so layerPixel(100, 100) reads the
    // marker.
    EXPECT_TRUE(l->image->setPixel(100 + l->offsetX, 100 + l->offsetY, 0xFFFF0000u));
  }
};

constexpr uint32_t kRed = 0xFFFF0000u;

TEST(DragGeometry, SnappingAndConstraints) {
  struct Snap {
    float zoom;
    bool exact;
    TPoint in, out;
  };
  const Snap snaps[] = {
      {1.0f, true, {7, 9}, {7, 9}},   {1.0f, false, {7, 9}, {7, 9}},  {2.0f, true, {7, 9}, {6, 8}},
      {2.0f, false, {7, 9}, {3, 5}},  {3.0f, true, {-7, 10}, {-6, 9}}, {3.0f, false, {10, 10}, {5, 5}},
  };
  // The table fixes each expected result. In exact mode, the rows show each coordinate truncated
  // toward zero to a multiple of the zoom: 7 at zoom 2 gives 6, and -7 at zoom 3 gives -6.
  for (const Snap& s : snaps) EXPECT_EQ(snapToViewGrid(s.in, s.zoom, s.exact), s.out) << s.zoom << " " << s.exact;
  // A line at 44 degrees becomes 45 degrees with its length kept.
  const double a44 = 44.0 * std::numbers::pi / 180.0;
  const TPointF end = snapTo15Degrees({0, 0}, {static_cast<float>(100 * std::cos(a44)), static_cast<float>(100 * std::sin(a44))});
  EXPECT_NEAR(std::atan2(end.Y, end.X) * 180.0 / std::numbers::pi, 45.0, 0.01);
  EXPECT_NEAR(std::hypot(end.X, end.Y), 100.0, 0.01);
  // With the constraint, the corner keeps its signs but takes the longer side: from (10, 10), the
  // offset (-6, 20) becomes (-20, 20), giving (-10, 30).
  EXPECT_EQ(constrainedCorner({10, 10}, {4, 30}, true), (TPointF{-10, 30}));
  EXPECT_EQ(constrainedCorner({10, 10}, {4, 30}, false), (TPointF{4, 30}));
}

TEST(LayerMove, ADragIsOneRecordedStepThatUndoesExactly) {
  MoveFixture f;
  ASSERT_TRUE(f.shared.selectTool(ToolId::LayerMove));
  const uint32_t before = eventsOf(f.doc());
  // The net movement is (30, 10), so the marker goes from (100, 100) to (130, 110). The middle
  // point adds no event, because the whole drag is one step.
  f.drag({at(f, 50, 50), at(f, 60, 55), at(f, 80, 60)});
  EXPECT_EQ(eventsOf(f.doc()), before + 1);
  EXPECT_EQ(layerPixel(f.doc(), 130, 110), kRed);
  EXPECT_NE(layerPixel(f.doc(), 100, 100), kRed);
  EXPECT_TRUE(f.window->isModified());
  ASSERT_TRUE(f.window->undo());
  EXPECT_EQ(layerPixel(f.doc(), 100, 100), kRed);
  EXPECT_NE(layerPixel(f.doc(), 130, 110), kRed);
}

TEST(LayerMove, TheInfoPanelShowsTheOffsetAndTheGradientItsVector) {
  testing::FakeCanvasHost host;  // outlives the windows that report to it
  MoveFixture f;
  f.shared.setHost(&host);
  std::vector<std::pair<int32_t, TPointF>>& shown = host.toolInfos;
  ASSERT_TRUE(f.shared.selectTool(ToolId::LayerMove));
  f.drag({at(f, 50, 50), at(f, 80, 60)});
  ASSERT_GE(shown.size(), 2u);
  // Info kind 4 carries the layer offset: (0, 0) at the press and the total (30, 10) at the end.
  EXPECT_EQ(shown.front(), (std::pair<int32_t, TPointF>{4, {0, 0}}));
  EXPECT_EQ(shown.back(), (std::pair<int32_t, TPointF>{4, {30, 10}}));
  shown.clear();
  ASSERT_TRUE(f.shared.selectTool(ToolId::Gradation));
  f.drag({at(f, 50, 50), at(f, 80, 90)});
  ASSERT_GE(shown.size(), 2u);
  // The gradient reports kind 2 first and kind 3 last, and the last kind carries the line's
  // vector: (80, 90) minus (50, 50) gives (30, 40).
  EXPECT_EQ(shown.front().first, 2);
  EXPECT_EQ(shown.back().first, 3);
  EXPECT_NEAR(shown.back().second.X, 30.0f, 0.01f);
  EXPECT_NEAR(shown.back().second.Y, 40.0f, 0.01f);
}

TEST(LayerMove, ReleaseAtThePressAndEscapeChangeNothing) {
  MoveFixture f;
  ASSERT_TRUE(f.shared.selectTool(ToolId::LayerMove));
  const uint32_t before = eventsOf(f.doc());
  // Ends where it began, so the net move is zero and nothing is recorded.
  f.drag({at(f, 50, 50), at(f, 90, 90), at(f, 50, 50)});
  // Escape in the middle of a drag puts the layer back; the release is void.
  f.window->mouseDown(PointerButton::Left, kLeftBit, at(f, 50, 50), false);
  f.window->mouseMove(kLeftBit, at(f, 70, 80));
  // Before the release, the layer already shows the move of (20, 30).
  EXPECT_EQ(layerPixel(f.doc(), 120, 130), kRed);
  f.window->keyDown(keys::kEscape, false);
  f.window->mouseUp(PointerButton::Left, 0, at(f, 70, 80));
  EXPECT_EQ(eventsOf(f.doc()), before);
  EXPECT_EQ(layerPixel(f.doc(), 100, 100), kRed);
  EXPECT_FALSE(f.window->isModified());
  // Neither gesture left an undo step or a modified flag.
  EXPECT_FALSE(f.window->canUndo());
}

TEST(LayerMove, CursorKeysMoveInOneRecordedStep) {
  struct Case {
    bool shift;
    int32_t finish;  // Enter applies, Escape cancels, 0: the tool window's button (applies)
    int32_t moved;
  };
  const Case cases[] = {
      {false, keys::kEnter, 3}, {true, keys::kEnter, 30}, {false, keys::kEscape, 0}, {false, 0, 3}};
  for (const Case& c : cases) {
    testing::FakeCanvasHost host;
    MoveFixture f;
    f.shared.setHost(&host);
    // A reference, so the later check reads the host's count at that time.
    const int32_t& modeChanges = host.keyMoveChanges;
    ASSERT_TRUE(f.shared.selectTool(ToolId::LayerMove));
    SKeyState k;
    k.shift = c.shift;
    f.window->setKeyState(k);
    const uint32_t before = eventsOf(f.doc());
    for (int i = 0; i < 3; ++i) f.window->keyDown(keys::kRight, false);
    EXPECT_TRUE(f.window->isBusy());
    EXPECT_TRUE(f.window->inKeyMoveMode());
    // While the key move is pending, the window is busy and the tool is swapped for LayerKeyMove.
    // Finishing the move restores LayerMove.
    EXPECT_EQ(f.shared.currentTool(), ToolId::LayerKeyMove);
    if (c.finish != 0)
      f.window->keyDown(c.finish, false);
    else
      f.window->endKeyMoveMode();
    EXPECT_FALSE(f.window->isBusy());
    EXPECT_FALSE(f.window->inKeyMoveMode());
    EXPECT_EQ(modeChanges, 2);  // on and off
    EXPECT_EQ(f.shared.currentTool(), ToolId::LayerMove);
    // An applied move is one event whatever the number of presses; a cancelled one records
    // nothing.
    EXPECT_EQ(eventsOf(f.doc()), before + (c.moved != 0 ? 1u : 0u)) << c.moved;
    EXPECT_EQ(layerPixel(f.doc(), 100 + c.moved, 100), kRed) << c.moved;
    if (c.moved != 0) {
      ASSERT_TRUE(f.window->undo());
      EXPECT_EQ(layerPixel(f.doc(), 100, 100), kRed);
    }
  }
}

TEST(LayerMove, EndingTheKeyModeOutsideItChangesNothing) {
  MoveFixture f;
  ASSERT_TRUE(f.shared.selectTool(ToolId::LayerMove));
  const uint32_t before = eventsOf(f.doc());
  // With no key move pending, this is a no-op: no event, no tool change, no pixel moved.
  f.window->endKeyMoveMode();
  EXPECT_EQ(eventsOf(f.doc()), before);
  EXPECT_EQ(f.shared.currentTool(), ToolId::LayerMove);
  EXPECT_EQ(layerPixel(f.doc(), 100, 100), kRed);
}

TEST(LayerMove, AToolChangeAppliesAPendingKeyMove) {
  MoveFixture f;
  ASSERT_TRUE(f.shared.selectTool(ToolId::LayerMove));
  f.window->keyDown(keys::kDown, false);
  ASSERT_TRUE(f.shared.selectTool(ToolId::Brush));
  EXPECT_FALSE(f.window->isBusy());
  // Switching tools applied the pending Down press: the marker goes from (100, 100) to (100, 101).
  EXPECT_EQ(layerPixel(f.doc(), 100, 101), kRed);
}

TEST(LayerMove, MovesFarBeyondTheImageAreSafe) {
  MoveFixture f;
  ASSERT_TRUE(f.shared.selectTool(ToolId::LayerMove));
  f.window->setZoomRatio(1, 16, {200, 150});
  // 10,000 pixels and more at 1/16: the move is made or refused, never a crash,
  // and whatever was made undoes.
  f.drag({at(f, 0, 0), at(f, 10000, 0)});
  f.drag({at(f, 0, 0), at(f, 0, -12000)});
  while (f.window->canUndo()) ASSERT_TRUE(f.window->undo());
  EXPECT_EQ(layerPixel(f.doc(), 100, 100), kRed);
}

TEST(SelectionMove, TheOutlineFollowsAndTheReleaseMovesTheSelection) {
  CanvasFixture f;
  TPaper& doc = f.doc();
  // A 20..60 rectangle selected through the mask operations, before any move tool is chosen.
  ASSERT_TRUE(CMaskOps(doc).maskFigureRect(f.window->flow(), doc.currentLayerIndex(), {20, 20}, {60, 60}, 0,
                                 f.shared.toolStroke(), true));
  ASSERT_EQ(selectionAt(doc, 30, 30), 255);
  for (ToolId tool : {ToolId::SelectionMove, ToolId::LayerMoveWithSelection}) {
    ASSERT_TRUE(f.shared.selectTool(tool));
    const uint32_t before = eventsOf(doc);
    // The net movement is (100, 0), so the selected point (30, 30) ends at (130, 30). Both tools
    // record one step for it.
    f.drag({at(f, 30, 30), at(f, 60, 40), at(f, 130, 30)});
    EXPECT_EQ(eventsOf(doc), before + 1);
    EXPECT_EQ(selectionAt(doc, 130, 30), 255);
    EXPECT_EQ(selectionAt(doc, 30, 30), 0);
    ASSERT_TRUE(f.window->undo());
    EXPECT_EQ(selectionAt(doc, 30, 30), 255);
    EXPECT_EQ(selectionAt(doc, 130, 30), 0);
  }
}

TEST(SelectionMove, EscapePutsTheOutlineBack) {
  CanvasFixture f;
  TPaper& doc = f.doc();
  ASSERT_TRUE(CMaskOps(doc).maskFigureRect(f.window->flow(), doc.currentLayerIndex(), {20, 20}, {60, 60}, 0,
                                 f.shared.toolStroke(), true));
  ASSERT_TRUE(f.shared.selectTool(ToolId::SelectionMove));
  const uint32_t before = eventsOf(doc);
  f.window->mouseDown(PointerButton::Left, kLeftBit, at(f, 30, 30), false);
  // Taken at the press: the drag shifts the outline origin by the pointer's (60, 40), and Escape
  // restores it.
  const TPoint origin = doc.masks()->getAntsOrigin();
  f.window->mouseMove(kLeftBit, at(f, 90, 70));
  EXPECT_EQ(doc.masks()->getAntsOrigin(), (TPoint{origin.X + 60, origin.Y + 40}));
  f.window->keyDown(keys::kEscape, false);
  EXPECT_EQ(doc.masks()->getAntsOrigin(), origin);
  f.window->mouseUp(PointerButton::Left, 0, at(f, 90, 70));
  EXPECT_EQ(eventsOf(doc), before);
  EXPECT_EQ(selectionAt(doc, 30, 30), 255);
}

TEST(Gradient, ShiftSnapsTo15DegreesKeepingTheLength) {
  CanvasFixture f;
  ASSERT_TRUE(f.shared.selectTool(ToolId::Gradation));
  const double a = 44.0 * std::numbers::pi / 180.0;
  const TPoint end = at(f, static_cast<float>(100 + 100 * std::cos(a)), static_cast<float>(100 + 100 * std::sin(a)));
  const uint32_t before = eventsOf(f.doc());
  f.drag({at(f, 100, 100), end}, kShiftBit);
  EXPECT_EQ(eventsOf(f.doc()), before + 1);
  SFixPoint p0{}, p1{};
  f.doc().docGradient().getPoints(p0, p1);
  // The end points are stored as 16.16 fixed point, hence the division by 65536. Rounding the drag
  // to window pixels is why the tolerances are looser than in the geometry test.
  const double dx = (p1.X - p0.X) / 65536.0, dy = (p1.Y - p0.Y) / 65536.0;
  EXPECT_NEAR(std::atan2(dy, dx) * 180.0 / std::numbers::pi, 45.0, 0.5);
  EXPECT_NEAR(std::hypot(dx, dy), 100.0, 1.5);
  EXPECT_TRUE(f.window->canUndo());
}

TEST(Crop, TheBoxIsClippedAndAnEmptyBoxDoesNothing) {
  CanvasFixture f;
  ASSERT_TRUE(f.shared.selectTool(ToolId::Crop));
  const uint32_t before = eventsOf(f.doc());
  // No size: nothing.
  f.drag({at(f, 50, 50), at(f, 50, 90)});
  EXPECT_EQ(f.doc().width(), 400);
  EXPECT_EQ(eventsOf(f.doc()), before);
  // Partly outside: clipped to the image.
  f.drag({at(f, 300, 200), at(f, 450, 350)});
  EXPECT_EQ(f.doc().width(), 100);
  EXPECT_EQ(f.doc().height(), 100);
  EXPECT_EQ(eventsOf(f.doc()), before + 1);
  ASSERT_TRUE(f.window->undo());
  EXPECT_EQ(f.doc().width(), 400);
}

TEST(Crop, TheExtensionKeyGrowsTheCanvasToTheBox) {
  // Alt in the first shortcut mode, Shift in the second (where Shift also
  // makes the box a square).
  for (const int32_t mode : {0, 1}) {
    CanvasFixture f;
    // Set before the tool is chosen, so the crop reads the key layout of this mode.
    f.shared.prefs.shortcutMode = mode;
    ASSERT_TRUE(f.shared.selectTool(ToolId::Crop));
    CLayerData& layer = *f.doc().currentLayer();
    EXPECT_TRUE(layer.image->setPixel(310, 205, 0xFF123456u));
    const uint32_t before = eventsOf(f.doc());
    // With the extension key, the full 150 by 150 box becomes the canvas, and the image point
    // (310, 205) lands at (10, 5).
    f.drag({at(f, 300, 200), at(f, 450, 350)}, mode == 0 ? kAltBit : kShiftBit);
    EXPECT_EQ(f.doc().width(), 150) << mode;
    EXPECT_EQ(f.doc().height(), 150) << mode;
    EXPECT_EQ(eventsOf(f.doc()), before + 1) << mode;
    const CLayerData& cropped = *f.doc().currentLayer();
    EXPECT_EQ(cropped.image->getPixel(10 + cropped.offsetX, 5 + cropped.offsetY), 0xFF123456u) << mode;
    ASSERT_TRUE(f.window->undo());
    EXPECT_EQ(f.doc().width(), 400) << mode;
    // A box wholly beside the image does nothing, held key or not.
    f.drag({at(f, 420, 20), at(f, 480, 60)}, mode == 0 ? kAltBit : kShiftBit);
    EXPECT_EQ(f.doc().width(), 400) << mode;
  }
}

}  // namespace drag_tools_test
}  // namespace pg::test
