#include "filters/filter_random.h"

#include "core/random.h"

namespace pg {

namespace {
uint32_t gFilterRandomState = 0;
}  // namespace

void setFilterRandomState(uint32_t state) { gFilterRandomState = state; }
uint32_t filterRandomState() { return gFilterRandomState; }

uint32_t filterRandom(uint32_t n) {
  gFilterRandomState = lcgNext(gFilterRandomState);
  return mulHigh32(gFilterRandomState, n);
}

uint32_t filterRandomStateAfter(uint32_t state, uint64_t steps) {
  // A step is x -> a x + c; `steps` of them, by squaring, are x -> mul x + add.
  uint32_t mul = 1, add = 0;
  uint32_t a = lcgNext(1u) - lcgNext(0u), c = lcgNext(0u);
  for (; steps != 0; steps >>= 1) {
    if ((steps & 1u) != 0) {
      mul *= a;
      add = add * a + c;
    }
    c = c * a + c;
    a *= a;
  }
  return state * mul + add;
}

}  // namespace pg
