// Saving and opening a native file: the document of native_document.h.
// A save packs every run of tiles (the cache of blocks kept from the last
// save dropped first), none (nothing changed since the last save) or those
// one stroke changed.
// The raw benchmarks write and read the same number of bytes as one plain
// file, the floor that the native file's figures are compared with; the
// first-touch one adds the first write to as much fresh memory as the opened
// document holds.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/block_compress.h"
#include "core/block_image.h"
#include "core/block_pool.h"
#include "core/parallel.h"
#include "document/doc_recorder.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "io/native_file_reader.h"
#include "io/native_file_writer.h"
#include "io/native_header.h"
#include "io/native_output_file.h"
#include "io/native_tile_blocks.h"
#include "io/saved_block_cache.h"
#include "io/thumbnail_document.h"
#include "native_document.h"

namespace {

using namespace pg;

using bench::kNativeDocFlags;
constexpr uint32_t kFlags = kNativeDocFlags;

std::unique_ptr<TPaper> newPaper() { return bench::newNativeDocPaper(); }
std::unique_ptr<TPaper> makeDocument() { return bench::makeNativeDocument(); }

// Built once for every benchmark of the program.
TPaper& document() {
  static std::unique_ptr<TPaper> doc = makeDocument();
  return *doc;
}

std::string benchPath() { return (std::filesystem::temp_directory_path() / "pg-bench-native.kci").string(); }

// The processor time of every thread of the process, in seconds.
double processCpuSeconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Besides the time, the threads the save took ("workers": the processors the
// process may use, under taskset too) and the processor time a save costs on
// all of them ("cpu_s"): a figure that grows with the threads is work lost
// to their sharing, not compression.
// What comes before each save (its time not counted).
enum class BeforeSave { DropCache, DropCacheAndStock, Nothing, Stroke };

// One stroke on layer 10, each time in other colours: a diagonal band 24
// pixels wide across 1200 pixels of the painted and the untouched area.
void paintStroke(TPaper& doc, uint32_t round) {
  CBlockVMTC& img = *doc.layers()->getLayer(std::min(10, doc.layers()->count() - 1))->image;
  for (int32_t s = 0; s < 1200; ++s)
    for (int32_t w = 0; w < 24; ++w)
      if (!img.setPixel(1400 + s, 900 + s / 2 + w, 0xFF000000u | (round * 0x10101u + uint32_t(s)))) std::abort();
}

void saveNativeFile(benchmark::State& state, BeforeSave before) {
  TPaper& doc = document();
  const std::string path = benchPath();
  // The blocks a save before this benchmark kept.
  if (!writeNativeFile(path, doc, kFlags)) state.SkipWithError("save failed");
  double cpu = 0;
  uint32_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (before == BeforeSave::DropCache || before == BeforeSave::DropCacheAndStock) doc.savedBlocks().reset();
    if (before == BeforeSave::DropCacheAndStock) releaseKeptSlabsBeyond(0);
    if (before == BeforeSave::Stroke) paintStroke(doc, ++round);
    const double cpuBefore = processCpuSeconds();
    state.ResumeTiming();
    if (!writeNativeFile(path, doc, kFlags)) state.SkipWithError("save failed");
    cpu += processCpuSeconds() - cpuBefore;
  }
  const auto size = std::filesystem::file_size(path);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
  state.counters["MB"] = double(size) / 1e6;
  state.counters["workers"] = parallelWorkers();
  state.counters["cpu_s"] = state.iterations() > 0 ? cpu / double(state.iterations()) : 0;
  // The memory the document keeps for its next save.
  state.counters["kept_MB"] = double(savedBlockBytes(doc)) / 1e6;
  // And the memory of slabs let go that waits for the next save.
  state.counters["stock_MB"] = double(keptSlabStockBytes()) / 1e6;
  std::filesystem::remove(path);
}

// Every run packed: the first save of a document.
void BM_SaveNativeFile(benchmark::State& state) { saveNativeFile(state, BeforeSave::DropCache); }
BENCHMARK(BM_SaveNativeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first save in a process: no memory let go by an earlier save to keep
// the blocks in, every page of it fresh.
void BM_SaveNativeFileFreshMemory(benchmark::State& state) { saveNativeFile(state, BeforeSave::DropCacheAndStock); }
BENCHMARK(BM_SaveNativeFileFreshMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing changed since the last save: every block is the one kept.
void BM_SaveNativeFileUnchanged(benchmark::State& state) { saveNativeFile(state, BeforeSave::Nothing); }
BENCHMARK(BM_SaveNativeFileUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// One stroke since the last save: the runs it touched are packed again.
void BM_SaveNativeFileAfterStroke(benchmark::State& state) { saveNativeFile(state, BeforeSave::Stroke); }
BENCHMARK(BM_SaveNativeFileAfterStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenNativeFile(benchmark::State& state) {
  const std::string path = benchPath();
  if (!writeNativeFile(path, document(), kFlags)) state.SkipWithError("save failed");
  for (auto _ : state) {
    auto doc = newPaper();
    if (readNativeFile(path, *doc) != kRcOk) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(doc->layers()->count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(BM_OpenNativeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Save and open on one thread: the work itself, whatever else the machine
// runs (the figures above share the cores with whatever runs beside them).
void BM_SaveNativeFileOneThread(benchmark::State& state) {
  const int workers = setParallelWorkers(1);
  BM_SaveNativeFile(state);
  setParallelWorkers(workers);
}
BENCHMARK(BM_SaveNativeFileOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveNativeFileAfterStrokeOneThread(benchmark::State& state) {
  const int workers = setParallelWorkers(1);
  BM_SaveNativeFileAfterStroke(state);
  setParallelWorkers(workers);
}
BENCHMARK(BM_SaveNativeFileAfterStrokeOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenNativeFileOneThread(benchmark::State& state) {
  const int workers = setParallelWorkers(1);
  BM_OpenNativeFile(state);
  setParallelWorkers(workers);
}
BENCHMARK(BM_OpenNativeFileOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bytes of doc saved (empty when the save failed).
std::vector<char> bytesOf(TPaper& doc) {
  const std::string path = benchPath();
  std::vector<char> out;
  if (!writeNativeFile(path, doc, kFlags)) return out;
  out.resize(std::filesystem::file_size(path));
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    out.resize(std::fread(out.data(), 1, out.size(), f));
    std::fclose(f);
  }
  std::filesystem::remove(path);
  return out;
}

// The bytes of the saved document, once.
const std::vector<char>& savedBytes() {
  static const std::vector<char> bytes = bytesOf(document());
  return bytes;
}

// As the native writer does: a temporary file, then renamed over the target;
// synced, the data is forced to the disk before the rename and the folder
// after it (as the writer does, so that a crash never leaves a damaged file
// under the name, nor the previous file once the save has answered).
bool writeRawBytes(const std::vector<char>& bytes, const std::string& path, bool synced) {
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (ok && synced) ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (ok && synced) {
    const int folder = ::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0) ::close(folder);
  }
  return ok;
}

void saveRawBytes(benchmark::State& state, bool synced) {
  const std::vector<char>& bytes = savedBytes();
  const std::string path = benchPath() + ".raw";
  for (auto _ : state)
    if (!writeRawBytes(bytes, path, synced)) state.SkipWithError("raw write failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["MB"] = double(bytes.size()) / 1e6;
  std::filesystem::remove(path);
}

void BM_SaveRawBytes(benchmark::State& state) { saveRawBytes(state, false); }
BENCHMARK(BM_SaveRawBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor the native save is compared with.
void BM_SaveRawBytesSynced(benchmark::State& state) { saveRawBytes(state, true); }
BENCHMARK(BM_SaveRawBytesSynced)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lands whatever the file system holds of earlier writes (outside the
// time): the release of a replaced file's storage lands at the next journal
// commit, whichever sync makes it, so without this one of a pair would pay
// for the other's.
void landEarlierWrites(const std::string& path) {
  const int fd = ::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::syncfs(fd);  // a pause only: a failure changes nothing measured
  ::close(fd);
}

// The documents a save after one stroke is weighed on: the usual one, and
// smaller and larger files (made the same way) where the disk's pace for
// one way of writing or the other may differ.
struct SStrokeDocument {
  int layers;
  int32_t width, height;
};
constexpr SStrokeDocument kStrokeDocuments[] = {
    {bench::kNativeDocLayers, bench::kNativeDocWidth, bench::kNativeDocHeight},
    {5, bench::kNativeDocWidth, bench::kNativeDocHeight},
    {10, bench::kNativeDocWidth, bench::kNativeDocHeight},
    {1, 10000, 10000},
};

// Document `index` of kStrokeDocuments and its saved bytes; the usual one is
// shared with the other benchmarks, another is made when first asked for and
// kept until one of another index is (one at a time in memory). Never
// destroyed: a document's close needs the helper threads, gone at exit.
struct SStrokeSubject {
  TPaper* doc = nullptr;
  const std::vector<char>* bytes = nullptr;
};
SStrokeSubject strokeSubject(size_t index) {
  if (index == 0) return {&document(), &savedBytes()};
  struct SMade {
    size_t index = 0;
    std::unique_ptr<TPaper> doc;
    std::vector<char> bytes;
  };
  static SMade* const made = new SMade;
  if (!made->doc || made->index != index) {
    made->doc.reset();
    const SStrokeDocument& d = kStrokeDocuments[index];
    made->doc = bench::makeNativeDocument(d.width, d.height, d.layers);
    made->bytes = bytesOf(*made->doc);
    made->index = index;
  }
  return {made->doc.get(), &made->bytes};
}

// The save after one stroke against its floor, the synced write of the same
// bytes, back to back in every iteration, each going first every other time
// (the machine's pace moves between benchmarks run seconds apart), each
// after the file system's earlier writes have landed and each over a file
// it wrote before. The
// first argument is the document (kStrokeDocuments), the second how the
// save's stages are written: 0 as the program writes them (the way its saves
// measured faster, both tried in the first ones), 1 through the cache and
// one sync, 2 past the cache where the file system allows. The time is the
// save's; "of_write" is the save's time over the write's, a pair at a time
// (the figure to read), "worst_of_write" the slowest pair's, "write_ms" the
// write's; with 0, "past_cache" tells the way the saves chose in the end (1:
// past the cache).
void BM_SaveAfterStrokeAgainstSyncedWrite(benchmark::State& state) {
  const int64_t mode = state.range(1);
  const std::optional<SaveWrites> was = setSaveWritesOverride(
      mode == 1 ? std::optional<SaveWrites>(SaveWrites::Buffered)
                : mode == 2 ? std::optional<SaveWrites>(SaveWrites::PastCache) : std::nullopt);
  const SStrokeSubject subject = strokeSubject(size_t(state.range(0)));
  TPaper& doc = *subject.doc;
  const std::vector<char>& bytes = *subject.bytes;
  const std::string path = benchPath();
  const std::string rawPath = benchPath() + ".raw";
  if (bytes.empty() || !writeNativeFile(path, doc, kFlags))  // the blocks the next save finds
    return state.SkipWithError("save failed");
  // The floor's file too: every save replaces a file, so every write does.
  // A write under a new name frees no blocks and took about half the time
  // of one over its earlier file, which made the first pair of each run the
  // slowest by far.
  if (!writeRawBytes(bytes, rawPath, true)) return state.SkipWithError("raw write failed");
  double ratioSum = 0, writeSum = 0, worst = 0;
  uint32_t round = 0;
  bool saveFirst = true;
  for (auto _ : state) {
    paintStroke(doc, ++round);
    const auto timed = [&](auto&& f) {
      landEarlierWrites(path);
      const auto t0 = std::chrono::steady_clock::now();
      if (!f()) return -1.0;
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    const auto save = [&] { return timed([&] { return writeNativeFile(path, doc, kFlags); }); };
    const auto write = [&] { return timed([&] { return writeRawBytes(bytes, rawPath, true); }); };
    double saveSeconds = 0, writeSeconds = 0;
    if (saveFirst) {
      saveSeconds = save();
      writeSeconds = write();
    } else {
      writeSeconds = write();
      saveSeconds = save();
    }
    saveFirst = !saveFirst;
    if (saveSeconds <= 0 || writeSeconds <= 0) {
      state.SkipWithError("save or write failed");
      break;
    }
    state.SetIterationTime(saveSeconds);
    ratioSum += saveSeconds / writeSeconds;
    worst = std::max(worst, saveSeconds / writeSeconds);
    writeSum += writeSeconds;
  }
  const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
  state.counters["of_write"] = ratioSum / n;
  state.counters["worst_of_write"] = worst;  // the slowest pair's
  state.counters["write_ms"] = 1e3 * writeSum / n;
  state.counters["MB"] = double(bytes.size()) / 1e6;
  // As the program writes: whether its saves measured past the cache faster.
  if (mode == 0) state.counters["past_cache"] = fasterSaveWrites() == SaveWrites::PastCache ? 1 : 0;
  (void)setSaveWritesOverride(was);  // the earlier setting back; nothing to check
  std::filesystem::remove(path);
  std::filesystem::remove(rawPath);
}
BENCHMARK(BM_SaveAfterStrokeAgainstSyncedWrite)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (int64_t d = 0; d < int64_t(std::size(kStrokeDocuments)); ++d)  // each document made once
        for (int64_t mode = 0; mode < 3; ++mode) b->Args({d, mode});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The limit a full save is compared with, in the same run: the tile bytes of
// every run the save packs (up to kMaxPackedRun committed tiles of one
// image, packed where they lie when their memory is one piece and gathered
// first otherwise, as the save does) packed by the block compressor
// (zstd level 1, the save's frames) on the save's threads, then the synced
// write of the saved file's bytes. The time is max(packing, synced write),
// what a save that overlapped the two perfectly would take; "pack_ms" and
// "write_ms" are the two parts, "pack_cpu_s" the processor time of the
// packing on all threads (beside the save's "cpu_s"). BM_SaveNativeFile's time over this one is
// how far the save is from its format's limit.
struct SPackRun {
  const CBlockImage* image;
  int32_t first, n;
  const uint8_t* direct;  // the tiles' memory when it is one piece, else nullptr
};

// The memory of tiles [first, first + n) when it is one piece.
const uint8_t* contiguousTiles(const CBlockImage& image, int32_t first, int32_t n) {
  const uint8_t* const start = image.tileMemory(image.tileRef(first));
  for (int32_t k = 1; k < n; ++k)
    if (image.tileMemory(image.tileRef(first + k)) != start + size_t(k) * kTileBytes) return nullptr;
  return start;
}
std::vector<SPackRun> packedRuns(const TPaper& doc) {
  std::vector<const CBlockImage*> images;
  for (int32_t i = 0; i < doc.layers()->count(); ++i)
    if (const CLayerData& layer = *doc.layers()->getLayer(i); layer.hasImage()) images.push_back(layer.image.get());
  for (int32_t i = 0; i < doc.masks()->count(); ++i)
    if (const CMaskData& mask = *doc.masks()->getMask(i); mask.hasImage()) images.push_back(mask.image.get());
  std::vector<SPackRun> runs;
  for (const CBlockImage* image : images)
    for (int32_t i = 0; i < image->tileCount();) {
      if (!image->tileRef(i).committed()) {
        ++i;
        continue;
      }
      int32_t j = i + 1;
      while (j < image->tileCount() && j - i < kMaxPackedRun && image->tileRef(j).committed()) ++j;
      runs.push_back({image, i, j - i, contiguousTiles(*image, i, j - i)});
      i = j;
    }
  return runs;
}

// One pass of the limit over a document: its runs packed on the save's
// threads into buffers of their own, then the synced write of the saved
// file's bytes.
class CSaveLimit {
 public:
  explicit CSaveLimit(const TPaper& doc)
      : runs_(packedRuns(doc)), workers_(parallelWorkers()),
        gather_(size_t(workers_), std::vector<uint8_t>(size_t{kMaxPackedRun} * kTileBytes)), packed_(runs_.size()) {
    for (std::vector<uint8_t>& p : packed_) p.resize(kRoom);
  }

  struct SPass {
    double pack = 0, write = 0;  // seconds
    double packCpu = 0;          // processor seconds of the packing, all threads
    bool ok = false;
    double limit() const { return std::max(pack, write); }
  };

  SPass run(const std::vector<char>& bytes, const std::string& path) {
    SPass pass;
    const double cpuBefore = processCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const bool ran = parallelFor(workers_, [&](int64_t, int worker) {
      uint8_t* g = gather_[size_t(worker)].data();
      for (size_t k = next++; k < runs_.size(); k = next++) {
        const SPackRun& r = runs_[k];
        const uint8_t* source = r.direct;
        if (source == nullptr) {
          for (int32_t t = 0; t < r.n; ++t)
            std::memcpy(g + size_t(t) * kTileBytes, r.image->tileMemory(r.image->tileRef(r.first + t)), kTileBytes);
          source = g;
        }
        if (compressToMemory(source, uint64_t(r.n) * kTileBytes, packed_[k].data(), kRoom) == 0) failed = true;
      }
    });
    const auto t1 = std::chrono::steady_clock::now();
    pass.packCpu = processCpuSeconds() - cpuBefore;
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (ok) ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    pass.ok = ok && std::rename(temp.c_str(), path.c_str()) == 0 && ran && !failed;
    const auto t2 = std::chrono::steady_clock::now();
    pass.pack = std::chrono::duration<double>(t1 - t0).count();
    pass.write = std::chrono::duration<double>(t2 - t1).count();
    return pass;
  }

  size_t runs() const { return runs_.size(); }
  size_t gatheredRuns() const {
    return size_t(std::count_if(runs_.begin(), runs_.end(), [](const SPackRun& r) { return r.direct == nullptr; }));
  }
  int workers() const { return workers_; }

 private:
  static inline const uint64_t kRoom = packedBound(uint64_t{kMaxPackedRun} * kTileBytes);
  const std::vector<SPackRun> runs_;
  const int workers_;
  std::vector<std::vector<uint8_t>> gather_;  // one a thread
  std::vector<std::vector<uint8_t>> packed_;  // one a run
};

void BM_SaveLimit(benchmark::State& state) {
  CSaveLimit limit(document());
  const std::vector<char>& bytes = savedBytes();
  const std::string path = benchPath() + ".limit";
  double packSum = 0, writeSum = 0, packCpu = 0;
  for (auto _ : state) {
    const CSaveLimit::SPass pass = limit.run(bytes, path);
    if (!pass.ok) state.SkipWithError("limit failed");
    packSum += pass.pack;
    writeSum += pass.write;
    packCpu += pass.packCpu;
    state.SetIterationTime(pass.limit());
  }
  const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
  state.counters["pack_ms"] = 1e3 * packSum / n;
  state.counters["write_ms"] = 1e3 * writeSum / n;
  state.counters["pack_cpu_s"] = packCpu / n;
  state.counters["runs"] = double(limit.runs());
  state.counters["gathered"] = double(limit.gatheredRuns());
  state.counters["workers"] = limit.workers();
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveLimit)->Unit(benchmark::kMillisecond)->UseManualTime();

// The full save (every run packed) and its limit in turn, back to back in
// every iteration, each going first every other time: the processors' speed
// moves with other work on the machine between two benchmarks run seconds
// apart, far more than the save's distance from its limit. The time is the
// save's; "of_limit" is the limit's time over the save's, a pair at a time,
// the figure to read ("worst_x_limit": the slowest pair's save time over its
// limit's); "limit_ms" the limit's time, "cpu_s" and "pack_cpu_s" the
// processor time of the save and of the limit's packing.
void BM_SaveAgainstLimit(benchmark::State& state) {
  TPaper& doc = document();
  CSaveLimit limit(doc);
  const std::vector<char>& bytes = savedBytes();
  const std::string path = benchPath();
  const std::string limitPath = benchPath() + ".limit";
  double ratioSum = 0, limitSum = 0, saveCpu = 0, packCpu = 0, worst = 0;
  bool saveFirst = true;
  for (auto _ : state) {
    doc.savedBlocks().reset();
    const auto save = [&] {
      const double cpuBefore = processCpuSeconds();
      const auto t0 = std::chrono::steady_clock::now();
      if (!writeNativeFile(path, doc, kFlags)) state.SkipWithError("save failed");
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      saveCpu += processCpuSeconds() - cpuBefore;
      return seconds;
    };
    const auto pass = [&] {
      const CSaveLimit::SPass p = limit.run(bytes, limitPath);
      if (!p.ok) state.SkipWithError("limit failed");
      packCpu += p.packCpu;
      return p.limit();
    };
    double saveSeconds = 0, limitSeconds = 0;
    if (saveFirst) {
      saveSeconds = save();
      limitSeconds = pass();
    } else {
      limitSeconds = pass();
      saveSeconds = save();
    }
    saveFirst = !saveFirst;
    state.SetIterationTime(saveSeconds);
    ratioSum += limitSeconds / saveSeconds;
    worst = std::max(worst, saveSeconds / limitSeconds);
    limitSum += limitSeconds;
  }
  const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
  state.counters["of_limit"] = ratioSum / n;
  state.counters["worst_x_limit"] = worst;  // the slowest pair's save over its limit
  state.counters["limit_ms"] = 1e3 * limitSum / n;
  state.counters["cpu_s"] = saveCpu / n;
  state.counters["pack_cpu_s"] = packCpu / n;
  // Whether the saves measured past the cache faster (the way they take).
  state.counters["past_cache"] = fasterSaveWrites() == SaveWrites::PastCache ? 1 : 0;
  std::filesystem::remove(path);
  std::filesystem::remove(limitPath);
}
BENCHMARK(BM_SaveAgainstLimit)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_OpenRawBytes(benchmark::State& state) {
  const std::vector<char>& bytes = savedBytes();
  const std::string path = benchPath() + ".raw";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<char> in(bytes.size());
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr || std::fread(in.data(), 1, in.size(), f) != in.size()) state.SkipWithError("raw read failed");
    if (f != nullptr) std::fclose(f);
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_OpenRawBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same read into memory the process has never touched (a new mapping
// each time, populated in one call as the tile pool maps its chunks): the
// floor that includes the first touch of every page.
void BM_OpenRawBytesFreshMemory(benchmark::State& state) {
  const std::vector<char>& bytes = savedBytes();
  const std::string path = benchPath() + ".raw";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    void* p = mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) {
      state.SkipWithError("no memory");
      break;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr || std::fread(p, 1, bytes.size(), f) != bytes.size()) state.SkipWithError("raw read failed");
    if (f != nullptr) std::fclose(f);
    benchmark::DoNotOptimize(p);
    munmap(p, bytes.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_OpenRawBytesFreshMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// How much memory the opened document holds: its tiles and its composite.
int64_t openedDocumentBytes(const std::string& path) {
  const uint64_t before = tilePool().blocksInUse();
  auto doc = newPaper();
  if (readNativeFile(path, *doc) != kRcOk) return 0;
  const uint64_t tiles = tilePool().blocksInUse() - before;
  return int64_t(tiles * CTilePool::kBlockBytes) + int64_t(doc->composite().Width) * doc->composite().Height * 4;
}

// The floor the native open is compared with: the file read into a buffer,
// plus the first write to every page of as much new memory as the opened
// document holds, taken as a program plainly would (new, then one write a
// page; the system's pages at their default size).
void BM_OpenRawBytesFirstTouch(benchmark::State& state) {
  const std::string path = benchPath();
  if (!writeNativeFile(path, document(), kFlags)) state.SkipWithError("save failed");
  const int64_t docBytes = openedDocumentBytes(path);
  const auto fileBytes = std::filesystem::file_size(path);
  std::vector<char> in(fileBytes);
  const long page = sysconf(_SC_PAGESIZE);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr || std::fread(in.data(), 1, in.size(), f) != in.size()) state.SkipWithError("raw read failed");
    if (f != nullptr) std::fclose(f);
    std::unique_ptr<char[]> memory(new char[size_t(docBytes)]);
    for (int64_t at = 0; at < docBytes; at += page) memory[size_t(at)] = char(at);
    benchmark::DoNotOptimize(memory.get());
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileBytes));
  state.counters["MB"] = double(docBytes) / 1e6;
  std::filesystem::remove(path);
}
BENCHMARK(BM_OpenRawBytesFirstTouch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest document with nothing painted: 10,000 x 10,000 pixels, one
// layer of one colour, written by the writer (the reader refuses a bare
// header of that size). Every tile is uniform, so opening costs little
// beyond the composite plane.
void BM_OpenLargeEmptyDocument(benchmark::State& state) {
  constexpr int32_t kSide = 10000;
  const std::string path = benchPath();
  {
    auto doc = newPaper();
    if (!doc->setSize(nullptr, kSide, kSide)) return state.SkipWithError("no memory for the document");
    CLayerMngr& layers = *doc->layers();
    const int32_t index = layers.addLayer(kSide, kSide, 0, false, 255, true);
    if (index < 0) return state.SkipWithError("layer not made");
    layers.getLayer(index)->image->fill(0xFF336699u);
    if (!writeNativeFile(path, *doc, kNativeLayers)) return state.SkipWithError("save failed");
  }
  for (auto _ : state) {
    auto doc = newPaper();
    if (readNativeFile(path, *doc) != kRcOk) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(doc->layers()->count());
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_OpenLargeEmptyDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
