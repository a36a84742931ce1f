// Pictures, layer records and areas through the in-process clipboard: what
// goes on comes back, large pictures go through the clipboard file, and
// foreign data is bounded.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/block_image.h"
#include "document/layer_data.h"
#include "io/clipboard_image.h"
#include "io/image_codecs.h"
#include "platform/clipboard.h"
#include "../test_support/plane_pixels.h"
#include "../test_support/clipboard_fixture.h"
#include "../test_support/temp_folder.h"

namespace pg {
namespace {

// Every test runs on the fixture's in-memory clipboard; the tests below also use its clip_ and
// dir_ members.
class ClipboardImage : public testing::MemoryClipboardTest {};

// Multiplying by 2654435761 wraps modulo 2^32 and scatters the small sum x * 7 + y * 131 over all
// four bytes, alpha included, so neighbouring pixels differ and most are partly transparent; (0,
// 0) gives 0.
void fillPattern(TMTC& p) {
  testing::fillWith(p, [](int32_t x, int32_t y) { return uint32_t(x * 7 + y * 131) * 2654435761u; });
}

TEST_F(ClipboardImage, PicturesComeBackWithOrWithoutAlpha) {
  TMTC src(40, 30);
  fillPattern(src);
  ASSERT_TRUE(clipboardEmpty(true));
  ASSERT_TRUE(putClipboardImage32(src, SRectXYWH{5, 6, 100, 10}));  // clipped to 35 x 10
  ASSERT_TRUE(canPasteImage());
  std::unique_ptr<TMTC> back = getClipboardImage();
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Width, 35);
  ASSERT_EQ(back->Height, 10);
  EXPECT_EQ(back->getPixel(0, 0), src.getPixel(5, 6));
  // With the origin at (5, 6), pixel (34, 9) of the copy is source (5 + 34, 6 + 9) = (39, 15), the
  // last column the clip keeps.
  EXPECT_EQ(back->getPixel(34, 9), src.getPixel(39, 15));

  ASSERT_TRUE(putClipboardImage24(src, SRectXYWH{0, 0, 40, 30}));
  back = getClipboardImage();
  ASSERT_TRUE(back);
  // The 24-bit copy keeps the colour channels and comes back with alpha forced to 0xFF.
  EXPECT_EQ(back->getPixel(3, 4), src.getPixel(3, 4) | 0xFF000000u);
  // The rectangle lies wholly outside the 40 x 30 plane, so nothing is left after clipping and the
  // copy is refused.
  EXPECT_FALSE(putClipboardImage32(src, SRectXYWH{50, 50, 10, 10}));
}

TEST_F(ClipboardImage, LargePicturesGoThroughTheClipboardFile) {
  TMTC big(2048, 2048);
  fillPattern(big);
  ASSERT_TRUE(clipboardEmpty(true));
  ASSERT_TRUE(putClipboardImage32(big, SRectXYWH{0, 0, 2048, 2048}));
  // A copy of this size is written to the clipboard file instead of being held in the clipboard.
  EXPECT_TRUE(std::filesystem::exists(clipboardFile()));
  std::unique_ptr<TMTC> back = getClipboardImage();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getPixel(2047, 0), big.getPixel(2047, 0));
  EXPECT_EQ(back->getPixel(1000, 1500), big.getPixel(1000, 1500));
  // Another program asking for the PNG gets it, made from the file.
  bool rendered = clipboardReadFormat(kClipPng, [&](const uint8_t* data, size_t size) {
    TMTC p;
    int32_t dpi = 0;
    // The pixel checked lies near the bottom of the picture, so the PNG must be built from the
    // whole file.
    return decodePng(data, size, p, dpi) == kRcOk && p.getPixel(5, 2040) == big.getPixel(5, 2040);
  });
  EXPECT_TRUE(rendered);

  // A copy that is see-through everywhere stays so through the file.
  TMTC clear(2048, 2048);
  // The mask leaves alpha at zero in every pixel. The comparison includes the alpha byte, so each
  // colour must come back unchanged under a zero alpha.
  testing::fillWith(clear, [](int32_t x, int32_t y) { return uint32_t(x + y) & 0xFFFFFFu; });
  ASSERT_TRUE(putClipboardImage32(clear, SRectXYWH{0, 0, 2048, 2048}));
  back = getClipboardImage();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getPixel(300, 40), clear.getPixel(300, 40));

  // A smaller copy removes the older file.
  ASSERT_TRUE(putClipboardImage32(big, SRectXYWH{0, 0, 10, 10}));
  EXPECT_FALSE(std::filesystem::exists(clipboardFile()));

  // With the file switched off the large copy goes to the clipboard itself.
  setClipboardFile("");
  // Without the file, the same 2048 x 2048 copy must still succeed and read back.
  ASSERT_TRUE(putClipboardImage32(big, SRectXYWH{0, 0, 2048, 2048}));
  back = getClipboardImage();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getPixel(77, 1999), big.getPixel(77, 1999));
}

// The clipboard file is written a row at a time straight from the copied
// plane: byte for byte the 32-bit BMP of the rectangle cut out (with alpha,
// or made opaque), and a paste's tiles hold the pixels the plane read gives.
TEST_F(ClipboardImage, TheClipboardFileIsTheRectanglesBmpAndReadsBackIntoTiles) {
  // The plane is larger than 2048 in both directions. The third case is clipped: x from -50 to
  // 2350 becomes 0 to 2100, and y from 100 to 2100 becomes 100 to 2060, which gives 2100 x 1960.
  TMTC big(2100, 2060);
  fillPattern(big);
  struct SCase {
    SRectXYWH rect;
    bool opaque;
  };
  for (const SCase& c : {SCase{{30, 20, 2048, 2040}, false}, SCase{{0, 0, 2100, 2060}, true},
                         SCase{{-50, 100, 2400, 2000}, false}}) {
    // The case label is added to each failure message.
    const std::string what = std::to_string(c.rect.X) + "," + std::to_string(c.rect.Y) + (c.opaque ? " opaque" : "");
    ASSERT_TRUE(clipboardEmpty(true));
    ASSERT_TRUE(c.opaque ? putClipboardImage24(big, c.rect) : putClipboardImage32(big, c.rect)) << what;
    TRect r = xywhToRect(c.rect);
    ASSERT_TRUE(big.clipRect(r));
    TMTC part(r.Right - r.Left, r.Bottom - r.Top);
    // The expected picture is cut from the plane by hand. In the opaque case 0xFF000000 is OR'd
    // into each pixel, as the 24-bit copy does.
    testing::fillWith(part, [&](int32_t x, int32_t y) {
      return big.getPixel(r.Left + x, r.Top + y) | (c.opaque ? 0xFF000000u : 0u);
    });
    const std::string reference = dir_.file("reference.bmp");
    // The clipboard file must equal this 32-bit BMP byte for byte, header fields included, so the
    // resolution argument of 0 matters too.
    ASSERT_EQ(bmpSaveImage(reference, part, 0, true), kRcOk);
    std::vector<uint8_t> written, expected;
    ASSERT_EQ(readWholeFile(clipboardFile(), written), kRcOk);
    ASSERT_EQ(readWholeFile(reference, expected), kRcOk);
    EXPECT_TRUE(written == expected) << what;

    std::unique_ptr<TMTC> plane = getClipboardImage();
    // The tiled paste must match the plain plane in size and in every pixel.
    std::unique_ptr<CBlockVMTC> tiles = getClipboardTiles();
    ASSERT_TRUE(plane && tiles) << what;
    ASSERT_EQ(tiles->width(), plane->Width) << what;
    ASSERT_EQ(tiles->height(), plane->Height) << what;
    bool same = true;
    for (int32_t y = 0; y < plane->Height && same; ++y)
      for (int32_t x = 0; x < plane->Width && same; ++x) same = tiles->getPixel(x, y) == plane->getPixel(x, y);
    EXPECT_TRUE(same) << what;
  }
}

TEST_F(ClipboardImage, LayerRecordsAndAreasRoundTripAndForeignRecordsAreBounded) {
  CLayerData layer;
  ASSERT_TRUE(layer.createImage(64, 48, 3));
  layer.width = 60;
  layer.height = 40;
  layer.name = "ink";
  layer.opacity = 120;
  layer.blendMode = 5;
  layer.visible = true;
  layer.protectAlpha = true;
  layer.offsetX = 3;
  layer.offsetY = 2;
  ASSERT_TRUE(putClipLayerAttr(layer));
  // The box keeps its negative X as given; the test reads it back as -4.
  ASSERT_TRUE(putClipBox(SRectXYWH{-4, 7, 20, 30}));
  ASSERT_TRUE(clipHasLayerAttr());
  SClipLayerAttr attr;
  std::string name;
  ASSERT_TRUE(getClipLayerAttr(attr, name));
  EXPECT_EQ(name, "ink");
  EXPECT_EQ(attr.flags() & 0x40, 0x40u);
  CLayerData other;
  ASSERT_TRUE(other.createImage(64, 48, 3));
  other.width = 60;
  other.height = 40;
  // Applying the record with the name pointer copies every attribute set on the first layer,
  // including the name.
  applyLayerAttrRecord(other, attr, &name);
  EXPECT_EQ(other.name, "ink");
  EXPECT_EQ(other.opacity, 120);
  EXPECT_EQ(other.blendMode, 5);
  EXPECT_TRUE(other.visible);
  EXPECT_TRUE(other.protectAlpha);
  EXPECT_EQ(other.offsetX, 3);
  EXPECT_EQ(other.offsetY, 2);
  SRectXYWH box;
  ASSERT_TRUE(getClipBox(box));
  EXPECT_EQ(box.X, -4);
  EXPECT_EQ(box.Height, 30);

  std::vector<uint8_t> record(88, 0);
  std::memcpy(record.data(), "KLYR", 4);
  // Byte 4 is read as a size. With 80, the eight bytes from offset 80 to the end of the data are
  // taken as the name, even though no zero ends them.
  record[4] = 80;
  std::memset(record.data() + 80, 'a', 8);  // a name without its zero
  EXPECT_TRUE(parseClipLayerAttr(record.data(), record.size(), attr, name));
  EXPECT_EQ(name, "aaaaaaaa");
  record[4] = 71;
  EXPECT_FALSE(parseClipLayerAttr(record.data(), record.size(), attr, name));  // below 72
  record[4] = 81;
  EXPECT_FALSE(parseClipLayerAttr(record.data(), record.size(), attr, name));  // past the data
  record[4] = 80;
  record[0] = 'X';
  EXPECT_FALSE(parseClipLayerAttr(record.data(), record.size(), attr, name));  // tag
}

TEST_F(ClipboardImage, ForeignPngPastesAndNothingElseDoes) {
  ASSERT_TRUE(clipboardEmpty(true));
  EXPECT_FALSE(canPasteImage());
  EXPECT_FALSE(getClipboardImage());
  TMTC src(4, 4);
  fillPattern(src);
  // Giving up ownership first makes the PNG set next count as data from another program, not the
  // process's own copy.
  clip_.releaseOwnership();
  ASSERT_TRUE(clipboardSetHandle(kClipPng, encodePng(src, 0, false)));
  ASSERT_TRUE(canPasteImage());
  std::unique_ptr<TMTC> back = getClipboardImage();
  ASSERT_TRUE(back);
  // The PNG was encoded without alpha, so the pixel comes back opaque.
  EXPECT_EQ(back->getPixel(2, 3), src.getPixel(2, 3) | 0xFF000000u);
  clip_.releaseOwnership();
  // Only the first four bytes of a PNG signature are present, so no picture is made from them.
  ASSERT_TRUE(clipboardSetHandle(kClipPng, std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));
  EXPECT_FALSE(getClipboardImage());
}

}  // namespace
}  // namespace pg
