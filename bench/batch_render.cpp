// Batch render of a generated half hour of painting: about 600 strokes of
// 150 points (one every three seconds), a new layer every 60 strokes with its
// opacity and blend mode changed, a bucket fill and a blur every 100 strokes
// and an undo every 25, on a 3000 x 2000 document. The recording is made once
// and saved as an event file; each iteration replays it in render mode and
// writes the picture and the recording, as `pigmora -render` does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/batch_render.h"
#include "app/batch_stop.h"
#include "app/memory_trim.h"
#include "brush/stroke_settings.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/doc_setup.h"
#include "document/flow_image.h"
#include "document/image_transform.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/paper.h"
#include "document/paper_ops.h"
#include "document/region_tools.h"
#include "filters/filter_table.h"
#include "io/thumbnail_document.h"
#include "platform/memory_budget.h"
#include "record/event_file.h"
#include "record/legacy_event_packet.h"

namespace pg {
namespace {

constexpr int32_t kW = 3000;
constexpr int32_t kH = 2000;
constexpr int kStrokes = 600;
constexpr int kPointsPerStroke = 150;

// The folder of the generated recording and of the results.
const std::filesystem::path& workFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() / "pigmora_bench_batch";
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

void strokeAt(TPaper& doc, TFlowImage& flow, TStroke& tool, int s) {
  tool.layerIndex = doc.currentLayerIndex();
  const float y0 = 50.0f + float((s * 37) % (kH - 100));
  const float x0 = 50.0f + float((s * 53) % 400);
  for (int i = 0; i < kPointsPerStroke; ++i) {
    const float t = float(i) / kPointsPerStroke;
    const float x = x0 + 2400.0f * t;
    const float y = y0 + 60.0f * std::sin(t * 9.0f + float(s));
    const float p = 0.3f + 0.7f * std::sin(t * 3.14159f);
    if (i == 0)
      (void)doc.beginStroke(flow, tool, true, x, y, p);
    else
      (void)doc.continueStroke(flow, tool, true, true, x, y, p);
  }
  SRectXYWH r{};
  (void)doc.endStroke(flow, tool, true, r, true);
}

// The half hour painted into a fresh recording document, as the painter
// did it (recorded, so that its undos have their steps).
void paintHalfHour(TPaper& doc, TFlowImage& flow, TStroke& tool, int strokes = kStrokes) {
  (void)CDocSetup(doc).newDocument("half hour", &flow, false, false, 150, kH, kW);
  const SFilterEntry* blur = filterByCommand("filterBlur");
  for (int st = 0; st < strokes; ++st) {
    tool.setKind(uint8_t(st % 3 == 0 ? skPen : skAirbrush));
    tool.setWidth(float(4 + st % 40));
    tool.setColor(0x00102030u + uint32_t(st * 0x00030507u));
    strokeAt(doc, flow, tool, st);
    if (st % 60 == 59) {
      const int32_t top = doc.layerCount();
      (void)CLayerOps(doc).newLayerEx(&flow, top, true, 255, 3, kH, kW, true);
      (void)CLayerOps(doc).setLayerOpacity(top, 180 + st % 70, true);
      (void)CLayerOps(doc).setLayerBlendMode(top, st % 5, true);
    }
    if (st % 100 == 50) {
      (void)CRegionTools(doc).bucketFillLayer(flow, doc.currentLayerIndex(), TPoint{kW / 2, kH / 2}, true, false, tool,
                                SRegionFillSettings{}, true);
      const FilterDialog none = [](const SFilterEntry&, CFlt4Core&, std::vector<uint8_t>&) { return true; };
      if (blur) (void)filterCommand(doc, flow, doc.currentLayerIndex(), *blur, false, none);
    }
    if (st % 25 == 24) {
      int32_t layer = 0;
      TRect rect{};
      (void)doc.undo(flow, layer, rect);
    }
  }
}

// The document's recording saved in the work folder; its path, or empty.
std::string savedRecording(TPaper& doc, const char* name) {
  const std::string file = (workFolder() / name).string();
  CPaperEventDocument events(doc);
  return saveEventFile(file, events, false).saved() ? file : std::string();
}

// The window of a document whose commands are all open (filters ask it).
class CEditingWindow final : public IDocWindow {
 public:
  bool canEdit(const EditGateFlags&) override { return true; }
  void setModified(bool) override {}
  bool isReplaying() const override { return false; }
  void repaintDocRect(const TRect&) override {}
  void invalidateView() override {}
  void documentLayoutChanged(bool) override {}
  void setWaitCursor(bool) override {}
};

// A recording document and its tool; without a window, commands that ask
// one are refused.
struct SHalfHourDoc {
  TStroke tool;
  std::unique_ptr<TPaper> doc;
  std::unique_ptr<TFlowImage> flow;
  explicit SHalfHourDoc(IDocWindow* window = nullptr) {
    DocServices s;
    s.makeRecorder = eventStoreRecorderFactory(SRecorderTools{&tool, nullptr, nullptr});
    doc = std::make_unique<TPaper>(window, s);
    flow = std::make_unique<TFlowImage>(doc.get());
    doc->setFlowImage(flow.get());
  }
};

// The generated half hour, saved once; its path.
const std::string& recording() {
  static const std::string path = [] {
    SHalfHourDoc d;
    TPaper& doc = *d.doc;
    paintHalfHour(doc, *d.flow, d.tool);
    return savedRecording(doc, "half_hour.ke4");
  }();
  return path;
}

// The start-up state of `pigmora -render`, writing into the work folder.
StartupState renderState() {
  StartupState batch;
  batch.batchMode = true;
  batch.batchOutputFolder = (workFolder() / "out").string();
  std::filesystem::create_directories(batch.batchOutputFolder);
  return batch;
}

// The process's peak resident set (VmHWM) in bytes; 0 when it cannot be read.
uint64_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;  // given in kB
  return 0;
}

// Starts the peak over from what the process holds now; false when the
// system does not let it.
bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

// Replays the recording in render mode once per iteration; the events of
// the last run. With withPeak, each render starts without the memory kept
// for reuse and "peak MB" is the process's peak during the renders.
uint32_t renderEachIteration(benchmark::State& state, const std::string& source, bool withPeak = false) {
  uint32_t events = 0;
  if (source.empty()) {
    state.SkipWithError("the recording could not be made");
    return events;
  }
  const StartupState batch = renderState();
  uint64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (withPeak) releaseReusableMemory();
    const bool measured = withPeak && resetPeakResident();
    state.ResumeTiming();
    const SBatchOutcome outcome = runBatchReplay(source, batch);
    if (outcome.code != BatchCode::Written) state.SkipWithError("the batch run failed");
    events = outcome.events;
    state.PauseTiming();
    if (measured) peak = std::max(peak, peakResidentBytes());
    state.ResumeTiming();
  }
  if (withPeak) state.counters["peak MB"] = double(peak) / double(1 << 20);
  return events;
}

void BM_BatchRenderHalfHour(benchmark::State& state) {
  const std::string& source = recording();
  const uint32_t events = renderEachIteration(state, source);
  if (source.empty()) return;
  state.counters["events"] = double(events);
  state.counters["recording MB"] = double(std::filesystem::file_size(source)) / 1e6;
}
BENCHMARK(BM_BatchRenderHalfHour)->Unit(benchmark::kSecond)->Iterations(2);

// The same half hour painted directly: the figure the batch render is held to.
void BM_PaintHalfHourDirectly(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto d = std::make_unique<SHalfHourDoc>();
    state.ResumeTiming();
    paintHalfHour(*d->doc, *d->flow, d->tool);
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PaintHalfHourDirectly)->Unit(benchmark::kSecond)->Iterations(2);

// The half hour's painting cut at N strokes or drawn on to 4N (its layers,
// fills, blurs and undos at the same pace): a render whose cost follows the
// painting shows the same time per stroke at both ("ms per stroke").
const std::string& strokeCountRecording(int strokes) {
  static std::map<int, std::string> paths;
  auto found = paths.find(strokes);
  if (found != paths.end()) return found->second;
  SHalfHourDoc d;
  paintHalfHour(*d.doc, *d.flow, d.tool, strokes);
  const std::string path = savedRecording(*d.doc, ("strokes_" + std::to_string(strokes) + ".ke4").c_str());
  return paths.emplace(strokes, path).first->second;
}

void BM_BatchRenderStrokeCount(benchmark::State& state) {
  const int strokes = int(state.range(0));
  const std::string& source = strokeCountRecording(strokes);
  (void)renderEachIteration(state, source);
  if (source.empty()) return;
  // The wall time over the strokes, in milliseconds each.
  state.counters["ms per stroke"] = benchmark::Counter(double(strokes) / 1000.0,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_BatchRenderStrokeCount)->Arg(300)->Arg(1200)->Arg(2400)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// The same N strokes painted directly (the recording document made outside
// the time): what the render's growth is held to. Where the render's time per
// stroke grows with N as this one's does, the growth is the painting's own
// (more layers held, each new one of fresh memory), not the replay's.
void BM_PaintStrokeCountDirectly(benchmark::State& state) {
  const int strokes = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto d = std::make_unique<SHalfHourDoc>();
    state.ResumeTiming();
    paintHalfHour(*d->doc, *d->flow, d->tool, strokes);
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.counters["ms per stroke"] = benchmark::Counter(double(strokes) / 1000.0,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaintStrokeCountDirectly)->Arg(300)->Arg(1200)->Arg(2400)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// Fifty thousand layer-visibility toggles on a 2000 x 2000 document of two
// layers, each made by toggle(document, layer), saved as `file`: toggling
// needs almost no pixel work, and the batch render composes the picture
// once, at its end.
template <class Toggle>
std::string toggleRecordingOf(const char* file, Toggle toggle) {
  SHalfHourDoc d;
  TPaper& doc = *d.doc;
  if (!CDocSetup(doc).newDocument(file, d.flow.get(), false, false, 72, 2000, 2000)) return std::string();
  if (!CLayerOps(doc).newLayerEx(d.flow.get(), 1, true, 255, 3, 2000, 2000, true)) return std::string();
  CDocCompose(doc).holdComposition(true);  // as the batch replays it: the picture is not looked at
  for (int i = 0; i < 50000; ++i)
    if (!toggle(doc, i % 2)) return std::string();
  return savedRecording(doc, file);
}

void renderToggles(benchmark::State& state, const std::string& source) {
  (void)renderEachIteration(state, source);  // the events are the toggles
  if (!source.empty()) state.counters["recording KB"] = double(std::filesystem::file_size(source)) / 1e3;
}

// As the View menu's command records them (some 27 KB).
void BM_BatchRenderVisibilityToggles(benchmark::State& state) {
  static const std::string source = toggleRecordingOf(
      "toggles.ke4", [](TPaper& doc, int32_t layer) { return CLayerOps(doc).flipLayerVisibility(layer, true); });
  renderToggles(state, source);
}
BENCHMARK(BM_BatchRenderVisibilityToggles)->Unit(benchmark::kSecond)->Iterations(2);

// As layer-attribute events (the visibility of the layer's attribute
// record, as the layer's own operation records it): each replayed toggle
// changes no pixel of its layer, so its thumbnail is drawn when it is next
// shown, not once a toggle.
void BM_BatchRenderAttributeToggles(benchmark::State& state) {
  static const std::string source = toggleRecordingOf("attribute_toggles.ke4", [](TPaper& doc, int32_t layer) {
    return CLayerOps(doc).setLayerVisible(layer, !doc.getLayer(layer)->visible, true);
  });
  renderToggles(state, source);
}
BENCHMARK(BM_BatchRenderAttributeToggles)->Unit(benchmark::kSecond)->Iterations(2);

// A square recording document of `edge` pixels, its picture composed only
// at the end (as the batch replays it), with the pen of `width` on its layer.
bool startPenDocument(SHalfHourDoc& d, const char* name, int32_t edge, float width) {
  if (!CDocSetup(*d.doc).newDocument(name, d.flow.get(), false, false, 72, edge, edge)) return false;
  CDocCompose(*d.doc).holdComposition(true);
  d.tool.setKind(uint8_t(skPen));
  d.tool.setWidth(width);
  d.tool.layerIndex = d.doc->currentLayerIndex();
  return true;
}

// The recording "<name>.ke4" of what paint does on a pen document (see
// startPenDocument); its path, or empty when a step failed.
template <class Paint>
std::string penRecording(const char* name, int32_t edge, float width, Paint paint) {
  SHalfHourDoc d;
  if (!startPenDocument(d, name, edge, width) || !paint(d, *d.doc)) return std::string();
  return savedRecording(*d.doc, (std::string(name) + ".ke4").c_str());
}

// One stroke of a dozen points zigzagging across an 8000 x 8000 document
// with the widest pen: a recording of a few hundred bytes whose dabs
// touch the whole picture many times over.
const std::string& zigzagRecording() {
  static const std::string path = penRecording("zigzag", 8000, 200.0f, [](SHalfHourDoc& d, TPaper& doc) {
    for (int i = 0; i < 12; ++i) {
      const float x = (i % 2 == 0) ? 10.0f : 7990.0f, y = 10.0f + 700.0f * float(i);
      const bool ok = i == 0 ? doc.beginStroke(*d.flow, d.tool, true, x, y, 1.0f)
                             : doc.continueStroke(*d.flow, d.tool, true, true, x, y, 1.0f);
      if (!ok) return false;
    }
    SRectXYWH r{};
    return doc.endStroke(*d.flow, d.tool, true, r, true);
  });
  return path;
}

// Renders a recording of a few strokes, its size as a counter.
void renderStrokes(benchmark::State& state, const std::string& source) {
  (void)renderEachIteration(state, source, true);  // the events are the strokes
  if (!source.empty()) state.counters["recording bytes"] = double(std::filesystem::file_size(source));
}

void BM_BatchRenderZigzagStroke(benchmark::State& state) { renderStrokes(state, zigzagRecording()); }
BENCHMARK(BM_BatchRenderZigzagStroke)->Unit(benchmark::kSecond)->Iterations(1);

// Three hundred two-point strokes of a 3-pixel pen, each a thin diagonal
// line across a 10000 x 10000 document (a recording of under 2 KB): each
// paints a sliver of its rectangle, the figure for strokes whose cost does
// not follow the pixels they touch.
const std::string& diagonalsRecording() {
  static const std::string path = penRecording("diagonals", 10000, 3.0f, [](SHalfHourDoc& d, TPaper& doc) {
    for (int s = 0; s < 300; ++s) {
      const float a = float((s * 331) % 9000), b = float((s * 577) % 9000);
      if (!doc.beginStroke(*d.flow, d.tool, true, a, 10.0f, 1.0f) ||
          !doc.continueStroke(*d.flow, d.tool, true, false, 9990.0f - b, 9990.0f, 1.0f))
        return false;
      SRectXYWH r{};
      if (!doc.endStroke(*d.flow, d.tool, true, r, true)) return false;
    }
    return true;
  });
  return path;
}

void BM_BatchRenderDiagonalStrokes(benchmark::State& state) { renderStrokes(state, diagonalsRecording()); }
BENCHMARK(BM_BatchRenderDiagonalStrokes)->Unit(benchmark::kSecond)->Iterations(1);

// ---- small recordings on the largest canvas ----------------------------------------------

constexpr int32_t kLargest = 10000;

// What a small recording does after setting up a 10000 x 10000 document.
enum class SmallEdit : int { CanvasOnly, OneStroke, ColourFill, BucketFill, Blur, AlphaFill, Mirror };

struct SSmallCase {
  SmallEdit edit;
  const char* file;
};
constexpr SSmallCase kSmallCases[] = {
    {SmallEdit::CanvasOnly, "largest_canvas.ke4"}, {SmallEdit::OneStroke, "largest_stroke.ke4"},
    {SmallEdit::ColourFill, "largest_colour_fill.ke4"}, {SmallEdit::BucketFill, "largest_bucket_fill.ke4"},
    {SmallEdit::Blur, "largest_blur.ke4"}, {SmallEdit::AlphaFill, "largest_alpha_fill.ke4"},
    {SmallEdit::Mirror, "largest_mirror.ke4"},
};

bool paintSmallEdit(SHalfHourDoc& d, SmallEdit edit) {
  TPaper& doc = *d.doc;
  TFlowImage& flow = *d.flow;
  if (!startPenDocument(d, "largest", kLargest, 12.0f)) return false;
  const int32_t layer = doc.currentLayerIndex();
  switch (edit) {
    case SmallEdit::CanvasOnly:
      return true;
    case SmallEdit::OneStroke: {
      if (!doc.beginStroke(flow, d.tool, true, 4000.0f, 5000.0f, 1.0f) ||
          !doc.continueStroke(flow, d.tool, true, true, 4400.0f, 5100.0f, 1.0f) ||
          !doc.continueStroke(flow, d.tool, true, true, 4800.0f, 4900.0f, 1.0f))
        return false;
      SRectXYWH r{};
      return doc.endStroke(flow, d.tool, true, r, true);
    }
    case SmallEdit::ColourFill:
      return CLayerFill(doc).fillLayerColor(flow, layer, 0x00336699u, d.tool, true, true);
    case SmallEdit::BucketFill:
      return CRegionTools(doc).bucketFillLayer(flow, layer, TPoint{5000, 5000}, true, false, d.tool,
                                               SRegionFillSettings{}, true);
    case SmallEdit::Blur: {
      if (!doc.beginStroke(flow, d.tool, true, 4000.0f, 5000.0f, 1.0f) ||
          !doc.continueStroke(flow, d.tool, true, true, 4400.0f, 5100.0f, 1.0f))
        return false;
      SRectXYWH r{};
      if (!doc.endStroke(flow, d.tool, true, r, true)) return false;
      const SFilterEntry* blur = filterByCommand("filterBlur");
      const FilterDialog none = [](const SFilterEntry&, CFlt4Core&, std::vector<uint8_t>&) { return true; };
      return blur != nullptr && filterCommand(doc, flow, layer, *blur, false, none) == FilterResult::Done;
    }
    case SmallEdit::AlphaFill:
      return CLayerFill(doc).fillLayerAlpha(flow, layer, 128, true);
    case SmallEdit::Mirror:
      return CImageTransform(doc).mirrorLayer(flow, layer, true);
  }
  return false;
}

// The recording of one small case, made once; its path.
const std::string& smallRecording(const SSmallCase& c) {
  static std::map<SmallEdit, std::string> made;
  auto it = made.find(c.edit);
  if (it == made.end()) {
    std::string path;
    {
      CEditingWindow window;
      SHalfHourDoc d(&window);
      if (paintSmallEdit(d, c.edit)) path = savedRecording(*d.doc, c.file);
    }
    it = made.emplace(c.edit, path).first;
  }
  return it->second;
}

// Each small recording rendered once per iteration, as `pigmora -render`
// renders it, with the most memory the process held during the render:
// "peak MB" the process's peak (after the memory kept for reuse was given
// back), "added MB" that peak above what it held when the render began.
void BM_BatchRenderSmallOnLargest(benchmark::State& state) {
  const SSmallCase& c = kSmallCases[state.range(0)];
  state.SetLabel(c.file);
  const std::string& source = smallRecording(c);
  if (source.empty()) {
    state.SkipWithError("the recording could not be made");
    return;
  }
  const StartupState batch = renderState();
  uint64_t peak = 0, added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    releaseReusableMemory();
    const uint64_t before = residentBytes();
    const bool measured = resetPeakResident();
    state.ResumeTiming();
    if (runBatchReplay(source, batch).code != BatchCode::Written) state.SkipWithError("the batch run failed");
    state.PauseTiming();
    if (measured) {
      const uint64_t now = peakResidentBytes();
      peak = std::max(peak, now);
      added = std::max(added, now > before ? now - before : 0);
    }
    state.ResumeTiming();
  }
  state.counters["recording bytes"] = double(std::filesystem::file_size(source));
  state.counters["peak MB"] = double(peak) / double(1 << 20);
  state.counters["added MB"] = double(added) / double(1 << 20);
}
BENCHMARK(BM_BatchRenderSmallOnLargest)->DenseRange(0, 6)->Unit(benchmark::kSecond)->Iterations(1);

// ---- recordings of a few bytes that ask for much ---------------------------------------------

// A version 1.1 recording of 15 canvas scales on 10000 x 10000, between
// 9000 and 10000 pixels a side (under 110 bytes): /0 on the blank layer the
// recording sets up, /1 after two lines of a 12-pixel pen from corner to
// corner, whose painted tiles are the content a scale really has to
// resample.
const std::string& legacyScalesRecording(bool painted) {
  static std::map<bool, std::string> made;
  auto it = made.find(painted);
  if (it != made.end()) return it->second;
  TEventPacket p;
  const auto record = [&p](uint16_t code, std::vector<uint8_t> payload) {
    return p.appendRecord(code, payload.data(), payload.size());
  };
  const auto size = [](int32_t w, int32_t h) {
    return std::vector<uint8_t>{uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
  };
  bool ok = record(512, size(kLargest, kLargest));
  if (painted) {
    // Two lines (305) of a 12-pixel pen from corner to corner.
    for (const uint16_t from : {uint16_t(100), uint16_t(9900)}) {
      std::vector<uint8_t> line = {0, 0x30, 0x60, 0x90, 1};
      for (const uint16_t v : {uint16_t(0), uint16_t(12 * 256), uint16_t(256), uint16_t(0), uint16_t(0), uint16_t(256),
                               uint16_t(1), from, uint16_t(100), uint16_t(10000 - from), uint16_t(9900)}) {
        line.push_back(uint8_t(v));
        line.push_back(uint8_t(v >> 8));
      }
      ok = ok && record(305, line);
    }
  }
  for (int i = 0; i < 15; ++i) ok = ok && record(515, size(i % 2 == 0 ? 9000 + i : kLargest, i % 2 == 0 ? 9001 : kLargest));
  p.appendEnd();
  std::string path;
  const std::string file = (workFolder() / (painted ? "scales_painted.lge" : "scales.lge")).string();
  if (ok) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(p.bytes().data()), std::streamsize(p.bytes().size()));
    if (out.good()) path = file;
  }
  return made.emplace(painted, path).first->second;
}

// An event file of 2,000 canvas sizes on 10000 x 10000, centred, between
// 9999 x 9997 and 10000 x 10000 (every other one moves the layer by half a
// pixel's rounding, off the tile grid); /0 on the blank layer, /1 with a
// colour-filled rectangle of 2000 x 2000 on it first.
const std::string& canvasSizesRecording(bool painted) {
  static std::map<bool, std::string> made;
  auto it = made.find(painted);
  if (it != made.end()) return it->second;
  const std::string path = penRecording(painted ? "sizes_painted" : "sizes", kLargest, 12.0f,
                                        [painted](SHalfHourDoc& d, TPaper& doc) {
    if (painted && !CLayerFill(doc).layerFigureRect(*d.flow, 0, TPointF{4000, 4000}, TPointF{6000, 6000}, d.tool, true,
                                                    true))
      return false;
    for (int i = 0; i < 2000; ++i) {
      const bool small = i % 2 == 0;
      if (!CImageTransform(doc).resizeCanvas(*d.flow, small ? 9999 : kLargest, small ? 9997 : kLargest, 4, true))
        return false;
    }
    return true;
  });
  return made.emplace(painted, path).first->second;
}

// An event file of 2,000 new 10000 x 10000 canvases, each set up over the
// one before (some 130 bytes packed): each new canvas is replaced by the
// next before anything is painted on it, so the render's cost is what the
// last one paints, not 2,000 pictures' pixels.
const std::string& newCanvasesRecording() {
  static const std::string path = [] {
    SHalfHourDoc d;
    if (!CDocSetup(*d.doc).newDocument("canvases", d.flow.get(), false, false, 72, kLargest, kLargest))
      return std::string();
    IDocRecorder* events = d.doc->events();
    for (int i = 1; i < 2000; ++i)
      if (events == nullptr || !events->recordImageCreate(kLargest, kLargest, false, false, 72, kLargest, kLargest))
        return std::string();
    return savedRecording(*d.doc, "new_canvases.ke4");
  }();
  return path;
}

// The longest a render took to end after SIGTERM, in seconds: the signal
// raised from another thread at a quarter, half and three quarters of the
// unstopped render's time, as `kill` would send it.
double longestStop(const std::string& source, const StartupState& batch, double whole) {
  double longest = 0;
  for (const double part : {0.25, 0.5, 0.75}) {
    const CBatchStopSignals handlers;
    if (!handlers.installed()) return -1;
    std::chrono::steady_clock::time_point sent{};
    std::thread signaller([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(whole * part));
      sent = std::chrono::steady_clock::now();
      std::raise(SIGTERM);
    });
    const SBatchOutcome o = runBatchReplay(source, batch);
    const auto ended = std::chrono::steady_clock::now();
    signaller.join();
    if (o.code != BatchCode::Stopped) continue;  // ended before the signal came
    longest = std::max(longest, std::chrono::duration<double>(ended - sent).count());
  }
  return longest;
}

// Each rendered once per iteration as `pigmora -render` renders it, with
// the process's peak memory during the render ("peak MB", after the memory
// kept for reuse was given back), then stopped by SIGTERM at three points
// of its run ("SIGTERM to end s", the longest it took to end).
void renderCostlySmall(benchmark::State& state, const std::string& source) {
  if (source.empty()) {
    state.SkipWithError("the recording could not be made");
    return;
  }
  const StartupState batch = renderState();
  uint64_t peak = 0;
  double whole = 0;
  for (auto _ : state) {
    state.PauseTiming();
    releaseReusableMemory();
    const bool measured = resetPeakResident();
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    if (runBatchReplay(source, batch).code != BatchCode::Written) state.SkipWithError("the batch run failed");
    state.PauseTiming();
    whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (measured) peak = std::max(peak, peakResidentBytes());
    state.ResumeTiming();
  }
  state.counters["recording bytes"] = double(std::filesystem::file_size(source));
  state.counters["peak MB"] = double(peak) / double(1 << 20);
  state.counters["SIGTERM to end s"] = longestStop(source, batch, whole);
}

// A version 1.1 recording on 10000 x 10000 of one record of the widest pen
// (255 pixels) after the canvas, its header then the values given, written
// to the work folder under name; the path, empty when it could not be written.
std::string legacyWidePenRecording(const std::string& name, uint16_t code, std::initializer_list<uint16_t> values) {
  TEventPacket p;
  std::vector<uint8_t> canvas = {uint8_t(kLargest), uint8_t(kLargest >> 8), uint8_t(kLargest), uint8_t(kLargest >> 8)};
  std::vector<uint8_t> record = {0, 0x30, 0x60, 0x90, 1};
  for (const uint16_t v : {uint16_t(0), uint16_t(255 * 256), uint16_t(256), uint16_t(0), uint16_t(0), uint16_t(256)}) {
    record.push_back(uint8_t(v));
    record.push_back(uint8_t(v >> 8));
  }
  for (const uint16_t v : values) {
    record.push_back(uint8_t(v));
    record.push_back(uint8_t(v >> 8));
  }
  const bool ok =
      p.appendRecord(512, canvas.data(), canvas.size()) && p.appendRecord(code, record.data(), record.size());
  p.appendEnd();
  const std::string file = (workFolder() / name).string();
  if (!ok) return {};
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(p.bytes().data()), std::streamsize(p.bytes().size()));
  return out.good() ? file : std::string();
}

// One line of the widest pen from corner to corner of 10000 x 10000, of
// the stroke kind given (37 bytes): a record whose walk is seconds of real
// work, asking between its dabs.
const std::string& legacyWideLineRecording(uint16_t kind) {
  static std::map<uint16_t, std::string> made;
  auto it = made.find(kind);
  if (it != made.end()) return it->second;
  return made
      .emplace(kind, legacyWidePenRecording("wide_line_" + std::to_string(kind) + ".lge", 305,
                                            {kind, uint16_t(100), uint16_t(100), uint16_t(9900), uint16_t(9900)}))
      .first->second;
}

void BM_BatchRenderLegacyWideLine(benchmark::State& state) {
  renderCostlySmall(state, legacyWideLineRecording(uint16_t(state.range(0))));
}
BENCHMARK(BM_BatchRenderLegacyWideLine)->DenseRange(0, 4)->Unit(benchmark::kSecond)->Iterations(1);

// One stroke of the widest pen of three points on 10000 x 10000, of the
// stroke kind given (53 bytes): a segment corner to corner, then one across
// the canvas, each seconds of real work that asks between its dabs.
const std::string& legacyWideStrokeRecording(uint16_t kind) {
  static std::map<uint16_t, std::string> made;
  auto it = made.find(kind);
  if (it != made.end()) return it->second;
  return made
      .emplace(kind, legacyWidePenRecording("wide_stroke_" + std::to_string(kind) + ".lge", kind,
                                            {uint16_t(100), uint16_t(100), uint16_t(1024), uint16_t(2), uint16_t(9900),
                                             uint16_t(9900), uint16_t(1024), uint16_t(100), uint16_t(9900),
                                             uint16_t(1024)}))
      .first->second;
}

void BM_BatchRenderLegacyWideStroke(benchmark::State& state) {
  renderCostlySmall(state, legacyWideStrokeRecording(uint16_t(state.range(0))));
}
BENCHMARK(BM_BatchRenderLegacyWideStroke)->DenseRange(0, 4)->Unit(benchmark::kSecond)->Iterations(1);

void BM_BatchRenderLegacyScales(benchmark::State& state) {
  renderCostlySmall(state, legacyScalesRecording(state.range(0) != 0));
}
BENCHMARK(BM_BatchRenderLegacyScales)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void BM_BatchRenderCanvasSizes(benchmark::State& state) {
  renderCostlySmall(state, canvasSizesRecording(state.range(0) != 0));
}
BENCHMARK(BM_BatchRenderCanvasSizes)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void BM_BatchRenderNewCanvases(benchmark::State& state) { renderCostlySmall(state, newCanvasesRecording()); }
BENCHMARK(BM_BatchRenderNewCanvases)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace pg
