#include "core/beside_task.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace pg {

namespace {

std::atomic<CBesideTask::Gate> gGate{nullptr};

}  // namespace

struct CBesideTask::SShared {
  std::function<bool()> task;
  std::atomic<bool> taken{false};
  bool result = false;

  // Runs the task when no one took it yet; false when someone had.
  bool take() noexcept {
    if (taken.exchange(true, std::memory_order_acq_rel)) return false;
    try {
      result = task && task();
    } catch (...) {
      result = false;
    }
    return true;
  }
};

CBesideTask::CBesideTask(std::function<bool()> task) : shared_(std::make_shared<SShared>()) {
  shared_->task = std::move(task);
  try {
    thread_ = std::thread([shared = shared_] {
      if (const Gate gate = gGate.load()) gate();
      (void)shared->take();
    });
  } catch (const std::system_error&) {
    (void)shared_->take();  // no thread to be had: the task runs here and now
  }
}

CBesideTask::~CBesideTask() { finish(); }

CBesideTask::Gate CBesideTask::setGateForTests(Gate gate) { return gGate.exchange(gate); }

void CBesideTask::finish() {
  if (!thread_.joinable()) return;
  if (shared_->take()) {
    // The thread had not come to the task: it only finds it taken, and owns
    // its share of the state, so it is not waited for. The task's own
    // captures (references into the caller) go now, on this thread.
    shared_->task = nullptr;
    thread_.detach();
    return;
  }
  thread_.join();  // the thread runs the task: its result is ready once it ends
}

bool CBesideTask::result() {
  finish();
  return shared_->result;
}

}  // namespace pg
