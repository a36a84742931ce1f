/*
 * Drives the nib editor TAspectRotation with simulated mouse and key input on a shown form,
 * covering handle drags, the double-click reset, read-only mode, label editing through the shared
 * capture edit, the corner buttons and several changes made between paints. Each test gets a fresh
 * form and editor. The fixture counts OnChange and OnPreview calls. Its preview handler checks
 * that the preview arrives cleared to white and then paints a red square into it, so every preview
 * is shaped by its owner. Teardown destroys the form before it frees the shared capture edits.
 */
#include "ui/qt/nib_editor_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

#include "test_support/qt_app.h"
#include "ui/qt/num_fields.h"
#include "ui/qt/qt_appearance.h"

namespace pg {
namespace nib_editor_widget_test {

// As a base class, this is constructed before the fixture's members and before SetUp, so the Qt
// application and the UI managers exist before any widget is made.
struct QtAppFirst {
  QtAppFirst() {
    testing::ensureQtApp();
    createQtUiManagers();
  }
};

class NibEditorWidgetTest : public ::testing::Test, private QtAppFirst {
 protected:
  void SetUp() override {
    form = std::make_unique<QWidget>();
    form->setGeometry(0, 0, 200, 150);
    editor = new TAspectRotation(form.get());
    editor->move(10, 10);
    form->show();
    QApplication::setActiveWindow(form.get());
    editor->OnChange = [this] { ++changes; };
    editor->OnPreview = [this] {
      ++previews;
      EXPECT_EQ(editor->preview().pixels()[0], 0xFFFFFFFFu) << "the preview is cleared for the owner";
      editor->preview().fillRect({0, 0, 4, 4}, 0xFF0000FFu, copyChannel, copyChannel);
    };
  }
  void TearDown() override {
    // The form, and with it the editor it parents, goes before the shared capture edits are freed.
    form.reset();
    freeSharedCaptureEdits();
  }
  // Integer division of the rectangle's edges, so Left 10 and Right 21 give a centre x of 15.
  QPoint centreOf(const TRect& r) const { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }
  std::unique_ptr<QWidget> form;
  TAspectRotation* editor = nullptr;
  int changes = 0, previews = 0;
};

TEST_F(NibEditorWidgetTest, DraggingHandlesChangesTheValues) {
  // Arguments run flagA, valueB, valueA, rotation, flattening, minRadius, maxRadius, as in the
  // give helper below.
  editor->setValues(true, 0, 0, 0, 0, 50, 10);
  // Clears the counters so that only the drags that follow are counted.
  changes = previews = 0;
  const QPoint radius(77, 38);
  QTest::mousePress(editor, Qt::LeftButton, {}, radius);
  QTest::mouseMove(editor, radius + QPoint(4, 0));
  QTest::mouseRelease(editor, Qt::LeftButton, {}, radius + QPoint(4, 0));
  // The radius handle moved 4 pixels right takes maxRadius from 10 to 14.
  EXPECT_FLOAT_EQ(editor->state().maxRadius(), 14);
  EXPECT_GE(changes, 1);
  // Every change comes with exactly one preview.
  EXPECT_EQ(changes, previews);
  // The shape handle dragged to the left of the centre at half the radius.
  const SNibGeometry g = editor->geometry();
  const QPoint shape(45, 70);
  QTest::mousePress(editor, Qt::LeftButton, {}, shape);
  // The target is 16 pixels left of the centre's integer part, with 2 added on each axis; valueA
  // is checked only to within 2.
  const QPoint to(static_cast<int>(g.centre.X) + 2 - 16, static_cast<int>(g.centre.Y) + 2);
  QTest::mouseMove(editor, to);
  QTest::mouseRelease(editor, Qt::LeftButton, {}, to);
  EXPECT_NEAR(editor->valueA(), 50, 2);
  EXPECT_FLOAT_EQ(editor->valueB(), 90);
  // A double-click on the preview resets both.
  QTest::mouseDClick(editor, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FLOAT_EQ(editor->valueA(), 0);
  EXPECT_FLOAT_EQ(editor->valueB(), 0);
  // Read-only, it takes nothing.
  editor->setReadOnly(true);
  // A value set in code still applies while read-only, and valueB follows it to 45; the
  // double-click then leaves it as it is.
  editor->setRotation(45);
  QTest::mouseDClick(editor, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FLOAT_EQ(editor->valueB(), 45);
}

TEST_F(NibEditorWidgetTest, LabelEditsAcceptNormaliseOrRestore) {
  editor->setFlatteningAndRotation(10, 20);
  struct {
    uint8_t part;
    const char* typed;
    Qt::Key key;
    float flattening, rotation;
  } cases[] = {{npAngleLabel, "75", Qt::Key_Escape, 10, 20},
               {npAngleLabel, "180", Qt::Key_Return, 10, -180},
               {npFlatLabel, "150", Qt::Key_Return, 99, 20},
               {npFlatLabel, "42", Qt::Key_Escape, 10, 20}};
  // Escape restores 10 and 20, an angle of 180 comes back as -180, and a flattening of 150 is held
  // at 99.
  for (const auto& c : cases) {
    // Each case starts from the same values, so a value one case accepts does not carry into the
    // next.
    editor->setFlatteningAndRotation(10, 20);
    const TRect r = c.part == npFlatLabel ? editor->layout().flatLabel : editor->layout().angleLabel;
    // Checks the hit test finds the label before clicking it, so a miss fails here and not in the
    // edit.
    ASSERT_EQ(editor->partAt(centreOf(r)), c.part);
    QTest::mouseClick(editor, Qt::LeftButton, {}, centreOf(r));
    ASSERT_TRUE(editor->isEditingLabel());
    TCaptureNumEdit& ed = sharedCaptureNumEdit();
    ASSERT_TRUE(ed.isVisible());
    // Selecting all makes the typed text replace the shown value.
    ed.selectAll();
    QTest::keyClicks(&ed, c.typed);
    QTest::keyClick(&ed, c.key);
    EXPECT_FALSE(editor->isEditingLabel());
    EXPECT_FLOAT_EQ(editor->valueA(), c.flattening) << c.typed;
    EXPECT_FLOAT_EQ(editor->valueB(), c.rotation) << c.typed;
  }
}

TEST_F(NibEditorWidgetTest, CornerButtons) {
  QPoint asked(-1, -1);
  editor->OnNibList = [&](QPoint p) { asked = p; };
  const QPoint right = centreOf(editor->layout().rightButton);
  QTest::mouseClick(editor, Qt::LeftButton, {}, right);
  // The nib-list button only asks once setOption2 shows it, and not while ListBlocked is set.
  EXPECT_EQ(asked, QPoint(-1, -1)) << "hidden, the nib-list button asks nothing";
  editor->setOption2(true);
  editor->ListBlocked = true;
  QTest::mouseClick(editor, Qt::LeftButton, {}, right);
  EXPECT_EQ(asked, QPoint(-1, -1));
  editor->ListBlocked = false;
  QTest::mouseClick(editor, Qt::LeftButton, {}, right);
  // The point asked for is the editor's left edge, 16 pixels above its bottom, in global
  // coordinates.
  EXPECT_EQ(asked, editor->mapToGlobal(QPoint(0, editor->height() - 16)));

  const QPoint left = centreOf(editor->layout().leftButton);
  previews = 0;
  QTest::mouseClick(editor, Qt::LeftButton, {}, left);
  EXPECT_TRUE(editor->displayToggle());
  // The display button toggles and redraws the preview once.
  EXPECT_EQ(previews, 1);
  // With a nib image the display button is off and the first handle scales.
  editor->setSample(true, 64, 256, 100);
  QTest::mouseClick(editor, Qt::LeftButton, {}, left);
  EXPECT_TRUE(editor->displayToggle());
  // With a sample set, dragging the first handle far to the right gives an imageScale of 200 while
  // maxRadius reads 1.
  QTest::mousePress(editor, Qt::LeftButton, {}, QPoint(77, 38));
  QTest::mouseMove(editor, QPoint(300, 38));
  QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(300, 38));
  EXPECT_FLOAT_EQ(editor->state().imageScale(), 200);
  EXPECT_FLOAT_EQ(editor->state().maxRadius(), 1);
}

// A refresh sets the values, the sample and the options one after another
// with no paint between them: the editor then shows the last of each, as
// one given only those shows it, and its face read between two changes is
// the state at that point.
TEST_F(NibEditorWidgetTest, ChangesBetweenPaintsShowTheirLastState) {
  struct SShape {
    bool flagA;
    float valueB, valueA, rotation, flattening, minRadius, maxRadius;
  };
  const SShape last{true, 0, 0, -60, 35, 3, 18};
  const auto give = [](TAspectRotation& e, const SShape& v) {
    e.setValues(v.flagA, v.valueB, v.valueA, v.rotation, v.flattening, v.minRadius, v.maxRadius);
  };
  // Grabbed before any change, as the baseline the final image must differ from.
  const QImage first = editor->grab().toImage();
  give(*editor, {false, 0, 0, 20, 80, 1, 6});
  editor->setOption1(true);
  editor->setOption2(true);
  editor->setDisplayToggle(true);
  // Copies width times height pixels, and the product is taken in size_t.
  const auto pixelsOf = [](const TMemoryGraphic& g) {
    return std::vector<uint32_t>(g.pixels(), g.pixels() + size_t(g.width()) * size_t(g.height()));
  };
  // A copy, so the later comparison is made against the face as it was at that moment.
  const std::vector<uint32_t> between = pixelsOf(editor->face());
  give(*editor, last);
  EXPECT_NE(pixelsOf(editor->face()), between) << "the face follows a change made after it was read";
  const QImage shown = editor->grab().toImage();
  EXPECT_NE(shown, first) << "the changes show";

  QWidget otherForm;
  otherForm.setGeometry(0, 0, 200, 150);
  auto* atOnce = new TAspectRotation(&otherForm);
  atOnce->move(10, 10);
  // Paints the same red square as the fixture's handler, so the two grabs can match pixel for
  // pixel.
  atOnce->OnPreview = [atOnce] { atOnce->preview().fillRect({0, 0, 4, 4}, 0xFF0000FFu, copyChannel, copyChannel); };
  atOnce->setOption1(true);
  atOnce->setOption2(true);
  atOnce->setDisplayToggle(true);
  // The second editor gets the options first and the values last, all before it is shown.
  give(*atOnce, last);
  otherForm.show();
  EXPECT_EQ(shown, atOnce->grab().toImage());
}

}  // namespace nib_editor_widget_test
}  // namespace pg
