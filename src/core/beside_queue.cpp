#include "core/beside_queue.h"

#include <system_error>
#include <utility>

namespace pg {

CBesideQueue::CBesideQueue() {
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
  changed_.notify_all();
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
    changed_.wait(hold, [this] { return !pending_; });
    if (!ok_) return false;
    job_ = std::move(job);
    pending_ = true;
  }
  changed_.notify_all();
  return true;
}

bool CBesideQueue::wait() {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return !pending_; });
  return ok_;
}

void CBesideQueue::loop() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return pending_ || quit_; });
    if (!pending_) return;  // quit with nothing left
    const std::function<bool()> job = std::move(job_);
    job_ = nullptr;
    hold.unlock();
    const bool done = runJob(job);
    hold.lock();
    ok_ = ok_ && done;
    pending_ = false;
    changed_.notify_all();
  }
}

}  // namespace pg
