// The filter table, the command routine, replay runs and repeat-last.
#include "filters/filter_table.h"

#include <map>
#include <memory>

#include "core/memory_shortage.h"
#include "core/streams.h"
#include "document/doc_compose.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/paper_gradient.h"
#include "io/gradient_file.h"
#include "platform/clock.h"
#include "platform/message_service.h"
#include "record/filter_codes.h"
#include "filters/blur_filters.h"
#include "filters/cloud_filters.h"
#include "filters/distort_filters.h"
#include "filters/filter_repeat.h"
#include "filters/filter_run.h"
#include "filters/legacy_kernels.h"
#include "filters/legacy_lighting.h"
#include "filters/legacy_render_kernels.h"
#include "filters/flip_filters.h"
#include "filters/floor_command.h"
#include "filters/floor_filter.h"
#include "filters/gradient_map_filter.h"
#include "filters/levels_filter.h"
#include "filters/lighting_filter.h"
#include "filters/median_filter.h"
#include "filters/motion_blur_filters.h"
#include "filters/noise_filters.h"
#include "filters/rotate_scale_filter.h"
#include "filters/stylize_filters.h"
#include "filters/table_filters.h"
#include "filters/tiles_filter.h"
#include "filters/tone_filters.h"

namespace pg {

namespace {

// "%s(&L)": the Repeat item naming the last filter.
constexpr uint32_t kResRepeatCaption = 67719;

// A row of the table. The code's form decides the packet type and the number
// of parameter words; the kernel's record is those words (after the packet's
// argument word, for a filter that takes it), the 50-byte record with its
// data, or the floor's own.
SFilterEntry row(const char* command, const char* action, uint8_t code, FilterKernel kernel, bool takesProtect,
                 bool takesArgument = false) {
  const SFilterCode* c = filterCode(code);
  const FilterForm form = c != nullptr ? c->form : FilterForm::Words0;
  const uint32_t bytes = form != FilterForm::Record ? 4 * filterWordCount(form) + (takesArgument ? 4 : 0)
                         : code == kFltRecFloor    ? uint32_t(kFloorRecordSize)
                                                   : uint32_t(SFltRecord::kWireSize);
  return SFilterEntry{command, action, code, filterPacketType(form), uint8_t(bytes), kernel, takesProtect};
}

const std::vector<SFilterEntry> kTable = {
    // command, action, code, kernel, protect
    row("filterBrightnessContrast", "actFilterContrast4", kFltBrightnessContrast, &brightnessContrast4Kernel, false),
    row("filterColorBalance", "actFilterGamma4", kFltColorBalance, &colorBalance4Kernel, false),
    row("filterGradientMap", "actFilterGradateMap", kFltRecGradientMap, &gradientMap4Kernel, false),
    row("filterHueSaturation", "actFilterHLS4", kFltHueSaturation, &hueSaturation4Kernel, false),
    row("filterInvert", "actFilterNega", kFltInvert, &invert4Kernel, false),
    row("filterFlipHorizontal", "actFilterFlipLR", kFltFlipHorizontal, &flipHorizontal4Kernel, false),
    row("filterFlipVertical", "actFilterFlipTB", kFltFlipVertical, &flipVertical4Kernel, false),
    row("filterRotate180", "actFilterRot180", kFltRotate180, &rotate1804Kernel, false),
    row("filterLevels", "actFilterLevels4", kFltLevels, &levels4Kernel, false),
    row("filterPosterize", "actFilterPoster4", kFltPosterize, &posterize4Kernel, false),
    row("filterThreshold", "actFilterMonotone", kFltThreshold, &threshold4Kernel, false),
    row("filterBlur", "actFilterBlur", kFltBlur, &blurKernel, true),
    row("filterBlurMore", "actFilterBlurStrong", kFltBlurMore, &blurMoreKernel, true),
    row("filterRadialBlur", "actFilterBlurZoom", kFltRadialBlur, &zoomBlurKernel, false),
    row("filterMotionBlur", "actFilterBlurMove4", kFltMotionBlur, &motionBlurKernel, true),
    row("filterGaussianBlur", "actFilterGauss", kFltGaussianBlur, &gaussianBlurKernel, false),
    row("filterPolarCoordinates", "actFilterPolar", kFltPolar, &polar4Kernel, true),
    row("filterRotate", "actFilterRotate4", kFltRotate, &rotate4Kernel, true),
    row("filterScale", "actFilterZoom4", kFltScale, &scale4Kernel, true),
    row("filterNoise", "actFilterNoise4", kFltNoise, &noiseKernel, false),
    row("filterColorHalftone", "actFilterHalftone", kFltColorHalftone, &colorHalftoneKernel, false),
    row("filterMosaic", "actFilterMosaic4", kFltMosaic, &mosaicKernel, true),
    row("filterMedian", "actFilterMedian4", kFltMedian, &medianKernel, false),
    row("filterSharpen", "actFilterSharp4", kFltSharpen, &sharpenKernel, true),
    row("filterSharpenMore", "actFilterSharpStrong4", kFltSharpenMore, &sharpenMoreKernel, true),
    row("filterSharpenCustom", "actFilterSharpCustom4", kFltSharpenCustom, &sharpenCustomKernel, false),
    row("filterDiffuse", "actFilterDifuse", kFltDiffuse, &diffuseKernel, true),
    row("filterEmboss", "actFilterEmboss4", kFltEmboss, &embossKernel, false),
    row("filterFindEdges", "actFilterFindEdge", kFltFindEdges, &findEdgesKernel, false),
    row("filterSolarize", "actFilterSolarization", kFltSolarize, &solarize4Kernel, false),
    row("filterTiles", "actFilterTile", kFltTiles, &tilesKernel, false),
    row("filterClouds", "actFilterCloud", kFltClouds, &cloudsKernel, false),
    row("filterClouds2", "actFilterCloud2", kFltClouds, &cloudsKernel, false),
    row("filterPlasma", "actFilterPlasma", kFltPlasma, &plasmaKernel, false),
    row("filterCloudsRock", "actFilterRock", kFltCloudsRock, &cloudsRockKernel, false),
    row("filterWave", "actFilterWave", kFltWave, &wave4Kernel, false),
    row("filterTwirl", "actFilterTwist", kFltTwirl, &twirl4Kernel, false),
    row("filterCustom5x5", "actFilterCustom55", kFltRecCustom5x5, &customKernel, false),
    row("filterLighting", "actFilterLighting", kFltRecLighting, &lightingKernel, false),
    row("filterFloor", "actFilterFloor", kFltRecFloor, &floorKernel, false),
    row("filterLumaToAlpha", "ActEditDens2A", kFltLumaToAlpha, &lumaToAlpha4Kernel, false),
    // Replay only: the kernel variants older recordings name.
    row(nullptr, nullptr, kFltBlurBox, &blurBoxKernel, true),
    row(nullptr, nullptr, kFltBlurMoreBox, &blurMoreBoxKernel, true),
    row(nullptr, nullptr, kFltWaveType0, &wave4KernelType0, false),
    row(nullptr, nullptr, kFltWaveType1, &wave4KernelType1, false),
    row(nullptr, nullptr, kFltColorBalanceOld, &colorBalance4Kernel, false),
    row(nullptr, nullptr, kFltLumaToAlphaStroke, &lumaToAlpha4Kernel, false),
    // The older filter set.
    row(nullptr, nullptr, kFltLegacySharpen, &legacySharpen4Kernel, false),
    row(nullptr, nullptr, kFltLegacySharpenMore, &legacySharpenMore4Kernel, false),
    // Grayscale of the older set also serves the menu command.
    row("filterGrayscale", "actFilterMono", kFltGrayscale, &legacyGrayscale4Kernel, false),
    row(nullptr, nullptr, kFltLegacyMotionBlur, &legacyMotionBlur4Kernel, true),
    row(nullptr, nullptr, kFltLegacySharpenCustom, &legacySharpenCustom4Kernel, false),
    row(nullptr, nullptr, kFltLegacyBrightnessContrast, &legacyBrightnessContrast4Kernel, false),
    row(nullptr, nullptr, kFltLegacyPosterize, &legacyPosterize4Kernel, false),
    row(nullptr, nullptr, kFltLegacyNoise, &legacyNoise4Kernel, false),
    row(nullptr, nullptr, kFltLegacyMosaic, &legacyMosaic4Kernel, true),
    row(nullptr, nullptr, kFltLegacyGaussianBlur, &legacyGaussianBlur4Kernel, false),
    row(nullptr, nullptr, kFltLegacyEmboss, &legacyEmboss4Kernel, false),
    row(nullptr, nullptr, kFltLegacyRadialBlur, &legacyRadialBlur4Kernel, true),
    row(nullptr, nullptr, kFltLegacyHueSaturation, &legacyHueSaturation4Kernel, false),
    row(nullptr, nullptr, kFltLegacyTwist, &legacyTwist4Kernel, false),
    // Tiles take the packet's argument word (the colour count) before their
    // four words.
    row(nullptr, nullptr, kFltLegacyTiles, &legacyTiles4Kernel, false, true),
    row(nullptr, nullptr, kFltLegacyLevels, &legacyLevels4Kernel, false),
    row(nullptr, nullptr, kFltLegacyWave, &legacyWave4Kernel, false),
    row(nullptr, nullptr, kFltLegacyCloudsRocks, &legacyCloudsRocks4Kernel, false),
    row(nullptr, nullptr, kFltLegacyCloudsRocks2, &legacyCloudsRocks4Kernel, false),
    row(nullptr, nullptr, kFltRecLegacy, &legacyLighting4Kernel, false),
};

// Repeat state: the last command that got past its dialog, and the
// parameters each filter's dialog last handed over, with the filter area
// they were chosen on.
struct SRemembered {
  std::vector<uint8_t> bytes;
  SSize area{256, 256};
};
struct RepeatState {
  const SFilterEntry* last = nullptr;
  std::map<const SFilterEntry*, SRemembered> remembered;
};
RepeatState& repeatState() {
  static RepeatState state;
  return state;
}

[[nodiscard]] FilterResult applyEntry(CFlt4Core& core, const SFilterEntry& e, const uint8_t* params, uint32_t paramBytes,
                        const SFltRecord* record) {
  if (e.bytes == SFltRecord::kWireSize) {
    if (record == nullptr || uint32_t(record->Count) * record->Size != record->Total ||
        (record->Total > 0 && record->Extra == nullptr))
      return FilterResult::Refused;
    return core.apply50(e.op, *record) ? FilterResult::Done : FilterResult::Refused;
  }
  if (paramBytes != e.bytes) return FilterResult::Refused;
  const bool ok = core.applyWords(e.op, params, paramBytes);
  return ok ? FilterResult::Done : FilterResult::Refused;
}

// The gradient map: everything that can refuse comes first (the stops, the
// gradient chunk the event carries them in, the record), then the run, the
// redraw, the event and the undo record; a refusal leaves the layer as it was.
[[nodiscard]] FilterResult applyGradientMap(CFlt4Core& core, uint8_t op, const std::vector<uint8_t>& params,
                              const std::optional<CColorSlotGroup>& chosen) {
  CColorSlotGroup stops(16);
  SFltGradientMap rec;
  if (!gradientMapRecord(params, core.layerProtectsAlpha() ? 1 : 0, stops, rec,
                         chosen ? &*chosen : activeGradientStops(core.document().services())))
    return FilterResult::Refused;
  CMemoryStream chunk;
  if (writeGradientChunk(chunk, stops, rec.Repeat) != kRcOk || chunk.size() > 0xFFFF) return FilterResult::Refused;
  SFltRecord record;
  if (!initFltRecord(record, 1, uint16_t(chunk.size()))) return FilterResult::Refused;
  record.Extra = chunk.bytes().data();
  SGradientMapParams{uint32_t(stops.lastIndex() + 2), rec.Reverse, rec.KeepAlpha}.write(record.Params);
  return core.applyRecordEvent(&rec, int32_t(SFltGradientMap::kSize), op, record) ? FilterResult::Done
                                                                                    : FilterResult::Refused;
}

}  // namespace

const std::vector<SFilterEntry>& filterTable() { return kTable; }

const SFilterEntry* filterByCommand(std::string_view command) {
  for (const SFilterEntry& e : kTable)
    if (e.command != nullptr && command == e.command) return &e;
  return nullptr;
}

const SFilterEntry* filterForPacket(uint8_t packetType, uint8_t op) {
  for (const SFilterEntry& e : kTable)
    if (e.op == op && e.packetType == packetType) return &e;
  return nullptr;
}

namespace {

// A filter refused because memory ran out (the layer's copy, a kernel's
// planes, the event) is told so: the kernels and the core answer a plain
// refusal, which alone would look like a command that did nothing.
FilterResult toldIfShort(TPaper& doc, uint64_t shortagesBefore, FilterResult r) {
  if (r == FilterResult::Refused && untoldMemoryShortageSince(shortagesBefore)) doc.showOutOfMemoryMessage();
  return r;
}

FilterResult runFilterUntold(TPaper& doc, TFlowImage& view, int32_t layerIndex, const SFilterEntry& entry,
                             const uint8_t* params, uint32_t paramBytes, const SFltRecord* record, bool recordFlag,
                             bool clearProtect) {
  // The floor runs by its own path (replayFloor), which brings its textures.
  if (entry.bytes == kFloorRecordSize) return FilterResult::Refused;
  CFlt4Core core(doc, view, recordFlag, entry.kernel, layerIndex);
  if (!core.isValid()) return FilterResult::Refused;
  if (clearProtect) core.clearProtectAlpha();
  return applyEntry(core, entry, params, paramBytes, record);
}

FilterResult filterCommandUntold(TPaper& doc, TFlowImage& view, int32_t layerIndex, const SFilterEntry& entry,
                                 bool reuse, const FilterDialog& dialog) {
  // Of the record filters, those whose parameters are one extra block run
  // here: their bytes are the record's parameter bytes, then the block.
  const bool recordForm = entry.bytes == SFltRecord::kWireSize;
  const bool floorForm = entry.bytes == kFloorRecordSize;
  const bool gradientForm = recordForm && entry.op == kFltRecGradientMap;
  // The gradient map maps by the tool window's active gradient; without one
  // it cannot run (a repeat included).
  if (gradientForm && doc.services().gradientLink().activeGradient() == nullptr) return FilterResult::Refused;
  // A choice left by an earlier dialog never reaches this run.
  if (gradientForm) (void)takeChosenGradient();
  if (!doc.canEdit(EditGateFlags{true, false, true})) return FilterResult::Refused;
  const CLayerData* target = doc.getLayer(layerIndex);
  if (target != nullptr && !filterCanChangeLayer(entry, target->protectAlpha)) return FilterResult::Refused;
  CFlt4Core core(doc, view, true, entry.kernel, layerIndex);
  if (!core.isValid()) return FilterResult::Refused;
  RepeatState& state = repeatState();
  // The canvas may have shown the dialog's preview: a run that then refuses
  // shows the layer as it was again.
  bool previewShown = false;
  std::vector<uint8_t> params(recordForm && !gradientForm ? 0 : entry.bytes, 0);
  if (gradientForm) params.assign(kGradientMapCommandBytes, 0);
  if (floorForm) {
    // The dialog and the remembered values hand over the 63 record bytes;
    // the textures taken from files stay with the floor's own store.
    params.assign(SFltFloor::kSize, 0);
    floorStartValues().write(params.data());
  }
  if (entry.bytes > 0) {
    auto known = state.remembered.find(&entry);
    // Clouds build their record afresh on every run (the tool window's
    // colours now, a new seed), a repeat included.
    const bool fresh = entry.op == kFltClouds;
    const TRect& b = core.bounds();
    const SSize area{b.Right - b.Left, b.Bottom - b.Top};
    const bool repeating = reuse && !fresh && known != state.remembered.end();
    if (repeating) {
      // The remembered record, brought to this layer; what is remembered
      // stays as the dialog left it.
      params = known->second.bytes;
      const SRepeatTarget target{core.imageSize(), area, core.layerProtectsAlpha(), timeGetTime()};
      if (!adaptRepeatRecord(entry, known->second.area, target, params)) return FilterResult::Refused;
    } else {
      if (known != state.remembered.end()) params = known->second.bytes;
      if (!dialog || !dialog(entry, core, params)) {
        core.endPreviewAndRedraw(true);
        return FilterResult::Cancelled;
      }
      core.endPreview(nullptr);
      previewShown = true;
    }
    const size_t expected = floorForm ? SFltFloor::kSize : (gradientForm ? kGradientMapCommandBytes : entry.bytes);
    if ((!recordForm || gradientForm) && params.size() != expected) return FilterResult::Refused;
    if (!repeating) state.remembered[&entry] = SRemembered{params, area};
  }
  // Luminance to transparency and greyscale are not repeated.
  if (entry.op != kFltLumaToAlpha && entry.op != kFltGrayscale) state.last = &entry;
  const FilterResult r = [&] {
    if (floorForm) return applyFloor(core, SFltFloor::read(params.data()), floorRememberedTextures());
    if (gradientForm) return applyGradientMap(core, entry.op, params, takeChosenGradient());
    if (recordForm) {
      SFltRecord record;
      if (!fltRecordFromBytes(params, record)) return FilterResult::Refused;
      return applyEntry(core, entry, nullptr, 0, &record);
    }
    return applyEntry(core, entry, params.data(), uint32_t(params.size()), nullptr);
  }();
  if (r != FilterResult::Done && previewShown) CDocCompose(doc).redraw(true);
  return r;
}

}  // namespace

FilterResult runFilter(TPaper& doc, TFlowImage& view, int32_t layerIndex, const SFilterEntry& entry,
                       const uint8_t* params, uint32_t paramBytes, const SFltRecord* record, bool recordFlag,
                       bool clearProtect) {
  const uint64_t shortages = memoryShortageCount();
  return toldIfShort(doc, shortages,
                     runFilterUntold(doc, view, layerIndex, entry, params, paramBytes, record, recordFlag, clearProtect));
}

FilterResult filterCommand(TPaper& doc, TFlowImage& view, int32_t layerIndex, const SFilterEntry& entry, bool reuse,
                           const FilterDialog& dialog) {
  const uint64_t shortages = memoryShortageCount();
  return toldIfShort(doc, shortages, filterCommandUntold(doc, view, layerIndex, entry, reuse, dialog));
}

bool filterCanRunNow(const SFilterEntry& entry, const DocServices& services) {
  return !(entry.bytes == SFltRecord::kWireSize && entry.op == kFltRecGradientMap) ||
         services.gradientLink().activeGradient() != nullptr;
}

bool filterCanChangeLayer(const SFilterEntry& entry, bool layerProtectsAlpha) {
  return !(layerProtectsAlpha && entry.kernel == &lumaToAlpha4Kernel);
}

bool hasLastFilter() { return repeatState().last != nullptr; }

std::string_view lastFilterAction() {
  const SFilterEntry* last = repeatState().last;
  return last != nullptr && last->action != nullptr ? std::string_view(last->action) : std::string_view();
}

std::string repeatCaption(std::string_view menuText) {
  std::string name(menuText);
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, "...") == 0) name.resize(name.size() - 3);
  // "(&X)" anywhere, then a bare "&" before a letter.
  for (size_t at = name.find("(&"); at != std::string::npos; at = name.find("(&")) {
    const size_t close = name.find(')', at);
    if (close == std::string::npos) break;
    name.erase(at, close - at + 1);
  }
  for (size_t at = name.find('&'); at != std::string::npos; at = name.find('&', at)) {
    if (at + 1 < name.size() && name[at + 1] == '&') {
      name.erase(at, 1);  // "&&" is a plain ampersand
      ++at;
    } else {
      name.erase(at, 1);
    }
  }
  if (name.empty()) return {};
  return formatRes(kResRepeatCaption, {name});
}

FilterResult repeatLastFilter(TPaper& doc, TFlowImage& view, int32_t layerIndex, bool reuse,
                              const FilterDialog& dialog) {
  const SFilterEntry* last = repeatState().last;
  if (last == nullptr) return FilterResult::Refused;
  return filterCommand(doc, view, layerIndex, *last, reuse, dialog);
}

void resetFilterRepeat() {
  repeatState().last = nullptr;
  repeatState().remembered.clear();
}

}  // namespace pg
