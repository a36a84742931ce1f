// Filter > Repeat without the dialog: the remembered record brought to the
// layer the repeat runs on.
#include "filters/filter_repeat.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "core/byte_cursor.h"
#include "filters/cloud_filters.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_table.h"
#include "filters/distort_filters.h"
#include "filters/median_filter.h"
#include "filters/motion_blur_filters.h"
#include "filters/noise_filters.h"
#include "filters/record_bytes.h"
#include "filters/rotate_scale_filter.h"
#include "record/filter_codes.h"
#include "record/packet_catalogue.h"

namespace pg {

namespace {

// A record read through its field list from bytes of its own size, for the
// records that keep their list beside their read and write.
template <class R>
bool readOwnRecord(const void* param, int32_t size, R& out) {
  return readFilterRecord(param, size, int32_t(R::kSize), out, R::fields);
}
template <class R>
void writeOwnRecord(const R& r, uint8_t* out) {
  writeSizedRecord(r, out);
}

// What a repeat takes afresh rather than from the remembered record: the
// layer's protect-alpha flag as it is now and a new seed, each the member of
// the filter's record that holds it (nullptr: the record has none). Bytes
// that are not the record of the filter are left as they are.
template <class R, auto Read, auto Write, auto Protect, auto Seed>
void refreshRecord(const SRepeatTarget& t, std::vector<uint8_t>& params) {
  R r;
  if (!Read(params.data(), int32_t(params.size()), r)) return;
  if constexpr (Protect != nullptr) r.*Protect = std::remove_reference_t<decltype(r.*Protect)>(t.protect ? 1 : 0);
  if constexpr (Seed != nullptr) r.*Seed = t.seed;
  Write(r, params.data());
}

struct SRepeatFields {
  uint8_t op;
  void (*refresh)(const SRepeatTarget& t, std::vector<uint8_t>& params);
};
// clang-format off
constexpr SRepeatFields kRepeatFields[] = {
    {kFltMedian, &refreshRecord<SFltMedian, readMedianRecord, writeMedianRecord, &SFltMedian::protect, nullptr>},
    {kFltMosaic, &refreshRecord<SFltMosaic, readMosaicRecord, writeMosaicRecord, &SFltMosaic::protect, nullptr>},
    {kFltDiffuse, &refreshRecord<SFltDiffuse, readDiffuseRecord, writeDiffuseRecord, &SFltDiffuse::protect,
                                 &SFltDiffuse::seed>},
    {kFltNoise, &refreshRecord<SFltNoise, readNoiseRecord, writeNoiseRecord, nullptr, &SFltNoise::seed>},
    {kFltPolar, &refreshRecord<SFltPolar, readOwnRecord<SFltPolar>, writeOwnRecord<SFltPolar>,
                               &SFltPolar::ProtectAlpha, nullptr>},
    {kFltRotate, &refreshRecord<SFltRotate, readOwnRecord<SFltRotate>, writeOwnRecord<SFltRotate>,
                                &SFltRotate::ProtectAlpha, nullptr>},
    {kFltScale, &refreshRecord<SFltScale, readOwnRecord<SFltScale>, writeOwnRecord<SFltScale>,
                               &SFltScale::ProtectAlpha, nullptr>},
    {kFltRadialBlur, &refreshRecord<SFltZoomBlur, readZoomBlurRecord, writeZoomBlurRecord, &SFltZoomBlur::protect,
                                    nullptr>},
    {kFltClouds, &refreshRecord<SFltClouds, readCloudsRecord, writeCloudsRecord, nullptr, &SFltClouds::seed>},
    {kFltPlasma, &refreshRecord<SFltPlasma, readPlasmaRecord, writePlasmaRecord, nullptr, &SFltPlasma::seed>},
    {kFltCloudsRock, &refreshRecord<SFltCloudsRock, readCloudsRockRecord, writeCloudsRockRecord, nullptr,
                                    &SFltCloudsRock::seed>},
};
// clang-format on

void refreshFields(uint8_t op, const SRepeatTarget& t, std::vector<uint8_t>& params) {
  for (const SRepeatFields& f : kRepeatFields)
    if (f.op == op) f.refresh(t, params);
}

// The remembered values of a filter's dialog (its defaults when it was
// never confirmed).
SFilterDialogValues rememberedValues(const char* command) {
  const SFilterDialogDef* def = filterDialogFor(command);
  return def != nullptr ? rememberedFor(*def).values : SFilterDialogValues{};
}

float valueAt(const SFilterDialogValues& v, size_t i, float fallback) {
  return i < v.values.size() ? v.values[i] : fallback;
}
bool checkAt(const SFilterDialogValues& v, size_t i, bool fallback) {
  return i < v.checks.size() ? v.checks[i] != 0 : fallback;
}

// The new size from the remembered percentages of the area's sides, as the
// dialog makes it: within its range, rounded, negative when mirrored.
bool adaptScale(SSize, const SRepeatTarget& t, std::vector<uint8_t>& params) {
  if (params.size() != SFltScale::kSize) return false;
  const SFilterDialogValues v = rememberedValues("filterScale");
  auto side = [](int32_t area, float percent, bool mirror) {
    const float s = float(area);
    const float px = std::clamp(scaleSideAt(s, percent), 0.0f, scaleSideLimit(s));
    return roundHalfAway(px) * (mirror ? -1 : 1);
  };
  SFltScale r = SFltScale::read(params.data());
  r.NewWidth = side(t.area.W, valueAt(v, kScaleWidthPercent, 100.0f), checkAt(v, kScaleMirrorH, false));
  r.NewHeight = side(t.area.H, valueAt(v, kScaleHeightPercent, 100.0f), checkAt(v, kScaleMirrorV, false));
  r.Method = 1;
  r.write(params.data());
  return true;
}

// The centre keeps its place relative to the area: x * w / w0, y * h / h0,
// rounded half away from zero.
bool adaptZoomBlur(SSize chosenOn, const SRepeatTarget& t, std::vector<uint8_t>& params) {
  if (chosenOn.W <= 0 || chosenOn.H <= 0) return false;
  SFltZoomBlur r;
  if (!readZoomBlurRecord(params.data(), int32_t(params.size()), r)) return false;
  auto scaled = [](int16_t c, int32_t now, int32_t then) {
    const double v = std::round(double(c) * double(now) / double(then));
    return int16_t(std::clamp(v, -32768.0, 32767.0));
  };
  r.centreX = scaled(r.centreX, t.area.W, chosenOn.W);
  r.centreY = scaled(r.centreY, t.area.H, chosenOn.H);
  r.mode = 1;
  writeZoomBlurRecord(r, params.data());
  return true;
}

// Without wrap around the tile is the whole layer image.
bool adaptCloudsRock(SSize, const SRepeatTarget& t, std::vector<uint8_t>& params) {
  SFltCloudsRock r;
  if (!readCloudsRockRecord(params.data(), int32_t(params.size()), r)) return false;
  if (!checkAt(rememberedValues("filterCloudsRock"), kCloudsRockWrap, true)) {
    r.tileWidth = uint16_t(std::clamp(t.image.W, 1, 65535));
    r.tileHeight = uint16_t(std::clamp(t.image.H, 1, 65535));
  }
  writeCloudsRockRecord(r, params.data());
  return true;
}

struct SRepeatAdapter {
  const char* command;
  bool (*adapt)(SSize chosenOn, const SRepeatTarget& t, std::vector<uint8_t>& params);
};
constexpr SRepeatAdapter kAdapters[] = {
    {"filterScale", &adaptScale},
    {"filterRadialBlur", &adaptZoomBlur},
    {"filterCloudsRock", &adaptCloudsRock},
};

}  // namespace

bool adaptRepeatRecord(const SFilterEntry& entry, SSize chosenOn, const SRepeatTarget& target,
                       std::vector<uint8_t>& params) {
  if (entry.packetType == kPktFilterRecord || entry.command == nullptr) return true;
  std::vector<uint8_t> out = params;
  refreshFields(entry.op, target, out);
  for (const SRepeatAdapter& a : kAdapters)
    if (std::string_view(entry.command) == a.command && !a.adapt(chosenOn, target, out)) return false;
  params = std::move(out);
  return true;
}

}  // namespace pg
