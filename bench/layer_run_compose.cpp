// The merge of a transparent run of Normal layers on a 4000 x 3000 document
// of 20 painted, partly transparent layers: Merge Visible as the user runs
// it, the run's compose alone (the fast path at each vector level, the
// one-pixel reference), and the byte-wise compose of the same layers, which
// the run's compose replaced for its precision. The label names the vector
// level that ran.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/blend_rows.h"
#include "core/block_image.h"
#include "core/plane_ops.h"
#include "core/planes.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"
#include "document/layer_run_compose.h"
#include "document/layer_run_rows.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_compose.h"

namespace pg {
namespace {

constexpr int32_t kW = 4000;
constexpr int32_t kH = 3000;
constexpr int kLayers = 20;

// Soft-edged discs on a transparent layer, some opaque and some translucent,
// in all about a fifth of the layer: an illustrator's layer more than noise.
void paintDiscs(TMTC& plane, uint32_t seed) {
  fill(plane, 0x00FFFFFFu);
  std::mt19937 rng(seed);
  for (int k = 0; k < 30; ++k) {
    const uint32_t colour = rng() & 0xFFFFFFu;
    const double alpha = rng() % 3 == 0 ? double(64 + rng() % 160) : 255.0;
    const double cx = rng() % kW, cy = rng() % kH, radius = 40 + rng() % 220, edge = 1 + rng() % 6;
    const int32_t x0 = std::max(0, int32_t(cx - radius - edge)), x1 = std::min(kW - 1, int32_t(cx + radius + edge));
    const int32_t y0 = std::max(0, int32_t(cy - radius - edge)), y1 = std::min(kH - 1, int32_t(cy + radius + edge));
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        const double cover = std::clamp((radius - std::hypot(x - cx, y - cy)) / edge, 0.0, 1.0);
        const uint32_t a = uint32_t(cover * alpha + 0.5);
        if (a == 0) continue;
        uint32_t& p = *plane.pixelAt(x, y);
        if (a > (p >> 24)) p = a << 24 | colour;  // the stronger stroke shows
      }
  }
}

// The painted images, made once: every third layer at a lower opacity.
struct SPaintedRun {
  std::vector<std::unique_ptr<CBlockVMTC>> images;
  std::vector<uint8_t> opacities;
  SPaintedRun() {
    TMTC plane(kW, kH);
    for (int k = 0; k < kLayers; ++k) {
      paintDiscs(plane, uint32_t(k + 1));
      images.push_back(std::make_unique<CBlockVMTC>(kW, kH));
      benchmark::DoNotOptimize(images.back()->copyFromPlane(plane, 0, 0, 255));
      images.back()->compact();
      opacities.push_back(k % 3 == 2 ? uint8_t(150 + k) : uint8_t(255));
    }
  }
};

const SPaintedRun& paintedRun() {
  static const SPaintedRun run;
  return run;
}

// Layers holding copies of the painted images, outside any document.
std::vector<std::unique_ptr<CLayerData>> runLayers() {
  std::vector<std::unique_ptr<CLayerData>> layers;
  const SPaintedRun& run = paintedRun();
  for (int k = 0; k < kLayers; ++k) {
    layers.push_back(std::make_unique<CLayerData>(k, false));
    layers.back()->image = CBlockVMTC::CreateCopy(*run.images[size_t(k)]);
    layers.back()->opacity = run.opacities[size_t(k)];
  }
  return layers;
}

std::string levelLabel() { return rowKernelLevelName() + "; run mix: " + runRowKernelsName(); }

// A document of the painted layers, without undo.
struct SRunDocument {
  SRunDocument() : doc(nullptr), flow(&doc) {
    doc.setSizeValue(kW, kH);
    doc.layers()->setDocumentSize(kW, kH);
    doc.masks()->setDocumentSize(kW, kH);
    const SPaintedRun& run = paintedRun();
    for (int k = 0; k < kLayers; ++k) {
      const int32_t at = CLayerOps(doc).insertLayer(k, kW, kH, true, run.opacities[size_t(k)], 3);
      doc.getLayer(at)->image = CBlockVMTC::CreateCopy(*run.images[size_t(k)]);
    }
    doc.setFlowImage(&flow);
  }
  TPaper doc;
  TFlowImage flow;
};

// Layer > Merge Visible (transparent) of the 20 layers, a fresh document
// each time (its making not timed).
void BM_MergeVisibleRun(benchmark::State& state) {
  const int oldLevel = setRowKernelLevel(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<SRunDocument>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(CLayerOps(doc->doc).mergeVisible(&doc->flow, true, false, false));
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetLabel(levelLabel());
  setRowKernelLevel(oldLevel);
}
BENCHMARK(BM_MergeVisibleRun)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<SRunLayer> runOf(const std::vector<std::unique_ptr<CLayerData>>& layers) {
  std::vector<SRunLayer> run;
  for (const auto& l : layers) run.push_back(SRunLayer{l.get(), l->opacity});
  return run;
}

// The run's compose alone, at the row kernels' level given.
void BM_ComposeNormalRun(benchmark::State& state) {
  const int oldLevel = setRowKernelLevel(int(state.range(0)));
  const auto layers = runLayers();
  const std::vector<SRunLayer> run = runOf(layers);
  TMTC plane(kW, kH);
  for (auto _ : state) benchmark::DoNotOptimize(composeNormalRun(plane, run, TPoint{0, 0}));
  state.SetLabel(levelLabel());
  state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
  setRowKernelLevel(oldLevel);
}
BENCHMARK(BM_ComposeNormalRun)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The one-pixel reference the fast path is held to.
void BM_ComposeNormalRunReference(benchmark::State& state) {
  const auto layers = runLayers();
  const std::vector<SRunLayer> run = runOf(layers);
  TMTC plane(kW, kH);
  for (auto _ : state) benchmark::DoNotOptimize(composeNormalRunReference(plane, run, TPoint{0, 0}));
  state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ComposeNormalRunReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The byte-wise compose of the same layers over transparent white.
void BM_ComposeRunBytewise(benchmark::State& state) {
  const auto layers = runLayers();
  SComposeSettings s;
  s.canvasColor = false;
  TMTC plane(kW, kH);
  for (auto _ : state) {
    fill(plane, 0x00FFFFFFu);
    for (const auto& l : layers) benchmark::DoNotOptimize(composeLayer(plane, *l, s, SRectXYWH{0, 0, kW, kH}));
  }
  state.SetLabel(rowKernelLevelName());
  state.counters["Mpx/s"] = benchmark::Counter(double(kW) * kH * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ComposeRunBytewise)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pg
