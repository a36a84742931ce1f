// Small picture files that claim large pictures, each beside what its content
// really costs, so that the cost of the claim shows as a ratio:
//
// BM_InterlacedBitPngToTiles: a 10,000 x 10,000 PNG of one bit a pixel and
// one colour (some 12 KB), read into tiles as File > Open reads it: /0
// interlaced, /1 the same picture stored in rows (the content's cost). Run
// each alone for its peak ("peak_MB").
//
// BM_JpegScans: a 10,000 x 10,000 grey progressive JPEG whose 64 scans each
// visit every block, padded to the bytes its blocks need: /0 refused; /1 the
// same picture in the library's own 6 scans, decoded (the content's cost).
//
// BM_BmpRowsEndAtOnce: the 58-byte BMP whose header claims 10,000 x 10,000
// pixels of 8 bits, decoded as a file, a clipboard picture and our own
// clipboard file.
//
// BM_WideClipboardPng: a 40,000 x 10,000 PNG (400 million pixels) pasted,
// cut to its top left 10,000 x 10,000: /0 the paste's decode; /1 libpng
// inflating the same rows with no transform, their kept bytes copied into a
// new plane of the kept size (the floor any read of the kept part pays).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/block_image.h"
#include "io/image_codecs.h"
#include "io/picture_tiles.h"
#include "test_support/flat_pictures.h"

namespace pg {
namespace {

double peakMb() {
  rusage usage{};
  (void)getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

void BM_InterlacedBitPngToTiles(benchmark::State& state) {
  const bool interlaced = state.range(0) == 0;
  const std::vector<uint8_t> bytes = testing::flatPng(10000, 10000, 0x336699, 1, interlaced);
  const std::string path = (std::filesystem::temp_directory_path() / "pg-bench-bit.png").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  for (auto _ : state) {
    int32_t dpi = 0;
    FileResult code = kRcOk;
    SPictureRead read;
    std::unique_ptr<CBlockVMTC> tiles = loadImageTiles(path, dpi, code, read);
    if (!tiles) return state.SkipWithError("read failed");
    benchmark::DoNotOptimize(tiles.get());
  }
  state.counters["file_KB"] = double(bytes.size()) / 1024.0;
  state.counters["peak_MB"] = peakMb();
  std::filesystem::remove(path);
}
BENCHMARK(BM_InterlacedBitPngToTiles)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

void writeScansJpeg(std::vector<uint8_t>& out, bool manyScans) {
  constexpr int kSide = 10000;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&c, &buffer, &length);
  c.image_width = kSide;
  c.image_height = kSide;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  std::vector<jpeg_scan_info> scans;
  if (manyScans) {
    scans.push_back({1, {0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) scans.push_back({1, {0}, k, k, 0, 0});
    c.scan_info = scans.data();
    c.num_scans = int(scans.size());
  } else {
    jpeg_simple_progression(&c);
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(kSide, 128);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  out.assign(buffer, buffer + length);
  std::free(buffer);
  // Comments after the start, so that the bytes can carry a bit a block.
  const size_t need = size_t(kSide / 8) * (kSide / 8) / 8 + 1;
  std::vector<uint8_t> pad;
  while (out.size() + pad.size() < need) {
    const size_t n = std::min<size_t>(65533, need - out.size() - pad.size() + 4);
    pad.insert(pad.end(), {0xFF, 0xFE, uint8_t((n + 2) >> 8), uint8_t(n + 2)});
    pad.insert(pad.end(), n, 'x');
  }
  out.insert(out.begin() + 2, pad.begin(), pad.end());
}

void BM_JpegScans(benchmark::State& state) {
  const bool refused = state.range(0) == 0;
  std::vector<uint8_t> bytes;
  writeScansJpeg(bytes, refused);
  for (auto _ : state) {
    TMTC out;
    int32_t dpi = 0;
    const FileResult rc = decodeJpeg(bytes.data(), bytes.size(), out, dpi);
    if ((rc == kRcOk) == refused) return state.SkipWithError("unexpected result");
  }
  state.counters["file_KB"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_JpegScans)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BmpRowsEndAtOnce(benchmark::State& state) {
  std::vector<uint8_t> b = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, 40, 0, 0, 0,
                            0x10, 0x27, 0, 0, 0x10, 0x27, 0, 0, 1, 0, 8, 0};
  b.resize(58, 0);
  b[46] = 1;  // one palette entry
  for (auto _ : state) {
    for (const bool clamp : {false, true})
      for (const bool asStored : {false, true}) {
        SPictureRead read;
        read.clampToLimit = clamp;
        read.bmpAlphaAsStored = asStored;
        TMTC out;
        int32_t dpi = 0;
        if (decodeBmp(b.data(), b.size(), out, dpi, &read) == kRcOk) return state.SkipWithError("read");
      }
  }
}
BENCHMARK(BM_BmpRowsEndAtOnce)->Unit(benchmark::kMicrosecond);

const std::vector<uint8_t>& widePng() {
  static const std::vector<uint8_t> bytes = testing::flatPng(40000, 10000, 0x336699);
  return bytes;
}

void BM_WideClipboardPng(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = widePng();
  for (auto _ : state) {
    if (state.range(0) == 0) {
      SPictureRead read;
      read.clampToLimit = true;
      TMTC out;
      int32_t dpi = 0;
      if (decodePng(bytes.data(), bytes.size(), out, dpi, &read) != kRcOk || out.Width != 10000)
        return state.SkipWithError("read failed");
      continue;
    }
    // The floor: the kept rows inflated and unfiltered, nothing else.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    struct Source {
      const std::vector<uint8_t>* bytes;
      size_t at;
    } source{&bytes, 0};
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
      auto* s = static_cast<Source*>(png_get_io_ptr(p));
      std::memcpy(out, s->bytes->data() + s->at, n);
      s->at += n;
    });
    png_set_user_limits(png, 1000000, 1000000);
    png_read_info(png, info);
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    TMTC kept(10000, 10000);  // where the kept part must land, new to the process as the paste's is
    for (int y = 0; y < 10000; ++y) {
      png_read_row(png, row.data(), nullptr);
      std::memcpy(kept.PixelAddress(0, y), row.data(), 4 * 10000);
    }
    benchmark::DoNotOptimize(kept.PixelAddress(0, 0));
    png_destroy_read_struct(&png, &info, nullptr);
  }
  state.counters["file_KB"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_WideClipboardPng)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pg
