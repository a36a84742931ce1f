#include "record/kept_picture_rows.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#include "core/blend_arith.h"

namespace pg {

// The source run on a thread of its own, handing its rows over as reads ask
// for them: inside each band it waits for the read that wants its bytes, so
// that a band is copied out only while the decoder still holds it.
class CKeptPictureRows::CSourceRun {
 public:
  CSourceRun(const BandSource& source, int32_t width) : rowBytes_(4 * uint64_t(width)), width_(width) {
    thread_ = std::thread([this, source] {
      (void)source([this](const TMTC& band, int32_t y, int32_t rows) { return take(band, y, rows); });
      const std::lock_guard<std::mutex> guard(lock_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  ~CSourceRun() {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      cancelled_ = true;
      changed_.notify_all();
    }
    thread_.join();
  }
  CSourceRun(const CSourceRun&) = delete;
  CSourceRun& operator=(const CSourceRun&) = delete;

  // Bytes [at, at + count) of the rows into `into`, once the run reaches
  // them; false when it is past `at` or ends (or fails) before the last.
  [[nodiscard]] bool read(uint64_t at, uint32_t count, uint8_t* into) {
    std::unique_lock<std::mutex> hold(lock_);
    if (ended_ || at < passed_) return false;
    into_ = into;
    from_ = at;
    to_ = at + count;
    made_ = 0;
    asked_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return !asked_ || ended_; });
    const bool whole = !asked_ && made_ == count;
    asked_ = false;
    return whole;
  }

 private:
  // On the run's thread: the band's bytes to the reads that want them, in
  // order; the bytes nobody asks for before the reads go past are let go.
  [[nodiscard]] bool take(const TMTC& band, int32_t y, int32_t rows) {
    const uint64_t bandFrom = uint64_t(y) * rowBytes_, bandTo = bandFrom + uint64_t(rows) * rowBytes_;
    std::unique_lock<std::mutex> hold(lock_);
    if (y < 0 || rows < 1 || band.Width < width_ || band.Height < rows || bandFrom != next_) return false;
    next_ = bandTo;
    while (passed_ < bandTo) {
      changed_.wait(hold, [this] { return asked_ || cancelled_; });
      if (cancelled_) return false;
      passed_ = std::max(passed_, from_);
      const uint64_t end = std::min(to_, bandTo);
      for (uint64_t at = passed_; at < end;) {
        const auto row = static_cast<int32_t>((at - bandFrom) / rowBytes_);
        const uint64_t inRow = (at - bandFrom) % rowBytes_;
        const uint64_t n = std::min(end - at, rowBytes_ - inRow);
        std::memcpy(into_ + (at - from_), static_cast<const uint8_t*>(band.PixelAddress(0, row)) + inRow, size_t(n));
        made_ += n;
        at += n;
      }
      passed_ = std::max(passed_, std::min(to_, bandTo));
      if (to_ <= bandTo) {
        asked_ = false;  // the read has its bytes
        changed_.notify_all();
      }
    }
    return true;
  }

  const uint64_t rowBytes_;
  const int32_t width_;
  std::mutex lock_;
  std::condition_variable changed_;
  uint64_t next_ = 0;    // where the next band's bytes begin
  uint64_t passed_ = 0;  // the rows' bytes before this are behind the run
  // The read waiting: bytes [from_, to_) into into_, made_ of them so far.
  bool asked_ = false;
  uint8_t* into_ = nullptr;
  uint64_t from_ = 0, to_ = 0, made_ = 0;
  bool ended_ = false, cancelled_ = false;
  std::thread thread_;
};

CKeptPictureRows::CKeptPictureRows() = default;

CKeptPictureRows::~CKeptPictureRows() {
  const std::lock_guard<std::mutex> guard(runLock_);
  run_.reset();
}

bool CKeptPictureRows::start(int32_t width, int32_t height) {
  width_ = height_ = 0;
  bytes_ = 0;
  rowsPut_ = 0;
  opaque_ = true;
  blocks_.clear();
  filled_.clear();
  rowPut_.clear();
  endsOnly_ = false;
  source_ = nullptr;
  firstPixel_.clear();
  uniform_.clear();
  {
    const std::lock_guard<std::mutex> guard(runLock_);
    run_.reset();
  }
  if (width < 1 || height < 1) return false;
  const uint64_t bytes = 4 * uint64_t(width) * uint64_t(height);
  const uint64_t count = (bytes + kBlockBytes - 1) / kBlockBytes;
  // The blocks themselves are had as their first rows come, on the thread
  // that puts them (beside the decoder), not before the read begins.
  try {
    blocks_.resize(count);
    filled_.assign(count, 0);
    rowPut_.assign(static_cast<size_t>(height), false);
  } catch (const std::bad_alloc&) {
    blocks_.clear();
    return false;
  }
  width_ = width;
  height_ = height;
  bytes_ = bytes;
  return true;
}

void CKeptPictureRows::copyEndsOnly() {
  if (rowsPut_ > 0 || blocks_.empty()) return;
  try {
    firstPixel_.assign(blocks_.size(), 0);
    uniform_.assign(blocks_.size(), false);
  } catch (const std::bad_alloc&) {
    return;  // every block is copied
  }
  endsOnly_ = true;
}

void CKeptPictureRows::makeAgainBy(BandSource source) {
  if (endsOnly_) source_ = std::move(source);
}

void CKeptPictureRows::noteRun(size_t index, uint32_t offset, const uint8_t* from, uint32_t n) {
  (void)offset;  // blocks and rows start on a pixel: any run is whole pixels
  uint32_t first = 0;
  if (filled_[index] == 0) {
    std::memcpy(&first, from, 4);
    firstPixel_[index] = first;
    uniform_[index] = true;
  } else if (!uniform_[index]) {
    return;
  } else {
    first = firstPixel_[index];
  }
  // Compared a pixel at a time without a branch: the run is still in the
  // cache, having just been put into the tiles.
  uint32_t differ = 0;
  for (uint32_t i = 0; i + 4 <= n; i += 4) {
    uint32_t p;
    std::memcpy(&p, from + i, 4);
    differ |= p ^ first;
  }
  uniform_[index] = differ == 0;
}

bool CKeptPictureRows::putRows(const TMTC& band, int32_t y, int32_t count) {
  if (y < 0 || count < 1 || count > height_ - y || band.Width < width_ || band.Height < count) return false;
  const uint32_t rowBytes = 4 * uint32_t(width_);
  for (int32_t r = 0; r < count; ++r)
    if (rowPut_[static_cast<size_t>(y + r)]) return false;
  for (int32_t r = 0; r < count; ++r) {
    rowPut_[static_cast<size_t>(y + r)] = true;
    const auto* from = static_cast<const uint8_t*>(band.PixelAddress(0, r));
    // The AND of the row's pixels, without a branch a pixel: its alpha is
    // full only where every pixel's is.
    const uint32_t* pixels = band.pixelAt(0, r);
    uint32_t all = 0xFFFFFFFFu;
    for (int32_t x = 0; x < width_; ++x) all &= pixels[x];
    opaque_ = opaque_ && pixelAlpha(all) == 255;
    uint64_t at = uint64_t(y + r) * rowBytes;
    for (uint32_t done = 0; done < rowBytes;) {
      const auto index = static_cast<size_t>(at / kBlockBytes);
      const auto offset = static_cast<uint32_t>(at % kBlockBytes);
      const uint32_t n = std::min(rowBytes - done, kBlockBytes - offset);
      if (endsOnly_ && !keptBlock(index)) {
        noteRun(index, offset, from + done, n);
        filled_[index] += n;
        done += n;
        at += n;
        continue;
      }
      std::unique_ptr<CMemSeg>& slot = blocks_[index];
      if (!slot) {
        try {
          slot = std::make_unique<CMemSeg>();
        } catch (const std::bad_alloc&) {
          return false;
        }
        if (!slot->allocate(kBlockBytes, false)) return false;
      }
      CMemSeg& block = *slot;
      if (block.copyIn(offset, from + done, n) != n) return false;
      filled_[index] += n;
      // A full block of one pixel keeps the pixel alone (a flat picture's
      // rows then cost no memory); the last block is never full.
      if (filled_[index] == kBlockBytes) (void)block.packIfRepeating();
      done += n;
      at += n;
    }
  }
  rowsPut_ += count;
  return true;
}

bool CKeptPictureRows::read(uint64_t at, uint32_t count, uint8_t* into) const {
  if (at > bytes_ || count > bytes_ - at) return false;
  while (count > 0) {
    const auto index = static_cast<size_t>(at / kBlockBytes);
    const auto offset = static_cast<uint32_t>(at % kBlockBytes);
    if (endsOnly_ && !keptBlock(index)) {
      // The run of blocks not kept from here, read through the source.
      size_t last = index;
      while (last + 1 < blocks_.size() && !keptBlock(last + 1) && uint64_t(last + 1) * kBlockBytes < at + count) ++last;
      const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, uint64_t(last + 1) * kBlockBytes - at));
      if (!readMadeAgain(at, n, into)) return false;
      into += n;
      at += n;
      count -= n;
      continue;
    }
    const uint32_t n = std::min(count, kBlockBytes - offset);
    if (!blocks_[index] || blocks_[index]->copyOut(offset, into, n) != n) return false;
    into += n;
    at += n;
    count -= n;
  }
  return true;
}

bool CKeptPictureRows::repeats(uint64_t at, uint32_t count, uint8_t (&pattern)[4]) const {
  if (count == 0 || at > bytes_ || count > bytes_ - at) return false;
  uint8_t pixel[4] = {};
  for (size_t index = static_cast<size_t>(at / kBlockBytes); index <= static_cast<size_t>((at + count - 1) / kBlockBytes);
       ++index) {
    uint8_t first[4];
    if (endsOnly_ && !keptBlock(index)) {
      if (filled_[index] != kBlockBytes || !uniform_[index]) return false;
      std::memcpy(first, &firstPixel_[index], 4);
    } else {
      if (!blocks_[index]) return false;
      const CMemSeg& block = *blocks_[index];
      // Blocks start on a pixel: a repeating one's first bytes are its pixel.
      if (!block.isRepeating() || block.copyOut(0, first, 4) != 4) return false;
    }
    if (index > static_cast<size_t>(at / kBlockBytes) && std::memcmp(first, pixel, 4) != 0) return false;
    std::memcpy(pixel, first, 4);
  }
  for (uint32_t i = 0; i < 4; ++i) pattern[i] = pixel[(at + i) % 4];
  return true;
}

bool CKeptPictureRows::readMadeAgain(uint64_t at, uint32_t count, uint8_t* into) const {
  if (!source_) return false;
  const std::lock_guard<std::mutex> guard(runLock_);
  if (!run_ || !run_->read(at, count, into)) {
    // None under way, or past these bytes: the source runs from the top.
    run_.reset();
    try {
      run_ = std::make_unique<CSourceRun>(source_, width_);
    } catch (const std::exception&) {  // no thread or no memory
      return false;
    }
    if (!run_->read(at, count, into)) {
      run_.reset();
      return false;
    }
  }
  // Read to the end of the rows made again: the run is of no further use.
  if (at + count >= uint64_t(blocks_.size() - kEndBlocks) * kBlockBytes) run_.reset();
  return true;
}

}  // namespace pg
