#pragma once
// How much memory the process holds and may hold, for work whose size comes
// from untrusted input (a recording replayed unattended): such work is given
// a budget and refused when it passes it, before the system has to.
#include <cstdint>

namespace pg {

// The bytes of memory the process holds now (its resident set); 0 when the
// system does not say.
[[nodiscard]] uint64_t residentBytes();

// The memory the process may use: the machine's physical memory, or the
// limit of its control group when that is lower; 0 when neither can be read.
[[nodiscard]] uint64_t memoryForProcess();

}  // namespace pg
