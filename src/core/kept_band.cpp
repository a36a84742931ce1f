#include "core/kept_band.h"

#include <mutex>

namespace pg {

namespace {

struct SKeptSlot {
  std::mutex lock;
  std::unique_ptr<TMTC> plane;
};

SKeptSlot& keptSlot() {
  static SKeptSlot slot;
  return slot;
}

}  // namespace

CKeptBand::~CKeptBand() {
  if (!plane_ || plane_->ByteSize() > kKeptBandBytes) return;
  SKeptSlot& slot = keptSlot();
  const std::lock_guard<std::mutex> guard(slot.lock);
  if (!slot.plane) slot.plane = std::move(plane_);
}

bool CKeptBand::resize(int32_t width, int32_t rows) {
  if (!plane_) {
    SKeptSlot& slot = keptSlot();
    const std::lock_guard<std::mutex> guard(slot.lock);
    plane_ = std::move(slot.plane);
  }
  if (!plane_) plane_ = std::make_unique<TMTC>();
  return plane_->Resize(width, rows) && isPlaneReady(plane_.get());
}

}  // namespace pg
