#include "core/beside_queue.h"

#include <system_error>
#include <utility>

namespace pg {

CBesideQueue::CBesideQueue(int depth) : depth_(depth < 1 ? 1 : depth) {
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (const std::system_error&) {
    // No thread to be had: post runs each job itself.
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

bool CBesideQueue::runJob(const std::function<bool()>& job) noexcept {
  try {
    return job && job();
  } catch (...) {
    return false;
  }
}

bool CBesideQueue::post(std::function<bool()> job) {
  if (!thread_.joinable()) {
    ok_ = ok_ && runJob(job);
    return ok_;
  }
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (pending_ >= depth_) handedOver_.notify_one();  // the thread is awake before the caller waits on it
    done_.wait(hold, [this] { return pending_ < depth_; });
    if (!ok_) return false;
    jobs_.push_back(std::move(job));
    ++pending_;
    // A thread that sleeps is woken for two jobs at a time when it may hold
    // three or more: a wake is a call into the system, on a virtual machine a
    // good part of a band's placing. It is woken before the caller waits for
    // it, here and in wait.
    if (jobs_.size() < wakeAt()) return true;
  }
  // Without a thread waiting this costs no call into the system.
  handedOver_.notify_one();
  return true;
}

bool CBesideQueue::wait() {
  handedOver_.notify_one();  // jobs left waiting for a second one
  std::unique_lock<std::mutex> hold(lock_);
  done_.wait(hold, [this] { return pending_ == 0; });
  return ok_;
}

void CBesideQueue::loop() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    handedOver_.wait(hold, [this] { return !jobs_.empty() || quit_; });
    if (jobs_.empty()) return;  // quit with nothing left
    const std::function<bool()> job = std::move(jobs_.front());
    jobs_.pop_front();
    const bool run = ok_;  // after a failure the rest are dropped
    hold.unlock();
    const bool done = run && runJob(job);
    hold.lock();
    ok_ = ok_ && done;
    --pending_;
    done_.notify_one();
  }
}

}  // namespace pg
