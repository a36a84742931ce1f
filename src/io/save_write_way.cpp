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

SaveWrites CSaveWayChooser::faster() const {
  const SWay& past = ways_[indexOf(SaveWrites::PastCache)];
  const SWay& buffered = ways_[indexOf(SaveWrites::Buffered)];
  if (past.count < kFirstRounds || buffered.count < kFirstRounds) return SaveWrites::PastCache;
  return median(past) < median(buffered) ? SaveWrites::PastCache : SaveWrites::Buffered;
}

SaveWrites CSaveWayChooser::next() const {
  const SWay& past = ways_[indexOf(SaveWrites::PastCache)];
  const SWay& buffered = ways_[indexOf(SaveWrites::Buffered)];
  // The first rounds alternate, past the cache first.
  if (past.count < kFirstRounds || buffered.count < kFirstRounds)
    return buffered.count < past.count ? SaveWrites::Buffered : SaveWrites::PastCache;
  const SaveWrites best = faster();
  return sinceRetry_ + 1 >= retryEvery_ ? other(best) : best;
}

void CSaveWayChooser::record(SaveWrites way, int64_t bytes, double seconds) {
  if (bytes < kTellingBytes || !std::isfinite(seconds) || seconds <= 0) return;
  const bool settled = ways_[0].count >= kFirstRounds && ways_[1].count >= kFirstRounds;
  const SaveWrites best = faster();
  SWay& w = ways_[indexOf(way)];
  w.secondsPerGigabyte[size_t(w.count % kKept)] = seconds / (double(bytes) / 1e9);
  ++w.count;
  if (!settled) return;
  if (way == best) {
    ++sinceRetry_;
    return;
  }
  sinceRetry_ = 0;
  retryEvery_ = faster() == best ? std::min(2 * retryEvery_, kMostRetryEvery) : kRetryEvery;
}

}  // namespace pg
