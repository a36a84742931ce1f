// After a modal dialog closes, the window it was opened from has the focus
// again, on the widget that had it: where no window manager hands the focus
// back, the program's shortcuts would otherwise be dead until a click.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/app_profile.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "canvas/qt/draw_window_widget.h"
#include "test_support/qt_app.h"
#include "test_support/qt_wait.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/tool_window_model.h"

namespace pg {
namespace modal_focus_return_test {

class ModalFocusReturn : public ::testing::Test {
 protected:
  ModalFocusReturn() {
    form.resize(1000, 700);
    form.show();
    window = form.newDrawWindow("focus", 200, 120, 72);
  }
  ~ModalFocusReturn() override {
    if (window != nullptr) window->window().exchangeModified(false);
    resetAppProfile();
  }

  bool ready_ = [] {
    testing::ensureQtApp();
    resetAppProfile();
    return true;
  }();
  TMainForm form;
  TDrawWindowWidget* window = nullptr;
};

// Each dialog is closed the way a user closes it; afterwards no window of
// ours was active (as when nobody activates the next window), and the
// dialog's closing must bring the focus back by itself.
TEST_F(ModalFocusReturn, TheFocusReturnsToTheCanvasAfterEveryModalDialog) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(testing::activateAndWait(form));
  struct SCase {
    const char* command;
    std::function<void(QWidget*)> close;
  };
  const SCase cases[] = {
      {"ActFileSaveAs", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"ActFileOpen", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"ActEditOpt", [](QWidget* d) { qobject_cast<QDialog*>(d)->accept(); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(testing::activateAndWait(form));
    window->viewport()->setFocus();
    // The view passes its focus to the document window.
    QWidget* canvas = QApplication::focusWidget();
    ASSERT_TRUE(canvas == window || canvas == window->viewport());
    bool seen = false;
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return;
      seen = true;
      c.close(dialog);
      // What a missing window manager leaves: no window active at all.
      QApplication::setActiveWindow(nullptr);
    });
    testing::runCommand(form, c.command);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(testing::eventually([&] { return QApplication::focusWidget() == canvas; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    EXPECT_EQ(QApplication::activeWindow(), &form);
  }
  // The tool keys reach the tool window again: S selects the eraser.
  form.toolWindow()->model().setToolMode(ToolMode::Pencil);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S);
  EXPECT_EQ(form.toolWindow()->model().toolMode(), ToolMode::Eraser);
}

}  // namespace modal_focus_return_test
}  // namespace pg
