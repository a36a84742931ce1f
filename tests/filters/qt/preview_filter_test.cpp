// The preview frame over a real document and filter core.
#include <gtest/gtest.h>

#include "core/block_image.h"
#include "document/layer_data.h"
#include "filters/filter_run.h"
#include "filters/qt/preview_filter.h"
#include "filters/table_filters.h"
#include "replay/replay_fixture.h"
#include "test_support/qt_app.h"
#include "ui/qt/trackbar.h"

namespace pg::test {
namespace {

// Fills the layer so each pixel's red is x*4, green is y*5 and blue is 77, fully opaque; at (10,
// 7) that is red 40 and green 35.
struct FrameFixture : ReplayFixture {
  FrameFixture() : ReplayFixture(64, 48) {
    pg::testing::ensureQtApp();
    CBlockVMTC& img = *x.doc->getLayer(x.doc->currentLayerIndex())->image;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) EXPECT_TRUE(img.setPixel(x, y, 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 77u));
  }
  CBlockVMTC& image() { return *x.doc->getLayer(x.doc->currentLayerIndex())->image; }
};

// The frame's pixel at a layer pixel shown at 100 %.
QRgb shownAt(TPreviewFilter& f, int32_t x, int32_t y) {
  // Maps a layer pixel to the frame's picture by adding the view origin and subtracting the
  // scroll, which holds only at 100 % zoom.
  const CPreviewFrameModel& m = f.model();
  return f.picture().pixel(m.viewOriginX() + x - m.scrollX(), m.viewOriginY() + y - m.scrollY());
}

TEST(PreviewFilter, ShowsTheFilteredLayerCentredAndLeavesACanvasPreviewAlone) {
  FrameFixture f;
  CFlt4Core core(*f.x.doc, *f.x.flow, false, &invert4Kernel, 0);
  ASSERT_TRUE(core.isValid());
  // A canvas preview of posterize is in the layer while the frame inverts.
  CFlt4Core canvas(*f.x.doc, *f.x.flow, false, &posterize4Kernel, 0);
  const uint8_t two[8] = {2, 0, 0, 0, 0, 0, 0, 0};
  // Posterizing the layer in place lets the test check that the frame neither reads from nor
  // writes to the canvas preview.
  ASSERT_TRUE(canvas.preview(two, 8));
  const uint64_t previewed = imageHash(f.image());
  // The fixture's pixel at (10, 7), before any preview.
  const uint32_t original = 0xFF000000u | uint32_t(10 * 4) << 16 | uint32_t(7 * 5) << 8 | 77u;

  TPreviewFilter frame;
  ASSERT_TRUE(frame.bindCore(&core, [] { return std::vector<uint8_t>(); }));
  EXPECT_FLOAT_EQ(frame.model().zoom(), 100.0f);
  EXPECT_EQ(frame.model().viewWidth(), 64);
  // The 208-wide box less the 64-wide layer, halved, centres it at 72.
  EXPECT_EQ(frame.model().viewOriginX(), (208 - 64) / 2);
  EXPECT_TRUE(frame.filtered());
  // The frame shows the inverted original pixel, not the posterized one now in the layer.
  EXPECT_EQ(shownAt(frame, 10, 7), (original ^ 0x00FFFFFFu));
  EXPECT_EQ(imageHash(f.image()), previewed);
  // The face colour lies around the frame.
  EXPECT_EQ(frame.picture().pixel(2, 2) | 0xFF000000u, frame.palette().color(QPalette::Window).rgb());
  // Ends the canvas preview, which has held the layer posterized since it began.
  canvas.endPreview();
}

TEST(PreviewFilter, ARefusingKernelKeepsThePreviousPicture) {
  FrameFixture f;
  CFlt4Core core(*f.x.doc, *f.x.flow, false, &posterize4Kernel, 0);
  std::vector<uint8_t> record = {4, 0, 0, 0, 0, 0, 0, 0};
  TPreviewFilter frame;
  ASSERT_TRUE(frame.bindCore(&core, [&] { return record; }));
  const QImage before = frame.picture();
  // The lambda captures the record by reference, so the next drawView reads the 3-byte record.
  record.resize(3);  // a size the kernel refuses
  frame.drawView();
  EXPECT_FALSE(frame.filtered());
  EXPECT_EQ(frame.picture(), before);
}

TEST(PreviewFilter, TheZoomSliderSetsTheZoom) {
  FrameFixture f;
  CFlt4Core core(*f.x.doc, *f.x.flow, false, &invert4Kernel, 0);
  TPreviewFilter frame;
  ASSERT_TRUE(frame.bindCore(&core, [] { return std::vector<uint8_t>(); }));
  frame.zoomTrack()->setPosition(1.0f);
  EXPECT_FLOAT_EQ(frame.model().zoom(), 1600.0f);
  // 206 / 16 = 12.875, which rounds to 13.
  EXPECT_EQ(frame.model().visibleWidth(), 13);  // 206 / 16, rounded
  // A layer smaller than the box fits at 100 %: the slider runs linearly from there.
  frame.zoomTrack()->setPosition(0.5f);
  // Linear from 100 at 0 to 1600 at 1: 100 + 0.5 * 1500 = 850.
  EXPECT_NEAR(frame.model().zoom(), 850.0f, 1e-3f);
}

TEST(PreviewFilter, AnUnusableCoreBindsNothing) {
  FrameFixture f;
  // The last argument 9, where the other tests pass 0, makes the core unusable.
  CFlt4Core core(*f.x.doc, *f.x.flow, false, &invert4Kernel, 9);
  TPreviewFilter frame;
  EXPECT_FALSE(frame.bindCore(&core, {}));
  EXPECT_FALSE(frame.model().bound());
}

}  // namespace
}  // namespace pg::test
