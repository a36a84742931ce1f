#include "app/command_boundary.h"

#include <cstdint>
#include <cstdio>

#include "app/dialog_texts.h"
#include "core/memory_shortage.h"
#include "platform/message_service.h"
#include "platform/string_table.h"

namespace pg {
namespace {

// "例外発生のため実行できません！"
constexpr uint32_t kResExceptionRaised = 65138;

// Whether a boundary's message is up on this thread (its box runs a loop of
// its own, whose events pass the boundary again).
thread_local bool tTelling = false;

void tell(uint32_t id, const char* fallback) noexcept {
  if (!tTelling) {
    tTelling = true;
    try {
      showWarning(resString(id));
      tTelling = false;
      return;
    } catch (...) {
      // No memory for the box: the line below is all that can be had.
    }
    tTelling = false;
  }
  std::fputs(fallback, stderr);
  std::fflush(stderr);
}

}  // namespace

void tellOutOfMemory() noexcept {
  markMemoryShortageTold();
  tell(kResNoMemory, "pigmora: a command ran out of memory and was not carried out\n");
}

void tellUnexpectedException() noexcept {
  tell(kResExceptionRaised, "pigmora: a command ended with an unexpected exception and was not carried out\n");
}

}  // namespace pg
