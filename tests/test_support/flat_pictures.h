#pragma once
// Pictures of one colour as other programs write them, made a row at a time
// so that a test can hold a file whose picture is far larger than it could
// decode whole: a PNG (libpng, fastest compression) and a 24-bit BMP.
#include <png.h>

#include <cstdint>
#include <vector>

namespace pg::testing {

// A PNG of one colour written a row at a time, so that a test can hold a
// picture far larger than it could decode whole.
inline std::vector<uint8_t> flatPng(uint32_t w, uint32_t h, uint32_t rgb) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(w) * 3);
  for (size_t x = 0; x < w; ++x) row[3 * x] = uint8_t(rgb >> 16), row[3 * x + 1] = uint8_t(rgb >> 8), row[3 * x + 2] = uint8_t(rgb);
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

}  // namespace pg::testing
