#pragma once
// A gate a decode's thread waits at before each of its row questions until
// the test opens it: the test holds the work where it looks, whatever the
// machine's speed, and lets it go on (or stops it) when it has looked.
// Opening it lets every later question through until it is shut again; the
// destructor opens it, so that a failed test never leaves the work waiting.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace pg::testing {

class CRowGate {
 public:
  CRowGate() = default;
  ~CRowGate() { open(); }
  CRowGate(const CRowGate&) = delete;
  CRowGate& operator=(const CRowGate&) = delete;

  // Called on the work's thread.
  void pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++reached_;
    changed_.wait(lock, [this] { return open_; });
  }
  // The gate as the runner takes it, at every question whatever its rows;
  // the gate outlives the work.
  std::function<void(int64_t, int64_t)> asFunction() {
    return [this](int64_t /*done*/, int64_t /*total*/) { pass(); };
  }
  // How many questions came to the gate.
  [[nodiscard]] int64_t reached() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reached_;
  }
  // Shut again, for the next work: it waits at its first question.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    reached_ = 0;
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int64_t reached_ = 0;
};

}  // namespace pg::testing
