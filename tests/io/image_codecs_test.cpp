// Picture files: lossless round trips of BMP and PNG, JPEG within its
// quality with the resolution kept, PSD merged pictures in every supported
// form, and hostile files refused with their codes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "core/chunk_head.h"
#include "core/mem_utils.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/picture_tiles.h"
#include "../test_support/flat_pictures.h"
#include "../test_support/plane_pixels.h"
#include "../test_support/png_chunks.h"
#include "../test_support/temp_folder.h"

namespace pg {
namespace image_codecs_test {

using testing::TempFolder;

void fillRandomPixels(TMTC& p, uint32_t seed, bool opaque) {
  testing::fillRandom(p, seed);
  if (opaque) testing::fillWith(p, [&p](int32_t x, int32_t y) { return *p.pixelAt(x, y) | 0xFF000000u; });
}

// Opaque pixels of a smooth picture, so that JPEG keeps them near.
void fillSmooth(TMTC& p) {
  testing::fillWith(p, [](int32_t x, int32_t y) {
    return 0xFF000000u | (uint32_t(x * 3 & 255) << 16) | (uint32_t(y * 2 & 255) << 8) | uint32_t((x + y) & 255);
  });
}

bool samePixels(const TMTC& a, const TMTC& b, uint32_t mask = 0xFFFFFFFFu) {
  if (a.Width != b.Width || a.Height != b.Height) return false;
  for (int32_t y = 0; y < a.Height; ++y)
    for (int32_t x = 0; x < a.Width; ++x)
      if ((a.getPixel(x, y) & mask) != (b.getPixel(x, y) & mask)) return false;
  return true;
}

int maxChannelDifference(const TMTC& a, const TMTC& b) {
  int worst = 0;
  for (int32_t y = 0; y < a.Height; ++y)
    for (int32_t x = 0; x < a.Width; ++x)
      for (int s = 0; s < 24; s += 8)
        worst = std::max(worst, std::abs(int((a.getPixel(x, y) >> s) & 255) - int((b.getPixel(x, y) >> s) & 255)));
  return worst;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(readWholeFile(path, bytes), kRcOk);
  return bytes;
}

TEST(ImageCodecs, LosslessKindsRoundTripPixelsAndResolution) {
  TempFolder dir;
  struct Case {
    const char* name;
    bool alpha;
    FileResult (*save)(const std::string&, const TMTC&, int32_t, bool);
  };
  const Case cases[] = {{"a.png", true, pngSaveImage},
                        {"b.png", false, pngSaveImage},
                        {"c.bmp", true, bmpSaveImage},
                        {"d.bmp", false, bmpSaveImage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMTC src(37, 23);
    fillRandomPixels(src, 7, !c.alpha);
    ASSERT_EQ(c.save(dir.file(c.name), src, 150, c.alpha), kRcOk);
    int32_t dpi = 0;
    FileResult code = FileResult(99);
    std::unique_ptr<TMTC> back = loadImageFile(dir.file(c.name), dpi, &code);
    ASSERT_TRUE(back) << code;
    EXPECT_EQ(code, kRcOk);
    EXPECT_TRUE(samePixels(src, *back, c.alpha ? 0xFFFFFFFFu : 0x00FFFFFFu));
    if (!c.alpha) {
      EXPECT_EQ(back->getPixel(0, 0) >> 24, 255u);
    }
    EXPECT_EQ(dpi, 150);
  }
}

TEST(ImageCodecs, JpegKeepsQualityResolutionAndOptions) {
  TempFolder dir;
  TMTC src(64, 48);
  fillSmooth(src);
  struct Case {
    SJpegSaveOptions options;
    int tolerance;
  };
  const Case cases[] = {{{100, 0, false, false}, 6}, {{75, 0, true, false}, 24}, {{90, 30, false, false}, 40}};
  size_t previousSize = 0;
  for (const Case& c : cases) {
    const std::string path = dir.file("x.jpg");
    ASSERT_EQ(jpegSaveImage(path, src, 300, c.options), kRcOk);
    const std::vector<uint8_t> bytes = fileBytes(path);
    int32_t dpi = 0;
    TMTC back;
    ASSERT_EQ(decodeJpeg(bytes.data(), bytes.size(), back, dpi), kRcOk);
    EXPECT_EQ(dpi, 300);
    EXPECT_LE(maxChannelDifference(src, back), c.tolerance) << c.options.quality;
    EXPECT_EQ(back.getPixel(5, 5) >> 24, 255u);
    // The progressive flag puts a progressive frame marker (SOF2) in the file.
    bool sof2 = false;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) sof2 = sof2 || (bytes[i] == 0xFF && bytes[i + 1] == 0xC2);
    EXPECT_EQ(sof2, c.options.progressive);
    EXPECT_NE(bytes.size(), previousSize);
    previousSize = bytes.size();
  }
  // Greyscale: every pixel grey.
  SJpegSaveOptions grey;
  grey.greyscale = true;
  const std::vector<uint8_t> bytes = encodeJpeg(src, 72, grey);
  TMTC back;
  int32_t dpi = 0;
  ASSERT_EQ(decodeJpeg(bytes.data(), bytes.size(), back, dpi), kRcOk);
  const uint32_t p = back.getPixel(10, 10);
  EXPECT_EQ(p & 255, (p >> 8) & 255);
  EXPECT_EQ(p & 255, (p >> 16) & 255);
}

// A PSD file: grey or RGB, raw or PackBits, with the given channels of
// 8 bits, and a ResolutionInfo resource; with transparency, a layer count
// that says the first extra channel is the merged picture's transparency.
std::vector<uint8_t> makePsd(uint32_t w, uint32_t h, uint16_t mode, uint16_t channels, bool rle,
                             const std::vector<std::vector<uint8_t>>& planes, uint16_t dpi = 144,
                             bool transparency = false) {
  std::vector<uint8_t> b;
  auto be16 = [&b](uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  };
  auto be32 = [&](uint32_t v) {
    be16(v >> 16);
    be16(v & 0xFFFF);
  };
  b.insert(b.end(), {'8', 'B', 'P', 'S'});
  be16(1);
  b.insert(b.end(), 6, 0);
  be16(channels);
  be32(h);
  be32(w);
  be16(8);
  be16(mode);
  be32(0);  // colour mode data
  be32(28);  // resources: one ResolutionInfo of 16 bytes
  b.insert(b.end(), {'8', 'B', 'I', 'M'});
  be16(0x03ED);
  be16(0);  // empty name, padded
  be32(16);
  be32(uint32_t{dpi} << 16);
  be16(1);
  be16(1);
  be32(uint32_t{dpi} << 16);
  be16(1);
  be16(1);
  if (transparency) {
    be32(6);  // layer and mask information: a layer info of one count
    be32(2);
    be16(0xFFFF);  // -1
  } else {
    be32(0);  // layers
  }
  be16(rle ? 1 : 0);
  if (!rle) {
    for (const auto& p : planes) b.insert(b.end(), p.begin(), p.end());
    return b;
  }
  // Each row as literal runs of up to 128 bytes.
  std::vector<std::vector<uint8_t>> packed;
  for (const auto& p : planes)
    for (uint32_t y = 0; y < h; ++y) {
      std::vector<uint8_t> row;
      for (uint32_t x = 0; x < w; x += 128) {
        const uint32_t n = std::min(128u, w - x);
        row.push_back(uint8_t(n - 1));
        row.insert(row.end(), p.begin() + y * w + x, p.begin() + y * w + x + n);
      }
      packed.push_back(row);
    }
  for (const auto& row : packed) be16(uint32_t(row.size()));
  for (const auto& row : packed) b.insert(b.end(), row.begin(), row.end());
  return b;
}

TEST(ImageCodecs, PsdMergedPictureInEveryForm) {
  const uint32_t w = 150, h = 3;
  std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(w * h));
  for (size_t c = 0; c < 4; ++c)
    for (size_t i = 0; i < w * h; ++i) planes[c][i] = uint8_t(i * (c + 1) + c);
  struct Case {
    uint16_t mode, channels;
    bool rle;
  };
  for (const Case c : {Case{3, 3, false}, Case{3, 4, true}, Case{3, 4, false}, Case{1, 1, true}, Case{1, 2, false}}) {
    SCOPED_TRACE(::testing::Message() << c.mode << "/" << c.channels << "/" << c.rle);
    const bool alpha = c.channels == (c.mode == 1 ? 2 : 4);
    const std::vector<uint8_t> file =
        makePsd(w, h, c.mode, c.channels, c.rle, {planes.begin(), planes.begin() + c.channels}, 144, alpha);
    TMTC out;
    int32_t dpi = 0;
    ASSERT_EQ(decodePsd(file.data(), file.size(), out, dpi), kRcOk);
    EXPECT_EQ(dpi, 144);
    ASSERT_EQ(out.Width, int32_t(w));
    ASSERT_EQ(out.Height, int32_t(h));
    for (uint32_t i : {0u, 131u, w * h - 1}) {
      const uint32_t p = out.getPixel(int32_t(i % w), int32_t(i / w));
      const bool grey = c.mode == 1;
      EXPECT_EQ((p >> 16) & 255, planes[0][i]);
      EXPECT_EQ((p >> 8) & 255, grey ? planes[0][i] : planes[1][i]);
      EXPECT_EQ(p & 255, grey ? planes[0][i] : planes[2][i]);
      EXPECT_EQ(p >> 24, alpha ? planes[grey ? 1 : 3][i] : 255u);
    }
  }
}

TEST(ImageCodecs, HostileFilesAreRefusedWithTheirCodes) {
  TMTC src(20, 10);
  fillSmooth(src);
  const std::vector<uint8_t> png = encodePng(src, 0, true);
  const std::vector<uint8_t> jpg = encodeJpeg(src, 0, {});
  std::vector<uint8_t> bigPng = png;
  bigPng[16] = 0x00, bigPng[17] = 0x01, bigPng[18] = 0x86, bigPng[19] = 0xA0;  // width 100,000
  std::vector<uint8_t> bigJpg = jpg;
  for (size_t i = 0; i + 8 < bigJpg.size(); ++i)
    if (bigJpg[i] == 0xFF && bigJpg[i + 1] == 0xC0) {  // SOF0: height at +5, width at +7
      bigJpg[i + 5] = 0x75, bigJpg[i + 6] = 0x30;  // 30,000
      break;
    }
  std::vector<uint8_t> bmp;
  {
    TempFolder dir;
    ASSERT_EQ(bmpSaveImage(dir.file("a.bmp"), src, 0, false), kRcOk);
    bmp = fileBytes(dir.file("a.bmp"));
  }
  std::vector<uint8_t> bigBmp = bmp;
  bigBmp[18 + 2] = 0x10;  // width 20 + 0x100000
  const std::vector<uint8_t> psd = makePsd(4, 4, 3, 3, true, std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(16)));
  std::vector<uint8_t> bigPsd = makePsd(1, 1, 3, 3, false, std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(1)));
  const uint8_t hw[8] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0};  // 100,000 x 100,000
  std::memcpy(bigPsd.data() + 14, hw, 8);
  std::vector<uint8_t> psd32 = psd;
  psd32[23] = 32;
  std::vector<uint8_t> psdBadRle = psd;
  psdBadRle.back() = 0x7F;  // a literal run past the row
  psdBadRle[psdBadRle.size() - 5] = 0x7F;

  // What libpng and libjpeg refuse names its cause: a checksum, damaged
  // data, a depth this version cannot read; only data that ends is cut short.
  std::vector<uint8_t> badCrc = png;
  badCrc[8 + 8 + 13 + 2] ^= 0x01;  // inside the IHDR's checksum
  std::vector<uint8_t> badStream = pg::testing::pngHead(4, 4, 8, 6, false);
  pg::testing::appendPngChunk(badStream, "IDAT", {0x78, 0x01, 0x07, 0, 0, 0, 0});  // a deflate block of no type
  pg::testing::appendPngChunk(badStream, "IEND", {});
  std::vector<uint8_t> twelveBit = jpg, badHuffman = jpg;
  for (size_t i = 0; i + 4 < jpg.size(); ++i) {
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) twelveBit[i + 4] = 12;   // SOF0's precision
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC4) badHuffman[i + 4] = 0x77;  // a table class that does not exist
  }

  using Decode = FileResult (*)(const uint8_t*, size_t, TMTC&, int32_t&, SPictureRead*);
  struct Case {
    const char* what;
    Decode decode;
    std::vector<uint8_t> bytes;
    FileResult code;
    uint32_t reason = 0;  // the reason named, when it is not the code's own
  };
  const auto cut = [](const std::vector<uint8_t>& v, size_t n) { return std::vector<uint8_t>(v.begin(), v.begin() + n); };
  const Case cases[] = {
      {"png truncated", decodePng, cut(png, png.size() / 2), kRcShortRead},
      {"png header only", decodePng, cut(png, 20), kRcShortRead},
      {"png 100,000 wide", decodePng, bigPng, kRcTooLarge},
      {"png bad signature", decodePng, jpg, kRcWrongTag},
      {"jpeg truncated", decodeJpeg, cut(jpg, jpg.size() / 2), kRcShortRead},
      {"jpeg 30,000 high", decodeJpeg, bigJpg, kRcTooLarge},
      {"jpeg bad signature", decodeJpeg, png, kRcWrongTag},
      {"bmp cut inside its header", decodeBmp, cut(bmp, 40), kRcShortRead},
      {"bmp huge", decodeBmp, bigBmp, kRcTooLarge},
      {"bmp bad signature", decodeBmp, png, kRcWrongTag},
      {"psd 100,000 square", decodePsd, bigPsd, kRcTooLarge},
      {"psd truncated", decodePsd, cut(psd, psd.size() - 3), kRcShortRead},
      {"psd 32 bits", decodePsd, psd32, kRcVersion, kResReasonStoredForm},
      {"psd bad run", decodePsd, psdBadRle, kRcShortRead},
      {"psd bad signature", decodePsd, png, kRcWrongTag},
      {"empty", decodePsd, {}, kRcWrongTag},
      {"png checksum", decodePng, badCrc, kRcDataNotValid, kResReasonChecksum},
      {"png damaged stream", decodePng, badStream, kRcDataNotValid, kResReasonDamaged},
      {"12-bit jpeg", decodeJpeg, twelveBit, kRcVersion, kResReasonStoredForm},
      {"jpeg damaged table", decodeJpeg, badHuffman, kRcDataNotValid, kResReasonDamaged},
  };
  for (const Case& c : cases) {
    TMTC out;
    int32_t dpi = 0;
    SPictureRead read;
    EXPECT_EQ(c.decode(c.bytes.data(), c.bytes.size(), out, dpi, &read), c.code) << c.what;
    EXPECT_EQ(read.reasonId, c.reason) << c.what;
    EXPECT_LE(int64_t{out.Width} * out.Height, 10000 * 10000) << c.what;
  }
}

// A PNG of w x h RGBA pixels (R = 8x, G = 8y, B = x + y) whose compressed
// data runs on past the last row: the rows in stored deflate blocks that
// never end, then a second IDAT that claims 100,000 bytes and is cut short.
std::vector<uint8_t> pngRunningOn(uint32_t w, uint32_t h, bool interlaced) {
  std::vector<uint8_t> b = pg::testing::pngHead(w, h, 8, 6, interlaced);
  const auto be32 = [&b](uint32_t v) { pg::testing::putBe32(b, v); };
  const auto chunk = [&b](const char* type, const std::vector<uint8_t>& data) { pg::testing::appendPngChunk(b, type, data); };
  // Rows with filter 0, pass by pass for an interlaced image.
  struct Pass { uint32_t x0, y0, dx, dy; };
  const std::vector<Pass> passes = interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                              : std::vector<Pass>{{0, 0, 1, 1}};
  std::vector<uint8_t> raw;
  for (const Pass& p : passes) {
    if (p.x0 >= w) continue;
    for (uint32_t y = p.y0; y < h; y += p.dy) {
      raw.push_back(0);
      for (uint32_t x = p.x0; x < w; x += p.dx) raw.insert(raw.end(), {uint8_t(x * 8), uint8_t(y * 8), uint8_t(x + y), 255});
    }
  }
  std::vector<uint8_t> z = {0x78, 0x01, 0x00, uint8_t(raw.size()), uint8_t(raw.size() >> 8),
                            uint8_t(~raw.size()), uint8_t(~raw.size() >> 8)};
  z.insert(z.end(), raw.begin(), raw.end());
  chunk("IDAT", z);
  be32(100000);
  b.insert(b.end(), {'I', 'D', 'A', 'T', 0x00, 0xFF, 0xFF, 0x00, 0x00});
  b.insert(b.end(), 100, 0x5A);
  return b;
}

TEST(ImageCodecs, PngReadingStopsAtTheLastRow) {
  for (bool interlaced : {false, true}) {
    constexpr uint32_t w = 13, h = 11;
    const std::vector<uint8_t> file = pngRunningOn(w, h, interlaced);
    TMTC out;
    int32_t dpi = 0;
    ASSERT_EQ(decodePng(file.data(), file.size(), out, dpi), kRcOk) << interlaced;
    ASSERT_EQ(out.Width, int32_t(w));
    ASSERT_EQ(out.Height, int32_t(h));
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        ASSERT_EQ(out.getPixel(int32_t(x), int32_t(y)), 0xFF000000u | (x * 8) << 16 | (y * 8) << 8 | (x + y))
            << interlaced << " " << x << "," << y;
    // Cut inside the rows, it is still refused.
    const std::vector<uint8_t> cut(file.begin(), file.begin() + 33 + 8 + 60);
    EXPECT_EQ(decodePng(cut.data(), cut.size(), out, dpi), kRcShortRead) << interlaced;
  }
}

// A progressive CMYK picture of w x h (multiples of 8) whose one scan holds
// the DC of the first component alone, a bit a block: enough bytes for one
// component's blocks, not for all four.
std::vector<uint8_t> jpegOneComponentDc(uint32_t w, uint32_t h) {
  std::vector<uint8_t> b = {0xFF, 0xD8};
  b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});  // DQT: table 0, all ones
  b.insert(b.end(), 64, 1);
  b.insert(b.end(), {0xFF, 0xC2, 0x00, 0x14, 0x08, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 0x04});
  for (uint8_t id = 1; id <= 4; ++id) b.insert(b.end(), {id, 0x11, 0x00});
  // DHT: DC table 0 with one code of one bit for the difference 0.
  b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01});
  b.insert(b.end(), 15, 0);
  b.push_back(0x00);
  b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
  b.insert(b.end(), size_t(w / 8) * (h / 8) / 8 + 1, 0x00);
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// A PNG of w x h in the given form, written by libpng from samples of a
// hash (each at the depth's range), with a transparent value or palette
// alphas when asked; the transparent value is the first pixel's.
std::vector<uint8_t> pngOfForm(uint32_t w, uint32_t h, int colour, int depth, bool transparent, bool interlaced) {
  std::vector<uint8_t> out;
  png_structp png = pg::testing::pngWriterInto(out);
  png_infop info = png_create_info_struct(png);
  png_set_IHDR(png, info, w, h, depth, colour, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const int channels = colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_PALETTE ? 1
                       : colour == PNG_COLOR_TYPE_GRAY_ALPHA                              ? 2
                       : colour == PNG_COLOR_TYPE_RGB                                     ? 3
                                                                                          : 4;
  const uint32_t top = (1u << depth) - 1;
  // Few values, so that the transparent one recurs.
  const auto sample = [&](uint32_t x, uint32_t y, int c) { return ((x / 3 * 7 + y / 2 * 5 + uint32_t(c) * 3) % 5) * top / 4; };
  std::vector<png_color> palette(size_t(1) << std::min(depth, 8));
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 101)};
  std::vector<uint8_t> alphas = {0, 90, 180};
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (transparent) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
  } else if (transparent) {
    png_color_16 value{};
    value.gray = value.red = uint16_t(sample(0, 0, 0));
    value.green = uint16_t(sample(0, 0, 1));
    value.blue = uint16_t(sample(0, 0, 2));
    png_set_tRNS(png, info, nullptr, 0, &value);
  }
  png_write_info(png, info);
  const size_t rowBytes = (size_t(w) * size_t(channels) * size_t(depth) + 7) / 8;
  std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(rowBytes, 0));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const uint32_t v = sample(x, y, c);
        const size_t bit = (size_t(x) * size_t(channels) + size_t(c)) * size_t(depth);
        if (depth == 16) {
          rows[y][bit / 8] = uint8_t(v >> 8), rows[y][bit / 8 + 1] = uint8_t(v);
        } else {
          rows[y][bit / 8] = uint8_t(rows[y][bit / 8] | v << (8 - depth - int(bit % 8)));
        }
      }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An interlaced picture read into bands is gathered in its own form and
// turned into B, G, R, A row by row: in every form, with transparency by
// value or palette, it gives the pixels libpng's transforms give the same
// picture stored without interlacing; and a picture of one bit a pixel
// never asks for a plane of the whole picture.
TEST(ImageCodecs, AnInterlacedPngReadIntoBandsIsThePictureInEveryForm) {
  struct Case {
    int colour, depth;
    bool transparent;
  };
  const Case cases[] = {
      {PNG_COLOR_TYPE_GRAY, 1, false},      {PNG_COLOR_TYPE_GRAY, 2, true},       {PNG_COLOR_TYPE_GRAY, 4, true},
      {PNG_COLOR_TYPE_GRAY, 8, true},       {PNG_COLOR_TYPE_GRAY, 16, true},      {PNG_COLOR_TYPE_GRAY, 16, false},
      {PNG_COLOR_TYPE_RGB, 8, false},       {PNG_COLOR_TYPE_RGB, 8, true},        {PNG_COLOR_TYPE_RGB, 16, true},
      {PNG_COLOR_TYPE_PALETTE, 1, false},   {PNG_COLOR_TYPE_PALETTE, 2, true},    {PNG_COLOR_TYPE_PALETTE, 4, true},
      {PNG_COLOR_TYPE_PALETTE, 8, true},    {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
      {PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, {PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
  };
  constexpr uint32_t w = 75, h = 41;  // off the tile edge and the passes' steps
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colour) + "/" + std::to_string(c.depth) + (c.transparent ? " transparent" : ""));
    const std::vector<uint8_t> plain = pngOfForm(w, h, c.colour, c.depth, c.transparent, false);
    const std::vector<uint8_t> interlaced = pngOfForm(w, h, c.colour, c.depth, c.transparent, true);
    TMTC want;
    int32_t dpi = 0;
    ASSERT_EQ(decodePng(plain.data(), plain.size(), want, dpi), kRcOk);
    CTileBands bands;
    SPictureRead read;
    read.bands = &bands;
    TMTC unused;
    ASSERT_EQ(decodePng(interlaced.data(), interlaced.size(), unused, dpi, &read), kRcOk);
    ASSERT_TRUE(bands.finish());
    ASSERT_TRUE(read.banded);
    ASSERT_TRUE(bands.image);
    ASSERT_EQ(bands.image->width(), int32_t(w));
    ASSERT_EQ(bands.image->height(), int32_t(h));
    for (int32_t y = 0; y < int32_t(h); ++y)
      for (int32_t x = 0; x < int32_t(w); ++x) ASSERT_EQ(bands.image->getPixel(x, y), want.getPixel(x, y)) << x << "," << y;
    // Cut inside its passes, it is refused.
    const std::vector<uint8_t> cut(interlaced.begin(), interlaced.begin() + ptrdiff_t(interlaced.size() * 2 / 3));
    CTileBands cutBands;
    read.bands = &cutBands;
    EXPECT_EQ(decodePng(cut.data(), cut.size(), unused, dpi, &read), kRcShortRead);
  }
  const std::vector<uint8_t> large = pg::testing::flatPng(2000, 2000, 0x336699, 1, true);
  size_t largest = 0;
  const AllocFailHook before = setAllocFailHook([&largest](size_t bytes) {
    largest = std::max(largest, bytes);
    return false;
  });
  CTileBands bands;
  SPictureRead read;
  read.bands = &bands;
  TMTC unused;
  int32_t dpi = 0;
  const FileResult rc = decodePng(large.data(), large.size(), unused, dpi, &read);
  (void)setAllocFailHook(before);
  ASSERT_EQ(rc, kRcOk);
  ASSERT_TRUE(bands.finish());
  EXPECT_EQ(bands.image->getPixel(1999, 1999), 0xFF336699u);
  EXPECT_LT(largest, size_t{2000} * 2000 * 4 / 8);
}

// A lossless JPEG of 8 x 8 grey (predictor 1, every difference 0), its frame
// marker given: 0xC3 is lossless, 0xC5 a hierarchical process.
std::vector<uint8_t> jpegOfProcess(uint8_t frameMarker) {
  std::vector<uint8_t> b = {0xFF, 0xD8};
  b.insert(b.end(), {0xFF, frameMarker, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00});
  b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01});  // DC table 0: one code of one bit, for 0
  b.insert(b.end(), 15, 0);
  b.push_back(0x00);
  b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00});
  b.insert(b.end(), 8, 0x00);
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// Valid files of coding processes the library does not decode are refused by
// the process's name, not as damaged data.
TEST(ImageCodecs, JpegProcessesNotDecodedAreNamed) {
  const struct {
    uint8_t marker;
    const char* form;
  } cases[] = {{0xC3, "lossless JPEG"}, {0xCB, "lossless JPEG"}, {0xC5, "hierarchical JPEG"},
               {0xC7, "hierarchical lossless JPEG"}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> file = jpegOfProcess(c.marker);
    TMTC out;
    int32_t dpi = 0;
    SPictureRead read;
    EXPECT_EQ(decodeJpeg(file.data(), file.size(), out, dpi, &read), kRcVersion) << c.form;
    EXPECT_EQ(read.reasonId, kResReasonStoredForm) << c.form;
    EXPECT_EQ(read.reasonArg, c.form);
  }
}

// A picture past the limit from the clipboard keeps its top left: a wide JPEG
// is decoded only in the columns kept (and a margin), a wide PNG's kept part
// of each row turned from the file's own form; either stops at its row
// question's first refusal.
TEST(ImageCodecs, WidePicturesCutToTheLimitKeepTheirTopLeft) {
  TMTC source(10070, 24);
  // Gentle ramps, which JPEG keeps near across the whole width.
  testing::fillWith(source, [](int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(x * 255 / 10070) << 16 | uint32_t(y * 8) << 8 | 0x80u;
  });
  TMTC kept(10000, 24);
  for (int32_t y = 0; y < 24; ++y) std::memcpy(kept.pixelAt(0, y), source.pixelAt(0, y), 4 * 10000);
  const std::vector<uint8_t> jpg = encodeJpeg(source, 0, {});
  std::vector<uint8_t> png;
  {
    // The same picture as 4-bit grey: its kept part turned from the file's form.
    png = pngOfForm(10070, 24, PNG_COLOR_TYPE_GRAY, 4, true, false);
  }
  TMTC grey;
  {
    const std::vector<uint8_t> narrow = pngOfForm(10000, 24, PNG_COLOR_TYPE_GRAY, 4, true, false);
    int32_t dpi = 0;
    ASSERT_EQ(decodePng(narrow.data(), narrow.size(), grey, dpi), kRcOk);
  }
  struct Case {
    const char* what;
    FileResult (*decode)(const uint8_t*, size_t, TMTC&, int32_t&, SPictureRead*);
    const std::vector<uint8_t>& bytes;
    const TMTC& want;
    int tolerance;
  };
  const Case cases[] = {{"jpeg", decodeJpeg, jpg, kept, 24}, {"png", decodePng, png, grey, 0}};
  for (const Case& c : cases) {
    SPictureRead read;
    read.clampToLimit = true;
    TMTC out;
    int32_t dpi = 0;
    ASSERT_EQ(c.decode(c.bytes.data(), c.bytes.size(), out, dpi, &read), kRcOk) << c.what;
    ASSERT_EQ(out.Width, 10000) << c.what;
    ASSERT_EQ(out.Height, 24) << c.what;
    EXPECT_LE(maxChannelDifference(out, c.want), c.tolerance) << c.what;
    EXPECT_TRUE(samePixels(out, c.want, 0xFF000000u)) << c.what;
    // Stopped at its fifth row.
    SPictureRead stopped;
    stopped.clampToLimit = true;
    int64_t asked = 0;
    stopped.rowDone = [&asked](int64_t done, int64_t) {
      asked = std::max(asked, done);
      return done < 5;
    };
    TMTC none;
    EXPECT_EQ(c.decode(c.bytes.data(), c.bytes.size(), none, dpi, &stopped), kRcNothing) << c.what;
    EXPECT_EQ(asked, 5) << c.what;
    EXPECT_FALSE(none.IsAllocated()) << c.what;
  }
}

TEST(ImageCodecs, PngPlaneGrowsOnlyWithTheRowsThatArrive) {
  // 10,000 x 10,000 claimed by a header and a few bytes of data: the
  // whole picture (400 MB) is never asked for, and the refusal keeps nothing.
  const std::vector<uint8_t> full = pngRunningOn(13, 11, false);
  std::vector<uint8_t> claimed(full.begin(), full.begin() + 33 + 8 + 20);
  const uint8_t size[8] = {0, 0, 0x27, 0x10, 0, 0, 0x27, 0x10};
  std::memcpy(claimed.data() + 16, size, 8);
  const uint32_t c = pg::testing::pngCrc(claimed.data() + 12, 17);  // the header's check value, over type and data
  for (int k = 0; k < 4; ++k) claimed[29 + size_t(k)] = uint8_t(c >> (24 - 8 * k));
  size_t largest = 0;
  const AllocFailHook before = setAllocFailHook([&largest](size_t bytes) {
    largest = std::max(largest, bytes);
    return false;
  });
  TMTC out;
  int32_t dpi = 0;
  EXPECT_EQ(decodePng(claimed.data(), claimed.size(), out, dpi), kRcShortRead);
  (void)setAllocFailHook(before);
  EXPECT_LT(largest, size_t{10000} * 10000 * 4 / 16);
  EXPECT_FALSE(out.IsAllocated());
}

TEST(ImageCodecs, JpegSizesAndScansTheBytesCannotCarryAreRefused) {
  TMTC src(16, 16);
  fillSmooth(src);
  SJpegSaveOptions progressive;
  progressive.progressive = true;
  const std::vector<uint8_t> jpg = encodeJpeg(src, 0, {});
  const std::vector<uint8_t> prog = encodeJpeg(src, 0, progressive);
  ASSERT_FALSE(jpg.empty());
  ASSERT_FALSE(prog.empty());
  // A baseline picture claiming 4,000 x 4,000 from a few hundred bytes.
  std::vector<uint8_t> claimed = jpg;
  for (size_t i = 0; i + 8 < claimed.size(); ++i)
    if (claimed[i] == 0xFF && claimed[i + 1] == 0xC0) {
      claimed[i + 5] = 0x0F, claimed[i + 6] = 0xA0, claimed[i + 7] = 0x0F, claimed[i + 8] = 0xA0;
      break;
    }
  // The last scan of a progressive picture repeated.
  const auto repeatLastScanOf = [](const std::vector<uint8_t>& prog, int times) {
    size_t last = 0;
    for (size_t i = 0; i + 1 < prog.size(); ++i)
      if (prog[i] == 0xFF && prog[i + 1] == 0xDA) last = i;
    std::vector<uint8_t> b(prog.begin(), prog.end() - 2);  // without the end marker
    for (int k = 0; k < times; ++k) b.insert(b.end(), prog.begin() + long(last), prog.end() - 2);
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
  };
  const auto repeatLastScan = [&](int times) { return repeatLastScanOf(prog, times); };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    FileResult code;
  };
  const Case cases[] = {
      {"baseline", jpg, kRcOk},
      {"progressive", prog, kRcOk},
      {"size beyond the bytes", claimed, kRcShortRead},
      {"a few scans more", repeatLastScan(20), kRcOk},
      {"scans past the limit", repeatLastScan(600), kRcDataNotValid},
      // Well under the scan limit, but each scan visits the picture's blocks
      // again: far more visits than any real file makes.
      {"scans visiting every block too often", repeatLastScan(60), kRcDataNotValid},
      {"one component's blocks of four", jpegOneComponentDc(512, 512), kRcShortRead},
      // Arithmetic coding may spend far less than a bit a block, so no size
      // is refused from the header alone; the scans of a progressive one are
      // read before the picture is made, into memory the bytes can describe.
      {"arithmetic progressive, 9,724 x 8,196 from 31 bytes",
       {0xFF, 0xD8, 0xFF, 0xCA, 0x00, 0x11, 0x08, 0x20, 0x04, 0x25, 0xFC, 0x03, 0x01, 0x22, 0x00, 0x02,
        0x11, 0x01, 0x03, 0x11, 0x00, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x01, 0x02, 0xE1, 0x03},
       kRcShortRead},
  };
  for (const Case& c : cases) {
    TMTC out;
    int32_t dpi = 0;
    EXPECT_EQ(decodeJpeg(c.bytes.data(), c.bytes.size(), out, dpi), c.code) << c.what;
    EXPECT_LE(int64_t{out.Width} * out.Height, 16 * 16) << c.what;
  }
  // Scans past either limit are refused from the file's markers alone,
  // before the library reads any scan (which asks the read whether to go on).
  // Noise makes scans of long entropy-coded data between the markers.
  TMTC noise(96, 96);
  fillRandomPixels(noise, 5, true);
  const std::vector<uint8_t> noisy = encodeJpeg(noise, 0, progressive);
  ASSERT_FALSE(noisy.empty());
  const Case longScans{"long scans visiting every block too often", repeatLastScanOf(noisy, 60), kRcDataNotValid};
  for (const Case& c : {cases[4], cases[5], longScans}) {
    SPictureRead read;
    bool asked = false;
    read.rowDone = [&asked](int64_t, int64_t) {
      asked = true;
      return true;
    };
    TMTC out;
    int32_t dpi = 0;
    EXPECT_EQ(decodeJpeg(c.bytes.data(), c.bytes.size(), out, dpi, &read), kRcDataNotValid) << c.what;
    EXPECT_FALSE(asked) << c.what;
  }
  // The same picture with every component's blocks present is read.
  const std::vector<uint8_t> small = jpegOneComponentDc(16, 16);
  TMTC out;
  int32_t dpi = 0;
  EXPECT_EQ(decodeJpeg(small.data(), small.size(), out, dpi), kRcOk);
}

TEST(ImageCodecs, PsdRowsThatCannotFillTheWidthAreRefusedBeforeThePlane) {
  // 2000 x 500 grey in PackBits rows: rows of two bytes (one run of 128) are
  // too short by their counts alone; rows of 32 bytes that open with a
  // literal run longer than the row only fail as they unpack.
  constexpr uint32_t w = 2000, h = 500;
  const auto rows = [&](const std::vector<uint8_t>& row) {
    std::vector<uint8_t> psd = makePsd(w, h, 1, 1, false, {});
    psd.back() = 1;  // PackBits
    for (uint32_t y = 0; y < h; ++y) psd.insert(psd.end(), {0, uint8_t(row.size())});
    for (uint32_t y = 0; y < h; ++y) psd.insert(psd.end(), row.begin(), row.end());
    return psd;
  };
  std::vector<uint8_t> overlong(32, 0x40);
  overlong[0] = 0x7F;
  for (const std::vector<uint8_t>& psd : {rows({0x81, 0x40}), rows(overlong)}) {
    TMTC out;
    int32_t dpi = 0;
    EXPECT_EQ(decodePsd(psd.data(), psd.size(), out, dpi), kRcShortRead);
    EXPECT_EQ(int64_t{out.Width} * out.Height, 0);
  }
}

TEST(ImageCodecs, LoadImageFileChoosesByExtensionAndReportsFiles) {
  TempFolder dir;
  TMTC src(8, 8);
  fillSmooth(src);
  ASSERT_EQ(pngSaveImage(dir.file("p.png"), src, 0, true), kRcOk);
  std::filesystem::copy_file(dir.file("p.png"), dir.file("p.bmp"));
  std::filesystem::copy_file(dir.file("p.png"), dir.file("p.txt"));
  int32_t dpi = 0;
  FileResult code = kRcOk;
  EXPECT_TRUE(loadImageFile(dir.file("p.png"), dpi, &code));
  EXPECT_FALSE(loadImageFile(dir.file("p.bmp"), dpi, &code));  // PNG bytes under a BMP name
  EXPECT_EQ(code, kRcWrongTag);
  EXPECT_FALSE(loadImageFile(dir.file("p.txt"), dpi, &code));
  EXPECT_FALSE(loadImageFile(dir.file("none.png"), dpi, &code));
  EXPECT_EQ(code, kRcFileMissing);
  EXPECT_FALSE(loadPsdImage(dir.file("p.png"), dpi, &code));
}

TEST(ImageCodecs, FailedSaveLeavesTheOldFile) {
  TempFolder dir;
  TMTC src(8, 8);
  fillSmooth(src);
  const std::string path = dir.file("keep.png");
  ASSERT_EQ(pngSaveImage(path, src, 0, true), kRcOk);
  const std::vector<uint8_t> before = fileBytes(path);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  TMTC other(16, 16);
  fillSmooth(other);
  const FileResult rc = pngSaveImage(path, other, 0, true);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  if (::geteuid() != 0) {
    EXPECT_EQ(rc, kRcCannotCreate);
    EXPECT_EQ(fileBytes(path), before);
  }
  EXPECT_EQ(pngSaveImage(path, TMTC{}, 0, true), kRcNothing);
}

}  // namespace image_codecs_test
}  // namespace pg

namespace pg {
namespace image_codecs_test {

// Small pictures written by another program (ImageMagick): a 6 x 4 gradient
// from red at the top to blue at the bottom as palette PNG, JPEG, 24-bit BMP
// and RGB PSD, and a 5 x 3 half-transparent colour as PNG and PSD.
TEST(ImageCodecs, PicturesOfOtherProgramsOpen) {
  const std::string dir = std::string(PIGMORA_TEST_DATA) + "/pictures/";
  int32_t dpi = 0;
  FileResult code = kRcOk;
  std::unique_ptr<TMTC> reference = loadImageFile(dir + "made.png", dpi, &code);
  ASSERT_TRUE(reference) << code;
  EXPECT_EQ(dpi, 96);
  ASSERT_EQ(reference->Width, 6);
  ASSERT_EQ(reference->Height, 4);
  EXPECT_EQ(reference->getPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(reference->getPixel(5, 3), 0xFF0000FFu);
  for (const char* name : {"made.jpg", "made.bmp", "made.psd"}) {
    std::unique_ptr<TMTC> other = loadImageFile(dir + name, dpi, &code);
    ASSERT_TRUE(other) << name << " " << code;
    ASSERT_EQ(other->Width, 6) << name;
    ASSERT_EQ(other->Height, 4) << name;
    EXPECT_LE(maxChannelDifference(*reference, *other), std::string(name) == "made.jpg" ? 24 : 0) << name;
    EXPECT_EQ(other->getPixel(2, 1) >> 24, 255u) << name;
  }
  for (const char* name : {"made_alpha.png", "made_alpha.psd"}) {
    std::unique_ptr<TMTC> p = loadImageFile(dir + name, dpi, &code);
    ASSERT_TRUE(p) << name << " " << code;
    EXPECT_EQ(p->getPixel(1, 1) & 0xFFFFFFu, 0x336699u) << name;
    EXPECT_NEAR(double(p->getPixel(1, 1) >> 24), 128.0, 1.0) << name;
  }
}

}  // namespace image_codecs_test
}  // namespace pg
