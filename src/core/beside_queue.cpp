#include "core/beside_queue.h"

#include "core/spin_wait.h"

#include <utility>

namespace pg {

CBesideQueue::CBesideQueue(int depth) : depth_(depth < 1 ? 1 : depth) {
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (...) {
    // No thread to be had (or no memory for one): post runs each job itself.
  }
}

CBesideQueue::~CBesideQueue() {
  (void)wait();  // its result was the caller's to ask for
  {
    const std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  handedOver_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void CBesideQueue::setThreadGateForTests(std::function<void()> gate) {
  const std::lock_guard<std::mutex> guard(lock_);
  gate_ = std::move(gate);
}

bool CBesideQueue::runJob(const std::function<bool()>& job) noexcept {
  try {
    return job && job();
  } catch (...) {
    return false;
  }
}

void CBesideQueue::runFront(std::unique_lock<std::mutex>& hold) {
  const std::function<bool()> job = std::move(jobs_.front());
  jobs_.pop_front();
  running_ = true;
  const bool run = ok_;  // after a failure the rest are dropped
  hold.unlock();
  const bool done = run && runJob(job);
  hold.lock();
  ok_ = ok_ && done;
  running_ = false;
  pendingNow_.store(--pending_, std::memory_order_release);
}

void CBesideQueue::waitBelow(std::unique_lock<std::mutex>& hold, int limit) {
  bool spun = false;
  while (pending_ >= limit) {
    if (!running_ && !jobs_.empty())
      runFront(hold);
    else if (!spun) {
      spun = true;
      spinUntilBelow(hold, pending_);  // one job the thread runs done
    } else
      done_.wait(hold);  // the thread runs the front job and says when it is done
  }
}

void CBesideQueue::spinUntilBelow(std::unique_lock<std::mutex>& hold, int pending) {
  hold.unlock();
  (void)spinWhile([this, pending] { return pendingNow_.load(std::memory_order_acquire) >= pending; });  // looked at again
  hold.lock();
}

bool CBesideQueue::post(std::function<bool()> job) {
  if (!thread_.joinable()) {
    ok_ = ok_ && runJob(job);
    return ok_;
  }
  {
    std::unique_lock<std::mutex> hold(lock_);
    // At full depth the caller waits only for a job the thread has started;
    // one it has not, the caller runs.
    waitBelow(hold, depth_);
    if (!ok_) return false;
    try {
      jobs_.push_back(std::move(job));
    } catch (...) {
      // No memory to queue it: once the jobs before it are done, in order,
      // it runs here.
      waitBelow(hold, 1);
      if (!ok_) return false;
      hold.unlock();
      const bool done = runJob(job);
      hold.lock();
      ok_ = ok_ && done;
      return ok_;
    }
    pendingNow_.store(++pending_, std::memory_order_relaxed);
    // A thread that sleeps is woken for two jobs at a time when it may hold
    // three or more: a wake is a call into the system, on a virtual machine a
    // good part of a band's placing. A job left waiting for a second one is
    // run by the caller in wait.
    if (jobs_.size() < wakeAt()) return true;
  }
  // Without a thread waiting this costs no call into the system.
  handedOver_.notify_one();
  return true;
}

bool CBesideQueue::wait() {
  std::unique_lock<std::mutex> hold(lock_);
  waitBelow(hold, 1);
  return ok_;
}

void CBesideQueue::loop() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    // While the caller runs a job the thread leaves the next one to its turn.
    handedOver_.wait(hold, [this] { return quit_ || (!jobs_.empty() && !running_); });
    if (jobs_.empty()) return;  // quit with nothing left (the destructor waited for every job)
    if (gate_) {
      const std::function<void()> gate = gate_;
      hold.unlock();
      gate();
      hold.lock();
      if (jobs_.empty() || running_) continue;  // the caller took the job meanwhile
    }
    runFront(hold);
    done_.notify_one();
  }
}

}  // namespace pg
