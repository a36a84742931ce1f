#include "platform/kept_float_environment.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define PG_HAS_SSE_CONTROL 1
#endif

namespace pg {

CKeptFloatEnvironment::CKeptFloatEnvironment() {
  noted_ = std::fegetenv(&env_) == 0;
#ifdef PG_HAS_SSE_CONTROL
  sseControl_ = _mm_getcsr();
#endif
}

CKeptFloatEnvironment::~CKeptFloatEnvironment() { putBack(); }

void CKeptFloatEnvironment::putBack() const {
  // Refused: nothing better to do than go on with what there is.
  if (noted_) (void)std::fesetenv(&env_);
#ifdef PG_HAS_SSE_CONTROL
  _mm_setcsr(sseControl_);
#endif
}

}  // namespace pg
