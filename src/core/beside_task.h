#pragma once
// A task run beside the calling thread (which goes on with other work,
// parallelFor jobs included) and waited for when its result is asked for or
// the object goes. Where no thread can be started the task runs at once on
// the calling thread. The task must not use what the caller changes
// meanwhile.
//
// The caller never waits for a thread that has not started: on a machine
// whose other work fills every CPU a new thread may first run only when the
// next time slice comes round on its CPU, often after the caller is done
// with its own work. Whichever of the two comes to the task first runs it;
// a caller that asks for the result before the thread took the task runs it
// itself, and the thread, when it comes, finds it taken and ends.
#include <functional>
#include <memory>
#include <thread>

namespace pg {

class CBesideTask {
 public:
  explicit CBesideTask(std::function<bool()> task);
  // Waits for the task (running it here when the thread has not taken it).
  ~CBesideTask();
  CBesideTask(const CBesideTask&) = delete;
  CBesideTask& operator=(const CBesideTask&) = delete;

  // Waits for the task and answers its result (false when it threw).
  [[nodiscard]] bool result();

  // Tests: called on the thread beside before it tries to take the task
  // (null: none). A gate that blocks stands for a thread the system has not
  // run yet. Answers the gate before.
  using Gate = void (*)();
  static Gate setGateForTests(Gate gate);

 private:
  struct SShared;
  void finish();

  std::shared_ptr<SShared> shared_;  // also held by the thread, which may outlive this object
  std::thread thread_;
  bool resultHere_ = false;  // the result of a task run in the constructor, without shared_
};

}  // namespace pg
