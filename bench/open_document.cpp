// Opening a native file in the program, from the file to the picture shown:
// the file read into a new document, the document taken by a window (its
// composite made, the current layer loaded for painting) and the window's
// view painted. Beside it, in the same run, the floor it is compared with:
// the file's bytes read and every packed frame unpacked on the same threads;
// and the library's read alone.
//
// Each is measured two ways (the argument):
//   /0 kept: memory used before. The floor unpacks into the same buffer
//      every time; the opens follow the close of the same document, whose
//      tile chunks the pool kept (opening after closing).
//   /1 fresh: memory new to the process, as in its first open: the pool's
//      kept chunks and the allocator's free memory are given back first. The
//      floor maps its memory as the pool maps chunks (aligned to 2 MiB, in
//      the pages CTilePool::kLargePages chooses) and the unpacking threads make each
//      frame's pages present as the reader's do.
// One open a repetition. Before every timed open both wait kSettle outside
// the time, so that memory given back has really gone back to the system (on
// a virtual machine with free page reporting the host takes it back about two
// seconds later) and the two differ only in what the pool kept.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/file_open.h"
#include "app/known_file.h"
#include "canvas/canvas_fixture.h"
#include "canvas/draw_window.h"
#include "core/block_compress.h"
#include "core/block_pool.h"
#include "core/chunk_head.h"
#include "core/mem_utils.h"
#include "core/parallel.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "io/native_file_reader.h"
#include "io/native_file_writer.h"
#include "io/native_tile_blocks.h"
#include "native_document.h"

namespace pg {
namespace {

constexpr int32_t kViewW = 1920, kViewH = 1080;
constexpr auto kSettle = std::chrono::seconds(3);

// Called with the time paused before each timed open (see the head).
void settle(bool freshMemory) {
  if (freshMemory) {
    tilePool().releaseKept();
    releaseKeptBlock();
    (void)malloc_trim(0);  // answers only whether anything went back
  }
  std::this_thread::sleep_for(kSettle);
}

// What the timed part of an open costs besides its time, summed over the
// repetition's iterations: the processor time of every thread ("cpu_s"), the
// page faults ("faults", minor and major) and the faults the system answered
// with a large page ("thp", from its counters: other processes' too).
class CUsage {
 public:
  void start() { at_ = now(); }
  void stop() {
    const SNow n = now();
    cpu_ += n.cpu - at_.cpu;
    faults_ += double(n.faults - at_.faults);
    thp_ += double(n.thp - at_.thp);
  }
  // The counters' names start with prefix (the part of an iteration measured).
  void report(benchmark::State& state, const std::string& prefix = std::string()) const {
    const double its = std::max<double>(1, double(state.iterations()));
    state.counters[prefix + "cpu_s"] = cpu_ / its;
    state.counters[prefix + "faults"] = faults_ / its;
    state.counters[prefix + "thp"] = thp_ / its;
  }

 private:
  struct SNow {
    double cpu = 0;
    long faults = 0;
    long thp = 0;
  };
  static SNow now() {
    SNow n;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
      const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
      n.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
      n.faults = usage.ru_minflt + usage.ru_majflt;
    }
    std::ifstream vmstat("/proc/vmstat");
    std::string name;
    long value = 0;
    while (vmstat >> name >> value)
      if (name == "thp_fault_alloc") n.thp = value;
    return n;
  }

  SNow at_;
  double cpu_ = 0, faults_ = 0, thp_ = 0;
};

bool readWhole(const std::string& path, std::vector<uint8_t>& buffer);

// The documents opened: the usual one (20 layers of 4000 x 3000), one layer
// of 10000 x 10000 and 40 layers of 4000 x 3000, each made the same way
// (bench::makeNativeDocument): the last two hold more tiles, or a larger
// composite, than the memory kept after a close. The fourth is the one
// layer of 10000 x 10000 opaque, which the window reads from its tiles
// with no composite composed.
struct SOpenDocument {
  int32_t width, height;
  int layers;
  bool opaque = false;
};
constexpr SOpenDocument kOpenDocuments[] = {
    {bench::kNativeDocWidth, bench::kNativeDocHeight, bench::kNativeDocLayers},
    {10000, 10000, 1},
    {bench::kNativeDocWidth, bench::kNativeDocHeight, 40},
    {10000, 10000, 1, true},
};

// Document `index` of kOpenDocuments, saved once for the whole run, and read
// once so that every open and the floor find it in the system's cache alike
// (a save writes its stages past the cache).
const std::string& savedPath(size_t index = 0) {
  static std::string paths[std::size(kOpenDocuments)];
  std::string& path = paths[index];
  if (path.empty()) {
    const SOpenDocument& d = kOpenDocuments[index];
    const std::string p =
        (std::filesystem::temp_directory_path() / ("pg-bench-open-" + std::to_string(index) + ".kci")).string();
    if (!writeNativeFile(p, *bench::makeNativeDocument(d.width, d.height, d.layers, d.opaque), bench::kNativeDocFlags))
      std::abort();
    bench::dateBack(p);
    std::vector<uint8_t> file(std::filesystem::file_size(p));
    if (!readWhole(p, file)) std::abort();
    path = p;
  }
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

// The floor: the file's bytes read and every packed frame unpacked on the
// open's threads, into one buffer kept for every pass (memory written
// before) or mapped anew as the pool maps chunks (fresh memory).
class CFloor {
 public:
  explicit CFloor(bool freshMemory, size_t document = 0)
      : fresh_(freshMemory), path_(savedPath(document)), file_(std::filesystem::file_size(path_)) {
    if (!readWhole(path_, file_)) return;
    frames_ = packedFrames(file_);
    for (const SFrame& f : frames_) {
      offsets_.push_back(raw_);
      raw_ += f.raw;
    }
    if (!fresh_) reused_.assign(raw_, 0);
    ready_ = true;
  }
  bool ready() const { return ready_; }

  // One pass; false when it failed.
  bool run() {
    if (!readWhole(path_, file_)) return false;
    uint8_t* out = fresh_ ? mapAlignedPages(raw_) : reused_.data();
    if (out == nullptr) return false;
    const bool ok = parallelFor(int64_t(frames_.size()), [&](int64_t i, int) {
      const SFrame& f = frames_[size_t(i)];
      if (fresh_) prefaultBlocks(out + offsets_[size_t(i)], f.raw);
      if (!expandExact(file_.data() + f.at, f.packed, out + offsets_[size_t(i)], f.raw)) std::abort();
    });
    benchmark::DoNotOptimize(out);
    if (fresh_) munmap(out, raw_);
    return ok;
  }

  void report(benchmark::State& state) const {
    state.counters["frames"] = double(frames_.size());
    state.counters["raw_MB"] = double(raw_) / 1e6;
    state.counters["workers"] = parallelWorkers();
  }

 private:
  const bool fresh_;
  const std::string& path_;
  std::vector<uint8_t> file_;
  std::vector<SFrame> frames_;
  std::vector<uint64_t> offsets_;  // of each frame's tiles in the unpacked memory
  uint64_t raw_ = 0;
  std::vector<uint8_t> reused_;
  bool ready_ = false;
};

void BM_ReadAndUnpackFrames(benchmark::State& state) {
  const bool freshMemory = state.range(0) != 0;
  CFloor floor(freshMemory);
  if (!floor.ready()) return state.SkipWithError("read failed");
  CUsage usage;
  for (auto _ : state) {
    state.PauseTiming();
    settle(freshMemory);
    usage.start();
    state.ResumeTiming();
    const bool ok = floor.run();
    usage.stop();
    if (!ok) state.SkipWithError("read or unpack failed");
  }
  usage.report(state);
  floor.report(state);
}
BENCHMARK(BM_ReadAndUnpackFrames)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// How the pool's memory is best had when it is new to the process: the
// document's 486 MB as 2 MiB chunks, written a run of 16 tiles at a time on
// the unpacking threads as the reader writes them (memset standing in for
// the unpacking), the pages had in one of five ways (the argument):
//   0 large pages asked for, each run made present by the thread that
//     writes it;
//   1 large pages asked for, each chunk made present as it is mapped, on one
//     thread;
//   2 large pages asked for, nothing made present: the writes fault them;
//   3 small pages, each chunk made present as it is mapped (the pool as
//     painting uses it);
//   4 small pages, each run made present by the thread that writes it (the
//     pool as the reader uses it).
// Each repetition starts as BM_ReadAndUnpackFrames/1 does (memory given back,
// kSettle waited). "prepare_ms" is the mapping and making present before the
// writes.
void BM_FreshChunkPages(benchmark::State& state) {
  constexpr size_t kChunk = size_t{CTilePool::kBlocksPerChunk} * CTilePool::kBlockBytes;
  constexpr size_t kRun = size_t(kMaxPackedRun) * kTileBytes;
  constexpr size_t kChunks = 243;  // the document's 486 MB of tiles
  const int64_t mode = state.range(0);
  const bool large = mode <= 2;
  double prepareMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    settle(true);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<uint8_t*> chunks;
    for (size_t c = 0; c < kChunks; ++c) {
      uint8_t* p = mapAlignedPages(kChunk, large);
      if (p == nullptr) {
        for (uint8_t* q : chunks) munmap(q, kChunk);
        return state.SkipWithError("no memory");
      }
      if (mode == 1 || mode == 3) prefaultBlocks(p, kChunk);
      chunks.push_back(p);
    }
    prepareMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    constexpr size_t kRunsPerChunk = kChunk / kRun;
    const bool ok = parallelFor(int64_t(kChunks * kRunsPerChunk), [&](int64_t i, int) {
      uint8_t* p = chunks[size_t(i) / kRunsPerChunk] + (size_t(i) % kRunsPerChunk) * kRun;
      if (mode == 0 || mode == 4) prefaultBlocks(p, kRun);
      std::memset(p, int(i & 0xFF), kRun);
    });
    benchmark::DoNotOptimize(chunks.data());
    state.PauseTiming();
    for (uint8_t* p : chunks) munmap(p, kChunk);
    state.ResumeTiming();
    if (!ok) state.SkipWithError("no threads");
  }
  state.counters["prepare_ms"] = prepareMs / double(state.iterations());
}
BENCHMARK(BM_FreshChunkPages)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library's read alone: the file into a new document.
void BM_OpenDocumentLibraryRead(benchmark::State& state) {
  const bool freshMemory = state.range(0) != 0;
  const std::string& path = savedPath();
  const auto openOnce = [&] {
    auto doc = bench::newNativeDocPaper();
    return readNativeFile(path, *doc) == kRcOk;
  };
  if (!freshMemory && !openOnce()) return state.SkipWithError("open failed");  // the document closed before
  for (auto _ : state) {
    state.PauseTiming();
    settle(freshMemory);
    state.ResumeTiming();
    auto doc = bench::newNativeDocPaper();
    if (readNativeFile(path, *doc) != kRcOk) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(doc->layers()->count());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["kept_MB"] = double(tilePool().bytesKept()) / 1e6;
}
BENCHMARK(BM_OpenDocumentLibraryRead)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A window of the view's size holding a new 1 x 1 document, as the program
// makes one for a file to fill; none when it could not be made.
std::unique_ptr<TDrawWindow> newViewWindow(CCanvasShared& shared, test::FakeHost& host) {
  auto window = std::make_unique<TDrawWindow>(shared, &host, bench::nativeDocServices());
  window->resize({kViewW, kViewH});
  if (!window->newDocument(std::string(), 1, 1, 72)) window.reset();
  return window;
}

// A new window of a 1 x 1 document for each open, as the program makes one,
// where open puts the file; then the view is painted. The window is made and
// let go outside the time.
template <typename Open>
void openInWindows(benchmark::State& state, Open open) {
  const bool freshMemory = state.range(0) != 0;
  const std::string& path = savedPath();
  CCanvasShared shared;
  test::FakeHost host;
  const auto newWindow = [&] { return newViewWindow(shared, host); };
  if (!freshMemory) {  // the document closed before
    auto window = newWindow();
    if (!window || !open(*window, path)) return state.SkipWithError("open failed");
  }
  CUsage usage;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = newWindow();
    if (!window) state.SkipWithError("no window");
    settle(freshMemory);
    usage.start();
    state.ResumeTiming();
    if (!window || !open(*window, path)) state.SkipWithError("open failed");
    if (window) window->paintAll();
    state.PauseTiming();
    usage.stop();
    window.reset();
    state.ResumeTiming();
  }
  usage.report(state);
}

// As the program opens a file.
void BM_OpenDocumentInWindow(benchmark::State& state) {
  openInWindows(state, [](TDrawWindow& window, const std::string& path) {
    return fillWindowFromFile(window, path, OpenRoute::Document, nullptr).ok;
  });
}
BENCHMARK(BM_OpenDocumentInWindow)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What an open pays before it reads to know its file again at the next save:
// /<document>/0 a file dated back (its stamp), /<document>/1 a file whose
// time is this moment (a later write could keep it on a file system with
// coarse times: its bytes hashed too, from the system's cache).
void BM_KnowFileBeforeRead(benchmark::State& state) {
  const std::string& path = savedPath(size_t(state.range(0)));
  const bool now = state.range(1) != 0;
  const timespec times[2] = {{0, UTIME_OMIT}, {now ? ::time(nullptr) + 3600 : ::time(nullptr) - 3600, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return state.SkipWithError("no time set");
  for (auto _ : state) {
    const SKnownFile known = knowFileBeforeRead(path);
    if (known.content.has_value() != now) state.SkipWithError("hashed where it should not, or not where it should");
    benchmark::DoNotOptimize(known);
  }
  bench::dateBack(path);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_KnowFileBeforeRead)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's resident memory, in bytes.
uint64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

// An open after a close of document `range(0)` (kOpenDocuments) against its
// floor in kept memory, back to back in every iteration, each going first every other time (the machine's pace
// moves between benchmarks run seconds apart); both wait kSettle before.
// The time is the open's; "of_floor" the floor's time over the open's, a
// pair at a time (the figure to read), "floor_ms" the floor's; "open_cpu_s",
// "open_faults" and the "floor_" ones what each costs besides (CUsage: the
// whole process's, per iteration). Then every
// document is closed and the memory the process holds is told:
// "closed_MB" the tile pool's (what it keeps, within "reserve_MB"),
// "rss_MB" the resident memory of the whole process after the floor's
// buffer is let go.
void BM_OpenAfterCloseAgainstFloor(benchmark::State& state) {
  const auto document = size_t(state.range(0));
  const std::string& path = savedPath(document);
  const auto open = [&](TDrawWindow& window) {
    return fillWindowFromFile(window, path, OpenRoute::Document, nullptr).ok;
  };
  CCanvasShared shared;
  test::FakeHost host;
  const auto newWindow = [&] { return newViewWindow(shared, host); };
  auto floor = std::make_unique<CFloor>(false, document);
  if (!floor->ready()) return state.SkipWithError("read failed");
  {  // the document closed before
    auto window = newWindow();
    if (!window || !open(*window)) return state.SkipWithError("open failed");
  }
  double ratioSum = 0, floorSum = 0;
  bool openFirst = true, fromTiles = false;
  CUsage openUsage, floorUsage;
  for (auto _ : state) {
    auto window = newWindow();
    if (!window) {
      state.SkipWithError("no window");
      break;
    }
    const auto timed = [](CUsage& usage, auto&& f) {
      settle(false);
      usage.start();
      const auto t0 = std::chrono::steady_clock::now();
      const bool ok = f();
      const auto t1 = std::chrono::steady_clock::now();
      usage.stop();
      return ok ? std::chrono::duration<double>(t1 - t0).count() : -1.0;
    };
    const auto openOnce = [&] {
      return timed(openUsage, [&] {
        if (!open(*window)) return false;
        window->paintAll();
        return true;
      });
    };
    const auto floorOnce = [&] { return timed(floorUsage, [&] { return floor->run(); }); };
    double openSeconds = 0, floorSeconds = 0;
    if (openFirst) {
      openSeconds = openOnce();
      floorSeconds = floorOnce();
    } else {
      floorSeconds = floorOnce();
      openSeconds = openOnce();
    }
    openFirst = !openFirst;
    fromTiles = window->paper().pictureInLayer();
    window.reset();
    if (openSeconds <= 0 || floorSeconds <= 0) {
      state.SkipWithError("open or floor failed");
      break;
    }
    state.SetIterationTime(openSeconds);
    ratioSum += floorSeconds / openSeconds;
    floorSum += floorSeconds;
  }
  const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
  state.counters["of_floor"] = ratioSum / n;
  state.counters["floor_ms"] = 1e3 * floorSum / n;
  // 1 where the window reads the picture from the layer (no composite composed).
  state.counters["from_tiles"] = fromTiles ? 1.0 : 0.0;
  openUsage.report(state, "open_");
  floorUsage.report(state, "floor_");
  floor.reset();
  (void)malloc_trim(0);  // answers only whether anything went back
  state.counters["closed_MB"] = double(tilePool().bytesMapped()) / 1e6;
  state.counters["reserve_MB"] = double(tilePool().keepLimit()) / 1e6;
  state.counters["rss_MB"] = double(residentBytes()) / 1e6;
}
BENCHMARK(BM_OpenAfterCloseAgainstFloor)
    ->DenseRange(0, int64_t(std::size(kOpenDocuments)) - 1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The same with the reader composing the picture too, as the program did
// before the window made it alone.
void BM_OpenDocumentInWindowReaderComposes(benchmark::State& state) {
  openInWindows(state, [](TDrawWindow& window, const std::string& path) {
    auto doc = std::make_unique<TPaper>(nullptr, window.paper().services());
    return readNativeFile(path, *doc, NativeCompose::Now) == kRcOk && window.adoptDocument(std::move(doc));
  });
}
BENCHMARK(BM_OpenDocumentInWindowReaderComposes)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A document of many small layers: 10,000 layers of 1 x 1 pixel on a
// 64 x 64 canvas (every other one painted, so that it is a packed block),
// about 1.3 MB on disk. What it costs to open should follow what it holds,
// not the number of layers times a thumbnail's worth of sums per thread.
// "peak_MB" is the process's peak resident memory during the open, counted
// from the open's start (the peak is reset first); "cpu_s" the processor
// time of every thread.
constexpr int32_t kSmallLayers = 10000;

const std::string& manySmallLayersPath() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "pg-bench-many-small-layers.kci").string();
    {
      auto doc = bench::newNativeDocPaper();
      if (!doc->setSize(nullptr, 64, 64)) std::abort();
      CLayerMngr& layers = *doc->layers();
      while (layers.count() < kSmallLayers) {
        const int32_t at = layers.addLayer(1, 1, 3, false, 255, true);
        CLayerData* layer = layers.getLayer(at);
        if (layer == nullptr) std::abort();
        layer->offsetX = at % 64;
        layer->offsetY = (at / 64) % 64;
        if (at % 2 == 0) {
          CBlockVMTC& image = *layer->image;
          STileRec& t = image.tileRef(0);
          if (!image.commitTile(t)) std::abort();
          image.tilePixels(t)[0] = 0xFF000000u | uint32_t(at);
        }
      }
      if (!writeNativeFile(p, *doc, kNativeLayers | kNativeThumbnail)) std::abort();
      bench::dateBack(p);
    }
    tilePool().releaseKept();
    releaseKeptBlock();
    (void)malloc_trim(0);
    return p;
  }();
  return path;
}

// The peak resident memory of the process, in MB; resetPeak() starts it
// again from what is resident now.
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}
double peakMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void BM_OpenManySmallLayers(benchmark::State& state) {
  const std::string& path = manySmallLayersPath();
  CCanvasShared shared;
  test::FakeHost host;
  CUsage usage;
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<TDrawWindow>(shared, &host, bench::nativeDocServices());
    window->resize({kViewW, kViewH});
    if (!window->newDocument(std::string(), 1, 1, 72)) state.SkipWithError("no window");
    resetPeak();
    usage.start();
    state.ResumeTiming();
    if (!fillWindowFromFile(*window, path, OpenRoute::Document, nullptr).ok) state.SkipWithError("open failed");
    if (window->paper().layers()->count() != kSmallLayers) state.SkipWithError("layers lost");
    window->paintAll();
    state.PauseTiming();
    usage.stop();
    peak = std::max(peak, peakMB());
    window.reset();
    state.ResumeTiming();
  }
  usage.report(state);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_OpenManySmallLayers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pg
