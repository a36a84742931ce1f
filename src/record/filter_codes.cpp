/*
 * Maps each one-byte filter code to a parameter form and an event index through a constant table
 * and a 256-slot reverse index built at compile time. The form decides which of five filter packet
 * types carries the filter and how many parameter words follow it. Lookups by code go through the
 * index, so an unknown code yields null or 0. Going from packet type back to form is a linear
 * search over the five types.
 */
#include "record/filter_codes.h"

#include <array>
#include <iterator>

#include "record/packet_catalogue.h"

namespace pg {

namespace {

using W = FilterForm;

// Constant-initialised, so that tables built while the program starts may
// read it.
// clang-format off
constexpr SFilterCode kCodes[] = {
    {kFltBlurBox, W::Words0, 87},                   // layer.filter.blur
    {kFltBlurMoreBox, W::Words0, 88},               // layer.filter.blur.more
    {kFltLegacyMotionBlur, W::Words2, 89},          // layer.filter.blur.motionblur
    {kFltLegacyRadialBlur, W::Words4, 90},          // layer.filter.blur.radialblur
    {kFltMotionBlur, W::Words2, 89},
    {kFltLegacySharpen, W::Words0, 92},             // layer.filter.sharpen
    {kFltLegacySharpenMore, W::Words0, 93},         // layer.filter.sharpen.more
    {kFltLegacySharpenCustom, W::Words2, 94},       // layer.filter.sharpen.custom
    {kFltSharpen, W::Words0, 92},
    {kFltSharpenMore, W::Words0, 93},
    {kFltSharpenCustom, W::Words2, 94},
    {kFltLegacyLevels, W::Words6, 77},              // layer.adjustment.levels
    {kFltColorBalanceOld, W::Words4, 78},           // layer.adjustment.colorbalance.gamma
    {kFltLegacyBrightnessContrast, W::Words2, 80},  // layer.adjustment.brightnesscontrast
    {kFltLegacyHueSaturation, W::Words4, 83},       // layer.adjustment.huesaturation
    {kFltGrayscale, W::Words0, 85},                 // layer.adjustment.grayscale
    {kFltLegacyPosterize, W::Words2, 82},           // layer.adjustment.posterize
    {kFltLegacyNoise, W::Words2, 97},               // layer.filter.noise
    {kFltLegacyMosaic, W::Words2, 100},             // layer.filter.mosaic
    {kFltColorBalance, W::Words4, 79},              // layer.adjustment.colorbalance.color
    {kFltNoise, W::Words4, 97},
    {kFltMosaic, W::Words2, 100},
    {kFltPosterize, W::Words2, 82},
    {kFltLegacyGaussianBlur, W::Words2, 91},        // layer.filter.blur.gaussianblur
    {kFltLegacyTwist, W::Words4, 56},               // layer.transform.twist
    {kFltLegacyEmboss, W::Words2, 98},              // layer.filter.emboss
    {kFltLegacyWave, W::Words6, 58},                // layer.transform.wave
    {kFltLegacyTiles, W::Words4, 71},               // layer.draw.tiles
    {kFltLegacyCloudsRocks, W::Words6, 73},         // layer.draw.cloudsrocks
    {kFltLegacyCloudsRocks2, W::Words6, 73},
    {kFltRecLegacy, W::Record, 102},                // layer.filter.lighting
    {kFltRecFloor, W::Record, 59},                  // layer.transform.floor
    {kFltColorHalftone, W::Words4, 103},            // layer.filter.colorhalftone
    {kFltThreshold, W::Words2, 86},                 // layer.adjustment.binarize
    {kFltEmboss, W::Words4, 98},
    {kFltRecCustom5x5, W::Record, 95},              // layer.filter.custom
    {kFltLumaToAlphaStroke, W::Words0, 107},        // layer.alpha.viadensity
    {kFltFindEdges, W::Words0, 96},                 // layer.filter.findedges
    {kFltRecGradientMap, W::Record, 84},            // layer.adjustment.gradientmap
    {kFltPolar, W::Words2, 55},                     // layer.transform.polarcoordinates
    {kFltSolarize, W::Words0, 81},                  // layer.adjustment.solarize
    {kFltScale, W::Words4, 41},                     // layer.transform.scale.filter
    {kFltRotate, W::Words2, 43},                    // layer.transform.rotate.filter
    {kFltDiffuse, W::Words4, 99},                   // layer.filter.diffuse
    {kFltLevels, W::Words6, 77},
    {kFltHueSaturation, W::Words4, 83},
    {kFltBrightnessContrast, W::Words4, 80},
    {kFltLumaToAlpha, W::Words2, 107},
    {kFltBlur, W::Words0, 87},
    {kFltBlurMore, W::Words0, 88},
    {kFltRadialBlur, W::Words2, 90},
    {kFltGaussianBlur, W::Words2, 91},
    {kFltTwirl, W::Words2, 57},                     // layer.transform.twirl
    {kFltWaveType0, W::Words2, 58},
    {kFltClouds, W::Words4, 72},                    // layer.draw.clouds
    {kFltPlasma, W::Words4, 74},                    // layer.draw.plasma
    {kFltCloudsRock, W::Words6, 73},
    {kFltTiles, W::Words4, 71},
    {kFltRecLighting, W::Record, 102},
    {kFltWaveType1, W::Words2, 58},
    {kFltInvert, W::Words0, 76},                    // layer.adjustment.invert.filter
    {kFltFlipHorizontal, W::Words0, 51},            // layer.transform.flip.horizontal.filter
    {kFltFlipVertical, W::Words0, 54},              // layer.transform.flip.vertical.filter
    {kFltRotate180, W::Words0, 47},                 // layer.transform.rotate.180.filter
    {kFltWave, W::Words2, 58},
    {kFltMedian, W::Words2, 101},                   // layer.filter.median
};
// clang-format on

struct SCodeIndex {
  // One slot for every possible byte, so a lookup needs no bounds check. -1 means no row; other
  // values are row positions in kCodes.
  std::array<int16_t, 256> at{};
};

// Every slot starts at -1, then each row writes its position under its code. If two rows shared a
// code, the later row would win.
constexpr SCodeIndex buildIndex() {
  SCodeIndex t;
  for (auto& i : t.at) i = -1;
  for (size_t i = 0; i < std::size(kCodes); ++i) t.at[kCodes[i].code] = int16_t(i);
  return t;
}
// Being constexpr, the index is ready before any dynamic initialisation, as the table's own
// comment requires.
constexpr SCodeIndex kIndex = buildIndex();

// A form's position here is its packet type. Both filterPacketType and filterFormOfType convert
// between this position and FilterForm, so the order must match the enumerators.
constexpr uint8_t kTypeOfForm[] = {kPktFilter0, kPktFilter2, kPktFilter4, kPktFilter6, kPktFilterRecord};

}  // namespace

// The span covers the whole table in table order, not code order.
std::span<const SFilterCode> filterCodes() { return kCodes; }

// A negative slot gives null; other slots point into the static table, which lives for the whole
// run.
const SFilterCode* filterCode(uint8_t code) {
  const int16_t i = kIndex.at[code];
  return i < 0 ? nullptr : &kCodes[size_t(i)];
}

// There is no range check, so form must be one of the five positions in kTypeOfForm.
uint8_t filterPacketType(FilterForm form) { return kTypeOfForm[size_t(form)]; }

// When the type is not one of the five filter types, the function returns false and leaves form
// untouched.
bool filterFormOfType(uint8_t packetType, FilterForm& form) {
  for (size_t i = 0; i < std::size(kTypeOfForm); ++i) {
    if (kTypeOfForm[i] == packetType) {
      form = FilterForm(i);
      return true;
    }
  }
  return false;
}

// Record forms have no fixed word count. Other forms have twice their position, so the form at
// position 3 (kPktFilter6's) has 6 words.
uint32_t filterWordCount(FilterForm form) { return form == FilterForm::Record ? 0 : 2 * uint32_t(form); }

// Codes with no row give 0 instead of a packet type.
uint8_t filterPacketTypeOf(uint8_t code) {
  const SFilterCode* c = filterCode(code);
  return c == nullptr ? 0 : filterPacketType(c->form);
}

}  // namespace pg
