#pragma once
// The steps that put a file on the disk (data synced, renamed, folder
// synced...), as the file layer reports them, logged while the object lives.
#include <string>
#include <utility>
#include <vector>

#include "platform/file_io.h"

namespace pg::testing {

using DurableStepSeen = std::pair<DurableStep, std::string>;

class StepLog {
 public:
  StepLog()
      : previous_(setDurableStepHook([this](DurableStep s, const std::string& p) { steps.emplace_back(s, p); })) {}
  ~StepLog() { (void)setDurableStepHook(std::move(previous_)); }  // the hook before: nothing to check
  StepLog(const StepLog&) = delete;
  StepLog& operator=(const StepLog&) = delete;
  std::vector<DurableStepSeen> steps;

 private:
  DurableStepHook previous_;
};

}  // namespace pg::testing
