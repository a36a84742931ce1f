/*
 * Keeps one band plane in a process-wide slot: a band's destructor offers its plane there, and
 * resize takes the kept plane back before making a new one.
 */
#include "core/kept_band.h"

#include "core/kept_slot.h"

namespace pg {

namespace {

CKeptSlot<std::unique_ptr<TMTC>>& keptSlot() {
  static CKeptSlot<std::unique_ptr<TMTC>> slot;
  return slot;
}

}  // namespace

void releaseKeptBand() noexcept { (void)keptSlot().take(); }

int64_t keptBandBytes() {
  return keptSlot().inspect([](const std::unique_ptr<TMTC>& kept) { return kept ? kept->ByteSize() : int64_t{0}; });
}

CKeptBand::~CKeptBand() {
  if (!plane_ || plane_->ByteSize() > kKeptBandBytes) return;
  // The plane is kept only when the slot is empty; otherwise no swap happens and the plane is
  // freed with this band.
  keptSlot().offer(plane_, [](const std::unique_ptr<TMTC>&, const std::unique_ptr<TMTC>& kept) { return !kept; });
}

bool CKeptBand::resize(int32_t width, int32_t rows) {
  if (!plane_) plane_ = keptSlot().take();
  if (!plane_) plane_ = std::make_unique<TMTC>();
  return plane_->Resize(width, rows) && isPlaneReady(plane_.get());
}

}  // namespace pg
