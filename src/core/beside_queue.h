#pragma once
// Jobs run one after another on one thread beside the caller, who goes on
// with the next piece of its own work meanwhile: a picture's reader decodes
// the next band of rows while the bands before go into tiles. Up to `depth`
// jobs may be handed over and not done; the caller hands over another once
// fewer are, so what the caller gave a job stays the job's until `depth`
// later jobs were handed over (depth 1: until the next). A depth above one
// lets the caller go on when the thread beside it was held up a while (a
// busy machine's other work on its core). When the caller has to wait for
// the jobs (a post at full depth, or wait) and the thread has not started the
// front one, the caller runs jobs itself rather than sleep until the
// system's next time slice on the thread's core: one runner at a time, the
// jobs in the order posted. A job the thread has started the caller waits
// for, spinning a short while first (spin_wait.h). Where no thread can be
// started every job runs at once on the caller's thread.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pg {

class CBesideQueue {
 public:
  explicit CBesideQueue(int depth = 1);
  // Waits for the job under way.
  ~CBesideQueue();
  CBesideQueue(const CBesideQueue&) = delete;
  CBesideQueue& operator=(const CBesideQueue&) = delete;

  // Waits until fewer than depth jobs are handed over and not done; when
  // every job so far succeeded, hands this one over and answers true, else
  // answers false and drops it. A job after one that failed is not run.
  [[nodiscard]] bool post(std::function<bool()> job);
  // Waits for the jobs handed over; answers whether every job succeeded (a
  // job that threw failed).
  [[nodiscard]] bool wait();

  // Tests: called on the thread beside each time it is about to take a job,
  // before it does (set before the first post). A gate that blocks stands
  // for a thread the system has not run yet.
  void setThreadGateForTests(std::function<void()> gate);

 private:
  void loop();
  // Runs the front job on the calling thread, which holds the lock and finds
  // no job running; answers with the lock held again.
  void runFront(std::unique_lock<std::mutex>& hold);
  // Until fewer than limit jobs are handed over and not done: runs the
  // front job here while the thread has not started it, else spins a short
  // while for the thread's job, then sleeps until the thread says it is done.
  void waitBelow(std::unique_lock<std::mutex>& hold, int limit);
  // Spins a short while (outside the lock) for the thread to bring the jobs
  // handed over and not done below `pending`, before the caller sleeps.
  void spinUntilBelow(std::unique_lock<std::mutex>& hold, int pending);
  // The jobs waiting that wake the thread (see post).
  size_t wakeAt() const { return depth_ >= 3 ? 2 : 1; }
  [[nodiscard]] static bool runJob(const std::function<bool()>& job) noexcept;

  std::mutex lock_;
  std::condition_variable handedOver_;  // the thread waits for a job (or to quit)
  std::condition_variable done_;        // the caller waits for jobs to be done
  std::deque<std::function<bool()>> jobs_;
  int depth_;
  int pending_ = 0;  // jobs handed over and not done (queued or running)
  bool running_ = false;  // a job runs (on the thread or the caller)
  std::atomic<int> pendingNow_{0};  // pending_, for the caller's spin outside the lock
  std::function<void()> gate_;
  bool quit_ = false;
  bool ok_ = true;
  std::thread thread_;  // last: started once the rest is made
};

}  // namespace pg
