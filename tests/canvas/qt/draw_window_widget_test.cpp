// The document window under Qt (offscreen): mouse and pen strokes paint, the
// pen's made-up mouse events do not, the eraser erases, undo and redo are
// exact, each stroke is recorded once, and the wheel, Space, the hand tool
// and Alt work as in the logic.
// The recorder's headers come before Qt's, whose keyword macros they use as names.
#include "document/doc_recorder.h"
// (the line above stays first)
#include "canvas/qt/draw_window_widget.h"
#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "brush/stroke_settings.h"
#include "canvas/tablet_input.h"
#include "core/block_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/undo_mngr_ex.h"
#include "test_support/qt_app.h"

namespace pg {
namespace {

// Takes the low byte of a pixel, the blue channel in 0xAARRGGBB order; on the grey pixels these
// tests read it equals every colour channel, so 0 is black ink and 255 is white paper.
int grey(uint32_t p) { return static_cast<int>(p & 0xFF); }

TEST(DrawWindowWidget, AMouseDragPaintsAnAntiAliasedStrokeAlongThePath) {
  WidgetFixture f;
  f.drag({f.at(60, 150), f.at(150, 150), f.at(240, 150), f.at(330, 150)});
  // Samples the path every 6 pixels from 60 to 326 on row 150, and each sample must be darker than
  // 64.
  for (int x = 60; x <= 326; x += 6) EXPECT_LT(grey(f.pixel(x, 150)), 64) << x;
  // Rows 40 pixels above and below the line, and rows far from it, must still be pure paper, so
  // the stroke is narrower than 80 pixels.
  for (int y : {110, 190, 20, 280}) EXPECT_EQ(f.pixel(200, y), 0xFFFFFFFFu) << y;
  // Across the line the edge pixels lie between paper and ink.
  int between = 0;
  // Counts the rows in a 21-row band across the line whose level is strictly between ink and
  // paper; at least two such rows show the edges are anti-aliased.
  for (int y = 140; y <= 160; ++y) {
    const int g = grey(f.pixel(200, y));
    if (g > 0 && g < 255) ++between;
  }
  EXPECT_GE(between, 2);
  // The view shows it: the back buffer under the path is dark too.
  const QPoint w = f.at(200, 150);
  // Lets the widget handle its pending events before the viewport is grabbed, so the shot shows
  // the stroke just painted.
  QApplication::processEvents();
  const QImage shot = f.widget->viewport()->grab().toImage();
  EXPECT_LT(qGray(shot.pixel(w)), 64);
  // The whole drag, with its four points, is one undo step.
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 1);
}

// The rows the stroke darkened in one column.
int inkedRows(WidgetFixture& f, int x) {
  // Scans the full document height in column x; a level under 200 counts as inked, so the result
  // is the stroke's width in that column.
  int rows = 0;
  for (int y = 0; y < f.doc().height(); ++y)
    if (grey(f.pixel(x, y)) < 200) ++rows;
  return rows;
}

TEST(DrawWindowWidget, APenStrokeWithRisingPressureGrowsWider) {
  WidgetFixture f;
  TStroke& s = f.shared.toolStroke();
  s.setWidth(24.0f);
  s.setPressureSize(true);
  s.setMinSize(5.0f);
  // Pressure rises from 0.05 to 1.0 over 40 moves of 8 pixels, ending at x 360; column 70 is
  // crossed near move 4 (pressure about 0.14) and column 340 near move 37 (about 0.94).
  f.pen(QEvent::TabletPress, f.at(40, 150), 0.05);
  for (int i = 1; i <= 40; ++i) f.pen(QEvent::TabletMove, f.at(40.0f + i * 8.0f, 150), 0.05 + i * 0.95 / 40.0);
  f.pen(QEvent::TabletRelease, f.at(360, 150), 0.0);
  const int thin = inkedRows(f, 70), wide = inkedRows(f, 340);
  EXPECT_GT(thin, 0);
  // With pressure size on, width 24 and minimum 5, the late column must be more than 6 rows wider
  // than the early one.
  EXPECT_GT(wide, thin + 6) << thin << " " << wide;
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 1);
}

TEST(DrawWindowWidget, MouseEventsMadeUpFromThePenAreIgnored) {
  WidgetFixture f;
  const std::vector<uint32_t> before = f.layerPixels();
  const QPoint a = f.at(100, 100), b = f.at(250, 120);
  // Qt's own synthesis, and events that carry the pen as their device.
  f.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, Qt::MouseEventSynthesizedByQt);
  f.mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, Qt::MouseEventSynthesizedByQt);
  f.mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, Qt::MouseEventSynthesizedByQt);
  f.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, Qt::MouseEventNotSynthesized,
          f.stylus.get());
  f.mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, Qt::MouseEventNotSynthesized, f.stylus.get());
  f.mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, Qt::MouseEventNotSynthesized,
          f.stylus.get());
  // The layer is compared pixel by pixel, and no undo step is made.
  EXPECT_EQ(f.layerPixels(), before);
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 0);
}

// A tablet system with a pen, for the wrapper.
class PenTablet final : public ITabletService {
 public:
  // Reports a tablet as present, with a 4000 by 3000 extent, a pressure maximum of 1.0 and a
  // screen rectangle of the same size.
  bool tabletPresent() const override { return true; }
  STabletDeviceInfo deviceInfo() const override {
    STabletDeviceInfo i;
    i.ExtentX = 4000;
    i.ExtentY = 3000;
    i.PressureMax = 1.0;
    return i;
  }
  SRectXYWH screenRect() const override { return {0, 0, 4000, 3000}; }
};

TEST(DrawWindowWidget, ThePenGoesThroughTheTabletWrapperWhenItIsOpen) {
  WidgetFixture f;
  PenTablet service;
  TWinTab32 tablet(&service, true, false);
  ASSERT_TRUE(tablet.open(f.widget.get()));
  // Strokes now read the pen through the wrapper. It is cleared before the test ends because
  // tablet, declared after f, is destroyed before f.
  f.shared.tablet = &tablet;
  f.pen(QEvent::TabletPress, f.at(100, 200), 0.8);
  f.pen(QEvent::TabletMove, f.at(200, 200), 0.8);
  f.pen(QEvent::TabletMove, f.at(300, 200), 0.8);
  f.pen(QEvent::TabletRelease, f.at(300, 200), 0.0);
  // After the release at pressure 0, the wrapper's pressure reads zero again.
  EXPECT_NEAR(tablet.pressureFraction(), 0.0f, 1e-6);
  EXPECT_LT(grey(f.pixel(200, 200)), 64);
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 1);
  f.shared.tablet = nullptr;
}

TEST(DrawWindowWidget, TheEraserErasesAndUndoRedoAreExact) {
  WidgetFixture f;
  const std::vector<uint32_t> blank = f.layerPixels();
  f.shared.toolStroke().setWidth(16.0f);
  f.drag({f.at(60, 100), f.at(200, 100), f.at(340, 100)});
  const std::vector<uint32_t> painted = f.layerPixels();
  ASSERT_NE(painted, blank);
  ASSERT_TRUE(f.shared.selectMode(ToolMode::Eraser));
  f.drag({f.at(200, 40), f.at(200, 100), f.at(200, 160)});
  // Where the eraser crossed the line the layer is transparent again.
  EXPECT_LT(f.pixel(200, 100) >> 24, 64u);
  // Column 100 lies outside the eraser's path, so the ink there remains.
  EXPECT_LT(grey(f.pixel(100, 100)), 64);
  const std::vector<uint32_t> erased = f.layerPixels();
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 2);

  // Each undo returns the layer to exactly the pixels saved before that stroke, and each redo
  // restores them; after both redos nothing is left to redo.
  ASSERT_TRUE(f.widget->undo());
  EXPECT_EQ(f.layerPixels(), painted);
  ASSERT_TRUE(f.widget->undo());
  EXPECT_EQ(f.layerPixels(), blank);
  ASSERT_TRUE(f.widget->redo());
  EXPECT_EQ(f.layerPixels(), painted);
  ASSERT_TRUE(f.widget->redo());
  EXPECT_EQ(f.layerPixels(), erased);
  EXPECT_FALSE(f.widget->canRedo());
}

TEST(DrawWindowWidget, EveryStrokeIsRecordedOnce) {
  WidgetFixture f;
  // The count is taken as a starting point, so the store may already hold entries.
  const int32_t start = f.store().undoCount();
  f.drag({f.at(50, 50), f.at(120, 80)});
  EXPECT_EQ(f.store().undoCount(), start + 1);
  f.pen(QEvent::TabletPress, f.at(50, 200), 0.5);
  f.pen(QEvent::TabletMove, f.at(150, 220), 0.7);
  f.pen(QEvent::TabletRelease, f.at(150, 220), 0.0);
  EXPECT_EQ(f.store().undoCount(), start + 2);
  // A stroke that the window loses in the middle still counts once.
  QTest::mousePress(f.view(), Qt::LeftButton, {}, f.at(200, 150));
  f.mouse(QEvent::MouseMove, f.at(260, 170), Qt::NoButton, Qt::LeftButton);
  f.widget->window().focusLost();
  QTest::mouseRelease(f.view(), Qt::LeftButton, {}, f.at(300, 170));
  EXPECT_EQ(f.store().undoCount(), start + 3);
  // The interrupted stroke is closed, not left open, and it adds exactly one step.
  EXPECT_FALSE(f.store().isStrokeOpen());
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 3);
}

TEST(DrawWindowWidget, TheWheelZoomsAboutThePointer) {
  WidgetFixture f;
  const QPoint p = f.at(120, 90);
  // The image point under the pointer is recorded before zooming so it can be checked afterwards.
  const TPointF image = f.widget->window().clientToImage({float(p.x()), float(p.y())});
  QWheelEvent e(QPointF(p), f.view()->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.view(), &e);
  EXPECT_GT(f.doc().view().zoomValue(), 1.0f);
  const TPointF now = f.widget->window().clientToImage({float(p.x()), float(p.y())});
  // After the zoom the same window point still maps to that image point within one pixel.
  EXPECT_NEAR(now.X, image.X, 1.0f);
  EXPECT_NEAR(now.Y, image.Y, 1.0f);
  // A wild delta stops at the table's end.
  QWheelEvent wild(QPointF(p), f.view()->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, -2000000000), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.view(), &wild);
  // A delta of minus two billion stops the zoom at 16, the table's top value.
  EXPECT_EQ(f.doc().view().zoomValue(), 16.0f);
}

TEST(DrawWindowWidget, SpaceDragAndTheHandToolScrollAndTheBarsFollow) {
  WidgetFixture f;
  // Zooms to 4 so the image is larger than the view and there is room to scroll.
  f.widget->window().setZoomCentred(4, 1);
  QApplication::processEvents();
  QScrollBar* h = f.widget->horizontalScrollBar();
  const int start = h->value();
  const TPointF before = f.widget->window().imageToClient({200, 150});
  QTest::keyPress(f.view(), Qt::Key_Space);
  // With Space held the drag scrolls and does not paint: it moves a total of 40 pixels left and 10
  // down, so the image point moves the same way and the bar rises by 40.
  f.drag({QPoint(300, 200), QPoint(280, 200), QPoint(260, 210)});
  QTest::keyRelease(f.view(), Qt::Key_Space);
  TPointF after = f.widget->window().imageToClient({200, 150});
  EXPECT_NEAR(after.X - before.X, -40.0f, 4.0f);
  EXPECT_NEAR(after.Y - before.Y, 10.0f, 4.0f);
  EXPECT_EQ(h->value(), start + 40);
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 0);

  ASSERT_TRUE(f.shared.selectMode(ToolMode::Hand));
  // The hand tool's 40-pixel drag to the right moves the image back by 40.
  f.drag({QPoint(200, 200), QPoint(240, 200)});
  EXPECT_NEAR(f.widget->window().imageToClient({200, 150}).X - after.X, 40.0f, 4.0f);
  // Moving the bar scrolls the view.
  after = f.widget->window().imageToClient({200, 150});
  // Raising the bar by 100 moves the image 100 client pixels to the left.
  h->setValue(h->value() + 100);
  EXPECT_NEAR(f.widget->window().imageToClient({200, 150}).X - after.X, -100.0f, 4.0f);
}

TEST(DrawWindowWidget, ATurnedViewHidesTheBarsAndTheViewportKeepsItsCentre) {
  WidgetFixture f;
  const QSize withBars = f.view()->size();
  f.widget->window().setViewRotation(true, -45.0f);
  QApplication::processEvents();
  EXPECT_EQ(f.widget->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // While the view is turned the bars are off, so the viewport takes their space and the logic's
  // client size follows it.
  EXPECT_GT(f.view()->width(), withBars.width());
  EXPECT_EQ(f.widget->window().clientSize(), (SSize{f.view()->width(), f.view()->height()}));
  f.widget->window().setViewRotation(false, 0.0f);
  QApplication::processEvents();
  EXPECT_EQ(f.widget->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Turning the view back brings the bars and the old viewport size back, and the view's centre
  // maps to image point 200,150.
  EXPECT_EQ(f.view()->size(), withBars);
  const TPointF centre = f.widget->window().clientToImage({f.view()->width() / 2.0f, f.view()->height() / 2.0f});
  EXPECT_NEAR(centre.X, 200.0f, 2.0f);
  EXPECT_NEAR(centre.Y, 150.0f, 2.0f);
}

TEST(DrawWindowWidget, AltClickPicksTheColourUnderThePointer) {
  WidgetFixture f;
  f.shared.setMainColor(0x3070B0);
  f.shared.toolStroke().setWidth(20.0f);
  f.drag({f.at(100, 150), f.at(200, 150), f.at(300, 150)});
  f.shared.setMainColor(0x000000);
  QTest::mouseClick(f.view(), Qt::LeftButton, Qt::AltModifier, f.at(200, 150));
  // The 20-pixel stroke covers point 200,150, so the Alt-click reads its colour back; it adds no
  // undo step and the tool stays the brush.
  EXPECT_EQ(f.shared.mainColor(), 0x3070B0u);
  EXPECT_EQ(f.doc().undoMngr()->undoCount(), 1);
  EXPECT_EQ(f.shared.currentTool(), ToolId::Brush);
}

TEST(DrawWindowWidget, ClosingAModifiedDocumentAsksAndCancelKeepsIt) {
  WidgetFixture f;
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  int asked = 0;
  int answer = kAnswerCancel;
  // Counts each question asked and returns whatever answer the test has set.
  const auto question = [&](const std::string&) {
    ++asked;
    return answer;
  };
  f.widget->saveQuestion = question;
  // Ownership moves out of the fixture to the window added to the area.
  QMdiSubWindow* sub = f.widget.release()->addToArea(area);
  EXPECT_TRUE(sub->close());  // unmodified: closes without a question
  QApplication::processEvents();
  EXPECT_EQ(asked, 0);

  auto* second = TDrawWindowWidget::createNew(f.shared, "second", 200, 100, 72);
  second->saveQuestion = question;
  QMdiSubWindow* sub2 = second->addToArea(area);
  QApplication::processEvents();
  // Drives the window's logic directly, so the document becomes modified without any Qt events.
  second->window().mouseDown(PointerButton::Left, kLeftBit, {100, 50}, false);
  second->window().mouseMove(kLeftBit, {130, 60});
  second->window().mouseUp(PointerButton::Left, 0, {130, 60});
  ASSERT_TRUE(second->isModified());
  // With Cancel the close is refused, and the question is asked once.
  EXPECT_FALSE(sub2->close());
  EXPECT_EQ(asked, 1);
  answer = kAnswerYes;  // no saveDocument is set: the window stays
  EXPECT_FALSE(sub2->close());
  answer = kAnswerNo;
  // With No the window closes without saving; three questions were asked in all.
  EXPECT_TRUE(sub2->close());
  EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace pg
