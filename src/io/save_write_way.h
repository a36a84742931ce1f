#pragma once
// Which way a native save writes its stages on this machine: through the
// system's cache with one sync at the end, or past the cache. Neither is
// faster everywhere: a copy into the cache costs a core and moves with the
// state of the memory, a write past it moves with the disk, and the same
// save took 165 ms one way and 2.3 s the other on one virtual machine and the
// reverse on another. So the saves measure: the first ones that are large
// enough to tell take the two ways in turn, and from then on the way whose
// saves wrote their bytes sooner (the median of its last few) is taken, the
// other tried again now and then, as the machine's load moves. What counts
// is the time of the writes (the landing of the stages, the syncs and the
// renames), not the save's whole time: a save that packs every run is
// bound by the packing, and counted whole, the first save of a document
// (through the cache) made that way look three times slower than the saves
// after one stroke that went the other way.
#include <array>
#include <cstdint>

namespace pg {

// How a file's full stages are written: past the system's cache where the
// file system allows, or through it with one sync at the end.
enum class SaveWrites { PastCache, Buffered };

class CSaveWayChooser {
 public:
  // Saves smaller than this tell nothing of the disk: their time is mostly
  // the fixed cost of the syncs.
  static constexpr int64_t kTellingBytes = int64_t{16} << 20;
  // Saves each way must have made before the faster is kept.
  static constexpr int kFirstRounds = 2;
  // Every this many saves after that, one goes the other way; each retry
  // that finds the other way still slower doubles the wait for the next, up
  // to kMostRetryEvery (a retry the slower way costs that save up to twice
  // its time), and one that turns the choice starts again from kRetryEvery.
  static constexpr int kRetryEvery = 8;
  static constexpr int kMostRetryEvery = 64;
  // The last saves of each way that count.
  static constexpr int kKept = 3;

  // The way the next save writes.
  [[nodiscard]] SaveWrites next() const;
  // A save written the way made bytes, its writes taking seconds; a small
  // save, or one without a sane time, is not counted.
  void record(SaveWrites way, int64_t bytes, double seconds);
  // The way saves take once both were measured (past the cache before: a
  // copy through the cache into pages the host backs anew took a first save
  // four times as long as its floor, where past the cache saves held within
  // a fifth of their median).
  [[nodiscard]] SaveWrites faster() const;

 private:
  struct SWay {
    std::array<double, kKept> secondsPerGigabyte{};
    int count = 0;  // saves recorded, all of them
  };
  [[nodiscard]] static double median(const SWay& way);

  std::array<SWay, 2> ways_{};  // by SaveWrites: past the cache, through it
  int sinceRetry_ = 0;          // saves since the last that went the slower way
  int retryEvery_ = kRetryEvery;
};

}  // namespace pg
