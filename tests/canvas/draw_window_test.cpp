// The document window's logic: the edit gate, temporary tools, shortcut
// keys, handler dispatch and the stroke input.
#include "canvas/draw_window.h"

#include <gtest/gtest.h>

#include "brush/stroke_settings.h"
#include "brush/tone_list.h"
#include "canvas/temporary_tools.h"
#include "canvas_fixture.h"
#include "document/doc_recorder.h"
#include "core/block_image.h"
#include "document/doc_setup.h"
#include "document/layer_data.h"
#include "document/undo_mngr_ex.h"
#include "document/doc_fixture.h"
#include "platform/message_service.h"
#include "platform/res_ids.h"
#include "platform/string_table.h"

namespace pg::test {
namespace {

// Reaches the recording store behind a document's events. The cast holds only while the document's
// events object is a CDocEventRecorder, which every document passed in here is expected to have.
CEventMngr& storeOf(TPaper& doc) { return static_cast<CDocEventRecorder*>(doc.events())->store(); }

// ---- edit gate ----

TEST(EditGate, EachRefusingConditionAloneClosesTheGate) {
  // One refusing condition: a label for the failure message, and a function that puts a fresh
  // fixture into that condition alone.
  struct Case {
    const char* what;
    void (*setUp)(CanvasFixture&);
  };
  // Five conditions are covered: render mode, a running modal dialog, two input-state bits
  // (key-move mode and a running end handler), and a stroke opened by a left press.
  const Case cases[] = {
      {"render mode", [](CanvasFixture& f) { f.shared.renderMode = true; }},
      {"modal dialog", [](CanvasFixture& f) { f.shared.modalRunning = true; }},
      {"busy", [](CanvasFixture& f) { f.window->toolState().inputState |= input::kKeyMoveMode; }},
      {"end handler", [](CanvasFixture& f) { f.window->toolState().inputState |= input::kEndRunning; }},
      {"stroke open", [](CanvasFixture& f) { f.window->mouseDown(PointerButton::Left, kLeftBit, {100, 100}, false); }},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh fixture, so one case's condition never adds to the next one's.
    CanvasFixture f;
    // Checking that the gate is open first shows that the refusal below comes from setUp and
    // nothing else.
    EXPECT_TRUE(f.window->canEdit(true, false, true)) << c.what;
    c.setUp(f);
    EXPECT_FALSE(f.window->canEdit(true, false, true)) << c.what;
    EXPECT_FALSE(f.window->canUndo()) << c.what;
  }
}

TEST(EditGate, UndoAndRedoGoThroughTheGateAndRestoreTheLayer) {
  CanvasFixture f;
  EXPECT_FALSE(f.window->canUndo());
  // A three-point drag with the default brush leaves exactly one undo step to work with.
  f.drag({{100, 100}, {160, 120}, {220, 140}});
  ASSERT_TRUE(f.window->canUndo());
  f.shared.modalRunning = true;
  // With a modal dialog running, undo returns false, and the step is still there for the undo
  // after it.
  EXPECT_FALSE(f.window->undo());
  f.shared.modalRunning = false;
  EXPECT_TRUE(f.window->undo());
  EXPECT_TRUE(f.window->canRedo());
  // The one redo step is used here, so nothing is left to redo afterwards.
  EXPECT_TRUE(f.window->redo());
  EXPECT_FALSE(f.window->canRedo());
}

TEST(EditGate, ClearingTheUndoStepsAsksFirst) {
  CanvasFixture f;
  f.drag({{100, 100}, {160, 120}, {220, 140}});
  // Answering No still makes clearUndo return true, but the steps stay. Only a Yes removes them.
  f.host.answer = kAnswerNo;
  EXPECT_TRUE(f.window->clearUndo());
  EXPECT_EQ(f.host.lastQuestion, resString(kResAskClearUndo));
  EXPECT_TRUE(f.window->canUndo());
  f.host.answer = kAnswerYes;
  EXPECT_TRUE(f.window->clearUndo());
  EXPECT_FALSE(f.window->canUndo());
  // Not while a stroke is open: nothing is asked.
  const int32_t asked = f.host.questions;
  f.window->mouseDown(PointerButton::Left, kLeftBit, {100, 100}, false);
  EXPECT_FALSE(f.window->clearUndo());
  EXPECT_EQ(f.host.questions, asked);
  // Releasing the button closes the stroke, so the fixture is not left with an open stroke.
  f.window->mouseUp(PointerButton::Left, 0, {100, 100});
}

// ---- temporary tools ----

TEST(TemporaryTools, KeysChooseTheToolByShortcutMode) {
  // One key combination in one context: the shortcut mode, the tool in use, whether a selection
  // exists, and the temporary tool expected (None when no tool is taken).
  struct Case {
    SKeyState keys;
    int32_t mode;
    ToolId current;
    bool hasSelection;
    ToolId expected;
  };
  // SKeyState's fields run shift, alt, ctrl, space, the order the failure message prints them. For
  // example, ctrlAlt is {false, true, true, false}.
  const SKeyState none{}, space{false, false, false, true}, ctrlSpace{false, false, true, true},
      ctrlAltSpace{false, true, true, true}, ctrlAlt{false, true, true, false}, alt{false, true, false, false},
      altSpace{false, true, false, true}, shift{true, false, false, false};
  // In mode 0, Space gives the hand, Ctrl+Space zoom in, Ctrl+Alt+Space zoom out, and Alt the
  // eyedropper. With the rectangle-select tool, or auto-select with a selection, Alt gives none,
  // and Alt turns zoom in into zoom out. Mode 1 maps Alt to rotation and Shift to the eyedropper.
  // Mode 2 refuses Space.
  const Case cases[] = {
      {none, 0, ToolId::Brush, false, ToolId::None},
      {space, 0, ToolId::Brush, false, ToolId::HandScroll},
      {ctrlSpace, 0, ToolId::Brush, false, ToolId::ZoomIn},
      {ctrlAltSpace, 0, ToolId::Eyedropper, false, ToolId::ZoomOut},
      {ctrlAlt, 0, ToolId::Brush, false, ToolId::BrushSizeDrag},
      {ctrlAlt, 0, ToolId::SelectRectangle, false, ToolId::None},
      {altSpace, 0, ToolId::Brush, false, ToolId::ViewRotation},
      {alt, 0, ToolId::Brush, false, ToolId::Eyedropper},
      {alt, 0, ToolId::SelectRectangle, false, ToolId::None},
      {alt, 0, ToolId::AutoSelect, true, ToolId::None},
      {alt, 0, ToolId::AutoSelect, false, ToolId::Eyedropper},
      {alt, 0, ToolId::ZoomIn, false, ToolId::ZoomOut},
      {alt, 1, ToolId::Brush, false, ToolId::ViewRotation},
      {shift, 1, ToolId::Brush, false, ToolId::Eyedropper},
      {shift, 1, ToolId::HandScroll, false, ToolId::None},
      {shift, 0, ToolId::Brush, false, ToolId::None},
      {space, 2, ToolId::Brush, false, ToolId::None},
  };
  for (const Case& c : cases) {
    // A fresh context per case leaves the fields the case does not set at their defaults.
    STempToolContext ctx;
    ctx.current = c.current;
    ctx.shortcutMode = c.mode;
    ctx.hasSelection = c.hasSelection;
    // The message prints the four keys as digits, then the mode and the current tool's byte.
    EXPECT_EQ(temporaryToolForKeys(c.keys, ctx), c.expected)
        << "keys " << c.keys.shift << c.keys.alt << c.keys.ctrl << c.keys.space << " mode " << c.mode << " tool "
        << int{byteOf(c.current)};
  }
  // The right button takes only zoom, eyedropper and hand tools.
  STempToolContext ctx;
  EXPECT_EQ(temporaryToolForButton(PointerButton::Right, ctrlAlt, ctx), ToolId::BrushSizeDrag);
  EXPECT_EQ(temporaryToolForButton(PointerButton::Right, space, ctx), ToolId::HandScroll);
  // A selection tool with the pointer inside the selection gives SelectionMove to a left press but
  // nothing to a right press.
  ctx.current = ToolId::SelectRectangle;
  ctx.hasSelection = true;
  ctx.pointerInSelection = true;
  EXPECT_EQ(temporaryToolForButton(PointerButton::Left, none, ctx), ToolId::SelectionMove);
  EXPECT_EQ(temporaryToolForButton(PointerButton::Right, none, ctx), ToolId::None);
  // Every choice of the middle-button preference has its tool.
  const ToolId middle[] = {ToolId::HandScroll,    ToolId::ViewRotation,    ToolId::BrushSizeDrag, ToolId::LayerMove,
                           ToolId::Gradation,     ToolId::FillRectangle,   ToolId::FillFreehand,  ToolId::BucketFill,
                           ToolId::SelectRectangle, ToolId::SelectFreehand, ToolId::AutoSelect};
  // Indices 0 to 10 of the middle-button preference map to the table above, in order.
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(middle)); ++i) EXPECT_EQ(middleButtonTool(i), middle[i]) << i;
  // Values outside the table, above or below, fall back to HandScroll, the tool at index 0.
  EXPECT_EQ(middleButtonTool(99), ToolId::HandScroll);
  EXPECT_EQ(middleButtonTool(-1), ToolId::HandScroll);
}

TEST(TemporaryTools, CtrlSpaceClickZoomsAndTheToolComesBack) {
  CanvasFixture f;
  f.window->setKeyState({false, false, true, true});
  const float before = f.doc().view().zoomValue();
  // Ctrl rides in the button flags as well as in the key state set above.
  f.window->mouseDown(PointerButton::Left, kLeftBit | kCtrlBit, {250, 200}, false);
  EXPECT_EQ(f.shared.currentTool(), ToolId::ZoomIn);
  // The zoom happens on this release. The tool then returns to the brush and every input-state bit
  // is cleared.
  f.window->mouseUp(PointerButton::Left, kCtrlBit, {250, 200});
  EXPECT_GT(f.doc().view().zoomValue(), before);
  EXPECT_EQ(f.shared.currentTool(), ToolId::Brush);
  EXPECT_EQ(f.window->toolState().inputState, 0);
  // Alt added zooms out.
  f.window->setKeyState({false, true, true, true});
  const float in = f.doc().view().zoomValue();
  f.window->mouseDown(PointerButton::Left, kLeftBit, {250, 200}, false);
  f.window->mouseUp(PointerButton::Left, 0, {250, 200});
  EXPECT_LT(f.doc().view().zoomValue(), in);
  // No stroke was painted by either click.
  EXPECT_FALSE(f.window->canUndo());
}

TEST(TemporaryTools, SpaceDragAndMiddleDragScrollTheView) {
  // The document is larger than the window, so there is room to scroll both ways.
  CanvasFixture f(2000, 1500);
  // The shown position of the document's centre marks where the view stands.
  const TPointF before = f.shown({1000, 750});
  f.window->setKeyState({false, false, false, true});
  f.drag({{200, 200}, {230, 210}, {260, 220}});
  f.window->setKeyState({});
  TPointF after = f.shown({1000, 750});
  // The pointer moved 60 right and 20 down, from (200,200) to (260,220). The marker moves the same
  // window distance, so the scroll follows the pointer one to one.
  EXPECT_NEAR(after.X - before.X, 60.0f, 0.01f);
  EXPECT_NEAR(after.Y - before.Y, 20.0f, 0.01f);
  // The fixture's middle-button preference is left as it is, and the test expects a middle drag to
  // scroll.
  f.window->mouseDown(PointerButton::Middle, kMiddleBit, {200, 200}, false);
  f.window->mouseMove(kMiddleBit, {180, 200});
  f.window->mouseUp(PointerButton::Middle, 0, {180, 200});
  // A 20-pixel drag to the left moves the marker 20 pixels to the left.
  EXPECT_NEAR(f.shown({1000, 750}).X - after.X, -20.0f, 0.01f);
  EXPECT_EQ(f.shared.currentTool(), ToolId::Brush);
  EXPECT_FALSE(f.window->canUndo());
}

// ---- dispatch ----

TEST(Dispatch, SecondPressesAreIgnoredAndUnknownButtonsBeep) {
  CanvasFixture f;
  // The hand tool keeps the left press's input state unchanged while the later events arrive.
  f.shared.selectMode(ToolMode::Hand);
  f.window->mouseDown(PointerButton::Left, kLeftBit, {100, 100}, false);
  const uint16_t held = f.window->toolState().inputState;
  // A second press while the left button is held changes no input-state bit, and neither does that
  // button's release.
  f.window->mouseDown(PointerButton::Right, kLeftBit | kRightBit, {100, 100}, false);
  EXPECT_EQ(f.window->toolState().inputState, held);
  f.window->mouseUp(PointerButton::Right, kLeftBit, {100, 100});
  EXPECT_EQ(f.window->toolState().inputState, held);
  f.window->mouseUp(PointerButton::Left, 0, {100, 100});
  EXPECT_EQ(f.window->toolState().inputState, 0);
  // A press from a button the window does not know makes one beep.
  f.window->mouseDown(PointerButton::Other, 0, {100, 100}, false);
  EXPECT_EQ(f.host.beeps, 1);
  // The middle button holds its tool (layer move) for the press only.
  f.shared.prefs.mouseMBtnFunc = 3;
  const ToolId selected = f.shared.currentTool();
  f.window->mouseDown(PointerButton::Middle, kMiddleBit, {100, 100}, false);
  EXPECT_EQ(f.shared.currentTool(), ToolId::LayerMove);
  f.window->mouseUp(PointerButton::Middle, 0, {100, 100});
  // The beep count stays at 1, so the middle press and release are handled without a beep.
  EXPECT_EQ(f.host.beeps, 1);
  EXPECT_EQ(f.window->toolState().inputState, 0);
  EXPECT_EQ(f.shared.currentTool(), selected);
}

TEST(Dispatch, ToolTablesHaveTheirSlotsAndUnbuiltClassesCannotBeSelected) {
  // Handler slots may be empty. Brush has a left press but no right drag and no key handler, zoom
  // shares one press handler between both buttons, and hand handles keys.
  EXPECT_NE(toolHandlersOf(ToolClass::Brush).leftDown, nullptr);
  EXPECT_EQ(toolHandlersOf(ToolClass::Brush).rightDrag, nullptr);
  EXPECT_EQ(toolHandlersOf(ToolClass::Zoom).leftDown, toolHandlersOf(ToolClass::Zoom).rightDown);
  EXPECT_NE(toolHandlersOf(ToolClass::Hand).key, nullptr);
  EXPECT_EQ(toolHandlersOf(ToolClass::Brush).key, nullptr);
  // A class value outside the known ones yields an empty table rather than a handler.
  EXPECT_EQ(toolHandlersOf(static_cast<ToolClass>(200)).leftDown, nullptr);
  CCanvasShared shared;
  EXPECT_TRUE(shared.selectMode(ToolMode::LayerMove));
  // TextDraw cannot be selected, so selectMode returns false.
  EXPECT_FALSE(shared.selectMode(ToolMode::TextDraw));
  // The seed tools wait for the fill operation.
  EXPECT_FALSE(shared.selectMode(ToolMode::BucketFill));
  shared.seedFill = [](TPaper&, TFlowImage&, const SSeedFillRequest&) { return true; };
  EXPECT_TRUE(shared.selectMode(ToolMode::BucketFill));
  EXPECT_TRUE(shared.selectMode(ToolMode::Eraser));
  // The eraser mode keeps the brush tool and switches only the stroke's kind.
  EXPECT_EQ(shared.toolStroke().kind, skEraser);
  EXPECT_EQ(shared.currentTool(), ToolId::Brush);
}

TEST(Dispatch, ChangingTheToolMidStrokeEndsTheStroke) {
  CanvasFixture f;
  f.window->mouseDown(PointerButton::Left, kLeftBit, {100, 100}, false);
  f.window->mouseMove(kLeftBit, {150, 120});
  f.window->mouseMove(kLeftBit, {200, 140});
  ASSERT_TRUE(f.window->isStrokeOpen());
  // Switching tools while the stroke is open ends it and records it as one undo step. It also
  // drops the left-held bit.
  f.shared.selectMode(ToolMode::Hand);
  EXPECT_FALSE(f.window->isStrokeOpen());
  EXPECT_EQ(f.window->toolState().inputState & input::kLeftHeld, 0);
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 1);
}

TEST(Dispatch, RotationClickWithoutMovementResetsAndEscapeRestores) {
  CanvasFixture f(800, 600);
  // The first argument turns rotation on and the second sets the angle, so the window starts
  // rotated by -30 degrees.
  f.window->setViewRotation(true, -30.0f);
  f.shared.selectMode(ToolMode::ViewRotation);
  // A press and release at one spot, without movement, resets the rotation entirely.
  f.window->mouseDown(PointerButton::Left, kLeftBit, {300, 100}, false);
  f.window->mouseUp(PointerButton::Left, 0, {300, 100});
  EXPECT_FALSE(f.window->isRotated());
  f.window->setViewRotation(true, -30.0f);
  // The angle is kept before the drag so that the angle Escape restores can be compared with it.
  const float angle = f.doc().view().angleDeg();
  f.window->mouseDown(PointerButton::Left, kLeftBit, {400, 200}, false);
  f.window->mouseMove(kLeftBit, {250, 380});
  EXPECT_NE(f.doc().view().angleDeg(), angle);
  // Escape returns true when the tool takes it. It puts back the angle the drag started from and
  // releases the held left button.
  EXPECT_TRUE(f.window->keyDown(keys::kEscape, false));
  EXPECT_FLOAT_EQ(f.doc().view().angleDeg(), angle);
  EXPECT_EQ(f.window->toolState().inputState & input::kLeftHeld, 0);
}

TEST(Dispatch, EyedropperPicksFromTheCompositeOrTheCurrentLayer) {
  CanvasFixture f;
  f.shared.setMainColor(0x2040C0);
  // The stroke is 20 wide, so the pick point (200,100), on the drag's line, falls well inside the
  // paint.
  f.shared.toolStroke().setWidth(20.0f);
  f.drag({{100, 100}, {200, 100}, {300, 100}});
  // Both colours are set to black, so any colour picked afterwards shows up in the checks.
  f.shared.setMainColor(0x000000);
  f.shared.setSecondColor(0x000000);
  // Alt: the eyedropper for one click.
  f.window->setKeyState({false, true, false, false});
  f.window->mouseDown(PointerButton::Left, kLeftBit | kAltBit, {200, 100}, false);
  f.window->mouseUp(PointerButton::Left, kAltBit, {200, 100});
  // The Alt click put the painted colour into the main colour.
  EXPECT_EQ(f.shared.mainColor(), 0x2040C0u);
  f.window->setKeyState({});
  // Right click with the brush picks into the main colour, Shift+right into
  // the second; with the picker switched off nothing.
  f.shared.setMainColor(0);
  f.window->mouseDown(PointerButton::Right, kRightBit | kShiftBit, {200, 100}, false);
  f.window->mouseUp(PointerButton::Right, kShiftBit, {200, 100});
  // Shift sends the right-click pick into the second colour and leaves the main colour at 0.
  EXPECT_EQ(f.shared.secondColor(), 0x2040C0u);
  EXPECT_EQ(f.shared.mainColor(), 0u);
  // With the right-button picker switched off, a right click with the brush changes neither
  // colour.
  f.shared.prefs.useRBtnColPicker = false;
  f.window->mouseDown(PointerButton::Right, kRightBit, {200, 100}, false);
  f.window->mouseUp(PointerButton::Right, 0, {200, 100});
  EXPECT_EQ(f.shared.mainColor(), 0u);
}

// ---- keys ----

TEST(ShortcutKeys, ZoomKeysAndRepeats) {
  struct Case {
    int32_t key;
    bool ctrl;
    // Gives the sign of the zoom change expected from the key.
    int direction;  // +1 in, -1 out, 0 none
  };
  // F5 and F6 zoom without Ctrl. Plus and minus, on the main keys or the keypad, need Ctrl, so
  // plain Plus does nothing, and the Left arrow never zooms.
  const Case cases[] = {{keys::kF5, false, 1},       {keys::kF6, false, -1},       {keys::kPlus, true, 1},
                        {keys::kPadPlus, true, 1},   {keys::kMinus, true, -1},     {keys::kPadMinus, true, -1},
                        {keys::kPlus, false, 0},     {keys::kLeft, false, 0}};
  for (const Case& c : cases) {
    CanvasFixture f;
    f.window->setKeyState({false, false, c.ctrl, false});
    const float z = f.doc().view().zoomValue();
    f.window->keyDown(c.key, false);
    const float after = f.doc().view().zoomValue();
    // The zoom change is turned into -1, 0 or +1 and compared with the expected direction.
    EXPECT_EQ(after > z ? 1 : after < z ? -1 : 0, c.direction) << c.key;
    // An auto-repeated key is not the window's.
    f.window->keyDown(c.key, true);
    // Passing true marks the key as auto-repeated, and the zoom must not move from the value after
    // the first press.
    EXPECT_EQ(f.doc().view().zoomValue(), after) << c.key;
  }
}

// ---- strokes ----

TEST(StrokeInput, ModifiersRefuseMousePointsButNotPenPoints) {
  CanvasFixture f;
  TStroke& s = f.shared.toolStroke();
  // Shift alone is held.
  f.window->setKeyState({true, false, false, false});
  // A mouse point (inputSource 0) with a modifier held returns -1 and opens no stroke. The return
  // value -1 also marks a stroke's first point, so isStrokeOpen is what tells the two apart.
  EXPECT_EQ(f.window->strokePoint(s, false, 100, 100, 1.0f), -1);
  EXPECT_FALSE(f.window->isStrokeOpen());
  // Any source other than 0 is treated as a pen here, and a pen point is taken even with Shift
  // held.
  s.inputSource = 1;
  EXPECT_EQ(f.window->strokePoint(s, false, 100, 100, 1.0f), -1);  // began
  EXPECT_TRUE(f.window->isStrokeOpen());
  EXPECT_EQ(f.window->strokePoint(s, false, 130, 100, 0.5f), 1);
  f.window->strokeEnd(s, false, 130, 100);
  // The source is set back to 0, because the stroke object is shared with the other tests'
  // fixtures.
  s.inputSource = 0;
  EXPECT_FALSE(f.window->isStrokeOpen());
}

TEST(StrokeInput, PointsCloserThanTheMinimumAreSkippedOnceTwoAreIn) {
  CanvasFixture f(800, 600);
  // At a zoom of 1/4, the minimum distance between points is 4 image units.
  f.window->setZoomCentred(1, 4);
  TStroke& s = f.shared.toolStroke();
  const TPointF a = f.shown({100, 100});
  ASSERT_EQ(f.window->strokePoint(s, false, a.X, a.Y, 1.0f), -1);
  // The second point is never skipped, however close.
  ASSERT_EQ(f.window->strokePoint(s, false, a.X, a.Y, 1.0f), 1);
  EXPECT_EQ(f.doc().strokeState().pointCount(), 1);
  const TPointF b = f.shown({101, 100});
  // The point b is only 1 image unit from a, yet it is taken, because fewer than two points are
  // counted so far.
  ASSERT_EQ(f.window->strokePoint(s, false, b.X, b.Y, 1.0f), 1);
  EXPECT_EQ(f.doc().strokeState().pointCount(), 2);
  // 3.9 image units at zoom 1/4 is below the minimum of 4.
  const TPointF c = f.shown({101.0f + 3.9f, 100});
  // The point c lies 3.9 units from b and is dropped. The point d lies 19 units from b and is
  // taken, so the count goes from 2 to 3.
  f.window->strokePoint(s, false, c.X, c.Y, 1.0f);
  EXPECT_EQ(f.doc().strokeState().pointCount(), 2);
  const TPointF d = f.shown({120, 100});
  f.window->strokePoint(s, false, d.X, d.Y, 1.0f);
  EXPECT_EQ(f.doc().strokeState().pointCount(), 3);
  // The open stroke is closed before the fixture goes away.
  f.window->finishOpenStroke();
}

TEST(StrokeInput, AStrokeEndsAtThePointLimit) {
  CanvasFixture f(16, 16, {64, 64});
  TStroke& s = f.shared.toolStroke();
  // The drag alternates between two points 10 image units apart, far over the width of 1, so no
  // point is dropped for being close.
  s.setWidth(1.0f);
  const TPointF a = f.shown({2, 8}), b = f.shown({12, 8});
  ASSERT_EQ(f.window->strokePoint(s, false, a.X, a.Y, 1.0f), -1);
  // The first point, a, counts as none. The 60000 taken points after it bring pointCount to
  // exactly 60000.
  for (int i = 0; i < 60000; ++i) {
    const TPointF p = i % 2 == 0 ? b : a;
    ASSERT_EQ(f.window->strokePoint(s, false, p.X, p.Y, 1.0f), 1) << i;
  }
  EXPECT_EQ(f.doc().strokeState().pointCount(), 60000);
  // The point that makes 60001 is still taken; the next one ends the stroke.
  f.window->strokePoint(s, false, b.X, b.Y, 1.0f);
  EXPECT_EQ(f.doc().strokeState().pointCount(), 60001);
  // The point after the 60001st is refused, with -1. It ends the stroke and records it as a single
  // undo step.
  EXPECT_EQ(f.window->strokePoint(s, false, a.X, a.Y, 1.0f), -1);
  EXPECT_FALSE(f.window->isStrokeOpen());
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 1);
}

TEST(StrokeInput, AnOpenStrokeEndsOnceWhenTheWindowLosesFocusClosesOrIsReplaced) {
  // The three ways the window gives up an open stroke.
  enum class End { Focus, Close, Replace };
  for (End end : {End::Focus, End::Close, End::Replace}) {
    CanvasFixture f;
    f.window->mouseDown(PointerButton::Left, kLeftBit, {100, 100}, false);
    f.window->mouseMove(kLeftBit, {150, 130});
    // The recording itself sees the stroke as open, apart from what the window reports.
    ASSERT_TRUE(storeOf(f.doc()).isStrokeOpen());
    // The recording's undo count is taken before the ending, so the check below can show that
    // exactly one step is added.
    const int32_t before = storeOf(f.doc()).undoCount();
    std::unique_ptr<TPaper> previous;
    switch (end) {
      case End::Focus:
        f.window->focusLost();
        // The second focus loss must not end the stroke again, or the count below would rise by 2.
        f.window->focusLost();
        // The button's release after the focus came back paints nothing.
        f.window->mouseMove(kLeftBit, {200, 160});
        f.window->mouseUp(PointerButton::Left, 0, {200, 160});
        break;
      case End::Close:
        // The stroke left the document modified, so closeQuery asks once. The fixture's default
        // answer lets it close.
        EXPECT_TRUE(f.window->closeQuery());
        EXPECT_EQ(f.host.questions, 1);
        break;
      case End::Replace: {
        auto next = std::make_unique<TPaper>(nullptr);
        // A new document whose width the test expects to be 60.
        ASSERT_TRUE(CDocSetup(*next).newDocument("next", nullptr, false, false, 72, 50, 60));
        // The old document comes back through previous, and its stroke must be closed before the
        // hand-over.
        ASSERT_TRUE(f.window->adoptDocument(std::move(next), &previous));
        EXPECT_EQ(f.doc().width(), 60);
        EXPECT_FALSE(f.window->isStrokeOpen());
        break;
      }
    }
    // After a replacement, the checks look at the old document, which received the stroke.
    TPaper& doc = previous ? *previous : f.doc();
    EXPECT_FALSE(storeOf(doc).isStrokeOpen()) << static_cast<int>(end);
    EXPECT_EQ(storeOf(doc).undoCount(), before + 1) << static_cast<int>(end);
    EXPECT_EQ(doc.undoMngr()->undoCount(), 1) << static_cast<int>(end);
  }
}

TEST(StrokeInput, ClosingAskOnlyWhenModifiedAndCancelKeepsTheWindow) {
  CanvasFixture f;
  // An unmodified document closes with no question.
  EXPECT_TRUE(f.window->closeQuery());
  EXPECT_EQ(f.host.questions, 0);
  f.drag({{100, 100}, {200, 150}});
  f.host.answer = kAnswerCancel;
  // A Cancel answer keeps the window open.
  EXPECT_FALSE(f.window->closeQuery());
  f.shared.renderMode = true;
  // In render mode, closing is allowed without another question, so the count stays at 1.
  EXPECT_TRUE(f.window->closeQuery());
  EXPECT_EQ(f.host.questions, 1);
}

TEST(StrokeInput, PenPressRoutesIntoTheStrokeOrActsAsTheLeftButton) {
  CanvasFixture f(2000, 1500);
  // A pen press with the fifth argument true opens a stroke straight away at pressure 0.3.
  f.window->tabletInput(TDrawWindow::TabletPhase::Press, 1100.0f, 600.0f, 0.3f, true, kLeftBit);
  EXPECT_TRUE(f.window->isStrokeOpen());
  f.window->tabletInput(TDrawWindow::TabletPhase::Move, 1150.0f, 620.0f, 0.6f, true, kLeftBit);
  f.window->tabletInput(TDrawWindow::TabletPhase::Release, 1150.0f, 620.0f, 0.0f, true, 0);
  EXPECT_FALSE(f.window->isStrokeOpen());
  // The pen stroke is recorded as one undo step, like a mouse stroke.
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 1);
  // With Space held the pen scrolls.
  f.window->setKeyState({false, false, false, true});
  // With Space held, the pen's press, move and release act as a hand drag of 40 pixels. No stroke
  // is added, so the undo count stays at 1.
  const TPointF before = f.shown({1000, 750});
  f.window->tabletInput(TDrawWindow::TabletPhase::Press, 100.0f, 100.0f, 0.5f, false, kLeftBit);
  f.window->tabletInput(TDrawWindow::TabletPhase::Move, 140.0f, 100.0f, 0.5f, false, kLeftBit);
  f.window->tabletInput(TDrawWindow::TabletPhase::Release, 140.0f, 100.0f, 0.0f, false, 0);
  EXPECT_NEAR(f.shown({1000, 750}).X - before.X, 40.0f, 0.01f);
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 1);
  // Wild pressures and positions are brought into range.
  f.window->setKeyState({});
  // Coordinates of ±3e38, a pressure of 1e30, and then a NaN pressure must still end with the
  // stroke closed.
  f.window->tabletInput(TDrawWindow::TabletPhase::Press, 3.0e38f, -3.0e38f, 1.0e30f, false, kLeftBit);
  f.window->tabletInput(TDrawWindow::TabletPhase::Move, 100.0f, 100.0f, std::numeric_limits<float>::quiet_NaN(),
                        false, kLeftBit);
  f.window->tabletInput(TDrawWindow::TabletPhase::Release, 100.0f, 100.0f, 0.0f, false, 0);
  EXPECT_FALSE(f.window->isStrokeOpen());
}

TEST(StrokeInput, AutoScrollMovesTheViewWhileTheBrushDragsOutside) {
  CanvasFixture f(2000, 1500);
  f.window->mouseDown(PointerButton::Left, kLeftBit, {200, 200}, false);
  // Dragging to x = -100, left of the window, turns the host's auto-scroll timer on.
  f.window->mouseMove(kLeftBit, {-100, 200});
  EXPECT_TRUE(f.host.autoScrollOn);
  const TPointF before = f.shown({1000, 750});
  // One tick scrolls the view so the marker moves 64 pixels to the right, bringing more of the
  // image's left side into view.
  f.window->autoScrollTick();
  EXPECT_NEAR(f.shown({1000, 750}).X - before.X, 64.0f, 0.01f);
  f.window->mouseUp(PointerButton::Left, 0, {-100, 200});
  // Releasing the button stops the timer.
  EXPECT_FALSE(f.host.autoScrollOn);
}

}  // namespace
}  // namespace pg::test

namespace pg::test {
namespace {

// The recording left `room` bytes short of its last segment's end, and no
// segment added after it (as when the memory for one is not there).
void leaveRoomInRecording(CEventMngr& store, uint32_t room) {
  // The bytes left in the current segments are the segment count times the segment size, minus the
  // write position.
  const size_t segments = store.segmentCount();
  const uint32_t left = uint32_t(segments) * store.segmentSize() - store.writePosition();
  // This keeps the filler length, left - room - 6, positive.
  ASSERT_GT(left, room + 8);
  // For example, with 1000 bytes left and a room of 160, the filler is 834 bytes. With the 6-byte
  // head it takes 840 bytes, leaving 160.
  const std::vector<uint8_t> filler(left - room - 6, 0);  // the packet's head and length take 6
  ASSERT_TRUE(store.writeDataPacket(0, uint32_t(filler.size()), filler.data()));
  // The filler is committed, so it counts as used space and is not held as a pending write.
  ASSERT_TRUE(store.commit());
  // The hook allows only the segments that already exist. Any request for the next index is
  // refused, so no segment can be added.
  store.setSegmentAllocHook([segments](size_t index) { return index < segments; });
}

// A drag whose stroke the recording has no room for, at the pen-down or a
// few points in, by the mouse or the pen: the out-of-memory message once
// for the whole drag; refused at the pen-down nothing is painted, cut a few
// points in the stroke is kept and recorded up to there, one undo step. The
// next drag, with memory back, paints and records without a word.
TEST(StrokeInput, AStrokeShortOfMemoryIsToldOnceForTheWholeDrag) {
  struct Case {
    const char* what;
    bool pen;
    uint32_t room;  // bytes the recording has left
    // In the cut cases the pen-down fits, and the stroke is cut some points later.
    bool cut;       // room for the pen-down and a few points
  };
  // A room of 4 bytes refuses the pen-down. A room of 160 bytes cuts the stroke a few points in.
  const Case cases[] = {
      {"mouse, pen-down refused", false, 4, false},
      {"pen, pen-down refused", true, 4, false},
      {"mouse, cut a few points in", false, 160, true},
      {"pen, cut a few points in", true, 160, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fixture per case, so the recording starts from the same state each time.
    CanvasFixture f;
    const auto drag = [&](int32_t y) {
      // The drag has 61 points, from (40, y), stepping 4 right and 1 down, so the last one,
      // at(60), is (280, y + 60).
      const auto at = [y](int i) { return TPoint{40 + 4 * i, y + i}; };
      if (c.pen) {
        f.window->tabletInput(TDrawWindow::TabletPhase::Press, 40.0f, float(y), 0.8f, false, kLeftBit);
        for (int i = 1; i <= 60; ++i)
          f.window->tabletInput(TDrawWindow::TabletPhase::Move, float(at(i).X), float(at(i).Y), 0.8f, false, kLeftBit);
        f.window->tabletInput(TDrawWindow::TabletPhase::Release, float(at(60).X), float(at(60).Y), 0.0f, false, 0);
      } else {
        f.window->mouseDown(PointerButton::Left, kLeftBit, at(0), false);
        for (int i = 1; i <= 60; ++i) f.window->mouseMove(kLeftBit, at(i));
        f.window->mouseUp(PointerButton::Left, 0, at(60));
      }
    };
    // A first stroke records the full state: the next pen-down writes little.
    drag(20);
    // The store is reached after the first drag, which has already filled it with the full state.
    CEventMngr& store = storeOf(f.doc());
    ASSERT_NO_FATAL_FAILURE(leaveRoomInRecording(store, c.room));
    const uint32_t events = store.committedCount();
    const int32_t undos = f.doc().undoMngr()->undoCount();
    // The layer's hash before the short drag shows whether that drag painted anything.
    const uint64_t before = imageHash(*f.doc().getLayer(0)->image);
    RecordingMessageService messages;
    // While shown is in scope, messages are collected by the recording service instead of being
    // displayed.
    ScopedMessageService shown(messages);
    drag(120);
    // Out of memory is reported once for the whole drag, no matter how many of its points are
    // refused.
    EXPECT_EQ(messages.shown().size(), 1u) << "the drag was told of the memory not once";
    EXPECT_FALSE(f.window->isStrokeOpen());
    if (c.cut) {
      // A cut stroke keeps what it painted. That paint is committed as one event and makes one
      // undo step.
      EXPECT_NE(imageHash(*f.doc().getLayer(0)->image), before);
      EXPECT_EQ(store.committedCount(), events + 1) << "the stroke up to the cut went unrecorded";
      EXPECT_EQ(f.doc().undoMngr()->undoCount(), undos + 1);
    } else {
      // A refused pen-down leaves the layer, the recording and the undo list exactly as they were.
      EXPECT_EQ(imageHash(*f.doc().getLayer(0)->image), before);
      EXPECT_EQ(store.committedCount(), events);
      EXPECT_EQ(f.doc().undoMngr()->undoCount(), undos);
    }
    // An empty hook lets segments be allocated again.
    store.setSegmentAllocHook({});
    messages.clear();
    const uint32_t recorded = store.committedCount();
    // With memory back, the third drag is recorded as one event and shows no message.
    drag(200);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(store.committedCount(), recorded + 1);
  }
}

TEST(WindowTitle, WindowsOfTheSameCaptionAreNumbered) {
  CCanvasShared shared;
  FakeHost hosts[3];
  // All three windows share one CCanvasShared, and each has its own host, which keeps the caption
  // it was given.
  std::unique_ptr<TDrawWindow> windows[3];
  for (int i = 0; i < 3; ++i) {
    windows[i] = std::make_unique<TDrawWindow>(shared, &hosts[i]);
    windows[i]->resize({200, 200});
    // Only the name's last part is used for the caption, so "dir/picture" also shows as "picture".
    ASSERT_TRUE(windows[i]->newDocument(i == 1 ? "dir/picture" : "picture", 50, 40, 72));
  }
  // Updating one window's title renumbers every window with the same caption. Here that gives (2),
  // (3) and (1).
  windows[2]->updateTitle();
  EXPECT_EQ(hosts[0].caption, "picture (2)");
  EXPECT_EQ(hosts[1].caption, "picture (3)");
  EXPECT_EQ(hosts[2].caption, "picture (1)");
  windows[1]->paper().setName("other");
  windows[1]->updateTitle();
  EXPECT_EQ(hosts[1].caption, "other");
  // The two left with the caption are numbered again among themselves.
  EXPECT_EQ(hosts[0].caption, "picture (1)");
  EXPECT_EQ(hosts[2].caption, "picture (2)");
  // Renamed (a Save As) away from a caption it shared, the window leaves the
  // other alone with it unnumbered; renamed back, both are numbered again.
  windows[2]->paper().setName("dir/third");
  windows[2]->updateTitle();
  EXPECT_EQ(hosts[2].caption, "third");
  // A caption held by one window alone has no number.
  EXPECT_EQ(hosts[0].caption, "picture");
  windows[2]->paper().setName("picture");
  windows[2]->updateTitle();
  EXPECT_EQ(hosts[0].caption, "picture (2)");
  EXPECT_EQ(hosts[2].caption, "picture (1)");
  // Each call returns the next number, starting at 1 for this shared object.
  EXPECT_EQ(shared.untitledName(), "名称未設定 1");
  EXPECT_EQ(shared.untitledName(), "名称未設定 2");
}

}  // namespace
}  // namespace pg::test

namespace pg::test {
namespace {

TEST(StrokeInput, APointFarOutsideTheDocumentIsBroughtNear) {
  CanvasFixture f;
  TStroke& s = f.shared.toolStroke();
  ASSERT_EQ(f.window->strokePoint(s, false, 100, 100, 1.0f), -1);
  // Points billions of units outside the document are still taken and return 1.
  EXPECT_EQ(f.window->strokePoint(s, false, 3.0e9f, -3.0e9f, 1.0f), 1);
  EXPECT_EQ(f.window->strokePoint(s, false, -1.0e7f, 1.0e7f, 1.0f), 1);
  f.window->strokeEnd(s, false, 120, 100);
  EXPECT_FALSE(f.window->isStrokeOpen());
  // The far points do not break the stroke. It ends and is recorded as one undo step.
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 1);
}

TEST(StrokeInput, WithTheToneSwitchOnAStrokeLaysDownTheToolWindowsTone) {
  CanvasFixture f;
  // The document uses the shared tool tone list as its tone manager.
  EXPECT_EQ(f.doc().toneManager(), &f.shared.toolTones());
  // A tone of vertical stripes, open in even columns.
  TChannel tile(2, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) *tile.pixelAt(x, y) = x == 0 ? 255 : 0;
  // The first tone added gets index 0.
  ASSERT_EQ(f.shared.toolTones().addTone(tile, 100, false, 0, 0), 0);
  f.shared.toolTones().setCurrentIndex(0);
  TStroke& s = f.shared.toolStroke();
  s.useTone = 1;
  s.setWidth(9.0f);
  const CLayerData& layer = *f.doc().currentLayer();
  // Pixel (0,0), far from the stroke, gives the layer's unpainted value.
  const uint32_t paper = layer.image->getPixel(0, 0);
  // Points given in window coordinates, where the image's row 100 is shown.
  const auto at = [&](float x) { return f.shown(TPointF{x, 100}); };
  ASSERT_EQ(f.window->strokePoint(s, false, at(100).X, at(100).Y, 1.0f), -1);
  // Points 2 image units apart are given in window coordinates and run up to x = 200. Their return
  // values are ignored.
  for (float x = 102; x <= 200; x += 2) (void)f.window->strokePoint(s, false, at(x).X, at(x).Y, 1.0f);
  f.window->strokeEnd(s, false, at(200).X, at(200).Y);
  int32_t even = 0, odd = 0;
  // Between x = 110 and x = 189 there are 40 even and 40 odd columns. A column counts when row 100
  // differs from the unpainted value.
  for (int32_t x = 110; x < 190; ++x) (x % 2 == 0 ? even : odd) += layer.image->getPixel(x, 100) != paper;
  // More than 30 of the 40 even columns must be painted, and none of the odd ones.
  EXPECT_GT(even, 30);
  EXPECT_EQ(odd, 0);
}

}  // namespace
}  // namespace pg::test
