#pragma once
// Jobs run one after another on one thread beside the caller, who goes on
// with the next piece of its own work meanwhile: a picture's reader decodes
// the next band of rows while the band before goes into tiles. The caller
// hands over a job once the one before is done, so at most one runs at a
// time and what the caller gave the job stays the job's until then. Where
// no thread can be started every job runs at once on the caller's thread.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pg {

class CBesideQueue {
 public:
  CBesideQueue();
  // Waits for the job under way.
  ~CBesideQueue();
  CBesideQueue(const CBesideQueue&) = delete;
  CBesideQueue& operator=(const CBesideQueue&) = delete;

  // Waits for the job before; when every job so far succeeded, starts this
  // one and answers true, else answers false and drops it.
  [[nodiscard]] bool post(std::function<bool()> job);
  // Waits for the job under way; answers whether every job succeeded (a job
  // that threw failed).
  [[nodiscard]] bool wait();

 private:
  void loop();
  [[nodiscard]] static bool runJob(const std::function<bool()>& job) noexcept;

  std::mutex lock_;
  std::condition_variable changed_;
  std::function<bool()> job_;
  bool pending_ = false;  // job_ is handed over and not done
  bool quit_ = false;
  bool ok_ = true;
  std::thread thread_;  // last: started once the rest is made
};

}  // namespace pg
