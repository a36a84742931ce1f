// Where new and opened document windows appear: whole inside the document
// area and clear of the floating panels, one below and right of the other;
// and the event log, which starts afresh for the document in front.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app_profile.h"
#include "app/memory_trim.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "app/qt/modal_dialog.h"
#include "app/qt/new_document_dialog.h"
#include "app/qt/status_panels.h"
#include "app/window_cascade.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/tool_numbering.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/block_pool.h"
#include "core/chunk_head.h"
#include "core/mem_utils.h"
#include "core/planes.h"
#include "document/paper.h"
#include "io/image_codecs.h"
#include "io/qt/file_dialog.h"
#include "main_form_fixture.h"
#include "record/event_store.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"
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
  // The main window shown, and the panels as a user keeps them on a small
  // screen: the tool window at the document area's left edge, the others
  // over its right edge. The area and the panels' frames in screen
  // coordinates.
  static void panelsAtTheEdges(TMainForm& form, QRect& area, std::vector<QRect>& panels) {
    form.resize(1400, 900);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY_WITH_TIMEOUT(panelFrames(form).size() >= 2, 5000);
    area = QRect(form.documentArea()->viewport()->mapToGlobal(QPoint(0, 0)), form.documentArea()->viewport()->size());
    for (int i = 0; i < form.dockManager().count(); ++i) {
      TDockFloatForm* f = form.dockManager().floatForm(i);
      if (f == nullptr || !f->isVisible()) continue;
      f->move(i == 0 ? area.left() : area.right() + 1 - f->frameGeometry().width(), f->y());
    }
    panels = panelFrames(form);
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
  QRect area;
  std::vector<QRect> panels;
  ASSERT_NO_FATAL_FAILURE(panelsAtTheEdges(form, area, panels));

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

// The event log and the status bar's message tell of the document in front:
// another document starts both afresh, and with none open they are empty.
TEST_F(DocumentWindowPlacement, TheEventLogStartsAfreshForANewDocument) {
  TMainForm form;
  form.resize(1400, 900);
  form.show();
  const auto rows = [&form] { return testing::eventLogRows(form); };

  fileNew(form);
  TDrawWindowWidget* first = form.activeDrawWindow();
  ASSERT_NE(first, nullptr);
  auto strokeIn = [&form](TDrawWindowWidget& w) {
    QWidget* view = w.viewport();
    const QPoint from = view->rect().center(), to = from + QPoint(40, 10);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(view, from + (to - from) * i / 4);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    emit form.ticked();  // the log takes a window's events on the tick
  };
  strokeIn(*first);
  ASSERT_FALSE(rows().empty());
  const std::string stroke = rows().back();
  // Saved with the message in the status bar.
  appProfile().silentFileIO = true;
  testing::TempFolder dir;
  std::string kci = dir.file("first.kci");
  (void)setFileDialogRunner([&kci](SFileDialogRequest& r) {
    r.fileName = kci;
    return true;
  });
  testing::runCommand(form, "ActFileSaveAs");
  ASSERT_TRUE(form.statusPanels().panelText(3).contains(QStringLiteral("first.kci")));

  fileNew(form);
  ASSERT_NE(form.activeDrawWindow(), first);
  emit form.ticked();
  for (const std::string& name : rows()) EXPECT_NE(name, stroke) << "the first document's stroke";
  EXPECT_TRUE(form.statusPanels().panelText(3).isEmpty()) << "the message about the first document";
  first->window().exchangeModified(false);

  // Memory a closed document left for the next one (recording segments).
  {
    std::vector<std::unique_ptr<CMemSeg>> segments;
    for (uint64_t n = 0; n < 2 * kReusableReserveBytes / CEventMngr::kSegmentSize; ++n) {
      segments.push_back(std::make_unique<CMemSeg>());
      ASSERT_TRUE(segments.back()->allocate(CEventMngr::kSegmentSize));
    }
  }
  ASSERT_GT(cachedSegmentBlocks(), kReusableReserveBytes / CEventMngr::kSegmentSize);

  // The document in front has events in the log and its save message.
  strokeIn(*form.activeDrawWindow());
  ASSERT_FALSE(rows().empty());
  kci = dir.file("second.kci");
  testing::runCommand(form, "ActFileSaveAs");
  ASSERT_FALSE(form.statusPanels().panelText(3).isEmpty());

  // With every document closed the log shows nothing of them, the status
  // bar no message about one, and memory kept for reuse is back to the reserve.
  QSignalSpy closed(&form, &TMainForm::lastDocumentClosed);
  for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
  while (testing::commandEnabled(form, "ActFileClose")) testing::runCommand(form, "ActFileClose");
  ASSERT_TRUE(QTest::qWaitFor([&closed] { return !closed.isEmpty(); }, 5000));
  EXPECT_TRUE(rows().empty()) << "the closed documents' events";
  EXPECT_TRUE(form.statusPanels().panelText(3).isEmpty());
  EXPECT_LE(cachedSegmentBlocks(), kReusableReserveBytes / CEventMngr::kSegmentSize);
  EXPECT_LE(tilePool().bytesKept(), kReusableReserveBytes);
  EXPECT_EQ(keptBlockBytes(), 0u);
}

// Window > Cascade and the two Tile commands arrange the windows in the part
// of the area the floating panels leave free, as new windows are placed.
TEST_F(DocumentWindowPlacement, CascadeAndTileArrangeTheWindowsClearOfThePanels) {
  TMainForm form;
  QRect area;
  std::vector<QRect> panels;
  ASSERT_NO_FATAL_FAILURE(panelsAtTheEdges(form, area, panels));
  for (int i = 0; i < 3; ++i) fileNew(form);
  const QRect free(form.documentArea()->viewport()->mapToGlobal(form.freeDocumentRect().topLeft()),
                   form.freeDocumentRect().size());
  ASSERT_LT(free.width(), area.width()) << "the panels take part of the area";
  for (const char* command : {"WindowCascade1", "WindowTileHorizontal1", "WindowTileVertical1"}) {
    SCOPED_TRACE(command);
    testing::runCommand(form, command);
    QRect covered;
    for (QMdiSubWindow* sub : form.documentArea()->subWindowList()) {
      const QRect frame = screenFrame(*sub);
      EXPECT_TRUE(free.contains(frame)) << "inside the free area";
      for (const QRect& p : panels) EXPECT_FALSE(frame.intersects(p)) << "under a panel";
      covered |= frame;
    }
    EXPECT_EQ(covered, free) << "the windows reach across the free area";
  }
  for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
}

// The arrangements wait while the window in front is busy (here a layer
// moved with the arrow keys, until Enter ends the move); minimising them all
// needs one window, the others two.
TEST_F(DocumentWindowPlacement, TheArrangementsWaitForTheActiveWindowToBeIdle) {
  TMainForm form;
  form.resize(900, 700);
  form.show();
  const char* const arrangements[] = {"WindowCascade1", "WindowTileHorizontal1", "WindowTileVertical1",
                                      "WindowArrange1", "WindowMinimizeAll1"};
  auto enabled = [&] {
    std::vector<std::string> on;
    for (const char* name : arrangements)
      if (testing::commandEnabled(form, name)) on.emplace_back(name);
    return on;
  };
  const std::vector<std::string> all(std::begin(arrangements), std::end(arrangements));
  EXPECT_TRUE(enabled().empty()) << "no window";
  TDrawWindowWidget* first = form.newDrawWindow(QStringLiteral("a"), 64, 48, 72);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(enabled(), std::vector<std::string>{"WindowMinimizeAll1"}) << "one window";
  TDrawWindowWidget* second = form.newDrawWindow(QStringLiteral("b"), 64, 48, 72);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(form.activeDrawWindow(), second);
  EXPECT_EQ(enabled(), all) << "two idle windows";

  ASSERT_TRUE(testing::activateAndWait(form));
  ASSERT_TRUE(form.canvas().selectTool(ToolId::LayerMove));
  second->viewport()->setFocus();
  QTest::keyClick(second->viewport(), Qt::Key_Right);
  ASSERT_TRUE(second->window().isBusy()) << "the arrow key starts a move";
  EXPECT_TRUE(enabled().empty()) << "the window in front is busy";
  QTest::keyClick(second->viewport(), Qt::Key_Return);
  ASSERT_FALSE(second->window().isBusy());
  EXPECT_EQ(enabled(), all) << "the move ended";
  for (TDrawWindowWidget* w : form.drawWindows()) w->window().exchangeModified(false);
}

// A picture larger than the room its first window has is shown whole, zoomed
// out; one that fits opens at 100 %. The preference that fits every picture
// keeps its meaning (it may enlarge too).
TEST_F(DocumentWindowPlacement, APictureLargerThanItsWindowOpensZoomedOutToShowAllOfIt) {
  TMainForm form;
  form.resize(1000, 700);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  struct SCase {
    int width, height;
    bool fits;
  };
  // A picture a little wider than the free strip beside the panels, as a
  // 640 x 480 one is in the default layout of a small screen.
  const int wide = form.freeDocumentRect().width() + 40;
  for (const SCase c : {SCase{wide, 200, false}, SCase{4000, 4000, false}, SCase{100, 80, true}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("big"), c.width, c.height, 72);
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    const float zoom = w->window().paper().view().zoomValue();
    if (c.fits) {
      EXPECT_EQ(zoom, 1.0f);
    } else {
      EXPECT_LT(zoom, 1.0f);
      const QSize view = w->viewport()->size();
      EXPECT_LE(c.width * zoom, view.width()) << "the whole width shows";
      EXPECT_LE(c.height * zoom, view.height()) << "the whole height shows";
    }
    w->window().exchangeModified(false);
    w->parentWidget()->close();
    QApplication::processEvents();
  }
}

}  // namespace document_window_placement_test
}  // namespace pg
