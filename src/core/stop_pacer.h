#pragma once
// Paces the question whether to stop (core/stop_check.h) by the clock
// (platform/clock.h), for work whose steps take no foreseeable time: a seed
// fill's spans, or the rows of a pass over a whole plane, whose cost follows
// the region rather than the rows. due() is called between steps and asks
// stopAsked() once kStopAskIntervalMs went by since the pacer was made or
// last asked. One pacer is carried through the stages of one operation, so
// a stage's first question comes when it is due, not when the stage starts.
#include <cstdint>

namespace pg {

// The longest, in milliseconds, paced work runs between two questions: well
// inside the fifth of a second a stop may take.
inline constexpr uint32_t kStopAskIntervalMs = 100;

class CStopPacer {
 public:
  CStopPacer();
  // True when the question was due and its answer is to stop.
  [[nodiscard]] bool due();

 private:
  uint32_t last_;
};

}  // namespace pg
