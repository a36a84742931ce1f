#pragma once
// Which way a native save writes its stages on this machine: through the
// system's cache, or past the cache. Neither is faster everywhere: a copy
// into the cache costs a core and moves with the state of the memory, a
// write past it moves with the disk, and the same save took 165 ms one way
// and 2.3 s the other on one virtual machine and the reverse on another. So
// the saves measure: the first ones that are large enough to tell take the
// two ways in turn, and from then on the way whose saves landed their bytes
// sooner (the median of its last few) is taken, the other tried again now
// and then, as the machine's load moves.
//
// What counts is the time of the writes (the landing of the stages, the
// syncs and the renames) per byte, not the save's whole time: a save that
// packs every run is bound by the packing, and counted whole, the first save
// of a document (through the cache) made that way look three times slower
// than the saves after one stroke that went the other way.
//
// A save through the cache costs at most a share of its time more than one
// past it would: the copy of its stages into the cache is weighed as it
// goes, and once the copy alone is slower than the median of the whole
// writes past the cache (over kProbeBytes or its last few stages, or sooner
// when its first stages alone take longer than that would), the rest of the
// save goes past the cache, and what it copied is sent to the disk at once.
// Beside 8 busy threads a whole save through the cache into pages the
// host backs anew took 2.6-4.3 times its floor, the saves past the cache
// around it within 1.1, and the copy alone told; and so it did in saves
// through the cache that were the faster way until then. A save past the
// cache goes on to the end: its landing is the disk's time, which the saves
// through the cache pay only in their sync at the end, so the two cannot be
// weighed halfway.
#include <array>
#include <cstdint>
#include <limits>

namespace pg {

// How a file's full stages are written: past the system's cache where the
// file system allows, or through it with one sync at the end.
enum class SaveWrites { PastCache, Buffered };

// How the next save begins to write, and when it leaves that way.
struct SSavePlan {
  SaveWrites way = SaveWrites::PastCache;
  // A landing slower than this many seconds a gigabyte sends the rest of the
  // save the other way (CSaveWayChooser::leaves; infinity: never).
  double leaveAbove = std::numeric_limits<double>::infinity();
};

// The landing of a save's stages the way it began, stage by stage: whether
// to leave that way (CSaveWayChooser::leaves), by the pace so far or by the
// last kRecent stages' alone (the pages a copy into the cache lands in can
// turn slow halfway through a save, and the pace so far would lag behind by
// tens of megabytes).
class CLandingPace {
 public:
  static constexpr int kRecent = 4;
  void add(int64_t bytes, double seconds);
  [[nodiscard]] bool leaves(double leaveAbove) const;

 private:
  struct SStage {
    int64_t bytes = 0;
    double seconds = 0;
  };
  int64_t bytes_ = 0;
  double seconds_ = 0;
  std::array<SStage, kRecent> recent_{};
  int64_t stages_ = 0;
};

class CSaveWayChooser {
 public:
  // Saves smaller than this tell nothing of the disk: their time is mostly
  // the fixed cost of the syncs.
  static constexpr int64_t kTellingBytes = int64_t{16} << 20;
  // What a try lands before its pace is weighed (then after every stage).
  static constexpr int64_t kProbeBytes = int64_t{4} << 20;
  // How much slower than the median of the writes past the cache the copy
  // into the cache may land and still go on. The copy is only part of what
  // a save through the cache costs (its disk's part comes with the sync at
  // the end), so a copy as slow as the whole writes past the cache has
  // already lost.
  static constexpr double kLeaveMargin = 1.0;
  // Saves each way must have made before the faster is kept.
  static constexpr int kFirstRounds = 2;
  // Every this many saves after that, one tries the other way; each try
  // that finds the other way still slower doubles the wait for the next, up
  // to kMostRetryEvery, and one that turns the choice starts again from
  // kRetryEvery.
  static constexpr int kRetryEvery = 8;
  static constexpr int kMostRetryEvery = 64;
  // The last paces of each way that count.
  static constexpr int kKept = 3;

  // How the next save writes: the faster way, or a try of the other (in
  // the first rounds the two in turn, past the cache first); a save through
  // the cache may be left once past it was measured.
  [[nodiscard]] SSavePlan plan() const;
  // A save landed bytes the way in seconds, all of it that way; a small
  // save, or one without a sane time, is not counted.
  void record(SaveWrites way, int64_t bytes, double seconds);
  // Whether a save that landed bytes in seconds its first way leaves it,
  // leaveAbove being its plan's: once kProbeBytes landed, when its pace is
  // above that; before, as soon as it took longer than kProbeBytes at that
  // pace would (a disk that stalls on the first stage is not waited out).
  [[nodiscard]] static bool leaves(int64_t bytes, double seconds, double leaveAbove);
  // A save that began the way left it after landing bytes in seconds (its
  // pace counted as at least that of kProbeBytes in the time), the rest
  // going the other way, restBytes in restSeconds (counted when large
  // enough to tell); one save of the way it began.
  void recordLeft(SaveWrites way, int64_t bytes, double seconds, int64_t restBytes, double restSeconds);
  // The way saves take once both were measured (past the cache before: a
  // copy through the cache into pages the host backs anew took a first save
  // four times as long as its floor, where past the cache saves held within
  // a fifth of their median).
  [[nodiscard]] SaveWrites faster() const;

 private:
  struct SWay {
    std::array<double, kKept> secondsPerGigabyte{};
    int count = 0;  // paces recorded, all of them
  };
  [[nodiscard]] static double median(const SWay& way);
  [[nodiscard]] bool settled() const;
  [[nodiscard]] SaveWrites next() const;
  // Keeps a pace of the way; add also counts the save in the retries'.
  void keep(SaveWrites way, int64_t bytes, double seconds);
  void add(SaveWrites way, int64_t bytes, double seconds);

  std::array<SWay, 2> ways_{};  // by SaveWrites: past the cache, through it
  int sinceRetry_ = 0;          // saves since the last that tried the slower way
  int retryEvery_ = kRetryEvery;
};

}  // namespace pg
