// Pictures of other programs as a user brings them in: the clipboard's kinds
// through Edit > Paste and File > New From Clipboard (a picture over 10,000
// pixels becomes a document clamped to 10,000), and JPEG files through
// File > Open in every EXIF orientation and cut short.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <fstream>

#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/chunk_head.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "app/document_files.h"
#include "io/clipboard_image.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "test_support/flat_pictures.h"
#include "test_support/plane_pixels.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

// Four quadrants of 32 x 16: red, green / blue, white (as 0xAARRGGBB).
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

// A failed resize ends only this helper, because ASSERT in a void function just returns; the
// caller then carries on with the picture as it is.
void fillQuadrants(TMTC& p) {
  ASSERT_TRUE(p.Resize(64, 32));
  testing::fillWith(p, [](int32_t x, int32_t y) {
    return y < 16 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite);
  });
}

// The largest difference over the four bytes, alpha included: 0xFF336699 against 0xFF306A99
// differs by 3 and 4, so it gives 4.
int channelGap(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
  return worst;
}

// A JPEG whose EXIF block names the orientation and 300 dots per inch.
std::vector<uint8_t> jpegWithExif(const TMTC& picture, int orientation) {
  std::vector<uint8_t> jpeg = encodeJpeg(picture, 0, {});
  // The little-endian TIFF block that the entry calls below extend in order.
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 3, 0};
  // Appends one 12-byte directory entry: the tag and the type, two bytes each with the low byte
  // first, a count fixed at 1, then the value in four bytes, low byte first.
  const auto entry = [&tiff](uint16_t tag, uint16_t type, uint32_t value) {
    for (uint32_t v : {uint32_t(tag), uint32_t(type)}) tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)});
    tiff.insert(tiff.end(), {1, 0, 0, 0, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
  };
  // The orientation is written as the entry's value, so each case needs a file of its own.
  entry(0x0112, 3, uint32_t(orientation));
  entry(0x011A, 5, 50);  // the rational after the directory
  entry(0x0128, 3, 2);   // inches
  tiff.insert(tiff.end(), {0, 0, 0, 0, 44, 1, 0, 0, 1, 0, 0, 0});
  // The APP1 marker and a zero length, filled in below, then the Exif identifier with its two zero
  // bytes; the TIFF block follows.
  std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  // The length counts everything after the two marker bytes, high byte first: a 60-byte segment
  // stores 58 as 0x00, 0x3A.
  app1[2] = uint8_t((app1.size() - 2) >> 8), app1[3] = uint8_t(app1.size() - 2);
  // Inserted after the file's first two bytes, ahead of everything else the encoder wrote.
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

// messages_ is declared before scope_, so the recorder exists before scope_ installs it; every
// message a test's form shows lands there.
class PictureKinds : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensureQtApp(); }
  // The next test finds the clipboard as a fresh session would.
  void TearDown() override { QGuiApplication::clipboard()->clear(); }
  // Writes the bytes into the test's temporary folder and returns the path; the write itself is
  // not checked, so a failure shows up later as an open that fails.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.file(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  RecordingMessageService messages_;
  ScopedMessageService scope_{messages_};
  testing::TempFolder dir_;
};

TEST_F(PictureKinds, EveryExifOrientationOpensAsShownWithItsResolution) {
  TMainForm form;
  form.show();
  TMTC picture;
  fillQuadrants(picture);
  // The corners' colours as shown: top left, top right, bottom left, bottom right.
  const struct {
    int orientation;
    uint32_t corners[4];
  } cases[] = {
      {1, {kRed, kGreen, kBlue, kWhite}}, {2, {kGreen, kRed, kWhite, kBlue}}, {3, {kWhite, kBlue, kGreen, kRed}},
      {4, {kBlue, kWhite, kRed, kGreen}}, {5, {kRed, kBlue, kGreen, kWhite}}, {6, {kBlue, kRed, kWhite, kGreen}},
      {7, {kWhite, kGreen, kBlue, kRed}}, {8, {kGreen, kWhite, kRed, kBlue}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    const std::string path = write("o" + std::to_string(c.orientation) + ".jpg", jpegWithExif(picture, c.orientation));
    messages_.clear();
    // Each open makes a new window; it is deleted at the end of the iteration, so the form holds
    // one at a time.
    TDrawWindowWidget* w = form.openFile(QString::fromStdString(path));
    ASSERT_NE(w, nullptr);
    // A whole JPEG with a valid EXIF block opens without any message.
    EXPECT_TRUE(messages_.shown().empty());
    std::unique_ptr<TMTC> layer = exportLayer(w->window().paper(), 0);
    ASSERT_TRUE(layer);
    const bool turned = c.orientation >= 5;
    ASSERT_EQ(layer->Width, turned ? 32 : 64);
    ASSERT_EQ(layer->Height, turned ? 64 : 32);
    // The quarter points are the centres of the four quadrants: for 64 x 32 they are (16, 8), (48,
    // 8), (16, 24) and (48, 24).
    const int32_t qx = layer->Width / 4, qy = layer->Height / 4;
    const uint32_t seen[4] = {layer->getPixel(qx, qy), layer->getPixel(3 * qx, qy), layer->getPixel(qx, 3 * qy),
                              layer->getPixel(3 * qx, 3 * qy)};
    // 24 leaves room for JPEG's loss at each quadrant's centre.
    for (int i = 0; i < 4; ++i) EXPECT_LE(channelGap(seen[i], c.corners[i]), 24) << i;
    // The resolution comes from the EXIF block, not from the encoder.
    EXPECT_EQ(w->window().paper().resolution(), 300);
    // Marked unmodified first, so that deleting the subwindow does not stop to ask.
    w->window().exchangeModified(false);
    delete w->parentWidget();
  }
}

TEST_F(PictureKinds, AJpegCutShortOpensWithOneWarningAndRefusalsSayWhy) {
  TMainForm form;
  form.show();
  TMTC picture(64, 64);
  testing::fillWith(picture, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4); });
  std::vector<uint8_t> jpeg = encodeJpeg(picture, 0, {});
  // Two thirds of the bytes are kept, so the decoder meets the end of the data partway through.
  jpeg.resize(jpeg.size() * 2 / 3);
  const std::string cut = write("cut.jpg", jpeg);
  TDrawWindowWidget* w = form.openFile(QString::fromStdString(cut));
  ASSERT_NE(w, nullptr);
  // The file still opens, with exactly one warning naming the cut.
  ASSERT_EQ(messages_.shown().size(), 1u);
  EXPECT_NE(messages_.shown().front().text.find(resString(kResReasonCutShort)), std::string::npos);
  std::unique_ptr<TMTC> layer = exportLayer(w->window().paper(), 0);
  ASSERT_TRUE(layer);
  // The test expects the picture's top rows to come through the cut within JPEG's tolerance.
  EXPECT_LE(channelGap(layer->getPixel(20, 2), picture.getPixel(20, 2)), 24);

  // A BMP with a negative width says its header is damaged, not that it is too wide.
  std::vector<uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                              1, 0, 0, 0, 1, 0, 24, 0};
  // The header bytes are padded with zeros to 58 bytes, the whole file.
  bmp.resize(58, 0);
  messages_.clear();
  // A refused file gives no window, and one message naming the bad size.
  EXPECT_EQ(form.openFile(QString::fromStdString(write("negative.bmp", bmp))), nullptr);
  ASSERT_EQ(messages_.shown().size(), 1u);
  EXPECT_NE(messages_.shown().front().text.find(resString(kResReasonBadSize)), std::string::npos);
}

QByteArray bytesOf(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// The left half is half transparent and the right half opaque: at (5, 2) the pixel is 0x80321E03.
TEST_F(PictureKinds, ClipboardKindsPasteAndMakeNewDocuments) {
  TMainForm form;
  form.show();
  TMTC picture(24, 16);
  testing::fillWith(picture, [](int32_t x, int32_t y) {
    return (x < 12 ? 0x80000000u : 0xFF000000u) | uint32_t(x * 10) << 16 | uint32_t(y * 15) << 8 | 3u;
  });
  std::vector<uint8_t> bmp;
  {
    const std::string path = dir_.file("c.bmp");
    // Saved to a file and read back, so the clipboard gets the bytes of a BMP file.
    ASSERT_EQ(bmpSaveImage(path, picture, 0, false), kRcOk);
    ASSERT_EQ(readWholeFile(path, bmp), kRcOk);
  }
  QImage image(24, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) image.setPixel(x, y, picture.getPixel(x, y));
  // keepsAlpha tells whether a kind brings the half-transparent alpha through; where it does not,
  // the expected pixel is made opaque. tolerance is the channelGap allowed, 24 for JPEG's loss.
  struct Case {
    const char* what;
    std::function<QMimeData*()> make;
    bool keepsAlpha;
    int tolerance;
  };
  const Case cases[] = {
      {"image/bmp", [&] { auto* m = new QMimeData; m->setData("image/bmp", bytesOf(bmp)); return m; }, false, 0},
      {"image/jpeg",
       [&] { auto* m = new QMimeData; m->setData("image/jpeg", bytesOf(encodeJpeg(picture, 0, {}))); return m; },
       false, 24},
      {"the toolkit's image", [&] { auto* m = new QMimeData; m->setImageData(image); return m; }, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New From Clipboard runs first and its document is active, so the paste that follows puts its
    // layer into that document at index 1.
    for (const char* command : {"ActFileNewFromCB", "ActEditPasteNew"}) {
      SCOPED_TRACE(command);
      // A fresh QMimeData each time, since the clipboard takes ownership of the one set before.
      QGuiApplication::clipboard()->setMimeData(c.make());
      const size_t before = size_t(form.drawWindows().size());
      testing::runCommand(form, command);
      TDrawWindowWidget* w = form.activeDrawWindow();
      ASSERT_NE(w, nullptr);
      const int32_t layerIndex = std::string(command) == "ActFileNewFromCB" ? 0 : 1;
      if (layerIndex == 0) {
        // Only the new-document command adds a window; windows are kept open through this loop.
        ASSERT_EQ(size_t(form.drawWindows().size()), before + 1);
      }
      std::unique_ptr<TMTC> layer = exportLayer(w->window().paper(), layerIndex);
      ASSERT_TRUE(layer);
      // Every fifth pixel is compared: x at 0, 5, 10, 15 and 20 and y at 0, 5, 10 and 15, 20
      // samples in all.
      for (int32_t y = 0; y < 16; y += 5)
        for (int32_t x = 0; x < 24; x += 5) {
          const uint32_t want = c.keepsAlpha ? picture.getPixel(x, y) : picture.getPixel(x, y) | 0xFF000000u;
          EXPECT_LE(channelGap(layer->getPixel(x, y), want), c.tolerance) << x << "," << y;
        }
    }
  }

  // A picture wider than 10,000 pixels becomes a document 10,000 wide, and
  // the user is told it was cut.
  QImage wide(10050, 3, QImage::Format_ARGB32);
  // Opaque throughout, so the pixel read at the far edge can be compared exactly.
  wide.fill(0xFF336699u);
  // The same wide picture goes in once as the toolkit's image and once as PNG bytes; both come out
  // cut the same way.
  for (const bool asPng : {false, true}) {
    SCOPED_TRACE(asPng);
    auto* m = new QMimeData;
    if (asPng) {
      QByteArray png;
      QBuffer buffer(&png);
      ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
      ASSERT_TRUE(wide.save(&buffer, "PNG"));
      m->setData("image/png", png);
    } else {
      m->setImageData(wide);
    }
    QGuiApplication::clipboard()->setMimeData(m);
    messages_.clear();
    testing::runCommand(form, "ActFileNewFromCB");
    ASSERT_EQ(messages_.shown().size(), 1u);
    // The message gives the picture's size and then the size kept: 10050 x 3 cut to 10000 x 3.
    EXPECT_EQ(messages_.shown().front().text, formatRes(kResClipCut, {10050, 3, 10000, 3}));
    TDrawWindowWidget* w = form.activeDrawWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->window().paper().width(), 10000);
    EXPECT_EQ(w->window().paper().height(), 3);
    std::unique_ptr<TMTC> layer = exportLayer(w->window().paper(), 0);
    ASSERT_TRUE(layer);
    // Column 9999, the last one kept, still holds the fill colour.
    EXPECT_EQ(layer->getPixel(9999, 2), 0xFF336699u);
    w->window().exchangeModified(false);
    delete w->parentWidget();
  }

  // A picture that is there but damaged is named as such, never as missing.
  auto* broken = new QMimeData;
  std::vector<uint8_t> png = encodePng(picture, 0, true);
  // One byte in the middle is flipped with 0x55, so the PNG is present but its data is damaged.
  png[png.size() / 2] ^= 0x55;
  broken->setData("image/png", bytesOf(png));
  QGuiApplication::clipboard()->setMimeData(broken);
  messages_.clear();
  testing::runCommand(form, "ActFileNewFromCB");
  ASSERT_EQ(messages_.shown().size(), 1u);
  // The one message shown must not contain the text of string 65172.
  EXPECT_EQ(messages_.shown().front().text.find(resString(65172)), std::string::npos);
}

// Pictures larger than 10,000 pixels a side, by any measure, come in cut to
// their top left 10,000 x 10,000 through both clipboard commands, which say
// so; a picture of the largest size comes in whole without a word.
TEST_F(PictureKinds, ClipboardPicturesOfAnySizeAreClampedTo10000) {
  TMainForm form;
  form.show();
  constexpr uint32_t kColour = 0x336699;
  const struct {
    const char* what;
    const char* mime;
    std::vector<uint8_t> bytes;
    int32_t fromWidth, fromHeight, width, height;
  } cases[] = {
      {"PNG 10001 x 10001", "image/png", testing::flatPng(10001, 10001, kColour), 10001, 10001, 10000, 10000},
      {"PNG 70000 x 10", "image/png", testing::flatPng(70000, 10, kColour), 70000, 10, 10000, 10},
      {"BMP 70000 x 10", "image/bmp", testing::flatBmp(70000, 10, kColour), 70000, 10, 10000, 10},
      {"PNG 10000 x 3", "image/png", testing::flatPng(10000, 3, kColour), 10000, 3, 10000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* command : {"ActFileNewFromCB", "ActEditPasteNew"}) {
      SCOPED_TRACE(command);
      const bool fresh = std::string(command) == "ActFileNewFromCB";
      auto* m = new QMimeData;
      m->setData(c.mime, bytesOf(c.bytes));
      QGuiApplication::clipboard()->setMimeData(m);
      // A paste needs a 40 x 30 target; the window from the previous command was deleted at the
      // end of its iteration.
      if (!fresh) {
      ASSERT_NE(form.newDrawWindow(QStringLiteral("target"), 40, 30, 72), nullptr);
    }
      messages_.clear();
      testing::runCommand(form, command);
      const bool cut = c.fromWidth != c.width || c.fromHeight != c.height;
      // Only a cut gives a message; 10000 x 3 comes in whole with none.
      ASSERT_EQ(messages_.shown().size(), cut ? 1u : 0u);
      if (cut) {
        EXPECT_EQ(messages_.shown().front().text, formatRes(kResClipCut, {c.fromWidth, c.fromHeight, c.width, c.height}));
      }
      TDrawWindowWidget* w = form.activeDrawWindow();
      ASSERT_NE(w, nullptr);
      TPaper& doc = w->window().paper();
      // A new document has the picture as its only layer; a paste is the document's last layer.
      const CLayerData* layer = doc.getLayer(fresh ? 0 : doc.layerCount() - 1);
      ASSERT_NE(layer, nullptr);
      // A pasted layer covers the document (40 x 30) as well.
      EXPECT_EQ(layer->imageWidth(), fresh ? c.width : std::max(c.width, 40));
      EXPECT_EQ(layer->imageHeight(), fresh ? c.height : std::max(c.height, 30));
      // The bottom-right kept pixel, shifted by the layer's offset into its image, must hold the
      // opaque colour.
      EXPECT_EQ(layer->image->getPixel(c.width - 1 + layer->offsetX, c.height - 1 + layer->offsetY),
                0xFF000000u | kColour);
      if (fresh) {
        EXPECT_EQ(doc.width(), c.width);
        EXPECT_EQ(doc.height(), c.height);
      }
      w->window().exchangeModified(false);
      delete w->parentWidget();
    }
  }
}

// A JPEG pasted opens as File > Open shows it: turned as its EXIF block says,
// even where the toolkit offers its own unturned picture of it beside.
TEST_F(PictureKinds, APastedJpegIsTurnedAsItsExifSays) {
  TMainForm form;
  form.show();
  TMTC picture;
  fillQuadrants(picture);
  const std::vector<uint8_t> jpeg = jpegWithExif(picture, 6);
  QImage asStored(64, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) asStored.setPixel(x, y, picture.getPixel(x, y));
  for (const char* command : {"ActFileNewFromCB", "ActEditPasteNew"}) {
    SCOPED_TRACE(command);
    const bool fresh = std::string(command) == "ActFileNewFromCB";
    auto* m = new QMimeData;
    // The toolkit's image is the picture unturned, offered beside the JPEG's own bytes; the test
    // expects the JPEG to be the one used.
    m->setImageData(asStored);
    m->setData("image/jpeg", bytesOf(jpeg));
    QGuiApplication::clipboard()->setMimeData(m);
    if (!fresh) {
      ASSERT_NE(form.newDrawWindow(QStringLiteral("target"), 40, 30, 72), nullptr);
    }
    testing::runCommand(form, command);
    TDrawWindowWidget* w = form.activeDrawWindow();
    ASSERT_NE(w, nullptr);
    const CLayerData* pasted = w->window().paper().getLayer(fresh ? 0 : 1);
    // Turned, the picture is 32 x 64; into the 40 x 30 document, the pasted layer is 40 wide and
    // 64 high.
    ASSERT_EQ(pasted->imageWidth(), fresh ? 32 : 40);  // a pasted layer covers the document too
    ASSERT_EQ(pasted->imageHeight(), 64);
    // Turned a quarter clockwise: blue top left, red top right, white bottom left, green bottom right.
    const uint32_t corners[4] = {kBlue, kRed, kWhite, kGreen};
    // The centres of the four quadrants in the turned 32 x 64 picture.
    const TPoint at[4] = {{8, 16}, {24, 16}, {8, 48}, {24, 48}};
    for (int i = 0; i < 4; ++i)
      EXPECT_LE(channelGap(pasted->image->getPixel(at[i].X + pasted->offsetX, at[i].Y + pasted->offsetY), corners[i]),
                24)
          << i;
    w->window().exchangeModified(false);
    delete w->parentWidget();
  }
}

// A picture another program names but does not hand over in the window
// system's time is said to be too large to take, not missing.
TEST_F(PictureKinds, APictureThatDoesNotArriveIsNamedNotMissing) {
  // Names image/bmp as offered, but retrieveData returns an empty QVariant, so the data never
  // arrives when asked for.
  class Withheld final : public QMimeData {
   public:
    QStringList formats() const override { return {QStringLiteral("image/bmp")}; }
    bool hasFormat(const QString& mime) const override { return mime == QStringLiteral("image/bmp"); }

   protected:
    QVariant retrieveData(const QString&, QMetaType) const override { return {}; }
  };
  TMainForm form;
  form.show();
  // The target gives Paste a document; both commands must leave it with its one layer and add no
  // window.
  TDrawWindowWidget* target = form.newDrawWindow(QStringLiteral("target"), 40, 30, 72);
  ASSERT_NE(target, nullptr);
  for (const char* command : {"ActFileNewFromCB", "ActEditPasteNew"}) {
    SCOPED_TRACE(command);
    QGuiApplication::clipboard()->setMimeData(new Withheld);
    messages_.clear();
    testing::runCommand(form, command);
    ASSERT_EQ(messages_.shown().size(), 1u);
    // The message names the format that was offered, image/bmp.
    EXPECT_EQ(messages_.shown().front().text, formatRes(kResClipNoData, {std::string("image/bmp")}));
    EXPECT_EQ(form.drawWindows().size(), 1);
    EXPECT_EQ(target->window().paper().layerCount(), 1);
  }
}

}  // namespace
}  // namespace pg
