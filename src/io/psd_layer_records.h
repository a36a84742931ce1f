#pragma once
// The layer records of a PSD file and their channels: rectangles, blend
// keys, opacities, masks (with their density and feather), the tagged
// blocks that make a record a group's edge, a fill layer, an adjustment or
// a shape, and each channel's rows proven whole (psd_channel_rows.h).
// Records are kept bottom to top, as the file stores them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/chunk_head.h"
#include "io/psd_channel_rows.h"

namespace pg {

struct SPsdRect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  int64_t width() const { return int64_t{right} - left; }
  int64_t height() const { return int64_t{bottom} - top; }
  bool empty() const { return width() <= 0 || height() <= 0; }
};

// Layer mask flags.
inline constexpr uint32_t kPsdMaskRelative = 1;  // the rectangle is given from the layer's corner
inline constexpr uint32_t kPsdMaskDisabled = 2;
inline constexpr uint32_t kPsdMaskInverted = 4;
inline constexpr uint32_t kPsdMaskFromVector = 8;  // the rows are a vector mask drawn by the writer
inline constexpr uint32_t kPsdMaskHasParams = 16;

// A mask: its rows cover rect; fill (0 or 255) everywhere else.
struct SPsdMask {
  SPsdRect rect;
  uint32_t fill = 255, flags = 0;
  bool stated = false;
  float density = 1.0f;  // how far the mask hides: 1 as its values say, 0 not at all
  double feather = 0.0;  // the blur the mask is seen through, in pixels
};

// What a record is, from its tagged blocks.
enum class PsdRecordKind : uint8_t {
  Pixels,        // its channels are the picture (also text, smart objects, shapes drawn by the writer)
  GroupEnd,      // the bottom edge of a group: the records above it up to its head belong to it
  GroupHead,     // a group's own record: its blend key, opacity, visibility and masks
  SolidFill,     // a solid colour fill layer
  GradientFill,  // a gradient fill layer
  PatternFill,   // a pattern fill layer
  Adjustment,    // an adjustment layer: changes what lies below it
};

// Channel slots: red, green, blue, transparency, the user mask (id -2), the
// real user mask beside a vector mask (id -3).
enum EPsdSlot : int { kPsdRed, kPsdGreen, kPsdBlue, kPsdAlpha, kPsdMask, kPsdRealMask, kPsdSlotCount };

struct SPsdLayerRecord {
  SPsdRect rect;
  uint32_t opacity = 255, fillOpacity = 255, flags = 0, blendKey = 0;
  bool clipped = false;
  SPsdMask masks[2];  // for the slots kPsdMask and kPsdRealMask
  PsdRecordKind kind = PsdRecordKind::Pixels;
  uint32_t groupKey = 0;     // a group head's own blend key when its section block names one
  bool vectorMask = false;   // a vector mask, drawn only where the writer stored its rows
  bool fillColourKnown = false;
  float fillColour[3] = {0, 0, 0};  // a solid fill's red, green, blue
  bool blendRanges = false;  // blend-if ranges that narrow what the layer shows
  bool effects = false;      // layer effects (shadows, glows, strokes ...), which are not drawn
  bool artboard = false;     // an artboard: its background and its clip are not drawn
  bool maskLeftOut = false;  // a mask whose rectangle no picture can have, left out
  std::string name;          // UTF-8
  CPsdChannelRows rows[kPsdSlotCount];
  bool has[kPsdSlotCount] = {};

  bool hidden() const { return (flags & 2) != 0; }
  bool hasColour() const { return has[kPsdRed] && has[kPsdGreen] && has[kPsdBlue]; }
};

// The records and channels of the layer and mask information (after its
// length) of an RGB file of 8 or 16 bits: the layer info block, or when that
// is empty, an "Lr16" block among the section's tagged blocks. kRcVersion
// when the section holds no layers; kRcShortRead only where the section ends
// before what it states; kRcDataNotValid with `invalid` naming the field
// that holds what the format does not define (a blend signature of other
// bytes, a compression, a channel count, a layer's rectangle).
[[nodiscard]] FileResult readPsdLayerRecords(const uint8_t* section, size_t size, uint32_t depth,
                                             std::vector<SPsdLayerRecord>& layers, std::string& invalid);

}  // namespace pg
