// Opening a 12-megapixel photo (4000 x 3000 JPEG) as File > Open does, from
// the file to the document a window shows: the picture read
// (`loadPictureForOpen`), the window's document made at its size and the
// picture placed in it, recorded and composed (`fillWindowFromFile`).
// Beside it the floor: libjpeg-turbo's decode of the same bytes into one
// buffer, nothing else, with the settings the open decodes with (the
// library's default DCT method, B, G, R, A out). Each iteration of the open
// decodes the photo so first (outside the open's time), so that the open's
// time over the floor's ("x_decode") pairs runs taken in the same moments of
// a shared machine; "read_x_decode" is the read alone over the floor (the
// rest is the window's: composite, thumbnails and recording; an opaque
// photo's composite is made beside the decoder as it is read, and taken).
// BM_PhotoBareDecode is the floor alone.
//
// The photo is made once for the run (smooth areas with some noise, as a
// camera's picture compresses) and read once, so that both find it in the
// system's cache.
//
// BM_PhotoBandsToTiles is the part of the read that runs beside the
// decoder: the photo's bands (decoded beforehand) put into tiles, with the
// layer thumbnail's sums (/48) or without (/0), on one thread.
//
// BM_PhotoRecordedRowsReadBack is what the recording's first reader pays for
// the rows the open kept.
//
// BM_FlatPictureToTiles reads a 10,000 x 10,000 picture of one colour into
// tiles as File > Open does before the window is made (PNG, an RLE BMP
// whose data ends at once, a PSD, an uncompressed BMP) and reports the process's peak resident
// memory ("peak_MB"); run each alone (--benchmark_filter=FlatPictureToTiles/0)
// for a figure of its own. BM_FlatPictureOpenInWindow opens it into a
// window: its peak is the whole open, nearly all of it the window's composite
// (400 MB at this size); the recording of a flat picture keeps its segments
// as their one pixel.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/file_open.h"
#include "canvas/canvas_fixture.h"
#include "canvas/draw_window.h"
#include "document/tool_window_link.h"
#include "io/image_codecs.h"
#include "io/picture_tiles.h"
#include "record/event_store.h"
#include "record/kept_picture_rows.h"
#include "native_document.h"
#include "test_support/flat_pictures.h"
#include "test_support/plane_pixels.h"

namespace pg {
namespace {

constexpr int32_t kPhotoW = 4000, kPhotoH = 3000;

const std::string& photoPath() {
  static const std::string path = [] {
    TMTC photo(kPhotoW, kPhotoH);
    testing::fillWith(photo, [](int32_t x, int32_t y) {
      const uint32_t noise = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 28;
      return 0xFF000000u | uint32_t((x / 16 + noise) & 255) << 16 | uint32_t((y / 12 + noise) & 255) << 8 |
             uint32_t((x + y) / 28 & 255);
    });
    const std::string p = (std::filesystem::temp_directory_path() / "pg-bench-photo.jpg").string();
    if (jpegSaveImage(p, photo, 72, SJpegSaveOptions{}) != kRcOk) std::abort();
    bench::dateBack(p);
    return p;
  }();
  return path;
}

std::vector<uint8_t> photoBytes() {
  std::vector<uint8_t> bytes;
  if (readWholeFile(photoPath(), bytes) != kRcOk) std::abort();
  return bytes;
}

// libjpeg-turbo alone: the bytes decoded into B, G, R, A rows of one buffer.
void bareDecode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
  (void)jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = pixels.data() + size_t(d.output_scanline) * kPhotoW * 4;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  benchmark::DoNotOptimize(pixels.data());
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PhotoBareDecode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = photoBytes();
  std::vector<uint8_t> pixels(size_t(kPhotoW) * kPhotoH * 4);
  for (auto _ : state) bareDecode(bytes, pixels);
}
BENCHMARK(BM_PhotoBareDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture read into tiles (its layer thumbnail gathered on the way, at
// the layer panel's edge), the window's document made at its size and the
// picture put in, as File > Open does; what failed, or null. The read's
// seconds are added to *readSeconds when given.
const char* openAsTheProgramDoes(TDrawWindow& window, const std::string& path, double* readSeconds = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  SPictureLoad load = loadPictureForOpen(path, CToolWindowLink::kDefaultThumbEdge);
  if (readSeconds != nullptr) *readSeconds += secondsSince(start);
  if (!load.picture) return "read failed";
  if (!window.newDocument(path, load.picture->width(), load.picture->height(), load.resolution, false,
                          FirstComposite::FromPicture))
    return "no document";
  if (!fillWindowFromFile(window, path, load).ok) return "open failed";
  return nullptr;
}

// As File > Open: the window (made outside the time, as the program makes its
// widget) gets its document at the picture's size and the picture; /0 read
// into tiles a band at a time (the program's way), /1 read whole into a plane
// that then moves into the layer (the way a clipboard picture goes). Before
// each open, outside its time, the floor's decode of the same bytes.
void BM_PhotoOpenInWindow(benchmark::State& state) {
  const bool whole = state.range(0) != 0;
  const std::string& path = photoPath();
  const std::vector<uint8_t> bytes = photoBytes();
  std::vector<uint8_t> pixels(size_t(kPhotoW) * kPhotoH * 4);
  CCanvasShared shared;
  test::FakeHost host;
  // One open first, outside the figures: the process's first picture pays
  // for memory new to it (the tile pool's chunks, the composite's pages), a
  // cost of the first open alone that would otherwise fall on one sample.
  {
    TDrawWindow window(shared, &host, bench::nativeDocServices());
    window.resize({1920, 1080});
    if (const char* failure = openAsTheProgramDoes(window, path)) return state.SkipWithError(failure);
  }
  double open = 0, floor = 0, read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<TDrawWindow>(shared, &host, bench::nativeDocServices());
    window->resize({1920, 1080});
    const auto floorStart = std::chrono::steady_clock::now();
    bareDecode(bytes, pixels);
    floor += secondsSince(floorStart);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (whole) {
      int32_t dpi = 0;
      FileResult code = kRcOk;
      std::unique_ptr<TMTC> plane = loadImageFile(path, dpi, &code);
      read += secondsSince(start);
      if (!plane) return state.SkipWithError("read failed");
      if (!window->newDocument(path, plane->Width, plane->Height, 72)) return state.SkipWithError("no document");
      if (!fillWindowFromFile(*window, path, OpenRoute::Picture, plane.get()).ok)
        return state.SkipWithError("open failed");
    } else if (const char* failure = openAsTheProgramDoes(*window, path, &read)) {
      return state.SkipWithError(failure);
    }
    open += secondsSince(start);
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  if (floor <= 0) return;
  const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["x_decode"] = open / floor;
  state.counters["read_x_decode"] = read / floor;
  state.counters["floor_ms"] = floor / n * 1e3;
}
BENCHMARK(BM_PhotoOpenInWindow)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The photo's bands (decoded beforehand) into tiles as the read's thread
// beside the decoder puts them, with the layer thumbnail's sums at the
// panel's edge (/48) or without them (/0).
void BM_PhotoBandsToTiles(benchmark::State& state) {
  int32_t dpi = 0;
  FileResult code = kRcOk;
  const std::unique_ptr<TMTC> photo = loadImageFile(photoPath(), dpi, &code);
  if (!photo) return state.SkipWithError("read failed");
  std::vector<std::unique_ptr<TMTC>> bands;
  for (int32_t y = 0; y < photo->Height; y += kPictureBandRows) {
    auto band = std::make_unique<TMTC>(photo->Width, std::min(kPictureBandRows, photo->Height - y));
    for (int32_t r = 0; r < band->Height; ++r)
      std::memcpy(band->PixelAddress(0, r), photo->PixelAddress(0, y + r), size_t(photo->Width) * 4);
    bands.push_back(std::move(band));
  }
  for (auto _ : state) {
    CTileBands tiles;
    tiles.thumbnailEdge = static_cast<int32_t>(state.range(0));
    if (!tiles.start(photo->Width, photo->Height)) return state.SkipWithError("no memory");
    for (size_t i = 0; i < bands.size(); ++i)
      if (!tiles.take(*bands[i], static_cast<int32_t>(i) * kPictureBandRows, bands[i]->Height))
        return state.SkipWithError("no memory");
    if (!tiles.finish()) return state.SkipWithError("no memory");
  }
}
BENCHMARK(BM_PhotoBandsToTiles)->Arg(0)->Arg(CToolWindowLink::kDefaultThumbEdge)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the recording's first reader (a save, a replay) pays for the photo's
// rows kept at its open: every byte read a segment at a time, in order, as a
// save reads the stream; /0 the rows an open keeps (a JPEG's are decoded
// again from its file's bytes, a stretch at a time), /1 the rows copied
// whole as they were read (as a BMP's are kept). "x_decode": over the floor's
// decode of the same bytes, taken before each read.
void BM_PhotoRecordedRowsReadBack(benchmark::State& state) {
  const bool copied = state.range(0) != 0;
  const std::vector<uint8_t> bytes = photoBytes();
  std::vector<uint8_t> pixels(size_t(kPhotoW) * kPhotoH * 4);
  std::shared_ptr<const CKeptPictureRows> rows;
  if (copied) {
    int32_t dpi = 0;
    const std::unique_ptr<TMTC> photo = loadImageFile(photoPath(), dpi);
    auto kept = std::make_shared<CKeptPictureRows>();
    if (!photo || !kept->start(photo->Width, photo->Height)) return state.SkipWithError("read failed");
    TMTC band(photo->Width, kPictureBandRows);
    for (int32_t y = 0; y < photo->Height; y += kPictureBandRows) {
      const int32_t count = std::min(kPictureBandRows, photo->Height - y);
      for (int32_t r = 0; r < count; ++r)
        std::memcpy(band.PixelAddress(0, r), photo->PixelAddress(0, y + r), size_t(photo->Width) * 4);
      if (!kept->putRows(band, y, count)) return state.SkipWithError("no memory");
    }
    rows = std::move(kept);
  } else {
    SPictureLoad load = loadPictureForOpen(photoPath());
    if (!load.rows) return state.SkipWithError("no rows kept");
    rows = std::move(load.rows);
  }
  std::vector<uint8_t> segment(CEventMngr::kSegmentSize);
  const uint64_t total = uint64_t(kPhotoW) * kPhotoH * 4;
  double read = 0, floor = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto floorStart = std::chrono::steady_clock::now();
    bareDecode(bytes, pixels);
    floor += secondsSince(floorStart);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t at = 0; at < total; at += segment.size())
      if (!rows->read(at, uint32_t(std::min<uint64_t>(segment.size(), total - at)), segment.data()))
        return state.SkipWithError("read failed");
    read += secondsSince(start);
  }
  if (floor > 0) state.counters["x_decode"] = read / floor;
}
BENCHMARK(BM_PhotoRecordedRowsReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 10,000 x 10,000 RLE8 BMP of one palette colour whose data ends in its
// first row: the size of the picture it stands for, none of its rows.
std::vector<uint8_t> endingRleBmp() {
  std::vector<uint8_t> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, 40, 0, 0, 0,
                            0x10, 0x27, 0, 0, 0x10, 0x27, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0};
  b.resize(54, 0);
  b[46] = 1;
  b.insert(b.end(), {0x40, 0x80, 0xC0, 0});
  for (int i = 0; i < 100000; ++i) b.insert(b.end(), {1, 0});
  return b;
}

// A 10,000 x 10,000 24-bit BMP of one colour (300 MB), written a row at a
// time so that its making does not raise the process's peak.
void writeFlatBmp24(const std::string& path) {
  std::vector<uint8_t> head = testing::flatBmp(1, 1, 0);
  head.resize(54);
  const uint32_t stride = 30000, size = 54 + stride * 10000;
  for (int i = 0; i < 4; ++i) head[size_t(2 + i)] = uint8_t(size >> (8 * i));
  for (int at : {18, 22}) head[size_t(at)] = 0x10, head[size_t(at) + 1] = 0x27;
  std::vector<uint8_t> row(stride);
  for (size_t x = 0; x < stride; x += 3) row[x] = 0x99, row[x + 1] = 0x66, row[x + 2] = 0x33;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  for (int y = 0; y < 10000; ++y) out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
}

// The flat picture's file: /0 a PNG, /1 the RLE BMP above, /2 a PSD of
// PackBits rows, /3 an uncompressed 24-bit BMP.
std::string flatPicturePath(int64_t kind) {
  static const char* const kNames[] = {"pg-bench-flat.png", "pg-bench-flat.bmp", "pg-bench-flat.psd",
                                       "pg-bench-flat24.bmp"};
  const std::string path = (std::filesystem::temp_directory_path() / kNames[kind]).string();
  if (kind == 3) {
    writeFlatBmp24(path);
    bench::dateBack(path);
    return path;
  }
  const std::vector<uint8_t> bytes =
      kind == 0   ? testing::flatPng(10000, 10000, 0x336699)
      : kind == 1 ? endingRleBmp()
                  : testing::rgbPsd(10000, 10000, false, true, [](uint32_t, uint32_t) { return 0xFF336699u; });
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  bench::dateBack(path);
  return path;
}

void BM_FlatPictureToTiles(benchmark::State& state) {
  const std::string path = flatPicturePath(state.range(0));
  int64_t committed = 0;
  for (auto _ : state) {
    SPictureLoad load = loadPictureForOpen(path);
    if (!load.picture) return state.SkipWithError("read failed");
    committed = load.picture->committedTiles();
  }
  rusage usage{};
  (void)getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
  state.counters["committed_tiles"] = double(committed);
  std::filesystem::remove(path);
}
BENCHMARK(BM_FlatPictureToTiles)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same picture opened as File > Open does, into a window (made in the
// time here): the peak adds what the window holds for it, the composite,
// the working copy of the layer and the recording of the picture.
void BM_FlatPictureOpenInWindow(benchmark::State& state) {
  const std::string path = flatPicturePath(state.range(0));
  CCanvasShared shared;
  test::FakeHost host;
  for (auto _ : state) {
    auto window = std::make_unique<TDrawWindow>(shared, &host, bench::nativeDocServices());
    window->resize({1920, 1080});
    if (const char* failure = openAsTheProgramDoes(*window, path)) return state.SkipWithError(failure);
  }
  rusage usage{};
  (void)getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove(path);
}
BENCHMARK(BM_FlatPictureOpenInWindow)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pg
