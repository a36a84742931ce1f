#pragma once
// Threads a test holds back, as the system holds a thread whose core runs
// other work, and the bound that keeps a fault which waits for them from
// hanging the test run.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

namespace pg {

// Closed until opened; threads that come to it wait.
class CTestLatch {
 public:
  void open() {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void pass() {
    std::unique_lock<std::mutex> hold(lock_);
    opened_.wait(hold, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Runs work on a thread of its own; true when it ended within a bound that
// no correct run comes near. Otherwise calls release, which lets work end
// (opens the latches it may wait at), waits for it and answers false.
inline bool endsWithinBound(const std::function<void()>& work, const std::function<void()>& release) {
  std::future<void> done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return true;
  release();
  done.wait();
  return false;
}

// Waits until ready() holds (notified through changed, under lock); false
// when that took longer than the same bound.
template <class Ready>
[[nodiscard]] bool waitBounded(std::mutex& lock, std::condition_variable& changed, Ready ready) {
  std::unique_lock<std::mutex> hold(lock);
  return changed.wait_for(hold, std::chrono::seconds(30), ready);
}

}  // namespace pg
