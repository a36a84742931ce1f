#pragma once
// Pictures of one colour as other programs write them, made a row at a time
// so that a test can hold a file whose picture is far larger than it could
// decode whole: a PNG (libpng, fastest compression), a 24-bit BMP and an
// 8-bit RGB PSD (PackBits rows, or raw), which may carry transparency.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pg::testing {

// A libpng writer that appends the file's bytes to out (which outlives it).
inline png_structp pngWriterInto(std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  return png;
}

// A PNG of one colour written a row at a time, so that a test can hold a
// picture far larger than it could decode whole: 8-bit RGB, or a 1-bit
// palette of that colour alone; interlaced or not.
inline std::vector<uint8_t> flatPng(uint32_t w, uint32_t h, uint32_t rgb, int depth = 8, bool interlaced = false) {
  std::vector<uint8_t> out;
  png_structp png = pngWriterInto(out);
  png_infop info = png_create_info_struct(png);
  png_set_compression_level(png, 1);
  const bool indexed = depth == 1;
  png_set_IHDR(png, info, w, h, indexed ? 1 : 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color entry{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
  if (indexed) png_set_PLTE(png, info, &entry, 1);
  png_write_info(png, info);
  std::vector<uint8_t> row(indexed ? (size_t(w) + 7) / 8 : size_t(w) * 3);
  if (!indexed)
    for (size_t x = 0; x < w; ++x) row[3 * x] = entry.red, row[3 * x + 1] = entry.green, row[3 * x + 2] = entry.blue;
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < h; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A 24-bit BMP of one colour.
inline std::vector<uint8_t> flatBmp(uint32_t w, uint32_t h, uint32_t rgb) {
  const uint32_t stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> b(54 + size_t(stride) * h, 0);
  const auto put = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size())), put(10, 54), put(14, 40), put(18, w), put(22, h);
  b[26] = 1, b[28] = 24;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &b[54 + size_t(y) * stride + 3 * size_t(x)];
      p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16);
    }
  return b;
}

// A BMP of 1, 4 or 8 bits a pixel with a V4 (108-byte) header at 96 dpi:
// pixel (x, y) is palette entry index(x, y), each entry 0xRRGGBB; rows
// bottom-up as most programs store them, or top-down.
template <class Index>
inline std::vector<uint8_t> indexedBmp(uint32_t w, uint32_t h, uint32_t bits, bool topDown,
                                       const std::vector<uint32_t>& palette, Index&& index) {
  const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
  const size_t at = 14 + 108 + 4 * palette.size();
  std::vector<uint8_t> b(at + stride * h, 0);
  const auto put = [&b](size_t where, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[where + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size())), put(10, uint32_t(at)), put(14, 108), put(18, w), put(22, topDown ? 0u - h : h);
  b[26] = 1, b[28] = uint8_t(bits);
  put(38, 3780), put(42, 3780);  // 96 dpi
  put(46, uint32_t(palette.size()));
  for (size_t e = 0; e < palette.size(); ++e) put(14 + 108 + 4 * e, palette[e] & 0xFFFFFFu);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = &b[at + stride * (topDown ? y : h - 1 - y)];
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t bit = x * bits;
      row[bit / 8] |= uint8_t((index(x, y) & ((1u << bits) - 1)) << (8 - bits - bit % 8));
    }
  }
  return b;
}

// An 8-bit RGB PSD of w x h whose pixel(x, y) is 0xAARRGGBB; with alpha its
// fourth channel is the picture's transparency (a negative layer count says
// so). Rows are PackBits runs when packed, else raw.
template <class Pixel>
std::vector<uint8_t> rgbPsd(uint32_t w, uint32_t h, bool alpha, bool packed, Pixel&& pixel) {
  std::vector<uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  const auto be = [&b](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
  };
  const uint32_t channels = alpha ? 4 : 3;
  be(channels, 2), be(h, 4), be(w, 4), be(8, 2), be(3, 2);
  be(0, 4);  // colour mode data
  be(0, 4);  // image resources
  if (alpha) {
    be(6, 4), be(2, 4), be(0xFFFF, 2);  // a layer count of -1
  } else {
    be(0, 4);
  }
  be(packed ? 1 : 0, 2);
  static constexpr int kShift[4] = {16, 8, 0, 24};
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint8_t> samples(w);
  for (uint32_t ch = 0; ch < channels; ++ch)
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) samples[x] = uint8_t(pixel(x, y) >> kShift[ch]);
      if (!packed) {
        rows.push_back(samples);
        continue;
      }
      std::vector<uint8_t> run;
      for (size_t x = 0; x < w;) {
        size_t same = 1;
        while (x + same < w && same < 128 && samples[x + same] == samples[x]) ++same;
        if (same >= 2) {
          run.push_back(uint8_t(257 - same)), run.push_back(samples[x]);
          x += same;
          continue;
        }
        size_t n = 1;
        while (x + n < w && n < 128 && (x + n + 1 >= w || samples[x + n] != samples[x + n + 1])) ++n;
        run.push_back(uint8_t(n - 1));
        run.insert(run.end(), samples.begin() + ptrdiff_t(x), samples.begin() + ptrdiff_t(x + n));
        x += n;
      }
      rows.push_back(std::move(run));
    }
  if (packed)
    for (const auto& row : rows) be(uint32_t(row.size()), 2);
  for (const auto& row : rows) b.insert(b.end(), row.begin(), row.end());
  return b;
}

}  // namespace pg::testing
