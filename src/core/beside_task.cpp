#include "core/beside_task.h"

#include <system_error>
#include <utility>

namespace pg {

CBesideTask::CBesideTask(std::function<bool()> task) : task_(std::move(task)) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    run();  // no thread to be had: the task runs here and now
  }
}

CBesideTask::~CBesideTask() {
  if (thread_.joinable()) thread_.join();
}

bool CBesideTask::result() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void CBesideTask::run() noexcept {
  try {
    result_ = task_ && task_();
  } catch (...) {
    result_ = false;
  }
}

}  // namespace pg
