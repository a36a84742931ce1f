#include "io/save_write_way.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pg {

namespace {

size_t indexOf(SaveWrites way) { return way == SaveWrites::PastCache ? 0 : 1; }
SaveWrites other(SaveWrites way) { return way == SaveWrites::PastCache ? SaveWrites::Buffered : SaveWrites::PastCache; }

}  // namespace

double CSaveWayChooser::median(const SWay& way) {
  const int n = std::min(way.count, kKept);
  std::array<double, kKept> sorted = way.secondsPerGigabyte;
  for (int i = 1; i < n; ++i)  // a few values: an insertion sort
    for (int j = i; j > 0 && sorted[size_t(j)] < sorted[size_t(j - 1)]; --j)
      std::swap(sorted[size_t(j)], sorted[size_t(j - 1)]);
  return n % 2 == 1 ? sorted[size_t(n / 2)] : (sorted[size_t(n / 2 - 1)] + sorted[size_t(n / 2)]) / 2;
}

bool CSaveWayChooser::settled() const {
  return ways_[0].count >= kFirstRounds && ways_[1].count >= kFirstRounds;
}

SaveWrites CSaveWayChooser::faster() const {
  if (!settled()) return SaveWrites::PastCache;
  return median(ways_[0]) < median(ways_[1]) ? SaveWrites::PastCache : SaveWrites::Buffered;
}

SaveWrites CSaveWayChooser::next() const {
  const SWay& past = ways_[indexOf(SaveWrites::PastCache)];
  const SWay& buffered = ways_[indexOf(SaveWrites::Buffered)];
  // The first rounds alternate, past the cache first.
  if (!settled()) return buffered.count < past.count ? SaveWrites::Buffered : SaveWrites::PastCache;
  const SaveWrites best = faster();
  return sinceRetry_ + 1 >= retryEvery_ ? other(best) : best;
}

SSavePlan CSaveWayChooser::plan() const {
  SSavePlan plan;
  plan.way = next();
  // A save through the cache is weighed against the writes past it as soon
  // as those were measured, whichever way is the faster: its landing is the
  // copy into the cache (the disk's part comes with the sync at the end), so
  // a copy slower than the whole writes past the cache certainly lost, be it
  // a try or a save whose pages the host began to back anew. Not the other
  // way round: landing past the cache is the disk's time, which the saves
  // through it pay only at their end, so a save past the cache goes on.
  const SWay& past = ways_[indexOf(SaveWrites::PastCache)];
  if (plan.way == SaveWrites::Buffered && past.count > 0) plan.leaveAbove = kLeaveMargin * median(past);
  return plan;
}

void CSaveWayChooser::keep(SaveWrites way, int64_t bytes, double seconds) {
  SWay& w = ways_[indexOf(way)];
  w.secondsPerGigabyte[size_t(w.count % kKept)] = seconds / (double(bytes) / 1e9);
  ++w.count;
}

void CSaveWayChooser::add(SaveWrites way, int64_t bytes, double seconds) {
  const bool wasSettled = settled();
  const SaveWrites best = faster();
  keep(way, bytes, seconds);
  if (!wasSettled) return;
  if (way == best) {
    ++sinceRetry_;
    return;
  }
  sinceRetry_ = 0;
  retryEvery_ = faster() == best ? std::min(2 * retryEvery_, kMostRetryEvery) : kRetryEvery;
}

void CSaveWayChooser::record(SaveWrites way, int64_t bytes, double seconds) {
  if (bytes < kTellingBytes || !std::isfinite(seconds) || seconds <= 0) return;
  add(way, bytes, seconds);
}

bool CSaveWayChooser::leaves(int64_t bytes, double seconds, double leaveAbove) {
  return seconds > leaveAbove * (double(std::max(bytes, kProbeBytes)) / 1e9);
}

void CLandingPace::add(int64_t bytes, double seconds) {
  bytes_ += bytes;
  seconds_ += seconds;
  recent_[size_t(stages_++ % kRecent)] = SStage{bytes, seconds};
}

bool CLandingPace::leaves(double leaveAbove) const {
  if (CSaveWayChooser::leaves(bytes_, seconds_, leaveAbove)) return true;
  int64_t bytes = 0;
  double seconds = 0;
  for (const SStage& s : recent_) {
    bytes += s.bytes;
    seconds += s.seconds;
  }
  // Only over a probe's bytes: a few small writes tell no pace.
  return bytes >= CSaveWayChooser::kProbeBytes && CSaveWayChooser::leaves(bytes, seconds, leaveAbove);
}

void CSaveWayChooser::recordLeft(SaveWrites way, int64_t bytes, double seconds, int64_t restBytes,
                                 double restSeconds) {
  if (bytes <= 0 || !std::isfinite(seconds) || seconds <= 0) return;
  // The rest tells of the other way too, but the save counts once, as a
  // save of the way it began.
  if (restBytes >= kTellingBytes && std::isfinite(restSeconds) && restSeconds > 0)
    keep(way == SaveWrites::PastCache ? SaveWrites::Buffered : SaveWrites::PastCache, restBytes, restSeconds);
  add(way, std::max(bytes, kProbeBytes), seconds);
}

}  // namespace pg
