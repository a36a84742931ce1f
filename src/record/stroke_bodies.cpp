/*
 * Holds the stroke-begin packet types in one fixed table and answers two lookups on it: by packet
 * type for replay, and by engine level and raw flag for the recorder, which considers only rows
 * marked recorded. Both scan the same table, so a row added there is seen by both.
 */
#include "record/stroke_bodies.h"

#include "record/packet_catalogue.h"

namespace pg {

namespace {

// The drawing modes of the two engines this system records with.
constexpr uint8_t kDabWalkerMode = 2;
// These two values fill the drawing-mode column of the recorded rows, and recordedStrokeBeginType
// matches on them.
constexpr uint8_t kPenEngineMode = 4;

// type, drawing mode, raw, recorded
constexpr SStrokeBeginType kBeginTypes[] = {
    {kStrokeBeginInternal, 0, false, false},
    {20, 0, true, false},
    {21, 1, false, false},
    {22, 1, true, false},
    {kPktStrokeBeginSimple, kDabWalkerMode, false, true},
    {kPktStrokeBeginSimpleRaw, kDabWalkerMode, true, true},
    {kPktStrokeBeginPen, kPenEngineMode, false, true},
    {kPktStrokeBeginPenRaw, kPenEngineMode, true, true},
};

}  // namespace

std::span<const SStrokeBeginType> strokeBeginTypes() { return kBeginTypes; }

const SStrokeBeginType* strokeBeginType(uint8_t type) {
  // A linear scan that returns the first row whose type matches; the table's types are distinct.
  for (const SStrokeBeginType& t : kBeginTypes)
    if (t.type == type) return &t;
  return nullptr;
}

uint8_t recordedStrokeBeginType(int32_t engineLevel, bool raw) {
  // Any level below 2, zero and negatives included, maps to the dab walker. For example, level 1
  // with raw set yields kPktStrokeBeginSimpleRaw, and level 3 without raw yields
  // kPktStrokeBeginPen.
  const uint8_t mode = engineLevel < 2 ? kDabWalkerMode : kPenEngineMode;
  for (const SStrokeBeginType& t : kBeginTypes)
    if (t.recorded && t.drawMode == mode && t.raw == raw) return t.type;
  // With the table as it stands, every mode and raw pair has a recorded row, so this is reached
  // only if the table changes.
  return 0;
}

}  // namespace pg
