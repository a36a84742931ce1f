#include "io/native_output_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "core/block_pool.h"
#include "io/mapped_stock.h"
#include "io/save_write_way.h"
#include "platform/file_io.h"

namespace pg {

namespace {

// The stages of the files written, kept with their pages present for the
// next save (and aligned as writes past the cache need): memory taken anew
// costs a fault for every fresh page, and on a virtual machine the host backs
// it anew as well. Every stage a file took is kept (64 MiB at most, given back
// when the last document closes): the writer of a save after one stroke
// copies kept blocks faster than a disk lands them, so each such save of a
// large file takes them all, and mapping the ones given back anew made the
// copy into them most of a 70 MB save's processor time.
constexpr size_t kKeptStages = size_t(CNativeOutputFile::kMaxStages);

// Made on first use and never destroyed: stages are given back until the end.
CMappedStock& stageStock() {
  static CMappedStock* const stock = new CMappedStock(size_t(CNativeOutputFile::kStageBytes), kKeptStages);
  return *stock;
}

// A stage from the stock, or mapped anew with its pages made present;
// nullptr when no memory could be had.
uint8_t* newStage() {
  if (uint8_t* const p = stageStock().take(); p != nullptr) return p;
  uint8_t* const p = mapAlignedPages(size_t(CNativeOutputFile::kStageBytes));
  if (p != nullptr) prefaultBlocks(p, size_t(CNativeOutputFile::kStageBytes));
  return p;
}

// Buffered writes ask the system to start writing to the disk once this
// many bytes wait, so that the final sync waits only for the last of them.
constexpr int64_t kWriteBackStretch = int64_t{16} << 20;

static_assert(CNativeOutputFile::kStageBytes % kPastCacheAlign == 0);

// Set and read on the saving thread only (benchmarks and tests).
std::optional<SaveWrites>& saveWritesOverride() {
  static std::optional<SaveWrites> writes;
  return writes;
}

int64_t& saveWritesLeaveAfter() {
  static int64_t bytes = 0;
  return bytes;
}

size_t indexOf(SaveWrites way) { return way == SaveWrites::PastCache ? 0 : 1; }

// What the saves of this process measured of the two ways of writing.
std::mutex& chooserMutex() {
  static std::mutex m;
  return m;
}
CSaveWayChooser& chooser() {
  static CSaveWayChooser c;
  return c;
}

}  // namespace

CNativeOutputFile::CNativeOutputFile(int fd, std::string target, std::string temporary)
    : fd_(fd), target_(std::move(target)), temporary_(std::move(temporary)) {}

std::optional<SaveWrites> setSaveWritesOverride(std::optional<SaveWrites> writes) {
  return std::exchange(saveWritesOverride(), writes);
}

int64_t setSaveWritesLeaveAfter(int64_t bytes) { return std::exchange(saveWritesLeaveAfter(), std::max<int64_t>(bytes, 0)); }

std::unique_ptr<CNativeOutputFile> CNativeOutputFile::create(const std::string& target) {
  if (target.empty()) return nullptr;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    noteFileError(EISDIR);
    return nullptr;
  }
  std::string temporary;
  const int fd = openReplacement(target, temporary);
  if (fd < 0) return nullptr;
  // Until the writer holds the file, a failure must take the temporary away
  // with it: the writer's names are copies, and copies take memory.
  std::unique_ptr<CNativeOutputFile> file;
  try {
    file.reset(new CNativeOutputFile(fd, target, temporary));
  } catch (...) {
    file.reset();
  }
  if (file) {
    file->stages_[0] = newStage();
    file->stageCount_ = file->freeCount_ = file->stages_[0] != nullptr ? 1 : 0;
    file->free_[0] = 0;
    // The way the saves measured faster on this machine (the first saves
    // try both), unless asked otherwise. Where the file system cannot write
    // past its cache, the stages go through it.
    file->measured_ = !saveWritesOverride().has_value();
    SSavePlan plan;
    if (file->measured_) {
      std::lock_guard<std::mutex> lk(chooserMutex());
      plan = chooser().plan();
    } else {
      plan.way = *saveWritesOverride();
      file->leaveAfter_ = saveWritesLeaveAfter();
    }
    file->leaveAbove_ = plan.leaveAbove;
    file->pastCache_ = plan.way == SaveWrites::PastCache && setWritesPastCache(fd, true);
    file->refused_ = plan.way == SaveWrites::PastCache && !file->pastCache_;
    file->firstWay_ = plan.way;
    if (file->stageCount_ > 0) return file;
    noteFileError(ENOMEM);
    file.reset();  // removes the temporary
    return nullptr;
  }
  noteFileError(ENOMEM);  // the writer itself could not be had: the save's message says so
  (void)finishReplacement(fd, temporary, target, false);  // only removes the temporary
  return nullptr;
}

// A file not finished by its writer is removed; the target stays.
CNativeOutputFile::~CNativeOutputFile() { (void)finish(false); }

void CNativeOutputFile::failHere(int64_t offset) {
  std::lock_guard<std::mutex> lk(m_);
  if (failed_.load()) return;
  failedAt_ = offset;
  failed_.store(true, std::memory_order_release);
}

void CNativeOutputFile::noteFailure() const {
  std::lock_guard<std::mutex> lk(m_);
  if (error_ != 0) noteFileError(error_);
}

int64_t CNativeOutputFile::failedAt() const {
  std::lock_guard<std::mutex> lk(m_);
  return failedAt_;
}

int64_t CNativeOutputFile::write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (finished_ || position_ > std::numeric_limits<int64_t>::max() - count) {
    failHere(position_);
    return 0;
  }
  if (failed()) {
    noteFailure();
    return 0;
  }
  const auto* p = static_cast<const uint8_t*>(buffer);
  int64_t left = count;
  while (left > 0) {
    if (current_ < 0 && !takeStage()) {
      noteFailure();
      return 0;
    }
    const int64_t n = std::min(left, kStageBytes - staged_);
    std::memcpy(stages_[size_t(current_)] + staged_, p, size_t(n));
    staged_ += n;
    p += n;
    left -= n;
    position_ += n;
    size_ = std::max(size_, position_);
    if (staged_ == kStageBytes) submit(true);
  }
  return count;
}

bool CNativeOutputFile::takeStage() {
  std::unique_lock<std::mutex> lk(m_);
  if (freeCount_ == 0 && lander_.joinable() && stageCount_ < kMaxStages) {
    // The others wait for the disk: one more stage, if memory allows, taken
    // without holding up the lander.
    lk.unlock();
    uint8_t* const more = newStage();
    lk.lock();
    if (more != nullptr) {
      stages_[size_t(stageCount_)] = more;
      free_[size_t(freeCount_++)] = stageCount_++;
    }
  }
  if (freeCount_ == 0 && !lander_.joinable()) {
    // No thread to land the stages: the oldest lands here.
    lk.unlock();
    landAll(false);
    lk.lock();
  }
  cv_.wait(lk, [&] { return freeCount_ > 0 || failed_.load(); });
  if (failed_.load()) return false;
  current_ = free_[size_t(--freeCount_)];
  stageOffset_ = position_;
  staged_ = 0;
  return true;
}

void CNativeOutputFile::submit(bool startLander) {
  if (current_ < 0) return;
  if (startLander && !threadTried_) {
    threadTried_ = true;
    try {
      lander_ = std::thread([this] { landAll(true); });
    } catch (...) {
      // no thread (or no memory for one): the writer lands the stages itself when it needs one
    }
  }
  {
    std::lock_guard<std::mutex> lk(m_);
    if (staged_ == 0) {
      free_[size_t(freeCount_++)] = current_;
    } else {
      queue_[size_t((queueHead_ + queued_) % kMaxStages)] = SJob{current_, stageOffset_, staged_};
      ++queued_;
    }
  }
  current_ = -1;
  cv_.notify_all();
}

void CNativeOutputFile::landAll(bool ownThread) {
  std::unique_lock<std::mutex> lk(m_);
  for (;;) {
    if (ownThread) cv_.wait(lk, [&] { return queued_ > 0 || stop_; });
    if (queued_ == 0) return;
    const SJob job = queue_[size_t(queueHead_)];
    const bool write = !failed_.load() && !stop_;
    lk.unlock();
    if (write) land(job);
    lk.lock();
    queueHead_ = (queueHead_ + 1) % kMaxStages;
    --queued_;
    free_[size_t(freeCount_++)] = job.stage;
    cv_.notify_all();
    if (!ownThread) return;
  }
}

bool CNativeOutputFile::writeJob(const SJob& job, int64_t& done) {
  const uint8_t* const data = stages_[size_t(job.stage)];
  done = 0;
  // The whole blocks of a stage that starts on one go past the cache, the
  // rest (the file's last bytes, or after a seek) through it.
  const int64_t direct = pastCache_ && job.offset % kPastCacheAlign == 0 ? job.bytes / kPastCacheAlign * kPastCacheAlign : 0;
  if (direct > 0) {
    bool dropped = false;
    if (!setWritesPastCache(fd_, true)) return false;
    done = writeFullyAt(fd_, data, direct, job.offset, &dropped);
    if (dropped) {
      pastCache_ = false;  // refused: the rest goes through the cache
      refused_ = true;
    }
    if (done != direct) return false;
  }
  if (done < job.bytes) {
    if (!setWritesPastCache(fd_, false)) return false;
    const int64_t rest = job.bytes - done;
    const int64_t w = writeFullyAt(fd_, data + done, rest, job.offset + done);
    done += w;
    if (w != rest) return false;
    // The disk takes what went through the cache while the rest is still
    // being packed: the final sync then waits only for the last stretch.
    // A hint only, so a refusal changes nothing.
    const int64_t end = job.offset + done;
    if (end - writeBackFrom_ >= kWriteBackStretch) {
      (void)::sync_file_range(fd_, static_cast<off_t>(writeBackFrom_), static_cast<off_t>(end - writeBackFrom_),
                              SYNC_FILE_RANGE_WRITE);
      writeBackFrom_ = end;
    }
  }
  return true;
}

void CNativeOutputFile::weighTry(SaveWrites way, int64_t landedTo) {
  if (left_ || refused_) return;
  const size_t k = indexOf(way);
  if (measured_) {
    if (!firstPace_.leaves(leaveAbove_)) return;
  } else if (leaveAfter_ == 0 || wayBytes_[k] < leaveAfter_) {
    return;
  }
  left_ = true;
  pastCache_ = way == SaveWrites::Buffered && setWritesPastCache(fd_, true);
  // What went through the cache goes to the disk now, beside the rest, not
  // all in the sync at the end.
  if (way == SaveWrites::Buffered && landedTo > writeBackFrom_) {
    (void)::sync_file_range(fd_, static_cast<off_t>(writeBackFrom_), static_cast<off_t>(landedTo - writeBackFrom_),
                            SYNC_FILE_RANGE_WRITE);  // a hint, as in writeJob
    writeBackFrom_ = landedTo;
  }
}

void CNativeOutputFile::land(const SJob& job) {
  const SaveWrites way = pastCache_ ? SaveWrites::PastCache : SaveWrites::Buffered;
  const auto t0 = std::chrono::steady_clock::now();
  int64_t done = 0;
  const bool ok = writeJob(job, done);
  const size_t k = indexOf(way);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  waySeconds_[k] += seconds;
  wayBytes_[k] += done;
  if (!left_) firstPace_.add(done, seconds);
  if (ok) {
    weighTry(way, job.offset + job.bytes);
    askSync(job.offset, job.bytes);
    return;
  }
  const int error = lastFileError();
  std::lock_guard<std::mutex> lk(m_);
  if (failed_.load()) return;
  failedAt_ = job.offset + done;
  error_ = error;
  failed_.store(true, std::memory_order_release);
}

void CNativeOutputFile::askSync(int64_t offset, int64_t bytes) {
  unsyncedFrom_ = std::min(unsyncedFrom_, offset);
  unsyncedBytes_ += bytes;
  if (unsyncedBytes_ < kSyncStretch) return;
  if (!syncerTried_) {
    syncerTried_ = true;
    try {
      syncer_ = std::thread([this] { syncAll(); });
    } catch (...) {
      // no thread (or no memory for one): the sync before the rename makes all of it durable
    }
  }
  if (!syncer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lk(m_);
    // Only while the writer is behind (no other stage waits to land): a
    // sync beside writes that wait slows them as much as it saves at the
    // end, as the journal's commit holds up the writes that allocate.
    if (queued_ > 1 || writesEnded_) return;
    ++syncAsks_;
    syncFrom_ = std::min(syncFrom_, unsyncedFrom_);
  }
  unsyncedFrom_ = std::numeric_limits<int64_t>::max();
  unsyncedBytes_ = 0;
  syncCv_.notify_one();
}

void CNativeOutputFile::syncAll() {
  std::unique_lock<std::mutex> lk(m_);
  for (;;) {
    syncCv_.wait(lk, [&] { return (syncAsks_ > syncsMade_ && !writesEnded_) || syncStop_; });
    // Once stopped (the file finished or failed), the sync before the
    // rename covers whatever is left.
    if (syncStop_ || failed_.load()) return;
    const int64_t asks = syncAsks_;
    const int64_t from = syncFrom_;
    syncFrom_ = std::numeric_limits<int64_t>::max();
    lk.unlock();
    // A failed sync is told once: the one before the rename would not see
    // it again, so the file fails here, at the first byte it may have lost.
    const bool synced = syncWrittenData(fd_);
    const int error = synced ? 0 : lastFileError();
    lk.lock();
    syncsMade_ = asks;
    if (!synced && !failed_.load()) {
      failedAt_ = from;
      error_ = error;
      failed_.store(true, std::memory_order_release);
      cv_.notify_all();  // a writer waiting for a stage sees the failure
    }
  }
}

void CNativeOutputFile::endWrites() {
  std::lock_guard<std::mutex> lk(m_);
  writesEnded_ = true;
}

bool CNativeOutputFile::flush() {
  if (finished_) return false;
  submit(false);  // a file written in one stage lands it here, without a thread
  {
    std::unique_lock<std::mutex> lk(m_);
    if (!lander_.joinable()) {
      lk.unlock();
      while (queued_ > 0) landAll(false);  // no other thread touches the queue
      lk.lock();
    }
    cv_.wait(lk, [&] { return queued_ == 0; });
  }
  if (!failed()) return true;
  noteFailure();
  return false;
}

int64_t CNativeOutputFile::seek(int64_t offset, SeekOrigin origin) {
  if (finished_ || failed()) return -1;
  const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position_ : size_;
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0) return -1;
  // The bytes before land first (jobs land in the order handed over); the
  // next stage starts at the new position.
  submit(false);
  position_ = base + offset;
  return position_;
}

void CNativeOutputFile::stopLander() {
  {
    std::lock_guard<std::mutex> lk(m_);
    stop_ = true;
  }
  cv_.notify_all();
  if (lander_.joinable()) lander_.join();
  {
    std::lock_guard<std::mutex> lk(m_);
    syncStop_ = true;
  }
  syncCv_.notify_all();
  if (syncer_.joinable()) syncer_.join();
  // Whatever was not landed is dropped with the file.
  for (int k = 0; k < stageCount_; ++k) stageStock().give(stages_[size_t(k)]);
  stageCount_ = 0;
}

bool CNativeOutputFile::finish(bool ok) {
  if (finished_) return false;
  if (ok) ok = flush();
  finished_ = true;
  stopLander();
  const auto syncStart = std::chrono::steady_clock::now();
  const bool replaced = finishReplacement(fd_, temporary_, target_, ok && !failed());
  if (replaced && measured_) {
    // The time of the writes: the landing of the stages, and the sync and
    // renames after them, which count for the way that wrote the end of the
    // file (a save that left its first way counts that way's landing alone).
    const double endSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - syncStart).count();
    const size_t first = indexOf(firstWay_);
    const size_t second = 1 - first;
    std::lock_guard<std::mutex> lk(chooserMutex());
    if (refused_) {
      // The file system writes through its cache only.
      chooser().record(SaveWrites::Buffered, size_, waySeconds_[0] + waySeconds_[1] + endSeconds);
    } else if (left_) {
      chooser().recordLeft(firstWay_, wayBytes_[first], waySeconds_[first], wayBytes_[second],
                           waySeconds_[second] + endSeconds);
    } else {
      chooser().record(firstWay_, size_, waySeconds_[first] + endSeconds);
    }
  }
  return replaced;
}

SaveWrites fasterSaveWrites() {
  std::lock_guard<std::mutex> lk(chooserMutex());
  return chooser().faster();
}

void releaseKeptStages() { stageStock().releaseBeyond(0); }
uint64_t keptStageBytes() { return stageStock().bytes(); }

}  // namespace pg
