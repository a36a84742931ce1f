// A click with a brush paints one dab where it fell, at every size, and the
// recording of the click replays to the same pixels.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <memory>

#include <string>

#include "app/app_profile.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/tool_numbering.h"
#include "document/doc_compose.h"
#include "document/paper.h"
#include "platform/message_service.h"
#include "app/qt/main_form_fixture.h"
#include "test_support/qt_app.h"
#include "test_support/qt_wait.h"
#include "test_support/temp_folder.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/qt/tool_options_panel.h"
#include "toolwin/tool_window_model.h"

namespace pg {
namespace click_dab_test {

class ClickDab : public testing::PaintingFormFixture {
 protected:
  static uint32_t pixelAt(TPaper& doc, TPointF p) {
    CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, false);
    return doc.composite().getPixel(static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)) & 0xFFFFFFu;
  }
  static bool samePixels(TPaper& a, TPaper& b) { return testing::sameComposite(a, b); }
};

TEST_F(ClickDab, AClickPaintsOneDabAndReplaysIt) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("clicks"), 240, 120, 72);
  ASSERT_NE(w, nullptr);
  QWidget* view = w->viewport();
  const struct {
    ToolMode tool;
    double size;
  } cases[] = {{ToolMode::Pencil, 1.0}, {ToolMode::Pencil, 3.0}, {ToolMode::Pencil, 12.0},
               {ToolMode::Pencil, 40.0}, {ToolMode::PencilV3, 2.0}, {ToolMode::PencilV3, 12.0}};
  int column = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tool " << int(c.tool) << " size " << c.size);
    form.toolWindow()->model().setToolMode(c.tool);
    QDoubleSpinBox* size = form.toolWindow()->optionsPanel()->sizeEdit();
    size->setValue(c.size);
    // Clicks side by side along the middle, each with room for its dab.
    const QPoint at = view->rect().center() + QPoint(-100 + 40 * column++, 0);
    const TPointF image = w->window().clientToImage({float(at.x()), float(at.y())});
    ASSERT_EQ(pixelAt(w->window().paper(), image), 0xFFFFFFu);
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    EXPECT_NE(pixelAt(w->window().paper(), image), 0xFFFFFFu) << "a dab where the click fell";
    EXPECT_EQ(pixelAt(w->window().paper(), {image.X, image.Y + 50}), 0xFFFFFFu) << "and nothing far from it";
  }

  // The recording of the clicks replays to the same picture.
  TDrawWindowWidget* replay = replayThroughEventFile(*w, "clicks.ke4");
  ASSERT_NE(replay, nullptr);
  EXPECT_TRUE(samePixels(w->window().paper(), replay->window().paper()));
}

}  // namespace click_dab_test
}  // namespace pg
