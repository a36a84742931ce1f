// Replay speed: a recording of 10,000 stroke points (50 strokes of 200
// points) on a 4000 x 3000 document replayed into a fresh document, against
// the same strokes painted directly through the document (the limit); and a
// few long strokes of each brush across a 10000 x 10000 document, replay
// against painting, with their ratio; and how long a filter over the
// largest canvas runs between two questions whether to stop.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "brush/stroke_settings.h"
#include "canvas/draw_window.h"
#include "core/stop_check.h"
#include "core/transform_codes.h"
#include "document/color_range.h"
#include "document/color_range_selection.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/doc_setup.h"
#include "document/flow_image.h"
#include "document/image_transform.h"
#include "core/block_image.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_ops.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/legacy_player.h"
#include "document/paper_ops.h"
#include "document/region_tools.h"
#include "document/paper.h"
#include "document/paper_stroke_session.h"
#include "document/stroke_modes.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_table.h"
#include "io/thumbnail_document.h"
#include "record/event_file.h"
#include "record/event_store.h"
#include "record/legacy_event_packet.h"
#include "record/packet_catalogue.h"
#include "record/packet_walker.h"
#include "replay/replay_session.h"
#include "colour_noise_document.h"
#include "quiet_host.h"

namespace pg {
namespace {

constexpr int32_t kW = 4000;
constexpr int32_t kH = 3000;
constexpr int kStrokes = 50;
constexpr int kPointsPerStroke = 200;

struct Doc {
  explicit Doc(TStroke* tool) {
    DocServices s;
    s.makeRecorder = eventStoreRecorderFactory(SRecorderTools{tool, nullptr, nullptr});
    doc = std::make_unique<TPaper>(nullptr, s);
    flow = std::make_unique<TFlowImage>(doc.get());
    doc->setFlowImage(flow.get());
  }
  std::unique_ptr<TPaper> doc;
  std::unique_ptr<TFlowImage> flow;
};

void paintAll(TPaper& doc, TFlowImage& flow, TStroke& stroke, bool record) {
  for (int s = 0; s < kStrokes; ++s) {
    for (int i = 0; i < kPointsPerStroke; ++i) {
      const float t = float(i) / kPointsPerStroke;
      const float x = 100.0f + 3800.0f * t;
      const float y = 100.0f + 2800.0f * float(s) / kStrokes + 40.0f * std::sin(t * 20.0f);
      const float p = 0.4f + 0.6f * t;
      if (i == 0)
        (void)doc.beginStroke(flow, stroke, record, x, y, p);  // the workload only
      else
        (void)doc.continueStroke(flow, stroke, record, false, x, y, p);  // as above
    }
    SRectXYWH r{};
    (void)doc.endStroke(flow, stroke, record, r, false);  // as above
  }
}

TStroke& tool() {
  static TStroke stroke;
  stroke.kind = skAirbrush;
  stroke.WIDTH = 20.0f;
  stroke.color = 0x003060C0u;
  return stroke;
}

void BM_PaintDirect(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Doc d(nullptr);
    if (!CDocSetup(*d.doc).newDocument("d", d.flow.get(), false, false, 72, kH, kW)) state.SkipWithError("no document");
    tool().layerIndex = 0;
    state.ResumeTiming();
    paintAll(*d.doc, *d.flow, tool(), false);
  }
  state.counters["points/s"] = benchmark::Counter(double(kStrokes * kPointsPerStroke), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PaintDirect)->Unit(benchmark::kMillisecond);

void BM_Replay(benchmark::State& state) {
  Doc x(&tool());
  if (!CDocSetup(*x.doc).newDocument("x", x.flow.get(), false, false, 72, kH, kW)) state.SkipWithError("no document");
  tool().layerIndex = 0;
  paintAll(*x.doc, *x.flow, tool(), true);
  CEventMngr& recorded = *documentEventStore(*x.doc);
  if (!recorded.seal()) {
    state.SkipWithError("the recording could not be sealed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    Doc y(nullptr);
    CReplaySession session(*y.doc, *y.flow);
    // The image set-up is the document's creation, outside the timing as
    // for the direct painting.
    if (session.openStore(recorded) != ReplayStart::Started) state.SkipWithError("no start");
    state.ResumeTiming();
    while (session.step(1000) == ReplayStep::EventDone) {
    }
  }
  state.counters["points/s"] = benchmark::Counter(double(kStrokes * kPointsPerStroke), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond);

// ---- a few strokes across the largest canvas ----------------------------------------------

// A few long strokes of one brush across a 10000 x 10000 document, recorded
// through the document's own recorder (a recording of a few hundred bytes),
// replayed into a fresh document against the same strokes painted directly.
// The dabs of such strokes cover a sliver of the canvas: a replay (and a
// live stroke) that costs more works on what the strokes never touch.
constexpr int32_t kLargest = 10000;

struct SFewStrokes {
  const char* name;
  uint8_t kind;
  float width;
};
constexpr SFewStrokes kFewStrokes[] = {
    {"pen", skPen, 12.0f},          {"airbrush", skAirbrush, 60.0f}, {"watercolor", skWatercolor, 40.0f},
    {"blur", skBlur, 40.0f},        {"eraser", skEraser, 30.0f},     {"finger", skRubpen, 40.0f},
    {"burn", skDarken, 40.0f},      {"dodge", skLighten, 40.0f},
    {"wide pen", skPen, 200.0f},    {"wide airbrush", skAirbrush, 200.0f}, {"wide finger", skRubpen, 200.0f},
    {"wide blur", skBlur, 200.0f},  {"wide watercolor", skWatercolor, 200.0f},
};

TStroke& fewStrokeTool(const SFewStrokes& c) {
  static TStroke stroke;
  stroke.setKind(c.kind);
  stroke.setWidth(c.width);
  stroke.color = 0x003060C0u;
  return stroke;
}

// Three strokes of a few points, corner to corner and across.
bool paintFewStrokes(TPaper& doc, TFlowImage& flow, TStroke& stroke, bool record) {
  static constexpr float kPaths[3][4][2] = {
      {{50, 50}, {5000, 4000}, {9950, 9950}, {9950, 9950}},
      {{9950, 50}, {6000, 5000}, {50, 9950}, {50, 9950}},
      {{50, 5000}, {3000, 4800}, {7000, 5200}, {9950, 5000}},
  };
  stroke.layerIndex = doc.currentLayerIndex();
  for (const auto& path : kPaths) {
    CStrokeSession session;
    if (!session.begin(doc, flow, stroke, record, 1, path[0][0], path[0][1], 1.0f)) return false;
    for (int i = 1; i < 4; ++i)
      if (!session.point(doc, flow, stroke, record, true, path[i][0], path[i][1], 0.5f + 0.1f * float(i)))
        return false;
    SRectXYWH r{};
    if (!session.end(doc, flow, stroke, record, r)) return false;
  }
  return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Paints and replays once each, which goes first alternating from call to
// call so that neither always finds the other's memory; answers the
// replay's time.
template <typename Paint, typename Replay>
double inTurn(bool& paintFirst, Paint& paintOnce, Replay& replayOnce) {
  double took = 0.0;
  if (paintFirst) {
    paintOnce();
    took = replayOnce();
  } else {
    took = replayOnce();
    paintOnce();
  }
  paintFirst = !paintFirst;
  return took;
}

// The few strokes painted directly into a fresh document of the largest
// size, their painting's seconds (the document's creation outside them).
double paintFewStrokesDirectly(benchmark::State& state, const SFewStrokes& c) {
  Doc d(nullptr);
  if (!CDocSetup(*d.doc).newDocument("d", d.flow.get(), false, false, 72, kLargest, kLargest))
    state.SkipWithError("no document");
  const auto start = std::chrono::steady_clock::now();
  if (!paintFewStrokes(*d.doc, *d.flow, fewStrokeTool(c), false)) state.SkipWithError("a stroke failed");
  return secondsSince(start);
}

// Each iteration paints the strokes directly into a fresh document and
// replays their recording into another, the one first in one iteration and
// the other first in the next (whichever goes second meets the memory the
// first gave back): the time is the replay's, "paint s" the painting's,
// "ratio" replay over painting.
void BM_FewStrokesReplayOverPaint(benchmark::State& state) {
  const SFewStrokes& c = kFewStrokes[state.range(0)];
  state.SetLabel(c.name);
  Doc x(&fewStrokeTool(c));
  if (!CDocSetup(*x.doc).newDocument("x", x.flow.get(), false, false, 72, kLargest, kLargest) ||
      !paintFewStrokes(*x.doc, *x.flow, fewStrokeTool(c), true) || !documentEventStore(*x.doc)->seal()) {
    state.SkipWithError("the recording could not be made");
    return;
  }
  const CEventMngr& recorded = *documentEventStore(*x.doc);
  double paint = 0.0, replay = 0.0;
  bool paintFirst = true;
  for (auto _ : state) {
    const auto paintOnce = [&] { paint += paintFewStrokesDirectly(state, c); };
    const auto replayOnce = [&] {
      Doc y(nullptr);
      CReplaySession session(*y.doc, *y.flow);
      // The image set-up is the document's creation, outside the timing as
      // for the direct painting.
      if (session.openStore(recorded) != ReplayStart::Started) state.SkipWithError("no start");
      const auto start = std::chrono::steady_clock::now();
      while (session.step(1000) == ReplayStep::EventDone) {
      }
      const double took = secondsSince(start);
      replay += took;
      return took;
    };
    state.SetIterationTime(inTurn(paintFirst, paintOnce, replayOnce));
  }
  state.counters["paint s"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = paint > 0.0 ? replay / paint : 0.0;
  state.counters["recording bytes"] = double(recorded.committedEnd());
}
BENCHMARK(BM_FewStrokesReplayOverPaint)
    ->DenseRange(0, int(std::size(kFewStrokes)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// ---- the same strokes replayed in a document window ------------------------------------------


// A recording's file in the temporary folder, of this process alone (two
// runs side by side must not replay each other's).
std::string benchFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()) + ".ke4"))
      .string();
}

uint32_t clockMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Replays an event file in a 1920 x 1080 document window as the program
// steps it (a step, then the window's paint) up to the return to an
// editable document; answers the seconds from the first step (the opening,
// which sets the image up, and its first paint outside them).
double replayInWindow(benchmark::State& state, const std::string& path, int64_t& steps) {
  CCanvasShared shared;
  QuietHost host;
  TDrawWindow window(shared, &host);
  window.resize({1920, 1080});
  if (!window.openEventFile(path, clockMs())) state.SkipWithError("no start");
  (void)window.paintPending();  // the image set up, shown first
  const auto start = std::chrono::steady_clock::now();
  while (window.isReplaying()) {
    (void)window.replayStep(clockMs());  // ends the replay itself
    (void)window.paintPending();
    ++steps;
  }
  return secondsSince(start);
}

// The few strokes' recording saved as an event file and replayed in a
// document window (1920 x 1080) as the program steps it: a step at a time,
// the window painted after each (its composition, held by the replay, done
// then), with its progress, log counters and tenth thumbnails, up to the
// return to an editable document; against the strokes painted directly, as
// BM_FewStrokesReplayOverPaint pairs them. The opening of the file, which
// sets the image up, is outside the time.
void BM_WindowFewStrokesReplayOverPaint(benchmark::State& state) {
  const SFewStrokes& c = kFewStrokes[state.range(0)];
  state.SetLabel(c.name);
  Doc x(&fewStrokeTool(c));
  const std::string path = benchFile("pg-bench-window-replay");
  if (!CDocSetup(*x.doc).newDocument("x", x.flow.get(), false, false, 72, kLargest, kLargest) ||
      !paintFewStrokes(*x.doc, *x.flow, fewStrokeTool(c), true)) {
    state.SkipWithError("the recording could not be made");
    return;
  }
  CPaperEventDocument events(*x.doc);
  if (!saveEventFile(path, events, false).saved()) {
    state.SkipWithError("the recording could not be saved");
    return;
  }
  double paint = 0.0, replay = 0.0;
  int64_t steps = 0;
  bool paintFirst = true;
  for (auto _ : state) {
    const auto paintOnce = [&] { paint += paintFewStrokesDirectly(state, c); };
    const auto replayOnce = [&] {
      const double took = replayInWindow(state, path, steps);
      replay += took;
      return took;
    };
    state.SetIterationTime(inTurn(paintFirst, paintOnce, replayOnce));
  }
  std::filesystem::remove(path);
  state.counters["paint s"] = benchmark::Counter(paint, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = paint > 0.0 ? replay / paint : 0.0;
  state.counters["steps"] = benchmark::Counter(double(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowFewStrokesReplayOverPaint)
    ->DenseRange(0, int(std::size(kFewStrokes)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The few strokes painted live in a document window of the same size: a new
// 10000 x 10000 document, each stroke through the window's pen input (press,
// moves, release along the recorded paths, shown where the fitted view puts
// them), the window's paint after each report as the toolkit asks for it
// after an input event that changed the picture. The moves come at the
// paths' corners alone (`moveEvery` 0, as the recorded strokes have them) or
// every `moveEvery` window pixels along them, as a pointer reports a drag.
// Answers the painting's seconds (the document's creation outside them);
// the window keeps the recording its strokes made.
double paintFewStrokesLive(benchmark::State& state, const SFewStrokes& c, int32_t moveEvery, TDrawWindow& window,
                           CCanvasShared& shared) {
  static constexpr float kPaths[3][3][2] = {
      {{50, 50}, {5000, 4000}, {9950, 9950}},
      {{9950, 50}, {6000, 5000}, {50, 9950}},
      {{50, 5000}, {3000, 4800}, {7000, 5200}},
  };
  static constexpr float kPressures[3] = {1.0f, 0.6f, 0.7f};
  window.resize({1920, 1080});
  if (!window.newDocument("live", kLargest, kLargest, 72)) state.SkipWithError("no document");
  (void)window.paintPending();  // the blank image, shown first
  TStroke& stroke = shared.toolStroke();
  stroke.setKind(c.kind);
  stroke.setWidth(c.width);
  stroke.color = 0x003060C0u;
  using Phase = TDrawWindow::TabletPhase;
  const auto report = [&](Phase phase, TPointF at, float pressure) {
    window.tabletInput(phase, at.X, at.Y, pressure, false, phase == Phase::Release ? 0 : kLeftBit);
    (void)window.paintPending();
  };
  const auto shown = [&](const float (&at)[2]) { return window.imageToClient({at[0], at[1]}); };
  const auto start = std::chrono::steady_clock::now();
  for (const auto& path : kPaths) {
    report(Phase::Press, shown(path[0]), kPressures[0]);
    for (int i = 1; i < 3; ++i) {
      const TPointF a = shown(path[i - 1]), b = shown(path[i]);
      const float length = std::hypot(b.X - a.X, b.Y - a.Y);
      const int moves = moveEvery > 0 ? std::max(1, int(std::ceil(length / float(moveEvery)))) : 1;
      for (int m = 1; m <= moves; ++m) {
        const float t = float(m) / float(moves);
        report(Phase::Move, {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t},
               kPressures[i - 1] + (kPressures[i] - kPressures[i - 1]) * t);
      }
    }
    report(Phase::Release, shown(path[2]), 0.0f);
  }
  return secondsSince(start);
}

// The few strokes painted live in a 1920 x 1080 document window (as
// paintFewStrokesLive paints them: /0 the moves at the paths' corners, /1 a
// move every 4 window pixels) against the replay of what that painting
// recorded, saved as an event file, in another window of the same size:
// the painter's own comparison, both paying for the window's view and
// composite. The time is the replay's, "live s" the live painting's,
// "ratio" replay over live; the two alternate which goes first.
void BM_WindowFewStrokesReplayOverLive(benchmark::State& state) {
  const SFewStrokes& c = kFewStrokes[state.range(0)];
  const int32_t moveEvery = state.range(1) != 0 ? 4 : 0;
  state.SetLabel(c.name);
  const std::string path = benchFile("pg-bench-window-live");
  {
    CCanvasShared shared;
    QuietHost host;
    TDrawWindow window(shared, &host);
    (void)paintFewStrokesLive(state, c, moveEvery, window, shared);
    if (!window.saveEventsTo(path)) {
      state.SkipWithError("the recording could not be saved");
      return;
    }
  }
  double live = 0.0, replay = 0.0;
  int64_t steps = 0;
  bool liveFirst = true;
  for (auto _ : state) {
    const auto liveOnce = [&] {
      CCanvasShared shared;
      QuietHost host;
      TDrawWindow window(shared, &host);
      live += paintFewStrokesLive(state, c, moveEvery, window, shared);
    };
    const auto replayOnce = [&] {
      const double took = replayInWindow(state, path, steps);
      replay += took;
      return took;
    };
    state.SetIterationTime(inTurn(liveFirst, liveOnce, replayOnce));
  }
  std::filesystem::remove(path);
  state.counters["live s"] = benchmark::Counter(live, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = live > 0.0 ? replay / live : 0.0;
  state.counters["steps"] = benchmark::Counter(double(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowFewStrokesReplayOverLive)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kFewStrokes)) - 1, 1), {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// ---- a filter over the largest canvas, stopped between its bands ---------------------------

// A filter at its dialog's opening values over the pen strokes' layer of
// 10000 x 10000, as a replay runs it: the time is the whole filter's;
// "first ms" is how long it runs before it first asks whether to stop,
// "gap ms" the longest it runs between two questions, "last ms" from the
// last question to its end. A window or batch run hears a stop within the
// longest of them.
constexpr const char* kStopFilters[] = {"filterGaussianBlur", "filterMotionBlur", "filterMedian", "filterMosaic",
                                        "filterTwirl"};

// A replay in the window or in the batch render holds composition: the
// picture is composed when it is shown or written, not by the step.
void holdAsAReplay(TPaper& doc) { CDocCompose(doc).holdComposition(true); }

// The longest stretches a run goes without a question whether to stop:
// before the first, between two, after the last.
struct SStopGaps {
  double first = 0.0, gap = 0.0, last = 0.0;
  // Times one run, answering every question "go on"; answers what run did.
  template <class Run>
  bool time(benchmark::State& state, Run&& run) {
    const auto start = std::chrono::steady_clock::now();
    auto asked = start;
    bool firstAsk = true;
    const CStopCheck check([&] {
      double& longest = firstAsk ? first : gap;
      longest = std::max(longest, secondsSince(asked));
      firstAsk = false;
      asked = std::chrono::steady_clock::now();
      return false;
    });
    const bool done = run();
    last = std::max(last, secondsSince(asked));
    state.SetIterationTime(secondsSince(start));
    return done;
  }
  void report(benchmark::State& state) const {
    state.counters["first ms"] = 1000.0 * first;
    state.counters["gap ms"] = 1000.0 * gap;
    state.counters["last ms"] = 1000.0 * last;
  }
};

// The longest a filter with a command, at its dialog's opening values (a
// filter without a dialog: its parameters zero), runs between two
// questions whether to stop.
void filterStopGaps(benchmark::State& state, const char* command) {
  state.SetLabel(command);
  const SFilterEntry* entry = filterByCommand(command);
  if (entry == nullptr) {
    state.SkipWithError("no such filter");
    return;
  }
  std::vector<uint8_t> params(entry->bytes, 0);
  if (const SFilterDialogDef* dialog = filterDialogFor(command)) {
    SFilterOpenInfo info;
    info.width = info.areaWidth = kLargest;
    info.height = info.areaHeight = kLargest;
    params = CFilterDialogModel(*dialog, 0, 0x2468ACE1u, info).record();
  }
  SStopGaps gaps;
  for (auto _ : state) {
    Doc d(nullptr);
    if (!CDocSetup(*d.doc).newDocument("d", d.flow.get(), false, false, 72, kLargest, kLargest) ||
        !paintFewStrokes(*d.doc, *d.flow, fewStrokeTool(kFewStrokes[0]), false)) {
      state.SkipWithError("no document");
      return;
    }
    holdAsAReplay(*d.doc);
    if (!gaps.time(state, [&] {
          return runFilter(*d.doc, *d.flow, d.doc->currentLayerIndex(), *entry, params.data(), uint32_t(params.size()),
                           nullptr, false) == FilterResult::Done;
        }))
      state.SkipWithError("the filter refused");
  }
  gaps.report(state);
}
void BM_FilterStopGaps(benchmark::State& state) { filterStopGaps(state, kStopFilters[state.range(0)]); }
BENCHMARK(BM_FilterStopGaps)
    ->DenseRange(0, int(std::size(kStopFilters)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---- the other long operations over the largest canvas ------------------------------------

// A recorded operation other than a filter over the pen strokes' layer of
// 10000 x 10000 (a second layer, the strokes' copy, for the merge), run as
// its replay runs it, with a stop question installed: the counters are
// those of BM_FilterStopGaps. An operation that never asks shows its whole
// time as "first ms".
struct SLongOperation {
  const char* name;
  bool (*run)(TPaper& doc, TFlowImage& flow, TStroke& stroke);
};
constexpr SLongOperation kLongOperations[] = {
    {"bucket fill",
     [](TPaper& d, TFlowImage& f, TStroke& s) {
       return CRegionTools(d).bucketFillLayer(f, 0, TPoint{7000, 2000}, true, false, s, SRegionFillSettings{}, false);
     }},
    {"gradient fill",
     [](TPaper& d, TFlowImage& f, TStroke& s) {
       return CLayerFill(d).fillLayerGradient(f, 0, TPointF{0, 0}, TPointF{kLargest, kLargest}, false, s, false);
     }},
    {"colour fill",
     [](TPaper& d, TFlowImage& f, TStroke& s) { return CLayerFill(d).fillLayerColor(f, 0, 0x00804020u, s, true, false); }},
    {"flip layer", [](TPaper& d, TFlowImage& f, TStroke&) { return CImageTransform(d).flipLayer(f, 0, false); }},
    {"layer quarter turn",
     [](TPaper& d, TFlowImage& f, TStroke&) { return CImageTransform(d).rotateLayer90(f, 0, false, true); }},
    {"layer turn 30 degrees",
     [](TPaper& d, TFlowImage& f, TStroke&) { return CImageTransform(d).rotateLayer(f, 0, false, 30.0f); }},
    {"layer scale 3/4",
     [](TPaper& d, TFlowImage& f, TStroke&) { return CImageTransform(d).scaleLayer(f, 0, false, 7500, 7500); }},
    {"canvas quarter turn",
     [](TPaper& d, TFlowImage& f, TStroke&) { return CImageTransform(d).rotateImage90(f, true, false); }},
    {"canvas flip", [](TPaper& d, TFlowImage& f, TStroke&) {
       return CImageTransform(d).transformAllInPlace(f, kTransformFlipAll, false);
     }},
    {"canvas scale 3/4",
     [](TPaper& d, TFlowImage& f, TStroke&) { return CImageTransform(d).scaleImage(f, 7500, 7500, 1, false); }},
    {"merge down", [](TPaper& d, TFlowImage& f, TStroke&) { return CLayerOps(d).mergeDown(&f, 1, false); }},
    {"canvas size 3/4",
     [](TPaper& d, TFlowImage& f, TStroke&) { return CImageTransform(d).resizeCanvas(f, 7500, 7500, 4, false); }},
};

void BM_OperationStopGaps(benchmark::State& state) {
  const SLongOperation& op = kLongOperations[state.range(0)];
  state.SetLabel(op.name);
  TStroke& stroke = fewStrokeTool(kFewStrokes[0]);
  SStopGaps gaps;
  for (auto _ : state) {
    Doc d(nullptr);
    if (!CDocSetup(*d.doc).newDocument("d", d.flow.get(), false, false, 72, kLargest, kLargest) ||
        !paintFewStrokes(*d.doc, *d.flow, stroke, false) ||
        !CLayerOps(*d.doc).duplicateLayer(d.flow.get(), 0, false)) {
      state.SkipWithError("no document");
      return;
    }
    holdAsAReplay(*d.doc);
    if (!gaps.time(state, [&] { return op.run(*d.doc, *d.flow, stroke); })) state.SkipWithError("the operation refused");
  }
  gaps.report(state);
}
BENCHMARK(BM_OperationStopGaps)
    ->DenseRange(0, int(std::size(kLongOperations)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The prepare step of a replay timed from a region event: the reset point
// after the set-up replayed, and the flow planes made as the work before
// the event would have made them, outside the timing (their first making
// takes a second at the largest size, whatever makes them).
auto pastTheSetUp(const CEventMngr& store) {
  return [&store](Doc& y, CReplaySession& session) {
    return session.openStore(store) == ReplayStart::Started &&
           session.engine().replayNext() == ReplayStep::EventDone && y.doc->loadFlowImage(*y.flow, 0, true);
  };
}

// Replays a recording into a fresh document once per iteration, composition
// held as a replay holds it: prepare (untimed) opens the session and gets it
// to the packet, run (timed with its stop questions) replays it.
template <class Prepare, class Run>
void timeRecordedReplay(benchmark::State& state, Prepare&& prepare, Run&& run) {
  SStopGaps gaps;
  for (auto _ : state) {
    Doc y(nullptr);
    CReplaySession session(*y.doc, *y.flow);
    if (!prepare(y, session)) {
      state.SkipWithError("no start");
      return;
    }
    holdAsAReplay(*y.doc);
    if (!gaps.time(state, [&] { return run(y, session); })) {
      state.SkipWithError("the replay failed");
      return;
    }
  }
  gaps.report(state);
}

// ---- a recorded picture over the largest canvas -------------------------------------------

// A picture of 10000 x 10000 that leaves no tile, nor row, of one colour.
bool makePattern(TMTC& picture) {
  if (!picture.Resize(kLargest, kLargest)) return false;
  for (int32_t y = 0; y < kLargest; ++y) {
    uint32_t* row = picture.pixelAt(0, y);
    for (int32_t px = 0; px < kLargest; ++px) row[px] = 0xFF000000u | uint32_t(px * 7 + y * 13) * 0x010203u;
  }
  return true;
}

// A picture of 10000 x 10000 (makePattern's)
// pasted as a new layer (/0) or into the layer (/1, as File > Open's
// picture), recorded with its pixels, replayed into a fresh document with a
// stop question installed: the counters are those of BM_FilterStopGaps.
void BM_ImagePacketStopGaps(benchmark::State& state) {
  const bool into = state.range(0) != 0;
  state.SetLabel(into ? "picture into the layer" : "picture pasted as a layer");
  Doc x(&fewStrokeTool(kFewStrokes[0]));
  {
    TMTC picture;
    if (!CDocSetup(*x.doc).newDocument("x", x.flow.get(), false, false, 72, kLargest, kLargest) ||
        !makePattern(picture)) {
      state.SkipWithError("no document");
      return;
    }
    const bool pasted = into ? CLayerOps(*x.doc).pasteIntoLayer(x.flow.get(), 0, "p", nullptr, picture, true)
                             : CLayerOps(*x.doc).pasteLayerImage(x.flow.get(), picture, "p", nullptr, true);
    if (!pasted || !documentEventStore(*x.doc)->seal()) {
      state.SkipWithError("the recording could not be made");
      return;
    }
  }
  const CEventMngr& recorded = *documentEventStore(*x.doc);
  timeRecordedReplay(
      state,
      // The working image made, as an earlier stroke of the replay leaves it.
      [&](Doc& y, CReplaySession& session) {
        return session.openStore(recorded) == ReplayStart::Started && y.flow->make();
      },
      [](Doc&, CReplaySession& session) {
        ReplayStep r = ReplayStep::EventDone;
        while (r == ReplayStep::EventDone) r = session.step(1);
        return r == ReplayStep::End;
      });
  state.counters["recording MB"] = double(recorded.committedEnd()) / 1e6;
}
BENCHMARK(BM_ImagePacketStopGaps)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A bucket fill of the whole 10000 x 10000 layer as a window replays it:
// the recorded region unpacked and painted (the seed fill ran when it was
// recorded). The layer is empty: the region of the pen strokes' layer packs
// past what one packet carries, and the live fill is refused its event.
// The counters are those of BM_OperationStopGaps.
void BM_ReplayedBucketFillStopGaps(benchmark::State& state) {
  TStroke& stroke = fewStrokeTool(kFewStrokes[0]);
  Doc x(&stroke);
  if (!CDocSetup(*x.doc).newDocument("x", x.flow.get(), false, false, 72, kLargest, kLargest) ||
      !CRegionTools(*x.doc).bucketFillLayer(*x.flow, 0, TPoint{7000, 2000}, true, false, stroke, SRegionFillSettings{},
                                            true) ||
      !documentEventStore(*x.doc)->seal()) {
    state.SkipWithError("the recording could not be made");
    return;
  }
  const CEventMngr& recorded = *documentEventStore(*x.doc);
  const uint32_t filled = x.doc->getLayer(0)->image->getPixel(7000, 2000);
  timeRecordedReplay(
      state, pastTheSetUp(recorded),
      [&](Doc& y, CReplaySession& session) {
        return session.engine().replayNext() == ReplayStep::EventDone &&
               y.doc->getLayer(0)->image->getPixel(7000, 2000) == filled;
      });
}
BENCHMARK(BM_ReplayedBucketFillStopGaps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// White noise over the whole 10000 x 10000 coverage: four pixels in five
// covered, by a fixed seed.
void fillCoverageWithNoise(TFlowImage& flow) {
  flow.clearCoverage();
  uint32_t random = 12345;
  for (int32_t y = 0; y < kLargest; ++y) {
    uint8_t* row = flow.coverage.pixelAt(0, y);
    for (int32_t px = 0; px < kLargest; ++px) {
      random = random * 1664525u + 1013904223u;
      row[px] = (random >> 24) % 5 != 0 ? 255 : 0;
    }
  }
}

// A new 10000 x 10000 document whose flow image holds its layer and the
// noise in its coverage.
[[nodiscard]] bool largestDocumentWithNoise(Doc& x) {
  if (!CDocSetup(*x.doc).newDocument("x", x.flow.get(), false, false, 72, kLargest, kLargest) ||
      !x.doc->loadFlowImage(*x.flow, 0, true))
    return false;
  fillCoverageWithNoise(*x.flow);
  return true;
}

// The region packets the store holds from a position on.
int64_t regionPacketsFrom(const CEventMngr& store, uint32_t from) {
  int64_t packets = 0;
  (void)walkPackets(store.source(), from, store.writePosition(), [&](const SPacketInfo& p) {
    packets += p.type == kPktRegionFill;
    return true;
  });
  return packets;
}

// Times the replay of the region event the store holds from `from` (after
// the document's set-up, its first event, and the flow image's load, both
// outside the timing) and checks that `seen` gives on the replay what it
// gives on the recorded document; `packets` counts the event's region
// packets.
template <typename Seen>
void timeNoiseRegionReplay(benchmark::State& state, const TPaper& recorded, CEventMngr& store, uint32_t from,
                           Seen seen) {
  const int64_t packets = regionPacketsFrom(store, from);
  const auto expected = seen(recorded);
  timeRecordedReplay(
      state, pastTheSetUp(store),
      [&](Doc& y, CReplaySession& session) {
        return session.engine().replayNext() == ReplayStep::EventDone && !expected.empty() &&
               seen(*y.doc) == expected;
      });
  state.counters["packets"] = double(packets);
}

// The document's selection along a diagonal, a pixel in 97; empty where it
// has none.
std::vector<uint8_t> selectionDiagonal(const TPaper& d) {
  std::vector<uint8_t> v;
  const CMaskData* m = d.masks()->currentMask();
  if (m == nullptr || !m->hasImage()) return v;
  for (int32_t i = 0; i < kLargest; i += 97) v.push_back(uint8_t(m->image->getPixel(i + m->offsetX, i + m->offsetY)));
  return v;
}

// A fill whose region is white noise over the whole 10000 x 10000 layer
// (four pixels in five covered, by a fixed seed), recorded as the fill tool
// records it: the region packs to some 520 packets of one event, which the
// replay checks whole before the first of them changes anything, then
// unpacks together and paints once. The counters are those of
// BM_OperationStopGaps, and `packets` the event's region packets.
void BM_ReplayedNoiseFillStopGaps(benchmark::State& state) {
  TStroke& stroke = fewStrokeTool(kFewStrokes[0]);
  Doc x(&stroke);
  if (!largestDocumentWithNoise(x)) {
    state.SkipWithError("no document");
    return;
  }
  CEventMngr& store = *documentEventStore(*x.doc);
  const uint32_t from = store.writePosition();
  if (!CRegionTools(*x.doc).fillRegionOnLayer(*x.flow, 0, TPoint{7000, 2000}, false, false, stroke,
                                              SRegionFillSettings{}, true) ||
      !store.seal()) {
    state.SkipWithError("the recording could not be made");
    return;
  }
  // The replay's layer is checked along a diagonal, a pixel in 97.
  timeNoiseRegionReplay(state, *x.doc, store, from, [](const TPaper& d) {
    std::vector<uint32_t> v;
    for (int32_t i = 0; i < kLargest; i += 97) v.push_back(d.getLayer(0)->image->getPixel(i, i));
    return v;
  });
}
BENCHMARK(BM_ReplayedNoiseFillStopGaps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same noise over the whole 10000 x 10000 layer taken as a magic wand's
// region and selected (replacing the selection), recorded as the wand
// records it: some 520 packets of one event, the first replacing, the others
// adding. The replay unpacks them together and combines the selection once;
// the counters are those of BM_ReplayedNoiseFillStopGaps. The recording
// (outside the timing) combines the selection once, as the wand does.
void BM_ReplayedNoiseSelectionStopGaps(benchmark::State& state) {
  Doc x(&fewStrokeTool(kFewStrokes[0]));
  if (!largestDocumentWithNoise(x)) {
    state.SkipWithError("no document");
    return;
  }
  CEventMngr& store = *documentEventStore(*x.doc);
  const uint32_t from = store.writePosition();
  if (!CRegionTools(*x.doc).wandRegionToMask(*x.flow, 0, TPoint{7000, 2000}, kCombineCopy, false,
                                             SRegionFillSettings{}, true) ||
      !store.seal()) {
    state.SkipWithError("the recording could not be made");
    return;
  }
  timeNoiseRegionReplay(state, *x.doc, store, from, selectionDiagonal);
}
BENCHMARK(BM_ReplayedNoiseSelectionStopGaps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The wand's click on the same noise, live: the region of some 520 packets is
// recorded and combined into the selection. Argument 0 combines it at once,
// as the wand does; 1 packet by packet, its plain form (minutes).
void BM_LiveNoiseWandSelection(benchmark::State& state) {
  const bool plain = state.range(0) != 0;
  for (auto _ : state) {
    Doc x(&fewStrokeTool(kFewStrokes[0]));
    if (!largestDocumentWithNoise(x)) {
      state.SkipWithError("no document");
      return;
    }
    CRegionTools tools(*x.doc);
    if (plain) tools.combineByPieces();
    const auto start = std::chrono::steady_clock::now();
    const bool done = tools.wandRegionToMask(*x.flow, 0, TPoint{7000, 2000}, kCombineCopy, false,
                                             SRegionFillSettings{}, true);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!done) state.SkipWithError("the wand refused");
    state.counters["packets"] = double(regionPacketsFrom(*documentEventStore(*x.doc), 0));
  }
}
BENCHMARK(BM_LiveNoiseWandSelection)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Select > Colour range over a 10000 x 10000 layer of colour noise (not
// recorded: the replay needs only the layer's size, the recording carrying
// the selection's region), with 1 or 16 picked colours of range 40 around
// the noise's centre: the live apply without recording (`apply s`), the
// same apply recorded (`recorded s`: the computation, the region packed in
// its bands and the mask made), and, timed, the event's replay into a fresh
// document (its region's packets checked, unpacked together and made the
// mask once), checked along a diagonal of the mask. Main computed the
// selection again from the colours on replay: the cost of `apply s`.
void BM_ReplayedNoiseColourRange(benchmark::State& state) {
  Doc x(&fewStrokeTool(kFewStrokes[0]));
  if (!bench::newColourNoiseDocument(*x.doc, *x.flow, kLargest)) {
    state.SkipWithError("no document of noise");
    return;
  }
  std::vector<SColorRangeEntry> entries;
  for (int64_t i = 0; i < state.range(0); ++i)
    entries.push_back(SColorRangeEntry{uint32_t(0x808080u + (i % 4) * 0x0A0000u - (i / 4) * 0x000A00u),
                                       uint8_t(i % 5 != 4), 40, {0, 0}});
  SColorRangeSettings settings;
  settings.count = uint32_t(entries.size());
  const auto seconds = [](auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1.0;
  };
  const double apply = seconds([&] {
    return CColorRangeSelection(*x.doc).applyColorRangeSelection(*x.flow, 0, false, entries.data(), settings, -1);
  });
  CEventMngr& store = *documentEventStore(*x.doc);
  const uint32_t from = store.writePosition();
  const double recorded = seconds([&] {
    return CMaskOps(*x.doc).maskFillNone(*x.flow, 0, false) &&
           CColorRangeSelection(*x.doc).applyColorRangeSelection(*x.flow, 0, true, entries.data(), settings, -1);
  });
  if (apply < 0 || recorded < 0 || !store.seal()) {
    state.SkipWithError("the recording could not be made");
    return;
  }
  timeNoiseRegionReplay(state, *x.doc, store, from, selectionDiagonal);
  state.counters["apply s"] = apply;
  state.counters["recorded s"] = recorded;
  state.counters["recording MB"] = double(store.writePosition() - from) / 1e6;
}
BENCHMARK(BM_ReplayedNoiseColourRange)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the records of a version 1.1 stream over the largest canvas --------------------------

// A record of a version 1.1 stream over a 10000 x 10000 canvas, played as
// a stream packet's replay plays it (the older-format mode, composition
// held, a stop question installed): the counters are those of
// BM_FilterStopGaps. The canvas holds two layers of one mode, each with a
// line corner to corner. The coordinates are i16: 10000 fits.
struct SLegacyLong {
  const char* name;
  uint16_t code;
  std::vector<uint8_t> payload;
  bool stroke = false;  // a stroke of more points: played on to the stream's end, as its replay plays it
};

void putI16(std::vector<uint8_t>& p, int32_t v) {
  p.push_back(uint8_t(v));
  p.push_back(uint8_t(uint32_t(v) >> 8));
}

std::vector<uint8_t> legacyPayload(std::initializer_list<uint8_t> bytes, std::initializer_list<int32_t> values,
                                   std::initializer_list<uint8_t> tail = {}) {
  std::vector<uint8_t> p(bytes);
  for (const int32_t v : values) putI16(p, v);
  p.insert(p.end(), tail);
  return p;
}

// A polygon over most of the canvas: a u16 count and its points.
std::vector<uint8_t> legacyPolygon(std::initializer_list<uint8_t> head) {
  return legacyPayload(head, {4, 100, 200, 9900, 300, 9500, 9800, 300, 9000});
}

// A line (305) of the widest pen (255 pixels) on layer 0 from corner to
// corner, of a stroke kind.
std::vector<uint8_t> legacyWideLine(int32_t kind) {
  return legacyPayload({0, 0x60, 0x30, 0x90, 1}, {0, 255 * 256, 256, 0, 0, 256, kind, 100, 100, 9900, 9900});
}

// A stroke (codes 0..4, its kind) of the widest pen on layer 0 with two
// segments of the canvas's length: corner to corner, then across it.
std::vector<uint8_t> legacyWideStroke() {
  return legacyPayload({0, 0x60, 0x30, 0x90, 1},
                       {0, 255 * 256, 256, 0, 0, 256, 100, 100, 1024, 2, 9900, 9900, 1024, 100, 9900, 1024});
}

const std::vector<SLegacyLong>& legacyLongRecords() {
  static const std::vector<SLegacyLong> records = {
      {"258 merge visible", 258, {}},
      {"288 layer flip", 288, {0}},
      {"289 layer mirror", 289, {0}},
      {"291 layer invert", 291, {0}},
      {"292 clear layer", 292, {0}},
      {"293 fill layer", 293, {0, 0x40, 0x80, 0xC0}},
      {"295 rectangle, neutral", 295, legacyPayload({0}, {0, 0, kLargest, kLargest})},
      {"296 rectangle, colour", 296, legacyPayload({0}, {0, 0, kLargest, kLargest}, {0x40, 0x80, 0xC0})},
      {"297 polygon, neutral", 297, legacyPolygon({0})},
      {"304 polygon, colour", 304, legacyPolygon({0, 0x40, 0x80, 0xC0})},
      {"515 canvas scale", 515, legacyPayload({}, {9001, 9001})},
      {"514 canvas size, centred", 514, legacyPayload({}, {9999, 9997}, {4})},
      // A line of the widest pen corner to corner, of each stroke kind.
      {"305 wide line, pen", 305, legacyWideLine(0)},
      {"305 wide line, watercolour", 305, legacyWideLine(1)},
      {"305 wide line, blur", 305, legacyWideLine(2)},
      {"305 wide line, eraser", 305, legacyWideLine(3)},
      {"305 wide line, blur 2", 305, legacyWideLine(4)},
      // A stroke of three points of the widest pen, two segments of the
      // canvas's length, of each stroke kind.
      {"wide stroke, pen", 0, legacyWideStroke(), true},
      {"wide stroke, watercolour", 1, legacyWideStroke(), true},
      {"wide stroke, blur", 2, legacyWideStroke(), true},
      {"wide stroke, eraser", 3, legacyWideStroke(), true},
      {"wide stroke, blur 2", 4, legacyWideStroke(), true},
  };
  return records;
}

// The set-up records, then the record measured and the end code.
bool legacyLongStream(TEventPacket& packet, const SLegacyLong& measured) {
  const auto line = [](uint8_t layer) {
    std::vector<uint8_t> p = {layer, 0x20, 0x40, 0x80, 1};
    for (const int32_t v : {0, 12 * 256, 256, 0, 0, 256}) putI16(p, v);
    putI16(p, 1);  // the stroke kind
    for (const int32_t v : {50, 50, 9950, 9950}) putI16(p, v);
    return p;
  };
  const std::vector<uint8_t> size = legacyPayload({}, {kLargest, kLargest});
  const std::vector<uint8_t> first = line(0), second = line(1), layer = {0};
  bool ok = packet.appendRecord(512, size.data(), size.size()) && packet.appendRecord(305, first.data(), first.size()) &&
            packet.appendRecord(256, layer.data(), layer.size()) &&
            packet.appendRecord(305, second.data(), second.size()) &&
            packet.appendRecord(measured.code, measured.payload.data(), measured.payload.size());
  packet.appendEnd();
  return ok;
}

void BM_LegacyRecordStopGaps(benchmark::State& state) {
  const SLegacyLong& c = legacyLongRecords()[size_t(state.range(0))];
  state.SetLabel(c.name);
  constexpr int kSetUpRecords = 4;
  SStopGaps gaps;
  for (auto _ : state) {
    Doc d(nullptr);
    TEventPacket packet;
    TStroke stroke;
    uint16_t code = 0;
    bool refresh = false;
    if (!legacyLongStream(packet, c)) {
      state.SkipWithError("the stream could not be written");
      return;
    }
    CStrokeModes(*d.doc).enterOlderFormatMode();
    holdAsAReplay(*d.doc);
    CLegacyPlayer player(*d.doc);
    for (int i = 0; i < kSetUpRecords; ++i) {
      if (!player.playPenPacket(*d.flow, packet, code, refresh, stroke)) {
        state.SkipWithError("the set-up failed");
        return;
      }
    }
    if (!gaps.time(state, [&] {
          return c.stroke ? player.playLegacyRecords(*d.flow, packet, stroke) == LegacyPlay::Ended
                          : player.playPenPacket(*d.flow, packet, code, refresh, stroke);
        })) {
      state.SkipWithError("the record failed");
      return;
    }
  }
  gaps.report(state);
}
BENCHMARK(BM_LegacyRecordStopGaps)
    ->DenseRange(0, 21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---- the picture shown after a step that changed a whole layer ---------------------------

// The page faults the process has taken so far (the first touch of a page
// the system hands out).
long minorFaults() {
  rusage usage{};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : 0;
}

// What the window pays to show a step of a held replay that flipped the
// whole layer of 10000 x 10000: the marked composite composed again
// (CDocCompose::composePending, as the window's paint does it). The layer
// holds the pen strokes (/0/x: most rows of the picture flat) or a picture
// that leaves no row of one colour (/1/x). /x/0: the composite composed
// once before, as a window that showed the document has it (the steady
// cost); /x/1: a fresh document's composite, whose rows are first made then
// (the first touch of its pages: its rows given back, they read 0 and share
// memory as a new composite's do). The flip runs outside the timing. "page
// faults" counts the pages made present in advance as well.
void BM_ShowWholeLayerStep(benchmark::State& state) {
  const bool picture = state.range(0) != 0, fresh = state.range(1) != 0;
  state.SetLabel(std::string(picture ? "picture" : "strokes") + (fresh ? ", fresh composite" : ", composed before"));
  TStroke& stroke = fewStrokeTool(kFewStrokes[0]);
  std::unique_ptr<Doc> d;
  double faults = 0.0;
  const auto paint = [&](TPaper& doc, TFlowImage& flow) {
    if (!picture) return paintFewStrokes(doc, flow, stroke, false);
    TMTC pattern;
    return makePattern(pattern) && CLayerOps(doc).pasteIntoLayer(&flow, 0, "p", nullptr, pattern, false);
  };
  for (auto _ : state) {
    if (!d || fresh) {
      d = std::make_unique<Doc>(nullptr);
      if (!CDocSetup(*d->doc).newDocument("d", d->flow.get(), false, false, 72, kLargest, kLargest) ||
          !paint(*d->doc, *d->flow)) {
        state.SkipWithError("no document");
        return;
      }
      if (!fresh) CDocCompose(*d->doc).composeAllNow(true);
      if (fresh) d->doc->composite().releaseOwnRows();
      holdAsAReplay(*d->doc);
    }
    if (!CImageTransform(*d->doc).flipLayer(*d->flow, 0, false)) {
      state.SkipWithError("the flip refused");
      return;
    }
    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    CDocCompose(*d->doc).composePending();
    state.SetIterationTime(secondsSince(start));
    faults += double(minorFaults() - faultsBefore);
    state.counters["own rows"] = double(kLargest - d->doc->composite().sharedRows());
  }
  state.counters["page faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowWholeLayerStep)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Every filter of the table that has a command, by its index there (the
// replay-only entries are skipped): run a few at a time. The indices go up
// to a bound of their own: the table is not yet made while benchmarks are
// registered.
constexpr int kFilterIndicesMost = 80;
void BM_FilterStopGapsEvery(benchmark::State& state) {
  const std::vector<SFilterEntry>& table = filterTable();
  const size_t i = size_t(state.range(0));
  if (i >= table.size() || table[i].command == nullptr) {
    state.SkipWithError(i >= table.size() ? "past the table" : "replayed only");
    return;
  }
  filterStopGaps(state, table[i].command);
}
BENCHMARK(BM_FilterStopGapsEvery)
    ->DenseRange(0, kFilterIndicesMost - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace pg
