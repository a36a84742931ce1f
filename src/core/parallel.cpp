#include "core/parallel.h"

#include "core/spin_wait.h"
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

std::atomic<HelperGate> gHelperGate{nullptr};

// Helper threads kept for the life of the process: starting threads (and
// their per-thread scratch, such as compression contexts) for every call
// would cost more than many of the jobs themselves. One job runs at a time;
// a call made while another runs (or from inside an item) does its items on
// its own thread.
//
// The caller never waits for a helper that has not started. On a machine
// whose other work fills every CPU, a woken helper runs only when the
// system's next time slice comes round on its CPU, often after the caller
// has done every item alone. So a helper takes part only by checking in
// while the job is open; the caller closes the job once its own share is
// done (every item then taken) and waits only for the helpers that checked
// in, which are finishing items they took. A helper that wakes after the
// close finds nothing to do and sleeps again.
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

  // Runs work(0) here and work(i) on each helper 1 <= i <= helpers that
  // wakes before work(0) is over (there may be fewer when no more threads
  // could be started): work takes its items from a store shared by every
  // thread, so whichever threads come do them all, and work(0) returns once
  // every item is taken. Answers false when the pool is busy.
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
      open_ = true;
      ++generation_;
    }
    wake_.notify_all();
    work(0);
    {
      const std::lock_guard<std::mutex> lk(m_);
      open_ = false;
      job_ = nullptr;
      if (working_ == 0) return true;
    }
    // The helpers that checked in are finishing their last items, most
    // often within microseconds: the caller keeps its CPU a short while for
    // them rather than sleep, since beside other work on its CPU a sleeper
    // woken again may wait for the running thread's slice to end.
    (void)spinWhile([this] { return workingNow_.load(std::memory_order_acquire) != 0; });  // looked at again below
    std::unique_lock<std::mutex> lk(m_);
    done_.wait(lk, [this] { return working_ == 0; });
    return true;
  }

 private:
  void loop(int index, uint64_t seen) {
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
      wake_.wait(lk, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      if (!open_ || index > wanted_) continue;
      const int callerCpu = callerCpu_;
      lk.unlock();
      if (const HelperGate gate = gHelperGate.load()) gate(index);
      // A helper woken on the CPU of the thread that gave the job moves to
      // another the process may use. When no CPU is idle the system wakes a
      // thread on its waker's CPU, and beside other work its balancer may
      // leave the two there for the whole job while another CPU runs a
      // foreign thread alone (on two CPUs beside one busy thread the job
      // then had one CPU instead of one and a half). A helper that cannot
      // move simply works where it is. It moves before it checks in: the
      // move may wait for a slice on the other CPU, and the caller must not.
      if (callerCpu >= 0 && currentCpu() == callerCpu) (void)moveOffCpu(callerCpu);
      lk.lock();
      // Meanwhile the job may have closed; one opened since is taken afresh
      // (from its caller's CPU, through the gate).
      if (stopping_ || generation_ != seen || !open_) continue;
      workingNow_.store(++working_, std::memory_order_relaxed);
      const std::function<void(int)>* job = job_;
      lk.unlock();
      (*job)(index);
      lk.lock();
      workingNow_.store(--working_, std::memory_order_release);
      if (working_ == 0 && !open_) done_.notify_one();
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
  bool open_ = false;  // helpers may still check in to the job
  int working_ = 0;    // helpers checked in to the job and not done
  std::atomic<int> workingNow_{0};  // working_, for the caller's short spin outside the lock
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

HelperGate setHelperGateForTests(HelperGate gate) { return gHelperGate.exchange(gate); }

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
  const auto each = [&](int worker) noexcept {
    for (int64_t i; ok.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
      try {
        item(i, worker);
      } catch (...) {
        ok = false;
      }
    }
  };
  const auto helpers = static_cast<int>(std::min<int64_t>(parallelWorkers(), count) - 1);
  bool ran = false;
  if (helpers > 0) {
    try {
      // The job and the pool take memory (the pool at its first job): without
      // it the items are done here, as on one core, and nothing is thrown
      // past a caller that asked only whether the items succeeded.
      const std::function<void(int)> work = each;
      ran = helperPool().run(helpers, work);
    } catch (...) {
      ran = false;
    }
  }
  if (!ran) each(0);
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
