/*
 * Drives the tool window with synthesised key presses, clicks and menu triggers, then checks the
 * tool mode, the pressed button, the opacity edit, and the calls and parameters recorded by a fake
 * document window. The fixture creates the window under a plain parent widget and binds the fake
 * target. It then clears the calls made while binding, so each test sees only what it caused.
 * downButton also fails the test if more than one button is down. Further tests cover the colour
 * cell, dragging swatches onto the swatch buttons, the ordered exit query over preset sets, the
 * replay lock, freeing the options panel, and the layout of the opacity box.
 */
#include "toolwin/qt/tool_form.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "test_support/fake_tool_target.h"
#include "test_support/qt_app.h"
#include "toolwin/qt/tool_button.h"
#include "toolwin/qt/tool_colour_cell.h"
#include "toolwin/qt/tool_options_panel.h"
#include "ui/glyph_manager.h"
#include "platform/string_table.h"
#include "toolwin/qt/item_list_view.h"
#include <QMouseEvent>
#include <QToolButton>

namespace pg {
namespace {

class ToolFormTest : public ::testing::Test {
 protected:
  ToolFormTest() {
    testing::ensureQtApp();
    mainWindow = std::make_unique<QWidget>();
    form = createToolWindow(mainWindow.get());
    form->setDocWindow(&window);
    // Binding the target already records calls, which would otherwise show up at the front of
    // every test's expected list.
    window.calls.clear();
  }
  ~ToolFormTest() override { destroyToolWindow(form); }

  bool press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
    // The return value tells whether the form used the key. Unused keys, such as Ctrl+A and F5
    // below, return false.
    return form->handleShortcutKey(event);
  }
  void click(int button, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // (6,6) lies inside the button, away from the drop-down mark in the bottom-right corner that
    // opens the variant menu instead.
    QTest::mouseClick(form->toolButton(button), Qt::LeftButton, modifiers, QPoint(6, 6));
  }
  int downButton() const {
    int down = -1;
    for (int b = 0; b < kToolButtonCount; ++b)
      if (form->toolButton(b)->isDown()) {
        EXPECT_EQ(down, -1) << "two buttons down";
        down = b;
      }
    return down;
  }

  testing::FakeToolTarget window;
  std::unique_ptr<QWidget> mainWindow;
  TToolForm* form = nullptr;
};

TEST_F(ToolFormTest, ANewToolWindowShowsThePencil) {
  EXPECT_EQ(form->size(), QSize(56, 294));
  EXPECT_EQ(form->parentWidget(), mainWindow.get());
  EXPECT_EQ(downButton(), 0);
  EXPECT_EQ(form->toolButton(13)->geometry(), QRect(28, 140, 27, 21));
  EXPECT_EQ(form->toolButton(13)->toolTip(), QStringLiteral("スポイト"));
  EXPECT_EQ(form->toolButton(4)->glyph(), 9);
  // 16 is past the last button, so the result is null.
  EXPECT_EQ(form->toolButton(16), nullptr);
  // An index with 128 added reaches the same button as the plain index.
  EXPECT_EQ(form->toolButton(128 + 2), form->toolButton(2));
  EXPECT_TRUE(form->opacityEdit()->isEnabled());
  EXPECT_EQ(form->opacityEdit()->value(), 100);
  // The glyphs come from the glyph manager, which the tool window makes when needed.
  ASSERT_NE(glyphManager(), nullptr);
  QImage face = form->toolButton(13)->grab().toImage();
  QColor background = face.pixelColor(1, 1);
  int inked = 0;
  for (int y = 0; y < face.height(); ++y)
    for (int x = 0; x < face.width(); ++x) inked += qGray(face.pixel(x, y)) + 60 < background.lightness();
  EXPECT_GT(inked, 20);
  // Buttons with variants carry their menu; the others none.
  EXPECT_NE(form->toolButton(0)->variantMenu(), nullptr);
  EXPECT_EQ(form->toolButton(9)->variantMenu(), nullptr);
}

TEST_F(ToolFormTest, ClickingAToolButtonSelectsTheToolInTheDocumentWindow) {
  click(13);
  EXPECT_EQ(form->model().toolMode(), ToolMode::Eyedropper);
  EXPECT_EQ(downButton(), 13);
  // The order matters: the old handlers end, the cursor is refreshed, and then the new tool's
  // handlers are installed.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"handlers 0 end", "cursor", "handlers 28"}));

  // Alt+click on the current button steps to its next variant.
  click(10);
  // Alt only steps to the next variant because button 10 is already current after the plain click.
  click(10, Qt::AltModifier);
  EXPECT_EQ(form->model().toolMode(), ToolMode::LayerMoveWithSelection);
  EXPECT_EQ(form->toolButton(10)->glyph(), 36);
}

TEST_F(ToolFormTest, ALetterKeySwitchesTools) {
  EXPECT_TRUE(press(Qt::Key_S));
  EXPECT_EQ(form->model().toolMode(), ToolMode::Eraser);
  EXPECT_EQ(downButton(), 1);
  // Shift with the letter moves to the button's next variant. The button's glyph changes with it,
  // and the window is told about the new handlers.
  EXPECT_TRUE(press(Qt::Key_S, Qt::ShiftModifier));
  EXPECT_EQ(form->model().toolMode(), ToolMode::MagicEraser);
  EXPECT_EQ(form->toolButton(1)->glyph(), 3);
  EXPECT_EQ(window.calls.back(), "handlers 13");

  EXPECT_FALSE(press(Qt::Key_A, Qt::ControlModifier));
  EXPECT_EQ(form->model().toolMode(), ToolMode::MagicEraser);
  // A digit key sets the opacity in tens: 5 gives 50.
  EXPECT_TRUE(press(Qt::Key_5));
  EXPECT_EQ(form->opacityEdit()->value(), 50);
  float before = form->model().toolSize();
  // The right bracket key increases the tool size.
  EXPECT_TRUE(press(Qt::Key_BracketRight));
  EXPECT_GT(form->model().toolSize(), before);
  EXPECT_FALSE(press(Qt::Key_F5));
}

TEST_F(ToolFormTest, TheVariantMenuChecksTheCurrentModeAndSelectsAnother) {
  QMenu* menu = form->toolButton(8)->variantMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 4);
  QAction* ellipse = menu->findChild<QAction*>(QStringLiteral("MenuSelectEllipse"));
  ASSERT_NE(ellipse, nullptr);
  ellipse->trigger();
  EXPECT_EQ(form->model().toolMode(), ToolMode::SelectEllipse);
  EXPECT_EQ(form->model().toolId(), ToolId::SelectEllipse);
  EXPECT_EQ(downButton(), 8);
  // A selection tool has no opacity: the edit shows 100 and is locked.
  EXPECT_FALSE(form->opacityEdit()->isEnabled());
  EXPECT_EQ(form->opacityEdit()->value(), 100);

  emit menu->aboutToShow();
  // Only the menu's own mode is ticked when the menu is about to show.
  for (QAction* item : menu->actions()) EXPECT_EQ(item->isChecked(), item == ellipse) << item->objectName().toStdString();
  // Another tool current: the menu still ticks the mode the button selects.
  form->model().setToolMode(ToolMode::Pencil);
  emit menu->aboutToShow();
  // With the pencil current, the menu still ticks the ellipse: it shows the variant this button
  // would select, not the current tool.
  for (QAction* item : menu->actions()) EXPECT_EQ(item->isChecked(), item == ellipse) << item->objectName().toStdString();
}

TEST_F(ToolFormTest, TheDropDownMarkOpensTheVariantMenuWithoutSelecting) {
  TToolButton* eraser = form->toolButton(1);
  // A click two pixels in from the bottom-right corner hits the drop-down mark, which opens the
  // menu without changing the tool.
  QTest::mouseClick(eraser, Qt::LeftButton, Qt::NoModifier, QPoint(eraser->width() - 2, eraser->height() - 2));
  EXPECT_TRUE(eraser->variantMenuOpen());
  EXPECT_EQ(form->model().toolMode(), ToolMode::Pencil);
  // While the menu is open the letter selects the remembered variant, even with Shift.
  EXPECT_TRUE(press(Qt::Key_S, Qt::ShiftModifier));
  EXPECT_TRUE(press(Qt::Key_S, Qt::ShiftModifier));
  // While the menu is open, neither Shift press moves to another variant; the eraser is selected
  // as remembered.
  EXPECT_EQ(form->model().toolMode(), ToolMode::Eraser);
  eraser->variantMenu()->close();
  EXPECT_TRUE(press(Qt::Key_S, Qt::ShiftModifier));
  EXPECT_EQ(form->model().toolMode(), ToolMode::MagicEraser);

  // A right click selects nothing.
  QTest::mouseClick(form->toolButton(9), Qt::RightButton);
  EXPECT_EQ(form->model().toolMode(), ToolMode::MagicEraser);
}

TEST_F(ToolFormTest, TheOpacityEditAndOptionsReachTheDocumentWindow) {
  form->opacityEdit()->setValue(40);
  ASSERT_FALSE(window.params.empty());
  EXPECT_FLOAT_EQ(window.params.back().opacity, 0.40001f);

  TToolOptionsPanel* options = form->optionsPanel();
  ASSERT_NE(options, nullptr);
  options->sizeEdit()->setValue(25.0);
  EXPECT_FLOAT_EQ(window.params.back().brush.size, 25.0f);
  options->sizeSlider()->setValue(options->sizeSlider()->maximum());
  // The slider's maximum corresponds to a size of 200, and the number edit follows it.
  EXPECT_FLOAT_EQ(form->model().toolSize(), 200.0f);
  EXPECT_DOUBLE_EQ(options->sizeEdit()->value(), 200.0);
}

TEST_F(ToolFormTest, TheColourCellChoosesTheSideAndSwaps) {
  TToolColourCell* cell = form->colourCell();
  form->model().setFgColor(0x102030);
  form->model().setBgColor(0x405060);
  // A click near the bottom-right corner makes side 2 the active side.
  QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(cell->width() - 3, cell->height() - 3));
  EXPECT_EQ(form->model().activeSide(), 2);
  // The top-right corner swaps the two colours. They come back with alpha 0xFF added, and the new
  // foreground reaches the window's parameters.
  QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(cell->width() - 4, 4));
  EXPECT_EQ(form->model().fgColor(), 0xFF405060u);
  EXPECT_EQ(form->model().bgColor(), 0xFF102030u);
  EXPECT_EQ(window.params.back().foreground, 0xFF405060u);
  QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_EQ(form->model().activeSide(), 1);
}

TEST_F(ToolFormTest, AReplayLocksAllButTheHandAndZoom) {
  form->model().updateEventPanel(true);
  // During a replay only the buttons from index 14 up stay enabled, and the hand (button 14) is
  // pressed.
  for (int b = 0; b < kToolButtonCount; ++b) EXPECT_EQ(form->toolButton(b)->isEnabled(), b >= 14) << b;
  EXPECT_EQ(downButton(), 14);
  // Button 2 is disabled, so clicking it leaves the hand selected.
  click(2);
  EXPECT_EQ(form->model().toolMode(), ToolMode::Hand);
  form->model().updateEventPanel(false);
  // When the replay ends, the pencil is back.
  EXPECT_EQ(downButton(), 0);
}

TEST_F(ToolFormTest, ClosingTheWindowEndsTheBinding) {
  form->releaseDocWindow(&window);
  // The form still changes its own mode, but the released window must record nothing.
  click(12);
  EXPECT_EQ(form->model().toolMode(), ToolMode::Crop);
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(ToolFormTest, TheSwatchButtonsAddAndTakeDraggedSwatches) {
  QWidget* panel = form->swatchPanel();
  panel->resize(160, 140);
  panel->show();
  // The drag tests below need the panel on screen and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  TItemListView* view = form->swatchListView();
  CSwatchList& list = form->swatches();
  const int32_t count = list.getCount();
  ASSERT_GE(count, 2);
  // The delete button is enabled only while a swatch is being dragged.
  EXPECT_FALSE(form->swatchDeleteButton()->isEnabled());
  QTest::mouseClick(form->swatchNewButton(), Qt::LeftButton);
  EXPECT_EQ(list.getCount(), count + 1);

  // Drags the last swatch (in view after the addition) onto a button.
  auto dragOnto = [&](QToolButton* button, bool* enabledWhileDragging) {
    const TRect r = list.getItemRect(list.getCount() - 1);
    const QPoint start(r.Left + 2, r.Top + 2);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + QPoint(12, 0));
    // A hand-built move event that reports the left button as held, 24 pixels from the start, so
    // the view treats the gesture as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(24, 0)), view->mapToGlobal(QPointF(start + QPoint(24, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    // Samples the delete button's state mid-drag, before the release ends the drag.
    if (enabledWhileDragging) *enabledWhileDragging = form->swatchDeleteButton()->isEnabled();
    const QPoint target = view->mapFromGlobal(button->mapToGlobal(button->rect().center()));
    QTest::mouseRelease(view, Qt::LeftButton, {}, target);
  };
  // Index count is the swatch just added by the New button, which is the one the drag will carry.
  list.setColorAt(count, 0x123456u);
  dragOnto(form->swatchNewButton(), nullptr);
  ASSERT_EQ(list.getCount(), count + 2);
  EXPECT_EQ(list.colorAt(count + 1), 0x123456u);  // a copy at the end
  bool enabled = false;
  dragOnto(form->swatchDeleteButton(), &enabled);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(list.getCount(), count + 1);  // gone without a question
  EXPECT_FALSE(form->swatchDeleteButton()->isEnabled());
}

TEST_F(ToolFormTest, TheExitQueryAsksAboutModifiedSetsInOrderAndStopsAtCancel) {
  std::vector<std::string> order;
  // Every entry reports itself modified, and saving always succeeds, so only the answers decide
  // what happens.
  auto set = [&](PresetSetKind kind, std::string word) {
    SPresetSetEntry e;
    e.kind = kind;
    e.word = word;
    e.modified = [] { return true; };
    e.path = [] { return std::string(); };
    e.save = [](const std::string&) { return true; };
    return e;
  };
  // Registered out of order; asked as brushes, nibs, swatches, gradients.
  form->addPresetSet(set(PresetSetKind::Gradients, "grads"));
  form->addPresetSet(set(PresetSetKind::Brushes, "brushes"));
  form->addPresetSet(set(PresetSetKind::Nibs, "nibs"));
  form->swatches().manager().setModified(true);
  struct Run {
    SaveAnswer answerAt;  // the answer to the third question; No before it
    bool result;
    size_t asked;
  };
  // With No to every question, all four sets are asked and the query returns true. Cancel at the
  // third question stops the asking there and returns false.
  for (const Run run : {Run{SaveAnswer::No, true, 4}, Run{SaveAnswer::Cancel, false, 3}}) {
    order.clear();
    SPresetExitQuery q;
    q.ask = [&](const std::string& question) {
      order.push_back(question);
      return order.size() == 3 ? run.answerAt : SaveAnswer::No;
    };
    EXPECT_EQ(form->querySavePresets(0, q), run.result);
    ASSERT_EQ(order.size(), run.asked);
    EXPECT_NE(order[0].find("brushes"), std::string::npos);
    EXPECT_NE(order[1].find("nibs"), std::string::npos);
    // The third question is about the swatches, which the form registered itself and which were
    // marked modified above.
    EXPECT_NE(order[2].find(resString(65035)), std::string::npos);
  }
  order.clear();
  // With preference 2 nothing is asked, so ask is never called and order stays empty.
  EXPECT_TRUE(form->querySavePresets(2));  // the preference says: never ask
  EXPECT_TRUE(order.empty());
}

TEST(ToolFormLifetime, DestroyingFreesTheOptionsPanelAndClearsThePointer) {
  testing::ensureQtApp();
  QWidget mainWindow;
  TToolForm* form = createToolWindow(&mainWindow);
  QPointer<TToolOptionsPanel> options = form->optionsPanel();
  QPointer<TToolForm> watched = form;
  destroyToolWindow(form);
  // destroyToolWindow also sets the caller's pointer to null.
  EXPECT_EQ(form, nullptr);
  EXPECT_TRUE(watched.isNull());
  EXPECT_TRUE(options.isNull());

  // A panel freed first by the container it was placed in leaves nothing dangling.
  form = createToolWindow(&mainWindow);
  auto* dock = new QWidget(&mainWindow);
  // The dock now owns the panel, so deleting the dock frees the panel. The form's pointer must
  // become null, and later size changes must not reach the freed panel.
  form->optionsPanel()->setParent(dock);
  delete dock;
  EXPECT_EQ(form->optionsPanel(), nullptr);
  form->model().setToolSize(30);
  destroyToolWindow(form);
}

// The opacity box shows its widest value, "100", whole beside its "%",
// with the slider's arrow button laid over its right end in either slider
// style, and both stay inside the tool window.
TEST_F(ToolFormTest, TheOpacityBoxShowsAHundredWhole) {
  // The room the line edit keeps on each side of its text.
  constexpr int kEditMargin = 2;
  // Both slider styles have to lay the box out the same way.
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical slider" : "horizontal slider");
    form->applySliderStyle(vertical);
    form->show();
    QSpinBox* box = form->opacityEdit();
    box->setValue(100);
    auto* edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->text(), QStringLiteral("100"));
    const QMargins margins = edit->textMargins();
    const int text = QFontMetrics(edit->font()).horizontalAdvance(edit->text());
    // The room inside the text margins must fit "100" plus kEditMargin on each side.
    EXPECT_GE(edit->width() - margins.left() - margins.right(), text + 2 * kEditMargin) << "the box cuts its value";
    QLabel* unit = nullptr;
    // Looks among the form's direct children for the label showing "%".
    for (QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
      if (label->text() == QStringLiteral("%")) unit = label;
    ASSERT_NE(unit, nullptr);
    // The unit must start right of the box's last column, never on top of it.
    EXPECT_GE(unit->x(), box->geometry().right() + 1) << "the unit lies over the box";
    EXPECT_GE(unit->width(), QFontMetrics(unit->font()).horizontalAdvance(unit->text())) << "the unit is cut";
    EXPECT_GE(box->x(), 0);
    EXPECT_LE(unit->geometry().right(), form->width() - 1) << "the unit leaves the window";
  }
}

}  // namespace
}  // namespace pg
