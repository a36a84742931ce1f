#pragma once
// What the fuzz targets share: a check that ends the run like a crash, a
// message service that shows nothing (a message per input would slow the run
// and fill its log) and refuses every question, and a memory budget.
#include <cstdlib>
#include <string>

#include "core/block_pool.h"
#include "core/mem_utils.h"
#include "core/parallel.h"
#include "document/tool_window_link.h"
#include "platform/message_service.h"

namespace pg::fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

class SilentMessages final : public MessageService {
 public:
  void warning(const std::string&) override {}
  void information(const std::string&) override {}
  int question(const std::string&, MessageButtons buttons) override { return refusingAnswer(buttons); }
};

// Installs one SilentMessages for the process (the first call does it).
inline void silenceMessages() {
  static SilentMessages silent;
  static const bool installed = (setMessageService(&silent), true);
  (void)installed;
}

// While one lives, the process has the memory of a modest machine: a single
// block (a plane, a composite, a working image) larger than a 2048 x 2048
// plane of 32-bit pixels is refused, and so is every tile past 32,768
// (128 MiB, eight such layers) taken while it lives. Documents up to
// 2048 x 2048 pixels are set up and drawn, so the fuzzer reaches what a
// file's declared sizes make the program do; larger ones take the program's
// own out-of-memory paths instead of seconds of every run. Small inputs
// cost what they always did.
//
// It also sets the process up for one input after another rather than for a
// person at a screen, none of which changes what a reader accepts or makes:
// work runs on the calling thread (the fuzzer runs one input at a time, and
// handing a small job to other threads costs more than the job); tile memory
// comes page by page as it is written instead of being made present a chunk
// at a time. The documents of a run are given its small thumbnails
// (DocServices::toolWindow = thumbnails()): list thumbnails 8 pixels on a
// side, so that every layer and mask a file holds is not averaged into
// 48 x 48 pixels of its own.
class MemoryBudget {
 public:
  static constexpr size_t kLargestSide = 2048;
  static constexpr size_t kLargestBlock = kLargestSide * kLargestSide * 4;
  static constexpr int64_t kTiles = 32768;
  MemoryBudget() : workers_(setParallelWorkers(1)) {
    (void)setAllocFailHook([](size_t bytes) { return bytes > kLargestBlock; });
    tilePool().setFailAfter(kTiles);
  }
  ~MemoryBudget() {
    tilePool().setFailAfter(-1);
    (void)setAllocFailHook(nullptr);
    (void)setParallelWorkers(workers_);
  }
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // The tool window of the run's documents: it only sizes their thumbnails.
  static CToolWindowLink* thumbnails() {
    static SmallThumbnails link;
    return &link;
  }

 private:
  class SmallThumbnails final : public CToolWindowLink {
   public:
    int32_t layerThumbHeight() const override { return 8; }
    int32_t maskThumbHeight() const override { return 8; }
  };

  const int workers_;
  const CTilePoolFirstWriteScope firstWrite_;
};

}  // namespace pg::fuzz
