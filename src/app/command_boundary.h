#pragma once
// The last boundary of a user command. Every command catches what it can at
// its own boundary and leaves the document as it was; whatever still comes
// out of one (memory that ran out in a step that had no boundary of its
// own) ends here: the command fails with the out-of-memory message (or the
// unexpected-exception one), and the program, with every open document,
// goes on. Nothing is thrown past it: the window system's event loop
// cannot carry an exception.
#include <cstdint>
#include <new>

#include "core/memory_shortage.h"

namespace pg {

// Shows "メモリ不足のため実行できませんでした！" (65139). Without the memory
// even for the box, the line goes to standard error. A message asked for
// while one is being shown (the box's own loop ran out too) goes there as
// well, so that the boxes never stack up.
void tellOutOfMemory() noexcept;
// Shows "例外発生のため実行できません！" (65138), in the same way.
void tellUnexpectedException() noexcept;

// Runs a command inside the boundary; answers whether it ended without an
// exception.
template <typename Command>
bool runGuarded(Command&& command) noexcept {
  try {
    command();
    return true;
  } catch (const std::bad_alloc&) {
    tellOutOfMemory();
  } catch (...) {
    tellUnexpectedException();
  }
  return false;
}

// Runs a command that answers whether it did its work. One refused because
// memory ran out beneath it, in a step that answers a plain false rather
// than throwing, fails with the out-of-memory message too, unless an
// operation already told of it: a refusal without a word looks like a
// command that does nothing.
template <typename Command>
bool runTellingShortage(Command&& command) {
  const uint64_t shortages = memoryShortageCount();
  const bool done = command();
  if (!done && untoldMemoryShortageSince(shortages)) tellOutOfMemory();
  return done;
}

}  // namespace pg
