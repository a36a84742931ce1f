// The peers of bench_filters_conv's Gaussian blur, median and grid loops:
// OpenCV's GaussianBlur with the same taps (the same sigma and as many taps
// as our weight table keeps), medianBlur over the same 7 x 7 and 17 x 17 windows and
// filter2D with the grids of sharpen custom, blur and custom 5 x 5 (each
// weight over the grid's normalising sum), on a 4000 x 3000 BGRA8 image of
// random opaque pixels with the edge pixels repeated. The last argument is
// OpenCV's thread count (1: the one-core figure to compare with ours; 0: as
// many as the process may use, as ours takes them, so that a run under
// taskset compares the two on the same cores).
// BM_SharpenCustomPreviewAgainstFilter2D pairs the custom sharpen's canvas
// preview (the dialog's opening amount over the 1920 x 1080 the window shows
// of bench_filter_preview's layer) with filter2D over the same pixels, one
// after the other in each iteration, and prints filter2D's time over ours
// (`x_filter2d`, above 1 when ours is faster).
// Built only where OpenCV's imgproc is installed.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "core/parallel.h"
#include "filters/blur_filters.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_run.h"
#include "filters/filter_table.h"
#include "filters/gaussian_weights.h"
#include "preview_document.h"

namespace {

constexpr int kW = 4000, kH = 3000;

const cv::Mat& source() {
  static const cv::Mat m = [] {
    cv::Mat s(kH, kW, CV_8UC4);
    std::mt19937 rng(7);
    for (int y = 0; y < kH; ++y) {
      auto* row = s.ptr<uint32_t>(y);
      for (int x = 0; x < kW; ++x) row[x] = rng() | 0xFF000000u;
    }
    return s;
  }();
  return m;
}

// The output, touched once before the timing: ours writes into a layer that
// exists already.
cv::Mat outputPlane() {
  cv::Mat out(kH, kW, CV_8UC4);
  out.setTo(cv::Scalar::all(0));
  return out;
}

// OpenCV's thread count for an argument of the benchmarks.
int peerThreads(int64_t arg) { return arg == 0 ? pg::parallelWorkers() : static_cast<int>(arg); }

void BM_PeerGaussianBlur(benchmark::State& state) {
  cv::setNumThreads(peerThreads(state.range(1)));
  state.counters["threads"] = peerThreads(state.range(1));
  const double sigma = static_cast<double>(state.range(0));
  std::vector<int32_t> weights(kH);
  const int32_t radius = pg::buildGaussianWeights(weights.data(), kH, sigma);
  const int taps = 2 * radius + 1;
  cv::Mat out = outputPlane();
  for (auto _ : state) {
    cv::GaussianBlur(source(), out, cv::Size(taps, taps), sigma, sigma, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel(std::to_string(taps) + " taps");
  state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}
BENCHMARK(BM_PeerGaussianBlur)->Args({10, 1})->Args({10, 8})->Args({10, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerMedian(benchmark::State& state) {
  cv::setNumThreads(static_cast<int>(state.range(1)));
  const int window = 2 * static_cast<int>(state.range(0)) + 1;
  cv::Mat out = outputPlane();
  for (auto _ : state) {
    cv::medianBlur(source(), out, window);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}
BENCHMARK(BM_PeerMedian)->ArgsProduct({{3, 8}, {1, 8, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The grids of BM_SharpenCustom (amount 0.5), BM_Blur3x3, BM_Custom5x5 and
// BM_BlurMore5x5, in that order, and what each sum is divided by.
struct SPeerGrid {
  const char* name;
  int size;
  std::vector<float> weights;
  float divisor;
};

SPeerGrid peerGrid(int64_t which) {
  switch (which) {
    case 0: {
      const auto v = static_cast<float>(pg::sharpenCustomStrength(0.5f));
      return {"sharpen custom", 3, {0, -v, 0, -v, 999, -v, 0, -v, 0}, 999 - 4 * v};
    }
    case 1:
      return {"blur 3x3", 3, {0, 1, 0, 1, 4, 1, 0, 1, 0}, 8};
    case 2:
      return {"custom 5x5", 5, {0, 0, 0, 0, 0, 0, -2, -3, 0, 0, 0, -3, 4, 3, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0}, 4};
    default:
      return {"blur more 5x5", 5, std::vector<float>(25, 1.0f), 25};
  }
}

void BM_PeerFilter2D(benchmark::State& state) {
  cv::setNumThreads(static_cast<int>(state.range(1)));
  const SPeerGrid grid = peerGrid(state.range(0));
  cv::Mat kernel(grid.size, grid.size, CV_32F);
  for (int i = 0; i < grid.size * grid.size; ++i) kernel.at<float>(i / grid.size, i % grid.size) = grid.weights[size_t(i)] / grid.divisor;
  cv::Mat out = outputPlane();
  for (auto _ : state) {
    cv::filter2D(source(), out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel(grid.name);
  state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}
BENCHMARK(BM_PeerFilter2D)->ArgsProduct({{0, 1, 2, 3}, {1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview as the dialog runs it on a value change (the visible part,
// the last preview's pixels put back, the view repainted) against
// filter2D of the same grid over the same 1920 x 1080 pixels, on as many
// threads as ours takes. The two alternate which goes first.
void BM_SharpenCustomPreviewAgainstFilter2D(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  namespace pb = pg::bench;
  pb::SPreviewDocument& d = pb::previewDocument();
  cv::setNumThreads(pg::parallelWorkers());
  const pg::SFilterDialogDef* def = pg::filterDialogFor("filterSharpenCustom");
  pg::CFlt4Core core(d.doc, d.flow, false, pg::filterByCommand("filterSharpenCustom")->kernel, d.layer);
  if (def == nullptr || !core.isValid()) return state.SkipWithError("no dialog");
  pg::SFilterOpenInfo info;
  info.width = info.areaWidth = pb::kDocW;
  info.height = info.areaHeight = pb::kDocH;
  const pg::CFilterDialogModel model(*def, 0, 12345u, info);
  const std::vector<uint8_t> record = model.record();
  const float amount = model.value(0);
  // The same pixels as a plane, and the grid as filter2D takes it.
  cv::Mat layer(pb::kDocH, pb::kDocW, CV_8UC4);
  pg::bench::CPreviewNoise noise;
  for (int y = 0; y < pb::kDocH; ++y) {
    auto* row = layer.ptr<uint32_t>(y);
    for (int x = 0; x < pb::kDocW; ++x) row[x] = noise.next();
  }
  const pg::TRect v = pb::kVisible;
  const cv::Mat visible = layer(cv::Rect(v.Left, v.Top, v.Right - v.Left, v.Bottom - v.Top));
  const auto s = static_cast<float>(pg::sharpenCustomStrength(amount));
  const float sum = 999 - 4 * s;
  const float grid[9] = {0, -s / sum, 0, -s / sum, 999 / sum, -s / sum, 0, -s / sum, 0};
  const cv::Mat kernel(3, 3, CV_32F, const_cast<float*>(grid));
  cv::Mat out(visible.rows, visible.cols, CV_8UC4, cv::Scalar::all(0));
  const auto ours = [&] { return core.preview(record.data(), static_cast<int32_t>(record.size()), &v); };
  const auto peer = [&] {
    cv::filter2D(visible, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(out.data);
  };
  // The dialog's first preview (on opening) has loaded the unfiltered copy.
  if (!ours()) return state.SkipWithError("preview refused");
  peer();
  double oursSeconds = 0, peerSeconds = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      if (oursFirst == (turn == 0)) {
        if (!ours()) state.SkipWithError("preview refused");
        oursSeconds += std::chrono::duration<double>(Clock::now() - start).count();
      } else {
        peer();
        peerSeconds += std::chrono::duration<double>(Clock::now() - start).count();
      }
    }
    oursFirst = !oursFirst;
  }
  core.endPreview();
  const auto n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["ours_ms"] = oursSeconds / n * 1e3;
  state.counters["filter2d_ms"] = peerSeconds / n * 1e3;
  state.counters["x_filter2d"] = oursSeconds > 0 ? peerSeconds / oursSeconds : 0.0;
  state.counters["threads"] = pg::parallelWorkers();
}
BENCHMARK(BM_SharpenCustomPreviewAgainstFilter2D)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
