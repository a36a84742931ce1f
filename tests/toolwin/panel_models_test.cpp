/*
 * Exercises the tool window's models without widgets: the pen-setting table's round trip through a
 * settings store, the navigator's zoom and rotation mappings, the navigator's two-way link with a
 * document window, the info readout, the colour fields and sampler, and the tool option fields
 * gated by a paint parameter's mask. Each test builds its own objects. The navigator and info drag
 * tests take a document window from DocWindowFixture and hand it to the model before driving
 * changes from the panel side or the window side.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "brush/paint_param.h"
#include "platform/settings_store.h"
#include "toolwin/colour_panel_model.h"
#include "toolwin/navigator_model.h"
#include "toolwin/option_fields.h"
#include "toolwin/pen_settings.h"
#include "toolwin/doc_window_fixture.h"

namespace pg {
namespace {

// Root key for reading and writing the pen settings; the tests build full key names by appending
// penSetting, a tool name and a variant number counted from 1.
constexpr std::string_view kRoot = "Software\\Harbelle\\Pigmora4";

// ---- pen settings ----

TEST(PenSettings, AnEmptyStoreGivesEveryToolItsDefaults) {
  // A new store holds no pen-setting keys, so the read below must still succeed and put every
  // record back to its default, dropping the 77 written into record (0, 1).
  CSettingsStore store;
  CPenSettingTable table;
  table.record(0, 1)->WIDTH = 77.0f;
  ASSERT_TRUE(table.readPenSettings(store, kRoot));
  CPenSettingTable fresh;
  for (int32_t row = 0; row < kPenSettingKinds; ++row)
    for (int32_t n = 1; n <= kPenSettingVariants; ++n) {
      EXPECT_EQ(table.record(row, n)->WIDTH, fresh.record(row, n)->WIDTH);
      EXPECT_EQ(table.record(row, n)->opaque, fresh.record(row, n)->opaque);
      EXPECT_EQ(table.record(row, n)->airMap, fresh.record(row, n)->airMap);
    }
  // Row 8, variant 0 and variant 6 all lie outside the table, so record must return null for each
  // rather than a slot.
  EXPECT_EQ(table.record(8, 1), nullptr);
  EXPECT_EQ(table.record(0, 0), nullptr);
  EXPECT_EQ(table.record(0, 6), nullptr);
}

TEST(PenSettings, FortyRecordsRoundTripThroughTheStore) {
  CSettingsStore store;
  CPenSettingTable table;
  for (int32_t row = 0; row < kPenSettingKinds; ++row)
    for (int32_t n = 1; n <= kPenSettingVariants; ++n) {
      SPenSetting& r = *table.record(row, n);
      // Every record gets its own values, e.g. row 2 variant 3 has WIDTH 23 and MIN 15, so a read
      // that mixed up two records would fail the comparison.
      r.WIDTH = static_cast<float>(row * 10 + n);
      r.MIN = static_cast<float>(n * 5);
      r.opaque = 0.5f;
      r.penSpacing = 0.25f;
      r.ifSIZE = 1;
      r.airMap = n;
    }
  ASSERT_TRUE(table.writePenSettings(store, kRoot));
  // Variants are numbered from 1 in the key names.
  EXPECT_TRUE(store.keyExists("Software\\Harbelle\\Pigmora4\\penSetting\\" +
                              std::string(strokeToolName(penSettingIndexOf(0))) + "1"));
  // A separate table reads the store back, so any match below can only come from what
  // writePenSettings stored.
  CPenSettingTable back;
  ASSERT_TRUE(back.readPenSettings(store, kRoot));
  for (int32_t row = 0; row < kPenSettingKinds; ++row)
    for (int32_t n = 1; n <= kPenSettingVariants; ++n) {
      const SPenSetting& a = *table.record(row, n);
      const SPenSetting& b = *back.record(row, n);
      EXPECT_EQ(b.WIDTH, a.WIDTH);
      EXPECT_EQ(b.MIN, a.MIN);
      EXPECT_EQ(b.opaque, a.opaque);
      EXPECT_EQ(b.penSpacing, a.penSpacing);
      EXPECT_EQ(b.ifSIZE, a.ifSIZE);
      EXPECT_EQ(b.airMap, a.airMap);
    }
}

TEST(PenSettings, AnIncompleteKeyLeavesTheDefaultsWhole) {
  CSettingsStore store;
  CPenSettingTable table;
  table.record(0, 2)->WIDTH = 50.0f;
  table.record(0, 2)->opaque = 0.3f;
  ASSERT_TRUE(table.writePenSettings(store, kRoot));
  std::string key = "Software\\Harbelle\\Pigmora4\\penSetting\\" + std::string(strokeToolName(penSettingIndexOf(0))) + "2";
  // With airMap removed, variant 2's key is incomplete. The read still succeeds but ignores that
  // whole key, so WIDTH and opaque fall back to their defaults instead of keeping 50 and 0.3.
  ASSERT_TRUE(store.deleteValue(key, "airMap"));
  CPenSettingTable back;
  ASSERT_TRUE(back.readPenSettings(store, kRoot));
  CPenSettingTable fresh;
  EXPECT_EQ(back.record(0, 2)->WIDTH, fresh.record(0, 2)->WIDTH);
  EXPECT_EQ(back.record(0, 2)->opaque, fresh.record(0, 2)->opaque);
}

// ---- navigator ----

TEST(NavigatorMapping, ZoomSliderPutsTheEndsAndOneWhereExpected) {
  struct Case {
    double zoom, position;
  } cases[] = {{1.0 / 16, 0.0}, {1.0, 0.5}, {16.0, 1.0}, {40.0, 1.0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(zoomSliderOfZoom(c.zoom), c.position, 1e-12) << c.zoom;
    if (c.zoom <= 16.0) {
      EXPECT_NEAR(zoomOfZoomSlider(c.position, false), c.zoom, 1e-12);
    }
  }
  // Positions in steps of an eighth must survive slider to zoom to slider unchanged, so the two
  // mappings invert each other across the whole range, not just at the anchors.
  for (double p = 0.0; p <= 1.0; p += 0.125) EXPECT_NEAR(zoomSliderOfZoom(zoomOfZoomSlider(p, false)), p, 1e-12);
  // Snapping goes to the nearer preset step.
  EXPECT_DOUBLE_EQ(zoomOfZoomSlider(zoomSliderOfZoom(1.1), true), 1.0);
  EXPECT_DOUBLE_EQ(zoomOfZoomSlider(zoomSliderOfZoom(1.4), true), 1.5);
  // Rotation snaps to 24 steps across the slider: 0.52 is 12.48 steps, which goes to 12.
  EXPECT_DOUBLE_EQ(snapRotationSlider(0.52), 12.0 / 24.0);
}

TEST(NavigatorMapping, ZoomButtonsStepToTheNeighbouringPresets) {
  // The buttons move between presets, from 100 up to 150 and down to 100·2/3. At the ends of the
  // range, 1600 and 6.25, a step leaves the value where it is.
  EXPECT_DOUBLE_EQ(zoomPercentStepUp(100.0), 150.0);
  EXPECT_DOUBLE_EQ(zoomPercentStepDown(100.0), 100.0 * 2 / 3);
  EXPECT_DOUBLE_EQ(zoomPercentStepUp(1600.0), 1600.0);
  EXPECT_DOUBLE_EQ(zoomPercentStepDown(6.25), 6.25);
}

TEST(Navigator, PanelAndWindowDriveEachOther) {
  test::DocWindowFixture f(400, 300, {300, 200});
  CNavigatorModel nav;
  int shows = 0;
  // OnShow is counted so the end of the test can check that the model signalled at least once.
  nav.OnShow = [&] { ++shows; };
  nav.bind(f.window.get());
  // A zoom of 20 is clamped: 1600 % in the panel and 16 in the window.
  nav.scaleFieldChanged(2000.0);
  EXPECT_DOUBLE_EQ(nav.scalePercent(), 1600.0);
  EXPECT_FLOAT_EQ(f.doc().view().zoomValue(), 16.0f);
  nav.scaleFieldChanged(50.0);
  // The field is in percent and the view holds a factor, so 50 becomes zoom 0.5.
  EXPECT_FLOAT_EQ(f.doc().view().zoomValue(), 0.5f);
  // Turning the window by +30 degrees shows -30; typing 30 turns it by -30.
  f.window->setViewRotation(true, 30.0f);
  nav.windowViewChanged();
  EXPECT_NEAR(nav.rotationDegrees(), -30.0, 1e-4);
  nav.rotationFieldChanged(30.0);
  // Typing 30 leaves the view at -30 degrees. Adding 360 and taking fmod maps it to 330, whether
  // the angle is stored as -30 or as 330.
  EXPECT_NEAR(std::fmod(f.doc().view().angleDeg() + 360.0, 360.0), 330.0, 1e-3);
  EXPECT_NEAR(nav.rotationDegrees(), 30.0, 1e-4);
  // The window's own zoom reaches the panel.
  f.window->setZoomCentred(2, 1);
  nav.windowViewChanged();
  // setZoomCentred(2, 1) gives zoom 2, which the panel shows as 200 percent; zoomIn then steps to
  // the next preset, 3.
  EXPECT_DOUBLE_EQ(nav.scalePercent(), 200.0);
  nav.zoomIn();
  EXPECT_FLOAT_EQ(f.doc().view().zoomValue(), 3.0f);
  EXPECT_GT(shows, 0);
  // Moving the preview's frame scrolls the window there.
  nav.navSetCentre(NavSender::Preview, 100, 80);
  EXPECT_NEAR(nav.previewCentre().X, 100, 1);
  EXPECT_NEAR(nav.previewCentre().Y, 80, 1);
}

TEST(Info, TheSameColourTwiceIsShownOnce) {
  CInfoModel info;
  int repaints = 0;
  info.OnColorChanged = [&] { ++repaints; };
  // showColor reports whether the colour differs from the last one shown, so only the first call
  // repaints. The bytes 0x10 and 0x30 are shown as 16 and 48.
  EXPECT_TRUE(info.showColor(0xFF102030u));
  EXPECT_FALSE(info.showColor(0xFF102030u));
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(info.texts().r, "16");
  EXPECT_EQ(info.texts().b, "48");
  // A null window clears the colour instead of leaving the last one valid.
  info.updateInfo(nullptr, 0, 0, 0);
  EXPECT_FALSE(info.colorValid());
}

TEST(Info, DragModesFillTheirFields) {
  test::DocWindowFixture f;
  CInfoModel info;
  // The mode argument picks which fields are filled: 2 fills selX, 3 fills selW, 4 fills the
  // option fields with caption U. Values print with one decimal place.
  info.updateInfo(f.window.get(), 2, 10.0f, 20.0f);
  EXPECT_EQ(info.texts().selX, "10.0");
  info.updateInfo(f.window.get(), 3, 5.5f, 6.0f);
  EXPECT_EQ(info.texts().selW, "5.5");
  info.updateInfo(f.window.get(), 4, 1.0f, 2.0f);
  EXPECT_EQ(info.texts().opt1Caption, "U");
  EXPECT_EQ(info.texts().opt2, "2.0");
}

// ---- colour ----

TEST(ColourFields, HueWrapsAndChannelsFollowTheSpace) {
  struct Case {
    int32_t in, out;
  } hues[] = {{370, 10}, {-10, 350}, {360, 0}, {0, 0}, {725, 5}};
  // wrapHueDegrees folds any integer into 0..359: 370 gives 10, -10 gives 350, and 725 gives 5
  // after two full turns.
  for (const Case& c : hues) EXPECT_EQ(wrapHueDegrees(c.in), c.out) << c.in;
  // Space 0 labels the first channel R and holds the raw bytes 0x33 and 0x99. In space 3, pure red
  // has value 0 in channel 0 and 100 in channel 1.
  SChannelFields rgb = channelFieldsOf(0xFF336699u, 0);
  EXPECT_EQ(rgb.labels[0], 'R');
  EXPECT_EQ(rgb.values[0], 0x33);
  EXPECT_EQ(rgb.values[2], 0x99);
  SChannelFields hsv = channelFieldsOf(0xFFFF0000u, 3);
  EXPECT_EQ(hsv.labels[2], 'V');
  EXPECT_EQ(hsv.values[0], 0);
  EXPECT_EQ(hsv.values[1], 100);
  EXPECT_EQ(channelFieldsOf(0xFF00FF00u, 6).labels[2], 'L');
  // Back from the fields: hue 370 is hue 10.
  EXPECT_EQ(pixelOfChannelFields(3, 370, 100, 100), pixelOfChannelFields(3, 10, 100, 100));
  EXPECT_EQ(pixelOfChannelFields(0, 255, 0, 0), 0xFFFF0000u);
  // In space 3, hue 120 with 100 in the other two channels gives opaque green.
  EXPECT_EQ(pixelOfChannelFields(3, 120, 100, 100), 0xFF00FF00u);
}

TEST(ColourSampler, EachKindKeepsItsSpace) {
  CColourSampler s;
  s.setKind(CColourSampler::kSlider);
  // Each kind remembers its own space, so setting the area to 4 leaves the slider at 6. stepSpace
  // wraps the slider from 6 and the area from 8 back to 0.
  s.setSpace(6);
  s.setKind(CColourSampler::kArea);
  s.setSpace(4);
  s.setKind(CColourSampler::kSlider);
  EXPECT_EQ(s.space(), 6);
  s.stepSpace();
  EXPECT_EQ(s.space(), 0);
  s.setKind(CColourSampler::kArea);
  s.setSpace(8);
  s.stepSpace();
  EXPECT_EQ(s.space(), 0);
  EXPECT_EQ(s.packed(), 0u);
  // The area kind at space 0 packs to 0, and 0x10003 unpacks to the slider kind with space 3.
  s.unpack(0x10003u);
  EXPECT_EQ(s.kind(), CColourSampler::kSlider);
  EXPECT_EQ(s.space(), 3);
}

// ---- tool options ----

TEST(OptionFields, TheMaskDecidesWhatAChangeReaches) {
  TPaintParam p(0);
  // Only opacity and size have mask bits, so spacing is neither editable nor changed, and
  // applyParamField returns false.
  p.paramMask = (1u << kFieldOpacity) | (1u << kFieldSize);
  p.opacity = 0.5f;
  EXPECT_FALSE(paramFieldEditable(p, kFieldSpacing));
  float spacing = p.spacing;
  EXPECT_FALSE(applyParamField(p, kFieldSpacing, 80.0));
  EXPECT_EQ(p.spacing, spacing);
  // 50 to 50 is no change.
  EXPECT_FALSE(applyParamField(p, kFieldOpacity, 50.0));
  // Opacity is set in percent: 40 stores 0.4, while 50 matches the stored 0.5 and reports no
  // change.
  EXPECT_TRUE(applyParamField(p, kFieldOpacity, 40.0));
  EXPECT_FLOAT_EQ(p.opacity, 0.4f);
  EXPECT_TRUE(applyParamField(p, kFieldSize, 12.0));
  EXPECT_FLOAT_EQ(p.size, 12.0f);
  // A nib image moves the size to the nib scale.
  p.hasNib = 1;
  // Once hasNib is set, size stops being editable even though its mask bit is still set.
  EXPECT_FALSE(paramFieldEditable(p, kFieldSize));
}

TEST(OptionFields, ScalingsOfTheControls) {
  TPaintParam p(0);
  // With every mask bit set, each field is applied from a control value and read back to within
  // 1e-4.
  p.paramMask = ~0u;
  struct Case {
    EParamField field;
    double control;
  } cases[] = {{kFieldSpacing, 25}, {kFieldMinSize, 30}, {kFieldAspect, 20}, {kFieldAngle, 45}, {kFieldHardEdge, 0}};
  for (const Case& c : cases) {
    applyParamField(p, c.field, c.control);
    EXPECT_NEAR(paramFieldControlValue(p, c.field), c.control, 1e-4) << c.field;
  }
  // Aspect 20 stores 0.8 and hard edge 0 stores 1, so these two fields are not kept in the units
  // the control shows.
  EXPECT_FLOAT_EQ(p.aspect, 0.8f);
  EXPECT_EQ(p.hardEdge, 1);
}

}  // namespace
}  // namespace pg
