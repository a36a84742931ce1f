#pragma once
// The file a native document is written to: a temporary file beside the
// target, renamed over it only when the writer finishes with the file whole,
// so that a failed save leaves the old file as it was.
//
// Unlike a plain file stream it lands its bytes on a thread of its own while
// the writer goes on (packing the next tiles on the same cores): what is
// written is copied into a few large stages, and each full stage is handed to
// that thread, which writes it at its place in the file. A save after one
// stroke is bound by the disk, and is weighed against a synced write of the
// same bytes (bench/README.md): through the system's cache, with one sync
// before the rename, it came within 0.78-0.84 of that write at 70 to 285 MB,
// while full stages written straight to the disk past the cache took
// 0.92-1.43 times it in the same runs. But a buffered save waits, as the
// synced write does, on the pages it copies into, and when the host of a
// virtual machine backs them anew, one took 1.2-4 s where past the cache
// took 0.2-0.6 s; past the cache (where the file system allows) also
// spares the core that copies every byte into the cache. So the first save
// goes past the cache, each save's landing is timed, and the saves take
// the way that measured faster on this machine (io/save_write_way.h); a
// save through the cache whose copy into it lands slower than the writes
// past it would goes past it for the rest of the file. A benchmark may ask
// for either way (setSaveWritesOverride).
// The file's bytes, and how durable they are when finish() answers, are the
// same either way, or with the way changed within the file.
//
// A write therefore lands some time after the call that made it, and a
// failure shows at a later call: flush() waits for everything written so far
// and answers whether it landed, and failedAt() tells where the first byte
// that did not lies, so that the writer can name the part of the file it
// belongs to. After a failure nothing more is asked of the disk.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/streams.h"
#include "io/save_write_way.h"

namespace pg {


class CNativeOutputFile final : public CStream {
 public:
  // Creates the temporary file beside target; nullptr when it cannot be made
  // (or target names a folder, or there is no memory for a stage).
  [[nodiscard]] static std::unique_ptr<CNativeOutputFile> create(const std::string& target);
  // Removes the temporary file unless finish() renamed it.
  ~CNativeOutputFile() override;
  CNativeOutputFile(const CNativeOutputFile&) = delete;
  CNativeOutputFile& operator=(const CNativeOutputFile&) = delete;

  // Nothing is read back.
  [[nodiscard]] int64_t read(void*, int64_t) override { return 0; }
  // Takes the bytes (copied at once); 0 once the file is known to have failed.
  [[nodiscard]] int64_t write(const void* buffer, int64_t count) override;
  [[nodiscard]] int64_t seek(int64_t offset, SeekOrigin origin) override;
  [[nodiscard]] int64_t position() const override { return position_; }
  [[nodiscard]] int64_t size() const override { return size_; }

  // Hands everything written so far to the system and waits until it
  // landed; false when any of it did not (the file has then failed).
  [[nodiscard]] bool flush();
  // A write or seek is known to have failed: the file cannot be trusted any
  // more (flush() tells of writes not known yet).
  [[nodiscard]] bool failed() const { return failed_.load(std::memory_order_acquire); }
  // Once failed(): the offset of the first byte that did not land (or where
  // the call that failed would have written). -1 before.
  [[nodiscard]] int64_t failedAt() const;

  // Nothing more will be written: what is left to land is made durable by
  // finish's sync alone, not by one of its own just before.
  void endWrites();

  // With ok and no failure: writes what is left, makes the file durable and
  // renames it over the target. Otherwise removes it. Answers whether the
  // target was replaced. The replaced file's storage is given back on a
  // thread of its own.
  [[nodiscard]] bool finish(bool ok);

  // The stages: each is handed over full (a multiple of the alignment that
  // writes past the cache need), and while one is written the writer fills
  // the next ones. A file starts with one (a small file needs no more) and
  // takes another whenever none is free, up to kMaxStages: a disk that falls
  // behind (other programs writing too) then does not hold up the writer,
  // whose thread packs as well.
  static constexpr int64_t kStageBytes = int64_t{2} << 20;
  static constexpr int kMaxStages = 32;
  // What landed is made durable a stretch at a time, on a thread of its own
  // while the rest is packed (when no other stage waits to land), so that the
  // sync before the rename waits only for the last stretch. That sync is where the disk takes the
  // bytes for good: under a virtual machine the host writes them back then,
  // and at the end of a 285 MB save it waited 150-250 ms for all of them,
  // the cores that packed the save idle (about 20 ms for the last stretch).
  static constexpr int64_t kSyncStretch = int64_t{32} << 20;

 private:
  struct SJob {
    int stage = -1;
    int64_t offset = 0;
    int64_t bytes = 0;
  };

  CNativeOutputFile(int fd, std::string target, std::string temporary);
  // A stage to fill from position_ on; false when the file failed first.
  [[nodiscard]] bool takeStage();
  // Hands the stage being filled (if any bytes are in it) to the lander,
  // started first when asked (a file of one stage needs none).
  void submit(bool startLander);
  // Notes a failure of the file's own at offset (none of the disk's).
  void failHere(int64_t offset);
  // Tells the calling thread why the file failed (the lander saw it).
  void noteFailure() const;
  // The lander's loop on its own thread; on the writer's (no thread was
  // started, or none could be had) it lands the oldest job, if any.
  void landAll(bool ownThread);
  void land(const SJob& job);
  // Writes the job the way the lander writes now; false when a write failed
  // (done tells how many of its bytes landed).
  [[nodiscard]] bool writeJob(const SJob& job, int64_t& done);
  // After a job landed the way, up to landedTo: whether the file goes on
  // that way or leaves it for the other (once).
  void weighTry(SaveWrites way, int64_t landedTo);
  // After bytes landed: asks the syncer to make what landed so far durable
  // once another stretch of it did (started when first needed).
  void askSync(int64_t offset, int64_t bytes);
  // The syncer's loop on its own thread.
  void syncAll();
  // Stops the lander and the syncer and gives the stages back.
  void stopLander();

  int fd_;
  std::string target_;
  std::string temporary_;
  // The writer's side.
  int64_t position_ = 0;  // where the next byte goes
  int64_t size_ = 0;
  int current_ = -1;         // the stage being filled, or none
  int64_t stageOffset_ = 0;  // where its first byte goes in the file
  int64_t staged_ = 0;       // its bytes
  bool finished_ = false;
  bool threadTried_ = false;
  // The stages had so far: the writer adds one under m_ while the lander
  // runs, and the lander reads a stage's address after taking its job under m_.
  std::array<uint8_t*, kMaxStages> stages_{};
  int stageCount_ = 0;
  // Shared with the lander, guarded by m_.
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::array<SJob, kMaxStages> queue_{};  // a ring of the jobs handed over, in file order
  int queueHead_ = 0;
  int queued_ = 0;
  std::array<int, kMaxStages> free_{};  // stages neither filled, waiting nor being written
  int freeCount_ = 0;
  bool stop_ = false;
  int64_t failedAt_ = -1;
  int error_ = 0;  // the system's error number of the failure, when it told one
  std::atomic<bool> failed_{false};
  // The save counts in the choice of the way (no override asked for one).
  bool measured_ = false;
  // The syncer's, guarded by m_: the syncs asked for and made, and the
  // first offset landed since the last sync made (where a failed sync is
  // told to have failed).
  int64_t syncAsks_ = 0;
  int64_t syncsMade_ = 0;
  int64_t syncFrom_ = std::numeric_limits<int64_t>::max();
  bool writesEnded_ = false;
  bool syncStop_ = false;
  std::condition_variable syncCv_;
  // The lander's own.
  bool pastCache_ = false;  // full stages go past the system's cache
  bool refused_ = false;    // the file system refused writes past its cache
  // Landing the first way slower than this (seconds a gigabyte,
  // CSaveWayChooser::leaves), the rest goes the other way.
  double leaveAbove_ = std::numeric_limits<double>::infinity();
  bool left_ = false;
  int64_t leaveAfter_ = 0;  // asked for by the test hook instead (0: never)
  SaveWrites firstWay_ = SaveWrites::PastCache;  // the way the file began with
  // By SaveWrites: the bytes landed each way and the time they took.
  std::array<int64_t, 2> wayBytes_{};
  std::array<double, 2> waySeconds_{};
  CLandingPace firstPace_;  // of the stages landed the first way
  int64_t writeBackFrom_ = 0;
  int64_t unsyncedFrom_ = std::numeric_limits<int64_t>::max();  // landed since the last ask
  int64_t unsyncedBytes_ = 0;
  bool syncerTried_ = false;
  std::thread lander_;
  std::thread syncer_;
};

// Benchmark and test hook: every file created while it is set writes its
// stages as told, and its time does not count in the choice of the way;
// std::nullopt restores the measured way. Answers the previous setting.
std::optional<SaveWrites> setSaveWritesOverride(std::optional<SaveWrites> writes);
// Test hook: every file created while it is set with the override above
// goes the other way once this many bytes landed the first way; 0 restores
// one way for the whole file. Answers the previous setting.
int64_t setSaveWritesLeaveAfter(int64_t bytes);
// The way this process's saves measured faster so far (through the cache
// until both ways were measured).
[[nodiscard]] SaveWrites fasterSaveWrites();

// Unmaps the stages kept for the next save (when the last document closes,
// nothing is likely to be saved soon).
void releaseKeptStages();
// The bytes of the stages kept for the next save.
[[nodiscard]] uint64_t keptStageBytes();

}  // namespace pg
