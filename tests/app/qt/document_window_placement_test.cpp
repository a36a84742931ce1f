// Where new and opened document windows appear: whole inside the document
// area and clear of the floating panels, one below and right of the other;
// and the event log, which starts afresh for the document in front.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "app/app_profile.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "app/qt/modal_dialog.h"
#include "app/qt/new_document_dialog.h"
#include "app/window_cascade.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/chunk_head.h"
#include "core/planes.h"
#include "io/image_codecs.h"
#include "io/qt/file_dialog.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"
#include "toolwin/qt/event_view.h"
#include "ui/qt/dock_float_form.h"
#include "ui/qt/dock_float_manager.h"
#include "ui/qt/dock_view.h"

namespace pg {
namespace document_window_placement_test {

class DocumentWindowPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    resetAppProfile();
    appProfile().childWinMax = false;
  }
  void TearDown() override {
    (void)setFileDialogRunner(nullptr);
    resetAppProfile();
  }

  // The shown floating panels, in screen coordinates.
  static std::vector<QRect> panelFrames(TMainForm& form) {
    std::vector<QRect> frames;
    for (int i = 0; i < form.dockManager().count(); ++i)
      if (const TDockFloatForm* f = form.dockManager().floatForm(i); f != nullptr && f->isVisible())
        frames.push_back(f->frameGeometry());
    return frames;
  }
  static QRect screenFrame(const QWidget& w) {
    return QRect(w.parentWidget()->mapToGlobal(w.frameGeometry().topLeft()), w.frameGeometry().size());
  }
  static void fileNew(TMainForm& form) {
    testing::onDialog<TFormNew>([](TFormNew& d) {
      d.widthEdit()->setValue(320);
      d.heightEdit()->setValue(240);
    });
    testing::runCommand(form, "ActFileNew");
  }
};

TEST_F(DocumentWindowPlacement, NewAndOpenedWindowsOpenWholeAndClearOfThePanels) {
  TMainForm form;
  form.resize(1400, 900);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTRY_VERIFY_WITH_TIMEOUT(panelFrames(form).size() >= 2, 5000);
  // The panels as a user keeps them on a small screen: the tool window at
  // the document area's left edge, the others over its right edge.
  const QRect area(form.documentArea()->viewport()->mapToGlobal(QPoint(0, 0)),
                   form.documentArea()->viewport()->size());
  for (int i = 0; i < form.dockManager().count(); ++i) {
    TDockFloatForm* f = form.dockManager().floatForm(i);
    if (f == nullptr || !f->isVisible()) continue;
    f->move(i == 0 ? area.left() : area.right() + 1 - f->frameGeometry().width(), f->y());
  }
  const std::vector<QRect> panels = panelFrames(form);

  testing::TempFolder dir;
  const std::string png = dir.file("opened.png");
  TMTC picture;
  ASSERT_TRUE(picture.Resize(200, 150));
  ASSERT_EQ(pngSaveImage(png, picture, 0, true), kRcOk);
  (void)setFileDialogRunner([&png](SFileDialogRequest& r) {
    r.fileName = png;
    return true;
  });

  fileNew(form);
  fileNew(form);
  testing::runCommand(form, "ActFileOpen");
  QApplication::processEvents();
  const QList<QMdiSubWindow*> subs = form.documentArea()->subWindowList();
  ASSERT_EQ(subs.size(), 3);
  for (qsizetype i = 0; i < subs.size(); ++i) {
    SCOPED_TRACE(i);
    const QRect frame = screenFrame(*subs[i]);
    EXPECT_TRUE(area.contains(frame)) << "whole inside the document area";
    for (const QRect& p : panels) EXPECT_FALSE(frame.intersects(p)) << "under a panel";
    if (i > 0) {
      // One step of the cascade below and right of the one before.
      EXPECT_EQ(subs[i]->pos() - subs[i - 1]->pos(), QPoint(CWindowCascade::kStep, CWindowCascade::kStep));
    }
  }
}

TEST_F(DocumentWindowPlacement, TheEventLogStartsAfreshForANewDocument) {
  TMainForm form;
  form.resize(1400, 900);
  form.show();
  TCustomDockView* panel = form.dockManager().panel(QStringLiteral("EventView"));
  ASSERT_NE(panel, nullptr);
  auto* log = panel->findChild<TEventView*>();
  ASSERT_NE(log, nullptr);
  auto rows = [log] {
    std::vector<std::string> names;
    for (int32_t i = 0; i < log->logList().getCount(); ++i) names.push_back(log->logList().getItemName(i));
    return names;
  };

  fileNew(form);
  TDrawWindowWidget* first = form.activeDrawWindow();
  ASSERT_NE(first, nullptr);
  QWidget* view = first->viewport();
  const QPoint from = view->rect().center(), to = from + QPoint(40, 10);
  QTest::mousePress(view, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 4; ++i) QTest::mouseMove(view, from + (to - from) * i / 4);
  QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  emit form.ticked();  // the log takes a window's events on the tick
  ASSERT_FALSE(rows().empty());
  const std::string stroke = rows().back();

  fileNew(form);
  ASSERT_NE(form.activeDrawWindow(), first);
  emit form.ticked();
  for (const std::string& name : rows()) EXPECT_NE(name, stroke) << "the first document's stroke";
  first->window().exchangeModified(false);
}

}  // namespace document_window_placement_test
}  // namespace pg
