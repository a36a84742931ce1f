#pragma once
// A task run beside the calling thread (which goes on with other work,
// parallelFor jobs included) and waited for when its result is asked for or
// the object goes. Where no thread can be started the task runs at once on
// the calling thread. The task must not use what the caller changes
// meanwhile.
#include <functional>
#include <thread>

namespace pg {

class CBesideTask {
 public:
  explicit CBesideTask(std::function<bool()> task);
  // Waits for the task.
  ~CBesideTask();
  CBesideTask(const CBesideTask&) = delete;
  CBesideTask& operator=(const CBesideTask&) = delete;

  // Waits for the task and answers its result (false when it threw).
  [[nodiscard]] bool result();

 private:
  void run() noexcept;

  std::function<bool()> task_;
  std::thread thread_;
  bool result_ = false;
};

}  // namespace pg
