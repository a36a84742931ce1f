// The preferences dialog (values in and out, Initialize, Cancel, the pages,
// keeping the values across a restart) and the about box.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "app/about_info.h"
#include "app/app_profile.h"
#include "app/qt/about_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/preference_dialog.h"
#include "app/qt/print_dialog.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/temporary_tools.h"
#include "document/doc_compose.h"
#include "document/paper.h"
#include "io/preset_pen_methods.h"
#include "io/preset_pen_shapes.h"
#include "platform/settings_store.h"
#include "toolwin/qt/field_slider_popup.h"
#include "toolwin/qt/navigator_panel_view.h"
#include "toolwin/qt/tool_cursor_art.h"
#include "toolwin/qt/tool_form.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"
#include "ui/qt/trackbar.h"

namespace pg {
namespace {

// Looks up a control by object name and records a non-fatal failure naming it when it is absent,
// so a renamed control shows up by name in the test output.
template <typename T>
T* child(QWidget& parent, const char* name) {
  T* w = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Opens the preferences through the menu command; `inside` runs on the dialog,
// which then closes with OK or Cancel.
void editPreferences(TMainForm& form, std::function<void(TFormPreference&)> inside, bool ok) {
  // The zero-delay timer runs the lambda from the event loop, which the dialog's modal loop keeps
  // running, so the dialog is already the active modal widget by then; the trigger on the last
  // line returns only after accept or reject closes it.
  QTimer::singleShot(0, [inside, ok] {
    auto* d = qobject_cast<TFormPreference*>(QApplication::activeModalWidget());
    if (d == nullptr) {
      ADD_FAILURE() << "no preferences dialog";
      return;
    }
    inside(*d);
    if (ok)
      d->accept();
    else
      d->reject();
  });
  // Refreshes the commands' state before firing, so the preferences command matches the form as it
  // stands now.
  form.actions().updateAll();
  form.actions().action("ActEditOpt")->trigger();
}

class PreferenceDialog : public ::testing::Test {
 protected:
  // The profile is global; resetting it here and in TearDown keeps values set by one test out of
  // the next.
  void SetUp() override {
    testing::ensureQtApp();
    resetAppProfile();
  }
  void TearDown() override { resetAppProfile(); }
};

TEST_F(PreferenceDialog, ChangedValuesAreKeptAcrossARestart) {
  // The nib set named in the dialog exists: a start that finds no file
  // clears the preference.
  testing::TempFolder folder;
  // A real nib file is written first, since a start that finds no file at the named path would
  // clear the nib preference and the final equality check would fail.
  const std::string nibSet = folder.file("pens.psh");
  CPenShapeMngr nibs;
  nibs.addDefaults();
  ASSERT_TRUE(nibs.saveToFile(nibSet));
  CSettingsStore store;
  {
    TMainForm form;
    editPreferences(
        form,
        [&nibSet](TFormPreference& d) {
          child<QSpinBox>(d, "EdtUndo")->setValue(20);
          child<QComboBox>(d, "CmbMButtonProc")->setCurrentIndex(3);
          child<QCheckBox>(d, "ChkToolFindNext")->setChecked(true);
          child<QRadioButton>(d, "RadDrawCursorP")->setChecked(true);
          child<QSpinBox>(d, "NumGridX")->setValue(16);
          child<QDoubleSpinBox>(d, "NumGridOpaque")->setValue(100);
          child<QCheckBox>(d, "ChkImageIOOtherPath")->setChecked(true);
          child<QCheckBox>(d, "ChkUseLastFile")->setChecked(false);
          child<QLineEdit>(d, "EdtPSH")->setText(QString::fromStdString(nibSet));
        },
        true);
    // Saves while the first form still exists, then builds a fresh store from the serialized text,
    // the way a second run reads the settings file.
    ASSERT_TRUE(appProfile().save(store));
  }
  // The program starts again and reads the settings file it wrote.
  CSettingsStore reread;
  ASSERT_TRUE(reread.parse(store.serialize()));
  resetAppProfile();
  ASSERT_TRUE(appProfile().load(reread));
  CAppProfile& p = appProfile();
  EXPECT_EQ(p.undoMax, 20);
  EXPECT_EQ(p.mouseMBtnFunc, 3);
  // The check box is the inverse of the stored flag, so checking it stores false.
  EXPECT_FALSE(p.ToolFindNext);  // the box shows the inverse
  EXPECT_EQ(p.DrawToolCursor, 1);
  EXPECT_EQ(p.gridW, 16);
  // The top byte of GridColor holds the opacity, so 100 % in the dialog gives 255 there.
  EXPECT_EQ(p.GridColor >> 24, 255u);
  EXPECT_EQ(p.FileIODir, 3u);
  EXPECT_FALSE(p.UseLastFile);
  EXPECT_EQ(p.nibFile, nibSet);
  // And the dialog shows them again.
  TMainForm form;
  editPreferences(
      form,
      [&nibSet](TFormPreference& d) {
        EXPECT_EQ(child<QSpinBox>(d, "EdtUndo")->value(), 20);
        EXPECT_TRUE(child<QRadioButton>(d, "RadDrawCursorP")->isChecked());
        // With the P cursor radio chosen, the cursor path field is disabled; the nib path field
        // stays enabled because a nib file is named.
        EXPECT_FALSE(child<QLineEdit>(d, "EdtCursorPath")->isEnabled());
        EXPECT_TRUE(child<QLineEdit>(d, "EdtPSH")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(d, "EdtPSH")->text(), QString::fromStdString(nibSet));
      },
      false);
}

// The vertical-slider box turns the slider pop-ups of the panels' number
// fields: vertical when checked, else horizontal with the rotation a dial;
// a press on a field's arrow opens its slider that way.
TEST_F(PreferenceDialog, TheVerticalSliderBoxTurnsThePanelsSliderPopUps) {
  TMainForm form;
  form.show();
  TToolForm& tools = *form.toolWindow();
  QAbstractSpinBox* opacity = tools.opacityEdit();
  QAbstractSpinBox* rotation = tools.navigatorPanel()->rotationEdit();
  // Runs unchecked and then checked, so each orientation is reached from the other one and not
  // only from the default.
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical);
    editPreferences(
        form, [vertical](TFormPreference& d) { child<QCheckBox>(d, "ChkVerticalPopup")->setChecked(vertical); }, true);
    EXPECT_EQ(appProfile().UseVertSlider, vertical);
    TFieldSliderPopup* popup = TFieldSliderPopup::find(*opacity);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Orientation, vertical ? gtVertical : gtHorizontal);
    ASSERT_NE(TFieldSliderPopup::find(*rotation), nullptr);
    // Unlike opacity, the rotation field's slider pop-up is a counter-clockwise dial in horizontal
    // mode.
    EXPECT_EQ(TFieldSliderPopup::find(*rotation)->Orientation, vertical ? gtVertical : gtCounterClockWise);
    // The window must be exposed before the synthetic press, or the press would not reach the
    // pop-up.
    opacity->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opacity->window()));
    QTest::mousePress(popup, Qt::LeftButton, {}, popup->rect().center());
    ASSERT_NE(popup->popupForm(), nullptr);
    EXPECT_EQ(popup->popupForm()->trackbar().orientation(), vertical ? gtVertical : gtHorizontal);
    // The slider is closed before the release, so the next pass starts with no open pop-up.
    popup->popupForm()->closePopup();
    QTest::mouseRelease(popup, Qt::LeftButton, {}, popup->rect().center());
  }
}

TEST_F(PreferenceDialog, CancelAfterInitializeChangesNothing) {
  CAppProfile& p = appProfile();
  p.undoMax = 77;
  p.gridW = 9;
  // The top byte is zero, so this colour has no opacity; the dialog still shows 50 %.
  p.GridColor = 0x00ABCDEFu;
  testing::TempFolder folder;
  CPenMethodMngr brushes;
  // Asserts that kinds were added, so the saved brush file has content.
  ASSERT_GT(brushes.addMissingKinds(), 0);
  ASSERT_TRUE(brushes.saveToFile(folder.file("b.pmt")));
  p.brushFile = folder.file("b.pmt");
  p.UseLastFile = false;
  // A full copy is taken, so the fields can be compared after Cancel.
  const CAppProfile before = p;
  TMainForm form;
  editPreferences(
      form,
      [](TFormPreference& d) {
        // A grid colour without opacity shows 50 %.
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "NumGridOpaque")->value(), 50.0);
        // Initialize only resets the controls: undo 8, grid 32, last-file use on and an empty,
        // disabled brush path. Nothing reaches the profile until OK.
        QTest::mouseClick(child<QPushButton>(d, "BtnInitialize"), Qt::LeftButton);
        EXPECT_EQ(child<QSpinBox>(d, "EdtUndo")->value(), 8);
        EXPECT_EQ(child<QSpinBox>(d, "NumGridX")->value(), 32);
        EXPECT_TRUE(child<QCheckBox>(d, "ChkUseLastFile")->isChecked());
        EXPECT_TRUE(child<QLineEdit>(d, "EdtPMT")->text().isEmpty());
        EXPECT_FALSE(child<QLineEdit>(d, "EdtPMT")->isEnabled());
      },
      false);
  EXPECT_EQ(p.undoMax, before.undoMax);
  EXPECT_EQ(p.gridW, before.gridW);
  EXPECT_EQ(p.GridColor, before.GridColor);
  EXPECT_EQ(p.brushFile, before.brushFile);
  EXPECT_EQ(p.UseLastFile, before.UseLastFile);
  // Initialize then OK writes the defaults.
  editPreferences(
      form, [](TFormPreference& d) { QTest::mouseClick(child<QPushButton>(d, "BtnInitialize"), Qt::LeftButton); },
      true);
  EXPECT_EQ(p.undoMax, 8);
  // The default grid colour is black with 0x80 in the opacity byte.
  EXPECT_EQ(p.GridColor, 0x80000000u);
}

TEST_F(PreferenceDialog, PagesAndEnablingRules) {
  // Built directly from the profile values instead of through the menu, so the test can read and
  // set the pages without a modal loop.
  TFormPreference d(SPreferenceValues::load(appProfile()));
  QListWidget* pages = child<QListWidget>(d, "LstPage");
  ASSERT_EQ(pages->count(), 5);
  for (int i = 0; i < 4; ++i) {
    pages->setCurrentRow(i);
    EXPECT_EQ(d.shownPage(), i);
  }
  // The list has five rows, but the fifth is never shown, so shownPage reports -1 for it.
  pages->setCurrentRow(4);  // the AVI page is never shown
  EXPECT_EQ(d.shownPage(), -1);
  QCheckBox* ghost = child<QCheckBox>(d, "ChkBrushGhost");
  QCheckBox* centre = child<QCheckBox>(d, "ChkGhostCenter");
  // The centre option depends on the ghost box and follows it both ways.
  ghost->setChecked(false);
  EXPECT_FALSE(centre->isEnabled());
  ghost->setChecked(true);
  EXPECT_TRUE(centre->isEnabled());
  QCheckBox* autoSize = child<QCheckBox>(d, "ChkAutoSize");
  autoSize->setChecked(false);
  EXPECT_FALSE(child<QCheckBox>(d, "ChkAutoSizeOnlyZoomOut")->isEnabled());
  EXPECT_FALSE(child<QCheckBox>(d, "ChkAutoSizeOnlyEvent")->isEnabled());
  // The S cursor radio enables the cursor path button.
  child<QRadioButton>(d, "RadDrawCursorS")->setChecked(true);
  EXPECT_TRUE(child<QPushButton>(d, "BtnCursorPath")->isEnabled());
}

// Every preference that takes effect at once, set through the dialog and
// checked on a document window: each case names the control, the value
// the dialog gets, and what the window shows before and after.
TEST_F(PreferenceDialog, EachPreferenceTakesEffectOnTheOpenWindowAtOnce) {
  TMainForm form;
  form.resize(800, 600);
  form.show();
  // A 64 by 48 picture at 72, so image point (32, 24) is its middle.
  TDrawWindowWidget* w = form.newDrawWindow("a", 64, 48, 72);
  ASSERT_NE(w, nullptr);
  TDrawWindow& win = w->window();
  TPaper& paper = win.paper();
  QWidget* view = w->viewport();
  // Maps image coordinates through the window's view transform to viewport pixels for the
  // synthetic mouse events.
  auto clientOf = [&win](float x, float y) {
    TPointF c = win.imageToClient({x, y});
    return QPoint(int(c.X), int(c.Y));
  };
  // Steps the window can undo after n fills.
  auto undoSteps = [&form](int fills) {
    // Each fill makes one undoable step; undo is then pressed until it is disabled, so the count
    // is how many steps the undo limit kept. For example, with the limit at 3, five fills leave 3
    // steps.
    for (int i = 0; i < fills; ++i) {
      form.actions().updateAll();
      form.actions().action("ActEditFill")->trigger();
    }
    int steps = 0;
    for (;;) {
      form.actions().updateAll();
      // The cap stops the loop after at most 21 undos if undo never becomes disabled.
      if (!form.actions().action("ActEditUndo")->isEnabled() || steps > 20) break;
      form.actions().action("ActEditUndo")->trigger();
      ++steps;
    }
    return steps;
  };
  // The colour a right click picks from the middle of the picture.
  auto rightClickPicks = [&] {
    form.canvas().selectMode(ToolMode::Pencil);
    form.canvas().setMainColor(0x123456);
    QTest::mouseClick(view, Qt::RightButton, {}, clientOf(32, 24));
    // True when the right click replaced the preset main colour, that is, when it picked a colour.
    return form.canvas().mainColor() != 0x123456;
  };
  // The tool a middle-button press borrows while it is held.
  auto middleTool = [&] {
    form.canvas().selectMode(ToolMode::Pencil);
    const QPoint at = clientOf(32, 24);
    QTest::mousePress(view, Qt::MiddleButton, {}, at);
    // The tool is read while the button is still held, because the release gives the borrowed tool
    // back.
    ToolId held = form.canvas().currentTool();
    QTest::mouseRelease(view, Qt::MiddleButton, {}, at);
    return held;
  };
  // The alpha byte is masked off, so only the colour is compared.
  auto gridPixel = [&paper] { return planeImage(paper.composite()).pixel(0, 7) & 0xFFFFFFu; };

  struct Case {
    const char* control;
    double value;
    std::function<std::string()> effect;
    std::string before, after;
  };
  // A path with folders makes the short title and the full-path title differ.
  paper.setName("/pictures/day/one.kci");
  win.updateTitle();
  // Starts from a 32 by 32 grid, so the grid-width case can see 32 change to 16.
  CDocCompose(paper).setGridSize(true, 32, 32, true);
  auto text = [](auto v) { return std::to_string(v); };
  // The cases run in order, and each preference stays set for the cases after it. For example, the
  // opacity case sees the red grid from the case before: 0 until opacity reaches 100, then an
  // exact 0xFF0000 pixel.
  const Case cases[] = {
      {"EdtUndo", 3, [&] { return text(undoSteps(5)); }, "5", "3"},
      {"NumGridX", 16, [&] { return text(paper.view().gridX()); }, "32", "16"},
      // Black at half opacity turns grey; red, red at half and then at full opacity.
      {"BoxGridColor", 0xFF0000, [&] { return qRed(gridPixel()) > qGreen(gridPixel()) + 64 ? "red" : "grey"; }, "grey",
       "red"},
      {"NumGridOpaque", 100, [&] { return text(gridPixel() == 0xFF0000u); }, "0", "1"},
      {"ChkDispFullPath", 1, [&] { return w->windowTitle().toStdString(); }, "one.kci", "/pictures/day/one.kci"},
      {"ChkRightButton", 0, [&] { return text(rightClickPicks()); }, "1", "0"},
      {"CmbMButtonProc", 1, [&] { return text(int(middleTool())); }, text(int(middleButtonTool(0))),
       text(int(middleButtonTool(1)))},
      {"ChkUseAutoScroll", 1, [&] { return text(win.shared().prefs.useAutoScroll); }, "0", "1"},
      {"ChkDispScrollBar", 1, [&] { return text(int(w->horizontalScrollBarPolicy())); },
       text(int(Qt::ScrollBarAlwaysOff)), text(int(Qt::ScrollBarAlwaysOn))},
      {"RadOtherCursorT", 1,
       [&] {
         // The screen cursor the tool window makes of the window's choice.
         form.canvas().selectTool(ToolId::Gradation);
         return text(form.toolWindow()->cursors().rows().screenCursorOf(win.cursorAt({0, 0})));
       },
       "5", "34"},
  };
  // For each case, the effect is checked before the change, the one control is changed, and the
  // effect is checked again after OK.
  for (const Case& c : cases) {
    EXPECT_EQ(c.effect(), c.before) << c.control;
    editPreferences(
        form,
        [&c](TFormPreference& d) {
          // The value is set by control name on a copy of the dialog's values and shown back, so
          // every control goes through the same path whatever its widget type.
          SPreferenceValues v = d.values();
          v.setNumber(c.control, c.value);
          d.showValues(v);
        },
        true);
    EXPECT_EQ(c.effect(), c.after) << c.control;
  }
}

TEST(AboutBox, ShowsMemoryAndClosesOnAnyClickOrKey) {
  testing::ensureQtApp();
  SMemoryStatus m;
  // 1536 bytes is 1536 / 1024 = 1.50 KB, while 1023 is below 1024 and stays in bytes, as the label
  // checked below expects.
  m.physicalUsed = 1536;
  m.physicalTotal = 1023;
  TFormAbout box(m);
  bool found = false;
  for (QLabel* l : box.findChildren<QLabel*>())
    found = found || l->text() == QStringLiteral("1.50 KB / 1023 B");
  EXPECT_TRUE(found);
  struct Close {
    const char* how;
    std::function<void(TFormAbout&)> act;
  };
  const Close ways[] = {
      {"click on the box", [](TFormAbout& b) { QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(2, 2)); }},
      {"click on the picture",
       [](TFormAbout& b) { QTest::mouseClick(b.findChild<QLabel*>(QStringLiteral("BoxImage")), Qt::LeftButton); }},
      {"Enter", [](TFormAbout& b) { QTest::keyClick(&b, Qt::Key_Return); }},
      {"Esc", [](TFormAbout& b) { QTest::keyClick(&b, Qt::Key_Escape); }},
  };
  for (const Close& c : ways) {
    // A new box for each way, since each way closes the one it acts on.
    TFormAbout b(m);
    b.show();
    c.act(b);
    // Every way, including Esc, must end with Accepted, not Rejected.
    EXPECT_EQ(b.result(), QDialog::Accepted) << c.how;
    EXPECT_FALSE(b.isVisible()) << c.how;
  }
}

}  // namespace
}  // namespace pg
