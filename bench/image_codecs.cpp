// Picture codecs: PNG save of a 4096 x 4096 layer through the codec against
// libpng's own simplified writer at its default level (the codec should add
// nothing measurable), PNG and JPEG decoding, JPEG encoding, and BMP decoding
// of a 24-bit picture (our own row copy) and of the same with a V4 header
// (stb_image: header proof, canonical copy, decode, byte order), against the
// plain row copy of our BMP block reader alone.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "core/bmp_file.h"
#include "io/image_codecs.h"
#include "test_support/plane_pixels.h"

namespace {

// A picture that compresses like a painting: smooth areas with some noise.
const pg::TMTC& layer4k() {
  static const pg::TMTC& plane = *[] {
    auto* p = new pg::TMTC(4096, 4096);  // kept for the program's life
    pg::testing::fillWith(*p, [](int32_t x, int32_t y) {
      const uint32_t noise = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 29;
      return 0xFF000000u | uint32_t((x / 16 + noise) & 255) << 16 | uint32_t((y / 16) & 255) << 8 |
             uint32_t((x + y) / 32 & 255);
    });
    return p;
  }();
  return plane;
}

void PngEncodeCodec(benchmark::State& state) {
  const pg::TMTC& p = layer4k();
  for (auto _ : state) benchmark::DoNotOptimize(pg::encodePng(p, 72, true));
  state.SetBytesProcessed(state.iterations() * p.ByteSize());
}
BENCHMARK(PngEncodeCodec)->Unit(benchmark::kMillisecond);

void PngEncodeLibpngDirect(benchmark::State& state) {
  const pg::TMTC& p = layer4k();
  std::vector<uint8_t> rows(static_cast<size_t>(p.ByteSize()));
  for (int32_t y = 0; y < p.Height; ++y) std::memcpy(&rows[size_t(y) * 4 * 4096], p.pixelAt(0, y), 4 * 4096);
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4096;
    image.height = 4096;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr);
    out.resize(size);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * p.ByteSize());
}
BENCHMARK(PngEncodeLibpngDirect)->Unit(benchmark::kMillisecond);

void PngDecode(benchmark::State& state) {
  const std::vector<uint8_t> png = pg::encodePng(layer4k(), 72, true);
  for (auto _ : state) {
    pg::TMTC out;
    int32_t dpi = 0;
    benchmark::DoNotOptimize(pg::decodePng(png.data(), png.size(), out, dpi));
  }
  state.SetBytesProcessed(state.iterations() * layer4k().ByteSize());
}
BENCHMARK(PngDecode)->Unit(benchmark::kMillisecond);

void JpegEncodeDecode(benchmark::State& state) {
  const pg::TMTC& p = layer4k();
  for (auto _ : state) {
    const std::vector<uint8_t> jpg = pg::encodeJpeg(p, 72, {});
    pg::TMTC out;
    int32_t dpi = 0;
    benchmark::DoNotOptimize(pg::decodeJpeg(jpg.data(), jpg.size(), out, dpi));
  }
  state.SetBytesProcessed(state.iterations() * p.ByteSize());
}
BENCHMARK(JpegEncodeDecode)->Unit(benchmark::kMillisecond);

// The layer as a 24-bit BMP file in memory.
const std::vector<uint8_t>& bmp4k() {
  static const std::vector<uint8_t> bytes = [] {
    pg::SBmpInfoHeader info;
    std::vector<uint8_t> bits;
    if (!pg::exportDib24(layer4k(), 72, info, bits)) return std::vector<uint8_t>{};
    std::vector<uint8_t> file(static_cast<size_t>(pg::kBmpFileHeaderSize + pg::kBmpInfoHeaderSize) + bits.size());
    pg::SBmpFileHeader head;
    head.bfOffBits = pg::kBmpFileHeaderSize + pg::kBmpInfoHeaderSize;
    head.bfSize = static_cast<uint32_t>(file.size());
    pg::writeBmpFileHeader(head, file.data());
    pg::writeBmpInfoHeader(info, file.data() + pg::kBmpFileHeaderSize);
    std::memcpy(file.data() + head.bfOffBits, bits.data(), bits.size());
    return file;
  }();
  return bytes;
}

// The same picture with a V4 header (108 bytes), which goes through stb_image.
const std::vector<uint8_t>& bmp4kV4() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> file = bmp4k();
    if (file.empty()) return file;
    file.insert(file.begin() + pg::kBmpFileHeaderSize + pg::kBmpInfoHeaderSize, 68, 0);
    file[14] = 108;
    file[10] = static_cast<uint8_t>(pg::kBmpFileHeaderSize + 108);
    return file;
  }();
  return bytes;
}

void BmpDecode24(benchmark::State& state) {
  const std::vector<uint8_t>& bmp = bmp4k();
  for (auto _ : state) {
    pg::TMTC out;
    int32_t dpi = 0;
    benchmark::DoNotOptimize(pg::decodeBmp(bmp.data(), bmp.size(), out, dpi));
  }
  state.SetBytesProcessed(state.iterations() * layer4k().ByteSize());
}
BENCHMARK(BmpDecode24)->Unit(benchmark::kMillisecond);

void BmpDecodeStb(benchmark::State& state) {
  const std::vector<uint8_t>& bmp = bmp4kV4();
  for (auto _ : state) {
    pg::TMTC out;
    int32_t dpi = 0;
    benchmark::DoNotOptimize(pg::decodeBmp(bmp.data(), bmp.size(), out, dpi));
  }
  state.SetBytesProcessed(state.iterations() * layer4k().ByteSize());
}
BENCHMARK(BmpDecodeStb)->Unit(benchmark::kMillisecond);

void BmpDecodeRowCopy(benchmark::State& state) {
  const std::vector<uint8_t>& bmp = bmp4k();
  for (auto _ : state) {
    pg::TMTC out;
    benchmark::DoNotOptimize(pg::readBmpFromMemory(out, bmp.data(), static_cast<int64_t>(bmp.size())));
  }
  state.SetBytesProcessed(state.iterations() * layer4k().ByteSize());
}
BENCHMARK(BmpDecodeRowCopy)->Unit(benchmark::kMillisecond);

}  // namespace
