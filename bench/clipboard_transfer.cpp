// Edit > Copy Whole Image and Edit > Paste of a 10000 x 9000 document (a
// picture of 360 MB of pixels) through the clipboard file, on the
// in-process clipboard: each with what it adds to the process's peak
// resident memory over what the document held before it ("added MB",
// after the memory kept for reuse was given back), against the picture's
// own bytes ("picture MB").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/clipboard_commands.h"
#include "app/memory_trim.h"
#include "core/planes.h"
#include "document/doc_recorder.h"
#include "document/doc_services.h"
#include "document/doc_setup.h"
#include "document/flow_image.h"
#include "document/layer_ops.h"
#include "document/paper.h"
#include "io/clipboard_image.h"

namespace pg {
namespace {

constexpr int32_t kW = 10000, kH = 9000;

uint64_t statusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string k = key;
  while (std::getline(status, line))
    if (line.rfind(k, 0) == 0) return std::stoull(line.substr(k.size())) * 1024;  // given in kB
  return 0;
}

// Starts the peak over from what the process holds now.
bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

// A recorded document of 10000 x 9000 whose layer holds a picture with no two equal
// neighbouring tiles (a smooth pattern, as a painting is), composed.
struct SLargeDoc {
  std::unique_ptr<TPaper> doc = [] {
    DocServices s;
    s.makeRecorder = eventStoreRecorderFactory();  // the paste is recorded, as the program records it
    return std::make_unique<TPaper>(nullptr, s);
  }();
  std::unique_ptr<TFlowImage> flow = std::make_unique<TFlowImage>(doc.get());
  bool ready = false;
  SLargeDoc() {
    doc->setFlowImage(flow.get());
    if (!CDocSetup(*doc).newDocument("large", flow.get(), false, false, 72, kH, kW)) return;
    auto picture = std::make_unique<TMTC>(kW, kH);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        *picture->pixelAt(x, y) = 0xFF000000u | uint32_t((x * 3 + y) & 0xFF) << 16 | uint32_t((x ^ y) & 0xFF) << 8 |
                                  uint32_t((x / 7 + y / 5) & 0xFF);
    ready = CLayerOps(*doc).pasteIntoLayer(flow.get(), 0, "", nullptr, *picture, false);
  }
};

const std::string& clipFile() {
  static const std::string path = (std::filesystem::temp_directory_path() / "pigmora_bench_pgClip.bmp").string();
  return path;
}

template <class Op>
void measureAdded(benchmark::State& state, SLargeDoc& d, Op op) {
  if (!d.ready) return state.SkipWithError("the document could not be made");
  uint64_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    releaseReusableMemory();
    const uint64_t before = statusBytes("VmRSS:");
    const bool measured = resetPeak();
    state.ResumeTiming();
    if (!op()) state.SkipWithError("the command failed");
    state.PauseTiming();
    if (measured) added = std::max(added, statusBytes("VmHWM:") - before);
    state.ResumeTiming();
  }
  state.counters["added MB"] = double(added) / double(1 << 20);
  state.counters["picture MB"] = double(uint64_t{kW} * kH * 4) / double(1 << 20);
}

void BM_ClipboardCopyWholeImage(benchmark::State& state) {
  setClipboardFile(clipFile());
  SLargeDoc d;
  measureAdded(state, d, [&] { return copyImageToClipboard(*d.doc).done; });
}
BENCHMARK(BM_ClipboardCopyWholeImage)->Unit(benchmark::kSecond)->Iterations(1);

// The paste of that copy as a new layer (the layer itself, which the paste
// must make, included in what it adds).
void BM_ClipboardPasteAsNewLayer(benchmark::State& state) {
  setClipboardFile(clipFile());
  SLargeDoc d;
  if (d.ready && !copyImageToClipboard(*d.doc).done) return state.SkipWithError("the copy failed");
  measureAdded(state, d, [&] { return pasteAsNewLayer(*d.doc, *d.flow).done; });
  std::filesystem::remove(clipFile());
}
BENCHMARK(BM_ClipboardPasteAsNewLayer)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace pg
