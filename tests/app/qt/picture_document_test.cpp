// A picture as a new document: a page File > Scanner Input makes, a
// picture file opened and a picture File > New From Clipboard makes, each
// painted on, saved, closed and opened again, replayed in a window from its
// file and from its event file, and rendered by the batch mode, each byte
// for byte the document that was painted.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/sane_page.h"
#include "app/scanner.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/block_image.h"
#include "core/bmp_file.h"
#include "core/planes.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "io/image_codecs.h"
#include "io/qt/file_dialog.h"
#include "batch_render_run.h"
#include "fake_scanner.h"
#include "main_form_fixture.h"
#include "platform/message_service.h"
#include "test_support/plane_pixels.h"
#include "platform/string_table.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

namespace fs = std::filesystem;

// What SANE's test backend is set to for one scan.
struct SScanMode {
  const char* what;
  const char* mode;  // "Color" or "Gray"
  int depth;         // 1, 8 or 16
  bool threePass;    // a colour page as three frames, one a colour
  bool handScanner;  // the page's height unknown until it ends
  double widthMm, heightMm;
  int dpi;
  int32_t width, height;  // the document the scan gives
  int lostPixels = 0;      // pixels a line ends with that carry nothing (its padding)
};

// The backend's configuration for the case, in a folder of its own.
void writeSaneConfig(const fs::path& folder, const SScanMode& c) {
  fs::create_directories(folder);
  std::ofstream(folder / "dll.conf") << "test\n";
  std::ofstream conf(folder / "test.conf");
  conf << "number_of_devices 1\n"
       << "mode " << c.mode << "\n"
       << "depth " << c.depth << "\n"
       << "hand-scanner " << (c.handScanner ? "true" : "false") << "\n"
       << "three-pass " << (c.threePass ? "true" : "false") << "\n"
       << "resolution " << c.dpi << ".0\n"
       << "test-picture \"Color pattern\"\n"
       << "geometry_min 0.0\ngeometry_max 400.0\n"
       << "tl_x 0.0\ntl_y 0.0\n"
       << "br_x " << c.widthMm << "\nbr_y " << c.heightMm << "\n"
       << "ppl-loss " << c.lostPixels << "\n";
}

// Every pixel of the plane, rows from the top.
std::vector<uint32_t> pixelsOf(const TMTC& plane) {
  std::vector<uint32_t> out;
  out.reserve(size_t(plane.Width) * size_t(plane.Height));
  for (int32_t y = 0; y < plane.Height; ++y)
    for (int32_t x = 0; x < plane.Width; ++x) out.push_back(plane.getPixel(x, y));
  return out;
}

// The picture the batch render writes for the recording, without its alpha;
// empty when the run did not write it.
std::vector<uint32_t> rendered(const fs::path& work, const std::string& source) {
  const testing::SRenderRun run = testing::runBatchRender(work, source);
  if (run.status != 8 || run.picture.empty()) {
    std::fprintf(stderr, "render of %s: %d %s\n", source.c_str(), run.status, run.errors.c_str());
    return {};
  }
  std::ifstream in(run.picture, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  TMTC picture;
  if (!readBmpFromMemory(picture, bytes.data(), int64_t(bytes.size()))) return {};
  std::vector<uint32_t> pixels = pixelsOf(picture);
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  return pixels;
}

std::vector<uint32_t> withoutAlpha(std::vector<uint32_t> pixels) {
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  return pixels;
}

// A stroke across the window's picture with the brush, as the mouse draws it.
void strokeAcross(TDrawWindowWidget& w) {
  (void)w.window().shared().selectTool(ToolId::Brush);
  const TPaper& doc = w.window().paper();
  // Seen at its own size, so that a picture one pixel high is met.
  (void)w.window().setZoomRatio(1, 1, TPointF{doc.width() * 0.5f, doc.height() * 0.5f});
  const TPointF a = w.window().imageToClient({doc.width() * 0.2f, doc.height() * 0.25f});
  const TPointF b = w.window().imageToClient({doc.width() * 0.8f, doc.height() * 0.75f});
  const QPoint from(int(a.X), int(a.Y)), to(int(b.X), int(b.Y));
  QWidget* view = w.viewport();
  QTest::mousePress(view, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 20; ++i) QTest::mouseMove(view, from + (to - from) * i / 20);
  QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

// The new document w of the form: a stroke over it, saved, closed and opened again, replayed
// from the saved file and from the event file the Event menu saves, and
// rendered from each: every one the painted picture. 0 when all of it
// holds, else the number of the check that failed.
int paintSaveReopenReplay(TMainForm& form, TDrawWindowWidget* w, const fs::path& work) {
  TPaper& doc = w->window().paper();
  const std::vector<uint32_t> before = testing::composedPicture(doc);
  strokeAcross(*w);
  const std::vector<uint32_t> painted = testing::composedPicture(doc);
  if (painted == before) return 22;
  // Each comes back at the picture's resolution too.
  const int32_t dpi = doc.resolution();
  const auto same = [&painted, dpi](TDrawWindowWidget* x) {
    return testing::composedPicture(x->window().paper()) == painted && x->window().paper().resolution() == dpi;
  };
  // Saved, closed and opened again.
  const std::string kci = (work / "work.kci").string();
  (void)setFileDialogRunner([kci](SFileDialogRequest& r) {
    r.fileName = kci;
    return true;
  });
  form.actions().updateAll();
  form.actions().action("ActFileSaveAs")->trigger();
  (void)setFileDialogRunner(nullptr);
  if (!fs::exists(kci) || w->isModified()) return 23;
  qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
  QApplication::processEvents();
  if (form.drawWindows().contains(w)) return 24;
  TDrawWindowWidget* again = form.openFile(QString::fromStdString(kci));
  if (again == nullptr || !same(again)) return 25;
  // Replayed from the file in a window.
  TDrawWindowWidget* replay = form.openEventsForReplay(QString::fromStdString(kci));
  if (replay == nullptr) return 26;
  for (int i = 0; i < 100000 && replay->window().isReplaying(); ++i) emit form.ticked();
  if (replay->window().isReplaying() || !same(replay)) return 27;
  // The event file saved from the Event menu, replayed in a window.
  const std::string ke4 = (work / "work.ke4").string();
  again->eventFileDialog = [ke4](TDrawWindowWidget&, const std::string&) { return ke4; };
  form.documentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(again->parentWidget()));
  if (!testing::commandEnabled(form, "ActEventSaveAs")) return 28;
  form.actions().action("ActEventSaveAs")->trigger();
  TDrawWindowWidget* fromEvents = form.openEventsForReplay(QString::fromStdString(ke4));
  if (fromEvents == nullptr) return 29;
  for (int i = 0; i < 100000 && fromEvents->window().isReplaying(); ++i) emit form.ticked();
  if (fromEvents->window().isReplaying() || !same(fromEvents)) return 30;
  for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
  // The batch render of each.
  if (rendered(work, kci) != withoutAlpha(painted)) return 31;
  if (rendered(work, ke4) != withoutAlpha(painted)) return 32;
  return 0;
}

// The child's checks: 0 when all hold, else the number of the one that failed.
int scanPaintSaveReopenReplay(const SScanMode& c, const fs::path& work) {
  testing::PaintingForm shown;
  TMainForm& form = shown.form;
  RecordingMessageService& messages = shown.messages;
  form.chooseScanSettings = [](SScanOptions&, const ScanOptionsForMode&) { return true; };
  if (!testing::commandEnabled(form, "ActFileNewFromTwain32")) return 2;
  form.actions().action("ActFileNewFromTwain32")->trigger();
  if (form.drawWindows().size() != 1) {
    for (const auto& m : messages.shown()) std::fprintf(stderr, "said: %s\n", m.text.c_str());
    return 3;
  }
  TDrawWindowWidget* w = form.drawWindows().front();
  const TPaper& doc = w->window().paper();
  if (doc.width() != c.width || doc.height() != c.height) {
    std::fprintf(stderr, "scanned %d x %d\n", doc.width(), doc.height());
    return 4;
  }
  if (doc.resolution() != c.dpi) return 8;
  // The page is opaque throughout.
  const CLayerData* l = doc.getLayer(0);
  for (int32_t y = 0; y < doc.height(); ++y)
    for (int32_t x = 0; x < doc.width(); ++x)
      if ((l->image->getPixel(x, y) >> 24) != 255) return 5;
  // It lives nowhere else: closing it asks, and Cancel keeps it.
  if (!w->isModified()) return 6;
  messages.queueAnswer(kMrCancel);
  qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
  QApplication::processEvents();
  if (!form.drawWindows().contains(w) || messages.shown().size() != 1 ||
      messages.shown()[0].kind != MessageKind::Question)
    return 7;
  return paintSaveReopenReplay(form, w, work);
}

// File > Scanner Input over SANE's test backend in each of its modes, at the
// size of an A4 page at 300 dots per inch (35 MB of pixels, far past one
// packet of the recording) and at odd sizes: the scanned picture (opaque)
// and a stroke over it come back alike from the saved document, its replay
// in a window, the event file saved from the Event menu and the batch render.
// Each in a child: SANE reads its configuration once a process.
TEST(PictureDocument, AScannedPageAndAStrokeComeBackFromEveryReplay) {
  testing::ensureQtApp();
  const SScanMode cases[] = {
      {"colour, A4 at 300 dpi", "Color", 8, false, false, 210.0, 297.0, 300, 2480, 3507},
      {"grey", "Gray", 8, false, false, 50.8, 30.0, 300, 599, 354},
      {"line art", "Gray", 1, false, false, 50.8, 30.0, 300, 599, 354},
      {"colour of 16 bits", "Color", 16, false, false, 50.8, 30.0, 300, 599, 354},
      {"grey of 16 bits", "Gray", 16, false, false, 50.8, 30.0, 300, 599, 354},
      {"colour in three passes", "Color", 8, true, false, 50.8, 30.0, 300, 599, 354},
      {"a hand scanner", "Color", 8, false, true, 50.8, 30.0, 100, 433, 669},
      {"lines padded past their pixels", "Color", 8, false, false, 50.8, 30.0, 300, 594, 354, 5},
      {"line art, lines padded past their pixels", "Gray", 1, false, false, 50.8, 30.0, 300, 594, 354, 5},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const SScanMode& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    const fs::path work = dir.path();
    writeSaneConfig(work / "sane", c);
    setenv("SANE_CONFIG_DIR", (work / "sane").c_str(), 1);
    EXPECT_EXIT(std::_Exit(scanPaintSaveReopenReplay(c, work)), ::testing::ExitedWithCode(0), "");
    unsetenv("SANE_CONFIG_DIR");
  }
}

// A picture opened from a BMP, PNG or JPEG file through File > Open, or
// made a document by File > New From Clipboard, at sizes past one packet of
// the recording (widths that are odd or no multiple of 32, a picture one
// pixel high and 10,000 wide): the picture and a stroke over it come back
// alike from the saved document, its replay in a window, the event file
// and the batch render.
TEST(PictureDocument, AnOpenedOrPastedPictureAndAStrokeComeBackFromEveryReplay) {
  testing::ensureQtApp();
  enum class EFrom { Bmp, Png, Jpeg, Clipboard };
  const struct {
    const char* what;
    EFrom from;
    int32_t width, height;
  } cases[] = {
      {"a BMP of odd width", EFrom::Bmp, 1001, 67},     {"a PNG one pixel high", EFrom::Png, 10000, 1},
      {"a PNG 10,000 wide", EFrom::Png, 10000, 7},      {"a JPEG", EFrom::Jpeg, 333, 257},
      {"the clipboard's picture", EFrom::Clipboard, 517, 129},
      {"the clipboard's picture one pixel high", EFrom::Clipboard, 10000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    testing::PaintingForm shown;
    TMainForm& form = shown.form;
    TMTC picture(c.width, c.height);
    testing::fillWith(picture, [](int32_t x, int32_t y) {
      return 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8);
    });
    const std::string file = dir.file("picture");
    switch (c.from) {
      case EFrom::Bmp: ASSERT_EQ(bmpSaveImage(file + ".bmp", picture, 96, false), kRcOk); break;
      case EFrom::Png: ASSERT_EQ(pngSaveImage(file + ".png", picture, 96, false), kRcOk); break;
      case EFrom::Jpeg: ASSERT_EQ(jpegSaveImage(file + ".jpg", picture, 96, SJpegSaveOptions{}), kRcOk); break;
      case EFrom::Clipboard: {
        QImage image(c.width, c.height, QImage::Format_RGB32);
        for (int32_t y = 0; y < c.height; ++y)
          for (int32_t x = 0; x < c.width; ++x) image.setPixel(x, y, picture.getPixel(x, y));
        auto* data = new QMimeData;
        data->setImageData(image);
        QGuiApplication::clipboard()->setMimeData(data);
        break;
      }
    }
    if (c.from == EFrom::Clipboard) {
      testing::runCommand(form, "ActFileNewFromCB");
      QGuiApplication::clipboard()->clear();
    } else {
      const std::string path = file + (c.from == EFrom::Bmp ? ".bmp" : c.from == EFrom::Png ? ".png" : ".jpg");
      (void)setFileDialogRunner([path](SFileDialogRequest& r) {
        r.fileName = path;
        return true;
      });
      testing::runCommand(form, "ActFileOpen");
      (void)setFileDialogRunner(nullptr);
    }
    ASSERT_EQ(form.drawWindows().size(), 1);
    TDrawWindowWidget* w = form.drawWindows().front();
    ASSERT_EQ(w->window().paper().width(), c.width);
    ASSERT_EQ(w->window().paper().height(), c.height);
    EXPECT_EQ(paintSaveReopenReplay(form, w, dir.path()), 0);
  }
}

// The picture a new document is made from is its open in the event log
// ("開く", as the Open command's), never a paste into a layer, whichever
// way it came (scanned, opened from a file, the clipboard's): as the
// document is made and as its recording replays.
TEST(PictureDocument, ThePictureIsLoggedAsItsOpenNotAsAPaste) {
  testing::ensureQtApp();
  enum class EFrom { Scan, File, Clipboard };
  const struct {
    const char* what;
    EFrom from;
  } cases[] = {{"scanned", EFrom::Scan}, {"opened from a file", EFrom::File}, {"the clipboard's", EFrom::Clipboard}};
  const std::string open = resString(64844), paste = resString(64843);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    testing::PaintingForm shown(1400, 900);
    TMainForm& form = shown.form;
    const auto logged = [&form](const std::string& name) {
      int n = 0;
      for (const std::string& row : testing::eventLogRows(form)) n += row.rfind(name, 0) == 0;
      return n;
    };
    TMTC picture(90, 70);
    testing::fillWith(picture, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 2 + y * 512); });
    switch (c.from) {
      case EFrom::Scan:
        form.chooseScanSettings = [](SScanOptions&, const ScanOptionsForMode&) { return true; };
        form.makeScanSource = [&picture] {
          return std::make_unique<testing::CGivenPage>([&picture] { return TMTC::CreateCopy(picture); }, 150);
        };
        testing::runCommand(form, "ActFileNewFromTwain32");
        break;
      case EFrom::File: {
        const std::string path = dir.file("picture.png");
        ASSERT_EQ(pngSaveImage(path, picture, 96, false), kRcOk);
        ASSERT_NE(form.openFile(QString::fromStdString(path)), nullptr);
        break;
      }
      case EFrom::Clipboard: {
        QImage image(90, 70, QImage::Format_RGB32);
        for (int y = 0; y < 70; ++y)
          for (int x = 0; x < 90; ++x) image.setPixel(x, y, picture.getPixel(x, y));
        auto* data = new QMimeData;
        data->setImageData(image);
        QGuiApplication::clipboard()->setMimeData(data);
        testing::runCommand(form, "ActFileNewFromCB");
        QGuiApplication::clipboard()->clear();
        break;
      }
    }
    ASSERT_EQ(form.drawWindows().size(), 1);
    TDrawWindowWidget* w = form.drawWindows().front();
    emit form.ticked();
    EXPECT_EQ(logged(open), 1) << "as the document is made";
    EXPECT_EQ(logged(paste), 0) << "as the document is made";
    const std::string ke4 = dir.file("picture.ke4");
    w->eventFileDialog = [ke4](TDrawWindowWidget&, const std::string&) { return ke4; };
    testing::runCommand(form, "ActEventSaveAs");
    TDrawWindowWidget* replay = form.openEventsForReplay(QString::fromStdString(ke4));
    ASSERT_NE(replay, nullptr);
    for (int i = 0; i < 1000 && replay->window().isReplaying(); ++i) emit form.ticked();
    EXPECT_EQ(logged(open), 1) << "as it replays";
    EXPECT_EQ(logged(paste), 0) << "as it replays";
    for (TDrawWindowWidget* x : form.drawWindows()) x->window().exchangeModified(false);
  }
}

// A page larger than a document may be (10,000 pixels a side: 220 mm at
// 1200 dots per inch is 10,393) is refused before it is read: the user is
// told why under the scanner's caption, and no window is left.
TEST(PictureDocument, AScannedPageLargerThanADocumentMayBeIsRefusedSayingWhy) {
  testing::ensureQtApp();
  const SScanMode cases[] = {
      {"wider", "Gray", 8, false, false, 220.0, 10.0, 1200, 0, 0},
      {"higher", "Gray", 8, false, false, 10.0, 220.0, 1200, 0, 0},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const SScanMode& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    writeSaneConfig(dir.path() / "sane", c);
    setenv("SANE_CONFIG_DIR", (dir.path() / "sane").c_str(), 1);
    auto scan = [] {
      RecordingMessageService messages;
      ScopedMessageService scope(messages);
      TMainForm form;
      form.show();
      form.chooseScanSettings = [](SScanOptions&, const ScanOptionsForMode&) { return true; };
      form.actions().action("ActFileNewFromTwain32")->trigger();
      QApplication::processEvents();
      const bool said = messages.shown().size() == 1 && messages.shown()[0].caption == kScanErrorCaption &&
                        messages.shown()[0].text == scanTooLarge();
      if (!said)
        for (const auto& m : messages.shown()) std::fprintf(stderr, "said: %s\n", m.text.c_str());
      std::_Exit(!said ? 2 : form.drawWindows().isEmpty() ? 0 : 3);
    };
    EXPECT_EXIT(scan(), ::testing::ExitedWithCode(0), "");
    unsetenv("SANE_CONFIG_DIR");
  }
}

}  // namespace
}  // namespace pg
