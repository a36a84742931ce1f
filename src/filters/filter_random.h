#pragma once
// The process-wide random generator of the filters: one 32-bit state, each
// draw steps it as state * 134775813 + 1 (mod 2^32) and answers
// (state * n) >> 32 for a bound n (so a bound of 0 answers 0). Kernels whose
// pixels must replay (noise, diffuse) set the state to their record's seed
// before the run and draw in a fixed order; nothing else may draw between.
// One user-interface thread.
#include <cstdint>

#include "core/random.h"

namespace pg {

void setFilterRandomState(uint32_t state);
uint32_t filterRandomState();
// One draw in 0 .. n - 1 (0 when n is 0).
uint32_t filterRandom(uint32_t n);

// The state `steps` draws after `state`, found without drawing them: the
// draws of a row of pixels can start where a walk in order would have
// reached, so rows run on any thread in any order.
uint32_t filterRandomStateAfter(uint32_t state, uint64_t steps);

// The generator's arithmetic on a state of its own (one row's draws).
struct SFilterRandomRun {
  uint32_t state;
  uint32_t next(uint32_t n) {
    state = lcgNext(state);
    return mulHigh32(state, n);
  }
};

}  // namespace pg
