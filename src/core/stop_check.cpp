/*
 * A per-thread chain of stop questions: each CStopCheck links over the innermost one and restores
 * it when destroyed, and stopAsked walks the chain.
 */
#include "core/stop_check.h"

#include <utility>

namespace pg {

namespace {
thread_local CStopCheck* tInnermost = nullptr;
}  // namespace

CStopCheck::CStopCheck(std::function<bool()> asked) : asked_(std::move(asked)), outer_(tInnermost) {
  tInnermost = this;
}

CStopCheck::~CStopCheck() { tInnermost = outer_; }

// Checks made inside the hold link to null, so only they are asked until it ends.
CStopHold::CStopHold() : held_(tInnermost) { tInnermost = nullptr; }

CStopHold::~CStopHold() { tInnermost = held_; }

bool stopAsked() {
  for (CStopCheck* c = tInnermost; c != nullptr; c = c->outer_)
    if (c->asked_ && c->asked_()) return true;
  return false;
}

}  // namespace pg
