/*
 * Tests the colour picker widgets by sending synthetic mouse and key events to shown widgets: the
 * area picker, the slider picker, swapping one kind for the other in place, repainting after
 * batched changes, the modal colour dialog and the two-sided colour cell. Click points come from
 * each picker's layout(), adding its origin to the rectangles of its parts, so the tests follow
 * the widget's geometry instead of fixed pixels. A private base makes the Qt application and the
 * UI managers exist before any widget is made, and TearDown frees the shared capture edits after
 * each test. The dialog tests queue their actions on a zero-delay timer that runs inside the
 * dialog's modal loop.
 */
#include "ui/qt/colour_pickers.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "test_support/qt_app.h"
#include "ui/qt/num_fields.h"
#include "ui/qt/qt_appearance.h"
#include "ui/ui_colour.h"

namespace pg {
namespace colour_pickers_test {

// Used as a base so that its constructor, which needs nothing from the fixture, runs before any
// test body creates widgets.
struct QtAppFirst {
  QtAppFirst() {
    testing::ensureQtApp();
    createQtUiManagers();
  }
};

class ColourPickersTest : public ::testing::Test, private QtAppFirst {
 protected:
  void TearDown() override { freeSharedCaptureEdits(); }
};

TEST_F(ColourPickersTest, AreaPressesSetTheChannels) {
  TColorPicker picker;
  picker.resize(170, 152);
  picker.show();
  int changes = 0;
  picker.OnChange = [&] { ++changes; };
  // Area rectangles are relative to the layout's origin; Right and Bottom lie one past the last
  // pixel, hence the - 1.
  const SAreaPickerLayout l = picker.layout();
  const QPoint o(l.originX, l.originY);
  // In the default space the area's x axis is saturation and its y axis is value with the top at
  // 1, so top right gives S = V = 1 and bottom left gives 0.
  QTest::mouseClick(&picker, Qt::LeftButton, {}, o + QPoint(l.area.Right - 1, l.area.Top));
  EXPECT_FLOAT_EQ(picker.getColorRec().S, 1.0f);
  EXPECT_FLOAT_EQ(picker.getColorRec().V, 1.0f);
  QTest::mouseClick(&picker, Qt::LeftButton, {}, o + QPoint(l.area.Left, l.area.Bottom - 1));
  EXPECT_FLOAT_EQ(picker.getColorRec().S, 0.0f);
  EXPECT_FLOAT_EQ(picker.getColorRec().V, 0.0f);
  // Dragging out of the area keeps to the area's edge.
  QTest::mousePress(&picker, Qt::LeftButton, {}, o + QPoint(l.area.Left + 10, l.area.Top + 10));
  QTest::mouseMove(&picker, o + QPoint(l.area.Right + 40, l.area.Top - 40));
  QTest::mouseRelease(&picker, Qt::LeftButton, {}, o + QPoint(l.area.Right + 40, l.area.Top - 40));
  EXPECT_FLOAT_EQ(picker.getColorRec().S, 1.0f);
  EXPECT_FLOAT_EQ(picker.getColorRec().V, 1.0f);
  // Four OnChange calls in all, from the two clicks and the drag.
  EXPECT_EQ(changes, 4);
  // With cpSHV, hue lies along the area's x axis, and the right edge gives 2π as a float.
  picker.setColorSpace(cpSHV);
  QTest::mouseClick(&picker, Qt::LeftButton, {}, o + QPoint(l.area.Right - 1, l.area.Top + 5));
  EXPECT_FLOAT_EQ(picker.getColorRec().H, 6.2831855f) << "hue 2pi at the right edge";
}

TEST_F(ColourPickersTest, SliderPickerDragsChannelsAndReadsTheSpectrum) {
  TSliderColorPicker picker;
  picker.resize(170, 100);
  picker.show();
  int changes = 0;
  picker.OnChange = [&] { ++changes; };
  const SSliderPickerLayout l = picker.layout();
  const QPoint o(l.originX, l.originY);
  // In RGB, sliders 0, 1 and 2 are red, green and blue, and a press at a slider's right end sets
  // its channel to 1.
  QTest::mouseClick(&picker, Qt::LeftButton, {}, o + QPoint(l.sliders[1].Right - 1, l.sliders[1].Top + 3));
  EXPECT_FLOAT_EQ(picker.getColorRec().G, 1.0f);
  // A drag that starts on the blue slider stays with it, even over the red one.
  QTest::mousePress(&picker, Qt::LeftButton, {}, o + QPoint(l.sliders[2].Left + 20, l.sliders[2].Top + 2));
  QTest::mouseMove(&picker, o + QPoint(l.sliders[2].Right + 50, l.sliders[0].Top + 2));
  QTest::mouseRelease(&picker, Qt::LeftButton, {}, o + QPoint(l.sliders[2].Right + 50, l.sliders[0].Top + 2));
  EXPECT_FLOAT_EQ(picker.getColorRec().B, 1.0f);
  EXPECT_FLOAT_EQ(picker.getColorRec().R, 0.0f);
  // The spectrum's top-left corner is pure red.
  QTest::mouseClick(&picker, Qt::LeftButton, {}, o + QPoint(l.spectrum.Left, l.spectrum.Top));
  EXPECT_EQ(colorRecToRgba(picker.getColorRec(), 255), 0xFFFF0000u);
  EXPECT_EQ(changes, 4);
  // Only RGB, HSV and HSL are shown as sliders.
  picker.setColorSpace(cpGRB);
  EXPECT_EQ(picker.colorSpace(), cpRGB);
  picker.setColorSpace(cpHSL);
  EXPECT_EQ(picker.colorSpace(), cpHSL);
  QTest::mouseClick(&picker, Qt::LeftButton, {}, o + QPoint(l.sliders[0].Right - 1, l.sliders[0].Top + 2));
  // In HSL the first slider is hue, so its right end gives 2π.
  EXPECT_FLOAT_EQ(picker.getColorRec().HL, 6.2831855f);
}

TEST_F(ColourPickersTest, ReplacingAPickerKeepsColourAndHandler) {
  QWidget form;
  auto* box = new QVBoxLayout(&form);
  TCustomColorPicker* picker = new TColorPicker(&form);
  box->addWidget(picker);
  form.show();
  picker->setColorSpace(cpSHV);
  picker->setFollowColor(false);
  picker->setColorRec(rgbaToColorRec(0xFF3080C0u));
  int changes = 0;
  picker->OnChange = [&] { ++changes; };
  QPointer<QWidget> old = picker;

  // Kind 1 asks for the slider picker and kind 0 for the area picker. The old widget is deleted
  // and the new one takes its place at the same layout index, keeping its colour, follow setting,
  // OnChange handler and visibility, with the given space applied.
  ASSERT_TRUE(replaceColorPicker(picker, 1, cpHSV));
  EXPECT_TRUE(old.isNull());
  ASSERT_NE(dynamic_cast<TSliderColorPicker*>(picker), nullptr);
  EXPECT_EQ(box->indexOf(picker), 0);
  EXPECT_EQ(colorRecToRgba(picker->getColorRec(), 255), 0xFF3080C0u);
  EXPECT_EQ(picker->colorSpace(), cpHSV);
  EXPECT_FALSE(picker->followColor());
  EXPECT_TRUE(picker->isVisible());
  picker->setColorRec(rgbaToColorRec(0xFF000000u));
  // The handler moved to the new picker: the colour set on it calls it exactly once.
  EXPECT_EQ(changes, 1);

  // The same kind is kept as it is; back to the area picker a space the
  // slider picker cannot show is taken.
  TCustomColorPicker* same = picker;
  // When the picker is already of the asked kind, the call returns true and keeps the same object.
  EXPECT_TRUE(replaceColorPicker(picker, 1, cpSHV));
  EXPECT_EQ(picker, same);
  ASSERT_TRUE(replaceColorPicker(picker, 0, cpSHV));
  EXPECT_NE(dynamic_cast<TColorPicker*>(picker), nullptr);
  EXPECT_EQ(picker->colorSpace(), cpSHV);
  // isColorPicker tells picker widgets from other widgets such as the form.
  EXPECT_TRUE(isColorPicker(picker));
  EXPECT_FALSE(isColorPicker(&form));
}

// What a picker shows after changes made between two paints (as the colour
// panel's set-up makes them, some while it is hidden) is what a picker given
// the last state at once shows: no change's picture is lost or left stale.
TEST_F(ColourPickersTest, ChangesBetweenPaintsShowTheirLastState) {
  struct Case {
    const char* name;
    bool slider;
    uint8_t firstSpace, lastSpace;
  };
  const Case cases[] = {{"area", false, cpHSV, cpSHV}, {"sliders", true, cpRGB, cpHSL}};
  auto make = [](bool slider) -> std::unique_ptr<TCustomColorPicker> {
    if (slider) return std::make_unique<TSliderColorPicker>();
    return std::make_unique<TColorPicker>();
  };
  // A picker given the state at once, painted the first time.
  auto shownAtOnce = [&make](bool slider, uint8_t space, bool follow, const SColorRec& colour, QSize size) {
    auto picker = make(slider);
    picker->resize(size);
    picker->setColorSpace(space);
    picker->setFollowColor(follow);
    picker->setColorRec(colour);
    picker->show();
    return picker->grab().toImage();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto changed = make(c.slider);
    changed->resize(170, 152);
    changed->setColorSpace(c.firstSpace);
    changed->setColorRec(rgbaToColorRec(0xFF102030u));
    changed->show();
    // Painted once in the first state, so the later changes have to replace an existing picture.
    const QImage first = changed->grab().toImage();
    // Several changes, no paint between them.
    changed->setColorSpace(c.lastSpace);
    changed->setFollowColor(false);
    changed->setColorRec(rgbaToColorRec(0xFFC08030u));
    const QImage shown = changed->grab().toImage();
    // Without this, the equality below could hold just because nothing changed at all.
    EXPECT_NE(shown, first) << "the changes show";
    EXPECT_EQ(shown, shownAtOnce(c.slider, c.lastSpace, false, rgbaToColorRec(0xFFC08030u), QSize(170, 152)));
    // A direct change of the manager shows after rebuild(); face() reads it.
    changed->manager().setRGB(0.0f, 1.0f, 0.0f);
    changed->rebuild();
    const QImage expected = shownAtOnce(c.slider, c.lastSpace, false, changed->getColorRec(), QSize(170, 152));
    EXPECT_EQ(changed->grab().toImage(), expected);
    changed->manager().setRGB(1.0f, 0.0f, 1.0f);
    // face() draws the current manager state at the widget's size without rebuild(), which is why
    // the next grab no longer matches expected.
    const TMemoryGraphic& face = changed->face();
    EXPECT_EQ(face.width(), 170);
    EXPECT_EQ(face.height(), 152);
    EXPECT_NE(changed->grab().toImage(), expected) << "face() draws the manager's colour";
    // A new size draws at that size.
    changed->resize(150, 120);
    EXPECT_EQ(changed->grab().toImage(), shownAtOnce(c.slider, c.lastSpace, false, changed->getColorRec(), QSize(150, 120)));
  }
}

// Runs the dialog, letting `act` work on it once it is shown.
bool runDialog(SColorRec& colour, std::function<void(TColorPickerForm&)> act) {
  QTimer::singleShot(0, [act] {
    auto* form = dynamic_cast<TColorPickerForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    act(*form);
  });
  return pickColorDialog(colour);
}

TEST_F(ColourPickersTest, DialogReturnsTheChosenColourAndCancelLeavesIt) {
  SColorRec colour = rgbaToColorRec(0xFF102030u);
  const SColorRec before = colour;
  // Cancel returns false and leaves the colour as it was, even after a field was changed.
  EXPECT_FALSE(runDialog(colour, [](TColorPickerForm& f) {
    f.Num[0].setValue(255);
    f.ButtonCancel->click();
  }));
  EXPECT_EQ(compareColorRec(colour, before), 0);

  EXPECT_TRUE(runDialog(colour, [](TColorPickerForm& f) {
    // Num[0] to Num[2] hold red, green and blue from 0 to 255, so 0xFF102030 reads 0x10 in Num[0]
    // and 0x30 in Num[2].
    EXPECT_EQ(f.Num[0].value(), 0x10);
    EXPECT_EQ(f.Num[2].value(), 0x30);
    f.Edit[0]->setFocus();
    f.Edit[0]->selectAll();
    // Typing into the red field updates the swatch and the picker at once, before OK is pressed.
    QTest::keyClicks(f.Edit[0], "255");
    EXPECT_EQ(colorRecToRgba(f.Swatch->getColorRec(), 255), 0xFFFF2030u) << "the swatch follows the field";
    EXPECT_EQ(colorRecToRgba(f.Picker->getColorRec(), 255), 0xFFFF2030u);
    f.ButtonOK->click();
  }));
  EXPECT_EQ(colorRecToRgba(colour, 255), 0xFFFF2030u);
}

TEST_F(ColourPickersTest, DialogFieldsFollowThePickerAndTheSwatchReverts) {
  SColorRec colour = rgbaToColorRec(0xFF00FF00u);
  EXPECT_TRUE(runDialog(colour, [](TColorPickerForm& f) {
    // For pure green both Num[3] and Num[6] read 120, the hue in whole degrees.
    EXPECT_EQ(f.Num[3].value(), 120) << "hue in whole degrees";
    EXPECT_EQ(f.Num[6].value(), 120);
    f.Radio[5]->click();  // value slider
    EXPECT_EQ(f.Picker->colorSpace(), cpVHS);
    const SAreaPickerLayout l = f.Picker->layout();
    // After Radio[5] the slider carries value (cpVHS), and a press on its last row sets value 0,
    // which takes green in Num[1] to 0 as well.
    QTest::mouseClick(f.Picker, Qt::LeftButton, {}, QPoint(l.originX + l.slider.Left + 3, l.originY + l.slider.Bottom - 1));
    EXPECT_EQ(f.Num[5].value(), 0) << "value 0 at the slider's bottom";
    EXPECT_EQ(f.Num[1].value(), 0);
    // The swatch's left half holds the colour the dialog opened with, and a click there brings it
    // back.
    QTest::mouseClick(f.Swatch, Qt::LeftButton, {}, QPoint(10, 5));  // the initial half
    EXPECT_EQ(f.Num[1].value(), 255);
    EXPECT_EQ(colorRecToRgba(f.Swatch->getColorRec(), 255), 0xFF00FF00u);
    f.ButtonOK->click();
  }));
  EXPECT_EQ(colorRecToRgba(colour, 255), 0xFF00FF00u);
}

}  // namespace colour_pickers_test
}  // namespace pg

namespace pg {
namespace colour_pickers_test {

TEST_F(ColourPickersTest, TwinCellSidesSwapAndDoubleClicks) {
  TTwinColorCell twin;
  twin.resize(45, 45);
  twin.show();
  int dialogs = 0;
  twin.RunDialog = [&](SColorRec& r) {
    ++dialogs;
    r = rgbaToColorRec(0xFF00FF00u);
    return true;
  };
  // The cell is split into a foreground swatch at the top left, a background swatch at the bottom
  // right and a swap corner at the top right; a click on a swatch makes that side active.
  QTest::mouseClick(&twin, Qt::LeftButton, {}, QPoint(40, 40));  // the background swatch
  EXPECT_EQ(twin.activeSide(), 2);
  // A double click runs RunDialog only on the active side, and the dialog's result becomes that
  // side's colour.
  QTest::mouseDClick(&twin, Qt::LeftButton, {}, QPoint(5, 5));  // the inactive foreground
  EXPECT_EQ(dialogs, 0) << "the inactive side opens nothing";
  QTest::mouseDClick(&twin, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(colorRecToRgba(twin.background(), 255), 0xFF00FF00u);
  // The swap corner exchanges the two colours, so the green background becomes the foreground.
  QTest::mouseClick(&twin, Qt::LeftButton, {}, QPoint(42, 2));  // the swap corner
  EXPECT_EQ(colorRecToRgba(twin.foreground(), 255), 0xFF00FF00u);
  EXPECT_EQ(colorRecToRgba(twin.background(), 255), 0xFF000000u);
}

}  // namespace colour_pickers_test
}  // namespace pg
