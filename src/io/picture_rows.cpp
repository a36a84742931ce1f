#include "io/picture_rows.h"

#include <algorithm>
#include <mutex>

namespace pg {

namespace {

// The band of the last read, kept for the next with its pages: memory new to
// the process costs a fault on every page at its first touch (on a virtual
// machine a band of a photo's width so cost as much as a tenth of its
// decode). A band up to kKeptBandBytes is kept; a picture of the same width
// takes it as it is.
constexpr int64_t kKeptBandBytes = int64_t{2} << 20;

struct SKeptBand {
  std::mutex lock;
  std::unique_ptr<TMTC> band;
};

SKeptBand& keptBand() {
  static SKeptBand kept;
  return kept;
}

}  // namespace

CPictureRows::~CPictureRows() {
  if (!band_ || band_->ByteSize() > kKeptBandBytes) return;
  SKeptBand& kept = keptBand();
  const std::lock_guard<std::mutex> guard(kept.lock);
  if (!kept.band) kept.band = std::move(band_);
}

bool CPictureRows::start(int32_t width, int32_t height) {
  height_ = height;
  if (bands_ == nullptr) return out_.Resize(width, height) && isPlaneReady(&out_);
  {
    SKeptBand& kept = keptBand();
    const std::lock_guard<std::mutex> guard(kept.lock);
    band_ = std::move(kept.band);
  }
  if (!band_) band_ = std::make_unique<TMTC>();
  if (!band_->Resize(width, std::min(kPictureBandRows, height)) || !isPlaneReady(band_.get())) return false;
  if (read_ != nullptr) read_->banded = true;
  return bands_->start(width, height);
}

}  // namespace pg
