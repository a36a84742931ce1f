// The recorder's headers come before Qt's (see the fixture).
#include "canvas/qt/widget_fixture.h"
// (the line above stays first)
#include "toolwin/qt/draw_window_view_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/fake_tool_target.h"
#include "toolwin/qt/tool_button.h"
#include "toolwin/qt/tool_form.h"

namespace pg {
namespace {

TEST(DrawWindowViewCommands, FitOneToOneAndUpright) {
  WidgetFixture canvas;
  // The commands act on the canvas widget's window, so they undo the zoom and rotation set through
  // w.
  TDrawWindowViewCommands view(*canvas.widget);
  TDrawWindow& w = canvas.widget->window();
  (void)w.setZoomCentred(4, 1);
  w.setViewRotation(true, 30.0f);
  ASSERT_TRUE(w.isRotated());
  view.resetViewRotation();
  EXPECT_FALSE(w.isRotated());
  view.zoomOneToOne();
  EXPECT_FLOAT_EQ(canvas.doc().view().zoomValue(), 1.0f);
  view.zoomToFit();
  // 400 x 300 in a window of about 560 x 460 less 80: no longer 1:1.
  EXPECT_NE(canvas.doc().view().zoomValue(), 1.0f);
}

// Appends each command's name in call order, so one string shows which double-clicks reached the
// commands and in what order.
struct LoggingView final : IViewCommands {
  void resetViewRotation() override { log += "upright "; }
  void zoomToFit() override { log += "fit "; }
  void zoomOneToOne() override { log += "1:1 "; }
  std::string log;
};

TEST(DrawWindowViewCommands, ToolButtonDoubleClicksNeedADocumentWindow) {
  testing::ensureQtApp();
  QWidget host;
  TToolForm* form = createToolWindow(&host);
  LoggingView view;
  form->setViewCommands(&view);
  form->setButtonPreferences({false, true});
  QTest::mouseDClick(form->toolButton(kZoomButton), Qt::LeftButton, {}, QPoint(6, 6));
  // With no document window set, a double-click on the zoom button runs no command.
  EXPECT_EQ(view.log, "");
  testing::FakeToolTarget window;
  form->setDocWindow(&window);
  // Once a window is set, the zoom button's double-click gives upright and then 1:1, and the hand
  // button's gives fit.
  QTest::mouseDClick(form->toolButton(kZoomButton), Qt::LeftButton, {}, QPoint(6, 6));
  QTest::mouseDClick(form->toolButton(kHandButton), Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_EQ(view.log, "upright 1:1 fit ");
  form->setDocWindow(nullptr);
  destroyToolWindow(form);
}

}  // namespace
}  // namespace pg
