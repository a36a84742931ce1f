#include "core/stop_pacer.h"

#include "core/stop_check.h"
#include "platform/clock.h"

namespace pg {

CStopPacer::CStopPacer() : last_(timeGetTime()) {}

bool CStopPacer::due() {
  const uint32_t now = timeGetTime();
  if (now - last_ < kStopAskIntervalMs) return false;  // unsigned: the clock's wrap is harmless
  last_ = now;
  return stopAsked();
}

}  // namespace pg
