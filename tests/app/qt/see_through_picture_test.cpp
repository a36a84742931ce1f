// A one-layer picture read from its layer, opaque but for uniform tiles
// wholly see-through, through the commands a user runs on it: a filter from
// its menu item gives the see-through tiles it reads memory before it
// writes them. Whatever shows the picture while it runs (a replay lets the
// window paint at the filter's stop questions) and after it (the view, the
// eyedropper's pixel, Copy Merged) shows what a whole composition gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/block_image.h"
#include "core/stop_check.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/picture_reader.h"
#include "filters/filter_table.h"
#include "filters/qt/filter_form.h"
#include "io/image_codecs.h"
#include "test_support/plane_pixels.h"
#include "test_support/qt_app.h"
#include "test_support/qt_wait.h"

namespace pg {
namespace {

// Taller than a quarter of a filter's stretch of rows, so that the filter
// asks whether to stop between tiles it has committed and not yet written.
constexpr int32_t kW = 150, kH = 700;

class SeeThroughPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    form_ = std::make_unique<TMainForm>();
    form_->resize(800, 600);
    form_->show();
    window_ = form_->newDrawWindow(QStringLiteral("a"), kW, kH, 72);
    ASSERT_NE(window_, nullptr);
    paper().setPaperColorValue(PaperColor::fromRgb(0x35, 0x9A, 0xC4));
    // Seeded: every other tile uniform and see-through (colour bytes
    // anything), the rest opaque noise.
    CBlockVMTC& img = *paper().getLayer(0)->image;
    std::mt19937 rng(41);
    for (int32_t i = 0; i < img.tileCount(); ++i) {
      STileRec& t = img.tileRef(i);
      if ((img.tileColumn(t) + img.tileRow(t)) % 2 == 0) {
        t.uniform = rng() & 0x00FFFFFFu;
        continue;
      }
      ASSERT_TRUE(img.commitTile(t));
      for (int32_t k = 0; k < 1024; ++k) img.tilePixels(t)[k] = rng() | 0xFF000000u;
    }
    CDocCompose(paper()).redraw(true);
    ASSERT_TRUE(paper().pictureInLayer());
  }
  void TearDown() override {
    if (window_ != nullptr) window_->window().exchangeModified(false);
    form_.reset();
    (void)setLayerPictureMinBytes(was_);
  }
  TPaper& paper() { return window_->window().paper(); }
  // The picture as the layers compose now, apart from the document.
  std::vector<uint32_t> composed() {
    TMTC plane(kW, kH);
    EXPECT_TRUE(CDocCompose(paper()).composeInto(plane, SRectXYWH{0, 0, kW, kH}, true));
    return testing::pixels(plane);
  }
  // The picture as its readers read it (the view, Copy Merged).
  std::vector<uint32_t> read() {
    TMTC plane(kW, kH);
    EXPECT_TRUE(CPictureReader(paper()).copyRect(plane, TPoint{0, 0}, SRectXYWH{0, 0, kW, kH}));
    return testing::pixels(plane);
  }
  std::vector<uint32_t> painted() {
    window_->window().paintAll();
    return testing::pixels(window_->window().backBufferPlane());
  }

  uint64_t was_ = setLayerPictureMinBytes(1);  // any size read from its layer
  std::unique_ptr<TMainForm> form_;
  TDrawWindowWidget* window_ = nullptr;
};

TEST_F(SeeThroughPicture, AFilterFromItsMenuLeavesEveryReaderShowingTheComposition) {
  const SFilterEntry* blur = filterByCommand("filterGaussianBlur");
  ASSERT_NE(blur, nullptr);
  int32_t asked = 0, wrong = 0;
  {
    // Each stop question is where a replay lets the window paint.
    const CStopCheck look([&] {
      if (paper().pictureInLayer()) {
        ++asked;
        if (read() != composed()) ++wrong;
      }
      return false;
    });
    QTimer::singleShot(0, [] {
      auto* d = dynamic_cast<TFormFilter*>(QApplication::activeModalWidget());
      if (d == nullptr) {
        ADD_FAILURE() << "no filter dialog";
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
        return;
      }
      d->ButtonOKClick();
    });
    testing::runCommand(*form_, blur->action);
    testing::deliverPosted();
  }
  EXPECT_GT(asked, 0) << "the filter asked while its tiles were half written";
  EXPECT_EQ(wrong, 0);

  const std::vector<uint32_t> whole = composed();
  EXPECT_EQ(read(), whole);
  // The eyedropper's pixel, in a see-through tile and beside one.
  for (const TPoint at : {TPoint{3, 5}, TPoint{40, 300}, TPoint{kW - 1, kH - 1}})
    EXPECT_EQ(CPictureReader(paper()).pixel(at.X, at.Y), whole[size_t(at.Y) * kW + at.X]) << at.X << "," << at.Y;
  // Copy Merged gives the picture to other programs.
  testing::runCommand(*form_, "ActEditCopyImage");
  const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(offered, nullptr);
  ASSERT_TRUE(offered->hasFormat(QStringLiteral("image/png")));
  const QByteArray png = offered->data(QStringLiteral("image/png"));
  TMTC copied;
  int32_t dpi = 0;
  ASSERT_EQ(decodePng(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()), copied, dpi), kRcOk);
  std::vector<uint32_t> copiedColours = testing::pixels(copied), wholeColours = whole;
  for (uint32_t& p : copiedColours) p &= 0x00FFFFFFu;
  for (uint32_t& p : wholeColours) p &= 0x00FFFFFFu;
  EXPECT_EQ(copiedColours, wholeColours);
  // The view, against the same view of the composite made whole.
  const std::vector<uint32_t> shown = painted();
  CDocCompose(paper()).keepCompositeWhole();
  EXPECT_EQ(painted(), shown);
}

}  // namespace
}  // namespace pg
