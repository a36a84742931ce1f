#include "core/parallel.h"

#include "platform/cpu_budget.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pg {

namespace {

int gWorkers = 0;  // 0: the processor's count

// Helper threads kept for the life of the process: starting threads (and
// their per-thread scratch, such as compression contexts) for every call
// would cost more than many of the jobs themselves. One job runs at a time;
// a call made while another runs (or from inside an item) does its items on
// its own thread.
class CHelperPool {
 public:
  ~CHelperPool() {
    if (owner_ != getpid()) return;  // a forked child: the threads are not ours
    {
      std::lock_guard<std::mutex> lk(m_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : *threads_) t.join();
    delete threads_;
  }

  // Runs work(0) here and work(1 .. helpers) on helper threads (fewer when no
  // more threads could be started); false when the pool is busy.
  bool run(int helpers, const std::function<void(int)>& work) {
    // In a forked child only the calling thread exists, and the pool's
    // locks and waits may still count the parent's helpers: the child does
    // its jobs on its own thread.
    if (owner_ != getpid()) return false;
    std::unique_lock<std::mutex> call(callMutex_, std::try_to_lock);
    if (!call.owns_lock()) return false;
    try {
      while (static_cast<int>(threads_->size()) < helpers) {
        const int index = static_cast<int>(threads_->size()) + 1;
        // A helper added to a pool that ran jobs before waits for the next
        // one, never for one that is over.
        threads_->emplace_back([this, index, seen = generation_] { loop(index, seen); });
      }
    } catch (...) {
      // Fewer threads than asked: the ones there (and this one) do it all.
    }
    {
      std::lock_guard<std::mutex> lk(m_);
      callerCpu_ = currentCpu();
      job_ = &work;
      wanted_ = std::min(helpers, static_cast<int>(threads_->size()));
      active_ = wanted_;
      ++generation_;
    }
    wake_.notify_all();
    work(0);
    std::unique_lock<std::mutex> lk(m_);
    done_.wait(lk, [this] { return active_ == 0; });
    job_ = nullptr;
    return true;
  }

 private:
  void loop(int index, uint64_t seen) {
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
      wake_.wait(lk, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      if (index > wanted_) continue;
      const std::function<void(int)>* job = job_;
      const int callerCpu = callerCpu_;
      lk.unlock();
      // A helper woken on the CPU of the thread that gave the job moves to
      // another the process may use. When no CPU is idle the system wakes a
      // thread on its waker's CPU, and beside other work its balancer may
      // leave the two there for the whole job while another CPU runs a
      // foreign thread alone (on two CPUs beside one busy thread the job
      // then had one CPU instead of one and a half). A helper that cannot
      // move simply works where it is.
      if (callerCpu >= 0 && currentCpu() == callerCpu) (void)moveOffCpu(callerCpu);
      (*job)(index);
      lk.lock();
      if (--active_ == 0) done_.notify_one();
    }
  }

  std::mutex callMutex_;
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::vector<std::thread>* threads_ = new std::vector<std::thread>;  // freed by its owner alone, never after a fork
  pid_t owner_ = getpid();
  uint64_t generation_ = 0;
  const std::function<void(int)>* job_ = nullptr;
  int wanted_ = 0;
  int active_ = 0;
  int callerCpu_ = -1;  // where the job was given, -1 when unknown
  bool stopping_ = false;
};

CHelperPool& helperPool() {
  static CHelperPool pool;
  return pool;
}

}  // namespace

int parallelWorkers() {
  if (gWorkers > 0) return gWorkers;
  // The processors the process may use (its affinity and its control
  // group's quota), read once: the files cost more than many small jobs.
  static const int usable = std::clamp(usableCpus(), 1, 8);
  return usable;
}

int setParallelWorkers(int workers) {
  const int old = gWorkers;
  gWorkers = std::max(workers, 0);
  return old;
}

bool parallelFor(int64_t count, const std::function<void(int64_t, int)>& item) {
  if (count <= 0) return true;
  std::atomic<int64_t> next{0};
  std::atomic<bool> ok{true};
  // Items are taken one at a time from a shared counter, so a slow item does
  // not hold back a thread's whole share.
  const std::function<void(int)> work = [&](int worker) {
    for (int64_t i; ok.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
      try {
        item(i, worker);
      } catch (...) {
        ok = false;
      }
    }
  };
  const auto helpers = static_cast<int>(std::min<int64_t>(parallelWorkers(), count) - 1);
  if (helpers <= 0 || !helperPool().run(helpers, work)) work(0);
  return ok.load();
}

bool parallelRows(int32_t top, int32_t bottom, int64_t width, const std::function<void(int32_t)>& row) {
  constexpr int32_t kBandRows = 16;
  constexpr int64_t kParallelPixels = int64_t{1} << 16;
  if (bottom <= top) return true;
  const int64_t rows = int64_t{bottom} - top;
  if (width * rows < kParallelPixels) {
    for (int32_t y = top; y < bottom; ++y) row(y);
    return true;
  }
  // A band needs no scratch of its own, so the worker number goes unused.
  return parallelFor((rows + kBandRows - 1) / kBandRows, [&](int64_t b, int /*worker*/) {
    const int64_t first = top + b * kBandRows;
    const int64_t last = std::min<int64_t>(bottom, first + kBandRows);
    for (int64_t y = first; y < last; ++y) row(static_cast<int32_t>(y));
  });
}

}  // namespace pg
