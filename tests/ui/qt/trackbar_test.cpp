/*
 * Drives the trackbar, the up-down arrows and the label-edit pop-up with simulated input against a
 * TNumMngr model owned by the fixture. Each test gets a fresh shown form. Teardown destroys it,
 * frees the shared capture edits and processes pending events before the next test. The cases
 * cover dragging with in- and out-filters, stepping and repeating with an arrow greyed at the end
 * of the range, accepting or restoring from the pop-up, one press-drag-release gesture timed by a
 * manual clock, and in-place editing of the label part.
 */
#include "ui/qt/trackbar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/clock.h"
#include "test_support/qt_app.h"
#include "ui/qt/app_event_router.h"
#include "ui/qt/num_fields.h"
#include "ui/qt/qt_appearance.h"

namespace pg {
namespace trackbar_test {

// As a base, this sets up Qt and the UI managers before the fixture's members are built.
struct QtAppFirst {
  QtAppFirst() {
    testing::ensureQtApp();
    createQtUiManagers();
  }
};

class TrackbarTest : public ::testing::Test, private QtAppFirst {
 protected:
  void SetUp() override {
    form = std::make_unique<QWidget>();
    form->setGeometry(50, 50, 300, 200);
    form->show();
  }
  void TearDown() override {
    form.reset();
    freeSharedCaptureEdits();
    QApplication::processEvents();
  }
  std::unique_ptr<QWidget> form;
  // The model the widgets under test are associated with.
  TNumMngr model;
};

TEST_F(TrackbarTest, DraggingSetsThePosition) {
  TGraphicTrackbar bar(form.get());
  bar.setGeometry(10, 10, 109, 14);
  bar.show();
  int changes = 0;
  bar.OnChange = [&] { ++changes; };
  // On the 109-wide bar, x from 3 to 103 spans the range, so x 3 gives 0 and x 53 gives (53 - 3) /
  // 100 = 0.5.
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(3, 5));
  EXPECT_EQ(bar.rawPosition(), 0.0f);
  QTest::mouseMove(&bar, QPoint(53, 5));
  EXPECT_FLOAT_EQ(bar.rawPosition(), 0.5f);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(53, 5));
  EXPECT_FALSE(bar.dragging());
  QTest::mouseMove(&bar, QPoint(100, 5));
  EXPECT_FLOAT_EQ(bar.rawPosition(), 0.5f) << "moves without a press do nothing";
  // The press and the move each fired once, and the release and the later move added nothing.
  EXPECT_EQ(changes, 2);
  // setPosition clamps and goes through the in-filter.
  bar.OnInFilter = [](QObject*, float& p) { p = p * 0.5f; };
  // 3 is clamped to 1 and then halved to 0.5, the position already held.
  bar.setPosition(3.0f);
  EXPECT_FLOAT_EQ(bar.rawPosition(), 0.5f);
  EXPECT_EQ(changes, 2) << "an unchanged position fires nothing";
  bar.OnOutFilter = [](QObject*, float& p) { p = 1 - p; };
  // The in-filter stores 0.25, and reading through the out-filter gives 1 - 0.25 = 0.75.
  bar.setPosition(0.5f);
  EXPECT_FLOAT_EQ(bar.getPosition(), 0.75f);
}

TEST_F(TrackbarTest, UpDownStepsRepeatsAndGreysAtTheEnds) {
  TNumUpDown ud(form.get());
  ud.setGeometry(10, 10, 16, 16);
  ud.show();
  ud.setAssociate(&model);
  model.setValue(255);
  // 255 is the top of the range here, so the up arrow is greyed.
  EXPECT_EQ(ud.states().up, kBtnDisabled);
  QTest::mouseClick(&ud, Qt::LeftButton, {}, QPoint(8, 3));
  EXPECT_EQ(model.value(), 255) << "the inactive arrow ignores presses";
  // With Shift, the down arrow steps by 10, from 255 to 245, and starts repeating.
  QTest::mousePress(&ud, Qt::LeftButton, Qt::ShiftModifier, QPoint(8, 12));
  EXPECT_EQ(model.value(), 245);
  EXPECT_TRUE(ud.repeating());
  ud.repeatTick(true);
  ud.repeatTick(false);
  // The two ticks take the value from 245 to 234.
  EXPECT_EQ(model.value(), 234);
  QTest::mouseRelease(&ud, Qt::LeftButton, {}, QPoint(8, 12));
  EXPECT_FALSE(ud.repeating());
  // Once the value is below the top, the up arrow is enabled again.
  EXPECT_EQ(ud.states().up, kBtnNormal);
}

TEST_F(TrackbarTest, PopupClickOutsideAcceptsEscRestores) {
  auto* field = new TNumLabelEditPopup(form.get());
  field->setGeometry(10, 10, 60, 20);
  field->show();
  field->Orientation = gtHorizontal;
  field->setAssociate(&model);
  model.setValue(100);
  QWidget outside(form.get());
  outside.setGeometry(200, 150, 50, 30);
  outside.show();
  for (bool esc : {false, true}) {
    model.setValue(100);
    // x 50 lies past the label part, so the click opens the slider pop-up.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(50, 10));
    ASSERT_TRUE(field->isOpen());
    TTrackPopupForm* pop = field->popupForm();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->isVisible());
    // The pop-up's bar shows value / 255.
    EXPECT_FLOAT_EQ(pop->trackbar().rawPosition(), 100.0f / 255.0f);
    // x 103 is the right end of the bar, so the value becomes 255.
    QTest::mouseClick(&pop->trackbar(), Qt::LeftButton, {}, QPoint(103, 5));
    EXPECT_EQ(model.value(), 255);
    EXPECT_EQ(field->caption(), "255");
    if (esc)
      QTest::keyClick(&pop->trackbar(), Qt::Key_Escape);
    else
      QTest::mouseClick(&outside, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(field->isOpen());
    // A click outside keeps 255, while Escape puts back the 100 held on opening.
    EXPECT_EQ(model.value(), esc ? 100 : 255);
  }
}

// Installs a clock for the life of the scope.
struct ClockInstalled {
  // setClock returns the clock it replaces, and the destructor puts it back; copies are deleted so
  // it is restored only once.
  explicit ClockInstalled(Clock* clock) : previous(setClock(clock)) {}
  ~ClockInstalled() { setClock(previous); }
  ClockInstalled(const ClockInstalled&) = delete;
  ClockInstalled& operator=(const ClockInstalled&) = delete;
  Clock* previous;
};

TEST_F(TrackbarTest, PressDragReleaseIsOneGesture) {
  auto* field = new TNumLabelEditPopup(form.get());
  field->setGeometry(10, 10, 60, 20);
  field->show();
  field->Orientation = gtHorizontal;
  field->HoldThresholdMs = 0;  // the press counts as held at once
  // The pop-up tells a late release by the clock, which the test moves on.
  ManualClock clock(1000);
  const ClockInstalled installed(&clock);
  field->setAssociate(&model);
  QTest::mousePress(field, Qt::LeftButton, {}, QPoint(50, 10));
  ASSERT_TRUE(field->isOpen());
  TGraphicTrackbar& bar = field->popupForm()->trackbar();
  // The bar's mid point mapped into field coordinates, because the press started on the field and
  // the drag is sent to it; at the middle the value is 255 / 2 = 127.5.
  const QPoint mid = field->mapFromGlobal(bar.mapToGlobal(QPoint(53, 5)));
  QTest::mouseMove(field, mid);
  EXPECT_NEAR(model.value(), 127.5f, 0.01f);
  // Moving the clock on by 5 makes the release come later than the zero hold threshold.
  clock.advance(5);
  QTest::mouseRelease(field, Qt::LeftButton, {}, mid);
  EXPECT_FALSE(field->isOpen()) << "a late release closes with acceptance";
  EXPECT_NEAR(model.value(), 127.5f, 0.01f);
}

TEST_F(TrackbarTest, LabelPartEditsInPlace) {
  auto* field = new TNumLabelEditPopup(form.get());
  field->setGeometry(10, 10, 60, 20);
  field->show();
  field->setAssociate(&model);
  model.setValue(3);
  // x 10 lies in the label part, which opens the shared number editor and no pop-up.
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(field->isOpen()) << "the shared editor counts as open";
  EXPECT_EQ(field->popupForm(), nullptr);
  TCaptureNumEdit& ed = sharedCaptureNumEdit();
  ed.selectAll();
  QTest::keyClicks(&ed, "42");
  QTest::keyClick(&ed, Qt::Key_Return);
  EXPECT_FALSE(field->isOpen());
  EXPECT_EQ(model.value(), 42);
  EXPECT_EQ(field->caption(), "42");
}

}  // namespace trackbar_test
}  // namespace pg
