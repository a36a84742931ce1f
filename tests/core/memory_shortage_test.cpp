// The steps that the first command of a process (or any command) takes
// once, lazily or beside itself, run with the memory full from their first
// allocation: each does its work with what it has or fails, and none throws
// past its caller (on a thread of its own, nothing could catch it).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "core/beside_task.h"
#include "core/blend_modes.h"
#include "core/blend_rows.h"
#include "core/parallel.h"
#include "test_support/alloc_failure.h"

namespace pg {
namespace memory_shortage_test {

using pg::testing::CAllocFailure;

// A step run with the memory full; answers whether its work was done. A
// step may fail, but then it says so: `mustSucceed` asks for the work done
// all the same, where the step has a way to do it without memory.
struct SShortStep {
  const char* name;
  bool mustSucceed;
  std::function<bool()> run;
};

// The row kernels' first choice, on a thread that never chose before, with
// the memory full: a Normal source-over row is blended as the operator
// blends each pixel, and nothing is thrown. The choice times two kernels
// once a process, at its first composition (an export, say): it shows here
// when this is the first composition of its program, as where ctest runs
// the suite alone.
TEST(MemoryShortage, FirstRowKernelChoiceTakesNoMemory) {
  const int old = setRowKernelLevel(2);  // the level that times its kernels where it can
  std::atomic<bool> go{false}, ok{false}, threw{false};
  std::thread chooser([&] {
    while (!go.load()) std::this_thread::yield();
    try {
      const SRowKernels k = rowKernels(&blendNormalOver);
      uint32_t dst[4] = {0x80102030u, 0xFF000000u, 0x00FFFFFFu, 0x40404040u};
      uint32_t ref[4];
      const uint32_t src[4] = {0x7F806040u, 0x20FFFFFFu, 0xFF000000u, 0x00123456u};
      std::copy(dst, dst + 4, ref);
      if (k.Row != nullptr) k.Row(dst, src, 4, 255);
      for (int i = 0; i < 4; ++i) blendNormalOver(&ref[i], src[i], 255);
      ok = k.Row != nullptr && std::equal(dst, dst + 4, ref);
    } catch (...) {
      threw = true;
    }
  });
  {
    CAllocFailure full(0, true);
    go = true;
    chooser.join();
  }
  setRowKernelLevel(old);
  EXPECT_FALSE(threw.load());
  EXPECT_TRUE(ok.load());
}

TEST(MemoryShortage, OneTimeAndBesideStepsNeverThrow) {
  const int oldWorkers = setParallelWorkers(4);
  std::atomic<int> done{0};
  const std::function<void(int64_t, int)> countItem = [&done](int64_t, int) { ++done; };
  const std::function<bool()> task = [&done] {
    ++done;
    return true;
  };
  const SShortStep steps[] = {
      {"parallelFor: every item once, on this thread if need be", true,
       [&] { return parallelFor(64, countItem) && done.exchange(0) == 64; }},
      {"a task beside: run here when no thread can be had", true,
       [&] {
         CBesideTask beside(task);
         return beside.result() && done.exchange(0) == 1;
       }},
  };
  for (const SShortStep& step : steps) {
    done = 0;
    bool ok = false;
    bool threw = false;
    {
      CAllocFailure full(0, true);
      try {
        ok = step.run();
      } catch (...) {
        threw = true;
      }
    }
    EXPECT_FALSE(threw) << step.name;
    if (step.mustSucceed) {
      EXPECT_TRUE(ok) << step.name;
    }
  }
  setParallelWorkers(oldWorkers);
}

}  // namespace memory_shortage_test
}  // namespace pg
