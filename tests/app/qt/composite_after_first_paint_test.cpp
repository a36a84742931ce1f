// An opened picture between the two sizes (compositeAfterPaintMinBytes and
// layerPictureMinBytes) is shown from its layer at the window's first paint,
// and its composite is made whole right after that paint. The user sees the
// same pixels at every paint as when the composite was made during the open,
// whatever comes between the first paint and the queued composition.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/qt/main_form.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/tool_numbering.h"
#include "core/block_image.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/picture_reader.h"
#include "io/image_codecs.h"
#include "menu_command.h"
#include "platform/message_service.h"
#include "test_support/plane_pixels.h"
#include "test_support/widget_pixels.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg::after_first_paint {
namespace {

constexpr int32_t kW = 300, kH = 221;  // edges cut inside a tile

std::vector<uint32_t> pixelsOf(const TMTC& p) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < p.Height; ++y)
    for (int32_t x = 0; x < p.Width; ++x) out.push_back(p.getPixel(x, y));
  return out;
}

// Sets the size from which an opened picture's composite waits for the
// first paint, for the test's length.
struct AfterPaintFrom {
  explicit AfterPaintFrom(uint64_t bytes) : was(setCompositeAfterPaintMinBytes(bytes)) {}
  ~AfterPaintFrom() { (void)setCompositeAfterPaintMinBytes(was); }
  uint64_t was;
};

// What the user saw and what the readers read, paint by paint.
struct Seen {
  std::vector<uint32_t> firstPaint, laterPaint, picture;
};

class CompositeAfterFirstPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    TMTC picture(kW, kH);
    std::mt19937 rng(92);
    // Flat runs and noise, every pixel opaque: a photo-like picture.
    testing::fillWith(picture, [&rng](int32_t x, int32_t y) {
      return 0xFF000000u | ((x / 40 + y / 30) % 3 == 0 ? 0x336699u : (rng() & 0xFFFFFFu));
    });
    png_ = dir_.file("photo.png");
    ASSERT_EQ(pngSaveImage(png_, picture, 0, false), kRcOk);
  }

  static void closeQuietly(TDrawWindowWidget& w) {
    w.window().exchangeModified(false);
    delete w.parentWidget();
  }
  // The view as it paints on the screen.
  static std::vector<uint32_t> shown(TDrawWindowWidget& w) {
    std::vector<uint32_t> out = testing::shownPixels(*w.viewport());
    EXPECT_FALSE(out.empty());
    return out;
  }
  static std::vector<uint32_t> picture(TPaper& doc) {
    TMTC plane(doc.width(), doc.height());
    EXPECT_TRUE(CPictureReader(doc).copyRect(plane, TPoint{0, 0}, SRectXYWH{0, 0, plane.Width, plane.Height}));
    return pixelsOf(plane);
  }

  // Opens the picture in a fresh main window, paints it, runs `between`
  // before the queued work, lets the queue run and paints again.
  Seen openAndPaint(bool afterPaint, const std::function<void(TMainForm&, TDrawWindowWidget&)>& between) {
    const AfterPaintFrom from(afterPaint ? 1 : UINT64_MAX);
    Seen seen;
    TMainForm form;
    form.show();
    TDrawWindowWidget* w = form.openFile(QString::fromStdString(png_));
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return seen;
    TPaper& doc = w->window().paper();
    // Nothing composed yet: the composite holds no row of its own.
    EXPECT_EQ(doc.pictureInLayer(), afterPaint);
    EXPECT_EQ(doc.compositeAfterPaint(), afterPaint);
    seen.firstPaint = shown(*w);
    // The composition waits for the event loop, behind the paint.
    EXPECT_EQ(doc.pictureInLayer(), afterPaint);
    if (between) between(form, *w);
    QApplication::processEvents();
    EXPECT_FALSE(doc.compositeAfterPaint());
    seen.laterPaint = shown(*w);
    seen.picture = picture(doc);
    closeQuietly(*w);
    return seen;
  }

  RecordingMessageService messages_;
  ScopedMessageService scope_{messages_};
  testing::TempFolder dir_;
  std::string png_;
};

TEST_F(CompositeAfterFirstPaint, TheFirstPaintIsThePictureAndTheCompositeFollowsIt) {
  const Seen today = openAndPaint(false, nullptr);
  const AfterPaintFrom from(1);
  TMainForm form;
  form.show();
  TDrawWindowWidget* w = form.openFile(QString::fromStdString(png_));
  ASSERT_NE(w, nullptr);
  TPaper& doc = w->window().paper();
  ASSERT_TRUE(doc.pictureInLayer());
  ASSERT_TRUE(doc.compositeAfterPaint());
  EXPECT_EQ(shown(*w), today.firstPaint);
  ASSERT_TRUE(doc.pictureInLayer()) << "composed inside the paint";
  QApplication::processEvents();
  // The composite is back whole, equal to the layer, and read from now on.
  ASSERT_FALSE(doc.pictureInLayer());
  EXPECT_FALSE(doc.compositeAfterPaint());
  TMTC layer(kW, kH);
  ASSERT_TRUE(doc.getLayer(0)->image->copyToPlane(layer, 0, 0, false, 255));
  EXPECT_EQ(pixelsOf(doc.composite()), pixelsOf(layer));
  EXPECT_EQ(shown(*w), today.laterPaint);
  EXPECT_EQ(picture(doc), today.picture);
  closeQuietly(*w);
}

TEST_F(CompositeAfterFirstPaint, ClosingTheWindowBeforeTheCompositionIsMadeIsSafe) {
  const AfterPaintFrom from(1);
  TMainForm form;
  form.show();
  TDrawWindowWidget* w = form.openFile(QString::fromStdString(png_));
  ASSERT_NE(w, nullptr);
  (void)shown(*w);
  ASSERT_TRUE(w->window().paper().compositeAfterPaint());
  closeQuietly(*w);
  QApplication::processEvents();  // the queued call went with the window
  EXPECT_TRUE(form.drawWindows().empty());
}

// A change between the first paint and the queued composition leaves the
// same pixels as after a composite made at the open.
TEST_F(CompositeAfterFirstPaint, AChangeBeforeTheCompositionGivesTheSamePixels) {
  struct Change {
    const char* name;
    std::function<void(TMainForm&, TDrawWindowWidget&)> apply;
    bool changesPixels;
  };
  const Change changes[] = {
      {"stroke",
       [](TMainForm&, TDrawWindowWidget& w) {
         ASSERT_TRUE(w.window().shared().selectTool(ToolId::Brush));
         QWidget* view = w.viewport();
         const TPointF a = w.window().imageToClient({30.0f, 40.0f}), b = w.window().imageToClient({250.0f, 180.0f});
         const QPoint from(int(a.X), int(a.Y)), to(int(b.X), int(b.Y));
         QTest::mousePress(view, Qt::LeftButton, {}, from);
         for (int i = 1; i <= 10; ++i) QTest::mouseMove(view, from + (to - from) * i / 10);
         QTest::mouseRelease(view, Qt::LeftButton, {}, to);
       },
       true},
      {"duplicated layer", [](TMainForm& form, TDrawWindowWidget&) { testing::runCommand(form, "ActLyrDup"); }, false},
      {"inverted picture (stays opaque)",
       [](TMainForm& form, TDrawWindowWidget&) { testing::runCommand(form, "ActImgInvert"); }, true},
  };
  const Seen untouched = openAndPaint(false, nullptr);
  for (const Change& c : changes) {
    const Seen today = openAndPaint(false, c.apply);
    const Seen late = openAndPaint(true, c.apply);
    EXPECT_EQ(late.firstPaint, today.firstPaint) << c.name;
    EXPECT_EQ(late.laterPaint, today.laterPaint) << c.name;
    EXPECT_EQ(late.picture, today.picture) << c.name;
    EXPECT_EQ(today.picture != untouched.picture, c.changesPixels) << c.name;
  }
}

}  // namespace
}  // namespace pg::after_first_paint
