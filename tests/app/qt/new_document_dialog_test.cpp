/*
 * Tests for the new-document dialog and the value dialog. They drive each form's widgets as a user
 * would, then check what the form shows and what it hands back. Each test starts the Qt
 * application first. The cancel test runs its checks from a zero-delay timer, which fires only
 * once the dialog's modal loop is running.
 */
#include "app/qt/new_document_dialog.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>

#include "app/qt/value_dialog.h"
#include "test_support/qt_app.h"

namespace pg {
namespace {

using Presets = std::array<SPaperPreset, kUserPaperPresetCount>;

// Records a test failure when the name is not among the paper types, but still returns the
// negative position, so the caller's next step sees it.
int positionOf(std::string_view name) {
  int position = findPaperTypeByName(name);
  EXPECT_GE(position, 0) << name;
  return position;
}

TEST(NewDocumentDialog, A4PortraitAt150DpiAnswers1240By1754) {
  testing::ensureQtApp();
  TFormNew form(Presets{}, 0, 0, QStringLiteral("page"));
  form.typeCombo()->setCurrentIndex(positionOf("A4"));
  QTest::mouseClick(form.portraitButton(), Qt::LeftButton);
  EXPECT_EQ(form.widthEdit()->text(), QStringLiteral("210"));
  EXPECT_EQ(form.heightEdit()->text(), QStringLiteral("297"));
  EXPECT_EQ(form.widthUnitCombo()->currentText(), QStringLiteral("mm"));
  EXPECT_EQ(form.heightUnitCombo()->currentText(), QStringLiteral("mm"));
  EXPECT_EQ(form.resolutionEdit()->value(), 150.0);

  QTest::mouseClick(form.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  SNewDocumentSettings s = form.settings();
  EXPECT_EQ(s.fileName, "page");
  // Pixels come from millimetres at 150 dpi, rounded to the nearest: 210 / 25.4 × 150 = 1240.16
  // gives 1240, and 297 / 25.4 × 150 = 1753.9 gives 1754.
  EXPECT_EQ(s.width, 1240);
  EXPECT_EQ(s.height, 1754);
  EXPECT_EQ(s.resolution, 150);
  EXPECT_FALSE(s.transparent);

  // Landscape swaps the sides; a unit change keeps the pixels.
  QTest::mouseClick(form.landscapeButton(), Qt::LeftButton);
  // Changing the height's unit also moves the width's unit to the same index.
  form.heightUnitCombo()->setCurrentIndex(1);
  EXPECT_EQ(form.widthUnitCombo()->currentIndex(), 1);
  // The landscape width of 297 mm shown in inches: 297 / 25.4 = 11.6929, while the pixels stay
  // 1754 by 1240.
  EXPECT_EQ(form.widthEdit()->text(), QStringLiteral("11.6929"));
  EXPECT_EQ(form.settings().width, 1754);
  EXPECT_EQ(form.settings().height, 1240);
}

// Closed, the type list shows the chosen entry as the open list does: a user
// preset is its number with its size beside it, not the number alone.
TEST(NewDocumentDialog, TheClosedTypeListShowsTheChosenEntryWithItsSize) {
  testing::ensureQtApp();
  TFormNew form(Presets{}, 0, 0, QStringLiteral("page"));  // the presets at 640 x 480 pixels
  form.show();
  QComboBox* type = form.typeCombo();
  ASSERT_EQ(type->currentText(), QStringLiteral("1"));
  const QFontMetrics fm(type->font());
  // The width the preset's size text needs; the combo must be wide enough for the number and this
  // text together.
  const int sizeWidth = fm.horizontalAdvance(QStringLiteral("640 pixel 480 pixel"));
  EXPECT_GE(type->width(), fm.horizontalAdvance(QStringLiteral("1")) + sizeWidth) << "room for both";
  // The size stands at the right end of the face's text field, which the
  // number alone leaves blank.
  QStyleOptionComboBox option;
  option.initFrom(type);
  const QRect field = type->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, type);
  const QImage face = type->grab().toImage();
  // Counts dark pixels (grey below 100) in a strip sizeWidth wide at the right end of the edit
  // field; a blank strip counts almost none.
  int dark = 0;
  for (int y = field.top(); y <= field.bottom(); ++y)
    for (int x = field.right() - sizeWidth; x <= field.right(); ++x) dark += qGray(face.pixel(x, y)) < 100 ? 1 : 0;
  EXPECT_GT(dark, sizeWidth / 2) << "no size on the face";
}

TEST(NewDocumentDialog, TheSelectionPassesOverSeparators) {
  testing::ensureQtApp();
  TFormNew form(Presets{}, 640, 480, QString());
  EXPECT_EQ(form.typeCombo()->currentIndex(), 0);
  // Entries 1 and 7 are separators: a selection landing on one moves on in the direction it came
  // from, so 0 to 1 gives 2, 2 to 7 gives 8, and 8 to 7 gives 6.
  form.typeCombo()->setCurrentIndex(1);
  EXPECT_EQ(form.typeCombo()->currentIndex(), 2);
  form.typeCombo()->setCurrentIndex(7);
  EXPECT_EQ(form.typeCombo()->currentIndex(), 8);
  form.typeCombo()->setCurrentIndex(7);
  EXPECT_EQ(form.typeCombo()->currentIndex(), 6);
}

TEST(NewDocumentDialog, CancelLeavesTheSettingsButKeepsPresetEdits) {
  testing::ensureQtApp();
  QApplication::clipboard()->clear();
  Presets presets{};
  SNewDocumentSettings settings;
  settings.fileName = "untouched";
  settings.width = 33;
  bool sawDialog = false;
  // Runs inside showNewDocumentDialog's modal loop; when no modal widget is reported, it falls
  // back to any visible top-level TFormNew.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TFormNew*>(QApplication::activeModalWidget());
    if (!form) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFormNew*>(w); f && f->isVisible()) form = f;
    }
    ASSERT_NE(form, nullptr);
    sawDialog = true;
    EXPECT_EQ(form->fileNameEdit()->text(), QStringLiteral("untouched"));
    EXPECT_EQ(form->typeCombo()->currentIndex(), 2);  // the first user preset
    // Edits the first user preset's width before cancelling; the check after the call shows this
    // edit outlives the cancel, while the settings stay as they were.
    form->widthEdit()->setValue(700);
    form->reject();
  });
  EXPECT_FALSE(showNewDocumentDialog(nullptr, settings, presets));
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(settings.fileName, "untouched");
  EXPECT_EQ(settings.width, 33);
  EXPECT_EQ(presets[0].width, 700.0f);
}

TEST(ValueDialog, TheFieldAndTheSliderShowOneValue) {
  testing::ensureQtApp();
  TFormValue dialog;
  // Going by the checks below: a range of 0 to 50 with value 10, on a slider running to 1000, so
  // one unit is 20 slider steps (10 gives 200, 500 gives 25, 50 gives 1000).
  dialog.setRange(50, 0, 10);
  EXPECT_EQ(dialog.numberField()->value(), 10.0);
  EXPECT_EQ(dialog.slider()->value(), 200);
  dialog.slider()->setValue(500);
  EXPECT_EQ(dialog.value().value(), 25.0f);
  EXPECT_EQ(dialog.numberField()->value(), 25.0);
  dialog.numberField()->setValue(50);
  EXPECT_EQ(dialog.slider()->value(), 1000);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("数値入力"));
}

}  // namespace
}  // namespace pg
