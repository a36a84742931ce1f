// BMP files as other programs write them: every header size, palette depth,
// 16 and 32 bits with and without bit fields, RLE, top-down rows; each must
// give the same 4 x 2 picture. And the refusals that name their real cause.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/chunk_head.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/picture_tiles.h"
#include "../test_support/temp_folder.h"

namespace pg {
namespace bmp_variants_test {

// The picture every variant holds: top row red, green, blue, white; bottom
// row black, grey 0x80, yellow, cyan (as 0xAARRGGBB).
constexpr uint32_t kPicture[2][4] = {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu},
                                     {0xFF000000u, 0xFF808080u, 0xFFFFFF00u, 0xFF00FFFFu}};

struct SBmpSpec {
  uint32_t headerSize = 40;
  uint16_t bits = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks = {};  // after a 40-byte header, or inside a larger one
  bool topDown = false;
  uint32_t alphaByte = 0;  // the fourth byte of 32-bit pixels
  uint32_t gap = 0;        // bytes between the palette and the pixels
};

void le(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The palette of the picture's eight colours (index = x + 4 y).
std::vector<uint32_t> palette() { return {kPicture[0][0], kPicture[0][1], kPicture[0][2], kPicture[0][3],
                                          kPicture[1][0], kPicture[1][1], kPicture[1][2], kPicture[1][3]}; }

std::vector<uint8_t> pixelRow(const SBmpSpec& s, int y) {
  std::vector<uint8_t> row;
  if (s.bits == 1) {
    // Two colours only: the 1-bit file holds black (0) and white (1): white where the picture is light.
    uint8_t v = 0;
    for (int x = 0; x < 4; ++x)
      if ((kPicture[y][x] & 0xFFFFFF) == 0xFFFFFF) v |= uint8_t(0x80 >> x);
    row.push_back(v);
  } else if (s.bits == 4) {
    row.push_back(uint8_t((4 * y + 0) << 4 | (4 * y + 1)));
    row.push_back(uint8_t((4 * y + 2) << 4 | (4 * y + 3)));
  } else if (s.bits == 8) {
    for (int x = 0; x < 4; ++x) row.push_back(uint8_t(4 * y + x));
  } else {
    for (int x = 0; x < 4; ++x) {
      const uint32_t p = kPicture[y][x];
      const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      if (s.bits == 16 && s.masks.empty()) {
        le(row, (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3), 2);
      } else if (s.bits == 16) {
        le(row, (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3), 2);  // 565
      } else if (s.bits == 24) {
        row.insert(row.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
      } else {
        le(row, s.alphaByte << 24 | r << 16 | g << 8 | b, 4);
      }
    }
  }
  while (row.size() % 4 != 0) row.push_back(0);
  return row;
}

std::vector<uint8_t> makeBmp(const SBmpSpec& s) {
  const bool os2 = s.headerSize == 12;
  std::vector<uint8_t> pal;
  if (s.bits <= 8) {
    std::vector<uint32_t> colours = s.bits == 1 ? std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu} : palette();
    colours.resize(size_t{1} << s.bits, 0);
    for (uint32_t c : colours) le(pal, c & 0xFFFFFF, os2 ? 3 : 4);
  }
  std::vector<uint8_t> pixels;
  if (s.compression == 1) {  // RLE8, bottom row first: runs, end of line, a literal, end of picture
    pixels = {1, 4, 1, 5, 1, 6, 1, 7, 0, 0, 0, 4, 0, 1, 2, 3, 0, 1};
  } else if (s.compression == 2) {  // RLE4 likewise, two pixels a run
    pixels = {2, 0x45, 2, 0x67, 0, 0, 0, 4, 0x01, 0x23, 0, 1};
  } else {
    for (int i = 0; i < 2; ++i) {
      const std::vector<uint8_t> row = pixelRow(s, s.topDown ? i : 1 - i);
      pixels.insert(pixels.end(), row.begin(), row.end());
    }
  }
  const size_t masksAfter = s.headerSize == 40 ? 4 * s.masks.size() : 0;
  const uint32_t offset = uint32_t(14 + s.headerSize + masksAfter + pal.size() + s.gap);
  std::vector<uint8_t> b = {'B', 'M'};
  le(b, offset + uint32_t(pixels.size()), 4);
  le(b, 0, 4);
  le(b, offset, 4);
  le(b, s.headerSize, 4);
  if (os2) {
    le(b, 4, 2), le(b, 2, 2), le(b, 1, 2), le(b, s.bits, 2);
  } else {
    le(b, 4, 4), le(b, s.topDown ? uint32_t(-2) : 2u, 4), le(b, 1, 2), le(b, s.bits, 2);
    le(b, s.compression, 4), le(b, uint32_t(pixels.size()), 4), le(b, 3780, 4), le(b, 3780, 4);
    le(b, 0, 4), le(b, 0, 4);
    std::vector<uint8_t> rest;
    if (s.headerSize > 40)
      for (uint32_t m : s.masks) le(rest, m, 4);
    rest.resize(s.headerSize - 40, 0);
    b.insert(b.end(), rest.begin(), rest.end());
    if (s.headerSize == 40)
      for (uint32_t m : s.masks) le(b, m, 4);
  }
  b.insert(b.end(), pal.begin(), pal.end());
  b.insert(b.end(), s.gap, 0);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// The picture as the variant can hold it: 1 bit keeps black and white, 16
// bits keep the top 5 (or 6) bits of a channel, widened as other programs do.
uint32_t expected(const SBmpSpec& s, int x, int y) {
  const uint32_t p = kPicture[y][x];
  if (s.bits == 1) return (p & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFFFu : 0xFF000000u;
  if (s.bits != 16) return p;
  const auto widen = [](uint32_t v, int bits) {
    const uint32_t top = v >> (8 - bits);
    return bits == 5 ? (top << 3 | top >> 2) : (top << 2 | top >> 4);
  };
  const int gBits = s.masks.empty() ? 5 : 6;
  return 0xFF000000u | widen((p >> 16) & 255, 5) << 16 | widen((p >> 8) & 255, gBits) << 8 | widen(p & 255, 5);
}

TEST(BmpVariants, EveryVariantOpensAsItLooks) {
  const std::vector<uint32_t> rgb565 = {0xF800, 0x07E0, 0x001F};
  const std::vector<uint32_t> argb = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  const std::vector<uint32_t> xrgb = {0x00FF0000, 0x0000FF00, 0x000000FF};
  struct Case {
    const char* what;
    SBmpSpec spec;
  };
  const Case cases[] = {
      {"1-bit", {40, 1}},
      {"4-bit", {40, 4}},
      {"8-bit", {40, 8}},
      {"8-bit with a gap before the pixels", {40, 8, 0, {}, false, 0, 6}},
      {"8-bit RLE", {40, 8, 1}},
      {"4-bit RLE", {40, 4, 2}},
      {"16-bit 555", {40, 16}},
      {"16-bit 565 bit fields", {40, 16, 3, rgb565}},
      {"24-bit", {40, 24}},
      {"24-bit top-down", {40, 24, 0, {}, true}},
      {"24-bit V4 header", {108, 24}},
      {"24-bit V5 header", {124, 24}},
      {"32-bit, fourth byte zero", {40, 32}},
      {"32-bit bit fields without alpha", {40, 32, 3, xrgb, false, 0x12}},
      {"32-bit V5 bit fields with alpha", {124, 32, 3, argb, false, 0xFF}},
      {"32-bit V3 header", {56, 32, 3, argb, false, 0xFF}},
      {"OS/2 8-bit", {12, 8}},
      {"OS/2 24-bit", {12, 24}},
      {"OS/2 2.x 24-bit", {64, 24}},
  };
  pg::testing::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> file = makeBmp(c.spec);
    TMTC out;
    int32_t dpi = 0;
    ASSERT_EQ(decodeBmp(file.data(), file.size(), out, dpi), kRcOk);
    ASSERT_EQ(out.Width, 4);
    ASSERT_EQ(out.Height, 2);
    if (c.spec.headerSize != 12) {
      EXPECT_EQ(dpi, 96);
    }
    // Read into tiles from the file, rows a band at a time where the form
    // allows.
    const std::string path = dir.file("v.bmp");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    FileResult code = kRcOk;
    SPictureRead read;
    int32_t tilesDpi = 0;
    const std::unique_ptr<CBlockVMTC> tiles = loadImageTiles(path, tilesDpi, code, read);
    ASSERT_EQ(code, kRcOk);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tilesDpi, dpi);
    EXPECT_FALSE(read.cutShort);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(out.getPixel(x, y), expected(c.spec, x, y)) << x << "," << y;
        EXPECT_EQ(tiles->getPixel(x, y), expected(c.spec, x, y)) << "tiles " << x << "," << y;
      }
    }
  }
}

// Uncompressed rows that end before the picture does make a damaged file's
// recovered copy: the rows there are read (the bottom ones of a bottom-up
// file), the rest is transparent, and the read says it was cut short; read
// from the file into tiles alike. A read that takes no notes refuses it.
TEST(BmpVariants, UncompressedRowsEndingEarlyOpenAsCutShort) {
  const struct {
    const char* what;
    SBmpSpec spec;
    size_t dropped;  // bytes cut from the end
    int rowThere;    // the picture row the data still holds whole
  } cases[] = {
      {"24-bit bottom-up, top row cut", {40, 24}, 1, 1},
      {"24-bit top-down, bottom row gone", {40, 24, 0, {}, true}, 12, 0},
      {"8-bit V4 bottom-up, top row gone", {108, 8}, 4, 1},
      {"32-bit top-down, bottom row cut", {40, 32, 0, {}, true, 0}, 3, 0},
  };
  pg::testing::TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = makeBmp(c.spec);
    file.resize(file.size() - c.dropped);
    const std::string path = dir.file("cut.bmp");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    TMTC out;
    int32_t dpi = 0;
    SPictureRead read;
    ASSERT_EQ(decodeBmp(file.data(), file.size(), out, dpi, &read), kRcOk);
    EXPECT_TRUE(read.cutShort);
    FileResult code = kRcOk;
    SPictureRead tileRead;
    const std::unique_ptr<CBlockVMTC> tiles = loadImageTiles(path, dpi, code, tileRead);
    ASSERT_TRUE(tiles);
    EXPECT_TRUE(tileRead.cutShort);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint32_t want = y == c.rowThere ? expected(c.spec, x, y) : 0u;
        EXPECT_EQ(out.getPixel(x, y), want) << x << "," << y;
        EXPECT_EQ(tiles->getPixel(x, y), want) << "tiles " << x << "," << y;
      }
    TMTC unnoted;
    EXPECT_EQ(decodeBmp(file.data(), file.size(), unnoted, dpi), kRcShortRead);
    EXPECT_EQ(unnoted.Width, 0);
  }
}

// Without bit fields the fourth byte of a 32-bit pixel is alpha where some
// pixel uses it, unless the header has room for masks: then it is padding,
// whatever alpha mask the header states (masks belong to bit fields).
TEST(BmpVariants, FourthByteIsAlphaOnlyWhereTheHeaderOrThePixelsSaySo) {
  const std::vector<uint32_t> alphaMask = {0, 0, 0, 0xFF000000};
  struct Case {
    const char* what;
    SBmpSpec spec;
    uint32_t alpha;
  };
  const Case cases[] = {
      {"40-byte header", {40, 32, 0, {}, false, 0x40}, 0x40},
      {"V5 header, no alpha mask", {124, 32, 0, {}, false, 0x40}, 0xFF},
      {"V4 header, no alpha mask", {108, 32, 0, {}, false, 0x40}, 0xFF},
      {"V5 header with an alpha mask", {124, 32, 0, alphaMask, false, 0x40}, 0xFF},
      {"V4 header with an alpha mask", {108, 32, 0, alphaMask, false, 0x40}, 0xFF},
      {"V5 bit fields with the same alpha mask", {124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false, 0x40}, 0x40},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = makeBmp(c.spec);
    TMTC out;
    int32_t dpi = 0;
    ASSERT_EQ(decodeBmp(file.data(), file.size(), out, dpi), kRcOk) << c.what;
    EXPECT_EQ(out.getPixel(0, 0), c.alpha << 24 | 0xFF0000u) << c.what;
    EXPECT_EQ(out.getPixel(1, 1), c.alpha << 24 | 0x808080u) << c.what;
  }
}

TEST(BmpVariants, RefusalsNameTheirCause) {
  std::vector<uint8_t> negativeWidth = makeBmp({40, 24});
  negativeWidth[18 + 3] = 0xFF;  // width -16,777,212
  std::vector<uint8_t> wide = makeBmp({40, 24});
  wide[18 + 2] = 0x01;  // width 65,540
  std::vector<uint8_t> jpegInside = makeBmp({40, 24});
  jpegInside[30] = 4;
  std::vector<uint8_t> wideMasks = makeBmp({40, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}});
  std::vector<uint8_t> rleClaimingMuch = makeBmp({40, 8, 1});
  rleClaimingMuch[18] = 0x10, rleClaimingMuch[19] = 0x27, rleClaimingMuch[22] = 0x10, rleClaimingMuch[23] = 0x27;
  std::vector<uint8_t> compression7 = makeBmp({40, 24});
  compression7[30] = 7;
  std::vector<uint8_t> rle8Of24 = makeBmp({40, 24});
  rle8Of24[30] = 1;
  // A 58-byte file: the headers and a palette of one entry, claiming
  // 10,000 x 10,000 pixels of 8 bits whose rows end at once.
  std::vector<uint8_t> rowsEndAtOnce = makeBmp({40, 8});
  rowsEndAtOnce[18] = 0x10, rowsEndAtOnce[19] = 0x27, rowsEndAtOnce[22] = 0x10, rowsEndAtOnce[23] = 0x27;
  rowsEndAtOnce[46] = 1, rowsEndAtOnce[47] = 0;
  rowsEndAtOnce[10] = 58;
  rowsEndAtOnce.resize(58);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    FileResult code;
    uint32_t reason;
    const char* form;  // the form a refusal names, where it names one
  };
  const Case cases[] = {
      {"negative width", negativeWidth, kRcHeaderSize, kResReasonBadSize, ""},
      {"65,540 wide", wide, kRcTooLarge, kResReasonTooLarge, ""},
      {"JPEG inside", jpegInside, kRcVersion, kResReasonStoredForm, "JPEG in BMP"},
      {"10-bit masks", wideMasks, kRcVersion, kResReasonStoredForm, "bit fields"},
      {"compression 7", compression7, kRcVersion, kResReasonStoredForm, "compression 7"},
      {"RLE8 of 24 bits", rle8Of24, kRcVersion, kResReasonStoredForm, "24-bit RLE8"},
      {"RLE too short for 10,000 x 10,000", rleClaimingMuch, kRcShortRead, kResReasonCutShort, ""},
      {"rows that end at once", rowsEndAtOnce, kRcShortRead, kResReasonCutShort, ""},
  };
  for (const Case& c : cases) {
    // As a file, and as another program's clipboard picture (which takes
    // sizes past the limit).
    for (const bool clamp : {false, c.code != kRcTooLarge}) {
      TMTC out;
      int32_t dpi = 0;
      SPictureRead read;
      read.clampToLimit = clamp;
      EXPECT_EQ(decodeBmp(c.bytes.data(), c.bytes.size(), out, dpi, &read), c.code) << c.what;
      EXPECT_EQ(read.reasonId != 0 ? read.reasonId : fileResultReasonId(c.code), c.reason) << c.what;
      EXPECT_EQ(read.reasonArg, c.form) << c.what;
      EXPECT_EQ(out.Width, 0) << c.what;
    }
  }
}

// A clipboard picture wider or higher than 10,000 pixels in the forms other
// programs and the toolkit put there is cut to its top left, row by row.
TEST(BmpVariants, APictureOverTheLimitKeepsItsTopLeftWhenClamped) {
  const auto colour = [](int64_t x, int64_t y) { return uint32_t(x * 2654435761u ^ y * 40503u) & 0x00FFFFFFu; };
  struct Case {
    const char* what;
    uint32_t headerSize;
    uint16_t bits;
    std::vector<uint32_t> masks;  // bit fields when not empty
    bool topDown;
    uint32_t alpha;      // the fourth byte of every 32-bit pixel
    uint32_t keptAlpha;  // the alpha the picture opens with
  };
  const std::vector<uint32_t> argb = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  const Case cases[] = {
      {"24-bit", 40, 24, {}, false, 0, 0xFF},
      {"24-bit V5 top-down", 124, 24, {}, true, 0, 0xFF},
      {"32-bit, fourth byte zero", 40, 32, {}, false, 0, 0xFF},
      {"32-bit, fourth byte used", 40, 32, {}, false, 0x40, 0x40},
      {"the toolkit's V4 bit fields, top-down", 108, 32, argb, true, 0x80, 0x80},
      {"bit fields without alpha", 108, 32, {0x000000FF, 0x0000FF00, 0x00FF0000}, false, 0x33, 0xFF},
  };
  for (const auto& [w, h] : {std::pair<int64_t, int64_t>{10003, 3}, {5, 10002}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(w) + " x " + std::to_string(h));
      const int64_t stride = ((w * c.bits + 31) / 32) * 4;
      std::vector<uint8_t> b = {'B', 'M'};
      const uint32_t offset = 14 + c.headerSize;
      le(b, uint32_t(offset + stride * h), 4), le(b, 0, 4), le(b, offset, 4), le(b, c.headerSize, 4);
      le(b, uint32_t(w), 4), le(b, c.topDown ? uint32_t(-h) : uint32_t(h), 4), le(b, 1, 2), le(b, c.bits, 2);
      le(b, c.masks.empty() ? 0 : 3, 4), le(b, uint32_t(stride * h), 4), le(b, 3780, 4), le(b, 3780, 4);
      le(b, 0, 4), le(b, 0, 4);
      std::vector<uint8_t> rest;
      for (uint32_t m : c.masks) le(rest, m, 4);
      rest.resize(c.headerSize - 40, 0);
      b.insert(b.end(), rest.begin(), rest.end());
      for (int64_t i = 0; i < h; ++i) {
        const int64_t y = c.topDown ? i : h - 1 - i;
        std::vector<uint8_t> row;
        for (int64_t x = 0; x < w; ++x) {
          const uint32_t v = colour(x, y);  // 0xRRGGBB
          if (c.bits == 24) {
            row.insert(row.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
          } else if (c.masks.size() == 3 && c.masks[0] == 0xFF) {  // red in the lowest byte
            le(row, c.alpha << 24 | (v & 255) << 16 | (v & 0xFF00) | v >> 16, 4);
          } else {
            le(row, c.alpha << 24 | v, 4);
          }
        }
        row.resize(size_t(stride), 0);
        b.insert(b.end(), row.begin(), row.end());
      }
      SPictureRead read;
      read.clampToLimit = true;
      TMTC out;
      int32_t dpi = 0;
      ASSERT_EQ(decodeBmp(b.data(), b.size(), out, dpi, &read), kRcOk);
      ASSERT_EQ(out.Width, std::min<int64_t>(w, 10000));
      ASSERT_EQ(out.Height, std::min<int64_t>(h, 10000));
      EXPECT_EQ(dpi, 96);
      for (const auto& [x, y] : {std::pair<int32_t, int32_t>{0, 0}, {out.Width - 1, 0}, {2, out.Height - 1},
                                 {out.Width - 1, out.Height - 1}, {out.Width / 2, out.Height / 2}})
        EXPECT_EQ(out.getPixel(x, y), c.keptAlpha << 24 | colour(x, y)) << x << "," << y;
      // Without the clamp the same file is refused as too large.
      EXPECT_EQ(decodeBmp(b.data(), b.size(), out, dpi), kRcTooLarge);
    }
  }
}

// RLE data that ends before its last row without the mark that ends a
// picture early is a file cut short: it opens with what it drew, and says so.
TEST(BmpVariants, RleDataEndingEarlyOpensAsCutShort) {
  const struct {
    const char* what;
    std::vector<uint8_t> pixels;
    bool cut;
  } cases[] = {
      {"whole", {1, 4, 1, 5, 1, 6, 1, 7, 0, 0, 0, 4, 0, 1, 2, 3, 0, 1}, false},
      {"ended early by its mark", {1, 4, 1, 5, 1, 6, 1, 7, 0, 1}, false},
      {"last row drawn, no end mark", {1, 4, 1, 5, 1, 6, 1, 7, 0, 0, 0, 4, 0, 1, 2, 3, 0, 0}, false},
      {"cut after the first row", {1, 4, 1, 5, 1, 6, 1, 7, 0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = makeBmp({40, 8, 1});
    const size_t at = file.size() - 18;  // the pixels makeBmp wrote
    file.resize(at);
    file.insert(file.end(), c.pixels.begin(), c.pixels.end());
    SPictureRead read;
    TMTC out;
    int32_t dpi = 0;
    ASSERT_EQ(decodeBmp(file.data(), file.size(), out, dpi, &read), kRcOk);
    EXPECT_EQ(read.cutShort, c.cut);
    EXPECT_EQ(out.getPixel(3, 1), kPicture[1][3]);  // the bottom row, drawn first
  }
}

}  // namespace bmp_variants_test
}  // namespace pg
