// The Window menu by its letters: in either language each item's underlined
// letter runs that item, as a user with the menu open types it. Two items
// sharing a letter (Colour and Cascade both took C) make the letter only
// move the highlight between them, so that neither runs.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "canvas/qt/draw_window_widget.h"
#include "platform/string_table.h"
#include "test_support/qt_app.h"

namespace pg {
namespace window_menu_keys_test {

// The menu of the menu bar that holds the command.
QMenu* menuHolding(TMainForm& form, const char* command) {
  QAction* item = form.actions().action(command);
  for (QAction* top : form.menuBar()->actions())
    if (item != nullptr && top->menu() != nullptr && top->menu()->actions().contains(item)) return top->menu();
  return nullptr;
}

TEST(WindowMenuKeys, EachUnderlinedLetterRunsItsOwnItemInEitherLanguage) {
  testing::ensureQtApp();
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Japanese");
    if (english) {
      ASSERT_EQ(installResourceModule(resourceModulePath(PIGMORA_PROGRAM)), ResourceModuleResult::Ok);
    }
    {
      TMainForm form;
      form.resize(1000, 760);
      form.show();
      // Two documents, so that the arrangement items are enabled.
      ASSERT_NE(form.newDrawWindow("a", 200, 150, 72), nullptr);
      ASSERT_NE(form.newDrawWindow("b", 200, 150, 72), nullptr);
      QMenu* menu = menuHolding(form, "WindowCascade1");
      ASSERT_NE(menu, nullptr);
      for (QAction* item : menu->actions()) {
        if (item->isSeparator() || item->menu() != nullptr || !item->isVisible()) continue;
        const QString caption = item->text();
        SCOPED_TRACE(caption.toStdString());
        const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
        ASSERT_FALSE(mnemonic.isEmpty()) << "no underlined letter";
        const Qt::Key letter = mnemonic[0].key();
        form.actions().updateAll();
        if (!item->isEnabled()) continue;
        QSignalSpy ran(item, &QAction::triggered);
        menu->popup(form.mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, letter);
        EXPECT_EQ(ran.count(), 1) << "its letter does not run it";
        if (menu->isVisible()) menu->hide();
      }
    }
    if (english) resetResStrings();
  }
}

}  // namespace window_menu_keys_test
}  // namespace pg
