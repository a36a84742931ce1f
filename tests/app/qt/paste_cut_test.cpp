// A picture from another program wider or taller than a picture may be is
// cut to its top-left 10,000 x 10,000 when pasted, as a layer or as a new
// document, and the user is told so; a whole picture pastes without a word.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <utility>

#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "document/paper.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "platform/message_service.h"
#include "test_support/qt_app.h"

namespace pg {
namespace paste_cut_test {

// Another program's PNG of the size on the clipboard.
void offerPng(int32_t width, int32_t height) {
  // Each pixel is opaque, with x modulo 256 in the green byte and y modulo 256 in the lowest byte;
  // at (300, 5) that gives 0xFF002C05.
  TMTC picture(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) *picture.pixelAt(x, y) = 0xFF000000u | uint32_t(x % 256) << 8 | uint32_t(y % 256);
  const std::vector<uint8_t> bytes = encodePng(picture, 0, false);
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  // The clipboard takes ownership of the new QMimeData, so it is never deleted here.
  QGuiApplication::clipboard()->setMimeData(mime);
}

TEST(PasteCut, APictureCutToTheLargestSizeIsPastedWithAWord) {
  testing::ensureQtApp();
  RecordingMessageService messages;
  ScopedMessageService scope(messages);
  TMainForm form;
  form.show();
  const struct {
    int32_t width, height;
    const char* command;
  } cases[] = {
      {40, 30, "ActEditPasteNew"},     {10003, 3, "ActEditPasteNew"},  {3, 10002, "ActEditPasteNew"},
      {40, 30, "ActFileNewFromCB"},    {10003, 3, "ActFileNewFromCB"}, {3, 10002, "ActFileNewFromCB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.command << " " << c.width << " x " << c.height);
    TDrawWindowWidget* target = form.newDrawWindow(QStringLiteral("target"), 64, 48, 72);
    ASSERT_NE(target, nullptr);
    offerPng(c.width, c.height);
    // Cleared after the target is made and the PNG offered, so only the command's own messages are
    // counted.
    messages.clear();
    testing::runCommand(form, c.command);
    const bool asLayer = std::string(c.command) == "ActEditPasteNew";
    TDrawWindowWidget* shown = form.activeDrawWindow();
    ASSERT_NE(shown, nullptr);
    // A paste adds a layer to the target, which stays active; a new document opens in a window of
    // its own that becomes the active one.
    ASSERT_EQ(shown == target, asLayer) << "a new document is a window of its own";
    const TPaper& doc = shown->window().paper();
    EXPECT_EQ(doc.layerCount(), asLayer ? 2 : 1) << "pasted";
    // Each side is capped at 10,000: 10003 x 3 keeps 10000 x 3, 3 x 10002 keeps 3 x 10000, and 40
    // x 30 stays whole.
    const int32_t keptW = std::min(c.width, 10000), keptH = std::min(c.height, 10000);
    if (!asLayer) {
      // Only a new document takes the picture's size; a pasted layer goes into the 64 x 48 target.
      EXPECT_EQ(std::pair(doc.width(), doc.height()), std::pair(keptW, keptH));
    }
    const bool cut = keptW != c.width || keptH != c.height;
    if (cut) {
      ASSERT_EQ(messages.shown().size(), 1u);
      EXPECT_EQ(messages.shown().back().text, formatRes(kResClipCut, {c.width, c.height, keptW, keptH}));
    } else {
      // The streamed text is built only when the check fails, so front() is not read from an empty
      // list.
      EXPECT_TRUE(messages.shown().empty()) << messages.shown().front().text;
    }
    // Each window is marked unmodified so that closing it asks nothing, then its subwindow is
    // deleted, leaving no window for the next case.
    for (TDrawWindowWidget* w : form.drawWindows()) {
      w->window().exchangeModified(false);
      delete w->parentWidget();
    }
  }
}

}  // namespace paste_cut_test
}  // namespace pg
