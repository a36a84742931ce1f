// A native document opened through File > Open: its read composes most of
// the composite while the file's tiles are unpacked, the window the rest.
// The window's first paint and its composite are those of the whole
// document composed afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/qt/main_form.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/blend_modes.h"
#include "core/block_image.h"
#include "core/parallel.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "io/native_file_writer.h"
#include "io/native_fixture.h"
#include "io/native_header.h"
#include "io/qt/file_dialog.h"
#include "menu_command.h"
#include "platform/message_service.h"
#include "test_support/plane_pixels.h"
#include "test_support/widget_pixels.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace opened_document_paint_test {

// The view as it paints on the screen.
std::vector<uint32_t> shown(TDrawWindowWidget& w) {
  std::vector<uint32_t> out = testing::shownPixels(*w.viewport());
  EXPECT_FALSE(out.empty());
  return out;
}

TEST(OpenedDocumentPaint, TheFirstPaintIsThatOfTheWholeComposition) {
  testing::ensureQtApp();
  RecordingMessageService messages;
  ScopedMessageService scope{messages};
  testing::TempFolder dir;
  const std::string kci = dir.file("layers.kci");
  {
    // Edges inside a tile; see-through tiles, a blend mode, an offset layer
    // smaller than the picture.
    test::NativeDoc source(300, 221);
    source.addLayer(1);
    source.addLayer(2, -1, -1, lbmMultiply).opacity = 150;
    CLayerData& small = source.addLayer(3, 90, 70);
    for (int32_t i = 0; i < small.image->tileCount(); ++i) test::commitVaried(*small.image, i, 30 + uint32_t(i));
    small.offsetX = -40;
    small.offsetY = -120;
    ASSERT_TRUE(writeNativeFile(kci, *source.doc, kNativeLayers));
    // The memory the open is given held other pixels: a band composed
    // before its tiles are in would show them.
    for (int32_t n = 0; n < source.layers().count(); ++n) {
      CBlockVMTC& image = *source.layers().getLayer(n)->image;
      for (int32_t i = 0; i < image.tileCount(); ++i)
        if (STileRec& t = image.tileRef(i); t.committed()) std::fill_n(image.tilePixels(t), 1024, 0x7F5A3C1Eu);
    }
  }
  (void)setFileDialogRunner([&kci](SFileDialogRequest& r) {
    r.fileName = kci;
    return true;
  });
  TMainForm form;
  form.show();
  // One thread unpacks the blocks in the file's order: each band is
  // composed as soon as its last block is in, and not before.
  const int workers = setParallelWorkers(1);
  testing::runCommand(form, "ActFileOpen");
  setParallelWorkers(workers);
  (void)setFileDialogRunner(nullptr);
  ASSERT_EQ(form.drawWindows().size(), 1);
  TDrawWindowWidget& w = *form.drawWindows().first();
  TPaper& doc = w.window().paper();
  ASSERT_EQ(doc.width(), 300);
  const std::vector<uint32_t> firstPaint = shown(w);
  const SRectXYWH all{0, 0, doc.width(), doc.height()};
  TMTC whole(doc.width(), doc.height());
  ASSERT_TRUE(CDocCompose(doc).composeInto(whole, all, true));
  EXPECT_EQ(testing::pixels(doc.composite()), testing::pixels(whole));
  // Composed whole again in the window, the picture paints the same.
  CDocCompose(doc).composeRect(all, true);
  CDocCompose(doc).invalidate();
  QApplication::processEvents();
  EXPECT_EQ(shown(w), firstPaint);
  w.window().exchangeModified(false);
  delete w.parentWidget();
}

}  // namespace opened_document_paint_test
}  // namespace pg
