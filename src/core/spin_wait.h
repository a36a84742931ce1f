#pragma once
// A short spin before a sleep, for a thread handing work over to another:
// what it waits for is most often a few microseconds from done, and beside
// other work on its CPU a thread that sleeps and is woken again may wait for
// the running thread's time slice to end before it goes on.
#include <chrono>

namespace pg {

// How long a hand-over spins before it sleeps.
inline constexpr std::chrono::microseconds kHandOverSpin{50};

// Spins while busy() holds, for up to `limit`; answers whether it stopped
// holding (the caller then looks again under its lock either way).
template <class Busy>
[[nodiscard]] bool spinWhile(Busy busy, std::chrono::microseconds limit = kHandOverSpin) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (int i = 1; busy(); ++i) {
    // The clock is read every 64 turns only: a turn is one pause.
    if (i % 64 == 0 && std::chrono::steady_clock::now() > end) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  return true;
}

}  // namespace pg
