#pragma once
// The stroke packets in one table: the begin body, the point of a point
// chunk, and the begin types with what each means, so that the catalogue,
// the stroke recorder and replay read the same description.
//
//   begin (a type of kStrokeBeginTypes), subcode 0: u16 pen kind, u16 mask
//   chunk (type 17, subcode n = 16) and last chunk (type 18, subcode n =
//   0..16): n points of f32 x, f32 y, f32 pressure
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/byte_cursor.h"

namespace pg {

struct SStrokeBeginBody {
  static constexpr size_t kSize = 4;
  uint16_t kind = 0;  // the pen kind of the stroke settings
  uint16_t mask = 0;  // the current mask
  static void fields(CByteCursor& c, SStrokeBeginBody& r) { c.field(r.kind).field(r.mask); }
};

struct SStrokePointBody {
  static constexpr size_t kSize = 12;
  float x = 0, y = 0, pressure = 0;
  static void fields(CByteCursor& c, SStrokePointBody& r) { c.field(r.x).field(r.y).field(r.pressure); }
};

// A stroke begin type. The drawing mode is the replay's: 0 and 1 the older
// walkers, 2 the dab walker, 4 the pen-method engine. A raw begin is the
// unsmoothed one (the stroke settings' straight input): replay switches
// smoothing off for its stroke. Recorded: this system writes it (the others
// occur in older streams and are replayed only; 16 is also the begin the
// replay runs for points that come without one).
struct SStrokeBeginType {
  uint8_t type;
  uint8_t drawMode;
  bool raw;
  bool recorded;
};

// Every begin type.
std::span<const SStrokeBeginType> strokeBeginTypes();
// The row of a packet type; null when the type begins no stroke.
[[nodiscard]] const SStrokeBeginType* strokeBeginType(uint8_t type);
// The type the recorder writes for a stroke of the document's engine level
// (1 the dab walker, 2 the pen-method engine) with or without straight input.
uint8_t recordedStrokeBeginType(int32_t engineLevel, bool raw);

// The begin the replay runs for points without one.
inline constexpr uint8_t kStrokeBeginInternal = 16;

}  // namespace pg
