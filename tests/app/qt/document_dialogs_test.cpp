// The document dialogs as the menus open them: their values, and their effect
// on the document (with undo).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include "app/qt/image_size_dialog.h"
#include "app/qt/layer_option_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "app/qt/new_layer_dialog.h"
#include "app/qt/value_dialog.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/block_image.h"
#include "core/units.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "platform/message_service.h"
#include "test_support/qt_app.h"
#include "modal_dialog.h"

namespace pg {
namespace {

using testing::onDialog;

// The value is set as if typed, so the dialog's linked fields (pixels, units, the other axis)
// recompute from it, and the spin box clamps it to its range.
void type(QDoubleSpinBox* field, double value) {
  field->setValue(value);
}

// The list's entries carry the unit constant as item data; a unit the list lacks gives index -1,
// which leaves no entry chosen.
void chooseUnit(QComboBox* list, int32_t unit) { list->setCurrentIndex(list->findData(unit)); }

// Each test opens a main window with one 1000 x 500 document at 72 dpi, and every message the
// program shows is recorded rather than put on screen.
class DocumentDialogs : public ::testing::Test {
 protected:
  // Called from the initializer of `form`, before SetUp runs, so the Qt application is ensured
  // first; `messages` and `scope` are declared above `form`, so the recording service is in place
  // before the form is built.
  static TMainForm& makeForm() {
    testing::ensureQtApp();
    return *new TMainForm;
  }
  void SetUp() override {
    form.resize(900, 700);
    form.show();
    window = form.newDrawWindow("a", 1000, 500, 72);
    ASSERT_NE(window, nullptr);
  }
  // The form was made with new in makeForm, so it is deleted here, while the recording service
  // still stands.
  void TearDown() override { delete &form; }
  void run(const char* name) { testing::runCommand(form, name); }
  TPaper& paper() { return window->window().paper(); }
  CLayerData& layer() { return *paper().getLayer(paper().currentLayerIndex()); }
  // The current layer's pixel at a document point.
  uint32_t pixelAt(TPoint p) { return layer().image->getPixel(p.X + layer().offsetX, p.Y + layer().offsetY); }
  void mark(TPoint p) { ASSERT_TRUE(layer().image->setPixel(p.X + layer().offsetX, p.Y + layer().offsetY, kMark)); }
  // Opaque (alpha FF), so it differs from any blank or transparent pixel.
  static constexpr uint32_t kMark = 0xFF123456u;

  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  TMainForm& form = makeForm();
  TDrawWindowWidget* window = nullptr;
};

TEST_F(DocumentDialogs, CanvasSizeInUnitsAndItsUndo) {
  onDialog<TFormImageSize>([](TFormImageSize& d) {
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("画像サイズ"));
    const SSizeAxisFields& w = d.fields(0);
    EXPECT_EQ(w.unit->currentData().toInt(), kUnitPercent);
    EXPECT_DOUBLE_EQ(w.value->value(), 100.0);
    chooseUnit(w.unit, kUnitInch);
    // 1000 pixels at 72 dpi: 1000 / 72 = 13.889 inches.
    EXPECT_NEAR(w.value->value(), 13.889, 0.0005);
    type(w.value, 10.0);
    // 10 inches at 72 dpi is 720 pixels.
    EXPECT_DOUBLE_EQ(w.pixels->value(), 720.0);
    chooseUnit(w.unit, kUnitCm);
    // 10 inches at 2.54 cm each is 25.4 cm.
    EXPECT_DOUBLE_EQ(w.value->value(), 25.4);
    // Relative in per cent: the present height reads 0.
    d.relativeBox()->setChecked(true);
    chooseUnit(d.fields(1).unit, kUnitPercent);
    EXPECT_DOUBLE_EQ(d.fields(1).value->value(), 0.0);
    type(d.fields(1).value, 50.0);
    // Relative: 50 % of the 500-pixel height is added, 250 pixels, so the canvas becomes 500 + 250
    // = 750 high.
    EXPECT_DOUBLE_EQ(d.fields(1).pixels->value(), 250.0);
  });
  run("ActImgSize");
  EXPECT_EQ(paper().width(), 720);
  EXPECT_EQ(paper().height(), 750);
  run("ActEditUndo");
  EXPECT_EQ(paper().width(), 1000);
  EXPECT_EQ(paper().height(), 500);
  // OK without a change, and Cancel, leave the document alone.
  onDialog<TFormImageSize>([](TFormImageSize&) {});
  run("ActImgSize");
  onDialog<TFormImageSize>([](TFormImageSize& d) { type(d.fields(0).pixels, 300); }, false);
  run("ActImgSize");
  EXPECT_EQ(paper().width(), 1000);
}

// The canvas grows by 100 x 50; the anchor decides where that growth goes, so the mark placed at
// 0,0 lands at 0,0 (cell 0), 50,25 (cell 4, half each way), 100,0 (cell 2) or 0,50 (cell 6).
TEST_F(DocumentDialogs, AnchorCellsAndTheCornerTheImageKeeps) {
  // A mark in the top-left corner stays there when the canvas grows with the
  // top-left anchor, and moves when it grows around the centre.
  struct Case {
    int cell;
    TPoint mark;  // where the first pixel lands
  };
  const Case cases[] = {{0, {0, 0}}, {4, {50, 25}}, {2, {100, 0}}, {6, {0, 50}}};
  mark({0, 0});
  for (const Case& c : cases) {
    onDialog<TFormImageSize>([&c](TFormImageSize& d) {
      TSizePositionControl* anchor = d.anchor();
      // Each open starts on the centre cell, whatever cell the previous case chose.
      EXPECT_EQ(anchor->selected(), 4);
      // A press on the border keeps the cell; a press in a cell takes it.
      QTest::mouseClick(anchor, Qt::LeftButton, {}, QPoint(0, 0));
      EXPECT_EQ(anchor->selected(), 4);
      const TRect& r = anchor->cells().cells[c.cell];
      QTest::mouseClick(anchor, Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
      EXPECT_EQ(anchor->selected(), c.cell);
      type(d.fields(0).pixels, 1100);
      type(d.fields(1).pixels, 550);
    });
    run("ActImgSize");
    ASSERT_EQ(paper().width(), 1100) << c.cell;
    EXPECT_EQ(pixelAt(c.mark), kMark) << c.cell;
    // Undo brings back the 1000 x 500 canvas with the mark at 0,0, so each case starts from the
    // same picture.
    run("ActEditUndo");
    ASSERT_EQ(pixelAt({0, 0}), kMark);
  }
}

TEST_F(DocumentDialogs, ResamplingKeepsTheAspectAndSetsTheResolution) {
  // A 40 x 40 block of the mark, which the scales carry along whole.
  for (int32_t y = 240; y < 280; ++y)
    for (int32_t x = 480; x < 520; ++x) mark({x, y});
  // A pixel far from the block, to show that the rest of the picture keeps its colour through the
  // scales.
  const uint32_t blank = pixelAt({20, 20});
  onDialog<TFormResolution>([](TFormResolution& d) {
    EXPECT_TRUE(d.resolutionField()->isVisibleTo(&d));
    EXPECT_TRUE(d.aspectBox()->isChecked());
    type(d.fields(0).pixels, 400);
    // Aspect kept: 400 of 1000 is 0.4, and 500 x 0.4 = 200.
    EXPECT_DOUBLE_EQ(d.fields(1).pixels->value(), 200.0);
    type(d.resolutionField(), 144);
  });
  run("ActImgReso");
  EXPECT_EQ(paper().width(), 400);
  EXPECT_EQ(paper().height(), 200);
  EXPECT_EQ(paper().resolution(), 144);
  // The block at 480 .. 520 x 240 .. 280 scaled by 0.4.
  EXPECT_EQ(pixelAt({200, 104}), kMark);  // the block at 192 .. 208 x 96 .. 112
  EXPECT_EQ(pixelAt({20, 20}), blank);
  // Scaling a layer: no resolution row, the layer takes the new size.
  onDialog<TFormResolution>([](TFormResolution& d) {
    EXPECT_FALSE(d.resolutionField()->isVisibleTo(&d));
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("拡大縮小"));
    // Aspect off, only the width changes: 100 of 400 is a quarter, and the height stays 200.
    d.aspectBox()->setChecked(false);
    type(d.fields(0).pixels, 100);
  });
  run("ActLyrScale");
  EXPECT_EQ(layer().imageWidth(), 400);  // the image still covers the document
  EXPECT_LT(layer().imageRect().Right - layer().imageRect().Left, 401);
  EXPECT_EQ(pixelAt({50, 104}), kMark);  // a quarter as wide: 48 .. 52
  EXPECT_EQ(pixelAt({200, 104}) >> 24, 0u) << "left uncovered";
  // The undo puts back the 400 x 200 image, where 50,104 lies outside the block and so reads
  // blank.
  run("ActEditUndo");
  EXPECT_EQ(pixelAt({200, 104}), kMark);
  EXPECT_EQ(pixelAt({50, 104}), blank);
}

TEST_F(DocumentDialogs, RotationWrapsTheAngleAndTurnsTheLayer) {
  onDialog<TFormValue>([](TFormValue& d) {
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("回転"));
    d.numberField()->setValue(270);
    emit d.numberField()->editingFinished();
    // Entered 270 wraps on editingFinished to 270 - 360 = -90.
    EXPECT_DOUBLE_EQ(d.numberField()->value(), -90.0);
  });
  run("ActLyrRot");
  // A quarter turn of a 1000 x 500 layer is 500 wide (inside an image that covers the document).
  EXPECT_GE(layer().imageHeight(), 1000);
  run("ActEditUndo");
  EXPECT_EQ(layer().imageHeight(), 500);
  // A cancelled dialog turns nothing.
  onDialog<TFormValue>([](TFormValue&) {}, false);
  run("ActLyrRot");
  EXPECT_EQ(layer().imageHeight(), 500);
}

TEST_F(DocumentDialogs, LayerPropertiesApplyEachChange) {
  layer().opacity = 128;
  mark({0, 0});
  onDialog<TFormLayerOption>([](TFormLayerOption& d) {
    // Opacity 128 of 255 is 50.2 %; the slider counts tenths of a per cent, so it reads 502.
    EXPECT_NEAR(d.opacityField()->value(), 50.2, 0.05);
    EXPECT_EQ(d.opacitySlider()->value(), 502);
    EXPECT_FALSE(d.ditherField()->isEnabled());
    d.ditherBox()->setChecked(true);
    EXPECT_TRUE(d.ditherField()->isEnabled());
    // The offset range spans the document's width either way, -1000 .. 1000.
    EXPECT_DOUBLE_EQ(d.xField()->minimum(), -1000.0);
    EXPECT_DOUBLE_EQ(d.xField()->maximum(), 1000.0);
    EXPECT_FALSE(d.cropBox()->isChecked());
    EXPECT_FALSE(d.preview().isNull());
    d.nameEdit()->setText(QStringLiteral("ink"));
    d.opacitySlider()->setValue(400);  // the field follows: 40 %
    d.xField()->setValue(12);
  });
  run("ActLyrOpt");
  EXPECT_EQ(layer().name, "ink");
  // 40 % of 255 is 102.
  EXPECT_EQ(layer().opacity, 102);
  EXPECT_TRUE(layer().dissolve);
  EXPECT_EQ(pixelAt({12, 0}), kMark);  // the content moved 12 to the right
  // Undone one by one, last first: the move, then the effect, the opacity, the name.
  run("ActEditUndo");
  EXPECT_EQ(pixelAt({0, 0}), kMark);
  run("ActEditUndo");
  // The second and third undo take back the effect and then the opacity.
  run("ActEditUndo");
  EXPECT_EQ(layer().opacity, 128);
  run("ActEditUndo");
  EXPECT_NE(layer().name, "ink");
  // Unchanged and OK: nothing is recorded.
  onDialog<TFormLayerOption>([](TFormLayerOption&) {});
  run("ActLyrOpt");
  EXPECT_EQ(layer().opacity, 128);
}

TEST_F(DocumentDialogs, NewLayerFromTheDialog) {
  onDialog<TFormNewLayer>([](TFormNewLayer& d) {
    auto* name = d.findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->text().isEmpty());  // the next layer name is proposed
    name->setText(QStringLiteral("sketch"));
  });
  run("ActLyrNew");
  // The new layer goes above the first and becomes current.
  ASSERT_EQ(paper().layerCount(), 2);
  EXPECT_EQ(paper().currentLayerIndex(), 1);
  EXPECT_EQ(layer().name, "sketch");
  onDialog<TFormNewLayer>([](TFormNewLayer&) {}, false);
  run("ActLyrNew");
  EXPECT_EQ(paper().layerCount(), 2);
}

TEST_F(DocumentDialogs, MaskPropertiesRenameTheMask) {
  // Select all gives the document a current mask, whose properties the same dialog shows with the
  // layer-only rows hidden.
  run("ActSelAll");
  onDialog<TFormLayerOption>([](TFormLayerOption& d) {
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("マスクのプロパティ"));
    EXPECT_FALSE(d.modeList()->isVisibleTo(&d));
    EXPECT_FALSE(d.opacityField()->isVisibleTo(&d));
    d.nameEdit()->setText(QStringLiteral("edge"));
  });
  run("ActMaskOption");
  EXPECT_EQ(paper().masks()->currentMask()->name, "edge");
}

}  // namespace
}  // namespace pg

#include "core/block_pool.h"
#include "io/qt/progress_dialog.h"

namespace pg {
namespace {

// The program's progress windows, watched: every line and per cent a
// window shows after each call the operation makes on it.
class WatchedProgress final : public ProgressService {
 public:
  explicit WatchedProgress(QWidget* owner) : real_(owner), previous_(setProgressService(this)) {}
  ~WatchedProgress() override { setProgressService(previous_); }
  std::vector<QString> titles, lines, percents;

  std::unique_ptr<IProgress> showProgress(int64_t total, const std::string& title,
                                          const std::string& message) override {
    // A progress that is not a TProgressDlg is passed back as it is and goes unwatched.
    std::unique_ptr<IProgress> shown = real_.showProgress(total, title, message);
    auto* window = dynamic_cast<TProgressDlg*>(shown.get());
    if (window == nullptr) return shown;
    titles.push_back(window->titleText());
    return std::make_unique<Forward>(*this, std::move(shown), *window);
  }

 private:
  // Forwards every call to the real progress; after setText and step it reads what the window now
  // shows, so the lists hold the shown text rather than the text given. It keeps a reference to
  // its WatchedProgress, which must outlive it.
  class Forward final : public IProgress {
   public:
    Forward(WatchedProgress& w, std::unique_ptr<IProgress> real, TProgressDlg& window)
        : w_(w), real_(std::move(real)), window_(window) {}
    void setCaption(const std::string& t) override { real_->setCaption(t); }
    void setTitle(const std::string& t) override { real_->setTitle(t); }
    void setText(const std::string& t) override {
      real_->setText(t);
      w_.lines.push_back(window_.messageText());
    }
    void setTotal(int64_t total, int64_t position) override { real_->setTotal(total, position); }
    void step(int64_t n) override {
      real_->step(n);
      w_.percents.push_back(window_.percentText());
    }
    void setPosition(int64_t position) override { real_->setPosition(position); }

   private:
    WatchedProgress& w_;
    std::unique_ptr<IProgress> real_;
    TProgressDlg& window_;
  };
  TQtProgressService real_;
  ProgressService* previous_;
};

// Two layers, Lower and Upper, then a resample to 500 wide while the windows are watched.
TEST_F(DocumentDialogs, ScalingTheImageShowsItsProgressLayerByLayer) {
  layer().name = "Lower";
  run("ActLyrDup");
  layer().name = "Upper";
  WatchedProgress watch(&form);
  onDialog<TFormResolution>([](TFormResolution& d) { type(d.fields(0).pixels, 500); });
  run("ActImgReso");
  ASSERT_EQ(paper().width(), 500);
  EXPECT_EQ(watch.titles, std::vector<QString>{QString::fromUtf8("解像度を変更しています")});
  // One step per layer, each naming its layer.
  EXPECT_EQ(watch.lines, (std::vector<QString>{QString::fromUtf8("Lowerを処理中..."), QString::fromUtf8("Upperを処理中...")}));
  // Two layers, one step each: 1 of 2 is 50 %, 2 of 2 is 100 %.
  EXPECT_EQ(watch.percents, (std::vector<QString>{QStringLiteral("50%"), QStringLiteral("100%")}));
}

TEST_F(DocumentDialogs, ShortOfMemoryTheCanvasSizeAsksAndAdvisesSavingFirstWhenModified) {
  const std::string question = "メモリ不足のためアンドゥは実行できませんがよろしいですか?";
  for (const bool modified : {false, true}) {
    SCOPED_TRACE(modified ? "modified" : "saved");
    // The modified flag decides whether the advice to save first is added to the question.
    window->window().setModified(modified);
    messages.clear();
    {
      // The tile pool fails only while this scope lasts, so the resize runs short of memory and
      // asks; the checks that follow run with the pool back to normal.
      CTilePoolFailScope failing(0);
      onDialog<TFormImageSize>([](TFormImageSize& d) { type(d.fields(0).pixels, 1100); });
      run("ActImgSize");
    }
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().text,
              modified ? question + "\n* 実行前にファイルを保存しておくことをおすすめします *" : question);
    // Refused: the document keeps its size.
    EXPECT_EQ(paper().width(), 1000);
  }
}

}  // namespace
}  // namespace pg
