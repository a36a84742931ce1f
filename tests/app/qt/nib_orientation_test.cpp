// A flattened nib turned by an angle paints the way its editor and its
// preview show it: a positive angle turns it clockwise on the picture, so
// 45 degrees gives "\" and -43 degrees "/"; the recording of the dab
// replays to the same pixels.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QTest>

#include <memory>

#include <functional>
#include <string>

#include "app/app_profile.h"
#include "app/qt/main_form.h"
#include "app/qt/main_form_fixture.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/tool_numbering.h"
#include "document/doc_compose.h"
#include "document/paper.h"
#include "platform/message_service.h"
#include "test_support/qt_app.h"
#include "test_support/qt_wait.h"
#include "test_support/temp_folder.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/qt/tool_options_panel.h"
#include "toolwin/tool_window_model.h"
#include "ui/memory_graphic.h"
#include "ui/nib_editor.h"
#include "ui/qt/nib_editor_widget.h"
#include "ui/qt/num_fields.h"

namespace pg {
namespace nib_orientation_test {

// The sign of the slant of what is drawn in a box: positive for "\" (rows
// run downwards), negative for "/". `ink` weighs each pixel.
double slant(int32_t left, int32_t top, int32_t right, int32_t bottom, const std::function<double(int32_t, int32_t)>& ink) {
  double sw = 0, sx = 0, sy = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) {
      const double w = ink(x, y);
      sw += w;
      sx += w * x;
      sy += w * y;
    }
  if (sw <= 0) return 0;
  const double mx = sx / sw, my = sy / sw;
  double sxy = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) sxy += ink(x, y) * (x - mx) * (y - my);
  return sxy / sw;
}

double grey(uint32_t p) { return ((p >> 16) & 0xFF) * 0.299 + ((p >> 8) & 0xFF) * 0.587 + (p & 0xFF) * 0.114; }

class NibOrientation : public testing::PaintingFormFixture {
 protected:
  // Types a value into one of the editor's two labels, as a click on it opens
  // its in-place field.
  static void typeInto(TAspectRotation& editor, uint8_t part, const char* text) {
    const TRect r = part == npFlatLabel ? editor.layout().flatLabel : editor.layout().angleLabel;
    const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    ASSERT_EQ(editor.partAt(at), part);
    QTest::mouseClick(&editor, Qt::LeftButton, {}, at);
    ASSERT_TRUE(editor.isEditingLabel());
    TCaptureNumEdit& field = sharedCaptureNumEdit();
    field.selectAll();
    QTest::keyClicks(&field, QString::fromLatin1(text));
    QTest::keyClick(&field, Qt::Key_Return);
    ASSERT_FALSE(editor.isEditingLabel());
  }
};

TEST_F(NibOrientation, TheDabTurnsAsItsEditorAndPreviewShow) {
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("nib"), 300, 160, 72);
  ASSERT_NE(w, nullptr);
  form.toolWindow()->model().setToolMode(ToolMode::Pencil);
  TToolOptionsPanel& options = *form.toolWindow()->optionsPanel();
  options.sizeEdit()->setValue(30.0);
  TAspectRotation& editor = *options.aspectEditor();
  QTRY_VERIFY_WITH_TIMEOUT(editor.isVisible(), 5000);
  QWidget* view = w->viewport();
  TPaper& doc = w->window().paper();
  const struct {
    const char* angle;
    int sign;  // +1 "\", -1 "/"
    int column;
  } cases[] = {{"45", +1, -1}, {"-43", -1, +1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    typeInto(editor, npFlatLabel, "70");
    typeInto(editor, npAngleLabel, c.angle);
    ASSERT_FLOAT_EQ(editor.valueA(), 70.0f);

    const TMemoryGraphic& preview = editor.preview();
    ASSERT_TRUE(preview.isValid());
    const double paper = grey(preview.getPixel(0, 0));
    const double shown = slant(0, 0, preview.width(), preview.height(), [&](int32_t x, int32_t y) {
      return std::abs(grey(preview.getPixel(x, y)) - paper);
    });
    EXPECT_EQ(shown > 0 ? 1 : -1, c.sign) << "the preview";

    const QPoint at = view->rect().center() + QPoint(70 * c.column, 0);
    const TPointF p = w->window().clientToImage({float(at.x()), float(at.y())});
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, false);
    const int32_t cx = int32_t(p.X), cy = int32_t(p.Y);
    const double painted = slant(cx - 30, cy - 30, cx + 30, cy + 30, [&](int32_t x, int32_t y) {
      return 255.0 - grey(doc.composite().getPixel(x, y));
    });
    ASSERT_NE(painted, 0.0) << "a dab";
    EXPECT_EQ(painted > 0 ? 1 : -1, c.sign) << "the dab on the picture";
  }

  // The recording replays the two dabs to the same pixels.
  TDrawWindowWidget* replay = replayThroughEventFile(*w, "nib.ke4");
  ASSERT_NE(replay, nullptr);
  TPaper& again = replay->window().paper();
  CDocCompose(again).composeRect(SRectXYWH{0, 0, again.width(), again.height()}, false);
  ASSERT_EQ(again.composite().size(), doc.composite().size());
  int32_t differ = 0;
  for (int32_t y = 0; y < doc.height(); ++y)
    for (int32_t x = 0; x < doc.width(); ++x) differ += doc.composite().getPixel(x, y) != again.composite().getPixel(x, y);
  EXPECT_EQ(differ, 0);
}

}  // namespace nib_orientation_test
}  // namespace pg
