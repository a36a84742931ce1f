#pragma once
// One value kept for the next user (a buffer with its pages, see
// kept_band.h), taken and offered from any thread.
#include <mutex>
#include <utility>

namespace pg {

template <class T>
class CKeptSlot {
 public:
  // The kept value, or an empty one when none is kept.
  T take() {
    const std::lock_guard<std::mutex> guard(lock_);
    return std::exchange(value_, T{});
  }
  // What f answers of the kept value (an empty one when none is kept).
  template <class F>
  auto inspect(F&& f) {
    const std::lock_guard<std::mutex> guard(lock_);
    return f(static_cast<const T&>(value_));
  }
  // The value goes to the slot when better(value, kept) says it should be
  // kept rather than what is; the caller keeps whatever the slot gives back.
  template <class Better>
  void offer(T& value, Better&& better) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (better(value, value_)) std::swap(value, value_);
  }

 private:
  std::mutex lock_;
  T value_{};
};

}  // namespace pg
