// The canvas preview of every filter dialog on a 4000 x 3000 layer: the time
// from a value change to the updated view. The dialog filters the part of
// the layer the window shows first (a 1920 x 1080 window at 100 %) and the
// whole layer after; the preview frame filters only its 206 x 206 picture.
// One case per dialog, at the values the dialog opens with, plus a few
// settings worth watching (the largest Gaussian, the median at radius 3, 6
// and the dialog's largest, 100).
// Run one filter with --benchmark_filter=Median, the visible part of all
// with --benchmark_filter=previewVisible; `of_aim` holds each visible
// preview against the 30 ms a dialog's preview may take on two cores. The halftone, lighting, plasma and
// floor also time their plain per-pixel forms (".../reference").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/gradient.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_run.h"
#include "filters/filter_table.h"
#include "filters/floor_command.h"
#include "filters/floor_filter.h"
#include "filters/gradient_map_filter.h"
#include "filters/levels_filter.h"
#include "filters/reference_paths.h"
#include "preview_document.h"

namespace pg {
namespace {

// A dialog's setting: its command, and a value moved from the default.
struct SPreviewCase {
  std::string command;
  int32_t valueIndex = -1;  // -1: every value at its default
  float value = 0.0f;
  bool reference = false;  // the plain per-pixel forms kept beside the fast rows
};

// What a dialog hands the core for one preview: the record's bytes as the
// kernel takes them (the record filters their wire form, the gradient map
// and the floor their in-memory records over the stops and textures).
class CPreviewParams {
 public:
  // False when the case names no dialog.
  [[nodiscard]] bool build(const SPreviewCase& c, CFlt4Core& core) {
    entry_ = filterByCommand(c.command);
    if (entry_ == nullptr) return false;
    if (c.command == "filterLevels") {
      bytes_.assign(SFltLevels::kSize, 0);
      SFltLevels{}.write(bytes_.data());
      return true;
    }
    const SFilterDialogDef* def = filterDialogFor(c.command);
    if (def == nullptr) return false;
    const SSize size = core.imageSize();
    const TRect& b = core.bounds();
    SFilterOpenInfo info;
    info.width = size.W;
    info.height = size.H;
    info.areaWidth = b.Right - b.Left;
    info.areaHeight = b.Bottom - b.Top;
    CFilterDialogModel model(*def, 0, 12345u, info);
    if (c.valueIndex >= 0) model.num(size_t(c.valueIndex)).setValue(c.value);
    bytes_ = model.record();
    if (c.command == "filterFloor") return floor_.open(core);
    if (c.command == "filterGradientMap") {
      stops_ = CColorSlotGroup(4);
      if (!stops_.putColor(0, 0x02000000u, 255, kGradOne) || !stops_.putColor(1, 0x02FFFFFFu, 255, kGradOne))
        return false;
      stops_.normalize();
    }
    return true;
  }
  FilterKernel kernel() const { return entry_->kernel; }
  // Calls run with the kernel's parameters.
  [[nodiscard]] bool with(const std::function<bool(const void*, int32_t)>& run) {
    if (entry_->command == std::string_view("filterFloor")) {
      std::vector<uint8_t> b = bytes_;
      SFltFloorW rec;
      return floor_.build(b, rec) && run(&rec, kFloorRecordSize);
    }
    if (entry_->command == std::string_view("filterGradientMap")) {
      CColorSlotGroup stops(16);
      SFltGradientMap rec;
      return gradientMapRecord(bytes_, 0, stops, rec, &stops_) && run(&rec, int32_t(SFltGradientMap::kSize));
    }
    if (entry_->bytes == 50) {
      SFltRecord record;
      return fltRecordFromBytes(bytes_, record) && run(&record, int32_t(SFltRecord::kWireSize));
    }
    return run(bytes_.data(), int32_t(bytes_.size()));
  }

 private:
  const SFilterEntry* entry_ = nullptr;
  std::vector<uint8_t> bytes_;
  CFloorDialogTextures floor_;
  CColorSlotGroup stops_;
};

// What a dialog's canvas preview may take on two cores: the visible part
// of every dialog at its opening values is held against it (`of_aim`, the
// preview's time over the aim; under 1 meets it).
constexpr double kPreviewAimSeconds = 0.030;

// What the dialog does on a value change: the visible part first.
void previewVisible(benchmark::State& state, const SPreviewCase& c) {
  bench::SPreviewDocument& d = bench::previewDocument();
  const bool oldReference = setFilterReferencePaths(c.reference);
  CPreviewParams params;
  CFlt4Core core(d.doc, d.flow, false, filterByCommand(c.command)->kernel, d.layer);
  if (!params.build(c, core)) return state.SkipWithError("no dialog");
  const TRect visible = bench::kVisible;
  const auto preview = [&](const void* p, int32_t size) { return core.preview(p, size, &visible); };
  // The dialog's first preview (on opening) has loaded the unfiltered copy.
  (void)params.with(preview);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!params.with(preview)) state.SkipWithError("preview refused");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (state.iterations() > 0)
    state.counters["of_aim"] = seconds / static_cast<double>(state.iterations()) / kPreviewAimSeconds;
  core.endPreview();
  setFilterReferencePaths(oldReference);
}

void previewWhole(benchmark::State& state, const SPreviewCase& c) {
  bench::SPreviewDocument& d = bench::previewDocument();
  CPreviewParams params;
  CFlt4Core core(d.doc, d.flow, false, filterByCommand(c.command)->kernel, d.layer);
  if (!params.build(c, core)) return state.SkipWithError("no dialog");
  const auto preview = [&](const void* p, int32_t size) { return core.preview(p, size); };
  (void)params.with(preview);
  for (auto _ : state) {
    if (!params.with(preview)) state.SkipWithError("preview refused");
  }
  core.endPreview();
}

void previewFrame(benchmark::State& state, const SPreviewCase& c) {
  bench::SPreviewDocument& d = bench::previewDocument();
  CPreviewParams params;
  CFlt4Core core(d.doc, d.flow, false, filterByCommand(c.command)->kernel, d.layer);
  if (!params.build(c, core)) return state.SkipWithError("no dialog");
  TMTC picture;
  const TRect shown{1900, 1400, 2106, 1606};
  const auto render = [&](const void* p, int32_t size) { return core.renderRegion(p, size, shown, picture); };
  for (auto _ : state) {
    if (!params.with(render)) state.SkipWithError("frame refused");
  }
}

// Every dialog of the filter table that previews on the canvas (the
// value-and-slider dialogs and levels), and the extra settings.
std::vector<SPreviewCase> previewCases() {
  std::vector<SPreviewCase> cases;
  for (const SFilterDialogDef& def : filterDialogTable()) cases.push_back({def.command});
  cases.push_back({"filterLevels"});
  cases.push_back({"filterGaussianBlur", 0, 10.0f});
  cases.push_back({"filterMedian", 0, 3.0f});
  cases.push_back({"filterMedian", 0, 6.0f});
  cases.push_back({"filterMedian", 0, 100.0f});
  return cases;
}

// The kernels whose plain forms stay beside their fast rows: their visible
// previews both ways, side by side in one run.
std::vector<SPreviewCase> referenceCases() {
  std::vector<SPreviewCase> cases;
  for (const char* command : {"filterColorHalftone", "filterLighting", "filterPlasma", "filterFloor"})
    cases.push_back({command, -1, 0.0f, true});
  return cases;
}

std::string caseName(const SPreviewCase& c) {
  std::string name = c.command.substr(std::strlen("filter"));
  if (c.valueIndex >= 0) name += "/v" + std::to_string(c.valueIndex) + "=" + std::to_string(int(c.value));
  if (c.reference) name += "/reference";
  return name;
}

const bool kRegistered = [] {
  for (const SPreviewCase& c : previewCases()) {
    benchmark::RegisterBenchmark(("previewVisible/" + caseName(c)).c_str(), previewVisible, c)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("previewWhole/" + caseName(c)).c_str(), previewWhole, c)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("previewFrame/" + caseName(c)).c_str(), previewFrame, c)
        ->Unit(benchmark::kMillisecond);
  }
  for (const SPreviewCase& c : referenceCases())
    benchmark::RegisterBenchmark(("previewVisible/" + caseName(c)).c_str(), previewVisible, c)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace pg
