// Opening a native file in the program, from the file to the picture shown:
// the file read into a new document, the document taken by a window (its
// composite made, the current layer loaded for painting) and the window's
// view painted. Beside it, in the same run, the floor it is compared with:
// the file's bytes read and every packed frame unpacked on the same threads,
// into memory used before (/0) or into new memory made present first, as
// the tile pool takes its chunks (/1); and the library's read alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/file_open.h"
#include "canvas/canvas_fixture.h"
#include "canvas/draw_window.h"
#include "core/block_compress.h"
#include "core/block_pool.h"
#include "core/chunk_head.h"
#include "core/parallel.h"
#include "io/native_file_reader.h"
#include "io/native_file_writer.h"
#include "io/native_tile_blocks.h"
#include "native_document.h"

namespace pg {
namespace {

constexpr int32_t kViewW = 1920, kViewH = 1080;

// The benchmark document, saved once for the whole run.
const std::string& savedPath() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "pg-bench-open.kci").string();
    if (!writeNativeFile(p, *bench::makeNativeDocument(), bench::kNativeDocFlags)) std::abort();
    return p;
  }();
  return path;
}

struct SFrame {
  uint64_t at = 0;      // the packed bytes' offset in the file
  uint64_t packed = 0;  // their count
  uint64_t raw = 0;     // what they unpack to
};

// The packed frames of the file's tile blocks, found by walking its chunks.
std::vector<SFrame> packedFrames(const std::vector<uint8_t>& file) {
  std::vector<SFrame> frames;
  uint64_t at = uint64_t(kNativeHeaderBytes);
  while (at + uint64_t(kChunkHeadBytes) <= file.size()) {
    const uint32_t tag = chunkU32(file.data() + at);
    const uint64_t size = chunkU32(file.data() + at + 4);
    if ((tag == kTagLayerTiles || tag == kTagMaskTiles) && chunkU32(file.data() + at + 16) == kTileEncodingPacked)
      frames.push_back({at + uint64_t(kTileBlockHeadBytes), chunkU32(file.data() + at + 24),
                        chunkU32(file.data() + at + 28)});
    at += uint64_t(kChunkHeadBytes) + size;
  }
  return frames;
}

// Reads the file into buffer (its size kept) with plain reads.
bool readWhole(const std::string& path, std::vector<uint8_t>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  return got == buffer.size();
}

void BM_ReadAndUnpackFrames(benchmark::State& state) {
  const bool freshMemory = state.range(0) != 0;
  const std::string& path = savedPath();
  std::vector<uint8_t> file(std::filesystem::file_size(path));
  if (!readWhole(path, file)) return state.SkipWithError("read failed");
  const std::vector<SFrame> frames = packedFrames(file);
  std::vector<uint64_t> offsets;  // of each frame's tiles in the unpacked memory
  uint64_t raw = 0;
  for (const SFrame& f : frames) {
    offsets.push_back(raw);
    raw += f.raw;
  }
  std::vector<uint8_t> reused(freshMemory ? 0 : raw);
  for (auto _ : state) {
    if (!readWhole(path, file)) state.SkipWithError("read failed");
    uint8_t* out = reused.data();
    if (freshMemory) {
      // As the tile pool maps a chunk: large pages asked for, then made present.
      void* p = mmap(nullptr, raw, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) return state.SkipWithError("no memory");
#if defined(MADV_HUGEPAGE)
      (void)madvise(p, raw, MADV_HUGEPAGE);
#endif
      prefaultBlocks(static_cast<uint8_t*>(p), raw);
      out = static_cast<uint8_t*>(p);
    }
    const bool ok = parallelFor(int64_t(frames.size()), [&](int64_t i, int) {
      const SFrame& f = frames[size_t(i)];
      if (!expandExact(file.data() + f.at, f.packed, out + offsets[size_t(i)], f.raw)) std::abort();
    });
    benchmark::DoNotOptimize(out);
    if (freshMemory) munmap(out, raw);
    if (!ok) state.SkipWithError("unpack failed");
  }
  state.counters["frames"] = double(frames.size());
  state.counters["raw_MB"] = double(raw) / 1e6;
  state.counters["workers"] = parallelWorkers();
}
BENCHMARK(BM_ReadAndUnpackFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library's read alone: the file into a new document.
void BM_OpenDocumentLibraryRead(benchmark::State& state) {
  const std::string& path = savedPath();
  for (auto _ : state) {
    auto doc = bench::newNativeDocPaper();
    if (readNativeFile(path, *doc) != kRcOk) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(doc->layers()->count());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenDocumentLibraryRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new window of a 1 x 1 document for each open, as the program makes one,
// where open puts the file; then the view is painted. The window is made and
// let go outside the time.
template <typename Open>
void openInWindows(benchmark::State& state, Open open) {
  const std::string& path = savedPath();
  CCanvasShared shared;
  test::FakeHost host;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<TDrawWindow>(shared, &host, bench::nativeDocServices());
    window->resize({kViewW, kViewH});
    if (!window->newDocument(std::string(), 1, 1, 72)) state.SkipWithError("no window");
    state.ResumeTiming();
    if (!open(*window, path)) state.SkipWithError("open failed");
    window->paintAll();
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}

// As the program opens a file.
void BM_OpenDocumentInWindow(benchmark::State& state) {
  openInWindows(state, [](TDrawWindow& window, const std::string& path) {
    return fillWindowFromFile(window, path, OpenRoute::Document, nullptr).ok;
  });
}
BENCHMARK(BM_OpenDocumentInWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the reader composing the picture too, as the program did
// before the window made it alone.
void BM_OpenDocumentInWindowReaderComposes(benchmark::State& state) {
  openInWindows(state, [](TDrawWindow& window, const std::string& path) {
    auto doc = std::make_unique<TPaper>(nullptr, window.paper().services());
    return readNativeFile(path, *doc, NativeCompose::Now) == kRcOk && window.adoptDocument(std::move(doc));
  });
}
BENCHMARK(BM_OpenDocumentInWindowReaderComposes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pg
