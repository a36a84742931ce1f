#include "platform/memory_budget.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace pg {

uint64_t residentBytes() {
  std::ifstream in("/proc/self/statm");
  uint64_t pages = 0, resident = 0;
  if (!(in >> pages >> resident)) return 0;
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? resident * uint64_t(page) : 0;
}

uint64_t memoryForProcess() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  uint64_t total = pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) : 0;
  // The unified hierarchy's limit of the group the process runs in ("max": none).
  std::ifstream in("/sys/fs/cgroup/memory.max");
  std::string limit;
  if (in >> limit && limit != "max") {
    try {
      const uint64_t bytes = std::stoull(limit);
      if (bytes > 0 && (total == 0 || bytes < total)) total = bytes;
    } catch (...) {
      // Not a number: no limit that can be read.
    }
  }
  return total;
}

}  // namespace pg
