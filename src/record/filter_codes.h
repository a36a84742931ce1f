#pragma once
// The filter codes: every filter a recording can name, by the code its
// packet carries as subcode, with its parameter form (which decides the
// packet type and the number of parameter words) and the event it shows as.
// The packet table, the event vocabulary and the filter table take their
// filter rows from this one list.
#include <cstdint>
#include <span>

namespace pg {

// How a filter's parameters travel: 0, 2, 4 or 6 u32 words after u16 layer
// and u16 argument (packet types 32 to 35), or the 50-byte event record and
// its data (type 38).
enum class FilterForm : uint8_t { Words0, Words2, Words4, Words6, Record };

// The codes. "Legacy" names the filters of the older set that only replay
// runs; the record codes keep the names the catalogue gave them.
inline constexpr uint8_t kFltBlurBox = 0;
inline constexpr uint8_t kFltBlurMoreBox = 1;
inline constexpr uint8_t kFltLegacyMotionBlur = 2;
inline constexpr uint8_t kFltLegacyRadialBlur = 3;
inline constexpr uint8_t kFltMotionBlur = 4;
inline constexpr uint8_t kFltLegacySharpen = 8;
inline constexpr uint8_t kFltLegacySharpenMore = 9;
inline constexpr uint8_t kFltLegacySharpenCustom = 10;
inline constexpr uint8_t kFltSharpen = 12;
inline constexpr uint8_t kFltSharpenMore = 13;
inline constexpr uint8_t kFltSharpenCustom = 14;
inline constexpr uint8_t kFltLegacyLevels = 16;
inline constexpr uint8_t kFltColorBalanceOld = 17;
inline constexpr uint8_t kFltLegacyBrightnessContrast = 18;
inline constexpr uint8_t kFltLegacyHueSaturation = 19;
inline constexpr uint8_t kFltGrayscale = 20;
inline constexpr uint8_t kFltLegacyPosterize = 21;
inline constexpr uint8_t kFltLegacyNoise = 22;
inline constexpr uint8_t kFltLegacyMosaic = 23;
inline constexpr uint8_t kFltColorBalance = 24;
inline constexpr uint8_t kFltNoise = 25;
inline constexpr uint8_t kFltMosaic = 26;
inline constexpr uint8_t kFltPosterize = 27;
inline constexpr uint8_t kFltLegacyGaussianBlur = 32;
inline constexpr uint8_t kFltLegacyTwist = 33;
inline constexpr uint8_t kFltLegacyEmboss = 34;
inline constexpr uint8_t kFltLegacyWave = 35;
inline constexpr uint8_t kFltLegacyTiles = 36;
inline constexpr uint8_t kFltLegacyCloudsRocks = 37;
inline constexpr uint8_t kFltLegacyCloudsRocks2 = 38;
inline constexpr uint8_t kFltRecLegacy = 39;     // the older lighting: one 56-byte light
inline constexpr uint8_t kFltRecFloor = 40;      // 63-byte record; images come first as (0,128), (0,129)
inline constexpr uint8_t kFltColorHalftone = 48;
inline constexpr uint8_t kFltThreshold = 49;
inline constexpr uint8_t kFltEmboss = 50;
inline constexpr uint8_t kFltRecCustom5x5 = 51;  // one 108-byte grid
inline constexpr uint8_t kFltLumaToAlphaStroke = 52;
inline constexpr uint8_t kFltFindEdges = 53;
inline constexpr uint8_t kFltRecGradientMap = 54;
inline constexpr uint8_t kFltPolar = 55;
inline constexpr uint8_t kFltSolarize = 56;
inline constexpr uint8_t kFltScale = 57;
inline constexpr uint8_t kFltRotate = 58;
inline constexpr uint8_t kFltDiffuse = 59;
inline constexpr uint8_t kFltLevels = 60;
inline constexpr uint8_t kFltHueSaturation = 61;
inline constexpr uint8_t kFltBrightnessContrast = 62;
inline constexpr uint8_t kFltLumaToAlpha = 63;
inline constexpr uint8_t kFltBlur = 64;
inline constexpr uint8_t kFltBlurMore = 65;
inline constexpr uint8_t kFltRadialBlur = 66;
inline constexpr uint8_t kFltGaussianBlur = 67;
inline constexpr uint8_t kFltTwirl = 68;
inline constexpr uint8_t kFltWaveType0 = 69;
inline constexpr uint8_t kFltClouds = 70;
inline constexpr uint8_t kFltPlasma = 71;
inline constexpr uint8_t kFltCloudsRock = 72;
inline constexpr uint8_t kFltTiles = 73;
inline constexpr uint8_t kFltRecLighting = 74;   // one 56-byte light
inline constexpr uint8_t kFltWaveType1 = 80;
inline constexpr uint8_t kFltInvert = 81;
inline constexpr uint8_t kFltFlipHorizontal = 82;
inline constexpr uint8_t kFltFlipVertical = 83;
inline constexpr uint8_t kFltRotate180 = 84;
inline constexpr uint8_t kFltWave = 85;
inline constexpr uint8_t kFltMedian = 86;

struct SFilterCode {
  uint8_t code;
  FilterForm form;
  uint8_t event;  // the event index (event_vocabulary.h)
};

// Every code, in code order.
std::span<const SFilterCode> filterCodes();
// The row of a code; null for a code no filter has.
[[nodiscard]] const SFilterCode* filterCode(uint8_t code);

// The packet type of a form (32 to 35, 38) and back; a type that carries no
// filter gives false.
uint8_t filterPacketType(FilterForm form);
[[nodiscard]] bool filterFormOfType(uint8_t packetType, FilterForm& form);
// The parameter words of a form: 0, 2, 4, 6; 0 for the record.
uint32_t filterWordCount(FilterForm form);
// The packet type of a code; 0 for a code no filter has.
uint8_t filterPacketTypeOf(uint8_t code);

}  // namespace pg
