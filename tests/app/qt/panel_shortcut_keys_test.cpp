// The main window's keys while a field of a floating panel has the focus:
// undo, redo and the document's other commands reach the document, and the
// field keeps its own editing keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QTest>

#include <memory>

#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "app/qt/panel_shortcut_keys.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "test_support/qt_app.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/qt/tool_options_panel.h"
#include "ui/qt/dock_float_manager.h"

namespace pg {
namespace panel_shortcut_keys_test {

class PanelShortcutKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    form.resize(1200, 800);
    form.show();
  }
  void TearDown() override {
    for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
  }
  // A short stroke across the middle of the window's view.
  static void stroke(TDrawWindowWidget& w) {
    QWidget* view = w.viewport();
    const QPoint from = view->rect().center(), to = from + QPoint(30, 12);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(view, from + (to - from) * i / 4);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  }
  // The application exists before the window.
  static TMainForm* makeForm() {
    testing::ensureQtApp();
    return new TMainForm;
  }
  std::unique_ptr<TMainForm> owned{makeForm()};
  TMainForm& form = *owned;
};

TEST_F(PanelShortcutKeys, UndoAndRedoReachTheDocumentFromAnOptionsField) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("keys"), 200, 150, 72);
  ASSERT_NE(w, nullptr);
  stroke(*w);
  ASSERT_TRUE(testing::commandEnabled(form, "ActEditUndo"));

  // A value typed into the brush size: the field, on its floating panel,
  // keeps the focus.
  QDoubleSpinBox* size = form.toolWindow()->optionsPanel()->sizeEdit();
  ASSERT_NE(size, nullptr);
  // The panels take their places in their floating windows once shown.
  QTRY_VERIFY_WITH_TIMEOUT(size->isVisible() && form.dockManager().ownsWindow(size->window()), 5000);
  size->window()->activateWindow();
  QApplication::setActiveWindow(size->window());
  QTest::mouseClick(size, Qt::LeftButton, {}, size->rect().center());
  size->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), size);
  QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(size, QStringLiteral("12"));
  QTest::keyClick(size, Qt::Key_Return);
  ASSERT_EQ(size->value(), 12.0);

  QTest::keyClick(size, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(testing::commandEnabled(form, "ActEditUndo")) << "the stroke is undone";
  EXPECT_TRUE(testing::commandEnabled(form, "ActEditRedo"));
  EXPECT_EQ(size->value(), 12.0) << "the field's value stays";
  QTest::keyClick(size, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(testing::commandEnabled(form, "ActEditUndo")) << "and redone";
  EXPECT_EQ(QApplication::focusWidget(), size);
}

// The field keeps plain keys and its own Ctrl keys; every other key with
// Ctrl or Alt is a command's.
TEST(PanelShortcutKeyTable, TheFieldKeepsItsEditingKeys) {
  // A key event takes the application's keyboard device.
  testing::ensureQtApp();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool field;
  } cases[] = {
      {Qt::Key_5, Qt::NoModifier, true},          {Qt::Key_Delete, Qt::NoModifier, true},
      {Qt::Key_Backspace, Qt::NoModifier, true},  {Qt::Key_Left, Qt::ShiftModifier, true},
      {Qt::Key_A, Qt::ControlModifier, true},     {Qt::Key_C, Qt::ControlModifier, true},
      {Qt::Key_V, Qt::ControlModifier, true},     {Qt::Key_X, Qt::ControlModifier, true},
      {Qt::Key_Left, Qt::ControlModifier, true},  {Qt::Key_Z, Qt::ControlModifier, false},
      {Qt::Key_Y, Qt::ControlModifier, false},    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false},
      {Qt::Key_S, Qt::ControlModifier, false},    {Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, false},
  };
  for (const auto& c : cases) {
    const QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
    EXPECT_EQ(TPanelShortcutKeys::isFieldEditingKey(e), c.field) << QKeySequence(e.keyCombination()).toString().toStdString();
  }
}

}  // namespace panel_shortcut_keys_test
}  // namespace pg
