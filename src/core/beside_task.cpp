#include "core/beside_task.h"

#include <atomic>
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

CBesideTask::CBesideTask(std::function<bool()> task) {
  try {
    shared_ = std::make_shared<SShared>();
  } catch (...) {
    // No memory to share the task with a thread: it runs here and now.
    SShared here;
    here.task = std::move(task);
    (void)here.take();
    resultHere_ = here.result;
    return;
  }
  shared_->task = std::move(task);
  try {
    thread_ = std::thread([shared = shared_] {
      if (const Gate gate = gGate.load()) gate();
      (void)shared->take();
    });
  } catch (...) {
    // No thread to be had (or no memory for one): the task runs here and now.
    (void)shared_->take();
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
  return shared_ ? shared_->result : resultHere_;
}

}  // namespace pg
