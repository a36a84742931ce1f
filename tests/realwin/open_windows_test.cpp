// A command that makes or opens a document window leaves that window the one
// the user works in, even right after a stroke in another document: it is
// active and in front, the Layers panel and the status bar follow it, the
// next stroke paints on it and Ctrl+S writes its file, not the other one's.
#include <QMenu>
#include <QMenuBar>

#include "app/qt/main_actions.h"
#include "app/qt/new_document_dialog.h"
#include "app/picture_read_ahead.h"
#include "document/picture_reader.h"
#include "document/tool_window_link.h"
#include "io/image_codecs.h"
#include "test_support/plane_pixels.h"
#include "real_window_fixture.h"

namespace pg::realwin {
namespace open_windows_test {

// How a case opens its window, with real keys, mouse and dialogs.
enum class EOpen { NewByKeys, OpenByKeys, OpenByMenu, EventOpenByKeys, PasteAsNewByKeys };

struct SOpenCase {
  const char* name;
  EOpen how;
};

class OpenWindows : public RealWindow, public ::testing::WithParamInterface<SOpenCase> {
 protected:
  // Opens the File menu, then clicks the command's item.
  void clickMenuItem(const char* command) {
    QMenu* menu = nullptr;
    gui([&] {
      QAction* item = form().actions().action(command);
      for (QAction* top : form().menuBar()->actions())
        if (item != nullptr && top->menu() != nullptr && top->menu()->actions().contains(item)) menu = top->menu();
    });
    ASSERT_NE(menu, nullptr) << command << " is in no menu of the menu bar";
    // The menu comes down by its mnemonic (a floating panel may lie over its
    // title); its item is clicked.
    x.key("alt+f");
    ASSERT_TRUE(waitFor([menu] { return menu->isVisible(); }, "the menu opens"));
    clickWidget(menu, "the menu item", gui([&] { return menu->actionGeometry(form().actions().action(command)).center(); }));
  }
};

TEST_P(OpenWindows, TheOpenedWindowIsTheOneTheUserWorksIn) {
  const SOpenCase& c = GetParam();
  // The files the commands open, and the document the user paints in first.
  const std::string other = makePicture("other.png", 260, 180);
  const std::string recording = makePicture("recording.kci", 300, 220);
  const std::string firstPath = makePicture("first.png", 420, 320);
  ASSERT_FALSE(other.empty() || recording.empty() || firstPath.empty());
  TDrawWindowWidget* first = gui([&] { return form().openFile(QString::fromStdString(firstPath)); });
  ASSERT_NE(first, nullptr);
  strokeOn(first, "a stroke on the first document");
  const std::vector<uint32_t> firstPixels = gui([first] { return pixelsOf(first->window().paper()); });
  const std::string firstBytes = bytesOf(firstPath);

  const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
  bool hasFile = false;
  switch (c.how) {
    case EOpen::NewByKeys:
      x.key("ctrl+n");
      ASSERT_NE(waitForDialog<TFormNew>("the new-document dialog"), nullptr);
      x.key("return");
      break;
    case EOpen::OpenByKeys:
      x.key("ctrl+o");
      answerFileDialog(other);
      hasFile = true;
      break;
    case EOpen::OpenByMenu:
      clickMenuItem("ActFileOpen");
      answerFileDialog(other);
      hasFile = true;
      break;
    case EOpen::EventOpenByKeys:
      x.key("alt+ctrl+o");
      answerFileDialog(recording);
      break;
    case EOpen::PasteAsNewByKeys:
      x.key("shift+ctrl+c");  // the picture to the clipboard
      x.key("shift+ctrl+v");
      break;
  }
  TDrawWindowWidget* made = waitForNewWindow(before);
  ASSERT_NE(made, nullptr);
  if (c.how == EOpen::EventOpenByKeys) answerReplayReport();
  expectInFront(made, "the new window in front");

  // The next stroke paints on the new document, never on the first.
  strokeOn(made, "a stroke on the new document");
  EXPECT_EQ(gui([first] { return pixelsOf(first->window().paper()); }), firstPixels)
      << "the stroke went to the first document";

  // Ctrl+S writes the new document's file: in place when it has one, else
  // where the Save As dialog it opens is told.
  const std::string target = hasFile ? other : dir.file("made.png");
  const std::string targetBytes = bytesOf(target);
  x.key("ctrl+s");
  if (!hasFile) answerFileDialog(target);
  EXPECT_TRUE(waitFor([&] { return bytesOf(target) != targetBytes; }, "Ctrl+S writes " + target));
  EXPECT_EQ(bytesOf(firstPath), firstBytes) << "Ctrl+S wrote the first document's file";
}

INSTANTIATE_TEST_SUITE_P(Commands, OpenWindows,
                         ::testing::Values(SOpenCase{"FileNewByKeys", EOpen::NewByKeys},
                                           SOpenCase{"FileOpenByKeys", EOpen::OpenByKeys},
                                           SOpenCase{"FileOpenByMenu", EOpen::OpenByMenu},
                                           SOpenCase{"EventOpenByKeys", EOpen::EventOpenByKeys},
                                           SOpenCase{"PasteAsNewByKeys", EOpen::PasteAsNewByKeys}),
                         [](const ::testing::TestParamInfo<SOpenCase>& info) { return std::string(info.param.name); });

// The picture start-up read ahead opens, when the main window is handed its
// file, into a window in front that shows what an open that reads the file
// shows, and the read ahead is used up.
class PictureReadAheadWindow : public RealWindow {
 protected:
  // The picture saved as a PNG, read ahead as a file named at the start is,
  // and handed to the main window: the window it opened into, which is in
  // front.
  TDrawWindowWidget* openReadAhead(const TMTC& picture, const std::string& name, CPictureReadAhead& readAhead) {
    const std::string path = dir.file(name);
    EXPECT_EQ(pngSaveImage(path, picture, 72, false), kRcOk);
    EXPECT_TRUE(readAhead.start(path, CToolWindowLink::kDefaultThumbEdge));
    gui([&] { form().setPictureReadAhead(&readAhead); });
    const QList<TDrawWindowWidget*> before = gui([this] { return form().drawWindows(); });
    gui([&] { form().handOverFile(QString::fromStdString(path)); });
    TDrawWindowWidget* made = waitForNewWindow(before);
    if (made != nullptr) expectInFront(made, "the window of the file read ahead");
    return made;
  }
};

TEST_F(PictureReadAheadWindow, TheFileHandedOverOpensInFrontAsOneReadAtItsOpen) {
  TMTC picture(420, 320);
  testing::fillWith(picture, [](int32_t x, int32_t y) {
    return 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8);
  });
  CPictureReadAhead readAhead;
  TDrawWindowWidget* made = openReadAhead(picture, "read ahead.png", readAhead);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(gui([&] { return readAhead.pending(); })) << "the open read the file again";
  std::vector<uint32_t> want;
  for (int32_t y = 0; y < picture.Height; ++y)
    for (int32_t x = 0; x < picture.Width; ++x) want.push_back(picture.getPixel(x, y));
  EXPECT_EQ(gui([made] { return pixelsOf(made->window().paper()); }), want);
  gui([&] { form().setPictureReadAhead(nullptr); });
}

// A picture of a size whose composite waits for the window's first paint,
// read ahead as a photo named at the start is: the window in front shows it
// from its layer, and its composite follows that paint, equal to the picture.
TEST_F(PictureReadAheadWindow, ThePictureShownFromItsLayerHasItsCompositeAfterTheFirstPaint) {
  struct SAfterPaintFrom {
    SAfterPaintFrom() : was(setCompositeAfterPaintMinBytes(1)) {}
    ~SAfterPaintFrom() { (void)setCompositeAfterPaintMinBytes(was); }
    uint64_t was;
  } afterPaintFrom;
  TMTC picture(420, 320);
  testing::fillWith(picture, [](int32_t x, int32_t y) {
    return 0xFF000000u | ((uint32_t(x) * 40503u ^ uint32_t(y) * 2654435761u) >> 8);
  });
  CPictureReadAhead readAhead;
  TDrawWindowWidget* made = openReadAhead(picture, "shown first.png", readAhead);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(waitFor([made] { return !made->window().paper().compositeAfterPaint(); },
                      "the composite made after the window's first paint"));
  EXPECT_FALSE(gui([made] { return made->window().paper().pictureInLayer(); }));
  // The composite as it was made, not composed again here.
  const auto composite = [made] {
    const TSharedRowTTC& c = made->window().paper().composite();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < c.Height; ++y)
      for (int32_t x = 0; x < c.Width; ++x) out.push_back(c.getPixel(x, y));
    return out;
  };
  std::vector<uint32_t> want;
  for (int32_t y = 0; y < picture.Height; ++y)
    for (int32_t x = 0; x < picture.Width; ++x) want.push_back(picture.getPixel(x, y));
  EXPECT_EQ(gui(composite), want);
  gui([&] { form().setPictureReadAhead(nullptr); });
}

}  // namespace open_windows_test
}  // namespace pg::realwin
