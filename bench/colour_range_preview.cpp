// Select > Colour range's live preview over a 10000 x 10000 layer of colour
// noise: what the dialog does when it opens (the layer scaled into the
// preview), when the source changes to the composed picture and back, and
// when the range timer asks for a full recompute with 1 and 16 picked
// colours. One run each (the largest picture), the phases as counters in
// milliseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/color_mask_model.h"
#include "app/color_range_preview.h"
#include "colour_noise_document.h"
#include "document/flow_image.h"
#include "document/paper.h"

namespace pg {
namespace {

constexpr int32_t kLargest = 10000;

template <typename Work>
double millisecondsOf(Work&& work, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = work() && ok;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ColourRangePreviewLargest(benchmark::State& state) {
  TPaper doc(nullptr, DocServices{});
  TFlowImage flow(&doc);
  doc.setFlowImage(&flow);
  if (!bench::newColourNoiseDocument(doc, flow, kLargest)) {
    state.SkipWithError("no document of noise");
    return;
  }
  for (auto _ : state) {
    bool ok = true;
    CColorMaskModel model;
    model.reset(0x808080u);
    CColorRangePreview preview(doc, 0, 0x808080u);
    const double open = millisecondsOf([&] {
      if (!preview.setSource(false, model)) return false;
      preview.recompute(model);
      return true;
    }, ok);
    const double composed = millisecondsOf([&] {
      if (!preview.setSource(true, model)) return false;
      preview.recompute(model);
      return true;
    }, ok);
    const double layer = millisecondsOf([&] {
      if (!preview.setSource(false, model)) return false;
      preview.recompute(model);
      return true;
    }, ok);
    for (int32_t i = 1; i < state.range(0); ++i)
      (void)model.pick(0xFF000000u | (0x808080u + uint32_t(i % 4) * 0x0A0000u - uint32_t(i / 4) * 0x000A00u),
                       i % 5 == 4 ? ColorMaskMode::Remove : ColorMaskMode::Add);
    model.setRange(40);
    model.timerFired();
    const double timer = millisecondsOf([&] {
      preview.recompute(model);
      return true;
    }, ok);
    if (!ok) {
      state.SkipWithError("the preview failed");
      return;
    }
    state.SetIterationTime((open + composed + layer + timer) / 1000.0);
    state.counters["open ms"] = open;
    state.counters["composed ms"] = composed;
    state.counters["layer ms"] = layer;
    state.counters["timer ms"] = timer;
    state.counters["colours"] = double(model.entries().size());
  }
}
BENCHMARK(BM_ColourRangePreviewLargest)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace pg
