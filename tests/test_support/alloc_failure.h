#pragma once
// Running out of memory at a chosen allocation: the test programs that link
// alloc_failure.cpp count every allocation the program makes once armed
// (operator new in all its forms, on every thread, and the pixel blocks of
// core/mem_utils.h) and fail the one asked for as a full memory does:
// operator new throws std::bad_alloc, its nothrow forms and the block
// allocator answer null. Sweeping the failing index over every allocation of
// a command tries each point at which the memory may run out.
#include <cstdint>

namespace pg::testing {

class CAllocFailure {
 public:
  // Fails the allocation `index` from now (0: the next one); with `onward`,
  // every allocation from that one on fails too, as when the memory stays
  // full.
  explicit CAllocFailure(int64_t index, bool onward = false);
  // Which allocations are counted and failed: all of them, or only the
  // program's pixel and buffer blocks (core/mem_utils.h), for tests that run
  // the window system's own code, which does not always survive a failed
  // allocation of its own.
  enum class Scope { Everything, Blocks };
  CAllocFailure(int64_t index, Scope scope);
  ~CAllocFailure();
  CAllocFailure(const CAllocFailure&) = delete;
  CAllocFailure& operator=(const CAllocFailure&) = delete;

  // Whether an allocation was failed.
  [[nodiscard]] bool hit() const;
  // Allocations counted since armed (the failed ones included).
  [[nodiscard]] int64_t counted() const;
  // Stops failing and counting before the end of the scope (for the checks
  // that follow the command).
  void disarm();

 private:
  bool armed_ = true;
};

}  // namespace pg::testing
