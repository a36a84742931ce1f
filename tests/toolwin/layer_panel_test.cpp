/*
 * Checks the layer panel, the layer list and the mask list against a real document window.
 * PanelFixture binds both lists to the fixture's window and refreshes the panel. It also installs
 * a manual clock, so the opacity preview timer moves only when a test advances the clock and calls
 * opacityTimer. A drag of the opacity field changes the layer while it runs, but must leave one
 * undo entry and one recorded event, and only when opacityEnd commits a value that differs from
 * the start. The other tests cover what the panel state reflects, the guards and confirmation on
 * deleting, moves of linked groups, visibility clicks and modifier clicks on masks.
 */
#include "document/layer_ops.h"
#include "toolwin/layer_panel.h"

#include <gtest/gtest.h>

#include "core/blend_modes.h"
#include "document/doc_recorder.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "platform/clock.h"
#include "record/event_store.h"
#include "toolwin/layer_lists.h"
#include "toolwin/doc_window_fixture.h"

namespace pg {
namespace {

// The DocWindowFixture base is built before any member, so the document exists before the manual
// clock is installed. The panel is declared after layers and masks because its constructor takes
// both.
struct PanelFixture : test::DocWindowFixture {
  PanelFixture() : panel(layers, masks) {
    layers.setOptions(kListKeepActive | kListDraggable);
    masks.setOptions(kListKeepActive);
    layers.setBounds(210, 300);
    masks.setBounds(210, 200);
    layers.bind(window.get());
    masks.bind(window.get());
    panel.updateLayerPanel();
    panel.updateMaskPanel();
  }
  // Zero when the document's event sink is not a CDocEventRecorder, so a count can only be
  // compared against another count from the same fixture.
  uint32_t events() {
    auto* rec = dynamic_cast<CDocEventRecorder*>(doc().events());
    return rec ? rec->store().committedCount() : 0;
  }
  int32_t opacity() { return doc().currentLayer()->opacity; }
  // A drag of the opacity field through the values, one timer tick each
  // `ms` apart, and the release.
  void dragOpacity(std::initializer_list<double> percents, uint32_t ms) {
    panel.opacityStart();
    for (double p : percents) {
      panel.opacityChange(p);
      clock.advance(ms);
      panel.opacityTimer();
    }
    panel.opacityEnd();
  }

  // Declared before scope: scope installs this clock, and on destruction it restores the old clock
  // before this clock itself goes.
  ManualClock clock{1000};
  test::ClockScope scope{&clock};
  CLayerList layers;
  CMaskList masks;
  CLayerPanel panel;
};

// Rounded to the nearest step and clamped. For example, 40% is 102.0 bytes, 50% is 127.5, which
// becomes 128, and 120% and -5% clamp to 255 and 0. Going back, 102 gives 40 and 128 gives 50.2,
// which becomes 50.
TEST(OpacityConversion, PercentAndByteRoundBothWays) {
  struct Case {
    double percent;
    int32_t byte;
  } toByte[] = {{0, 0}, {40, 102}, {50, 128}, {100, 255}, {120, 255}, {-5, 0}};
  for (const Case& c : toByte) EXPECT_EQ(opacityPercentToByte(c.percent), c.byte) << c.percent;
  struct Back {
    int32_t byte, percent;
  } toPercent[] = {{0, 0}, {102, 40}, {128, 50}, {255, 100}};
  for (const Back& c : toPercent) EXPECT_EQ(opacityByteToPercent(c.byte), c.percent) << c.byte;
}

// Four intermediate values end at 40%, which is 102. They still leave exactly one undo step and
// one event, and one undo goes back to 255.
TEST(LayerPanel, AnOpacityDragCommitsOneRecordedUndoableChange) {
  PanelFixture f;
  ASSERT_EQ(f.opacity(), 255);
  int32_t undo = f.undoCount();
  uint32_t events = f.events();
  f.dragOpacity({90, 70, 55, 40}, 600);
  EXPECT_EQ(f.opacity(), 102);
  EXPECT_EQ(f.undoCount(), undo + 1);
  EXPECT_EQ(f.events(), events + 1);
  ASSERT_TRUE(f.window->undo());
  EXPECT_EQ(f.opacity(), 255);
}

TEST(LayerPanel, PreviewsShowTheValueButRecordNothingUntilTheEnd) {
  PanelFixture f;
  int32_t undo = f.undoCount();
  f.panel.opacityStart();
  f.panel.opacityChange(40);
  // At 100 ms the preview is not due, and the timer keeps running. A further 500 ms (600 ms in
  // all) applies 102 and stops the timer, yet no undo step exists until the end.
  f.clock.advance(100);
  f.panel.opacityTimer();  // too soon: nothing yet
  EXPECT_EQ(f.opacity(), 255);
  EXPECT_TRUE(f.panel.timerRunning());
  f.clock.advance(500);
  f.panel.opacityTimer();
  EXPECT_EQ(f.opacity(), 102);
  EXPECT_FALSE(f.panel.timerRunning());
  EXPECT_EQ(f.undoCount(), undo);
  // A refresh while the edit is open does not pull the field back.
  f.panel.opacityChange(60);
  f.panel.updateLayerPanel();
  EXPECT_EQ(f.panel.state().opacity, 60);
  // Ending at 60% commits 153, which is 60 × 2.55.
  f.panel.opacityEnd();
  EXPECT_EQ(f.opacity(), 153);
  EXPECT_EQ(f.undoCount(), undo + 1);
}

// The last value, 100%, equals the starting 255, so the end commits nothing: there is no undo step
// and no event.
TEST(LayerPanel, ADragBackToTheStartRecordsNothing) {
  PanelFixture f;
  int32_t undo = f.undoCount();
  uint32_t events = f.events();
  f.dragOpacity({70, 40, 100}, 600);
  EXPECT_EQ(f.opacity(), 255);
  EXPECT_EQ(f.undoCount(), undo);
  EXPECT_EQ(f.events(), events);
}

// Without opacityStart, a change of the field neither starts the timer nor touches the layer, even
// after a full second.
TEST(LayerPanel, FieldChangesOutsideAnEditNeverReachTheDocument) {
  PanelFixture f;
  f.panel.opacityChange(30);
  f.clock.advance(1000);
  f.panel.opacityTimer();
  EXPECT_EQ(f.opacity(), 255);
  EXPECT_FALSE(f.panel.timerRunning());
}

TEST(LayerPanel, TheTimerIsSafeAcrossTheClockWrap) {
  PanelFixture f;
  // The clock starts 256 ms before the 32-bit wrap. After 128 ms and then 500 ms more it reads
  // 0x174, having wrapped, and the preview must still apply there.
  f.clock.set(0xFFFFFF00u);
  f.panel.opacityStart();
  f.panel.opacityChange(40);
  f.clock.advance(0x80);  // 128 ms later, past the wrap... not yet due
  f.panel.opacityTimer();
  EXPECT_EQ(f.opacity(), 255);
  f.clock.advance(500);
  f.panel.opacityTimer();
  EXPECT_EQ(f.opacity(), 102);
  f.panel.opacityEnd();
}

// Layer 1 is given mode 3 and byte 128, and the panel reads that opacity back as 50%. Once both
// lists are unbound, the panel reports itself detached and refuses deletion.
TEST(LayerPanel, StateFollowsTheCurrentLayer) {
  PanelFixture f;
  f.addLayers(2);
  ASSERT_TRUE(CLayerOps(f.doc()).setLayerBlendMode(1, 3, true));
  ASSERT_TRUE(CLayerOps(f.doc()).setLayerOpacity(1, 128, true));
  EXPECT_TRUE(CLayerOps(f.doc()).setCurrentLayer(&f.window->flow(), 1));
  f.panel.updateLayerPanel();
  EXPECT_EQ(f.panel.state().blendMode, 3);
  EXPECT_EQ(f.panel.state().opacity, 50);
  EXPECT_TRUE(f.panel.state().canDelete);
  f.layers.unbind();
  f.masks.unbind();
  f.panel.updateLayerPanel();
  EXPECT_FALSE(f.panel.state().attached);
  EXPECT_FALSE(f.panel.state().canDelete);
}

TEST(LayerPanel, TheLastLayerAndTheLastMaskCannotBeDeleted) {
  PanelFixture f;
  ASSERT_EQ(f.doc().layerCount(), 1);
  EXPECT_FALSE(f.panel.state().canDelete);
  EXPECT_FALSE(f.panel.deleteLayer(true));
  EXPECT_FALSE(f.layers.deleteItem(0, false));
  ASSERT_EQ(f.masks.getCount(), 1);
  EXPECT_FALSE(f.panel.maskState().canDelete);
  EXPECT_FALSE(f.panel.deleteMask(true));
  // A second mask and a second layer make each deletable, and the new layer starts in normal blend
  // mode.
  ASSERT_TRUE(f.panel.newMask());
  EXPECT_TRUE(f.panel.maskState().canDelete);
  ASSERT_TRUE(f.panel.newLayer(false));
  EXPECT_TRUE(f.panel.state().canDelete);
  EXPECT_EQ(f.doc().currentLayer()->blendMode, lbmNormal);
}

TEST(LayerPanel, DeletingAsksUnlessAltIsHeld) {
  PanelFixture f;
  f.addLayers(3);
  int asked = 0;
  bool answer = false;
  f.panel.OnConfirm = [&](const std::string&) {
    ++asked;
    return answer;
  };
  f.panel.updateLayerPanel();
  // With false, the panel asks through OnConfirm, and a "no" leaves three layers. With true it
  // deletes without asking, so asked stays at 1.
  EXPECT_FALSE(f.panel.deleteLayer(false));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f.doc().layerCount(), 3);
  EXPECT_TRUE(f.panel.deleteLayer(true));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f.doc().layerCount(), 2);
}

TEST(LayerPanel, BlendModeAndProtectTransparencyAreRecordedOnce) {
  PanelFixture f;
  int32_t undo = f.undoCount();
  // Setting the same mode twice leaves one undo step, and protectAlphaChange adds the second.
  f.panel.blendModeChange(4);
  f.panel.blendModeChange(4);
  EXPECT_EQ(f.doc().currentLayer()->blendMode, 4);
  f.panel.protectAlphaChange(true);
  EXPECT_TRUE(f.doc().currentLayer()->protectAlpha);
  EXPECT_EQ(f.undoCount(), undo + 2);
}

TEST(LayerList, ListsTheDocumentBottomUpWithOpacityAndModeName) {
  PanelFixture f;
  f.addLayers(3);
  EXPECT_TRUE(CLayerOps(f.doc()).setLayerName(0, "paper", true));
  EXPECT_TRUE(CLayerOps(f.doc()).setLayerName(2, "ink", true));
  EXPECT_TRUE(CLayerOps(f.doc()).setLayerOpacity(2, 102, true));
  EXPECT_EQ(f.layers.getCount(), 3);
  // List index 0 is document layer 0, and it is drawn lowest (a greater Top). The detail for byte
  // 102 starts with "40%" and a tab.
  EXPECT_EQ(f.layers.getItemName(0), "paper");
  EXPECT_GT(f.layers.getItemRect(0).Top, f.layers.getItemRect(2).Top);
  EXPECT_EQ(f.layers.getItemDetail(2).substr(0, 4), "40%\t");
  EXPECT_EQ(f.layers.itemCheck(0), 1);
}

TEST(LayerList, LinkedLayersMoveAsAGroupAndNotIntoThemselves) {
  PanelFixture f;
  f.addLayers(5);
  // Layers 2 and 3 form a group based at 1.
  ASSERT_TRUE(CLayerOps(f.doc()).linkLayer(&f.window->flow(), 2, true, true));
  ASSERT_TRUE(CLayerOps(f.doc()).linkLayer(&f.window->flow(), 3, true, true));
  ASSERT_EQ(f.layers.groupSize(1), 3);
  f.layers.bind(f.window.get());
  // Moving the group at 1 to target 2, 3 or 4 is refused, while targets 0 and 5 are allowed.
  for (int32_t to : {2, 3, 4}) EXPECT_FALSE(f.layers.canMoveItem(to, 1)) << to;
  EXPECT_TRUE(f.layers.canMoveItem(5, 1));
  EXPECT_TRUE(f.layers.canMoveItem(0, 1));
  std::string base = f.layers.getItemName(1), first = f.layers.getItemName(2), top = f.layers.getItemName(4);
  // After the move to 5, the old top layer drops to index 1 and the group follows at 2 and up. One
  // undo puts the base back at 1.
  ASSERT_TRUE(f.layers.moveItemTo(5, 1, false));
  EXPECT_EQ(f.layers.getItemName(1), top);
  EXPECT_EQ(f.layers.getItemName(2), base);
  EXPECT_EQ(f.layers.getItemName(3), first);
  ASSERT_TRUE(f.window->undo());
  EXPECT_EQ(f.layers.getItemName(1), base);
}

TEST(LayerList, UnlinkedLayersMoveOneAtATime) {
  PanelFixture f;
  f.addLayers(3);
  std::string bottom = f.layers.getItemName(0);
  // Moving the bottom layer to 3, above the top of three, lands it at index 2 and makes it the
  // active item.
  ASSERT_TRUE(f.layers.moveItemTo(3, 0, false));
  EXPECT_EQ(f.layers.getItemName(2), bottom);
  EXPECT_EQ(f.layers.getActiveIndex(), 2);
}

TEST(LayerList, ReadOnlyWithoutAWindow) {
  CLayerList list;
  EXPECT_EQ(list.getCount(), 0);
  // With no window bound, every item is fixed and has no label or edit, and moves and deletes
  // fail.
  EXPECT_EQ(list.getItemFlags(0), kItemFixed | kItemNoLabel | kItemNoEdit);
  EXPECT_FALSE(list.canMoveItem(0, 1));
  EXPECT_FALSE(list.deleteItem(0, false));
}

TEST(LayerList, TheVisibilityColumnTogglesAndShiftShowsOnlyOne) {
  PanelFixture f;
  f.addLayers(3);
  TRect r = f.layers.getItemRect(1);
  // A press near the row's left edge toggles that layer's visibility.
  f.layers.press(r.Left + 4, r.Top + 4, 0);
  EXPECT_FALSE(f.doc().getLayer(1)->visible);
  f.layers.press(r.Left + 4, r.Top + 4, 0);
  EXPECT_TRUE(f.doc().getLayer(1)->visible);
  // Shift hides every other layer. Pressed again while this is the only visible layer, it shows
  // them all.
  f.layers.press(r.Left + 4, r.Top + 4, kListShift);
  EXPECT_FALSE(f.doc().getLayer(0)->visible);
  EXPECT_TRUE(f.doc().getLayer(1)->visible);
  EXPECT_FALSE(f.doc().getLayer(2)->visible);
  // The only visible layer: Shift shows them all again.
  f.layers.press(r.Left + 4, r.Top + 4, kListShift);
  EXPECT_TRUE(f.doc().getLayer(0)->visible);
  EXPECT_TRUE(f.doc().getLayer(2)->visible);
}

TEST(MaskList, ModifierClicksMergeIntoTheCurrentMask) {
  // Ctrl, Shift, Alt and Shift+Alt give merge modes 0 to 3. No modifier gives -1, which is a plain
  // click.
  EXPECT_EQ(maskMergeModeOf(kListCtrl), 0);
  EXPECT_EQ(maskMergeModeOf(kListShift), 1);
  EXPECT_EQ(maskMergeModeOf(kListAlt), 2);
  EXPECT_EQ(maskMergeModeOf(kListShift | kListAlt), 3);
  EXPECT_EQ(maskMergeModeOf(0), -1);
  PanelFixture f;
  ASSERT_TRUE(f.panel.newMask());
  // The new mask selects everything; the first one becomes current again.
  int32_t full = f.doc().masks()->current();
  ASSERT_TRUE(CMaskOps(f.doc()).maskFillAll(f.window->flow(), 0, true));
  ASSERT_TRUE(f.masks.setActiveIndex(full == 0 ? 1 : 0));
  int32_t current = f.doc().masks()->current();
  int32_t undo = f.undoCount();
  // Ctrl on the current mask is a plain click.
  TRect r = f.masks.getItemRect(current);
  // Ctrl on the current mask adds no undo step. Shift on the other mask returns kPartToggle and
  // adds exactly one.
  f.masks.press(r.Left + 30, r.Top + 2, kListCtrl);
  EXPECT_EQ(f.undoCount(), undo);
  int32_t other = current == 0 ? 1 : 0;
  r = f.masks.getItemRect(other);
  EXPECT_EQ(f.masks.press(r.Left + 30, r.Top + 2, kListShift), kPartToggle);
  EXPECT_EQ(f.undoCount(), undo + 1);
}

}  // namespace
}  // namespace pg
