// The Select menu's dialogs (expand, contract, colour range): OK applies
// once, recorded, undoable and replayed to the same pixels; Cancel leaves
// the document as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/color_range_command.h"
#include "app/color_range_preview.h"
#include "app/qt/color_mask_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "app/qt/select_extent_dialog.h"
#include "document/doc_compose.h"
#include "filters/preview_frame_model.h"
#include "filters/qt/preview_filter.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "document/undo_mngr_ex.h"
#include "document/layer_ops.h"
#include "io/qt/file_dialog.h"
#include "io/thumbnail_document.h"
#include "platform/message_service.h"
#include "record/event_store.h"
#include "record/packet_catalogue.h"
#include "record/packet_walker.h"
#include "replay/replay_fixture.h"
#include "replay/replay_session.h"
#include "test_support/qt_app.h"
#include "test_support/qt_wait.h"
#include "test_support/temp_folder.h"
#include "ui/qt/trackbar.h"
#include "modal_dialog.h"
#include "test_support/small_layer.h"

namespace pg {
namespace {

using testing::onDialog;

class SelectionDialogs : public ::testing::Test {
 protected:
  static TMainForm& makeForm() {
    testing::ensureQtApp();
    return *new TMainForm;
  }
  void SetUp() override {
    form.resize(900, 700);
    form.show();
    window = form.newDrawWindow("a", 400, 200, 72);
    ASSERT_NE(window, nullptr);
    // A red box painted through the document (recorded), then a selection
    // of a part of it.
    TDrawWindow& w = window->window();
    ASSERT_TRUE(CMaskOps(paper()).maskFigureRect(w.flow(), 0, {100, 50}, {300, 150}, 0, w.shared().toolStroke(), true));
    ASSERT_TRUE(CLayerFill(paper()).fillLayerColor(w.flow(), 0, 0xFF0000u, w.shared().toolStroke(), true, true));
    ASSERT_TRUE(CMaskOps(paper()).maskFigureRect(w.flow(), 0, {120, 60}, {200, 140}, 0, w.shared().toolStroke(), true));
  }
  void TearDown() override { delete &form; }
  bool enabled(const char* name) { return testing::commandEnabled(form, name); }
  void run(const char* name) { testing::runCommand(form, name); }
  TPaper& paper() { return window->window().paper(); }
  CEventMngr& store() { return *documentEventStore(paper()); }
  int32_t undoCount() { return paper().undoMngr()->undoCount(); }
  int32_t sel(int32_t x, int32_t y) { return paper().masks()->currentMask()->valueAtPaper(x, y); }
  std::string selection() {
    std::string s;
    for (int32_t y = 0; y < 200; y += 1)
      for (int32_t x = 0; x < 400; x += 1) s += static_cast<char>(sel(x, y));
    return s;
  }
  // Replays the recording into a fresh document: the same document.
  void expectReplayGives(const std::string& picture) {
    test::RecordedDoc replayed(nullptr);
    replayed.window.replaying = true;
    ASSERT_TRUE(store().seal());
    CReplaySession session(*replayed.doc, *replayed.flow);
    ASSERT_EQ(session.openStore(store()), ReplayStart::Started);
    ReplayStep step = ReplayStep::EventDone;
    for (int guard = 0; guard < 10000 && step == ReplayStep::EventDone; ++guard) step = session.engine().replayNext();
    EXPECT_EQ(step, ReplayStep::End);
    EXPECT_EQ(test::picture(*replayed.doc), picture);
    ASSERT_TRUE(store().resume());
  }

  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  TMainForm& form = makeForm();
  TDrawWindowWidget* window = nullptr;
};

TEST_F(SelectionDialogs, ExpandAndContractAskTheAmountAndApplyItOnce) {
  struct Case {
    const char* action;
    bool expand;
    // A point newly in (expand) or newly out (contract), and one unchanged.
    TPoint changed, kept;
  };
  const Case cases[] = {
      {"ActSelExp", true, {117, 100}, {116, 100}},
      {"ActSelCol2", false, {122, 100}, {123, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    const std::string before = selection();
    const uint32_t events = store().committedCount();
    const int32_t undos = undoCount();
    // Cancel: nothing changes, nothing is recorded.
    onDialog<TFormSelExt>([](TFormSelExt&) {}, false);
    run(c.action);
    EXPECT_EQ(selection(), before);
    EXPECT_EQ(store().committedCount(), events);
    // OK with 3 pixels.
    QString caption;
    onDialog<TFormSelExt>([&](TFormSelExt& d) {
      caption = d.windowTitle();
      d.setValue(3.0f);
    }, true);
    run(c.action);
    EXPECT_EQ(caption, QString::fromUtf8(c.expand ? "選択範囲の拡張" : "選択範囲の縮小"));
    EXPECT_EQ(sel(c.changed.X, c.changed.Y), c.expand ? 255 : 0);
    EXPECT_EQ(sel(c.kept.X, c.kept.Y), c.expand ? 0 : 255);
    EXPECT_EQ(store().committedCount(), events + 1);
    EXPECT_EQ(undoCount(), undos + 1);
    expectReplayGives(test::picture(paper()));
    run("ActEditUndo");
    EXPECT_EQ(selection(), before);
  }
}

TEST_F(SelectionDialogs, ColourRangeSelectsThePickedColourOnce) {
  ASSERT_TRUE(CMaskOps(paper()).maskFillNone(window->window().flow(), 0, true));
  const std::string before = selection();
  const uint32_t events = store().committedCount();
  const int32_t undos = undoCount();
  // Cancel after a pick: nothing changes.
  onDialog<TFormColorMask>([](TFormColorMask& d) { d.pickAt(QPoint(50, 25), Qt::NoModifier); }, false);
  run("ActSelColorRange");
  EXPECT_EQ(selection(), before);
  EXPECT_EQ(store().committedCount(), events);

  int32_t entries = 0;
  QSize preview;
  onDialog<TFormColorMask>([&](TFormColorMask& d) {
    preview = d.previewSize();
    // The red box at (200, 100) of the picture, in the preview's pixels.
    d.pickAt(QPoint(200 * preview.width() / 400, 100 * preview.height() / 200), Qt::NoModifier);
    entries = static_cast<int32_t>(d.entries().size());
  }, true);
  run("ActSelColorRange");
  EXPECT_EQ(preview, QSize(256, 128));
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(sel(200, 100), 255);
  EXPECT_EQ(sel(101, 51), 255);
  EXPECT_EQ(sel(50, 20), 0);
  EXPECT_EQ(store().committedCount(), events + 1);
  EXPECT_EQ(undoCount(), undos + 1);
  expectReplayGives(test::picture(paper()));
  run("ActEditUndo");
  EXPECT_EQ(selection(), before);
}

// Colours that select nothing inside the selection leave everything as it
// was: the selection, the recording, the undo list, and the window is not
// marked as changed.
TEST_F(SelectionDialogs, AColourRangeThatSelectsNothingChangesNothing) {
  window->window().setModified(false);
  const std::string before = selection();
  const uint32_t events = store().committedCount();
  const int32_t undos = undoCount();
  std::vector<SColorRangeEntry> entries;
  onDialog<TFormColorMask>([&](TFormColorMask& d) {
    // The selection lies on the red box: the stroke colour finds nothing
    // there, and Ctrl takes the red away.
    const QSize size = d.previewSize();
    d.pickAt(QPoint(size.width() / 2, size.height() / 2), Qt::ControlModifier);
    entries = d.entries();
  }, true);
  run("ActSelColorRange");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].color, 0xFF0000u);
  EXPECT_EQ(entries[1].add, 0);
  EXPECT_EQ(selection(), before);
  EXPECT_EQ(store().committedCount(), events);
  EXPECT_EQ(undoCount(), undos);
  EXPECT_FALSE(window->window().isModified());
}

TEST_F(SelectionDialogs, ThePreviewShowsWhatOkApplies) {
  // The selection (120, 60)-(200, 140) lies inside the red box: the layer's
  // part inside it is what the preview shows, OK selects red only inside it.
  struct SPoint {
    TPoint at;
    bool selected;
  };
  const SPoint points[] = {{{160, 100}, true}, {{125, 65}, true}, {{280, 100}, false},
                           {{110, 55}, false}, {{150, 20}, false}};
  QImage result;
  QSize size;
  TRect shown{};
  onDialog<TFormColorMask>([&](TFormColorMask& d) {
    size = d.previewSize();
    d.pickAt(QPoint(size.width() / 2, size.height() / 2), Qt::NoModifier);
    result = d.resultImage();
  }, true);
  CColorRangePreview preview(paper(), 0, 0);
  CColorMaskModel model;
  ASSERT_TRUE(preview.setSource(false, model));
  shown = preview.shownRect();
  ASSERT_EQ(shown, (TRect{120, 60, 200, 140}));
  run("ActSelColorRange");
  for (const SPoint& p : points) {
    SCOPED_TRACE(std::to_string(p.at.X) + "," + std::to_string(p.at.Y));
    if (ptInRect(shown, p.at)) {
      const QPoint in((p.at.X - shown.Left) * size.width() / (shown.Right - shown.Left),
                      (p.at.Y - shown.Top) * size.height() / (shown.Bottom - shown.Top));
      EXPECT_EQ((result.pixel(in) & 0xFFFFFF) == 0xFFFFFFu, p.selected) << "preview";
    }
    EXPECT_EQ(sel(p.at.X, p.at.Y), p.selected ? 255 : 0) << "applied";
  }
}

// A layer smaller than the picture and reaching past its edge: with the
// layer as the source, the previews show the layer's image (its part inside
// the selection when there is one), never the picture around it; the
// visible image shows the whole picture, transparent beside the layer when
// the paper colour is hidden, where a click picks nothing. A pick on the
// layer's part past the picture's edge takes that part's colour, and OK
// selects it.
TEST_F(SelectionDialogs, TheColourRangeViewsShowEachSourcesOwnImage) {
  TDrawWindow& w = window->window();
  // A selection across the layer's two halves, made before the layer shrinks.
  ASSERT_TRUE(CMaskOps(paper()).maskFigureRect(w.flow(), 0, {320, 140}, {380, 170}, 0, w.shared().toolStroke(), true));
  const std::string withSelection = selection();
  CLayerData& layer = *paper().getLayer(0);
  // 160 x 80 at (260, 150): blue on its left half, green on its right one,
  // whose last 20 columns lie past the picture's right edge.
  testing::giveLayerASmallImage(layer, 160, 80, 260, 150);
  constexpr uint32_t kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 160; ++x) ASSERT_TRUE(layer.image->setPixel(x, y, x < 80 ? kBlue : kGreen));
  ASSERT_TRUE(paper().loadFlowImage(w.flow(), 0, true));
  CDocCompose(paper()).redraw(false);
  struct SCase {
    const char* name;
    bool selection;
    int source;
    TRect shown;      // document coordinates
    int32_t frameWidth;  // the source view's image
    uint32_t left, right;  // the preview's colours at its left and right ends on row 160 (0: not looked at)
    bool paperHidden = false;
  };
  const SCase cases[] = {
      {"the layer in the selection", true, 0, {320, 150, 380, 170}, 160, kBlue, kGreen},
      {"the visible image", false, 1, {0, 0, 400, 200}, 400, 0, kGreen},
      {"the visible image without the paper colour", false, 1, {0, 0, 400, 200}, 400, 0, kGreen, true},
      {"the layer", false, 0, {260, 150, 420, 230}, 160, kBlue, kGreen},  // the source later tests start from
  };
  const uint32_t paperPixel = paper().paperColor().pixel();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (paper().showCanvasColor() == c.paperHidden) run("ActViewCanvasCol");
    ASSERT_EQ(paper().showCanvasColor(), !c.paperHidden);
    if (c.selection)
      ASSERT_TRUE(selection() == withSelection);
    else if (paper().hasSelection())
      ASSERT_TRUE(CMaskOps(paper()).maskFillNone(w.flow(), 0, true));
    bool ran = false;
    onDialog<TFormColorMask>([&](TFormColorMask& d) {
      ran = true;
      d.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(c.source);
      const QSize size = d.previewSize();
      const int32_t sw = c.shown.Right - c.shown.Left, sh = c.shown.Bottom - c.shown.Top;
      // The part shown keeps its shape in the preview.
      EXPECT_EQ(sw >= sh ? size.width() : size.height(), CColorRangePreview::kSide);
      EXPECT_NEAR(double(size.width()) / size.height(), double(sw) / sh, 0.05);
      EXPECT_EQ(d.sourceFrame()->model().imageWidth(), c.frameWidth);
      const int32_t row = (160 - c.shown.Top) * size.height() / sh;
      const QPoint left(0, row), right(size.width() - 1, row);
      d.pickAt(right, Qt::NoModifier);
      ASSERT_EQ(d.entries().size(), 1u);
      EXPECT_EQ(d.entries()[0].color, c.right & 0xFFFFFFu);
      // Greyscale: white where selected.
      EXPECT_EQ(d.resultImage().pixel(right) & 0xFFFFFFu, 0xFFFFFFu);
      EXPECT_EQ(d.resultImage().pixel(left) & 0xFFFFFFu, 0u);
      if (c.left != 0) {
        d.pickAt(left, Qt::NoModifier);
        EXPECT_EQ(d.entries()[0].color, c.left & 0xFFFFFFu);
      }
      if (c.source == 0) {
        // The source's view shows the layer's image whole at 100 %: a click
        // on its left end, then on its part past the picture's edge.
        const CPreviewFrameModel& m = d.sourceFrame()->model();
        ASSERT_FLOAT_EQ(m.zoom(), 100.0f);
        ASSERT_EQ(m.visibleWidth(), 160);
        for (const auto& [x, colour] : {std::pair{10, kBlue}, std::pair{150, kGreen}}) {
          QTest::mouseClick(d.sourceFrame(), Qt::LeftButton, {},
                            QPoint(m.viewOriginX() + x - m.scrollX(), m.viewOriginY() + 40 - m.scrollY()));
          ASSERT_EQ(d.entries().size(), 1u);
          EXPECT_EQ(d.entries()[0].color, colour & 0xFFFFFFu) << x;
        }
      }
      if (c.source == 1) {
        // Beside the layer the source's view shows the paper colour, which
        // a click picks, or with the paper colour hidden nothing: a click
        // there picks nothing.
        const CPreviewFrameModel& m = d.sourceFrame()->model();
        const std::vector<SColorRangeEntry> before = d.entries();
        QTest::mouseClick(d.sourceFrame(), Qt::LeftButton, {}, QPoint(m.viewOriginX() + 10, m.viewOriginY() + 10));
        ASSERT_EQ(d.entries().size(), 1u);
        EXPECT_EQ(d.entries()[0].color, c.paperHidden ? before[0].color : paperPixel & 0xFFFFFFu);
      }
      d.pickAt(right, Qt::NoModifier);
    }, true);
    run("ActSelColorRange");
    ASSERT_TRUE(ran);
    // OK selects the right end's colour: the green half of the layer.
    EXPECT_EQ(sel(370, 160), 255);
    EXPECT_EQ(sel(330, 160), 0);
    run("ActEditUndo");
    if (c.selection) {
      EXPECT_TRUE(selection() == withSelection) << "undo gives the selection back";
    }
  }
}

TEST_F(SelectionDialogs, TheColourRangeDialogPreviewsPicksAndWaitsForTheRange) {
  // Without a selection the whole picture takes part.
  ASSERT_TRUE(CMaskOps(paper()).maskFillNone(window->window().flow(), 0, true));
  CColorRangePreview preview(paper(), 0, 0x000000u);
  TFormColorMask d(preview);
  const QSize size = d.previewSize();
  const QPoint red(200 * size.width() / 400, 100 * size.height() / 200);
  const QPoint white(10, 10);
  // Mode new: a pick replaces the table; the result shows the red box white.
  d.pickAt(red, Qt::NoModifier);
  ASSERT_EQ(d.entries().size(), 1u);
  EXPECT_EQ(d.entries()[0].color, 0xFF0000u);
  EXPECT_EQ(d.resultImage().pixel(red) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(d.resultImage().pixel(white) & 0xFFFFFF, 0x000000u);
  // Shift adds, a second pick of the same colour takes it away again.
  d.pickAt(white, Qt::ShiftModifier);
  EXPECT_EQ(d.entries().size(), 2u);
  EXPECT_EQ(d.resultImage().pixel(white) & 0xFFFFFF, 0xFFFFFFu);
  d.pickAt(white, Qt::ShiftModifier);
  EXPECT_EQ(d.entries().size(), 1u);
  EXPECT_EQ(d.resultImage().pixel(white) & 0xFFFFFF, 0x000000u);
  // The range waits for the timer before the result follows.
  d.rangeField()->setValue(0);
  EXPECT_EQ(d.rangeSlider()->value(), 0);
  EXPECT_TRUE(d.timer().isActive());
  EXPECT_EQ(d.entries().back().range, 0);
  EXPECT_TRUE(testing::fireTimer(d.timer()));
  EXPECT_FALSE(d.timer().isActive());
  EXPECT_FALSE(d.model().timerDue());
  // The mode word follows the radio buttons.
  d.modeButton(ColorMaskMode::Remove)->setChecked(true);
  EXPECT_EQ(d.modeLabel()->text(), QString::fromUtf8("削除"));
}

// On a large picture the source's view shows the picture's own pixels,
// at 100 % to start with: the pan mode moves the view, a click picks the
// exact colour of a speck far smaller than the scaled result preview's
// pixels, and the zoom bar shows the whole picture.
TEST_F(SelectionDialogs, TheColourRangeSourceViewPansZoomsAndPicksThePicturesOwnColour) {
  TDrawWindowWidget* large = form.newDrawWindow("large", 2000, 1000, 72);
  ASSERT_NE(large, nullptr);
  TPaper& doc = large->window().paper();
  CLayerData& layer = *doc.getLayer(doc.currentLayerIndex());
  for (int32_t y = 520; y < 523; ++y)
    for (int32_t x = 1150; x < 1153; ++x) ASSERT_TRUE(layer.image->setPixel(x + layer.offsetX, y + layer.offsetY, 0xFF123456u));
  CDocCompose(doc).redraw(false);
  bool ran = false;
  onDialog<TFormColorMask>([&](TFormColorMask& d) {
    ran = true;
    TPreviewFilter* frame = d.sourceFrame();
    ASSERT_NE(frame, nullptr);
    const CPreviewFrameModel& m = frame->model();
    EXPECT_FLOAT_EQ(m.zoom(), 100.0f);
    ASSERT_EQ(m.visibleWidth(), m.viewWidth()) << "one picture pixel to a screen pixel";
    // At 100 % a picture point shows at its offset from the view's corner.
    auto pointOf = [&m](int32_t x, int32_t y) {
      return QPoint(m.viewOriginX() + x - m.scrollX(), m.viewOriginY() + y - m.scrollY());
    };
    ASSERT_GT(1150, m.scrollX() + m.visibleWidth()) << "the speck starts out of view";
    // The pan mode: a drag 100 pixels to the left moves the view 100 right
    // and picks nothing.
    QTest::mouseClick(d.modeButton(ColorMaskMode::Pan), Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_TRUE(d.modeButton(ColorMaskMode::Pan)->isChecked());
    const int32_t scroll = m.scrollX();
    const std::vector<SColorRangeEntry> entries = d.entries();
    const QPoint from(m.viewOriginX() + 150, m.viewOriginY() + 100);
    QTest::mousePress(frame, Qt::LeftButton, {}, from);
    for (int k = 1; k <= 4; ++k) {
      const QPointF at(from - QPoint(25 * k, 0));
      QMouseEvent move(QEvent::MouseMove, at, frame->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(frame, &move);
    }
    QTest::mouseRelease(frame, Qt::LeftButton, {}, from - QPoint(100, 0));
    EXPECT_EQ(m.scrollX(), scroll + 100);
    EXPECT_EQ(d.entries().size(), entries.size());
    // Mode new: a click on the speck takes its very colour.
    QTest::mouseClick(d.modeButton(ColorMaskMode::New), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseClick(frame, Qt::LeftButton, {}, pointOf(1151, 521));
    ASSERT_EQ(d.entries().size(), 1u);
    EXPECT_EQ(d.entries()[0].color, 0x123456u);
    // The zoom bar's left end: the whole picture in the view.
    TGraphicTrackbar* zoom = frame->zoomTrack();
    QTest::mouseClick(zoom, Qt::LeftButton, {}, QPoint(0, zoom->height() / 2));
    EXPECT_LT(m.zoom(), 100.0f);
    EXPECT_NEAR(m.visibleWidth(), 2000, 2);
  }, false);
  run("ActSelColorRange");
  EXPECT_TRUE(ran);
}

// With the grid shown, the visible image is the picture without the grid:
// the source's view shows the picture's own pixel on a grid line, a click
// there picks the picture's colour, the result has no grid in it, and OK
// selects what the preview showed.
TEST_F(SelectionDialogs, TheVisibleImageWithTheGridShownIsThePictureWithoutIt) {
  ASSERT_TRUE(CMaskOps(paper()).maskFillNone(window->window().flow(), 0, true));
  run("ActViewGrid");
  ASSERT_TRUE(paper().view().showGrid());
  // A grid line through the red box (100, 50)-(300, 150), on row 100.
  constexpr uint32_t kRed = 0xFFFF0000u;
  int32_t lineX = -1;
  for (int32_t x = 150; x < 250 && lineX < 0; ++x)
    if (paper().composite().getPixel(x, 100) != kRed) lineX = x;
  ASSERT_GE(lineX, 0) << "the grid shows on the picture";
  bool ran = false;
  QImage result;
  QSize size;
  onDialog<TFormColorMask>([&](TFormColorMask& d) {
    ran = true;
    auto* source = d.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    ASSERT_NE(source, nullptr);
    source->setCurrentIndex(1);
    TPreviewFilter* frame = d.sourceFrame();
    const CPreviewFrameModel& m = frame->model();
    ASSERT_FLOAT_EQ(m.zoom(), 100.0f);
    ASSERT_TRUE(lineX >= m.scrollX() && lineX < m.scrollX() + m.visibleWidth());
    ASSERT_TRUE(100 >= m.scrollY() && 100 < m.scrollY() + m.visibleHeight());
    const QPoint at(m.viewOriginX() + lineX - m.scrollX(), m.viewOriginY() + 100 - m.scrollY());
    EXPECT_EQ(frame->grab().toImage().pixel(at), QColor(Qt::red).rgb()) << "the view shows the picture, not the grid";
    QTest::mouseClick(frame, Qt::LeftButton, {}, at);
    ASSERT_EQ(d.entries().size(), 1u);
    EXPECT_EQ(d.entries()[0].color, 0xFF0000u);
    size = d.previewSize();
    result = d.resultImage();
  }, true);
  run("ActSelColorRange");
  ASSERT_TRUE(ran);
  // The whole red box, grid lines included, in the preview and the selection.
  for (int32_t y = 52; y < 148; y += 4)
    for (int32_t x = 102; x < 298; x += 2) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      ASSERT_EQ(result.pixel(x * size.width() / 400, y * size.height() / 200) & 0xFFFFFF, 0xFFFFFFu);
      ASSERT_EQ(sel(x, y), 255);
    }
  EXPECT_EQ(sel(lineX, 100), 255);
}

TEST_F(SelectionDialogs, ColourRangeRefusesALayerOutsideTheSelection) {
  // The selection moved off the picture: no layer pixel lies inside it.
  ASSERT_TRUE(CMaskOps(paper()).offsetMask(TPoint{1000, 0}, true));
  const uint32_t events = store().committedCount();
  EXPECT_FALSE(colorRangeSelectCmd(window->window(), form.documentDialogs(), 0));
  ASSERT_FALSE(messages.shown().empty());
  EXPECT_EQ(messages.shown().back().text, "有効な選択範囲がありません");
  EXPECT_EQ(store().committedCount(), events);
}


// The range, the display and the source chosen come back in the next
// dialog after OK, not after Cancel; Reset gives the range 50 again.
TEST_F(SelectionDialogs, TheColourRangeDialogRemembersItsChoicesOnOk) {
  struct SChoice {
    int range, display, source;
  };
  auto choose = [](TFormColorMask& d, const SChoice& c) {
    d.rangeField()->setValue(c.range);
    d.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(c.source);
    QComboBox* display = nullptr;
    for (QComboBox* box : d.findChildren<QComboBox*>())
      if (box->objectName() != QStringLiteral("ComboBox1")) display = box;
    ASSERT_NE(display, nullptr);
    display->setCurrentIndex(c.display);
  };
  SChoice shown{};
  auto look = [&shown](TFormColorMask& d) {
    shown.range = d.rangeField()->value();
    EXPECT_EQ(d.rangeSlider()->value(), shown.range);
    shown.source = d.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->currentIndex();
    for (QComboBox* box : d.findChildren<QComboBox*>())
      if (box->objectName() != QStringLiteral("ComboBox1")) shown.display = box->currentIndex();
  };
  // The last choice kept is the first dialog's, which later tests start from.
  for (const SChoice& kept : {SChoice{70, 2, 1}, SChoice{50, 0, 0}}) {
    onDialog<TFormColorMask>([&](TFormColorMask& d) { choose(d, kept); }, true);
    run("ActSelColorRange");
    onDialog<TFormColorMask>([&](TFormColorMask& d) { choose(d, SChoice{90, 2 - kept.display, 1 - kept.source}); },
                             false);
    run("ActSelColorRange");
    onDialog<TFormColorMask>([&](TFormColorMask& d) {
      look(d);
      EXPECT_EQ(d.entries().back().range, kept.range);
      QTest::mouseClick(d.findChild<QPushButton*>(), Qt::LeftButton);
      EXPECT_EQ(d.rangeField()->value(), 50) << "Reset";
    }, false);
    run("ActSelColorRange");
    EXPECT_EQ(shown.range, kept.range);
    EXPECT_EQ(shown.display, kept.display);
    EXPECT_EQ(shown.source, kept.source);
  }
}

// In mode new the keys held show the mode for a moment, wherever the focus
// is in the dialog: Shift add, Ctrl remove, both the pan mode.
TEST_F(SelectionDialogs, TheColourRangeKeysShowTheirModeWhileHeld) {
  onDialog<TFormColorMask>([&](TFormColorMask& d) {
    d.rangeField()->setFocus();
    struct SKeys {
      Qt::Key key;
      Qt::KeyboardModifiers held;
      const char* word;
    };
    const SKeys cases[] = {{Qt::Key_Shift, Qt::ShiftModifier, "追加"},
                           {Qt::Key_Control, Qt::ControlModifier, "削除"},
                           {Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier, ""}};
    for (const SKeys& c : cases) {
      SCOPED_TRACE(c.word);
      QTest::keyPress(d.rangeField(), c.key, c.held);
      EXPECT_EQ(d.modeLabel()->text(), QString::fromUtf8(c.word));
      QTest::keyRelease(d.rangeField(), c.key, Qt::NoModifier);
      EXPECT_EQ(d.modeLabel()->text(), QString::fromUtf8("新規"));
    }
    EXPECT_TRUE(d.modeButton(ColorMaskMode::New)->isChecked());
  }, false);
  run("ActSelColorRange");
}

// Each selection dialog runs through the main window's one routine: while it
// is open no other dialog opens, its own command is off and the document
// takes no command.
TEST_F(SelectionDialogs, EachSelectionDialogIsTheOneModalDialogWhileItRuns) {
  struct Case {
    const char* action;
    bool colourRange;  // else the amount of Expand or Contract
  };
  const Case cases[] = {{"ActSelColorRange", true}, {"ActSelExp", false}, {"ActSelCol2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    bool ran = false;
    auto whileOpen = [&] {
      ran = true;
      EXPECT_TRUE(form.modalDialogOpen());
      QDialog second;
      bool shown = false;
      // One that opens anyway is noted and closed, so that the test ends.
      QTimer::singleShot(0, &second, [&] {
        shown = second.isVisible();
        second.reject();
      });
      EXPECT_EQ(form.showModalDialog(second), kMrCancel);
      EXPECT_FALSE(shown);
      EXPECT_FALSE(enabled(c.action));
      EXPECT_FALSE(window->window().canEdit(false, false, false));
    };
    if (c.colourRange)
      onDialog<TFormColorMask>([&](TFormColorMask&) { whileOpen(); }, false);
    else
      onDialog<TFormSelExt>([&](TFormSelExt&) { whileOpen(); }, false);
    run(c.action);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(form.modalDialogOpen());
    EXPECT_TRUE(enabled(c.action));
  }
}

// A table of 256 colours takes no more: the pick is refused with the
// message, and the colours already picked stay.
TEST_F(SelectionDialogs, AFullColourTableRefusesThePickWithTheMessage) {
  TDrawWindowWidget* strip = form.newDrawWindow("strip", 256, 2, 72);
  ASSERT_NE(strip, nullptr);
  TPaper& doc = strip->window().paper();
  CLayerData& layer = *doc.currentLayer();
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 256; ++x)
      ASSERT_TRUE(layer.image->setPixel(x + layer.offsetX, y + layer.offsetY, 0xFF000000u | uint32_t(y + 1) << 16 | uint32_t(x + 1)));
  CDocCompose(doc).redraw(false);
  size_t before = 0, after = 0;
  onDialog<TFormColorMask>([&](TFormColorMask& d) {
    ASSERT_EQ(d.previewSize(), QSize(256, 2));
    ASSERT_EQ(d.entries().size(), 1u);  // the stroke colour
    for (int x = 0; x < 255; ++x) d.pickAt(QPoint(x, 0), Qt::ShiftModifier);
    before = d.entries().size();
    messages.clear();
    d.pickAt(QPoint(0, 1), Qt::ShiftModifier);
    after = d.entries().size();
  }, false);
  run("ActSelColorRange");
  EXPECT_EQ(before, 256u);
  EXPECT_EQ(after, 256u);
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_EQ(messages.shown()[0].text, "これ以上色を追加できません！");
}

// Undone and redone, the colour range selection is the one OK made, and the
// recording still replays to it.
TEST_F(SelectionDialogs, AColourRangeSelectionRedoesAndReplays) {
  ASSERT_TRUE(CMaskOps(paper()).maskFillNone(window->window().flow(), 0, true));
  const std::string none = selection();
  onDialog<TFormColorMask>([&](TFormColorMask& d) {
    const QSize size = d.previewSize();
    d.pickAt(QPoint(200 * size.width() / 400, 100 * size.height() / 200), Qt::NoModifier);
  }, true);
  run("ActSelColorRange");
  const std::string made = selection();
  ASSERT_NE(made, none);
  run("ActEditUndo");
  EXPECT_EQ(selection(), none);
  ASSERT_TRUE(enabled("ActEditRedo"));
  run("ActEditRedo");
  EXPECT_EQ(selection(), made);
  expectReplayGives(test::picture(paper()));
}

// A photograph-like picture (smooth colours with a grain) of 1600 x 1200,
// and white noise of 1100 x 900: the selection of a picked colour packs to
// more than one recorded packet carries, and goes into several. OK selects what the preview shows
// in one recorded, undoable step that redoes, and the recording replays to
// the same selection from the document's own store and, saved as a native
// file, in a window that Event > Open replays it in.
TEST_F(SelectionDialogs, ColourRangeSelectsOnPhotographSizedPicturesAndReplays) {
  struct SCase {
    const char* name;
    int32_t w, h;
    uint32_t (*pixel)(int32_t x, int32_t y, uint32_t grain);
  };
  const SCase cases[] = {
      {"photograph", 1600, 1200,
       [](int32_t x, int32_t y, uint32_t grain) {
         const auto channel = [&](int32_t v, int shift) {
           return uint32_t(std::clamp<int32_t>(v + int32_t((grain >> shift) & 15) - 8, 0, 255));
         };
         return 0xFF000000u | channel(x * 255 / 1600, 0) << 16 | channel(y * 255 / 1200, 4) << 8 |
                channel((x + y) * 255 / 2800, 8);
       }},
      {"noise", 1100, 900, [](int32_t, int32_t, uint32_t grain) { return 0xFF000000u | (grain & 0xFFFFFFu); }},
  };
  pg::testing::TempFolder dir;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDrawWindowWidget* large = form.newDrawWindow(c.name, c.w, c.h, 72);
    ASSERT_NE(large, nullptr);
    TPaper& doc = large->window().paper();
    TMTC picture;
    ASSERT_TRUE(picture.Resize(c.w, c.h));
    uint32_t state = 12345;
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        state = state * 1664525u + 1013904223u;
        *picture.pixelAt(x, y) = c.pixel(x, y, state >> 8);
      }
    ASSERT_TRUE(CLayerOps(doc).pasteIntoLayer(&large->window().flow(), 0, "p", nullptr, picture, true));
    CDocCompose(doc).redraw(false);
    CEventMngr& events = *documentEventStore(doc);
    const uint32_t count = events.committedCount();
    const uint32_t from = events.writePosition();
    const int32_t undos = doc.undoMngr()->undoCount();
    bool ran = false;
    onDialog<TFormColorMask>([&](TFormColorMask& d) {
      ran = true;
      const QSize size = d.previewSize();
      d.pickAt(QPoint(size.width() / 2, size.height() / 2), Qt::NoModifier);
    }, true);
    messages.clear();
    run("ActSelColorRange");
    ASSERT_TRUE(ran);
    EXPECT_TRUE(messages.shown().empty());
    ASSERT_TRUE(doc.hasSelection()) << "nothing was selected";
    EXPECT_EQ(events.committedCount(), count + 1);
    EXPECT_EQ(doc.undoMngr()->undoCount(), undos + 1);
    // The selection is fragmented: it packs past one packet.
    const CMaskData& mask = *doc.masks()->currentMask();
    int64_t changes = 0;
    for (int32_t y = 0; y < c.h; y += 3)
      for (int32_t x = 1; x < c.w; ++x) changes += mask.valueAtPaper(x, y) != mask.valueAtPaper(x - 1, y);
    EXPECT_GT(changes, 20000);
    // The selection goes into several packets, each carrying its band of it,
    // after one block of the picked colours.
    int ranges = 0, colourBlocks = 0;
    EXPECT_TRUE(walkPackets(events.source(), from, events.writePosition(), [&](const SPacketInfo& p) {
                  colourBlocks += p.type == kPktState && p.subcode == kStateColorRange;
                  if (p.type != kPktRegionFill || p.subcode != kRegionColorRange) return true;
                  ++ranges;
                  uint8_t unpacked[4];
                  EXPECT_TRUE(events.source().read(p.bodyOffset() + kRegion54Unpacked, unpacked, 4));
                  EXPECT_NE(unpacked[0] | unpacked[1] | unpacked[2] | unpacked[3], 0);
                  return true;
                }).wellFormed());
    EXPECT_GE(ranges, 2);
    EXPECT_EQ(colourBlocks, 1);
    const std::string work = test::picture(doc);
    // Undone and redone, it is the same selection, and the recording still
    // carries it.
    run("ActEditUndo");
    EXPECT_FALSE(doc.hasSelection());
    run("ActEditRedo");
    EXPECT_EQ(test::picture(doc), work);

    test::RecordedDoc replayed(nullptr);
    replayed.window.replaying = true;
    {
      CReplaySession session(*replayed.doc, *replayed.flow);
      ASSERT_EQ(session.openStore(events), ReplayStart::Started);
      EXPECT_EQ(session.step(100000), ReplayStep::End);
    }
    EXPECT_EQ(test::picture(*replayed.doc), work) << "replayed from the store";

    const std::string kci = dir.file(std::string(c.name) + ".kci");
    (void)setFileDialogRunner([&](SFileDialogRequest& request) {
      request.fileName = kci;
      return true;
    });
    run("ActFileSaveAs");
    (void)setFileDialogRunner(nullptr);
    ASSERT_TRUE(std::filesystem::exists(kci));
    TDrawWindowWidget* again = form.openEventsForReplay(QString::fromStdString(kci));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(testing::eventually([&] { return !again->window().isReplaying(); }));
    EXPECT_EQ(test::picture(again->window().paper()), work) << "replayed from the native file in a window";
  }
}

}  // namespace
}  // namespace pg
