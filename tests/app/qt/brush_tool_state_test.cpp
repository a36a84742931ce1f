// The brushes as a new user meets them, through the tool window's buttons
// and the options panel: each brush tool starts at the size its stroke tool
// starts at; the size field is a radius, as in the brush editor, and a
// stroke at radius r is 2r wide; what is kept when the tool changes; the
// size drag of a brush with a nib image scales the image; and the strokes
// drawn so replay to the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QCheckBox>
#include <QDialog>

#include "app/app_profile.h"
#include "app/qt/main_form.h"
#include "brush/paint_param.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke_settings.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/pen_tools.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/planes.h"
#include "document/doc_compose.h"
#include "document/paper.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "record/record_sources.h"
#include "replay/replay_compare.h"
#include "app/qt/menu_command.h"
#include "test_support/qt_app.h"
#include "toolwin/qt/tool_button.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/qt/tool_options_panel.h"
#include "toolwin/tool_options.h"
#include "toolwin/tool_tables.h"

namespace pg {
namespace {

class BrushToolState : public ::testing::Test {
 protected:
  BrushToolState() {
    form.resize(1000, 800);
    form.show();
    window = form.newDrawWindow("brushes", 200, 120, 72);
  }
  ~BrushToolState() override {
    if (window != nullptr) window->window().exchangeModified(false);
    resetAppProfile();
  }

  TToolForm& tools() { return *form.toolWindow(); }
  TToolOptionsPanel& panel() { return *tools().optionsPanel(); }
  void clickButton(int button) { QTest::mouseClick(tools().toolButton(button), Qt::LeftButton, {}, QPoint(6, 6)); }
  // Types a value into a field and leaves it with Enter, as a user does.
  static void typeInto(QAbstractSpinBox* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  double sizeShown() { return panel().sizeEdit()->value(); }
  // A horizontal stroke by the mouse across the picture at image row y.
  void strokeAt(float y) {
    QWidget* view = window->viewport();
    const TPointF a = window->window().imageToClient({30.0f, y}), b = window->window().imageToClient({170.0f, y});
    const QPoint from(int(a.X), int(a.Y)), to(int(b.X), int(b.Y));
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(view, from + (to - from) * i / 10);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  }
  // Ctrl+Alt held, a drag across the picture by dx pixels: the brush-size drag.
  void sizeDrag(int dx) {
    QWidget* view = window->viewport();
    const QPoint from = view->rect().center();
    const Qt::KeyboardModifiers keys = Qt::ControlModifier | Qt::AltModifier;
    QTest::mousePress(view, Qt::LeftButton, keys, from);
    for (int k = 1; k <= 4; ++k) {
      const QPoint at = from + QPoint(dx * k / 4, 3);
      QMouseEvent move(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                       keys);
      QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, keys, from + QPoint(dx, 3));
  }
  // How many rows of the picture's column x the strokes changed.
  int paintedRows(int32_t x) {
    TPaper& doc = window->window().paper();
    CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, false);
    int rows = 0;
    for (int32_t y = 0; y < doc.height(); ++y) rows += (doc.composite().getPixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    return rows;
  }

  // The application and fresh preferences come before the main window.
  bool ready_ = [] {
    testing::ensureQtApp();
    resetAppProfile();
    return true;
  }();
  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  TMainForm form;
  TDrawWindowWidget* window = nullptr;
};

// What each brush button starts with when no brush set was ever saved: the
// starting width of its tool's stroke settings, the pencil's one pixel too.
TEST_F(BrushToolState, EachBrushStartsAtTheStartingSizeOfItsTool) {
  ASSERT_NE(window, nullptr);
  struct SCase {
    int button;
    uint8_t strokeKind;
  };
  const SCase cases[] = {{0, 0}, {1, 3}, {2, 1}, {3, 5}, {4, 2}, {5, 7}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.button);
    clickButton(c.button);
    ASSERT_EQ(tools().model().toolMode(), toolButtonDef(c.button).defaultMode);
    SPenSetting start;
    ASSERT_TRUE(strokeDefaults(start, c.strokeKind));
    EXPECT_FLOAT_EQ(float(sizeShown()), start.WIDTH);
    EXPECT_FLOAT_EQ(window->window().shared().toolStroke().WIDTH, start.WIDTH) << "the next stroke paints at it";
  }
  EXPECT_GT(sizeShown(), 1.0) << "not every brush at one pixel";
}

// The field is called what the brush editor calls the same value, and a
// stroke at radius 20 is 40 pixels wide; the strokes replay alike.
TEST_F(BrushToolState, TheSizeIsARadiusInThePanelAsInTheEditorAndPaintsTwiceItsValue) {
  ASSERT_NE(window, nullptr);
  clickButton(0);
  auto caption = [](uint32_t id) {
    QString s = QString::fromStdString(resString(id));
    s.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return s.remove(QLatin1Char('&'));
  };
  bool named = false;
  for (const QLabel* l : panel().findChildren<QLabel*>()) named |= !l->isHidden() && l->text() == caption(68027);
  EXPECT_TRUE(named) << "the panel's size field is named as the editor's radius";

  for (const double radius : {20.0, 6.0}) {
    SCOPED_TRACE(radius);
    typeInto(panel().sizeEdit(), QString::number(radius));
    ASSERT_DOUBLE_EQ(sizeShown(), radius);
    EXPECT_FLOAT_EQ(window->window().shared().toolStroke().WIDTH, float(radius));
    const int before = paintedRows(100);
    strokeAt(radius > 10.0 ? 40.0f : 95.0f);
    EXPECT_NEAR(paintedRows(100) - before, 2.0 * radius, 2.0) << "a radius paints twice its value";
  }
  test::expectReplaysAlike(window->window().paper(), "strokes at the sizes typed into the panel");
}

// A change to the brush lives as long as the brush is the working one: a
// tool change loads the stored brush again, unless the change was saved
// with the save-settings button or the preferences save every change.
TEST_F(BrushToolState, ABrushChangeOutlivesAToolChangeWhenSavedOrSavedAutomatically) {
  ASSERT_NE(window, nullptr);
  auto* spacing = qobject_cast<QDoubleSpinBox*>(panel().fieldControl(kFieldSpacing));
  clickButton(2);  // the watercolour
  const double start = sizeShown();
  ASSERT_NE(spacing, nullptr);
  const double startSpacing = spacing->value();
  struct SCase {
    const char* how;
    bool save, autoSave, kept;
  };
  const SCase cases[] = {{"not saved", false, false, false},
                         {"the save-settings button", true, false, true},
                         {"saved automatically", false, true, true}};
  double size = start + 3.0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.how);
    tools().toolOptions().setAutoSave(c.autoSave);
    const double before = sizeShown();
    const double spacingBefore = spacing->value();
    typeInto(panel().sizeEdit(), QString::number(size));
    typeInto(spacing, QString::number(spacingBefore + 7));
    ASSERT_DOUBLE_EQ(sizeShown(), size);
    if (c.save) {
      ASSERT_TRUE(panel().saveButton()->isEnabled());
      QTest::mouseClick(panel().saveButton(), Qt::LeftButton);
    }
    clickButton(3);  // the airbrush, then back
    EXPECT_NE(sizeShown(), size);
    clickButton(2);
    EXPECT_DOUBLE_EQ(sizeShown(), c.kept ? size : before);
    EXPECT_EQ(spacing->value(), c.kept ? spacingBefore + 7 : spacingBefore);
    EXPECT_FLOAT_EQ(window->window().shared().toolStroke().WIDTH, float(sizeShown()));
    size += 3.0;
  }
  EXPECT_NE(startSpacing, spacing->value());
}

// Every path that changes the size changes the one size the tool window
// keeps: the bracket keys on the document window, the options' field and the
// brush-size drag. After each the panel, the stroke settings and the pen
// engine's dab all show it, and the strokes replay alike.
TEST_F(BrushToolState, TheKeysTheFieldAndTheDragChangeTheOneSize) {
  ASSERT_NE(window, nullptr);
  clickButton(2);  // the watercolour, a brush of the pen-method engine
  ASSERT_TRUE(testing::activateAndWait(form));
  auto key = [this](Qt::Key k) {
    window->viewport()->setFocus();
    QTest::keyClick(window->viewport(), k);
  };
  struct SCase {
    const char* how;
    std::function<void()> act;
    int direction;  // +1 larger, -1 smaller
  };
  const SCase cases[] = {{"]", [&] { key(Qt::Key_BracketRight); }, +1},
                         {"[", [&] { key(Qt::Key_BracketLeft); }, -1},
                         {"the size field", [&] { typeInto(panel().sizeEdit(), QString::number(sizeShown() + 5)); }, +1},
                         {"the size drag", [&] { sizeDrag(20); }, +1},
                         {"the size drag back", [&] { sizeDrag(-10); }, -1}};
  float y = 15.0f;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.how);
    const float before = tools().model().toolSize();
    c.act();
    const float size = tools().model().toolSize();
    EXPECT_EQ(size > before ? 1 : size < before ? -1 : 0, c.direction);
    EXPECT_NEAR(sizeShown(), size, 0.051) << "the panel shows it, to its one decimal";
    EXPECT_FLOAT_EQ(tools().toolOptions().settings().size, size) << "the canvas reads it";
    EXPECT_FLOAT_EQ(window->window().shared().toolStroke().WIDTH, size) << "the next stroke paints at it";
    SPenStateValues pen;
    ASSERT_TRUE(window->window().shared().penTools()->penState(pen));
    EXPECT_NEAR(pen.shape.getSize(), size, 0.01f) << "the pen engine's dab has it";
    strokeAt(y);
    y += 20.0f;
  }
  test::expectReplaysAlike(window->window().paper(), "strokes after every way of sizing the brush");
}

// The brush-size drag sizes a brush with a nib image by the image's scale,
// which the next stroke paints at; the radius stays. The strokes replay alike.
TEST_F(BrushToolState, TheSizeDragScalesANibImageAndTheNextStrokePaintsAtIt) {
  ASSERT_NE(window, nullptr);
  clickButton(0);
  TChannel image;
  ASSERT_TRUE(image.Resize(16, 10));
  for (int32_t y = 0; y < image.Height; ++y)
    for (int32_t x = 0; x < image.Width; ++x) *image.pixelAt(x, y) = uint8_t(200 - 3 * x - 2 * y);
  CPenShapeObj nib;
  ASSERT_TRUE(nib.setImage(image, true));
  tools().toolOptions().brushList().setNib(&nib);
  const TPaintParam& brush = tools().toolOptions().paintParam();
  ASSERT_NE(brush.hasNib, 0);
  ASSERT_TRUE(tools().toolOptions().shows(kFieldNibScale));
  auto* scaleField = qobject_cast<QDoubleSpinBox*>(panel().fieldControl(kFieldNibScale));
  ASSERT_NE(scaleField, nullptr);
  const float scale = brush.nibScale, radius = tools().model().toolSize();
  const int before = paintedRows(100);
  strokeAt(25.0f);
  const int narrow = paintedRows(100) - before;

  // 40 pixels to the right: 40 x 100 / (largest - smallest size) per cent more.
  const float span = brush.maxSizeLimit() - brush.minSizeLimit();
  sizeDrag(40);
  const float scaled = brush.nibScale;
  EXPECT_FLOAT_EQ(scaled * 100.0f, std::round(scale * 100.0f + 4000.0f / span));
  EXPECT_DOUBLE_EQ(scaleField->value(), std::round(scaled * 100.0f)) << "the panel shows the new scale";
  EXPECT_FLOAT_EQ(tools().model().toolSize(), radius) << "the radius is not the image's size";
  const int mid = paintedRows(100);
  strokeAt(80.0f);
  EXPECT_GT(paintedRows(100) - mid, narrow + narrow / 2) << "the next stroke paints at the new scale";
  // Back to the left beyond the smallest: held at the image's smallest scale.
  sizeDrag(-400);
  EXPECT_FLOAT_EQ(brush.nibScale, std::round(brush.minNibScale() * 100.0f) / 100.0f);
  test::expectReplaysAlike(window->window().paper(), "strokes with a nib image scaled by the size drag");
}

// With the preference that saves drawing tool settings automatically turned
// on in the Preferences dialog, a size typed into the panel or stepped with
// the size key is the brush's own: another tool and back, and the brush
// still has it.
TEST_F(BrushToolState, ASizeChangeSavedAutomaticallyOutlivesEveryToolSwitch) {
  ASSERT_NE(window, nullptr);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    if (auto* c = dialog->findChild<QCheckBox*>(QStringLiteral("ChkDrawToolAutoSave"))) c->setChecked(true);
    dialog->accept();
  });
  testing::runCommand(form, "ActEditOpt");
  ASSERT_TRUE(appProfile().DrawToolAutoSave);
  ASSERT_TRUE(tools().toolOptions().autoSave());
  struct SCase {
    int button, other;
    double size;
  };
  // The pencil and the airbrush (the stroke tools' variants) and the
  // watercolour (a brush of the collection).
  const SCase cases[] = {{0, 3, 20.0}, {3, 0, 33.0}, {2, 0, 17.0}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.button);
    clickButton(c.button);
    typeInto(panel().sizeEdit(), QString::number(c.size));
    ASSERT_DOUBLE_EQ(sizeShown(), c.size);
    clickButton(c.other);
    EXPECT_NE(sizeShown(), c.size);
    clickButton(c.button);
    EXPECT_DOUBLE_EQ(sizeShown(), c.size);
    EXPECT_FLOAT_EQ(window->window().shared().toolStroke().WIDTH, float(c.size)) << "the next stroke paints at it";
    // The size key on the canvas is a change of the brush too.
    ASSERT_TRUE(testing::activateAndWait(form));
    window->viewport()->setFocus();
    QTest::keyClick(window->viewport(), Qt::Key_BracketRight);
    const double stepped = sizeShown();
    ASSERT_GT(stepped, c.size);
    clickButton(c.other);
    clickButton(c.button);
    EXPECT_DOUBLE_EQ(sizeShown(), stepped);
  }
}

}  // namespace
}  // namespace pg
