/*
 * Checks the BMP reading and writing code from both sides. Files are saved and read back, a
 * picture saved band by band is compared byte for byte with one saved whole, and DIB blocks are
 * exported and re-imported. BmpBuilder holds the header structs and raw byte sections that a test
 * edits before calling fileBytes or dibBytes, and expectBuilderPicture recomputes each pixel from
 * the builder's formula. The refusal tests apply one edit per case to a valid 3 x 2 picture and
 * check that the reader returns false without resizing the target plane.
 */
#include "core/bmp_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "test_support/plane_pixels.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

namespace fs = std::filesystem;

using testing::fillRandom;
using testing::TempFolder;

// Reads through stream buffer iterators in binary mode, so every byte comes back as stored, with
// none skipped or translated.
std::vector<uint8_t> slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a BMP file: headers, optional masks, a gap, then the rows.
struct BmpBuilder {
  SBmpFileHeader fh;
  SBmpInfoHeader ih;
  std::vector<uint8_t> masks;  // written right after the info header
  std::vector<uint8_t> gap;    // written after the masks
  std::vector<uint8_t> rows;

  // A w x h picture of the given depth whose file row i, pixel x holds
  // (i * 16 + x) in blue, x in green, i in red and 0x80 | i in alpha.
  BmpBuilder(int32_t w, int32_t h, int bits, bool topDown = false) {
    // 40 is the size of the plain info header; the refusal cases change it to 108 or 12 to see
    // those sizes rejected.
    ih.biSize = 40;
    ih.biWidth = w;
    // A negative height marks a top-down file, whose first stored row is the top of the picture.
    ih.biHeight = topDown ? -h : h;
    ih.biPlanes = 1;
    ih.biBitCount = static_cast<uint16_t>(bits);
    // Each row is padded to a multiple of 4 bytes: at 24 bits a width of 3 needs 9 bytes and gets
    // a stride of 12, while 32-bit rows never need padding.
    const int64_t stride = bits == 24 ? bmpStride24(w) : bmpStride32(w);
    rows.assign(static_cast<size_t>(stride * h), 0);
    for (int32_t i = 0; i < h; ++i)
      for (int32_t x = 0; x < w; ++x) {
        // Pixel x of file row i starts at i * stride + x * bytesPerPixel; for example, row 1,
        // pixel 2 of a 24-bit, 3-wide picture starts at 12 + 6 = 18.
        uint8_t* p = rows.data() + i * stride + x * (bits / 8);
        // The cast keeps the low byte, so i * 16 + x wraps on tall pictures; expectBuilderPicture
        // masks with 0xFF to match.
        p[0] = static_cast<uint8_t>(i * 16 + x);
        p[1] = static_cast<uint8_t>(x);
        p[2] = static_cast<uint8_t>(i);
        // 24-bit rows carry no alpha byte; the reader is expected to supply 0xFF instead.
        if (bits == 32) p[3] = static_cast<uint8_t>(0x80 | i);
      }
  }
  // 54 bytes are the 14-byte file header followed by the 40-byte info header.
  std::vector<uint8_t> fileBytes() {
    std::vector<uint8_t> out(54);
    // A pixel offset that a test set itself is written unchanged, which lets cases point it inside
    // the headers or past the end; zero means the offset just after the masks and the gap.
    fh.bfOffBits = fh.bfOffBits ? fh.bfOffBits : static_cast<uint32_t>(54 + masks.size() + gap.size());
    writeBmpFileHeader(fh, out.data());
    writeBmpInfoHeader(ih, out.data() + 14);
    out.insert(out.end(), masks.begin(), masks.end());
    out.insert(out.end(), gap.begin(), gap.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
  }
  // Unlike fileBytes, there is no file header and so no pixel offset: a reader must find the rows
  // from the info header, the masks and the gap alone.
  std::vector<uint8_t> dibBytes() {
    std::vector<uint8_t> out(40);
    writeBmpInfoHeader(ih, out.data());
    out.insert(out.end(), masks.begin(), masks.end());
    out.insert(out.end(), gap.begin(), gap.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
  }
};

// Each value becomes four bytes, lowest first: 0x00FF0000 gives 00 00 FF 00.
std::vector<uint8_t> le32s(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

// The picture of BmpBuilder as it must arrive: upright, picture row r is file
// row (h - 1 - r) for a bottom-up file.
void expectBuilderPicture(const TMTC& plane, int32_t w, int32_t h, int bits, bool topDown) {
  ASSERT_EQ(plane.Width, w);
  ASSERT_EQ(plane.Height, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // i is the file row that holds picture row y; in a bottom-up file of height 4, picture row 0
      // is file row 3.
      const uint32_t i = static_cast<uint32_t>(topDown ? y : h - 1 - y);
      const uint32_t alpha = bits == 32 ? (0x80 | i) : 0xFF;
      // Packs blue, green, red and alpha from the low byte up; for i = 1, x = 2 at 32 bits this is
      // 0x81010212.
      const uint32_t expected = ((i * 16 + x) & 0xFF) | (x & 0xFF) << 8 | (i & 0xFF) << 16 | alpha << 24;
      ASSERT_EQ(plane.getPixel(x, y), expected) << x << "," << y;
    }
}

// ------------------------------------------------------------------- headers

TEST(BmpHeaders, StridesResolutionsAndHeaderFields) {
  struct Case {
    int32_t width, stride24;
  };
  // Width 1 has 3 bytes padded to 4, width 4 has 12 bytes with no padding, and width 5 has 15
  // bytes padded to 16.
  for (const Case& c : {Case{1, 4}, Case{3, 12}, Case{4, 12}, Case{5, 16}}) {
    TMTC plane(c.width, 2);
    SBmpInfoHeader h;
    EXPECT_EQ(makeBmpInfo24(plane, h, 72), c.stride24) << c.width;
    EXPECT_EQ(h.biSizeImage, static_cast<uint32_t>(2 * c.stride24));
  }
  TMTC plane(3, 5);
  SBmpInfoHeader h;
  // A 32-bit row of width 3 is 12 bytes, so the image size is 12 * 5 = 60.
  EXPECT_EQ(planeBmpInfo32(plane, h, 96), 12);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biHeight, 5);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 32);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biSizeImage, 60u);
  // 96 dpi is stored as 3779 pixels per metre, and 72 dpi as 2834.
  EXPECT_EQ(h.biXPelsPerMeter, 3779);
  EXPECT_EQ(h.biYPelsPerMeter, 3779);
  EXPECT_EQ(h.biClrUsed, 0u);

  EXPECT_EQ(dpiToPixelsPerMeter(72), 2834);
  EXPECT_EQ(dpiToPixelsPerMeter(96), 3779);
  EXPECT_EQ(dpiToPixelsPerMeter(2147483647), 2147483647);  // saturates
  // Converting a dpi to pixels per metre and back must return the same dpi for these common
  // values.
  for (int32_t dpi : {1, 72, 96, 150, 300, 350, 600, 1200}) {
    h.biXPelsPerMeter = dpiToPixelsPerMeter(dpi);
    EXPECT_EQ(bmpInfoDpi(h), dpi);
  }
  h.biXPelsPerMeter = 2834;
  // The resolution is read from 40-, 108- and 124-byte headers; the 12-byte header yields 0.
  for (uint32_t size : {40u, 108u, 124u}) {
    h.biSize = size;
    EXPECT_EQ(bmpInfoDpi(h), 72);
  }
  h.biSize = 12;
  EXPECT_EQ(bmpInfoDpi(h), 0);

  uint8_t bytes[40];
  // Fields in struct order, including a negative width and height, an x resolution of -1 and
  // compression 3, check that signed and unusual values survive a write and a read.
  SBmpInfoHeader odd{40, -7, -9, 1, 32, 3, 123, -1, 5, 3, 2};
  writeBmpInfoHeader(odd, bytes);
  SBmpInfoHeader back = readBmpInfoHeader(bytes);
  // The width is compared as its four raw bytes.
  EXPECT_EQ(std::memcmp(&back.biWidth, &odd.biWidth, 4), 0);
  EXPECT_EQ(back.biHeight, -9);
  EXPECT_EQ(back.biXPelsPerMeter, -1);
  EXPECT_EQ(back.biClrImportant, 2u);
  EXPECT_EQ(bytes[4], 0xF9);  // little-endian
}

// --------------------------------------------------------------- round trips

TEST(BmpFile, Save24ThenReadRoundTripsUpright) {
  TempFolder dir;
  for (int32_t w : {1, 3, 4, 7}) {
    for (int32_t h : {1, 2, 5}) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h);
      TMTC src(w, h);
  fillRandom(src, static_cast<uint32_t>(w * 31 + h));
      const std::string name = dir.file("p.bmp");
      ASSERT_TRUE(saveBmp24(src, name, 96));
      std::vector<uint8_t> bytes = slurp(name);
      const int64_t stride = bmpStride24(w);
      // The file has no palette: 54 header bytes, then stride * h bytes of rows.
      ASSERT_EQ(static_cast<int64_t>(bytes.size()), 54 + stride * h);
      const SBmpFileHeader fh = readBmpFileHeader(bytes.data());
      EXPECT_EQ(fh.bfType, kBmpMagic);
      EXPECT_EQ(fh.bfSize, bytes.size());
      EXPECT_EQ(fh.bfOffBits, 54u);
      for (int32_t row = 0; row < h; ++row)  // padding bytes are zero
        for (int64_t pad = 3 * w; pad < stride; ++pad) EXPECT_EQ(bytes[54 + row * stride + pad], 0);

      TMTC back;
      int32_t dpi = 0;
      auto file = CFileStream::open(name, CFileStream::Mode::Read);
      ASSERT_TRUE(file);
      ASSERT_TRUE(readBmp(back, *file, &dpi));
      EXPECT_EQ(dpi, 96);
      ASSERT_EQ(back.Width, w);
      ASSERT_EQ(back.Height, h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_EQ(back.getPixel(x, y), (src.getPixel(x, y) & 0xFFFFFF) | 0xFF000000u) << x << "," << y;
    }
  }
}

// A picture made band by band gives the bytes of the whole plane's file:
// every row asked for exactly once, in bands whose rows are the picture's
// own, for heights that are and are not multiples of the band.
TEST(BmpFile, APictureMadeBandByBandIsTheWholePlanesFile) {
  TempFolder dir;
  struct Case {
    int32_t w, h, bandRows;
  } cases[] = {{1, 1, 1}, {7, 5, 2}, {33, 64, 64}, {33, 65, 64}, {130, 37, 8}, {5, 3, 100}, {19, 200, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " in bands of " << c.bandRows);
    TMTC whole(c.w, c.h);
    fillRandom(whole, static_cast<uint32_t>(c.w * 7 + c.h));
    ASSERT_TRUE(saveBmp24(whole, dir.file("whole.bmp"), 150));
    // Counts how many times each row is requested, to prove that every row is produced exactly
    // once.
    std::vector<int32_t> asked(static_cast<size_t>(c.h), 0);
    // The band plane has the full picture's size, and each band covers the whole width and starts
    // at a multiple of bandRows; only the band's own rows are filled.
    const BmpBandMaker copyBand = [&](TBandPlane& plane, const SRectXYWH& band) {
      EXPECT_EQ(plane.size(), whole.size());
      EXPECT_EQ(band.X, 0);
      EXPECT_EQ(band.Width, c.w);
      EXPECT_EQ(band.Y % c.bandRows, 0);
      EXPECT_LE(band.Height, c.bandRows);
      for (int32_t y = band.Y; y < band.Y + band.Height; ++y) {
        ++asked[static_cast<size_t>(y)];
        std::memcpy(plane.pixelAt(0, y), whole.pixelAt(0, y), 4 * static_cast<size_t>(c.w));
      }
      return true;
    };
    // Only the size is passed, so every pixel that reaches the file must come through copyBand;
    // the cases include 65 rows in bands of 64 (a last band of one row) and bands taller than the
    // picture.
    ASSERT_TRUE(saveBmp24Bands(whole.size(), c.bandRows, copyBand, dir.file("bands.bmp"), 150));
    EXPECT_EQ(slurp(dir.file("bands.bmp")), slurp(dir.file("whole.bmp")));
    EXPECT_EQ(asked, std::vector<int32_t>(static_cast<size_t>(c.h), 1));
  }
}

// A band that cannot be made, or a size without pixels, writes nothing: an
// older file stays as it was.
TEST(BmpFile, ABandThatFailsLeavesTheOlderFile) {
  TempFolder dir;
  std::ofstream(dir.file("old.bmp")) << "old";
  int bands = 0;
  // The first call raises bands to 1 and succeeds; the second raises it to 2 and fails.
  const BmpBandMaker failSecond = [&](TBandPlane&, const SRectXYWH&) { return ++bands < 2; };
  EXPECT_FALSE(saveBmp24Bands(SSize{10, 10}, 4, failSecond, dir.file("old.bmp"), 72));
  // Saving stops at the failed band, with no third call.
  EXPECT_EQ(bands, 2);
  const BmpBandMaker any = [](TBandPlane&, const SRectXYWH&) { return true; };
  // Zero width and, on the next line, zero rows per band are refused before anything is written.
  EXPECT_FALSE(saveBmp24Bands(SSize{0, 10}, 4, any, dir.file("old.bmp"), 72));
  EXPECT_FALSE(saveBmp24Bands(SSize{10, 10}, 0, any, dir.file("old.bmp"), 72));
  EXPECT_EQ(slurp(dir.file("old.bmp")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // The folder holds only old.bmp, so no partly written file was left next to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("")), {}), 1);
}

TEST(BmpFile, OnePixelFileIs58Bytes) {
  TempFolder dir;
  TMTC plane(1, 1);
  *plane.pixelAt(0, 0) = 0x11223344;
  ASSERT_TRUE(saveBmp24(plane, dir.file("one.bmp"), 72));
  std::vector<uint8_t> bytes = slurp(dir.file("one.bmp"));
  // 54 header bytes plus one 3-byte row padded to 4 give 58; 0x0B12 is 2834 pixels per metre.
  const std::vector<uint8_t> want = {
      'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,  // info header: size, width, height, planes, bits
      0, 0, 0, 0, 4, 0, 0, 0,                            // compression, image bytes
      0x12, 0x0B, 0, 0, 0x12, 0x0B, 0, 0,                // 72 dpi as pixels a metre
      0, 0, 0, 0, 0, 0, 0, 0,                            //
      0x44, 0x33, 0x22, 0,                               // the pixel, padded to 4
  };
  EXPECT_EQ(bytes, want);
}

TEST(BmpFile, ThirtyTwoBitDibsRoundTripWithAlpha) {
  TMTC src(6, 4);
  fillRandom(src, 7);
  SBmpInfoHeader h;
  std::vector<uint8_t> bits;
  ASSERT_TRUE(exportDib32Rect(src, 72, SRectXYWH{0, 0, 6, 4}, bits, h));
  // 6 x 4 pixels at 4 bytes each, with no padding.
  ASSERT_EQ(bits.size(), 6u * 4 * 4);
  // The bottom row comes first.
  EXPECT_EQ(std::memcmp(bits.data(), src.pixelAt(0, 3), 24), 0);

  // A DIB block is the info header followed directly by the rows.
  std::vector<uint8_t> dib(40);
  writeBmpInfoHeader(h, dib.data());
  dib.insert(dib.end(), bits.begin(), bits.end());
  TMTC fresh;
  ASSERT_TRUE(readDibBlock(fresh, dib.data(), static_cast<int64_t>(dib.size())));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(fresh.getPixel(x, y), src.getPixel(x, y));

  // The same rows in a BMP file held in memory.
  std::vector<uint8_t> file(14);
  SBmpFileHeader fh;
  fh.bfSize = static_cast<uint32_t>(14 + dib.size());
  // 14 + 40: the rows start right after the two headers.
  fh.bfOffBits = 54;
  writeBmpFileHeader(fh, file.data());
  file.insert(file.end(), dib.begin(), dib.end());
  TMTC fromFile;
  ASSERT_TRUE(readBmpFromMemory(fromFile, file.data(), static_cast<int64_t>(file.size())));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(fromFile.getPixel(x, y), src.getPixel(x, y));
}

TEST(BmpFile, TwentyFourBitDibOfTheWholePlane) {
  TMTC src(5, 3);
  fillRandom(src, 11);
  SBmpInfoHeader h;
  std::vector<uint8_t> bits;
  ASSERT_TRUE(exportDib24(src, 300, h, bits));
  EXPECT_EQ(h.biBitCount, 24);
  // A 5-pixel row takes 15 bytes and is padded to 16, for 3 rows.
  EXPECT_EQ(h.biSizeImage, 16u * 3);
  ASSERT_EQ(bits.size(), 16u * 3);
  // Byte 15 is the pad at the end of the first stored row.
  EXPECT_EQ(bits[15], 0);  // padding
  std::vector<uint8_t> dib(40);
  writeBmpInfoHeader(h, dib.data());
  dib.insert(dib.end(), bits.begin(), bits.end());
  TMTC back;
  int32_t dpi = 0;
  ASSERT_TRUE(readDibBlock(back, dib.data(), static_cast<int64_t>(dib.size()), &dpi));
  EXPECT_EQ(dpi, 300);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(back.getPixel(x, y), src.getPixel(x, y) | 0xFF000000u);

  TMTC empty;
  // An empty plane is refused and leaves the output bytes empty.
  EXPECT_FALSE(exportDib24(empty, 72, h, bits));
  EXPECT_TRUE(bits.empty());
}

TEST(BmpFile, ExportedRectanglesAreClipped) {
  TMTC src(4, 4);
  fillRandom(src, 3);
  SBmpInfoHeader h;
  std::vector<uint8_t> bits;
  // The rectangle is clipped to the 4 x 4 plane: x 2 to 3 gives width 2, and y -1 to 0 keeps only
  // row 0, so 2 pixels of 4 bytes.
  ASSERT_TRUE(exportDib32Rect(src, 72, SRectXYWH{2, -1, 5, 2}, bits, h));
  EXPECT_EQ(h.biWidth, 2);
  EXPECT_EQ(h.biHeight, 1);
  ASSERT_EQ(bits.size(), 8u);
  EXPECT_EQ(std::memcmp(bits.data(), src.pixelAt(2, 0), 8), 0);
  // A rectangle starting at x = 4 lies wholly outside, so it is refused and the bytes are cleared.
  EXPECT_FALSE(exportDib32Rect(src, 72, SRectXYWH{4, 0, 3, 3}, bits, h));
  EXPECT_TRUE(bits.empty());
}

TEST(BmpFile, BottomUpAndTopDownPicturesArriveUpright) {
  // Both depths, both row orders and both entry points must produce the same upright picture.
  for (int bits : {24, 32}) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(::testing::Message() << bits << (topDown ? " top-down" : " bottom-up"));
      BmpBuilder b(3, 4, bits, topDown);
      std::vector<uint8_t> file = b.fileBytes();
      TMTC plane;
      ASSERT_TRUE(readBmpFromMemory(plane, file.data(), static_cast<int64_t>(file.size())));
      expectBuilderPicture(plane, 3, 4, bits, topDown);
      std::vector<uint8_t> dib = b.dibBytes();
      TMTC fromDib;
      ASSERT_TRUE(readDibBlock(fromDib, dib.data(), static_cast<int64_t>(dib.size())));
      expectBuilderPicture(fromDib, 3, 4, bits, topDown);
    }
  }
}

TEST(BmpFile, PixelOffsetAndPlainBitFieldsAreHonoured) {
  {  // a gap before the pixels, which the pixel offset skips
    BmpBuilder b(2, 2, 32);
    // The computed pixel offset becomes 54 + 10 = 64, past the 0xEE bytes.
    b.gap.assign(10, 0xEE);
    std::vector<uint8_t> file = b.fileBytes();
    TMTC plane;
    ASSERT_TRUE(readBmpFromMemory(plane, file.data(), static_cast<int64_t>(file.size())));
    expectBuilderPicture(plane, 2, 2, 32, false);
  }
  {  // an offset inside the headers: the pixels follow the headers
    BmpBuilder b(2, 2, 24);
    b.fh.bfOffBits = 20;
    std::vector<uint8_t> file = b.fileBytes();
    TMTC plane;
    ASSERT_TRUE(readBmpFromMemory(plane, file.data(), static_cast<int64_t>(file.size())));
    expectBuilderPicture(plane, 2, 2, 24, false);
  }
  {  // BI_BITFIELDS with biClrUsed 3 and the plain masks
    BmpBuilder b(2, 3, 32);
    b.ih.biCompression = kBiBitFields;
    b.ih.biClrUsed = 3;
    b.masks = le32s({0x00FF0000, 0x0000FF00, 0x000000FF});
    std::vector<uint8_t> file = b.fileBytes();
    TMTC plane;
    ASSERT_TRUE(readBmpFromMemory(plane, file.data(), static_cast<int64_t>(file.size())));
    expectBuilderPicture(plane, 2, 3, 32, false);
    // In a DIB the masks follow the header whatever biClrUsed says.
    b.ih.biClrUsed = 0;
    std::vector<uint8_t> dib = b.dibBytes();
    TMTC fromDib;
    ASSERT_TRUE(readDibBlock(fromDib, dib.data(), static_cast<int64_t>(dib.size())));
    expectBuilderPicture(fromDib, 2, 3, 32, false);
  }
  {  // a DIB with a colour table before its rows
    BmpBuilder b(2, 2, 24);
    b.ih.biClrUsed = 2;
    // Two colour table entries of 4 bytes each make the 8-byte gap that the DIB reader must skip.
    b.gap.assign(8, 0x55);
    std::vector<uint8_t> dib = b.dibBytes();
    TMTC plane;
    ASSERT_TRUE(readDibBlock(plane, dib.data(), static_cast<int64_t>(dib.size())));
    expectBuilderPicture(plane, 2, 2, 24, false);
  }
}

// ------------------------------------------------------------------ refusals

TEST(BmpFile, RefusedAndHostileHeaders) {
  // One edit to a valid file per case, with what the reader reports before refusing it.
  struct Case {
    const char* what;
    void (*edit)(BmpBuilder&);
    int32_t dpi;        // what the reader reports (-1: left as it was)
    bool dibRefusedToo;  // the same header is refused in a DIB block
  };
  const Case cases[] = {
      {"not BM", [](BmpBuilder& b) { b.fh.bfType = 0x4D42 + 1; }, -1, false},
      {"8 bits", [](BmpBuilder& b) { b.ih.biBitCount = 8; }, 72, true},
      {"16 bits", [](BmpBuilder& b) { b.ih.biBitCount = 16; }, 72, true},
      {"RLE", [](BmpBuilder& b) { b.ih.biCompression = 1; }, 72, true},
      {"JPEG inside", [](BmpBuilder& b) { b.ih.biCompression = 4; }, 72, true},
      {"header of 108", [](BmpBuilder& b) { b.ih.biSize = 108; }, 72, true},
      {"header of 12", [](BmpBuilder& b) { b.ih.biSize = 12; }, 0, true},
      {"bit fields, biClrUsed 0",
       [](BmpBuilder& b) {
         // In a file with biClrUsed 0 this is refused, yet the DIB of the same bytes is accepted.
         b.ih.biCompression = kBiBitFields;
         b.masks = le32s({0xFF0000, 0xFF00, 0xFF});
       },
       72, false},  // in a DIB the masks follow the header whatever biClrUsed says
      {"bit fields, swapped masks",
       [](BmpBuilder& b) {
         b.ih.biCompression = kBiBitFields;
         b.ih.biClrUsed = 3;
         // The masks name the channels in the opposite order to the plain layout, which is refused
         // rather than read.
         b.masks = le32s({0xFF, 0xFF00, 0xFF0000});
       },
       72, true},
      {"bit fields, masks cut off",
       [](BmpBuilder& b) {
         b.ih.biCompression = kBiBitFields;
         b.ih.biClrUsed = 3;
         // With the rows removed and only two masks, the data ends inside the mask section.
         b.rows.clear();
         b.masks = le32s({0xFF0000, 0xFF00});
       },
       72, true},
      {"width 0", [](BmpBuilder& b) { b.ih.biWidth = 0; }, 72, true},
      {"negative width", [](BmpBuilder& b) { b.ih.biWidth = -4; }, 72, true},
      {"height 0", [](BmpBuilder& b) { b.ih.biHeight = 0; }, 72, true},
      {"width past the limit", [](BmpBuilder& b) { b.ih.biWidth = 10001; }, 72, true},
      {"height past the limit", [](BmpBuilder& b) { b.ih.biHeight = -10001; }, 72, true},
      {"most negative height", [](BmpBuilder& b) { b.ih.biHeight = INT32_MIN; }, 72, true},
      {"largest width", [](BmpBuilder& b) { b.ih.biWidth = INT32_MAX; }, 72, true},
      {"10000 x 10000 without the pixels",
       [](BmpBuilder& b) {
         // The header claims 10000 x 10000 while only the 3 x 2 rows follow.
         b.ih.biWidth = 10000;
         b.ih.biHeight = 10000;
       },
       72, true},
      {"pixel offset past the end", [](BmpBuilder& b) { b.fh.bfOffBits = 0xFFFFFFF0u; }, 72, false},
      {"pixel offset leaving too few rows", [](BmpBuilder& b) { b.fh.bfOffBits = 60; }, 72, false},
      {"last row short", [](BmpBuilder& b) { b.rows.pop_back(); }, 72, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpBuilder b(3, 2, 32);
    // 2834 pixels per metre is reported as 72 dpi by every case whose info header is read before
    // the refusal.
    b.ih.biXPelsPerMeter = 2834;
    c.edit(b);
    std::vector<uint8_t> file = b.fileBytes();
    // The 2 x 2 size is a marker: a refusal must leave it unchanged.
    TMTC plane(2, 2);
    int32_t dpi = -1;
    EXPECT_FALSE(readBmpFromMemory(plane, file.data(), static_cast<int64_t>(file.size()), &dpi));
    EXPECT_EQ(dpi, c.dpi);
    // Refused before the plane was touched.
    EXPECT_EQ(plane.Width, 2);
    EXPECT_EQ(plane.Height, 2);
    if (c.dibRefusedToo) {
      std::vector<uint8_t> dib = b.dibBytes();
      EXPECT_FALSE(readDibBlock(plane, dib.data(), static_cast<int64_t>(dib.size())));
    }
  }
}

TEST(BmpFile, EveryCutOfAValidFileIsRefused) {
  for (int bits : {24, 32}) {
    BmpBuilder b(3, 3, bits);
    std::vector<uint8_t> file = b.fileBytes();
    std::vector<uint8_t> dib = b.dibBytes();
    TMTC plane;
    // Every strict prefix of the file, from 0 bytes up, must be refused; the uncut file is
    // accepted below.
    for (size_t n = 0; n < file.size(); ++n) {
      std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_FALSE(readBmpFromMemory(plane, cut.data(), static_cast<int64_t>(cut.size()))) << bits << " " << n;
    }
    for (size_t n = 0; n < dib.size(); ++n) {
      std::vector<uint8_t> cut(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_FALSE(readDibBlock(plane, cut.data(), static_cast<int64_t>(cut.size()))) << bits << " " << n;
    }
    EXPECT_TRUE(readBmpFromMemory(plane, file.data(), static_cast<int64_t>(file.size())));
    EXPECT_TRUE(readDibBlock(plane, dib.data(), static_cast<int64_t>(dib.size())));
  }
  TMTC plane;
  // A null pointer is refused even when a size is given.
  EXPECT_FALSE(readBmpFromMemory(plane, nullptr, 100));
  EXPECT_FALSE(readDibBlock(plane, nullptr, 100));
}

TEST(BmpFile, FailedSavesLeaveNoFileBehind) {
  TempFolder dir;
  TMTC plane(2, 2);
  fillRandom(plane, 1);
  // The folder "missing" does not exist, so the file cannot be created.
  EXPECT_FALSE(saveBmp24(plane, dir.file("missing/x.bmp"), 72));
  TMTC empty;
  EXPECT_FALSE(saveBmp24(empty, dir.file("e.bmp"), 72));
  EXPECT_FALSE(fs::exists(dir.file("e.bmp")));
  std::ofstream(dir.file("old.bmp")) << "old";
  ASSERT_TRUE(saveBmp24(plane, dir.file("old.bmp"), 72));
  // The old file is replaced: 54 header bytes plus two rows of 6 bytes padded to 8.
  EXPECT_EQ(slurp(dir.file("old.bmp")).size(), 54u + 8 * 2);
  // Only old.bmp remains, so the save left no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("")), {}), 1);
}

}  // namespace
}  // namespace pg
